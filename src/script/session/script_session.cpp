#include "script/session/script_session.h"

#include "base/array/arry.h"
#include "base/datafile/file_handles.h"
#include "base/text/any_error.h"
#include "platform/messages.h"
#include "platform/prompter.h"
#include "platform/window.h"
#include "script/script_request.h"
#include "script/script_run.h"
#include "script/script_values.h"
#include "script/statements/loop_record.h"
#include "script/statements/statement_builtins.h"

#include "base/text/new_str.h"
#include "script/script_context.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void ErrorBox(const std::string &name, const char *text) {
  std::string message = name + " :\n\n" + text;
  platform::GetPrompter().MessageBox(nullptr, message,
                                     "Fehler:", platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

// The session whose arrays are being printed (Arry::Print's hook is process-wide).
ScriptSession *gPrinting = nullptr;

int PrintHook(const char *format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (gPrinting && n > 0)
    gPrinting->Print(std::string_view(buffer, std::min<size_t>(n, sizeof buffer - 1)));
  return n;
}

// Day number of a file time: days since 1899-12-30 00:00 UTC.
double FileDay(const struct timespec &t) {
  return (static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9) / 86400.0 + 25569.0;
}

// Facts about a file for GETFILEINFO: the full path or its name part as text, or a number
// written into the first 8 bytes of the buffer. False when the file cannot be examined.
bool FileInfo(NewStr &buffer, int32_t what, const char **namePart) {
  namespace fs = std::filesystem;
  const std::string given = buffer.text ? buffer.text : "";
  if (given.empty())
    return false;
  std::error_code ec;
  const fs::path full = fs::absolute(fs::path(given), ec);
  struct statx sx {};
  if (ec || statx(AT_FDCWD, full.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
    return false;
  double number = 0;
  switch (what) {
  case 1:
  case 2: {
    buffer.Assign(full.c_str());
    if (what == 2 && namePart) {
      const char *slash = std::strrchr(buffer.text, '/');
      *namePart = slash ? slash + 1 : buffer.text;
    }
    return true;
  }
  case 3:
    number = static_cast<double>(sx.stx_size);
    break;
  case 4: {
    const statx_timestamp &t = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime;
    number = FileDay({static_cast<time_t>(t.tv_sec), static_cast<long>(t.tv_nsec)});
    break;
  }
  case 5:
    number = FileDay(
        {static_cast<time_t>(sx.stx_atime.tv_sec), static_cast<long>(sx.stx_atime.tv_nsec)});
    break;
  case 6:
    number = FileDay(
        {static_cast<time_t>(sx.stx_mtime.tv_sec), static_cast<long>(sx.stx_mtime.tv_nsec)});
    break;
  case 7: { // the attribute bits a Windows program would see
    int32_t bits = 0;
    if (S_ISDIR(sx.stx_mode))
      bits |= 0x10;
    else
      bits |= 0x20;
    if (!(sx.stx_mode & S_IWUSR))
      bits |= 0x01;
    if (full.filename().string().starts_with('.'))
      bits |= 0x02;
    number = bits;
    break;
  }
  case 8:
    if (S_ISREG(sx.stx_mode))
      number = 1;
    else if (S_ISCHR(sx.stx_mode))
      number = 2;
    else if (S_ISFIFO(sx.stx_mode) || S_ISSOCK(sx.stx_mode))
      number = 3;
    else
      return false;
    break;
  default:
    return true; // the caller reports the bad selector
  }
  buffer.Reserve(sizeof number);
  std::memcpy(buffer.text, &number, sizeof number);
  return true;
}

// Moves a file into the user's trash folder (the freedesktop layout), with the record that
// lets the desktop restore it. No shell and no other program is involved.
bool MoveToTrash(const std::string &name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path full = fs::absolute(fs::path(name), ec);
  if (ec || !fs::exists(fs::symlink_status(full, ec)))
    return false;
  fs::path base;
  if (const char *xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    base = fs::path(xdg) / "Trash";
  else if (const char *home = std::getenv("HOME"); home && *home)
    base = fs::path(home) / ".local/share/Trash";
  else
    return false;
  fs::create_directories(base / "files", ec);
  fs::create_directories(base / "info", ec);
  const std::string stem = full.filename().string();
  std::string entry = stem;
  for (int i = 2; fs::exists(base / "files" / entry, ec) ||
                  fs::exists(base / "info" / (entry + ".trashinfo"), ec);
       ++i)
    entry = stem + "." + std::to_string(i);
  std::string url;
  for (unsigned char c : full.string()) {
    if (std::isalnum(c) || std::strchr("/-_.~", c)) {
      url += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      url += hex;
    }
  }
  char when[32];
  const std::time_t now = std::time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S", &local);
  const fs::path info = base / "info" / (entry + ".trashinfo");
  {
    std::FILE *f = std::fopen(info.c_str(), "wx");
    if (!f)
      return false;
    std::fprintf(f, "[Trash Info]\nPath=%s\nDeletionDate=%s\n", url.c_str(), when);
    std::fclose(f);
  }
  fs::rename(full, base / "files" / entry, ec);
  if (ec) {
    fs::remove(info, ec);
    return false;
  }
  return true;
}

} // namespace

std::string ConvertOutputEscapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  char lastEnd = 0; // 'n' or 'r' right after a converted line end
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\\' || i + 1 >= text.size()) {
      out += c;
      lastEnd = 0;
      continue;
    }
    const char d = text[i + 1];
    if (d == 'n' || d == 'r') {
      if (lastEnd && lastEnd != d) {
        lastEnd = 0;
      } else {
        out += "\r\n";
        lastEnd = d;
      }
      ++i;
      continue;
    }
    lastEnd = 0;
    if (d == '\\') {
      out += '\\';
      ++i;
    } else if (d == 't') {
      out += '\t';
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

ScriptSession::ScriptSession(ScriptEnv *e) : env(e) { RegisterStatementBuiltins(); }

ScriptSession::~ScriptSession() {
  if (gPrinting == this)
    gPrinting = nullptr;
}

void ScriptSession::Print(std::string_view text) {
  if (output)
    output(text);
}

void ScriptSession::PushReader(std::unique_ptr<ReaderSlot> slot) {
  if (reader)
    stack.push_back(std::move(reader));
  reader = std::move(slot);
}

bool ScriptSession::PopReader() {
  reader.reset();
  if (stack.empty())
    return false;
  reader = std::move(stack.back());
  stack.pop_back();
  return true;
}

void ScriptSession::DeleteReaders() {
  // A stop comes from inside a statement, which goes on to its end from its reader's kept line
  // and text: while a run is on, the readers are let go of now and freed when it is over.
  if (runDepth > 0) {
    if (reader)
      stopped.push_back(std::move(reader));
    for (auto &slot : stack)
      stopped.push_back(std::move(slot));
  }
  reader.reset();
  stack.clear();
}

void ScriptSession::Stop() {
  DeleteReaders();
  blocks.Top().flags |= BlockStop;
}

int32_t ScriptSession::RunText(const char *text, bool quiet, bool closeOnExit) {
  if (!text || !*text)
    return 0;
  auto slot = std::make_unique<ReaderSlot>();
  slot->OpenText(text);
  PushReader(std::move(slot));
  return RunReader(closeOnExit, quiet);
}

int32_t ScriptSession::ExecCommand(const char *text, bool runFile, bool quiet) {
  // Every nested input costs a stack of runner and interpreter frames: a file that runs itself
  // must end in a message, not in a crash.
  if (runDepth >= kMaxRunDepth) {
    char message[160];
    std::snprintf(message, sizeof message,
                  "Befehlsdateien sind zu tief verschachtelt (mehr als %d Ebenen)!", kMaxRunDepth);
    ScriptRequest report;
    report.kind = ReqMessage;
    report.first = reinterpret_cast<int64_t>(message);
    HandleRequest(report);
    blocks.Top().flags |= BlockStop;
    return 0;
  }
  if (!runFile) {
    RunText(text, quiet);
    return 1;
  }
  bool chosen = false;
  const std::string name = ResolveCommandFile(text, chosen);
  if (name.empty() || !OpenCommandFile(name.c_str()))
    return 0;
  commandFileName = name;
  const int32_t answer = RunReader(false, quiet);
  return answer == 0 ? 1 : answer;
}

bool ScriptSession::OpenCommandFile(const char *name) {
  auto slot = std::make_unique<ReaderSlot>();
  if (!slot->OpenFile(name)) {
    ErrorBox(name, "Kann Befehlsdatei nicht öffnen!");
    return false;
  }
  PushReader(std::move(slot));
  return true;
}

const ReaderSlot *ScriptSession::CallingFile() const {
  if (reader && reader->IsFile())
    return reader.get();
  // A command text run by a file (EXEC of a text) belongs to that file.
  for (auto it = stack.rbegin(); it != stack.rend(); ++it)
    if ((*it)->IsFile())
      return it->get();
  return nullptr;
}

std::string ScriptSession::ResolveCommandFile(const char *text, bool &chosen) {
  namespace fs = std::filesystem;
  chosen = false;
  const std::string given = text ? text : "";
  const bool usable = !given.empty() && given.find_first_of("*?") == std::string::npos;
  if (usable) {
    std::error_code ec;
    // A command file finds the files it names beside itself first: a file of the same name
    // planted in the working folder must not run in their place.
    if (const ReaderSlot *caller = CallingFile(); caller && fs::path(given).is_relative()) {
      const fs::path beside = fs::path(caller->Name()).parent_path() / given;
      if (fs::is_regular_file(beside, ec))
        return beside.lexically_normal().string();
    }
    fs::path full = fs::absolute(fs::path(given), ec);
    if (!ec && fs::is_regular_file(full, ec))
      return full.string();
    const bool plain =
        given.find_first_of(":|\\") == std::string::npos && given.find("//") == std::string::npos;
    if (plain && !commandFileName.empty()) {
      fs::path other = fs::path(commandFileName).parent_path() / fs::path(given).filename();
      if (fs::is_regular_file(other, ec))
        return other.string();
    }
  }
  platform::FileDialogSpec spec;
  spec.title = "Befehldatei ausführen (*.qcm)";
  spec.filter = "Befehlsdateien (*.qcm, *.txt)|*.qcm;*.txt|Alle Dateien (*.*)|*.*|";
  spec.defaultExt = "qcm";
  spec.initialName = given;
  // The dialog starts in the folder of the last command file of this session, else in that of
  // the newest recent one, else in the remembered folder (a name ending in '/').
  const bool fileRun = !commandFileName.empty() && commandFileName.back() != '/';
  if (const std::string last = fileRun ? std::string() : LastCommandFolder(); !last.empty())
    spec.initialDir = last;
  else if (!commandFileName.empty())
    spec.initialDir = fs::path(commandFileName).parent_path().string();
  spec.flags = 0x1000 | 4;
  auto answer = platform::GetPrompter().AskOpenFile(nullptr, spec);
  if (!answer || answer->names.empty())
    return std::string();
  chosen = true;
  return answer->Paths().front();
}

int32_t ScriptSession::RunCommandFile(const char *text, bool runFile, bool quiet,
                                      std::string *remember) {
  if (!runFile) {
    if (text && *text)
      RunText(text);
    return 0;
  }
  if (Busy())
    return 0;
  bool chosen = false;
  const std::string name = ResolveCommandFile(text, chosen);
  if (name.empty())
    return 0;
  if (chosen && remember)
    *remember = name;
  if (!OpenCommandFile(name.c_str(), chosen && !quiet))
    return chosen ? 1 : 0;
  commandFileName = name;
  RunReader(true, quiet);
  return chosen ? 1 : 0;
}

bool ScriptSession::LoadCommandFileText(const char *name, std::string &text) {
  bool chosen = false;
  const std::string resolved = ResolveCommandFile(name, chosen);
  if (resolved.empty())
    return false;
  if (ReadWholeFile(resolved.c_str(), text, INT32_MAX)) {
    ErrorBox(resolved, "Fehler beim Lesen der Datei!");
    return false;
  }
  return true;
}

void ScriptSession::PrintOutputLine(const char *text) {
  // Every further leading point is a line break; a quoted text loses its quotes.
  ++text;
  std::string out;
  while (*text == '.') {
    out += "\r\n";
    ++text;
  }
  std::string_view body(text);
  if (!body.empty() && body.front() == '"') {
    body.remove_prefix(1);
    if (!body.empty() && body.back() == '"')
      body.remove_suffix(1);
  }
  out += ConvertOutputEscapes(body);
  Print(out);
}

int32_t ScriptSession::RunReader(bool closeOnExit, bool quiet) {
  // A nested run (EXEC of a command file) must not free the readers of its callers while they
  // are still in use: it only sets the stop flag, the outermost run cleans up.
  struct Depth {
    ScriptSession &s;
    explicit Depth(ScriptSession &session) : s(session) { ++s.runDepth; }
    ~Depth() {
      if (--s.runDepth == 0)
        s.stopped.clear();
    }
  } depth(*this);
  const bool nested = runDepth > 1;
  const size_t below = stack.size(); // readers of the callers
  if (env)
    env->ResetChanged();
  const bool savedEcho = echo;
  if (quiet)
    echo = false;
  exitFlag = false;
  int32_t result = 0;
  std::vector<char> buffer(ReaderSlot::kLineRoom + 1);
  while (reader && result >= 0) {
    KeptLine *kept = nullptr;
    const int32_t length = reader->ReadLine(buffer.data(), &kept);
    if (length < 0) {
      if (PopReader()) {
        if (quiet)
          echo = savedEcho;
        return 0;
      }
      result = kRunEnded;
      break;
    }
    if (length >= ReaderSlot::kLineRoom) {
      char question[512];
      std::snprintf(question, sizeof question,
                    "Die Zeile:\n '%.50s...'\nenthält mehr als %d Zeichen und kann deshalb "
                    "nicht korrekt ausgeführt werden!\nSoll die Ausführung trotzdem fortgesetzt "
                    "werden?",
                    buffer.data(), ReaderSlot::kLongestLine);
      const int answer = platform::GetPrompter().MessageBox(
          nullptr, question,
          "Zeile in Befehlsdatei zu lang:", platform::MB_YESNO | platform::MB_ICONQUESTION);
      if (answer != platform::IDYES) {
        result = kRunEnded;
        break;
      }
    }
    char *line = kept ? kept->text.data() : buffer.data();
    if (line[0] != '.') {
      ReaderSlot &slot = *reader;
      result = RunLine(line, slot, echo, kept);
      if (exitFlag)
        break;
    } else if (blocks.Top().flags & BlockExecuted) {
      PrintOutputLine(line);
    }
    PumpMessages();
  }
  NotifyDataChanges();
  if (nested) {
    // This input is done with: free it on the way out, the callers stop after their statement.
    if (reader && stack.size() == below)
      PopReader();
    blocks.Top().flags |= BlockStop;
    if (quiet)
      echo = savedEcho;
    return result < 0 ? result : kRunEnded;
  }
  if (exitFlag) {
    if (closeOnExit)
      closed = true;
    DeleteReaders();
    if (quiet)
      echo = savedEcho;
    return result < 0 ? result : kRunEnded;
  }
  DeleteReaders();
  if (blocks.Top().flags & BlockStop) {
    blocks.Reset();
    blocks.Top().flags |= BlockStop;
    result = kRunEnded;
  } else if (!blocks.HasOpenBlocks() && (blocks.Top().state == 2 || blocks.Top().state == 5)) {
    blocks.Reset();
    Print("\r\n'{' erwartet");
    result = -1;
  } else if (blocks.HasOpenBlocks()) {
    blocks.Reset();
    Print("\r\nUngepaartes '{'");
    result = -3;
  } else if (result >= 0) {
    result = kRunEnded;
  }
  if (!quiet || echo || result == -1 || result == -3)
    Print("\r\n>");
  if (quiet)
    echo = savedEcho;
  return result;
}

namespace {

// Cuts a line into its statements: each ends at ';', '{', '}', "//" or the end, stepping over
// strings; '@' and blanks before a statement are skipped.
void CutLine(const char *line, std::vector<LineCut> &cuts) {
  cuts.clear();
  const char *p = line;
  for (;;) {
    bool quiet = false;
    while (*p == '@' || IsSpace(*p)) {
      if (*p == '@')
        quiet = true;
      ++p;
    }
    if (!*p)
      break;
    const char *start = p;
    const char *q = p;
    for (;;) {
      q += std::strcspn(q, "\";{}/");
      if (*q == '"') {
        const char *close = std::strchr(q + 1, '"');
        q = close ? close + 1 : q + std::strlen(q);
        continue;
      }
      if (*q == '/' && q[1] != '/') {
        ++q;
        continue;
      }
      break;
    }
    const char *end = q;
    while (end > start && IsSpace(end[-1]))
      --end;
    LineCut &c = cuts.emplace_back();
    c.start = static_cast<int32_t>(start - line);
    c.end = static_cast<int32_t>(end - line);
    c.stop = static_cast<int32_t>(q - line);
    c.terminator = *q;
    c.quiet = quiet;
    if (c.terminator == '/' || !c.terminator)
      break; // the rest of the line is a comment, or there is none
    p = q + 1;
  }
}

} // namespace

namespace {

// The contexts in which kept lines run their statements, one per nesting of lines (a statement
// may run a command file whose lines run inside it): made once, not on every pass of a loop.
std::vector<std::unique_ptr<ScriptContext>> gLineContexts;
size_t gLineDepth = 0;

struct LineDepth {
  LineDepth() { ++gLineDepth; }
  ~LineDepth() { --gLineDepth; }
};

ScriptContext &LineContext(ScriptEnv *env, ScriptCallback callback, ScriptControlHook control,
                           void *session) {
  if (gLineContexts.size() < gLineDepth)
    gLineContexts.resize(gLineDepth);
  auto &c = gLineContexts[gLineDepth - 1];
  if (!c)
    c = std::make_unique<ScriptContext>(nullptr, nullptr, nullptr, nullptr);
  c->env = env;
  c->source = nullptr;
  c->callback = callback;
  c->userData = session;
  c->control = control;
  return *c;
}

} // namespace

int32_t ScriptSession::RunStatements(char *line, ReaderSlot &slot, bool lineEcho) {
  return RunLine(line, slot, lineEcho, nullptr);
}

int32_t ScriptSession::RunLine(char *line, ReaderSlot &slot, bool lineEcho, KeptLine *kept) {
  // A kept line (a loop's next pass) was cut before and its statements were prepared then.
  std::vector<LineCut> fresh;
  std::vector<LineCut> *cuts = &fresh;
  if (kept) {
    if (!kept->cut) {
      CutLine(line, kept->cuts);
      kept->cut = true;
    }
    cuts = &kept->cuts;
  } else {
    CutLine(line, fresh);
  }
  const LineDepth depth;
  ScriptContext *context = nullptr;
  BlockRecord *top = &blocks.Top();
  top->flags = (top->flags & ~BlockStop) | BlockLineRunning;
  int32_t result = 0;
  bool echoed = false;
  const int64_t lineStart = slot.LineStart();
  if (*line == '@')
    lineEcho = false;
  // A statement may stop the run and so free the reader with its kept line: after a statement
  // the cuts are only looked at again once the stop flag was seen clear.
  const size_t count = cuts->size();
  for (size_t i = 0; i < count; ++i) {
    LineCut &cut = (*cuts)[i];
    const bool statementEcho = lineEcho && !cut.quiet;
    char *start = line + cut.start;
    char *end = line + cut.end;
    char *q = line + cut.stop;
    const char terminator = cut.terminator;
    const bool nonEmpty = end > start;
    top = &blocks.Top();
    if (nonEmpty && (top->state == 2 || top->state == 5)) {
      Print("\r\n'{' erwartet");
      result = -1;
      break;
    }
    if (nonEmpty && (top->flags & BlockExecuted)) {
      if (statementEcho) {
        Print(std::string_view(start, static_cast<size_t>(end - start)));
        if (terminator == '/')
          Print(q);
        else
          Print(";");
        echoed = true;
      }
      int32_t code;
      if (kept) {
        if (!cut.statement)
          cut.statement = std::make_unique<ScriptStatement>(
              std::string_view(start, static_cast<size_t>(end - start)));
        // One context for the line's statements: making one per statement cost more than
        // the statements of a short loop body.
        if (!context)
          context = &LineContext(env, RequestCallback, ControlCallback, this);
        code = cut.statement->RunIn(*context);
      } else {
        // The statement is run from the line itself, ended for the run and restored after it.
        const char saved = *end;
        *end = 0;
        code = RunScriptLine(start, env, RequestCallback, this, false);
        *end = saved;
      }
      top = &blocks.Top();
      if (code < 0) {
        result = code;
        break;
      }
      if (top->flags & BlockStop) {
        result = kRunEnded;
        break;
      }
      if (top->state == 1 && (top->kind == BlockDo || top->kind == BlockWhile))
        top->loopPosition = lineStart + (start - line);
      else if (top->state == 1 && top->kind == BlockLoop)
        top->loopPosition = lineStart + (q - line);
      if (top->state == 11 && (top->flags & BlockCondition)) {
        top->kind = top->state = 0;
        slot.SeekTo(top->loopPosition);
        break;
      }
    }
    if (nonEmpty && blocks.Advance() < 0) {
      platform::GetPrompter().MessageBox(nullptr, "do {...} ohne while()",
                                         "Fehler:", platform::MB_OK | platform::MB_ICONEXCLAMATION);
      result = -5;
      break;
    }
    while (waitState) {
      PumpMessages();
      if (blocks.Top().flags & BlockStop) {
        result = kRunEnded;
        break;
      }
    }
    if (result < 0)
      break;
    top = &blocks.Top();
    if (terminator == '}' && top->state != 2 && top->state != 5) {
      const bool show = statementEcho && (top->flags & BlockExecuted);
      if (!blocks.Pop()) {
        Print("\r\nUngepaartes '}'");
        result = -3;
        break;
      }
      if (show) {
        Print("}");
        echoed = true;
      }
      top = &blocks.Top();
      bool loopBack = false;
      if (top->kind == BlockWhile && top->state == 2 &&
          (top->flags & (BlockExecuted | BlockCondition)) == (BlockExecuted | BlockCondition)) {
        blocks.Advance();
        loopBack = true;
      } else if (top->kind == BlockLoop) {
        // A loop without record (a colour loop with no channel) ends with its first brace.
        bool next = false;
        if (top->loop && (top->flags & BlockExecuted)) {
          // The body may have reshaped the array under the loop: its error ends the run as
          // a failed statement's would, not the program.
          try {
            next = top->loop->Step();
          } catch (const AnyError &e) {
            ScriptRequest report;
            report.kind = ReqMessage;
            report.first = reinterpret_cast<int64_t>(ScriptErrorText(e));
            HandleRequest(report);
            result = dynamic_cast<const ArryError *>(&e) ? ScriptArrayError : ScriptOtherError;
            break;
          }
        }
        if (next) {
          blocks.Advance();
          loopBack = true;
        } else {
          top->loop.reset();
          top->kind = top->state = 0;
          blocks.Advance();
        }
      } else {
        blocks.Advance();
      }
      if (loopBack) {
        slot.SeekTo(blocks.Top().loopPosition);
        break;
      }
      continue;
    }
    if ((top->state == 2 || top->state == 5) && (terminator == ';' || terminator == '}')) {
      Print("\r\n'{' erwartet");
      result = -1;
      break;
    }
    if (terminator == '{') {
      blocks.Push();
      if (statementEcho && (blocks.Top().flags & BlockExecuted)) {
        Print("{");
        echoed = true;
      }
    }
  }
  if (result < 0) {
    if (result != kRunEnded)
      ++failedStatements;
    blocks.Reset();
    blocks.Top().flags |= BlockStop;
  }
  if (echoed)
    Print("\r\n");
  blocks.Top().flags &= ~BlockLineRunning;
  return result;
}

void ScriptSession::WaitPause(int32_t) { waitState = 0; }

void ScriptSession::NotifyDataChanges() {
  constexpr uint32_t kDataNotice = platform::WM_USER + 120;
  if (!env)
    return;
  if (notifyClient && env->Changed() && env->dataList)
    platform::PostMessage(notifyClient, kDataNotice, 8, -2);
  if (notifyOwner)
    for (int32_t i = 0; i < env->BoundCount(); ++i)
      if (env->IsSetChanged(i))
        platform::PostMessage(notifyOwner, kDataNotice, 8, i);
}

void ScriptSession::Interrupt() {
  auto &prompter = platform::GetPrompter();
  if (reader) {
    if (waitState) {
      const int answer = prompter.MessageBox(
          nullptr, "Pause beenden?\n<Abbrechen>, um die Programmausführung zu beenden?",
          "Befehlszeile:", platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION);
      if (answer == platform::IDYES) {
        waitState = 0;
      } else if (answer == platform::IDCANCEL) {
        waitState = 0;
        Stop();
      }
      return;
    }
    const int answer = prompter.MessageBox(nullptr, "Programmausführung beenden?",
                                           "Befehlszeile:", platform::MB_YESNO);
    if (answer == platform::IDYES)
      Stop();
    return;
  }
  if (waitState)
    waitState = 0;
  else
    blocks.Top().flags |= BlockStop;
}

int32_t ScriptSession::RequestCallback(void *userData, ScriptRequest &request) {
  return static_cast<ScriptSession *>(userData)->HandleRequest(request);
}

int32_t ScriptSession::ControlCallback(void *userData, int32_t kind, int64_t first) {
  return static_cast<ScriptSession *>(userData)->ControlRequest(kind, first);
}

int32_t ScriptSession::ControlRequest(int32_t kind, int64_t first) {
  BlockRecord &c = blocks.Top();
  const bool truth = first != 0;
  auto setCondition = [&c](bool on) {
    c.flags = on ? (c.flags | BlockCondition) : (c.flags & ~BlockCondition);
  };
  switch (kind) {
  case 35:
    c.flags = truth ? (c.flags | BlockBranchTaken) : (c.flags & ~BlockBranchTaken);
    setCondition(truth);
    c.kind = BlockIf;
    c.state = 1;
    return 1;
  case 36:
    if (c.state != 3)
      return 0;
    if (c.flags & BlockBranchTaken) {
      setCondition(false);
    } else {
      c.flags = truth ? (c.flags | BlockBranchTaken) : (c.flags & ~BlockBranchTaken);
      setCondition(truth);
    }
    c.kind = BlockIf;
    c.state = 1;
    return 1;
  case 37:
    if (c.state != 3)
      return 0;
    c.state = 4;
    setCondition(!(c.flags & BlockBranchTaken));
    return 1;
  case 38:
    if (c.kind == BlockDo) {
      if (c.state != 10)
        return 0;
      c.state = 11;
      setCondition(truth);
      return 1;
    }
    c.kind = BlockWhile;
    c.state = 1;
    setCondition(truth);
    return 1;
  case 39:
    c.kind = BlockDo;
    c.state = 1;
    setCondition(true);
    return 1;
  case 40:
    c.state = 6;
    return 1;
  case 41:
    c.state = 9;
    return 1;
  case 42:
  case 43:
    c.kind = BlockLoop;
    c.state = 1;
    setCondition(first != 0); // no record: a loop without passes
    c.loop.reset(reinterpret_cast<LoopRecord *>(first));
    return 1;
  default:
    return 0;
  }
}

int32_t ScriptSession::HandleRequest(ScriptRequest &r) {
  r.code = RunRequest(r);
  return r.code;
}

int32_t ScriptSession::RunRequest(ScriptRequest &r) {
  switch (r.kind) {
  case ReqExit:
    exitFlag = true;
    blocks.Top().flags |= BlockStop;
    return 1;
  case ReqMessage:
    if (r.first)
      Print(reinterpret_cast<const char *>(r.first));
    return 1;
  case 3: { // EXEC of a command file (mode 0) or a command text (modes 1 and 2)
    const char *text = reinterpret_cast<const char *>(r.first);
    const int32_t mode = static_cast<int32_t>(r.second) & 0xFF;
    const int32_t option = (static_cast<int32_t>(r.second) >> 8) & 0xFF;
    if (static_cast<int32_t>(r.second) == -1) {
      // Resolve and load: the whole text of the file goes into the text of the third field.
      std::string loaded;
      if (!LoadCommandFileText(text, loaded))
        return 0;
      if (r.third)
        reinterpret_cast<NewStr *>(r.third)->Assign(loaded.c_str());
      return 1;
    }
    if (mode <= 2)
      return ExecCommand(text, mode == 0, !(option & 1));
    r.kind = -1; // starting programs and documents is the window's
    return -1;
  }
  case 5: // QUIT
    blocks.Top().flags |= BlockStop;
    return 1;
  case 6: {
    const int32_t before = echo ? 1 : 0;
    if (r.first >= 0)
      echo = r.first != 0;
    return before;
  }
  case 7:
    Print("\f"); // a form feed asks the output to clear itself
    return 1;
  case 8: {
    NotifyDataChanges();
    const char *text = reinterpret_cast<const char *>(r.first);
    const char *caption = reinterpret_cast<const char *>(r.second);
    const int answer = platform::GetPrompter().MessageBox(
        nullptr, text ? text : "", caption ? caption : "", static_cast<unsigned>(r.third));
    if (answer == platform::IDCANCEL && !(r.code & 1))
      Stop();
    return answer;
  }
  case 20:
    waitState = 1;
    NotifyDataChanges();
    WaitPause(static_cast<int32_t>(r.first));
    return 1;
  case 25: {
    const uint64_t i = static_cast<uint64_t>(r.first);
    if (i < selectedFiles.size() && r.second)
      reinterpret_cast<NewStr *>(r.second)->Assign(selectedFiles[i].c_str());
    return 1;
  }
  case 26:
    return static_cast<int32_t>(selectedFiles.size());
  case 27: {
    selectedFiles.clear();
    const char *p = reinterpret_cast<const char *>(r.second);
    while (p && *p) {
      selectedFiles.emplace_back(p);
      p += std::strlen(p) + 1;
    }
    return static_cast<int32_t>(selectedFiles.size());
  }
  case 28:
    if (r.first)
      Print(reinterpret_cast<const char *>(r.first));
    return 1;
  case 29: {
    const Arry *a = reinterpret_cast<const Arry *>(r.first);
    ScriptSession *before = gPrinting;
    auto hookBefore = Arry::GetPrintFunction();
    gPrinting = this;
    Arry::SetPrintFunction(PrintHook);
    a->Print(reinterpret_cast<const char *>(r.second));
    Arry::SetPrintFunction(hookBefore);
    gPrinting = before;
    return 1;
  }
  case 44: {
    NewStr *buffer = reinterpret_cast<NewStr *>(r.first);
    if (!buffer)
      return 0;
    return FileInfo(*buffer, static_cast<int32_t>(r.second),
                    reinterpret_cast<const char **>(r.third))
               ? 1
               : 0;
  }
  case 45: {
    const char *name = reinterpret_cast<const char *>(r.first);
    if (!name || !*name)
      return 0;
    if (r.second != 0)
      return ::unlink(name) == 0 ? 1 : 0;
    return MoveToTrash(name) ? 1 : 0;
  }
  default:
    if (r.kind >= 35 && r.kind <= 43)
      return ControlRequest(r.kind, r.first);
    if (r.kind == 18)
      return TextFileRequest(r);
    if (r.kind == 21 || r.kind == 24 || (r.kind >= 30 && r.kind <= 32))
      return DialogRequest(r);
    r.kind = -1;
    return -1;
  }
}

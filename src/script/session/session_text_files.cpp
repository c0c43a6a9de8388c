// Request 18 of the session: reading and writing text files and the messages of named pipes.

#include "script/session/script_session.h"

#include "base/datafile/data_file_error.h"
#include "base/datafile/file_handles.h"
#include "base/text/new_str.h"
#include "platform/messages.h"
#include "platform/prompter.h"
#include "platform/safe_file.h"
#include "platform/safe_file_errors.h"
#include "script/script_request.h"
#include "script/session/named_pipes.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Serves one numbered request of the command session that reads or writes a text file or exchanges
// messages over a named pipe. TextFileRequest unpacks the request and picks a worker, but carries
// out the plain pipe send itself. The workers settle the name, then open, transfer and close, and
// show failures in a message box, except that a non-blocking pipe read which finds nothing stays
// silent. The name last used for writing stays in the session and serves a later write that brings
// none.
void ErrorBox(const std::string &title, const std::string &text) {
  platform::GetPrompter().MessageBox(nullptr, text, title,
                                     platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

// An empty name or one with wildcards does not name a single file, so the callers open a file
// dialog instead.
bool Usable(const std::string &name) {
  return !name.empty() && name.find_first_of("*?") == std::string::npos;
}

} // namespace

int32_t ScriptSession::TextFileRequest(ScriptRequest &r) {
  const int32_t operation = r.code;
  NewStr *text = reinterpret_cast<NewStr *>(r.first);
  std::string name = r.second ? reinterpret_cast<const char *>(r.second) : "";
  // r.third packs two signed numbers: 0x0000000500000002 gives first = 2 and second = 5, and an
  // upper half of 0xFFFFFFFF arrives as second = -1.
  const auto first = static_cast<int32_t>(r.third & 0xFFFFFFFF);
  const auto second = static_cast<int32_t>(static_cast<uint64_t>(r.third) >> 32);
  switch (operation) {
  case 0:
  case 1:
    return ReadTextFile(text, name, operation, first, second);
  case 2:
    return ReadPipe(text, name, first, second);
  case 3:
    return WriteTextFile(text, name, static_cast<int32_t>(r.third & 0xFF));
  case 4: {
    int fd = -1;
    if (const char *error = OpenPipe(fd, name, 2000, false)) {
      ErrorBox(name, error);
      return 0;
    }
    const char *message = text && text->text ? text->text : "";
    const bool ok = WritePipeMessage(fd, message, std::strlen(message));
    ::close(fd);
    if (!ok)
      ErrorBox(name, "Schreiben der Pipe fehlgeschlagen!");
    return ok ? 1 : 0;
  }
  default:
    // A failed file read answers -1 as well; overwriting kind lets the sender tell an unknown
    // operation from that.
    r.kind = -1;
    return -1;
  }
}

// Operation 0 counts first and second in lines, operation 1 in bytes. Either branch only works out
// the range from..to, which the common end then reads. The answer is the number of bytes, 0 also
// after a cancelled dialog, and -1 after an error; text is assigned only on success.
int32_t ScriptSession::ReadTextFile(NewStr *text, std::string name, int32_t operation,
                                    int32_t first, int32_t second) {
  if (!Usable(name) && !AskFileName(name, "Text-Datei einlesen (*.txt)", false, 0))
    return 0;
  int fd = -1;
  if (OpenHandle(name.c_str(), false, fd)) {
    const char *other = OtherFileKindText(name.c_str()); // a FIFO or a device is never read
    ErrorBox(name, other ? other : "Datei nicht gefunden!");
    return -1;
  }
  // Only what the file held when it was opened is read: one that grows meanwhile ends there.
  struct stat st {};
  const uint64_t size = ::fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  uint64_t from = 0, to = 0;
  bool failed = false;
  if (operation == 0) {
    // Line starts are counted through the file; only the lines asked for are kept.
    const auto skip = static_cast<uint64_t>(first > 0 ? first : 0);
    // The cast turns -1 into 4294967295. The sum skip + take is formed in 64 bits, so it cannot
    // overflow.
    const uint64_t take = static_cast<uint32_t>(second); // -1 reads to the end
    uint64_t ends = 0, at = 0;
    to = size;
    std::vector<char> chunk(1 << 16);
    while (at < size && ends < skip + take) {
      const ssize_t got = ::read(fd, chunk.data(),
                                 static_cast<size_t>(std::min<uint64_t>(chunk.size(), size - at)));
      if (got < 0 && errno == EINTR)
        continue;
      // A read of 0 bytes means the file shrank since fstat: the range then ends at what was
      // found, and this is no error.
      if (got <= 0) {
        failed = got < 0;
        to = at;
        break;
      }
      for (const char *p = chunk.data(), *end = p + got;
           (p = static_cast<const char *>(std::memchr(p, '\n', static_cast<size_t>(end - p))));
           ++p) {
        // With skip 2 and take 3, "a\nb\nc\nd\ne\nf\n" sets from = 4 behind the second line end
        // and to = 10 behind the fifth, which leaves "c\nd\ne\n".
        const uint64_t behind = at + static_cast<uint64_t>(p - chunk.data()) + 1;
        if (++ends == skip)
          from = behind;
        if (ends == skip + take) {
          to = behind;
          break;
        }
      }
      at += static_cast<uint64_t>(got);
    }
    if (ends < skip)
      from = to; // past the last line: nothing
    else if (take == 0)
      to = from;
  } else {
    // Both ends are clamped to the size: in a file of 100 bytes, first 90 and second 20 give
    // 90..100, and first 150 gives the empty range 100..100.
    from = first > 0 ? std::min<uint64_t>(static_cast<uint64_t>(first), size) : 0;
    to = second < 0 ? size : from + std::min<uint64_t>(static_cast<uint64_t>(second), size - from);
  }
  std::string kept;
  // The answer counts the bytes in 32 bits.
  if (!failed && to - from > static_cast<uint64_t>(INT32_MAX)) {
    ::close(fd);
    ErrorBox(name, DataFileErrorText(DFE_STRING_TOO_LONG));
    return -1;
  }
  if (!failed && to > from) {
    kept.resize(static_cast<size_t>(to - from));
    // Counting lines has moved the read position, so it must be set back to the start of the
    // range.
    failed = ::lseek(fd, static_cast<off_t>(from), SEEK_SET) < 0 ||
             ReadHandle(fd, kept.data(), kept.size()) != 0;
  }
  ::close(fd);
  if (failed) {
    ErrorBox(name, "Fehler beim Lesen der Datei!");
    return -1;
  }
  if (text)
    text->Assign(kept.c_str());
  return static_cast<int32_t>(to - from);
}

// Mode 1 overwrites without asking, mode 2 appends, and every other mode asks when the file
// exists. Answers 1 when written, 0 when cancelled or failed.
int32_t ScriptSession::WriteTextFile(const NewStr *text, const std::string &given, int32_t mode) {
  if (!given.empty())
    textFileName = given;
  std::string name = textFileName;
  auto &prompter = platform::GetPrompter();
  if (!Usable(name)) {
    platform::FileDialogSpec spec;
    spec.title = "Text-Datei speichern (*.txt)";
    spec.filter = "Text-Dateien (*.txt)|*.txt|Alle Dateien (*.*)|*.*|";
    spec.filterIndex = textFileFilterIndex;
    spec.initialName = name;
    spec.defaultExt = "txt";
    spec.flags = platform::OFN_HIDEREADONLY;
    auto chosen = prompter.AskSaveFile(nullptr, spec);
    if (!chosen || chosen->Paths().empty())
      return 0;
    name = chosen->Paths().front();
    textFileName = name;
    textFileFilterIndex = chosen->filterIndex;
  }
  bool append = mode == 2;
  if ((mode == 0 || mode >= 3) && std::filesystem::exists(name)) {
    const int answer = prompter.MessageBox(
        nullptr,
        "Die ausgewählte Datei existiert bereits!\nSoll an das Dateiende angehängt oder soll die "
        "Datei überschrieben werden?\n(Ja: anhängen, Nein: überschreiben)",
        "Speichern", platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION);
    if (answer == platform::IDCANCEL)
      return 0;
    append = answer == platform::IDYES;
  }
  const char *t = text && text->text ? text->text : "";
  int error = 0;
  if (append) {
    // Appending keeps what is there even when the write fails half way.
    std::ofstream out(name, std::ios::binary | std::ios::app);
    if (out)
      out.write(t, static_cast<std::streamsize>(std::strlen(t)));
    // Closing here brings errors of the last flush into the stream state; the destructor would
    // drop them.
    if (out)
      out.close();
    if (!out)
      error = errno ? errno : EIO;
  } else {
    // Overwriting replaces the old file only once the new text is safely on disk.
    error = platform::WriteFileSafely(name, t);
  }
  if (error) {
    // kSafeFolderNotWritable is not an errno value, so strerror has no text for it.
    ErrorBox(name, std::string("Fehler beim Schreiben der Datei\n") +
                       (error == platform::kSafeFolderNotWritable ? DataFileErrorText(error)
                                                                  : std::strerror(error)));
    return 0;
  }
  return 1;
}

int32_t ScriptSession::ReadPipe(NewStr *text, const std::string &given, int32_t skip,
                                int32_t count) {
  // "name:message" sends message first; a "*" before the ":" asks to wait for answers.
  const size_t colon = given.find(':');
  const size_t star = given.find('*');
  // "data*:get" waits, with name "data" and message "get". In "data:a*b" the star comes after the
  // colon and belongs to the message, so the call does not wait.
  const bool waiting = star != std::string::npos && (colon == std::string::npos || star < colon);
  const std::string name = given.substr(0, std::min(colon, star));
  const std::string message = colon != std::string::npos ? given.substr(colon + 1) : "";
  const bool nonBlocking = count == -1;
  int fd = -1;
  if (const char *error = OpenPipe(fd, name, 2000, nonBlocking)) {
    ErrorBox(name, error);
    return 0;
  }
  if (!message.empty() && !WritePipeMessage(fd, message.c_str(), message.size())) {
    ::close(fd);
    ErrorBox(name, "Abfrage der Pipe fehlgeschlagen!");
    return 0;
  }
  std::string kept;
  int32_t read = 0;
  bool failed = false;
  for (;;) {
    std::string one;
    int got;
    if (waiting) {
      // Waiting mode never blocks: between reads the session stays responsive to Escape.
      pollfd ready{fd, POLLIN, 0};
      got = ::poll(&ready, 1, 50) > 0 ? ReadPipeMessage(fd, true, one) : 0;
    } else if (nonBlocking) {
      got = ReadPipeMessage(fd, true, one);
    } else {
      // A blocking read waits for the next message only so long; silence counts as failure.
      pollfd ready{fd, POLLIN, 0};
      // poll takes a negative timeout as endless, hence the lower limit of 0.
      got = ::poll(&ready, 1, std::max(pipeReadTimeoutMs, 0)) > 0 ? ReadPipeMessage(fd, false, one)
                                                                  : -1;
    }
    if (got <= 0) {
      if (waiting) {
        // The messages are pumped before the flag is tested, so a stop that arrives with them ends
        // the wait in this same pass.
        PumpMessages();
        if (blocks.Top().flags & BlockStop)
          break;     // a stop ends the wait without an error
        if (got < 0) // the other end is gone: retry without spinning
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        continue;
      }
      failed = true;
      break;
    }
    // Skipped messages count towards count: skip 1 and count 3 read three messages, keep the last
    // two joined by a line break and answer 3.
    if (read >= skip) {
      if (read > skip)
        kept += "\r\n";
      kept += one;
    }
    ++read;
    // The test comes after a message was read, so count 0 still takes one, just as 1 does.
    if (count == -1 || static_cast<uint32_t>(read) >= static_cast<uint32_t>(count))
      break;
  }
  ::close(fd);
  if (failed && !nonBlocking)
    ErrorBox(name, "Lesen der Pipe fehlgeschlagen!");
  // Messages received before a failure or a stop are still handed over, and the answer counts
  // them.
  if (text)
    text->Assign(kept.c_str());
  return read;
}

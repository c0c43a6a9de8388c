#include "app/cmdwin/cmd_frame.h"

#include "app/cmdwin/res/cmd_resources.h"
#include "base/datafile/clipboard_file.h"
#include "platform/accelerator.h"
#include "platform/application.h"
#include "platform/command_enabler.h"
#include "platform/drop.h"
#include "platform/keyboard.h"
#include "platform/mdi_frame_menu.h"
#include "platform/menu.h"
#include "platform/prompter.h"
#include "platform/response_table.h"
#include "script/script_request.h"
#include "script/symbol_table.h"
#include "ui/dialog/client_request.h"
#include "ui/files/fname.h"
#include "ui/help/help.h"
#include "ui/settings/open_settings_key.h"
#include "ui/settings/settings_key.h"
#include "ui/shell/child_messages.h"
#include "ui/shell/shell_ids.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

using namespace platform;

namespace {

constexpr unsigned kPauseTimer = 1;

// Characters of the control (UTF-16 units, a line break one) in a UTF-8 text.
int ControlLength(std::string_view text) {
  int n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) == 0x80)
      continue;
    n += c >= 0xF0 ? 2 : 1;
  }
  return n;
}

// Bytes of the first count control characters of a UTF-8 text.
size_t BytesOfChars(std::string_view text, int count) {
  size_t i = 0;
  while (count > 0 && i < text.size()) {
    count -= static_cast<unsigned char>(text[i]) >= 0xF0 ? 2 : 1;
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
      ++i;
  }
  return i;
}

// The control keeps "\n" as its line break: "\r\n" and a lone "\r" become one.
std::string ControlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n')
        ++i;
    } else if (text[i] != '\f') {
      out += text[i];
    }
  }
  return out;
}

} // namespace

namespace {

constexpr unsigned kFlushTimer = 2;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

} // namespace

// --- the session of the window ----------------------------------------------------------------

class CmdFrame::WindowSession : public ScriptSession {
public:
  WindowSession(CmdFrame &frame, ScriptEnv *env) : ScriptSession(env), frame_(frame) {}

  int32_t HandleRequest(ScriptRequest &request) override { return frame_.HandleRequest(request); }
  int32_t SessionRequest(ScriptRequest &request) { return ScriptSession::HandleRequest(request); }

protected:
  // Between lines the queue is looked at every few milliseconds (CmdEdit::PumpIfDue): often
  // enough for Escape and repainting, rarely enough that a fast file does not spend its time
  // in the pump. A PAUSE waits here without spinning.
  void PumpMessages() override {
    if (WaitState() == 0) {
      frame_.edit_->PumpIfDue();
      return;
    }
    frame_.edit_->Flush();
    Application *app = Application::Current();
    if (app && !app->PumpWaitingMessages())
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  void WaitPause(int32_t milliseconds) override { frame_.StartPause(milliseconds); }

private:
  CmdFrame &frame_;
};

// --- CmdEdit ----------------------------------------------------------------------------------

CmdEdit::CmdEdit()
    : Edit(nullptr, kCmdEditId, "", Rect{0, 0, 100, 100},
           WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN) {
  LimitText(kLimit);
}

void CmdEdit::SetupWindow() {
  Edit::SetupWindow();
  room_ = kInitialRoom;
  threshold_ = kInitialThreshold;
  if (font_)
    SetWindowFont(font_->GetHandle(), true);
}

FontDescription CmdEdit::CurrentFont() const {
  return font_ ? font_->GetDescription() : GetShownFont();
}

void CmdEdit::ApplyFont(const FontDescription &font) {
  // The new object first: the control never refers to a deleted one.
  auto next = std::make_unique<Font>(font);
  SetWindowFont(next->GetHandle(), true);
  font_ = std::move(next);
}

void CmdEdit::StepFont(int sign) {
  FontDescription font = CurrentFont();
  int height = std::abs(font.height);
  if (height == 0)
    height = std::abs(GetShownFont().height);
  if (height == 0)
    height = 13;
  const int step = std::max(1, height / 10);
  height = sign > 0 ? height + step : std::max(1, height - step);
  font.height = -height;
  ApplyFont(font);
}

void CmdEdit::ChooseFont() {
  FontDialogSpec spec;
  spec.font = CurrentFont();
  if (auto answer = GetPrompter().AskFont(this, spec))
    ApplyFont(answer->font);
}

void CmdEdit::CmEdit(int id) {
  recount_ = true;
  switch (id) {
  case kCmEditUndo:
    Undo();
    break;
  case kCmEditRedo:
    Redo();
    break;
  case kCmEditCut:
    Cut();
    break;
  case kCmEditCopy:
    Copy();
    break;
  case kCmEditPaste:
    Paste();
    break;
  case kCmEditDelete:
    DeleteSelection();
    break;
  case kCmEditClear:
    Clear();
    break;
  default:
    break;
  }
}

void CmdEdit::CmSelectAll() { SetSelection(0, -1); }

LResult CmdEdit::EvContextMenu(WParam, LParam lParam) {
  CmdFrame *frame = nullptr;
  for (Window *w = GetParent(); w && !frame; w = w->GetParent())
    frame = dynamic_cast<CmdFrame *>(w);
  RegisterCmdResources();
  std::unique_ptr<Menu> bar = Menu::Load(kCmdContextMenuId);
  Menu *popup = bar ? bar->GetSubMenu(0) : nullptr;
  if (!frame || !popup)
    return 0;
  const auto packed = static_cast<uintptr_t>(lParam);
  const Point at{static_cast<int16_t>(LowWord(packed)), static_cast<int16_t>(HighWord(packed))};
  // From the keyboard (-1, -1) the menu opens at the control's top left corner.
  const Point where = at.x == -1 && at.y == -1 ? ClientToScreen({0, 0}) : at;
  // The menu's commands are the control's and the window's: both are on the route from here.
  SetFocus();
  if (const int id = TrackPopupMenu(*popup, TPM_RETURNCMD, where, *frame))
    frame->RunCommand(id);
  return 0;
}

std::string CmdEdit::Text() {
  Flush();
  return GetText();
}

int CmdEdit::Length() { return (Exists() ? GetTextLength() - dropShown_ : 0) + pendingChars_; }

void CmdEdit::Clear() {
  pending_.clear();
  pendingChars_ = 0;
  dropShown_ = 0;
  SetText("");
  room_ = kInitialRoom;
  threshold_ = kInitialThreshold;
}

void CmdEdit::Flush() {
  if (flushTimer_) {
    KillTimer(kFlushTimer);
    flushTimer_ = false;
  }
  lastFlushMs_ = NowMs();
  if (pending_.empty() && dropShown_ == 0)
    return;
  // Taken before the control is touched: its notifications may come back here.
  std::string text;
  text.swap(pending_);
  pendingChars_ = 0;
  const int drop = dropShown_;
  dropShown_ = 0;
  if (!Exists())
    return;
  if (drop >= GetTextLength())
    SetText("");
  else if (drop > 0)
    RemoveText(0, drop);
  ScrollCaretToEnd();
  if (text.empty())
    return;
  ReplaceSel(text);
  ScrollCaretToEnd();
}

void CmdEdit::FlushIfDue() {
  if ((!pending_.empty() || dropShown_ > 0) && NowMs() - lastFlushMs_ >= kFlushDelayMs)
    Flush();
}

bool CmdEdit::PumpIfDue() {
  FlushIfDue();
  const int64_t now = NowMs();
  if (now - lastPumpMs_ < kPumpDelayMs)
    return false;
  lastPumpMs_ = now;
  Application *app = Application::Current();
  return app && app->PumpWaitingMessages();
}

// Removes the first count characters of the text, shown or still collected; the control loses
// its part when the collected text is written.
void CmdEdit::DropFront(int count) {
  const int shown = Exists() ? GetTextLength() - dropShown_ : 0;
  if (shown > count) {
    dropShown_ += count;
  } else {
    dropShown_ += std::max(shown, 0);
    const size_t cut = BytesOfChars(pending_, count - std::max(shown, 0));
    pendingChars_ -= ControlLength(std::string_view(pending_).substr(0, cut));
    pending_.erase(0, cut);
  }
  room_ = kLimit - Length();
}

void CmdEdit::Append(std::string_view text) {
  std::string shown = ControlText(text);
  if (shown.empty())
    return;
  int n = ControlLength(shown);
  if (n > kLimit - kTrimStep) {
    // A text that alone would fill the control: only its end can be shown.
    Clear();
    shown.erase(0, BytesOfChars(shown, n - (kLimit - kTrimStep)));
    n = ControlLength(shown);
  } else {
    // Typed or pasted text takes room too: output must never run into a full control. Only
    // then is the control asked, which would cost a fast run much of its time.
    if (recount_) {
      room_ = std::min(room_, kLimit - Length());
      recount_ = false;
    }
    // Never past the limit: room is made before the text goes in.
    while (room_ - n < 0 && room_ < kLimit)
      DropFront(kTrimStep);
  }
  pending_ += shown;
  pendingChars_ += n;
  room_ -= n;
  if (room_ < threshold_) {
    if (room_ < kTrimStep)
      DropFront(kTrimStep);
    PumpIfDue();
    threshold_ = room_ - kPumpStep;
  }
  if ((!pending_.empty() || dropShown_ > 0) && !flushTimer_ && Exists())
    // Shown once the program is idle again, at the latest.
    flushTimer_ = SetTimer(kFlushTimer, kFlushDelayMs);
}

std::optional<LResult> CmdEdit::Respond(const Message &m) {
  if (m.msg == WM_TIMER && m.wParam == kFlushTimer) {
    Flush();
    return 0;
  }
  // Whatever reads or changes the control sees the collected text in it first.
  if ((!pending_.empty() || dropShown_ > 0) && m.msg != WM_PAINT)
    Flush();
  if (m.msg == WM_CHAR)
    if (auto r = EvChar(m); r >= 0)
      return r;
  if (m.msg == WM_PASTE)
    return EvPaste();
  // Escape types no character here: its key-down stands for it.
  if (m.msg == WM_KEYDOWN && m.wParam == static_cast<WParam>(VK_ESCAPE))
    return EvChar({WM_CHAR, static_cast<WParam>(VK_ESCAPE), 0});
  static const ResponseTable<CmdEdit> table{
      OnCommandRange(kCmEditUndo, kCmEditClear, &CmdEdit::CmEdit),
      OnCommandRange(kCmEditRedo, kCmEditRedo, &CmdEdit::CmEdit),
      OnCommand(kCmSelectAll, &CmdEdit::CmSelectAll),
      OnCommand(kCmChooseFont, &CmdEdit::ChooseFont),
      OnCommand(kCmFontSmaller, &CmdEdit::CmFontSmaller),
      OnCommand(kCmFontLarger, &CmdEdit::CmFontLarger),
      OnMessage(WM_CONTEXTMENU, &CmdEdit::EvContextMenu),
  };
  if (auto r = table.Find(*this, m))
    return r;
  return Edit::Respond(m);
}

// 0 when the key was taken, -1 when the edit types it.
LResult CmdEdit::EvChar(const Message &m) {
  const auto key = static_cast<int>(m.wParam);
  if (waitState != 0 && key != VK_ESCAPE)
    return 0;
  Window *frame = GetParent();
  if (frame)
    frame->SendMessage(kMsgStateAccess, 1, 1);
  recount_ = true;
  if (key == VK_RETURN || key == VK_ESCAPE) {
    if (frame)
      frame->SendMessage(
          WM_COMMAND,
          MakeWParam(kCmdEditId, key == VK_RETURN ? kCmdReturnNotice : kCmdEscapeNotice),
          static_cast<LParam>(GetHandle()));
    return 0;
  }
  return -1;
}

// A line copied whole (a triple click, a line of a file) ends with its line break: pasted so, the
// caret would stand on an empty line, and Return would run nothing. Breaks at the end of the
// text are left off; the lines of a longer text keep theirs.
LResult CmdEdit::EvPaste() {
  recount_ = true;
  std::string text;
  if (GetClipboardText(this, text) != nullptr)
    return 0;
  const size_t end = text.find_last_not_of("\r\n");
  text.resize(end == std::string::npos ? 0 : end + 1);
  if (!text.empty())
    ReplaceSel(text);
  return 0;
}

// --- CmdFrame ---------------------------------------------------------------------------------

CmdFrame::CmdFrame(MdiClient *parent, std::string_view title, Window *client)
    : DMDIChild(parent, title, kCommandWindowId, nullptr),
      session_(std::make_unique<WindowSession>(*this, &env_)), edit_(new CmdEdit), client_(client) {
  SetClientWindow(edit_);
  RegisterCmdResources();
  SetMenuDescr(MenuDescr(kCmdMenuId, {0, 1, 0, 0, 0, 0}));
  SetIcon(ApplicationModule(), kCmdIconId);
  session_->echo = true;
  session_->SetOutput([this](std::string_view text) { Print(text); });
}

CmdFrame::~CmdFrame() = default;

ScriptSession &CmdFrame::Session() { return *session_; }

int32_t CmdFrame::SessionRequest(ScriptRequest &request) {
  return session_->SessionRequest(request);
}

void CmdFrame::SetupWindow() {
  DMDIChild::SetupWindow();
  DragAcceptFiles(*this, true);
  ScriptSession::AttachRecentLists(this);
  ReadStartFolder();
  SymbolTable::SetThis(kCommandWindowId);
  if (client_)
    session_->SetNotifyTargets(client_->GetHandle(), owner_);
}

void CmdFrame::ReadStartFolder() {
  // "WorkDir", else "RcntDir": the folder where the command-file dialog starts.
  if (!session_->commandFileName.empty())
    return;
  std::unique_ptr<SettingsKey> key(OpenSettingsKey(this, "Cmd"));
  FName folder;
  if (!key || !key->IsOpen() || !key->ReadWorkDir(folder) || !*folder.Text())
    return;
  std::string dir = folder.Text();
  if (dir.back() != '/')
    dir += '/';
  session_->commandFileName = dir;
}

void CmdFrame::Attach(Window &client, DDataHead *dataList, int32_t toolbarSelector) {
  client_ = &client;
  env_.SetDataList(dataList);
  session_->SetNotifyTargets(client_->GetHandle(), owner_);
  SetToolbarSelector(toolbarSelector);
}

void CmdFrame::Bind(const CmdBindingRecord &record) {
  env_.BindSets(record.setCount, record.sets, record.columns, record.names);
  owner_ = record.owner ? record.owner->GetHandle() : 0;
  session_->SetNotifyTargets(client_ ? client_->GetHandle() : 0, owner_);
}

void CmdFrame::Unbind() {
  env_.BindSets(0, nullptr, 2, nullptr);
  owner_ = 0;
  session_->SetNotifyTargets(client_ ? client_->GetHandle() : 0, 0);
}

void CmdFrame::RunCommand(int id) {
  const Message command{WM_COMMAND, MakeWParam(id, 0), 0};
  if (edit_->Respond(command) || Respond(command))
    return;
  if (Window *main = MainFrame())
    RouteCommand(*main, id, 0);
}

bool CmdFrame::PreProcessMessage(const Message &m) {
  static const AcceleratorTable table = AcceleratorTable::Load(kCmdAcceleratorsId);
  if (const int id = table.Match(m)) {
    RunCommand(id);
    return true;
  }
  return DMDIChild::PreProcessMessage(m);
}

void CmdFrame::Print(std::string_view text) {
  if (!edit_->Exists())
    return;
  if (freshLine_) {
    // The first output of a command file starts on a line of its own, not after the prompt or
    // the output before it.
    freshLine_ = false;
    const bool breaks = !text.empty() && (text.front() == '\r' || text.front() == '\n');
    const std::string shown = edit_->Text();
    if (!breaks && !shown.empty() && shown.back() != '\n')
      edit_->Append("\r\n");
  }
  edit_->Append(text);
}

void CmdFrame::BringToView() {
  SetFocus();
  if (IsMinimized() || !IsVisible())
    Show(SW_RESTORE);
}

void CmdFrame::SetToolbarSelector(int32_t selector) {
  toolbarSelector_ = selector;
  if (IsActive())
    if (Window *frame = MainFrame())
      frame->PostMessage(kMsgActiveChildId, static_cast<WParam>(selector), 0);
}

bool CmdFrame::CheckIdle(bool forRun) {
  const int wait = edit_->waitState;
  if (wait == 0 || (!forRun && wait == 1))
    return true;
  const char *text =
      !forRun     ? "Die Kommandozeile befindet sich in einer Befehlsausführung und erwartet eine "
                    "Eingabe.\nBis zu dieser Eingabe kann sie nicht geschlossen werden!"
      : wait == 1 ? "Die Kommandozeile befindet sich in einer Warteschleife. Bitte zuerst mit "
                    "'Escape' beenden!"
                  : "Die Kommandozeile befindet sich in einer Befehlsausführung und erwartet eine "
                    "Eingabe.\nBis zu dieser Eingabe kann keine neue Datei ausgeführt werden!";
  GetPrompter().MessageBox(this, text, forRun ? "Befehldatei ausführen:" : "Befehldatei schließen:",
                           MB_OK | MB_ICONEXCLAMATION);
  return false;
}

void CmdFrame::RunCurrentLine() {
  edit_->Flush();
  auto [start, end] = edit_->GetSelection();
  const std::string all = edit_->Text();
  if (start != end) {
    // The selected characters of the control.
    if (start > end)
      std::swap(start, end);
    size_t i = 0, a = 0, b = all.size();
    int pos = 0;
    for (; i <= all.size(); ++i) {
      if (i == all.size() || (static_cast<unsigned char>(all[i]) & 0xC0) != 0x80) {
        if (pos == start)
          a = i;
        if (pos == end) {
          b = i;
          break;
        }
        if (i < all.size())
          pos += static_cast<unsigned char>(all[i]) >= 0xF0 ? 2 : 1;
      }
    }
    RunInput(all.substr(a, b - a));
    return;
  }
  // The caret line: count the line breaks before the caret.
  int line = 0, pos = 0;
  for (size_t i = 0; i < all.size() && pos < start; ++i) {
    const auto c = static_cast<unsigned char>(all[i]);
    if ((c & 0xC0) == 0x80)
      continue;
    if (c == '\n')
      ++line;
    pos += c >= 0xF0 ? 2 : 1;
  }
  RunInput(edit_->GetLine(line));
}

void CmdFrame::RunInput(const std::string &text) {
  edit_->ScrollCaretToEnd();
  Print("\r\n");
  size_t skip = 0;
  while (skip < text.size() && text[skip] == '>')
    ++skip;
  std::string rest = text.substr(skip);
  while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n'))
    rest.pop_back();
  if (!rest.empty()) {
    const bool saved = session_->echo;
    session_->echo = false;
    RunText(rest.c_str(), false);
    if (!session_->echo)
      session_->echo = saved;
    return;
  }
  if (session_->ExitRequested() && runDepth_ == 0) {
    PostMessage(WM_CLOSE);
    return;
  }
  PromptOnNewLine();
}

void CmdFrame::PromptOnNewLine() {
  const std::string all = edit_->Text();
  if (!all.empty() && all.back() != '\n')
    Print("\r\n");
  if (edit_->waitState == 0)
    Prompt();
}

int32_t CmdFrame::RunText(const char *text, bool quiet) {
  if (!CheckIdle(true))
    return 0;
  ++runDepth_;
  const int32_t result = session_->RunText(text, quiet, true);
  --runDepth_;
  AfterRun();
  return result;
}

int32_t CmdFrame::RunCommandFile(const char *text, bool runFile, bool quiet,
                                 std::string *remember) {
  if (!CheckIdle(true))
    return 0;
  ++runDepth_;
  const bool outermost = runDepth_ == 1;
  freshLine_ = outermost;
  int32_t result = 0;
  if (runFile)
    result = session_->RunCommandFile(text, true, quiet, remember);
  else if (text && *text)
    result = session_->RunText(text, quiet, true);
  --runDepth_;
  const bool printed = outermost && !freshLine_;
  if (runDepth_ == 0)
    freshLine_ = false;
  // A quiet run (a tool, a tool button) ends without the prompt; once it has printed, its output
  // ends on a prompt line of its own all the same, so that what is typed or pasted next is not
  // run glued to the output.
  if (printed && !session_->ExitRequested() && edit_->Exists()) {
    const std::string all = edit_->Text();
    if (all != ">" && !all.ends_with("\n>"))
      PromptOnNewLine();
  }
  AfterRun();
  return result;
}

void CmdFrame::AfterRun() {
  if (runDepth_ > 0)
    return;
  edit_->Flush();
  if (session_->closed || closePending_) {
    session_->closed = false;
    closePending_ = false;
    SetFocus();
    PostMessage(WM_CLOSE);
  }
}

void CmdFrame::Interrupt() {
  if (edit_->waitState == 1)
    KillTimer(kPauseTimer);
  session_->Interrupt();
  edit_->waitState = session_->WaitState();
}

void CmdFrame::StartPause(int32_t milliseconds) {
  // The runner waits in its message pump until the timer or Escape ends the wait.
  edit_->waitState = 1;
  session_->SetWaitState(1);
  if (milliseconds <= 0 || !SetTimer(kPauseTimer, static_cast<unsigned>(milliseconds))) {
    edit_->waitState = 0;
    session_->SetWaitState(0);
  }
}

LResult CmdFrame::EvTimer(WParam wParam, LParam) {
  if (wParam != kPauseTimer)
    return 0;
  KillTimer(kPauseTimer);
  if (edit_->waitState == 1)
    edit_->waitState = 0;
  session_->SetWaitState(0);
  return 0;
}

bool CmdFrame::CanClose() {
  if (!DMDIChild::CanClose() || !CheckIdle(false))
    return false;
  if (edit_->waitState == 1) {
    KillTimer(kPauseTimer);
    edit_->waitState = 0;
    session_->SetWaitState(0);
  }
  session_->StopRun();
  SaveRecentDir();
  if (runDepth_ > 0) {
    // The runner is still on the stack inside a message pump: the window and its session go
    // only after it has returned.
    closePending_ = true;
    return false;
  }
  return true;
}

void CmdFrame::SaveRecentDir() {
  // The folder of the last command file is where the next command-file dialog starts.
  const std::string &name = session_->commandFileName;
  if (name.empty())
    return;
  const size_t slash = name.find_last_of('/');
  if (slash == std::string::npos)
    return;
  std::unique_ptr<SettingsKey> key(OpenSettingsKey(this, "Cmd"));
  if (key && key->IsOpen())
    key->WriteRecentDir(name.substr(0, slash).c_str());
}

LResult CmdFrame::EvSaveSettings(WParam, LParam) {
  SaveRecentDir();
  return 0;
}

LResult CmdFrame::EvAppendText(WParam, LParam lParam) {
  if (session_->Blocks().Top().flags & BlockStop && session_->Busy())
    return -1;
  if (const char *text = reinterpret_cast<const char *>(lParam))
    Print(text);
  return 0;
}

LResult CmdFrame::EvRunFileToEnd(WParam wParam, LParam lParam) {
  if (wParam != 17)
    return 0;
  const char *name = reinterpret_cast<const char *>(lParam);
  if (!name || !CheckIdle(true) || !session_->OpenCommandFile(name, false))
    return kRunFileNotOpened;
  ++runDepth_;
  const int32_t result = session_->RunReader(true, false);
  --runDepth_;
  AfterRun();
  return result;
}

LResult CmdFrame::EvDropFiles(const Message &m) {
  const DroppedFiles *drop = DroppedFilesOf(m.wParam);
  if (!drop || dropping_)
    return 0;
  if (Window *main = MainFrame())
    main->SetFocus();
  dropping_ = true;
  DragAcceptFiles(*this, false);
  const bool ctrl = IsKeyDown(VK_CONTROL);
  auto isCommandFile = [](const std::string &path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
      return false;
    std::string ext = path.substr(dot + 1);
    for (char &c : ext)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == "qcm";
  };
  if (drop->paths.size() == 1 && !ctrl && isCommandFile(drop->paths.front())) {
    if (CheckIdle(true) && session_->OpenCommandFile(drop->paths.front().c_str(), true)) {
      session_->commandFileName = drop->paths.front();
      ++runDepth_;
      session_->RunReader(false, false);
      --runDepth_;
    }
  } else {
    if (!ctrl)
      session_->selectedFiles.clear();
    for (const std::string &p : drop->paths)
      session_->selectedFiles.push_back(p);
    char line[96];
    const size_t n = drop->paths.size();
    std::snprintf(line, sizeof line, "%zu %s bereit zur Bearbeitung.\n", n,
                  n == 1 ? "Dateiname" : "Dateinamen");
    Print(line);
  }
  dropping_ = false;
  if (Exists())
    DragAcceptFiles(*this, true);
  if (edit_->waitState == 1) {
    KillTimer(kPauseTimer);
    edit_->waitState = 0;
    session_->SetWaitState(0);
  }
  if (session_->ExitRequested() && runDepth_ == 0)
    PostMessage(WM_CLOSE);
  else
    AfterRun();
  return 0;
}

LResult CmdFrame::EvMdiActivate(const Message &m) {
  if (static_cast<Handle>(m.lParam) == GetHandle())
    if (Window *frame = MainFrame())
      frame->PostMessage(kMsgActiveChildId, static_cast<WParam>(toolbarSelector_), 0);
  return DMDIChild::Respond(m).value_or(0);
}

void CmdFrame::CmRunFile() { RunCommandFile(nullptr, true, false); }

void CmdFrame::CmRunBlock() {
  auto [start, end] = edit_->GetSelection();
  if (start != end)
    RunCurrentLine();
}

void CmdFrame::CmInsertBreak() { edit_->ReplaceSel("\n"); }

void CmdFrame::CmRedrawViews() {
  if (client_)
    client_->PostMessage(WM_CLIENT_REQUEST, 8, static_cast<LParam>(-1));
}

void CmdFrame::CmClearOutput() {
  edit_->Clear();
  Prompt();
}

void CmdFrame::CmHelp() {
  edit_->Flush();
  auto [start, end] = edit_->GetSelection();
  const std::string all = edit_->Text();
  // The caret line and the caret's byte column in it.
  size_t lineStart = 0, i = 0;
  int pos = 0;
  for (; i < all.size() && pos < start; ++i) {
    const auto c = static_cast<unsigned char>(all[i]);
    if ((c & 0xC0) == 0x80)
      continue;
    if (c == '\n')
      lineStart = i + 1;
    pos += c >= 0xF0 ? 2 : 1;
  }
  const size_t lineEnd = std::min(all.find('\n', lineStart), all.size());
  std::string line = all.substr(lineStart, std::min<size_t>(lineEnd - lineStart, 1023));
  size_t column = std::min(i - lineStart, line.size());
  if (!line.empty() && line.front() == '>') {
    line.erase(0, 1);
    column = column > 0 ? column - 1 : 0;
  }
  // The word at the caret, or this window's topic, through the program's help book.
  (void)end;
  ShowHelpKeyword(this, kCmCmdHelpContext, line.data(), static_cast<int>(column));
}

std::optional<LResult> CmdFrame::Respond(const Message &m) {
  static const ResponseTable<CmdFrame> table{
      OnMessage(WM_MDIACTIVATE, &CmdFrame::EvMdiActivate),
      OnMessage(WM_DROPFILES, &CmdFrame::EvDropFiles),
      OnNotify(kCmdEditId, kCmdReturnNotice, &CmdFrame::RunCurrentLine),
      OnNotify(kCmdEditId, kCmdEscapeNotice, &CmdFrame::Interrupt),
      OnCommand(kCmRunFile, &CmdFrame::CmRunFile),
      OnCommand(kCmRunBlock, &CmdFrame::CmRunBlock),
      OnCommand(kCmInsertBreak, &CmdFrame::CmInsertBreak),
      OnCommand(kCmRedrawViews, &CmdFrame::CmRedrawViews),
      OnCommand(kCmClearOutput, &CmdFrame::CmClearOutput),
      OnCommand(kCmCmdHelp, &CmdFrame::CmHelp),
      OnMessage(kMsgAppendText, &CmdFrame::EvAppendText),
      OnMessage(kMsgRunFileToEnd, &CmdFrame::EvRunFileToEnd),
      OnMessage(kMsgSaveSettings, &CmdFrame::EvSaveSettings),
      OnMessage(WM_TIMER, &CmdFrame::EvTimer),
  };
  if (auto r = table.Find(*this, m))
    return r;
  return DMDIChild::Respond(m);
}

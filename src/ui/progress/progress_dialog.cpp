/*
 * Runs progress windows without a message loop of their own. In the job dialogs RunStep does one
 * step, arms a timer and returns; OnTimer calls it again, and in between the buttons only change
 * running_, which the next tick reads. A step that ends the job sets running_ to 0 and posts a
 * button command, so the window closes the same way as after a click. The log dialog overrides
 * RunStep to move its text into the box first. The simple dialog has no steps: its caller's loop
 * drives it through SetPos and Update.
 */
#include "ui/progress/progress_dialog.h"

#include "base/text/any_error.h"
#include "platform/application.h"
#include "platform/controls/edit.h"
#include "ui/progress/msg_box.h"

#include <cstring>
#include <new>

using namespace platform;

namespace {

// Runs while the constructor arguments of HDialog are evaluated, so the templates are registered
// before the base class sees the id.
DialogInfo ProgressInfoFor(int resId, int fallback) {
  DialogInfo info;
  info.resId = RegisterProgressResources(resId ? resId : fallback);
  return info;
}

const char kStepCaption[] = "Fehler bei der Berechnung:";
const char kNoMemory[] = "Nicht genügend Speicher verfügbar!";

} // namespace

// ---- SimpleProgressDialog ----

SimpleProgressDialog::SimpleProgressDialog(Window *parent, int resId, const char *caption)
    : HDialog(parent, ProgressInfoFor(resId, kProgressSimple)),
      bar_(new ProgressBar(this, kProgressBarId)) {
  if (caption)
    SetCaption(caption);
}

SimpleProgressDialog::~SimpleProgressDialog() {
  if (Exists())
    SimpleProgressDialog::Destroy(0);
}

void SimpleProgressDialog::Start() {
  // Makes the call cheap to repeat, as SetPos calls it for every position. A nonzero answer of
  // Create is kept as result -3.
  if (Exists())
    return;
  Show(SW_SHOW);
  if (Create())
    resultCode = -3;
}

bool SimpleProgressDialog::Aborted() { return !Exists(); }

void SimpleProgressDialog::SetRange(int64_t low, int64_t high) {
  // The bar works in units of scale_, rounded up so that its end stays within 65536: high 200000
  // gives 265535 / 65536 = 4 and a bar end of 50000.
  int64_t scale = (high + 65535) / 65536;
  if (scale < 1)
    scale = 1;
  scale_ = static_cast<int>(std::min<int64_t>(scale, INT32_MAX));
  bar_->SetRange(static_cast<int>(low / scale_), static_cast<int>(high / scale_));
  bar_->SetPosition(static_cast<int>(low / scale_));
}

void SimpleProgressDialog::SetPos(int64_t pos) {
  // Opens a window that is gone, so a loop has to test Aborted before it reports again; otherwise
  // the next position brings the closed window back.
  Start();
  bar_->SetPosition(static_cast<int>(pos / scale_));
  if (HasStatusTemplate() && Exists())
    SetDlgItemText(*this, kProgressTextId, FormatStatus(pos));
}

void SimpleProgressDialog::Update(int64_t n) {
  // Widened before the product, as the bar position times scale_ can leave the int range.
  SetPos(int64_t{bar_->GetPosition()} * scale_ + n);
  Application *app = Application::Current();
  pumped_ = app && app->PumpWaitingMessages();
}

void SimpleProgressDialog::Destroy(int code) {
  // Asked before the base call, after which the window may be gone. Without a window the earlier
  // resultCode stays.
  const bool existed = Exists();
  HDialog::Destroy(code);
  if (existed)
    resultCode = code;
}

void SimpleProgressDialog::SetupLayout() {
  SetControlLayout(kProgressBarId, 0, 0, 1, 0);
  SetControlLayout(kProgressTextId, 0, 0, 1, 0);
  for (int id : {kProgressFinishId, IDOK, IDCANCEL})
    SetControlLayout(id, 2, 1, 2, 0);
}

// ---- ProgressDialog ----

ProgressDialog::ProgressDialog(Window *parent, int resId, const char *caption)
    : SimpleProgressDialog(parent, resId ? resId : kProgressJob, caption) {}

void ProgressDialog::SetupWindow() {
  SimpleProgressDialog::SetupWindow();
  // Posted rather than called, so the first step waits until the derived SetupWindow has finished
  // too.
  if (running_ == 0)
    PostMessage(WM_COMMAND, CommandWParam(kProgressStartCmd), 0);
}

std::optional<LResult> ProgressDialog::Respond(const Message &m) {
  static const ResponseTable<ProgressDialog> table{
      OnCommand(kProgressFinishId, &ProgressDialog::OnFinish),
      OnCommand(IDCANCEL, &ProgressDialog::OnCancel),
      OnCommand(IDOK, &ProgressDialog::OnPauseButton),
      OnCommand(kProgressStartCmd, &ProgressDialog::OnStart),
      OnMessage(WM_TIMER, &ProgressDialog::OnTimer),
  };
  if (auto r = table.Find(*this, m))
    return r;
  return SimpleProgressDialog::Respond(m);
}

void ProgressDialog::SetPaused(bool paused) {
  SetDlgItemText(*this, IDOK, paused ? "&Fortsetzen" : "&Pause");
  EnableDlgItem(*this, IDCANCEL, paused);
  EnableDlgItem(*this, kProgressFinishId, paused);
}

int ProgressDialog::RunStep() {
  // A pause request (-1) becomes a pause (0) here, between two steps, so a running step is not cut
  // short.
  if (running_ <= 0) {
    SetPaused(true);
    running_ = 0;
    return 0;
  }
  int32_t r;
  try {
    r = Step();
  } catch (const std::bad_alloc &) {
    ReportError(this, kNoMemory, kStepCaption);
    r = -2;
  } catch (const AnyError &e) {
    // A computation's own German text says more than the memory message would.
    ReportError(this, e.Message(), kStepCaption);
    r = -2;
  } catch (...) {
    // Nothing may leave the timer handler: the job ends as cancelled.
    ReportError(this, kNoMemory, kStepCaption);
    r = -2;
  }
  if (r >= 0) {
    if (r > 0)
      SetPos(r);
    SetTimer(1, 1);
    return 1;
  }
  if (r == -3) {
    SetPaused(true);
    running_ = 0;
    return 0;
  }
  // Must be 0 before the command arrives: OnCancel closes only then, and would otherwise set -1
  // and wait for a tick that no timer brings.
  running_ = 0;
  // An override can change how the job closes: -2 posts IDCANCEL, but mapped to -1 it posts the
  // finish command.
  const int c = EndCode(r);
  PostMessage(WM_COMMAND, CommandWParam(c == -1 ? kProgressFinishId : IDCANCEL), 0);
  return 0;
}

void ProgressDialog::ResumeOrPause() {
  if (running_ == 0) {
    SetPaused(false);
    running_ = 1;
    RunStep();
  } else {
    running_ = -1;
  }
}

void ProgressDialog::HideButton(int index) {
  static const int ids[] = {kProgressFinishId, IDOK, IDCANCEL};
  if (index >= 0 && index < 3)
    ShowDlgItem(*this, ids[index], false);
}

void ProgressDialog::OnFinish() { CloseModeless(IDOK); }

void ProgressDialog::OnCancel() {
  if (running_ != 0)
    running_ = -1; // a pause at the next tick
  else
    CloseModeless(IDCANCEL);
}

void ProgressDialog::OnPauseButton() {
  // A second press while a pause is pending sets -1 again and does not resume; that needs the 0
  // set by RunStep.
  if (running_ != 0) {
    running_ = -1;
    return;
  }
  OnStart();
}

void ProgressDialog::OnStart() {
  SetPaused(false);
  running_ = 1;
  RunStep();
}

LResult ProgressDialog::OnTimer(const Message &m) {
  if (m.wParam != 1)
    return DefaultProcessing(m);
  // Stopped before the step, so that a step which pumps messages is not entered again by this
  // timer. RunStep arms it anew if the job goes on.
  KillTimer(1);
  RunStep();
  return 0;
}

// ---- ProgressLogDialog ----

ProgressLogDialog::ProgressLogDialog(Window *parent, int resId, const char *caption)
    : ProgressDialog(parent, resId ? resId : kProgressLog, caption) {}

void ProgressLogDialog::SetupWindow() {
  ProgressDialog::SetupWindow();
  if (auto *box = dynamic_cast<Edit *>(GetControl(kProgressLogId)))
    box->LimitText(0);
}

void ProgressLogDialog::SetupLayout() {
  SimpleProgressDialog::SetupLayout();
  SetControlLayout(kProgressLogId, 0, 0, 1, 1);
  SetControlLayout(65534, 1, 1, 0, 0);
  SetControlLayout(65533, 1, 1, 0, 0);
}

void ProgressLogDialog::Log(const char *text) {
  if (!text || !*text)
    return;
  if (!logText.text)
    logText.Assign(text);
  else
    logText.AppendN(text, static_cast<uint32_t>(std::strlen(text)));
}

void ProgressLogDialog::MoveLogToBox() {
  auto *box = dynamic_cast<Edit *>(GetControl(kProgressLogId));
  if (!box)
    return;
  const char *log = GetLogText();
  // Replace mode shows just the text logged since the last call; with none, the box is emptied.
  if (logPos == -2) {
    box->SetText(log);
    box->ScrollCaretToEnd();
    if (logText.text)
      logText.text[0] = 0;
    return;
  }
  if (logPos == -1) {
    if (!*log)
      return;
    // Puts the insertion point at the end, because ReplaceSel would overwrite whatever the user
    // has selected in the box.
    box->SetSelection(static_cast<int>(box->GetText().size()), -1);
    box->ScrollCaretToEnd();
    box->ReplaceSel(log);
    box->ScrollCaretToEnd();
    // The buffer exists here: GetLogText gives an empty text for a null one, and that case has
    // returned above.
    logText.text[0] = 0;
    return;
  }
  // Window mode: the log keeps everything; the box shows its end from the log position on.
  const uint32_t length = logText.Length();
  uint32_t start = std::min(static_cast<uint32_t>(logPos), logText.size);
  start = std::min(start, length);
  // Characters from start on (UTF-8 continuation bytes do not count).
  uint32_t chars = 0;
  for (uint32_t i = start; i < length; ++i)
    chars += (static_cast<unsigned char>(log[i]) & 0xC0) != 0x80;
  // Drops whole characters from the front: with 5003 counted, start moves on by three, each with
  // its continuation bytes.
  while (chars > static_cast<uint32_t>(kWindowChars)) {
    ++start;
    while (start < length && (static_cast<unsigned char>(log[start]) & 0xC0) == 0x80)
      ++start;
    --chars;
  }
  // Kept for the next call, which then counts only from here instead of through the whole log.
  logPos = static_cast<int32_t>(start);
  box->SetText(length ? log + start : "");
  box->ScrollCaretToEnd();
}

int ProgressLogDialog::RunStep() {
  // The tick that turns a pause request into a pause passes here too, so the last step's text is
  // visible by then.
  MoveLogToBox();
  return ProgressDialog::RunStep();
}

bool ProgressLogDialog::TakeLog(NewStr &out) {
  if (logPos >= 0) {
    out.Take(logText);
    logPos = 0;
    return true;
  }
  auto *box = dynamic_cast<Edit *>(GetControl(kProgressLogId));
  const std::string text = box ? box->GetText() : std::string();
  if (text.empty())
    return false;
  out.Assign(text.c_str());
  return true;
}

// The job dialog of an image addition: one frame per timer step, the pass ends asked of the
// result window, the skip of a deviation-limit pass, and at its end the identification log to
// the source window and the end code to the result window.

#include "image/decode/load_context.h"
#include "platform/application.h"
#include "platform/messages.h"
#include "stack/imagelist/image_list_entry.h"
#include "stack/job/align_job.h"
#include "stack/job/stack_job.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <vector>

using namespace platform;

namespace {

constexpr const char *kAddedFormat = "%%d von %d Bildern verarbeitet";
constexpr const char *kRejectedFormat = "%%d von %d Bildern aufaddiert, %d Bilder verworfen";

// The running job dialogs, so that a closing window can end those that work for it.
std::vector<Handle> &RunningDialogs() {
  static std::vector<Handle> dialogs;
  return dialogs;
}

Window *MainWindow() {
  Application *app = Application::Current();
  return app ? app->GetMainWindow() : nullptr;
}

} // namespace

bool StackJob::AskFixedWeight(Window *parent, const char *fileName) {
  int32_t value = FixedWeight();
  IntInputDialog dialog(parent, fileName,
                        "Dieses Bild enthält keine Gewichtung (Alpha-Layer)! Soll ein fester Wert "
                        "angenommen werden?",
                        value, 1, 65535);
  if (dialog.RunModal() != IDOK)
    return false;
  FixedWeight() = value;
  return true;
}

void EndStackJobsOf(Handle window) {
  if (!window)
    return;
  // Copied: ending a dialog takes it out of the list.
  const std::vector<Handle> dialogs = RunningDialogs();
  for (Handle h : dialogs) {
    auto *d = dynamic_cast<StackProgressDialog *>(Window::FromHandle(h));
    if (d && d->Exists() && (d->ResultWindow() == window || d->Job()->sourceWindow == window))
      d->Destroy(StackEndCancelled);
  }
}

StackProgressDialog::StackProgressDialog(Window *parent, StackJob *job)
    : ProgressDialog(MainWindow() ? MainWindow() : parent, 0, job->PassCaption().c_str()),
      job_(job), result_(parent ? parent->GetHandle() : 0) {
  total_ = job->CountImages();
  SetFormat(kAddedFormat, total_);
  SetRange(0, total_);
  job->rawPhase = 0;
  job->Rewind();
  job->Advance(true, 1);
  job->ReadAheadFromCursor();
  RunningDialogs().push_back(GetHandle());
}

StackProgressDialog::~StackProgressDialog() {
  // Deleted without a close (the program ends): nobody is told any more.
  destroyed_ = true;
  std::erase(RunningDialogs(), GetHandle());
}

std::optional<LResult> StackProgressDialog::Respond(const Message &m) {
  if (m.msg == WM_COMMAND && (m.wParam & 0xFFFF) == kProgressFinishId) {
    OnSkip();
    return 0;
  }
  return ProgressDialog::Respond(m);
}

LResult StackProgressDialog::AskResultWindow(int wParam) {
  return platform::SendMessage(result_, kMsgStackJob,
                               static_cast<WParam>(static_cast<intptr_t>(wParam)), 0);
}

void StackProgressDialog::Renew() { SetCaption(job_->PassCaption()); }

int32_t StackProgressDialog::Step() {
  StackJob &job = *job_;
  // A window of the run is gone: the run ends as cancelled.
  if (!Window::FromHandle(result_) || (job.sourceWindow && !Window::FromHandle(job.sourceWindow)))
    return -2;
  for (;;) {
    if (job.current < 0) {
      if (job.rawPhase != 1)
        break;
      job.rawPhase = 2;
      job.accumulator.ApplyColorFactors();
      job.Rewind();
      if (!job.Advance(true, 1))
        break;
      job.ReadAheadFromCursor();
    }
    ImageListEntry *e = job.CurrentEntry();
    if (job.rawPhase == 2 && !(e->alignment.format & 1)) {
      job.Advance(true, 1);
      continue;
    }
    job.rejection.entry = job.current;
    const uint32_t before = job.accumulator.frames;
    if (!job.AddCurrent(this)) {
      if (const char *error = job.ErrorText()) {
        FileErrorBox(this, e->name.c_str(), error, nullptr, 0);
        // Continuing goes on with the next entry.
        job.Advance(true, 1);
        if (job.accumulator.frames == before)
          ++rejected_;
        return -3;
      }
      return -2;
    }
    if (job.rejection.pass >= 0)
      e->alignment.transform.sy = job.rejection.rejected;
    job.Advance(true, 1);
    if (job.accumulator.frames == before) {
      ++rejected_;
      SetFormat(FormatRejected().c_str(), total_);
    }
    return static_cast<int32_t>(job.accumulator.frames);
  }
  // The pass has ended.
  if (!job.DrizzleMode())
    job.AddPendingMaster(0);
  const LResult answer = AskResultWindow(StackMsgPassEnd);
  if (answer == StackAnswerNextPass) {
    job.NextPass();
    Renew();
    if (job.rejection.pass >= 1 && job.rejection.mode < 2)
      SetDlgItemText(*this, kProgressFinishId, "&Überspringen");
    return 1;
  }
  if (answer == StackAnswerAbort)
    return -2;
  finishing_ = true;
  return -1;
}

std::string StackProgressDialog::FormatRejected() const {
  char text[160];
  std::snprintf(text, sizeof text, kRejectedFormat, total_, rejected_);
  // SetFormat takes a template with one %%d left for the position.
  std::string out;
  for (const char *p = text; *p; ++p) {
    if (*p == '%')
      out += '%';
    out += *p;
  }
  return out;
}

void StackProgressDialog::OnSkip() {
  StackJob &job = *job_;
  if (!finishing_ && job.rejection.pass >= 1 && job.rejection.mode < 2 && GetRunningState() == 0) {
    if (AskResultWindow(StackMsgSkipRest) == StackAnswerNextPass) {
      job.NextPass();
      Renew();
      ResumeOrPause();
      return;
    }
    SetDlgItemText(*this, kProgressFinishId, "&Beenden");
  }
  CloseModeless(IDOK);
}

void StackProgressDialog::Destroy(int code) {
  if (!destroyed_ && Exists()) {
    destroyed_ = true;
    std::erase(RunningDialogs(), GetHandle());
    StackJob &job = *job_;
    job.DropReadAhead();
    const Handle source = job.sourceWindow;
    if (job.identificationLog.Length() &&
        platform::SendMessage(source, kMsgAlignResult, 0, 0) == 1) {
      if (ImageListEntry *master = job.list->MasterEntry()) {
        const StarList &ref = job.reference;
        master->subCount = ref.subCount;
        master->starCount = ref.StoredCount();
        master->meanFwhm = ref.meanFwhm;
        master->meanEccentricity = ref.meanEccentricity;
        master->meanAngle = ref.meanAngle;
        master->deformation = ref.deformation;
        master->drift = ref.drift;
        platform::SendMessage(source, kMsgAlignResult, 1, reinterpret_cast<LParam>(master));
      }
      auto *log = new NewStr;
      log->Take(job.identificationLog);
      if (!platform::PostMessage(source, kMsgAlignResult, 0, reinterpret_cast<LParam>(log)))
        delete log;
    }
    // Ended by its own buttons 1 (finished) or 2; taken down with a window: cancelled.
    const int end = code == IDOK ? StackEndFinished : StackEndCancelled;
    platform::PostMessage(result_, kMsgStackJob, static_cast<WParam>(end), 0);
  }
  ProgressDialog::Destroy(code);
}

/*
 * Steps through the alignment candidates of an image list, reads each frame and hands it to a
 * window by message, then logs the outcome. The dialog's Step picks the next candidate and calls
 * LoadFrame, which takes the frame from the read-ahead queue if it is at the front and otherwise
 * reads it on the spot. TopUp refills that queue with worker threads, walking the same list with
 * the same selection, so the queue keeps the order in which Step asks. Destroy finally sends the
 * master's statistics and posts the whole log.
 */
#include "align/autoalign/align_job.h"

#include "align/stars/search_buffers.h"
#include "image/decode/load_context.h"
#include "image/files/image_file_read.h"
#include "platform/application.h"
#include "platform/messages.h"
#include "stack/imagelist/image_list_entry.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <new>
#include <string>

using namespace platform;

namespace {

constexpr const char *kNoneSelected = "Kein Bild erfüllt die Auswahlkriterien!";
constexpr const char *kReadCaption = "Fehler beim Lesen von:";
constexpr const char *kNoData = "Das Bild enthält keine Daten!";
constexpr const char *kNotLoaded = "Das Bild konnte nicht geladen werden!";

bool HasPixels(const Arry &a) { return a.Rank() >= 2 && a.Data() && a.Count() > 0; }

// The file-name part of a path (both separators).
const char *NamePart(const std::string &path) {
  const size_t slash = path.find_last_of("/\\");
  return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

} // namespace

// ---- AlignJob ----

namespace {

// What reading one frame needs, copied so that a worker does not touch the job.
struct ReadRequest {
  std::string name;
  int32_t frame = 0;
  DecodeSettings decode;
  ImageList *list = nullptr; // the readers may note frame positions in it: main thread only
  uint8_t flip = 0;
  uint8_t compatibility = 1;
  CorrIterCopy *corr = nullptr; // hands its masters to the reader
  // A worker's own copy of the bad pixels: arrays count their views without locks.
  std::shared_ptr<CorrIterCopy> own;
  bool search = false;
  StarDetectSettings detect;
  int32_t format = 0;
};

// A non-empty error means the frame must not be used. The searched flag tells a finished search
// that found no stars from one that was not made.
struct FrameRead {
  Arry frame;
  std::string error;
  StarList stars;
  bool searched = false;
};

// Runs on a worker or in the step itself. Lack of memory while reading becomes an error text;
// during the star search it only drops the stars, and the frame stays usable.
void ReadFrame(const ReadRequest &r, FrameRead &out) {
  try {
    ImageFileIter it(&r.decode, r.list);
    it.SetListOptions(r.flip, r.compatibility);
    if (CorrIterCopy *c = r.own ? r.own.get() : r.corr)
      c->PrepareFileIter(it);
    LoadImageFile(it, r.name.c_str(), r.frame > 0 ? r.frame : 0, true, 1);
    if (it.severity < 0 || it.source == SrcNone) {
      out.error = it.HasMessage() ? it.error.text : kNotLoaded;
      return;
    }
    Arry *a = it.GetArray();
    if (!a || !HasPixels(*a)) {
      out.error = it.HasMessage() ? it.error.text : kNoData;
      return;
    }
    out.frame.Assign(*a, Arry::CopyShare);
  } catch (const std::bad_alloc &) {
    out.error = "Nicht genügend Speicher verfügbar!";
    return;
  }
  if (!r.search)
    return;
  // The search the window would make (MatchFrame): the settings' header, the frame's format.
  try {
    out.stars.header = r.detect;
    out.stars.Detect(out.frame, r.format, nullptr, 0);
    out.searched = true;
  } catch (const std::bad_alloc &) {
    out.stars = StarList();
  }
}

} // namespace

// Kept behind a unique_ptr because the worker writes to read through a plain pointer, so its
// address must not change when the queue does.
struct AlignJob::Pending {
  int32_t index = -1;
  FrameRead read;
  std::future<void> done;
};

AlignJob::AlignJob(const DecodeSettings *settings, const ImageList &source)
    : list(&copy), copy(source) {
  copy.view = nullptr;
  if (settings)
    decode = *settings;
}

AlignJob::~AlignJob() {
  // The workers finish before what they read into goes.
  for (auto &p : pending_)
    if (p->done.valid())
      p->done.wait();
  // Comes after the waits, so no worker of this job is still searching.
  ReleaseStarSearchBuffers();
}

void AlignJob::SetReadAhead(int frames, size_t budget) {
  // The workers receive only the bad pixels, so with a dark every frame is read in the step, where
  // the full corr is at hand. The test is made at this call, so corr must be filled before it.
  readAhead_ = corr.darkRecord.HasDark() ? 0 : std::max(frames, 0);
  budget_ = budget;
}

const Arry *AlignJob::CurrentFrame() const { return HasPixels(frame) ? &frame : nullptr; }

void AlignJob::ReleaseFrame() {
  frame.Clear();
  found_ = false;
}

void AlignJob::TopUp() {
  if (readAhead_ <= 0)
    return;
  // This position only moves forward, so a file asked for again after an error is not queued a
  // second time.
  aheadPosition_ = std::max(aheadPosition_, position);
  // The frames held: the current one and those read ahead, each about the size of this one.
  const size_t bytes = HasPixels(frame) ? static_cast<size_t>(frame.Count()) * 8 : 0;
  // One frame's share of the budget is kept for the current frame. A budget of 1,000,000,000 and
  // 24,000,000 elements (192,000,000 bytes) give 5 - 1 = 4 frames ahead. One is allowed even when
  // the budget is too small or no frame is held.
  const size_t fit = bytes ? std::max<size_t>(budget_ / bytes, 2) - 1 : 1;
  const size_t most = std::min<size_t>(static_cast<size_t>(readAhead_), fit);
  while (pending_.size() < most && aheadPosition_ < end) {
    // The position is used up even if it is no candidate; the loop relies on Entry giving null for
    // such an index.
    const int i = list->AlignCandidate(aheadPosition_++, selectMode);
    const ImageListEntry *e = list->Entry(i);
    if (!e)
      continue;
    auto p = std::make_unique<Pending>();
    p->index = i;
    // The list and corr pointers stay null here, which keeps the worker off the job's own objects.
    ReadRequest r;
    r.name = e->name;
    r.frame = e->frame;
    r.decode = decode;
    r.flip = list->fitsFlip;
    r.compatibility = list->rawSizeCompat;
    if (corr.badPixelCopy.Data()) {
      r.own = std::make_shared<CorrIterCopy>();
      r.own->badPixelCopy.Assign(corr.badPixelCopy, 0);
      r.own->bayerCode = corr.bayerCode;
    }
    r.search = true;
    r.detect = settings.detect;
    r.format = static_cast<int32_t>(decode.decodeMode) | settings.result.format;
    FrameRead *out = &p->read;
    // The async policy forces a thread of its own; a deferred call would not start before get. The
    // request is captured by value because r ends with this pass of the loop.
    p->done = std::async(std::launch::async, [r, out] { ReadFrame(r, *out); });
    pending_.push_back(std::move(p));
  }
}

// Returns null on success. An error text may point into error_, so it holds only until a later
// load fails.
const char *AlignJob::LoadFrame(int i) {
  ReleaseFrame();
  const ImageListEntry *entry = list->Entry(i);
  if (!entry)
    return kNotLoaded;
  FrameRead read;
  // Only the front is compared. On a mismatch, as after a retry, the queue stays untouched for the
  // following steps.
  if (!pending_.empty() && pending_.front()->index == i) {
    std::unique_ptr<Pending> p = std::move(pending_.front());
    pending_.pop_front();
    // Waits for the worker, and passes on any exception that ReadFrame did not catch.
    p->done.get();
    read = std::move(p->read);
  } else {
    // In the step itself (also a file asked again after an error).
    ReadRequest r;
    r.name = entry->name;
    r.frame = entry->frame;
    r.decode = decode;
    r.list = list;
    r.flip = list->fitsFlip;
    r.compatibility = list->rawSizeCompat;
    r.corr = &corr;
    ReadFrame(r, read);
  }
  if (!read.error.empty()) {
    error_ = read.error;
    TopUp();
    return error_.c_str();
  }
  frame = std::move(read.frame);
  if (read.searched) {
    foundStars_ = read.stars;
    found_ = true;
  }
  // Must follow the assignment of frame, whose size decides how many frames fit the budget.
  TopUp();
  return nullptr;
}

// ---- AlignProgressDialog ----

AlignProgressDialog::AlignProgressDialog(Window *window, AlignJob *job, bool ownsJob)
    : ProgressLogDialog(Application::Current() ? Application::Current()->GetMainWindow() : nullptr,
                        kProgressAlignLog, "Ausrichtung wird durchgeführt:"),
      job_(job) {
  if (ownsJob)
    owned_.reset(job);
  if (window)
    job->window = window->GetHandle();
  logPos = 0; // the box shows the end of the whole log
  ImageList &list = *job->list;
  int first = 0, end = 0;
  list.Range(first, end);
  int n = 0;
  // Counts with the same test that Step uses, so the progress range equals the number of frames it
  // will visit.
  for (int p = first; p < end; ++p)
    if (list.AlignCandidate(p, job->selectMode) >= 0)
      ++n;
  job->position = first;
  job->end = end;
  if (n == 0) {
    Log(kNoneSelected);
    return;
  }
  // The doubled percent sign survives this formatting: for 12 images the text becomes "%d von 12
  // Bildern ausgerichtet", ready for the running count.
  SetFormat("%%d von %d Bildern ausgerichtet", n);
  SetRange(0, n);
  if (const ImageListEntry *master = list.MasterEntry()) {
    LogEntryHeader(*master, list.master);
    const StarList &ref = job->reference;
    NewStr &line = job->logLine;
    line.AppendFormat("< MASTER (%d", ref.Count());
    const int32_t inField = ref.HasSubField() ? ref.subCount : ref.Count();
    if (inField > 0 && (job->settings.options & AlignSettings::OptMasterSubField))
      line.AppendFormat(" [%d]", inField);
    line.AppendFormat("%s", ") >, ");
    ref.AppendStats(line, false);
    line.AppendFormat("%s", "\r\n");
    Log(line.text);
  }
}

AlignProgressDialog::~AlignProgressDialog() {
  // Deleted without a close (the program ends): nobody is told any more.
  destroyed_ = true;
}

void AlignProgressDialog::LogEntryHeader(const ImageListEntry &entry, int32_t position) {
  NewStr &line = job_->logLine;
  line.Format("%d: ", position + 1);
  line.AppendFormat("%s", NamePart(entry.name));
  if (entry.frame != 0)
    line.AppendFormat(", %d", entry.frame);
  line.AppendFormat("%s", ": ");
}

// Returns the number of frames aligned so far, -1 at the end or on a stop, and -2 on an abort. An
// ignored read error returns the old count, so that file is skipped.
int32_t AlignProgressDialog::Step() {
  if (steps_++ == 0)
    HideButton(0);
  AlignJob &job = *job_;
  ImageList &list = *job.list;
  int i = -1;
  while (job.position < job.end && i < 0)
    i = list.AlignCandidate(job.position++, job.selectMode);
  if (i < 0)
    return -1;
  job.index = i;
  const ImageListEntry &entry = *list.Entry(i);
  // The loop has already moved past the entry, hence the - 1.
  LogEntryHeader(entry, job.position - 1);
  int32_t result = aligned_;
  if (const char *error = job.LoadFrame(i)) {
    job.logLine.AppendFormat("%s", error);
    const std::string text = entry.name + ":\n\n" + error;
    const int answer =
        MsgBoxEx(this, 0, text.c_str(), kReadCaption, MB_ABORTRETRYIGNORE | MB_ICONWARNING);
    if (answer == IDABORT)
      result = -2;
    else if (answer == IDRETRY)
      --job.position;
  } else {
    // A window that is gone counts as the end of the job.
    Window *window = Window::FromHandle(job.window);
    // SendMessage returns only when the window has handled the frame, so the frame may be released
    // right after it.
    const LResult answer =
        window ? window->SendMessage(kMsgAlignJob, AlignMsgFrame, reinterpret_cast<LParam>(&job))
               : LResult{AlignAnswerStop};
    job.ReleaseFrame();
    if (answer == AlignAnswerStop)
      result = -1;
    else if (answer == AlignAnswerAbort)
      result = -2;
    else
      result = ++aligned_;
  }
  job.logLine.AppendFormat("%s", "\r\n");
  Log(job.logLine.text);
  return result;
}

void AlignProgressDialog::Destroy(int code) {
  if (!destroyed_ && Exists()) {
    // Set before any message goes out, so a second call during their handling does only the base
    // class part.
    destroyed_ = true;
    Window *window = Window::FromHandle(job_->window);
    ImageList &list = *job_->list;
    if (ImageListEntry *master = list.MasterEntry(); master && window) {
      const StarList &ref = job_->reference;
      master->subCount = ref.subCount;
      master->starCount = ref.StoredCount();
      master->meanFwhm = ref.meanFwhm;
      master->meanEccentricity = ref.meanEccentricity;
      master->meanAngle = ref.meanAngle;
      master->deformation = ref.deformation;
      master->drift = ref.drift;
      // Sent, not posted, because the pointer leads into the job's list.
      window->SendMessage(kMsgAlignJob, AlignMsgMasterStats, reinterpret_cast<LParam>(master));
    }
    // The whole log goes to the window, also when the job was cancelled.
    auto *log = new NewStr;
    TakeLog(*log);
    // The window is looked up again since it may have gone while handling the message above. Once
    // posted, the log belongs to the receiver; otherwise it is deleted here.
    if (window = Window::FromHandle(job_->window); window && log->text)
      window->PostMessage(kMsgAlignResult, 0, reinterpret_cast<LParam>(log));
    else
      delete log;
  }
  ProgressLogDialog::Destroy(code);
}

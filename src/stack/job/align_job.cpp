#include "stack/job/align_job.h"

#include "align/match/frame_match.h"
#include "align/stars/search_buffers.h"
#include "image/decode/load_context.h"
#include "platform/application.h"
#include "platform/messages.h"
#include "stack/imagelist/image_list_entry.h"
#include "stack/imagelist/list_float_scale.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string>

using namespace platform;

namespace {

constexpr const char *kNoneSelected = "Kein Bild erfüllt die Auswahlkriterien!";
constexpr const char *kReadCaption = "Fehler beim Lesen von:";
constexpr const char *kNotLoaded = "Das Bild konnte nicht geladen werden!";

bool HasPixels(const Arry &a) { return a.Rank() >= 2 && a.Data() && a.Count() > 0; }

// The file-name part of a path (both separators).
const char *NamePart(const std::string &path) {
  const size_t slash = path.find_last_of("/\\");
  return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

} // namespace

// ---- AlignJob ----

// A frame read and searched on a worker: the frame or the reader's message, and its stars.
struct AlignJob::Read {
  Arry frame;
  std::string error;
  StarList stars;
  bool searched = false;
  int32_t planeWidth = 0, planeHeight = 0; // searched as a grey plane, frame left empty
};

namespace {

// The frame of a loader (one that read nothing carries the reader's message).
void TakeFrame(ImageFileIter &it, bool ok, Arry &frame, std::string &error) {
  if (!ok) {
    error = it.HasMessage() ? it.error.text : kNotLoaded;
    return;
  }
  try {
    frame.Assign(*it.GetArray(), Arry::CopyShare);
  } catch (const std::bad_alloc &) {
    error = kOutOfMemoryText;
  }
}

} // namespace

AlignJob::AlignJob(const DecodeSettings *settings, const ImageList &source)
    : list(&copy), copy(source), ahead_(std::make_unique<FrameReadAhead<Read>>()) {
  copy.view = nullptr;
  if (settings)
    decode = *settings;
  // The lights are read at the list's scale, judged before any of them is read.
  JudgeListLights(copy, &decode);
  // Buffers kept from the window's searches would wait beside the frames: grey frames are
  // searched in their own planes, and colour frames fill the pool again at once.
  ReleaseStarSearchBuffers();
}

AlignJob::~AlignJob() {
  // The workers finish before the search buffers they may have used go back.
  ahead_.reset();
  ReleaseStarSearchBuffers();
}

void AlignJob::SetReadAhead(int frames, size_t budget) {
  readAhead_ = std::max(frames, 0);
  budget_ = budget;
}

const Arry *AlignJob::CurrentFrame() const { return HasPixels(frame) ? &frame : nullptr; }

bool AlignJob::FrameSize(int32_t &w, int32_t &h) const {
  if (HasPixels(frame)) {
    w = static_cast<int32_t>(frame.DimSize(0));
    h = static_cast<int32_t>(frame.DimSize(1));
    return true;
  }
  w = planeWidth_;
  h = planeHeight_;
  return found_ && w > 0 && h > 0;
}

void AlignJob::ReleaseFrame() {
  frame.Clear();
  found_ = false;
  planeWidth_ = planeHeight_ = 0;
}

void AlignJob::TopUp(int32_t from) {
  if (readAhead_ <= 0)
    return;
  aheadPosition_ = std::max(aheadPosition_, from);
  // The frames held: the current one and those read ahead, each about the size of this one;
  // before the first frame, about the size of the master the reference stars were found in.
  int32_t w = 0, h = 0;
  size_t bytes = FrameSize(w, h) ? static_cast<size_t>(w) * static_cast<size_t>(h) * 8 : 0;
  if (bytes == 0)
    bytes = static_cast<size_t>(2 * reference.axis[0].half) *
            static_cast<size_t>(2 * reference.axis[1].half) * 8;
  const size_t most =
      FrameReadAhead<Read>::Slots(std::min(readAhead_, UsableCores()), budget_, bytes);
  while (ahead_->Count() < most && aheadPosition_ < end) {
    const int i = list->AlignCandidate(aheadPosition_++, selectMode);
    const ImageListEntry *e = list->Entry(i);
    if (!e || ReaderUsesRawDark(e->name.c_str(), decode, corr))
      continue;
    FrameReadRequest r(*e, decode, *list, corr);
    // Rows contiguous where the reader can: its decoding and the plane the search extracts then
    // both stream in memory order (the stars do not depend on the layout).
    r.rowMajor = true;
    StarDetectSettings detect = settings.detect;
    const int32_t format = static_cast<int32_t>(decode.decodeMode) | settings.result.format;
    ahead_->Start(i, [r = std::move(r), detect, format] {
      Read out;
      FrameReadResult read = ReadFrameRequest(r);
      if (!read.loader) {
        out.error = kOutOfMemoryText;
        return out;
      }
      // A grey frame decoded as a grey plane is searched there, as its three equal channels
      // would be, and never becomes a dRGB16 frame: the window needs only its stars and size.
      int32_t w = 0, h = 0;
      if (const uint16_t *plane = read.ok ? read.loader->GreyPlane(w, h) : nullptr) {
        try {
          out.stars.header = detect;
          out.stars.DetectGrey(plane, w, h, format, nullptr, 0);
          out.searched = true;
          out.planeWidth = w;
          out.planeHeight = h;
          return out;
        } catch (const std::bad_alloc &) {
          out.stars = StarList();
        }
      }
      TakeFrame(*read.loader, read.ok, out.frame, out.error);
      if (!out.error.empty())
        return out;
      // The search the window would make (MatchFrame): the settings' header, the frame's format.
      try {
        out.stars.header = detect;
        out.stars.Detect(out.frame, format, nullptr, 0);
        out.searched = true;
      } catch (const std::bad_alloc &) {
        out.stars = StarList();
      }
      return out;
    });
  }
}

const char *AlignJob::LoadFrame(int i) {
  ReleaseFrame();
  const ImageListEntry *entry = list->Entry(i);
  if (!entry)
    return kNotLoaded;
  Read read;
  // The first frame of a job is read on a worker as well, beside those that follow it, instead
  // of alone before them (position stands behind the entry's already).
  if (ahead_->Empty() && aheadPosition_ < position)
    TopUp(position - 1);
  if (std::optional<Read> ahead = ahead_->Take(i)) {
    read = std::move(*ahead);
  } else {
    // In the step itself (also a file asked again after an error).
    ImageFileIter it(&decode, list);
    it.SetListOptions(list->fitsFlip, list->rawSizeCompat);
    it.floatFactor = list->lights.factor;
    corr.PrepareFileIter(it);
    const bool ok = LoadFrameFile(it, entry->name.c_str(), entry->frame);
    TakeFrame(it, ok, read.frame, read.error);
  }
  if (!read.error.empty()) {
    error_ = read.error;
    TopUp(position);
    return error_.c_str();
  }
  frame = std::move(read.frame);
  if (read.searched) {
    foundStars_ = read.stars;
    found_ = true;
    planeWidth_ = read.planeWidth;
    planeHeight_ = read.planeHeight;
  }
  TopUp(position);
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
  for (int p = first; p < end; ++p)
    if (list.AlignCandidate(p, job->selectMode) >= 0)
      ++n;
  job->position = first;
  job->end = end;
  if (n == 0) {
    Log(kNoneSelected);
    return;
  }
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
    destroyed_ = true;
    Window *window = Window::FromHandle(job_->window);
    ImageList &list = *job_->list;
    if (ImageListEntry *master = list.MasterEntry(); master && window) {
      StoreStarStats(*master, job_->reference);
      window->SendMessage(kMsgAlignJob, AlignMsgMasterStats, reinterpret_cast<LParam>(master));
    }
    // The whole log goes to the window, also when the job was cancelled.
    auto *log = new NewStr;
    TakeLog(*log);
    if (window = Window::FromHandle(job_->window); window && log->text)
      window->PostMessage(kMsgAlignResult, 0, reinterpret_cast<LParam>(log));
    else
      delete log;
  }
  ProgressLogDialog::Destroy(code);
}

// ---- Results in the list's entries ----

void StoreStarStats(ImageListEntry &e, const StarList &s) {
  e.subCount = s.subCount;
  e.starCount = s.StoredCount();
  e.meanFwhm = s.meanFwhm;
  e.meanEccentricity = s.meanEccentricity;
  e.meanAngle = s.meanAngle;
  e.deformation = s.deformation;
  e.drift = s.drift;
}

bool StoreMatchResult(const StarList &frameList, ImageListEntry &entry,
                      const AlignSettings &settings, int32_t width, int32_t height) {
  entry.width = static_cast<uint16_t>(width);
  entry.height = static_cast<uint16_t>(height);
  ImageAlignment &al = entry.alignment;
  al.transform = settings.result.transform;
  al.dx = settings.result.dx;
  al.dy = settings.result.dy;
  al.angle = settings.result.angle;
  al.scale = settings.result.scale;
  StoreStarStats(entry, frameList);
  entry.flags |= ImageListEntry::FlagIdentified;
  al.transform.N_Master = al.transform.N;
  const QualityWeights w{settings.selectLimit,     settings.coefficients[0],
                         settings.coefficients[1], settings.coefficients[2],
                         settings.coefficients[3], settings.coefficients[4]};
  const int mode = 1 | ((settings.options & AlignSettings::OptUnmarkIfNot) ? 2 : 0);
  return entry.EvaluateQuality(w, mode) != 0;
}

bool StoreMasterStats(FrameMatchHost &host) {
  ImageList *list = host.List();
  if (host.HasOwnImage() || !list)
    return false;
  ImageListEntry *m = list->MasterEntry();
  if (!m)
    return false;
  StoreStarStats(*m, host.MasterStars());
  return true;
}

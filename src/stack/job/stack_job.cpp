#include "stack/job/stack_job.h"

#include "align/match/frame_match.h"
#include "align/stars/search_buffers.h"
#include "image/decode/load_context.h"
#include "image/files/float_scale.h"
#include "image/files/image_file_read.h"
#include "stack/accum/frame_prep.h"
#include "stack/accum/frame_sampler.h"
#include "stack/imagelist/entry_format.h"
#include "stack/imagelist/image_list_entry.h"
#include "stack/imagelist/list_float_scale.h"
#include "stack/job/align_job.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <optional>

namespace {

bool HasPixels(const Arry &a) { return a.Rank() >= 2 && a.Data() && a.Count() > 0; }

bool Unaligned(const ImageListEntry &e) { return e.mismatch == 0 && e.alignment.IsIdentity(); }

} // namespace

double StackScaleFactor(int index) {
  static constexpr double kFactors[] = {1, 2, 4, 8, 1.0 / 2, 1.0 / 3, 1.0 / 4, 3};
  return index >= 0 && index < 8 ? kFactors[index] : 1.0;
}

int32_t StackSamplingOption(uint32_t options) {
  if (options & StackOptNoInterpolation)
    return -1;
  return (options & StackOptLimitInterpolation) ? 1 : 0;
}

// ---- StackJob ----

namespace {

// Whether a frame that is no camera raw file is decoded with the row phase turned: the decoding
// settings' phase holds for a mosaic of their row parity.
bool TurnsRowPhase(const ImageFileIter &it, int32_t decodeMode) {
  int32_t w = 0, h = 0;
  it.SourceSize(w, h);
  return ((h - (decodeMode >> 8)) & 1) != 0;
}

} // namespace

// A frame read ahead, with its gain and calibration (and its Bayer decoding) when a worker gave
// it them.
struct StackJob::Ahead {
  FrameReadResult read;
  float preamp = 1.0f; // the gain it was prepared with
  bool calibrated = false;
  bool decoded = false; // from its Bayer mosaic, with setup
  RowDecoderSetup setup;
  bool usable = true; // false: the preparation failed half-way; the step reads again
};

namespace {

int64_t AheadKey(int32_t position, int32_t entry) {
  return (static_cast<int64_t>(position) << 32) | static_cast<uint32_t>(entry);
}

} // namespace

StackJob::StackJob(const DecodeSettings *settings, ImageList *source)
    : list(source), accumulator(settings), ahead_(std::make_unique<FrameReadAhead<Ahead>>()) {
  if (settings) {
    decode = *settings;
    decodeMode = static_cast<int32_t>(settings->decodeMode);
  }
  privateList.view = nullptr;
  matchSettings.matchCount = 0;
  // The lights are read at the list's scale, judged before any of them is read.
  if (list)
    JudgeListLights(*list, &decode);
  Rewind();
}

StackJob::~StackJob() {
  // The workers finish before the star-search buffers they may have used go back.
  if (ahead_)
    ahead_->Clear();
  ReleaseStarSearchBuffers();
}

int32_t &StackJob::FixedWeight() {
  static int32_t value = 1;
  return value;
}

uint32_t StackJob::Options() const {
  return list->StackOptions == ImageList::OptionUnset ? list->DefaultStackOptions(false)
                                                      : list->StackOptions;
}

void StackJob::SetMaster(const ImageListEntry *masterEntry, bool noMaster) {
  if (masterEntry)
    masterAlignment = masterEntry->alignment;
  masterIndex = noMaster ? -1 : list->master;
}

void StackJob::Rewind() {
  int first = 0, last = 0;
  list->Range(first, last);
  position = first - 1;
  end = last;
  current = -1;
}

bool StackJob::Advance(bool skipMaster, int identifyMode) {
  identify = 0;
  const bool identifying = identifyMode < 0 || (identifyMode > 0 && reference.Count() > 0);
  for (;;) {
    if (position + 1 >= end) {
      current = -1;
      return false;
    }
    ++position;
    if (identifying) {
      const int i = list->FindByOrigin(position);
      const ImageListEntry *e = list->Entry(i);
      if (!e) {
        current = -1;
        return false;
      }
      if (i != list->master && Unaligned(*e)) {
        identify = 1;
        current = i;
        backgroundLimit = 0;
        return true;
      }
    }
    int limit = 0;
    const int i = list->NextStackEntry(position, limit, skipMaster);
    if (i >= 0) {
      current = i;
      backgroundLimit = static_cast<int16_t>(limit);
      return true;
    }
  }
}

namespace {

// The cursor's state, restored after a counting walk.
struct CursorState {
  explicit CursorState(StackJob &j)
      : job(j), current(j.current), position(j.position), end(j.end), limit(j.backgroundLimit),
        identify(j.identify) {}
  ~CursorState() {
    job.current = current, job.position = position, job.end = end;
    job.backgroundLimit = limit, job.identify = identify;
  }
  StackJob &job;
  int32_t current, position, end;
  int16_t limit;
  uint8_t identify;
};

} // namespace

int StackJob::CountImages() const {
  auto &self = const_cast<StackJob &>(*this);
  CursorState keep(self);
  self.Rewind();
  int n = 0;
  while (self.Advance(false, 1))
    ++n;
  return n;
}

int StackJob::CountUnaligned() const {
  auto &self = const_cast<StackJob &>(*this);
  CursorState keep(self);
  self.Rewind();
  int n = 0;
  while (self.Advance(false, -1))
    n += self.identify;
  return n;
}

const char *StackJob::FirstImageName() const {
  auto &self = const_cast<StackJob &>(*this);
  CursorState keep(self);
  self.Rewind();
  if (!self.Advance(false, 1))
    return nullptr;
  const ImageListEntry *e = list->Entry(self.current);
  return e ? e->name.c_str() : nullptr;
}

int StackJob::BuildList() {
  const uint32_t options = Options();
  const bool templateOnly = options & StackOptMasterTemplate;
  privateList = ImageList();
  privateList.CopySettings(*list);
  privateList.view = nullptr;
  privateList.StackOptions = static_cast<uint16_t>(options);
  Rewind();
  bool metMaster = false;
  int slot = 0;
  while (Advance(templateOnly, 1)) {
    const ImageListEntry &from = *list->Entry(current);
    ImageListEntry &to = privateList.AppendEntry(from.name.c_str());
    to.CopyHeader(from);
    to.flags = static_cast<uint16_t>(to.flags & ~ImageListEntry::FlagAdded);
    to.origin = slot;
    if (current == list->master) {
      privateList.master = slot;
      masterIndex = slot;
      metMaster = true;
    }
    ++slot;
  }
  if (templateOnly) {
    privateList.master = -1;
    masterIndex = -1;
  } else if (!metMaster && masterIndex >= 0 && list->HasMaster()) {
    const ImageListEntry &from = *list->MasterEntry();
    ImageListEntry &to = privateList.AppendEntry(from.name.c_str());
    to.CopyHeader(from);
    to.flags = static_cast<uint16_t>(to.flags & ~ImageListEntry::FlagAdded);
    to.origin = slot;
    privateList.master = slot;
    masterIndex = slot++;
  }
  if (list->IsRangeActive())
    privateList.StackOptions &= static_cast<uint16_t>(~ImageList::OptionBlock);
  else
    privateList.RangeLast = 0;
  list = &privateList;
  Rewind();
  return slot;
}

bool StackJob::DrizzleMode() const {
  return !(accumulator.decoder.mode & RdPlainRGB) && accumulator.decoder.interpolation == 0;
}

int StackJob::DrizzleNeedsChannelWeights(uint32_t options) {
  if (accumulator.scale != 1.0)
    return 1;
  CursorState keep(*this);
  int32_t i = 0, j = 0;
  Rewind();
  while (Advance(false, 1)) {
    const ImageListEntry &e = *list->Entry(current);
    const ImageAlignment &a = e.alignment;
    if (current == list->master) {
      if (!(options & StackOptMasterTemplate))
        ++i;
      continue;
    }
    if ((a.format & 1) && !(a.format & 2))
      continue; // raw without a stored pattern: added later as plain RGB
    if (FrameSampler::ModeForScale(accumulator.scale * a.scale, true) > 0)
      return 2;
    if (a.angle != 0 || Unaligned(e))
      ++j;
    else
      ++i;
  }
  return j > 0 && (i < 16 || 8 * i < j) ? 1 : 0;
}

StackOutcome StackJob::Outcome() const {
  StackOutcome o;
  auto &self = const_cast<StackJob &>(*this);
  CursorState keep(self);
  self.Rewind();
  // A master that is only the template, or combined with the sum afterwards, is no frame lost.
  const bool masterApart = Options() & (StackOptMasterTemplate | StackOptCombineMaster);
  while (self.Advance(false, 1)) {
    const bool added = list->Entry(current)->flags & ImageListEntry::FlagAdded;
    if (masterApart && current == list->master && !added)
      continue;
    ++o.listed;
    o.added += added ? 1 : 0;
  }
  o.unreadable = static_cast<int>(unreadable_.size());
  o.unidentified = static_cast<int>(unidentified_.size());
  o.clipped = static_cast<int>(clipped_.size());
  o.clippedFile = clippedFile_;
  o.clippedText = clippedText_;
  o.lightsMedian = lightsMedian;
  o.masters = subtracted;
  return o;
}

const char *StackJob::ErrorText() const {
  return loader_ && loader_->HasMessage() ? loader_->error.text : nullptr;
}

void StackJob::SetReadAhead(int frames, size_t budget) {
  readAhead_ = std::max(frames, 0);
  budget_ = budget;
}

bool StackJob::LoadEntry(ImageListEntry &e, bool forAdding) {
  loaderCalibrated_ = false;
  std::optional<bool> taken;
  if (readAhead_ > 0)
    taken = TakeReadAhead(e, forAdding);
  bool ok;
  if (taken) {
    ok = *taken;
  } else {
    loader_ = std::make_unique<ImageFileIter>(&decode, list);
    loaderBadPixels_.reset();
    ImageFileIter &it = *loader_;
    it.SetListOptions(list->fitsFlip, list->rawSizeCompat);
    it.floatFactor = list->lights.factor;
    corr.PrepareFileIter(it);
    ok = LoadFrameFile(it, e.name.c_str(), e.frame);
  }
  TopUp();
  // An entry learns its raw format from its first read (a stored one stays): the raw phases,
  // the Bayer input and the drizzle follow it.
  if (ok && loader_ && e.alignment.format == 0)
    e.alignment.format = EntryFormatOfLoad(*loader_, e.frame);
  return ok;
}

std::optional<bool> StackJob::TakeReadAhead(const ImageListEntry &e, bool forAdding) {
  if (ReaderUsesRawDark(e.name.c_str(), decode, corr))
    return std::nullopt; // never read ahead; those after it may have been
  std::optional<Ahead> got = ahead_->Take(AheadKey(position, current));
  if (!got) {
    // The walk went elsewhere (a frame asked again, a new pass): start over from here.
    ahead_->Clear();
    aheadPosition_ = position;
    walkStarts_ = true;
    return std::nullopt;
  }
  aheadPosition_ = std::max(aheadPosition_, position);
  Ahead &a = *got;
  if (!a.read.loader || !a.usable)
    return std::nullopt;
  // A frame is prepared as the step would prepare it, or read again.
  const bool decodes = DecodesBeforeSampling(accumulator, e.alignment);
  if (a.calibrated &&
      (!forAdding || a.preamp != e.alignment.preamp || !CalibratesAhead(e, identify != 0) ||
       a.decoded != decodes || (decodes && !(a.setup == RowDecoderSetup(accumulator.decoder)))))
    return std::nullopt;
  // The loader goes first: the bad pixels it was read with stay until it is gone.
  loader_ = std::move(a.read.loader);
  loaderBadPixels_ = std::move(a.read.badPixels);
  loaderCalibrated_ = a.calibrated;
  ++takenAhead_;
  calibratedAhead_ += a.calibrated ? 1 : 0;
  return a.read.ok;
}

bool StackJob::CalibratesAhead(const ImageListEntry &e, bool identifying) const {
  const ImageAlignment &a = e.alignment;
  return !(Options() & StackOptAlpha) && !(identifying && reference.Count() > 0) &&
         !(a.format & 1) && accumulator.HasSums() && a.preamp != 0 && std::isfinite(a.preamp) &&
         (PreparesBeforeSampling(accumulator, a) || DecodesBeforeSampling(accumulator, a));
}

void StackJob::ReadAheadFromCursor() {
  ahead_->Clear();
  aheadPosition_ = position - 1;
  walkStarts_ = true;
  TopUp();
}

void StackJob::DropReadAhead() {
  ahead_->Clear();
  aheadPosition_ = position;
}

void StackJob::TopUp() {
  if (readAhead_ <= 0 || current < 0)
    return;
  // Frames held: the one in hand and those read ahead, each about the size of the one in hand.
  int32_t w = 0, h = 0;
  if (loader_)
    loader_->SourceSize(w, h);
  const size_t bytes =
      static_cast<size_t>(std::max(w, 0)) * static_cast<size_t>(std::max(h, 0)) * 8;
  const size_t most =
      FrameReadAhead<Ahead>::Slots(std::min(readAhead_, UsableCores()), budget_, bytes);
  if (ahead_->Count() >= most)
    return;
  // The walk of the steps from the cursor's entry on, as Step makes it.
  CursorState keep(*this);
  for (bool first = true; ahead_->Count() < most; first = false) {
    if (!first && !Advance(true, 1))
      break;
    const ImageListEntry *e = list->Entry(current);
    if (!e)
      break;
    if ((rawPhase == 2 && !(e->alignment.format & 1)) || position <= aheadPosition_)
      continue;
    aheadPosition_ = position;
    if (ReaderUsesRawDark(e->name.c_str(), decode, corr))
      continue;
    FrameReadRequest r(*e, decode, *list, corr);
    const bool calibrate = CalibratesAhead(*e, identify != 0);
    r.rowMajor = calibrate;
    std::shared_ptr<CorrIterView> view = calibrate ? std::make_shared<CorrIterView>(corr) : nullptr;
    const ImageAlignment alignment = e->alignment;
    const int32_t frame = e->frame;
    // Bayer input is decoded there as well: the step's decoding of a large mosaic, row by row
    // on one core, would otherwise hold up the adding.
    const bool decodes = calibrate && DecodesBeforeSampling(accumulator, alignment);
    // The first frame of a walk is wanted at once: the step decodes it on all the cores it has
    // rather than wait for one worker's decoding.
    if (decodes && walkStarts_)
      view.reset();
    walkStarts_ = false;
    const RowDecoderSetup setup(accumulator.decoder);
    const int32_t mode = decodeMode;
    auto work = [r = std::move(r), view, alignment, frame, decodes, setup, mode] {
      UseOneThreadForLoops();
      Ahead out;
      out.read = ReadFrameRequest(r);
      out.preamp = alignment.preamp;
      // A frame that turns out raw is decoded by the adding step (its format is not known yet).
      if (!view || !out.read.ok || !out.read.loader ||
          (EntryFormatOfLoad(*out.read.loader, frame) & EntryFormatRaw))
        return out;
      ImageFileIter &it = *out.read.loader;
      try {
        if (decodes) {
          RowDecoder d;
          setup.Apply(d);
          if (TurnsRowPhase(it, mode))
            d.phaseY ^= 1;
          out.calibrated = DecodeSampledFrame(it, alignment, d, *view);
          out.decoded = true;
          out.setup = setup;
        } else {
          out.calibrated = PrepareSampledFrame(it, alignment, *view);
        }
      } catch (const std::bad_alloc &) {
      }
      out.usable = out.calibrated;
      return out;
    };
    ahead_->Start(AheadKey(position, current), std::move(work));
  }
}

bool StackJob::Identify(ImageListEntry &e) {
  NewStr &log = identificationLog;
  log.AppendFormat("%s", e.name.c_str());
  if (e.frame != 0)
    log.AppendFormat(", %d", e.frame);
  log.AppendFormat("%s", ": ");
  Arry *frame = loader_ ? loader_->GetArray() : nullptr;
  if (!frame || !HasPixels(*frame))
    return false;
  StarList stars;
  stars.header = matchSettings.detect;
  // Searched as the reference stars were, with the source image's format word: a kept mosaic
  // searched in one colour plane at half resolution loses the stars the master's search found.
  if (stars.Detect(*frame, decodeMode, nullptr, 0) <= 0) {
    log.AppendFormat("%s", "Keine Sterne identifiziert!");
    return false;
  }
  StoreStarStats(e, stars);
  PolyTransform &t = matchSettings.result.transform;
  if (e.alignment.transform.order == PolyTransform::KindDistortion)
    t.CopyDistortion(e.alignment.transform, true);
  else
    t.ClearDistortion();
  const char *message = stars.MatchToMaster(reference, matchSettings);
  if (AppendMatchResult(log, matchSettings, message)) {
    const bool evaluated =
        StoreMatchResult(stars, e, matchSettings, static_cast<int32_t>(frame->DimSize(0)),
                         static_cast<int32_t>(frame->DimSize(1)));
    AppendSelectionMark(log, evaluated);
    stars.AppendStats(log, false);
    // The source window may be gone: its handle then answers nothing.
    platform::SendMessage(sourceWindow, kMsgAlignJob, AlignMsgEntry,
                          reinterpret_cast<platform::LParam>(&e));
    return true;
  }
  if (matchSettings.options & AlignSettings::OptUnmarkIfNot)
    e.SetMarked(false);
  return false;
}

bool StackJob::AddCurrent(platform::Window *parent) {
  ImageListEntry *e = CurrentEntry();
  if (!e)
    return true;
  if (!LoadEntry(*e, true)) {
    unreadable_.insert(current);
    return false;
  }
  unreadable_.erase(current);
  // Clipped float values are told once at the end: a box per frame would hold up the run.
  if (const char *clipped = FloatClippedText(*loader_);
      clipped && clipped_.insert(current).second && clippedText_.empty()) {
    clippedFile_ = e->name;
    clippedText_ = clipped;
  }
  const uint32_t options = Options();
  if (options & StackOptAlpha) {
    ImageFileIter &it = *loader_;
    if (!it.hasAlpha) {
      if (!AskFixedWeight(parent, e->name.c_str())) {
        it.error.Free();
        return false;
      }
      it.FillFourthWord(static_cast<uint16_t>(FixedWeight()));
    }
    accumulator.weightShift = 8;
    if (accumulator.AddFrame(it, e->alignment))
      it.error.Free();
  } else {
    if (reference.Count() > 0 && identify) {
      bool identified = true;
      if (Unaligned(*e)) {
        identified = Identify(*e);
        if (identified)
          unidentified_.erase(current);
        else
          unidentified_.insert(current);
      }
      identificationLog.AppendFormat("%s", "\r\n");
      const bool both = (options & StackOptUnmarked) && (options & StackOptUnaligned);
      if (!identified && !both)
        return true;
      if (!e->IsMarked() && !(options & StackOptUnmarked))
        return true;
    }
    if (!AddCalibrated(accumulator, *e, static_cast<uint16_t>(backgroundLimit)))
      return true;
  }
  e->flags |= ImageListEntry::FlagAdded;
  greyFrames = greyFrames && LoadedFrameIsGrey(*e);
  if (backgroundLimit != 0)
    ++backgroundOnly;
  return true;
}

bool StackJob::LoadedFrameIsGrey(const ImageListEntry &e) const {
  if (!loader_ || (e.alignment.format & 1) || !(accumulator.decoder.mode & RdPlainRGB))
    return false;
  const ImageFileIter &it = *loader_;
  const bool decoded = it.mosaicCode >= 0 && (it.mosaicCode & 0x100);
  return it.channels == 1 || ((it.format & ImgFmtSingleChannel) && !decoded);
}

bool StackJob::AddCalibrated(WorkImage &w, ImageListEntry &e, uint16_t limit) {
  ImageFileIter &it = *loader_;
  corr.Rewind();
  RowDecoder &d = w.decoder;
  const int32_t m0 = d.ModeWord();
  const int32_t format = e.alignment.format;
  const bool raw = format & 1;
  int previousMode = -1;
  bool switchedOff = false;
  if (raw) {
    if (format & 2) {
      d.SetPhase((format >> 2) & 3);
      d.SetBayerInput(!(d.mode & RdRawDisabled));
    } else if ((d.mode & RdPlainRGB) || d.interpolation != 0) {
      d.SetBayerInput(false);
    } else {
      rawPhase = 1;
      it.error.Free();
      return false;
    }
    if (!(format & 0x10)) {
      previousMode = corr.SetMode(-1);
      switchedOff = true;
    }
  } else if (TurnsRowPhase(it, decodeMode)) {
    d.phaseY ^= 1;
  }
  if (rejection.pass > 0)
    rejection.refCursor.Rewind();
  rejection.rejected = 0;
  if (AddFrameCorrected(w, it, e.alignment, corr, limit, rejection, loaderCalibrated_))
    it.error.Free();
  d.SetModeWord(m0);
  if (switchedOff)
    corr.SetMode(previousMode);
  return true;
}

bool StackJob::FastMasterPath() const {
  const uint32_t options = Options();
  const bool alpha = alphaMode == -1 ? (options & StackOptAlpha) != 0 : alphaMode != 0;
  return !(options & (StackOptSubField | StackOptTotalSize)) && accumulator.scale == 1.0 &&
         !(masterAlignment.format & 1) && masterAlignment.preamp == 1.0f &&
         masterAlignment.transform.order != PolyTransform::KindDistortion &&
         !accumulator.clipping && !alpha && rejection.pass < 0;
}

ImageAlignment StackJob::MasterAddAlignment() const {
  ImageAlignment a = masterAlignment;
  if (a.transform.order == PolyTransform::KindDistortion) {
    a.dx = a.dy = a.angle = 0;
    a.scale = a.aspect = 1.0f;
  } else {
    a.transform.order = PolyTransform::KindNone;
  }
  return a;
}

bool StackJob::MasterAddsAsPlane(const WorkImage &w) const {
  const uint32_t options = Options();
  const bool alpha = alphaMode == -1 ? (options & StackOptAlpha) != 0 : alphaMode != 0;
  const ImageAlignment a = MasterAddAlignment();
  // A mosaic to decode is read from its plane as the frames read ahead are.
  return !masterInColour_ && !alpha && !(a.format & 1) &&
         (PreparesBeforeSampling(w, a) || DecodesBeforeSampling(w, a)) &&
         ImageFileIter::GreyPlanes();
}

bool StackJob::AddArray(WorkImage &w, const Arry &array) {
  if (!HasPixels(array))
    return false;
  loader_ = std::make_unique<ImageFileIter>(&decode, list);
  // The adding corrects its own copy of the image in place. A grey image that is sampled goes
  // in as a grey plane, as grey frames read for sampling do: no copy of four words a pixel, nor
  // the copy in row order that sampling would make of it.
  const bool tried = MasterAddsAsPlane(w);
  const bool plane = tried && GreyPlaneFrom(array, *loader_);
  // The whole image is read to find it in colour: once, not on every pass.
  masterInColour_ = masterInColour_ || (tried && !plane);
  if (!plane) {
    loader_ = std::make_unique<ImageFileIter>(&decode, list);
    auto image = std::make_unique<Arry>();
    image->Assign(array, 0);
    if (!loader_->TakeArray(image.release()))
      return false;
  }
  return AddLoadedMaster(w);
}

bool StackJob::AddLoadedMaster(WorkImage &w) {
  loaderBadPixels_.reset();
  loaderCalibrated_ = false;
  ImageListEntry temp;
  temp.alignment = MasterAddAlignment();
  rejection.entry = masterIndex >= 0 ? masterIndex : list->Size();
  const uint32_t options = Options();
  const bool alpha = alphaMode == -1 ? (options & StackOptAlpha) != 0 : alphaMode != 0;
  bool ok;
  if (alpha) {
    w.weightShift = 8;
    ok = w.AddFrame(*loader_, temp.alignment);
  } else {
    const uint32_t before = w.frames;
    ok = AddCalibrated(w, temp, 0) && (w.frames > before || !loader_->HasMessage());
  }
  if (!ok)
    return false;
  // The copy went in: it would otherwise stay with the loader beside the frames read ahead.
  if (!loader_->HasMessage())
    loader_.reset();
  if (rejection.pass >= 0)
    if (ImageListEntry *m = list->Entry(masterIndex))
      m->alignment.transform.sy = rejection.rejected;
  return true;
}

void StackJob::KeepMaster(const Arry &masterImage) {
  keptMaster.Clear();
  keptPlane.reset();
  // The combination with the master needs the image itself.
  if (!(Options() & StackOptCombineMaster) && MasterAddsAsPlane(accumulator)) {
    auto plane = std::make_unique<ImageFileIter>(&decode, list);
    if (GreyPlaneFrom(masterImage, *plane)) {
      keptPlane = std::move(plane);
      return;
    }
    masterInColour_ = true;
  }
  keptMaster.Assign(masterImage, 0);
}

bool StackJob::HasKeptMaster() const { return keptPlane || HasPixels(keptMaster); }

bool StackJob::AddKeptMaster() {
  if (!keptPlane)
    return AddArray(accumulator, keptMaster);
  int32_t w = 0, h = 0;
  const uint16_t *kept = keptPlane->GreyPlane(w, h);
  loader_ = std::make_unique<ImageFileIter>(&decode, list);
  uint16_t *plane = kept ? loader_->PrepareGreyPlane(w, h) : nullptr;
  if (!plane)
    return false;
  std::copy(kept, kept + size_t(w) * size_t(h), plane);
  return AddLoadedMaster(accumulator);
}

bool StackJob::AddMasterTo(WorkImage &w, const Arry &masterImage) {
  if (FastMasterPath() && HasPixels(masterImage)) {
    Arry copy;
    copy.Assign(masterImage, Arry::CopyShare);
    Arr2DIter it;
    it.Init(&copy);
    w.SetFirstFrame(it, corr);
    return true;
  }
  w.Clear(false);
  return AddArray(w, masterImage);
}

bool StackJob::Start(const Arry &masterImage, bool externalMean) {
  masterPending = 0;
  // Blocks that earlier work freed but kept for reuse still count as resident: the sums and
  // the frames need that room now.
  DropKeptBlocks();
  const uint32_t options = Options();
  const bool templateOnly = options & StackOptMasterTemplate;
  const bool combine = options & StackOptCombineMaster;
  ImageListEntry *master = list->Entry(masterIndex);
  bool ok = true;
  if (externalMean) {
    if (!templateOnly && HasPixels(masterImage)) {
      KeepMaster(masterImage);
      if (AddArray(accumulator, masterImage)) {
        if (master)
          master->flags |= ImageListEntry::FlagAdded;
      } else {
        masterPending = 1;
      }
    }
    return ok;
  }
  if (templateOnly || combine || !HasPixels(masterImage)) {
    accumulator.Clear(false);
  } else {
    bool added;
    if (FastMasterPath()) {
      Arry copy;
      copy.Assign(masterImage, Arry::CopyShare);
      Arr2DIter it;
      it.Init(&copy);
      accumulator.SetFirstFrame(it, corr);
      if (DrizzleMode())
        accumulator.decoder.AddCoverage(0, 0);
      added = true;
    } else {
      accumulator.Clear(false);
      added = AddArray(accumulator, masterImage);
      if (!added)
        masterPending = 1;
    }
    if (added && master)
      master->flags |= ImageListEntry::FlagAdded;
  }
  if (HasPixels(masterImage) &&
      (combine || masterPending || (rejection.pass >= 0 && !templateOnly)))
    KeepMaster(masterImage);
  return ok;
}

bool StackJob::AddPendingMaster(uint8_t flag) {
  if (masterPending == flag || !HasKeptMaster() || !AddKeptMaster())
    return false;
  if (ImageListEntry *m = list->Entry(masterIndex))
    m->flags |= ImageListEntry::FlagAdded;
  return true;
}

void StackJob::NextPass() {
  reference = StarList();
  rawPhase = 0;
  backgroundOnly = 0;
  Rewind();
  Advance(true, 1);
  ReadAheadFromCursor();
  if (!masterPending && HasKeptMaster()) {
    // The cursor's entry stays current while the master goes in.
    const int32_t c = current;
    if (AddKeptMaster())
      if (ImageListEntry *m = list->Entry(masterIndex))
        m->flags |= ImageListEntry::FlagAdded;
    current = c;
  }
}

std::string StackJob::PassCaption() const {
  if (rejection.pass < 0)
    return "Bildaddition wird ausgeführt:";
  const int n = rejection.pass + 1;
  char text[96];
  std::snprintf(text, sizeof text, "Bildaddition wird ausgeführt (Durchgang %d von %d):", n,
                std::max(n, 2));
  return text;
}

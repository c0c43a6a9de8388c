// The image window's stacking command: from the accepted options to a running job in a new
// result window (the job, the alignment of unaligned frames, the size of the sum, the drizzle
// decisions, the start mean of a deviation-limit run), and the window's hold on its job.

#include "image/calibrated/calibrated_image.h"
#include "image/decode/decode_modes.h"
#include "image/decode/decode_settings.h"
#include "imagewin/frame/bitmap_frame.h"
#include "imagewin/regions/sub_fields.h"
#include "imagewin/view/bitmap_view.h"
#include "platform/messages.h"
#include "stack/accum/frame_sampler.h"
#include "stack/imagelist/image_list_entry.h"
#include "stack/imagelist/list_float_scale.h"
#include "stack/job/stack_job.h"
#include "stack/job/stack_option_checks.h"
#include "stack/job/total_size.h"
#include "base/array/memory_room.h"
#include "image/files/fits_size_limits.h"
#include "image/files/reader_support.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <new>
#include <thread>

using namespace platform;

namespace {

constexpr const char *kNoMemory = "Bildaddition abgebrochen: Nicht genug Speicher verfügbar!";
constexpr const char *kDrizzleCaption = "Bayer-Drizzling:";
constexpr const char *kDrizzleShrunk =
    "Mindestens ein Bayer-Bild wird auf weniger als 95% verkleinert und muss deshalb interpoliert "
    "werden!\n(Als Folge müssen außerdem alle Drizzle-Bilder mit Einzelfarbgewichten berechnet "
    "werden.)";
constexpr const char *kFormatQuestion =
    "Das Bilddateiformat wurde noch nicht eingestellt:\n\nSoll die Formateinstellung für die "
    "ausgewählten Bilder aufgerufen werden?";
constexpr const char *kFormatCaption = "Bilder addieren:";
constexpr const char *kMeanCaption = "Streuungs-Clipping:";
constexpr const char *kChooseMean = "Bildfenster mit Mittelwertbild auswählen:";
constexpr const char *kGoOnWithout = "Ohne Streuungs-Clipping fortfahren?";
constexpr const char *kWrongSize = "Das gewählte Mittelwertbild hat nicht die passende Größe!";
constexpr const char *kNoImage = "Das gewählte Bildfenster enthält kein geeignetes Bild!";
// The frames read ahead of the stacking steps may take this much memory besides the sums: four
// 24-MP frames, the one in hand and three ahead. A fourth ahead gains little (the frame in hand
// is added while three are read) and would hold the memory of another frame.
constexpr size_t kStackReadAheadBytes = size_t{768} << 20;

bool HasPixels(const Arry *a) { return a && a->Rank() >= 2 && a->Data() && a->Count() > 0; }

} // namespace

// ---- the window's job ----

BitmapView::StackJobSlot::StackJobSlot() = default;
BitmapView::StackJobSlot::~StackJobSlot() { Reset(); }

void BitmapView::StackJobSlot::Reset() {
  // The dialog refers to the job: it ends (cancelled) before the job goes.
  if (Window *d = Window::FromHandle(dialog); d && d->Exists())
    d->Destroy(StackEndCancelled);
  dialog = 0;
  job.reset();
}

void BitmapView::SetStackJob(std::unique_ptr<StackJob> job) {
  stackJob_.Reset();
  stackJob_.job = std::move(job);
}

std::unique_ptr<StackJob> BitmapView::ReleaseStackJob() {
  if (Window *d = Window::FromHandle(stackJob_.dialog); d && d->Exists())
    return nullptr; // a running job stays with its dialog
  stackJob_.dialog = 0;
  return std::move(stackJob_.job);
}

StackProgressDialog *BitmapView::RunningStackDialog() const {
  return dynamic_cast<StackProgressDialog *>(Window::FromHandle(stackJob_.dialog));
}

LResult BitmapView::EvStackDestroy(const Message &m) {
  EndStackJobsOf(GetHandle());
  return DefaultProcessing(m);
}

void BitmapView::ResetMasterAlignment() {
  if (HasLocalImage())
    return;
  ImageListEntry *m = list_.MasterEntry();
  if (!m)
    return;
  m->SetMarked(true);
  m->flags = static_cast<uint16_t>(m->flags & ~ImageListEntry::FlagIdentified);
  m->mismatch = 0;
  // Shift, angle and scale only: a distortion transform of the master stays in force.
  m->alignment.Reset();
}

// ---- the command ----

void BitmapView::StackCommand() {
  const Arry *shown = CurrentImage();
  if (!HasPixels(shown) || list_.CountWithoutMaster() < 1)
    return;
  // Mosaics whose files name their pattern are not added as grey unless the user says so.
  if (!AskFormatOfBayerFiles(kFormatQuestion, kFormatCaption))
    return;
  shown = CurrentImage();
  if (!HasPixels(shown))
    return;
  Arry image;
  try {
    image.Assign(*shown, 0);
  } catch (const std::bad_alloc &) {
    ShowImageError(kNoMemory);
    return;
  }
  StackOptions(image);
}

BitmapView *BitmapView::StackSetup(Arry &image, uint32_t options) {
  try {
    const int32_t W = static_cast<int32_t>(image.DimSize(0));
    const int32_t H = static_cast<int32_t>(image.DimSize(1));
    // The lights are known now: a float master read before them is read again beside them, and
    // a reading that changed is kept in the run's description. The lights' reading, where the
    // road chose it and it was not told yet, is told before the run.
    TellListReading();
    const std::string settled = SettleFloatMasters();
    SetStackJob(std::make_unique<StackJob>(&ActiveSettings(), &list_));
    StackJob &job = *stackJob_.job;
    // What the run's end tells of a sum that a dark or bias turned black: the lights' level and
    // the masters taken from them. Without one, calibration cannot make the sum black.
    if (ActiveSettings().options & DsOptApplyDark) {
      job.lightsMedian = LightsLevel();
      for (int kind : {MasterDark, MasterBias})
        if (const CalibMaster &m = Master(kind); m.HasImage())
          job.subtracted.push_back(
              {MasterText(kind, nullptr).text, ImageWordQuantile(m.image, 0.5), m.floatFactor});
    }
    // The master (the window's image) decides first whether the sum is grey.
    job.greyFrames = !HasLocalImage() && HoldsGreyData();

    // Frames still unaligned are identified while they are added.
    if ((options & StackOptAutoAlign) && job.CountUnaligned() > 0) {
      if (!(AutoMatch(false, 0, &image) & 0xFF)) {
        SetStackJob(nullptr);
        return nullptr;
      }
      job.reference = stars_;
      job.matchSettings = alignSettings_;
      job.matchSettings.matchCount = 0;
    }
    if (options & StackOptShowFirst)
      job.flags |= StackJob::FlagShowFirst;
    if (options & StackOptStartMean)
      job.flags |= StackJob::FlagStartMean;
    if (options & StackOptRejectionMap)
      job.flags |= StackJob::FlagRejectionMap;

    ResetMasterAlignment();
    const ImageListEntry *master = list_.MasterEntry();
    job.SetMaster(master ? master : &ImageListEntry::Defaults(), HasLocalImage() || !master);
    job.sourceWindow = GetHandle();
    InitCorrIterCopy(*this, job.corr, (options & StackOptSigned) ? 1 : 0);

    const double scale = StackScaleFactor(list_.StackScaling);
    WorkImage &w = job.accumulator;
    // A grey stack that clips adds every frame as samples, each step of it knows grey sums: its
    // main sums start with one channel.
    w.greyStack = job.greyFrames && (options & (StackOptSigma | StackOptDeviation)) ? 1 : 0;
    int32_t offsetX = 0, offsetY = 0;
    bool sized = false;
    // What the stack holds together is told before any of it is allocated: the sums, the second
    // accumulator of clipping (also Bayer drizzling's channel weights), the map, the frames.
    StackHolds holds;
    holds.greySums = w.greyStack != 0;
    holds.clipping = (options & (StackOptSigma | StackOptDeviation)) ||
                     (CarriesBayerData() && (options & StackOptBayerDrizzle) && scale > 0.51);
    holds.rejectionMap = (options & StackOptRejectionMap) != 0;
    holds.frameBytes = FrameLoadBytes(static_cast<uint64_t>(W) * static_cast<uint64_t>(H));
    uint64_t room = 0, need = 0;
    const auto haveRoom = [&](int64_t sw, int64_t sh) {
      need = StackBytes(sw, sh, scale, holds);
      if (MemoryRoomFor(need, room)) {
        job.readAheadRoom = StackReadAheadBytes(UINT64_MAX, room, need, holds.frameBytes);
        return true;
      }
      SetStackJob(nullptr);
      ShowImageError(NoMemoryText(need, room).c_str());
      return false;
    };
    if (options & StackOptTotalSize) {
      TotalSizeRecord r = TotalSizeRecord::Initial(
          W, H, (options & StackOptMasterTemplate) && !(options & StackOptCombineMaster));
      if (MeasureTotalSize(this, r, job) != 1) {
        SetStackJob(nullptr);
        return nullptr;
      }
      const int64_t sw = std::max<int64_t>(0, int64_t{r.secondX} + r.firstX);
      const int64_t sh = std::max<int64_t>(0, int64_t{r.secondY} + r.firstY);
      // A size that wraps has no bytes to tell; one that does not is told with all of the stack.
      if (uint64_t sumBytes = 0; !FitsWorkImage(sw, sh, scale, &sumBytes) && sumBytes == 0) {
        SetStackJob(nullptr);
        ShowImageError(kNoMemory);
        return nullptr;
      }
      if (!haveRoom(sw, sh))
        return nullptr;
      const int64_t cx = int64_t{r.secondX} + W / 2, cy = int64_t{r.secondY} + H / 2;
      w.AllocateCentred(static_cast<uint32_t>(sw), static_cast<uint32_t>(sh),
                        static_cast<double>(cx), static_cast<double>(cy), scale);
      offsetX = static_cast<int32_t>(W / 2 - cx);
      offsetY = static_cast<int32_t>(H / 2 - cy);
      sized = true;
    }

    job.BuildList();
    w.samplingOption = StackSamplingOption(options);
    if (scale <= 0.51)
      w.decoder.interpolation = -1; // simple interpolation, no drizzle
    else if (CarriesBayerData() && (options & StackOptBayerDrizzle))
      w.decoder.interpolation = 0;
    if (CarriesBayerData())
      job.flags |= StackJob::FlagBayerSource;

    if (!sized) {
      const SubField *f = (options & StackOptSubField) ? ActiveSubField() : nullptr;
      if ((options & StackOptSubField) && !f)
        f = &list_.subFields[0];
      if (f && (options & StackOptSubField)) {
        const SubFieldAxis &ax = f->axis[0], &ay = f->axis[1];
        const int32_t x = std::clamp<int32_t>(ax.start, 0, W);
        const int32_t y = std::clamp<int32_t>(ay.start, 0, H);
        const int64_t cw = ax.IsDefined() ? int64_t{ax.count} : W;
        const int64_t ch = ay.IsDefined() ? int64_t{ay.count} : H;
        const uint32_t ow = static_cast<uint32_t>(std::clamp<int64_t>(cw, 0, W - x));
        const uint32_t oh = static_cast<uint32_t>(std::clamp<int64_t>(ch, 0, H - y));
        if (!haveRoom(ow, oh))
          return nullptr;
        w.AllocateWindow(W, H, x, y, ow, oh, scale);
        croppedI cell{};
        cell.firstColumn = x;
        cell.firstRow = y;
        w.decoder.SetCellXor(cell);
        offsetX = x;
        offsetY = y;
      } else {
        if (!haveRoom(W, H))
          return nullptr;
        w.Allocate(static_cast<uint32_t>(W), static_cast<uint32_t>(H), scale);
      }
    }
    if (job.DrizzleMode()) {
      const int need = job.DrizzleNeedsChannelWeights(options);
      if (need == 2)
        MsgBoxEx(this, 0, kDrizzleShrunk, kDrizzleCaption, MB_OK | MB_ICONINFORMATION);
      if (need)
        w.clipping = 1;
    }

    // Description of the run.
    std::string text = "\r\n";
    if (options & StackOptSubField)
      AreasText(text, 0);
    CalibrationText(text, false);
    text += settled;
    // Bayer frames are decoded by the job's row decoder while they are added (unless the
    // mosaic is kept: 0x400).
    const uint16_t masterMode =
        EffectiveDecodeMode(ActiveSettings(), master ? master->alignment.format : 0);
    uint16_t debayered = 0;
    if ((masterMode & DsModeBayer) && !(masterMode & 0x400))
      debayered = masterMode;
    else if ((RawFlags() & 1) && (ActiveSettings().options & DsOptModeFlag20))
      debayered = EffectiveMode();
    if (debayered) {
      NewStr described("\r\n");
      DescribeDebayer(described, kDebayerRowDecoder, 1, 0, debayered, static_cast<uint32_t>(H));
      text += described.text;
    }
    job.description.Assign(text.c_str());

    std::string history = History().text && *History().text ? History().text : "";
    if (history.empty())
      history = ImageFileName().Text() ? ImageFileName().Text() : "";
    // The image is the caller's own copy: the result window takes it over.
    BitmapView *result = ResultToNewWindow(image, history.c_str(), &ActiveSettings());
    if (!result) {
      SetStackJob(nullptr);
      return nullptr;
    }
    // The run's window keeps the source's Bayer data (the debayer option is no pattern chosen
    // by hand here) until it adopts the job's list with the finished sum.
    constexpr uint16_t kBayerBits = DsModeBayer | DsModePatternMask;
    result->settings_.decodeMode = static_cast<uint16_t>(
        (result->settings_.decodeMode & ~kBayerBits) | (ActiveSettings().decodeMode & kBayerBits));
    result->OffsetAreas(offsetX, offsetY);
    std::unique_ptr<StackJob> handed = std::move(stackJob_.job);
    stackJob_.Reset();
    for (SubField &f : handed->privateList.subFields) {
      regions::OffsetSubField(f, offsetX, offsetY);
      if (scale != 1.0)
        regions::ScaleSubField(f, scale);
    }
    if (scale != 1.0) {
      result->subFields_.Scale(scale);
      regions::ScaleRegions(result->regionList_, scale);
    }
    return result->StartStacking(std::move(handed)) ? result : nullptr;
  } catch (const std::bad_alloc &) {
    SetStackJob(nullptr);
    ShowImageError(kNoMemory);
    return nullptr;
  }
}

bool BitmapView::StartStacking(std::unique_ptr<StackJob> taken) {
  SetStackJob(std::move(taken));
  StackJob &job = *stackJob_.job;
  ImageList &list = *job.list;
  const uint32_t options = job.Options();
  bool externalMean = false;
  const auto abort = [&] {
    SetDisplayState(0);
    stackJob_.Reset();
    if (Frame()) {
      // Nothing of the aborted run is worth a question about saving.
      Frame()->StateQuery(0);
      Frame()->PostMessage(WM_CLOSE, 0, 0);
    }
    return false;
  };
  try {
    const bool withMap = job.flags & StackJob::FlagRejectionMap;
    if (options & StackOptSigma) {
      job.rejection.Attach(2, &job.accumulator, withMap);
      job.rejection.SetSigmaFactor(list.clipKappa / 100.0f);
    }
    if (options & StackOptDeviation) {
      Arry mean;
      BitmapView *chosen = nullptr;
      while (job.flags & StackJob::FlagStartMean) {
        chosen = ChooseImageWindow(kChooseMean, false);
        if (!chosen) {
          const int answer =
              MsgBoxEx(this, 0, kGoOnWithout, kMeanCaption, MB_YESNOCANCEL | MB_ICONQUESTION);
          if (answer != IDYES)
            return abort();
          job.flags &= ~StackJob::FlagStartMean;
          list.StackOptions = static_cast<uint16_t>(options & ~StackOptDeviation);
          break;
        }
        const Arry *shown = chosen->CurrentImage();
        if (!HasPixels(shown)) {
          ErrorBox(this, kNoImage);
          continue;
        }
        mean.Assign(*shown, 0);
        if (job.accumulator.SameSize(&mean))
          break;
        if (chosen->HasActiveSubField()) {
          const SubField &f = *chosen->ActiveSubField();
          Arry part;
          if (regions::CopySubFieldPart(part, mean, &f, false) && job.accumulator.SameSize(&part)) {
            mean = std::move(part);
            break;
          }
        }
        MsgBoxEx(this, 0, kWrongSize, kMeanCaption, MB_OK | MB_ICONEXCLAMATION);
      }
      if (job.Options() & StackOptDeviation) {
        job.rejection.Attach(0, &job.accumulator, withMap);
        job.rejection.SetDeviationLimits(list.clipUpper / 10000.0f,
                                         -static_cast<float>(list.VarianceClipLow) / 10000.0f);
        if (chosen && HasPixels(&mean)) {
          if (job.rejection.SetReference(&mean))
            return abort();
          job.rejection.StartNextPass();
          AppendHistory("\r\n------- Externes Startmittelwertbild: ");
          AppendHistory(chosen->DescriptionOrDefault().c_str());
          AppendHistory("------------------------------------\r\n");
          externalMean = true;
        }
      }
    }
    const Arry *own = CurrentImage();
    Arry master;
    if (HasPixels(own))
      master.Assign(*own, Arry::CopyShare);
    job.Start(master, externalMean);
    job.SetReadAhead(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())),
                     static_cast<size_t>(std::min<uint64_t>(kStackReadAheadBytes, job.readAheadRoom)));
    auto *dialog = new StackProgressDialog(this, &job);
    dialog->SetDeleteOnClose(true);
    if (!dialog->Create()) {
      delete dialog;
      return abort();
    }
    stackJob_.dialog = dialog->GetHandle();
    return true;
  } catch (const std::bad_alloc &) {
    ShowImageError(kNoMemory);
    return abort();
  }
}

// Command 18438 "Bild &transformieren...": dialog 19000, then binning with quarter turns or the
// working image's resampling (any scale, any angle, shifted colour planes), flips, the history
// line and the median and mean filters in the window that shows the result.

#include "base/compute/moving_filter.h"
#include "base/text/any_error.h"
#include "image/calib/corr_iter.h"
#include "image/calibrated/calibrated_image.h"
#include "image/decode/decode_settings.h"
#include "image/decode/load_context.h"
#include "image/edit/image_edit_ops.h"
#include "image/geometry/image_alignment.h"
#include "image/pixels/drgb16.h"
#include "image/pixels/pixel_helpers.h"
#include "imagewin/postproc/res/transform_resources.h"
#include "imagewin/postproc/transform_request.h"
#include "imagewin/regions/region_list.h"
#include "imagewin/view/bitmap_view.h"
#include "stack/accum/work_image.h"
#include "stack/job/total_size.h"
#include "image/files/reader_support.h"
#include "ui/dialog/auto_rows.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <numbers>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Asks for the transformation and carries it out on the view's current image. TransformImage
// repeats the dialog until the values are accepted, then RunTransform makes the result: an
// optional rendering first, then either resampling through a WorkImage or binning with quarter
// turns, then flips. The result goes to this window or a new one, where areas, filters, display
// settings and Bayer phase are brought into line with it. The local mode words follow the state of
// the pixels throughout, so that data already decoded or corrected are not processed a second
// time.
constexpr const char *kCaption = "Bildtransformation:";
constexpr const char *kMosaicWarning =
    "Undekodierte Bayer-Bilder können nicht korrekt skaliert, farbkorrigiert oder gefiltert und "
    "nur um Vielfache von 90° rotiert werden!\n(Bitte zuerst RGB-Bild und anschließend daraus "
    "ein Bayer-Bild erzeugen.)\n\nTrotzdem fortfahren?";
constexpr const char *kTooSmall = "Das Ergebnisbild wäre kleiner als ein Pixel!";

// Number of decoding radio buttons, and the length of the table below; the choice's index links
// the two.
constexpr int kChoices = 5;
// The decoding choice's debayer type: none, bilinear, AHD, PPG, VNG.
constexpr int kDebayerOfChoice[kChoices] = {0, kDebayerLinear, kDebayerAHD, kDebayerPPG,
                                            kDebayerVNG};

// One record for all windows, kept while the program runs; the next dialog starts from it.
TransformRequest &LastValues() {
  static TransformRequest values;
  return values;
}

// The rows point into items, so an object of this type must not be copied: the copy would refer to
// the items of the original.
struct TransformRows {
  AutoEditItem items[8];
  AutoEditItem *rows[9] = {};
  // Each item keeps the address of a field of v, so v must outlive the dialog. The ninth row
  // pointer stays null behind the eight rows.
  AutoEditItem *const *Bind(TransformRequest &v) {
    items[0].InitDbl(&v.scale, 1e-6, 100, kTrScaleId);
    items[1].InitDbl(&v.rotation, -360, 360, kTrRotationId);
    items[2].InitInt(&v.medianRadius, 0, 100, kTrMedianRadiusId);
    items[3].InitInt(&v.medianCount, 0, 5000, kTrMedianCountId);
    items[4].InitInt(&v.meanRadius, 0, 200, kTrMeanRadiusId);
    items[5].InitDbl(&v.direction, -360, 360, kTrDirectionId);
    items[6].InitDbl(&v.red, -100, 100, kTrRedShiftId);
    items[7].InitDbl(&v.blue, -100, 100, kTrBlueShiftId);
    for (int i = 0; i < 8; ++i)
      rows[i] = &items[i];
    return rows;
  }
};

// The order of the bases matters: TransformRows is constructed first, so that Bind can fill its
// items while the arguments of AutoInputDialog are evaluated.
class TransformDialog : private TransformRows, public AutoInputDialog {
public:
  TransformDialog(Window *parent, AutoOptions &o, TransformRequest &v)
      : AutoInputDialog(parent, DialogInfo{18438, RegisterTransformResources()}, o, Bind(v),
                        nullptr) {}
};

// The image's channels 0..2 through the median or mean filter; false when one failed. A window
// that the image clamps below three values (an image of one or two pixels) leaves it as it is.
bool FilterChannels(Arry &image, int medianRadius, int medianCount, int meanRadius) {
  // For each channel the median runs before the mean, which therefore averages values already
  // freed of outliers. After a failure the earlier channels may already be filtered.
  for (int c = 0; c < 3; ++c) {
    if (medianRadius > 0) {
      MedianFilter16 median(medianRadius, image, c);
      if (median.WindowCount() >= 3 && !median.Run(medianCount))
        return false;
    }
    if (meanRadius > 0) {
      MeanFilter16 mean(meanRadius, image, c);
      if (mean.WindowCount() >= 3 && !mean.Run())
        return false;
    }
  }
  return true;
}

// The channels not in keep (bit c) set to 0.
void KeepChannels(Arry &image, unsigned keep) {
  // Works in place, so the caller must pass an image of its own: keep = 2 clears red and blue for
  // good.
  Arr2DIter it;
  if (!it.Init(&image))
    return;
  do {
    for (int c = 0; c < 3; ++c)
      if (!(keep & (1u << c)))
        SetdRGB16Word(it.address, c, 0);
  } while (it.Next());
}

// Only this bit changes. The pattern bits survive, and RunTransform still reads them after the
// Bayer bit has been cleared.
uint16_t WithBayerBit(uint16_t mode, bool on) {
  return static_cast<uint16_t>(on ? mode | DsModeBayer : mode & ~DsModeBayer);
}

int32_t ModeCode(uint16_t mode) { return (mode & DsModePatternMask) >> DsModePatternShift; }

} // namespace

void BitmapView::TransformImage() {
  const Arry *source = CurrentImage();
  if (!source)
    return;
  TransformRequest &last = LastValues();
  // The dialog edits a copy, so cancelling it leaves the remembered values alone.
  TransformRequest v = last;
  const uint16_t mode = EffectiveMode();
  const bool mosaic = (mode & DsModeBayer) != 0;
  // A further round happens only after the answer No to the warning; the dialog then reopens with
  // the values just entered.
  for (;;) {
    AutoOptions o;
    o.firstCheck = kTrFirstCheckId;
    o.checkCount = 8;
    o.checkBits = v.flags;
    o.firstRadio = kTrDecodeGroupId;
    o.radioCount = kChoices;
    if (mosaic) {
      o.checkEnable = ~kTrBefore;
      // The preselection follows the way the window shows the mosaic: undecoded gives choice 0,
      // otherwise at least the bilinear choice. It is applied again on every round.
      if (mode & kModeNoInterpolation)
        v.choice = 0;
      else if (v.choice == 0)
        v.choice = 1;
    } else {
      o.checkEnable = ~kTrAsRgb;
      // Without mosaic data there is nothing to decode, so all radio buttons are disabled.
      o.radioEnable = 0;
    }
    if (!HasActiveSubField())
      o.checkEnable &= ~kTrWholeImage;
    o.radioIndex = v.choice;
    TransformDialog(this, o, v).RunModal();
    if (o.result != 1)
      return;
    v.flags = o.checkBits;
    v.choice = o.radioIndex;
    // Remembered before the warning, so the input is kept even if the user cancels there.
    last = v;
    const bool colourShift = v.red != 0 || v.blue != 0;
    // The sum flag is passed as false because only the plan's oddAngle is used here; RunTransform
    // makes the plan that counts.
    const TransformPlan plan = PlanTransform(v.scale, v.rotation, false, colourShift);
    const bool undecoded = mosaic && v.choice == 0;
    // Flips and quarter turns at scale 1 keep each mosaic pixel whole, so they pass without a
    // warning.
    if (undecoded &&
        (v.scale != 1 || plan.oddAngle || colourShift || v.medianRadius > 0 || v.meanRadius > 0)) {
      const int answer =
          MsgBoxEx(this, 0, kMosaicWarning, kCaption, MB_YESNOCANCEL | MB_ICONQUESTION);
      if (answer == IDCANCEL)
        return;
      if (answer == IDNO)
        continue;
    }
    break;
  }
  RunTransform(v);
}

void BitmapView::RunTransform(const TransformRequest &v) {
  const Arry *source = CurrentImage();
  if (!source)
    return;
  uint16_t mode = EffectiveMode();
  const bool mosaic = (mode & DsModeBayer) != 0;
  const bool colourShift = v.red != 0 || v.blue != 0;
  const TransformPlan plan =
      PlanTransform(v.scale, v.rotation, (v.flags & kTrSum) != 0, colourShift);
  // A mosaic takes one of three ways: it stays a mosaic, becomes an RGB image without
  // interpolation (asRgb), or is decoded. The first two both need choice 0.
  const bool keepMosaic = mosaic && v.choice == 0 && !(v.flags & kTrAsRgb);
  const bool asRgb = mosaic && v.choice == 0 && (v.flags & kTrAsRgb);
  try {
    const ArryRange *subRange = SubFieldRange();
    const bool useSub = HasActiveSubField() && subRange && !(v.flags & kTrWholeImage);
    // Stays zero for the whole image, so the later uses of start need no case of their own.
    ArryRange origin[2] = {};
    if (useSub) {
      origin[0] = subRange[0];
      origin[1] = subRange[1];
    }
    const uint32_t rows = source->DimSize(1);
    // Kept because mode is changed below, while the history names the pattern of the image as it
    // was shown.
    const uint16_t shownMode = mode;
    mode = static_cast<uint16_t>(keepMosaic ? mode | kModeNoInterpolation
                                            : mode & ~kModeNoInterpolation);
    const int type = kDebayerOfChoice[std::clamp<int>(v.choice, 0, kChoices - 1)];
    // Bits 3 and 4 of the flags become a number from 0 to 3: 0x18 gives 3, both flips.
    const int flips = static_cast<int>((v.flags >> 3) & 3);
    Arry rendered;
    bool isRendered = false, decoded = false;
    // Both flags are needed to render before the transformation; the preview flag without the
    // other one renders the result further down.
    if ((v.flags & kTrPreview) && (v.flags & kTrBefore)) {
      const uint32_t options =
          (useSub ? 0u : uint32_t{RenderWhole}) | (keepMosaic ? uint32_t{RenderMosaic} : 0u) |
          (asRgb ? uint32_t{RenderNoInterpolate} : uint32_t{RenderInterpolate});
      if (!RenderImage(&rendered, options))
        return;
      isRendered = true;
      // The mode now has to describe the rendered pixels. Clearing the Bayer bit prevents a second
      // decoding, and kModeNoCorrection marks the corrections as done.
      if (mosaic) {
        decoded = !keepMosaic;
        mode = keepMosaic ? static_cast<uint16_t>(mode | 0x1010)
                          : static_cast<uint16_t>((mode & ~DsModeBayer) | kModeNoCorrection);
      } else {
        mode |= kModeNoCorrection;
      }
    }
    // The frame as the kernels see it: mosaic data pass through unless they are to be decoded.
    const bool decodeHere = (mode & DsModeBayer) && !(mode & kModeNoInterpolation) && !asRgb;
    Arry result;
    uint16_t resultMode = mode;
    if (plan.resample) {
      Arry work;
      // Shares the pixels instead of copying them. A rendered image was already limited to the
      // sub-field by its options, so the range is set only on the source.
      work.Assign(isRendered ? rendered : *source, Arry::CopyShare);
      if (useSub && !isRendered) {
        work.SetRange(origin[0], 0);
        work.SetRange(origin[1], 1);
      }
      ImageAlignment a;
      // The master entry supplies the fields that are not set here; its transform and angle are
      // replaced.
      if (const ImageListEntry *master = list_.MasterEntry())
        a = master->alignment;
      a.transform = PolyTransform();
      // Degrees become radians with the sign reversed: 90 gives -π/2.
      a.SetAngle(-v.rotation * std::numbers::pi / 180.0);
      int64_t canvasW = 0, canvasH = 0;
      RotatedCanvas(work.DimSize(0), work.DimSize(1), a.angle, canvasW, canvasH);
      // Sizes in 64 bits: a tiny result or one beyond memory is refused before anything is made.
      if (std::floor(canvasW * v.scale) < 1 || std::floor(canvasH * v.scale) < 1) {
        ErrorBox(this, kTooSmall);
        return;
      }
      // A need of 0 means there is no figure to show, so the general out-of-memory text is used.
      if (uint64_t need = 0, room = 0; !FitsWorkImage(canvasW, canvasH, v.scale, &need, &room)) {
        ShowImageError(need ? NoMemoryText(need, room).c_str() : kOutOfMemoryText);
        return;
      }
      WorkImage sum(settingsInUse_);
      sum.Allocate(static_cast<uint32_t>(canvasW), static_cast<uint32_t>(canvasH), v.scale);
      sum.ClearFresh();
      Arry frameImage;
      CorrIter corr;
      corr.Clear();
      // Decoding calibrates the image as well, so corr stays cleared and the loop below skips
      // calibration. In the other branch PrepareComputation sets up corr and each pass applies it
      // to its own frame.
      if (decodeHere) {
        if (!CalibrateImage(*source, frameImage, type, 1, 0, mode, useSub))
          return;
        decoded = true;
        resultMode = WithBayerBit(mode, false);
      } else {
        frameImage.Assign(work, Arry::CopyShare);
        PrepareComputation(corr, mode, 0, useSub);
      }
      // One addition to the work image: keep has a bit for each channel that contributes, shift is
      // its displacement in pixels of the result.
      struct Pass {
        double shift;
        unsigned keep;
      };
      std::vector<Pass> passes;
      if (!colourShift) {
        passes.push_back({0, 7});
      } else {
        if (v.red != 0)
          passes.push_back({v.red, 1});
        // The middle pass takes green and every unshifted channel, so each channel appears in
        // exactly one pass: red 1.5 and blue 0 give keep 1 and 6, both shifted give 1, 2 and 4.
        passes.push_back({0, 2u | (v.red == 0 ? 1u : 0u) | (v.blue == 0 ? 4u : 0u)});
        if (v.blue != 0)
          passes.push_back({v.blue, 4});
      }
      const double phi = v.direction * std::numbers::pi / 180.0;
      for (const Pass &p : passes) {
        Arry copy;
        // A single pass can share the pixels. Otherwise a real copy is needed, because
        // KeepChannels overwrites channels that later passes still need.
        if (p.keep == 7) {
          copy.Assign(frameImage, Arry::CopyShare);
        } else {
          copy.CopyFrom(frameImage, 0);
          KeepChannels(copy, p.keep);
        }
        ImageAlignment shifted = a;
        // The shift is divided by the scale to get source pixels, and dx counts 256 units per
        // pixel: shift 2 at scale 2 in direction 0 changes dx by -256.
        shifted.dx = static_cast<float>(a.dx + (-p.shift / v.scale) * std::cos(phi) * 256.0);
        shifted.dy = static_cast<float>(a.dy + (-p.shift / v.scale) * std::sin(phi) * 256.0);
        ImageFileIter frame(&copy);
        if ((corr.darkOn || corr.flatOn) && !frame.ApplyCalibration(&corr)) {
          ErrorBox(this, frame.error.text ? frame.error.text : kOutOfMemoryText);
          return;
        }
        if (!sum.AddFrame(frame, shifted)) {
          ErrorBox(this, frame.error.text ? frame.error.text : kOutOfMemoryText);
          return;
        }
      }
      // Each channel has data in one pass and zeros in the others, so the value factor includes
      // the number of passes: three passes give 3 x valueScale.
      sum.StoreScaled(0, static_cast<double>(passes.size()) * plan.valueScale, &result);
    } else {
      if (!decodeHere) {
        if (!BinImage(isRendered ? rendered : *source, result, plan.n, plan.valueScale, mode,
                      useSub && !isRendered))
          return;
      } else {
        // The sign of the binning factor carries the choice between sum and mean: it is negative
        // when kTrSum is set.
        if (!CalibrateImage(*source, result, type, (v.flags & kTrSum) ? -plan.n : plan.n, 0, mode,
                            useSub))
          return;
        decoded = true;
        resultMode = WithBayerBit(mode, false);
      }
      // The remainder of a negative number is negative in C++, so 4 is added: -1 turn becomes 3.
      RotateArray(result, ((plan.turns % 4) + 4) % 4);
    }
    if (asRgb && !isRendered) {
      // A sub-field may begin on any site of the pattern, so the code is shifted to its first
      // pixel before the colours are assigned.
      MosaicToRgbForm(result, ShiftBayerPattern(ModeCode(mode), useSub ? origin[0].start : 0,
                                                useSub ? origin[1].start : 0));
      resultMode = WithBayerBit(resultMode, false);
    }
    // Mirroring comes after the rotation; the phase calculation for a kept mosaic depends on the
    // same two steps.
    MirrorArray(result, flips);

    std::string history = "\r\n";
    if (decoded) {
      if (asRgb) {
        history += "Bayer als RGB, Matrix ";
        history += DebayerPatternName(shownMode, rows);
      } else {
        NewStr described;
        DescribeDebayer(described, type, 1, 0, mode, rows);
        if (described.text)
          history += described.text;
      }
      if (v.scale != 1 || v.rotation != 0)
        history += "\r\n";
    }
    TransformText t;
    t.n = plan.n;
    t.scale = v.scale;
    t.sum = (v.flags & kTrSum) != 0;
    t.rotation = v.rotation;
    t.colourShift = colourShift;
    t.direction = v.direction;
    t.red = v.red;
    t.blue = v.blue;
    t.flips = flips;
    if (AppendTransformText(history, t))
      history += "\r\n";

    // The phase at the first pixel of the transformed part, before turns and flips; it is used
    // further down only if the mosaic is kept.
    const BayerPhase phase = BayerPhase::FromCode(ShiftBayerPattern(
        ModeCode(resultMode), useSub ? origin[0].start : 0, useSub ? origin[1].start : 0));
    std::string info;
    InfoTextInto(info, history.c_str(), 1);
    // What the rendering before the transformation applied is described by this window.
    std::string rendering;
    // Must be read before the result is handed over, because this window may itself receive the
    // result and get new settings.
    if (isRendered) {
      InfoTextInto(rendering, nullptr, useSub ? 6u : 4u);
      SettingsText(rendering, 0);
    }
    BitmapView *shown = nullptr;
    if (v.flags & kTrNewWindow)
      shown = ResultToNewWindow(result, nullptr, settingsInUse_);
    else if (TakeResultImage(result) != 0)
      shown = this;
    if (!shown)
      return;
    DecodeSettings &s = shown->OwnSettings();
    s.decodeMode = WithBayerBit(s.decodeMode, (resultMode & DsModeBayer) != 0);
    // The areas are still in pixels of the source, so the offset of the sub-field comes first and
    // the scaling second.
    if (useSub)
      shown->OffsetAreas(origin[0].start, origin[1].start);
    shown->subFields_.Scale(v.scale);
    regions::ScaleRegions(shown->regionList_, v.scale);

    Arry afterPreview;
    bool renderedAfter = false;
    if (isRendered) {
      // The result was rendered before the transformation, so its description is added and no
      // second rendering takes place. If the later rendering fails, the work goes on with the
      // unrendered result.
      info += rendering;
    } else if ((v.flags & kTrPreview) &&
               shown->RenderImage(&afterPreview, RenderMosaic | RenderWhole | RenderNoCorrection)) {
      renderedAfter = true;
      InfoTextInto(info, nullptr, useSub ? 6u : 4u);
      SettingsText(info, 4);
    }
    if (v.medianRadius > 0 || v.meanRadius > 0) {
      // The filters work on the pixels that will finally be shown: the later rendering if there is
      // one, else the window's own image.
      Arry *target = renderedAfter ? &afterPreview : &shown->localImage_;
      if (!FilterChannels(*target, v.medianRadius, v.medianCount, v.meanRadius)) {
        ShowImageError(kOutOfMemoryText);
        return;
      }
      char text[64];
      if (v.medianRadius > 0) {
        std::snprintf(text, sizeof text, "\r\nMedian(R=%d", v.medianRadius);
        info += text;
        // A count below 2 is left out: the text is "Median(R=3)" for one pass and "Median(R=3,
        // [5])" for five.
        if (v.medianCount < 2)
          info += ")";
        else {
          std::snprintf(text, sizeof text, ", [%d])", v.medianCount);
          info += text;
        }
      }
      if (v.meanRadius > 0) {
        // After a median entry the mean continues the same line; alone it starts a new one.
        std::snprintf(text, sizeof text, v.medianRadius > 0 ? ", Mean(R=%d)" : "\r\nMean(R=%d)",
                      v.meanRadius);
        info += text;
      }
      // A filtered rendering is not in the window yet; TakeResultImage shows it below.
      if (!renderedAfter)
        shown->ShowLocalImage();
    }
    if (isRendered || renderedAfter) {
      // The pixels carry the display settings now: the window shows them neutrally.
      const DecodeSettings neutral;
      shown->settings_ = neutral;
      // The Bayer bit still follows the result, so a mosaic that was kept remains marked as one.
      shown->settings_.decodeMode =
          WithBayerBit(static_cast<uint16_t>((neutral.decodeMode & ~DsModeMask) | 1),
                       (resultMode & DsModeBayer) != 0);
      if (renderedAfter && shown->TakeResultImage(afterPreview) == 0)
        return;
    }
    if (keepMosaic) {
      const Arry *image = shown->CurrentImage();
      // Turns and flips move another site to the first pixel, depending on the size: mirroring an
      // even width swaps the column phase, an odd width keeps it. That is why the final image's
      // size is passed.
      const BayerPhase p = BayerPhaseAfterTransform(
          phase, v.rotation, flips, image ? image->DimSize(0) : 0, image ? image->DimSize(1) : 0);
      // The two phase bits are packed as x + 2y, so x = 1 and y = 1 store 3. Without a phase the
      // old pattern bits stay.
      if (!p.IsNone())
        s.decodeMode = static_cast<uint16_t>((s.decodeMode & ~DsModePatternMask) |
                                             ((p.x | (p.y << 1)) << DsModePatternShift));
    }
    // Done last, when info holds the history, the rendering text and the filters.
    shown->SetImageHistory(info.c_str());
    shown->UpdateTitle();
    shown->RequestRedraw(true);
    shown->MarkModified();
  } catch (const std::bad_alloc &) {
    ShowImageError(kOutOfMemoryText);
  } catch (const AnyError &) {
    // Any other error thrown on the way is reported with the same out-of-memory text.
    ShowImageError(kOutOfMemoryText);
  }
}

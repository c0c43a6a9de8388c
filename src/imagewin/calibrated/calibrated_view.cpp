// The image window's calibrated images: the computation over its masters and sub-field, the
// commands of the "(&De)bayer" menu and the captions of the Debayer popups.
#include "image/calibrated/calibrated_image.h"
#include "image/decode/decode_modes.h"
#include "image/pixels/pixel_helpers.h"
#include "imagewin/view/bitmap_view.h"
#include "platform/command_enabler.h"
#include "stack/calib/corr_iter_prepare.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <new>
#include <string>

using namespace platform;

namespace {

// Debayers and bins the window's image. A menu command picks a type, asks for its options,
// computes into a fresh array and hands that to this window or a new one. CalibrateImage and
// BinImage work alike: PrepareComputation sets up the correction iterator, a request carries mode,
// factors and crop, and a free function does the pixel work. The remembered dialog values are
// function statics, so every window of the process shares them.
constexpr const char *kDebayerCaption = "Bayer-Bild dekodieren";
constexpr const char *kFactorPrompt = "Optionaler Verkleinerungsfaktor:";
constexpr const char *kNewWindowCheck = "Ergebnis in einem &neuen Fenster anzeigen";
constexpr const char *kHotPixelPrompt =
    "Hellste Farbwerte als Hotpixel entfernen? Je einen aus n =\nAbschalten mit n = 0, genau "
    "einen je Farbe mit n = 1.";
constexpr const char *kNewWindowQuestion = "Dekodiertes Bild in einem neuen Fenster anzeigen?";
constexpr const char *kNewWindowQuestionCaption = "Bayer-Bild dekodieren:";

// Commands 18440-18444 and their debayer types.
constexpr int kCmDebayerFirst = 18440;
// The index is the command id minus kCmDebayerFirst, so 18442 gives kDebayerVNG. Reordering the
// table reassigns the menu commands.
constexpr int kDebayerTypes[] = {kDebayerRowDecoder, kDebayerLinear, kDebayerVNG, kDebayerPPG,
                                 kDebayerAHD};

// Sign handling of the correction: the row decoder and superpixels keep negative results when
// the settings ask for it, the kernels never.
int SignModeOf(int type) { return type <= kDebayerLinear ? -1 : 0; }

} // namespace

// Returned by reference so that DebayerCommand can store the accepted input. It clamps the value
// again on reading, as the next image may be smaller.
int &BitmapView::ReductionFactor() {
  static int factor = 2;
  return factor;
}

int &BitmapView::ReductionHotPixels() {
  static int count = 0;
  return count;
}

// Depends on the settings in use and on RawFlags(). DebayerCommand takes it once, so that
// computation and description see the same mode.
uint16_t BitmapView::EffectiveMode() const {
  return EffectiveDecodeMode(*settingsInUse_, RawFlags());
}

// False means the iterator could not be set up. A missing sub-field range is no failure: the
// iterator then covers the whole image.
bool BitmapView::InitIter(Arr2DIter &it, const Arry &image, bool useSubField) {
  if (!it.Init(&image))
    return false;
  if (useSubField)
    if (const ArryRange *r = SubFieldRange())
      it.Restrict(r);
  return true;
}

void BitmapView::PrepareComputation(CorrIter &corr, uint16_t mode, int signMode, bool useSubField) {
  if (mode & kModeNoCorrection) {
    corr.Clear();
    return;
  }
  // The masters are taken over the area worked on: the sub-field, or the whole image.
  wholeImageRender_ = !useSubField;
  // The flag set above reaches InitCorrIter through the window passed to it, so it has to be set
  // before this call.
  InitCorrIter(*this, corr, true, signMode);
  wholeImageRender_ = false;
}

// Returns true when CalibrateArrays gave no error text. A text is shown to the user, and an
// exception goes to ShowImageError; both return false.
bool BitmapView::CalibrateImage(const Arry &source, Arry &dest, int type, int factor, int hotPixels,
                                uint16_t mode, bool useSubField) {
  try {
    CorrIter corr;
    PrepareComputation(corr, mode, SignModeOf(type), useSubField);
    CalibrateRequest r;
    r.type = type;
    r.factor = factor;
    r.hotPixels = hotPixels;
    r.mode = mode;
    r.redFactor = settingsInUse_->debayerBalance[0];
    r.greenFactor = settingsInUse_->debayerBalance[1];
    // r.crop points into this array, so it has to live until CalibrateArrays returns. Without a
    // sub-field r.crop keeps its default, even if useSubField is set.
    ArryRange crop[2];
    if (useSubField)
      if (const ArryRange *s = SubFieldRange()) {
        crop[0] = s[0];
        crop[1] = s[1];
        r.crop = crop;
      }
    if (const char *error = CalibrateArrays(source, dest, corr, r)) {
      ErrorBox(this, error);
      return false;
    }
    return true;
  } catch (const std::bad_alloc &) {
    // std::bad_alloc derives from std::exception, so its handler has to stand first. It passes no
    // text.
    ShowImageError(nullptr);
  } catch (const std::exception &e) {
    ShowImageError(e.what());
  }
  return false;
}

bool BitmapView::BinImage(const Arry &source, Arry &dest, int n, double scale, uint16_t mode,
                          bool useSubField) {
  try {
    CorrIter corr;
    PrepareComputation(corr, mode, -1, useSubField);
    BinRequest r;
    r.n = n;
    r.scale = scale;
    r.mode = mode;
    r.sumWeights = EffectiveModeOfMosaicWord(mode) == 1 && HasWeights();
    ArryRange crop[2];
    if (useSubField)
      if (const ArryRange *s = SubFieldRange()) {
        crop[0] = s[0];
        crop[1] = s[1];
        r.crop = crop;
      }
    // With one array as source and target, the result is built apart and moved in at the end. An
    // exception in BinArrays thus leaves the image as it was.
    if (&source == &dest) {
      Arry binned;
      BinArrays(source, binned, corr, r);
      dest = std::move(binned);
    } else {
      BinArrays(source, dest, corr, r);
    }
    return true;
  } catch (const std::bad_alloc &) {
    ShowImageError(nullptr);
  } catch (const std::exception &e) {
    ShowImageError(e.what());
  }
  return false;
}

void BitmapView::CmDebayer(int id) {
  const int i = id - kCmDebayerFirst;
  if (i >= 0 && i < static_cast<int>(std::size(kDebayerTypes)))
    DebayerCommand(kDebayerTypes[i]);
}

void BitmapView::DebayerCommand(int type) {
  const Arry *image = CurrentImage();
  // This iterator just measures the area to decode, the sub-field or the whole image. Less than 2
  // by 2 is refused.
  Arr2DIter area;
  if (!image || !InitIter(area, *image, true) || area.cursor[0].count < 2 ||
      area.cursor[1].count < 2) {
    ErrorBox(this, kNotDecodable);
    return;
  }
  // Taken from the whole image, not the sub-field; it serves the description.
  const uint32_t rows = image->DimSize(1);
  const uint16_t mode = EffectiveMode();
  int32_t factor = 1, hot = 0;
  bool newWindow = false;
  if (type == kDebayerRowDecoder) {
    // The shorter side limits the factor: an area of 640 by 480 allows 2 to 480. The size check
    // above keeps the limit at 2 or more, which std::clamp needs for a valid range.
    const int32_t most = static_cast<int32_t>(std::min(area.cursor[0].count, area.cursor[1].count));
    factor = std::clamp(ReductionFactor(), 2, most);
    InputInfo info;
    info.InitHelpText(kDebayerCaption, kFactorPrompt, nullptr, kNewWindowCheck);
    if (IntInputDialog(this, info, factor, 2, most).RunModal() != IDOK)
      return;
    newWindow = (info.flags & kInputChecked) != 0;
    // The limit depends on the factor just entered, so a count remembered from a larger factor is
    // brought into range before it is offered.
    hot = std::clamp(ReductionHotPixels(), 0, GreenSitesInBlock(factor));
    if (IntInputDialog(this, kDebayerCaption, kHotPixelPrompt, hot, 0, GreenSitesInBlock(factor))
            .RunModal() != IDOK)
      return;
    // Stored after both dialogs are confirmed; a cancel in the second also discards the factor
    // entered in the first.
    ReductionFactor() = factor;
    ReductionHotPixels() = hot;
  } else {
    const int answer = MsgBoxEx(this, 0, kNewWindowQuestion, kNewWindowQuestionCaption,
                                MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL)
      return;
    newWindow = answer == IDYES;
  }
  // The result is a new array, the area on its own: the sub-fields are re-based on it.
  Arry result;
  if (!CalibrateImage(*image, result, type, factor, hot, mode, true))
    return;
  NewStr text("\r\n");
  DescribeDebayer(text, type, factor, hot, mode, rows);
  BitmapView *shown = ShowResultWithInfo(result, newWindow, text.text, true, HasActiveSubField());
  if (!shown)
    return;
  // The settings were kept, but the result is no longer a mosaic. With the Bayer bit left set it
  // would be decoded again.
  shown->OwnSettings().decodeMode &= static_cast<uint16_t>(~kModeBayer);
  // Areas have to shrink with the pixels: at factor 4 an edge at 200 moves to 50.
  if (factor != 1) {
    shown->subFields_.Scale(1.0 / factor);
    regions::ScaleRegions(shown->regionList_, 1.0 / factor);
  }
  shown->RequestRedraw(true);
}

void BitmapView::DescribeDebayer(NewStr &text, int type, int factor, int hotPixels, uint16_t mode,
                                 uint32_t rows) {
  // The free function of the same name writes a std::string, which is then appended to the
  // caller's text.
  std::string described;
  ::DescribeDebayer(described, type, factor, hotPixels, mode, rows,
                    settingsInUse_->debayerBalance[0], settingsInUse_->debayerBalance[1]);
  text.AppendN(described.c_str(), static_cast<uint32_t>(described.size()));
}

void BitmapView::DebayerMenuText(CommandEnabler &enabler, const Arry *image, const char *caption) {
  // "(&De)bayer [" takes 12 of the 19 characters, so a pattern name of up to 6 still fits with its
  // closing bracket. Longer text is cut off.
  std::string text = caption;
  text += " [";
  if (image && image->Rank() >= 2)
    text += DebayerPatternName(EffectiveMode(), image->DimSize(1));
  text += "]";
  // A menu caption holds at most 19 characters.
  enabler.SetText(text.substr(0, 19));
}

void BitmapView::EnableDebayerMenu(CommandEnabler &enabler) {
  if (const Arry *image = CurrentImage())
    DebayerMenuText(enabler, image, "(&De)bayer");
  // Enabled even without an image; DebayerCommand answers that case with an error box.
  enabler.Enable(true);
}

// The pattern comes from the window's mode, while the dark supplies its own row count.
void BitmapView::EnableDarkDebayerMenu(CommandEnabler &enabler) {
  const CalibMaster &dark = Master(MasterDark);
  enabler.Enable(dark.HasImage());
  if (dark.HasImage())
    DebayerMenuText(enabler, &dark.image, "Deb&ayer");
}

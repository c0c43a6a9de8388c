/*
 * Runs the modal format dialog on a working copy of the decode settings. Controls write into that
 * copy, and a change then goes through Preview, which either hands the copy to the view for
 * redrawing, has the view read a raw image again, or notes the work in pending_ while immediate
 * preview is off. After a render the histogram is counted from the view's display bitmap and drawn
 * with the gradation curve, whose points can be dragged. The view's own settings change at Apply
 * and OK, so Cancel can return to them. While filling_ is set, notices from the controls are not
 * taken as input.
 */
#include "imagewin/format/histo_dialog.h"

#include "base/array/arry.h"
#include "base/text/new_str.h"
#include "diagram/axis/axis.h"
#include "diagram/curve.h"
#include "diagram/diagram.h"
#include "image/calib/calib_master.h"
#include "image/decode/decode_modes.h"
#include "image/decode/decode_settings.h"
#include "image/pixels/pixel_helpers.h"
#include "imagewin/format/res/format_dialog_resources.h"
#include "imagewin/view/bitmap_view.h"
#include "platform/controls/combo_box.h"
#include "platform/keyboard.h"
#include "platform/menu.h"
#include "platform/mouse.h"
#include "plot/control/histo_control.h"
#include "ui/controls/bit_check.h"
#include "ui/controls/radio_group.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/dialog/value_slider.h"
#include "ui/edit/typed_edit.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace platform;

namespace {

// Commands of the histogram's context menu. OnCommandId passes the whole id range from
// kCmHistoNeutral to kCmCopyDiagram to CmMenu, so a new command has to lie inside these bounds or
// the range test must grow with it.
constexpr int kCmHistoNeutral = 18693;
constexpr int kCmStretch = 18694;
constexpr int kCmTotalOnly = 18695;
constexpr int kCmNewCurve = 18696;
constexpr int kCmDeletePoint = 18697;
constexpr int kCmInsertPoint = 18698;
constexpr int kCmCopyCurve = 18699;
constexpr int kCmPasteCurve = 18700;
constexpr int kCmCurveHelp = 18701;
constexpr int kCmCopyDiagram = 18702;
// Carries the dialog's window handle in wParam. UpdateDiagram sends it when the view still has
// display work to do, and gives up its own turn until kMsgViewRendered comes back.
constexpr uint32_t kMsgRegisterDialog = WM_USER + 213;
// Slider ticks per unit. In midtone mode tick 250 is the value 0.25. For the other kinds the unit
// is a decade, so tick 500 is 10^0.5, about 3.16, and tick -1000 is 0.1.
constexpr int kGammaSteps = 1000;

// List positions are translated by GradationKindToIndex and GradationIndexToKind, so the order
// here has to agree with both functions.
constexpr const char *kGradationNames[] = {"Linear",   "Gamma",         "asinh()",
                                           "Midtone",  "frei definiert", "frei, interpoliert"};
// The position in this list is the code kept in the low 7 bits of decodingChoice, 0 to 5.
// FillPreDecodeList appends one more entry behind it, at index 6 here and at index 2 behind the
// monochrome list; PreDecodeChanged relies on these two positions.
constexpr const char *kColourDecodings[] = {"Keine Dekodierung",        "NxN Superpixel",
                                            "Bilineare Interpolation", "VNG-Interpolation",
                                            "PPG-Interpolation",       "AHD-Interpolation"};
constexpr const char *kMonoDecodings[] = {"Keine Dekodierung", "NxN Binning"};

// One of the two bits is enough. Together with HasOwnImage this decides whether a change can be
// brought in by reading the image again.
bool IsOwnRawFile(uint32_t fileFlags) { return (fileFlags & 0x50) != 0; }

// Axis values of a data-area fraction, log axes over their decades.
double AxisValue(double f, bool log, double decades) {
  // With 3 decades f = 0 gives 0.001, f = 0.5 about 0.032 and f = 1 gives 1. The decades passed in
  // must match the lower axis ends set in UpdateAxes, -3 for X and -2 for Y, or a dragged point
  // would not land under the mouse.
  return log ? std::pow(10.0, -decades + decades * f) : f;
}

} // namespace

// One instance for the whole program, created at the first call. The caller fills it before the
// dialog is built, because the constructor binds sliders to the addresses of its fields. Being
// static, it also outlives the dialog while the view may still point at it for the preview.
DecodeSettings &FormatWorkingCopy() {
  static DecodeSettings work;
  return work;
}

// Plain pointers to the controls, created in the constructor with the dialog as parent; nothing is
// deleted here. The struct sits behind a unique_ptr, so its address stays the same for as long as
// the dialog lives.
struct HistoDialog::Controls {
  BitCheck *view = nullptr;
  BitCheck *options = nullptr;
  RadioGroup *format = nullptr;
  RadioGroup *bayer = nullptr;
  RadioGroup *black = nullptr;
  dHSlider *offsets[3] = {};
  dHSlider *gains[3] = {};
  dHSlider *darkScale = nullptr;
  dHSlider *saturation = nullptr;
  TrackBar *gamma = nullptr;
  DblEdit *gammaEdit = nullptr;
  S32Edit *rawBias = nullptr;
  IntEdit *rawOffset = nullptr;
  DblEdit *rawGain = nullptr;
  DblEdit *hotPixel = nullptr;
  DblEdit *darkTemp = nullptr;
  DblEdit *biasTemp = nullptr;
  DblEdit *tempCoefficient = nullptr;
  U16Edit *flatCutoff = nullptr;
  U16Edit *edge = nullptr;
  DblEdit *fringe = nullptr;
  DblEdit *redBlue = nullptr;
  U16Edit *noise = nullptr;
  ComboBox *gradation = nullptr;
  ComboBox *preDecode = nullptr;
  // Selection variables whose addresses the three radio groups receive at construction. They must
  // live as long as the groups, which is why they are kept here and not as locals of the
  // constructor.
  int16_t formatIndex = 0, bayerIndex = 0, blackIndex = 0;
};

// Controls that belong together share a topic; the dialog's page marks each topic's row.
const HelpIdPair kFormatDialogHelpTable[] = {
    {kFdFormatGroup, 28400},
    {18546, 28400},
    {18547, 28400},
    {18548, 28400},
    {18549, 28400},
    {18550, 28400},
    {kFdBayerGroup, 28401},
    {18537, 28401},
    {18538, 28401},
    {18539, 28401},
    {18540, 28401},
    {kFdDebayer, 28401},
    {kFdMask, 28401},
    {kFdDebayerBalance, 28401},
    {kFdMonochrome, 28402},
    {kFdPreDecode, 28402},
    {kFdBlackGroup, 28403},
    {18595, 28403},
    {18596, 28403},
    {18597, 28403},
    {kFdRawBias, 28404},
    {kFdRawOffset, 28404},
    {kFdRawGain, 28404},
    {kFdAutoSaturation, 28405},
    {kFdWhiteBalance, 28405},
    {kFdBadPixels, 28406},
    {kFdDark, 28407},
    {kFdDarkIsRaw, 28407},
    {kFdNegative, 28407},
    {kFdDarkScale, 28407},
    {kFdDarkScale + 1, 28407},
    {kFdHotPixel, 28408},
    {kFdBias, 28409},
    {kFdDarkTempOn, 28410},
    {kFdBiasTempOn, 28410},
    {kFdDarkTemp, 28410},
    {kFdBiasTemp, 28410},
    {kFdTempCoefficient, 28410},
    {kFdFlat, 28411},
    {kFdFlatCutoff, 28411},
    {kFdFlatOffset, 28411},
    {18567, 28412},
    {18568, 28412},
    {18569, 28412},
    {kFdOffsetBase, 28413},
    {kFdOffsetBase + 1, 28413},
    {kFdOffsetRed, 28413},
    {kFdOffsetRed + 1, 28413},
    {kFdOffsetGreen, 28413},
    {kFdOffsetGreen + 1, 28413},
    {kFdGainBase, 28413},
    {kFdGainBase + 1, 28413},
    {kFdGainRed, 28413},
    {kFdGainRed + 1, 28413},
    {kFdGainGreen, 28413},
    {kFdGainGreen + 1, 28413},
    {kFdGradation, 28414},
    {kFdGamma, 28414},
    {kFdGammaEdit, 28414},
    {kFdApplyRed, 28415},
    {kFdApplyRed + 1, 28415},
    {kFdApplyRed + 2, 28415},
    {kFdJoint, 28415},
    {kFdKeepHue, 28415},
    {kFdEdge, 28416},
    {kFdHistogram, 18701},
    {kFdLogY, 28417},
    {kFdLogX, 28417},
    {kFdSaturation, 28418},
    {kFdSaturation + 1, 28418},
    {18575, 28418},
    {kFdFringe, 28419},
    {kFdRedBlueMin, 28419},
    {kFdNoise, 28420},
    {kFdImmediate, 28421},
    {kFdNeutral, 28422},
    {0, 0},
};

// Both references are kept for the dialog's lifetime. The offset, gain and dark scale sliders are
// bound straight to fields of work, so moving one changes the working copy without a separate
// copying step. The typed edits hold their own values and need an explicit transfer.
HistoDialog::HistoDialog(BitmapView &view, DecodeSettings &work)
    : HDialog(&view,
              DialogInfo{kFormatDialogHelp, RegisterFormatDialogResources(), nullptr,
                         kFormatDialogHelpTable},
              nullptr),
      view_(view), work_(work), c_(std::make_unique<Controls>()) {
  Controls &c = *c_;
  // The mask names the bits of displayFlags that have a box here. ViewOptionsChanged clears the
  // same mask before it merges the boxes back, so both places have to be changed together. The
  // option mask 0x9AFC and OptionsChanged are tied in the same way.
  c.view = new BitCheck(this, kFdViewFirst, 0x441F);
  c.options = new BitCheck(this, kFdOptionFirst, 0x9AFC);
  c.format = new RadioGroup(this, kFdFormatGroup, 5, true, &c.formatIndex);
  c.bayer = new RadioGroup(this, kFdBayerGroup, 4, true, &c.bayerIndex);
  c.black = new RadioGroup(this, kFdBlackGroup, 3, true, &c.blackIndex);
  // Index 0 is the common value, 1 the red and 2 the green deviation. The value arrays and the id
  // arrays below must keep this same order, since the loop pairs them by index.
  int16_t *offsets[3] = {&work.baseOffset, &work.offsetDelta[0], &work.offsetDelta[1]};
  double *gains[3] = {&work.baseGain, &work.channelGain[0], &work.channelGain[1]};
  const int offsetIds[3] = {kFdOffsetBase, kFdOffsetRed, kFdOffsetGreen};
  const int gainIds[3] = {kFdGainBase, kFdGainRed, kFdGainGreen};
  for (int i = 0; i < 3; ++i) {
    c.offsets[i] = new dHSlider(this, offsetIds[i], offsets[i], 1, 0, 0, kSliderBuddy);
    c.gains[i] = new dHSlider(this, gainIds[i], gains[i], 100, 0, 0, kSliderBuddy);
  }
  c.darkScale = new dHSlider(this, kFdDarkScale, &work.darkScale, 1000, 0, 0, kSliderBuddy);
  // Bound to saturation_ and not to displayPercent, because the slider covers -99 to 99 while the
  // setting may lie outside. EvScroll copies the value over when the slider has moved.
  c.saturation = new dHSlider(this, kFdSaturation, &saturation_, 1, 0, 0, kSliderBuddy);
  c.gamma = new TrackBar(this, kFdGamma);
  c.gammaEdit = new DblEdit(this, kFdGammaEdit);
  c.rawBias = new S32Edit(this, kFdRawBias);
  c.rawOffset = new IntEdit(this, kFdRawOffset);
  c.rawGain = new DblEdit(this, kFdRawGain);
  c.hotPixel = new DblEdit(this, kFdHotPixel);
  c.darkTemp = new DblEdit(this, kFdDarkTemp);
  c.biasTemp = new DblEdit(this, kFdBiasTemp);
  c.tempCoefficient = new DblEdit(this, kFdTempCoefficient);
  c.flatCutoff = new U16Edit(this, kFdFlatCutoff);
  c.edge = new U16Edit(this, kFdEdge);
  c.fringe = new DblEdit(this, kFdFringe);
  c.redBlue = new DblEdit(this, kFdRedBlueMin);
  c.noise = new U16Edit(this, kFdNoise);
  // The typed edits share these notification flags. OnCommandId acts on their notices with the
  // code HEN_CHANGED, so an edit added to the dialog belongs in this list too, and in
  // CommitAllEdits.
  for (ValueEdit *e : std::initializer_list<ValueEdit *>{
           c.gammaEdit, c.rawBias, c.rawOffset, c.rawGain, c.hotPixel, c.darkTemp, c.biasTemp,
           c.tempCoefficient, c.flatCutoff, c.edge, c.fringe, c.redBlue, c.noise})
    e->flags = EF_NOTIFYSTEP | EF_NOTIFYCOMMIT;
  c.fringe->step = c.redBlue->step = 0.1;
  c.gradation = new ComboBox(this, kFdGradation);
  c.preDecode = new ComboBox(this, kFdPreDecode);
  histo_ = new HistoControl(this, kFdHistogram);
  // The setting holds the offset with the opposite sign and as a double: a zeroOffset of -120.7 is
  // shown as 120, the fraction being cut off. StoreRawOptions turns the sign back.
  rawOffset_ = static_cast<int32_t>(-work.zeroOffset);
}

HistoDialog::~HistoDialog() = default;

void HistoDialog::SetupLayout() {
  SetControlLayout(kFdHistogram, 0, 0, 1, 1);
  for (int id : {kFdLogY, kFdLogX, kFdSaturation, kFdSaturation + 1, kFdMask, 18575, kFdFringe,
                 kFdRedBlueMin, kFdNoise, kFdImmediate, kFdNeutral, IDOK, kCmdApply, IDCANCEL,
                 kCmdRestore, kCmdHelp, kFdLabelNoise, kFdLabelFringe, kFdLabelRedBlue,
                 kFdLabelSaturation})
    SetControlLayout(id, 2, 1, 2, 0);
  // Counts through consecutive ids: each gain slider is followed by its value field, from the
  // common one to green. The offset loop below depends on the same numbering.
  for (int id = kFdGainBase; id <= kFdGainGreen + 1; ++id)
    SetControlLayout(id, 2, 0, 2, 0);
  for (int id = kFdOffsetBase; id <= kFdOffsetGreen + 1; ++id)
    SetControlLayout(id, 2, 0, 2, 0);
  SetControlLayout(kFdGamma, 2, 0, 2, 0);
  SetControlLayout(kFdGammaEdit, 2, 0, 2, 0);
  // The boxes right of the sliders keep their distance to the right edge.
  for (int id : {kFdLabelEdge, kFdEdge, kFdLabelApply, 18505, 18506, 18507, kFdJoint, kFdKeepHue})
    SetControlLayout(id, 1, 0, 0, 0);
}

// The base class goes first, then the ranges and lists are set, then ShowSettings puts the values
// in, and the diagram comes last because it draws from the settings and the view's picture.
void HistoDialog::SetupWindow() {
  HDialog::SetupWindow();
  EnableResizing();
  Controls &c = *c_;
  for (int i = 0; i < 3; ++i) {
    c.offsets[i]->SetValueRange(-32768, 32512, 20);
    c.gains[i]->SetValueRange(0.01, 10.01, 10);
  }
  c.darkScale->SetValueRange(0.101, 3.01, 10);
  c.saturation->SetValueRange(-99, 99, 10);
  for (const char *name : kGradationNames)
    c.gradation->AddString(name);
  c.rawBias->SetRange(INT32_MIN, INT32_MAX);
  c.rawGain->SetRange(1e-99, 1e99);
  // The limits are 1/256 and 65535/256, both rounded up a little. HotPixelChanged multiplies by
  // 256 and truncates: 0.003907 becomes 1.0002 and then 1, where a limit rounded down would give
  // 0. The upper end becomes 65535.
  c.hotPixel->SetRange(0.003907, 255.9961);
  c.darkTemp->SetRange(kLowestTemperature, kHighestTemperature);
  c.biasTemp->SetRange(kLowestTemperature, kHighestTemperature);
  c.tempCoefficient->SetRange(0.1, 100);
  c.flatCutoff->SetRange(0, 255);
  c.edge->SetRange(1, 1000);
  c.fringe->SetRange(0, 1);
  c.redBlue->SetRange(0, 1);
  c.noise->SetRange(0, 255);
  // The dialog starts with immediate preview, so the first change is already rendered. Without the
  // check, changes would just gather in pending_.
  CheckDlgButton(*this, kFdImmediate, BST_CHECKED);
  // The control's palette: white paper, red, green, blue, magenta and a light curve colour.
  histo_->SetPaperColor(0xFFFFFF);
  histo_->SetBackgroundColor(0xFFFFFF);
  const int32_t colours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFF00FF, 0xE0D8E9};
  for (int i = 0; i < 5; ++i)
    histo_->SetPaletteEntry(i + 1, colours[i]);
  histo_->SetPageMode(1);
  ShowSettings();
  UpdateDiagram();
}

// ---- values into the controls ----------------------------------------------------------------

void HistoDialog::ShowSettings() {
  // Setting values makes controls send notices of their own. While this flag is up, Respond does
  // not pass them to OnCommandId and EvScroll ignores them; otherwise values of controls not yet
  // filled would be read back into the working copy.
  filling_ = true;
  Controls &c = *c_;
  const DecodeSettings &s = work_;
  c.view->SetBits(s.displayFlags);
  c.options->SetBits(s.options);
  // Three of these boxes are shown inverted: flat offset, white balance and automatic saturation
  // are checked when their bit is clear. StoreRawOptions and OptionsChanged invert them again when
  // reading the boxes.
  CheckDlgButton(*this, kFdFlatOffset, (s.rawOptions & DsRawNoFlatPedestal) ? 0 : 1);
  CheckDlgButton(*this, kFdMonochrome, (s.rawOptions & DsRawMonochrome) ? 1 : 0);
  CheckDlgButton(*this, kFdWhiteBalance, (s.rawOptions & DsRawEqualGains) ? 0 : 1);
  CheckDlgButton(*this, kFdAutoSaturation, (s.rawOptions & DsRawFullRange) ? 0 : 1);
  CheckDlgButton(*this, kFdDarkIsRaw, (s.rawOptions & DsRawSubtractDark) ? 1 : 0);
  CheckDlgButton(*this, kFdDarkTempOn, s.darkTempCode > 0);
  CheckDlgButton(*this, kFdBiasTempOn, s.biasTempCode > 0);
  // The black level mode is stored from bit 5 upwards, so mode 2 is the value 0x40 in rawOptions.
  // BlackLevelChanged shifts by the same amount.
  c.black->Select((s.rawOptions & DsRawBlackModeMask) >> 5, false);
  // The stored pattern and the one shown can differ with the image height. The same mapping is
  // used here and in BayerChanged for the way back, so it has to be its own inverse.
  c.bayer->Select(view_.BayerPatternForImage((s.decodeMode & DsModePatternMask) >> 5), false);
  for (int i = 0; i < 3; ++i) {
    c.offsets[i]->Refresh();
    c.gains[i]->Refresh();
  }
  c.darkScale->Refresh();
  // The clamp touches the shown value alone. A displayPercent of 150 puts the slider at 99 and
  // stays 150 in the working copy until the slider is moved.
  saturation_ = static_cast<int16_t>(std::clamp(s.displayPercent, -99, 99));
  c.saturation->Refresh();
  rawOffset_ = static_cast<int32_t>(-s.zeroOffset);
  c.rawOffset->SetValue(rawOffset_);
  c.rawBias->SetValue(s.rawBlack);
  c.rawGain->SetValue(s.levelGain);
  c.hotPixel->SetValue(s.saturationLimit / 256.0);
  c.darkTemp->SetValue(std::clamp(ShownTemperature(s.darkTempCode), kLowestTemperature,
                                  kHighestTemperature));
  c.biasTemp->SetValue(std::clamp(ShownTemperature(s.biasTempCode), kLowestTemperature,
                                  kHighestTemperature));
  c.tempCoefficient->SetValue(std::max(0.1, s.tempCoefficient / 256.0));
  c.flatCutoff->SetValue(s.flatCutoff);
  // The edit starts at 1, so a stored 0 is shown as 1.
  c.edge->SetValue(std::max<uint16_t>(1, s.edgeCompression));
  // Stored as ten-thousandths: 2500 is shown as 0.25. Preview multiplies by the same factor, and
  // the largest value, 10000, fits the 16-bit field.
  c.fringe->SetValue(s.fringeSuppression / 10000.0);
  c.redBlue->SetValue(s.redBlueMinimum);
  c.noise->SetValue(s.noiseThreshold & 0xFF);
  FillPreDecodeList();
  UpdateGradationControls();
  // The flag drops before RefreshEnabling, which selects the format radio button again.
  // FormatChanged recognises a notice from that by comparing the mode with the settings, so it
  // does not start a render.
  filling_ = false;
  RefreshEnabling();
}

// Turns the sample format and the Bayer flag into one of five buttons: 0 to 2 are the plain
// formats, 3 and 4 the Bayer forms of formats 0 and 1. FormatChanged is the way back. The captions
// and the permitted buttons depend on the image as well as on the settings.
void HistoDialog::ShowFormatRadio() {
  const FormatState st = CurrentState();
  const bool mono = (work_.rawOptions & DsRawMonochrome) != 0;
  const int sample = work_.decodeMode & DsModeMask;
  // Every format is allowed for a data set the program did not make, or for a list entry of
  // a file kind that carries any format.
  const bool hasEntry = view_.ImageListActive() || view_.ShownListIndex() >= 0;
  const bool allowAll = hasEntry ? (view_.FileFormat() & 0x7F) == 7
                                 : (!view_.ShownDataSet() || !(work_.options & 0x2000));
  const bool restricted = sample == 1 && !allowAll;
  SetDlgItemText(*this, 18547,
                 restricted ? (st.rawOwn && mono ? "RGB (monochrom)" : "RGB") : "RGB, 16 Bit");
  SetDlgItemText(*this, 18550, restricted ? "Bayer-Pattern" : "Bayer-Pattern, 16 Bit");
  // One bit per button: 0x07 allows the three plain formats, 0x1F all five. In the restricted case
  // 0x12 leaves buttons 1 and 4, and 0x02 leaves button 1 alone for a monochrome raw image.
  uint32_t allowed = ComputeEnabling(work_, st).formatFirstThreeOnly ? 0x07u : 0x1Fu;
  if (restricted)
    allowed = st.rawOwn && mono ? 0x02u : 0x12u;
  int index = std::min(sample, 2);
  // A monochrome raw image counts as button 1 whatever the Bayer flag says, so this test has to
  // come before the Bayer test. That one accepts the flag in the settings or both low raw flags of
  // the view.
  if (st.rawOwn && mono)
    index = 1;
  else if ((work_.decodeMode & DsModeBayer) || (st.rawOwn && (view_.RawFlags() & 3) == 3))
    index = sample == 1 ? 4 : 3;
  c_->format->Select(index, false);
  // Bit 31: the check stays where it was put.
  c_->format->EnableButtons(allowed | 0x80000000u);
}

// Midtone uses the slider linearly, the other kinds by the logarithm. A gamma of 2.2 has the
// logarithm 0.3424 and sits at tick 342. The slider reaches from 0.1 to 10, while the edit accepts
// 0.01 to 5000; a larger value leaves the slider at its end and is kept in the edit.
void HistoDialog::ShowGamma() {
  Controls &c = *c_;
  const bool midtone = work_.gradationType == GradMidtone;
  if (midtone) {
    c.gamma->SetRange(1, kGammaSteps - 1);
    c.gamma->SetPosition(static_cast<int>(std::lround(work_.gamma * kGammaSteps)));
    c.gammaEdit->SetValueRange(work_.gamma, 0, 1);
  } else {
    c.gamma->SetRange(-kGammaSteps, kGammaSteps);
    // A gamma of 0 or less has no logarithm and is shown at the left end.
    const double g = work_.gamma > 0 ? std::log10(work_.gamma) : -1;
    c.gamma->SetPosition(static_cast<int>(std::lround(std::clamp(g, -1.0, 1.0) * kGammaSteps)));
    c.gammaEdit->SetValueRange(work_.gamma, 0.01, 5000);
  }
}

// Slider and edit work for the gamma, asinh and midtone kinds. Edge compression is switched off
// under a free curve, where OnCommandId does not render for it either.
void HistoDialog::UpdateGradationControls() {
  Controls &c = *c_;
  c.gradation->SetSelIndex(GradationKindToIndex(work_.gradationType));
  ShowGamma();
  const int k = work_.gradationType;
  const bool gammaOn = k == GradGamma || k == GradAsinh || k == GradMidtone;
  c.gamma->Enable(gammaOn);
  c.gammaEdit->Enable(gammaOn);
  c.edge->Enable(!work_.UsesFreeCurve());
}

// Rebuilds the list from decodingChoice, whose low 7 bits hold the code and whose higher bits hold
// the hot pixel count. Codes above 5 mean a block of code - 3, so 3 * 128 + 7 = 391 is a 4x4 block
// with one value in three removed, and its entry reads "4x4 Superpixel F(1/3)".
void HistoDialog::FillPreDecodeList() {
  ComboBox &box = *c_->preDecode;
  const bool mono = (work_.rawOptions & DsRawMonochrome) != 0;
  box.ClearList();
  if (mono)
    for (const char *t : kMonoDecodings)
      box.AddString(t);
  else
    for (const char *t : kColourDecodings)
      box.AddString(t);
  const int code = work_.decodingChoice & 0x7F;
  const int count = work_.decodingChoice >> 7;
  const int factor = code > 5 ? code - 3 : 2;
  char text[64];
  if (factor < 3)
    std::snprintf(text, sizeof text, "2x2%s", mono ? " Binning" : " Superpixel");
  else if (count > 1)
    std::snprintf(text, sizeof text, "%dx%d%s F(1/%d)", factor, factor,
                  mono ? " Binning" : " Superpixel", count);
  else
    std::snprintf(text, sizeof text, "%dx%d%s%s", factor, factor,
                  mono ? " Binning" : " Superpixel", count == 1 ? " F(1)" : "");
  // The appended entry shows the block size and count in force, and it is selected for factors
  // from 3 up. A 2x2 block is code 1 and selects the fixed second entry. In monochrome the codes 2
  // to 5 have no entry and are shown as no decoding.
  const int extra = box.AddString(text);
  if (factor >= 3)
    box.SetSelIndex(extra);
  else
    box.SetSelIndex(mono ? (code <= 1 ? code : 0) : std::min(code, 5));
}

// ---- enabling --------------------------------------------------------------------------------

FormatState HistoDialog::CurrentState() const {
  // Gathers what ComputeEnabling needs to know about the view. It is built afresh at each call,
  // because loading or deleting a master, or a reload, changes the answer.
  FormatState st;
  BitmapView &v = view_;
  const auto has = [&v](int kind) {
    CalibMaster &m = v.Master(kind);
    return m.HasImage() || m.IsPending();
  };
  st.fileFlags = v.FileFlags();
  st.fileKind = static_cast<int>(v.FileFormat() & 0x1F);
  st.rawOwn = v.HasOwnImage() && IsOwnRawFile(st.fileFlags);
  // Dark and flat also count when just their switch is on in the working copy. The bias counts by
  // its master alone, and the bad pixel data must be in memory, as pending is not enough for them.
  st.hasDark = has(MasterDark) || (work_.options & DsOptApplyDark);
  st.hasFlat = has(MasterFlat) || (work_.options & DsOptApplyFlat);
  st.hasBias = has(MasterBias);
  st.rawDark = v.Master(MasterDark).Has(CalibMaster::Raw);
  st.hasBadPixels = v.Master(MasterBadpixel).HasImage();
  st.hasImage = v.CurrentImageConst() != nullptr;
  st.rawImage = (v.RawFlags() & 1) != 0;
  return st;
}

// The rules live in ComputeEnabling; this method only carries them to the controls, and an id
// without a control is skipped. To be called after a change to the working copy or the masters
// that can alter the rules. It also refreshes the format buttons, the file pattern note and the
// bias box.
void HistoDialog::RefreshEnabling() {
  const FormatEnabling e = ComputeEnabling(work_, CurrentState());
  const auto enable = [this](int id, bool on) {
    if (Window *w = GetControl(id))
      w->Enable(on);
  };
  const auto show = [this](int id, bool on) {
    if (Window *w = GetControl(id))
      w->Show(on ? SW_SHOW : SW_HIDE);
  };
  show(kFdDebayer, e.debayerShown);
  show(kFdMask, e.maskShown);
  enable(kFdDebayer, e.debayerEnabled);
  c_->bayer->EnableRange(-1, e.bayerRadios);
  enable(kFdNegative, e.negativeSums);
  for (int id : {kFdDarkScale, kFdDarkScale + 1, kFdDarkTempOn, kFdDarkTemp, kFdBiasTemp,
                 kFdBiasTempOn, kFdTempCoefficient, kFdHotPixel})
    enable(id, e.darkControls);
  enable(kFdFlatCutoff, e.flatCutoff);
  for (int id : {kFdRawOffset, kFdRawGain, kFdMonochrome, kFdPreDecode})
    enable(id, e.rawOffsetGain);
  enable(kFdRawBias, e.rawBias);
  enable(kFdFlatOffset, e.rawFlatOffset);
  enable(kFdDarkIsRaw, e.darkIsRaw);
  enable(kFdAutoSaturation, e.autoSaturation);
  c_->black->EnableRange(-1, e.blackLevel);
  enable(kFdWhiteBalance, e.whiteBalance);
  enable(kFdJoint, e.joint);
  enable(kFdKeepHue, e.keepHue);
  enable(kFdBadPixels, e.badPixels);
  // The box shows whether the data is there, not what was last clicked. After a refused deletion
  // or a cancelled setup this puts the old check back.
  CheckDlgButton(*this, kFdBadPixels, CurrentState().hasBadPixels);
  ShowFormatRadio();
  ShowFilePattern();
  UpdateBiasBox();
}

void HistoDialog::ShowFilePattern() {
  const int file = view_.FileBayerPattern();
  const int chosen = (work_.decodeMode & DsModePatternMask) >> DsModePatternShift;
  // The note appears when the file names a pattern, the mosaic is kept, another pattern is chosen
  // and the mask box is hidden. FileBayerPattern returns -1 for a file without a pattern; the
  // button lookup below then finds some button, but differs is false and its caption is not used.
  const bool differs = file >= 0 && (work_.decodeMode & DsModeBayer) && chosen != file &&
                       !ComputeEnabling(work_, CurrentState()).maskShown;
  // Named by the pattern button that would follow the file.
  const Window *button = GetControl(kFdBayerGroup + 1 + view_.BayerPatternForImage(file));
  if (differs && button)
    SetDlgItemText(*this, kFdFilePattern, ("Laut Datei: " + button->GetCaption()).c_str());
  if (Window *w = GetControl(kFdFilePattern))
    w->Show(differs ? SW_SHOW : SW_HIDE);
}

// Kept apart from RefreshEnabling because temperatures and dark scale can decide whether a bias is
// of use. biasEnabled_ remembers the last state, so the control is enabled or disabled just on a
// change; the check is set each time from the master itself.
void HistoDialog::UpdateBiasBox() {
  const FormatEnabling e = ComputeEnabling(work_, CurrentState());
  if (biasEnabled_ != int(e.bias)) {
    biasEnabled_ = e.bias;
    if (Window *w = GetControl(kFdBias))
      w->Enable(e.bias);
  }
  CheckDlgButton(*this, kFdBias, CurrentState().hasBias);
}

// ---- the refresh -----------------------------------------------------------------------------

bool HistoDialog::ReloadIsUseful() const {
  // For other images a changed setting is applied by rendering, and Preview then takes that way
  // even if a reload was asked for.
  return view_.HasOwnImage() && IsOwnRawFile(view_.FileFlags());
}

// The common way from a changed setting to the picture. With immediate preview off the flags are
// collected in pending_ and just the diagram is renewed. Otherwise the collected flags join the
// new ones: switching the box on calls Preview(0), and a reload noted earlier is carried out then.
// With nothing noted, Preview(0) does nothing more.
void HistoDialog::Preview(int flags) {
  if (c_->fringe->IsModified() && c_->fringe->CheckInput(true))
    c_->fringe->Store();
  // Runs at each preview, whatever was changed, so a fringe value typed in the meantime is
  // included. An input that fails its check leaves the edit's last stored value in use.
  work_.fringeSuppression = static_cast<int16_t>(std::lround(c_->fringe->value * 10000));
  if (IsDlgButtonChecked(*this, kFdImmediate) != BST_CHECKED) {
    pending_ |= flags;
    UpdateDiagram();
    return;
  }
  flags |= pending_;
  if (flags == 0)
    return;
  if ((flags & kPreviewReload) && ReloadIsUseful()) {
    // The pointer has to be set before the reload, as the image is to be decoded with the working
    // copy and not with the view's own settings.
    view_.SetSettingsInUse(&work_);
    if (!view_.ReloadImage(false)) {
      // A failed reload keeps its flags, so the next preview tries again. The focus goes to the
      // raw gain edit, and the diagram is left as it is.
      pending_ = flags;
      if (Window *gain = GetControl(kFdRawGain))
        gain->SetFocus();
      return;
    }
    // State 2 says that the image in memory was read with preview settings. When the dialog is
    // cancelled, ShowFormatDialog reads the image again for this state; for state 1 a redraw is
    // enough.
    view_.SetPreviewState(2);
    view_.RequestRedraw(true);
    // The offset is taken from the working copy again after the reload, so the edit and rawOffset_
    // show the value now in force.
    rawOffset_ = static_cast<int32_t>(-work_.zeroOffset);
    c_->rawOffset->SetValue(rawOffset_);
    RefreshEnabling();
  } else {
    view_.UsePreviewSettings(&work_);
  }
  pending_ = 0;
  UpdateDiagram();
}

// Moves the working copy into the view's own settings, which Restore and Cancel go back to from
// then on. The preview state is cleared before Preview(0), because a reload noted in pending_ sets
// it again and that mark has to survive.
void HistoDialog::Apply() {
  if (Window *apply = GetControl(kCmdApply))
    apply->SetFocus();
  view_.OwnSettings() = work_;
  view_.SetPreviewState(0);
  view_.MarkModified();
  Preview(0);
}

// Stops at the first edit that refuses its input and puts the focus there; edits earlier in the
// list stay committed. Unmodified edits are passed over, and so is an id that belongs to no typed
// edit, since the cast then gives null.
bool HistoDialog::CommitEdits(std::initializer_list<int> ids) {
  for (int id : ids)
    if (auto *e = dynamic_cast<ValueEdit *>(GetControl(id)); e && e->IsModified())
      if (!e->Commit()) {
        e->SetFocus();
        return false;
      }
  return true;
}

bool HistoDialog::CommitAllEdits() {
  return CommitEdits({kFdRawBias, kFdRawOffset, kFdRawGain, kFdHotPixel, kFdDarkTemp, kFdBiasTemp,
                      kFdTempCoefficient, kFdFlatCutoff, kFdEdge, kFdFringe, kFdRedBlueMin,
                      kFdNoise, kFdGammaEdit});
}

// Input is checked in CmOk before the dialog ends, so Cancel also works with an invalid value in
// an edit.
bool HistoDialog::CanClose() { return true; }

// Nothing is kept if one edit refuses its input. The order matters: commit the edits, copy their
// values, apply the working copy, then end the dialog, because ShowFormatDialog takes the working
// copy once more on IDOK.
void HistoDialog::CmOk() {
  if (!CommitAllEdits())
    return;
  // The committed values of the plain edits reach the working copy before it is kept.
  Controls &c = *c_;
  work_.flatCutoff = c.flatCutoff->value;
  work_.edgeCompression = c.edge->value;
  work_.redBlueMinimum = c.redBlue->value;
  work_.noiseThreshold = c.noise->value;
  if (Window *ok = GetControl(IDOK))
    ok->SetFocus();
  Apply();
  EndDialog(IDOK);
}

// Goes back to the view's settings as last applied, which is the state at opening only if Apply
// was not used since. ShowSettings must follow, because the bound sliders do not notice that their
// fields were overwritten.
void HistoDialog::Restore() {
  work_ = view_.OwnSettings();
  ShowSettings();
  Preview(kPreviewRender);
}

void HistoDialog::CmNeutral() {
  work_.ResetDisplay();
  ShowSettings();
  Preview(kPreviewRender);
}

// Ends one thing at a time: a running drag or mouse action in the histogram is cancelled first and
// the dialog stays open. It closes as cancelled if neither was running.
void HistoDialog::CmEndAction() {
  if (histo_->CancelDrag() || histo_->CancelMouseAction(3))
    return;
  EndDialog(IDCANCEL);
}

// ---- reactions to the controls ---------------------------------------------------------------

void HistoDialog::ViewOptionsChanged(int id) {
  // Replaces the bits that have a box and keeps the rest of displayFlags. Logarithmic axes concern
  // the diagram alone, so those two boxes return without a render.
  work_.displayFlags = static_cast<uint16_t>((work_.displayFlags & ~0x441Fu) | c_->view->GetBits());
  if (id == kFdLogY || id == kFdLogX) {
    UpdateAxes();
    return;
  }
  RefreshEnabling();
  // With identity settings there is nothing for these options to act on in the picture, so just
  // the diagram is drawn again.
  if (work_.IsIdentity())
    UpdateDiagram();
  else
    Preview(kPreviewRender);
}

void HistoDialog::StoreRawOptions() {
  // Reads the raw edits and boxes into the working copy without starting a preview, so a caller
  // can compare old and new first. An edit with invalid input keeps its last stored value, which
  // is then used.
  Controls &c = *c_;
  if (c.rawOffset->IsModified() && c.rawOffset->CheckInput(true))
    c.rawOffset->Store();
  if (c.rawBias->IsModified() && c.rawBias->CheckInput(true))
    c.rawBias->Store();
  if (c.rawGain->IsModified() && c.rawGain->CheckInput(true))
    c.rawGain->Store();
  rawOffset_ = c.rawOffset->value;
  work_.zeroOffset = -double(rawOffset_);
  work_.rawBlack = c.rawBias->value;
  work_.levelGain = c.rawGain->value;
  // Clears the four bits that have a box here and builds them anew. The black level mode and the
  // flat pedestal bit share the field and are stored by other methods, so they must be preserved.
  uint16_t r = work_.rawOptions & ~(DsRawMonochrome | DsRawEqualGains | DsRawFullRange |
                                    DsRawSubtractDark);
  if (IsDlgButtonChecked(*this, kFdMonochrome) == BST_CHECKED)
    r |= DsRawMonochrome;
  if (IsDlgButtonChecked(*this, kFdWhiteBalance) != BST_CHECKED)
    r |= DsRawEqualGains;
  if (IsDlgButtonChecked(*this, kFdAutoSaturation) != BST_CHECKED)
    r |= DsRawFullRange;
  if (IsDlgButtonChecked(*this, kFdDarkIsRaw) == BST_CHECKED)
    r |= DsRawSubtractDark;
  work_.rawOptions = r;
}

void HistoDialog::RawOptionsChanged() {
  const uint16_t before = work_.rawOptions;
  StoreRawOptions();
  // The limit asked for below follows from the block: 4x4 has 16 sites in monochrome, while in
  // colour the green sites count. A count of 0 or 1 suits either case and is kept without a
  // question.
  if ((before ^ work_.rawOptions) & DsRawMonochrome) {
    // Monochrome changes how many photosites a block holds: a count above 1 is asked again.
    const int code = work_.decodingChoice & 0x7F, count = work_.decodingChoice >> 7;
    // The block size from the code: 1 gives 2, 7 gives 4. The codes 0 and 2 to 5 give 0, as they
    // have no block to pick hot pixels from.
    const int factor = code > 5 ? code - 3 : (code == 1 ? 2 : 0);
    if (factor >= 2 && count > 1)
      work_.decodingChoice = static_cast<uint16_t>(AskHotPixelCount(factor, count) * 128 + code);
    FillPreDecodeList();
  }
  Preview(kPreviewReload);
}

void HistoDialog::BlackLevelChanged() {
  const int old = (work_.rawOptions & DsRawBlackModeMask) >> 5;
  // No selection counts as mode 0, which keeps a negative number out of the shift.
  const int now = std::max(0, c_->black->Selected());
  work_.rawOptions = static_cast<uint16_t>((work_.rawOptions & ~DsRawBlackModeMask) | (now << 5));
  const bool raw = ReloadIsUseful();
  // Reduces a mode to a number that stands for its effect, so that a switch without effect causes
  // no reload. With a raw image, no bias, no dark temperature and dark scale 1.0, mode 0 gives 1 -
  // 1.0 = 0, the same as mode 1; mode 2 gives 1 and differs. The values 5 and 0.5 merely have to
  // differ from 0 and 1.
  const auto effective = [&](int mode) -> double {
    if (mode == 1)
      return 0;
    if (mode == 2 || !raw)
      return 1;
    if (CurrentState().hasBias)
      return (work_.darkTempCode > 0 && work_.darkScale != 1.0) ? 5 : 0;
    return work_.darkTempCode <= 0 ? 1 - work_.darkScale : 0.5;
  };
  if (effective(old) != effective(now))
    Preview(kPreviewReload);
}

void HistoDialog::DarkIsRawChanged() {
  // A dark in memory or stored aside; the switch alone does not count here.
  const CalibMaster &dark = view_.Master(MasterDark);
  // With a dark that is applied and present the switch changes the image, and the full path with a
  // reload is taken. Otherwise just the bit is noted for later, and the controls follow it.
  if ((work_.options & DsOptApplyDark) && (dark.HasImage() || dark.IsPending())) {
    RawOptionsChanged();
    return;
  }
  work_.rawOptions = static_cast<uint16_t>(
      IsDlgButtonChecked(*this, kFdDarkIsRaw) == BST_CHECKED ? work_.rawOptions | DsRawSubtractDark
                                                            : work_.rawOptions & ~DsRawSubtractDark);
  RefreshEnabling();
}

// Compares the values in their stored form, so an input that rounds to the same code renders
// nothing. A coefficient of 6.5 is stored as 1664. The two check boxes go into the codes as well,
// which is why they lead here too.
void HistoDialog::TemperaturesChanged() {
  Controls &c = *c_;
  for (DblEdit *e : {c.tempCoefficient, c.darkTemp, c.biasTemp})
    if (e->IsModified() && e->CheckInput(true))
      e->Store();
  const int16_t coefficient = static_cast<int16_t>(std::lround(c.tempCoefficient->value * 256));
  const int16_t dark =
      StoredTemperature(c.darkTemp->value, IsDlgButtonChecked(*this, kFdDarkTempOn) == BST_CHECKED);
  const int16_t bias =
      StoredTemperature(c.biasTemp->value, IsDlgButtonChecked(*this, kFdBiasTempOn) == BST_CHECKED);
  if (coefficient == work_.tempCoefficient && dark == work_.darkTempCode &&
      bias == work_.biasTempCode)
    return;
  work_.tempCoefficient = coefficient;
  work_.darkTempCode = dark;
  work_.biasTempCode = bias;
  // A dark subtracted from the raw data is already part of the image as read, so a new temperature
  // needs a reload. Otherwise rendering is enough. Hot pixel limit and dark scale follow the same
  // rule.
  const bool rawDark = (work_.rawOptions & DsRawSubtractDark) && CurrentState().rawDark;
  UpdateBiasBox();
  RenderOrReload(rawDark);
}

void HistoDialog::OptionsChanged(int id) {
  const uint16_t before = work_.options;
  const uint16_t rawBefore = work_.rawOptions;
  // Merges the boxes into the option bits of the same mask and leaves the others alone. The flat
  // offset box belongs to rawOptions and is checked separately, so the early return below compares
  // both fields.
  work_.options = static_cast<uint16_t>((work_.options & ~0x9AFCu) | c_->options->GetBits());
  work_.rawOptions = static_cast<uint16_t>(IsDlgButtonChecked(*this, kFdFlatOffset) == BST_CHECKED
                                               ? work_.rawOptions & ~DsRawNoFlatPedestal
                                               : work_.rawOptions | DsRawNoFlatPedestal);
  const uint16_t changed = before ^ work_.options;
  if (!changed && rawBefore == work_.rawOptions)
    return;
  // Makes sure a master exists when its switch is turned on, loading one if needed. If that fails,
  // the bit and the box are taken back and the method ends without a render. A switch turned off,
  // or not touched, passes at once.
  const auto switchOn = [&](uint16_t bit, int kind) {
    if (!(changed & bit) || !(work_.options & bit))
      return true;
    CalibMaster &m = view_.Master(kind);
    if (m.HasImage() || m.IsPending())
      return true;
    if (view_.LoadMaster(kind, nullptr, true))
      return true;
    work_.options &= static_cast<uint16_t>(~bit);
    c_->options->SetBits(work_.options);
    return false;
  };
  // The flat is dealt with first; if it cannot be had, the dark is not asked for.
  if (!switchOn(DsOptApplyFlat, MasterFlat) || !switchOn(DsOptApplyDark, MasterDark))
    return;
  if ((changed & DsOptApplyDark) && (work_.options & DsOptApplyDark)) {
    // The master may have brought its temperature.
    work_.darkTempCode = view_.OwnSettings().darkTempCode ? view_.OwnSettings().darkTempCode
                                                          : work_.darkTempCode;
    c_->darkTemp->SetValue(std::clamp(ShownTemperature(work_.darkTempCode), kLowestTemperature,
                                      kHighestTemperature));
  }
  const bool rawDark = (work_.rawOptions & DsRawSubtractDark) && CurrentState().rawDark;
  // Switching the dark follows the raw dark rule. For the remaining options, a change of the
  // pattern override is what calls for a reload.
  if (changed & DsOptApplyDark)
    RenderOrReload(rawDark);
  else
    RenderOrReload((changed & DsOptPatternOverrides) != 0);
  (void)id;
  RefreshEnabling();
}

// The list reports a choice with both CBN_SELENDOK and CBN_CLOSEUP, and NewCurve opens a dialog
// that handles messages. comboBusy_ keeps a second notice from entering while the first is still
// at work.
void HistoDialog::GradationKindChanged() {
  if (comboBusy_)
    return;
  comboBusy_ = true;
  const int kind = GradationIndexToKind(c_->gradation->GetSelIndex());
  if (kind != work_.gradationType) {
    bool take = true;
    // A free kind without points needs a curve first, with at least 1 point. If the question is
    // cancelled, the kind stays as it was and the list is set back to it.
    if (DecodeSettings::IsFreeCurveType(kind) && !work_.HasCurve() && NewCurve(1) <= 0)
      take = false;
    if (take) {
      work_.SetGradationType(kind);
      UpdateGradationControls();
      Preview(kPreviewRender);
    } else {
      c_->gradation->SetSelIndex(GradationKindToIndex(work_.gradationType));
    }
  }
  comboBusy_ = false;
}

// Splits the button into sample format and Bayer flag: button 4 becomes format 1 with the flag,
// button 2 format 2 without it.
void HistoDialog::FormatChanged() {
  const int index = c_->format->Selected();
  if (index < 0)
    return;
  const int sample = index < 3 ? index : index - 3;
  uint16_t mode = static_cast<uint16_t>((work_.decodeMode & ~(DsModeMask | DsModeBayer)) | sample);
  if (index >= 3)
    mode |= DsModeBayer;
  if (mode == work_.decodeMode)
    return; // the radio only showed the settings
  work_.decodeMode = mode;
  RefreshEnabling();
  Preview(kPreviewRender);
}

void HistoDialog::BayerChanged() {
  const int index = c_->bayer->Selected();
  if (index < 0)
    return;
  const int code = view_.BayerPatternForImage(index);
  const auto mode = static_cast<uint16_t>((work_.decodeMode & ~DsModePatternMask) |
                                          (code << DsModePatternShift));
  // The group's notice of a check the settings put there (or of a click already taken) changes
  // nothing, and must not read a raw image again.
  if (mode == work_.decodeMode)
    return;
  work_.decodeMode = mode;
  ShowFilePattern();
  // If the mosaic is kept, the pattern matters for rendering alone. If it was decoded into colours
  // while reading, another pattern means reading again; monochrome does not use the pattern.
  const bool reload = ReloadIsUseful() && !(work_.decodeMode & DsModeBayer) &&
                      !(work_.rawOptions & DsRawMonochrome);
  RenderOrReload(reload);
}

// Checking the box loads a master, clearing it asks before one is deleted. UpdateBiasBox then sets
// the box by what is really there, so a cancelled load or a refused deletion needs no handling of
// its own.
void HistoDialog::BiasBoxChanged() {
  CalibMaster &bias = view_.Master(MasterBias);
  const bool present = bias.HasImage() || bias.IsPending();
  if (IsDlgButtonChecked(*this, kFdBias) == BST_CHECKED) {
    view_.LoadMaster(MasterBias, nullptr, true);
  } else if (present) {
    if (MsgBoxEx(this, 0, "Soll das Bias-Frame aus dem Speicher entfernt werden?",
                 "Master-Bias entfernen", MB_YESNOCANCEL | MB_ICONQUESTION) == IDYES)
      view_.DeleteMaster(MasterBias);
  }
  UpdateBiasBox();
  Preview(kPreviewRender);
}

void HistoDialog::BadPixelBoxChanged() {
  if (IsDlgButtonChecked(*this, kFdBadPixels) == BST_CHECKED) {
    view_.ConfigureBadPixels();
  } else if (MsgBoxEx(this, 0, "Sollen die Badpixel- und Crop-Daten aus dem Speicher entfernt "
                               "werden?",
                      "Badpixel- und Crop-Daten entfernen", MB_YESNO | MB_ICONQUESTION) == IDYES) {
    view_.DeleteMaster(MasterBadpixel);
  }
  RefreshEnabling();
}

// Returns the count for decodingChoice. A proposal above the limit of the block is lowered to it:
// 20 becomes 16 for a 4x4 block in monochrome. Cancelling the question gives 0, which switches the
// removal off.
int HistoDialog::AskHotPixelCount(int factor, int count) {
  const bool mono = (work_.rawOptions & DsRawMonochrome) != 0;
  const int32_t most = mono ? factor * factor : GreenSitesInBlock(factor);
  int32_t n = std::min(count, most);
  if (IntInputDialog(this, mono ? "NxN Binning" : "Superpixel Bayerdekodierung",
                     "Hellste Farbwerte als Hotpixel entfernen? Je einen aus n =\nAbschalten mit "
                     "n = 0, genau einen je Farbe mit n = 1.",
                     n, 0, most)
          .RunModal() != IDOK)
    n = 0;
  return n;
}

// Entry 1 asks for the block size and then the count, the appended last entry asks for the count
// alone, and the other entries are codes themselves. The list is refilled in either outcome, so a
// cancelled question shows the old choice again.
void HistoDialog::PreDecodeChanged() {
  if (comboBusy_)
    return;
  comboBusy_ = true;
  const bool mono = (work_.rawOptions & DsRawMonochrome) != 0;
  const int index = c_->preDecode->GetSelIndex();
  const int oldCode = work_.decodingChoice & 0x7F;
  int code = oldCode, count = work_.decodingChoice >> 7;
  const int oldFactor = oldCode > 5 ? oldCode - 3 : (oldCode == 1 ? 2 : 0);
  const char *caption = mono ? "NxN Binning" : "Superpixel Bayerdekodierung";
  // Must equal the number of fixed entries that FillPreDecodeList adds before its own, 2 in
  // monochrome and 6 in colour.
  const int extra = mono ? 2 : 6;
  bool cancelled = false;
  if (index == 1) {
    int32_t factor = std::max(2, oldFactor);
    if (IntInputDialog(this, caption, "Verkleinerungsfaktor:", factor, 2, 32).RunModal() != IDOK) {
      cancelled = true;
    } else {
      count = AskHotPixelCount(factor, count);
      // The size 2 has its own code 1; from 3 on the code is the size plus 3. A block of 5 is code
      // 8 and the largest, 32, is code 35, which fits the 7 bits.
      code = factor < 2 ? 0 : factor == 2 ? 1 : factor + 3;
    }
  } else if (index == extra) {
    count = AskHotPixelCount(std::max(2, oldFactor), count);
  } else if (index >= 0) {
    code = index;
  }
  if (!cancelled && (code != oldCode || count != (work_.decodingChoice >> 7))) {
    work_.decodingChoice = static_cast<uint16_t>(count * 128 + code);
    // Only a change between decoding and no decoding moves the format button. From one decoding to
    // another the format stays.
    const bool onOff = (code == 0) != (oldCode == 0);
    if (onOff) {
      const int f = c_->format->Selected();
      if (code == 0 && !mono && f >= 0 && f < 3) {
        // Without decoding the image stays a mosaic, so the plain format becomes its Bayer form: 0
        // becomes 3, 1 becomes 4, and 2 is limited to 4. If the file flags have bit 0x10, the
        // file's own pattern is taken too. In the other direction 3 and 4 go back to 0 and 1.
        c_->format->Select(std::min(f + 3, 4), false);
        if (view_.FileFlags() & 0x10)
          work_.decodeMode = static_cast<uint16_t>((work_.decodeMode & ~DsModePatternMask) |
                                                   (view_.FileFlags() & DsModePatternMask));
      } else if (code != 0 && f >= 3) {
        c_->format->Select(f - 3, false);
      }
      // The selection was moved in the control, so the mode is derived from it here directly, with
      // the same split as in FormatChanged.
      const int now = c_->format->Selected();
      if (now >= 0)
        work_.decodeMode = static_cast<uint16_t>(
            (work_.decodeMode & ~(DsModeMask | DsModeBayer)) | (now < 3 ? now : now - 3) |
            (now >= 3 ? DsModeBayer : 0));
    }
    FillPreDecodeList();
    // Before the reload, so raw values typed but not yet committed are used for it.
    StoreRawOptions();
    Preview(kPreviewReload);
    RefreshEnabling();
  } else {
    FillPreDecodeList();
  }
  comboBusy_ = false;
}

void HistoDialog::HotPixelChanged() {
  DblEdit &e = *c_->hotPixel;
  if (e.IsModified() && e.CheckInput(true))
    e.Store();
  // Truncates to 1/256 steps: 200.5 is stored as 51328. The upper bound guards the 16-bit field.
  work_.saturationLimit = static_cast<uint16_t>(std::min(65535.0, std::trunc(e.value * 256)));
  const bool rawDark = (work_.rawOptions & DsRawSubtractDark) && CurrentState().rawDark;
  RenderOrReload(rawDark);
}

// An input equal to the present gamma changes nothing. Otherwise the slider follows the edit, and
// GammaMoved does the same the other way round.
void HistoDialog::GammaEdited() {
  DblEdit &e = *c_->gammaEdit;
  if (e.IsModified() && !e.Commit())
    return;
  if (e.value == work_.gamma)
    return;
  work_.gamma = e.value;
  ShowGamma();
  Preview(kPreviewRender);
}

void HistoDialog::GammaMoved() {
  const int p = c_->gamma->GetPosition();
  const double g = work_.gradationType == GradMidtone
                       ? double(p) / kGammaSteps
                       : std::pow(10.0, double(p) / kGammaSteps);
  // Compares ticks, not values. A typed gamma of 2.2 sits at tick 342, which by itself means about
  // 2.198; a scroll notice without movement would otherwise replace the typed value by the rounded
  // one. The bound 1e-300 keeps the logarithm away from 0.
  const int now = work_.gradationType == GradMidtone
                      ? static_cast<int>(std::lround(work_.gamma * kGammaSteps))
                      : static_cast<int>(std::lround(
                            std::log10(std::max(work_.gamma, 1e-300)) * kGammaSteps));
  if (p == now)
    return;
  work_.gamma = g;
  c_->gammaEdit->SetValue(g);
  Preview(kPreviewRender);
}

// Handles the sliders by the id of the sending control. TakePosition tells whether the value
// really changed, and without a change there is no preview.
LResult HistoDialog::EvScroll(const Message &m) {
  Window *from = Window::FromHandle(static_cast<Handle>(m.lParam));
  if (!from || filling_)
    return 0;
  const int id = from->GetId();
  Controls &c = *c_;
  if (id == kFdGamma) {
    GammaMoved();
    return 0;
  }
  if (id == kFdSaturation) {
    if (c.saturation->TakePosition()) {
      work_.displayPercent = saturation_;
      Preview(kPreviewRender);
    }
    return 0;
  }
  // The new scale is kept in any case, but has an effect on the picture just with an applied dark.
  // The bias box follows because the scale can decide whether a bias is of use.
  if (id == kFdDarkScale) {
    if (c.darkScale->TakePosition() && CurrentState().hasDark &&
        (work_.options & DsOptApplyDark)) {
      RenderOrReload((work_.rawOptions & DsRawSubtractDark) && CurrentState().rawDark);
      UpdateBiasBox();
    }
    return 0;
  }
  for (dHSlider *s : {c.offsets[0], c.offsets[1], c.offsets[2], c.gains[0], c.gains[1], c.gains[2]})
    if (s->GetId() == id && s->TakePosition())
      Preview(kPreviewRender);
  return 0;
}

// Sorts the notices of the controls to their methods. Typed edits are acted on once they report
// HEN_CHANGED, check boxes with any notice. Respond keeps the notices sent while the controls are
// being filled away from here.
void HistoDialog::OnCommandId(int id, int code) {
  Controls &c = *c_;
  const bool changed = code == HEN_CHANGED;
  // A click on a button of a group takes effect with the click. The group's own notice comes
  // later, behind whatever was queued before it; a refresh of the controls in between would put
  // the old check back and lose the click.
  if (code == BN_CLICKED) {
    // The buttons of a group carry the ids directly after the group's own: a group 100 with 4
    // buttons owns 101 to 104.
    const auto in = [id](const RadioGroup *g) {
      return id > g->GetId() && id <= g->GetId() + static_cast<int>(g->GetCount());
    };
    if (in(c.format)) {
      FormatChanged();
      return;
    }
    if (in(c.bayer)) {
      BayerChanged();
      return;
    }
    if (in(c.black)) {
      BlackLevelChanged();
      return;
    }
  }
  switch (id) {
  case kFdLogY:
  case kFdKeepHue:
  case 18505:
  case 18506:
  case 18507:
  case kFdJoint:
  case kFdLogX:
    ViewOptionsChanged(id);
    return;
  case kFdImmediate:
    Preview(0);
    return;
  case kFdRawOffset:
  case kFdRawBias:
  case kFdRawGain:
    if (changed)
      RawOptionsChanged();
    return;
  case kFdAutoSaturation:
  case kFdWhiteBalance:
  case kFdMonochrome:
    RawOptionsChanged();
    return;
  case kFdDarkIsRaw:
    DarkIsRawChanged();
    return;
  case kFdDarkTemp:
  case kFdBiasTemp:
  case kFdTempCoefficient:
    if (changed)
      TemperaturesChanged();
    return;
  case kFdDarkTempOn:
  case kFdBiasTempOn:
    TemperaturesChanged();
    return;
  case kFdBias:
    BiasBoxChanged();
    return;
  case kFdBadPixels:
    BadPixelBoxChanged();
    return;
  case kFdHotPixel:
    if (changed)
      HotPixelChanged();
    return;
  case kFdGammaEdit:
    if (changed)
      GammaEdited();
    return;
  case kFdFringe:
  case kFdNoise:
  case kFdFlatCutoff:
  case kFdRedBlueMin:
  case kFdEdge:
    // The values below are read from several edits, so the whole set has to be valid before one is
    // taken over.
    if (!changed || !CommitAllEdits())
      return;
    work_.flatCutoff = c.flatCutoff->value;
    work_.noiseThreshold = c.noise->value;
    // A minimum of 0 is not previewed; the working copy keeps its former value until CmOk takes
    // over what the edit holds.
    if (id == kFdRedBlueMin && !(c.redBlue->value > 0))
      return;
    work_.redBlueMinimum = c.redBlue->value;
    work_.edgeCompression = c.edge->value;
    // Edge compression acts on the zones outside a stretch range. With the full range or a free
    // curve the value is kept, but there is nothing new to render.
    if (id == kFdEdge && !(work_.RangeIsPartial() && !work_.UsesFreeCurve()))
      return;
    Preview(kPreviewRender);
    return;
  default:
    break;
  }
  // Covers the option boxes by their id range, which runs from the first option to the mask box.
  // The flat offset box lies apart and is named separately.
  if ((id >= kFdOptionFirst && id <= kFdMask) || id == kFdFlatOffset) {
    OptionsChanged(id);
    return;
  }
  if (id == kFdGradation && (code == CBN_SELENDOK || code == CBN_CLOSEUP))
    GradationKindChanged();
  else if (id == kFdPreDecode && code == CBN_SELENDOK)
    PreDecodeChanged();
  else if (id == kFdFormatGroup)
    FormatChanged();
  else if (id == kFdBayerGroup)
    BayerChanged();
  else if (id == kFdBlackGroup)
    BlackLevelChanged();
  else if (id >= kCmHistoNeutral && id <= kCmCopyDiagram)
    CmMenu(id);
}

// The table comes first, then the remaining commands go to OnCommandId. Cancel, Restore and Help
// are left to the base class. While filling_ is set, other commands reach the base class as well
// and change no settings.
std::optional<LResult> HistoDialog::Respond(const Message &m) {
  static const ResponseTable<HistoDialog> table{
      OnCommand(kCmdApply, &HistoDialog::Apply),
      OnCommand(IDOK, &HistoDialog::CmOk),
      OnCommand(18501, &HistoDialog::CmOk),
      OnCommand(kFdNeutral, &HistoDialog::CmNeutral),
      OnCommand(kFdEndAction, &HistoDialog::CmEndAction),
      OnMessage(kMsgHistoStretch, &HistoDialog::EvHistoStretch),
      OnMessage(kMsgHistoNeutral, &HistoDialog::EvHistoNeutral),
      OnMessage(kMsgHistoMovePoint, &HistoDialog::EvHistoMove),
      OnMessage(kMsgViewRendered, &HistoDialog::EvViewRendered),
      OnMessage(WM_CONTEXTMENU, &HistoDialog::EvContextMenu),
      OnMessage(WM_HSCROLL, &HistoDialog::EvScroll),
  };
  if (auto r = table.Find(*this, m))
    return r;
  if (m.msg == WM_COMMAND) {
    const int id = LowWord(m.wParam);
    const int code = HighWord(m.wParam);
    if (id != IDCANCEL && id != kCmdRestore && id != kCmdHelp && !filling_) {
      OnCommandId(id, code);
      return 0;
    }
  }
  return HDialog::Respond(m);
}

// ---- the histogram ---------------------------------------------------------------------------

void HistoDialog::UpdateDiagram() {
  // The display bitmap is not up to date yet, so counting it now would show the previous picture.
  // EvViewRendered calls this method again when the view is done.
  if (view_.DisplayState() > 0) {
    // The window renders first and then tells the dialog (kMsgViewRendered).
    view_.SendMessage(kMsgRegisterDialog, static_cast<WParam>(GetHandle()), 0);
    return;
  }
  c_->options->SetBits(work_.options);
  histo_->SetBusy(true);
  histo_->Clear();
  const ::Dib *dib = view_.DisplayDib();
  histograms_ = DisplayHistograms();
  if (dib) {
    const unsigned counted = CountedChannels(work_);
    // With changes pending the picture does not show the working copy, and its counts would not
    // match the settings. The histograms then stay at zero, while the gradation curve is still
    // drawn.
    if (!(pending_ && std::popcount(counted) > 0))
      CountDisplayHistograms(*dib, counted, histograms_);
    BuildDiagram();
  }
  histo_->SetBusy(false);
  histo_->Invalidate(true);
}

void HistoDialog::BuildDiagram() {
  // Builds the diagram anew from the counts: first the mean histogram, then the colour channels,
  // then the gradation or transfer curve, and last the marker of the stretch range. The order
  // fixes the curve numbers that SetPointCurve depends on.
  const unsigned counted = CountedChannels(work_);
  // The diagram refers to the set's arrays: the dialog keeps them.
  histo_->Clear();
  // The old set may go only after Clear above, because the diagram refers to its arrays until
  // then.
  histoSet_ = std::make_unique<d3DSet>();
  d3DSet &set = *histoSet_;
  const uint32_t n = 256;
  set.X.Create(ArrDouble, 1, &n);
  set.Y.Create(ArrDouble, 1, &n);
  auto *x = reinterpret_cast<double *>(set.X.Data());
  auto *y = reinterpret_cast<double *>(set.Y.Data());
  for (uint32_t i = 0; i < n; ++i) {
    x[i] = i;
    y[i] = histograms_.mean[i];
  }
  set.noZ = 1;
  std::string title = view_.GetCaption();
  if (title.size() > 256)
    title.resize(256);
  Diagram *d = histo_->PreviewDataSet(set, nullptr, title.c_str());
  if (!d)
    return;
  d->ShowLegend(0);
  // Room for the axis titles below and the gradation axes above and right.
  d->SetPosition(0.09, 0.15);
  d->SetSize(0.82, 0.74, 0);
  // Bin 0 of the colour counts is dropped for a mosaic picture before the curves are added and
  // before UpdateAxes looks for the largest count. The mean curve was filled above and keeps its
  // bin 0.
  if (EffectiveDecodeMode(work_, view_.RawFlags()) & DsModeBayer)
    histograms_.red[0] = histograms_.green[0] = histograms_.blue[0] = 0;
  // Makes a heap copy for a curve, so local vectors and the histogram arrays may change or go out
  // of scope afterwards. The copy is handed to AddCurveFromArrays and not deleted here.
  const auto newArray = [](const double *values, uint32_t count) {
    auto *a = new Arry;
    a->Create(ArrDouble, 1, &count);
    std::memcpy(a->Data(), values, count * sizeof(double));
    return a;
  };
  int curves = 1;
  const bool grey = (work_.decodeMode & DsModeMask) == 2 && !(work_.decodeMode & DsModeBayer);
  // Only the mean curve is drawn while changes are pending, when the menu asks for the total
  // alone, or for a grey picture, where the channels would show nothing more.
  if (!pending_ && !(work_.histogramOptions & 2) && !grey) {
    const double *channels[3] = {histograms_.red, histograms_.green, histograms_.blue};
    for (int k = 0; k < 3; ++k)
      if (counted & (1u << k))
        if (Curve *cv = d->AddCurveFromArrays(newArray(x, n), newArray(channels[k], n), nullptr,
                                              1, true, false)) {
          cv->color = static_cast<int16_t>(2 + k);
          ++curves;
        }
  }
  const auto gradationAxes = [&](const char *nx, const char *ny) {
    // Across from the histogram's axes: X at the top, Y at the right.
    d->AddNamedAxis(0, 1, nx, 1);
    d->AddNamedAxis(1, 1, ny, 1);
    for (int k = 0; k < 2; ++k)
      if (Axis *a = d->GetAxis(k, 1))
        a->SetRange(0, 1, 5);
  };
  std::vector<double> fx, fy;
  int pointCurve = -1;
  if (work_.UsesFreeCurve()) {
    const GradationPoints p = GradationPoints::Of(work_);
    gradationAxes("Gradation-X", "Gradation-Y");
    if (Curve *cv = d->AddCurveFromArrays(newArray(p.x.data(), p.Count()),
                                          newArray(p.y.data(), p.Count()), nullptr, 2, true,
                                          false)) {
      cv->color = 5;
      cv->symbol = 14;
      // Curves are numbered from 0, so the count before this one is its number: with mean, red,
      // green and blue present it is 4. Curves that could not be added are not counted, which
      // keeps the number right.
      pointCurve = curves;
      if (work_.gradationType == GradFreeSpline) {
        cv->pattern = -1; // points only; the spline below is the line
        std::vector<uint16_t> table(256);
        FillFreeGradation(table.data(), 8, work_.curve.X, work_.curve.Y, GradFreeSpline);
        std::vector<double> sx(200), sy(200);
        for (int i = 0; i < 200; ++i) {
          // Starts at 0.001 and not at 0, because the axis may be logarithmic. That is also the
          // lower end of the three decades shown.
          sx[i] = 0.001 + (1.0 - 0.001) * i / 199;
          // The nearest of the 256 table entries: x = 0.5 gives 127.5 and takes entry 128. The
          // table holds 16-bit values, hence the division by 65535.
          const int at = std::clamp(static_cast<int>(std::lround(sx[i] * 255)), 0, 255);
          sy[i] = table[at] / 65535.0;
        }
        if (Curve *line = d->AddCurveFromArrays(newArray(sx.data(), 200), newArray(sy.data(), 200),
                                                nullptr, 2, true, false))
          line->color = 5;
      }
    }
    fx = p.x;
    fy = p.y;
  } else if (transfer_.Update(&work_)) {
    gradationAxes("Übertragungsfunktion, X", "Übertragungsfunktion, Y");
    std::vector<double> tx(256), ty(256);
    for (int i = 0; i < 256; ++i) {
      tx[i] = i / 255.0;
      ty[i] = transfer_.Table()[i] / 65535.0;
    }
    if (Curve *cv = d->AddCurveFromArrays(newArray(tx.data(), 256), newArray(ty.data(), 256),
                                          nullptr, 2, true, false)) {
      cv->color = 5;
      NewStr name;
      if (work_.GradationText(name))
        std::snprintf(cv->legend, sizeof cv->legend, "%s", name.text ? name.text : "");
    }
  }
  // Tells the control which curve has draggable points. Without a free curve the number is -1 and
  // the point lists are empty.
  histo_->SetPointCurve(pointCurve, fx, fy);
  // Title of the X axis: the stretch range and the channels shown.
  const double width = double(work_.rangeHigh) - work_.rangeLow;
  // The range is held in 1/256 levels, and a narrower one gets more decimals. A width of 1280,
  // which is 5 levels, is shown with 2 decimals, the full range with none.
  const int digits = width < 129 ? 3 : width < 1281 ? 2 : width < 12801 ? 1 : 0;
  char axisTitle[160];
  int len = std::snprintf(axisTitle, sizeof axisTitle, "Stretch-Bereich: %.*f - %.*f", digits,
                          work_.rangeLow / 256.0, digits, work_.rangeHigh / 256.0);
  // Three option bits, red lowest. If red and blue are shown the value is 5 and the title ends in
  // "(rot,  - , blau)"; with all three there is no addition.
  const unsigned shown = (work_.options >> 2) & 7u;
  if (shown != 7u)
    std::snprintf(axisTitle + len, sizeof axisTitle - len, " (%s, %s, %s)",
                  (shown & 1) ? "rot" : " - ", (shown & 2) ? "grün" : " - ",
                  (shown & 4) ? "blau" : " - ");
  if (Axis *ax = d->GetAxis(0, 0))
    ax->SetTitle(axisTitle);
  d->AutoScaleGroup(0, 1);
  if (work_.RangeIsPartial()) {
    // The stretch marker: an invisible point whose horizontal error bar spans the range, with
    // ">" and "<" at its ends at half height. The X axis keeps 0..255 (UpdateAxes).
    const double lo = work_.rangeLow, hi = work_.rangeHigh;
    // The middle of the range in display levels: limits of 6400 and 19200 give 50. The error bar
    // below gets half the width on either side, about 24.9 levels, and the two text marks stand at
    // fractions of the full range.
    const double mx = (lo + hi) / 512, my = 66666;
    if (Curve *cv = d->AddCurveFromArrays(newArray(&mx, 1), newArray(&my, 1), nullptr, 1, true,
                                          false)) {
      cv->color = 6;
      cv->pattern = -1;
      cv->symbol = 0;
      cv->errorMode = 0;
      for (int side = 0; side < 2; ++side) {
        cv->channels[side].mode = ChannelAbsolute;
        cv->channels[side].value = 255.0 * (hi - lo) / 65535 / 2;
      }
      cv->SetText(0, lo / 65535, 0.5, "\\+\\+\\a(2)>");
      cv->SetText(1, hi / 65535, 0.5, "\\+\\+<");
      cv->SetTextAbsolute(0, true);
      cv->SetTextAbsolute(1, true);
    }
  }
  UpdateAxes();
}

// Applies the linear or logarithmic choice to the diagram as it stands, so switching an axis needs
// no recount. The types are set before the automatic scaling, and the fixed limits after it, or
// the scaling would overwrite them.
void HistoDialog::UpdateAxes() {
  Diagram *d = histo_->CurrentDiagram();
  if (!d) {
    histo_->Invalidate(true);
    return;
  }
  const bool logY = work_.displayFlags & 0x01, logX = work_.displayFlags & 0x4000;
  if (Axis *ay = d->GetAxis(1, 0))
    ay->SetType(logY ? AXIS_LOG_PLAIN : AXIS_LINEAR, 1);
  if (Axis *ax = d->GetAxis(0, 0))
    ax->SetType(logX ? AXIS_LOG_PLAIN : AXIS_LINEAR, 1);
  d->AutoScaleGroup(0, 1);
  if (Axis *ax = d->GetAxis(0, 0); ax && !logX) {
    ax->min = 0;
    ax->max = 255;
    ax->step = 50;
  }
  if (Axis *ax = d->GetAxis(0, 0); ax && logX) {
    // Logarithmic limits are exponents: 2.4066 is the logarithm of 255, and -0.05 lies just below
    // the value 1.
    ax->min = -0.05;
    ax->max = 2.4066;
    ax->step = 1;
  }
  if (Axis *ay = d->GetAxis(1, 0); ay && logY) {
    // Empty bins have no logarithm: the axis starts at one count.
    double most = 10;
    for (double v : histograms_.mean)
      most = std::max(most, v);
    for (double v : histograms_.red)
      most = std::max(most, v);
    ay->min = -0.05;
    // Rounds up to the next tenth of a decade: 4200 counts have the logarithm 3.62 and the axis
    // ends at 3.7. The starting value of 10 gives an empty histogram one full decade.
    ay->max = std::ceil(std::log10(most) * 10) / 10;
    ay->step = 1;
  }
  // The axes of a free curve follow the same switches, with 3 decades for X and 2 for Y. MovePoint
  // and the insert command convert mouse positions with these numbers. The axes of a transfer
  // function stay linear from 0 to 1.
  if (work_.UsesFreeCurve()) {
    if (Axis *gx = d->GetAxis(0, 1)) {
      gx->SetType(logX ? AXIS_LOG_PLAIN : AXIS_LINEAR, 1);
      gx->min = logX ? -3 : 0;
      gx->max = logX ? 0 : 1;
    }
    if (Axis *gy = d->GetAxis(1, 1)) {
      gy->SetType(logY ? AXIS_LOG_PLAIN : AXIS_LINEAR, 1);
      gy->min = logY ? -2 : 0;
      gy->max = logY ? 0 : 1;
    }
  }
  d->layoutDirty = true;
  histo_->Invalidate(true);
}

LResult HistoDialog::EvViewRendered(const Message &) {
  UpdateDiagram();
  return 0;
}

// ---- stretch range and curve -----------------------------------------------------------------

void HistoDialog::StretchRange(const double *range, bool absolute) {
  // With a range from the mouse the limits are taken from the band. Without one both are asked for
  // in levels from 0 to 255.9961, and cancelling either question leaves the range as it was.
  if (range) {
    StretchFromBand(work_, range[0], range[1], absolute);
  } else {
    double low = work_.rangeLow / 256.0, high = work_.rangeHigh / 256.0;
    if (DblInputDialog(this, "Histogramm-Bereich strecken",
                       "Untergrenze des Histogramm-Bereichs:\n (0 .. 255.99)", low, 0, 255.9961)
            .RunModal() != IDOK)
      return;
    // Keeps the upper limit at least 0.004 levels above the lower one, slightly more than one step
    // of 1/256, so the range is not empty. The lower bound of the second question is capped at
    // 255.9961 for a low limit at the very end.
    high = std::max(high, low + 0.004);
    if (DblInputDialog(this, "Histogramm-Bereich strecken", "Obergrenze des Histogramm-Bereichs:",
                       high, std::min(low + 0.004, 255.9961), 255.9961)
            .RunModal() != IDOK)
      return;
    SetStretchLimits(work_, low * 256, high * 256);
  }
  Preview(kPreviewRender);
  // With edge compression 1 the stretch has no visible effect, so the user is told; the range is
  // kept all the same.
  if (work_.edgeCompression == 1)
    MsgBoxEx(this, 0,
             "Achtung: Bei der Einstellung 'Randverdichtung 1' hat das Strecken eines "
             "Histogramm-Bereichs keine Wirkung, weil die Außenbereiche nicht verdichtet werden!",
             "Histogramm-Bereich strecken:", MB_OK | MB_ICONINFORMATION);
}

// lParam points to the two ends of the band and is read during the call. A null pointer leads to
// the questions, and wParam is passed on as the absolute flag.
LResult HistoDialog::EvHistoStretch(const Message &m) {
  StretchRange(reinterpret_cast<const double *>(m.lParam), m.wParam != 0);
  return 0;
}

// Neutral means straightening the points for a free curve, and dropping the stretch range
// otherwise. A double click does nothing to a free curve, so its points are not lost by accident.
void HistoDialog::NeutralCurve(bool fromDoubleClick) {
  if (work_.UsesFreeCurve()) {
    if (fromDoubleClick)
      return;
    GradationPoints p = GradationPoints::Of(work_);
    NeutralPoints(p);
    p.StoreInto(work_);
  } else {
    work_.ResetRange();
  }
  Preview(kPreviewRender);
}

LResult HistoDialog::EvHistoNeutral(const Message &m) {
  NeutralCurve(m.wParam != 0);
  return 0;
}

// Returns the number of points stored, or -1 if cancelled, in which case the working copy is
// untouched. The caller sets the gradation kind. The menu passes 0 as minimum, which allows
// deleting the curve; the gradation list passes 1, because a free kind needs a point.
int HistoDialog::NewCurve(int minimum) {
  InputInfo info;
  info.InitHelpText("Freie Gradationskurve neu anlegen",
                    "&Anzahl der Stützpunkte (1..255)\n (Gradationskurve löschen mit 0):", nullptr,
                    "&Vorgabe nach aktueller Gradations-Funktion", kInputChecked);
  int32_t n = std::max(lastCurveCount_, minimum);
  if (IntInputDialog(this, info, n, minimum, 255).RunModal() != IDOK)
    return -1;
  lastCurveCount_ = n;
  const GradationPoints p = NewCurvePoints(work_, n, (info.flags & kInputChecked) != 0);
  p.StoreInto(work_);
  return n;
}

// Also serves the start and the cancelling of a drag through two special index values. The return
// value is the index under which the control goes on dragging.
int HistoDialog::MovePoint(int index, double fx, double fy, unsigned keys) {
  if (index == kHistoDragStart) {
    // The curve is kept as it was before the drag, since each step of the movement already changes
    // the working copy. Cancelling puts it back once.
    backup_ = GradationPoints::Of(work_);
    haveBackup_ = true;
    return index;
  }
  if (index == kHistoDragCancel) {
    if (haveBackup_) {
      backup_.StoreInto(work_);
      haveBackup_ = false;
      Preview(kPreviewRender);
    }
    return index;
  }
  const bool logX = work_.displayFlags & 0x4000, logY = work_.displayFlags & 0x01;
  const double x = AxisValue(fx, logX, 3), y = AxisValue(fy, logY, 2);
  GradationPoints p = GradationPoints::Of(work_);
  const int at = ::MovePoint(p, index, x, y, keys & MK_SHIFT, keys & MK_CONTROL);
  // A refused move keeps the curve and the index, and nothing is rendered.
  if (at < 0)
    return index;
  p.StoreInto(work_);
  Preview(kPreviewRender);
  return at;
}

LResult HistoDialog::EvHistoMove(const Message &m) {
  const auto *v = reinterpret_cast<const double *>(m.lParam);
  // The detour over intptr_t keeps the sign of a negative index, as wParam itself is unsigned.
  const int index = static_cast<int>(static_cast<intptr_t>(m.wParam));
  if (!v)
    return MovePoint(index, 0, 0, 0);
  // With a pointer three doubles are expected: the two fractions of the data area and, third, the
  // mouse keys as a number. Start and end of a drag may come without one.
  return MovePoint(index, v[0], v[1], static_cast<unsigned>(v[2]));
}

// Offers stretching or editing of points, depending on whether a free curve is in use. The dialog
// is the owner of the menu, so the choice arrives as WM_COMMAND and reaches CmMenu through Respond
// and OnCommandId.
void HistoDialog::ShowCurveMenu(Point screen) {
  Menu menu;
  const bool free = work_.UsesFreeCurve();
  if (!free) {
    menu.AppendItem(0, kCmHistoNeutral, "Histogramm &neutral");
    menu.AppendItem(0, kCmStretch, "&Bereich strecken");
    histo_->AppendCopyItem(menu, true);
    menu.AppendItem(0, kCmNewCurve, "&Gradationskurve (neu) anlegen");
    menu.AppendItem(0, kCmPasteCurve, "Gradationskurve &einfügen");
  } else {
    // Deleting is greyed when the click hit no point. CmMenu asks PointAtClick again, so the
    // control has to remember the click until the command arrives.
    menu.AppendItem(histo_->PointAtClick() < 0 ? MF_GRAYED : 0, kCmDeletePoint,
                    "Stützpunkt l&öschen");
    menu.AppendItem(0, kCmInsertPoint, "&Stützpunkt einfügen");
    menu.AppendItem(0, kCmNewCurve, "&Gradationskurve neu anlegen");
    menu.AppendItem(0, kCmHistoNeutral, "Gradation &neutral");
    menu.AppendItem(0, kCmCopyCurve, "Gradationskurve &kopieren");
    menu.AppendItem(0, kCmPasteCurve, "Gradationskurve &einfügen");
    menu.AppendItem(0, kCmCurveHelp, "Hilfe: Gradationskurve &bearbeiten");
    menu.AppendItem(0, kCmCopyDiagram, "&Diagramm kopieren");
  }
  menu.AppendSeparator();
  menu.AppendItem((work_.histogramOptions & 2) ? MF_CHECKED : 0, kCmTotalOnly,
                  "Nur Gesamthistogramm &anzeigen");
  menu.AppendSeparator();
  menu.AppendItem(0, kCmDirectHelp, "Direkt&hilfe");
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, screen, *this);
}

LResult HistoDialog::EvContextMenu(const Message &m) {
  // Here wParam is the window that was clicked. Other controls keep the menu handling of the base
  // class.
  if (static_cast<Handle>(m.wParam) != histo_->GetHandle())
    return HDialog::Respond(m).value_or(0);
  ShowCurveMenu(PointOfLParam(m.lParam));
  return 0;
}

void HistoDialog::CmMenu(int id) {
  switch (id) {
  case kCmHistoNeutral:
    NeutralCurve(false);
    break;
  case kCmStretch:
    StretchRange(nullptr, true);
    break;
  case kCmTotalOnly:
    // Toggles the bit that BuildDiagram tests before it adds the colour curves.
    work_.histogramOptions ^= 2;
    Preview(kPreviewRender);
    break;
  case kCmNewCurve: {
    // At least one point switches the free curve on, 0 switches it off. If the question was
    // cancelled while a free kind is set without a curve, the kind falls back to linear, because
    // nothing could be evaluated.
    const int n = NewCurve(0);
    if (n >= 1) {
      work_.SetFreeCurveMode(1);
      Preview(kPreviewRender);
    } else if (n == 0) {
      work_.SetFreeCurveMode(0);
      Preview(kPreviewRender);
    } else if (!work_.HasCurve() && DecodeSettings::IsFreeCurveType(work_.gradationType)) {
      work_.gradationType = GradLinear;
    }
    UpdateGradationControls();
    break;
  }
  case kCmDeletePoint: {
    GradationPoints p = GradationPoints::Of(work_);
    if (p.Delete(histo_->PointAtClick())) {
      p.StoreInto(work_);
      // With its last point gone a free curve has nothing left to draw, so the gradation becomes
      // linear and the controls follow before the render.
      if (p.Count() == 0 && DecodeSettings::IsFreeCurveType(work_.gradationType)) {
        work_.gradationType = GradLinear;
        UpdateGradationControls();
      }
      Preview(kPreviewRender);
    }
    break;
  }
  case kCmInsertPoint: {
    double fx, fy;
    // A position that cannot be turned into fractions adds no point. The fractions go through the
    // same decades as in MovePoint and are limited to 0 to 1.
    if (!histo_->Fractions(histo_->ContextPosition(), fx, fy))
      break;
    const bool logX = work_.displayFlags & 0x4000, logY = work_.displayFlags & 0x01;
    GradationPoints p = GradationPoints::Of(work_);
    p.Insert(std::clamp(AxisValue(fx, logX, 3), 0.0, 1.0),
             std::clamp(AxisValue(fy, logY, 2), 0.0, 1.0));
    p.StoreInto(work_);
    Preview(kPreviewRender);
    break;
  }
  case kCmCurveHelp:
    DialogHelp(false);
    break;
  case kCmCopyDiagram:
    // Handed on to the control, which copies its own diagram.
    histo_->SendMessage(WM_COMMAND, kCmCopyElement, 0);
    break;
  case kCmCopyCurve:
    view_.CopyGradation(work_);
    break;
  case kCmPasteCurve:
    // The curve is pasted into the working copy and not into the view's settings, so Cancel still
    // undoes it. If nothing could be pasted, the picture and the controls stay as they are.
    if (view_.PasteGradation(&work_)) {
      Preview(kPreviewRender);
      UpdateGradationControls();
    }
    break;
  default:
    break;
  }
}

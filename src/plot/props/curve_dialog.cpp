/*
 * Shows and stores the properties of one curve on tabbed pages; KurvenDialog adds a list through
 * which a diagram's curves are edited in turn. Load unpacks the curve's values, where signs and
 * offsets carry extra meaning, into members and controls, and StoreAll packs them again. Load also
 * sets situation_, on which the enabling, the checks and the storing depend, so it must run first
 * for each curve. A page is checked when it is left, so Store checks just the current page and the
 * controls common to all pages. Curve and diagram may each be null.
 */
#include "plot/props/curve_dialog.h"

#include "diagram/axis/axis.h"
#include "diagram/curve.h"
#include "diagram/diagram.h"
#include "diagram/labels/label_format.h"
#include "platform/controls/list_box.h"
#include "platform/dc.h"
#include "plot/draw/diag_window.h"
#include "plot/props/contour_dialog.h"
#include "plot/props/curve_dialog_codes.h"
#include "plot/props/element_pickers.h"
#include "plot/props/extra_data_dialogs.h"
#include "plot/props/label_format_list.h"
#include "plot/props/prop_dialog.h"
#include "plot/props/res/curve_resources.h"
#include "ui/colour/color_pick_button.h"
#include "ui/controls/bit_check.h"
#include "ui/controls/radio_group.h"
#include "ui/controls/str_combo.h"
#include "ui/dialog/tab_pages.h"
#include "ui/edit/color_edit.h"
#include "ui/edit/edit_companions.h"
#include "ui/edit/typed_edit.h"
#include "ui/help/help.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace platform;

namespace {

constexpr int kPageCurve = 0, kPageSymbols = 1, kPageLabels = 2, kPageCoding = 3, kPageLights = 4,
              kPageCuts = 5;
constexpr int kExtraSourceButton = 7; // 2797: an extra data array
// Sources from 7 up address an extra array, all shown by the one button: source 9 is array 2. With
// kMaxExtraArray as the highest index, the valid ones are 7 to 12.
constexpr int kFirstExtraSource = 7;
constexpr int kMaxExtraArray = 5;
constexpr int kGridLineType = 3;
constexpr int kMaxCaptionEntry = 100;
constexpr uint32_t kEdgeInterpolationOff = 0x2; // bit 1 of the diagram's 3-D options
// These are button positions, not stored values; Load and StoreCut translate them to and from
// sectionMode.
constexpr int kCutAbsolute = 0, kCutRelative = 1, kCutIndex = 2, kCutAll = 3;

constexpr const char *kSlopeText = "Kurvenlinie &zeichnen bis Steigungen (in Grad):";
constexpr const char *kCrossLinesText = "&Querlinien ( ==== )";

// Codes 1 and 2 share a page because symbols and bars are edited together. Codes not listed start
// on the curve page.
int InitialPage(int pageCode) {
  switch (pageCode) {
  case 1:
  case 2:
    return kPageSymbols;
  case CurvePageColourCoding:
    return kPageCoding;
  default:
    return kPageCurve;
  }
}

} // namespace

// ---- CurveDialog --------------------------------------------------------------------------

CurveDialog::CurveDialog(Window *parent, Curve *curve, const char *caption, int templateId,
                         int help, Diagram *diagram, int pageCode)
    : HDialog(parent, DialogInfo{help ? help : kCurveDialogHelp,
                                 templateId ? templateId : RegisterCurveResources()}),
      curve_(curve), diagram_(diagram), caption_(caption ? caption : ""), pageCode_(pageCode),
      initialPage_(InitialPage(pageCode)) {
  // The dialog works on its own copy of the palette, which StoreAll hands to the diagram's window.
  // Without a palette the colour edit gets a null pointer.
  if (diagram_)
    if (const ColorPalette *p = diagram_->Palette()) {
      palette_ = *p;
      hasPalette_ = true;
    }
  tabs_ = new HTabControl(this, kCurveTabId, kCurvePages, kCurvePageCount);
  colour_ = new ColorEdit(this, kCurveColourId, hasPalette_ ? &palette_ : nullptr, 0);
  lineWidth_ = new U16Edit(this, kCurveLineWidthId);
  // Page 0.
  lineType_g_ = new RadioGroup(this, kCurveLineTypeGroupId, 4, true);
  slope_e_ = new S16Edit(this, kCurveSlopeId);
  transparent_ = new V16Check(this, kCurveTransparentId);
  patternOn_ = new Check16(this, kCurvePatternOnId);
  pattern_ = new S16Edit(this, kCurvePatternId);
  density_ = new S16Edit(this, kCurveDensityId);
  interp_g_ = new RadioGroup(this, kCurveInterpGroupId, 3, true);
  order_ = new S16Edit(this, kCurveOrderId);
  interpDensity_ = new U16Edit(this, kCurveInterpDensityId);
  noEdgeInterp_ = new V16Check(this, kCurveNoEdgeInterpId);
  // Page 1.
  symbolsDrawn_ = new V16Check(this, kCurveSymbolsDrawnId);
  symbolSize_ = new S16Edit(this, kCurveSymbolSizeId);
  symbol_g_ = new RadioGroup(this, kCurveSymbolGroupId, 12, true);
  symbolFill_ = new V16Check(this, kCurveSymbolFillId);
  bars_ = new V16Check(this, kCurveBarsId);
  barWidth_ = new DblEdit(this, kCurveBarWidthId);
  barBase_ = new DblEdit(this, kCurveBarBaseId);
  barDepth_ = new S16Edit(this, kCurveBarDepthId);
  // Page 2.
  interval_ = new S32ChkEdit(this, kCurveLabelIntervalId);
  labelSize_ = new S16Edit(this, kCurveLabelSizeId);
  labelColour_ = new V16Check(this, kCurveLabelColourId);
  labelAngle_e_ = new S16Edit(this, kCurveLabelAngleId);
  angleFromCurve_ = new V16Check(this, kCurveAngleFromCurveId);
  hAlign_g_ = new RadioGroup(this, kCurveHAlignGroupId, 3, false);
  // These three bits share labels_.align with the horizontal alignment, which uses the two lowest
  // bits.
  vAlign_ = new BitCheck(this, kCurveVAlignFirstId, 0xE0);
  format_ = new VComboBox(this, kCurveLabelFormatId, kPredefinedLabelFormats);
  // Page 3.
  targets_ = new BitCheck(this, kCurveTargetFirstId, 0xF);
  source_g_ = new RadioGroup(this, kCurveSourceGroupId, 8, true);
  emphasis_ = new S16Edit(this, kCurveEmphasisId);
  turns_ = new S16Edit(this, kCurveTurnsId);
  refShown_ = new V16Check(this, kCurveRefShownId);
  refFrame_ = new V16Check(this, kCurveRefFrameId);
  refLabelled_ = new V16Check(this, kCurveRefLabelledId);
  refFields_ = new S16Edit(this, kCurveRefFieldsId);
  refX_ = new DblEdit(this, kCurveRefXId);
  refY_ = new DblEdit(this, kCurveRefYId);
  refZ_ = new DblEdit(this, kCurveRefZId);
  refWidth_ = new S16Edit(this, kCurveRefWidthId);
  refHeight_ = new S16Edit(this, kCurveRefHeightId);
  // Page 4.
  lighting_ = new S16Edit(this, kCurveLightingId);
  // Lamp k has its XY angle at index 2k and its XZ angle at 2k + 1, so lamp 1 uses edits 2 and 3.
  // Load and StoreAll rely on this layout.
  for (int k = 0; k < 3; ++k) {
    lampEdits_[2 * k] = new S16Edit(this, kCurveLampXYFirstId + k);
    lampEdits_[2 * k + 1] = new S16Edit(this, kCurveLampXZFirstId + k);
    lampButtons_[k] = new ColorPickControl(this, kCurveLampColourFirstId + k, 0, 0);
  }
  ignoreOrientation_ = new V16Check(this, kCurveIgnoreOrientationId);
  // Page 5.
  cut_g_ = new RadioGroup(this, kCurveCutGroupId, 4, true);
  cutPos_e_ = new DblEdit(this, kCurveCutPosId);
  // The order fixes the meaning of each index in colours_; Load and StoreAll use the same one, so
  // all three places must change together.
  const int colourIds[6] = {kCurveUpperSideId,    kCurveLowerSideId,  kCurveLowerLinesId,
                            kCurveBorderColourId, kCurveHighColourId, kCurveLowColourId};
  for (int i = 0; i < 6; ++i)
    colourButtons_[i] = new ColorPickControl(this, colourIds[i], 0, i == 1 ? 4 : 0);
}

CurveDialog::~CurveDialog() = default;

int CurveDialog::CurrentPage() const { return tabs_->GetCurrentPage(); }

void CurveDialog::SetupWindow() {
  HDialog::SetupWindow();
  if (!caption_.empty())
    SetCaption(caption_);
  if (!diagram_) {
    // The fit window's curve: no list to choose from.
    if (auto *list = dynamic_cast<ListBox *>(GetControl(kCurveListId)))
      list->AddString(caption_);
    EnableDlgItem(*this, kCurveListId, false);
    SetDlgItemText(*this, kKeyLabelStaticId, "");
  }
  // Load ends in ShowPage, which reads the selected tab, so the start page is chosen first.
  tabs_->SetSel(initialPage_);
  Restore();
  // Posted, not called, so that the modal contour dialog opens only after the setup of this one
  // has finished.
  if (pageCode_ == CurvePageContours)
    PostMessage(WM_COMMAND, kCurveContoursId);
}

// Fills every page, not just the visible one, because StoreAll later writes them all. Without a
// curve the edits are bound to spare members, so that each still has a target.
void CurveDialog::Load() {
  Curve *c = curve_;
  situation_ = CurveSituation(c, diagram_);
  const bool surface = situation_ & CurveSurface3D;
  colour_->Bind(c ? &c->color : &noShort_, 0, 16);
  lineWidth_->Bind(c ? &c->lineWidth : &noWord_, 1, 32767);

  // Line and pattern.
  const int16_t pattern = c ? c->pattern : -1111, density = c ? c->density : 30;
  // The sign of each value is a switch and the amount is what the edit shows: pattern -1111
  // appears as 1111 with the box unticked. A stored 0 has no sign and shows the default amount.
  patternShown_ = pattern == 0 ? 1111 : static_cast<int16_t>(std::abs(pattern));
  densityShown_ = density == 0 ? 30 : static_cast<int16_t>(std::abs(density));
  pattern_->Bind(&patternShown_, 0, 32767);
  density_->Bind(&densityShown_, 0, 32767);
  patternOn_->SetChecked(pattern > 0);
  // The curve holds hundredths of a degree: 4500 shows as 45.
  slope_ = static_cast<int16_t>((c ? c->steepestSlope : 0) / 100);
  slope_e_->Bind(&slope_, 0, 90);
  // The box is the reverse of the stored opaque flag; without a curve it stays unticked.
  transparentFlag_ = c && c->opaque == 0 ? 1 : 0;
  transparent_->Bind(&transparentFlag_);
  // A surface has its own field for the line type. For other curves the sign of the density
  // decides: positive means the line is drawn.
  if (surface)
    lineType_ = static_cast<int16_t>(std::clamp<int>(c ? c->lineMode3D : 0, 0, 3));
  else
    lineType_ = density > 0 ? 1 : 0;
  shownLineType_ = lineType_;
  lineType_g_->Select(lineType_, false);
  SetDlgItemText(*this, kCurveLineTypeGroupId + 2, surface ? kCrossLinesText : kSlopeText);

  const int16_t interpolation = c ? c->interpolation : 0;
  // 0 and 1 are kinds, and from 2 up the number is the order: 5 selects button 2 with order 5. The
  // shown values are kept so that StoreAll can leave an untouched 25, shown as 20, as it is.
  shownInterpolation_ = static_cast<int16_t>(std::clamp<int>(interpolation, 0, 2));
  shownOrder_ = static_cast<int16_t>(std::clamp<int>(interpolation, 2, 20));
  interp_g_->Select(shownInterpolation_, false);
  order_->SetValueRange(shownOrder_, 2, 20);
  // These settings belong to the whole diagram, so a change made here affects its other curves as
  // well.
  if (diagram_) {
    interpDensity_->Bind(&diagram_->interpolationDensity, 2, 65535);
    noEdge_ = (diagram_->options3D & kEdgeInterpolationOff) ? 1 : 0;
    noEdgeInterp_->Bind(&noEdge_);
  }
  const int32_t colours[6] = {c ? c->upperSide : 0, c ? c->lowerSide : 0, c ? c->lowerLines : 0,
                              c ? c->border : 0,    c ? c->scaleHigh : 0, c ? c->scaleLow : 0};
  for (int i = 0; i < 6; ++i) {
    colours_[i] = static_cast<Colour>(colours[i]);
    colourButtons_[i]->Bind(&colours_[i]);
  }

  // Symbols and bars.
  const SymbolChoice symbol = SymbolChoiceOf(c ? c->symbol : 0);
  symbolsDrawn_->SetChecked(symbol.drawn);
  symbolFill_->SetChecked(symbol.filled);
  symbol_g_->Select(symbol.button, false);
  // The character field is filled only for the character button and otherwise emptied, so no
  // character of the previous curve stays visible.
  if (symbol.button == kSymbolCharButton) {
    char text[16];
    SymbolCharacterText(symbol.character, text, sizeof text);
    SetDlgItemText(*this, kCurveSymbolCharId, text);
  } else {
    SetDlgItemText(*this, kCurveSymbolCharId, "");
  }
  symbolSize_->Bind(c ? &c->symbolSize : &noShort_, 1, 10000);
  bars_->Bind(c ? &c->barsDrawn : &noShort_);
  barWidth_->Bind(c ? &c->barWidth : &noDouble_, 0.0, 1.0);
  barBase_->Bind(c ? &c->barBase : &noDouble_, DblEdit::kMin, DblEdit::kMax);
  barDepth_->Bind(c ? &c->barDepth : &noShort_, 0, 10000);

  // Data labels: a curve without its record shows the defaults.
  hadLabels_ = c && c->GetDataLabels();
  labels_ = hadLabels_ ? *c->GetDataLabels() : DefaultDataLabels();
  interval_->Bind(&labels_.interval, 1, 2147483647);
  labelSize_->Bind(&labels_.size, 1, 10000);
  labelColour_->Bind(&labels_.curveColor);
  // A negative angle means that it is taken relative to the curve: -315 shows as 45 with the box
  // ticked.
  labelAngle_ = labels_.angle < 0 ? static_cast<int16_t>(labels_.angle + 360) : labels_.angle;
  labelAngle_e_->Bind(&labelAngle_, -360, 360);
  angleFromCurve_->SetChecked(labels_.angle < 0);
  // Two bits can hold 3, but there are only three buttons, so 3 shows as the last one.
  hAlign_ = static_cast<int16_t>(std::min(labels_.align & 3, 2));
  hAlign_g_->Select(hAlign_, false);
  vAlign_->SetBits(labels_.align);
  format_->Bind(labels_.format, kLabelFormatRoom);

  // Colour coding.
  targets_->SetBits(c ? static_cast<uint32_t>(c->CodingTargets()) : 0);
  const int16_t source = c ? c->colorSource : 0;
  if (source >= kFirstExtraSource) {
    // An array number beyond the channels (a damaged file) addresses the first one.
    extraArray_ = source - kFirstExtraSource;
    if (extraArray_ > kMaxExtraArray)
      extraArray_ = 0;
    source_ = kExtraSourceButton;
  } else {
    extraArray_ = 0;
    source_ = static_cast<int16_t>(std::max<int>(source, 0));
  }
  source_g_->Select(source_, false);
  SetDlgItemText(*this, kCurveSourceGroupId + 1, surface ? "Z-Mittel&wert" : "Y-&Wert");
  emphasis_->Bind(c ? &c->emphasis : &noShort_, 0, 100);
  turns_->Bind(c ? &c->hueTurns : &noShort_, -10000, 10000);
  if (c)
    c->GetColorReference(ref_);
  else
    ref_ = DefaultColorReference();
  refFlags_[0] = (ref_.flags & RefShown) ? 1 : 0;
  refFlags_[1] = (ref_.flags & RefFrame) ? 1 : 0;
  refFlags_[2] = (ref_.flags & RefLabelled) ? 1 : 0;
  refShown_->Bind(&refFlags_[0]);
  refFrame_->Bind(&refFlags_[1]);
  refLabelled_->Bind(&refFlags_[2]);
  refX_->Bind(&ref_.x, -1000.0, 1000.0);
  // The pairing is crossed: the Y edit works on depth and the Z edit on y. Keep it when touching
  // these lines.
  refY_->Bind(&ref_.depth, -1000.0, 1000.0);
  refZ_->Bind(&ref_.y, -1000.0, 1000.0);
  refFields_->Bind(&ref_.fields, 1, 1000);
  refWidth_->Bind(&ref_.width, 0, 10000);
  refHeight_->Bind(&ref_.height, 0, 10000);

  // Lights.
  lighting_->Bind(c ? &c->lighting : &noShort_, 0, 100);
  if (diagram_) {
    // The angles are bound directly to the diagram's lamps, while the colours pass through copies
    // that StoreAll converts back.
    for (int k = 0; k < 3; ++k) {
      lampEdits_[2 * k]->Bind(&diagram_->lamps[k].angleXY, -360, 360);
      lampEdits_[2 * k + 1]->Bind(&diagram_->lamps[k].angleXZ, -360, 360);
      lampColours_[k] = static_cast<Colour>(diagram_->lamps[k].colour);
      lampButtons_[k]->Bind(&lampColours_[k]);
    }
    ignoreOrient_ = diagram_->ignoreFaceOrientation ? 1 : 0;
    ignoreOrientation_->Bind(&ignoreOrient_);
  }

  // Cuts.
  if (situation_ & CurveHasCuts) {
    // With a curve in a plane the caption names the axis on which the cut lies, and swapped curves
    // exchange X and Y.
    const char *caption = (situation_ & Curve3D) ? "Schnittposition"
                          : c && c->swap         ? "X-Position"
                                                 : "Y-Position";
    SetDlgItemText(*this, kCurveCutGroupId, caption);
  }
  // Negative modes are codes: -1 absolute, -2 relative, -3 all sections. From 0 up the mode is
  // itself the section index, so mode 4 shows index 4 as the position. Outside 3D curves an index
  // has no button and shows as absolute.
  const int32_t mode = c ? c->sectionMode : -1;
  cutPos_ = c ? c->sectionPos : 0;
  if (mode == -3)
    cutChoice_ = kCutAll;
  else if (mode == -2)
    cutChoice_ = kCutRelative;
  else if (mode >= 0 && (situation_ & Curve3D)) {
    cutChoice_ = kCutIndex;
    cutPos_ = mode;
  } else
    cutChoice_ = kCutAbsolute;
  cut_g_->Select(cutChoice_, false);
  // Reads the button just selected, so it has to follow the Select above.
  SetCutRange();
  cutPos_e_->BindVar(&cutPos_);
  ShowPage();
}

// -1 lets the tab control show the page of its selected tab. Without a diagram two pages have a
// variant of their own.
void CurveDialog::ShowPage() {
  int shown = -1;
  const int page = tabs_->GetSel();
  if (!diagram_ && page == kPageCurve)
    shown = kCurvePage0NoDiagram;
  else if (!diagram_ && page == kPageLights)
    shown = kCurvePage4NoDiagram;
  tabs_->ShowPage(shown);
  UpdateEnabling();
}

// Treats only the visible page, so it must run again after each page change (ShowPage does this)
// and after each control that others depend on.
void CurveDialog::UpdateEnabling() {
  switch (CurrentPage()) {
  case kPageCurve:
    EnableLineType();
    break;
  case kPageSymbols: {
    const int button = symbol_g_->Selected();
    // Only the first seven shapes can be filled.
    EnableDlgItem(*this, kCurveSymbolFillId, button >= 0 && button <= 6);
    EnableDlgItem(*this, kCurveSymbolCharId, button == kSymbolCharButton);
    break;
  }
  case kPageLabels:
    EnableDlgItem(*this, kCurveGetDataId, CurveIndexInDiagram() >= 0);
    break;
  case kPageCoding:
    EnableColourCoding();
    EnableDlgItem(*this, kCurveExtDataId, CurveIndexInDiagram() >= 0);
    break;
  case kPageLights: {
    // Lighting needs a grid whose faces are visible, so a transparent surface qualifies only when
    // its areas are colour coded.
    const bool areasCoded = targets_->IsBitChecked(1);
    EnableDlgItem(*this, kCurveLightingId,
                  lineType_g_->Selected() == kGridLineType &&
                      (!transparent_->IsChecked() || areasCoded));
    break;
  }
  case kPageCuts:
    EnableCuts();
    break;
  default:
    break;
  }
}

void CurveDialog::EnableLineType() {
  const bool surface = situation_ & CurveSurface3D;
  // One bit per button: a surface offers all four line types, other curves the first two. The
  // slope edit takes the place of the third button, whose text Load changes to match.
  const uint32_t offered = surface ? 0xF : 0x3;
  lineType_g_->ShowRange(2, surface);
  lineType_g_->ShowRange(3, surface);
  lineType_g_->EnableButtons(offered);
  ShowDlgItem(*this, kCurveSlopeId, !surface);
  const int kind = curve_ ? curve_->kind : 0;
  EnableDlgItem(*this, kCurveNoEdgeInterpId, surface);
  EnableDlgItem(*this, kCurveInterpDensityId, surface || kind == 2);
  EnableDlgItem(*this, kCurveTransparentId, situation_ & Curve3D);
  EnableDlgItem(*this, kCurveContoursId, surface);
  for (int id : {kCurveUpperSideId, kCurveLowerSideId, kCurveLowerLinesId})
    EnableDlgItem(*this, id, surface);
  const int type = lineType_g_->Selected();
  const bool isSurface = curve_ && curve_->IsGrid();
  // Pattern, density and interpolation concern drawn lines: a grid has them only with line types 1
  // and 2, other curves with each type.
  const bool a = type == 1 || type == 2 || !isSurface;
  // In a diagram that is not 2D, interpolation is left to curves of kind 2; in a 2D diagram or
  // without one the kind does not matter.
  const bool b = !(diagram_ && diagram_->type != Diag2D) || kind == 2;
  interp_g_->Enable(a && b);
  for (int id : {kCurvePatternOnId, kCurvePatternId, kCurveDensityId})
    EnableDlgItem(*this, id, a);
  EnableDlgItem(*this, kCurveOrderId, a && b && interp_g_->Selected() == 2);
}

void CurveDialog::EnableColourCoding() {
  const bool surface = situation_ & CurveSurface3D;
  EnableDlgItem(*this, kCurveRefYId, diagram_ && diagram_->type == Diag3D);
  // Again one bit per button: 0xBF leaves out button 6, and 0xC1 offers just 0, 6 and 7.
  source_g_->EnableButtons(surface ? 0xBF : 0xC1);
  const int source = source_g_->Selected();
  // A target is offered only if the curve draws it. Lines and areas also need a surface with the
  // grid line type and a source other than an extra array.
  uint32_t offered = 0;
  if (symbolsDrawn_->IsChecked())
    offered |= CodeSymbols;
  if (bars_->IsChecked())
    offered |= CodeBars;
  if (surface && lineType_g_->Selected() == kGridLineType && source != kExtraSourceButton)
    offered |= CodeLines | CodeAreas;
  targets_->EnableBits(offered);
}

void CurveDialog::EnableCuts() {
  const bool cuts = situation_ & CurveHasCuts;
  const bool curve3D = situation_ & Curve3D;
  ShowDlgItem(*this, kCurveCutsSwapTextId, cuts);
  ShowDlgItem(*this, kCurveCutsNoneTextId, !cuts);
  EnableDlgItem(*this, kCurveCutPosId, cuts);
  // First switches the whole group, then narrows it: the index and all-sections choices make sense
  // only for 3D curves.
  cut_g_->EnableRange(-1, cuts);
  if (cuts) {
    cut_g_->EnableRange(kCutIndex, curve3D);
    cut_g_->EnableRange(kCutAll, curve3D);
  }
  SetDlgItemText(*this, kCurveCutsAllId,
                 curve3D ? "Für alle Kurven übernehmen" : "2D-Kurven gleichmäßig verteilen");
  EnableDlgItem(*this, kCurveCutsAllId, cuts && diagram_);
}

// The same edit serves all cut choices, so its range has to follow the selected button. This must
// run after every change of the group.
void CurveDialog::SetCutRange() {
  switch (cut_g_->Selected()) {
  case kCutRelative:
    cutPos_e_->SetRange(0.0, 1.0);
    break;
  case kCutIndex: {
    const uint32_t n = curve_ ? curve_->SectionCount() : 0;
    // 20 sections allow 0 to 19. With no section count the limit is the largest value that
    // StoreCut can still turn into a 32-bit index.
    cutPos_e_->SetRange(0.0, n == 0 ? 2147483647.0 : static_cast<double>(n) - 1);
    break;
  }
  default:
    cutPos_e_->SetRange(DblEdit::kMin, DblEdit::kMax);
    break;
  }
}

// The text matters only while the character button is selected; with another shape a leftover or
// empty text is accepted. A refusal puts the focus on the field to correct.
bool CurveDialog::SymbolCharacterValid() {
  if (symbol_g_->Selected() != kSymbolCharButton)
    return true;
  if (SymbolCharacterCode(GetDlgItemText(*this, kCurveSymbolCharId).c_str()) >= 0)
    return true;
  ErrorBox(this, kSymbolCharMessage);
  if (Window *w = GetControl(kCurveSymbolCharId))
    w->SetFocus();
  return false;
}

// Returns false at the first bad input, which keeps the user on the page. Inputs that do not apply
// to the curve are skipped, so that a value which cannot be edited does not block the dialog.
bool CurveDialog::ValidatePage(int page) {
  auto check = [](std::initializer_list<ValueEdit *> edits) {
    for (ValueEdit *e : edits)
      if (!e->CheckInput(false))
        return false;
    return true;
  };
  switch (page) {
  case kPageCurve:
    if (diagram_ && !check({interpDensity_}))
      return false;
    if (!check({pattern_, density_}))
      return false;
    if (!(situation_ & CurveSurface3D) && !check({slope_e_}))
      return false;
    return interp_g_->Selected() != 2 || check({order_});
  case kPageSymbols:
    return check({symbolSize_, barWidth_, barBase_, barDepth_}) && SymbolCharacterValid();
  case kPageLabels: {
    if (!check({interval_, labelAngle_e_, labelSize_}))
      return false;
    const std::string text = GetDlgItemText(*this, kCurveLabelFormatId);
    uint32_t flags = 0;
    char message[256] = {};
    // The letters are those a label format may use; curves of kind 2 have no z value to print.
    const char *letters = curve_ && curve_->kind == 2 ? "-xXyY" : "-xXyYzZ";
    if (CheckLabelFormat(flags, message, sizeof message, text.c_str(), letters) < 0) {
      format_->ShowError(message);
      return false;
    }
    return true;
  }
  case kPageCoding:
    return check({turns_, emphasis_, refX_, refY_, refZ_, refFields_, refWidth_, refHeight_});
  case kPageLights:
    if (diagram_)
      for (S16Edit *e : lampEdits_)
        if (!e->CheckInput(false))
          return false;
    return check({lighting_});
  case kPageCuts:
    return !(situation_ & CurveHasCuts) || check({cutPos_e_});
  default:
    return true;
  }
}

// Having no curve counts as success, so a list can move on from an empty state. On a refusal
// nothing has been written.
bool CurveDialog::Store() {
  if (!curve_)
    return true;
  if (!ValidatePage(CurrentPage()) || !colour_->CheckInput(false) || !lineWidth_->CheckInput(false))
    return false;
  StoreAll();
  return true;
}

void CurveDialog::StoreAll() {
  Curve &c = *curve_;
  // Must precede the first Store, because many edits are bound directly to fields of the curve or
  // diagram.
  if (diagram_)
    diagram_->TakeUndoSnapshot();
  colour_->Store();
  lineWidth_->Store();

  // Pattern and density by their signs.
  const int16_t pattern = pattern_->value;
  // An unticked box stores 1111 as -1111, so the pattern number is still there when it is switched
  // on again.
  c.pattern = patternOn_->IsChecked() ? pattern : static_cast<int16_t>(-pattern);
  // 0 could not carry the sign that switches the line off, so 1 takes its place: line type 0 then
  // stores -1.
  int16_t density = density_->value == 0 ? 1 : density_->value;
  if (situation_ & Curve3D)
    c.opaque = transparent_->IsChecked() ? 0 : 1;
  const int lineType = lineType_g_->Selected();
  if (situation_ & CurveSurface3D) {
    // Written only on a change, so that a mode outside 0 to 3, which Load shows clamped, is not
    // altered by merely closing the dialog.
    if (lineType != shownLineType_)
      c.lineMode3D = static_cast<int16_t>(lineType);
  } else {
    c.steepestSlope = static_cast<int16_t>(slope_e_->value * 100);
    if (lineType == 0)
      density = static_cast<int16_t>(-density);
  }
  c.density = density;

  const int interpolation = interp_g_->Selected();
  // Button 2 stores the order itself: order 5 gives 5. The order is compared only while that
  // button is selected.
  if (interpolation != shownInterpolation_ || (interpolation == 2 && order_->value != shownOrder_))
    c.interpolation =
        static_cast<int16_t>(interpolation == 2 ? order_->value : std::max(interpolation, 0));
  if (diagram_) {
    interpDensity_->Store();
    if (noEdgeInterp_->IsChecked())
      diagram_->options3D |= kEdgeInterpolationOff;
    else
      diagram_->options3D &= static_cast<uint16_t>(~kEdgeInterpolationOff);
  }
  // Store only fills the copies in colours_; the assignments to the curve further down complete
  // the transfer.
  for (ColorPickControl *b : colourButtons_)
    b->Store();
  c.upperSide = static_cast<int32_t>(colours_[0]);
  c.lowerSide = static_cast<int32_t>(colours_[1]);
  c.lowerLines = static_cast<int32_t>(colours_[2]);

  // Symbol.
  SymbolChoice symbol;
  symbol.drawn = symbolsDrawn_->IsChecked();
  symbol.button = symbol_g_->Selected();
  symbol.filled = symbolFill_->IsChecked();
  symbol.character = SymbolCharacterCode(GetDlgItemText(*this, kCurveSymbolCharId).c_str());
  c.symbol = SymbolCodeOf(symbol);
  symbolSize_->Store();
  bars_->Store();
  barWidth_->Store();
  barBase_->Store();
  c.border = static_cast<int32_t>(colours_[3]);
  barDepth_->Store();

  // Data labels; a record equal to the defaults is dropped.
  format_->Store();
  // The flag keeps its stored form (the defaults hold -1) unless the box changed.
  if (labelColour_->IsChecked() != (labels_.curveColor != 0))
    labelColour_->Store();
  labelSize_->Store();
  interval_->Store();
  // The two parts do not overlap and can be added: button 2 with bit 0x40 gives 0x42. With no
  // button selected, 0 is taken.
  labels_.align = static_cast<uint16_t>(std::max(hAlign_g_->Selected(), 0) +
                                        static_cast<int>(vAlign_->GetBits()));
  // The reverse of Load: 45 with the box ticked is stored as -315, and -30 without it as 330.
  int angle = labelAngle_e_->value;
  while (angle < 0)
    angle += 360;
  if (angleFromCurve_->IsChecked())
    angle -= 360;
  labels_.angle = static_cast<int16_t>(angle);
  c.SetDataLabels(labels_);
  c.DropDefaultDataLabels();

  // Colour coding.
  const int source = source_g_->Selected();
  // Array 2 is stored as source 9; a group without a selection gives 0.
  c.colorSource = static_cast<int16_t>(
      source == kExtraSourceButton ? kFirstExtraSource + extraArray_ : std::max(source, 0));
  c.SetCodingTargets(static_cast<int32_t>(targets_->GetBits()));
  turns_->Store();
  emphasis_->Store();
  for (ValueEdit *e : {static_cast<ValueEdit *>(refX_), static_cast<ValueEdit *>(refY_),
                       static_cast<ValueEdit *>(refZ_), static_cast<ValueEdit *>(refFields_),
                       static_cast<ValueEdit *>(refWidth_), static_cast<ValueEdit *>(refHeight_)})
    e->Store();
  // The whole field is rebuilt from the three boxes, so a further flag would have to be added both
  // here and in Load.
  ref_.flags = (refShown_->IsChecked() ? RefShown : 0u) | (refFrame_->IsChecked() ? RefFrame : 0u) |
               (refLabelled_->IsChecked() ? RefLabelled : 0u);
  c.SetColorReference(ref_);
  c.scaleHigh = static_cast<int32_t>(colours_[4]);
  c.scaleLow = static_cast<int32_t>(colours_[5]);
  lighting_->Store();

  if (diagram_) {
    for (int k = 0; k < 3; ++k) {
      lampEdits_[2 * k]->Store();
      lampEdits_[2 * k + 1]->Store();
      lampButtons_[k]->Store();
      diagram_->lamps[k].colour = static_cast<int32_t>(lampColours_[k]);
    }
    diagram_->ignoreFaceOrientation = ignoreOrientation_->IsChecked() ? 1 : 0;
  }

  if (situation_ & CurveHasCuts)
    StoreCut();

  // Comes last, so that the window redraws from a completely stored curve.
  if (diagram_) {
    if (hasPalette_ && diagram_->window)
      diagram_->window->SetPalette(palette_);
    diagram_->MarkWindowChanged();
    diagram_->NotifyWindow(ChangeCurve);
  }
}

// Index and position share one edit: with the index choice the position 4 becomes mode 4. The
// edit's range starts at 0, which keeps an index apart from the negative codes. The all-sections
// and index choices leave sectionPos untouched.
void CurveDialog::StoreCut() {
  Curve &c = *curve_;
  switch (cut_g_->Selected()) {
  case kCutAbsolute:
    c.sectionMode = -1;
    c.sectionPos = cutPos_e_->value;
    break;
  case kCutRelative:
    c.sectionMode = -2;
    c.sectionPos = cutPos_e_->value;
    break;
  case kCutAll:
    c.sectionMode = -3;
    break;
  case kCutIndex:
    c.sectionMode = static_cast<int32_t>(cutPos_e_->value);
    break;
  default:
    break;
  }
}

// Works on the cut settings alone; other edits in the dialog stay pending. Outside a 2D diagram it
// spreads the curves of kind 2 evenly, and in a 2D diagram it copies this curve's cut to the
// others of its kind.
void CurveDialog::CutsForAll() {
  if (!curve_ || !diagram_ || !ValidatePage(CurrentPage()) || !cutPos_e_->CheckInput(false))
    return;
  diagram_->TakeUndoSnapshot();
  // The edited curve must hold the current input first, since the 2D branch copies from it.
  StoreCut();
  const Curve &edited = *curve_;
  if (diagram_->type != Diag2D) {
    int count = 0;
    for (Curve *c = diagram_->curves; c; c = c->next)
      count += c->kind == 2;
    // A single curve has nothing to be spread against and keeps the cut just stored.
    if (count < 2)
      return;
    int k = 0;
    for (Curve *c = diagram_->curves; c; c = c->next) {
      if (c->kind != 2)
        continue;
      c->sectionMode = -2;
      c->sectionPos = SpreadCutPosition(k++, count);
      // The controls must follow the new position, or the next store would write the old cut back
      // over it.
      if (c == curve_) {
        cut_g_->Select(kCutRelative, false);
        SetCutRange();
        cutPos_e_->ShowClean(c->sectionPos);
      }
    }
  } else {
    for (Curve *c = diagram_->curves; c; c = c->next)
      if (c != curve_ && c->kind == edited.kind) {
        c->sectionMode = edited.sectionMode;
        c->sectionPos = edited.sectionPos;
      }
  }
  diagram_->MarkWindowChanged();
  diagram_->NotifyWindow(ChangeCurve);
}

void CurveDialog::OpenContours() {
  if (!curve_ || !(situation_ & CurveSurface3D))
    return;
  if (!curve_->contour) {
    // Levels over the range of the curve's Z data, on the scale of its Z axis.
    ContourSettings record = DefaultContourSettings();
    const Axis *z = diagram_ ? diagram_->ReferenceAxis(2, curve_) : nullptr;
    curve_->ComputeContourLevels(2, record.levels, ContourSettings::kLevels,
                                 z && z->IsLog() ? 1u << 2 : 0u);
    // The record has to belong to the curve before the dialog opens, because the dialog works
    // through the curve's own pointer.
    curve_->SetContourSettings(record);
  }
  ContourDialog(this, curve_->contour.get(), diagram_).RunModal();
}

int CurveDialog::CurveIndexInDiagram() const {
  return diagram_ && curve_ ? diagram_->CurveIndex(curve_) : -1;
}

void CurveDialog::ChooseExtraSource() {
  const int index = CurveIndexInDiagram();
  if (index < 0)
    return;
  // The slot goes in as the complement of the current array, so array 2 is passed as -3. After OK
  // it is read as a plain index and held to 0 to 5.
  ExtraDataChoice choice{~extraArray_, index, ExtraChoiceCheckFit | ExtraChoicePicker};
  ExtraDataDialog dialog(this, dynamic_cast<DiagWindow *>(diagram_->window), diagram_, &choice,
                         "Datenfeld für die Farbkodierung initialisieren und auswählen");
  if (dialog.RunModal() != IDOK)
    return;
  // The curve itself is not touched yet; StoreAll combines array and button into colorSource.
  extraArray_ = std::clamp(choice.slot, 0, kMaxExtraArray);
  source_g_->Select(kExtraSourceButton, false);
  UpdateEnabling();
}

void CurveDialog::FetchLabelData() {
  const int index = CurveIndexInDiagram();
  if (index < 0)
    return;
  // Nothing is read back from choice here, in contrast to ChooseExtraSource.
  ExtraDataChoice choice{~0, index, 0};
  ExtraDataDialog(this, dynamic_cast<DiagWindow *>(diagram_->window), diagram_, &choice,
                  "Vektor- und Fehler-Datenfelder verwalten")
      .RunModal();
}

// Serves the keyboard shortcuts, which do not come through the tab's own notifications, so the
// check of the old page and the showing of the new one are done here.
bool CurveDialog::SelectPageChecked(int page) {
  if (page == CurrentPage() || !ValidatePage(CurrentPage()))
    return false;
  tabs_->SetSel(page);
  ShowPage();
  return true;
}

std::optional<LResult> CurveDialog::Respond(const Message &m) {
  if (m.msg == WM_NOTIFY && m.lParam) {
    const auto *n = reinterpret_cast<const NotifyHeader *>(m.lParam);
    if (static_cast<int>(n->idFrom) == kCurveTabId) {
      // A nonzero answer to TCN_SELCHANGING keeps the tab control on its page, so invalid input
      // cannot be left behind.
      if (n->code == TCN_SELCHANGING)
        return ValidatePage(CurrentPage()) ? 0 : 1;
      if (n->code == TCN_SELCHANGE) {
        ShowPage();
        return 0;
      }
    }
  }
  if (m.msg == WM_CTLCOLOREDIT && m.wParam &&
      colour_->ColorText(*reinterpret_cast<DeviceContext *>(m.wParam),
                         static_cast<Handle>(m.lParam)))
    return 0;
  if (m.msg == WM_COMMAND) {
    const int id = LowWord(m.wParam);
    if (tabs_->PageOfShortcut(id) >= 0) {
      SelectPageChecked(tabs_->PageOfShortcut(id));
      return 0;
    }
    switch (id) {
    case kCurveContoursId:
      OpenContours();
      return 0;
    case kCurveExtDataId:
      ChooseExtraSource();
      return 0;
    case kCurveGetDataId:
      FetchLabelData();
      return 0;
    case kCurveFormatHelpId:
      ShowHelpContext(this, 4550);
      return 0;
    case kCurveCutsAllId:
      CutsForAll();
      return 0;
    case kCurveCutGroupId:
      SetCutRange();
      return 0;
    case kCurveSymbolGroupId:
      // Picking a shape implies that symbols are wanted, so the box is ticked along with it.
      symbolsDrawn_->SetChecked(1);
      UpdateEnabling();
      return 0;
    // Each of these controls decides what others on the page may do, so the enabling is worked out
    // again.
    case kCurveLineTypeGroupId:
    case kCurveTransparentId:
    case kCurveInterpGroupId:
    case kCurveSourceGroupId:
      UpdateEnabling();
      return 0;
    default:
      break;
    }
  }
  return HDialog::Respond(m);
}

// ---- KurvenDialog -------------------------------------------------------------------------

KurvenDialog::KurvenDialog(Window *parent, Diagram *diagram, int curve, int pageCode,
                           const char *caption)
    : CurveDialog(parent, nullptr, caption, 0, 0, diagram, pageCode),
      captionStart_(caption ? caption : ""), first_(std::max(curve, 0)) {
  // The base class starts without a curve; SelectCurve supplies one from this list. A negative
  // start index has already become 0.
  list_ = new CrvXList(this, kCurveListId);
}

void KurvenDialog::SetupWindow() {
  CurveDialog::SetupWindow();
  AttachKeyList(list_, true);
  SetKeyLabels(kKeyLabelStaticId);
}

// A negative index keeps the current entry, or takes first_ while the list is still empty. Edits
// in the controls are not stored here; they are replaced by the values of the selected curve.
void KurvenDialog::SelectCurve(int index) {
  Diagram *d = EditedDiagram();
  if (!d || !Exists())
    return;
  int keep = index;
  if (keep < 0)
    keep = list_->IsFilled() && list_->GetSelIndex() >= 0 ? list_->GetValue() : first_;
  list_->Refill(d, true, keep);
  // Remembers the position that SelectionChanged compares with and that Reselect returns to.
  list_->RememberSel();
  SetKeyLabels(kKeyLabelStaticId);
  SetCurve(list_->SelectedCurve());
  Load();
  ShowCaption();
}

void KurvenDialog::SetCaptionStart(const std::string &caption) {
  captionStart_ = caption;
  if (Exists() && list_->IsFilled())
    ShowCaption();
}

void KurvenDialog::ShowCaption() {
  if (captionStart_.empty())
    return;
  const int sel = list_->GetSelIndex();
  std::string entry = sel >= 0 ? list_->GetString(sel) : "";
  if (entry.size() > kMaxCaptionEntry) {
    // The limit is in bytes, so the cut steps back over UTF-8 continuation bytes. If byte 100 is
    // the second half of an umlaut, the entry ends after 99 bytes.
    size_t cut = kMaxCaptionEntry;
    while (cut > 0 && (static_cast<unsigned char>(entry[cut]) & 0xC0) == 0x80)
      --cut;
    entry.resize(cut);
  }
  SetCaption(captionStart_ + " - " + entry);
}

void KurvenDialog::SelectionChanged() {
  // Choosing the same entry again would otherwise store the curve and add an undo step for
  // nothing.
  if (list_->GetSelIndex() == list_->position)
    return;
  // The list already shows the new entry, but curve_ is still the old one, so the edits go to the
  // right curve. If they are refused, the selection returns to that curve.
  if (!Store()) {
    list_->Reselect();
    return;
  }
  list_->RememberSel();
  SetCurve(list_->SelectedCurve());
  Load();
  ShowCaption();
}

std::optional<LResult> KurvenDialog::Respond(const Message &m) {
  if (m.msg == WM_COMMAND && LowWord(m.wParam) == kCurveListId) {
    if (HighWord(m.wParam) == LBN_SELCHANGE)
      SelectionChanged();
    // Every message of the list ends here, so the base class does not handle it a second time.
    return 0;
  }
  return CurveDialog::Respond(m);
}

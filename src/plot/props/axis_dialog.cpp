/*
 * Runs the tabbed dialog that edits the axes of one diagram: scaling, labels, and position and
 * style. BindControls loads the diagram's shared values, then LoadAxis binds the edits to the
 * fields of the axis chosen in the list; ValidatePage checks the current page and StoreControls
 * writes the edits back. Proposals, type changes and link previews work on the live axis, so a
 * backup of its scaling is taken on loading and storing and put back after a proposal or on
 * cancel. The backup therefore has to match axis_: code that deletes axes clears both before it
 * reloads.
 */
#include "plot/props/axis_dialog.h"

#include "diagram/axis/axis.h"
#include "diagram/diagram.h"
#include "diagram/labels/label_format.h"
#include "platform/prompter.h"
#include "plot/draw/diag_window.h"
#include "plot/props/axis_group_dialogs.h"
#include "plot/props/element_pickers.h"
#include "plot/props/label_format_list.h"
#include "plot/props/res/axis_resources.h"
#include "ui/colour/color_pick_button.h"
#include "ui/controls/bit_check.h"
#include "ui/controls/radio_group.h"
#include "ui/controls/str_combo.h"
#include "ui/dialog/tab_pages.h"
#include "ui/edit/edit_companions.h"
#include "ui/edit/typed_edit.h"
#include "ui/help/help.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace platform;

// Pairs of control id and help context number, closed by the {0, 0} entry. Controls that belong to
// one setting share a number, such as the lower and upper limit, so a new control can be added to
// an existing topic.
const HelpIdPair kAxisHelpTable[] = {
    // The axis list and its buttons.
    {kAxisListId, 28200},
    {kAxisDeleteId, 28201},
    {kAxisNewAxesId, 28202},
    {kAxisAssignId, 28203},
    // Scaling.
    {kAxisLinkId, 28204},
    {kAxisTypeGroupId, 28205},
    {kAxisTypeGroupId + 1, 28205},
    {kAxisTypeGroupId + 2, 28205},
    {kAxisTypeGroupId + 3, 28205},
    {kAxisTypeGroupId + 4, 28205},
    {kAxisScaleDataId, 28206},
    {kAxisLabelMinorId, 28207},
    {kAxisReversedId, 28208},
    {kAxisLineFlagsFirstId, 28209},
    {1651, 28210},
    {kAxisLowerId, 28210},
    {kAxisUpperId, 28210},
    {kAxisFactorId, 28211},
    {kAxisOffsetId, 28212},
    {1656, 28213},
    {kAxisStepId, 28213},
    {kAxisStartGapId, 28214},
    {kAxisLineFlagsFirstId + 1, 28214},
    {kAxisEndGapId, 28215},
    {kAxisLineFlagsFirstId + 2, 28215},
    {kAxisLineFlagsFirstId + 3, 28216},
    {kAxisUnlabelledId, 28217},
    {kAxisMinorId, 28218},
    {kAxisLogDivisionId, 28218},
    {1662, 28219},
    {kAxisAutoBothId, 28219},
    {kAxisAutoLimitsId, 28219},
    {kAxisExactLimitsId, 28219},
    {kAxisAutoTicksId, 28219},
    {kAxisWithErrorsId, 28220},
    // Labels.
    {kAxisTitleId, 28221},
    {kAxisCentreTitlesId, 28222},
    {kAxisMarksFirstId, 28223},
    {kAxisMarksFirstId + 1, 28223},
    {1664, 28223},
    {kAxisMarksFirstId + 4, 28224},
    {kAxisMarksFirstId + 5, 28224},
    {1684, 28224},
    {kAxisFreeFormatOnId, 28225},
    {kAxisFreeFormatId, 28225},
    {kAxisFormatHelpId, 28225},
    {kAxisDigitsId, 28226},
    {kAxisRoundingId, 28227},
    {kAxisTickOutsideId, 28228},
    {kAxisLabelGapId, 28229},
    {kAxisTitleGapId, 28230},
    {kAxisLeadingZerosId, 28231},
    {kAxisMarkSizeId, 28232},
    {kAxisMinorSizeId, 28233},
    // Position and style.
    {kAxisPos0Id, 28234},
    {kAxisPos1Id, 28234},
    {1671, 28234},
    {kAxisGrid0Id, 28235},
    {kAxisGrid1Id, 28235},
    {1672, 28235},
    {kAxisGrid0Id + 1, 28236},
    {kAxisGrid1Id + 1, 28236},
    {1673, 28236},
    {kAxisMarksFirstId + 2, 28237},
    {kAxisMarksFirstId + 3, 28237},
    {1674, 28237},
    {kAxisArrowSizeId, 28238},
    {kAxisArrowFilledId, 28239},
    {kAxisLineWidthId, 28240},
    {kAxisGridWidthId, 28241},
    {kAxisFrameColourId, 28242},
    {kAxisGridColourId, 28242},
    {kAxisLabelColourId, 28242},
    {kAxisTitleColourId, 28242},
    {0, 0},
};

namespace {

constexpr int kNoPicker = kAxisTemplateId + 99; // the template has no diagram picker
// Page indexes in tab order. SetupWindow's focus array is indexed by the same numbers, so a new or
// moved page has to be changed in both places.
constexpr int kPageScaling = 0, kPageLabels = 1, kPagePosition = 2;
constexpr int kDeleteHelp = 5523;
// Scale between the whole number in the mark size field and the diagram's tickSize: a tickSize of
// 0.2 shows as 25, and 25 * 0.008 is stored as 0.2.
constexpr double kMarkSizeUnit = 0.008;
// Half of the largest double, so that the difference of two limits within this range, at most
// about 1.797693e308, still does not overflow.
constexpr double kLimitRange = 8.988465e307;
// Smallest normal float, used as the bound that keeps the factor and the step away from 0.
constexpr double kSmallest = 1.1754943508222875e-38;
constexpr const char *kDirections[3] = {"X-Richtung", "Y-Richtung", "Z-Richtung"};

// Entry i stands for kLogDivisionCodes[i], so both arrays must keep the same order; the null
// pointer ends the list for the combo box.
const char *const kLogDivisions[] = {"automatisch",  "nur Dekaden", "1-2-5-10", "1-2-4-7-10",
                                     "1-2-3...9-10", "keine",       nullptr};
constexpr int kLogDivisionCodes[] = {-1, 0, 2, 3, 8, -2};

// An axis id is group * 3 + kind, with kind 0, 1, 2 for X, Y, Z. Id 7 is thus kind 1 and group 2,
// the Y axis of the third group.
int KindOfId(int id) { return id % 3; }
int GroupOfId(int id) { return id / 3; }

} // namespace

// An entry outside 0 to 5, such as -1 for no selection, gives -1, the code of "automatisch".
int LogDivisionCode(int entry) { return entry >= 0 && entry < 6 ? kLogDivisionCodes[entry] : -1; }

// Reverse of LogDivisionCode that also accepts codes without an entry of their own. Code 1 shows
// as "1-2-5-10" and code 5 as "1-2-3...9-10"; since StoreAxis writes the code of the entry shown,
// these become 2 and 8 when stored.
int LogDivisionEntry(int code) {
  if (code <= -2)
    return 5;
  if (code == -1)
    return 0;
  if (code == 0)
    return 1;
  if (code <= 2)
    return 2;
  if (code == 3)
    return 3;
  return 4;
}

// Only creates the controls; their values come later in BindControls. A negative axis starts at id
// 0 and the page is clamped to the existing ones. spare_ is a substitute axis for the edits to
// bind to while no axis is selected.
AchsenDialog::AchsenDialog(DiagWindow *owner, Diagram *target, int axis, int page,
                           const char *caption)
    : DiagPropDialog(owner, target, nullptr, kNoPicker, ChangeAxis | ChangeLimitsByHand,
                     DialogInfo{kAxisDialogHelp, RegisterAxisResources(), nullptr, kAxisHelpTable}),
      caption_(caption ? caption : ""), first_(std::max(axis, 0)),
      page_(std::clamp(page, 0, kAxisPageCount - 1)), spare_(new Axis) {
  tabs_ = new HTabControl(this, kAxisTabId, kAxisPages, kAxisPageCount);
  list_ = new AxisList(this, kAxisListId);
  link_ = new AxisLinkBox(this, kAxisLinkId);
  type_g_ = new RadioGroup(this, kAxisTypeGroupId, 4, true);
  scaleData_ = new V16Check(this, kAxisScaleDataId);
  labelMinor_ = new V16Check(this, kAxisLabelMinorId);
  reversed_ = new V16Check(this, kAxisReversedId);
  withErrors_ = new V16Check(this, kAxisWithErrorsId);
  // One check box per bit of the mask: 0xF covers four boxes with consecutive ids from the first,
  // and marks_ below covers six with 0x3F.
  lineFlags_c_ = new BitCheck(this, kAxisLineFlagsFirstId, 0xF);
  lower_ = new DblEdit(this, kAxisLowerId);
  upper_ = new DblEdit(this, kAxisUpperId);
  factor_ = new DblEdit(this, kAxisFactorId);
  offset_ = new DblEdit(this, kAxisOffsetId);
  step_ = new DblEdit(this, kAxisStepId);
  startGap_ = new DblEdit(this, kAxisStartGapId);
  endGap_ = new DblEdit(this, kAxisEndGapId);
  unlabelled_ = new S16Edit(this, kAxisUnlabelledId);
  minor_ = new S16Edit(this, kAxisMinorId);
  logDivision_ = new StrComboBox(this, kAxisLogDivisionId, kLogDivisions);
  // Labels.
  freeFormatOn_ = new V16Check(this, kAxisFreeFormatOnId);
  format_ = new VComboBox(this, kAxisFreeFormatId, kPredefinedLabelFormats);
  marks_ = new BitCheck(this, kAxisMarksFirstId, 0x3F);
  digits_ = new S16Edit(this, kAxisDigitsId);
  rounding_ = new S16Edit(this, kAxisRoundingId);
  tickOutside_ = new DblEdit(this, kAxisTickOutsideId);
  labelGap_ = new DblEdit(this, kAxisLabelGapId);
  titleGap_ = new DblEdit(this, kAxisTitleGapId);
  centreTitles_c_ = new V16Check(this, kAxisCentreTitlesId);
  leadingZeros_c_ = new V16Check(this, kAxisLeadingZerosId);
  markSize_e_ = new S16Edit(this, kAxisMarkSizeId);
  minorSize_e_ = new S16Edit(this, kAxisMinorSizeId);
  // Position and style.
  pos0_ = new DblEdit(this, kAxisPos0Id);
  pos1_ = new DblEdit(this, kAxisPos1Id);
  grid0_ = new DblChkEdit(this, kAxisGrid0Id);
  grid1_ = new DblChkEdit(this, kAxisGrid1Id);
  grid0_->SetInverted();
  grid1_->SetInverted();
  arrowSize_e_ = new S16Edit(this, kAxisArrowSizeId);
  arrowFilled_c_ = new V16Check(this, kAxisArrowFilledId);
  lineWidth_ = new U16Edit(this, kAxisLineWidthId);
  gridWidth_e_ = new S16Edit(this, kAxisGridWidthId);
  const int colourIds[4] = {kAxisFrameColourId, kAxisGridColourId, kAxisLabelColourId,
                            kAxisTitleColourId};
  for (int i = 0; i < 4; ++i)
    colourButtons_[i] = new ColorPickControl(this, colourIds[i], 0, 0);
}

AchsenDialog::~AchsenDialog() { delete spare_; }

int AchsenDialog::CurrentPage() const { return tabs_->GetCurrentPage(); }

void AchsenDialog::SetupWindow() {
  if (!caption_.empty())
    SetCaption(caption_);
  const int focus[kAxisPageCount] = {kAxisLowerId, kAxisTitleId, kAxisPos0Id};
  // Asks for the focus on the first edit of the page that is to open, before the base class sets
  // up the window.
  RequestFocus(focus[page_]);
  DiagPropDialog::SetupWindow();
  AttachKeyList(list_, true);
  SetKeyLabels(kKeyLabelStaticId);
}

// ---- loading ----------------------------------------------------------------------------

void AchsenDialog::BindControls() {
  // "&Wiederherstellen" and a refresh: the applied scaling of the axis comes back first.
  PutBackup(true);
  // The requested page is opened only on the first load, while the list is still empty. A later
  // refresh leaves the user on the page last chosen.
  if (!tabs_->GetSel() && page_ && !list_->IsFilled())
    tabs_->SetSel(page_);
  LoadAllAxes();
  // A refresh keeps the axis that is selected now; the first load takes the one passed to the
  // constructor.
  const int keep = list_->IsFilled() && list_->GetSelIndex() >= 0 ? list_->GetValue() : first_;
  list_->Refill(Target(), keep);
  list_->RememberSel();
  LoadAxis();
}

// Loads what belongs to the whole diagram and not to one axis. Most values go through members of
// the dialog, because the controls need other types than the diagram's fields; StoreControls
// converts them back.
void AchsenDialog::LoadAllAxes() {
  Diagram &d = *Target();
  // reserved52 carries the leading zeros switch, here and in StoreControls, so the field is in use
  // despite its name.
  leadingZeros_ = d.reserved52 ? 1 : 0;
  centreTitles_ = d.axisTitlesCentred ? 1 : 0;
  arrowFilled_ = d.axisArrowFilled ? 1 : 0;
  leadingZeros_c_->Bind(&leadingZeros_);
  centreTitles_c_->Bind(&centreTitles_);
  arrowFilled_c_->Bind(&arrowFilled_);
  // Rounds to the nearest whole unit and keeps the result in the field's range: a tickSize of
  // 0.001 gives 0.125, rounds to 0 and is raised to 1.
  markSize_ =
      static_cast<int16_t>(std::clamp(std::floor(d.tickSize / kMarkSizeUnit + 0.5), 1.0, 32767.0));
  markSize_e_->Bind(&markSize_, 1, 32767);
  minorSize_ = static_cast<int16_t>(d.minorTickSize);
  minorSize_e_->Bind(&minorSize_, 1, 32767);
  gridWidth_ = static_cast<int16_t>(d.gridPenWidth);
  gridWidth_e_->Bind(&gridWidth_, 1, 32767);
  arrowSize_ = static_cast<int16_t>(d.axisArrowSize);
  arrowSize_e_->Bind(&arrowSize_, 0, 32767);
  // Bound directly to the diagram, so lineWidth_->Store() in StoreControls changes it without a
  // further copy.
  lineWidth_->Bind(&d.framePenWidth, 1, 32767);
  const int32_t colours[4] = {d.frameColour, d.gridColour, d.labelColour, d.titleColour};
  for (int i = 0; i < 4; ++i) {
    colours_[i] = static_cast<Colour>(colours[i]);
    colourButtons_[i]->Bind(&colours_[i]);
  }
}

void AchsenDialog::LoadAxis() {
  Diagram &d = *Target();
  axisId_ = list_->GetValue();
  axis_ = axisId_ >= 0 ? d.GetAxisById(axisId_) : nullptr;
  // The links are applied before the backup is taken, so that the backup holds the scaling as it
  // stands with them and not an earlier state.
  d.ApplyAxisLinks();
  TakeBackup();
  // link holds the source's id + 1, and 0 means no link. Without a link, or when the source no
  // longer exists, the box selects the axis itself, which stands for its own scaling.
  link_->Refill(&d, axisId_,
                axis_ && axis_->link > 0 && d.GetAxisById(axis_->link - 1) ? axis_->link - 1
                                                                           : axisId_);
  link_->RememberSel();
  BindAxisControls();
  if (d.type != Diag2D && axis_) {
    // Heads the columns with the two directions the axis does not run in. For a Y axis (kind 1)
    // these are Z and then X, the same (d + 1) mod 3 and (d + 2) mod 3 order that
    // VisibleOtherDirections uses.
    const int kind = KindOfId(axisId_);
    for (int k : {0, 2}) {
      SetDlgItemText(*this, kAxisHead1Id + k, kDirections[(kind + 1) % 3]);
      SetDlgItemText(*this, kAxisHead1Id + k + 1, kDirections[(kind + 2) % 3]);
    }
  }
  ShowPage();
}

void AchsenDialog::BindAxisControls() {
  Axis &a = axis_ ? *axis_ : *spare_;
  // Arrow keys step the limits, factor and offset in the decimal digit of their difference.
  if (a.max != a.min) {
    // Relates the difference to the size of the limits. For 1000 to 1001 the quotient is 1 / 2001,
    // its logarithm about -3.3 and digit 3, which gives a step of 0.001; for 0 to 100 the quotient
    // is 1 and the step 1. Equal limits are left out above because the logarithm of 0 is not
    // finite.
    const double digit =
        -std::trunc(std::log10(std::fabs(a.max - a.min) / (std::fabs(a.max) + std::fabs(a.min))));
    for (DblEdit *e : {lower_, upper_, factor_, offset_})
      e->step = std::pow(10.0, -digit);
  }
  lower_->Bind(&a.min, -kLimitRange, kLimitRange);
  upper_->Bind(&a.max, -kLimitRange, kLimitRange);
  factor_->Bind(&a.factor, kSmallest, -kSmallest); // the excluded interval around 0
  offset_->Bind(&a.offset, DblEdit::kMin, DblEdit::kMax);
  step_->Bind(&a.step, kSmallest, 1.797693e308);
  startGap_->Bind(&a.tickStart, DblEdit::kMin, DblEdit::kMax);
  endGap_->Bind(&a.endGap, DblEdit::kMin, DblEdit::kMax);
  unlabelled_->Bind(&a.unlabelledTicks, 0, 32767);
  minor_->Bind(&a.minorCount, 0, 32767);
  // The division is not bound like the edits, as the axis holds a code and the combo an index;
  // StoreAxis translates it back.
  logDivision_->SetSelIndex(LogDivisionEntry(a.logDivision));
  // Axis types count from 1 and the four radio buttons from 0; the clamp keeps an unexpected type
  // on an existing button.
  type_ = static_cast<int16_t>(std::clamp<int>(a.type - 1, 0, 3));
  type_g_->Select(type_, false);
  scaleData_->Bind(&a.logData);
  labelMinor_->Bind(&a.labelMinor);
  reversed_->Bind(&a.reversed);
  lineFlags_c_->Bind(&a.lineFlags);
  freeFormatOn_->Bind(&a.freeFormatOn);
  format_->Bind(a.freeFormat, Axis::kFormatRoom);
  digits_->Bind(&a.minDigits, 2, 12);
  rounding_->Bind(&a.maxRoundPct, 0, 32767);
  tickOutside_->Bind(&a.tickOutside, DblEdit::kMin, DblEdit::kMax);
  labelGap_->Bind(&a.labelGap, DblEdit::kMin, DblEdit::kMax);
  titleGap_->Bind(&a.titleGap, DblEdit::kMin, DblEdit::kMax);
  marks_->Bind(&a.marks);
  pos0_->Bind(&a.pos0, DblEdit::kMin, DblEdit::kMax);
  pos1_->Bind(&a.pos1, DblEdit::kMin, DblEdit::kMax);
  grid0_->Bind(&a.grid0, 0.0, 1.0);
  grid1_->Bind(&a.grid1, 0.0, 1.0);
  SetDlgItemText(*this, kAxisTitleId, a.title);
}

// ---- the backup -------------------------------------------------------------------------

void AchsenDialog::TakeBackup() {
  // Without an axis hasBackup_ is false, which makes PutBackup do nothing.
  hasBackup_ = axis_ != nullptr;
  if (!axis_)
    return;
  const Axis &a = *axis_;
  // The values are given by position, so their order has to follow the members of Backup. A
  // scaling field added there also needs a line in PutBackup.
  backup_ =
      Backup{a.min,  a.max,        a.endGap, a.tickStart,   a.step,       a.factor,   a.offset,
             a.type, a.minorCount, a.link,   a.logDivision, a.labelMinor, a.reversed, a.logData};
}

// Writes the backed-up scaling into the axis but leaves the edits alone, so a proposal stays
// visible as input until it is stored. withType false keeps a type the user has just picked with
// the radio buttons; true restores that too and applies the links again.
void AchsenDialog::PutBackup(bool withType) {
  if (!hasBackup_ || !axis_)
    return;
  Axis &a = *axis_;
  a.min = backup_.min;
  a.max = backup_.max;
  a.endGap = backup_.endGap;
  a.tickStart = backup_.tickStart;
  a.step = backup_.step;
  a.factor = backup_.factor;
  a.offset = backup_.offset;
  a.minorCount = backup_.minorCount;
  a.link = backup_.link;
  a.logDivision = backup_.logDivision;
  a.labelMinor = backup_.labelMinor;
  a.reversed = backup_.reversed;
  a.logData = backup_.logData;
  if (withType) {
    a.type = backup_.type;
    Target()->ApplyAxisLinks();
  }
}

// ---- pages and enabling -----------------------------------------------------------------

void AchsenDialog::ShowPage() {
  // 2D diagrams have their own versions of the label and position pages; the scaling page is the
  // same for all diagram types.
  const bool flat = Target()->type == Diag2D;
  const int page = tabs_->GetSel();
  int shown = -1;
  if (flat && page == kPageLabels)
    shown = kAxisPage1In2D;
  else if (flat && page == kPagePosition)
    shown = kAxisPage2In2D;
  tabs_->ShowPage(shown);
  UpdateEnabling();
}

bool AchsenDialog::LinkedToOther() const {
  // True only for a link that points to another existing axis. As link is id + 1, a value of
  // axisId_ + 1 would mean the axis itself and does not count.
  return axis_ && axis_->link > 0 && axis_->link != axisId_ + 1 &&
         Target()->GetAxisById(axis_->link - 1);
}

// Which of an axis's two other directions, (d + 1) mod 3 and (d + 2) mod 3, can be seen (bits 0
// and 1): a top view looks along Z, so its Z direction is the one not seen.
namespace {
int VisibleOtherDirections(int diagramType, int direction) {
  if (diagramType != DiagTopView)
    return 3;
  // In a top view an X axis has the others Y and Z, so only bit 0 is set and the result is 1. A Y
  // axis has Z and X and gives 2, a Z axis has X and Y and gives 3.
  int bits = 0;
  for (int i = 0; i < 2; ++i)
    if ((direction + 1 + i) % 3 != 2)
      bits |= 1 << i;
  return bits;
}
} // namespace

void AchsenDialog::UpdateEnabling() {
  Diagram &d = *Target();
  const int kind = axisId_ >= 0 ? KindOfId(axisId_) : 0;
  const int visible = VisibleOtherDirections(d.type, kind);
  // An axis can be deleted only while another of its direction remains in some group. The Z axis
  // of a 2D diagram is the exception and may go even as the last one.
  int sameKind = 0;
  for (int g = 0; g < d.GroupCount(); ++g)
    sameKind += d.GetAxis(kind, g) != nullptr;
  EnableDlgItem(*this, kAxisDeleteId, axis_ && (sameKind > 1 || (kind == 2 && d.type == Diag2D)));
  EnableDlgItem(*this, kAxisAssignId, d.GroupCount() >= 2);

  // Taken from the radio buttons, as they show the type the dialog currently works with.
  const int type = type_g_->Selected() + 1;
  const bool log = type > AXIS_LINEAR;
  switch (CurrentPage()) {
  case kPageScaling: {
    // own follows the choice in the link box, linked the link stored in the axis; the two can
    // differ until the choice has been stored.
    const bool own = link_->GetValue() == axisId_;
    const bool linked = LinkedToOther();
    // A linked axis gets its scaling from its source, so these fields are locked. The lines
    // further down narrow some of them again by type and must therefore come after this loop.
    for (int id :
         {kAxisLowerId, kAxisUpperId, kAxisAutoTicksId, kAxisAutoBothId, kAxisAutoLimitsId,
          kAxisExactLimitsId, kAxisWithErrorsId, kAxisStepId, kAxisStartGapId, kAxisEndGapId,
          kAxisMinorId, kAxisReversedId, kAxisLogDivisionId, kAxisLabelMinorId, kAxisScaleDataId})
      EnableDlgItem(*this, id, !linked);
    // A follower can only take a type that fits its source: linear with linear, the logarithmic
    // ones with logarithmic.
    if (linked) {
      const Axis *source = d.GetAxisById(axis_->link - 1);
      type_g_->EnableRange(AXIS_LINEAR - 1, source->type == AXIS_LINEAR);
      type_g_->EnableRange(AXIS_LOG_EXP - 1, source->IsLog());
      type_g_->EnableRange(AXIS_LOG_PLAIN - 1, source->IsLog());
    }
    // Division and minor count take turns: a logarithmic axis shows the first, a linear one the
    // second.
    ShowDlgItem(*this, kAxisLogDivisionId, log);
    ShowDlgItem(*this, kAxisMinorId, !log);
    EnableDlgItem(*this, kAxisLogDivisionId, own && log);
    EnableDlgItem(*this, kAxisMinorId, own && !log);
    EnableDlgItem(*this, kAxisLabelMinorId, own && log);
    break;
  }
  case kPageLabels:
    // Bit i of visible governs the mark box at offset i and the label box at offset 4 + i, so the
    // order of these ids is fixed.
    for (int i = 0; i < 2; ++i) {
      EnableDlgItem(*this, kAxisMarksFirstId + i, visible & (1 << i));     // marks
      EnableDlgItem(*this, kAxisMarksFirstId + 4 + i, visible & (1 << i)); // labels
    }
    EnableDlgItem(*this, kAxisFreeFormatId, freeFormatOn_->IsChecked());
    SetDlgItemText(*this, kAxisDigitsLabelId,
                   type == AXIS_LOG_PLAIN ? "Labels exponent&iell ab Stellenz. >"
                                          : "M&indeststellenzahl der Labels");
    break;
  case kPagePosition:
    // Relies on the ids of the second direction following the first: the position one further, the
    // grid two further, since each grid has a check box and an edit with adjacent ids.
    for (int i = 0; i < 2; ++i)
      for (int id : {kAxisPos0Id + i, kAxisGrid0Id + 2 * i, kAxisGrid0Id + 2 * i + 1})
        EnableDlgItem(*this, id, visible & (1 << i));
    break;
  default:
    break;
  }
}

// ---- validation and storing -------------------------------------------------------------

bool AchsenDialog::LimitsInOrder() {
  // Compares the numbers held by the edits, not the axis, so both callers run CheckInput on the
  // two fields first. Equal limits are refused as well.
  if (upper_->value > lower_->value)
    return true;
  ErrorBox(this, kAxisLimitOrderMessage);
  upper_->SetFocus();
  return false;
}

// Stops at the first bad field and returns false. Disabled fields are skipped, so a linked axis is
// not held up by values it does not own.
bool AchsenDialog::ValidatePage(int page) {
  auto check = [](std::initializer_list<ValueEdit *> edits) {
    for (ValueEdit *e : edits)
      if (e->IsEnabled() && !e->CheckInput(false))
        return false;
    return true;
  };
  switch (page) {
  case kPageScaling:
    // The limits are compared only after each has passed its own check, and not at all while they
    // are locked by a link.
    return check({minor_, factor_, offset_, lower_, upper_}) &&
           (!lower_->IsEnabled() || LimitsInOrder()) &&
           check({step_, startGap_, endGap_, unlabelled_});
  case kPageLabels: {
    if (!check({tickOutside_, labelGap_, titleGap_, digits_, rounding_, markSize_e_, minorSize_e_}))
      return false;
    const std::string text = GetDlgItemText(*this, kAxisFreeFormatId);
    char message[256] = {};
    // The format is tested whether or not the free format is switched on, so a bad text also
    // blocks the page while unused.
    if (axis_ && text.size() < Axis::kFormatRoom &&
        !CheckLabelFormat(*axis_, text.c_str(), message, sizeof message)) {
      format_->ShowError(message);
      return false;
    }
    return true;
  }
  case kPagePosition:
    if (!check({pos0_, grid0_}))
      return false;
    // Only diagrams other than 2D have a second position and grid, and StoreAxis makes the same
    // distinction.
    if (Target()->type != Diag2D && !check({pos1_, grid1_}))
      return false;
    return check({arrowSize_e_, lineWidth_, gridWidth_e_});
  default:
    return true;
  }
}

// The current page is enough, because a page has to pass ValidatePage before the user can leave it
// by tab or shortcut.
bool AchsenDialog::CheckInputs() { return ValidatePage(CurrentPage()); }

void AchsenDialog::StoreAxis() {
  if (!axis_)
    return;
  Axis &a = *axis_;
  // With a logarithmic type the minor count field is hidden, so its number is not written to the
  // axis.
  if (!(type_g_->Selected() + 1 > AXIS_LINEAR))
    minor_->Store();
  factor_->Store();
  offset_->Store();
  // A negative index means nothing is selected; the axis then keeps its division.
  if (const int entry = logDivision_->GetSelIndex(); entry >= 0)
    a.logDivision = static_cast<int16_t>(LogDivisionCode(entry));
  labelMinor_->Store();
  for (ValueEdit *e : {static_cast<ValueEdit *>(lower_), static_cast<ValueEdit *>(upper_),
                       static_cast<ValueEdit *>(step_), static_cast<ValueEdit *>(startGap_),
                       static_cast<ValueEdit *>(endGap_), static_cast<ValueEdit *>(unlabelled_)})
    e->Store();
  // Compares with the backup, which still holds the scaling last applied. Proposals were put back
  // after they were shown, so typed and proposed limits are both noticed here.
  if (hasBackup_ && (a.min != backup_.min || a.max != backup_.max))
    a.rangeOpen = false;
  const int source = link_->GetValue();
  // Back to the stored form: 0 for the axis itself or no selection, otherwise the source's id + 1.
  // Choosing id 3 stores 4.
  a.link = static_cast<int16_t>(source < 0 || source == axisId_ ? 0 : source + 1);
  reversed_->Store();
  scaleData_->Store();
  lineFlags_c_->Store();
  // From here on the new scaling is what a cancel returns to. It has to follow the last scaling
  // field; the label and position fields below are not part of the backup.
  TakeBackup();
  freeFormatOn_->Store();
  format_->Store();
  for (ValueEdit *e : {static_cast<ValueEdit *>(labelGap_), static_cast<ValueEdit *>(titleGap_),
                       static_cast<ValueEdit *>(tickOutside_), static_cast<ValueEdit *>(digits_),
                       static_cast<ValueEdit *>(rounding_), static_cast<ValueEdit *>(pos0_),
                       static_cast<ValueEdit *>(grid0_)})
    e->Store();
  if (Target()->type != Diag2D) {
    pos1_->Store();
    grid1_->Store();
  }
  marks_->Store();
  // The title is cut at a character boundary to fit its field.
  std::string title = GetDlgItemText(*this, kAxisTitleId);
  // Leaves one byte for the closing zero. In UTF-8 the bytes 10xxxxxx continue a character: if the
  // cut falls on the second byte of an "ö", n steps back once and the whole letter is dropped. A
  // title that fits is not shortened.
  size_t n = std::min(title.size(), static_cast<size_t>(Axis::kTitleRoom - 1));
  while (n > 0 && n < title.size() && (static_cast<unsigned char>(title[n]) & 0xC0) == 0x80)
    --n;
  std::memcpy(a.title, title.data(), n);
  a.title[n] = 0;
  Target()->layoutDirty = true;
}

// Writes the axis first and then the values shared by the whole diagram, reversing the conversions
// of LoadAllAxes.
void AchsenDialog::StoreControls() {
  StoreAxis();
  Diagram &d = *Target();
  d.reserved52 = leadingZeros_c_->IsChecked() ? 1 : 0;
  d.axisTitlesCentred = centreTitles_c_->IsChecked() ? 1 : 0;
  d.axisArrowFilled = arrowFilled_c_->IsChecked() ? 1 : 0;
  lineWidth_->Store();
  d.tickSize = markSize_e_->value * kMarkSizeUnit;
  d.minorTickSize = static_cast<uint16_t>(minorSize_e_->value);
  d.gridPenWidth = static_cast<uint16_t>(gridWidth_e_->value);
  d.axisArrowSize = static_cast<uint16_t>(arrowSize_e_->value);
  // The buttons are bound to colours_, so they must store before the four values are copied to the
  // diagram.
  for (ColorPickControl *b : colourButtons_)
    b->Store();
  d.frameColour = static_cast<int32_t>(colours_[0]);
  d.gridColour = static_cast<int32_t>(colours_[1]);
  d.labelColour = static_cast<int32_t>(colours_[2]);
  d.titleColour = static_cast<int32_t>(colours_[3]);
}

// ---- commands ---------------------------------------------------------------------------

void AchsenDialog::SelectAxis(int id) {
  // A negative id, or that of the axis already shown, only reloads it. For another axis the
  // current input is stored first, and if that is refused the selection stays as it is.
  if (!Exists() || !Target())
    return;
  if (id >= 0 && id != axisId_) {
    if (!StoreToTarget())
      return;
    list_->SelectValue(id);
  }
  list_->RememberSel();
  LoadAxis();
}

void AchsenDialog::AxisChanged() {
  // position is the entry remembered at the last successful change. It filters out messages
  // without a real change, and Reselect returns to it when the input cannot be stored.
  if (list_->GetSelIndex() == list_->position)
    return;
  if (!StoreToTarget()) {
    list_->Reselect();
    return;
  }
  list_->RememberSel();
  LoadAxis();
}

// Changes the live axis at once and binds the edits again, since SetType can alter more than the
// type. The backup keeps the old state, so a cancel undoes it.
void AchsenDialog::TypeChanged() {
  const int selected = type_g_->Selected();
  if (!axis_ || selected < 0 || selected + 1 == axis_->type)
    return;
  axis_->SetType(selected + 1, -1);
  BindAxisControls();
  UpdateEnabling();
}

// Shows the scaling of the chosen source without applying it. The source's values are copied into
// the axis, read into the edits by BindAxisControls, and then replaced by the backup; StoreAxis
// later takes the link from the box.
void AchsenDialog::PreviewLink() {
  if (!axis_)
    return;
  const int source = link_->GetValue();
  if (source < 0)
    return;
  Axis *from = source == axisId_ ? nullptr : Target()->GetAxisById(source);
  axis_->link = static_cast<int16_t>(from ? source + 1 : 0);
  if (from)
    axis_->CopyScaling(*from);
  BindAxisControls();
  PutBackup(true);
  UpdateEnabling();
}

void AchsenDialog::AutoLimits(bool rounded) {
  if (!axis_)
    return;
  // The fit reads minor count, factor and offset from the axis, so they are checked and stored
  // before it runs.
  for (ValueEdit *e : {static_cast<ValueEdit *>(minor_), static_cast<ValueEdit *>(factor_),
                       static_cast<ValueEdit *>(offset_)})
    if (e->IsEnabled() && !e->CheckInput(false))
      return;
  minor_->Store();
  factor_->Store();
  offset_->Store();
  if (const char *error =
          Target()->FitAxisToCurves(axisId_, rounded ? 1 : 0, withErrors_->IsChecked() ? 1 : 0)) {
    ErrorBox(this, error);
    PutBackup(false);
    return;
  }
  // Only the edits receive the result. PutBackup then returns the axis to its applied scaling, and
  // the limits reach it when the dialog is stored.
  lower_->ShowValue(axis_->min);
  upper_->ShowValue(axis_->max);
  if (rounded && axis_->IsLog())
    labelMinor_->SetChecked(axis_->labelMinor);
  PutBackup(false);
}

// Takes the limits from the edits and not from the axis. That lets it follow AutoLimits, which
// leaves its proposal only in the edits.
void AchsenDialog::AutoTicks() {
  if (!axis_ || !lower_->CheckInput(false) || !upper_->CheckInput(false) || !LimitsInOrder())
    return;
  minor_->Store();
  factor_->Store();
  offset_->Store();
  lower_->Store();
  upper_->Store();
  axis_->AutoTicks();
  step_->ShowValue(axis_->step);
  startGap_->ShowValue(axis_->tickStart);
  endGap_->ShowValue(0.0);
  if (axis_->IsLog())
    labelMinor_->SetChecked(axis_->labelMinor);
  PutBackup(false);
}

void AchsenDialog::DeleteCurrentAxis() {
  if (!axis_)
    return;
  char text[80];
  // Group numbers are shown from 1: id 7 asks for the "Y-Achse der 3. Gruppe".
  std::snprintf(text, sizeof text, "%c-Achse der %d. Gruppe löschen?", "XYZ"[KindOfId(axisId_)],
                GroupOfId(axisId_) + 1);
  if (MsgBoxEx(this, kDeleteHelp, text, GetCaption().c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  Diagram &d = *Target();
  const int id = axisId_;
  // Cleared before the deletion so that neither axis_ nor a later PutBackup can reach the deleted
  // axis; LoadAxis sets both again.
  axis_ = nullptr;
  hasBackup_ = false;
  // Followers of the deleted axis return to their own scaling.
  for (int g = 0; g < d.GroupCount(); ++g)
    for (int k = 0; k < 3; ++k)
      if (Axis *a = d.GetAxis(k, g); a && a->link == id + 1)
        a->link = 0;
  d.DeleteAxis(id);
  if (Owner())
    Owner()->NotifyChanged(ChangeAxesCreated);
  list_->Refill(&d, id);
  list_->RememberSel();
  LoadAxis();
}

void AchsenDialog::RunAxisGroupDialog(bool assign) {
  // The group dialogs work on the diagram itself, so pending input is stored first; if that fails,
  // they do not open.
  if (!StoreToTarget())
    return;
  const int group = axisId_ >= 0 ? GroupOfId(axisId_) : 0;
  if (assign)
    ZuordnDialog(this, Owner(), Target(), group, "Kurvenzuordnung").RunModal();
  else
    NewAxisDialog(this, Owner(), Target(), "Achsenverwaltung").RunModal();
  // The axis shown may be gone: its backup no longer applies.
  axis_ = nullptr;
  // Refresh leads to BindControls, which begins with PutBackup(true). With the flag cleared that
  // call writes nothing.
  hasBackup_ = false;
  Refresh();
}

std::optional<LResult> AchsenDialog::Respond(const Message &m) {
  if (m.msg == WM_NOTIFY && m.lParam) {
    const auto *n = reinterpret_cast<const NotifyHeader *>(m.lParam);
    if (static_cast<int>(n->idFrom) == kAxisTabId) {
      // A result of 1 for TCN_SELCHANGING keeps the tab control on its page, so bad input has to
      // be corrected before the page can change.
      if (n->code == TCN_SELCHANGING)
        return ValidatePage(CurrentPage()) ? 0 : 1;
      if (n->code == TCN_SELCHANGE) {
        ShowPage();
        return 0;
      }
    }
  }
  if (m.msg == WM_COMMAND) {
    const int id = LowWord(m.wParam), code = HighWord(m.wParam);
    // A page shortcut has to pass the same check as a click on a tab, and the new page is then
    // shown directly from here.
    if (const int page = tabs_->PageOfShortcut(id); page >= 0) {
      if (page != CurrentPage() && ValidatePage(CurrentPage())) {
        tabs_->SetSel(page);
        ShowPage();
      }
      return 0;
    }
    switch (id) {
    case IDCANCEL:
      // Proposals and type changes that were not stored leave no trace.
      PutBackup(true);
      // Goes on to the base class, which still has to handle the cancel itself.
      break;
    case kAxisListId:
      if (code == LBN_SELCHANGE)
        AxisChanged();
      return 0;
    case kAxisLinkId:
      if (code == CBN_SELCHANGE || code == CBN_SELENDOK) {
        // One choice can arrive as both CBN_SELCHANGE and CBN_SELENDOK; the remembered position
        // lets only the first start a preview.
        if (link_->GetSelIndex() != link_->position) {
          link_->RememberSel();
          PreviewLink();
        }
      }
      return 0;
    case kAxisTypeGroupId:
      TypeChanged();
      return 0;
    case kAxisFreeFormatOnId:
      EnableDlgItem(*this, kAxisFreeFormatId, freeFormatOn_->IsChecked());
      if (freeFormatOn_->IsChecked())
        if (Window *w = GetControl(kAxisFreeFormatId))
          w->SetFocus();
      return 0;
    case kAxisFormatHelpId:
      ShowHelpContext(this, 4550);
      return 0;
    case kAxisAutoLimitsId:
      AutoLimits(true);
      return 0;
    case kAxisExactLimitsId:
      AutoLimits(false);
      return 0;
    case kAxisAutoTicksId:
      AutoTicks();
      return 0;
    case kAxisAutoBothId:
      // The order matters: the ticks are worked out from the limits that AutoLimits has just put
      // into the edits.
      AutoLimits(true);
      AutoTicks();
      return 0;
    case kAxisDeleteId:
      DeleteCurrentAxis();
      return 0;
    case kAxisNewAxesId:
    case kAxisAssignId:
      RunAxisGroupDialog(id == kAxisAssignId);
      return 0;
    default:
      break;
    }
  }
  return DiagPropDialog::Respond(m);
}

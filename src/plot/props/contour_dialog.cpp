/*
 * Edits one contour record and writes it back only after every active input has passed its check.
 * Load shows the record, partly through translated copies in members. For interpolation, label
 * direction and level count it also notes what was shown, and CanClose writes these only if the
 * control differs from that note, so a stored value outside the offered range survives.
 * ApplyLevelChoice governs the levels: it converts them, sizes the number grid and sets the range
 * of the count. The grid has to be committed into levels_ before anything reads or redraws them.
 */
#include "plot/props/contour_dialog.h"

#include "diagram/diagram.h"
#include "diagram/labels/label_format.h"
#include "plot/props/label_format_list.h"
#include "plot/props/res/contour_resources.h"
#include "plot/window/plot_hooks.h"
#include "ui/colour/color_pick_button.h"
#include "ui/controls/bit_check.h"
#include "ui/controls/radio_group.h"
#include "ui/controls/str_combo.h"
#include "ui/edit/hedit.h"
#include "ui/edit/typed_edit.h"
#include "ui/help/help.h"

#include <algorithm>
#include <cstring>

using namespace platform;

namespace {

constexpr uint32_t kPlacementMask = 0x7FFF; // three planes of five bits
constexpr int kGridDigits = 12;
constexpr int kMaxDiscreteLevels = ContourSettings::kLevels;
constexpr int16_t kMaxIncrementalCount = 10000;
constexpr int16_t kMaxOrder = 20;
constexpr const char *kLevelRowPattern = "%1d";
const char *const kIncrementalRows[] = {"Start", "Abst.", nullptr};

// The B-spline order an interpolation value shows: the value, at least 2 (3 below 2).
int16_t OrderShown(int16_t interpolation) {
  if (interpolation < 2)
    return 3;
  // A stored 25 shows as 20 and remains 25 in the record until the user changes the order.
  return std::min(interpolation, kMaxOrder);
}

} // namespace

ContourDialog::ContourDialog(Window *parent, ContourSettings *record, Diagram *diagram)
    : HDialog(parent, DialogInfo{kContourHelp, RegisterContourResources()}), record_(record),
      diagram_(diagram) {
  places_ = new BitCheck(this, kContourFirstPlaceId, kPlacementMask);
  interpolationGroup_ = new RadioGroup(this, kContourInterpolationGroupId, 3, true);
  orderEdit_ = new S16Edit(this, kContourOrderId);
  colouringGroup_ = new RadioGroup(this, kContourColouringGroupId, 3, true);
  ownColourButton_ = new ColorPickControl(this, kContourOwnColourId, 0, 0);
  boundaryButton_ = new ColorPickControl(this, kContourBoundaryColourId, 0, 2);
  levelGroup_ = new RadioGroup(this, kContourLevelGroupId, 4, true);
  countEdit_ = new S16Edit(this, kContourCountId);
  grid_ = MakeNumberGrid(this, kContourGridId, levels_, 1, 0, kLevelRowPattern, kGridDigits);
  placeGroup_ = new RadioGroup(this, kContourLabelPlaceGroupId, 8, false);
  labelLikeContour_ = new V16Check(this, kContourLabelLikeContourId);
  sizeEdit_ = new S16Edit(this, kContourLabelSizeId);
  angleEdit_ = new S16Edit(this, kContourAngleId);
  angleFromContourCheck_ = new V16Check(this, kContourAngleFromContourId);
  z1Edit_ = new DblEdit(this, kContourPlaneZ1Id);
  z2Edit_ = new DblEdit(this, kContourPlaneZ2Id);
  densityEdit_ = new U16Edit(this, kContourColourDensityId);
  maxLinesEdit_ = new U16Edit(this, kContourMaxLinesId);
  format_ = new VComboBox(this, kContourFormatId, kPredefinedLabelFormats);
}

ContourDialog::~ContourDialog() = default;

void ContourDialog::SetupWindow() {
  if (grid_)
    grid_->MoveWindow(MapDialogRect(DluRect(kContourGridRect[0], kContourGridRect[1],
                                            kContourGridRect[2], kContourGridRect[3])),
                      false);
  HDialog::SetupWindow();
  Load();
}

// Runs at setup, on Restore and after each store. Fields that need no translation are bound
// straight to the record and change when their control stores; the others pass through members
// that CanClose translates back.
void ContourDialog::Load() {
  ContourSettings &r = *record_;
  interpolation_ = r.interpolation;
  // One number holds both the kind and the order: 0 and 1 are kinds of their own, and from 2 up it
  // is the B-spline order. A stored 5 selects button 2 with order 5.
  shownInterpolation_ = static_cast<int16_t>(std::clamp<int>(r.interpolation, 0, 2));
  order_ = shownOrder_ = OrderShown(r.interpolation);
  interpolationGroup_->Select(shownInterpolation_, false);
  orderEdit_->Bind(&order_, 2, kMaxOrder);
  EnableOrder();

  colouring_ = static_cast<int16_t>(std::clamp<int>(r.colorMode, 0, 2));
  colouringGroup_->Select(colouring_, false);
  ownColour_ = static_cast<Colour>(r.ownColor);
  boundaryColour_ = static_cast<Colour>(r.boundary);
  ownColourButton_->Bind(&ownColour_);
  boundaryButton_->Bind(&boundaryColour_);
  EnableOwnColour();

  std::copy(std::begin(r.levels), std::end(r.levels), levels_);
  count_ = shownCount_ = r.levelCount;
  countEdit_->Bind(&count_, 1, kMaxIncrementalCount);
  levelChoice_ = static_cast<int16_t>(std::clamp<int>(r.levelMode, 0, 3));
  levelGroup_->Select(levelChoice_, false);
  // No conversion here: levels_ has just been copied and is already in the encoding of the stored
  // choice.
  ApplyLevelChoice(levelChoice_, false);

  labelLikeContour_->Bind(&r.labelAsContour);
  places_->Bind(&r.planes);
  // The sign carries the tick box: a stored -330 shows as 30 with "from contour" ticked, a stored
  // 30 shows as 30 without it.
  angle_ = r.labelAngle;
  angleFromContour_ = angle_ < 0 ? 1 : 0;
  if (angle_ < 0)
    angle_ = static_cast<int16_t>(angle_ + 360);
  angleEdit_->Bind(&angle_, -360, 360);
  angleFromContourCheck_->Bind(&angleFromContour_);
  sizeEdit_->Bind(&r.labelSize, 1, 10000);
  z1Edit_->Bind(&r.planeZ1, -100.0, 100.0);
  z2Edit_->Bind(&r.planeZ2, -100.0, 100.0);
  place_ = shownPlace_ = static_cast<int16_t>(std::clamp<int>(r.labelDirection, 0, 7));
  placeGroup_->Select(place_, false);
  format_->Bind(r.format, kLabelFormatRoom);

  // The two limits belong to the diagram. Without one they are greyed here, and CheckInputs and
  // CanClose pass over them.
  const bool withDiagram = diagram_ != nullptr;
  if (withDiagram) {
    densityEdit_->Bind(&diagram_->contourColourDensity, 2, 65535);
    // 0 draws every contour of a level.
    maxLinesEdit_->Bind(&diagram_->maxContourLines, 0, 65535);
  }
  EnableDlgItem(*this, kContourColourDensityId, withDiagram);
  EnableDlgItem(*this, kContourMaxLinesId, withDiagram);
}

// Only the incremental choice keeps a step in levels_[1]; the other choices keep an absolute level
// there. Levels 2 and 2.5 become start 2 and step 0.5, and leaving the incremental choice turns
// the step back into 2.5.
void ContourDialog::ApplyLevelChoice(int m, bool convert) {
  if (convert && m != levelChoice_) {
    // Cells still being typed must reach levels_ first, or the conversion would work on old
    // numbers.
    CommitNumbers(grid_);
    if (levelChoice_ == ContourLevelsIncremental)
      levels_[1] = levels_[0] + levels_[1];
    else if (m == ContourLevelsIncremental)
      levels_[1] = levels_[1] - levels_[0];
  }
  levelChoice_ = static_cast<int16_t>(m);
  if (m == ContourLevelsDiscrete) {
    if (countEdit_->IsModified())
      countEdit_->CheckInput(true);
    // A count typed by the user takes precedence over the stored one.
    int16_t count = countEdit_->IsModified() ? countEdit_->value : count_;
    countEdit_->SetRange(1, kMaxDiscreteLevels);
    // The incremental choice allows up to 10000 levels, but single levels are limited by the size
    // of levels_, so a larger count is cut on the switch.
    if (convert && (count > kMaxDiscreteLevels || count < 1)) {
      count = static_cast<int16_t>(std::clamp<int>(count, 1, kMaxDiscreteLevels));
      countEdit_->ShowValue(count); // an edit of the user's: stored with the dialog
    } else if (!countEdit_->IsModified()) {
      // A stored count the edit does not list shows its nearest value.
      countEdit_->Bind(&count_, 1, kMaxDiscreteLevels);
      countEdit_->ShowClean(static_cast<int16_t>(std::clamp<int>(count_, 1, kMaxDiscreteLevels)));
      // The note follows the displayed value, so the clamping alone does not look like a change to
      // CanClose.
      shownCount_ = countEdit_->value;
    }
    const int rows = std::clamp<int>(countEdit_->IsModified() ? count : countEdit_->value, 1,
                                     kMaxDiscreteLevels);
    ShowNumbers(grid_, levels_, 1, rows, kLevelRowPattern);
  } else if (m == ContourLevelsIncremental) {
    countEdit_->SetRange(1, kMaxIncrementalCount);
    if (!countEdit_->IsModified()) {
      countEdit_->Bind(&count_, 1, kMaxIncrementalCount);
      countEdit_->ShowClean(static_cast<int16_t>(std::clamp<int>(count_, 1, kMaxIncrementalCount)));
      shownCount_ = countEdit_->value;
    }
    // Two rows, start and distance, are enough whatever the count is.
    ShowNumbers(grid_, levels_, 1, 2, nullptr);
    SetNumberRowTitles(grid_, kIncrementalRows);
  } else {
    // The other choices show no rows, but levels_ keeps its values for a switch back.
    ShowNumbers(grid_, levels_, 1, 0, kLevelRowPattern);
  }
  const bool discrete = m == ContourLevelsDiscrete || m == ContourLevelsIncremental;
  EnableDlgItem(*this, kContourGridId, discrete);
  EnableDlgItem(*this, kContourCountId, discrete);
  EnableDlgItem(*this, kContourCountLabelId, discrete);
}

void ContourDialog::CountChanged() {
  // Only discrete levels have one grid row per count. A count that fails the check leaves the rows
  // as they are.
  if (levelChoice_ != ContourLevelsDiscrete || !countEdit_->CheckInput(true))
    return;
  // ShowNumbers redraws from levels_, so typed cells would be lost without this commit.
  CommitNumbers(grid_);
  ShowNumbers(grid_, levels_, 1, countEdit_->value, kLevelRowPattern);
}

void ContourDialog::EnableOrder() {
  EnableDlgItem(*this, kContourOrderId, interpolationGroup_->Selected() == 2);
}

void ContourDialog::EnableOwnColour() {
  EnableDlgItem(*this, kContourOwnColourId, colouringGroup_->Selected() == 2);
}

// Inputs that the current choices switch off are passed over: the order counts only for button 2,
// the level count only for discrete and incremental levels. The first failure ends the check.
bool ContourDialog::CheckInputs() {
  if (interpolationGroup_->Selected() == 2 && !orderEdit_->CheckInput(false))
    return false;
  if (diagram_ && (!densityEdit_->CheckInput(false) || !maxLinesEdit_->CheckInput(false)))
    return false;
  const bool discrete =
      levelChoice_ == ContourLevelsDiscrete || levelChoice_ == ContourLevelsIncremental;
  if (discrete && !countEdit_->CheckInput(false))
    return false;
  if (!CommitNumbers(grid_))
    return false;
  for (ValueEdit *e : {static_cast<ValueEdit *>(angleEdit_), static_cast<ValueEdit *>(sizeEdit_),
                       static_cast<ValueEdit *>(z1Edit_), static_cast<ValueEdit *>(z2Edit_)})
    if (!e->CheckInput(false))
      return false;
  // The format names only the contour's level (z, Z).
  const std::string text = GetDlgItemText(*this, kContourFormatId);
  uint32_t flags = 0;
  char message[256] = {};
  if (CheckLabelFormat(flags, message, sizeof message, text.c_str(), "zZ") < 0) {
    format_->ShowError(message);
    return false;
  }
  return true;
}

bool ContourDialog::CanClose() {
  if (!CheckInputs())
    return false;
  // Taken after the checks, so a rejected input adds no undo step, and before the first Store,
  // because several controls write directly into the record.
  if (diagram_)
    diagram_->TakeUndoSnapshot();
  ContourSettings &r = *record_;
  format_->Store();
  places_->Store();
  labelLikeContour_->Store();
  if (placeGroup_->Selected() != shownPlace_)
    r.labelDirection = static_cast<int16_t>(placeGroup_->Selected());
  r.levelMode = levelChoice_;
  std::copy(levels_, levels_ + ContourSettings::kLevels, std::begin(r.levels));
  if ((levelChoice_ == ContourLevelsDiscrete || levelChoice_ == ContourLevelsIncremental) &&
      countEdit_->value != shownCount_)
    r.levelCount = countEdit_->value;
  const int interpolation = interpolationGroup_->Selected();
  // The order is compared only while button 2 is selected, since the edit is disabled otherwise.
  if (interpolation != shownInterpolation_ ||
      (interpolation == 2 && orderEdit_->value != shownOrder_))
    r.interpolation = static_cast<int16_t>(interpolation == 2 ? orderEdit_->value : interpolation);
  if (diagram_) {
    densityEdit_->Store();
    maxLinesEdit_->Store();
  }
  r.colorMode = static_cast<int16_t>(colouringGroup_->Selected());
  ownColourButton_->Store();
  boundaryButton_->Store();
  r.ownColor = static_cast<int32_t>(ownColour_);
  r.boundary = static_cast<int32_t>(boundaryColour_);
  sizeEdit_->Store();
  z1Edit_->Store();
  z2Edit_->Store();
  // Reverses the encoding in Load: -30 becomes 330, and with the box ticked -30 is stored. An
  // angle of 0 with the box ticked becomes -360, which is still negative and loads as 0 with the
  // tick.
  int angle = angleEdit_->value;
  while (angle < 0)
    angle += 360;
  if (angleFromContourCheck_->IsChecked())
    angle -= 360;
  r.labelAngle = static_cast<int16_t>(angle);
  // Apply keeps the dialog open: it shows what the record holds now.
  Load();
  return true;
}

std::optional<LResult> ContourDialog::Respond(const Message &m) {
  if (m.msg == WM_COMMAND) {
    const int id = LowWord(m.wParam), code = HighWord(m.wParam);
    switch (id) {
    case kContourFormatHelpId:
      ShowHelpContext(this, kLabelFormatHelp);
      return 0;
    case kContourLevelGroupId:
      // Skipping the choice already shown keeps a repeated message from converting the second
      // level twice.
      if (const int choice = levelGroup_->Selected(); choice >= 0 && choice != levelChoice_)
        ApplyLevelChoice(choice, true);
      return 0;
    case kContourInterpolationGroupId:
      EnableOrder();
      return 0;
    case kContourColouringGroupId:
      EnableOwnColour();
      return 0;
    case kContourCountId:
      if (code == EN_CHANGE || code == HEN_CHANGED)
        CountChanged();
      // Unlike the cases above, the count's messages also go on to the base class.
      break;
    default:
      break;
    }
  }
  return HDialog::Respond(m);
}

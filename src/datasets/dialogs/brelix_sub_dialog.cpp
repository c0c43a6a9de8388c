/*
 * Cuts the arrays of a data set to one common index range and can repeat this over several data
 * sets. The base dialog edits edited_, a view of the current X or Y array; ApplyRange reads the
 * range from that view and ApplyToArrays sets it on the data set itself. dataSet_, array_ and
 * mode_ carry the state between these steps, and ChooseArray has to follow a change of dataSet_ so
 * that edited_ shows the right array. In the negative modes CanClose, CmApply and CmSkip move on
 * through NextDataSet.
 */
#include "datasets/dialogs/brelix_sub_dialog.h"

#include "app/client/brelix.h"
#include "base/array/dset_views.h"
#include "base/text/any_error.h"
#include "datasets/dialogs/res/dset_dialog_resources.h"
#include "datasets/model/brelix_data.h"
#include "platform/messages.h"
#include "ui/controls/dset_list.h"
#include "ui/progress/msg_box.h"

#include <cmath>
#include <limits>

using namespace platform;

namespace {

constexpr const char *kNoDataSet = "Kein Datensatz ist für die Ausschnittverwaltung geeignet!";
constexpr const char *kDefaultCaption = "Datenausschnitt";
constexpr const char *kChangeCaption = "Datensatzausschnitt ändern:";
constexpr const char *kSecondShorter =
    "Die maximale Größe des zweiten Feldes ist kleiner als Zielgröße!\n\nSoll der Ausschnitt für "
    "das erste Feld auf diese geringere Größe reduziert werden?\n\n (Andernfalls kann der "
    "Datensatz nicht mehr als 2D/3D behandelt werden!)";
constexpr const char *kThirdShorter =
    "Die maximale Größe des 3. Feldes ist kleiner als Zielgröße!\n\nSoll der Ausschnitt für die "
    "ersten beiden Felder auf diese geringere Größe reduziert werden?\n\n (Andernfalls kann der "
    "Datensatz nicht mehr als 3D-Linie behandelt werden!)";
constexpr double kNoBound = std::numeric_limits<double>::quiet_NaN();

uint32_t ShapeOf(const BrelixData &set) {
  return ClassifyXYZ(&set.X, &set.Y, set.noZ ? nullptr : &set.Z);
}

void CopyRange(double target[2], const double *range) {
  target[0] = range ? range[0] : kNoBound;
  target[1] = range ? range[1] : kNoBound;
}

// The view records of an array, to see whether a range changed it.
struct ViewState {
  // Dimensions an array lacks stay 0 on both sides and so compare equal.
  uint32_t start[2] = {}, count[2] = {};
  explicit ViewState(const Arry &a) {
    for (int n = 0; n < a.Rank() && n < 2; ++n) {
      start[n] = a.Dim(n).start;
      count[n] = a.Dim(n).count;
    }
  }
  bool operator==(const ViewState &o) const {
    return start[0] == o.start[0] && start[1] == o.start[1] && count[0] == o.count[0] &&
           count[1] == o.count[1];
  }
};

} // namespace

BrelixSubDialog::BrelixSubDialog(Brelix &client, int dataSet, int array, int mode,
                                 const char *caption, const double *range)
    : AusschnittDialog(
          &client,
          DialogInfo{kSubHelp, RegisterSubDialogResources(), nullptr, kAusschnittHelpTable},
          edited_),
      client_(client) {
  combo_ = new SetBox(this, kSubSetBoxId, &client, dataSet);
  // SetRequest fills only the first range, so the second needs its own start value of NaN.
  CopyRange(second_, nullptr);
  SetRequest(dataSet, array, mode, caption, range);
}

BrelixSubDialog::~BrelixSubDialog() = default;

// Leaves the second range alone and, apart from the caption, does not touch an open window; Start
// brings the rest of the request into the controls.
void BrelixSubDialog::SetRequest(int dataSet, int array, int mode, const char *caption,
                                 const double *range) {
  dataSet_ = dataSet;
  array_ = array;
  mode_ = mode;
  busy_ = 0;
  onSecondPass_ = false;
  CopyRange(first_, range);
  caption_ = caption && *caption ? caption : kDefaultCaption;
  if (Exists())
    SetCaption(caption_);
}

void BrelixSubDialog::SetSecondRange(const double *range) { CopyRange(second_, range); }

void BrelixSubDialog::TakeViewSelection(PlotSelection &selection) {
  combo_->Selection() = selection;
  // Without a filled combo the selection waits, and SetupWindow picks its first data set once the
  // list is there.
  walkPending_ = true;
  if (combo_->Exists() && combo_->IsFilled()) {
    combo_->Refill(-1); // the list may have changed since the combo was filled
    combo_->SelectFirstShown(combo_->Selection());
    walkPending_ = false;
  }
}

void BrelixSubDialog::SetupWindow() {
  AusschnittDialog::SetupWindow();
  SetCaption(caption_);
  combo_->Refill(dataSet_);
  if (walkPending_) {
    combo_->SelectFirstShown(combo_->Selection());
    walkPending_ = false;
  }
  AttachKeyList(combo_, true);
  // Comes last because Start takes the data set from the combo, which must be filled and
  // positioned by then.
  Start();
}

BrelixData *BrelixSubDialog::Current() { return client_.DataSet(dataSet_); }

void BrelixSubDialog::Start() {
  dataSet_ = combo_->GetValue();
  if (dataSet_ < 0 || !Current()) {
    ErrorBox(this, kNoDataSet);
    // Posted rather than closed at once, so that SetupWindow, which may be the caller, can return
    // first.
    PostMessage(WM_COMMAND, CommandWParam(IDCANCEL), 0);
    return;
  }
  onSecondPass_ = false;
  ApplyMode();
  // Must precede SetBoundsFrom, because it puts the array to which the bounds apply into edited_.
  ChooseArray(array_);
  SetBoundsFrom(first_);
}

void BrelixSubDialog::ApplyMode() {
  const bool walking = mode_ < 0;
  SetDlgItemText(*this, IDOK, walking ? "Alle übernehmen" : "OK");
  SetDlgItemText(*this, kCmdApply, "&Übernehmen");
  ShowDlgItem(*this, kSubSkipId, walking);
}

void BrelixSubDialog::RefreshEdited() {
  // Cleared first, so a vanished data set or an array without data leaves edited_ empty, which
  // ApplyRange takes as nothing to do.
  edited_.Clear();
  if (BrelixData *set = Current()) {
    const Arry &source = array_ ? set->Y : set->X;
    if (source.Data())
      edited_.CopyFrom(source, Arry::CopyShare);
  }
}

void BrelixSubDialog::ChooseArray(int c) {
  BrelixData *set = Current();
  const bool grid = set && (ShapeOf(*set) & XyzSurface);
  array_ = grid ? c : 0; // only a grid has a second axis to cut
  // During a walk the pass decides which array is cut, so swapping is off even for a grid.
  EnableDlgItem(*this, kSubSwapId, grid && mode_ >= 0);
  SetDlgItemText(*this, kSubArrayNameId, array_ ? "Y-Daten" : "X-Daten");
  RefreshEdited();
  DetectDirection();
  ShowRange();
}

void BrelixSubDialog::SetBoundsFrom(const double *range) {
  // Without a range (NaN) the data set keeps the range it has.
  if (std::isfinite(range[0]) && std::isfinite(range[1]) && range[0] != range[1])
    SetBounds(range[0], range[1]);
}

bool BrelixSubDialog::ApplyToArrays(BrelixData &set, const ArryRange &range) {
  const uint32_t shape = ShapeOf(set);
  const bool grid = (shape & XyzSurface) != 0;
  // On a grid X runs along dimension 0 of Z and Y along dimension 1, so array_ is also the
  // dimension of Z to cut. Otherwise Y follows X element by element, and a 3-D line's Z does too.
  Arry &edited = array_ ? set.Y : set.X;
  // The array that keeps in step along the chosen dimension, and a 3-D line's Z.
  Arry *bound = grid ? &set.Z : &set.Y;
  Arry *third = (shape & XyzCloud) ? &set.Z : nullptr;
  if (bound == &edited || !bound->Data() || bound->Rank() <= array_)
    bound = nullptr;
  if (third && !third->Data())
    third = nullptr;
  // An absent array borrows the state of edited as a filler; the comparison below tests the
  // pointer first and does not look at it.
  const ViewState before[3] = {ViewState(edited), ViewState(bound ? *bound : edited),
                               ViewState(third ? *third : edited)};
  int32_t count = range.count;
  try {
    edited.SetRangeDim(range.start, count, range.step, 0);
    if (bound) {
      const auto available =
          static_cast<int32_t>(bound->SetRangeDim(range.start, count, range.step, array_));
      // If 100 elements are asked for and Y has 80, available is 80. Yes sets X again with 80; No
      // leaves X at 100 and the lengths differ.
      if (available < count && MsgBoxCentered(this, kSecondShorter, kChangeCaption,
                                              MB_YESNO | MB_ICONQUESTION) == IDYES) {
        count = available;
        edited.SetRangeDim(range.start, count, range.step, 0);
      }
    }
    if (third) {
      const auto available =
          static_cast<int32_t>(third->SetRangeDim(range.start, count, range.step, 0));
      if (available < count && MsgBoxCentered(this, kThirdShorter, kChangeCaption,
                                              MB_YESNO | MB_ICONQUESTION) == IDYES) {
        // count may already have been lowered by the first question; lowering it again means both
        // earlier arrays have to be set once more.
        count = available;
        edited.SetRangeDim(range.start, count, range.step, 0);
        if (bound)
          bound->SetRangeDim(range.start, count, range.step, array_);
      }
    }
  } catch (const AnyError &e) {
    ErrorBox(this, e.Message());
    return false;
  }
  const bool changed = !(ViewState(edited) == before[0]) ||
                       (bound && !(ViewState(*bound) == before[1])) ||
                       (third && !(ViewState(*third) == before[2]));
  if (changed)
    client_.DataSetRedraw(dataSet_, false);
  return true;
}

bool BrelixSubDialog::ApplyRange() {
  BrelixData *set = Current();
  // Nothing to cut counts as success, so such a data set stops neither closing nor a walk.
  if (!set || GetPlotDim(*set) < 2)
    return true;
  if (!CheckInput())
    return false;
  if (!edited_.Data())
    return true;
  ArryRange range;
  edited_.GetDimRange(0, range);
  const bool applied = ApplyToArrays(*set, range);
  // Runs after a refusal too, so that the fields show the range the arrays really have, including
  // a count reduced by a question.
  RefreshEdited();
  ShowRange();
  return applied;
}

// In mode -2 with data sets A and B the order is X of A, X of B, Y of A, Y of B. Each step loads
// the array and its range but applies nothing; that is left to the caller.
bool BrelixSubDialog::NextDataSet() {
  int next = combo_->SelectNextShown(false);
  if (next < 0 && mode_ == -2 && !onSecondPass_) {
    onSecondPass_ = true; // the second pass cuts Y to the second range
    next = combo_->SelectNextShown(true);
  }
  if (next < 0) {
    // The walk is over: the combo returns to the last data set and mode 1 turns the window into an
    // ordinary dialog for that one.
    combo_->SelectValue(dataSet_);
    mode_ = 1;
    ApplyMode();
    ChooseArray(array_);
    return false;
  }
  dataSet_ = next;
  ChooseArray(onSecondPass_ ? 1 : 0);
  SetBoundsFrom(onSecondPass_ ? second_ : first_);
  return true;
}

bool BrelixSubDialog::CanClose() {
  if (!HDialog::CanClose() || !ApplyRange())
    return false;
  // A data set whose entries fail ends the walk there; the dialog stays open on it.
  if (mode_ < 0)
    while (NextDataSet())
      if (!ApplyRange())
        return false;
  return true;
}

void BrelixSubDialog::CmSwap() {
  // The entries go to the data set before the switch, since ChooseArray rebuilds edited_ and would
  // drop them. If they are refused, the array stays.
  if (ApplyRange())
    ChooseArray(1 - array_);
}

void BrelixSubDialog::CmSkip() {
  if (mode_ < 0)
    NextDataSet();
}

void BrelixSubDialog::CmApply() {
  if (ApplyRange() && mode_ < 0)
    NextDataSet();
}

// Serves two combo notifications; after a successful change the second finds chosen equal to
// dataSet_ and returns. While busy_ is set, ListChanged and a nested call do nothing, which
// matters because ApplyRange can show message boxes and trigger a redraw.
void BrelixSubDialog::OnComboChange() {
  const int chosen = combo_->GetValue();
  if (busy_ || chosen == dataSet_)
    return;
  busy_ = 1;
  if (ApplyRange()) {
    dataSet_ = chosen;
    ChooseArray(0);
  } else {
    // The old data set still has entries that were refused, so the combo goes back to it.
    combo_->SelectValue(dataSet_);
  }
  busy_ = 0;
}

void BrelixSubDialog::ListChanged() {
  if (!Exists() || busy_)
    return;
  const int shown = combo_->GetValue();
  BrelixData *set = shown >= 0 ? client_.DataSet(shown) : nullptr;
  if (set && GetPlotDim(*set) >= 2) {
    combo_->Refill(shown);
    if (shown == dataSet_) {
      if (set->flags & DsChanged) // replaced: its arrays are new
        ChooseArray(array_);
      return;
    }
  }
  // The data set shown is gone, no longer plottable or not the one being edited, so the dialog
  // takes what the combo offers after refilling.
  combo_->Refill(-1);
  dataSet_ = combo_->GetValue();
  if (dataSet_ < 0) {
    PostMessage(WM_COMMAND, CommandWParam(IDCANCEL), 0);
    return;
  }
  if (mode_ < 0) {
    // A walk goes on with the array and range of its current pass, whereas a single data set
    // starts again at X.
    ChooseArray(array_);
    SetBoundsFrom(onSecondPass_ ? second_ : first_);
  } else {
    ChooseArray(0);
  }
}

std::optional<LResult> BrelixSubDialog::Respond(const Message &m) {
  static const ResponseTable<BrelixSubDialog> table{
      OnCommand(kSubSwapId, &BrelixSubDialog::CmSwap),
      OnCommand(kSubSkipId, &BrelixSubDialog::CmSkip),
      OnCommand(kCmdApply, &BrelixSubDialog::CmApply),
      OnNotify(kSubSetBoxId, CBN_SELCHANGE, &BrelixSubDialog::OnComboChange),
      OnNotify(kSubSetBoxId, CBN_SELENDOK, &BrelixSubDialog::OnComboChange),
  };
  if (auto r = table.Find(*this, m))
    return r;
  return AusschnittDialog::Respond(m);
}

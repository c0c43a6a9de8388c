/*
 * Lets the user narrow a one-dimensional array by value bounds or by element indexes. ShowRange
 * loads the array's range into the members and binds the index edits to them; CheckInput commits
 * the edits, turns edited bounds into indexes and sets the range on the array or arrays. OK
 * reaches CheckInput through CanClose, the apply command through OnApply. The direction of the
 * data decides which bound belongs to the first element, so it must be known before a range is
 * shown or a bound converted.
 */
#include "ui/dialog/ausschnitt_dialog.h"

#include "base/array/arry.h"
#include "base/array/checked_access.h"
#include "platform/messages.h"
#include "ui/dialog/range_rules.h"
#include "ui/dialog/res/range_resources.h"
#include "ui/edit/typed_edit.h"
#include "ui/progress/msg_box.h"

#include <algorithm>

using namespace platform;

// The pair of zeros marks the end, as the header declares the table without a size. Both value
// bounds share one help topic.
const HelpIdPair kAusschnittHelpTable[] = {{kRangeAllId, 5180},
                                           {kRangeLowerId, 5181},
                                           {kRangeUpperId, 5181},
                                           {kRangeFirstId, 5182},
                                           {kRangeLastId, 5183},
                                           {kRangeStepId, 5184},
                                           {0, 0}};

namespace {
constexpr const char *kConflictCaption = "Fehler - unverträgliche Eingaben:";
}

AusschnittDialog::AusschnittDialog(Window *parent, int32_t helpContext, Arry &data, Arry *second)
    : HDialog(parent, DialogInfo{helpContext, RegisterRangeResources(kRangeDialogId), nullptr,
                                 kAusschnittHelpTable}),
      data_(data), second_(second) {
  CreateControls();
}

// CreateControls attaches the same control ids here, so a template passed in info needs all five
// edit fields.
AusschnittDialog::AusschnittDialog(Window *parent, const DialogInfo &info, Arry &data, Arry *second)
    : HDialog(parent, info), data_(data), second_(second) {
  CreateControls();
}

void AusschnittDialog::CreateControls() {
  firstEdit_ = new ASTEdit(this, kRangeFirstId);
  lastEdit_ = new ASTEdit(this, kRangeLastId);
  stepEdit_ = new ASTEdit(this, kRangeStepId);
  lowerEdit_ = new DblEdit(this, kRangeLowerId);
  upperEdit_ = new DblEdit(this, kRangeUpperId);
}

void AusschnittDialog::SetupWindow() {
  HDialog::SetupWindow();
  // Comes first because ShowRange uses the direction to place the end values in the lower and
  // upper fields.
  DetectDirection();
  ShowRange();
}

void AusschnittDialog::DetectDirection() { descending_ = DetectDescending(data_); }

void AusschnittDialog::ShowRange(const Arry *array) {
  const Arry &a = array ? *array : data_;
  if (!a.Data()) {
    for (DblEdit *e : {lowerEdit_, upperEdit_}) {
      e->SetValue(0);
      e->Enable(false);
    }
    return;
  }
  ArryDimInfo info;
  a.GetDimInfo(0, info);
  first_ = static_cast<uint32_t>(info.start);
  count_ = static_cast<uint32_t>(info.count);
  step_ = static_cast<uint32_t>(info.step);
  full_ = static_cast<uint32_t>(info.fullLength);
  // The last element the range reaches: start 10, count 5 and step 3 give (5 - 1) * 3 + 10 = 22.
  last_ = (count_ - 1) * step_ + first_;
  firstEdit_->Bind(&first_, 0, full_ - 1);
  lastEdit_->Bind(&last_, 0, full_ - 1);
  stepEdit_->Bind(&step_, 1, full_);
  const double head = CheckedValue1D(a, 0);
  // Positions here count within the view, not the full array, so the last one is count_ - 1
  // whatever the step.
  const double tail = CheckedValue1D(a, static_cast<int32_t>(count_ - 1));
  lowerEdit_->SetValue(descending_ ? tail : head);
  upperEdit_->SetValue(descending_ ? head : tail);
  lowerEdit_->Enable(true);
  upperEdit_->Enable(true);
}

// The search runs over a full view because first_ counts from the start of the whole array, while
// data_ may already be narrowed by an earlier apply.
void AusschnittDialog::SetFirstFromValue(double x) {
  Arry full;
  MakeFullView(full, data_);
  first_ = FirstIndexFromValue(full, x, descending_);
}

void AusschnittDialog::SetLastFromValue(double x) {
  Arry full;
  MakeFullView(full, data_);
  last_ = LastIndexFromValue(full, x, descending_);
}

// Showing the range again replaces the conflicting entries with the array's current range. The
// constant false lets CheckInput return the call directly.
bool AusschnittDialog::RangeConflictBox(const char *text) {
  MsgBoxCentered(this, text, kConflictCaption, MB_OK | MB_ICONERROR);
  ShowRange();
  return false;
}

bool AusschnittDialog::CheckInput() {
  if (!data_.Data())
    return false;
  // Which fields the user edited, before the commits clear their flags.
  const bool firstEdited = firstEdit_->IsModified();
  const bool lastEdited = lastEdit_->IsModified();
  const bool lowerEdited = lowerEdit_->IsModified();
  const bool upperEdited = upperEdit_->IsModified();
  // The index edits go first: an edited bound converted below then overwrites the first or last
  // index committed here.
  if (!firstEdit_->Commit() || !lastEdit_->Commit() || !stepEdit_->Commit())
    return false;
  // The bound that sets the first element: the lower one for rising data, the upper for falling.
  DblEdit *const startBound = descending_ ? upperEdit_ : lowerEdit_;
  // For data falling from 9 to 1, an upper bound of 7 sets the first element and a lower bound of
  // 3 the last.
  DblEdit *const endBound = descending_ ? lowerEdit_ : upperEdit_;
  const bool startEdited = descending_ ? upperEdited : lowerEdited;
  const bool endEdited = descending_ ? lowerEdited : upperEdited;
  // Only an edited bound is converted; an untouched one would otherwise override an index the user
  // has typed. Editing both a bound and its index is refused, as the two could disagree.
  if (startEdited) {
    if (firstEdited)
      return RangeConflictBox(descending_
                                  ? "Obergrenze und erstes Element nicht zugleich angeben!"
                                  : "Untergrenze und erstes Element nicht zugleich angeben!");
    if (!startBound->Commit())
      return false;
    SetFirstFromValue(startBound->value);
  }
  if (endEdited) {
    if (lastEdited)
      return RangeConflictBox(descending_
                                  ? "Untergrenze und letztes Element nicht zugleich angeben!"
                                  : "Obergrenze und letztes Element nicht zugleich angeben!");
    if (!endBound->Commit())
      return false;
    SetLastFromValue(endBound->value);
  }
  // Worked out after both conversions, since first, last and step may each have changed.
  count_ = RangeCount(first_, last_, step_);
  Apply(data_);
  // The second array gets the same index range, with no value search of its own, so its elements
  // stay paired with those of the first.
  if (second_ && second_->Data())
    Apply(*second_);
  return true;
}

void AusschnittDialog::Apply(Arry &array) const {
  array.SetRangeDim(static_cast<int32_t>(first_), static_cast<int32_t>(count_),
                    static_cast<int32_t>(step_), 0);
}

void AusschnittDialog::SetBounds(double a, double b) {
  if (!data_.Data())
    return;
  const double lo = std::min(a, b), hi = std::max(a, b);
  // The bounds may come in either order: 2 and 5 on falling data take the first element from 5 and
  // the last from 2. The step stays as it was.
  SetFirstFromValue(descending_ ? hi : lo);
  SetLastFromValue(descending_ ? lo : hi);
  count_ = RangeCount(first_, last_, step_);
  data_.ResetRanges();
  Apply(data_);
  ShowRange();
}

// The base check runs first, so a refusal there leaves the arrays untouched. CheckInput is
// virtual, so a derived dialog's version is used here and in OnApply.
bool AusschnittDialog::CanClose() { return HDialog::CanClose() && CheckInput(); }

void AusschnittDialog::OnAllElements() {
  Arry full;
  MakeFullView(full, data_);
  // Only the fields and members change; data_ keeps its range until CheckInput applies them. The
  // local view may end here because the edits are bound to members, not to the view.
  ShowRange(&full);
}

void AusschnittDialog::OnApply() {
  // Showing the range again replaces the typed last index with the one really reached: 3 elements
  // from 0 with step 4 show 8, even if 10 was typed.
  if (CheckInput())
    ShowRange();
}

std::optional<LResult> AusschnittDialog::Respond(const Message &m) {
  static const ResponseTable<AusschnittDialog> table{
      OnCommand(kRangeAllId, &AusschnittDialog::OnAllElements),
      OnCommand(kCmdApply, &AusschnittDialog::OnApply),
  };
  if (auto r = table.Find(*this, m))
    return r;
  return HDialog::Respond(m);
}

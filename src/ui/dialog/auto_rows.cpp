/*
 * Binds dialog controls to the caller's integer and double variables, one AutoEditItem per row.
 * The dialog's constructor creates the controls, set-up shows the variables' values, and CanClose
 * validates the rows before writing them back. Rows and variables are held by pointer and must
 * live as long as the dialog uses them. AutoNEditDialog also renumbers the rows to fit a generated
 * template, builds its own label list and leaves its outcome in one static options record.
 */
#include "ui/dialog/auto_rows.h"

#include "ui/controls/menu_button.h"
#include "ui/dialog/res/auto_resources.h"
#include "ui/edit/typed_edit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace platform;

const HelpIdPair kAutoRowsHelpTable[] = {
    {1221, 6550}, {1222, 6550}, {1223, 6550}, {1224, 6550}, {1225, 6550}, {1226, 6550},
    {1227, 6550}, {1228, 6550}, {1229, 6550}, {1230, 6550}, {1231, 6551}, {1232, 6551},
    {1233, 6551}, {1234, 6551}, {1235, 6551}, {1236, 6551}, {1237, 6551}, {1238, 6551},
    {1239, 6551}, {1240, 6551}, {0, 0}};

// ---- rows ----

void AutoEditItem::InitInt(int32_t *variable, int32_t min, int32_t max, int32_t id) {
  *this = AutoEditItem{};
  kind = kAutoRowInt;
  bound = variable;
  intMin = min;
  intMax = max;
  editId = id;
}

// The reset also drops a sign box, a check id and the control pointers, so those must be set after
// this call.
void AutoEditItem::InitDbl(double *variable, double min, double max, int32_t id) {
  *this = AutoEditItem{};
  kind = kAutoRowDbl;
  bound = variable;
  dblMin = min;
  dblMax = max;
  editId = id;
}

namespace {

int32_t *IntOf(const AutoEditItem &row) { return static_cast<int32_t *>(row.bound); }
double *DblOf(const AutoEditItem &row) { return static_cast<double *>(row.bound); }

// The sign the box gives: negative when ticked with a positive id, or unticked with a negative.
bool BoxSaysNegative(const AutoEditItem &row) {
  const bool ticked = row.signBox->IsChecked();
  return row.signBoxId > 0 ? ticked : !ticked;
}

} // namespace

void AutoEditItem::Create(Window *parent) {
  // A check row gets no edit; its kind then only tells which type the bound variable has.
  if (IsCheckRow()) {
    control = new Check16(parent, -check);
    return;
  }
  if (signBoxId != 0)
    signBox = new Check16(parent, std::abs(signBoxId));
  // The edits keep their own value: the variable is written only once every row is valid.
  const int id = std::abs(editId);
  if (kind == kAutoRowDbl) {
    auto *edit = new DblEdit(parent, id, nullptr, dblMin, dblMax);
    if (check > 0)
      edit->precision = static_cast<int16_t>(check);
    control = edit;
  } else if (kind == kAutoRowS32) {
    control = new S32Edit(parent, id, nullptr, intMin, intMax);
  } else {
    control = new IntEdit(parent, id, nullptr, intMin, intMax);
  }
}

void AutoEditItem::Show() {
  if (!control)
    return;
  const bool enabled = editId > 0;
  if (IsCheckRow()) {
    const bool on = kind == kAutoRowDbl ? *DblOf(*this) != 0.0 : *IntOf(*this) != 0;
    // No edit was created for a check row, but the template may have one under this id, so it is
    // hidden.
    if (Window *parent = control->GetParent())
      ShowDlgItem(*parent, std::abs(editId), false);
    auto *box = static_cast<Check16 *>(control);
    box->SetChecked(on ? 1 : 0);
    box->Show(SW_SHOW);
    box->Enable(enabled);
    return;
  }
  bool negative = false;
  if (kind == kAutoRowDbl) {
    const double v = *DblOf(*this);
    negative = v < 0;
    static_cast<DblEdit *>(control)->SetValue(signBox ? std::fabs(v) : v);
  } else {
    const int32_t v = *IntOf(*this);
    // Kept apart from the value, because with a sign box the edit shows -7 as 7.
    negative = v < 0;
    // The magnitude of the lowest int is the highest one.
    const int32_t shown = signBox && v < 0 ? (v == INT32_MIN ? INT32_MAX : -v) : v;
    static_cast<IntegerEdit<int32_t> *>(control)->SetValue(shown);
  }
  if (signBox) {
    // Zero counts as not negative, so a box with a negative id starts ticked for it.
    signBox->SetChecked(signBoxId > 0 ? negative : !negative);
    signBox->Enable(enabled);
  }
  control->Enable(enabled);
}

bool AutoEditItem::Commit() {
  if (IsCheckRow() || !control)
    return true;
  auto *edit = static_cast<ValueEdit *>(control);
  // An untouched field keeps the exact value it showed, not its rounded text.
  return !edit->IsModified() || edit->Commit();
}

// Takes the edit's own value, not its text, so Commit must have succeeded before.
void AutoEditItem::Store() {
  if (!control)
    return;
  if (IsCheckRow()) {
    const bool on = static_cast<Check16 *>(control)->IsChecked();
    if (kind == kAutoRowDbl)
      *DblOf(*this) = on ? 1.0 : 0.0;
    else
      *IntOf(*this) = on ? 1 : 0;
    return;
  }
  // With a sign box the box alone decides the sign: an edit value of -5 is stored as 5 when the
  // box says positive.
  const bool negative = signBox && BoxSaysNegative(*this);
  if (kind == kAutoRowDbl) {
    const double v = static_cast<DblEdit *>(control)->value;
    *DblOf(*this) = signBox ? (negative ? -std::fabs(v) : std::fabs(v)) : v;
  } else {
    const int32_t v = static_cast<IntegerEdit<int32_t> *>(control)->value;
    if (!signBox) {
      *IntOf(*this) = v;
    } else {
      // 64 bits hold 2147483648, the magnitude of the lowest int. Negated it fits 32 bits again;
      // as a positive result it is cut to 2147483647.
      const int64_t m = std::llabs(static_cast<int64_t>(v));
      *IntOf(*this) = static_cast<int32_t>(negative ? -m : std::min<int64_t>(m, INT32_MAX));
    }
  }
}

// ---- AutoInputDialog ----

namespace {
// A null rows pointer gives an empty list; otherwise the copy ends at the null entry or after
// `most` rows.
std::vector<AutoEditItem *> RowList(AutoEditItem *const *rows, std::size_t most) {
  std::vector<AutoEditItem *> list;
  for (; rows && *rows && list.size() < most; ++rows)
    list.push_back(*rows);
  return list;
}
} // namespace

AutoInputDialog::AutoInputDialog(Window *parent, const DialogInfo &info, AutoOptions &options,
                                 AutoEditItem &row, const AutoLabel *texts)
    : AutoInputDialog(parent, info, options, std::vector<AutoEditItem *>{&row}, texts) {}

AutoInputDialog::AutoInputDialog(Window *parent, const DialogInfo &info, AutoOptions &options,
                                 AutoEditItem *const *rows, const AutoLabel *texts)
    : AutoInputDialog(parent, info, options, RowList(rows, SIZE_MAX), texts) {}

AutoInputDialog::AutoInputDialog(Window *parent, const DialogInfo &info, AutoOptions &options,
                                 std::vector<AutoEditItem *> rows, const AutoLabel *texts)
    : AutoDialog(parent, info, options, texts), rows_(std::move(rows)) {
  // Runs in the constructor, so ids, limits and sign boxes must already be set in the rows.
  for (AutoEditItem *row : rows_)
    row->Create(this);
}

void AutoInputDialog::SetupWindow() {
  AutoDialog::SetupWindow();
  for (AutoEditItem *row : rows_)
    row->Show();
}

bool AutoInputDialog::CanClose() {
  if (!AutoDialog::CanClose())
    return false;
  for (AutoEditItem *row : rows_)
    if (!row->Commit())
      return false;
  // A separate pass: if the third row fails validation, the first two must not have changed their
  // variables yet.
  for (AutoEditItem *row : rows_)
    row->Store();
  return true;
}

// ---- AutoNEditDialog ----

namespace {

// Gives the rows the ids of the generated templates and chooses template and help.
DialogInfo PrepareRows(const DialogInfo &info, AutoEditItem *const *rows, const AutoLabel *texts) {
  // Runs while the base-class arguments are evaluated, hence before Create uses the ids and check
  // marks. It changes the caller's rows in place.
  int n = 0;
  for (; rows && rows[n] && n < kAutoMaxRows; ++n) {
    AutoEditItem &row = *rows[n];
    const int edit = kAutoEditId + n;
    row.editId = row.editId < 0 ? -edit : edit;
  }
  // Text i belongs to row i: a third entry with control id 1 puts the third row on check box 1233.
  for (int i = 0; texts && texts[i].text && i < n; ++i)
    if (texts[i].controlId == 1)
      rows[i]->check = -(kAutoCheckId + i);
  DialogInfo result = info;
  // Only an info with neither a template name nor a number gets one by row count; three rows take
  // 1203.
  if (!result.resId.IsName() && result.resId.number == 0)
    result.resId = RegisterAutoResources(kAutoRowsBase + n);
  if (result.helpContext == 0 && !result.helpText)
    result.helpContext = 7699;
  if (!result.helpTable)
    result.helpTable = kAutoRowsHelpTable;
  return result;
}

} // namespace

AutoOptions &AutoNEditDialog::SharedOptions() {
  static AutoOptions options;
  return options;
}

// Speaks of the dialog constructed last, since each construction resets the shared record.
bool AutoNEditDialog::WasConfirmed() { return SharedOptions().result == 1; }

// The shared record is reset on its way to the base, so firstButton is 0 and IDOK gives result 1.
// The base gets no texts because labels_ is constructed only after it.
AutoNEditDialog::AutoNEditDialog(Window *parent, const DialogInfo &info, AutoEditItem *const *rows,
                                 const AutoLabel *texts, const char *caption)
    : AutoInputDialog(parent, PrepareRows(info, rows, texts), (SharedOptions() = AutoOptions{}),
                      RowList(rows, kAutoMaxRows), nullptr),
      showHelp_(info.helpContext != 0 || info.helpText) {
  for (int i = 0; texts && texts[i].text && i < static_cast<int>(rows_.size()); ++i)
    labels_.push_back(
        {texts[i].text, texts[i].controlId == 1 ? kAutoCheckId + i : kAutoLabelId + i});
  if (caption)
    labels_.push_back({caption, 0});
  labels_.push_back({nullptr, 0});
  // Taken after the last push_back, since growing the vector could move its elements and leave
  // texts_ dangling.
  texts_ = labels_.data();
}

void AutoNEditDialog::SetupWindow() {
  AutoInputDialog::SetupWindow();
  // The text of a check row went to its box, so the separate static is not needed.
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i]->IsCheckRow())
      ShowDlgItem(*this, kAutoLabelId + static_cast<int>(i), false);
  // showHelp_ comes from the caller's info, not the prepared one, so the default context 7699
  // alone does not bring up the help button.
  if (showHelp_)
    ShowDlgItem(*this, kCmdHelp, true);
}

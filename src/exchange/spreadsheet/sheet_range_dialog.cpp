/*
 * Lets the user choose a sheet and a cell range and proposes the used area of the sheet as the
 * range. Setup and a change of sheet both go through the same proposal step, which overwrites the
 * range field. The range is parsed when the dialog is about to close, so the block holds the
 * user's input only after a successful OK.
 */
#include "exchange/spreadsheet/sheet_range_dialog.h"

#include "platform/controls/combo_box.h"
#include "platform/dialog.h"
#include "platform/messages.h"
#include "ui/progress/msg_box.h"

#include <exception>

using namespace platform;

namespace {

constexpr const char *kCaption = "Excel Arbeitsmappe einlesen";

} // namespace

SheetRangeDialog::SheetRangeDialog(Window *parent, std::string prompt,
                                   std::vector<std::string> sheets, int sheet,
                                   std::function<CellBlock(int)> usedArea)
    : HDialog(parent, DialogInfo{kSheetRangeHelp, RegisterSheetRangeResources()}),
      prompt_(std::move(prompt)), sheets_(std::move(sheets)), sheet_(sheet),
      usedArea_(std::move(usedArea)) {}

void SheetRangeDialog::SetupWindow() {
  HDialog::SetupWindow();
  SetDlgItemText(*this, kSheetRangePromptId, prompt_);
  auto *combo = GetControlAs<ComboBox>(kSheetRangeSheetId);
  combo->ClearList();
  // Added in order to an unsorted combo, so a combo index is also the index in sheets_.
  for (const std::string &name : sheets_)
    combo->AddString(name);
  if (sheet_ < 0 || sheet_ >= static_cast<int>(sheets_.size()))
    sheet_ = 0;
  combo->SetSelIndex(sheet_);
  ProposeUsedArea();
}

void SheetRangeDialog::ProposeUsedArea() {
  std::string text;
  try {
    // If the query throws, text stays empty and the field is cleared, so the range of the previous
    // sheet does not remain.
    text = CellBlockText(usedArea_(sheet_));
  } catch (const std::exception &e) {
    MsgBoxEx(this, 0, e.what(), kCaption, MB_OK | MB_ICONHAND);
  }
  SetDlgItemText(*this, kSheetRangeRangeId, text);
}

void SheetRangeDialog::EvSheetChange() {
  const int chosen = GetControlAs<ComboBox>(kSheetRangeSheetId)->GetSelIndex();
  // Choosing the same sheet again keeps a range the user has already edited.
  if (chosen < 0 || chosen == sheet_)
    return;
  sheet_ = chosen;
  ProposeUsedArea();
}

bool SheetRangeDialog::CanClose() {
  // A refused text keeps the dialog open and returns the focus to the range field.
  if (!ParseCellBlock(GetDlgItemText(*this, kSheetRangeRangeId), block_)) {
    MsgBoxEx(this, 0, kBadCellBlock, kCaption, MB_OK | MB_ICONHAND);
    if (Window *edit = GetControl(kSheetRangeRangeId))
      edit->SetFocus();
    return false;
  }
  return HDialog::CanClose();
}

std::optional<LResult> SheetRangeDialog::Respond(const Message &m) {
  static const ResponseTable<SheetRangeDialog> table{
      OnNotify(kSheetRangeSheetId, CBN_SELCHANGE, &SheetRangeDialog::EvSheetChange),
  };
  if (auto r = table.Find(*this, m))
    return r;
  return HDialog::Respond(m);
}

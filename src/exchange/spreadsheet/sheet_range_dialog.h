#pragma once
// "Excel Arbeitsmappe einlesen": where the office shows no windows, the user picks the sheet and
// the range to read here instead of marking it in the spreadsheet. The range field proposes the
// used area of the chosen sheet and may be edited ("A1:C31").

#include "exchange/spreadsheet/spreadsheet_app.h"
#include "ui/dialog/hdialog.h"

#include <functional>
#include <string>
#include <vector>

inline constexpr int kSheetRangeDialogId = 15860;
inline constexpr int kSheetRangePromptId = 15861;
inline constexpr int kSheetRangeSheetId = 15862;
inline constexpr int kSheetRangeRangeId = 15863;
inline constexpr int32_t kSheetRangeHelp = 7720;

inline constexpr const char *kBadCellBlock =
    "Ungültiger Bereich! Bitte in der Form A1:C31 angeben.";

class SheetRangeDialog : public HDialog {
public:
  // usedArea answers the used area of sheet i (and may throw platform::AutomationError, which the
  // dialog shows); sheet is the one chosen first.
  SheetRangeDialog(platform::Window *parent, std::string prompt, std::vector<std::string> sheets,
                   int sheet, std::function<CellBlock(int)> usedArea);

  // After OK: the sheet's index and the range.
  int Sheet() const { return sheet_; }
  const CellBlock &Block() const { return block_; }

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;
  bool CanClose() override;

private:
  void EvSheetChange();
  void ProposeUsedArea();

  std::string prompt_;
  std::vector<std::string> sheets_;
  int sheet_;
  std::function<CellBlock(int)> usedArea_;
  CellBlock block_;
};

// Registers the template (once); answers its id.
int RegisterSheetRangeResources();

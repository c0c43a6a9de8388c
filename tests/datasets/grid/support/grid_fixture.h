#pragma once
// A bare grid over a table of texts, with switches for the subclass hooks, and a window that
// holds it with its text editor.

#include "datasets/grid/grid_parts.h"
#include "datasets/grid/tg_edit.h"
#include "datasets/grid/tgrid.h"
#include "platform/paint.h"
#include "support/test_window.h"
#include "ui/support/ui_fixture.h"

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace gridtest {

class TextGrid : public TGrid {
public:
  TextGrid(platform::Window *parent, uint32_t flags, int rows = -1, int enterMode = 0,
           int tabMode = 1, int rowHeaderStyle = 0)
      : TGrid(parent, 100, enterMode, tabMode, rowHeaderStyle, rows, flags) {}

  const void *CellData(int row, int column) override {
    auto it = cells.find({row, column});
    return it == cells.end() ? "" : it->second.c_str();
  }
  void StoreCell(int row, int column, const void *data) override {
    cells[{row, column}] = data ? static_cast<const char *>(data) : "";
    stored.push_back({row, column});
  }
  bool CanAddRow(int &row) override { return canAddRow && TGrid::CanAddRow(row); }
  bool AcceptCell(int, int, const void *) override { return accept; }
  bool InsertCols(int column, int, bool, double) override {
    insertColsAsked.push_back(column);
    if (!canInsertCols)
      return false;
    SetColumnEditor(nullptr, ColumnCount() + 1, Alignment());
    return true;
  }
  bool InsertRows(int row, int count, bool fill, double) override {
    insertRowsAsked.push_back(row);
    if (!canInsertRows)
      return false;
    filledRows += fill;
    SetRowCount(RowCount() + count);
    return true;
  }
  bool DeleteRows(int row, int) override {
    deleteRowsAsked.push_back(row);
    return false;
  }
  void MarkChanged(int row, bool marked) override { markChanges.push_back({row, marked}); }
  int GetCellState(int row, int column) override {
    auto it = states.find({row, column});
    return it == states.end() ? TGrid::GetCellState(row, column) : it->second;
  }
  void GetCellColors(int row, int column, platform::Colour &back, platform::Colour &) override {
    auto it = backs.find({row, column});
    if (it != backs.end())
      back = it->second;
  }

  int MarksCapacity() const { return marksCapacity; }
  void SetSize(int cw, int ch) { cellWidth = cw, cellHeight = ch; }

  std::map<std::pair<int, int>, std::string> cells;
  std::map<std::pair<int, int>, int> states;
  std::map<std::pair<int, int>, platform::Colour> backs;
  std::vector<std::pair<int, int>> stored;
  std::vector<std::pair<int, bool>> markChanges;
  std::vector<int> insertColsAsked, insertRowsAsked, deleteRowsAsked;
  int filledRows = 0;
  bool canAddRow = true, accept = true, canInsertCols = false, canInsertRows = false;
};

// An editor that steps: enough of a number editor to drive the grid's step keys.
class StepEdit : public TGEdit {
public:
  using TGEdit::TGEdit;
  bool StepValue(int direction, int step) override {
    if (direction == 0 && step == 0)
      return true;
    steps.push_back(direction * step);
    return true;
  }
  std::vector<int> steps;
};

// A top-level window with a grid (cell area asked for at rect) and its editor.
struct GridWindow {
  explicit GridWindow(uint32_t flags, int rows = -1, platform::Rect rect = {10, 10, 310, 210},
                      int columns = 3, int editorWidth = 59, int editorHeight = 19,
                      bool stepping = false, int enterMode = 0, int tabMode = 1) {
    top.MoveWindow({50, 50, 450, 350});
    grid = new TextGrid(&top, flags, rows, enterMode, tabMode);
    grid->MoveWindow(rect);
    editor = stepping ? new StepEdit(&top, 101, "", 0, 0, editorWidth, editorHeight, 200)
                      : new TGEdit(&top, 101, "", 0, 0, editorWidth, editorHeight, 200);
    grid->SetColumnEditor(editor, columns, 0);
    top.Create();
    top.Show(platform::SW_SHOW);
    Paint();
    // An open grid has grown its rows to the page by now: the editor opens over the cell.
    grid->ReopenEditor();
  }
  // Runs the pending painting (the first paint lays the grid out).
  void Paint() {
    for (int i = 0; i < 3; ++i) {
      platform::UpdateWindow(*grid);
      uitest::Pump(2);
    }
  }
  platform::test::TestWindow top;
  TextGrid *grid = nullptr;
  TGEdit *editor = nullptr;
};

} // namespace gridtest

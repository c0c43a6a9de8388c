/*
 * Edits a row-major block of doubles through a grid whose data columns count from 1. SetArray
 * decides whether data_ points at the caller's block or at a private copy, and CellData and
 * StoreCell then work on data_ without knowing which. A change of array or titles ends in
 * UpdateLayout, which passes the counts and the title width to the base grid. With a private copy
 * the caller sees the edits only after CommitEdits succeeds.
 */
#include "datasets/grid/dbl_grid.h"

#include "base/text/float_specials.h"
#include "datasets/grid/tg_double_edit.h"
#include "platform/paint.h"
#include "script/script_context.h"
#include "script/script_run.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace platform;

uint32_t DblGrid::FlagsFor(unsigned columns, const char *columnPattern, const char *rowPattern) {
  uint32_t flags = columns == 1 ? 0x18133 : 0x10533;
  if (columnPattern)
    flags |= TGF_COLUMNHEADER;
  if (rowPattern)
    flags |= TGF_ROWHEADER;
  return flags;
}

DblGrid::DblGrid(Window *parent, int id, double *array, unsigned columns, int rows, bool ownCopy,
                 const char *columnPattern, const char *rowPattern)
    : TGrid(parent, id, 0, 1, 0, -1, FlagsFor(columns, columnPattern, rowPattern)) {
  editor_ = new TGDoubleEdit(parent, id + 1, 200, -5);
  SetColumnEditor(editor_, static_cast<int>(columns), 2);
  SetArray(array, columns, rows, ownCopy, columnPattern, rowPattern);
  modified_ = false;
}

DblGrid::~DblGrid() = default;

void DblGrid::SetArray(double *array, unsigned columns, int rows, bool ownCopy,
                       const char *columnPattern, const char *rowPattern) {
  // The old copy is freed first, so array must not point into it.
  copy_.reset();
  columns_ = columns;
  rows_ = std::max(rows, 0);
  columnTitles_.SetPattern(columnPattern);
  rowTitles_.SetPattern(rowPattern);
  callerArray_ = array;
  const uint64_t n = static_cast<uint64_t>(columns_) * static_cast<uint64_t>(rows_);
  // An empty or null array is not copied; data_ then takes the pointer as given, and the cell
  // methods check it for null.
  ownCopy_ = ownCopy && n > 0 && array;
  if (ownCopy_) {
    copy_.reset(new double[n]);
    std::copy(array, array + n, copy_.get());
    data_ = copy_.get();
  } else {
    data_ = array;
  }
  UpdateLayout(true);
}

void DblGrid::UpdateLayout(bool redraw) {
  SetRowCount(rows_);
  SetColumnEditor(nullptr, static_cast<int>(columns_), 2);
  int width = -1;
  if (rowTitles_.HasPattern()) {
    // The last row's text stands for all rows: with 120 rows the length of Text(119) is used.
    width = rows_ > 0 ? static_cast<int>(std::strlen(rowTitles_.Text(rows_ - 1))) : 0;
  } else if (rowTitles_.HasTableOnly()) {
    size_t longest = 0;
    for (int r = 0; r < std::min(rows_, RowCount()); ++r)
      longest = std::max(longest, std::strlen(rowTitles_.Text(r)));
    width = static_cast<int>(longest) + 2;
  }
  SetRowTitleWidth(width);
  if (redraw && Exists()) {
    Relayout();
    RedrawCell(CurrentRow(), CurrentColumn());
  }
}

void DblGrid::SetRowTitles(const char *const *list) {
  rowTitles_.SetTable(list);
  UpdateLayout(true);
}

void DblGrid::SetColTitles(const char *const *list) {
  columnTitles_.SetTable(list);
  UpdateLayout(true);
}

void DblGrid::SetPrecision(int u) { editor_->SetDigits(-u); }

// Limits only the rows on display: rows_ and the data stay, and the next UpdateLayout shows all
// rows again. With 3 rows, ShowRows(5) returns 3.
int DblGrid::ShowRows(int n) {
  const int shown = std::min(n, rows_);
  SetRowCount(shown);
  InvalidateAll();
  if (editor_ && CurrentColumn() > 0)
    ShowCurrentColumn(editor_);
  return shown;
}

bool DblGrid::CommitEdits() {
  // This must precede the copying, because a pending edit reaches the private copy only when it is
  // committed.
  if (!CanClose())
    return false;
  if (ownCopy_ && copy_ && callerArray_)
    std::copy(copy_.get(), copy_.get() + static_cast<size_t>(columns_) * rows_, callerArray_);
  return true;
}

std::string DblGrid::GetColTitle(int column) {
  if (column - 1 < 0 || static_cast<unsigned>(column - 1) >= columns_)
    return "";
  return columnTitles_.Text(column - 1);
}

std::optional<std::string> DblGrid::GetRowTitle(int row) {
  if (row < 0 || row >= std::min(rows_, RowCount()))
    return std::string();
  return std::string(rowTitles_.Text(row));
}

const char *DblGrid::ParseCell(const char *text, double &value) {
  ScriptEnv env;
  env.SetDataList(ScriptEnv::Default().dataList);
  const char *error = EvalTextExpression(text, &env, &value, 0);
  if (!error)
    return nullptr;
  // The text is kept in a member so that the returned pointer stays valid until the next failing
  // parse.
  parseError_ = error;
  return parseError_.c_str();
}

void DblGrid::StoreCell(int row, int column, const void *data) {
  // The cast turns column 0 into a huge unsigned number, so one comparison rejects columns on both
  // sides of the range.
  if (!data || !data_ || row < 0 || row >= rows_ || static_cast<unsigned>(column - 1) >= columns_)
    return;
  // With 3 columns, row 2 and column 1 give element 6.
  std::memcpy(&data_[static_cast<size_t>(row) * columns_ + (column - 1)], data, sizeof(double));
  // After construction nothing clears modified_, not even CommitEdits, so a grid reports a first
  // change only once.
  const bool first = !modified_;
  modified_ = true;
  if (Window *parent = GetParent())
    parent->SendMessage(kMsgDblGridModified, first ? 1 : 0, 1);
}

const void *DblGrid::CellData(int row, int column) {
  if (column <= 0)
    return MinusInfinity();
  if (!data_ || row < 0 || row >= rows_ || static_cast<unsigned>(column - 1) >= columns_)
    return nullptr;
  return &data_[static_cast<size_t>(row) * columns_ + (column - 1)];
}

#pragma once
// Cell values of a spreadsheet as the program's numbers and texts: the record that collects the
// result of an import (column titles, source name, target arrays), the conversion of one cell
// (with the date and invalid-value rules and their questions) and the reader pSA that walks the
// cell array of one range read, in both forms a server delivers: one 2-D array (row, column) or
// a 1-D array of rows, each holding a 1-D array of cells; lower bounds may be anything.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class Arry;
class d3DSet;
class NewStr;

namespace platform {
class Variant;
class Window;
} // namespace platform

// How dates convert (1 base year 1900, 2 base year 1904, 3 unchanged); negative: ask at the
// next date cell, the last answer preset. Starts as 1.
int32_t &DateBaseMode();
// Invalid cells: 0 ask for a replacement value, 1 take the replacement value. Starts as 1.
int32_t &InvalidCellMode();
// The replacement of invalid cells; starts as NaN.
double &InvalidCellValue();
// The owner of the two questions.
platform::Window *&CellDialogOwner();

// The cell as a number: numbers and booleans (TRUE = -1), currency, dates by DateBaseMode, a
// text holding one number (one ',' read as the decimal point); anything else is invalid and
// follows InvalidCellMode. False when it does not convert.
bool CellToDouble(const platform::Variant &cell, double &out);
// A text cell that CellToDouble reads as a number.
bool IsNumberText(const platform::Variant &cell);

// Title modes of SpreadsheetImport.
inline constexpr int32_t kTitlesNone = -1;    // no titles wanted
inline constexpr int32_t kTitlesNumbers = -2; // numbers become titles too

class SpreadsheetImport {
public:
  // -1 no titles; 0 or more titles wanted, counting the non-text cells since the last title;
  // -2 numbers become titles too.
  int32_t titleMode = kTitlesNone;
  int32_t titleDirection = 0; // 0 titles along a row, 1 down a column
  std::string sourceName;     // the sheet or workbook the data came from
  d3DSet *target = nullptr;   // receives X, Y and Z; its no-Z flag is set by the import

  void AddText(std::string_view text);
  // A text cell adds its text (only blanks add nothing unless keepBlank); an empty cell adds an
  // empty title when keepBlank. 1 for text and empty cells, else 0.
  int AddCellText(const platform::Variant &cell, bool keepBlank);
  // Any cell as a title text (numbers "%d"/"%g", booleans "TRUE"/"FALSE", dates as dates). A
  // cell that gives no text adds an empty title when keepEmpty; 1 when a title came from the
  // cell, or for an empty cell; else 0.
  int AddCellAsText(const platform::Variant &cell, bool keepEmpty);
  // One step of the title scanner by the title mode: 1 a title was added, 0 a value was passed
  // over, -1 no title (titles off, or a number that does not convert in mode -2).
  int AddTitleCell(const platform::Variant &cell);

  uint64_t TitleCount() const { return titles_.size(); }
  // Title i into out; out is left alone for an index beyond the count.
  void GetText(std::string &out, uint64_t i) const;
  // The non-empty titles joined by separator, the last first when reverse; out is left alone
  // when every title is empty. The title count.
  uint64_t JoinColumnTitles(std::string &out, const char *separator, bool reverse) const;
  // list becomes a string list: the source name first when withSource, then one entry per
  // title. The number of titles + 1.
  uint64_t CopyTitlesTo(NewStr &list, bool withSource) const;
  // out = the source name; true when it is not empty.
  bool GetSourceName(std::string &out) const;

private:
  std::vector<std::string> titles_;
};

// Line i of a 2-D field {columns, rows} read from a range: column i (byColumns) or row i, as a
// 1-D double array.
Arry FieldLine(const Arry &field, uint32_t i, bool byColumns);
// The name of that line: its title when the titles run across the lines, else "Spalte %u" or
// "Zeile %u" with its 1-based number.
std::string FieldLineName(const SpreadsheetImport &import, uint32_t i, bool byColumns);

// The text of a matrix read that stopped early.
inline constexpr const char *kIncompleteField = "Datenfeld unvollständig gelesen!";

// Reader over the cell array of one range read. The position (column, row) starts at the lower
// bounds and is moved by the callers. The values must outlive the reader.
class pSA {
public:
  // Takes the values, which must be an array of Variants: a 2-D array, or a 1-D array of rows
  // (the column bound and count then come from row 0). Throws platform::AutomationError else.
  void Init(const platform::Variant &values);
  // Row i of the row-array form; throws platform::AutomationError when it is no array.
  void LoadRow(int64_t i);
  // The cell at (column, row), or null when the array has none there.
  const platform::Variant *Fetch(int64_t column, int64_t row);

  // Direction 0 along the current row, 1 down the current column, from the position plus
  // skip to the end. True when every cell converted (and there was at least one).
  bool ReadVector(Arry &array, int direction, int skip);
  // The cells from the position to the end of both dimensions as a 2-D array {columns, rows};
  // null, or kIncompleteField when a cell is missing or does not convert.
  const char *ReadMatrix(Arry &array);

  bool RowForm() const { return rowForm_; }
  int32_t columnLower = 0, rowLower = 0;
  uint32_t columns = 0, rows = 0;
  int64_t column = 0, row = 0; // the position

  int64_t ColumnEnd() const { return int64_t{columnLower} + columns; }
  int64_t RowEnd() const { return int64_t{rowLower} + rows; }

private:
  const platform::Variant *values_ = nullptr;
  const platform::Variant *rowArray_ = nullptr;
  int64_t loadedRow_ = 0;
  bool loaded_ = false;
  bool rowForm_ = false;
};

/*
 * Turns spreadsheet cells into doubles and title texts. A reader gets the values of one range
 * through Init, which must come first; ReadVector and ReadMatrix then fetch cell after cell and
 * pass each to CellToDouble, which may put a question to the user. The modes and answers live in
 * statics that outlast a read, so an import sets the modes it wants before its first cell
 * converts. SpreadsheetImport gathers titles separately, and FieldLine and FieldLineName split a
 * 2-D field into named lines.
 */
#include "exchange/spreadsheet/spreadsheet_import.h"

#include "base/array/arry.h"
#include "base/text/float_specials.h"
#include "base/text/new_str.h"
#include "base/text/value_format.h"
#include "base/text/value_parse.h"
#include "platform/automation.h"
#include "platform/messages.h"
#include "ui/dialog/button_dialog.h"
#include "ui/dialog/input_dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

using platform::Variant;

namespace {

constexpr const char *kDateCaption = "Datumswerte importieren:";
constexpr const char *kDateText =
    "Ein Teil der importierten Daten besteht aus Datumswerten!\nExcel kann Datumswerte auf die "
    "Basisjahre 1900 (üblich) oder 1904 beziehen.\nIn beiden Fällen kann eine Umrechnung in "
    "Brelix Datumswerte durchgeführt werden:";
constexpr const char *kDateCheck = "&Für alle Datumswerte in diesem Importvorgang so verfahren";
constexpr const char *kInvalidCaption = "Fehler bei der Datenübernahme aus Excel";
constexpr const char *kInvalidPrompt = "Ungültige Werte ersetzen durch:";
// Just below the largest finite double, about 1.7976931e308, so both bounds of the input are
// finite numbers themselves.
constexpr double kReplacementLimit = 1.797693e308;
// Arrays filled by readers never exceed this many elements.
constexpr uint64_t kMaxElements = 0x1fffffff;

// The values equal the button numbers of the dialog below and the absolute value of DateBaseMode,
// so a result from 1 to 3 is usable as it is.
enum DateBase : int32_t { Base1900 = 1, Base1904 = 2, NoConversion = 3 };

// The base of the dates, asked when the mode is negative; the check box keeps its last state.
int32_t AskDateBase() {
  static uint8_t checked = 1;
  ButtonInfo info;
  info.caption = kDateCaption;
  info.message = kDateText;
  info.buttons[0] = "&Basisjahr 1900";
  info.buttons[1] = "Basisjahr 190&4";
  info.buttons[2] = "&Nicht umrechnen";
  info.checkText = kDateCheck;
  info.checkState = checked;
  ButtonDialog(CellDialogOwner(), info).RunModal();
  checked = info.checkState;
  // A result outside 1 to 3 counts as no conversion, and the dates stay as read.
  const int32_t mode = info.result >= 1 && info.result <= 3 ? static_cast<int32_t>(info.result)
                                                            : static_cast<int32_t>(NoConversion);
  // The sign carries the check box: 1904 with the box set stores 2 and ends the questions, without
  // it -2, so the next date cell asks again. The caller gets 2 in both cases.
  DateBaseMode() = info.checkState ? mode : -mode;
  return mode;
}

// Works on day numbers. With base 1900, 59 stays 59, 60 becomes 59 and 61 becomes 60, so days 59
// and 60 fall together. A mode other than 1 or 2 leaves the number unchanged.
double ConvertDate(double days) {
  int32_t mode = DateBaseMode();
  if (mode < 0)
    mode = AskDateBase();
  switch (std::abs(mode)) {
  case Base1900:
    // The 1900 base counts a 29 February 1900 that never was.
    return days >= 60 ? days - 1 : days;
  case Base1904:
    return days - 1;
  default:
    return days;
  }
}

// Supplies the replacement for a cell without a number. Cancelling the question gives false, which
// makes ReadVector and ReadMatrix stop; the mode is then still 0, so the next invalid cell asks
// again.
bool InvalidCell(double &out) {
  if (InvalidCellMode() != 0) {
    out = InvalidCellValue();
    return true;
  }
  double value = InvalidCellValue();
  if (DblInputDialog(CellDialogOwner(), kInvalidCaption, kInvalidPrompt, value, -kReplacementLimit,
                     kReplacementLimit)
          .AllowNaN()
          .RunModal() != platform::IDOK)
    return false;
  InvalidCellValue() = value;
  // One confirmed answer serves the invalid cells that follow, until an import sets the mode back
  // to 0.
  InvalidCellMode() = 1;
  out = value;
  return true;
}

bool TextToDouble(const std::string &text, double &out) {
  std::string number = text;
  // Only a single comma can be a decimal point: "3,14" becomes "3.14", while "1,234,567" keeps its
  // commas and goes to CheckNumberText unchanged.
  if (std::count(number.begin(), number.end(), ',') == 1)
    std::replace(number.begin(), number.end(), ',', '.');
  // "NaN" and "INF" in a cell are texts, not values: they take the invalid-cell rule.
  if (CheckNumberText(number.c_str(), false) != 1)
    return false;
  out = AtofSpecial(number.c_str());
  return true;
}

bool IsText(const Variant &cell) { return cell.Type() == platform::VT_BSTR; }
bool IsEmptyOrText(const Variant &cell) { return cell.IsEmpty() || IsText(cell); }

// Tabs and other white space do not count as blanks; an empty text does.
bool OnlyBlanks(const std::string &text) {
  return text.find_first_not_of(' ') == std::string::npos;
}

std::string Printed(const char *format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

} // namespace

int32_t &DateBaseMode() {
  static int32_t mode = Base1900;
  return mode;
}

int32_t &InvalidCellMode() {
  static int32_t mode = 1;
  return mode;
}

double &InvalidCellValue() {
  static double value = std::numeric_limits<double>::quiet_NaN();
  return value;
}

platform::Window *&CellDialogOwner() {
  static platform::Window *owner = nullptr;
  return owner;
}

// Empty cells and types not listed here end at InvalidCell too, so by default they become NaN and
// still count as converted. False therefore arises only when the user cancels the replacement
// question.
bool CellToDouble(const Variant &cell, double &out) {
  switch (cell.Type()) {
  case platform::VT_I2:
    out = cell.I2Value();
    return true;
  case platform::VT_BOOL:
    out = cell.BoolValue() ? -1.0 : 0.0;
    return true;
  case platform::VT_I4:
    out = cell.I4Value();
    return true;
  case platform::VT_R4:
    out = cell.R4Value();
    return true;
  case platform::VT_R8:
    out = cell.R8Value();
    return true;
  case platform::VT_UI1:
    out = cell.UI1Value();
    return true;
  case platform::VT_CY:
    // Currency is a 64-bit integer in units of 1/10000: 123400 stands for 12.34.
    out = static_cast<double>(cell.CurrencyValue()) / 10000.0;
    return true;
  case platform::VT_DATE:
    out = ConvertDate(cell.DateValue());
    return true;
  case platform::VT_BSTR:
    if (TextToDouble(cell.TextValue(), out))
      return true;
    break;
  default:
    break;
  }
  return InvalidCell(out);
}

// Calls TextToDouble directly, because CellToDouble would accept any text through the replacement
// value or open a question merely for testing a cell.
bool IsNumberText(const Variant &cell) {
  double value = 0;
  return cell.Type() == platform::VT_BSTR && TextToDouble(cell.TextValue(), value);
}

// ---- SpreadsheetImport --------------------------------------------------------------------------

void SpreadsheetImport::AddText(std::string_view text) { titles_.emplace_back(text); }

int SpreadsheetImport::AddCellText(const Variant &cell, bool keepBlank) {
  if (IsText(cell)) {
    const std::string &text = cell.TextValue();
    if (keepBlank || !OnlyBlanks(text))
      AddText(text);
    // The result speaks of the cell, not of the list: a dropped blank text also gives 1, so
    // callers counting cells can get more than TitleCount shows.
    return 1;
  }
  if (cell.IsEmpty()) {
    if (keepBlank)
      AddText("");
    return 1;
  }
  return 0;
}

int SpreadsheetImport::AddCellAsText(const Variant &cell, bool keepEmpty) {
  double value = 0;
  switch (cell.Type()) {
  case platform::VT_I2:
  case platform::VT_I4:
  case platform::VT_UI1:
    // These types always convert, without a question, and fit into 32 bits, so the way through
    // double loses nothing.
    CellToDouble(cell, value);
    AddText(std::to_string(static_cast<int32_t>(value)));
    return 1;
  case platform::VT_BOOL:
    AddText(cell.BoolValue() ? "TRUE" : "FALSE");
    return 1;
  case platform::VT_R4:
  case platform::VT_R8:
  case platform::VT_CY:
    if (!CellToDouble(cell, value))
      break;
    AddText(Printed("%g", value));
    return 1;
  case platform::VT_DATE: {
    if (!CellToDouble(cell, value))
      break;
    char text[kFormatValueRoom];
    // A fractional part means a time of day, so 100.5 is written with its time and 100 as a date
    // alone. The value has already passed the date rule, which may have asked.
    FormatValue(text, value != std::floor(value) ? "[tt.MM.jjjj hh.mm.ss" : "[tt.MM.jjjj", value);
    AddText(text);
    return 1;
  }
  case platform::VT_BSTR:
    return AddCellText(cell, keepEmpty);
  default:
    break;
  }
  // Reached by empty cells, unlisted types and values that did not convert; the empty title keeps
  // later titles in step with their cells.
  if (keepEmpty)
    AddText("");
  return cell.IsEmpty() ? 1 : 0;
}

// Steps through cells in reading order, with titleMode as its memory. Starting at 0, the cells
// "A", 5, 7, "B" raise the mode to 2, and "B" then adds two empty titles before itself: "A", "",
// "", "B", with the mode back at 0.
int SpreadsheetImport::AddTitleCell(const Variant &cell) {
  if (!IsEmptyOrText(cell)) {
    if (titleMode == kTitlesNumbers) {
      double value = 0;
      if (!CellToDouble(cell, value))
        return -1;
      AddText(Printed("%g", value));
      return 1;
    }
    if (titleMode >= 0)
      ++titleMode;
    return 0;
  }
  if (titleMode == kTitlesNone)
    return -1;
  // Values met since the last title stand for titles that are missing.
  for (; titleMode > 0; --titleMode)
    AddText("");
  AddText(IsText(cell) ? std::string_view(cell.TextValue()) : std::string_view());
  return 1;
}

void SpreadsheetImport::GetText(std::string &out, uint64_t i) const {
  if (i < titles_.size())
    out = titles_[i];
}

// Empty titles are skipped together with their separator but still counted: "a", "", "b" joined by
// "; " gives "a; b" and returns 3.
uint64_t SpreadsheetImport::JoinColumnTitles(std::string &out, const char *separator,
                                             bool reverse) const {
  std::string joined;
  bool any = false;
  const auto add = [&](const std::string &title) {
    if (title.empty())
      return;
    if (any)
      joined += separator;
    joined += title;
    any = true;
  };
  if (reverse)
    std::for_each(titles_.rbegin(), titles_.rend(), add);
  else
    std::for_each(titles_.begin(), titles_.end(), add);
  if (any)
    out = std::move(joined);
  return titles_.size();
}

uint64_t SpreadsheetImport::CopyTitlesTo(NewStr &list, bool withSource) const {
  list.Free();
  if (withSource)
    list.AddEntry(sourceName.c_str());
  for (const std::string &title : titles_)
    list.AddEntry(title.c_str());
  // Without a source name or titles nothing was added after Free, so the list gets an empty text
  // instead of staying null.
  if (!list.text)
    list.Assign("");
  return titles_.size() + 1;
}

bool SpreadsheetImport::GetSourceName(std::string &out) const {
  out = sourceName;
  return !out.empty();
}

// i must be below the number of lines in the chosen direction; it is not checked here. Working on
// a double version of the field lets the index arithmetic hold for other element types. With 4
// rows, element (2, 1) lies at 2 * 4 + 1 = 9.
Arry FieldLine(const Arry &field, uint32_t i, bool byColumns) {
  const uint32_t columns = field.DimSize(0), rows = field.DimSize(1);
  const uint32_t n = byColumns ? rows : columns;
  const Arry compact(field, ArrDouble, 0);
  const auto *in = reinterpret_cast<const double *>(compact.Data());
  Arry line(ArrDouble, n);
  auto *out = reinterpret_cast<double *>(line.Data());
  // Element (column, row) lies at column * rows + row.
  for (uint32_t k = 0; k < n; ++k)
    out[k] = byColumns ? in[uint64_t{i} * rows + k] : in[uint64_t{k} * rows + i];
  return line;
}

std::string FieldLineName(const SpreadsheetImport &import, uint32_t i, bool byColumns) {
  std::string title;
  // Titles along a row name the columns, titles down a column the rows.
  if (import.titleDirection == (byColumns ? 0 : 1))
    import.GetText(title, i);
  if (title.empty())
    title = (byColumns ? "Spalte " : "Zeile ") + std::to_string(i + 1);
  return title;
}

// ---- pSA ----------------------------------------------------------------------------------------

void pSA::Init(const Variant &values) {
  if (!values.IsArray())
    throw platform::AutomationError("Die gelesenen Werte sind kein Datenfeld!");
  // Only the address is kept, and the cells are read from there later.
  values_ = &values;
  // Drops the row remembered from earlier values, whose index could match a row of the new ones.
  loaded_ = false;
  rowArray_ = nullptr;
  if (values.Dimensions() == 2) {
    rowForm_ = false;
    rowLower = values.LowerBound(0);
    rows = values.Count(0);
    columnLower = values.LowerBound(1);
    columns = values.Count(1);
  } else {
    rowForm_ = true;
    rowLower = values.LowerBound(0);
    rows = values.Count(0);
    columnLower = 0;
    columns = 0;
    // With no rows there is no row 0 to ask, so the columns stay 0 and the read methods report
    // failure.
    if (rows > 0) {
      LoadRow(rowLower);
      columnLower = rowArray_->LowerBound(0);
      columns = rowArray_->Count(0);
    }
  }
  row = rowLower;
  column = columnLower;
}

// Remembers the last row, so walking along it checks it once. The members change only after the
// check, so a throw leaves the previous row valid.
void pSA::LoadRow(int64_t i) {
  if (loaded_ && i == loadedRow_)
    return;
  const Variant &element = values_->At(i);
  if (!element.IsArray() || element.Dimensions() != 1)
    throw platform::AutomationError("Eine Zeile der gelesenen Werte ist kein Datenfeld!");
  rowArray_ = &element;
  loadedRow_ = i;
  loaded_ = true;
}

// A row that is no array counts as missing cells: the error of LoadRow ends here as null. In the
// row-array form a successful call also leaves rowArray_ at row r, which ReadMatrix relies on.
const Variant *pSA::Fetch(int64_t c, int64_t r) {
  if (!values_ || r < rowLower || r >= RowEnd())
    return nullptr;
  try {
    if (!rowForm_)
      return c >= columnLower && c < ColumnEnd() ? &values_->At(r, c) : nullptr;
    LoadRow(r);
    // The row's own bounds decide, since rows may be shorter or longer than the first.
    const int64_t lower = rowArray_->LowerBound(0);
    if (c < lower || c >= lower + int64_t{rowArray_->Count(0)})
      return nullptr;
    return &rowArray_->At(c);
  } catch (const platform::AutomationError &) {
    return nullptr;
  }
}

bool pSA::ReadVector(Arry &array, int direction, int skip) {
  const bool alongRow = direction == 0;
  // With column 1, five columns and skip 1, start is 2 and ColumnEnd is 6, which leaves 4 values.
  const int64_t start = (alongRow ? column : row) + skip;
  const int64_t n = (alongRow ? ColumnEnd() : RowEnd()) - start;
  if (n <= 0 || static_cast<uint64_t>(n) > kMaxElements)
    return false;
  Arry result(ArrDouble, static_cast<uint32_t>(n));
  auto *out = reinterpret_cast<double *>(result.Data());
  for (int64_t i = 0; i < n; ++i) {
    const Variant *cell = alongRow ? Fetch(start + i, row) : Fetch(column, start + i);
    if (!cell || !CellToDouble(*cell, out[i]))
      return false;
  }
  // Handed over only now, so a failed read leaves the caller's array as it was.
  array = std::move(result);
  return true;
}

const char *pSA::ReadMatrix(Arry &array) {
  const int64_t width = ColumnEnd() - column, height = RowEnd() - row;
  if (width <= 0 || height <= 0)
    return kIncompleteField;
  // Rows of the row-array form may be shorter than the first: check before allocating, so the
  // size is bounded by the cells that are there.
  if (rowForm_)
    for (int64_t r = row; r < RowEnd(); ++r)
      if (!Fetch(ColumnEnd() - 1, r))
        return kIncompleteField;
  // Both factors stem from 32-bit counts, so the 64-bit product cannot overflow before it is
  // compared.
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxElements)
    return kIncompleteField;
  const uint32_t counts[2] = {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
  Arry result(ArrDouble, 2, counts);
  // Cell (row r, column c) becomes element (c, r), which lies at c * height + r.
  auto *out = reinterpret_cast<double *>(result.Data());
  for (int64_t r = 0; r < height; ++r) {
    // Neighbouring cells of a row lie height elements apart: with height 4, cell (row 1, column 2)
    // goes to 1 + 2 * 4 = 9.
    double *first = out + r;
    // A row of the row-array form that holds the whole width is walked directly.
    if (rowForm_ && Fetch(column, row + r)) {
      // Fetch has just loaded this row and shown that column is not below its lower bound, so the
      // offset column - lower cannot be negative.
      const int64_t lower = rowArray_->LowerBound(0);
      if (column + width <= lower + int64_t{rowArray_->Count(0)}) {
        const Variant *cells = rowArray_->Elements().data() + (column - lower);
        for (int64_t c = 0; c < width; ++c)
          if (!CellToDouble(cells[c], first[c * height]))
            return kIncompleteField;
        continue;
      }
    }
    // The general way, for the 2-D form and for rows that do not hold the whole width; a cell
    // missing here ends the read.
    for (int64_t c = 0; c < width; ++c) {
      const Variant *cell = Fetch(column + c, row + r);
      if (!cell || !CellToDouble(*cell, first[c * height]))
        return kIncompleteField;
    }
  }
  array = std::move(result);
  return nullptr;
}

#pragma once
// Data sets written into a spreadsheet file through the spreadsheet application: one sheet per
// set, the set's texts in the first column, its values below them, saved in the format the
// file's extension asks for. A new file is stored under a temporary name beside the target and
// takes its place only when complete, so a failed export leaves an existing file as it was.

#include <string>
#include <string_view>
#include <vector>

class Arry;
class OpenOfficeCalc;
class SpreadsheetImport;
namespace platform {
class Variant;
} // namespace platform

// Writes one sheet per record: its texts (text 0 names the sheet) and the arrays of its target.
// append adds the sheets behind those of the existing file at path; otherwise a new file is made
// under path. True on success; else error holds the German message (the server's own text for a
// failed call).
bool ExportSpreadsheet(const char *path, bool append, const SpreadsheetImport *records, int count,
                       std::string &error);

// ---- the pieces, open for tests ----

// A value as the cell receives it: NaN an empty cell (VT_NULL), infinities +-1e308.
platform::Variant ValueToVariant(double value);
// The array as rows of cells: a 1-D array down a column (vertical: one single-cell row per value)
// or along a row; a 2-D array one row per index of its second dimension, each holding the values
// along its first. Other ranks (and empty arrays) give VT_EMPTY.
platform::Variant BuildRowArrays(const Arry &array, bool vertical);
// The array at (column, row) of the current sheet, down the column when vertical.
void WriteVector(OpenOfficeCalc &calc, const Arry &array, int column, int row, bool vertical);
// A 2-D array with its first dimension as columns from column, its second as rows from row; the
// number of columns written.
int WriteMatrix(OpenOfficeCalc &calc, const Arry &array, int column, int row);
// label when no sheet carries it, else label followed by " (k)" for the first k from 2 on that
// no sheet carries; names compare without case.
std::string FreeSheetName(const std::vector<std::string> &names, std::string_view label);

#pragma once
// Reading spreadsheets into the target arrays of a SpreadsheetImport: ranges the user marks in
// a visible spreadsheet, and one sheet of a file read without showing it. Both answer a German
// error text in error (empty: none, or a silent cancel).

#include <cstdint>
#include <string>

class SpreadsheetImport;
struct SpreadsheetImportOptions;

namespace platform {
class Window;
}

inline constexpr const char *kNoSpreadsheetApp = "Kann Excel oder OpenOffice/Calc nicht aktivieren!";

// Cells an import reads at most (RangeSizeRefusal checks a range against them): a marked range
// (a larger selection reads the used area instead) and a sheet of a file.
inline constexpr int64_t kRangeImportCells = 100000;
inline constexpr int64_t kFileImportCells = 1000000;

// Modes of the range import: the shapes a selection may take.
enum : int {
  SsRangeAnyShape = 0,      // rows, columns, pairs of them and 2-D areas, in up to three steps
  SsRangeOneStep = 1,       // one selection of any shape
  SsRangeLinesOnly = 256,   // single rows or columns or pairs, in up to three steps
  SsRangeWithArea = 512,    // two rows or columns and an area, or an area under X and beside Y
  SsRangeCurveShapes = 768, // as SsRangeAnyShape (the plot window's)
};

// Result bits of the range import: X or Y was made as 0, 1, 2, ... for a 2-D area.
enum : int {
  SsMadeX = 0x1,
  SsMadeY = 0x2,
};

// Opens path (none: a new spreadsheet) visibly, minimises the program and asks the user to mark
// ranges; each confirmed selection becomes X, Y or Z of the record's target. -1 on failure or
// cancel, else the result bits. The record's title mode says whether titles are collected; its
// source name becomes the sheet of the last selection.
int ImportSpreadsheetRange(platform::Window *owner, const char *path, SpreadsheetImport &import,
                           int mode, std::string &error);

// One sheet of the file by the options, without showing it. 0 on success, -1 with an error
// text. Options without sheet name and number hand over to the range import (one step when the
// options' mode word is 0) and answer its result.
int ImportSpreadsheet(platform::Window *owner, const char *path, SpreadsheetImport &import,
                      std::string &error, const SpreadsheetImportOptions &options);

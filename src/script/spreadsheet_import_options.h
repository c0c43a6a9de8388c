#pragma once
// What a spreadsheet import is asked to read: the sheet, the range and which of X, Y and Z
// receive the values, either into data sets or into the caller's array. Command files send it
// with the data-set request of a spreadsheet import; the import reads one sheet through a
// spreadsheet application.

#include <cstdint>

class Arry;
class NewStr;

// Bits of SpreadsheetImportOptions::flags.
enum : uint32_t {
  SsWantX = 0x1,
  SsWantY = 0x2,
  SsWantZ = 0x4,
  SsSeries = 0x8,            // the wanted arrays are consecutive rows or columns
  SsSeriesAlongRows = 0x10,  // with SsSeries: along rows, else down columns
  SsWholeSheet = 0x20,       // the range starts from the whole sheet, not the used area
  SsAskInvalid = 0x40,       // ask for a replacement of invalid cells
  SsAskDates = 0x80,         // ask how dates convert (else base year 1900)
  SsTitlesNoSource = 0x100,  // the titles come without the source name
  SsTitlesFirstCell = 0x200, // titles: only the first cell of each row is examined
  SsTitlesFirstRow = 0x400,  // titles: only the first row is examined
  SsEveryCellTitle = 0x800,  // every cell of the range becomes a title text
  SsBlankTitles = 0x1000,    // blank and empty cells count as empty titles
  SsKeepTitleCells = 0x2000, // title rows and columns stay in the data area
};

struct SpreadsheetImportOptions {
  int64_t mode = 0;                // 0: the values go into target; else data sets are made
  Arry *target = nullptr;          // the caller's array (mode 0)
  NewStr *titles = nullptr;        // receives the titles when present
  const char *sheetName = nullptr; // null: none
  uint32_t sheetNumber = 0;        // 1-based; 0 none
  uint32_t flags = SsWantZ;
  // The range: counts and offsets, each not given when <= 0.
  int32_t rowCount = 0;
  int32_t columnCount = 0;
  int32_t rowOffset = 0;
  int32_t columnOffset = 0;
};

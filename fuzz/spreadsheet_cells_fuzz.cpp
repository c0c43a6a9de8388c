// Cell values of a range read as the office bridge delivers them: one JSON line (plain JSON, or
// rows of cells packed as base64 doubles with their texts beside), decoded into a Variant,
// walked by the range reader in both directions, read as a matrix, scanned for titles and
// converted cell by cell. The questions are off (replacement value, base 1900), so
// nothing waits for a person. Any crash, hang or runaway allocation is a finding.

#include "base/array/arry.h"
#include "exchange/spreadsheet/spreadsheet_import.h"
#include "platform/automation.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  DateBaseMode() = 1;
  InvalidCellMode() = 1;
  platform::Variant values;
  try {
    values = platform::DecodeBridgeValue(std::string_view(reinterpret_cast<const char *>(data), size));
  } catch (const platform::AutomationError &) {
    return 0;
  }
  pSA reader;
  try {
    reader.Init(values);
  } catch (const platform::AutomationError &) {
    return 0;
  }
  SpreadsheetImport import;
  import.titleMode = 0;
  // Titles along the first row, every cell as a text, each cell as a number.
  for (int64_t c = reader.column; c < reader.ColumnEnd() && c < reader.column + 64; ++c)
    if (const platform::Variant *cell = reader.Fetch(c, reader.row))
      import.AddTitleCell(*cell);
  for (int64_t r = reader.row; r < reader.RowEnd() && r < reader.row + 64; ++r)
    for (int64_t c = reader.column; c < reader.ColumnEnd() && c < reader.column + 64; ++c)
      if (const platform::Variant *cell = reader.Fetch(c, r)) {
        import.AddCellAsText(*cell, true);
        double value = 0;
        CellToDouble(*cell, value);
      }
  std::string joined;
  import.JoinColumnTitles(joined, " vs. ", true);
  Arry x, y, z;
  reader.ReadVector(x, 0, 1);
  reader.ReadVector(y, 1, 1);
  reader.ReadMatrix(z);
  ++reader.row;
  ++reader.column;
  reader.ReadMatrix(z);
  return 0;
}

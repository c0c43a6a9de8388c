// Cell values of a range read as the office bridge delivers them: the bridge's output, taken in
// pieces of varying size and split into reply lines under a small bound (a longer line ends the
// input, as it ends the bridge), each line "R" + one JSON value (plain JSON, or rows of cells
// packed as base64 doubles with their texts beside) or "E" + an error text. Each value is
// decoded into a Variant, checked against the import's cell limit, walked by the range reader in
// both directions, read as a matrix, scanned for titles and converted cell by cell. The questions
// are off (replacement value, base 1900), so nothing waits for a person. Any crash, hang or
// runaway allocation is a finding.

#include "base/array/arry.h"
#include "exchange/spreadsheet/spreadsheet_app.h"
#include "exchange/spreadsheet/spreadsheet_import.h"
#include "exchange/spreadsheet/spreadsheet_read.h"
#include "platform/automation.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// A reply's value as the readers walk it.
void ReadCells(const platform::Variant &values) {
  pSA reader;
  try {
    reader.Init(values);
  } catch (const platform::AutomationError &) {
    return;
  }
  RangeSizeRefusal(reader.rows, reader.columns, kFileImportCells);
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
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  DateBaseMode() = 1;
  InvalidCellMode() = 1;
  // The bound of a line (32 to 2072 bytes) from the second byte, so that short inputs pass it
  // too; pieces as a pipe hands them over, their sizes from the first byte.
  platform::BridgeReplyLines lines(32 + (size > 1 ? data[1] : 0) * 8u);
  const auto *text = reinterpret_cast<const char *>(data);
  const size_t step = size > 0 ? 1 + data[0] % 61 : 1;
  size_t at = 0;
  std::string line;
  for (;;) {
    const platform::BridgeReplyLines::Take taken = lines.Next(line);
    if (taken == platform::BridgeReplyLines::Take::TooLong)
      break;
    if (taken == platform::BridgeReplyLines::Take::Pending) {
      if (at == size)
        break;
      const size_t piece = std::min({step, size - at, lines.Room()});
      if (piece == 0)
        break;
      lines.Append(text + at, piece);
      at += piece;
      continue;
    }
    if (line.empty() || (line[0] != 'R' && line[0] != 'E'))
      continue;
    try {
      const platform::Variant value = platform::DecodeBridgeValue(std::string_view(line).substr(1));
      if (line[0] == 'R')
        ReadCells(value);
    } catch (const platform::AutomationError &) {
    }
  }
  return 0;
}

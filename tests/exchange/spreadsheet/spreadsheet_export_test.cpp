// Data sets exported through the office and read back without it: xlsx and ods by zipfile and
// xml.etree, csv by the csv module, xls after its own soffice conversion (sheet_dump.py). The
// pieces that need no office (cell values, row arrays, the sheet-name rule) are checked directly.

#include "base/array/arry.h"
#include "base/array/arry_test_util.h"
#include "base/array/dset_views.h"
#include "base/datafile/support/temp_dir.h"
#include "exchange/spreadsheet/sheet_dump.h"
#include "exchange/spreadsheet/spreadsheet_export.h"
#include "exchange/spreadsheet/spreadsheet_import.h"
#include "exchange/spreadsheet/spreadsheet_read.h"
#include "platform/automation.h"
#include "script/spreadsheet_import_options.h"
#include "support/office.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using platform::Variant;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

Arry Vector(const std::vector<double> &v) {
  return arrytest::Make(ArrDouble, {static_cast<uint32_t>(v.size())}, v);
}

// The cells of rows as "value value; value value": numbers in %g, NaN cells as "null".
std::string Cells(const Variant &rows) {
  if (!rows.IsArray())
    return "none";
  std::string text;
  for (const Variant &row : rows.Elements()) {
    if (!text.empty())
      text += "; ";
    std::string line;
    for (const Variant &cell : row.Elements()) {
      if (!line.empty())
        line += ' ';
      if (cell.Type() == platform::VT_NULL) {
        line += "null";
      } else {
        char number[32];
        std::snprintf(number, sizeof number, "%g", cell.R8Value());
        line += number;
      }
    }
    text += line;
  }
  return text;
}

TEST(SpreadsheetExportPieces, CellValuesAndRowArrays) {
  EXPECT_EQ(ValueToVariant(kNaN).Type(), platform::VT_NULL);
  EXPECT_EQ(ValueToVariant(kInf).R8Value(), 1e308);
  EXPECT_EQ(ValueToVariant(-kInf).R8Value(), -1e308);
  EXPECT_EQ(ValueToVariant(-2.5).R8Value(), -2.5);

  const Arry line = Vector({1, kNaN, 3});
  // 3 x 2: element (i, j) at 2 i + j; one row per j, i along it.
  const Arry grid = arrytest::Make(ArrDouble, {3, 2}, {1, 2, 3, 4, 5, 6});
  // A view: every second element of 0..5, as int.
  Arry ints = arrytest::Make(ArrInt, {6}, {0, 1, 2, 3, 4, 5});
  ints.SubRangeDim(1, 3, 2, 0);
  const Arry cube = arrytest::Make(ArrDouble, {1, 1, 1}, {7});
  const Arry empty;
  struct Case {
    const char *what;
    const Arry &array;
    bool vertical;
    const char *cells;
  } cases[] = {
      {"down a column", line, true, "1; null; 3"},
      {"along a row", line, false, "1 null 3"},
      {"a matrix, one row per second index", grid, true, "1 3 5; 2 4 6"},
      {"the view's elements only", ints, true, "1; 3; 5"},
      {"three dimensions give none", cube, true, "none"},
      {"an empty array gives none", empty, true, "none"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Cells(BuildRowArrays(c.array, c.vertical)), c.cells) << c.what;
}

TEST(SpreadsheetExportPieces, TakenSheetNamesGetANumber) {
  struct Case {
    std::vector<std::string> names;
    const char *label, *expected;
  } cases[] = {
      {{}, "Datensatz1", "Datensatz1"},
      {{"Tabelle1", "Datensatz2"}, "Datensatz1", "Datensatz1"},
      {{"DATENSATZ1"}, "Datensatz1", "Datensatz1 (2)"},
      {{"Datensatz1", "datensatz1 (2)", "Datensatz1 (4)"}, "Datensatz1", "Datensatz1 (3)"},
      {{"Datensatz1 (2)"}, "Datensatz1", "Datensatz1"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(FreeSheetName(c.names, c.label), c.expected)
        << c.label << " among " << c.names.size();
}

TEST(SpreadsheetExportPieces, TextFilesTakeOneSetAndNoAppend) {
  // Refused before any office is asked.
  d3DSet set;
  SpreadsheetImport records[2];
  records[0].target = records[1].target = &set;
  const std::string message =
      "Excel/Calc kann nur immer ein Arbeitsblatt (bzw. Datensatz) in eine Textdatei "
      "exportieren!\nBitte für mehrere Datensätze pro Textdatei den Export als Textformat wählen.";
  std::string error;
  EXPECT_FALSE(ExportSpreadsheet("/nonexistent/a.CSV", false, records, 2, error));
  EXPECT_EQ(error, message);
  error.clear();
  EXPECT_FALSE(ExportSpreadsheet("/nonexistent/a.txt", true, records, 1, error));
  EXPECT_EQ(error, message);
}

// ---- against the office --------------------------------------------------------------------

class SpreadsheetExportTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (const std::string why = officetest::OfficeMissing(); !why.empty())
      GTEST_SKIP() << why;
  }

  // One record per set: its texts, then the set.
  std::vector<SpreadsheetImport> Records(const std::vector<std::vector<std::string>> &texts) {
    std::vector<SpreadsheetImport> records(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
      for (const std::string &t : texts[i])
        records[i].AddText(t);
      if (sets.size() <= i)
        sets.push_back(std::make_unique<d3DSet>());
      records[i].target = sets[i].get();
    }
    return records;
  }
  bool Export(const std::string &path, bool append, const std::vector<SpreadsheetImport> &r) {
    error.clear();
    return ExportSpreadsheet(path.c_str(), append, r.data(), static_cast<int>(r.size()), error);
  }
  std::string Dump(const std::string &path) { return SheetDump(path, scratch); }
  // Files the export left in the folder besides the ones named.
  std::vector<std::string> Leftovers(const std::vector<std::string> &known) {
    std::vector<std::string> left;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path)) {
      const std::string name = entry.path().filename().string();
      if (std::find(known.begin(), known.end(), name) == known.end())
        left.push_back(name);
    }
    return left;
  }

  TempDir dir, scratch;
  std::vector<std::unique_ptr<d3DSet>> sets;
  std::string error;
};

// One set with texts, NaN and infinities, in each format; the cells read back by other means.
TEST_F(SpreadsheetExportTest, EachFormatReadsBackIndependently) {
  auto records = Records({{"Datensatz1", "Messung ä", "/daten/m 1.dat"}});
  sets[0]->X = Vector({1, 2.5, kNaN, 4});
  sets[0]->Y = Vector({-0.001, kInf, -kInf, 1234567.125});
  sets[0]->noZ = 1;
  const std::string cells = "!0,0=s:Datensatz1\n"
                            "!0,1=s:Messung ä\n"
                            "!0,2=s:/daten/m 1.dat\n"
                            "!0,3=1.0\n!1,3=-0.001\n"
                            "!0,4=2.5\n!1,4=1e+308\n"
                            "!1,5=-1e+308\n"
                            "!0,6=4.0\n!1,6=1234567.125\n";
  for (const char *file : {"m.xlsx", "m.ods", "m.csv", "m.xls"}) {
    const std::string path = dir.File(file);
    ASSERT_TRUE(Export(path, false, records)) << file << ": " << error;
    const std::string sheet = std::filesystem::path(file).extension() == ".xlsx" ||
                                      std::filesystem::path(file).extension() == ".ods"
                                  ? "Datensatz1"
                                  : std::filesystem::path(file).extension().string().substr(1);
    std::string expected = "sheet " + sheet + "\n";
    for (size_t start = 0, end; (end = cells.find('\n', start)) != std::string::npos;
         start = end + 1)
      expected += sheet + cells.substr(start, end - start + 1);
    EXPECT_EQ(Dump(path), expected) << file;
  }
  EXPECT_EQ(Leftovers({"m.xlsx", "m.ods", "m.csv", "m.xls"}), std::vector<std::string>{});
}

// What the export writes, the program's own import reads back in every format: the series below
// the three text rows, an empty cell as the replacement value, infinities as +-1e308.
TEST_F(SpreadsheetExportTest, OwnImportReadsEveryFormatBack) {
  auto records = Records({{"Datensatz1", "Messung", "/daten/m.dat"}});
  sets[0]->X = Vector({1, 2.5, kNaN, 4});
  sets[0]->Y = Vector({-0.001, kInf, -kInf, 1234567.125});
  sets[0]->noZ = 1;
  const double before = InvalidCellValue();
  InvalidCellValue() = -7;
  for (const char *file : {"r.xlsx", "r.ods", "r.csv", "r.xls"}) {
    SCOPED_TRACE(file);
    const std::string path = dir.File(file);
    ASSERT_TRUE(Export(path, false, records)) << error;
    d3DSet back;
    SpreadsheetImport import;
    import.target = &back;
    SpreadsheetImportOptions options;
    options.sheetNumber = 1;
    options.flags = SsSeries | SsWantX | SsWantY;
    options.rowOffset = 3;
    std::string readError;
    ASSERT_EQ(ImportSpreadsheet(nullptr, path.c_str(), import, readError, options), 0) << readError;
    EXPECT_EQ(arrytest::Values(back.X), (std::vector<double>{1, 2.5, -7, 4}));
    EXPECT_EQ(arrytest::Values(back.Y), (std::vector<double>{-0.001, 1e308, -1e308, 1234567.125}));
  }
  InvalidCellValue() = before;
}

// Three sets into a new workbook: exactly three sheets, the second a grid with X along its first
// data row, Y down column A and Z beside and below, the third a 2-D X as columns beside Y.
TEST_F(SpreadsheetExportTest, GridAndSheetsOfANewWorkbook) {
  auto records = Records({{"Datensatz1"}, {"Datensatz2", "Gitter"}, {"Datensatz3"}});
  sets[0]->X = Vector({5});
  sets[0]->Y = Vector({6});
  sets[1]->X = Vector({1, 2, 3});
  sets[1]->Y = Vector({10, 20});
  // Element (i, j) stands in row j, column i of the block: the rows read 11 12 13 and 21 22 23.
  sets[1]->Z = arrytest::Make(ArrDouble, {3, 2}, {11, 21, 12, 22, 13, 23});
  // Two columns of three rows: column i holds X(i, 0..2).
  sets[2]->X = arrytest::Make(ArrDouble, {2, 3}, {1, 2, 3, 4, 5, 6});
  sets[2]->Y = Vector({7, 8, 9});
  sets[2]->noZ = 1;
  const std::string path = dir.File("gitter.xlsx");
  ASSERT_TRUE(Export(path, false, records)) << error;
  EXPECT_EQ(Dump(path), "sheet Datensatz1\n"
                        "Datensatz1!0,1=5.0\nDatensatz1!1,1=6.0\n"
                        "sheet Datensatz2\n"
                        "Datensatz2!0,0=s:Datensatz2\nDatensatz2!0,1=s:Gitter\n"
                        "Datensatz2!1,2=1.0\nDatensatz2!2,2=2.0\nDatensatz2!3,2=3.0\n"
                        "Datensatz2!0,3=10.0\nDatensatz2!1,3=11.0\nDatensatz2!2,3=12.0\n"
                        "Datensatz2!3,3=13.0\n"
                        "Datensatz2!0,4=20.0\nDatensatz2!1,4=21.0\nDatensatz2!2,4=22.0\n"
                        "Datensatz2!3,4=23.0\n"
                        "sheet Datensatz3\n"
                        "Datensatz3!0,1=1.0\nDatensatz3!1,1=4.0\nDatensatz3!2,1=7.0\n"
                        "Datensatz3!0,2=2.0\nDatensatz3!1,2=5.0\nDatensatz3!2,2=8.0\n"
                        "Datensatz3!0,3=3.0\nDatensatz3!1,3=6.0\nDatensatz3!2,3=9.0\n");
}

// A grid in the sheet's layout, X along the first row, Y down column A, Z(i, j) in the row of
// Y(j) and the column of X(i), as a user lays it out (here openpyxl): the import takes it cell
// for cell, and the export of the set gives openpyxl the same cells back.
TEST_F(SpreadsheetExportTest, AGridOfOpenpyxlReadsAndWritesCellForCell) {
  const std::string book = dir.File("gitter.xlsx"), back = dir.File("zurueck.xlsx");
  ASSERT_EQ(officetest::RunPython(R"(
import sys, openpyxl
book = openpyxl.Workbook()
sheet = book.active
sheet.title = "Gitter"
sheet.append([None, 1, 2, 3])
sheet.append([10, 11, 12, 13])
sheet.append([20, 21, 22, 23])
book.save(sys.argv[1])
print("ok")
)",
                                  {book}),
            "ok\n");
  auto records = Records({{"Datensatz1", "Gitter"}});
  SpreadsheetImportOptions options;
  options.sheetNumber = 1;
  options.flags = SsWantX | SsWantY | SsWantZ;
  SpreadsheetImport import;
  import.target = sets[0].get();
  std::string readError;
  ASSERT_EQ(ImportSpreadsheet(nullptr, book.c_str(), import, readError, options), 0) << readError;
  const d3DSet &set = *sets[0];
  EXPECT_EQ(arrytest::Values(set.X), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(arrytest::Values(set.Y), (std::vector<double>{10, 20}));
  ASSERT_EQ(set.Z.Rank(), 2);
  ASSERT_EQ(set.Z.DimSize(0), 3u);
  ASSERT_EQ(set.Z.DimSize(1), 2u);
  for (int32_t i = 0; i < 3; ++i)
    for (int32_t j = 0; j < 2; ++j) {
      const int32_t at[2] = {i, j};
      EXPECT_EQ(*reinterpret_cast<const double *>(set.Z.ElementPtr(at, 1)), 11 + i + 10 * j)
          << "Z(" << i << ", " << j << ")";
    }

  ASSERT_TRUE(Export(back, false, records)) << error;
  // The values start right below the texts.
  EXPECT_EQ(officetest::RunPython(R"(
import sys, openpyxl
for row in openpyxl.load_workbook(sys.argv[1])["Datensatz1"].iter_rows(values_only=True):
    print(" ".join("-" if v is None else v if isinstance(v, str) else "%g" % v for v in row))
)",
                                  {back}),
            "Datensatz1 - - -\n"
            "Gitter - - -\n"
            "- 1 2 3\n"
            "10 11 12 13\n"
            "20 21 22 23\n");
}

// Appending adds sheets behind the file's own; a label already in use gets a number.
TEST_F(SpreadsheetExportTest, AppendNumbersATakenLabel) {
  auto records = Records({{"Datensatz1"}});
  sets[0]->X = Vector({1});
  const std::string path = dir.File("mappe.ods");
  ASSERT_TRUE(Export(path, false, records)) << error;
  sets[0]->X = Vector({2});
  ASSERT_TRUE(Export(path, true, records)) << error;
  sets[0]->X = Vector({3});
  ASSERT_TRUE(Export(path, true, records)) << error;
  EXPECT_EQ(Dump(path), "sheet Datensatz1\nDatensatz1!0,1=1.0\n"
                        "sheet Datensatz1 (2)\nDatensatz1 (2)!0,1=2.0\n"
                        "sheet Datensatz1 (3)\nDatensatz1 (3)!0,1=3.0\n");
  EXPECT_EQ(Leftovers({"mappe.ods"}), std::vector<std::string>{});
}

// An export that fails in the office leaves the existing file byte for byte, and nothing of the
// attempt stays behind.
TEST_F(SpreadsheetExportTest, AFailedExportKeepsTheOldFile) {
  const std::string path = dir.File("alt.xlsx");
  WriteAll(path, {'a', 'l', 't'});
  struct Case {
    const char *what;
    const char *label; // of the second sheet
    uint32_t values;   // in the second set's X
    const char *message;
  } cases[] = {
      // The office refuses a sheet name with a colon and brackets, with a text of its own.
      {"refused name", "a:[b]", 1, nullptr},
      // One row more than a sheet holds, below the label row.
      {"too long", "Datensatz2", 1 << 20,
       "Die installierte Tabellenkalkulation kann kein Feld der Größe 1 x 1048576 aufnehmen!"},
  };
  for (const Case &c : cases) {
    auto records = Records({{"Datensatz1"}, {c.label}});
    sets[0]->X = Vector({1});
    sets[1]->X = Arry(ArrDouble, c.values);
    sets[1]->X.SetZero();
    EXPECT_FALSE(Export(path, false, records)) << c.what;
    if (c.message)
      EXPECT_EQ(error, c.message);
    else
      EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_EQ(ReadAll(path), (std::vector<unsigned char>{'a', 'l', 't'})) << c.what;
    EXPECT_EQ(Leftovers({"alt.xlsx"}), std::vector<std::string>{}) << c.what;
  }
  // A good export then replaces it.
  auto records = Records({{"Datensatz1"}});
  sets[0]->X = Vector({1});
  ASSERT_TRUE(Export(path, false, records)) << error;
  EXPECT_EQ(Dump(path), "sheet Datensatz1\nDatensatz1!0,1=1.0\n");
}

} // namespace

// Cells of a spreadsheet as numbers and titles, and the reader over a range's cell array, with
// values built as a server delivers them: booleans, currency, dates of both bases, texts with
// a decimal comma, invalid cells, and both array forms with lower bounds 0 and 1.

#include "exchange/spreadsheet/spreadsheet_import.h"

#include "base/array/arry.h"
#include "base/text/new_str.h"
#include "platform/automation.h"
#include "platform/messages.h"
#include "support/dialog_answer.h"
#include "ui/dialog/res/input_resources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using platform::Variant;

namespace {

// The answer buttons have consecutive ids, and the tests add 0, 1 or 2 to this one to choose date
// base 1, 2 or 3.
constexpr int kDateButton1 = 1286;
constexpr int kDateCheck = 1279;

// Restores the program-wide conversion settings after each test.
class SpreadsheetCells : public ::testing::Test {
protected:
  // Date base 1 applies without a question, and invalid cells are replaced by NaN without a
  // dialog. Tests that want a question set the mode themselves.
  void SetUp() override {
    DateBaseMode() = 1;
    InvalidCellMode() = 1;
    InvalidCellValue() = NAN;
  }
  // The settings belong to the whole process, so they are put back for tests of other fixtures
  // that run later.
  void TearDown() override { SetUp(); }
};

// Reads the elements as a plain run of doubles in storage order. The array must hold doubles
// without gaps, since neither is checked here.
std::vector<double> Values(const Arry &a) {
  const auto *p = reinterpret_cast<const double *>(a.Data());
  return std::vector<double>(p, p + a.Count());
}

// rows x columns of numbers r * 10 + c (0-based), as one 2-D array or as an array of rows.
Variant Sheet(uint32_t rows, uint32_t columns, int32_t lower, bool rowForm) {
  // The value names its own position, row 2 and column 3 holding 23, so a wrong offset or swapped
  // index shows in the result. The lower bound shifts only the indices, never the values.
  if (!rowForm) {
    Variant v = Variant::Array2D(lower, rows, lower, columns);
    for (uint32_t r = 0; r < rows; ++r)
      for (uint32_t c = 0; c < columns; ++c)
        v.At(lower + r, lower + c) = Variant::R8(r * 10.0 + c);
    return v;
  }
  // The outer array and each row share the same lower bound in this form.
  Variant v = Variant::Array1D(lower, rows);
  for (uint32_t r = 0; r < rows; ++r) {
    Variant row = Variant::Array1D(lower, columns);
    for (uint32_t c = 0; c < columns; ++c)
      row.At(lower + c) = Variant::R8(r * 10.0 + c);
    v.At(lower + r) = std::move(row);
  }
  return v;
}

// Invalid cells are no failure in this mode: CellToDouble returns true for every case and delivers
// the replacement value.
TEST_F(SpreadsheetCells, CellsConvertByTheirType) {
  // Replaces the NaN of SetUp, which would compare unequal even to itself; -7 also occurs as no
  // regular result in the table.
  InvalidCellValue() = -7;
  struct Case {
    const char *what;
    Variant cell;
    double expected;
  };
  // Currency is an integer in units of 1/10000, so 123456 gives 12.3456, and TRUE is -1 as in
  // automation. A single comma is taken as the decimal sign, while two make the text invalid. With
  // date base 1, day 59 stays as it is and day 61 becomes 60.
  const Case cases[] = {
      {"I2", Variant::I2(-3), -3},
      {"I4", Variant::I4(100000), 100000},
      {"R4", Variant::R4(0.5f), 0.5},
      {"R8", Variant::R8(2.25), 2.25},
      {"UI1", Variant::UI1(200), 200},
      {"TRUE", Variant::Bool(true), -1},
      {"FALSE", Variant::Bool(false), 0},
      {"currency", Variant::Currency(123456), 12.3456},
      {"decimal comma", Variant::Text("3,5"), 3.5},
      {"blanks around", Variant::Text("  4.25 "), 4.25},
      {"two commas", Variant::Text("1,000,5"), -7},
      {"no number", Variant::Text("abc"), -7},
      {"special text NaN", Variant::Text("NaN"), -7},
      {"special text +INF", Variant::Text("+INF"), -7},
      {"empty text", Variant::Text(""), -7},
      {"empty cell", Variant(), -7},
      {"error cell", Variant::Error(2042), -7},
      {"null", Variant::Null(), -7},
      {"date 1900 below 60", Variant::Date(59), 59},
      {"date 1900 from 60", Variant::Date(61), 60},
  };
  for (const Case &c : cases) {
    double out = 0;
    EXPECT_TRUE(CellToDouble(c.cell, out)) << c.what;
    EXPECT_DOUBLE_EQ(out, c.expected) << c.what;
  }
}

TEST_F(SpreadsheetCells, DateBasesAndTheQuestion) {
  double out = 0;
  // Base 2 takes one day off and keeps the time of day, 61.5 giving 60.5; base 3 passes the date
  // on unchanged.
  DateBaseMode() = 2;
  ASSERT_TRUE(CellToDouble(Variant::Date(61.5), out));
  EXPECT_DOUBLE_EQ(out, 60.5);
  DateBaseMode() = 3;
  ASSERT_TRUE(CellToDouble(Variant::Date(61.5), out));
  EXPECT_DOUBLE_EQ(out, 61.5);

  // Asked with the box ticked: the answer holds for the next dates.
  DateBaseMode() = -1;
  {
    // Only one answer is supplied for two dates, so the second conversion has to manage without a
    // question. The second button stands for base 2, hence 99 for day 100.
    uitest::DialogAnswer answer({uitest::DialogStep{"Datumswerte importieren:", {}, {{kDateCheck, true}},
                                                    kDateButton1 + 1}});
    ASSERT_TRUE(CellToDouble(Variant::Date(100), out));
    EXPECT_DOUBLE_EQ(out, 99);
    ASSERT_TRUE(CellToDouble(Variant::Date(100), out));
  }
  EXPECT_EQ(DateBaseMode(), 2);
  // Box cleared: not converted, and the next date asks again (preset: the box cleared).
  DateBaseMode() = -2;
  {
    uitest::DialogAnswer answer(
        {uitest::DialogStep{"Datumswerte importieren:", {}, {{kDateCheck, false}}, kDateButton1 + 2},
         uitest::DialogStep{"Datumswerte importieren:", {}, {{kDateCheck, true}}, kDateButton1}});
    ASSERT_TRUE(CellToDouble(Variant::Date(100), out));
    EXPECT_DOUBLE_EQ(out, 100);
    // A negative mode means that the next date asks; its magnitude is the last choice, here base
    // 3, which left 100 unchanged.
    EXPECT_EQ(DateBaseMode(), -3);
    ASSERT_TRUE(CellToDouble(Variant::Date(100), out));
    EXPECT_DOUBLE_EQ(out, 99);
  }
  // The ticked box makes the mode positive, which ends the questions.
  EXPECT_EQ(DateBaseMode(), 1);
}

TEST_F(SpreadsheetCells, InvalidCellsAskForAReplacement) {
  // Mode 0 asks at the first invalid cell, where the mode 1 of SetUp would replace it silently.
  InvalidCellMode() = 0;
  double out = 0;
  {
    // Cancelled: this cell fails, the next one asks again.
    uitest::DialogAnswer answer(
        {uitest::DialogStep{"Fehler bei der Datenübernahme aus Excel", {}, {}, platform::IDCANCEL},
         uitest::DialogStep{"Fehler bei der Datenübernahme aus Excel", {{kInputEditId, "2,5"}}, {}}});
    EXPECT_FALSE(CellToDouble(Variant::Text("x"), out));
    EXPECT_EQ(InvalidCellMode(), 0);
    // An empty cell asks just as a text does, and the replacement typed as "2,5" is read with a
    // decimal comma.
    ASSERT_TRUE(CellToDouble(Variant(), out));
  }
  EXPECT_DOUBLE_EQ(out, 2.5);
  // Answered once: the value holds for the rest without asking.
  EXPECT_EQ(InvalidCellMode(), 1);
  ASSERT_TRUE(CellToDouble(Variant::Text("y"), out));
  EXPECT_DOUBLE_EQ(out, 2.5);
}

// Date titles show the calendar day of the cell without the one-day shift that CellToDouble
// applies under the same date base. An error cell returns 0 even when keepEmpty adds a blank title
// for it, so the result and the number of titles must be looked at separately.
TEST_F(SpreadsheetCells, TitlesFromCells) {
  SpreadsheetImport import;
  std::string text;
  // Cells as texts.
  struct Case {
    const char *what;
    Variant cell;
    bool keepEmpty;
    int result;
    const char *title; // null: none added
  };
  const Case cases[] = {
      {"TRUE", Variant::Bool(true), false, 1, "TRUE"},
      {"int", Variant::I4(-12), false, 1, "-12"},
      {"double", Variant::R8(2.5), false, 1, "2.5"},
      // Day 45000 of the 1900 base is 15 March 2023.
      {"date", Variant::Date(45000), false, 1, "15.03.2023"},
      {"date and time", Variant::Date(45000.75), false, 1, "15.03.2023 18.00.00"},
      {"text", Variant::Text(" a"), false, 1, " a"},
      {"blank text", Variant::Text("  "), false, 1, nullptr},
      {"blank text kept", Variant::Text("  "), true, 1, "  "},
      {"empty", Variant(), false, 1, nullptr},
      {"empty kept", Variant(), true, 1, ""},
      {"error", Variant::Error(7), false, 0, nullptr},
      {"error kept", Variant::Error(7), true, 0, ""},
  };
  for (const Case &c : cases) {
    // All cases add to the same import, so the count before the call is also the index of the
    // title it may add.
    const uint64_t before = import.TitleCount();
    EXPECT_EQ(import.AddCellAsText(c.cell, c.keepEmpty), c.result) << c.what;
    // Fatal on purpose: if no title was added, the index read below would not exist.
    ASSERT_EQ(import.TitleCount(), before + (c.title ? 1 : 0)) << c.what;
    if (c.title) {
      import.GetText(text, before);
      EXPECT_EQ(text, c.title) << c.what;
    }
  }
  import.GetText(text, 1000);
  // An index beyond the last title gives an empty text and replaces what the string held before.
  EXPECT_EQ(text, "");
}

// Numbers met while titles are expected are only counted, in titleMode itself. The next text first
// adds that many blank titles and then its own, so each title keeps the index of its column: after
// two numbers, "c" lands at index 2.
TEST_F(SpreadsheetCells, TitleScannerCountsValuesAsMissingTitles) {
  SpreadsheetImport import;
  // With titles off the cell is rejected and nothing is stored, as the total of 4 below confirms.
  EXPECT_EQ(import.AddTitleCell(Variant::Text("a")), -1); // titles off
  import.titleMode = 0;
  EXPECT_EQ(import.AddTitleCell(Variant::R8(1)), 0);
  EXPECT_EQ(import.AddTitleCell(Variant::R8(2)), 0);
  EXPECT_EQ(import.titleMode, 2);
  EXPECT_EQ(import.AddTitleCell(Variant::Text("c")), 1);
  EXPECT_EQ(import.titleMode, 0);
  EXPECT_EQ(import.AddTitleCell(Variant()), 1);
  // Two blanks for the numbers, then "c", then a blank for the empty cell: an empty cell counts as
  // a title at once, unlike a number.
  ASSERT_EQ(import.TitleCount(), 4u);
  std::string text = "unchanged";
  import.GetText(text, 2);
  EXPECT_EQ(text, "c");
  import.titleMode = kTitlesNumbers;
  EXPECT_EQ(import.AddTitleCell(Variant::R8(0.25)), 1);
  import.GetText(text, 4);
  EXPECT_EQ(text, "0.25");
}

// The returned counts include blank titles, while joining leaves them out: "a", "" and "b" count
// as 3 but join to "a vs. b" without a doubled separator.
TEST_F(SpreadsheetCells, JoinedAndCopiedTitles) {
  SpreadsheetImport import;
  std::string joined = "unchanged";
  // With no titles the result is 0 and the caller's string is left alone.
  EXPECT_EQ(import.JoinColumnTitles(joined, " vs. ", false), 0u);
  EXPECT_EQ(joined, "unchanged");
  NewStr list;
  // Even without titles the list receives one entry, an empty one.
  EXPECT_EQ(import.CopyTitlesTo(list, false), 1u);
  EXPECT_STREQ(list.text, "");

  import.AddText("a");
  import.AddText("");
  import.AddText("b");
  EXPECT_EQ(import.JoinColumnTitles(joined, " vs. ", false), 3u);
  EXPECT_EQ(joined, "a vs. b");
  import.JoinColumnTitles(joined, " vs. ", true);
  EXPECT_EQ(joined, "b vs. a");

  import.sourceName = "Tabelle1";
  std::string source;
  EXPECT_TRUE(import.GetSourceName(source));
  EXPECT_EQ(source, "Tabelle1");
  // The source name takes the first place and moves each title up by one, so three titles give
  // four entries. The earlier content of the list is replaced, not extended.
  EXPECT_EQ(import.CopyTitlesTo(list, true), 4u);
  const std::vector<std::string> expected{"Tabelle1", "a", "", "b"};
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_NE(list.GetEntry(static_cast<int>(i)), nullptr) << i;
    EXPECT_EQ(list.GetEntry(static_cast<int>(i)), expected[i]) << i;
  }
  // The first index behind the last entry gives null, which differs from a blank entry such as the
  // one at index 2.
  EXPECT_EQ(list.GetEntry(4), nullptr);
  import.CopyTitlesTo(list, false);
  EXPECT_STREQ(list.GetEntry(0), "a");
}

// Both forms, lower bounds 0 and 1: every cell from the lower bound to the last is read.
TEST_F(SpreadsheetCells, ReaderReadsBothFormsFromAnyLowerBound) {
  for (const bool rowForm : {false, true})
    for (const int32_t lower : {0, 1}) {
      SCOPED_TRACE(std::string(rowForm ? "rows" : "2-D") + " from " + std::to_string(lower));
      const Variant values = Sheet(3, 4, lower, rowForm);
      pSA reader;
      reader.Init(values);
      EXPECT_EQ(reader.RowForm(), rowForm);
      ASSERT_EQ(reader.rows, 3u);
      ASSERT_EQ(reader.columns, 4u);
      // The position starts at the array's own lower bound, not at 0, so code that moves it has to
      // add to it as done below.
      EXPECT_EQ(reader.row, lower);
      EXPECT_EQ(reader.column, lower);
      Arry x, y, z;
      // The first argument picks the direction, 0 along the row and 1 down the column; the second
      // skips leading cells, here the 0 in the first column. Reading leaves row and column where
      // they were, so the next call starts from the same cell.
      ASSERT_TRUE(reader.ReadVector(x, 0, 1));
      EXPECT_EQ(Values(x), (std::vector<double>{1, 2, 3}));
      ASSERT_TRUE(reader.ReadVector(y, 1, 0));
      EXPECT_EQ(Values(y), (std::vector<double>{0, 10, 20}));
      reader.row += 1;
      reader.column += 2;
      // Success is a null pointer, failure a message text. From row offset 1 and column offset 2
      // the block left over is 12 13 above 22 23.
      ASSERT_EQ(reader.ReadMatrix(z), nullptr);
      ASSERT_EQ(z.Rank(), 2);
      EXPECT_EQ(z.DimSize(0), 2u);
      EXPECT_EQ(z.DimSize(1), 2u);
      // Element (column, row), the row index running fastest.
      EXPECT_EQ(Values(z), (std::vector<double>{12, 22, 13, 23}));
      // Past the end nothing is read.
      reader.column = reader.ColumnEnd();
      EXPECT_FALSE(reader.ReadVector(x, 0, 0));
      EXPECT_STREQ(reader.ReadMatrix(z), kIncompleteField);
    }
}

TEST_F(SpreadsheetCells, ReaderFailures) {
  pSA reader;
  EXPECT_THROW(reader.Init(Variant::R8(1)), platform::AutomationError);
  // An array whose elements are numbers is neither a 2-D array nor an array of rows, so Init
  // refuses it just like the single number above.
  Variant notRows = Variant::Array1D(0, 2);
  notRows.At(0) = Variant::R8(1);
  EXPECT_THROW(reader.Init(notRows), platform::AutomationError);

  // A short later row and an invalid cell stop the reads.
  Variant ragged = Sheet(3, 3, 0, true);
  // The last row keeps only its first cell, while the first row still announces three columns.
  ragged.At(2) = Variant::Array1D(0, 1);
  reader.Init(ragged);
  Arry a;
  EXPECT_STREQ(reader.ReadMatrix(a), kIncompleteField);
  EXPECT_TRUE(reader.ReadVector(a, 1, 0)); // column 0 is in every row
  // A short row harms only reads that reach its missing cells, so column 0 still works and column
  // 1 fails below.
  reader.column = 1;
  EXPECT_FALSE(reader.ReadVector(a, 1, 0));
  Variant bad = Sheet(2, 2, 1, false);
  // With lower bound 1 this is the last of the four cells, so the matrix read fails only after
  // three good ones.
  bad.At(2, 2) = Variant::Text("x");
  // Asking is needed here: under the mode of SetUp the text would become NaN and the read would
  // succeed. The cancelled dialog makes the cell fail, and with it the whole matrix.
  InvalidCellMode() = 0;
  reader.Init(bad);
  uitest::DialogAnswer answer(
      {uitest::DialogStep{"Fehler bei der Datenübernahme aus Excel", {}, {}, platform::IDCANCEL}});
  EXPECT_STREQ(reader.ReadMatrix(a), kIncompleteField);
}

} // namespace

// The text export's data lines: which shapes a data set may have, what each layout writes, and
// the picture of its dialog.

#include "exchange/text/text_export.h"

#include "base/array/arry.h"
#include "base/array/arry_test_util.h"
#include "base/array/dset_views.h"
#include "base/datafile/ascii_file.h"
#include "base/datafile/support/temp_dir.h"
#include "platform/dc.h"
#include "ui/dialog/auto_dialog.h"
#include "ui/support/ui_fixture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace platform;

// Makes a one-dimensional array of doubles. The tests leave X, Y or Z unset for a missing array
// instead of passing an empty vector here.
Arry Vec(const std::vector<double> &v) {
  return arrytest::Make(ArrDouble, {static_cast<uint32_t>(v.size())}, v);
}

// All shapes here pass TextExportShape, so a refusal comes from the layout. In a grid X goes with
// the rows of Z and Y with its columns: the 2 by 3 field becomes a line of Y values behind two
// blanks, then 10 1 2 3 and 20 4 5 6. The coordinate list runs through Y fastest: 10 1, 10 2, 20
// 1, 20 2.
TEST(TextExport, EachLayoutWritesItsLinesOrRefusesTheShape) {
  const char *kRowsOrColumns =
      "Daten nicht geeignet zum Schreiben in Zeilen- oder Spaltenanordnung!";
  const char *kMatrix = "Daten nicht geeignet zum Schreiben als Matrix!";
  struct Case {
    const char *what;
    std::vector<double> x, y;
    std::vector<double> z;
    uint32_t rows = 0, columns = 0; // z as a field when rows > 0
    int layout;
    const char *prefix, *suffix;
    const char *written; // null: refused with message
    const char *message;
  } cases[] = {
      {"Z alone as matrix", {}, {}, {1, 2, 3, 4, 5, 6}, 2, 3, TextExpMatrix, nullptr, nullptr,
       "1 2 3\r\n4 5 6\r\n", nullptr},
      {"Z alone in columns", {}, {}, {1, 2, 3, 4, 5, 6}, 2, 3, TextExpColumns, nullptr, nullptr,
       nullptr, kRowsOrColumns},
      {"Z alone, matrix with X and Y", {}, {}, {1, 2, 3, 4}, 2, 2, TextExpMatrixXY, nullptr,
       nullptr, "1 2\r\n3 4\r\n", nullptr},
      {"curve in rows: two lines, framed", {1, 2, 3}, {4.5, 5, -6e-7}, {}, 0, 0, TextExpRows, "<",
       ">", "<1 2 3>\r\n<4.5 5 -6E-07>\r\n", nullptr},
      {"curve in columns", {1, 2}, {4.5, 5}, {}, 0, 0, TextExpColumns, nullptr, nullptr,
       "1 4.5\r\n2 5\r\n", nullptr},
      {"curve as coordinate list", {1, 2}, {4.5, 5}, {}, 0, 0, TextExpCoordinates, nullptr,
       nullptr, "1 4.5\r\n2 5\r\n", nullptr},
      {"curve as matrix", {1, 2}, {4.5, 5}, {}, 0, 0, TextExpMatrix, nullptr, nullptr, nullptr,
       kMatrix},
      {"X alone in rows", {7, 8}, {}, {}, 0, 0, TextExpRows, nullptr, nullptr, "7 8\r\n", nullptr},
      {"grid, matrix with X and Y", {10, 20}, {1, 2, 3}, {1, 2, 3, 4, 5, 6}, 2, 3,
       TextExpMatrixXY, nullptr, nullptr, "  1 2 3\r\n10 1 2 3\r\n20 4 5 6\r\n", nullptr},
      {"grid as coordinate list", {10, 20}, {1, 2}, {1, 2, 3, 4}, 2, 2, TextExpCoordinates,
       nullptr, nullptr, "10 1 1\r\n10 2 2\r\n20 1 3\r\n20 2 4\r\n", nullptr},
      {"grid in rows", {10, 20}, {1, 2}, {1, 2, 3, 4}, 2, 2, TextExpRows, nullptr, nullptr,
       nullptr, kRowsOrColumns},
      {"X/Y/Z list in columns", {1, 2}, {3, 4}, {5, 6}, 0, 0, TextExpColumns, nullptr, nullptr,
       "1 3 5\r\n2 4 6\r\n", nullptr},
      {"X/Y/Z list as matrix", {1, 2}, {3, 4}, {5, 6}, 0, 0, TextExpMatrix, nullptr, nullptr,
       nullptr, kMatrix},
  };
  TempDir dir;
  const std::string name = dir.File("t.txt");
  for (const Case &c : cases) {
    d2DSet set;
    if (!c.x.empty())
      set.X = Vec(c.x);
    if (!c.y.empty())
      set.Y = Vec(c.y);
    // rows tells a field from a list: the same z vector becomes a matrix of rows by columns, or
    // with rows 0 a third column beside X and Y.
    if (!c.z.empty())
      set.Z = c.rows ? arrytest::Make(ArrDouble, {c.rows, c.columns}, c.z) : Vec(c.z);
    TextExportData data;
    ASSERT_TRUE(TextExportShape(set, data)) << c.what;
    AsciiFile f;
    // All cases write to one name, so each has to replace what the case before left.
    ASSERT_EQ(f.Create(name.c_str(), CreateReplace), nullptr);
    TextExportOptions options;
    options.prefix = c.prefix;
    options.suffix = c.suffix;
    const char *error = WriteTextExportData(f, data, c.layout, options);
    // The file is closed before the error is looked at, so refused cases release it too, and
    // written ones are complete on disk for ReadAll.
    EXPECT_EQ(f.Close(false), nullptr);
    if (!c.written) {
      EXPECT_STREQ(error, c.message) << c.what;
      continue;
    }
    EXPECT_EQ(error, nullptr) << c.what;
    const std::vector<unsigned char> bytes = ReadAll(name);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.written) << c.what;
  }
}

TEST(TextExport, ShapesWithoutAMeaningAreRefused) {
  struct Case {
    const char *what;
    bool x, y, z;
    int zRank;
  } cases[] = {
      {"X and Z without Y", true, false, true, 1},
      {"Y and Z without X", false, true, true, 1},
      {"a 3-D field alone", false, false, true, 3},
      {"nothing", false, false, false, 1},
  };
  for (const Case &c : cases) {
    d2DSet set;
    if (c.x)
      set.X = Vec({1, 2, 3});
    if (c.y)
      set.Y = Vec({1, 2});
    if (c.z) {
      // Rank 1 uses the first extent and gives two values, rank 3 gives 2 by 2 by 2. The values
      // don't matter, as the shape alone is asked for.
      const uint32_t counts[3] = {2, 2, 2};
      set.Z = Arry(ArrDouble, c.zRank, counts);
    }
    TextExportData data;
    EXPECT_FALSE(TextExportShape(set, data)) << c.what;
  }
}

TEST(TextExport, TheBufferedTextReachesTheFileInOrder) {
  // Far more than the write buffer, with a direct write in between.
  TempDir dir;
  const std::string name = dir.File("big.txt");
  AsciiFile f;
  ASSERT_EQ(f.Create(name.c_str(), CreateReplace), nullptr);
  std::string expected;
  // Whole numbers up to 29999 have at most five digits, so the writer's six significant digits
  // show them in full and std::to_string gives the same text.
  for (int i = 0; i < 30000; ++i) {
    const double v[2] = {double(i), 0.5};
    ASSERT_EQ(f.WriteRow(v, 2, nullptr), nullptr);
    expected += std::to_string(i) + " 0.5\r\n";
    // The message goes out after row 20000, while earlier rows may still be in the buffer; it must
    // not overtake them.
    if (i == 20000) {
      ASSERT_EQ(f.WriteMsg("#\r\n", 3), nullptr);
      expected += "#\r\n";
    }
  }
  // Asked before Close, so the length has to include text that is still buffered.
  EXPECT_EQ(f.Length(), static_cast<int64_t>(expected.size()));
  ASSERT_EQ(f.Close(false), nullptr);
  const std::vector<unsigned char> bytes = ReadAll(name);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
}

TEST(TextExport, NumbersReadAsPrintfWritesThem) {
  // Values at the edges of %G: 1e-5 is written as 1E-05 but 9.9999995e-5 rounds up to 0.0001, and
  // 999999.5 rounds up to seven digits and becomes 1E+06. Negative zero keeps its sign, and two
  // values are subnormal.
  std::vector<double> values{0.0, -0.0, 1e-5, 1e-4, 9.9999995e-5, 0.1 + 0.2, 123456, 999999.5,
                             1234567, 1e100, -4.9e-324, 2.5, 0.5e-310, 1.0 / 3};
  // A xorshift sequence with a fixed start gives the same values in each run. The start must not
  // be 0, or all later values would be 0 too.
  uint64_t bits = 0x9E3779B97F4A7C15u;
  for (int i = 0; i < 20000; ++i) {
    bits ^= bits << 13;
    bits ^= bits >> 7;
    bits ^= bits << 17;
    double v;
    std::memcpy(&v, &bits, 8);
    // Random bits also form infinities and NaNs, which are left out of the comparison.
    if (std::isfinite(v))
      values.push_back(v);
  }
  TempDir dir;
  const std::string name = dir.File("n.txt");
  AsciiFile f;
  ASSERT_EQ(f.Create(name.c_str(), CreateReplace), nullptr);
  std::string expected;
  for (double v : values) {
    ASSERT_EQ(f.WriteRow(&v, 1, nullptr), nullptr);
    // Large enough: the longest text, such as -4.94066E-324 with line end and terminator, takes 16
    // characters.
    char text[40];
    std::snprintf(text, sizeof text, "%G\r\n", v);
    expected += text;
  }
  ASSERT_EQ(f.Close(false), nullptr);
  const std::vector<unsigned char> bytes = ReadAll(name);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
}

// The picture check a person makes: run with --gtest_also_run_disabled_tests (under xvfb-run for
// the real look); the dialog is written to ORV_TEXT_EXPORT_PNG (default text_export.png).
TEST(TextExportPicture, DISABLED_WritesTheFormatDialog) {
  AutoOptions o;
  o.firstCheck = kTextExportFirstCheckId;
  o.checkCount = 4;
  o.checkBits = 0x3;
  o.firstRadio = kTextExportLayoutGroupId;
  o.radioCount = 5;
  o.radioIndex = 1;
  AutoDialog dialog(nullptr, DialogInfo{kTextExportHelp, RegisterTextExportResources(), nullptr,
                                        nullptr},
                    o);
  ASSERT_TRUE(dialog.Create());
  dialog.Show(SW_SHOW);
  // Lets the window handle its pending messages before it is drawn into the memory context.
  uitest::Pump(20);
  const Rect r = dialog.GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});
  ASSERT_TRUE(RenderWindow(dialog, dc));
  const char *path = std::getenv("ORV_TEXT_EXPORT_PNG");
  EXPECT_TRUE(dc.SavePng(path ? path : "text_export.png"));
  dialog.Destroy(IDCANCEL);
}

} // namespace

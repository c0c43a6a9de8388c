/*
 * Checks the text that Arry::Print produces. The PrintTest fixture installs Capture as the print
 * function, Capture appends each formatted piece to a shared string, and the tests compare that
 * string. The globals are reset before each fixture test, and the function is removed after it.
 */
#include "base/engine/arry_op.h"
#include "engine_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

std::string printed;
int skipAfter = -1; // answer -1 once this many elements of a line were printed
int lineElements = 0;

int Capture(const char *format, ...) {
  char buf[256];
  va_list ap;
  va_start(ap, format);
  vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  printed += buf;
  // A newline restarts the count. Pieces that look like parts of a slice header, by a leading
  // bracket or star or a trailing comma, are not counted as elements.
  if (buf[0] == '\n')
    lineElements = 0;
  else if (buf[0] != '[' && buf[0] != '*' && buf[strlen(buf) - 1] != ',')
    ++lineElements;
  return skipAfter >= 0 && lineElements >= skipAfter ? -1 : 0;
}

struct PrintTest : ::testing::Test {
  void SetUp() override {
    printed.clear();
    skipAfter = -1;
    lineElements = 0;
    Arry::SetPrintFunction(Capture);
  }
  void TearDown() override { Arry::SetPrintFunction(nullptr); }
};

} // namespace

TEST(ApplyPrint, WithoutOutputFunctionThrows) {
  Arry::SetPrintFunction(nullptr);
  Arry a = MakeArry<double>(ArrDouble, {1});
  try {
    a.Print();
    FAIL();
  } catch (const ArryError &e) {
    EXPECT_EQ(e.Code(), 11);
    EXPECT_EQ(e.Value(), 0);
  }
}

TEST_F(PrintTest, DefaultFormatsPerType) {
  MakeArry<int32_t>(ArrInt, {1, -2, 3, 4}, {2, 2}).Print();
  // The newline stands between rows, so none follows the last.
  EXPECT_EQ(printed, "1 -2 \n3 4 ");
  printed.clear();
  MakeArry<int32_t>(ArrLong, {-7}).Print();
  MakeArry<int8_t>(ArrChar, {-3}).Print();
  EXPECT_EQ(printed, "-7 -3 ");
  printed.clear();
  MakeArry<double>(ArrDouble, {1.5, NAN, -INFINITY}).Print();
  // 0.25 lies exactly between 0.2 and 0.3, and the tie goes to the even digit.
  MakeArry<float>(ArrFloat, {0.25f}).Print("%.1f;");
  EXPECT_EQ(printed, "1.500000 +NAN -INF 0.2;");
  printed.clear();
  MakeArry<ArrCplx>(ArrComplex, {{1, -2}}).Print();
  MakeArry<double>(ArrLongDouble, {2}).Print("%g|");
  EXPECT_EQ(printed, "1.000000,i-2.000000 2|");
}

TEST_F(PrintTest, SliceHeadersForRankThree) {
  MakeArry<int32_t>(ArrInt, {1, 2, 3, 4, 5, 6, 7, 8}, {2, 2, 2}).Print("%d ");
  EXPECT_EQ(printed, "[0,*,*]\n1 2 \n3 4 \n[1,*,*]\n5 6 \n7 8 ");
}

TEST_F(PrintTest, MinusOneSkipsTheRestOfTheLine) {
  // The answer -1 after element 1 drops 2 and 3; the newline resets the count, so the second line
  // still prints 4.
  skipAfter = 1;
  MakeArry<int32_t>(ArrInt, {1, 2, 3, 4, 5, 6}, {2, 3}).Print();
  EXPECT_EQ(printed, "1 \n4 ");
}

TEST_F(PrintTest, PercentInAFormattedValueIsNotAFormat) {
  // The result holds a bare percent sign, which would start a conversion if that text were used as
  // a format again.
  MakeArry<double>(ArrDouble, {50}).Print("%.0f%%");
  EXPECT_EQ(printed, "50%");
}

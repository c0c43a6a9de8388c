// Short command files run by the headless driver, each with its exact output: text lists,
// index lists written into their target, and arrays of integer elements in the output.

#include "script/driver_run.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  const char *lines;
  const char *output;
  int status;
};

void Check(const Case &c) {
  const DriverRun run = RunDriverLines(c.lines);
  EXPECT_EQ(run.output, c.output) << c.lines;
  EXPECT_EQ(run.status, c.status) << c.lines;
}

TEST(CommandFileFaults, TextListsKeepEveryEntry) {
  const Case cases[] = {
      // Shape, index and negative index count the entries.
      {"VAR L = \"a\"\nL /= \"b\"\nPRINT(SHAPE(L)[0])\n. |\nPRINT(L[1])\nPRINT(L[-2])\n"
       "PRINT((\"x\" / \"y\")[1])\n",
       "2 |bay", 0},
      // Assignment, ASSIGN and the copy the comma operator makes take the whole list.
      {"VAR L = \"a\" / \"b\" / \"c\"\nVAR C2 = L\nPRINT(C2, \",\")\n. |\nVAR C3\nASSIGN(C3, L)\n"
       "PRINT(C3, \",\")\n. |\nVAR C4 = (0, \"x\" / \"y\" / \"z\")\nPRINT(C4[2])\n",
       "a,b,c |a,b,c |z", 0},
      // An index past either end of the list.
      {"VAR L = \"a\" / \"b\"\nPRINT(L[2])\n. nie\n", "Ungültiger String-Array Index!", 1},
      {"VAR L = \"a\" / \"b\"\nPRINT(L[-3])\n. nie\n", "Ungültiger String-Array Index!", 1},
  };
  for (const Case &c : cases)
    Check(c);
}

TEST(CommandFileFaults, IndexListsFillTheirTargetInItsOwnType) {
  Check({"VAR GV = VECTOR(5, 0, 7)\nPRINT(GV.TRUEIDX())\n. |\nPRINT(GV)\n. |\n"
         "VAR W = VECTOR(0/0, 1, 2)\nVAR T = 9\nT.VALIDIDX(W)\nPRINT(T)\n. |\n"
         "W.INDICES(0)\nPRINT(W)\n",
         "2 |0  2   |1  2   |0  ", 0});
}

TEST(CommandFileFaults, IntegerArraysPrintTheirValues) {
  // The integer index lists print through the number format, through `?`, with a fixed
  // number of decimals and with the element type's own format (precision 0).
  Check({"PRINT(SORTIDX(VECTOR(3, 1, 2)))\n. |\n?SORTIDX(VECTOR(3, 1, 2))\n. |\nPREC(-1)\n"
         "PRINT(INDICES(VECTOR(0, 5, 0), 6))\n. |\nPREC(0)\nPRINT(TRUEIDX(VECTOR(0, 5)))\n",
         "1  2  0   |1  2  0   |0.0  2.0   |1 ", 0});
}

} // namespace

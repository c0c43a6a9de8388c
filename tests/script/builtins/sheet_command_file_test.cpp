// SAVEXLS and OPENXLS in a whole command file run by the program's driver: a data set's columns go
// into an .xlsx through the office (read back without it by sheet_dump.py) and come back into
// another data set.

#include "base/datafile/support/temp_dir.h"
#include "exchange/spreadsheet/sheet_dump.h"
#include "script/driver_run.h"
#include "support/office.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SheetCommandFile, SetsRoundTripThroughAWorkbook) {
  if (const std::string why = officetest::OfficeMissing(); !why.empty())
    GTEST_SKIP() << why;
  TempDir dir;
  const std::string book = dir.File("mappe 1.xlsx");
  // Set 2 reads columns A and B as X and Y, from row 4 on (below the three texts).
  const DriverRun run = RunDriverLines("VAR N\n"
                                       "HANDLE A, B\n"
                                       "X1 = VECTOR(1.5, 2, 3)\n"
                                       "Y1 = VECTOR(-4, 5.25, 6)\n"
                                       "A = DS(1)\n"
                                       "N = A.SAVEXLS(\"" +
                                       book +
                                       "\")\n"
                                       "PRINT(N)\n"
                                       "B = DS(2)\n"
                                       "N = B.OPENXLS(\"" +
                                       book +
                                       "\", 1, 11, 0, -1, 3, 0)\n"
                                       "PRINT(\"|\")\nPRINT(N)\n"
                                       "PRINT(\"|\")\nPRINT(X2)\n"
                                       "PRINT(\"|\")\nPRINT(Y2)\n");
  EXPECT_EQ(run.output, "1|1|1.5  2  3  |-4  5.25  6  ");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(SheetDump(book, dir), "sheet Datensatz1\n"
                                  "Datensatz1!0,0=s:Datensatz1\n"
                                  "Datensatz1!0,3=1.5\nDatensatz1!1,3=-4.0\n"
                                  "Datensatz1!0,4=2.0\nDatensatz1!1,4=5.25\n"
                                  "Datensatz1!0,5=3.0\nDatensatz1!1,5=6.0\n");
}

} // namespace

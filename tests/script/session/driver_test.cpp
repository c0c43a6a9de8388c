// Whole command files run by the headless driver program: its output and exit status.

#include "script/driver_run.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kData = std::string(ORV_TEST_DATA_DIR) + "/script/";

TEST(CommandFileDriver, RunsAFileToItsEnd) {
  const DriverRun run = RunDriver(kData + "driver_ok.qcm");
  EXPECT_EQ(run.output, " Summe:10\r\n");
  EXPECT_EQ(run.status, 0);
}

TEST(CommandFileDriver, AFailingStatementEndsTheRun) {
  const DriverRun run = RunDriver(kData + "driver_error.qcm");
  EXPECT_EQ(run.output.find("vorher"), 0u) << run.output;
  EXPECT_EQ(run.output.find("nachher"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("UNBEKANNT"), std::string::npos) << run.output;
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(RunDriver(kData + "missing.qcm").status, 1);
}

TEST(CommandFileDriver, BlockMarksOutOfPlaceFailTheRun) {
  struct Case {
    const char *lines;
    const char *message; // null: the file runs to its end
  } cases[] = {
      {"PRINT(1)\n}\nPRINT(2)\n", "Ungepaartes '}'"},
      {"IF(1)\nPRINT(2)\n", "'{' erwartet"},
      {"IF(1) {\nPRINT(1)\n", "Ungepaartes '{'"},
      {"IF(1) {\nPRINT(1)\n}\n", nullptr},
  };
  for (const Case &c : cases) {
    const DriverRun run = RunDriverLines(c.lines);
    EXPECT_EQ(run.status, c.message ? 1 : 0) << c.lines << run.output;
    if (c.message) {
      EXPECT_NE(run.output.find(c.message), std::string::npos) << c.lines << run.output;
      EXPECT_EQ(run.output.find('2'), std::string::npos) << c.lines << run.output;
    }
  }
}

TEST(CommandFileDriver, AFileThatRunsItselfEndsInAMessage) {
  const DriverRun run = RunDriver(kData + "driver_self.qcm");
  EXPECT_EQ(run.output, std::string(32, 'x') +
                            "Befehlsdateien sind zu tief verschachtelt (mehr als 32 Ebenen)!");
  EXPECT_EQ(run.status, 1);
}

} // namespace

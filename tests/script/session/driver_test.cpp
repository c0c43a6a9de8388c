// Whole command files run by the headless driver program: its output and exit status.

#include "script/driver_run.h"
#include "ui/files/res/save_app_resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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

// An image window and the text import refuse a FIFO named to them at once: the failed
// statement ends the run, no time limit has to (a run that waits is stopped with status 124).
TEST(CommandFileDriver, AFifoIsRefusedByNameWithoutWaiting) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("orv_fifo_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string fifo = (dir / "rohr.txt").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string &statement :
       {"HANDLE HA\nHA = IMAGE()\nRR = HA.OPENIMG(\"" + fifo + "\")\n",
        "RR = DS(2).OPENTXT(\"" + fifo + "\", 1)\n"}) {
    const DriverRun run = RunDriverLines("VAR RR\n" + statement + "PRINT(RR)\n", "", 20);
    EXPECT_EQ(run.status, 1) << statement << run.output;
  }
  std::filesystem::remove_all(dir);
}

// A set written as text a second time meets its own file: the question whether to append runs in
// the system's dialog loop, which the driver answers from its script or refuses, as it does the
// text import's dialog; neither waits for a person. The set reads back from a first data line
// that the probe moves past the file-name line.
TEST(CommandFileDriver, DialogsOfTheSystemLoopAreAnsweredOrRefused) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("orv_savetxt_" + std::to_string(::getpid()) + ".txt");
  const std::string lines = "VAR N = 0\nDS(2).DIM(3)\nDS(2).ARRAY(0) = VECTOR(1, 2, 3)\n"
                            "DS(2).ARRAY(1) = VECTOR(4, 5, 6)\n"
                            "N = DS(2).SAVETXT(\"" + file.string() + "\")\nPRINT(N)\n. |\n"
                            "N = DS(2).SAVETXT(\"" + file.string() + "\")\nPRINT(N)\n. |\n"
                            "N = DS(2).OPENTXT(\"" + file.string() + "\", 1)\nPRINT(N)\n. |\n"
                            "PRINT(Y(DS(2)))\n. |\n";
  auto written = [&] {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  // Unscripted: both dialogs are refused, the run goes on and fails.
  // A run that waits for a person is stopped early (status 124).
  constexpr int kSeconds = 20;
  DriverRun run = RunDriverLines(lines, "", kSeconds);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "1 |0 |0 |4  5  6   |");
  EXPECT_EQ(written(), "\r\n1 4\r\n2 5\r\n3 6\r\n");

  // The file is there now: overwritten twice, then the import's Ok reads the set back from the
  // first data line on.
  const std::string overwrite = "--answer=dialog:" + std::to_string(kSaveAppOverwriteId);
  run = RunDriverLines(lines, overwrite + " " + overwrite + " --answer=dialog:1", kSeconds);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "1 |1 |1 |4  5  6   |");
  // Overwritten, not appended; the set remembers its file since the first save.
  EXPECT_EQ(written(), "\r\n" + file.string() + "\r\n1 4\r\n2 5\r\n3 6\r\n");
  std::filesystem::remove(file);
}

} // namespace

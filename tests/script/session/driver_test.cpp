// Whole command files run by the headless driver program: its output and exit status.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct DriverRun {
  std::string output;
  int status = -1;
};

DriverRun RunDriver(const std::string &file) {
  DriverRun run;
  const std::string command =
      std::string("'") + ORV_RUN_COMMAND_FILE + "' '" + file + "' 2>/dev/null";
  FILE *pipe = ::popen(command.c_str(), "r");
  if (!pipe)
    return run;
  char buffer[256];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    run.output.append(buffer, n);
  const int raw = ::pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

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

TEST(CommandFileDriver, AFileThatRunsItselfEndsInAMessage) {
  const DriverRun run = RunDriver(kData + "driver_self.qcm");
  EXPECT_EQ(run.output, std::string(32, 'x') +
                            "Befehlsdateien sind zu tief verschachtelt (mehr als 32 Ebenen)!");
  EXPECT_EQ(run.status, 1);
}

} // namespace

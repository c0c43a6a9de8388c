#pragma once
// Runs a whole command file through the headless driver program, as a user's file would run:
// its standard output and its exit status (0 ran to its end, 1 failed, -1 did not end normally).

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

struct DriverRun {
  std::string output;
  int status = -1;
};

// options: the driver's options before the file (windows to open first, "--open=plot ...").
// A run that waits for an answer nobody gives is stopped after `seconds` (status 124); the
// default leaves room for a spreadsheet office starting on a loaded machine.
inline DriverRun RunDriver(const std::string &file, const std::string &options = "",
                           int seconds = 300) {
  DriverRun run;
  const std::string command = "timeout -k 5 " + std::to_string(seconds) + " '" +
                              ORV_RUN_COMMAND_FILE + "' " + options + " '" + file +
                              "' 2>/dev/null";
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

// The lines as a command file of their own, run by the driver.
inline DriverRun RunDriverLines(const std::string &lines, const std::string &options = "",
                                int seconds = 300) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("orv_lines_" + std::to_string(::getpid()) + ".qcm");
  std::ofstream(file, std::ios::binary) << lines;
  DriverRun run = RunDriver(file.string(), options, seconds);
  std::filesystem::remove(file);
  return run;
}

// Command files to run, each with its driver options; a skipped one is not run.
struct DriverJob {
  std::string code, options;
  bool skip = false;
};

// Runs the jobs four at a time (each starts the program headless, about half a second); the
// results in the jobs' order.
inline std::vector<DriverRun> RunDriverJobs(const std::vector<DriverJob> &jobs) {
  std::vector<DriverRun> runs(jobs.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < jobs.size(); i = next++) {
      if (jobs[i].skip)
        continue;
      const std::filesystem::path file =
          std::filesystem::temp_directory_path() /
          ("orv_job_" + std::to_string(::getpid()) + "_" + std::to_string(i) + ".qcm");
      std::ofstream(file, std::ios::binary) << jobs[i].code;
      runs[i] = RunDriver(file.string(), jobs[i].options);
      std::filesystem::remove(file);
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back(work);
  for (std::thread &t : threads)
    t.join();
  return runs;
}

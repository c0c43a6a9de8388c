#pragma once
// Runs a gnuplot script (set print to a file of its own) and reads the lines it printed that
// start with "@k": the numbers after k, per k. Empty when gnuplot could not run.

#include <filesystem>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

inline std::map<int, std::vector<double>> RunGnuplot(const std::string &script) {
  std::string path =
      (std::filesystem::temp_directory_path() / "orv_gnuplot_fit_XXXXXX.gp").string();
  const int fd = mkstemps(path.data(), 3);
  if (fd < 0)
    return {};
  close(fd);
  const std::string output = std::string(path) + ".out";
  std::ofstream(path) << "set print '" << output << "'\n" << script;
  const std::string command = std::string("gnuplot ") + path + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  (void)status; // a failed run shows as missing results
  std::map<int, std::vector<double>> out;
  std::ifstream results(output);
  for (std::string line; std::getline(results, line);) {
    if (line.empty() || line[0] != '@')
      continue;
    std::istringstream fields(line.substr(1));
    int k = -1;
    fields >> k;
    for (double v; fields >> v;)
      out[k].push_back(v);
  }
  std::remove(path.c_str());
  std::remove(output.c_str());
  return out;
}

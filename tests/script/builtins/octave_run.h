#pragma once
// Running one Octave script for a whole cross-check, and the comparison rule of the checks:
// 1e-12 of the larger of 1, the value and a case's scale (or of the value alone), NaN and
// infinities in the same places.

#include <filesystem>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

inline bool Close(double ours, double ref, double scale, bool relative) {
  if (std::isnan(ref) || std::isinf(ref))
    return std::isnan(ref) ? std::isnan(ours) : ours == ref;
  const double size = relative ? std::fabs(ref) : std::max({1.0, std::fabs(ref), scale});
  return std::fabs(ours - ref) <= 1e-12 * size;
}

struct OctaveResult {
  std::vector<double> values;
  std::string error; // Octave's message when the reference expression failed
};

// Runs the script; the output of case k is the line "@k v1 v2 ..." or "@k octave-error ...".
inline std::map<int, OctaveResult> RunOctave(const std::string &script) {
  std::string path =
      (std::filesystem::temp_directory_path() / "orv_octave_check_XXXXXX.m").string();
  const int fd = mkstemps(path.data(), 2);
  if (fd < 0)
    return {};
  close(fd);
  std::ofstream(path) << script;
  const std::string command = std::string("octave-cli --norc -q ") + path + " 2>/dev/null";
  std::map<int, OctaveResult> out;
  std::string text;
  if (FILE *pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
      text.append(buffer, n);
    pclose(pipe);
  }
  std::remove(path.c_str());
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] != '@')
      continue;
    std::istringstream fields(line.substr(1));
    int k;
    fields >> k;
    OctaveResult &result = out[k];
    std::string token;
    while (fields >> token) {
      if (token == "octave-error") {
        std::getline(fields, result.error);
        break;
      }
      result.values.push_back(std::strtod(token.c_str(), nullptr));
    }
  }
  return out;
}

inline bool HaveOctave() { return std::system("command -v octave-cli >/dev/null 2>&1") == 0; }

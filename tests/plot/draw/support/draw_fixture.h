#pragma once
// Helpers of the drawing-layer tests: a private settings folder, a pass on a recording or
// memory context, and counts of recorded calls.

#include "platform/metafile.h"
#include "plot/draw/diag_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace drawtest {

// Settings go to a fresh folder for the test's lifetime; the mouse thresholds are read anew.
class ConfigDir {
public:
  ConfigDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orv-draw-XXXXXX").string();
    if (::mkdtemp(pattern.data()))
      dir_ = pattern;
    ::setenv("ORVALIS_CONFIG_DIR", dir_.c_str(), 1);
    DiagWindow::ResetMouseThresholds();
  }
  ~ConfigDir() {
    ::unsetenv("ORVALIS_CONFIG_DIR");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    DiagWindow::ResetMouseThresholds();
  }
  const std::filesystem::path &Path() const { return dir_; }

private:
  std::filesystem::path dir_;
};

// A pass of w on dc over the rectangle (0, 0, width, height).
inline bool BeginPass(DiagWindow &w, platform::DeviceContext &dc, int width, int height) {
  w.SetOutputDC(&dc);
  return w.MapPage({0, 0, width, height});
}

inline void EndPass(DiagWindow &w) {
  w.ReleaseObjects();
  w.SetOutputDC(nullptr);
}

inline int Count(const platform::Metafile &m, platform::MetaOp op) {
  int n = 0;
  for (const auto &r : m.Records())
    n += r.op == op;
  return n;
}

// The records of one kind, in order.
inline std::vector<platform::MetaRecord> Of(const platform::Metafile &m, platform::MetaOp op) {
  std::vector<platform::MetaRecord> out;
  for (const auto &r : m.Records())
    if (r.op == op)
      out.push_back(r);
  return out;
}

} // namespace drawtest

#pragma once
// Tests against the real spreadsheet office: they start it through the program's own bridge,
// headless with a private profile, and skip with a reason where the office or its Python module
// is missing. The office ends when the test program's application goes.

#include "run_capturing.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace officetest {

inline const char *Python() {
  return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

// Runs a Python script text with arguments; its standard output, or "\x01" when it failed. The
// bound leaves room for the start of the interpreter and its modules on a busy machine, where
// that alone can take many seconds.
inline std::string RunPython(const std::string &script, std::vector<std::string> args = {}) {
  std::string name = (std::filesystem::temp_directory_path() / "orvalis-py-XXXXXX").string();
  const int fd = mkstemp(name.data());
  if (fd < 0)
    return "\x01";
  close(fd);
  std::ofstream(name) << script;
  args.insert(args.begin(), {Python(), name});
  const std::string out =
      testrun::RunCapturing(std::move(args), nullptr, std::chrono::seconds(120));
  std::filesystem::remove(name);
  return out;
}

// Why the office cannot run here, "" when it can. Makes the office start headless.
inline std::string OfficeMissing() {
  static const std::string why = [] {
    setenv("ORVALIS_OFFICE_HEADLESS", "1", 1);
    if (::access("/usr/bin/soffice", X_OK) != 0 &&
        ::access("/usr/lib/libreoffice/program/soffice", X_OK) != 0)
      return std::string("soffice is not installed");
    if (RunPython("import uno\nprint('ok')\n") != "ok\n")
      return std::string("python3-uno is not installed");
    return std::string();
  }();
  return why;
}

// A folder of its own, removed with its files.
struct TempFolder {
  std::filesystem::path path;
  TempFolder() {
    const std::filesystem::path temp = std::filesystem::temp_directory_path();
    std::string name = (temp / "orvalis-office-test-XXXXXX").string();
    path = mkdtemp(name.data()) ? std::filesystem::path(name) : temp;
    made_ = path != temp;
  }
  ~TempFolder() {
    std::error_code ec;
    if (made_)
      std::filesystem::remove_all(path, ec);
  }
  std::string File(const std::string &name) const { return (path / name).string(); }

private:
  bool made_ = false;
};

} // namespace officetest

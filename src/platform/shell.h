#pragma once
// Documents, other programs and the system sound. Programs are started with an argument list,
// never through a shell command line, so no text can change what runs.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Opens a file (path) or a URL ("http:", "https:", "mailto:", "file:") with the program the
// desktop has for it; false when that failed.
bool OpenDocument(std::string_view pathOrUrl);

struct ProcessSpec {
  std::string program;
  std::vector<std::string> arguments;
  std::string workingDir; // empty: the current one
  bool wait = false;      // return only when the program has ended
};

struct ProcessResult {
  bool started = false;
  int exitCode = 0;  // with wait: the program's exit code (-1 when it crashed)
  std::string error; // why it did not start
};

ProcessResult StartProcess(const ProcessSpec &spec);

// Splits a parameter text into arguments the way the system splits a command line: blanks and
// tabs separate; double quotes group; 2n backslashes before a quote give n backslashes and the
// quote groups, 2n+1 give n backslashes and a literal quote; other backslashes are literal.
std::vector<std::string> SplitArguments(std::string_view text);

// The system's alert sound.
void Beep();

} // namespace platform

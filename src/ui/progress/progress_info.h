#pragma once
// Progress of a loop that runs outside the job protocol. Computations report
// through this interface; the progress dialog implements it and pumps waiting
// messages in Update, tests count the calls.

#include <cstdint>

class ProgressInfo {
public:
  virtual ~ProgressInfo() = default;
  // A printf template whose "%d" (written "%%d" before pre-formatting) takes
  // the current count; total is formatted into the template's other "%d".
  virtual void SetFormat(const char *format, int64_t total) = 0;
  virtual void SetRange(int64_t low, int64_t high) = 0;
  virtual void Start() = 0;
  // Advances by n.
  virtual void Update(int64_t n) = 0;
  // True when the user closed the window.
  virtual bool Aborted() = 0;
};

#pragma once
// Progress of a loop that runs outside the job protocol. Computations report through this
// interface; SimpleProgressDialog implements it as a small window (and pumps waiting messages
// in Update), tests count the calls.
//
// The usual order of a loop: SetFormat, SetRange(0, total), Start, then every so many items
// Update(items since the last call) followed by Aborted, leaving the loop when it answers true.

#include "base/text/new_str.h"

#include <cstdint>

class ProgressInfo {
public:
  virtual ~ProgressInfo() = default;

  // Opens the display when it is not shown.
  virtual void Start() = 0;
  // True when the user closed the window.
  virtual bool Aborted() = 0;
  // The template (SetTemplate), then the range.
  virtual void SetRangeText(const char *format, int64_t low, int64_t high) {
    SetTemplate(format);
    SetRange(low, high);
  }
  virtual void SetRange(int64_t low, int64_t high) = 0;
  // Moves to an absolute position (a display without a position ignores it).
  virtual void SetPos(int64_t pos) { (void)pos; }
  // Advances by n.
  virtual void Update(int64_t n) = 0;

  // The status template: its "%d" takes the position. A missing template leaves the text.
  void SetTemplate(const char *format);
  // A template formatted printf-style with the total first: "%%d von %d Bildzeilen berechnet"
  // with 480 keeps a "%d" for the position and carries the 480.
  virtual void SetFormat(const char *format, int64_t total);
  // The template; empty: no status text.
  const char *GetStatusTemplate() const { return formatText.text ? formatText.text : ""; }
  bool HasStatusTemplate() const { return formatText.text && *formatText.text; }
  // The template formatted with pos into the room behind it; its text.
  const char *FormatStatus(int64_t pos);

protected:
  NewStr formatText;
  // -1 until a window was first created, -3 while it is, then the code it was closed with.
  int32_t resultCode = -1;
};

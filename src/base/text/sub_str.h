#pragma once
// A view of a range of a counted string; assigning to it replaces the range.

#include <cstdint>

class NewStr;

class SubStr {
public:
  // A negative position counts from the end of the text (-1 = the last character).
  SubStr(NewStr &string, int32_t position, int32_t length);
  SubStr(NewStr *string, int32_t position, int32_t length);

  // Replaces the viewed range by the text; the view then covers the new text, and a
  // position counted from the end keeps its distance from the end.
  SubStr &Assign(const char *text);

  int32_t position;
  int32_t length;
  NewStr *string; // not owned
};

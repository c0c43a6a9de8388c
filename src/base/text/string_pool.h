#pragma once
// Zero-terminated texts stored back to back in one growable byte buffer; count is the number of
// bytes in use. (The shell's file operations take such a list, closed by one more zero.)

#include "base/text/nm_mgr.h"

class StringPool : public NewList<char> {
public:
  // Appends the text with its terminator; a null text adds nothing.
  void Add(const char *text);
  // True when one of the texts equals text (the last one is compared first, since callers
  // usually ask about what they just added); false for null.
  bool Contains(const char *text) const;
};

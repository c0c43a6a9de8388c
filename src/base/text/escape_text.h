#pragma once
// Writes a text with backslash escapes into a counted string.

class NewStr;

enum EscapeFlags : int {
  kEscapeBackslash = 1, // '\' -> "\\"
  kEscapeBackspace = 2, // backspace (8) -> '\'
  kEscapeLineEnds = 4,  // CR LF and LF -> "\n" (CRs after a LF swallowed), lone CR -> "\r"
  kEscapeTab = 8,       // tab -> "\t"
};

// Returns out. Out's buffer is replaced (not copied) when the text could outgrow it.
NewStr &EscapeText(const char *text, NewStr &out, int flags);

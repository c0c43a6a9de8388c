#pragma once
// A line reader over a text file or a text in memory that finds the first data line of a text
// and decides which decimal character it uses; the image-list reader and the text paste use
// its small scanning steps as well.

#include "base/text/new_str.h"

#include <cstdint>

class AsciiFile;

// One row of a keyword table; a table ends with a null text.
struct ScanKeyword {
  const char *text;
  int flags;
};

class TextScanner {
public:
  explicit TextScanner(AsciiFile *source);
  explicit TextScanner(const char *source);

  // The next line; false at a read error or at the end of the data with nothing left.
  bool ReadLine();
  // Reads lines until one holds something other than white space; the scan position is left
  // on it. False at the end.
  bool NextDataLine();
  // Whether a number stands at the scan position (after white space), and which decimal
  // character the line uses (sets `decimal` when the line decides it). On success the scan
  // position moves past the number. hint ',' means the comma is known to separate fields.
  bool ScanNumber(double &value, char hint);
  // Removes ',' and ';' from the end of the line; with hint 0 the last character removed
  // becomes the hint. Returns the hint.
  char TrimSeparators(char hint);
  // Flags of the table entry whose text stands at the scan position (any case, not ending
  // inside a word); the position moves past it. -1 when none matches.
  int MatchKeyword(const ScanKeyword *table);

  void Rewind();
  char SkipSeparators(); // white space, ',' and ';'
  char SkipBlanks();     // white space
  char NextChar();

  const char *Line() const { return line.text ? line.text : ""; }

  char decimal = 0;      // '.' or ',' once decided
  int32_t dataLine = -1; // line where ScanNumber found a number
  AsciiFile *file = nullptr;
  const char *text = nullptr;
  int32_t textPos = 0;
  NewStr line;
  int32_t pos = 0;
  int32_t lineIndex = -1;

private:
  bool ReadMemoryLine();
};

#pragma once
// One input of the block runner: a command file or a typed text, read line by line. The text
// is held in memory; loops seek back to the position of their statement.

#include "script/script_run.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// One statement of a line as the block runner cuts it (offsets into the line).
struct LineCut {
  int32_t start = 0;   // first character after '@' and blanks
  int32_t end = 0;     // end of the statement's text, trailing blanks cut
  int32_t stop = 0;    // the terminator's position
  char terminator = 0; // ';', '{', '}', '/' ("//") or 0 at the end of the line
  bool quiet = false;  // an '@' came before the statement
  std::unique_ptr<ScriptStatement> statement; // kept lines: the statement prepared for runs
};

// A line read again (a loop's body on its next pass): its text, where the next line starts and
// the runner's cut, so later passes neither read nor cut it again.
struct KeptLine {
  std::string text;
  size_t start = 0;
  size_t next = 0;
  bool cut = false;
  std::vector<LineCut> cuts;
};

class ReaderSlot {
public:
  // Room of the line buffer (characters, terminator excluded) and the longest line allowed.
  static constexpr int32_t kLineRoom = 4001;
  static constexpr int32_t kLongestLine = 4000;

  // Reads the whole file as plain bytes; false when it cannot be read.
  bool OpenFile(const char *name);
  void OpenText(const char *text);

  // Reads one logical line (continuations joined, offsets kept equal to stream offsets from the
  // line start) into buffer (kLineRoom + 1 characters). Returns its length, or -1 at the end
  // of the stream with nothing read. With kept given, a line read before (a loop going back)
  // comes from the kept lines: kept is set to it and the line is its text, not the buffer;
  // kept is null for a line read into the buffer.
  int32_t ReadLine(char *buffer, KeptLine **kept = nullptr);
  void SeekTo(int64_t position) { pos = position < 0 ? 0 : static_cast<size_t>(position); }
  int64_t LineStart() const { return lineStart; }
  int64_t Position() const { return static_cast<int64_t>(pos); }
  bool AtEnd() const { return pos >= data.size(); }
  const std::string &Name() const { return name; }
  bool IsFile() const { return isFile; }

private:
  // Reads one physical line at buffer[at..room); answers the new length and whether a line end
  // or the end of the stream was met.
  int32_t ReadPhysical(char *buffer, int32_t at, int32_t room);
  // Reads a logical line from the stream (ReadLine without the kept lines).
  int32_t ReadLogical(char *buffer);

  // Lines are kept from their second reading on, up to this many.
  static constexpr size_t kMostKeptLines = 4096;
  static constexpr size_t kRecentSlots = 16;

  // The kept line at pos, or null.
  KeptLine *FindKept(size_t pos);

  std::string data;
  std::string name;
  std::unordered_map<size_t, std::unique_ptr<KeptLine>> kept;
  // Kept lines found lately, by position: a loop's lines are found again without the map's
  // hashing (a division on every line of every pass).
  std::array<KeptLine *, kRecentSlots> recent{};
  size_t furthest = 0; // the furthest position read so far
  size_t pos = 0;
  int64_t lineStart = 0;
  bool isFile = false;
};

// Position at which a line ending in a continuation backslash is continued, or -1 when the
// line is complete.
int32_t ContinuationCut(const char *line, int32_t length);

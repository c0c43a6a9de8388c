#pragma once
// One input of the block runner: a command file or a typed text, read line by line. The text
// is held in memory; loops seek back to the position of their statement.

#include <cstdint>
#include <string>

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
  // of the stream with nothing read.
  int32_t ReadLine(char *buffer);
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

  std::string data;
  std::string name;
  size_t pos = 0;
  int64_t lineStart = 0;
  bool isFile = false;
};

// Position at which a line ending in a continuation backslash is continued, or -1 when the
// line is complete.
int32_t ContinuationCut(const char *line, int32_t length);

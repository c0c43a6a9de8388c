#pragma once
// Records of the star-pattern matching engine and its module-wide state: identifier counters,
// the buffer with the last message and the verbosity of diagnostic notes.

#include <cstdint>
#include <vector>

// One star inside the engine. Lists and arrays are both vectors here; a list keeps its order.
struct MatchStar {
  int32_t id = 0;
  int32_t index = -1; // position after sorting by brightness
  double x = 0;
  double y = 0;
  double mag = 0; // smaller is brighter
  int32_t array_pos = -1;
};

using MatchStarList = std::vector<MatchStar>;

// One triangle of three stars of the same list; sides a >= b >= c.
struct MatchTriangle {
  int32_t id = 0;
  int32_t index = -1;
  double a = 0;
  double ba = 0;
  double ca = 0;
  int32_t corner_a = 0; // index of the star opposite side a
  int32_t corner_b = 0;
  int32_t corner_c = 0;
  int32_t array_pos = -1;
  double angle = 0; // direction of the shortest side
};

// Module state shared by every match (single-threaded by design).
struct MatchModuleState {
  int32_t starCounter = 0;
  int32_t triangleCounter = 0;
  int32_t transCounter = 0;
  int verbosity = 0;
  char message[256] = {};
};
MatchModuleState &MatchModule();

// Replaces the last message by a printf-style text.
void match_message(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Writes the text and a line feed to standard output when level <= verbosity.
void match_note(int level, const char *format, ...) __attribute__((format(printf, 2, 3)));
// The last message ("" when none) and emptying it.
const char *MatchLastMessage();
void MatchClearMessage();

// Strict weak order on doubles that places NaN after every number (all NaN equivalent).
inline bool LessNanLast(double a, double b) {
  if (a != a)
    return false;
  if (b != b)
    return true;
  return a < b;
}

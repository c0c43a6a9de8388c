#pragma once
// What every dialog constructor takes, and the tables of help topics and anchors beside it.

#include "platform/resources.h"

#include <cstdint>

// {control id, help topic}; a table ends with control id 0.
struct HelpIdPair {
  int32_t controlId;
  int32_t helpContext;
};

// {control id, anchor flags}; a table ends with control id 0. Flags: move right with the width
// change, widen, move down with the height change, heighten. A first entry with flags 0 holds
// the minimum tracking size in its id word: height in the low 16 bits, width in the high 16.
struct AnchorEntry {
  int32_t controlId;
  int32_t flags;
};
inline constexpr int32_t kAnchorMoveRight = 1;
inline constexpr int32_t kAnchorWiden = 2;
inline constexpr int32_t kAnchorMoveDown = 4;
inline constexpr int32_t kAnchorHeighten = 8;
// The id word of a first entry that gives a minimum size of width x height pixels.
constexpr int32_t AnchorMinSize(int width, int height) {
  return static_cast<int32_t>((static_cast<uint32_t>(width) << 16) |
                              (static_cast<uint32_t>(height) & 0xFFFFu));
}

struct DialogInfo {
  int32_t helpContext = 0;               // topic of the whole dialog; 0 = none
  platform::ResourceId resId = 0;        // the dialog template
  const char *helpText = nullptr;        // shown by F1 / Help when there is no topic
  const HelpIdPair *helpTable = nullptr; // topics of single controls; null = the default table
};

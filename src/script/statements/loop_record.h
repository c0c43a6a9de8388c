#pragma once
// The record of a FOREACH or FORRGB loop: built by the statement, owned and stepped by the
// block runner after each pass of the loop body.

#include <cstdint>

class LoopRecord {
public:
  virtual ~LoopRecord() = default;
  // 0 for FOREACH, 1 for the FORRGB family.
  virtual int32_t Kind() const = 0;
  // Writes the loop variables back into the array, moves to the next element or channel and
  // loads the variables from it; false after the last one.
  virtual bool Step() = 0;
};

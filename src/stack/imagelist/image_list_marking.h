#pragma once
// Kinds of ImageList::MarkByCriteria and criteria bits of ImageList::RemoveEntries.

#include <cstdint>

enum : int {
  MarkSet = 1,
  MarkReset = 2, // default header, origin = index
  MarkToggle = 3,
  MarkForgetSize = 4,
  MarkMismatchBelow = 5,
  MarkShiftBelow = 6, // x is a squared distance in pixels²
  MarkRotationBelow = 7,
  MarkRenumber = 8,
  MarkClear = 33,
  UnmarkMismatchAbove = 37,
  UnmarkShiftAbove = 38,
  UnmarkRotationAbove = 39,
};

enum : uint32_t {
  RemoveUnmarked = 0x1, // except the master
  RemoveMissing = 0x2,
  RemoveDuplicates = 0x4,
  RemoveAll = 0x8,
  RemoveMismatch = 0x10,
  RemoveToTrash = 0x20, // also move the files of removed entries to the trash
  RemoveUnaligned = 0x40,
};

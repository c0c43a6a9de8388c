#pragma once
// The description of a run of numbers of one element type in any file, as the binary import,
// the file information window and the command language pass it around.

#include <cstdint>

struct BinaryLayout {
  int32_t start;  // byte position of the first value
  int32_t gap;    // bytes skipped after every value
  int32_t count;  // number of values; -1 = as many as the file holds
  int32_t type;   // element type, index into the type table
  int16_t target; // 0 = X, 1 = Y, 2 = Z; -1 = the caller has no target
};

// The starting value callers copy.
constexpr BinaryLayout DefaultBinaryLayout{0, 0, -1, 7, 1};

constexpr int kBinaryTypeCount = 9;

// The main client's layout remembered for the program's run; it starts as DefaultBinaryLayout.
// The binary import and the command language's OPENBIN start from it.
BinaryLayout &ClientBinaryLayout();

// Name ("Byte" … "LDouble") and size in bytes of a type; null and 0 outside the table.
const char *BinaryTypeName(int index);
int BinaryTypeSize(int index);
// Every type except the unsigned integers 3, 4 and 5.
bool IsSignedBinaryType(int index);

// Null when the layout can be read; else the German reason (requests send complemented types,
// and a negative start or gap would seek before the file or divide by zero).
const char *CheckBinaryLayout(const BinaryLayout &layout);

extern const char *const kBadBinaryTypeText;
extern const char *const kNegativeStartText;
extern const char *const kNegativeGapText;

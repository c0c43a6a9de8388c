#pragma once
// The command language's value record: a 16-bit kind followed without a gap by
// a 16-byte payload whose meaning the kind selects. The record stays a plain,
// trivially copyable aggregate: the command language copies it freely, so
// releasing what a value owns is an explicit call (Destroy, ReleaseStorage),
// never a C++ destructor. Payload fields are read and written with memcpy (the
// payload starts at offset 2).

#include <cstddef>
#include <cstdint>

struct ScriptValue {
  int16_t kind;
  unsigned char payload[16];

  // Stores the kind and zeroes the first 8 payload bytes.
  void Reset(int16_t newKind);
  // End of a value's life: frees a value-owned text (kind 7), then kind 2.
  void Destroy();
  // Frees what a variable cell owns (array of kind 5, text of kind 8) and
  // leaves the cell a number variable holding 0; other kinds stay as they are.
  void ReleaseStorage();
  void SetUndefinedHandle(int32_t number, uint16_t index);
  // Throws MathError unless the kind is a number or array kind (0 to 5).
  void RequireNumber() const;
};

static_assert(sizeof(ScriptValue) == 18);
static_assert(offsetof(ScriptValue, payload) == 2);

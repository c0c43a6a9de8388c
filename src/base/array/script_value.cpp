/*
 * Frees, resets and checks script values by their kind, which alone decides whether the payload
 * holds a pointer to release. Values and variable cells have separate release calls, so a kind
 * owned by one is untouched by the other.
 */
#include "base/array/script_value.h"

#include "base/array/arry.h"
#include "base/text/any_error.h"
#include "base/text/new_str.h"

#include <cstring>

namespace {
constexpr int16_t kNumberVar = 0;
constexpr int16_t kNumber = 2;
constexpr int16_t kCellArray = 5;
constexpr int16_t kOwnText = 7;
constexpr int16_t kCellText = 8;
constexpr int16_t kUndefinedHandle = 10;

void *PointerOf(const ScriptValue &v) {
  // The payload lies at offset 2, so the pointer may be misaligned and is copied out bytewise.
  void *p;
  std::memcpy(&p, v.payload, sizeof p);
  return p;
}
} // namespace

static_assert(sizeof(void *) == 8, "the payload's first 8 bytes hold a pointer");

void ScriptValue::Reset(int16_t newKind) {
  kind = newKind;
  std::memset(payload, 0, 8);
}

void ScriptValue::Destroy() {
  if (kind == kOwnText)
    NewStr::FreeBlock(static_cast<char *>(PointerOf(*this)));
  // The changed kind keeps a second Destroy from freeing the same text again.
  kind = kNumber;
}

void ScriptValue::ReleaseStorage() {
  if (kind == kCellArray)
    delete static_cast<Arry *>(PointerOf(*this));
  else if (kind == kCellText)
    NewStr::FreeBlock(static_cast<char *>(PointerOf(*this)));
  else
    return;
  Reset(kNumberVar);
}

void ScriptValue::SetUndefinedHandle(int32_t number, uint16_t index) {
  std::memcpy(payload, &number, sizeof number);
  std::memcpy(payload + 4, &index, sizeof index);
  kind = kUndefinedHandle;
}

void ScriptValue::RequireNumber() const {
  // This relies on the order of the kind codes: arrays pass as well as numbers.
  if (kind > kCellArray)
    throw MathError("Numerischer Parameter erwartet!");
}

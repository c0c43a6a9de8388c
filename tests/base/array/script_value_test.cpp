/*
 * Checks which kinds of ScriptValue own memory and which payload bytes each operation writes. Each
 * test builds a value with a chosen kind, runs one operation, then reads back the kind and the raw
 * payload. The first eight bytes carry a number or a pointer and the rest a 0xAB filler, so a
 * write that goes too far shows up.
 */
#include "base/array/script_value.h"

#include "base/array/arry.h"
#include "base/text/any_error.h"
#include "base/text/new_str.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// The filler goes in first and the copy second, since the other order would wipe the value. first8
// must point to at least eight readable bytes.
ScriptValue Make(int16_t kind, const void *first8) {
  ScriptValue v;
  v.kind = kind;
  std::memset(v.payload, 0xAB, sizeof v.payload);
  std::memcpy(v.payload, first8, 8);
  return v;
}
// Passes the address of p, so the pointer's own bytes are stored, not what it points to.
ScriptValue WithPointer(int16_t kind, const void *p) { return Make(kind, &p); }
void *PointerOf(const ScriptValue &v) {
  void *p;
  std::memcpy(&p, v.payload, 8);
  return p;
}
double NumberOf(const ScriptValue &v) {
  double d;
  std::memcpy(&d, v.payload, 8);
  return d;
}
} // namespace

TEST(ScriptValue, ResetZeroesOnlyTheFirstEightBytes) {
  const double x = 3.5;
  for (int16_t kind : {0, 2, 10}) {
    ScriptValue v = Make(7, &x);
    v.Reset(kind);
    EXPECT_EQ(v.kind, kind);
    EXPECT_EQ(NumberOf(v), 0.0);
    EXPECT_EQ(v.payload[8], 0xAB);
    EXPECT_EQ(v.payload[15], 0xAB);
  }
}

TEST(ScriptValue, DestroyFreesOnlyValueOwnedTexts) {
  // Kind 7 owns its text (the sanitizer build reports a leak otherwise).
  char *text = NewStr::AllocBlock(16);
  ScriptValue own = WithPointer(7, text);
  own.Destroy();
  EXPECT_EQ(own.kind, 2);
  ScriptValue nullText = WithPointer(7, nullptr);
  nullText.Destroy();
  EXPECT_EQ(nullText.kind, 2);
  // Cell-owned arrays and texts stay; only the kind changes.
  Arry array(ArrDouble, 2u);
  char *cellText = NewStr::AllocBlock(8);
  for (auto [kind, p] : {std::pair<int16_t, void *>{5, &array}, {8, cellText}}) {
    ScriptValue v = WithPointer(kind, p);
    // If this freed the block, the FreeBlock after the loop would free it twice.
    v.Destroy();
    EXPECT_EQ(v.kind, 2);
    EXPECT_EQ(PointerOf(v), p);
    EXPECT_EQ(v.payload[12], 0xAB);
  }
  NewStr::FreeBlock(cellText);
}

TEST(ScriptValue, ReleaseStorageFreesWhatTheCellOwns) {
  ScriptValue a = WithPointer(5, new Arry(ArrInt, 3u));
  ScriptValue t = WithPointer(8, NewStr::AllocBlock(8));
  for (ScriptValue *v : {&a, &t}) {
    v->ReleaseStorage();
    EXPECT_EQ(v->kind, 0);
    EXPECT_EQ(PointerOf(*v), nullptr);
    EXPECT_EQ(NumberOf(*v), 0.0);
  }
  for (int16_t kind : {5, 8}) {
    ScriptValue v = WithPointer(kind, nullptr);
    v.ReleaseStorage();
    EXPECT_EQ(v.kind, 0);
    EXPECT_EQ(PointerOf(v), nullptr);
  }
  // Other kinds, a value-owned text included, are left alone.
  char *text = NewStr::AllocBlock(4);
  // All four kinds share one text, which is freed once after the loop, so none of them may release
  // it.
  for (int16_t kind : {0, 2, 7, 10}) {
    ScriptValue v = WithPointer(kind, text);
    v.ReleaseStorage();
    EXPECT_EQ(v.kind, kind);
    EXPECT_EQ(PointerOf(v), text);
  }
  NewStr::FreeBlock(text);
}

TEST(ScriptValue, UndefinedHandleFillsSixBytes) {
  const double x = 1.0;
  ScriptValue v = Make(2, &x);
  // The bytes of 1.0 that lie past the six written ones: four for the number, two for the index.
  unsigned char before[2] = {v.payload[6], v.payload[7]};
  v.SetUndefinedHandle(-123456, 2);
  EXPECT_EQ(v.kind, 10);
  int32_t number;
  uint16_t index;
  std::memcpy(&number, v.payload, 4);
  std::memcpy(&index, v.payload + 4, 2);
  EXPECT_EQ(number, -123456);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(v.payload[6], before[0]);
  EXPECT_EQ(v.payload[7], before[1]);
}

TEST(ScriptValue, RequireNumberAcceptsNumberAndArrayKinds) {
  ScriptValue v{};
  // Negative kinds count as numbers too; 5, an array, is the last kind accepted.
  for (int16_t kind = -3; kind <= 5; ++kind) {
    v.kind = kind;
    EXPECT_NO_THROW(v.RequireNumber()) << kind;
  }
  for (int16_t kind : {6, 7, 8, 10, 16, 200}) {
    v.kind = kind;
    try {
      v.RequireNumber();
      ADD_FAILURE() << "kind " << kind;
    } catch (const MathError &e) {
      EXPECT_STREQ(e.Message(), "Numerischer Parameter erwartet!");
    }
  }
}

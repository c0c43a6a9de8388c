/*
 * Checks a view onto a range of a NewStr: assigning to it replaces that range in the string and
 * then updates the view's position and length to cover the new text.
 */
#include "base/text/sub_str.h"

#include "base/text/new_str.h"

#include <gtest/gtest.h>

TEST(SubStr, AssignReplacesTheViewedRange) {
  struct Case {
    int32_t position, length;
    const char *text;
    const char *result;
    int32_t newPosition, newLength;
  } cases[] = {
      {-3, 2, "XYZ", "abcXYZf", -4, 3}, {1, 2, "Q", "aQdef", 1, 1},
      {0, 0, "++", "++abcdef", 0, 2},   {10, 2, "!", "abcdef!", 10, 1}, // starts at the end
      {-10, 2, "<", "<cdef", -9, 1},                                    // clamped to the start
      {2, 100, nullptr, "ab", 2, 0},                                    // limited to the end
      {-2, 5, "", "abcd", 0, 0},     // -2 + (2 - 0): the view now starts at 0
      {3, -1, "-", "abc-def", 3, 1}, // a negative length replaces nothing
  };
  // A negative position counts from the end, so it must shift when the length changes. At -3 in
  // "abcdef" the view covers "de"; "XYZ" makes the string one longer and the position -3 + (2 - 3)
  // = -4, still the index 3.
  for (const Case &c : cases) {
    NewStr s("abcdef");
    SubStr view(s, c.position, c.length);
    EXPECT_EQ(&view.Assign(c.text), &view);
    EXPECT_STREQ(s.text, c.result) << c.position << "," << c.length;
    EXPECT_EQ(view.position, c.newPosition) << c.position << "," << c.length;
    EXPECT_EQ(view.length, c.newLength) << c.position << "," << c.length;
  }
}

TEST(SubStr, AViewFromTheEndFollowsItsRange) {
  NewStr s("abcdef");
  SubStr view(&s, -3, 2);
  view.Assign("XYZ");
  EXPECT_STREQ(s.text, "abcXYZf");
  view.Assign("Q");
  EXPECT_STREQ(s.text, "abcQf");
  EXPECT_EQ(view.position, -2);
  // The view covers the Q, so the result is "abc" + "abcQf" + "f".
  view.Assign(s.text); // its own text, read before the buffer changes
  EXPECT_STREQ(s.text, "abcabcQff");
}

TEST(SubStr, WithoutStringOrBufferNothingHappens) {
  NewStr none;
  SubStr view(none, 1, 2);
  view.Assign("abc");
  EXPECT_EQ(none.text, nullptr);
  // Without a buffer the view must keep its range as well, not just leave the string alone.
  EXPECT_EQ(view.position, 1);
  EXPECT_EQ(view.length, 2);
  SubStr detached(static_cast<NewStr *>(nullptr), 0, 1);
  detached.Assign("x");
  EXPECT_EQ(detached.length, 1);
}

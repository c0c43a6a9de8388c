/*
 * Checks that ArryError and MathError carry their text, code and value, and that text too long for
 * its room is cut at a whole character.
 */
#include "base/text/any_error.h"

#include <gtest/gtest.h>

#include <string>

TEST(AnyError, ArryErrorCarriesCodeTextAndValue) {
  ArryError e(4, 0);
  EXPECT_STREQ(e.GetText(), "Unzulässige Arraygröße");
  EXPECT_EQ(e.Code(), 4);
  EXPECT_EQ(e.Value(), 0);
  EXPECT_EQ(e.Array(), nullptr);
}

TEST(AnyError, LongTextKeepsFirst79Characters) {
  const std::string text(100, 'x');
  MathError e(text.c_str());
  EXPECT_EQ(std::string(e.GetText()), std::string(79, 'x'));
}

// The exception object is gone after the handler, so the text must be stored outside it.
TEST(AnyError, GetTextOutlivesTheException) {
  const char* text = nullptr;
  try {
    throw MathError("Numerischer Parameter erwartet!");
  } catch (const AnyError& e) {
    text = e.GetText();
  }
  EXPECT_STREQ(text, "Numerischer Parameter erwartet!");
}

TEST(AnyError, CutNeverSplitsACharacter) {
  // 78 ASCII bytes then a two-byte 'ä': the 79-byte room would split it.
  std::string text(78, 'a');
  // The whole character is dropped, which leaves 78 bytes.
  text += "äb";
  MathError e(text.c_str());
  EXPECT_EQ(std::string(e.GetText()), std::string(78, 'a'));
}

/*
 * Checks a pool that stores texts one after another in a single growing buffer, each with its
 * terminator, and finds them again by walking from text to text. Contains must match from start to
 * terminator, not at a mere substring.
 */
#include "base/text/string_pool.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(StringPool, ContainsMatchesWholeTextsOnly) {
  StringPool pool;
  EXPECT_FALSE(pool.Contains("abc"));
  pool.Add("xabc");
  EXPECT_FALSE(pool.Contains("abc"));
  EXPECT_FALSE(pool.Contains("xab"));
  EXPECT_TRUE(pool.Contains("xabc"));
  pool.Add("abc");
  EXPECT_TRUE(pool.Contains("abc"));
  pool.Add("/home/user/Bild 1.fits");
  EXPECT_TRUE(pool.Contains("xabc")); // not the last one: found by the walk from the first
  EXPECT_TRUE(pool.Contains("abc"));
  EXPECT_FALSE(pool.Contains("/home/user/Bild 1.fit"));
  EXPECT_FALSE(pool.Contains(""));
  EXPECT_FALSE(pool.Contains(nullptr));
  pool.Add("");
  EXPECT_TRUE(pool.Contains(""));
}

TEST(StringPool, TextsLieBackToBack) {
  StringPool pool;
  pool.Add("ab");
  pool.Add(nullptr);
  pool.Add("Größe");
  // The null text leaves no trace, not even a terminator, so Größe follows ab directly. The count
  // is in bytes and includes the terminators.
  const char expected[] = "ab\0Größe";
  ASSERT_EQ(pool.count, sizeof expected);
  EXPECT_EQ(std::memcmp(pool.Data(), expected, sizeof expected), 0);
  for (int i = 0; i < 200; ++i)
    pool.Add("0123456789");
  EXPECT_EQ(pool.count, sizeof expected + 200 * 11);
  EXPECT_GT(pool.Capacity(), pool.count);
  EXPECT_TRUE(pool.Contains("Größe"));
}

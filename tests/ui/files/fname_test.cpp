#include "ui/files/fname.h"

#include <gtest/gtest.h>

#include <string>

TEST(FName, SetCopiesIntoTheBuffer) {
  FName name;
  EXPECT_STREQ(name.Text(), "");
  EXPECT_TRUE(name.Set("/data/night/a.xdf", 0));
  EXPECT_STREQ(name.Text(), "/data/night/a.xdf");
  EXPECT_EQ(name.External(), nullptr);
  EXPECT_STREQ(name.NamePart(), "a.xdf");
  EXPECT_STREQ(name.Ext(), "xdf");

  EXPECT_FALSE(name.Set(nullptr, 1));
  EXPECT_FALSE(name.Set("", 0)); // an empty text only with flag 1
  EXPECT_STREQ(name.Text(), "/data/night/a.xdf");
  EXPECT_TRUE(name.Set("", 1));
  EXPECT_STREQ(name.Text(), "");

  const std::string longName(400, 'n');
  EXPECT_TRUE(name.Set(longName.c_str(), 1));
  EXPECT_EQ(name.Text(), longName);
  EXPECT_EQ(name.Capacity(), 401);
}

TEST(FName, ExternalNames) {
  FName name;
  name.Set("C:\\old\\f.x", 0);
  EXPECT_STREQ(name.NamePart(), "f.x"); // names stored on Windows still split

  const char *outside = "/tmp/outside.txt";
  EXPECT_FALSE(name.Set(outside, 0x08));
  EXPECT_EQ(name.External(), outside);
  EXPECT_STREQ(name.Text(), outside);
  EXPECT_STREQ(name.Ext(), "txt");
  name.SetExternal(nullptr);
  EXPECT_STREQ(name.Text(), "C:\\old\\f.x");

  EXPECT_FALSE(name.Set(outside, 0x02)); // the text itself, the buffer stays
  EXPECT_EQ(name.External(), outside);
  EXPECT_TRUE(name.Set("/in/buffer", 0x04)); // the buffer becomes the external name
  EXPECT_STREQ(name.External(), "/in/buffer");
  EXPECT_TRUE(name.Set("/a/b*.xdf", 0x06)); // wildcards drop both
  EXPECT_EQ(name.External(), nullptr);
  EXPECT_STREQ(name.Text(), "/a/b*.xdf");
  EXPECT_STREQ(name.Ext(), "xdf");
  name.Set("/a.b/noext", 0);
  EXPECT_STREQ(name.Ext(), "");
}

/*
 * Checks the helpers that take paths apart, judge names and append a default extension, with slash
 * and backslash both accepted as separators. SplitDirectory and SetDefaultExt work on a NewStr of
 * the caller, so their tests look at that buffer or at the returned text. The last test has
 * nothing to do with names: it puts integers together from little-endian bytes.
 */
#include "base/datafile/file_names.h"
#include "base/text/new_str.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// Makes EXPECT_EQ compare contents instead of addresses, and turns a null result into a readable
// mismatch, as a std::string must not be built from null.
std::string Text(const char *text) { return text ? text : "(null)"; }
} // namespace

TEST(FileNames, NameAndExtension) {
  struct Case {
    // The extension is looked for in the name only, the suffix in the whole path: for dir/a.b/c
    // the first is empty and the second is b/c.
    const char *path, *name, *ext, *suffix;
  };
  const Case cases[] = {
      {"/home/u/bild.xdf", "bild.xdf", "xdf", "xdf"},
      {"C:\\a.b\\c", "c", "", "b\\c"},
      {"dir/a.b/c", "c", "", "b/c"},
      {"plain", "plain", "", ""},
      {"x\\y/z.tar.gz", "z.tar.gz", "gz", "gz"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Text(GetFileName(c.path)), c.name) << c.path;
    EXPECT_EQ(Text(GetFileExt(c.path)), c.ext) << c.path;
    EXPECT_EQ(Text(GetDotSuffix(c.path)), c.suffix) << c.path;
  }
  EXPECT_EQ(GetFileName(nullptr), nullptr);
  EXPECT_EQ(GetFileExt(nullptr), nullptr);
}

TEST(FileNames, SplitDirectory) {
  struct Case {
    const char *path;
    bool withSlash;
    const char *dir, *name;
  };
  const Case cases[] = {
      {"C:\\dir\\file.x", true, "C:\\dir\\", "file.x"},
      {"C:\\dir\\file.x", false, "C:\\dir", "file.x"},
      {"/dir/sub/file.x", true, "/dir/sub/", "file.x"},
      {"/dir/sub/file.x", false, "/dir/sub", "file.x"},
      {"file.x", false, "", "file.x"},
      {"file.x", true, "/", "file.x"},
  };
  for (const Case &c : cases) {
    // Starts filled, so that an empty directory in the result proves the buffer was overwritten.
    NewStr dir("unchanged");
    EXPECT_EQ(Text(SplitDirectory(c.path, dir, c.withSlash)), c.name);
    EXPECT_EQ(Text(dir.text), c.dir) << c.path << c.withSlash;
  }
  // A null path returns null and leaves the buffer as it was.
  NewStr dir("unchanged");
  EXPECT_EQ(SplitDirectory(nullptr, dir, true), nullptr);
  EXPECT_STREQ(dir.text, "unchanged");
}

TEST(FileNames, Predicates) {
  EXPECT_TRUE(HasExtension("a/b.XDF", "xdf"));
  EXPECT_FALSE(HasExtension("a/b.xdf", nullptr));
  // The null entry ends the list.
  const char *const list[] = {"qpr", "xdf", nullptr};
  EXPECT_TRUE(HasExtensionIn("b.Qpr", list));
  EXPECT_FALSE(HasExtensionIn("b", list));
  // A device name is LPT or COM with one digit other than 0; a colon and blanks may follow, but no
  // further text.
  EXPECT_TRUE(IsDeviceName("lpt2:  "));
  EXPECT_TRUE(IsDeviceName("Com9"));
  EXPECT_FALSE(IsDeviceName("LPT0"));
  EXPECT_FALSE(IsDeviceName("COM10"));
  EXPECT_FALSE(IsDeviceName("COM1:x"));
  EXPECT_TRUE(IsPipeName("\\\\server\\PIPE\\name"));
  // The server part between the backslashes must not be empty.
  EXPECT_FALSE(IsPipeName("\\\\\\pipe\\name"));
  EXPECT_FALSE(IsPipeName("\\\\server\\pip\\name"));
  EXPECT_TRUE(IsPlainFileName("a.xdf"));
  EXPECT_FALSE(IsPlainFileName("*.xdf"));
  EXPECT_FALSE(IsPlainFileName(""));
}

TEST(FileNames, SetDefaultExt) {
  struct Case {
    const char *text, *ext, *result;
  };
  const Case cases[] = {
      {"bild", ".xdf", "bild.xdf"},
      {"bild.qpr", ".xdf", "bild.qpr"},
      {"bild.", ".xdf", "bild."},
      // Only the name after the last separator counts: dotted folders are common (/home/a.b).
      {"/home/first.last/daten", ".txt", "/home/first.last/daten.txt"},
      {"dir.d/bild", ".xdf", "dir.d/bild.xdf"},
      {"dir.d/bild.qpr", ".xdf", "dir.d/bild.qpr"},
      {"C:\\mess.2024\\bild", ".xdf", "C:\\mess.2024\\bild.xdf"},
      {"a.b\\c.d/bild", ".xdf", "a.b\\c.d/bild.xdf"},
      {"a/b.c\\bild.qpr", ".xdf", "a/b.c\\bild.qpr"},
      {"bild", nullptr, "bild"},
      {"\\\\srv\\pipe\\p", ".xdf", "\\\\srv\\pipe\\p"},
      {"\\\\srv.net\\pipe\\p", ".xdf", "\\\\srv.net\\pipe\\p"},
      {"COM1", ".xdf", "COM1.xdf"}, // device names have no meaning here
  };
  for (const Case &c : cases) {
    NewStr s(c.text);
    EXPECT_EQ(Text(SetDefaultExt(s, c.ext)), c.result) << c.text;
  }
  // An empty name gets no extension; null reports that.
  NewStr empty("");
  EXPECT_EQ(SetDefaultExt(empty, ".xdf"), nullptr);
}

TEST(FileNames, ReadUIntOfSize) {
  const unsigned char bytes[] = {0x01, 0x02, 0x03, 0x84};
  EXPECT_EQ(ReadUIntOfSize(bytes, 1), 0x01u);
  // The first byte is the lowest: 01 02 03 gives 0x030201. Sizes 0 and 5 lie outside the range and
  // give 0.
  EXPECT_EQ(ReadUIntOfSize(bytes, 3), 0x030201u);
  EXPECT_EQ(ReadUIntOfSize(bytes, 4), 0x84030201u);
  EXPECT_EQ(ReadUIntOfSize(bytes, 5), 0u);
  EXPECT_EQ(ReadUIntOfSize(bytes, 0), 0u);
}

#include "stack/calib/crop_file.h"

#include "support/child_limits.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <string>

TEST(CropFile, LineTable) {
  struct Case {
    const char *line;
    bool ok;
    int x, y, mask;
  } cases[] = {
      {"5 7 gb", true, 5, 7, 6},
      {"5 7 xyz", true, 5, 7, 7},
      {"5,7", true, 5, 7, 7},
      {"  5 ,  7 R", true, 5, 7, 1},
      {"-1 12", true, -1, 12, 7},
      {"12 -1 B", true, 12, -1, 4},
      {"5\t7", false, 0, 0, 0},    // a tab is not a separator
      {"57", false, 0, 0, 0},      // one number
      {"5 x 7", false, 0, 0, 0},   // garbage between
      {"70000 7", false, 0, 0, 0}, // beyond what an entry can hold
      {"5 99999999999999999999", false, 0, 0, 0},
      {"-2 7", false, 0, 0, 0},
      {"# 5 7", false, 0, 0, 0},
  };
  for (const Case &c : cases) {
    BadPixelFileData d;
    const bool ok = ParseBadPixelLine(c.line, d);
    EXPECT_EQ(ok, c.ok) << c.line;
    if (ok && c.ok) {
      ASSERT_EQ(d.entries.size(), 1u) << c.line;
      EXPECT_EQ(d.entries[0].x, c.x) << c.line;
      EXPECT_EQ(d.entries[0].y, c.y) << c.line;
      EXPECT_EQ(d.entries[0].mask, c.mask) << c.line;
    } else {
      EXPECT_TRUE(d.entries.empty()) << c.line;
    }
  }
}

TEST(CropFile, KeywordLines) {
  const BadPixelFileData d = ParseBadPixelText("  CROP 1 2 3 4\r\nHeight 3000\r\ncrop 9 9 9\n"
                                               "crop -1 0 0 0\ncrop 70000 0 0 0\nheight -5\n");
  ASSERT_TRUE(d.crop.has_value());
  EXPECT_EQ(*d.crop, (CropRecord{1, 2, 3, 4}));
  EXPECT_EQ(d.height, 3000);
  EXPECT_TRUE(d.entries.empty());
}

TEST(CropFile, OverlongLineEndsTheReading) {
  const std::string text = "1 1\n" + std::string(99, ' ') + "\n2 2\n";
  EXPECT_EQ(ParseBadPixelText(text).entries.size(), 1u);
  // 98 characters and a Windows line end are still a line.
  const std::string ok = "1 1\n" + std::string(95, ' ') + "3 3\r\n2 2\n";
  EXPECT_EQ(ParseBadPixelText(ok).entries.size(), 3u);
}

TEST(CropFile, MissingFileIsNotOpened) {
  EXPECT_FALSE(ReadBadPixelFile("/nonexistent/badpixels.txt").opened);
}

// A FIFO without a writer or a link to a device is never opened: it counts as no file.
TEST(CropFile, WhatIsNoRegularFileIsNotOpened) {
  std::string dir = (std::filesystem::temp_directory_path() / "orv_crop_XXXXXX").string();
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  const std::string fifo = dir + "/rohr.txt", zero = dir + "/null.txt", plain = dir + "/da.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
  std::ofstream(plain, std::ios::binary) << "3 4\n";
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(64u << 20), [&] {
    alarm(5); // ends the child should the open block
    return !ReadBadPixelFile(fifo).opened && !ReadBadPixelFile(zero).opened &&
           ReadBadPixelFile(plain).entries.size() == 1;
  });
  std::filesystem::remove_all(dir);
}

// A long list is read through a small buffer: a file larger than the child's whole address
// space limit is read to its end, without a copy of its text in memory, and lines that straddle
// the buffer's ends are read whole.
TEST(CropFile, LongFileIsReadWithoutHoldingItsText) {
  std::string dir = (std::filesystem::temp_directory_path() / "orv_crop_XXXXXX").string();
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  const std::string name = dir + "/lang.txt";
  constexpr int kLines = 1600000; // of 100 bytes: 160 MB
  auto at = [](int i) { return std::pair<int, int>{i % 30011, i % 29989}; };
  {
    std::ofstream out(name, std::ios::binary);
    std::string block;
    for (int i = 0; i < kLines; ++i) {
      char line[128];
      const auto [x, y] = at(i);
      const int n = std::snprintf(line, sizeof line, "%d %d ", x, y);
      block.append(line, static_cast<size_t>(n)).append(98 - n, 'x').append("\r\n");
      if (block.size() > (1u << 20)) {
        out << block;
        block.clear();
      }
    }
    out << block << "crop 1 2 3 4\n40 50 g"; // the last line without its line end
  }
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(128u << 20), [&] {
    const BadPixelFileData d = ReadBadPixelFile(name);
    if (!d.opened || d.entries.size() != size_t{kLines} + 1 || !d.crop ||
        !(*d.crop == CropRecord{1, 2, 3, 4}))
      return false;
    for (int i = 0; i < kLines; ++i)
      if (std::pair<int, int>{d.entries[i].x, d.entries[i].y} != at(i) || d.entries[i].mask != 7)
        return false;
    return d.entries.back().x == 40 && d.entries.back().mask == 2;
  });
  std::filesystem::remove_all(dir);
}

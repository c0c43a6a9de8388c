#include "exchange/text_scanner_readers.h"

#include "base/array/arry.h"
#include "base/datafile/ascii_file.h"
#include "base/datafile/support/temp_dir.h"
#include "base/datafile/unknown_file.h"
#include "support/child_limits.h"

#include <filesystem>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

namespace {
std::vector<double> Values(const Arry &a) {
  if (!a.Data() || a.Rank() == 0)
    return {};
  std::vector<double> v;
  int64_t step = 0;
  const char *p = a.FirstElementPtr(&step);
  for (uint32_t i = 0; i < a.DimSize(0); ++i)
    v.push_back(*reinterpret_cast<const double *>(p + i * step));
  return v;
}

struct Memory {
  explicit Memory(const std::string &text) { file.OpenMemory(text.data(), text.size()); }
  AsciiFile file;
};
} // namespace

TEST(ArrayGrowth, ReserveRules) {
  Arry a;
  EXPECT_EQ(ArryReserve(a, 0), 1000u);
  EXPECT_EQ(a.Length(), 1000u);
  reinterpret_cast<double *>(a.Data())[0] = 4.5;
  EXPECT_EQ(ArryReserve(a, 3000), 3000u);
  EXPECT_EQ(reinterpret_cast<double *>(a.Data())[0], 4.5);
  EXPECT_EQ(ArryReserve(a, 10), 3000u); // already large enough
  EXPECT_EQ(ArryReserveMore(a, 500), 3500u);
  EXPECT_EQ(reinterpret_cast<double *>(a.Data())[0], 4.5);
  Arry b;
  EXPECT_EQ(ArryReserveMore(b, 7), 7u);
  EXPECT_EQ(ArryReserveKeep(b, 20, 0), 20u);
}

TEST(ArrayGrowth, ResizeDimKeepsTheSharedRange) {
  const uint32_t counts[2] = {2, 3};
  Arry a(ArrDouble, 2, counts);
  double *p = reinterpret_cast<double *>(a.Data());
  for (int i = 0; i < 6; ++i)
    p[i] = i;
  ArryResizeDimKeep(a, 0, 4);
  EXPECT_EQ(a.DimSize(0), 4u);
  const int32_t i12[2] = {1, 2};
  EXPECT_EQ(*reinterpret_cast<double *>(a.ElementPtr(i12, 1)), 5.0);
  ArryResizeDimKeep(a, 1, 2);
  const int32_t i11[2] = {1, 1};
  EXPECT_EQ(*reinterpret_cast<double *>(a.ElementPtr(i11, 1)), 4.0);
  EXPECT_EQ(a.DimSize(1), 2u);
}

TEST(ReadRow, ResultsAndTexts) {
  struct Case {
    std::string text;
    uint32_t n;
    int flags;
    const char *missing;
    int result;
    std::vector<double> values;
    const char *error;
  } cases[] = {
      {"1 2 3\n9", 5, 0, "", 0x01, {1, 2, 3}, nullptr},
      {"1 2 3\n9", 2, 0x02, "", 0x21, {1, 2}, "Zu viele Datenwerte gefunden"},
      {"1 2 3\n9", 2, 0x22, "", 0x21, {1, 2}, nullptr},
      {"1 2 3", 2, 0x0A, "", 0x20, {1, 2}, "Zu viele Datenwerte gefunden"},
      {"1 x 3\n9", 3, 0x04, "n/a", 0x41, {1}, "Zu wenige Datenwerte gefunden"},
      {"1 x 3\n9", 3, 0x44, "n/a", 0x41, {1}, nullptr},
      {"1 x 3\n9", 3, 0, "n/a", 0x01, {1}, nullptr},
      {"1 x 3\n9", 1, 0x04, "n/a", 0x01, {1}, nullptr},
      {"1 2 x\n9", 3, 0, "n/a", 0x01, {1, 2}, nullptr},
      {"\n9", 3, 0, "", 0x81, {}, "Keine Daten gefunden"},
      {"\n9", 3, 0x80, "", 0x81, {}, nullptr},
  };
  for (const Case &c : cases) {
    Memory m(c.text);
    m.file.SetMissingValue(c.missing, -1);
    Arry a;
    const char *error = nullptr;
    EXPECT_EQ(ReadRow(m.file, a, c.n, c.flags, error), c.result) << c.text << " " << c.flags;
    EXPECT_EQ(Values(a), c.values) << c.text;
    if (c.error)
      EXPECT_STREQ(error, c.error) << c.text;
    else
      EXPECT_EQ(error, nullptr) << c.text;
    // The next line is where the next read starts.
    if ((c.result & 0x01) && !m.file.endOfFile) {
      int count;
      double v;
      m.file.ReadValues(1, &v, count);
      EXPECT_EQ(v, 9) << c.text;
    }
  }
}

TEST(ReadRow, FillsShortRowsWithTheMissingValue) {
  Memory m("1 x 3\n");
  m.file.SetMissingValue("n/a", -1);
  Arry a(ArrDouble, 4);
  const char *error;
  EXPECT_EQ(ReadRow(m.file, a, 4, 0x15, error), 0x41);
  EXPECT_EQ(Values(a), (std::vector<double>{1}));
  a.ResetRanges();
  EXPECT_EQ(Values(a), (std::vector<double>{1, -1, -1, -1}));
}

TEST(ReadRow, GrowsBeyondTheFirstRoom) {
  std::string line;
  for (int i = 0; i < 2500; ++i)
    line += std::to_string(i) + " ";
  Memory m(line);
  Arry a;
  const char *error;
  EXPECT_EQ(ReadRow(m.file, a, 10, 0, error), 0x01);
  EXPECT_EQ(error, nullptr);
  ASSERT_EQ(a.Length(), 2500u);
  EXPECT_EQ(Values(a)[2499], 2499);
}

TEST(ReadAll, EveryNumberToTheEnd) {
  std::string text = "1 2\n\n3 x 4\r\n";
  for (int i = 0; i < 3000; ++i)
    text += "5\n";
  Memory m(text);
  Arry a;
  int32_t lines = 0;
  EXPECT_EQ(ReadAll(m.file, a, lines), nullptr);
  ASSERT_EQ(a.Length(), 3004u);
  EXPECT_EQ(lines, 3002);
  EXPECT_EQ(Values(a)[3], 4);

  Memory empty("x y\n\n");
  EXPECT_STREQ(ReadAll(empty.file, a, lines), "Keine Daten gefunden");
  EXPECT_EQ(a.Data(), nullptr);

  Memory stop("1 2\nn/a x 3\n4");
  stop.file.SetMissingValue("n/a", -1);
  EXPECT_EQ(ReadAll(stop.file, a, lines), nullptr);
  EXPECT_EQ(Values(a), (std::vector<double>{1, 2, -1}));
}

// A line that fills the array to its limit is kept in one block of the limit beside at most half
// of it: the last step does not hold a nearly full old block too (a limit just above a doubled
// room showed it; at the real limit that was 8.5 GB for a 4.3 GB array).
TEST(ReadAll, ALongLineUpToTheLimitHoldsOneFullBlock) {
  constexpr uint32_t kLimit = 8200000; // 66 MB of doubles, just above 1000 doubled 13 times
  TempDir dir;
  const std::string name = dir.File("zeile.txt");
  {
    std::string line;
    line.reserve(2 * kLimit + 1);
    for (uint32_t i = 0; i < kLimit; ++i) {
      line += static_cast<char>('0' + i % 10);
      line += ' ';
    }
    line += '\n';
    std::ofstream(name, std::ios::binary) << line;
  }
  // Two full blocks need 131 MB, one and a half 98 MB. Blocks of a megabyte and more are mapped
  // each on its own, so that the address space counts what is held, not what the heap kept.
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(112u << 20), [&] {
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    AsciiFile f;
    Arry a;
    int32_t lines = 0;
    if (f.Open(name.c_str(), false) || ReadAll(f, a, lines, kLimit))
      return false;
    const auto *v = reinterpret_cast<const double *>(a.FirstElementPtr());
    return a.Length() == kLimit && v[kLimit - 1] == (kLimit - 1) % 10;
  });
  // Every reader grows by the same rule: up to the real limit no step holds more than one and a
  // half times the limit.
  uint64_t room = 1000;
  while (room < kMaxReaderElements) {
    const uint64_t next = GrownRoom(room, room + 1, kMaxReaderElements);
    ASSERT_GT(next, room);
    EXPECT_LE(room + next, kMaxReaderElements + kMaxReaderElements / 2 + 1) << room;
    room = next;
  }
}

TEST(UnknownFile, IdentifiesAndHandsTheHandleBack) {
  std::string name = (std::filesystem::temp_directory_path() / "orvunkXXXXXX").string();
  const int fd = mkstemp(name.data());
  ASSERT_GT(fd, 0);
  std::string bytes(128, '\0');
  bytes[0] = '\x14';
  bytes[1] = '\xBB';
  bytes[2] = '\xA6';
  bytes[3] = '\x17';
  bytes[4] = '\x01';
  bytes[7] = '\x50';
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), 128);
  UnknownFile u;
  const UnknownFile &r = u.Identify(fd, name.c_str());
  EXPECT_EQ(r.kind, FK_XDF);
  EXPECT_EQ(r.detail, 0x50000001);
  EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 0); // rewound and still open
  EXPECT_FALSE(u.IsOpen());

  std::string asyst(128, 'a');
  asyst[0] = 1;
  asyst[1] = 0;
  asyst[6] = 2;
  asyst[7] = 0;
  asyst[8] = asyst[9] = asyst[10] = asyst[11] = '\xA6';
  ASSERT_EQ(pwrite(fd, asyst.data(), asyst.size(), 0), 128);
  u.Identify(fd, name.c_str());
  EXPECT_EQ(u.kind, FK_ASYST);
  EXPECT_EQ(u.word0, 1);
  EXPECT_EQ(u.word6, 2);
  ASSERT_EQ(ftruncate(fd, 0), 0);
  ASSERT_EQ(pwrite(fd, "\xBE\xDA", 2, 0), 2);
  u.Identify(fd, name.c_str());
  EXPECT_EQ(u.kind, FK_MAGIC_DABE);
  EXPECT_EQ(u.detail, 0xDABE);
  close(fd);
  unlink(name.c_str());

  u.Identify(-1, "x.txt");
  EXPECT_EQ(u.kind, 0);
  EXPECT_STREQ(u.attachError, "Pfad/Datei nicht gefunden");
}

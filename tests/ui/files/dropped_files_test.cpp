#include "ui/files/dropped_files.h"

#include "base/datafile/data_file.h"
#include "base/datafile/support/temp_dir.h"
#include "base/datafile/xdf_file.h"
#include "support/child_limits.h"

#include <filesystem>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Sees the room of the list.
class RoomProbe : public DroppedFiles {
public:
  size_t Room() { return Items().capacity(); }
};

// Writes a file-list record of `count` entries that each hold only a one-byte length of 0
// (no header, no name).
bool WriteTinyEntries(const std::string &name, uint32_t count) {
  std::vector<unsigned char> record(kFileListHeaderSize + count, 0);
  record[0] = kFileListHeaderSize;
  record[2] = 1; // one-byte lengths
  for (int k = 0; k < 4; ++k)
    record[8 + k] = static_cast<unsigned char>(count >> (8 * k));
  XtdDataFile f;
  uint32_t entry = 0;
  if (f.Create(name.c_str(), 0, "") || f.NewEntry(entry, 0) ||
      f.WriteMsg(record.data(), record.size()))
    return false;
  f.SetEntryType(entry, 38);
  f.AddDataSize(record.size());
  return f.Close(true) == nullptr;
}

} // namespace

TEST(DroppedFiles, AppendingOneAtATimeGrowsTheRoomGeometrically) {
  RoomProbe list;
  int growths = 0;
  size_t room = list.Room();
  for (uint32_t k = 0; k < 100000; ++k) {
    ASSERT_EQ(list.SetName(list.Count(), ("/bilder/f" + std::to_string(k) + ".fit").c_str()),
              int(std::to_string(k).size()) + 14);
    if (list.Room() != room) {
      ++growths;
      room = list.Room();
    }
  }
  // Room for exactly one more name each time would reallocate the list 100000 times.
  EXPECT_LE(growths, 20);
  ASSERT_EQ(list.Count(), 100000u);
  EXPECT_STREQ(list.Name(0), "/bilder/f0.fit");
  EXPECT_STREQ(list.Name(99999), "/bilder/f99999.fit");
}

TEST(DroppedFiles, RecordOfTinyEntriesIsRefused) {
  // A million entries of one byte each once became a million items (60 MB, 340 MB with the
  // image list's headers); the entries must pay for what they take in memory.
  for (uint32_t header : {0u, 280u}) {
    SCOPED_TRACE(header);
    EXPECT_IN_LIMITED_CHILD(testlimits::Memory(64u << 20), [header] {
      std::string name = (std::filesystem::temp_directory_path() / "orv_filelist_XXXXXX").string();
      const int fd = mkstemp(name.data());
      if (fd < 0)
        return false;
      close(fd);
      std::remove(name.c_str());
      const bool written = WriteTinyEntries(name, 4u << 20);
      XtdDataFile f;
      const bool opened = written && f.Open(name.c_str(), false) == nullptr;
      std::remove(name.c_str());
      DroppedFiles list(header);
      unsigned char head[kFileListHeaderSize];
      const char *text = opened ? list.ReadXdf(f, head, 38, 0, nullptr) : nullptr;
      return text && std::string(text) == DataFile::ErrorText(DFE_BAD_OBJECT_SIZE) &&
             list.Count() < 1000;
    });
  }
}

TEST(DroppedFiles, RealRecordsStayWithinTheBudget) {
  // Short names, and names read into a list with larger entry headers (an older record).
  TempDir dir;
  const std::string name = dir.File("list.xdf");
  struct Case {
    uint32_t written, read;
    const char *prefix;
  } cases[] = {{0, 0, ""}, {0, 280, "/home/astro/m31/"}, {200, 280, ""}, {280, 280, ""}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.written) + " -> " + std::to_string(c.read));
    DroppedFiles out(c.written);
    for (int k = 0; k < 5000; ++k)
      out.SetName(out.Count(), (c.prefix + std::to_string(k)).c_str());
    {
      XtdDataFile f;
      std::remove(name.c_str());
      ASSERT_EQ(f.Create(name.c_str(), 0, ""), nullptr);
      unsigned char head[kFileListHeaderSize];
      out.InitHeader(head);
      ASSERT_EQ(out.WriteXdf(f, head, 38, 0), nullptr);
    }
    XtdDataFile f;
    ASSERT_EQ(f.Open(name.c_str(), false), nullptr);
    DroppedFiles in(c.read);
    unsigned char head[kFileListHeaderSize];
    ASSERT_EQ(in.ReadXdf(f, head, 38, 0, nullptr), nullptr);
    ASSERT_EQ(in.Count(), 5000u);
    EXPECT_EQ(std::string(in.Name(4999)), c.prefix + std::string("4999"));
  }
}

TEST(DroppedFiles, RecordsLargerThanMemoryOrNamesEndInAMessage) {
  TempDir dir;
  const std::string name = dir.File("huge.xdf");
  auto write = [&](uint32_t count, size_t nameLength) {
    DroppedFiles out;
    for (uint32_t k = 0; k < count; ++k)
      out.SetName(k, (std::to_string(k) + std::string(nameLength, 'n')).c_str());
    std::remove(name.c_str());
    XtdDataFile f;
    unsigned char head[kFileListHeaderSize];
    out.InitHeader(head);
    return f.Create(name.c_str(), 0, "") == nullptr && out.WriteXdf(f, head, 38, 0) == nullptr &&
           f.Close(true) == nullptr;
  };
  auto read = [&](std::string &text) {
    XtdDataFile f;
    if (f.Open(name.c_str(), false))
      return false;
    DroppedFiles in;
    unsigned char head[kFileListHeaderSize];
    const char *result = in.ReadXdf(f, head, 38, 0, nullptr);
    text = result ? result : "";
    return true;
  };
  // A name no path reaches.
  ASSERT_TRUE(write(1, 40000));
  std::string text;
  ASSERT_TRUE(read(text));
  EXPECT_EQ(text, "Maximale Stringlänge überschritten");
#ifndef ORV_TEST_UNDER_ASAN
  // Real names, more of them than the memory holds: a message, nothing thrown.
  ASSERT_TRUE(write(3000, 16000));
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(24u << 20), [&] {
    std::string message;
    return read(message) && message == DataFile::ErrorText(DFE_BAD_OBJECT_SIZE);
  });
#endif
}

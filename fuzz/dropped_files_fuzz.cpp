// The file-list record on hostile input: the input after the first byte is the data of a
// record entry in a container. The first byte chooses the reader's entry header size (none,
// as the plain list, or a per-file header that an UpgradeHeader fills whole), whether the list
// already holds entries, and whether another entry follows the record. What was read is saved
// and read back, which must give the same names and headers. Any crash, hang, runaway
// allocation or broken round trip is a finding.

#include "base/datafile/xdf_entry_type.h"
#include "base/datafile/xdf_file.h"
#include "ui/files/dropped_files.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string TempName(const char *tag) {
  char pattern[64];
  std::snprintf(pattern, sizeof pattern, "/tmp/dropped_files_fuzz_%s_XXXXXX", tag);
  const int fd = mkstemp(pattern);
  if (fd >= 0)
    close(fd);
  return pattern;
}

// An entry whose header is kept as its bytes.
class RawItem : public FileListItem {
public:
  explicit RawItem(uint32_t size) : header(size) {}
  std::unique_ptr<FileListItem> Clone() const override { return std::make_unique<RawItem>(*this); }
  void StoreHeader(unsigned char *bytes) const override {
    if (!header.empty())
      std::memcpy(bytes, header.data(), header.size());
  }
  void LoadHeader(const unsigned char *bytes) override {
    header.assign(bytes, bytes + header.size());
  }
  std::vector<unsigned char> header;
};

// Fills every added byte, so a buffer shorter than the header shows.
class RawList : public DroppedFiles {
public:
  explicit RawList(uint32_t headerSize) : DroppedFiles(headerSize) {}
  bool UpgradeHeader(unsigned char *bytes, uint32_t added) override {
    if (added & 1)
      return false;
    std::memset(bytes + HeaderSize() - added, 0xA5, added);
    return true;
  }

protected:
  std::unique_ptr<FileListItem> NewItem() const override {
    return std::make_unique<RawItem>(HeaderSize());
  }
};

constexpr uint32_t kHeaderSizes[4] = {0, 4, 17, 280};

void RoundTrip(const RawList &list) {
  static const std::string name = TempName("again");
  {
    XtdDataFile f;
    unsigned char header[kFileListHeaderSize];
    list.InitHeader(header);
    std::remove(name.c_str()); // Create refuses an existing file
    if (f.Create(name.c_str(), 0, "F") || list.WriteXdf(f, header, XDF_IMAGE_FILE_LIST, 0) ||
        f.Close(true))
      return;
  }
  XtdDataFile f;
  if (f.Open(name.c_str(), false))
    abort();
  RawList back(list.HeaderSize());
  unsigned char header[kFileListHeaderSize];
  if (back.ReadXdf(f, header, XDF_IMAGE_FILE_LIST, 0, nullptr) || back.Count() != list.Count())
    abort();
  for (uint32_t i = 0; i < list.Count(); ++i) {
    const auto *a = static_cast<const RawItem *>(list.Item(i));
    const auto *b = static_cast<const RawItem *>(back.Item(i));
    if (a->name != b->name || a->header != b->header)
      abort();
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0)
    return 0;
  const uint8_t options = data[0];
  ++data;
  --size;
  static const std::string name = TempName("record");
  {
    XtdDataFile f;
    std::remove(name.c_str());
    if (f.Create(name.c_str(), 0, "F"))
      return 0;
    uint32_t entry = 0;
    if (f.NewEntry(entry, 7) || (size && f.WriteMsg(data, size)))
      return 0;
    f.SetEntryType(entry, XDF_IMAGE_FILE_LIST);
    f.AddDataSize(size);
    const unsigned char blob[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    if ((options & 8) && f.WriteBlob(XDF_INT32, blob, sizeof blob, 0))
      return 0;
    if (f.Close(true))
      return 0;
  }
  XtdDataFile f;
  if (f.Open(name.c_str(), false))
    return 0;
  RawList list(kHeaderSizes[options & 3]);
  if (options & 4) {
    list.SetName(1, "/schon/da.png"); // entry 0 stays unnamed
    if (auto *item = static_cast<RawItem *>(list.Item(1)); !item->header.empty())
      item->header[0] = 1;
  }
  unsigned char header[kFileListHeaderSize];
  uint16_t aux = 0;
  list.ReadXdf(f, header, XDF_IMAGE_FILE_LIST, 0, &aux);
  RoundTrip(list);
  RawList copy(list.HeaderSize());
  copy = list;
  if (copy.Count())
    copy.InsertCopies(0, *copy.Item(copy.Count() - 1), 2);
  copy.Remove(0);
  return 0;
}

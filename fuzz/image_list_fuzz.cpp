// The image-list readers on hostile input. The first byte chooses the reader: even, the text
// file (the rest is the text); odd, the storage record (the rest is the record's data inside a
// container, followed by a small entry when bit 1 is set). What was read is then walked,
// reordered, saved and read back, which must give the same entries. Any crash, hang, runaway
// allocation or broken round trip is a finding.

#include "base/datafile/xdf_entry_type.h"
#include "base/datafile/xdf_file.h"
#include "base/text/text_scanner.h"
#include "stack/imagelist/image_list.h"
#include "stack/imagelist/image_list_marking.h"
#include "stack/imagelist/image_list_text.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string TempName(const char *tag) {
  char pattern[64];
  std::snprintf(pattern, sizeof pattern, "/tmp/image_list_fuzz_%s_XXXXXX", tag);
  const int fd = mkstemp(pattern);
  if (fd >= 0)
    close(fd);
  return pattern;
}

void Walk(ImageList &list) {
  for (int p = 0; p < list.Size() + 2; ++p) {
    int limit = 0;
    list.NextStackEntry(p, limit, p & 1);
    list.AlignCandidate(p, 0x84);
  }
  list.CountSelected(true);
  list.MasterOrigin();
  list.ApplyOrder();
  list.MarkByCriteria(MarkRotationBelow, 10, true);
  if (list.Size() > 1)
    list.MoveInOrder(0, list.Size() - 1);
}

void RoundTrip(const ImageList &list) {
  static const std::string name = TempName("again");
  {
    XtdDataFile f;
    std::remove(name.c_str()); // Create refuses an existing file
    if (f.Create(name.c_str(), 0, "F") || list.Save(f, 0) || f.Close(true))
      return;
  }
  XtdDataFile f;
  if (f.Open(name.c_str(), false))
    abort();
  ImageList back;
  if (back.Load(f, 0, nullptr) || back.Size() != list.Size())
    abort();
  for (int i = 0; i < list.Size(); ++i)
    if (back.Entry(i)->name != list.Entry(i)->name)
      abort();
}

void ReadText(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  TextScanner scanner(text.c_str());
  ImageListTextHeader header;
  ImageList list;
  std::string comment;
  ReadImageListText(scanner, header, list, comment);
  Walk(list);
  RoundTrip(list);
}

void ReadRecord(const uint8_t *data, size_t size, bool trailer) {
  static const std::string name = TempName("record");
  {
    XtdDataFile f;
    std::remove(name.c_str());
    if (f.Create(name.c_str(), 0, "F"))
      return;
    uint32_t entry = 0;
    if (f.NewEntry(entry, 0) || (size && f.WriteMsg(data, size)))
      return;
    f.SetEntryType(entry, XDF_IMAGE_FILE_LIST);
    f.AddDataSize(size);
    const unsigned char blob[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    if (trailer && f.WriteBlob(XDF_INT32, blob, sizeof blob, 0))
      return;
    if (f.Close(true))
      return;
  }
  XtdDataFile f;
  if (f.Open(name.c_str(), false))
    return;
  ImageList list;
  uint16_t version = 0;
  list.Load(f, 0, &version);
  ImageList more; // loading into a filled list appends
  more.AppendEntry("/a.png");
  more.AppendEntry("/b.png");
  more.Load(f, 0, nullptr);
  Walk(list);
  RoundTrip(list);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0)
    return 0;
  if (data[0] & 1)
    ReadRecord(data + 1, size - 1, data[0] & 2);
  else
    ReadText(data + 1, size - 1);
  return 0;
}

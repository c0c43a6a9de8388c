// The container's header and directory.

#include "base/datafile/xdf_file.h"

#include "base/datafile/le_bytes.h"
#include "base/text/text_routines.h"

#include <algorithm>
#include <cstring>

namespace {
// Two bytes each for type and aux, then four for the offset of the body.
constexpr uint32_t kEntrySize = 8;
constexpr uint32_t kMaxGrowth = 256;
} // namespace

int XdfVersion(uint32_t magic) { return magic == kXdfMagic1 ? 1 : magic == kXdfMagic2 ? 2 : 0; }

void CopyText80(char *dst, const char *text) {
  if (dst)
    StrCopyN(dst, text ? text : "", kXdfTitleRoom);
}

xdfile::xdfile() : block(kXdfHeaderSize, 0) {}

xdfile::~xdfile() {
  Close(written);
  share.Clear();
}

// ---- opening and closing ----------------------------------------------------

void xdfile::InitHeader(uint32_t stamp, const char *title) {
  block.assign(kXdfHeaderSize, 0);
  unsigned char *h = block.data();
  PutU32(h, kXdfMagic2);
  PutU32(h + 4, stamp);
  PutU32(h + 8, kEntrySize);
  PutU32(h + 12, kXdfHeaderSize);
  // The end of data starts right behind the header, which is where the first entry body goes.
  PutU32(h + 16, kXdfHeaderSize);
  char title80[kXdfTitleRoom] = {};
  CopyText80(title80, title);
  std::memcpy(h + 40, title80, kXdfTitleRoom);
  // last is the index of the last slot, used or not, and not a count.
  last = kXdfHeaderEntries - 1;
  current = 0;
  firstFree = 0;
}

const char *xdfile::Create(const char *name, uint32_t stamp, const char *title) {
  share.Clear();
  if (const char *text = DataFile::Create(name, CreateNew))
    return text;
  InitHeader(stamp, title);
  share.SetMode(true);
  return nullptr;
}

const char *xdfile::Open(const char *name, bool update) {
  share.Clear();
  if (const char *text = DataFile::Open(name, update))
    return text;
  // A file with an unusable header does not stay open.
  if (const char *text = ReadHeader()) {
    Close(false);
    return text;
  }
  share.SetMode(update);
  return nullptr;
}

// If the header can't be used, the descriptor goes back to the caller, set to the start of the
// file.
const char *xdfile::Attach(int fd, bool update) {
  share.Clear();
  if (const char *text = DataFile::Attach(fd))
    return text;
  if (const char *text = ReadHeader()) {
    Seek(0);
    handle = 0; // given back unclosed
    return text;
  }
  share.SetMode(update);
  return nullptr;
}

// Loads the fixed header and joins all continuation blocks to it in memory, so that the directory
// can be indexed without gaps. The link entries remain in it at their places.
const char *xdfile::ReadHeader() {
  block.assign(kXdfHeaderSize, 0);
  last = kXdfHeaderEntries - 1;
  current = 0;
  firstFree = 0;
  if (Seek(0) < 0)
    return ErrorText(DFE_UNEXPECTED_EOF);
  if (DataFileError code = ReadCode(block.data(), kXdfHeaderSize)) {
    block.assign(kXdfHeaderSize, 0);
    return ErrorText(code);
  }
  unsigned char *h = block.data();
  const int version = XdfVersion(GetU32(h));
  if (GetU32(h + 12) > kXdfHeaderSize || version == 0)
    return ErrorText(DFE_UNKNOWN_FORMAT);
  firstFree = FindFreeEntry(0);
  if (firstFree > last)
    firstFree = last + 1;
  // The older version is converted in memory only: bytes 20 to 39 and the entries from the first
  // free one on are cleared, and the new magic is set. The file changes when WriteHeader runs.
  if (version == 1) {
    std::memset(h + 20, 0, 20);
    for (uint32_t i = firstFree; i <= last; ++i)
      std::memset(EntryPtr(i), 0, kEntrySize);
    PutU32(h, kXdfMagic2);
  } else if (Entry(last).type == XDF_DIR_EXTENSION) {
    // Count the continuation entries first. Every block must lie inside the file, so their
    // sum can never exceed the file's entries: that bound also ends a looping chain.
    const int64_t length = Length();
    const uint64_t limit = length > 0 ? static_cast<uint64_t>(length) / kEntrySize : 0;
    uint64_t total = 0;
    XdfEntry link = Entry(last);
    while (link.type == XDF_DIR_EXTENSION) {
      // The last entry of a block may link to the next one. For offset 10000 and aux 200 the block
      // ends at 11600, and the entry read is the one at 11592.
      const uint64_t end = uint64_t{link.offset} + uint64_t{kEntrySize} * link.aux;
      if (link.aux == 0)
        return ErrorText(DFE_HEADER_OVERFLOW);
      if (length < 0 || end > static_cast<uint64_t>(length))
        return ErrorText(DFE_UNEXPECTED_EOF);
      total += link.aux;
      if (total > limit)
        return ErrorText(DFE_HEADER_OVERFLOW);
      unsigned char raw[kEntrySize];
      if (Seek(static_cast<int64_t>(end - kEntrySize)) < 0)
        return ErrorText(DFE_UNEXPECTED_EOF);
      if (DataFileError code = ReadCode(raw, kEntrySize))
        return ErrorText(code);
      link = {GetU16(raw), GetU16(raw + 2), GetU32(raw + 4)};
    }
    try {
      // One resize for all blocks, so the second pass can read straight into the entries behind
      // last.
      block.resize(block.size() + total * kEntrySize, 0);
    } catch (...) {
      return ErrorText(DFE_HEADER_OVERFLOW);
    }
    uint64_t sum = 0;
    while (Entry(last).type == XDF_DIR_EXTENSION) {
      const XdfEntry entry = Entry(last);
      sum += entry.aux;
      // Keeps the second pass inside the resized block, even if it meets other links than the
      // first.
      if (sum > total)
        break;
      if (Seek(entry.offset) < 0)
        return ErrorText(DFE_UNEXPECTED_EOF);
      if (DataFileError code = ReadCode(EntryPtr(last + 1), uint64_t{entry.aux} * kEntrySize))
        return ErrorText(code);
      last += entry.aux;
    }
    firstFree = FindFreeEntry(firstFree);
  }
  current = 0;
  return nullptr;
}

// The directory is contiguous in memory but scattered in the file: the fixed header goes to the
// start and each continuation block to the offset in its link. A link with aux 256 at index i
// covers the entries i + 1 to i + 256, and the last of these may be the next link.
DataFileError xdfile::WriteHeader() {
  if (Seek(0) < 0)
    return 9;
  DataFileError code = WriteCode(block.data(), kXdfHeaderSize);
  uint32_t index = kXdfHeaderEntries - 1;
  while (code == 0 && index <= last && EntryType(index) == XDF_DIR_EXTENSION) {
    const XdfEntry link = Entry(index);
    if (uint64_t{index} + link.aux > last)
      break;
    if (Seek(link.offset) < 0)
      return 9;
    code = WriteCode(EntryPtr(index + 1), uint64_t{link.aux} * kEntrySize);
    index += link.aux;
  }
  return code;
}

uint64_t xdfile::WriteRaw(const void *data, uint64_t n) { return WriteCode(data, n) == 0 ? n : 0; }

// ---- header fields ----------------------------------------------------------

uint32_t xdfile::ContentStamp() const { return GetU32(block.data() + 4); }
void xdfile::SetContentStamp(uint32_t stamp) { PutU32(block.data() + 4, stamp); }
const char *xdfile::GetTitle() const { return reinterpret_cast<const char *>(block.data() + 40); }
uint32_t xdfile::EndOfData() const { return GetU32(block.data() + 16); }
// The sum is cut to 32 bits; Fits tells beforehand whether n bytes still have room.
void xdfile::AddDataSize(uint64_t n) {
  PutU32(block.data() + 16, static_cast<uint32_t>(EndOfData() + n));
}

bool xdfile::Fits(uint64_t n) const { return uint64_t{EndOfData()} + n <= UINT32_MAX; }

// ---- directory --------------------------------------------------------------

unsigned char *xdfile::EntryPtr(uint32_t index) {
  return block.data() + kXdfDirectoryOffset + uint64_t{kEntrySize} * index;
}
const unsigned char *xdfile::EntryPtr(uint32_t index) const {
  return block.data() + kXdfDirectoryOffset + uint64_t{kEntrySize} * index;
}

XdfEntry xdfile::Entry(uint32_t index) const {
  // An index behind the directory reads as a free entry, which ends scans that stop at XDF_FREE.
  if (index > last)
    return {0, 0, 0};
  const unsigned char *p = EntryPtr(index);
  return {GetU16(p), GetU16(p + 2), GetU32(p + 4)};
}

void xdfile::SetEntryType(uint32_t index, uint16_t type) {
  if (index <= last)
    PutU16(EntryPtr(index), type);
}

uint16_t xdfile::EntryType(uint32_t index) const { return Entry(index).type; }

void xdfile::SkipLinks() {
  while (current <= last && EntryType(current) == XDF_DIR_EXTENSION)
    ++current;
}

// Returns a directory index or -1. A negative n tests the current entry and may move current past
// links; otherwise n is the ordinal among the entries of that type, from 0, and the scan ends at
// the first free entry.
int32_t xdfile::FindEntry(int32_t n, uint16_t type) {
  if (n < 0) {
    SkipLinks();
    return current <= last && EntryType(current) == type ? static_cast<int32_t>(current) : -1;
  }
  int32_t seen = 0;
  for (uint32_t i = 0; i <= last; ++i) {
    const uint16_t t = EntryType(i);
    if (t == XDF_FREE)
      break;
    if (t == type && seen++ == n)
      return static_cast<int32_t>(i);
  }
  return -1;
}

// Unlike FindEntry this goes on past free entries.
int32_t xdfile::FindEntryFrom(uint16_t type, uint32_t index) const {
  for (uint32_t i = index; i <= last; ++i)
    if (EntryType(i) == type)
      return static_cast<int32_t>(i);
  return -1;
}

uint32_t xdfile::FindFreeEntry(uint32_t index) const {
  for (uint32_t i = index; i <= last; ++i)
    if (EntryType(i) == XDF_FREE)
      return i;
  return last + 1;
}

uint16_t xdfile::GetEntryAux(int32_t n, uint16_t type) {
  const int32_t index = FindEntry(n, type);
  return index < 0 ? 0xFFFF : Entry(static_cast<uint32_t>(index)).aux;
}

uint32_t xdfile::CountEntries(uint16_t type) const {
  uint32_t count = 0;
  for (uint32_t i = 0; i <= last; ++i) {
    const uint16_t t = EntryType(i);
    // For XDF_FREE the meaning is reversed: the used entries are counted.
    if (type == XDF_FREE ? t != XDF_FREE : t == type)
      ++count;
  }
  return count;
}

// An aux of 0 counts the data sets of any aux.
uint32_t xdfile::CountDataSets(uint16_t aux) const {
  uint32_t count = 0;
  for (uint32_t i = 0; i <= last; ++i) {
    const XdfEntry e = Entry(i);
    if (e.type == XDF_FREE)
      break;
    if (e.type == XDF_DATASET && (aux == 0 || e.aux == aux))
      ++count;
  }
  return count;
}

// The reverse of FindEntry: in a directory of array, data set, array, index 2 gives ordinal 1. A
// negative index means the current entry, and XDF_FREE as type accepts any used one.
int32_t xdfile::EntryOrdinal(int32_t index, uint16_t type) const {
  const uint32_t i = index < 0 ? current : static_cast<uint32_t>(index);
  if (i > last)
    return -1;
  const uint16_t own = EntryType(i);
  if (own == XDF_FREE || (type != XDF_FREE && type != own))
    return -1;
  int32_t count = 0;
  for (uint32_t k = 0; k < i; ++k)
    if (EntryType(k) == own)
      ++count;
  return count;
}

// current may end up at last + 1, which SeekEntry reports as the end of the file.
void xdfile::NextEntry() {
  if (current <= last)
    ++current;
  SkipLinks();
}

// ---- positioning --------------------------------------------------------------

const char *xdfile::SeekEntry(int32_t n, uint16_t type) {
  uint32_t index;
  if (n < 0) {
    // XDF_FREE as type accepts whatever entry is current, links included.
    if (type != XDF_FREE)
      SkipLinks();
    if (current > last || EntryType(current) == XDF_FREE)
      return ErrorText(DFE_UNEXPECTED_EOF);
    if (type != XDF_FREE && EntryType(current) != type)
      return ErrorText(DFE_UNKNOWN_OBJECT);
    index = current;
  } else {
    if (!IsOpen())
      return ErrorText(DFE_NOT_OPEN_READ);
    const int32_t found = FindEntry(n, type);
    if (found < 0)
      return ErrorText(DFE_UNKNOWN_OBJECT);
    index = static_cast<uint32_t>(found);
  }
  // Changed only once the entry is found, so a failed search by ordinal leaves current alone.
  current = index;
  if (Seek(Entry(index).offset) < 0)
    return ErrorText(DFE_UNEXPECTED_EOF);
  return nullptr;
}

// Gives 0 if the position is at or behind the end or can't be determined. Readers use it to check
// stored sizes before allocating.
uint64_t xdfile::Remaining() {
  const int64_t length = Length();
  const int64_t pos = Skip(0);
  return length > pos && pos >= 0 ? static_cast<uint64_t>(length - pos) : 0;
}

// ---- writing ------------------------------------------------------------------

const char *xdfile::Fail(DataFileError code) {
  // A failed write closes the file, so later writes stop at the IsOpen check in NewEntry.
  Close(false);
  return ErrorText(code);
}

// Null means success and passes through without closing.
const char *xdfile::FailText(const char *text) {
  if (text)
    Close(false);
  return text;
}

// Reserves a slot with its aux and offset and moves the file to the end of data. The caller then
// writes the body, sets the type and adds the body's size, without which the next entry would get
// the same offset.
const char *xdfile::NewEntry(uint32_t &entry, uint16_t aux) {
  if (!IsOpen())
    return ErrorText(DFE_NOT_OPEN_WRITE);
  if (firstFree >= last) {
    if (firstFree == last && EntryType(last) == XDF_FREE) {
      // Adds twice the present number of entries, up to kMaxGrowth: last = 99 gives 200 new ones,
      // last = 127 gives 256.
      uint32_t grow = std::min(2 * last + 2, kMaxGrowth);
      // The block stays below 4 GB.
      const uint64_t room = (uint64_t{UINT32_MAX} - block.size()) / kEntrySize;
      grow = static_cast<uint32_t>(std::min<uint64_t>(grow, room));
      if (grow == 0 || !Fits(uint64_t{kEntrySize} * grow))
        return ErrorText(DFE_HEADER_OVERFLOW);
      try {
        block.resize(block.size() + uint64_t{kEntrySize} * grow, 0);
      } catch (...) {
        return ErrorText(DFE_HEADER_OVERFLOW);
      }
      // Fetched after the resize, which may have moved the block. The last free slot becomes the
      // link, so the new object goes into the first added slot.
      unsigned char *link = EntryPtr(last);
      PutU16(link, XDF_DIR_EXTENSION);
      PutU16(link + 2, grow);
      // The link needs the end of data from before AddDataSize reserves the space there. The
      // entries themselves reach the file in WriteHeader.
      PutU32(link + 4, EndOfData());
      AddDataSize(uint64_t{kEntrySize} * grow);
      firstFree = last + 1;
      last += grow;
    } else {
      return InternalFileErrorText(1);
    }
  }
  unsigned char *p = EntryPtr(firstFree);
  PutU16(p + 2, aux);
  PutU32(p + 4, EndOfData());
  entry = firstFree;
  // Moves on at once, because the slot taken keeps the type XDF_FREE until its body is written.
  firstFree = FindFreeEntry(firstFree + 1);
  written = true;
  if (Seek(Entry(entry).offset) < 0)
    return ErrorText(9);
  return nullptr;
}

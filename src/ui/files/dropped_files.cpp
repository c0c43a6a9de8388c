#include "ui/files/dropped_files.h"

#include "base/datafile/le_bytes.h"
#include "base/datafile/xdf_file.h"
#include "base/text/new_str.h"
#include "base/text/text_encoding.h"
#include "platform/drop.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

const char *const kWrongObjectTypeText =
    "Falscher Objekttyp (aus neuerer Programm-Version oder beschädigter Datei)!";

DroppedFiles::DroppedFiles(const DroppedFiles &other) : headerSize_(other.headerSize_) {
  *this = other;
}

DroppedFiles &DroppedFiles::operator=(const DroppedFiles &other) {
  if (this == &other)
    return *this;
  std::vector<std::unique_ptr<FileListItem>> copy;
  copy.reserve(other.items_.size());
  for (const auto &item : other.items_)
    copy.push_back(item->Clone());
  items_ = std::move(copy);
  return *this;
}

int DroppedFiles::EntryAdded(uint32_t) { return 0; }

bool DroppedFiles::UpgradeHeader(unsigned char *, uint32_t) { return false; }

uint32_t DroppedFiles::Grow(uint32_t n) {
  const uint32_t first = Count();
  // Names are often appended one at a time: the room grows geometrically, so that appending
  // stays linear in the number of names.
  const size_t wanted = items_.size() + n;
  if (wanted > items_.capacity())
    items_.reserve(std::max(wanted, 2 * items_.capacity()));
  for (uint32_t k = 0; k < n; ++k)
    items_.push_back(NewItem());
  return first;
}

int DroppedFiles::SetName(uint32_t index, const char *name) {
  if (index >= Count())
    Grow(index + 1 - Count());
  items_[index]->name = name ? name : "";
  return static_cast<int>(items_[index]->name.size() + 1);
}

uint32_t DroppedFiles::AddNames(const std::vector<std::string> &names) {
  const uint32_t first = Grow(static_cast<uint32_t>(names.size()));
  uint32_t next = first;
  for (const std::string &name : names) {
    SetName(next, name.c_str());
    next += 1 + static_cast<uint32_t>(std::max(0, EntryAdded(next)));
  }
  return next - first;
}

uint32_t DroppedFiles::AddPacked(const char *buffer, uint32_t n) {
  const uint32_t first = Grow(n);
  uint32_t next = first;
  const char *name = buffer;
  for (uint32_t k = 0; k < n && name; ++k) {
    SetName(next, name);
    name += std::strlen(name) + 1;
    next += 1 + static_cast<uint32_t>(std::max(0, EntryAdded(next)));
  }
  return next - first;
}

uint32_t DroppedFiles::Set(const char *buffer, uint32_t n) {
  Clear();
  return AddPacked(buffer, n);
}

namespace {

// Names in a row, each with its zero, up to the first empty one.
uint32_t CountPacked(const char *buffer) {
  uint32_t n = 0;
  if (buffer)
    for (const char *p = buffer; *p; p += std::strlen(p) + 1)
      ++n;
  return n;
}

} // namespace

uint32_t DroppedFiles::SetPacked(const char *buffer) {
  Clear();
  return AddPacked(buffer, CountPacked(buffer));
}

uint32_t DroppedFiles::AddFromMultiSel(const char *buffer, int32_t offset) {
  if (!buffer || offset < 1)
    return 0;
  const char *names = buffer + offset;
  const uint32_t n = CountPacked(names);
  const uint32_t first = Grow(n);
  // The folder as the dialog left it (before the zero or the separator that precedes the
  // first name); a single path already carries its separator there.
  const std::string folder(buffer, strnlen(buffer, static_cast<std::size_t>(offset - 1)));
  std::string path;
  uint32_t next = first;
  for (const char *name = names; *name; name += std::strlen(name) + 1) {
    path.assign(folder).append(1, '/').append(name);
    SetName(next, path.c_str());
    next += 1 + static_cast<uint32_t>(std::max(0, EntryAdded(next)));
  }
  return next - first;
}

uint32_t DroppedFiles::SetFromMultiSel(const char *buffer, int32_t offset) {
  Clear();
  return AddFromMultiSel(buffer, offset);
}

uint32_t DroppedFiles::Remove(uint32_t index) {
  if (index < Count())
    items_.erase(items_.begin() + index);
  return Count();
}

int DroppedFiles::SetDirectory(uint32_t index, const char *directory, int n) {
  if (index >= Count())
    return -1;
  std::string &name = items_[index]->name;
  const std::size_t cut = name.find_last_of("/\\");
  const std::size_t oldFolder = cut == std::string::npos ? 0 : cut + 1;
  std::string rest = n > 0 && static_cast<std::size_t>(n) < oldFolder
                         ? name.substr(static_cast<std::size_t>(n))
                         : name.substr(oldFolder);
  std::string folder = directory ? directory : "";
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
    folder += '/';
  name = folder + rest;
  return static_cast<int>(folder.size());
}

void DroppedFiles::SetRaw(uint32_t index, const FileListItem &source) {
  if (index >= Count())
    Grow(index + 1 - Count());
  items_[index] = source.Clone();
}

void DroppedFiles::InsertCopies(uint32_t index, const FileListItem &source, uint32_t n) {
  const auto at = items_.begin() + std::min<std::size_t>(index + 1u, items_.size());
  std::vector<std::unique_ptr<FileListItem>> copies;
  copies.reserve(n);
  for (uint32_t k = 0; k < n; ++k)
    copies.push_back(source.Clone());
  items_.insert(at, std::make_move_iterator(copies.begin()), std::make_move_iterator(copies.end()));
}

void DroppedFiles::InitHeader(unsigned char *header) const {
  std::memset(header, 0, kFileListHeaderSize);
  PutU16(header, kFileListHeaderSize);
  header[2] = 4;
  PutU32(header + 4, headerSize_);
  PutU32(header + 8, Count());
}

const char *DroppedFiles::WriteXdf(xdfile &file, const unsigned char *header, uint16_t type,
                                   uint16_t aux) const {
  uint64_t total = kFileListHeaderSize;
  for (const auto &item : items_)
    total += 4 + uint64_t{headerSize_} + item->name.size();
  if (uint64_t{file.EndOfData()} + total > UINT32_MAX)
    return DataFile::ErrorText(DFE_DISK_FULL);
  uint32_t entry = 0;
  if (const char *text = file.NewEntry(entry, aux))
    return text;
  if (const char *text = file.WriteMsg(header, kFileListHeaderSize))
    return text;
  std::vector<unsigned char> bytes;
  for (const auto &item : items_) {
    const uint64_t length = uint64_t{headerSize_} + item->name.size();
    if (length > UINT32_MAX)
      return DataFile::ErrorText(DFE_BAD_OBJECT_SIZE);
    bytes.assign(4 + length, 0);
    PutU32(bytes.data(), static_cast<uint32_t>(length));
    item->StoreHeader(bytes.data() + 4);
    std::memcpy(bytes.data() + 4 + headerSize_, item->name.data(), item->name.size());
    if (const char *text = file.WriteMsg(bytes.data(), bytes.size()))
      return text;
  }
  file.SetEntryType(entry, type);
  file.AddDataSize(total);
  return nullptr;
}

namespace {

// What an entry takes in memory beside its header and name: the item, its pointer in the list
// and the allocator's share.
constexpr uint64_t kItemOverhead = 64;
// The entries read so far may take this many times the bytes they took in the record (its
// header included): a record of tiny entries, each growing into an item and a full header, is
// damage, not a list.
constexpr uint64_t kMaxExpansion = 32;
// The longest file name an entry may hold; a longer one is damage, not a path.
constexpr uint32_t kMaxNameBytes = 32768;

// Where the data of the current entry ends: the start of the next entry's data, else the end
// of the file.
uint64_t RecordEnd(xdfile &file) {
  const int64_t length = file.Length();
  uint64_t end = length > 0 ? static_cast<uint64_t>(length) : 0;
  const uint32_t start = file.Entry(file.CurrentEntry()).offset;
  for (uint32_t i = 0; i <= file.LastEntry(); ++i) {
    const XdfEntry e = file.Entry(i);
    if (e.type != XDF_FREE && e.offset > start)
      end = std::min<uint64_t>(end, e.offset);
  }
  return end;
}

} // namespace

const char *DroppedFiles::ReadXdf(xdfile &file, unsigned char *header, uint16_t type, int32_t n,
                                  uint16_t *aux) {
  // A record larger than the memory left ends in the same message as a damaged one; file code
  // never throws.
  try {
    return ReadEntries(file, header, type, n, aux);
  } catch (const std::bad_alloc &) {
    return DataFile::ErrorText(DFE_BAD_OBJECT_SIZE);
  } catch (const std::length_error &) {
    return DataFile::ErrorText(DFE_BAD_OBJECT_SIZE);
  }
}

const char *DroppedFiles::ReadEntries(xdfile &file, unsigned char *header, uint16_t type, int32_t n,
                                      uint16_t *aux) {
  std::memset(header, 0, kFileListHeaderSize);
  if (const char *text = file.ReadSizedRecord(n, type, header, kFileListHeaderSize, 1))
    return text;
  if (aux)
    *aux = file.CurrentAux();
  const int width = header[2];
  const uint32_t storedSize = GetU32(header + 4);
  const uint32_t count = GetU32(header + 8);
  if (width != 1 && width != 2 && width != 4)
    return DataFile::ErrorText(DFE_BAD_OBJECT_SIZE);
  if (storedSize > headerSize_)
    return kWrongObjectTypeText;
  const uint64_t end = RecordEnd(file);
  uint64_t stored = kFileListHeaderSize, held = 0;
  std::vector<unsigned char> bytes;
  for (uint32_t k = 0; k < count; ++k) {
    uint32_t length = 0;
    if (const char *text = file.ReadUInt(length, width))
      return text;
    // The stored header must fit the item, and the item the record.
    const int64_t pos = file.Skip(0);
    if (length < storedSize)
      return DataFile::ErrorText(DFE_BAD_OBJECT_SIZE);
    if (pos < 0 || uint64_t(pos) + length > end)
      return DataFile::ErrorText(DFE_UNEXPECTED_EOF);
    if (length - storedSize > kMaxNameBytes)
      return DataFile::ErrorText(DFE_STRING_TOO_LONG);
    stored += uint64_t(width) + length;
    held += kItemOverhead + headerSize_ + (length - storedSize);
    if (held > kMaxExpansion * stored)
      return DataFile::ErrorText(DFE_BAD_OBJECT_SIZE);
    bytes.assign(uint64_t{headerSize_} + (length - storedSize), 0);
    if (storedSize)
      if (const char *text = file.ReadMsg(bytes.data(), storedSize))
        return text;
    const uint32_t added = headerSize_ - storedSize;
    if (added && !UpgradeHeader(bytes.data(), added))
      std::memset(bytes.data() + storedSize, 0, added);
    const uint32_t nameLength = length - storedSize;
    if (nameLength)
      if (const char *text = file.ReadMsg(bytes.data() + headerSize_, nameLength))
        return text;
    std::unique_ptr<FileListItem> item = NewItem();
    item->LoadHeader(bytes.data());
    const char *name = reinterpret_cast<const char *>(bytes.data() + headerSize_);
    // An empty entry has no bytes at all (data() may be null).
    const std::string_view stored(name, nameLength ? strnlen(name, nameLength) : 0);
    item->name = IsValidUtf8(stored) ? std::string(stored) : ToUtf8(stored);
    items_.push_back(std::move(item));
  }
  return nullptr;
}

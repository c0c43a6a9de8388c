#pragma once
// The list of file names: each entry carries a fixed-size binary header in front of its name
// (none for a plain list; a subclass keeps its own per-file record there). This is the part the
// image list builds on: growing, naming, removing, copying, and the xdf record with the
// conversion of shorter headers. The headers live in memory as typed items; they become bytes
// only in the record, through the item's own serialisers.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class xdfile;

// One entry: the file name and, in subclasses, the header fields.
class FileListItem {
public:
  virtual ~FileListItem() = default;
  virtual std::unique_ptr<FileListItem> Clone() const {
    return std::make_unique<FileListItem>(*this);
  }
  // The header as its n stored bytes (n = the list's header size), and back.
  virtual void StoreHeader(unsigned char *bytes) const { (void)bytes; }
  virtual void LoadHeader(const unsigned char *bytes) { (void)bytes; }

  std::string name;
};

constexpr uint32_t kFileListHeaderSize = 172;

class DroppedFiles {
public:
  explicit DroppedFiles(uint32_t headerSize = 0) : headerSize_(headerSize) {}
  virtual ~DroppedFiles() = default;
  DroppedFiles(const DroppedFiles &other);
  // Copies the entries; the header size is not copied.
  DroppedFiles &operator=(const DroppedFiles &other);

  // Called after a name was stored at index; returns the number of entries it inserted behind.
  virtual int EntryAdded(uint32_t index);
  // Converts the first header bytes of an entry written with a shorter header; `added` bytes
  // follow them in the buffer. False leaves them to be zeroed.
  virtual bool UpgradeHeader(unsigned char *bytes, uint32_t added);

  uint32_t Count() const { return static_cast<uint32_t>(items_.size()); }
  uint32_t HeaderSize() const { return headerSize_; }
  FileListItem *Item(uint32_t i) { return i < Count() ? items_[i].get() : nullptr; }
  const FileListItem *Item(uint32_t i) const { return i < Count() ? items_[i].get() : nullptr; }
  const char *Name(uint32_t i) const { return i < Count() ? items_[i]->name.c_str() : nullptr; }

  // Appends n empty entries; returns the index of the first.
  uint32_t Grow(uint32_t n);
  // Stores a name into entry index (the list grows to reach it); returns its length + 1.
  int SetName(uint32_t index, const char *name);
  // Grows by the names and stores them in turn, skipping the entries EntryAdded inserts.
  // Returns the number of entries added.
  uint32_t AddNames(const std::vector<std::string> &names);
  // Removes entry index; returns the new count (unchanged for an invalid index).
  uint32_t Remove(uint32_t index);
  void Clear() { items_.clear(); }
  // Entry index becomes a copy of source (header and name).
  void SetRaw(uint32_t index, const FileListItem &source);
  // Inserts copies of source behind index (used when a file is expanded into several entries).
  void InsertCopies(uint32_t index, const FileListItem &source, uint32_t n);

  // The record header: size, length width 4, header size, count; the owner bytes zero.
  void InitHeader(unsigned char *header) const;
  // Writes the record as a new entry of type `type` and returns an error text or null.
  const char *WriteXdf(xdfile &file, const unsigned char *header, uint16_t type,
                       uint16_t aux) const;
  // Reads record n of type `type`, appending its entries; header receives its 172 bytes and aux
  // (when given) the entry's aux value. Returns an error text or null; the entries read before
  // an error stay.
  const char *ReadXdf(xdfile &file, unsigned char *header, uint16_t type, int32_t n, uint16_t *aux);

protected:
  virtual std::unique_ptr<FileListItem> NewItem() const { return std::make_unique<FileListItem>(); }
  std::vector<std::unique_ptr<FileListItem>> &Items() { return items_; }
  const std::vector<std::unique_ptr<FileListItem>> &Items() const { return items_; }

private:
  std::vector<std::unique_ptr<FileListItem>> items_;
  uint32_t headerSize_;
};

// The text of a record whose entry headers are larger than the reader's.
extern const char *const kWrongObjectTypeText;

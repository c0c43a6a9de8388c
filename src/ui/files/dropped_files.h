#pragma once
// The list of file names: each entry carries a fixed-size binary header in front of its name
// (none for a plain list; a subclass keeps its own per-file record there). It is filled from a
// drop of files and folders (folders expanded, dropped symbolic links resolved, unwanted
// extensions skipped), from the buffer of a multi-select open dialog or from a packed buffer of
// names, and kept in an xdf record. The headers live in memory as typed items; they become
// bytes only in the record, through the item's own serialisers.
//
// Folder scans take regular files and descend into folders; names beginning with a dot are
// passed over, and a symbolic link inside a folder counts only when it leads to a regular file:
// links to folders are never followed, so a tree with a link loop is walked once.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class NewStr;
class xdfile;

namespace platform {
struct DroppedFiles;
}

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

// The count of one drop before anything is added: the scan and the adding walk the same names,
// so the list is reserved once per drop.
struct DropScan {
  // skip: a null-terminated list of extensions (without dot, compared ignoring case) or null.
  DropScan(const platform::DroppedFiles *drop, const char *const *skip, int32_t recurse);

  const platform::DroppedFiles *drop;
  const char *const *skip;
  int32_t recurse;
  uint32_t names = 0;  // dropped names
  int32_t total = 0;   // files found
  int32_t skipped = 0; // of those, files the skip list leaves out
};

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
  // Grows by n and names the new entries from buffer (n zero-terminated names in a row),
  // skipping the entries EntryAdded inserts. Returns the number of entries added.
  uint32_t AddPacked(const char *buffer, uint32_t n);
  uint32_t Set(const char *buffer, uint32_t n);
  // Clears, then adds the names of buffer up to the first empty one.
  uint32_t SetPacked(const char *buffer);
  // The result of a multi-select open dialog: the names from offset on (zero-separated, ending
  // with an empty name) each become the first offset - 1 characters of buffer, a separator and
  // the name; this serves a folder with several names as well as one full path.
  uint32_t AddFromMultiSel(const char *buffer, int32_t offset);
  uint32_t SetFromMultiSel(const char *buffer, int32_t offset);
  // A drop without skip list. recurse 0: the files directly inside a dropped folder; > 0: all
  // levels; < 0: dropped folders are ignored.
  uint32_t AddFromDrop(const platform::DroppedFiles *drop, int32_t recurse);
  uint32_t SetFromDrop(const platform::DroppedFiles *drop, int32_t recurse);
  // Adds what the scan counted, reserved at once; files that vanished since leave no entry.
  uint32_t AddFromScan(const DropScan &scan);
  uint32_t SetFromScan(const DropScan &scan);
  // Adds the file, or the files of the folder, at index and on; returns the entries added.
  int AddPath(uint32_t index, const char *path, int32_t recurse, const char *const *skip);

  // Removes entry index; returns the new count (unchanged for an invalid index).
  uint32_t Remove(uint32_t index);
  void Clear() { items_.clear(); }
  // Entry index moves to directory: its name becomes directory, a separator and the old file
  // name, or, when 0 < n < the length of the old folder part, everything after the first n
  // characters of the old name (keeping subfolders below a common base). Returns the length of
  // the new folder part with its separator; -1 for an invalid index.
  int SetDirectory(uint32_t index, const char *directory, int n);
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
  const char *ReadEntries(xdfile &file, unsigned char *header, uint16_t type, int32_t n,
                          uint16_t *aux);

  std::vector<std::unique_ptr<FileListItem>> items_;
  uint32_t headerSize_;
};

// The text of a record whose entry headers are larger than the reader's.
extern const char *const kWrongObjectTypeText;

// Files below path as the drop scans take them (see above); with skipped and skip given, files
// whose extension is in skip are counted there too. 0 for a missing path.
int CountPath(const char *path, int32_t recurse, int32_t *skipped, const char *const *skip);

// Copies dropped name i into text with at least room bytes free behind it. With resolve the
// answer is ResolveShellLink's, else the length copied (0 for a name the drop lacks).
int GetDroppedFile(const platform::DroppedFiles *drop, uint32_t i, NewStr &text, uint32_t room,
                   bool resolve);
// A symbolic link becomes the full path of its target (room bytes free behind it) and the
// answer is true; anything else, a dangling link and a shortcut file (".lnk") included, stays
// as it is and the answer is false.
bool ResolveShellLink(NewStr &text, uint32_t room);

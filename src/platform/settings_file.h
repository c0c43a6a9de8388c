#pragma once
// The text file behind a SettingsStore: its parsed form, and reading and writing it.

#include "platform/regular_file.h"
#include "platform/settings_store.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct SettingsStore::Value {
  std::string name;
  SettingsType type = SettingsType::String;
  std::uint32_t dword = 0;
  std::string data; // text or bytes
};

struct SettingsStore::Node {
  std::string name;
  std::map<std::string, Value> values;               // by folded name
  std::map<std::string, std::unique_ptr<Node>> keys; // by folded name
};

struct SettingsStore::Tree {
  Node root;
  std::string bytes; // the file content this tree stands for
  std::size_t keyCount = 0;
  std::size_t valueCount = 0;
};

// Case folding as the registry compares names: ASCII and the Latin-1 letters (UTF-8).
std::string FoldSettingsName(std::string_view name);

using SettingsFileRead = RegularFileRead;

// What tells one content of the file from another without reading it: the file a rename put in
// place and when it was written. Zero when unknown.
struct SettingsFileStamp {
  std::uint64_t device = 0, inode = 0, size = 0, modified = 0;
  bool operator==(const SettingsFileStamp &) const = default;
  bool Known() const { return inode != 0; }
};
// The stamp of the file as it is now; unknown when it cannot be seen.
SettingsFileStamp StampOfSettingsFile(const std::filesystem::path &file);

// The whole file, at most SettingsStore::kMaxFileBytes; Unusable for anything but a readable
// regular file. The stamp, when asked, is that of the content read.
SettingsFileRead ReadSettingsFile(const std::filesystem::path &file, std::string &bytes,
                                  SettingsFileStamp *stamp = nullptr);
// Temporary file in the same folder, flushed to disk, then renamed over the file: a failure at
// any step leaves the old file as it was. The stamp, when asked, is that of the content written.
bool WriteSettingsFileAtomically(const std::filesystem::path &file, const std::string &content,
                                 SettingsFileStamp *stamp = nullptr);

// Held by every writer of a settings file while it reads, changes and replaces the file, so that
// two programs never write over each other's changes: a lock on a file beside it (the file's name
// with ".lock"), made when missing; reading it is enough. The wait is bounded: a program stopped
// while it holds the lock (by a debugger, Ctrl+Z, a child that inherited the descriptor) keeps
// the others waiting kWaitMilliseconds at most, and after such a wait the next lock of the same
// file is only tried, not waited for, until one is had again. Without the lock the writer goes
// on alone.
class SettingsFileLock {
public:
  static constexpr int kWaitMilliseconds = 2000;

  explicit SettingsFileLock(const std::filesystem::path &file);
  ~SettingsFileLock();
  SettingsFileLock(const SettingsFileLock &) = delete;
  SettingsFileLock &operator=(const SettingsFileLock &) = delete;

  bool Held() const { return fd_ >= 0; }

private:
  int fd_ = -1;
};

// One change of the settings, below the root, names as spelled.
struct SettingsChange {
  enum Kind { MakeKey, SetValue, EraseValue, EraseKey } kind;
  std::vector<std::string> parts;
  std::string name;
  SettingsStore::Value value;
};

// Adds what the text holds to an empty tree; lines that make no sense are skipped.
void ParseSettingsText(std::string_view text, SettingsStore::Tree &tree);
// Makes a change, which the tree parsed from the text took, on the text itself, line by line
// (its keys spelled as the tree spells them):
// comments, blank lines, lines the parser skips and every other value stay as they are, so a
// hand-edited file keeps its shape and a change costs no more than copying the text.
void EditSettingsText(std::string &text, const SettingsChange &change);

} // namespace platform

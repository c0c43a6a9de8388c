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

// The whole file, at most SettingsStore::kMaxFileBytes; Unusable for anything but a readable
// regular file.
SettingsFileRead ReadSettingsFile(const std::filesystem::path &file, std::string &bytes);
// Temporary file in the same folder, flushed to disk, then renamed over the file: a failure at
// any step leaves the old file as it was.
bool WriteSettingsFileAtomically(const std::filesystem::path &file, const std::string &content);

// Held by every writer of a settings file while it reads, changes and replaces the file, so that
// two programs never write over each other's changes: a lock on a file beside it (the file's name
// with ".lock"), made when missing. Where none can be made the writer goes on alone.
class SettingsFileLock {
public:
  explicit SettingsFileLock(const std::filesystem::path &file);
  ~SettingsFileLock();
  SettingsFileLock(const SettingsFileLock &) = delete;
  SettingsFileLock &operator=(const SettingsFileLock &) = delete;

private:
  int fd_ = -1;
};

// Adds what the text holds to an empty tree; lines that make no sense are skipped.
void ParseSettingsText(std::string_view text, SettingsStore::Tree &tree);
std::string FormatSettingsText(const SettingsStore::Tree &tree);

} // namespace platform

#pragma once
// One list of recently used names kept in a settings section: entries are indexed text values
// ("MRU%dFile" -> "MRU0File", "MRU1File", ...) and the number of slots is read from a count value
// ("MRUFileCount", the list's maximum when missing). Every change is written to the section at
// once; nothing is cached beyond the entry buffer.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class SettingsKey;
class xdfile;

class RecentProfile {
public:
  static constexpr int kMaxEntries = 25;

  RecentProfile();
  ~RecentProfile();
  RecentProfile(const RecentProfile &) = delete;
  RecentProfile &operator=(const RecentProfile &) = delete;

  // Releases a previous section and takes section over (null leaves the list inactive).
  // maxEntries is limited to 25; only the first "%d" of format is kept ("%d" is appended when
  // it has none).
  void Setup(SettingsKey *section, const char *format, int maxEntries, int maxLength);
  bool HasList() const { return section_ != nullptr; }
  SettingsKey *Section() const { return section_.get(); }
  const std::string &KeyFormat() const { return format_; }
  const std::string &CountKey() const { return countKey_; }

  // Number of slots (0 while inactive).
  int Count() const;
  // Entry i exists (missing or empty is none); its text is then in Entry().
  bool Has(int i);
  const std::string &Entry() const { return buffer_; }
  // Index of the first entry equal to text ignoring case, -1 when none.
  int Find(const char *text);
  // Later entries move up by one; the last slot becomes empty.
  void Remove(int i);
  // Puts text at the top (an equal entry elsewhere goes); the last falls out when full.
  void Add(const char *text);
  // Adds a folder: with stripName the part after the last separator (\\ or /) goes first. False
  // when nothing was added.
  bool AddDirectory(const char *path, bool stripName);
  // Removes every entry for which test is true.
  void Clean(const std::function<bool(const std::string &)> &test);
  // Entries sorted ignoring case, followed by the empty slots.
  void Sort();

  // All entries, each followed by "\n", as one text of type 31 (as projects carry the list).
  // Error text or null.
  const char *SaveToXdf(xdfile &file, uint16_t aux);
  // The n-th such text becomes the list: its names first, then those of the present list that
  // it lacks (ignoring case), up to the number of slots. A read error or an empty text changes
  // nothing. Error text or null.
  const char *LoadFromXdf(xdfile &file, int32_t n);

private:
  void Write(int i, const std::string &text);

  std::unique_ptr<SettingsKey> section_;
  std::string format_;
  std::string countKey_;
  std::string buffer_;
  int maxEntries_ = 0;
  int maxLength_ = 1024;
};

// The recent-file command ids of the menus: files 15900-15912, folders 15920-15942, projects
// 15950-15962.
bool IsRecentFileCmd(int id);
bool IsRecentDirCmd(int id);
bool IsRecentFileCmdB(int id);

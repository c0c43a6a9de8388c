/*
 * Keeps an ordered list of names as numbered text values in a settings section and changes it by
 * rewriting slots. Setup comes first; without a section Count is 0 and the loops do nothing. Has
 * loads one slot into buffer_, which the other methods read right after, so a text from an earlier
 * Has is gone unless copied. An empty value marks a free slot: removing a name moves the later
 * ones up, while the number of slots stays.
 */
#include "ui/files/recent_profile.h"

#include "base/datafile/xdf_file.h"
#include "base/text/new_str.h"
#include "base/text/text_encoding.h"
#include "platform/settings_store.h"
#include "ui/settings/settings_key.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>
#include <strings.h>
#include <vector>

namespace {
// The operations walk every slot: each reads the settings file once and, when it changes the
// list, writes it once at its end, not once per slot.
using OneRewrite = platform::SettingsStore::Batch;

// Batches are opened before the section is checked, so a list without one must yield an empty path
// here.
std::filesystem::path FileOf(const std::unique_ptr<SettingsKey> &section) {
  return section ? section->Store().File() : std::filesystem::path();
}
} // namespace

RecentProfile::RecentProfile() = default;
// Defined here, where SettingsKey is complete, because section_ deletes it.
RecentProfile::~RecentProfile() = default;

void RecentProfile::Setup(SettingsKey *section, const char *format, int maxEntries, int maxLength) {
  // Takes ownership; passing the section already held would delete it and keep its pointer.
  section_.reset(section);
  maxEntries_ = std::clamp(maxEntries, 0, kMaxEntries);
  maxLength_ = std::max(maxLength, 1);
  // The section builds names from the first conversion only; one is added when missing.
  const std::string in = format ? format : "";
  // The text in is a copy, so format may point into format_, as it does when RecentLists::Detach
  // passes KeyFormat() back.
  format_ = in.find("%d") == std::string::npos ? in + "%d" : in;
  // The count key: the format without each '%' and the character after it, then "Count".
  countKey_.clear();
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '%') {
      ++i;
      continue;
    }
    countKey_ += in[i];
  }
  countKey_ += "Count";
  if (section_)
    section_->SetIndexFormat(format_.c_str());
}

int RecentProfile::Count() const {
  if (!section_)
    return 0;
  // A stored count may exceed maxEntries_ and is bounded by 25 alone: a stored 30 gives 25, -1
  // gives 0.
  return std::clamp(section_->ReadInt(countKey_.c_str(), maxEntries_), 0, kMaxEntries);
}

bool RecentProfile::Has(int i) {
  buffer_.clear();
  if (!section_ || i < 0 || i >= Count())
    return false;
  std::vector<char> room(static_cast<std::size_t>(maxLength_) + 1);
  if (!section_->ReadStringF(format_.c_str(), i, room.data(), static_cast<int>(room.size()), ""))
    return false;
  buffer_ = room.data();
  return !buffer_.empty();
}

void RecentProfile::Write(int i, const std::string &text) {
  section_->WriteStringF(format_.c_str(), i, text.c_str());
}

int RecentProfile::Find(const char *text) {
  if (!text)
    return -1;
  OneRewrite batch(FileOf(section_));
  const int n = Count();
  // The argument text must not point into buffer_, which Has rewrites at each step.
  for (int i = 0; i < n; ++i)
    if (Has(i) && strcasecmp(buffer_.c_str(), text) == 0)
      return i;
  return -1;
}

void RecentProfile::Remove(int i) {
  OneRewrite batch(FileOf(section_));
  const int n = Count();
  if (!section_ || i < 0 || i >= n)
    return;
  // Removing slot 1 of A, B, C, D copies C to 1 and D to 2; slot 3 is then emptied.
  for (int k = i; k + 1 < n; ++k)
    Write(k, Has(k + 1) ? buffer_ : std::string());
  Write(n - 1, std::string());
}

void RecentProfile::Add(const char *text) {
  if (!section_ || !text || !*text)
    return;
  // A name longer than the list keeps is left out: cut, it could name another file.
  const std::string name = text;
  if (name.size() > static_cast<std::size_t>(maxLength_))
    return;
  OneRewrite batch(FileOf(section_));
  // A stored list may hold an equal name more than once, so the search repeats until none is left.
  for (int at; (at = Find(name.c_str())) >= 0;)
    Remove(at);
  const int n = Count();
  std::string carry = name;
  for (int i = 0; i < n; ++i) {
    const bool had = Has(i);
    std::string old = buffer_;
    Write(i, carry);
    // The first free slot absorbs the shift: N added to A, B, empty, D gives N, A, B, D. In a full
    // list the last carry is dropped.
    if (!had)
      break;
    carry = std::move(old);
  }
}

bool RecentProfile::AddDirectory(const char *path, bool stripName) {
  if (!section_ || !path)
    return false;
  std::string dir = path;
  if (stripName) {
    const std::size_t slash = dir.find_last_of("\\/");
    dir = slash == std::string::npos ? std::string() : dir.substr(0, slash + 1);
  }
  if (dir.empty())
    return false;
  const bool separator = dir.back() == '\\' || dir.back() == '/';
  // A separator after a drive colon stays: "C:\a\" becomes "C:\a", "C:\" is kept, and "/" becomes
  // empty and is refused.
  if (separator && !(dir.size() >= 2 && dir[dir.size() - 2] == ':'))
    dir.pop_back();
  if (dir.empty())
    return false;
  if (dir.back() == ':')
    dir += '\\';
  Add(dir.c_str());
  return true;
}

void RecentProfile::Clean(const std::function<bool(const std::string &)> &test) {
  OneRewrite batch(FileOf(section_));
  // The index stays after a removal because the next entry has moved into it. The loop still ends,
  // as the slots emptied at the end fail Has.
  for (int i = 0; i < Count();) {
    if (Has(i) && test(buffer_))
      Remove(i);
    else
      ++i;
  }
}

void RecentProfile::Sort() {
  OneRewrite batch(FileOf(section_));
  const int n = Count();
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i)
    if (Has(i))
      names.push_back(buffer_);
  if (names.size() < 2)
    return;
  std::stable_sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  });
  for (int i = 0; i < n; ++i)
    Write(i, static_cast<std::size_t>(i) < names.size() ? names[static_cast<std::size_t>(i)]
                                                        : std::string());
}

const char *RecentProfile::SaveToXdf(xdfile &file, uint16_t aux) {
  OneRewrite batch(FileOf(section_));
  std::string text;
  const int n = Count();
  for (int i = 0; i < n; ++i)
    if (Has(i))
      text.append(buffer_).append(1, '\n');
  return file.WriteText(text.c_str(), aux, XDF_STRINGS);
}

const char *RecentProfile::LoadFromXdf(xdfile &file, int32_t n) {
  OneRewrite batch(FileOf(section_));
  // Without a section this is 0, so no name is taken and the return for an empty list comes before
  // section_ is used.
  const int slots = Count();
  std::vector<std::string> names;
  try {
    NewStr bytes;
    if (const char *text = file.ReadBlob(n, XDF_STRINGS, bytes))
      return text;
    // Up to the first zero: a plain text, or the first text of a list.
    const std::string_view all(bytes.text ? bytes.text : "",
                               bytes.text ? strnlen(bytes.text, bytes.size) : 0);
    for (std::size_t at = 0; at < all.size() && static_cast<int>(names.size()) < slots;) {
      std::size_t end = all.find('\n', at);
      if (end == std::string_view::npos)
        end = all.size();
      std::string_view name = all.substr(at, end - at);
      at = end + 1;
      if (!name.empty() && name.back() == '\r')
        name.remove_suffix(1);
      if (name.empty())
        continue;
      // Bytes that are not valid UTF-8 are converted, and the length is tested on the result, the
      // form that gets stored.
      std::string utf8 = IsValidUtf8(name) ? std::string(name) : ToUtf8(name);
      // A name longer than the list keeps would read back as missing.
      if (utf8.size() > static_cast<std::size_t>(maxLength_))
        continue;
      const bool twice = std::any_of(names.begin(), names.end(), [&](const std::string &had) {
        return strcasecmp(had.c_str(), utf8.c_str()) == 0;
      });
      if (!twice)
        names.push_back(std::move(utf8));
    }
  } catch (const std::bad_alloc &) {
    return DataFileErrorText(DFE_STRING_TOO_LONG);
  }
  if (names.empty())
    return nullptr;
  // The present names the stored list lacks follow it.
  for (int i = 0; i < slots && static_cast<int>(names.size()) < slots; ++i) {
    if (!Has(i))
      continue;
    const bool known = std::any_of(names.begin(), names.end(), [&](const std::string &name) {
      return strcasecmp(name.c_str(), buffer_.c_str()) == 0;
    });
    // With 4 slots, stored names a, b and present names B, c, d, e the result is a, b, c, d.
    if (!known)
      names.push_back(buffer_);
  }
  // Padding with empty names makes the write below clear the slots left over.
  names.resize(static_cast<std::size_t>(slots));
  section_->WriteStringsF(format_.c_str(), names);
  return nullptr;
}

bool IsRecentFileCmd(int id) { return id >= 15900 && id <= 15912; }
bool IsRecentDirCmd(int id) { return id >= 15920 && id <= 15942; }
bool IsRecentFileCmdB(int id) { return id >= 15950 && id <= 15962; }

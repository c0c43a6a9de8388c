#include "ui/settings/ini_import.h"

#include "base/text/text_encoding.h"
#include "base/text/text_routines.h"
#include "platform/regular_file.h"
#include "platform/settings_store.h"
#include "ui/settings/settings_key.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

namespace {

// Room of the entry-name list (each name with its terminator, the list with a second one) and of
// one value, terminator included: what does not fit is left out or cut.
constexpr std::size_t kNameListRoom = 10000;
constexpr std::size_t kValueRoom = 1000;
// Factory settings are a few kilobytes; a larger file is not taken.
constexpr std::size_t kMaxIniBytes = 16u << 20;

struct IniEntry {
  std::string name;
  std::string value;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z')
      x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z')
      y = static_cast<char>(y + 32);
    if (x != y)
      return false;
  }
  return true;
}

// Cuts a text to fewer than `room` bytes without splitting a UTF-8 sequence.
void CutToRoom(std::string &s, std::size_t room) {
  if (s.size() < room)
    return;
  std::size_t cut = room - 1;
  while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80)
    --cut;
  s.resize(cut);
}

// The entries of the first section of that name, as the profile functions give them: names and
// values trimmed, a value in matching quotes without them, the first of equal names only.
bool ReadIniSection(const char *path, const char *section, std::vector<IniEntry> &entries) {
  std::string bytes;
  if (platform::ReadRegularFile(path, kMaxIniBytes, bytes) != platform::RegularFileRead::Ok)
    return false;
  std::string_view text = bytes;
  if (text.starts_with("\xEF\xBB\xBF"))
    text.remove_prefix(3);
  std::string converted;
  if (!IsValidUtf8(text)) {
    converted = Windows1252ToUtf8(text);
    text = converted;
  }
  const std::string_view wanted = Trim(section);
  bool inSection = false, found = false;
  std::size_t listUsed = 1; // the list's final terminator
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos)
      end = text.size();
    const std::string_view line = Trim(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line.front() == ';')
      continue;
    if (line.front() == '[') {
      if (found)
        break; // only the first section of that name counts
      std::string_view name = line.substr(1);
      name = name.substr(0, name.find(']'));
      inSection = EqualNoCase(Trim(name), wanted);
      found = inSection;
      continue;
    }
    if (!inSection)
      continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
      continue;
    const std::string_view name = Trim(line.substr(0, eq));
    std::string_view value = Trim(line.substr(eq + 1));
    if (name.empty())
      continue;
    bool seen = false;
    for (const IniEntry &e : entries)
      seen = seen || EqualNoCase(e.name, name);
    if (seen)
      continue;
    if (listUsed + name.size() + 1 > kNameListRoom)
      break;
    listUsed += name.size() + 1;
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    IniEntry entry{std::string(name), std::string(value)};
    CutToRoom(entry.value, kValueRoom);
    entries.push_back(std::move(entry));
  }
  return !entries.empty();
}

// The value as C's atol reads it, for a 32-bit long: white space, one sign, digits; beyond the
// range it stays at the nearest end.
int Atol32(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (IsBlank(s[i]) || (s[i] >= '\n' && s[i] <= '\r')))
    ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+'))
    negative = s[i++] == '-';
  long long v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
    if (v <= static_cast<long long>(INT_MAX) + 1)
      v = v * 10 + (s[i] - '0');
  if (negative)
    v = -v;
  return static_cast<int>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
}

bool IsStringName(std::string_view entry, std::span<const char *const> stringNames) {
  for (const char *name : stringNames) {
    if (!name)
      continue;
    if (name[0] == '*') {
      if (entry.find(name + 1) != std::string_view::npos)
        return true;
    } else if (EqualNoCase(entry, name)) {
      return true;
    }
  }
  return false;
}

const char *const kDiagramTexts[] = {"Position", "Size", "Angle", "*.Pos", "*.Grid"};
const char *const kPlotTexts[] = {"PaperWidth", "PaperHeight", "FontHeight"};

const char *const kFactorySections[] = {"Links", "Client",  "PlotWin", "Cmd", "Diag2D", "Diag3D",
                                        "Frame", "BmpView", "Edit",    "Fit", "Trn",    "Plot"};

// Marks the first start: "X" in section "Frame" is missing until the import has run.
constexpr int kAbsentX = -123456;

} // namespace

std::string SystemDirBeside(const std::filesystem::path &exe) {
  const std::filesystem::path folder = exe.parent_path();
  const std::filesystem::path own = folder / "share" / "orvalis";
  std::error_code ec;
  if (std::filesystem::is_directory(own, ec))
    return own.lexically_normal().string();
  return (folder / ".." / "share" / "orvalis").lexically_normal().string();
}

std::string SystemDir() {
  if (const char *dir = std::getenv("ORVALIS_SYSTEM_DIR"); dir && *dir)
    return dir;
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty())
    return {};
  return SystemDirBeside(exe);
}

const char *WindowsDirPath(std::string &holder, const char *name) {
  if (!name || !*name)
    return nullptr;
  if (name[0] == '/') {
    if (std::strlen(name) > static_cast<std::size_t>(kMaxIniPath))
      return nullptr;
    holder = name;
    return holder.c_str();
  }
  std::string path = SystemDir();
  if (path.empty())
    return nullptr;
  if (path.back() != '/')
    path += '/';
  path += name;
  if (path.size() > static_cast<std::size_t>(kMaxIniPath))
    return nullptr;
  holder = std::move(path);
  return holder.c_str();
}

std::span<const char *const> IniStringNames(const char *section) {
  if (!section)
    return {};
  if (EqualNoCase(section, "Diag2D") || EqualNoCase(section, "Diag3D"))
    return kDiagramTexts;
  if (EqualNoCase(section, "Plot"))
    return kPlotTexts;
  return {};
}

bool ImportIniSection(const char *section, std::span<const char *const> stringNames) {
  if (!section)
    return false;
  std::string holder;
  const char *path = WindowsDirPath(holder, "Orvalis.ini");
  std::vector<IniEntry> entries;
  if (!path || !ReadIniSection(path, section, entries))
    return false;
  SettingsKey key(platform::kSettingsRoot, section, true);
  if (!key.IsOpen())
    return false;
  for (const IniEntry &e : entries) {
    if (e.value.empty())
      continue;
    if (CheckIntegerText(e.value.c_str(), true) != 1 || IsStringName(e.name, stringNames)) {
      key.WriteString(e.name.c_str(), e.value.c_str());
    } else {
      key.WriteInt(e.name.c_str(), Atol32(e.value));
    }
  }
  return true;
}

bool ImportFactorySettings() {
  // The import and its mark reach the file in one rewrite, not one per entry.
  const platform::SettingsStore::Batch batch;
  if (SettingsKey(platform::kSettingsRoot, "Frame", true).ReadInt("X", kAbsentX) != kAbsentX)
    return false;
  for (const char *section : kFactorySections)
    ImportIniSection(section, IniStringNames(section));
  SettingsKey frame(platform::kSettingsRoot, "Frame", true);
  if (frame.ReadInt("X", kAbsentX) == kAbsentX)
    frame.WriteInt("X", 0);
  return true;
}

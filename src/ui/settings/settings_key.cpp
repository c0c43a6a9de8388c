/*
 * Reads and writes typed values of one settings section in a store that is used here for 32-bit
 * numbers and texts. Lists are texts with commas, built by JoinList and taken apart by ParseList,
 * and a double is a list of one. The methods ending in F build the value name from a pattern and
 * an index, then call the plain method. While the key is not open, reads give their defaults and
 * writes answer false. Defaults are noted in the form in which the matching write would store
 * them.
 */
#include "ui/settings/settings_key.h"

#include "base/text/text_routines.h"
#include "ui/files/fname.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One "%ld" conversion: white space, an optional sign, at least one digit. Values beyond the
// 32-bit range are clamped, as the stored lists are of 32-bit integers.
bool ScanLong(const char *p, int &value) {
  while (IsCSpace(*p))
    ++p;
  bool negative = false;
  if (*p == '+' || *p == '-')
    negative = *p++ == '-';
  if (*p < '0' || *p > '9')
    return false;
  long long v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    // Once v is past 2147483648 further digits are skipped, so v cannot overflow: "99999999999"
    // stops at 9999999999 and is clamped to 2147483647.
    if (v <= static_cast<long long>(INT_MAX) + 1)
      v = v * 10 + (*p - '0');
  }
  if (negative)
    v = -v;
  value = static_cast<int>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
  return true;
}

// One "%lf" conversion (LC_NUMERIC stays "C" in this program).
bool ScanDouble(const char *p, double &value) {
  char *end = nullptr;
  // strtod sets errno for a number out of range. The caller's errno is put back, and such a number
  // still counts as read.
  const int saved = errno;
  const double v = std::strtod(p, &end);
  errno = saved;
  if (end == p)
    return false;
  value = v;
  return true;
}

// Returns how many values were read; the others keep what the caller put there. Text after a
// number is skipped up to the comma, so "5 mm,7" gives 5 and 7, but an item without a number ends
// the list: "1,,3" gives just 1.
template <class T, class Scan> int ParseList(const char *text, T *values, int count, Scan scan) {
  if (!text || !values)
    return 0;
  int n = 0;
  const char *p = text;
  while (n < count) {
    if (!scan(p, values[n]))
      break;
    ++n;
    p = std::strchr(p, ',');
    if (!p)
      break;
    ++p;
  }
  return n;
}

// Joins the items into at most SettingsKey::kListRoom - 1 characters; an item that would not
// fit whole is left out with all after it, so no value is stored cut.
template <class T>
std::string JoinList(const T *values, int count, int (*format)(char *, std::size_t, T)) {
  std::string out;
  for (int i = 0; values && i < count; ++i) {
    char item[64];
    const int length = format(item, sizeof item, values[i]);
    if (length < 0 || length >= static_cast<int>(sizeof item))
      break;
    // Counts the comma in front of every item but the first: "12" after "7" needs 1 + 1 + 2 = 4
    // characters.
    const std::size_t need = out.size() + (i ? 1 : 0) + static_cast<std::size_t>(length);
    if (need > static_cast<std::size_t>(SettingsKey::kListRoom - 1))
      break;
    if (i)
      out += ',';
    out.append(item, static_cast<std::size_t>(length));
  }
  return out;
}

// Digits of a width or precision, at most 999: the name is cut far shorter anyway.
std::string ClampedNumber(const char *&p) {
  // Without digits the answer is empty and the conversion gets no width or precision. Otherwise p
  // moves past all the digits, even those that no longer count: "1234567" gives "999".
  if (*p < '0' || *p > '9')
    return {};
  int v = 0;
  for (; *p >= '0' && *p <= '9'; ++p)
    v = v > 999 ? v : v * 10 + (*p - '0');
  return std::to_string(v > 999 ? 999 : v);
}

int FormatLong(char *out, std::size_t room, int v) {
  return std::snprintf(out, room, "%ld", static_cast<long>(v));
}

// Keeps six significant digits: 1234567.0 is stored as 1.23457e+06, so a double may read back
// rounded.
int FormatReal(char *out, std::size_t room, double v) { return std::snprintf(out, room, "%lg", v); }

std::string StoredText(const char *text) {
  std::string stored = text ? text : "";
  // Blanks at either end would be lost to readers that trim, so such a text is quoted.
  if (!stored.empty() && (IsCSpace(stored.front()) || IsCSpace(stored.back())))
    stored = '"' + stored + '"';
  return stored;
}

} // namespace

// Takes the pattern apart itself instead of handing it to printf, so a stray conversion cannot
// read a missing argument. "Col%03d" with index 7 gives "Col007", and "%d%d" with index 5 gives
// "5%d". A name too long for room is cut and still answers true; false means a null pattern or no
// room at all.
bool FormatValueName(char *out, int room, const char *pattern, int index) {
  if (!out || room <= 0)
    return false;
  out[0] = 0;
  if (!pattern)
    return false;
  std::string name;
  bool used = false;
  for (const char *p = pattern; *p;) {
    if (*p != '%') {
      name += *p++;
      continue;
    }
    if (p[1] == '%') {
      name += '%';
      p += 2;
      continue;
    }
    // Read one conversion; only the first integer conversion takes the index.
    const char *start = p++;
    // The conversion is rebuilt with checked numbers and the length l, so "%5.2hd" becomes
    // "%5.2ld" and fits the long passed below.
    std::string spec = "%";
    while (*p && std::strchr("-+ #0", *p))
      spec += *p++;
    spec += ClampedNumber(p); // width
    if (*p == '.') {
      spec += *p++;
      spec += ClampedNumber(p); // precision
    }
    while (*p && std::strchr("hlLqjzt", *p))
      ++p; // length: the index is passed as long
    if (!used && *p && std::strchr("diuxXo", *p)) {
      const char conversion = *p++;
      spec += 'l';
      spec += conversion;
      // Large enough for a width or precision of 999 together with a sign or a 0x prefix.
      char item[1024];
      if (conversion == 'd' || conversion == 'i') {
        std::snprintf(item, sizeof item, spec.c_str(), static_cast<long>(index));
      } else {
        // Goes through unsigned first, so that -1 with %x gives ffffffff even where long has 64
        // bits.
        std::snprintf(item, sizeof item, spec.c_str(),
                      static_cast<unsigned long>(static_cast<unsigned>(index)));
      }
      name += item;
      used = true;
    } else {
      // Anything else stays text: no argument is ever read for it.
      if (*p)
        ++p;
      // Copies from the percent sign on, including the character that ended the conversion. For
      // "%*d" that is "%*", and the d follows as ordinary text.
      name.append(start, static_cast<std::size_t>(p - start));
    }
    if (name.size() >= static_cast<std::size_t>(room))
      break;
  }
  StrCopyN(out, name.c_str(), room);
  return true;
}

int ParseIntList(const char *text, int *values, int count) {
  return ParseList(text, values, count, ScanLong);
}

int ParseDoubleList(const char *text, double *values, int count) {
  return ParseList(text, values, count, ScanDouble);
}

SettingsKey::SettingsKey(const char *root, const char *section, bool currentUser)
    : store_(currentUser ? platform::SettingsHive::CurrentUser
                         : platform::SettingsHive::LocalMachine) {
  // A null root leaves the key closed. A null or empty section stands for the root itself.
  if (!root)
    return;
  path_ = root;
  if (section && *section) {
    path_ += '\\';
    path_ += section;
  }
  open_ = store_.CreateKey(path_);
}

void SettingsKey::SetNamePattern(const char *pattern) {
  // Keeps a null pattern, which removes the pattern, apart from an empty one.
  hasPattern_ = pattern != nullptr;
  pattern_ = pattern ? pattern : "";
}

// Reads --------------------------------------------------------------------------------------

// A missing value read as its default is noted, so that writing the default back (as every
// window does at the end) is no change of this program's own and keeps what another one wrote.
int SettingsKey::ReadInt(const char *name, int def) {
  if (!open_)
    return def;
  const auto v = store_.ReadDword(path_, name ? name : "");
  // Undoes the cast in WriteInt: -1 is stored as 4294967295 and comes back as -1.
  if (v)
    return static_cast<int>(*v);
  store_.NoteDefault(path_, name ? name : "", static_cast<std::uint32_t>(def));
  return def;
}

int SettingsKey::ReadIntF(const char *pattern, int index, int def) {
  char name[kNameRoom];
  return FormatValueName(name, kNameRoom, pattern, index) ? ReadInt(name, def) : def;
}

bool SettingsKey::ReadString(const char *name, char *buffer, int size, const char *def) {
  if (!buffer || size <= 0)
    return false;
  if (open_) {
    const auto v = store_.ReadString(path_, name ? name : "");
    // A text is taken whole or not at all: with size 8, seven bytes fit beside the terminator,
    // while eight bytes give the default instead of a cut text.
    if (v && v->size() < static_cast<std::size_t>(size)) {
      std::memcpy(buffer, v->data(), v->size());
      buffer[v->size()] = 0;
      return true;
    }
    store_.NoteDefault(path_, name ? name : "", StoredText(def));
  }
  StrCopyN(buffer, def ? def : "", size);
  return false;
}

bool SettingsKey::ReadStringF(const char *pattern, int index, char *buffer, int size,
                              const char *def) {
  char name[kNameRoom];
  if (FormatValueName(name, kNameRoom, pattern, index))
    return ReadString(name, buffer, size, def);
  // ReadString was not reached, so the default is filled in here; the buffer holds a text after a
  // false answer too.
  if (buffer && size > 0)
    StrCopyN(buffer, def ? def : "", size);
  return false;
}

// Lists are read with room for the longest list the writes make, so everything written reads
// back.
int SettingsKey::ReadIntList(const char *name, int *values, int count) {
  char text[kListRoom];
  // A missing text, or one too long for the buffer, gives 0 and leaves values untouched.
  return ReadString(name, text, kListRoom, nullptr) ? ParseIntList(text, values, count) : 0;
}

int SettingsKey::ReadIntListF(const char *pattern, int index, int *values, int count) {
  char name[kNameRoom];
  return FormatValueName(name, kNameRoom, pattern, index) ? ReadIntList(name, values, count) : 0;
}

int SettingsKey::ReadDoubleList(const char *name, double *values, int count) {
  char text[kListRoom];
  return ReadString(name, text, kListRoom, nullptr) ? ParseDoubleList(text, values, count) : 0;
}

int SettingsKey::ReadDoubleListF(const char *pattern, int index, double *values, int count) {
  char name[kNameRoom];
  return FormatValueName(name, kNameRoom, pattern, index) ? ReadDoubleList(name, values, count) : 0;
}

double SettingsKey::ReadDouble(const char *name, double def) {
  double v = 0;
  if (ReadDoubleList(name, &v, 1) == 1)
    return v;
  // The list read above has noted an empty text as the default; this notes the real one, written
  // as WriteDouble would write it.
  if (open_)
    store_.NoteDefault(path_, name ? name : "", JoinList(&def, 1, FormatReal));
  return def;
}

bool SettingsKey::ReadFolder(const char *name, FName &fileName) {
  char folder[kFolderRoom];
  ReadString(name, folder, kFolderRoom, "");
  // The answer of ReadString is not needed, as its default is empty too. On false, fileName stays
  // as it was.
  if (!*folder)
    return false;
  fileName.Set(folder, 1);
  return true;
}

bool SettingsKey::ReadWorkDir(FName &fileName) {
  char folder[kFolderRoom];
  ReadString("WorkDir", folder, kFolderRoom, "");
  // A "-" says that no folder is wanted and ends the search, while an empty or missing "WorkDir"
  // falls back to the folder stored by WriteRecentDir.
  if (std::strcmp(folder, "-") == 0)
    return false;
  if (!*folder) {
    ReadString("RcntDir", folder, kFolderRoom, "");
    if (!*folder)
      return false;
  }
  fileName.Set(folder, 1);
  return true;
}

// Writes -------------------------------------------------------------------------------------

bool SettingsKey::WriteInt(const char *name, int value) {
  return open_ && store_.WriteDword(path_, name ? name : "", static_cast<std::uint32_t>(value));
}

bool SettingsKey::WriteIntF(const char *pattern, int index, int value) {
  char name[kNameRoom];
  return FormatValueName(name, kNameRoom, pattern, index) && WriteInt(name, value);
}

bool SettingsKey::WriteString(const char *name, const char *text) {
  return open_ && store_.WriteString(path_, name ? name : "", StoredText(text));
}

bool SettingsKey::WriteStringF(const char *pattern, int index, const char *text) {
  char name[kNameRoom];
  return FormatValueName(name, kNameRoom, pattern, index) && WriteString(name, text);
}

bool SettingsKey::WriteStringsF(const char *pattern, const std::vector<std::string> &texts) {
  if (!open_)
    return false;
  // All names are built before the store is called, so a null pattern fails without a part of the
  // texts being written. The position in texts is the index: with "File%d" the first text goes to
  // "File0".
  std::vector<platform::SettingsStore::NamedText> values(texts.size());
  char name[kNameRoom];
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (!FormatValueName(name, kNameRoom, pattern, static_cast<int>(i)))
      return false;
    values[i] = {name, StoredText(texts[i].c_str())};
  }
  return store_.WriteStrings(path_, values);
}

bool SettingsKey::WriteIntList(const char *name, const int *values, int count) {
  // StoredText is not needed: joined numbers have no blanks at their ends.
  return open_ && store_.WriteString(path_, name ? name : "", JoinList(values, count, FormatLong));
}

bool SettingsKey::WriteIntListF(const char *pattern, int index, const int *values, int count) {
  char name[kNameRoom];
  return FormatValueName(name, kNameRoom, pattern, index) && WriteIntList(name, values, count);
}

bool SettingsKey::WriteDoubleList(const char *name, const double *values, int count) {
  return open_ && store_.WriteString(path_, name ? name : "", JoinList(values, count, FormatReal));
}

bool SettingsKey::WriteDoubleListF(const char *pattern, int index, const double *values,
                                   int count) {
  char name[kNameRoom];
  return FormatValueName(name, kNameRoom, pattern, index) && WriteDoubleList(name, values, count);
}

bool SettingsKey::WriteDouble(const char *name, double value) {
  return WriteDoubleList(name, &value, 1);
}

bool SettingsKey::WriteRecentDir(const char *folder) {
  if (folder && *folder)
    return WriteString("RcntDir", folder);
  // Without a folder the current directory of the process is stored. The error code form reports a
  // failure, such as a deleted directory, through ec instead of throwing.
  std::error_code ec;
  const std::string current = std::filesystem::current_path(ec).string();
  if (ec || current.empty())
    return false;
  return WriteString("RcntDir", current.c_str());
}

/*
 * Takes paths and names apart by scanning the caller's text. The name and extension functions
 * return pointers into that text, so a result lives only as long as the text does. HasExtension
 * and HasExtensionIn go through GetFileExt, which first cuts off the folders, so a dot in a folder
 * name never counts as an extension.
 */
#include "base/datafile/file_names.h"

#include "base/text/new_str.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace {

const char *LastSeparator(const char *path) {
  const char *last = nullptr;
  for (const char *p = path; *p; ++p)
    if (IsPathSeparator(*p))
      last = p;
  return last;
}

} // namespace

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

const char *GetFileName(const char *path) {
  if (!path)
    return nullptr;
  const char *last = LastSeparator(path);
  return last ? last + 1 : path;
}

const char *GetFileExt(const char *path) {
  if (!path)
    return nullptr;
  const char *name = GetFileName(path);
  const char *dot = std::strrchr(name, '.');
  return dot ? dot + 1 : name + std::strlen(name);
}

const char *GetDotSuffix(const char *text) {
  if (!text)
    return nullptr;
  const char *dot = std::strrchr(text, '.');
  return dot ? dot + 1 : text + std::strlen(text);
}

const char *SplitDirectory(const char *path, NewStr &out, bool withSlash) {
  if (!path)
    return nullptr;
  const char *last = LastSeparator(path);
  if (!last) {
    out.Assign(withSlash ? "/" : "");
    return path;
  }
  // For "a/b" the folder part is 1 character long, or 2 with its separator.
  const auto length = static_cast<uint32_t>(last - path) + (withSlash ? 1 : 0);
  out.AssignMax(path, length);
  return last + 1;
}

bool HasExtension(const char *path, const char *ext) {
  const char *own = GetFileExt(path);
  return own && ext && strcasecmp(own, ext) == 0;
}

bool HasExtensionIn(const char *path, const char *const *list) {
  const char *own = GetFileExt(path);
  // A name without an extension matches no list, even one with an empty entry.
  if (!own || !*own || !list)
    return false;
  for (; *list; ++list)
    if (strcasecmp(own, *list) == 0)
      return true;
  return false;
}

bool IsDeviceName(const char *name) {
  if (!name)
    return false;
  const bool com = strncasecmp(name, "COM", 3) == 0;
  const bool lpt = strncasecmp(name, "LPT", 3) == 0;
  if (!com && !lpt)
    return false;
  // The three matched letters make name[3] readable; for a bare "COM" it is the terminator and
  // fails here. "COM10" fails at the end, where '0' is left over.
  if (name[3] < '1' || name[3] > '9')
    return false;
  const char *p = name + 4;
  if (*p == ':')
    ++p;
  while (*p == ' ')
    ++p;
  return *p == 0;
}

bool IsPipeName(const char *path) {
  if (!path || path[0] != '\\' || path[1] != '\\' || path[2] == '\\' || path[2] == 0)
    return false;
  const char *p = std::strchr(path + 2, '\\');
  return p && strncasecmp(p + 1, "pipe\\", 5) == 0;
}

bool IsPlainFileName(const char *name) {
  return name && *name && !std::strchr(name, '*') && !std::strchr(name, '?');
}

// ext is appended as it stands, so it must bring its own dot: "data" with ".txt" becomes
// "data.txt".
const char *SetDefaultExt(NewStr &str, const char *ext) {
  if (!str.text || !*str.text)
    return nullptr;
  // Only the name itself decides: folders such as /home/first.last hold dots too.
  if (ext && !std::strchr(GetFileName(str.text), '.') && !IsPipeName(str.text))
    str.AppendN(ext, static_cast<uint32_t>(std::strlen(ext)));
  return str.text;
}

uint32_t ReadUIntOfSize(const void *p, int n) {
  if (n < 1 || n > 4 || !p)
    return 0;
  const auto *b = static_cast<const unsigned char *>(p);
  uint32_t value = 0;
  // Starts at the highest byte: 34 12 with n = 2 gives 0x1234.
  for (int i = n - 1; i >= 0; --i)
    value = (value << 8) | b[i];
  return value;
}

#include "platform/settings_file.h"

#include "platform/safe_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

// The file, one line each:
//   ; comment                  (also lines starting with '#'; blank lines are ignored)
//   [Toolbars/Bar1]            a key, relative to the root, components joined by '/'; [] = root
//   name=dword:-7              a 32-bit integer, written signed; read also up to 4294967295
//   name=sz:text               a string
//   name=hex:0a1b2c            binary data
//   @=sz:...                   the key's default value (a value named "@" is written "\@")
// Names and texts escape '\', '=', '[', ']', ';', '#' (and '/' in key names) with a backslash,
// line breaks and tabs as \n \r \t, other control bytes and blanks at either end as \xHH.
// Blanks around a line and around its '=' are ignored, so the file stays editable by hand;
// a line that makes no sense is skipped.

namespace platform {

namespace {

// Case folding as the registry compares names: ASCII and the Latin-1 letters (UTF-8).
std::string Fold(std::string_view s) {
  std::string out(s);
  for (std::size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (c >= 'A' && c <= 'Z') {
      out[i] = static_cast<char>(c + 32);
    } else if (c == 0xC3 && i + 1 < out.size()) {
      unsigned char d = static_cast<unsigned char>(out[i + 1]);
      if (d >= 0x80 && d <= 0x9E && d != 0x97)
        out[i + 1] = static_cast<char>(d + 0x20);
      ++i;
    }
  }
  return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back()))
    s.remove_suffix(1);
  return s;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

const char kHex[] = "0123456789abcdef";

void AppendHexByte(std::string &out, unsigned char c) {
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

// Escapes a name or text for one line of the file; `keyName` also escapes the path separator.
std::string Escape(std::string_view s, bool keyName) {
  std::string out;
  out.reserve(s.size() + 8);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    switch (c) {
    case '\\':
    case '=':
    case '[':
    case ']':
    case ';':
    case '#':
      out += '\\';
      out += static_cast<char>(c);
      continue;
    case '\n':
      out += "\\n";
      continue;
    case '\r':
      out += "\\r";
      continue;
    case '\t':
      out += "\\t";
      continue;
    default:
      break;
    }
    if (c == '/' && keyName) {
      out += "\\/";
    } else if (c < 0x20 || c == 0x7F || (c == ' ' && (i == 0 || i + 1 == s.size()))) {
      out += "\\x";
      AppendHexByte(out, c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string Unescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out += s[i];
      continue;
    }
    if (++i == s.size())
      break; // a lone backslash at the end means nothing
    switch (s[i]) {
    case 'n':
      out += '\n';
      break;
    case 'r':
      out += '\r';
      break;
    case 't':
      out += '\t';
      break;
    case 'x':
      if (i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
        out += static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2]));
        i += 2;
      } else {
        out += 'x';
      }
      break;
    default:
      out += s[i];
      break;
    }
  }
  return out;
}

// Position of the first `c` not preceded by an escaping backslash, or npos.
std::size_t FindUnescaped(std::string_view s, char c, std::size_t from = 0) {
  for (std::size_t i = from; i < s.size(); ++i) {
    if (s[i] == '\\') {
      ++i;
    } else if (s[i] == c) {
      return i;
    }
  }
  return std::string_view::npos;
}

bool ParseDword(std::string_view s, std::uint32_t &out) {
  bool negative = false;
  if (!s.empty() && s.front() == '-') {
    negative = true;
    s.remove_prefix(1);
  }
  unsigned base = 10;
  if (!negative && s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty() || s.size() > 10)
    return false;
  std::uint64_t v = 0;
  for (char c : s) {
    const int d = HexDigit(c);
    if (d < 0 || static_cast<unsigned>(d) >= base)
      return false;
    v = v * base + static_cast<unsigned>(d);
  }
  if (negative) {
    if (v > 0x80000000u)
      return false;
    out = static_cast<std::uint32_t>(0u - static_cast<std::uint32_t>(v));
  } else {
    if (v > 0xFFFFFFFFu)
      return false;
    out = static_cast<std::uint32_t>(v);
  }
  return true;
}

bool ParseHex(std::string_view s, std::string &out) {
  out.clear();
  out.reserve(s.size() / 2);
  int high = -1;
  for (char c : s) {
    if (c == ',' || IsBlank(c))
      continue;
    const int d = HexDigit(c);
    if (d < 0)
      return false;
    if (high < 0) {
      high = d;
    } else {
      out += static_cast<char>(high * 16 + d);
      high = -1;
    }
  }
  return high < 0;
}

// The settings may name private files and folders: a new file is readable by its owner only.
bool WriteFileAtomically(const std::filesystem::path &file, const std::string &content) {
  if (file.empty())
    return false;
  const std::filesystem::path folder = file.parent_path();
  std::error_code ec;
  if (!folder.empty())
    std::filesystem::create_directories(folder, ec);
  return WriteFileSafely(file.string(), content, 0600) == 0;
}

using Tree = SettingsStore::Tree;
using NodeT = SettingsStore::Node;
using ValueT = SettingsStore::Value;

struct Parser {
  Tree &tree;
  NodeT *current = nullptr;

  // "[a/b]": the key a\b below the root, created when missing; null for a broken header.
  NodeT *Header(std::string_view line) {
    const std::size_t close = FindUnescaped(line, ']', 1);
    if (close == std::string_view::npos || close + 1 != line.size())
      return nullptr;
    const std::string_view inner = line.substr(1, close - 1);
    NodeT *node = &tree.root;
    if (inner.empty())
      return node;
    // The whole path is checked before any key is made.
    std::vector<std::string> names;
    for (std::size_t start = 0; start <= inner.size();) {
      std::size_t end = FindUnescaped(inner, '/', start);
      if (end == std::string_view::npos)
        end = inner.size();
      std::string name = Unescape(inner.substr(start, end - start));
      if (name.empty() || name.size() > SettingsStore::kMaxKeyName ||
          name.find('\\') != std::string::npos || names.size() >= SettingsStore::kMaxDepth)
        return nullptr;
      names.push_back(std::move(name));
      start = end + 1;
    }
    for (std::string &name : names) {
      std::string folded = Fold(name);
      auto it = node->keys.find(folded);
      if (it == node->keys.end()) {
        if (tree.keyCount >= SettingsStore::kMaxKeys)
          return nullptr;
        auto child = std::make_unique<NodeT>();
        child->name = std::move(name);
        it = node->keys.emplace(std::move(folded), std::move(child)).first;
        ++tree.keyCount;
      }
      node = it->second.get();
    }
    return node;
  }

  void ValueLine(std::string_view line) {
    if (!current)
      return;
    const std::size_t eq = FindUnescaped(line, '=');
    if (eq == std::string_view::npos)
      return;
    const std::string_view rawName = Trim(line.substr(0, eq));
    const std::string_view rest = Trim(line.substr(eq + 1));
    if (rawName.empty())
      return; // the default value is written "@"
    std::string name = rawName == "@" ? std::string() : Unescape(rawName);
    if (name.size() > SettingsStore::kMaxValueName)
      return;
    ValueT value;
    if (rest.starts_with("dword:")) {
      value.type = SettingsType::Dword;
      if (!ParseDword(Trim(rest.substr(6)), value.dword))
        return;
    } else if (rest.starts_with("sz:")) {
      value.type = SettingsType::String;
      value.data = Unescape(rest.substr(3));
    } else if (rest.starts_with("hex:")) {
      value.type = SettingsType::Binary;
      if (!ParseHex(rest.substr(4), value.data))
        return;
    } else {
      return;
    }
    std::string folded = Fold(name);
    auto it = current->values.find(folded);
    if (it == current->values.end()) {
      if (tree.valueCount >= SettingsStore::kMaxValues)
        return;
      ++tree.valueCount;
      value.name = std::move(name);
      current->values.emplace(std::move(folded), std::move(value));
    } else {
      value.name = std::move(name);
      it->second = std::move(value);
    }
  }

  void Run(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF"))
      text.remove_prefix(3);
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos)
        end = text.size();
      std::string_view line = text.substr(start, end - start);
      start = end + 1;
      if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
      line = Trim(line);
      if (line.empty() || line.front() == ';' || line.front() == '#')
        continue;
      if (line.front() == '[') {
        current = Header(line);
      } else {
        ValueLine(line);
      }
    }
  }
};

void WriteNode(const NodeT &node, std::string &path, std::string &out, bool isRoot) {
  if (!isRoot || !node.values.empty()) {
    out += '[';
    out += path;
    out += "]\n";
  }
  for (const auto &[folded, v] : node.values) {
    if (v.name.empty()) {
      out += '@';
    } else if (v.name == "@") {
      out += "\\@";
    } else {
      out += Escape(v.name, false);
    }
    switch (v.type) {
    case SettingsType::Dword:
      out += "=dword:";
      out += std::to_string(static_cast<std::int32_t>(v.dword));
      break;
    case SettingsType::String:
      out += "=sz:";
      out += Escape(v.data, false);
      break;
    case SettingsType::Binary:
      out += "=hex:";
      for (char c : v.data)
        AppendHexByte(out, static_cast<unsigned char>(c));
      break;
    }
    out += '\n';
  }
  if (!isRoot || !node.values.empty())
    out += '\n';
  for (const auto &[folded, child] : node.keys) {
    const std::size_t length = path.size();
    if (!isRoot)
      path += '/';
    path += Escape(child->name, true);
    WriteNode(*child, path, out, false);
    path.resize(length);
  }
}

} // namespace

std::string FoldSettingsName(std::string_view name) { return Fold(name); }

SettingsFileRead ReadSettingsFile(const std::filesystem::path &file, std::string &bytes) {
  return ReadRegularFile(file, SettingsStore::kMaxFileBytes, bytes);
}

bool WriteSettingsFileAtomically(const std::filesystem::path &file, const std::string &content) {
  return WriteFileAtomically(file, content);
}

SettingsFileLock::SettingsFileLock(const std::filesystem::path &file) {
  if (file.empty())
    return;
  std::error_code ec;
  if (!file.parent_path().empty())
    std::filesystem::create_directories(file.parent_path(), ec);
  const std::string name = file.string() + ".lock";
  fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd_ < 0)
    return;
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
  }
}

SettingsFileLock::~SettingsFileLock() {
  if (fd_ >= 0)
    ::close(fd_); // closing the only descriptor releases the lock
}

void ParseSettingsText(std::string_view text, SettingsStore::Tree &tree) { Parser{tree}.Run(text); }

std::string FormatSettingsText(const SettingsStore::Tree &tree) {
  std::string out = "; Orvalis settings\n\n";
  std::string path;
  WriteNode(tree.root, path, out, true);
  return out;
}

} // namespace platform

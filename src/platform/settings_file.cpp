#include "platform/settings_file.h"

#include "platform/safe_file.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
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
bool WriteFileAtomically(const std::filesystem::path &file, const std::string &content,
                         struct stat *written) {
  if (file.empty())
    return false;
  const std::filesystem::path folder = file.parent_path();
  std::error_code ec;
  if (!folder.empty())
    std::filesystem::create_directories(folder, ec);
  return WriteFileSafely(file.string(), content, 0600, written) == 0;
}

using Tree = SettingsStore::Tree;
using NodeT = SettingsStore::Node;
using ValueT = SettingsStore::Value;

// "[a/b]": the names of the key a\b below the root (none for the root); false for a broken header.
bool HeaderNames(std::string_view line, std::vector<std::string> &names) {
  names.clear();
  const std::size_t close = FindUnescaped(line, ']', 1);
  if (close == std::string_view::npos || close + 1 != line.size())
    return false;
  const std::string_view inner = line.substr(1, close - 1);
  if (inner.empty())
    return true;
  for (std::size_t start = 0; start <= inner.size();) {
    std::size_t end = FindUnescaped(inner, '/', start);
    if (end == std::string_view::npos)
      end = inner.size();
    std::string name = Unescape(inner.substr(start, end - start));
    if (name.empty() || name.size() > SettingsStore::kMaxKeyName ||
        name.find('\\') != std::string::npos || names.size() >= SettingsStore::kMaxDepth)
      return false;
    names.push_back(std::move(name));
    start = end + 1;
  }
  return true;
}

// "name=type:data": false for a line that makes no sense.
bool ValueOfLine(std::string_view line, ValueT &value) {
  const std::size_t eq = FindUnescaped(line, '=');
  if (eq == std::string_view::npos)
    return false;
  const std::string_view rawName = Trim(line.substr(0, eq));
  const std::string_view rest = Trim(line.substr(eq + 1));
  if (rawName.empty())
    return false; // the default value is written "@"
  value.name = rawName == "@" ? std::string() : Unescape(rawName);
  if (value.name.size() > SettingsStore::kMaxValueName)
    return false;
  if (rest.starts_with("dword:")) {
    value.type = SettingsType::Dword;
    return ParseDword(Trim(rest.substr(6)), value.dword);
  }
  if (rest.starts_with("sz:")) {
    value.type = SettingsType::String;
    value.data = Unescape(rest.substr(3));
    return true;
  }
  if (rest.starts_with("hex:")) {
    value.type = SettingsType::Binary;
    return ParseHex(rest.substr(4), value.data);
  }
  return false;
}

// The lines of a text as the parser takes them: each trimmed, its end of line apart.
class Lines {
public:
  explicit Lines(std::string_view text) : text_(text) {
    if (text_.starts_with("\xEF\xBB\xBF"))
      next_ = 3;
  }
  // The lines from `from` (a line's start) to `to` (the start of another, or the end).
  Lines(std::string_view text, std::size_t from, std::size_t to)
      : text_(text.substr(0, to)), next_(from == 0 && text.starts_with("\xEF\xBB\xBF") ? 3 : from) {
  }
  // The next line, false at the end. `begin`..`next` is the whole line with its end.
  bool Next() {
    if (next_ >= text_.size())
      return false;
    begin = next_;
    std::size_t end = text_.find('\n', begin);
    next = end == std::string_view::npos ? text_.size() : end + 1;
    if (end == std::string_view::npos)
      end = text_.size();
    std::string_view line = text_.substr(begin, end - begin);
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    trimmed = Trim(line);
    next_ = next;
    return true;
  }
  bool Skipped() const {
    return trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#';
  }
  bool Header() const { return trimmed.front() == '['; }

  std::size_t begin = 0, next = 0;
  std::string_view trimmed;

private:
  std::string_view text_;
  std::size_t next_ = 0;
};

struct Parser {
  Tree &tree;
  NodeT *current = nullptr;
  std::vector<std::string> names;

  // The key of a header, created when missing; null for a broken header.
  NodeT *Header(std::string_view line) {
    // The whole path is checked before any key is made.
    if (!HeaderNames(line, names))
      return nullptr;
    NodeT *node = &tree.root;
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
    ValueT value;
    if (!current || !ValueOfLine(line, value))
      return;
    std::string folded = Fold(value.name);
    auto it = current->values.find(folded);
    if (it == current->values.end()) {
      if (tree.valueCount >= SettingsStore::kMaxValues)
        return;
      ++tree.valueCount;
      current->values.emplace(std::move(folded), std::move(value));
    } else {
      it->second = std::move(value);
    }
  }

  void Run(std::string_view text) {
    for (Lines lines(text); lines.Next();) {
      if (lines.Skipped())
        continue;
      if (lines.Header())
        current = Header(lines.trimmed);
      else
        ValueLine(lines.trimmed);
    }
  }
};

// False when the header surely names another key than the folded path (a header without escapes
// is compared name by name; folding keeps the length of a name); true when it may name the key.
bool IsHeaderOf(std::string_view line, const std::vector<std::string> &path) {
  if (line.find('\\') != std::string_view::npos || !line.ends_with(']'))
    return true; // left to the whole parse
  std::string_view inner = line.substr(1, line.size() - 2);
  for (std::size_t i = 0;; ++i) {
    const std::size_t slash = inner.find('/');
    const std::string_view name = inner.substr(0, slash);
    if (i >= path.size() || name.size() != path[i].size() || Fold(name) != path[i])
      return inner.empty() && path.empty(); // "[]" is the root
    if (slash == std::string_view::npos)
      return i + 1 == path.size();
    inner.remove_prefix(slash + 1);
  }
}

// The start of the next line from `from` on that the parser takes for a key's header (its first
// character past blanks a '['), or the text's size. Only the brackets and the ends of the lines
// they stand in are looked at, each once: a line is judged by its first bracket and passed whole
// when that is not its first character, so a line of brackets costs no more than its length.
std::size_t NextHeader(std::string_view text, std::size_t from) {
  for (std::size_t bracket = from; (bracket = text.find('[', bracket)) != std::string_view::npos;) {
    // Back to the line's start, no further than where the search began.
    const std::size_t newline = text.substr(from, bracket - from).rfind('\n');
    if (newline != std::string_view::npos || from == 0 || text[from - 1] == '\n') {
      const std::size_t start = newline == std::string_view::npos ? from : from + newline + 1;
      std::size_t first = start;
      if (first == 0 && text.starts_with("\xEF\xBB\xBF"))
        first = 3;
      while (first < bracket && IsBlank(text[first]))
        ++first;
      if (first == bracket)
        return start;
    }
    bracket = text.find('\n', bracket);
    if (bracket == std::string_view::npos)
      break;
    from = ++bracket;
  }
  return text.size();
}

void AppendValueLine(std::string &out, const ValueT &v) {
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
}

std::vector<std::string> Folded(const std::vector<std::string> &names) {
  std::vector<std::string> out;
  out.reserve(names.size());
  for (const std::string &name : names)
    out.push_back(Fold(name));
  return out;
}

bool StartsWith(const std::vector<std::string> &path, const std::vector<std::string> &prefix) {
  return path.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

// A new key, with the value when one is given, at the end of the text.
void AppendSection(std::string &text, const std::vector<std::string> &parts, const ValueT *value) {
  if (text.empty())
    text = "; Orvalis settings\n";
  if (text.back() != '\n')
    text += '\n';
  if (!text.ends_with("\n\n"))
    text += '\n';
  text += '[';
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i)
      text += '/';
    text += Escape(parts[i], true);
  }
  text += "]\n";
  if (value) {
    AppendValueLine(text, *value);
    text += '\n';
  }
}

} // namespace

std::string FoldSettingsName(std::string_view name) { return Fold(name); }

namespace {

SettingsFileStamp StampOf(const struct stat &st) {
  SettingsFileStamp stamp;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = static_cast<std::uint64_t>(st.st_size);
  stamp.modified = static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000000000u +
                   static_cast<std::uint64_t>(st.st_mtim.tv_nsec);
  return stamp;
}

// Files whose lock could not be had in time on this thread: their next lock is only tried.
thread_local std::vector<std::string> t_stuckLocks;

void Wake(int) {}

// An exclusive lock on fd, waited for as long as given: a timer aimed at this thread interrupts
// the blocking wait again and again until the time is up (a blocking wait, not polling, so that
// a waiter takes its turn among programs that write one change after another). False with errno
// EINTR when the time ran out.
bool WaitForLock(int fd, int milliseconds) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
    return true;
  if (errno != EWOULDBLOCK)
    return false;
  errno = EINTR;
  if (milliseconds <= 0)
    return false;
  // A real-time signal of the program's own with a handler that does nothing and does not
  // restart the wait.
  static const int wake = [] {
    const int signal = SIGRTMIN + 5;
    struct sigaction action {};
    action.sa_handler = Wake;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    return signal;
  }();
  sigevent event{};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = wake;
  event._sigev_un._tid = ::gettid();
  timer_t timer;
  if (::timer_create(CLOCK_MONOTONIC, &event, &timer) != 0)
    return false;
  sigset_t only, old;
  sigemptyset(&only);
  sigaddset(&only, wake);
  ::pthread_sigmask(SIG_UNBLOCK, &only, &old);
  constexpr long kTick = 20'000'000; // ns
  const itimerspec ticks{{0, kTick}, {0, kTick}};
  ::timer_settime(timer, 0, &ticks, nullptr);
  using Clock = std::chrono::steady_clock;
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(milliseconds);
  bool held = false;
  int error = 0;
  while (!(held = ::flock(fd, LOCK_EX) == 0)) {
    error = errno;
    if (error != EINTR || Clock::now() >= until)
      break;
  }
  // No tick may stay pending to interrupt anything else.
  ::pthread_sigmask(SIG_BLOCK, &only, nullptr);
  ::timer_delete(timer);
  const timespec now{0, 0};
  while (::sigtimedwait(&only, nullptr, &now) == wake) {
  }
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = error;
  return held;
}

} // namespace

SettingsFileStamp StampOfSettingsFile(const std::filesystem::path &file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? StampOf(st) : SettingsFileStamp{};
}

SettingsFileRead ReadSettingsFile(const std::filesystem::path &file, std::string &bytes,
                                  SettingsFileStamp *stamp) {
  struct stat st {};
  const SettingsFileRead read =
      ReadRegularFile(file, SettingsStore::kMaxFileBytes, bytes, true, stamp ? &st : nullptr);
  if (stamp)
    *stamp = read == SettingsFileRead::Ok ? StampOf(st) : SettingsFileStamp{};
  return read;
}

bool WriteSettingsFileAtomically(const std::filesystem::path &file, const std::string &content,
                                 SettingsFileStamp *stamp) {
  struct stat st {};
  const bool written = WriteFileAtomically(file, content, stamp ? &st : nullptr);
  if (stamp)
    *stamp = written ? StampOf(st) : SettingsFileStamp{};
  return written;
}

SettingsFileLock::SettingsFileLock(const std::filesystem::path &file) {
  if (file.empty())
    return;
  std::error_code ec;
  if (!file.parent_path().empty())
    std::filesystem::create_directories(file.parent_path(), ec);
  const std::string name = file.string() + ".lock";
  // Reading is enough for the lock, so one left by another user still serves when it can be
  // read; a new one may be read by all, it holds nothing.
  const int flags = O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  fd_ = ::open(name.c_str(), O_RDONLY | flags, 0644);
  if (fd_ < 0 && errno == EACCES)
    fd_ = ::open(name.c_str(), O_WRONLY | flags, 0644);
  if (fd_ < 0)
    return;
  const auto stuck = std::find(t_stuckLocks.begin(), t_stuckLocks.end(), name);
  const bool waited = stuck == t_stuckLocks.end();
  if (WaitForLock(fd_, waited ? kWaitMilliseconds : 0)) {
    if (!waited)
      t_stuckLocks.erase(stuck);
    return;
  }
  if (waited && errno == EINTR)
    t_stuckLocks.push_back(name);
  ::close(fd_);
  fd_ = -1;
}

SettingsFileLock::~SettingsFileLock() {
  if (fd_ >= 0)
    ::close(fd_); // closing the only descriptor releases the lock
}

void ParseSettingsText(std::string_view text, SettingsStore::Tree &tree) {
  Parser parser{tree, nullptr, {}};
  parser.Run(text);
}

void EditSettingsText(std::string &text, const SettingsChange &change) {
  const std::vector<std::string> target = Folded(change.parts);
  const std::string name = Fold(change.name);
  // Where the change goes: the lines to remove, the line to replace, the place of a new value.
  struct Range {
    std::size_t begin, end;
  };
  std::vector<Range> remove;
  std::optional<Range> replace;
  std::optional<std::size_t> insertAt; // after the last value of the key's last header
  // A key erased may have been all that made its parent: the parent keeps a header of its own.
  std::vector<std::string> parent = target;
  if (!parent.empty())
    parent.pop_back();
  bool parentStays = parent.empty();
  std::vector<std::string> names;
  ValueT value;
  // Key by key: a header line, then its lines up to the next header.
  for (std::size_t header = NextHeader(text, 0); header < text.size();) {
    Lines headerLine(text, header, text.size());
    headerLine.Next();
    const std::size_t body = headerLine.next;
    const std::size_t end = NextHeader(text, body);
    const std::size_t at = header;
    header = end;
    if (change.kind != SettingsChange::EraseKey && !IsHeaderOf(headerLine.trimmed, target))
      continue;
    if (!HeaderNames(headerLine.trimmed, names))
      continue; // its lines belong to no key
    const std::vector<std::string> path = Folded(names);
    if (change.kind == SettingsChange::EraseKey && StartsWith(path, target)) {
      remove.push_back({at, end});
      continue;
    }
    parentStays = parentStays || StartsWith(path, parent);
    if (path != target)
      continue;
    insertAt = body;
    for (Lines lines(text, body, end); lines.Next();) {
      if (lines.Skipped() || !ValueOfLine(lines.trimmed, value))
        continue;
      insertAt = lines.next;
      if (Fold(value.name) != name)
        continue;
      if (change.kind == SettingsChange::EraseValue)
        remove.push_back({lines.begin, lines.next});
      else
        replace = Range{lines.begin, lines.next}; // the last line of the name counts
    }
  }

  switch (change.kind) {
  case SettingsChange::MakeKey:
    AppendSection(text, change.parts, nullptr);
    return;
  case SettingsChange::EraseValue:
  case SettingsChange::EraseKey:
    for (auto it = remove.rbegin(); it != remove.rend(); ++it)
      text.erase(it->begin, it->end - it->begin);
    if (change.kind == SettingsChange::EraseKey && !parentStays)
      AppendSection(text, {change.parts.begin(), change.parts.end() - 1}, nullptr);
    return;
  case SettingsChange::SetValue:
    break;
  }
  if (!replace && !insertAt) {
    AppendSection(text, change.parts, &change.value);
    return;
  }
  std::string line;
  AppendValueLine(line, change.value);
  if (replace) {
    // The line's own end (CRLF in a file edited elsewhere) stays.
    std::size_t end = replace->end;
    if (end > replace->begin && text[end - 1] == '\n')
      --end;
    if (end > replace->begin && text[end - 1] == '\r')
      --end;
    text.replace(replace->begin, end - replace->begin, line);
    return;
  }
  if (*insertAt == text.size() && !text.empty() && text.back() != '\n')
    line.insert(line.begin(), '\n');
  else
    line += '\n';
  text.insert(*insertAt, line);
}

} // namespace platform

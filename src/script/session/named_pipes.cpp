/*
 * Turns a Windows-style pipe name into a Unix socket path in a folder private to the user, then
 * connects, exchanges whole messages and lists the sockets found there. OpenPipe and ListPipes
 * both have the folder's owner and mode checked before they use it. The descriptor OpenPipe hands
 * out is what WritePipeMessage and ReadPipeMessage work on. ChoosePipe ties the listing to a
 * prompt: PipeDirectoryOf completes the name, ListPipes gathers the entries and the user picks
 * one.
 */
#include "script/session/named_pipes.h"

#include "base/text/new_str.h"
#include "platform/prompter.h"
#include "script/session/script_session.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

// Only a is folded, so b must be given in lower case.
bool EqualNoCase(const std::string &a, const char *b) {
  if (a.size() != std::strlen(b))
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i])
      return false;
  return true;
}

// Splits "\\server\pipe\rest" into server and rest; false for other forms.
bool SplitPipeName(const std::string &name, std::string &server, std::string &rest) {
  // For "\\.\pipe\abc" s is 3 and p is 8, which gives server "." and rest "abc". The rest may be
  // empty, as it is for a bare pipe directory, and may hold further backslashes; callers check it
  // themselves.
  if (name.size() < 2 || name[0] != '\\' || name[1] != '\\')
    return false;
  const size_t s = name.find('\\', 2);
  if (s == std::string::npos)
    return false;
  const size_t p = name.find('\\', s + 1);
  if (p == std::string::npos || !EqualNoCase(name.substr(s + 1, p - s - 1), "pipe"))
    return false;
  server = name.substr(2, s - 2);
  rest = name.substr(p + 1);
  return true;
}

} // namespace

std::string PipeFolder() {
  const char *runtime = std::getenv("XDG_RUNTIME_DIR");
  // An empty or relative value is ignored, since the folder would then depend on the working
  // directory.
  if (runtime && *runtime == '/')
    return std::string(runtime) + "/orvalis-pipes";
  return "/tmp/orvalis-pipes-" + std::to_string(::getuid());
}

const char *CheckPipeFolder(const std::string &folder) {
  // An existing entry is no error here; the checks below decide whether it is accepted.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return "Fehler beim Öffnen: Die Pipe reagiert nicht!";
  struct stat st {};
  // lstat does not follow a symbolic link, so a link fails the directory test even when its target
  // would pass.
  if (::lstat(folder.c_str(), &st) != 0)
    return "Fehler beim Öffnen: Die Pipe reagiert nicht!";
  // Mode 0750 leaves 050 under the mask and is refused; 0700 leaves 0.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
    return "Fehler beim Öffnen: Der Pipe-Ordner ist nicht allein diesem Benutzer zugänglich!";
  return nullptr;
}

std::string PipePath(const std::string &pipeName) {
  std::string server, rest;
  if (!SplitPipeName(pipeName, server, rest) || server != ".")
    return {};
  // A zero byte is refused because the path is later used as a C string and would end there.
  if (rest.empty() || rest == "." || rest == ".." || rest.find('/') != std::string::npos ||
      rest.find('\\') != std::string::npos || rest.find('\0') != std::string::npos)
    return {};
  return PipeFolder() + "/" + rest;
}

const char *OpenPipe(int &fd, const std::string &name, int32_t timeoutMs, bool nonBlocking) {
  fd = -1;
  const std::string path = PipePath(name);
  sockaddr_un address{};
  // The terminating zero must fit into sun_path too, hence >=.
  if (path.empty() || path.size() >= sizeof address.sun_path)
    return "Fehler beim Öffnen: Die Pipe reagiert nicht!";
  if (const char *error = CheckPipeFolder(PipeFolder()))
    return error;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // The steady clock keeps the deadline unaffected by changes of the system time.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Connecting never blocks: a server whose queue is full answers EAGAIN and is waited for
    // below, for at most the time-out.
    fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
      return "Fehler beim Öffnen: Die Pipe reagiert nicht!";
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
      // The socket was made non-blocking for the connect alone; a caller who wants blocking reads
      // and writes gets the flag cleared here.
      if (!nonBlocking && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        fd = -1;
        return "Fehler beim Konfigurieren des Pipe-Status!";
      }
      return nullptr;
    }
    // Taken before close, which may overwrite errno.
    const int error = errno;
    ::close(fd);
    fd = -1;
    // Only a busy pipe (its queue of connections full) is waited for; a missing one fails.
    const bool busy = error == EAGAIN;
    if (!busy || timeoutMs <= 0)
      return "Fehler beim Öffnen: Die Pipe reagiert nicht!";
    // Checked after an attempt, so with 50 ms the tries come at roughly 0, 20, 40 and 60 ms. Each
    // one uses a new socket.
    if (std::chrono::steady_clock::now() >= until)
      return "Öffnen der Pipe fehlgeschlagen: Pipe reagiert nicht!";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool WritePipeMessage(int fd, const char *text, size_t length) {
  // Without MSG_NOSIGNAL, writing to a closed connection would raise SIGPIPE, which by default
  // ends the process.
  const ssize_t n = ::send(fd, text, length, MSG_NOSIGNAL);
  return n >= 0 && static_cast<size_t>(n) == length;
}

int ReadPipeMessage(int fd, bool nonBlocking, std::string &out) {
  const int flags = nonBlocking ? MSG_DONTWAIT : 0;
  // The size of the waiting message first, so that nothing of a long one is cut.
  char probe;
  // MSG_PEEK leaves the message queued and MSG_TRUNC returns its full length: a message of 5000
  // bytes answers 5000 although probe takes one. The second recv then removes it.
  const ssize_t size = ::recv(fd, &probe, 1, MSG_PEEK | MSG_TRUNC | flags);
  if (size < 0)
    return nonBlocking && (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
  if (size == 0)
    return -1; // the other end closed
  out.resize(static_cast<size_t>(size));
  const ssize_t n = ::recv(fd, out.data(), out.size(), flags);
  if (n < 0)
    return -1;
  out.resize(static_cast<size_t>(n));
  return 1;
}

bool ListPipes(NewStr &text, const std::string &directory) {
  // Callers get an empty text rather than a null one, even when nothing is listed.
  if (!text.text)
    text.Assign("");
  std::string server, rest;
  if (!SplitPipeName(directory, server, rest) || server != ".")
    return true;
  if (CheckPipeFolder(PipeFolder()))
    return true; // an unsafe folder lists nothing
  std::error_code ec;
  std::vector<std::string> names;
  for (std::filesystem::directory_iterator it(PipeFolder(), ec), end; !ec && it != end;
       it.increment(ec))
    if (it->symlink_status(ec).type() == std::filesystem::file_type::socket)
      names.push_back(it->path().filename().string());
  // Directory iteration has no defined order.
  std::sort(names.begin(), names.end());
  for (const std::string &n : names) {
    const std::string line = n.substr(0, 1024) + "\n";
    text.AppendN(line.c_str(), static_cast<uint32_t>(line.size()));
  }
  return true;
}

std::string PipeDirectoryOf(const std::string &name) {
  const auto count = std::count(name.begin(), name.end(), '\\');
  // With four backslashes the server and pipe parts are complete, and anything after the fourth is
  // cut: "\\.\pipe\abc" becomes "\\.\pipe\".
  if (count >= 4) {
    size_t at = 0;
    for (int i = 0; i < 4; ++i)
      at = name.find('\\', at) + 1;
    return name.substr(0, at);
  }
  // Indexed by the number of backslashes present, 0 to 3: "\\.\" has three and gets "pipe\".
  static const char *const missing[] = {"\\\\.\\pipe\\", "\\.\\pipe\\", ".\\pipe\\", "pipe\\"};
  return name + missing[count];
}

bool ScriptSession::ChoosePipe(std::string &name, const char *caption) {
  NewStr list;
  ListPipes(list, PipeDirectoryOf(name));
  std::vector<std::string> entries;
  for (const char *p = list.text; p && *p;) {
    const char *end = std::strchr(p, '\n');
    entries.emplace_back(p, end ? end - p : std::strlen(p));
    p = end ? end + 1 : p + std::strlen(p);
  }
  auto chosen = platform::GetPrompter().AskChoice(
      nullptr, "Pipe auswählen:", caption ? caption : "", entries);
  // No answer or an index outside the list counts as cancelled, and name is emptied.
  if (!chosen || *chosen < 0 || static_cast<size_t>(*chosen) >= entries.size()) {
    name.clear();
    return false;
  }
  name = entries[static_cast<size_t>(*chosen)];
  return true;
}

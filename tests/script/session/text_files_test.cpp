// Text files and named pipes served by the session's request 18.

#include "base/text/new_str.h"
#include "platform/messages.h"
#include "platform/scripted_prompter.h"
#include "script/script_request.h"
#include "script/script_test_util.h"
#include "script/session/named_pipes.h"
#include "script/session/script_session.h"
#include "support/child_limits.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

// Fixture that drives the session only through HandleRequest and checks three results: the return
// code, the text buffer and the files or pipes touched. Tests queue the expected dialog answers
// before each request, because the prompter is consulted while the request runs. Pipe tests start
// a local socket server first, then send the request, join the thread and only then read what it
// received.
class TextFileTest : public ScriptTest {
protected:
  void SetUp() override {
    ScriptTest::SetUp();
    dir = std::filesystem::temp_directory_path() /
          ("orv_textfile_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const char *saved = std::getenv("XDG_RUNTIME_DIR");
    // Kept apart from the value so that TearDown can tell an unset variable from an empty one.
    hadRuntime = saved != nullptr;
    // Copied into a string because the setenv below may invalidate the pointer from getenv.
    runtime = saved ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    // Has to follow the setenv; Listen later binds its sockets inside this folder.
    ASSERT_EQ(CheckPipeFolder(PipeFolder()), nullptr); // creates it
  }
  void TearDown() override {
    if (hadRuntime)
      ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    else
      ::unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(dir);
    ScriptTest::TearDown();
  }
  // Sends request 18 and answers the code; text is the text filled or written.
  int32_t Request(int32_t operation, const std::string &name, int64_t third) {
    ScriptRequest r;
    r.kind = 18;
    r.code = operation;
    // Pointers travel as 64-bit integers, so both the buffer and the name must stay alive until
    // HandleRequest returns.
    r.first = reinterpret_cast<int64_t>(&text);
    r.second = reinterpret_cast<int64_t>(name.c_str());
    r.third = third;
    return session.HandleRequest(r);
  }
  // Puts a in the low and b in the high 32 bits: Pair(1, 3) is 0x0000000300000001. The casts
  // through uint32_t stop a negative a from sign-extending over b.
  static int64_t Pair(int32_t a, int32_t b) {
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(b)) << 32) |
                                static_cast<uint32_t>(a));
  }
  // A null buffer reads as "", so callers can't tell it from an empty text.
  std::string Text() const { return text.text ? text.text : ""; }
  std::string Path(const char *name) const { return (dir / name).string(); }
  // Binary mode keeps "\r\n" intact for the comparisons; a file that can't be opened gives "".
  static std::string FileText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static platform::ScriptedPrompter &Prompter() {
    // The cast is unchecked and relies on the scripted prompter being the installed one.
    return static_cast<platform::ScriptedPrompter &>(platform::GetPrompter());
  }
  // A pipe server that takes one connection, keeps the first message it receives (when
  // receive is set) and answers with the given messages.
  int Listen(const char *name) {
    // SOCK_SEQPACKET keeps message boundaries, so one send arrives as one message and the tests
    // can count and skip them.
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = PipeFolder() + "/" + name;
    // Copying one byte less than the array holds leaves the zeroed last byte as terminator.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // Binding fails if the socket file already exists, and closing the descriptor doesn't remove
    // it, so every listener in a test needs its own name.
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    // Listening before the server thread starts lets a client connect at once; the connection
    // queues until accept runs.
    EXPECT_EQ(::listen(fd, 4), 0);
    return fd;
  }
  // The answers are copied into the thread, but received is a reference: it must outlive the
  // thread and be read only after join.
  std::thread Serve(int listener, bool receive, std::vector<std::string> answers,
                    std::string &received) {
    return std::thread([listener, receive, answers, &received] {
      const int c = ::accept(listener, nullptr, nullptr);
      if (c < 0)
        return;
      if (receive) {
        char buffer[1000];
        const ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
        received.assign(buffer, n > 0 ? static_cast<size_t>(n) : 0);
      }
      // MSG_NOSIGNAL turns a send to a departed client into an error instead of a SIGPIPE that
      // would end the test program.
      for (const std::string &a : answers)
        ::send(c, a.data(), a.size(), MSG_NOSIGNAL);
      ::shutdown(c, SHUT_WR);
      char rest[16];
      // Runs until the client closes its end, so join returns only once the request has released
      // the connection.
      while (::recv(c, rest, sizeof rest, 0) > 0) {
      }
      ::close(c);
    });
  }
  ScriptSession session;
  NewStr text;
  std::filesystem::path dir;
  std::string runtime;
  bool hadRuntime = false;
};

TEST_F(TextFileTest, ReadsLinesAndBytes) {
  const std::string file = Path("three.txt");
  std::ofstream(file, std::ios::binary) << "eins\r\nzwei\ndrei";
  struct Case {
    int32_t operation, first, second;
    const char *text;
  } cases[] = {
      {0, 1, 1, "zwei\n"}, {0, 0, -1, "eins\r\nzwei\ndrei"},
      {0, 5, 2, ""}, // past the last line: nothing
      {0, 2, 9, "drei"},   {1, 6, 3, "zwe"},
      {1, 11, -1, "drei"}, {1, 40, 5, ""},
  };
  for (const Case &c : cases) {
    // Stale content shows whether a read that yields nothing still clears the buffer.
    text.Assign("alt");
    EXPECT_EQ(Request(c.operation, file, Pair(c.first, c.second)),
              static_cast<int32_t>(std::strlen(c.text)))
        << c.operation << " " << c.first << " " << c.second;
    EXPECT_EQ(Text(), c.text) << c.operation << " " << c.first << " " << c.second;
  }
  Prompter().AnswerMessageBox(platform::IDOK, "Datei nicht gefunden!");
  EXPECT_EQ(Request(0, Path("none.txt"), Pair(0, -1)), -1);
  // No file chosen in the dialog returns 0, unlike the -1 for a missing file.
  Prompter().AnswerOpenFile(std::nullopt);
  EXPECT_EQ(Request(0, "*.txt", Pair(0, -1)), 0);
  EXPECT_EQ(Prompter().Records().back().caption, "Text-Datei einlesen (*.txt)");
}

TEST_F(TextFileTest, WritesByMode) {
  const std::string file = Path("out.txt");
  text.Assign("abc");
  EXPECT_EQ(Request(3, file, 1), 1);
  EXPECT_EQ(Request(3, file, 2), 1); // append
  EXPECT_EQ(FileText(file), "abcabc");
  EXPECT_EQ(Request(3, file, 1), 1); // overwrite
  EXPECT_EQ(FileText(file), "abc");
  Prompter().AnswerMessageBox(platform::IDYES, "existiert bereits");
  EXPECT_EQ(Request(3, file, 0), 1); // asked: Yes appends
  EXPECT_EQ(FileText(file), "abcabc");
  Prompter().AnswerMessageBox(platform::IDCANCEL, "existiert bereits");
  EXPECT_EQ(Request(3, file, 0), 0);
  // The name is remembered: an empty one writes to the same file.
  EXPECT_EQ(Request(3, "", 1), 1);
  // The file held "abcabc" before, so "abc" proves that the write with the empty name reached it.
  EXPECT_EQ(FileText(file), "abc");
}

// Overwriting a text file on a full disk keeps the old one.
TEST_F(TextFileTest, FailedOverwriteKeepsTheOldFile) {
  EXPECT_IN_LIMITED_CHILD(testlimits::FileSize(4096), [&] {
    const std::string file = Path("kept.txt");
    std::ofstream(file, std::ios::binary) << "old text";
    // 10000 bytes exceed the 4096-byte limit, while the 8 bytes of "old text" fit. The limit
    // applies in the child, so the other tests are unaffected.
    text.Assign(std::string(10000, 'x').c_str());
    Prompter().AnswerMessageBox(platform::IDOK, "Fehler beim Schreiben");
    const bool kept = Request(3, file, 1) == 0 && FileText(file) == "old text";
    std::filesystem::remove_all(dir); // the child ends without TearDown
    return kept;
  });
}

TEST_F(TextFileTest, PipeQueryAndAnswers) {
  const int listener = Listen("srv");
  std::string received;
  std::thread server = Serve(listener, true, {"eins", "zwei", "drei"}, received);
  const std::string query = "\\\\.\\pipe\\srv:frage*1";
  // The count includes the skipped message: three are received, "eins" is dropped and the other
  // two are joined with "\r\n".
  EXPECT_EQ(Request(2, query, Pair(1, 3)), 3); // the first message is skipped
  server.join();
  EXPECT_EQ(received, "frage*1"); // a star after the colon belongs to the message
  EXPECT_EQ(Text(), "zwei\r\ndrei");
  ::close(listener);
}

TEST_F(TextFileTest, EmptyPipeWithoutWaitingGivesNothingQuietly) {
  const int listener = Listen("quiet");
  std::string received;
  std::thread server = Serve(listener, true, {}, received);
  text.Assign("alt");
  // Count -1: non-blocking, one message at most, and no error box (the prompter is strict).
  EXPECT_EQ(Request(2, "\\\\.\\pipe\\quiet", Pair(0, -1)), 0);
  EXPECT_EQ(Text(), "");
  server.join();
  ::close(listener);
}

// A session whose message pump presses Escape on the third round.
class EscapingSession : public ScriptSession {
public:
  // Lets the test tell whether the request went through the waiting loop at all.
  int pumps = 0;

protected:
  void PumpMessages() override {
    if (++pumps == 3)
      Interrupt();
  }
};

TEST_F(TextFileTest, WaitingModeRetriesFailedReadsUntilEscape) {
  for (const bool waiting : {true, false}) {
    const int listener = Listen(waiting ? "wait" : "nowait");
    std::string received;
    std::thread server = Serve(listener, true, {"eins"}, received);
    // The server answers once and hangs up; two messages are asked for.
    const std::string name = waiting ? "\\\\.\\pipe\\wait*:frage" : "\\\\.\\pipe\\nowait:frage";
    // Only the mode without waiting reports the failed second read; in waiting mode a box would be
    // unexpected.
    if (!waiting)
      Prompter().AnswerMessageBox(platform::IDOK, "Lesen der Pipe fehlgeschlagen!");
    // Request always uses the fixture's own session, so the request is built by hand here.
    EscapingSession escaping;
    ScriptRequest r;
    r.kind = 18;
    r.code = 2;
    r.first = reinterpret_cast<int64_t>(&text);
    r.second = reinterpret_cast<int64_t>(name.c_str());
    r.third = Pair(0, 2);
    // Both modes keep the one message that arrived: the failure or Escape ends the reading but
    // doesn't discard "eins".
    EXPECT_EQ(escaping.HandleRequest(r), 1) << waiting;
    server.join();
    EXPECT_EQ(received, "frage") << waiting; // the star before the colon is no part of it
    EXPECT_EQ(Text(), "eins");
    EXPECT_EQ(escaping.pumps, waiting ? 3 : 0);
    ::close(listener);
  }
}

TEST_F(TextFileTest, MessageWrittenToAPipe) {
  const int listener = Listen("post");
  std::string received;
  std::thread server = Serve(listener, true, {}, received);
  text.Assign("hallo");
  EXPECT_EQ(Request(4, "\\\\.\\pipe\\post", 0), 1);
  server.join();
  EXPECT_EQ(received, "hallo");
  ::close(listener);
  Prompter().AnswerMessageBox(platform::IDOK, "Fehler beim Öffnen: Die Pipe reagiert nicht!");
  EXPECT_EQ(Request(4, "\\\\.\\pipe\\nobody", 0), 0);
  EXPECT_EQ(Prompter().Records().back().caption, "\\\\.\\pipe\\nobody");
  Prompter().AnswerMessageBox(platform::IDOK, "Pipe reagiert nicht");
  EXPECT_EQ(Request(4, "\\\\.\\pipe\\..", 0), 0); // never leaves the pipe folder
}

TEST_F(TextFileTest, PipeFolderMustBeTheUsersOwn) {
  namespace fs = std::filesystem;
  const char *refused = "Fehler beim Öffnen: Der Pipe-Ordner ist nicht allein diesem Benutzer "
                        "zugänglich!";
  // A missing folder is made private.
  const fs::path made = dir / "made";
  EXPECT_EQ(CheckPipeFolder(made.string()), nullptr);
  EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all);
  const fs::path open = dir / "open", link = dir / "link", file = dir / "file";
  fs::create_directory(open);
  // Read and search rights for others are enough for a refusal, even without write access.
  fs::permissions(open, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  fs::create_directory_symlink(made, link); // points at a private folder, still refused
  std::ofstream(file) << "x";
  for (const fs::path &p : {open, link, file})
    EXPECT_STREQ(CheckPipeFolder(p.string()), refused) << p;
  if (::getuid() == 0) { // only root can give a folder away
    const fs::path foreign = dir / "foreign";
    // Takes over the attributes of the private folder, so the owner changed below is the only
    // reason left to refuse it.
    fs::create_directory(foreign, made);
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    EXPECT_STREQ(CheckPipeFolder(foreign.string()), refused);
  }

  // A server planted in a folder open to others is never contacted, nor listed.
  const int listener = Listen("planted");
  // The folder passed the check in SetUp; loosening it now shows that the check is repeated when a
  // pipe is used.
  fs::permissions(PipeFolder(), fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::add);
  text.Assign("geheim");
  Prompter().AnswerMessageBox(platform::IDOK, refused);
  EXPECT_EQ(Request(4, "\\\\.\\pipe\\planted", 0), 0);
  NewStr list;
  ListPipes(list, "\\\\.\\pipe\\");
  EXPECT_STREQ(list.text, "");
  pollfd waiting{listener, POLLIN, 0};
  // A pending connection would make the listening socket readable. The requests have already
  // returned, so a zero timeout is enough.
  EXPECT_EQ(::poll(&waiting, 1, 0), 0); // nobody knocked
  ::close(listener);
}

TEST_F(TextFileTest, SilentPipeEndsInTheReadError) {
  // Serve doesn't fit here: it shuts down its sending side, which the client would see as an end
  // rather than as silence.
  const int listener = Listen("silent");
  // Accepts, reads nothing, answers nothing, and waits for the client to give up.
  std::thread server([listener] {
    const int c = ::accept(listener, nullptr, nullptr);
    char rest[16];
    while (c >= 0 && ::recv(c, rest, sizeof rest, 0) > 0) {
    }
    ::close(c);
  });
  // Must be set before the request, since the server never answers and the timeout is what ends
  // the read.
  session.pipeReadTimeoutMs = 1000;
  text.Assign("alt");
  Prompter().AnswerMessageBox(platform::IDOK, "Lesen der Pipe fehlgeschlagen!");
  EXPECT_EQ(Request(2, "\\\\.\\pipe\\silent:frage", Pair(0, 1)), 0);
  // The caption names the pipe without the message after the colon.
  EXPECT_EQ(Prompter().Records().back().caption, "\\\\.\\pipe\\silent");
  EXPECT_EQ(Text(), "");
  server.join();
  ::close(listener);
}

} // namespace

#pragma once
// A command session without a window: it reads command files and typed text, splits them into
// statements and blocks, runs the statements through the interpreter, writes its output into a
// sink and asks its questions through the platform's prompter. The command window owns one and
// shows its output; tests and the headless driver use it directly.

#include "script/session/block_state.h"
#include "script/session/reader_slot.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class NewStr;
class ScriptEnv;
namespace platform {
class Window;
}
struct ScriptRequest;

// Result of a run that ended (outermost input done, failure or stop).
constexpr int32_t kRunEnded = -105;
// Most inputs (command files and texts) that may run inside one another.
constexpr int32_t kMaxRunDepth = 32;
// Default wait of a blocking pipe read for one message, in milliseconds.
constexpr int32_t kPipeReadTimeoutMs = 10000;

class ScriptSession {
public:
  using OutputSink = std::function<void(std::string_view)>;

  explicit ScriptSession(ScriptEnv *env = nullptr);
  virtual ~ScriptSession();
  ScriptSession(const ScriptSession &) = delete;
  ScriptSession &operator=(const ScriptSession &) = delete;

  void SetOutput(OutputSink sink) { output = std::move(sink); }
  void Print(std::string_view text);

  // Runs typed text (a private copy) as the current reader; with closeOnExit an EXIT in it
  // sets closed.
  int32_t RunText(const char *text, bool quiet = false, bool closeOnExit = false);
  // EXEC of a command file (runFile) or of a command text inside the running statement: the
  // calling input continues afterwards. Answers 1 when it ran, 0 when the file could not be
  // opened or the inputs nest deeper than kMaxRunDepth (then the run stops with a message).
  int32_t ExecCommand(const char *text, bool runFile, bool quiet);
  // Resolves and runs a command file; answers 1 when the name was chosen in a dialog.
  int32_t RunCommandFile(const char *text, bool runFile, bool quiet, std::string *remember);
  // Opens a command file as the new current reader; false (with an error box) when it cannot.
  bool OpenCommandFile(const char *name);
  // The same for the window's commands: refused while busy; on success with addToRecent the
  // name goes into the recent command files and its folder into the recent folders.
  bool OpenCommandFile(const char *name, bool addToRecent);

  // Recent command files and folders (group 1 of the recent lists, section "Cmd"). Attaches
  // the lists unless they are attached already; owner answers the settings-key request.
  static void AttachRecentLists(platform::Window *owner = nullptr);
  // The folder of the newest recent command file, else the newest recent folder; empty
  // without either.
  static std::string LastCommandFolder();
  // A recent-file command (15900-15912): the resolved file is opened and run. False when the
  // command is not a recent file or nothing was run.
  bool OpenRecentFile(int command);
  // A recent-folder command: the open dialog for a command file starts in the resolved folder;
  // a chosen file is opened (and remembered as recent) and run. False when nothing was run.
  bool OpenRecentDir(int command);
  // Resolves a command-file name: while a command file runs, a relative name beside that file
  // first; then the current directory, then the folder of the last command file, else the open
  // dialog. Empty when none was chosen; chosen tells whether the name came from the dialog.
  std::string ResolveCommandFile(const char *text, bool &chosen);
  // Whole text of a command file (for tool buttons); false when none was read.
  bool LoadCommandFileText(const char *name, std::string &text);

  int32_t RunReader(bool closeOnExit, bool quiet);
  int32_t RunStatements(char *line, ReaderSlot &slot, bool echo);
  // Escape: asks whether to end the pause or the run.
  void Interrupt();

  // Where data-change notices go: the client hears of changes to its data-set list, the owner
  // (the window that bound data sets to this session) of each changed bound set. 0 for none.
  void SetNotifyTargets(uint32_t client, uint32_t owner) {
    notifyClient = client;
    notifyOwner = owner;
  }
  // Lets open views show the data of this moment: after every run and before every dialog.
  virtual void NotifyDataChanges();

  // The interpreter's callback (userData is the session).
  static int32_t RequestCallback(void *userData, ScriptRequest &request);
  // Answers one request; unknown kinds are marked unhandled (kind and code -1).
  virtual int32_t HandleRequest(ScriptRequest &request);

  // The open or save dialog for a command file's request; false (name emptied) when cancelled.
  bool AskFileName(std::string &name, const char *caption, bool save, int32_t flags);
  // The list of named pipes of the pipe folder named by name; the bare name of the chosen one.
  bool ChoosePipe(std::string &name, const char *caption);

  bool echo = false;
  bool closed = false; // EXIT with closeOnExit
  std::string commandFileName;
  std::vector<std::string> selectedFiles;
  // The text-file name the file services remember between requests, and its filter.
  std::string textFileName;
  int32_t textFileFilterIndex = 1;
  // How long a blocking read of a pipe waits for the next message before it fails, so that a
  // server that accepts and never answers cannot hang the session.
  int32_t pipeReadTimeoutMs = kPipeReadTimeoutMs;
  BlockState &Blocks() { return blocks; }
  bool Busy() const { return reader != nullptr; }
  // Statements and block marks that failed since the session began (syntax errors of blocks
  // included, which stop a run without an error message request).
  int32_t FailedStatements() const { return failedStatements; }
  // EXIT ran in the last run (cleared when the next run starts).
  bool ExitRequested() const { return exitFlag; }
  // 1 while a PAUSE waits, 2 while a box without owner is open; a window ends the wait.
  int32_t WaitState() const { return waitState; }
  void SetWaitState(int32_t state) { waitState = state; }
  // Stops the running input after its statement and drops every reader.
  void StopRun() { Stop(); }
  ScriptEnv *Env() const { return env; }

protected:
  // Pumps waiting messages between lines (a window processes its queue here).
  virtual void PumpMessages() {}
  // Ends a PAUSE: headless sessions have no timer, the wait ends at once.
  virtual void WaitPause(int32_t milliseconds);

private:
  // RunStatements; a kept line runs its kept cut and prepared statements.
  int32_t RunLine(char *line, ReaderSlot &slot, bool echo, KeptLine *kept);
  int32_t RunRequest(ScriptRequest &request);
  // Block control (kinds 35-43; first: the truth of a condition, or a loop's record).
  int32_t ControlRequest(int32_t kind, int64_t first);
  static int32_t ControlCallback(void *userData, int32_t kind, int64_t first);
  int32_t DialogRequest(ScriptRequest &request);
  // Request 18: code = operation 0-4, first = NewStr* (filled, or the text to write), second
  // = the file or pipe name, third = two int32 (low: skip or offset, high: count) for
  // operations 0-2, the write mode in the low byte for 3 and 4.
  int32_t TextFileRequest(ScriptRequest &request);
  int32_t ReadTextFile(NewStr *text, std::string name, int32_t operation, int32_t first,
                       int32_t second);
  int32_t WriteTextFile(const NewStr *text, const std::string &name, int32_t mode);
  int32_t ReadPipe(NewStr *text, const std::string &name, int32_t skip, int32_t count);
  int32_t NumberInput(const NewStr *texts, double **numbers, int32_t rows);
  void PushReader(std::unique_ptr<ReaderSlot> slot);
  // The innermost command file among the running inputs; null when only texts run.
  const ReaderSlot *CallingFile() const;
  bool PopReader();
  void DeleteReaders();
  void PrintOutputLine(const char *text);
  void Stop();

  ScriptEnv *env;
  OutputSink output;
  BlockState blocks;
  std::unique_ptr<ReaderSlot> reader;
  std::vector<std::unique_ptr<ReaderSlot>> stack;
  // Readers of a run that was stopped, kept until the run is over.
  std::vector<std::unique_ptr<ReaderSlot>> stopped;
  bool exitFlag = false;
  int32_t waitState = 0;
  int32_t runDepth = 0;
  int32_t failedStatements = 0;
  uint32_t notifyClient = 0;
  uint32_t notifyOwner = 0;
};

// Escape conversion of output lines and printed texts: \\ \n \r \t, with \r\n and \n\r giving
// one line end (written as CR LF).
std::string ConvertOutputEscapes(std::string_view text);

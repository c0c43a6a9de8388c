// Input dialogs, file dialogs and the pipe choice of the headless session, answered by the
// scripted prompter.

#include "base/text/new_str.h"
#include "datasets/model/brelix_data.h"
#include "datasets/model/data_head.h"
#include "platform/messages.h"
#include "platform/scripted_prompter.h"
#include "script/script_context.h"
#include "script/script_request.h"
#include "script/script_test_util.h"
#include "script/session/named_pipes.h"
#include "script/session/script_session.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// Drives the input, file and pipe dialogs of a ScriptSession with answers queued in advance. A
// test queues its answers in the order the script will ask, runs script text through RunLines,
// then checks the recorded prompts, the script variables and the captured output. The prompter
// comes from platform::GetPrompter() and not from the fixture, so tests look at the newest record
// or count from a remembered start.
class DialogTest : public ScriptTest {
protected:
  void SetUp() override {
    ScriptTest::SetUp();
    session.SetOutput([this](std::string_view s) { out.append(s); });
  }
  // Empties the captured output first, so a search in it sees the messages of this run only.
  void RunLines(const std::string &text) {
    out.clear();
    session.RunText(text.c_str());
  }
  std::string TextOf(const char *name) {
    NewStr s;
    SvTextOf(Slot(name), s);
    return s.text ? s.text : "";
  }
  static platform::ScriptedPrompter &Prompter() {
    return static_cast<platform::ScriptedPrompter &>(platform::GetPrompter());
  }
  // Needs at least one recorded prompt, since back() on an empty vector is undefined.
  const platform::PromptRecord &Last() { return Prompter().Records().back(); }
  ScriptSession session;
  std::string out;
};

TEST_F(DialogTest, InputEditsATextVariable) {
  // INPUT(T) names no prompt, so the answer is paired with the default text "Eingabe:".
  Prompter().AnswerText("neu", "Eingabe:");
  RunLines("VAR T = \"alt\"\nV1 = INPUT(T)");
  EXPECT_EQ(Last().caption, "");
  EXPECT_EQ(Last().initialText, "alt");
  EXPECT_EQ(TextOf("T"), "neu");
  EXPECT_EQ(Value("V1"), 1);
}

TEST_F(DialogTest, InputOfSeveralNumbers) {
  RunLines("V2 = 7");
  // Earlier prompts stay in the records, so the checks below index from this count.
  const size_t first = Prompter().Records().size();
  Prompter().AnswerText("x"); // no number: asked again
  Prompter().AnswerMessageBox(platform::IDOK, "Zahl");
  // V1 takes the second answer without its blanks and V2 takes "3". With the rejected "x" and its
  // message box that makes four records: input, message, input, input.
  Prompter().AnswerText(" 2.5 ").AnswerText("3");
  RunLines("V3 = INPUT(V1, \"a\\tb\", V2, \".Haken\", \"Titel\")");
  const auto &records = Prompter().Records();
  ASSERT_EQ(records.size(), first + 4);
  EXPECT_EQ(records[first + 0].text, "a\tb"); // escapes converted
  EXPECT_EQ(records[first + 0].caption, "Titel");
  EXPECT_EQ(records[first + 2].text, "a\tb");  // asked again after the message
  EXPECT_EQ(records[first + 3].text, "Haken"); // a check-box row loses its point
  EXPECT_EQ(records[first + 3].initialText, "7");
  EXPECT_EQ(Value("V1"), 2.5);
  EXPECT_EQ(Value("V2"), 1); // a check box holds 0 or 1
  EXPECT_EQ(Value("V3"), 1);
}

TEST_F(DialogTest, CancelledInputStopsUnlessAskedToGoOn) {
  Prompter().AnswerText(std::nullopt);
  // Cancelling ends the run at INPUT, so V2 keeps the 0 that SetUp gave it.
  RunLines("INPUT(V1)\nV2 = 9");
  EXPECT_EQ(Value("V2"), 0);
  Prompter().AnswerText(std::nullopt);
  // With 1 as fourth argument a cancelled INPUT answers 0 and the run goes on: V3 = 0 + 5, then V2
  // = 9.
  RunLines("V3 = INPUT(V1, \"p\", \"c\", 1) + 5\nV2 = 9");
  EXPECT_EQ(Value("V3"), 5);
  EXPECT_EQ(Value("V2"), 9);
}

TEST_F(DialogTest, InputChecksItsTargets) {
  // No answers are queued, because each call is expected to fail on its arguments. The third puts
  // a text variable among several targets; the last passes eleven variables with their prompts.
  struct Case {
    const char *call;
    const char *message;
  } cases[] = {
      {"INPUT()", "Zu wenige Parameter!"},
      {"INPUT(\"x\")", "Skalare, Array- oder String-Variable erwartet!"},
      {"INPUT(V1, \"a\", V2, \"b\", T, \"c\", \"d\", 0)",
       "Mehrfach-Eingaben sind nur für skalare Variablen"},
      {"INPUT(V1,\"\",V1,\"\",V1,\"\",V1,\"\",V1,\"\",V1,\"\",V1,\"\",V1,\"\",V1,\"\",V1,\"\","
       "V1,\"\")",
       "Zu viele Parameter!"},
  };
  // T has to exist as a text variable, or the third case would not test the scalar rule.
  RunLines("VAR T = \"t\"");
  for (const Case &c : cases) {
    RunLines(c.call);
    EXPECT_NE(out.find(c.message), std::string::npos) << c.call << ": " << out;
  }
}

// The grid input of arrays and data sets belongs to the window: the built-in hands over the
// object with the dialog texts and marks it changed when the user confirmed.
TEST_F(DialogTest, InputOfAnArrayOrDataSetGoesToTheWindow) {
  struct Seen {
    int32_t kind = 0;
    std::string prompt, caption;
    int64_t object = 0;
  } seen;
  // The lambda captures nothing so that it can serve as a plain callback; its results travel
  // through the user pointer to seen.
  auto callback = [](void *user, ScriptRequest &r) -> int32_t {
    auto &s = *static_cast<Seen *>(user);
    s.kind = r.kind;
    const NewStr *texts = reinterpret_cast<const NewStr *>(r.first);
    // The texts are copied into strings, so the checks after the run do not depend on the
    // request's storage.
    s.caption = texts->GetEntry(0);
    s.prompt = texts->GetEntry(2);
    s.object = r.third;
    // This code stands for a confirmed dialog and becomes the value of INPUT, which V1 receives.
    r.code = 1;
    return 1;
  };
  DDataHead list;
  BrelixData *set = list.InsertNew(0, 1);
  ScriptEnv env;
  env.SetDataList(&list);
  Arry &a = MakeArrayVar("A", {3});
  RunLines("HANDLE D");
  // HANDLE only declares D; this ties it to index 0, where the set was inserted above.
  SvSetDataSetHandle(Slot("D"), 0);
  ASSERT_EQ(
      RunScriptLine("V1 = INPUT(A, \"Werte\\t:\", \"Tabelle\")", &env, callback, &seen, false), 0);
  EXPECT_EQ(seen.kind, 22);
  EXPECT_EQ(seen.prompt, "Werte\t:");
  EXPECT_EQ(seen.caption, "Tabelle");
  EXPECT_EQ(seen.object, reinterpret_cast<int64_t>(&a));
  EXPECT_EQ(Value("V1"), 1);
  // Clears what the array input may have marked, so that Changed() below speaks for INPUT(D)
  // alone.
  env.ResetChanged();
  ASSERT_EQ(RunScriptLine("INPUT(D)", &env, callback, &seen, false), 0);
  EXPECT_EQ(seen.kind, 23);
  EXPECT_EQ(seen.prompt, "Eingabe:");
  EXPECT_EQ(seen.object, reinterpret_cast<int64_t>(set));
  EXPECT_TRUE(env.Changed());
  // The session itself has no grid input.
  RunLines("INPUT(A)");
  EXPECT_NE(out.find("im aktuellen Kontext nicht verf"), std::string::npos) << out;
}

TEST_F(DialogTest, OpenDialogNamesAndSelections) {
  platform::FileDialogResult one{"/d", {"a.txt"}, 1};
  Prompter().AnswerOpenFile(one);
  RunLines("VAR F = OPENDLG(\"x.txt\", \"Wählen\")");
  EXPECT_EQ(TextOf("F"), "/d/a.txt");
  EXPECT_EQ(Last().caption, "Wählen");
  EXPECT_EQ(Last().file.initialName, "x.txt");
  EXPECT_TRUE(Last().file.flags & platform::OFN_FILEMUSTEXIST);
  // Flag 4 of the function (2 of the dialog) selects several files.
  platform::FileDialogResult two{"/d", {"a.txt", "b.txt"}, 1};
  Prompter().AnswerOpenFile(two);
  // The variable receives the first of the two chosen files, while SELECTEDCOUNT reports both.
  RunLines("F = OPENDLG(\"\", \"\", 4)\nV1 = SELECTEDCOUNT()");
  EXPECT_EQ(Last().caption, "Datei öffnen");
  EXPECT_TRUE(Last().file.flags & platform::OFN_ALLOWMULTISELECT);
  EXPECT_EQ(TextOf("F"), "/d/a.txt");
  EXPECT_EQ(Value("V1"), 2);
  // Object notation: the answer, the variable unchanged when cancelled (cancel flag set).
  Prompter().AnswerOpenFile(std::nullopt);
  // F still holds the path of the previous dialog, and V3 = 4 shows that the run continues after
  // the cancel.
  RunLines("V2 = F.OPENDLG(\"\", 1)\nV3 = 4");
  EXPECT_EQ(Value("V2"), 0);
  EXPECT_EQ(Value("V3"), 4);
  EXPECT_EQ(TextOf("F"), "/d/a.txt");
}

TEST_F(DialogTest, SaveDialogAsksBeforeExtendingAFile) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("orv_dialog_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The file must really exist, as that is what raises the overwrite question.
  std::ofstream(dir / "old.txt") << "x";
  platform::FileDialogResult existing{dir.string(), {"old.txt"}, 1};
  platform::FileDialogResult fresh{dir.string(), {"new.txt"}, 1};
  Prompter().AnswerSaveFile(existing);
  // Answering No leads back to the save dialog, which then takes the second queued file.
  Prompter().AnswerMessageBox(platform::IDNO,
                              "Die Datei ist bereits vorhanden!\nSoll die Datei überschrieben "
                              "oder erweitert werden?");
  Prompter().AnswerSaveFile(fresh);
  RunLines("VAR S = SAVEDLG(\"\", \"\", 6)");
  EXPECT_EQ(TextOf("S"), (dir / "new.txt").string());
  EXPECT_EQ(Last().caption, "Datei speichern");
  std::filesystem::remove_all(dir);
}

TEST_F(DialogTest, PipeChoiceGivesTheBareName) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("orv_pipe_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const char *saved = std::getenv("XDG_RUNTIME_DIR");
  // Copied because setenv may invalidate the pointer from getenv; later saved only tells whether
  // the variable was set.
  const std::string before = saved ? saved : "";
  ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  ASSERT_EQ(CheckPipeFolder(PipeFolder()), nullptr); // creates it
  int sockets[2];
  // Created in reverse order, so the expected choices "alpha", "beta" also check the sorting.
  const char *names[2] = {"beta", "alpha"};
  for (int i = 0; i < 2; ++i) {
    sockets[i] = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = PipeFolder() + "/" + names[i];
    // The copy leaves out the last byte of the zeroed address, so the path stays terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(sockets[i], reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
  }
  // A regular file in the pipe folder must not appear among the choices.
  std::ofstream(PipeFolder() + "/plain") << "no pipe";
  // The index counts from 0 in the sorted list, so 1 picks "beta".
  Prompter().AnswerChoice(1, "Pipe auswählen:");
  RunLines("VAR P = OPENDLG(\"\\\\.\\pipe\\x\")");
  EXPECT_EQ(Last().caption, "Named Pipe auswählen");
  EXPECT_EQ(Last().choices, (std::vector<std::string>{"alpha", "beta"}));
  EXPECT_EQ(TextOf("P"), "beta");
  EXPECT_EQ(PipeDirectoryOf(""), "\\\\.\\pipe\\");
  // Everything after the pipe prefix is dropped, here "a\b".
  EXPECT_EQ(PipeDirectoryOf("\\\\srv\\pipe\\a\\b"), "\\\\srv\\pipe\\");
  // A name of ".." and a pipe on another server both give an empty path.
  EXPECT_EQ(PipePath("\\\\.\\pipe\\..").size(), 0u);
  EXPECT_EQ(PipePath("\\\\other\\pipe\\a").size(), 0u);
  ::close(sockets[0]);
  ::close(sockets[1]);
  // Closing a bound socket leaves its entry in the file system, so the folder is removed with its
  // contents.
  std::filesystem::remove_all(dir);
  // A variable that was unset before is unset again and not left as an empty string.
  if (saved)
    ::setenv("XDG_RUNTIME_DIR", before.c_str(), 1);
  else
    ::unsetenv("XDG_RUNTIME_DIR");
}

} // namespace

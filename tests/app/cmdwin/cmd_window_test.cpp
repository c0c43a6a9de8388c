// The command window in the started program: typing and Return, output and its trimming, PAUSE
// and Escape, closing during a run, drops, and the requests the window answers itself.

#include "app/cmdwin/cmd_frame.h"
#include "app/cmdwin/cmd_typing.h"
#include "app/shell/shell_fixture.h"
#include "base/datafile/clipboard_file.h"
#include "platform/dc.h"
#include "platform/drop.h"
#include "platform/keyboard.h"
#include "script/script_request.h"
#include "ui/dialog/client_request.h"
#include "ui/support/ui_fixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace platform;

namespace {

class CmdWindowTest : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    Start();
    frame = Client()->OpenCommandWindow(false, nullptr);
    ASSERT_NE(frame, nullptr);
    Pump();
  }
  static void Pump() {
    for (int i = 0; i < 5; ++i)
      Application::Current()->PumpWaitingMessages();
  }
  // Types text as a person would on a German keyboard.
  void Type(const std::string &text) {
    frame->Edit().SetFocus();
    cmdtest::TypeKeys(text);
    Pump();
  }
  std::string Text() { return frame->Edit().Text(); }

  uitest::Prompts prompts;
  CmdFrame *frame = nullptr;
};

TEST_F(CmdWindowTest, TypedStatementShowsResultAndNewPrompt) {
  EXPECT_EQ(frame->GetWindowId(), 5099);
  EXPECT_EQ(Text(), ">");
  Type("PRINT(6*7)");
  EXPECT_EQ(Text(), ">PRINT(6*7)");
  cmdtest::Key(VK_RETURN);
  ASSERT_TRUE(uitest::PumpUntil([&] { return Text().find("42") != std::string::npos; }, 5000));
  EXPECT_EQ(Text(), ">PRINT(6*7)\n42\n>");
  // A Return on the bare prompt writes a new one; a leading ">" of the line is not run.
  cmdtest::Key(VK_RETURN);
  Pump();
  EXPECT_EQ(Text(), ">PRINT(6*7)\n42\n>\n>");
}

// Ctrl+Return breaks the line and runs nothing; Return on the selected lines runs them as one
// text, so that a block may span them.
TEST_F(CmdWindowTest, CtrlReturnBreaksTheLineAndTheSelectedBlockRuns) {
  Type("PRINT(6*7)");
  SendKeyInput(VK_CONTROL, true);
  cmdtest::Key(VK_RETURN);
  SendKeyInput(VK_CONTROL, false);
  Type("PRINT(2+3)");
  EXPECT_EQ(Text(), ">PRINT(6*7)\nPRINT(2+3)");
  frame->Edit().SetSelection(1, -1);
  cmdtest::Key(VK_RETURN);
  ASSERT_TRUE(uitest::PumpUntil([&] { return Text().find("425") != std::string::npos; }, 5000));
  EXPECT_EQ(Text(), ">PRINT(6*7)\nPRINT(2+3)\n425\n>");
}

// A line copied whole ends with its line break (a triple click in the help): pasted with Ctrl+V
// it runs on Return. A longer text keeps the breaks between its lines, and Return runs the caret
// line, its last.
TEST_F(CmdWindowTest, APastedLineRunsOnReturn) {
  struct Case {
    const char *clipboard;
    const char *pasted;
    const char *run;
  };
  const Case cases[] = {
      {"PRINT(6*7)\n", ">PRINT(6*7)", ">PRINT(6*7)\n42\n>"},
      {"PRINT(6*7)\r\n\r\n", ">PRINT(6*7)", ">PRINT(6*7)\n42\n>"},
      {"PRINT(1)\r\nPRINT(6*7)\n", ">PRINT(1)\nPRINT(6*7)", ">PRINT(1)\nPRINT(6*7)\n42\n>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.clipboard);
    frame->RunCommand(kCmClearOutput);
    ASSERT_EQ(PutClipboardText(nullptr, c.clipboard, true), nullptr);
    frame->Edit().SetFocus();
    SendKeyInput(VK_CONTROL, true);
    cmdtest::Key('V');
    SendKeyInput(VK_CONTROL, false);
    Pump();
    EXPECT_EQ(Text(), c.pasted);
    cmdtest::Key(VK_RETURN);
    ASSERT_TRUE(uitest::PumpUntil([&] { return Text().find("42") != std::string::npos; }, 5000))
        << Text();
    EXPECT_EQ(Text(), c.run);
  }
}

TEST_F(CmdWindowTest, EveryOpeningPathFindsTheOneWindow) {
  EXPECT_EQ(Client()->GetCommandWindow(), frame);
  EXPECT_EQ(Client()->OpenCommandWindow(false, nullptr), frame);
  ASSERT_NE(FindWindowKind(WindowKind::CommandWindow), nullptr);
  EXPECT_EQ(FindWindowKind(WindowKind::CommandWindow)->create(*Client()), frame);
  int count = 0;
  Client()->ForEachChild([&](DMDIChild &w) { count += w.GetWindowId() == 5099; });
  EXPECT_EQ(count, 1);
}

TEST_F(CmdWindowTest, CtrlBHidesTheFocusedWindowAndShowsItAgain) {
  // Without a chosen layer (all windows shown) there is nothing to hide it from.
  frame->Edit().SetFocus();
  Pump();
  Client()->ToggleCommandWindow();
  EXPECT_TRUE(frame->IsVisibleInLayer());
  Client()->layers.ShowLayer(1);
  Client()->layers.AddToCurrentLayer(*frame);
  frame->Edit().SetFocus();
  Pump();
  Client()->ToggleCommandWindow();
  Pump();
  EXPECT_FALSE(frame->IsVisibleInLayer());
  EXPECT_EQ(Client()->FindCommandWindow(), frame);
  Client()->ToggleCommandWindow();
  Pump();
  EXPECT_TRUE(frame->IsVisibleInLayer());
}

TEST_F(CmdWindowTest, OutputStaysBelowTheLimit) {
  CmdEdit &edit = frame->Edit();
  const std::string line(99, 'x');
  for (int i = 0; i < 700; ++i)
    frame->Print(line + "\r\n");
  EXPECT_LE(edit.Length(), CmdEdit::kLimit);
  EXPECT_GT(edit.Length(), CmdEdit::kLimit - 2 * CmdEdit::kTrimStep);
  EXPECT_EQ(edit.Room(), CmdEdit::kLimit - edit.Length());
  // 60000 characters at once keep their end.
  std::string big(60000, 'a');
  big.back() = 'Z';
  frame->Print(big);
  EXPECT_LE(edit.Length(), CmdEdit::kLimit);
  EXPECT_EQ(Text().back(), 'Z');
  frame->SendMessage(WM_COMMAND, kCmClearOutput, 0);
  EXPECT_EQ(Text(), ">");
  EXPECT_EQ(edit.Room(), CmdEdit::kInitialRoom - 1);
}

TEST_F(CmdWindowTest, OutputOutrunningTheControlKeepsItsNewestTextInOrder) {
  // Numbered lines, flushed now and then as a run's pumps do: whatever was trimmed, the
  // control holds one unbroken tail of everything printed.
  std::string all = Text();
  for (int i = 0; i < 7000; ++i) { // 84000 characters
    char line[32];
    std::snprintf(line, sizeof line, "Zeile %05d\n", i);
    frame->Print(line);
    all += line;
    if (i % 700 == 0)
      frame->Edit().Flush();
  }
  std::string text = Text();
  std::erase(text, '\r'); // the control's line breaks, whichever form it reads out
  std::erase(all, '\r');
  ASSERT_GT(text.size(), static_cast<size_t>(CmdEdit::kLimit - 2 * CmdEdit::kTrimStep));
  EXPECT_LE(frame->Edit().Length(), CmdEdit::kLimit);
  EXPECT_EQ(all.substr(all.size() - text.size()), text);
}

TEST_F(CmdWindowTest, PauseKeepsKeysOutUntilEscape) {
  prompts.AnswerMessageBox(IDYES, "Pause beenden?");
  Type("PAUSE(100000)");
  // The run waits inside the handling of Return: the keys queued behind it reach the window
  // while the PAUSE pumps. The letter is dropped, Escape ends the pause.
  cmdtest::Key(VK_RETURN);
  cmdtest::Key('X');
  cmdtest::Key(VK_ESCAPE);
  ASSERT_TRUE(uitest::PumpUntil([&] { return prompts.PendingAnswers() == 0; }, 10000)) << Text();
  Pump();
  EXPECT_EQ(frame->Edit().waitState, 0);
  EXPECT_EQ(Text().find('X'), std::string::npos);
  EXPECT_EQ(Text(), ">PAUSE(100000)\n\n>");
}

TEST_F(CmdWindowTest, ClosingDuringPauseWaitsForTheRunner) {
  frame->PostMessage(WM_CLOSE);
  frame->RunText("PAUSE(100000)\nPRINT(1)", false);
  // The run ended without its second line; the window went only afterwards.
  Pump();
  EXPECT_EQ(Client()->FindCommandWindow(), nullptr);
}

TEST_F(CmdWindowTest, MessagesAppendTextAndRunFilesToTheirEnd) {
  EXPECT_EQ(frame->SendMessage(kMsgAppendText, 0, reinterpret_cast<LParam>("abc")), 0);
  EXPECT_EQ(Text(), ">abc");
  // The array print hook lands here too.
  EXPECT_EQ(Client()->PrintToCommandWindow("def"), 0);
  EXPECT_EQ(Text(), ">abcdef");
  const auto file = dir_ / "run.qcm";
  std::ofstream(file) << "PRINT(2+3)\n";
  const std::string name = file.string();
  EXPECT_EQ(frame->SendMessage(kMsgRunFileToEnd, 17, reinterpret_cast<LParam>(name.c_str())),
            kRunEnded);
  EXPECT_NE(Text().find("5"), std::string::npos);
  prompts.AnswerMessageBox(IDOK, "Kann Befehlsdatei nicht öffnen!");
  const std::string missing = (dir_ / "fehlt.qcm").string();
  EXPECT_EQ(frame->SendMessage(kMsgRunFileToEnd, 17, reinterpret_cast<LParam>(missing.c_str())),
            kRunFileNotOpened);
  EXPECT_EQ(frame->SendMessage(kMsgRunFileToEnd, 3, reinterpret_cast<LParam>(name.c_str())), 0);
}

TEST_F(CmdWindowTest, DroppedFilesRunOrJoinTheList) {
  const auto qcm = dir_ / "t.qcm";
  std::ofstream(qcm) << "PRINT(5+6)\n";
  const auto other = dir_ / "b.fit";
  std::ofstream(other) << "x";
  DroppedFiles one;
  one.paths = {qcm.string()};
  frame->SendMessage(WM_DROPFILES, reinterpret_cast<WParam>(&one), 0);
  EXPECT_NE(Text().find("11"), std::string::npos);
  DroppedFiles two;
  two.paths = {qcm.string(), other.string()};
  frame->SendMessage(WM_DROPFILES, reinterpret_cast<WParam>(&two), 0);
  EXPECT_NE(Text().find("2 Dateinamen bereit zur Bearbeitung.\n"), std::string::npos);
  EXPECT_EQ(frame->Session().selectedFiles.size(), 2u);
  DroppedFiles gone;
  gone.paths = {(dir_ / "vanished.txt").string()};
  frame->SendMessage(WM_DROPFILES, reinterpret_cast<WParam>(&gone), 0);
  EXPECT_NE(Text().find("1 Dateiname bereit zur Bearbeitung.\n"), std::string::npos);
  EXPECT_EQ(frame->Session().selectedFiles.size(), 1u);
}

} // namespace

namespace {

// The picture check a person makes: run with --gtest_also_run_disabled_tests (under xvfb-run
// for the real look); the main window with the command window after a few statements is
// written to ORV_CMDWIN_PNG (default command_window.png in the current folder).
TEST_F(CmdWindowTest, DISABLED_WritesTheWindowAfterAFewStatements) {
  Type("PRINT(6*7)");
  cmdtest::Key(VK_RETURN);
  ASSERT_TRUE(uitest::PumpUntil([&] { return Text().find("42") != std::string::npos; }, 5000));
  for (const char *line : {"VAR A = 3", "PRINT(A*A+1)", "UNBEKANNT(1)"}) {
    Type(line);
    cmdtest::Key(VK_RETURN);
    Pump();
  }
  uitest::Pump(20);
  Window &main = *Frame();
  const Rect r = main.GetWindowRect();
  MemoryDC dc({r.Width(), r.Height()});
  ASSERT_TRUE(RenderWindow(main, dc));
  const char *path = std::getenv("ORV_CMDWIN_PNG");
  EXPECT_TRUE(dc.SavePng(path ? path : "command_window.png"));
}

} // namespace

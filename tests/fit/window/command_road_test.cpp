// A new user's road through the command window of the started program: windows made by typed
// statements leave the keyboard in the command window, a fit formula that names a parameter like
// a constant says why it is refused, and after "Projekt speichern unter" closing asks nothing.

#include "app/cmdwin/cmd_frame.h"
#include "app/cmdwin/cmd_typing.h"
#include "app/shell/shell_fixture.h"
#include "fit/window/fit_frame.h"
#include "platform/application.h"
#include "platform/paint.h"
#include "platform/prompter.h"
#include "platform/scripted_prompter.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

namespace {

class CommandRoadTest : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    Start();
    Frame()->Show(SW_SHOW);
    commands = Client()->OpenCommandWindow(false, nullptr);
    ASSERT_NE(commands, nullptr);
    uitest::Pump();
    Prompts().Clear();
  }
  void TearDown() override {
    EXPECT_EQ(Prompts().PendingAnswers(), 0u);
    Prompts().Clear();
    ShellTest::TearDown();
  }
  static ScriptedPrompter &Prompts() { return static_cast<ScriptedPrompter &>(GetPrompter()); }
  // A statement typed and entered where the keyboard is; true when the command window shows
  // the text it waits for and a new prompt afterwards.
  bool Enter(const std::string &statement, const std::string &shown) {
    cmdtest::TypeKeys(statement);
    cmdtest::Key(VK_RETURN);
    return uitest::PumpUntil(
        [&] {
          const std::string text = commands->Edit().Text();
          return text.find(shown) != std::string::npos && text.back() == '>';
        },
        5000);
  }
  bool FocusInCommands() const {
    const Window *focus = Window::GetFocus();
    return focus && focus->IsWithin(commands);
  }
  FitFrame *OnlyFit() {
    FitFrame *fit = nullptr;
    Client()->ForEachChild([&](DMDIChild &w) {
      if (auto *f = dynamic_cast<FitFrame *>(&w))
        fit = f;
    });
    return fit;
  }

  CmdFrame *commands = nullptr;
};

TEST_F(CommandRoadTest, WindowsMadeByStatementsLeaveTheKeyboardInTheCommandWindow) {
  commands->Edit().SetFocus();
  uitest::Pump();
  for (const char *made : {"HANDLE FF = FIT()", "HANDLE P = PLOT()", "HANDLE V = VIEW(1)"}) {
    ASSERT_TRUE(Enter(made, std::string(">") + made + "\n")) << commands->Edit().Text();
    uitest::Pump();
    EXPECT_TRUE(FocusInCommands()) << made;
    EXPECT_EQ(Client()->GetActiveChild(), commands) << made;
    // The new window comes on top, where it is seen.
    EXPECT_NE(Client()->GetChildrenInZOrder().front(), commands) << made;
  }
  ASSERT_NE(OnlyFit(), nullptr);
  // The next statement goes to the command window.
  EXPECT_TRUE(Enter("PRINT(6*7)", "PRINT(6*7)\n42\n>"));
}

TEST_F(CommandRoadTest, AFitFormulaNamingAConstantTellsWhyThroughGetError) {
  commands->RunText("HANDLE FF = FIT()\n"
                    "VAR N = FF.SETMODEL(\"Var a = 1, c = 2; y = a*x + c\")\n"
                    "PRINT(N)\nPRINT(GETERROR())",
                    false);
  uitest::Pump();
  const std::string text = commands->Edit().Text();
  EXPECT_NE(text.find("PRINT(N);0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Der Bezeichner wird schon verwendet: \"c\""), std::string::npos) << text;
  ASSERT_NE(OnlyFit(), nullptr);
  EXPECT_EQ(OnlyFit()->Model(), nullptr);
  EXPECT_TRUE(Prompts().Records().empty());

  // A formula the window takes clears the reason: GETERROR is the star status (0) again.
  commands->RunText("CLS\nVAR M = FF.SETMODEL(\"Var a = 1, b = 2; y = a*x + b\")\n"
                    "PRINT(M)\nPRINT(GETERROR())",
                    false);
  uitest::Pump();
  const std::string after = commands->Edit().Text();
  EXPECT_NE(after.find("PRINT(M);1\n"), std::string::npos) << after;
  EXPECT_NE(after.find("PRINT(GETERROR());0\n"), std::string::npos) << after;
  ASSERT_NE(OnlyFit()->Model(), nullptr);
}

// "Projekt speichern unter" with a fit, a plot and a data view open, the windows painted again
// once the file dialog is gone: closing the program asks nothing.
TEST_F(CommandRoadTest, AfterSaveAsClosingAsksNothing) {
  commands->RunText("HANDLE FF = FIT()\nHANDLE P = PLOT()\nHANDLE V = VIEW(1)", false);
  uitest::Pump();
  FileDialogResult file;
  file.folder = dir_.string();
  file.names = {"weg.qpr"};
  Prompts().AnswerSaveFile(file);
  Frame()->SendMessage(WM_COMMAND, CommandWParam(7118), 0);
  ASSERT_EQ(Prompts().Records().size(), 1u);
  Prompts().Clear();
  Client()->ForEachChild([](DMDIChild &w) {
    if (Window *view = w.GetClientWindow())
      InvalidateRect(*view);
  });
  uitest::PumpUntil([] { return false; }, 300);
  ASSERT_FALSE(Client()->HasUnsavedData());
  // Alt+F4 on the frame: the close query finds nothing to ask about.
  EXPECT_TRUE(Frame()->CanClose());
  EXPECT_TRUE(Prompts().Records().empty());
}

} // namespace

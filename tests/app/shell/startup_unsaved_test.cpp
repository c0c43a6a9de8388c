// Right after the start, with the empty image window the start-up opens, nothing counts as
// unsaved: opening a project asks for the file and nothing else.

#include "app/shell/shell_fixture.h"
#include "imagewin/frame/bitmap_frame.h"
#include "platform/application.h"
#include "platform/prompter.h"
#include "platform/scripted_prompter.h"
#include "ui/shell/shell_ids.h"

using namespace platform;

TEST_F(ShellTest, OpeningAProjectRightAfterTheStartAsksNoSaveQuestion) {
  Start();
  RegisterImageWindowKind();
  auto &prompts = static_cast<ScriptedPrompter &>(GetPrompter());
  prompts.Clear();
  // As the start-up shows the frame and then opens the empty image window, with the windows'
  // sizes settling afterwards.
  Frame()->Show(SW_SHOWMAXIMIZED);
  Client()->PostMessage(WM_COMMAND, CommandWParam(CM_EMPTY_IMAGE_WINDOW), 0);
  for (int i = 0; i < 10; ++i)
    Application::Current()->PumpWaitingMessages();
  ASSERT_NE(Client()->GetActiveChild(), nullptr);
  EXPECT_FALSE(Client()->HasUnsavedData());

  prompts.AnswerOpenFile(std::nullopt);
  Frame()->PostMessage(WM_COMMAND, CommandWParam(7110), 0);
  for (int i = 0; i < 5; ++i)
    Application::Current()->PumpWaitingMessages();
  ASSERT_EQ(prompts.Records().size(), 1u);
  EXPECT_EQ(prompts.Records()[0].kind, PromptKind::OpenFile);
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
  prompts.Clear();
  UnregisterWindowKind(WindowKind::Image);
}

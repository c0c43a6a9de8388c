#include "app/help/help.h"

#include "platform/window.h"
#include "ui/support/ui_fixture.h"

namespace {

using namespace platform;

TEST(Help, CommandsReachTheBookNamedAfterTheProgram) {
  uitest::HelpCapture help;
  Window dialog(nullptr, 0);
  Window control(&dialog, 1234);
  const HelpIdPair table[] = {{1234, 5100}, {0, 0}};
  ShowHelpContext(&dialog, 0); // nothing
  ShowHelpContext(&dialog, 5007);
  EXPECT_EQ(ShowHelp(control.GetHandle(), HELP_WM_HELP, table), 1);
  EXPECT_EQ(ShowHelp(dialog.GetHandle(), HELP_WM_HELP, table), 1);     // no control id: 5011
  EXPECT_EQ(ShowHelp(dialog.GetHandle(), HELP_CONTEXTMENU, table), 0); // nothing
  const auto &r = help.sink.Requests();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].command, HELP_CONTEXT);
  EXPECT_EQ(r[0].context, 5007u);
  EXPECT_EQ(r[0].file, HelpFileName());
  EXPECT_EQ(HelpFileName().substr(HelpFileName().size() - 4), ".chm");
  EXPECT_EQ(r[1].command, HELP_WM_HELP);
  EXPECT_EQ(r[1].TableContext(), 5100);
  EXPECT_EQ(r[2].command, HELP_CONTEXT);
  EXPECT_EQ(r[2].context, 5011u);
}

TEST(Help, MissingBookIsReported) {
  uitest::HelpCapture help;
  help.sink.SetAnswer(false);
  uitest::Prompts prompts;
  prompts.AnswerMessageBox(IDOK, ".chm (oder .hlp) ist nicht vorhanden!");
  EXPECT_EQ(ShowHelp(Handle{0}, HELP_CONTEXT, uint32_t{5001}), 0);
  ASSERT_EQ(prompts.Records().size(), 1u);
  EXPECT_EQ(prompts.Records()[0].caption, "Fehler beim Starten der Hilfe:");
  EXPECT_EQ(prompts.Records()[0].text.rfind("Die Hilfedatei ", 0), 0u);
}

} // namespace

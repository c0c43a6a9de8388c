// The Qt dialogs themselves, answered by timers of the test while they are open.

#include "platform/dc.h"
#include "platform/font.h"
#include "platform/prompt/timer_steps.h"
#include "platform/qt_prompter.h"
#include "support/test_window.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using test::TestWindow;

TEST(QtPrompter, MessageBoxAnsweredWhileTimersRun) {
  QtPrompter qt;
  TestWindow owner;
  ASSERT_TRUE(owner.Create());
  int helpAsked = 0;
  owner.onMessage = [&](TestWindow &, const Message &m) -> std::optional<LResult> {
    if (m.msg == WM_HELP && reinterpret_cast<const HelpInfo *>(m.lParam)->ctrlId == IDHELP)
      ++helpAsked;
    return std::nullopt;
  };
  Answerer answerer;
  answerer.steps = {
      [] { return QtPrompter::PressMessageBoxButton(IDHELP); }, // the box stays open
      [] { return !QtPrompter::PressMessageBoxButton(IDOK); },  // YES/NO/CANCEL has no OK
      [] { return QtPrompter::PressMessageBoxButton(IDNO); },
  };
  const int answer = qt.MessageBox(&owner, "Änderungen speichern?",
                                   "Achtung:", MB_YESNOCANCEL | MB_ICONWARNING | MB_HELP);
  EXPECT_EQ(answer, IDNO);
  EXPECT_EQ(helpAsked, 1);
  EXPECT_GE(answerer.ticks, 3);
  EXPECT_FALSE(QtPrompter::PressMessageBoxButton(IDOK)); // nothing open any more
}

TEST(QtPrompter, EscapeAnswersOnlyWhereTheBoxAllowsIt) {
  QtPrompter qt;
  Answerer answerer;
  bool tried = false;
  answerer.steps = {
      [&] { return tried = QtPrompter::CancelOpenDialog(); }, // Esc on Yes/No does nothing
      [] { return QtPrompter::PressMessageBoxButton(IDYES); },
  };
  EXPECT_EQ(qt.MessageBox(nullptr, "Weiter?", "Frage:", MB_YESNO), IDYES);
  EXPECT_TRUE(tried);

  answerer.next = 0;
  answerer.steps = {[] { return QtPrompter::CancelOpenDialog(); }};
  EXPECT_EQ(qt.MessageBox(nullptr, "Fertig!", "Info:", MB_OK), IDOK);
  answerer.next = 0;
  EXPECT_EQ(qt.MessageBox(nullptr, "Nochmal?", "Fehler:", MB_RETRYCANCEL), IDCANCEL);
}

// A box with a short text and a long caption is as wide as its caption in a bold title font,
// with room for the title bar's buttons: a window manager cuts nothing of it.
TEST(QtPrompter, AMessageBoxIsAsWideAsItsCaption) {
  QtPrompter qt;
  Answerer answerer;
  std::optional<QtPrompter::DialogView> seen;
  answerer.steps = {
      [&] { return (seen = QtPrompter::ViewOpenDialog()).has_value(); },
      [] { return QtPrompter::PressMessageBoxButton(IDOK); },
  };
  const std::string caption = "Benutzerdefinierte Funktion";
  EXPECT_EQ(qt.MessageBox(nullptr, "Die Funktion ist syntaktisch korrekt.", caption, MB_OK), IDOK);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->title, caption);
  FontDescription bold = GetStockFont(DEFAULT_GUI_FONT)->GetDescription();
  bold.weight = 700;
  MemoryDC dc({16, 16});
  dc.SelectFont(bold);
  EXPECT_GE(seen->width, dc.GetTextExtent(caption).cx + 100);
}

TEST(QtPrompter, CancelledDialogsAnswerNothing) {
  QtPrompter qt;
  Answerer answerer;
  answerer.steps = {[] { return QtPrompter::CancelOpenDialog(); }};
  FileDialogSpec spec;
  spec.filter = "xdf-Dateien|*.xdf|Alle Dateien|*|";
  spec.flags = OFN_FILEMUSTEXIST;
  EXPECT_FALSE(qt.AskOpenFile(nullptr, spec));

  answerer.next = 0;
  ColourDialogSpec colour;
  colour.flags = CC_RGBINIT | CC_SHOWHELP;
  colour.help = [] {};
  for (std::size_t i = 0; i < colour.custom.size(); ++i)
    colour.custom[i] = MakeColour(static_cast<int>(i) * 10, 0, 0);
  const auto shown = colour.custom;
  EXPECT_FALSE(qt.AskColour(nullptr, colour));
  EXPECT_EQ(colour.custom, shown); // custom colours come back as they were left
}

} // namespace
} // namespace platform

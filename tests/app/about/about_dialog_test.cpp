// The information dialog: its texts, the scrolling driven tick by tick, the links, Esc, and the
// modal form the frame runs.

#include "app/about/about_dialog.h"
#include "app/about/res/about_resources.h"
#include "app/about/scroll_text.h"

#include "platform/application.h"
#include "platform/dc.h"
#include "platform/mouse.h"
#include "platform/resources.h"
#include "support/test_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace platform;

void Pump() {
  // Handling a message can post another, so several rounds are run to let such follow-up messages
  // through as well.
  for (int i = 0; i < 5; ++i)
    Application::Current()->PumpWaitingMessages();
}

TEST(AboutDialog, TextsAndLinks) {
  std::vector<std::string> opened;
  // The opener belongs to the class, not to one dialog. This one records the address and reports
  // success, so the clicks below start no browser or mail program.
  AboutDialog::SetLinkOpener([&](std::string_view t) {
    opened.emplace_back(t);
    return true;
  });
  MorvekAboutDialog dialog(nullptr);
  ASSERT_TRUE(dialog.Create());
  EXPECT_EQ(dialog.GetCaption(), "Orvalis - Info");
  EXPECT_EQ(dialog.News()->GetText(), AboutNewsText());
  EXPECT_EQ(dialog.Credits()->GetText(), AboutCreditsText());
  // Both controls exist, since GetControl is dereferenced, but must not show. IDCANCEL is also the
  // end code that Esc leaves behind.
  EXPECT_FALSE(dialog.GetControl(kAboutHiddenId)->IsVisible());
  EXPECT_FALSE(dialog.GetControl(IDCANCEL)->IsVisible());
  // Credits: eleven paragraphs in their order, blank lines between them.
  const std::string credits = AboutCreditsText();
  // rfind with start position 0 can match at the very beginning or nowhere, which makes it a test
  // for a prefix.
  EXPECT_EQ(credits.rfind("Datei-Komprimierung: ZLIB", 0), 0u);
  EXPECT_LT(credits.find("GUI Framework: OWLNext"), credits.find("RAW-Dekodierung: LibRaw"));
  EXPECT_LT(credits.find("RAW-Dekodierung: DCRAW"), credits.find("Star-Match Algorithmus"));
  EXPECT_NE(credits.find("\r\n\r\nExif-Extraktion: JHead"), std::string::npos);
  EXPECT_LE(credits.size(), 2000u);
  const std::string news = AboutNewsText();
  EXPECT_NE(news.find("\r\nVersion 0.9.6 erlaubt Alignment mit Verzeichnungskorrektur.\r\n"),
            std::string::npos);
  EXPECT_NE(news.find("\r\n\r\nDie vollständige Liste aller Änderungen findet sich in der Hilfe "
                      "(Inhalt/Versions-Historie)."),
            std::string::npos);
  EXPECT_LE(news.size(), 2000u);

  // Imitates the notification a static control sends its parent on a click: the control's id and
  // STN_CLICKED packed into wParam, the control's handle in lParam.
  dialog.SendMessage(WM_COMMAND, MakeWParam(kAboutWebLinkId, STN_CLICKED),
                     static_cast<LParam>(dialog.GetControl(kAboutWebLinkId)->GetHandle()));
  dialog.SendMessage(WM_COMMAND, MakeWParam(kAboutMailLinkId, STN_CLICKED),
                     static_cast<LParam>(dialog.GetControl(kAboutMailLinkId)->GetHandle()));
  // Stops here unless both clicks arrived, since the entries are read by index; they stand in the
  // order of the clicks.
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], dialog.GetWebAddress());
  EXPECT_EQ(opened[1], SupportMailLink());
  EXPECT_EQ(SupportMailLink().rfind("mailto:", 0), 0u);
  // The subject is part of an address, so its spaces have to appear as %20.
  EXPECT_NE(SupportMailLink().find("?subject=Support%20Orvalis%20Version%200.9.7%20(64-Bit)"),
            std::string::npos);
  // The opener captured the local vector by reference and would outlive it in the class, so it is
  // taken back before the test ends.
  AboutDialog::SetLinkOpener(nullptr);
  dialog.Destroy();
}

// Text is smoothed: its cores come within a few steps of the colour.
bool Near(Colour a, Colour b) {
  // Each channel may be off by 12, for example 0x80 matches 0x74 to 0x8C. That is far less than
  // the distance between the two link colours, so no pixel counts for both.
  return std::abs(RedOf(a) - RedOf(b)) <= 12 && std::abs(GreenOf(a) - GreenOf(b)) <= 12 &&
         std::abs(BlueOf(a) - BlueOf(b)) <= 12;
}

// How many pixels of the control's picture have about the colour c.
int PixelsOf(Window &control, Colour c) {
  const Rect r = control.GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});
  // On failure the result is -1, which fails the checks for more than zero as well as those for
  // exactly zero, so a control that could not be drawn is not taken for one without the colour.
  if (!RenderWindow(control, dc))
    return -1;
  int n = 0;
  for (int y = 0; y < r.Height(); ++y)
    for (int x = 0; x < r.Width(); ++x)
      n += Near(dc.GetPixel({x, y}), c);
  return n;
}

TEST(AboutDialog, LinksAreDarkBlueAndBlueUnderThePointerAndTheIconShows) {
  MorvekAboutDialog dialog(nullptr);
  ASSERT_TRUE(dialog.Create());
  // The dialog is shown and its waiting messages are handled before the links are drawn and the
  // pointer is moved over them.
  dialog.Show(SW_SHOW);
  Pump();
  for (const int id : {kAboutWebLinkId, kAboutMailLinkId}) {
    SCOPED_TRACE(id);
    Window &link = *dialog.GetControl(id);
    // Colours are written with blue in the highest byte, so 0x800000 is blue 128 and 0xFF0000 is
    // blue 255. Checking both colours in each state shows that the whole text changes, not just a
    // part of it.
    EXPECT_GT(PixelsOf(link, 0x800000), 0);
    EXPECT_EQ(PixelsOf(link, 0xFF0000), 0);
    SendMouseInput(link, WM_MOUSEMOVE, {3, 3});
    EXPECT_EQ(PixelsOf(link, 0x800000), 0);
    EXPECT_GT(PixelsOf(link, 0xFF0000), 0);
    SendMouseMessageInput(link, WM_MOUSELEAVE, {3, 3});
    EXPECT_GT(PixelsOf(link, 0x800000), 0);
    EXPECT_EQ(PixelsOf(link, 0xFF0000), 0);
  }
  // The program's icon stands left of the product name: its dark sky fills the corner.
  const Rect r = dialog.GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});
  ASSERT_TRUE(RenderWindow(dialog, dc));
  // The icon's place is given in dialog units, whose size in pixels depends on the dialog's font;
  // mapping them keeps the sampled point inside the icon for any font.
  const Rect icon = dialog.MapDialogRect(DluRect(10, 10, 21, 20));
  // Samples a point 6 pixels left of and 6 below the middle of the icon, and asks for clearly more
  // blue than red instead of one exact colour.
  const Colour mid =
      dc.GetPixel({(icon.left + icon.right) / 2 - 6, (icon.top + icon.bottom) / 2 + 6});
  EXPECT_GT(BlueOf(mid), RedOf(mid) + 40);
  dialog.Destroy();
}

TEST(AboutDialog, NewsScrollLineByLineCreditsAtHalfSpeedThenTheTimerStops) {
  MorvekAboutDialog dialog(nullptr);
  ASSERT_TRUE(dialog.Create());
  ScrollText &news = *dialog.News();
  ScrollText &credits = *dialog.Credits();
  const int newsEnd = news.MaxScrollPos();
  const int creditsEnd = credits.MaxScrollPos();
  ASSERT_GT(newsEnd, 2);
  ASSERT_GT(creditsEnd, newsEnd); // long enough to show the half speed
  // The ticks are sent by hand and nothing here pumps the message queue, so the positions depend
  // on the number of ticks and not on the clock.
  for (int i = 0; i < 5; ++i)
    dialog.SendMessage(WM_TIMER, 1, 0);
  EXPECT_EQ(news.GetScrollPos(), 5);
  EXPECT_EQ(credits.GetScrollPos(), 2); // (4 + 1) / 2
  int newsDoneAt = -1, creditsDoneAt = -1;
  // Ticks count from 0, and 0 to 4 have been handled already. The limit of 400 ends the loop even
  // if one of the texts never reports its end.
  for (int tick = 5; tick < 400 && !(dialog.NewsFinished() && dialog.CreditsFinished()); ++tick) {
    dialog.SendMessage(WM_TIMER, 1, 0);
    if (newsDoneAt < 0 && dialog.NewsFinished())
      newsDoneAt = tick;
    if (creditsDoneAt < 0 && dialog.CreditsFinished())
      creditsDoneAt = tick;
  }
  EXPECT_EQ(news.GetScrollPos(), newsEnd);
  EXPECT_EQ(credits.GetScrollPos(), creditsEnd);
  // At tick t the news are sent to line t + 1 and the credits to (t + 1) / 2, and a text counts as
  // finished one tick after that line first exceeds its last position. With a last position of 10,
  // the news aim at 11 at tick 10 and finish at 11; the credits aim at 11 at tick 21 and finish at
  // 22.
  EXPECT_EQ(newsDoneAt, newsEnd + 1);
  EXPECT_EQ(creditsDoneAt, 2 * creditsEnd + 2);
  EXPECT_GT(creditsDoneAt, newsDoneAt);
  // Both at their ends: further ticks change nothing.
  const int ticks = dialog.GetTicks();
  // A tick sent by hand is still counted after the end, but the position stays where it is.
  dialog.SendMessage(WM_TIMER, 1, 0);
  EXPECT_EQ(dialog.GetTicks(), ticks + 1);
  EXPECT_EQ(news.GetScrollPos(), newsEnd);
  dialog.Destroy();
}

TEST(AboutDialog, ShortTextIsFinishedAtTheSecondTickAndEscCloses) {
  AboutDialog dialog(nullptr, "https://www.qantrel.example/", "mailto:a@b.example");
  ASSERT_TRUE(dialog.Create());
  // One line fits into the control, so its last position is 0 and the rule above gives 0 + 1: the
  // text is finished at tick 1, the second one, without having moved.
  dialog.News()->SetText("Eine Zeile.");
  dialog.SendMessage(WM_TIMER, 1, 0);
  EXPECT_FALSE(dialog.NewsFinished());
  dialog.SendMessage(WM_TIMER, 1, 0);
  EXPECT_TRUE(dialog.NewsFinished());
  EXPECT_EQ(dialog.News()->GetScrollPos(), 0);
  // Real ticks while it scrolls, then Esc: the timer goes with the window.
  EXPECT_TRUE(dialog.HandleDialogKey(VK_ESCAPE, 0, false));
  // The window is gone after the waiting messages have been handled. The dialog object outlives
  // it, so the end code can still be read.
  Pump();
  EXPECT_FALSE(dialog.Exists());
  EXPECT_EQ(dialog.GetEndCode(), IDCANCEL);
}

TEST(AboutDialog, FrameShowsItModallyUntilClosed) {
  // A timer of the owner presses Esc in the dialog once it is up.
  test::TestWindow helper;
  ASSERT_TRUE(helper.Create());
  int closed = 0;
  // ShowAboutDialog does not return while the dialog is open, so the closing has to come from a
  // message handled inside its loop. Returning nullopt leaves the other messages to the window's
  // normal handling.
  helper.onMessage = [&](test::TestWindow &self, const Message &m) -> std::optional<LResult> {
    if (m.msg != WM_TIMER)
      return std::nullopt;
    AboutDialog *d = nullptr;
    for (Window *child : self.GetChildren())
      if (auto *about = dynamic_cast<AboutDialog *>(child); about && about->Exists())
        d = about;
    // If the timer fires before the dialog is up, nothing is found and the timer keeps running for
    // another try after 700 ms.
    if (d) {
      EXPECT_GT(d->GetTicks(), 0); // scrolled meanwhile
      // Adds 1 when the key was taken. Stopping the timer next keeps Esc from being pressed twice,
      // which the final check for exactly 1 relies on.
      closed += d->HandleDialogKey(VK_ESCAPE, 0, false);
      self.KillTimer(1);
    }
    return 0;
  };
  helper.SetTimer(1, 700);
  EXPECT_EQ(ShowAboutDialog(&helper), 0);
  EXPECT_EQ(closed, 1);
  helper.Destroy();
}

// A picture of the dialog after a few scroll steps, for a person's check (ORV_ABOUT_PNG).
TEST(AboutDialogPicture, DISABLED_WritesTheDialog) {
  // The DISABLED_ prefix makes GoogleTest skip this test unless disabled tests are asked for.
  MorvekAboutDialog dialog(nullptr);
  ASSERT_TRUE(dialog.Create());
  dialog.Show(SW_SHOW);
  for (int i = 0; i < 6; ++i)
    dialog.SendMessage(WM_TIMER, 1, 0);
  for (int i = 0; i < 20; ++i)
    Application::Current()->PumpWaitingMessages();
  const Rect r = dialog.GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});
  ASSERT_TRUE(RenderWindow(dialog, dc));
  // Without the variable the picture goes to about_dialog.png in the working directory.
  const char *path = std::getenv("ORV_ABOUT_PNG");
  EXPECT_TRUE(dc.SavePng(path ? path : "about_dialog.png"));
  dialog.Destroy();
}

} // namespace

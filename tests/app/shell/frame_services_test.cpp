/*
 * Checks what the main frame does for the rest of the program, mostly by sending it messages as a
 * child window would and looking at the reply or the visible result. Covered are the list of open
 * windows, the status bar's texts and font, the queue of files named at the start, and the popups
 * of the menu bar. Each test first calls Start(), which builds application, client and frame
 * without a running loop, so tests that depend on posted work pump messages themselves.
 */
#include "shell_fixture.h"

#include "app/mdi/dmdi_child.h"
#include "imagewin/frame/bitmap_frame.h"
#include "imagewin/view/bitmap_view.h"
#include "platform/application.h"
#include "platform/font.h"
#include "platform/frame_popups.h"
#include "platform/menu.h"
#include "platform/status_bar.h"
#include "ui/shell/shell_ids.h"

using namespace platform;

TEST_F(ShellTest, WindowListNumbersUpToSixteenAndOffersTheRest) {
  Start();
  Frame()->Show(SW_SHOWNORMAL);
  for (int i = 0; i < 17; ++i) {
    // One window more than the sixteen that get an item of their own. The "&" in the first title
    // must come out doubled, or the menu would take it for an access key mark.
    auto *w = new DMDIChild(Client(), i == 0 ? "A & B" : "Fenster", 20302 + i, nullptr);
    ASSERT_TRUE(w->Create());
  }
  Menu popup;
  Frame()->SendMessage(WM_APPEND_WINDOW_LIST, 0, reinterpret_cast<LParam>(&popup));
  ASSERT_EQ(popup.GetItemCount(), 17);
  EXPECT_EQ(popup.GetText(0, MF_BYPOSITION), "&1 A && B");
  // The identifiers have a gap: position 8 has 32009 and position 9 goes on with 32011, because
  // 32010 belongs to the closing item for the rest. Counting on from there, position 15 has 32017.
  EXPECT_EQ(popup.GetItemId(8), 32009);
  EXPECT_EQ(popup.GetText(9, MF_BYPOSITION), "&0 Fenster");
  EXPECT_EQ(popup.GetItemId(9), 32011);
  EXPECT_EQ(popup.GetText(10, MF_BYPOSITION).substr(0, 2), "  ");
  EXPECT_EQ(popup.GetItemId(16), 32010);
  EXPECT_EQ(Frame()->WindowList().size(), 17u);
  // The active (last made) window lies beyond place 15: it takes the sixteenth item, checked.
  EXPECT_EQ(popup.GetItemId(15), 32017);
  EXPECT_TRUE(popup.GetState(15, MF_BYPOSITION) & MF_CHECKED);
  EXPECT_EQ(Frame()->SendMessage(WM_ACTIVE_CHILD_ID), 20302 + 16);
}

TEST_F(ShellTest, StatusTextsAndThePendingFileQueue) {
  Start({"a.fits"});
  StatusBar *bar = Frame()->GetStatusBar();
  ASSERT_TRUE(bar);
  Frame()->SendMessage(WM_STATUS_TEXT, 1, reinterpret_cast<LParam>("Bereit"));
  // Repeating the same text adds a mark for each message, the first included, so five give
  // "#####". Sending a null text brings back the text set with wParam 1, and the count then starts
  // again at one mark.
  for (int i = 0; i < 5; ++i)
    Frame()->SendMessage(WM_STATUS_TEXT, 2, reinterpret_cast<LParam>("Laden"));
  EXPECT_EQ(bar->GetShownText(), "Laden #####");
  Frame()->SendMessage(WM_STATUS_TEXT, 2, 0);
  EXPECT_EQ(bar->GetShownText(), "Bereit");
  Frame()->SendMessage(WM_STATUS_TEXT, 2, reinterpret_cast<LParam>("Laden"));
  EXPECT_EQ(bar->GetShownText(), "Laden #");
  // The status bar's font, for WM_SETFONT; only wParam 1 asks for it.
  const auto font = static_cast<Handle>(Frame()->SendMessage(WM_STATUS_FONT, 1, 0));
  ASSERT_NE(Font::FromHandle(font), nullptr);
  EXPECT_EQ(Font::FromHandle(font)->GetDescription(), bar->GetFont());
  EXPECT_EQ(Frame()->SendMessage(WM_STATUS_FONT, 0, 0), 0);

  platform::SettingsStore store;
  // The link is stored only after Start() and still comes back with the file, so it is looked up
  // no earlier than that.
  ASSERT_TRUE(store.CreateKey(Key("Links")));
  ASSERT_TRUE(store.WriteDword(Key("Links"), "fits", 70));
  PendingFileRecord r;
  EXPECT_EQ(Frame()->SendMessage(WM_NEXT_PENDING_FILE, 0, reinterpret_cast<LParam>(&r)), 1000);
  EXPECT_EQ(r.count, 1);
  EXPECT_STREQ(r.name, "a.fits");
  EXPECT_EQ(r.link, 70);
  // The record is filled beforehand to tell untouched fields from cleared ones. The only file is
  // already taken, so count becomes 0 while 5 and "x" remain; the reply is 1000 either way, and
  // only count shows that the queue is empty.
  PendingFileRecord after{5, 9, "x"};
  EXPECT_EQ(Frame()->SendMessage(WM_NEXT_PENDING_FILE, 0, reinterpret_cast<LParam>(&after)), 1000);
  EXPECT_EQ(after.count, 0);
  EXPECT_EQ(after.link, 5);
  EXPECT_STREQ(after.name, "x");
}

TEST_F(ShellTest, WindowMenuEntriesCanBeChosenAndActivateTheirWindow) {
  Start();
  Frame()->Show(SW_SHOWNORMAL);
  std::vector<DMDIChild *> windows;
  for (int i = 0; i < 3; ++i) {
    windows.push_back(
        new DMDIChild(Client(), "Fenster " + std::to_string(i + 1), 20302 + i, nullptr));
    ASSERT_TRUE(windows.back()->Create());
  }
  ASSERT_EQ(Client()->GetActiveChild(), windows[2]);
  // Stays negative when no popup has this caption, which the assertion after the loop catches.
  int position = -1;
  for (int p = 0; p < Frame()->GetMenu().GetItemCount(); ++p)
    if (Frame()->GetMenu().GetText(p, MF_BYPOSITION) == "&Fenster")
      position = p;
  ASSERT_GE(position, 0);
  const auto items = ShowBarPopup(*Frame(), position);
  std::vector<std::string> listed;
  // The range check leaves out the menu's other entries. Only the third window may be checked, as
  // it was made last and is active.
  for (const auto &item : items)
    if (item.id >= kWindowListFirst && item.id <= kWindowListLast) {
      listed.push_back(item.text);
      EXPECT_TRUE(item.enabled) << item.text;
      EXPECT_EQ(item.checked, item.id == kWindowListFirst + 2) << item.text;
    }
  EXPECT_EQ(listed, (std::vector<std::string>{"&1 Fenster 1", "&2 Fenster 2", "&3 Fenster 3"}));
  ASSERT_TRUE(ClickShownItem(*Frame(), kWindowListFirst));
  for (int i = 0; i < 5; ++i)
    Application::Current()->PumpWaitingMessages();
  EXPECT_EQ(Client()->GetActiveChild(), windows[0]);
  CloseBarPopups(*Frame());
}

// The image window's "Datei-Menü", "Ansicht-Menü" and "Fenster-Menü" (it takes Alt+D, Alt+A and
// Alt+F for popups of its own): the frame types Alt and the letter, and the main menu's popup of
// that letter opens.
TEST_F(ShellTest, ImageWindowItemsOpenTheMainMenusPopupOfTheirLetter) {
  Start();
  Frame()->Show(SW_SHOWNORMAL);
  // Has to come after Start(), which unregisters the image window kind.
  RegisterImageWindowKind();
  ASSERT_TRUE(Client()->OpenEmptyImageWindow());
  auto *image = dynamic_cast<BitmapFrame *>(Client()->GetActiveChild());
  ASSERT_TRUE(image);
  const auto pump = [] {
    for (int i = 0; i < 10; ++i)
      Application::Current()->PumpWaitingMessages();
  };
  pump();
  struct Case {
    int command;
    const char *popup;
  };
  for (const Case c : {Case{17826, "&Datei"}, Case{17827, "&Ansicht"}, Case{17825, "&Fenster"}}) {
    SCOPED_TRACE(c.popup);
    image->View()->SetFocus();
    image->View()->SendMessage(WM_COMMAND, CommandWParam(c.command, 0), 0);
    pump();
    const int open = OpenBarPopup(*Frame());
    ASSERT_GE(open, 0);
    // rfind with start 0 can match only at the beginning, so this is a prefix test and text after
    // the name does no harm.
    EXPECT_EQ(Frame()->GetMenu().GetText(open, MF_BYPOSITION).rfind(c.popup, 0), 0u)
        << Frame()->GetMenu().GetText(open, MF_BYPOSITION);
    // Closed before the next case, so that a popup left over from this one cannot be taken for its
    // result.
    CloseBarPopups(*Frame());
    pump();
  }
  UnregisterWindowKind(WindowKind::Image);
}

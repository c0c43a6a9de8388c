/*
 * Checks a tab control that shows one group of a dialog's controls at a time. The controls of all
 * pages lie in one template, partly on the same spots, so a page is right only if its own controls
 * are visible and enabled and those of the other pages are neither. TabDialog makes the first
 * ShowPage call while it is set up; after that, clicks and Alt keys change the selection, and its
 * notification handler shows the new page. The tests read the state back from the controls
 * themselves.
 */
#include "ui/dialog/tab_pages.h"

#include "platform/dc.h"
#include "platform/keyboard.h"
#include "ui/dialog/hdialog.h"
#include "ui/dialog/test_dialog.h"
#include "ui/support/ui_fixture.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace platform;
using namespace uitest;

constexpr int kTabDialogId = 9302;
constexpr int kTabs = 2000;

const uint16_t kDataIds[] = {2001, 2002, 2003};
const uint16_t kOptionIds[] = {2011, 2012};
// Holds zeros until RegisterTabDialog fills it. kPages keeps only the address, so the ids must be
// in place before a tab control uses the third page.
uint16_t kCurveIds[30];
// Captions marking D, nothing and K.
const TabPage kPages[] = {
    {kDataIds, 3, "&Daten"}, {kOptionIds, 2, "Optionen"}, {kCurveIds, 30, "&Kurve"}};

// The static locals build the template and register it once per process, however many dialogs the
// tests create.
void RegisterTabDialog() {
  static DialogTemplate t = [] {
    DialogTemplate d("Kurveneigenschaften", {214, 162},
                     WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
    d.Add(ControlKind::TabControl, kTabs, "", DluRect(7, 7, 200, 14), WS_TABSTOP);
    d.Add(ControlKind::Static, 2001, "&Name:", DluRect(12, 30, 40, 9));
    d.Add(ControlKind::Edit, 2002, "Messreihe 1", DluRect(55, 28, 100, 12), WS_BORDER | WS_TABSTOP);
    d.Add(ControlKind::Button, 2003, "&Sichtbar", DluRect(12, 46, 80, 10),
          BS_AUTOCHECKBOX | WS_TABSTOP);
    d.Add(ControlKind::Button, 2011, "&Gitter", DluRect(12, 30, 80, 10),
          BS_AUTOCHECKBOX | WS_TABSTOP);
    d.Add(ControlKind::Button, 2012, "&Legende", DluRect(12, 44, 80, 10),
          BS_AUTOCHECKBOX | WS_TABSTOP);
    // Three columns of ten boxes: i = 12 gives id 2113 in column 1, row 2, at x = 12 + 65 = 77 and
    // y = 28 + 20 = 48.
    for (int i = 0; i < 30; ++i) {
      kCurveIds[i] = static_cast<uint16_t>(2101 + i);
      d.Add(ControlKind::Button, 2101 + i, "Punkt " + std::to_string(i + 1),
            DluRect(12 + 65 * (i / 10), 28 + 10 * (i % 10), 60, 10), BS_AUTOCHECKBOX);
    }
    d.Add(ControlKind::Button, IDOK, "OK", DluRect(102, 142, 50, 14),
          BS_DEFPUSHBUTTON | WS_TABSTOP);
    d.Add(ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(157, 142, 50, 14),
          BS_PUSHBUTTON | WS_TABSTOP);
    return d;
  }();
  static const bool done = [] {
    ApplicationModule().Add([] {
      DialogSpec s = t.Spec();
      s.id = kTabDialogId;
      return s;
    }());
    return true;
  }();
  (void)done;
}

// A property dialog as the program's dialogs drive their tabs: shortcut commands and tab
// notifications lead to ShowPage, with a check that may refuse leaving a page.
class TabDialog : public HDialog {
public:
  // The comma expression registers the template before the base class receives the id that refers
  // to it.
  explicit TabDialog(const char *ownShortcuts = nullptr)
      : HDialog(nullptr, (RegisterTabDialog(), DialogInfo{0, kTabDialogId})) {
    // This has to come before the tab control is made: the tabs take the ids that follow those
    // already used, which the shortcut test relies on.
    if (ownShortcuts)
      AddMnemonics(ownShortcuts, 1);
    tabs = new HTabControl(this, kTabs, kPages, 3);
  }
  HTabControl *tabs;
  // While true, the dialog answers the question before a page change with 1, which keeps the
  // current page.
  bool refuse = false;
  // How many controls of each page to offer, counted from its first; -1 offers the whole page.
  int shownCount[3] = {-1, -1, -1};
  // Runs after the base class has set up the controls and before the first ShowPage, so a test can
  // change a control's state in between.
  std::function<void()> beforeFirstShow;

  // A command that belongs to a tab shortcut ends here; other commands and notifications go on to
  // HDialog. A page changes in two steps: the question that may be refused, then the notice that
  // shows the page.
  std::optional<LResult> Respond(const Message &m) override {
    if (m.msg == WM_COMMAND && tabs->SelectByShortcut(LowWord(m.wParam)))
      return 0;
    if (m.msg == WM_NOTIFY) {
      const auto *n = reinterpret_cast<const NotifyHeader *>(m.lParam);
      if (n->idFrom == static_cast<std::uintptr_t>(kTabs)) {
        if (n->code == TCN_SELCHANGING)
          return refuse ? 1 : 0;
        if (n->code == TCN_SELCHANGE) {
          // The selection has already moved when this notice arrives, so GetSel names the page
          // being entered and picks that page's count.
          tabs->ShowPage(shownCount[tabs->GetSel()]);
          return 0;
        }
      }
    }
    return HDialog::Respond(m);
  }

protected:
  void SetupWindow() override {
    HDialog::SetupWindow();
    if (beforeFirstShow)
      beforeFirstShow();
    tabs->ShowPage(shownCount[0]);
  }
};

// Not the opposite of Gone: a control that is visible but disabled is neither, and an id without a
// control fails both.
bool Shown(TabDialog &d, int id) {
  Window *w = d.GetControl(id);
  return w && w->IsVisibleItself() && w->IsEnabled();
}
bool Gone(TabDialog &d, int id) {
  Window *w = d.GetControl(id);
  return w && !w->IsVisibleItself() && !w->IsEnabled();
}
// Every control of the page shown (or, with shown false, hidden) and enabled with it.
bool PageIs(TabDialog &d, int page, bool shown) {
  for (int k = 0; k < kPages[page].count; ++k)
    if (!(shown ? Shown(d, kPages[page].controlIds[k]) : Gone(d, kPages[page].controlIds[k])))
      return false;
  return true;
}

// Alt is held around the key and released last. Pump then lets the dialog work through the input
// before the caller checks anything.
void AltKey(int vk) {
  SendKeyInput(VK_MENU, true);
  SendKeyInput(vk, true);
  SendKeyInput(vk, false);
  SendKeyInput(VK_MENU, false);
  Pump();
}

// Clicks the middle of the tab. A failing ASSERT leaves only this helper, and the calling test
// goes on.
void ClickTab(TabDialog &d, int index) {
  const Rect r = d.tabs->GetItemRect(index);
  ASSERT_GT(r.Width(), 0);
  const Point p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  SendMouseInput(*d.tabs, WM_LBUTTONDOWN, p);
  SendMouseInput(*d.tabs, WM_LBUTTONUP, p);
  Pump();
}

TEST(HTabControl, FirstShowHidesEveryOtherPageLaterChangesTouchOnlyTwoPages) {
  TabDialog d;
  ASSERT_TRUE(d.Create());
  d.Show(SW_SHOW);
  ASSERT_EQ(d.tabs->GetCount(), 3);
  EXPECT_EQ(d.tabs->GetItemText(1), "Optionen");
  EXPECT_EQ(d.tabs->GetCurrentPage(), 0);
  EXPECT_TRUE(PageIs(d, 0, true));
  EXPECT_TRUE(PageIs(d, 1, false));
  EXPECT_TRUE(PageIs(d, 2, false));

  // A control of a page neither left nor entered keeps what the dialog made of it.
  ShowDlgItem(d, 2105, true);
  EnableDlgItem(d, 2105, true);
  d.tabs->SetSel(1);
  EXPECT_EQ(d.tabs->ShowPage(), 1);
  EXPECT_TRUE(PageIs(d, 0, false));
  EXPECT_TRUE(PageIs(d, 1, true));
  EXPECT_TRUE(Shown(d, 2105));
  // 2104 is on the same page as 2105 but was not touched by hand. One still hidden and the other
  // still shown proves that the switch from page 0 to page 1 left page 2 alone.
  EXPECT_TRUE(Gone(d, 2104));
  d.Destroy(IDCANCEL);
}

TEST(HTabControl, ShownCountOffersOnlyTheFirstControls) {
  TabDialog d;
  // Has to be set before the page is entered, because the count is read at that moment.
  d.shownCount[2] = 2;
  ASSERT_TRUE(d.Create());
  d.Show(SW_SHOW);
  ClickTab(d, 2);
  ASSERT_EQ(d.tabs->GetCurrentPage(), 2);
  EXPECT_TRUE(Shown(d, 2101));
  EXPECT_TRUE(Shown(d, 2102));
  for (int id = 2103; id <= 2130; ++id)
    EXPECT_TRUE(Gone(d, id)) << id;
  EXPECT_TRUE(PageIs(d, 0, false));
  d.Destroy(IDCANCEL);

  // On the first show the controls beyond the count go; the first ones keep the template's
  // state (here one the dialog disabled before).
  TabDialog first;
  first.shownCount[0] = 1;
  // The lambda runs inside Create, so it has to be assigned before that call.
  first.beforeFirstShow = [&] { EnableDlgItem(first, 2001, false); };
  ASSERT_TRUE(first.Create());
  Window *label = first.GetControl(2001);
  EXPECT_TRUE(label->IsVisibleItself());
  EXPECT_FALSE(label->IsEnabled());
  EXPECT_TRUE(Gone(first, 2002));
  EXPECT_TRUE(Gone(first, 2003));
  EXPECT_TRUE(PageIs(first, 2, false));
  first.Destroy(IDCANCEL);
}

TEST(HTabControl, ShortcutsFollowTheCaptionsAndTheDialogsFirstFreeId) {
  struct Case {
    const char *own; // shortcuts the dialog registered before the tabs
    int first;
  };
  // The dialog's own shortcut "x" takes 1160, and the tabs begin one higher.
  for (const Case c : {Case{nullptr, 1160}, Case{"x", 1161}}) {
    SCOPED_TRACE(c.first);
    TabDialog d(c.own);
    EXPECT_EQ(d.tabs->GetFirstShortcutId(), c.first);
    // Ids are given per shortcut and not per page: three captions with two marked letters use two
    // ids in a row, and the second one leads to page 2.
    EXPECT_EQ(d.tabs->PageOfShortcut(c.first), 0);     // Alt+D
    EXPECT_EQ(d.tabs->PageOfShortcut(c.first + 1), 2); // Alt+K: the second page has none
    EXPECT_EQ(d.tabs->PageOfShortcut(c.first + 2), -1);
    EXPECT_EQ(d.tabs->PageOfShortcut(c.first - 1), -1);
    ASSERT_TRUE(d.Create());
    d.Show(SW_SHOW);
    // The key is pressed from inside an edit field, so the shortcut has to work wherever the focus
    // is in the dialog.
    d.GetControl(2002)->SetFocus();
    AltKey('K');
    EXPECT_EQ(d.tabs->GetSel(), 2);
    EXPECT_TRUE(PageIs(d, 2, true));
    EXPECT_TRUE(PageIs(d, 0, false));
    // The dialog's check refuses leaving the page: the key changes nothing.
    d.refuse = true;
    AltKey('D');
    EXPECT_EQ(d.tabs->GetCurrentPage(), 2);
    d.refuse = false;
    AltKey('D');
    EXPECT_EQ(d.tabs->GetCurrentPage(), 0);
    EXPECT_TRUE(PageIs(d, 0, true));
    EXPECT_TRUE(PageIs(d, 2, false));
    d.Destroy(IDCANCEL);
  }

  // A caption ending in "&" gives no shortcut; a non-ASCII letter is one character.
  static const TabPage pages[] = {{kDataIds, 3, "Ende&"}, {kOptionIds, 2, "&Übersicht"}};
  // This dialog is never created: the shortcuts are ready as soon as the tab control has been
  // constructed.
  TestDialog other(nullptr, TestInfo());
  HTabControl *tabs = new HTabControl(&other, kTabs, pages, 2);
  EXPECT_EQ(tabs->PageOfShortcut(tabs->GetFirstShortcutId()), 1);
  EXPECT_EQ(tabs->PageOfShortcut(tabs->GetFirstShortcutId() + 1), -1);
  // The next id handed out shows that the tabs used exactly one.
  EXPECT_EQ(other.AddMnemonics("y", 1), tabs->GetFirstShortcutId() + 1);
}

TEST(HTabControl, ClicksSwitchPagesUnlessTheDialogRefuses) {
  TabDialog d;
  ASSERT_TRUE(d.Create());
  d.Show(SW_SHOW);
  ClickTab(d, 1);
  EXPECT_EQ(d.tabs->GetCurrentPage(), 1);
  EXPECT_TRUE(PageIs(d, 1, true));
  EXPECT_TRUE(PageIs(d, 0, false));
  d.refuse = true;
  ClickTab(d, 2);
  EXPECT_EQ(d.tabs->GetSel(), 1);
  EXPECT_TRUE(PageIs(d, 2, false));
  d.Destroy(IDCANCEL);
}

// The picture check: run with --gtest_also_run_disabled_tests (under xvfb-run for the real
// look); writes the dialog on its first page to ORV_TAB_PNG and on the third to ORV_TAB3_PNG.
TEST(HTabControl, DISABLED_WritesATabDialog) {
  TabDialog d;
  ASSERT_TRUE(d.Create());
  d.Show(SW_SHOW);
  Pump(20);
  // The environment variable overrides the file name. The ASSERT leaves only the lambda, so a
  // failed picture does not stop the rest of the test.
  auto save = [&](const char *var, const char *fallback) {
    const Rect r = d.GetClientRect();
    MemoryDC dc({r.Width(), r.Height()});
    ASSERT_TRUE(RenderWindow(d, dc));
    const char *path = std::getenv(var);
    EXPECT_TRUE(dc.SavePng(path ? path : fallback));
  };
  save("ORV_TAB_PNG", "tab_dialog.png");
  ClickTab(d, 2);
  Pump(20);
  save("ORV_TAB3_PNG", "tab_dialog3.png");
  d.Destroy(IDCANCEL);
}

} // namespace

// The frame's two toolbars: the nine command groups, switching the window-specific bar, user
// tool buttons in slot order, the data-set spin box, the bar switches with popup 7101 and the
// saved layout.

#include "app/shell/shell_fixture.h"

#include "app/frame/toolbars.h"
#include "app/tools/user_tool_buttons.h"
#include "app/tools/user_tool_list.h"
#include "platform/application.h"
#include "platform/command_enabler.h"
#include "platform/controls/range_controls.h"
#include "platform/dc.h"
#include "platform/keyboard.h"
#include "platform/mdi_frame.h"
#include "platform/menu.h"
#include "platform/resources.h"
#include "platform/settings_store.h"
#include "platform/status_bar.h"
#include "platform/toolbar.h"
#include "support/test_window.h"
#include "ui/shell/shell_ids.h"
#include "ui/support/ui_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

using namespace platform;

namespace {

std::vector<int> Group0WithoutOptics() {
  return {7493, 0, 7192, 0, 7492, 7496, 7187, 0, 7495, 7494, 7497, 7119, 0, 11707, 11701};
}

} // namespace

class ToolbarsTest : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    Start();
    Frame()->Show(SW_SHOWNORMAL);
  }
  ToolbarSet &Bars() { return Frame()->toolbars; }
  std::string WindowBarName() { return Bars().WindowBar()->GetCaption(); }
};

// A frame that is not shown (a command-file run) makes its bars when they are first asked for,
// and has them then as if made with the frame.
TEST_F(ShellTest, TheFrameMakesItsBarsWhenAskedFor) {
  Start();
  auto bars = [&] {
    int n = 0;
    for (Window *w : Frame()->GetChildren())
      n += dynamic_cast<StatusBar *>(w) || dynamic_cast<Toolbar *>(w);
    return n;
  };
  Frame()->UpdateToolbarButtons(); // the idle time's work
  EXPECT_EQ(bars(), 0);
  StatusBar *status = Frame()->GetStatusBar();
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(bars(), 3);
  EXPECT_EQ(status->GetGadgetCount(), 1);
  ASSERT_NE(Frame()->toolbars.GeneralBar(), nullptr);
  EXPECT_EQ(Frame()->toolbars.GeneralBar()->GetShownIds(), Group0WithoutOptics());
  EXPECT_EQ(Frame()->toolbars.WindowBar()->GetCaption(), "Datenansicht");
  Frame()->Show(SW_SHOWNORMAL);
  EXPECT_EQ(bars(), 3);
}

TEST_F(ToolbarsTest, GroupsCoverTheirWindowRangesAndEveryButtonHasAPicture) {
  struct Case {
    int32_t window;
    const char *name;
  };
  const Case cases[] = {{0, "Anwendungen"},
                        {100, "Datenansicht"},
                        {5098, "Datenansicht"},
                        {5099, nullptr},
                        {5101, "Projektbeschreibung"},
                        {5102, "Dateneingabe"},
                        {5250, "Editor"},
                        {5302, "Optik"},
                        {12000, "Fits"},
                        {15302, "Plots"},
                        {25301, "Bildbearbeitung"},
                        {25302, nullptr}};
  for (const Case &c : cases) {
    const int g = GroupOfWindow(c.window);
    const std::string name = g < 0 ? "" : CommandGroups()[static_cast<std::size_t>(g)].name;
    EXPECT_EQ(name, c.name ? c.name : "") << c.window;
  }
  for (const CommandGroup &group : CommandGroups())
    for (const ToolItem &item : group.items) {
      if (item.kind == ToolItem::Bitmap) {
        EXPECT_NE(ApplicationModule().FindBitmap(item.value), nullptr) << item.id;
      }
    }
  // The optics window's command is on no bar.
  for (int g = 0; g < static_cast<int>(CommandGroups().size()); ++g) {
    const std::vector<int> ids = GroupLayout(g);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), CM_OPTICS_WINDOW), 0) << g;
  }
}

// Every button of every bar, as the real bars show it: a picture, a tooltip, and with hints on
// its hint in the status bar while the pointer rests on it.
TEST_F(ToolbarsTest, EveryButtonShowsAPictureATipAndAHint) {
  StatusBar *status = Frame()->GetStatusBar();
  ASSERT_NE(status, nullptr);
  ASSERT_EQ(Frame()->GetHintMode(), MdiFrame::kHintsInStatusBar);
  int buttons = 0;
  for (int g = 0; g < static_cast<int>(CommandGroups().size()); ++g) {
    const CommandGroup &group = CommandGroups()[static_cast<std::size_t>(g)];
    if (group.firstWindow >= 5302 && group.lastWindow <= 10301)
      continue; // the optics window is not offered, so its bar never shows
    Toolbar *bar = g == 0 ? Bars().GeneralBar() : Bars().WindowBar();
    if (g > 0)
      Frame()->SendMessage(WM_TOOLBAR_GROUP, static_cast<WParam>(group.firstWindow), 0);
    ASSERT_EQ(bar->GetCaption(), group.name);
    for (int id : bar->GetShownIds()) {
      if (id == 0)
        continue;
      const GadgetDesc *d = GadgetRegistry::Get().Find(id);
      ASSERT_NE(d, nullptr) << id;
      if (d->kind != GadgetKind::BitmapButton)
        continue;
      ++buttons;
      const ImageSpec *picture = ApplicationModule().FindBitmap(d->bitmapId);
      ASSERT_NE(picture, nullptr) << group.name << " " << id;
      EXPECT_TRUE(std::any_of(picture->pixels.begin(), picture->pixels.end(), [](std::uint32_t p) {
        return (p >> 24) != 0;
      })) << id;
      EXPECT_TRUE(bar->ShowsPicture(id)) << id;
      const std::string hint = MdiFrame::HintOf(id);
      EXPECT_FALSE(hint.empty()) << group.name << " " << id;
      EXPECT_FALSE(bar->GetTip(id).empty()) << id;
      EXPECT_EQ(bar->GetTip(id), MdiFrame::TipOf(id)) << id;
      bar->HoverButton(id);
      EXPECT_EQ(status->GetShownText(), hint) << id;
      bar->HoverButton(0);
      EXPECT_EQ(status->GetHintText(), "") << id;
    }
  }
  EXPECT_GT(buttons, 80);
  // Hints off: resting on a button leaves the status bar alone.
  Frame()->SendMessage(WM_COMMAND, CommandWParam(CM_BAR_HINTS), 0);
  Bars().GeneralBar()->HoverButton(7493);
  EXPECT_EQ(status->GetHintText(), "");
}

// The file-information command of a window is a button like its neighbours.
TEST_F(ToolbarsTest, FileInfoCommandsAreButtons) {
  for (int id : {7162, 17846, 6845, 9314}) {
    const GadgetDesc *d = GadgetRegistry::Get().Find(id);
    ASSERT_NE(d, nullptr) << id;
    EXPECT_EQ(d->kind, GadgetKind::BitmapButton) << id;
    EXPECT_EQ(d->bitmapId, 11017) << id;
  }
}

TEST_F(ToolbarsTest, CommandsHaveTheirStatusTexts) {
  EXPECT_EQ(MdiFrame::HintOf(18252), "Bilder aufaddieren (stacken) wie zuletzt ausgerichtet");
  EXPECT_EQ(MdiFrame::HintOf(18253), "Bilder vorverabeiten, konvertieren und speichern");
  EXPECT_EQ(MdiFrame::HintOf(7495), "Neues Fenster für Kurvenfits öffnen");
}

// The pane that shows an image window's pointer and pixel fits the longest of its texts.
TEST_F(ToolbarsTest, TheStatusPaneFitsItsLongestTexts) {
  StatusBar *status = Frame()->GetStatusBar();
  ASSERT_NE(status, nullptr);
  const char *texts[] = {"731 : 455 (36,36,36)", "99999 : 99999 (255,255,255)",
                         "65535 : 65535 (0xffff,ffff,ffff, 65535)",
                         "65535 : 65535 [65535 x 65535, / 92682]"};
  for (const char *t : texts) {
    Frame()->SendMessage(WM_STATUS_TEXT, 4, reinterpret_cast<LParam>(t));
    EXPECT_EQ(status->GetGadgetText(0), t);
    EXPECT_TRUE(status->GadgetFitsText(0)) << t;
  }
}

TEST_F(ToolbarsTest, TheBarsStartWithApplicationsAndDataView) {
  Toolbar *general = Bars().GeneralBar();
  ASSERT_NE(general, nullptr);
  EXPECT_EQ(general->GetCaption(), "Anwendungen");
  EXPECT_EQ(general->GetShownIds(), Group0WithoutOptics());
  EXPECT_EQ(WindowBarName(), "Datenansicht");
  EXPECT_EQ(Bars().CurrentGroup(), -1);
  EXPECT_NE(Bars().WindowBar()->GetGadgetWindow(kDataSetSpinId), nullptr);
  EXPECT_TRUE(Frame()->GetFlatStyle());
}

TEST_F(ToolbarsTest, SwitchingTheWindowSpecificBar) {
  auto send = [&](int32_t w, int32_t mode) {
    Frame()->SendMessage(WM_TOOLBAR_GROUP, static_cast<WParam>(w), static_cast<LParam>(mode));
  };
  send(20302, 0);
  EXPECT_EQ(WindowBarName(), "Bildbearbeitung");
  EXPECT_EQ(Bars().WindowBar()->GetShownIds().at(3), 17843);
  send(5099, 0); // the command window works on the data sets
  EXPECT_EQ(WindowBarName(), "Datenansicht");
  send(15400, 1); // mode 1 after a group was chosen changes nothing
  EXPECT_EQ(WindowBarName(), "Datenansicht");
  send(15400, 0);
  EXPECT_EQ(WindowBarName(), "Plots");
  send(30000, 0); // outside every group
  EXPECT_EQ(WindowBarName(), "Plots");
  send(0, -1);
  EXPECT_EQ(WindowBarName(), "Datenansicht");
  send(15400, -2); // asks the frame: no active window
  EXPECT_EQ(WindowBarName(), "Datenansicht");
}

TEST_F(ToolbarsTest, UserButtonsFollowASeparatorInSlotOrder) {
  UserToolList tools;
  Frame()->SendMessage(WM_TOOLBAR_BUTTONS, 0, reinterpret_cast<LParam>(&tools));
  EXPECT_EQ(Bars().GeneralBar()->GetShownIds(), Group0WithoutOptics()); // no trailing separator
  tools.Define(7, "Sieben", "sieben.qcm", 0);
  tools.Define(2, "Zwei", "x = 2", 1);
  const int32_t targets[] = {20302};
  BindingDefinition binding{1, 0, targets};
  tools.DefineBinding(-1, &binding, "b", 1); // bindings are no buttons
  Frame()->SendMessage(WM_TOOLBAR_BUTTONS, 0, reinterpret_cast<LParam>(&tools));
  std::vector<int> expected = Group0WithoutOptics();
  expected.insert(expected.end(), {0, 15972, 15977});
  Toolbar *bar = Bars().GeneralBar();
  EXPECT_EQ(bar->GetShownIds(), expected);
  EXPECT_EQ(bar->GetTip(15972), "ToolButton 3: x = 2");
  const GadgetDesc *d = GadgetRegistry::Get().Find(15977);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->text, "Sieben");
  EXPECT_EQ(d->hint, "ToolButton 8: sieben.qcm");
  // A click reaches the client, whose own list has no such button: nothing runs, nothing asks.
  uitest::Prompts prompts;
  EXPECT_TRUE(bar->PressButton(15972));
  uitest::Pump();
  EXPECT_EQ(Client()->FindCommandWindow(), nullptr);
}

TEST_F(ToolbarsTest, RequestedButtonsReachTheBarAndTheirClicksTheCommandWindow) {
  bool changed = false;
  UserToolButtons &tools = Client()->toolButtons;
  const auto text = reinterpret_cast<std::intptr_t>("Neun");
  const auto line = reinterpret_cast<std::intptr_t>("neun.qcm");
  ASSERT_EQ(tools.DefineRequest(9, text, line, 0, changed), 1);
  ASSERT_EQ(tools.DefineRequest(4, text, line, 1, changed), 1);
  Client()->PostToolButtonsChanged();
  uitest::Pump(5);
  std::vector<int> expected = Group0WithoutOptics();
  expected.insert(expected.end(), {0, 15974, 15979});
  EXPECT_EQ(Bars().GeneralBar()->GetShownIds(), expected);
  std::vector<std::pair<int, std::string>> runs;
  SetToolRunHook([&](UserToolEntry &e) { runs.emplace_back(e.id, e.commandLine); });
  EXPECT_TRUE(Bars().GeneralBar()->PressButton(15979));
  uitest::Pump(5);
  SetToolRunHook({});
  EXPECT_EQ(runs, (std::vector<std::pair<int, std::string>>{{15979, "neun.qcm"}}));
}

TEST_F(ToolbarsTest, SpinBoxStepsByOneOrTenAndGivesTheFocusBack) {
  test::TestWindow main(Frame(), 0);
  std::vector<std::pair<WParam, LParam>> posts;
  // The start-up steps select the data-view group; the box introduces itself and the client
  // writes the active data set into it.
  uitest::Pump(10);
  EXPECT_EQ(Bars().CurrentGroup(), 1);
  auto *spin = dynamic_cast<TBScroll *>(Bars().WindowBar()->GetGadgetWindow(kDataSetSpinId));
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->GetCaption(), "1. Datensatz");
  ASSERT_TRUE(Client()->EnsureDataSets(20));
  Client()->SetActiveDataSet(4);
  EXPECT_EQ(spin->GetCaption(), "5. Datensatz");
  spin->Arrows()->UserScroll(SB_LINEUP);
  uitest::Pump(5);
  EXPECT_EQ(Client()->ActiveDataSet(), 5);
  spin->Arrows()->UserScroll(SB_LINEDOWN);
  uitest::Pump(5);
  EXPECT_EQ(Client()->ActiveDataSet(), 4);
  SendKeyInput(VK_SHIFT, true, Frame());
  uitest::Pump(5);
  spin->Arrows()->UserScroll(SB_LINEUP);
  SendKeyInput(VK_SHIFT, false, Frame());
  uitest::Pump(5);
  EXPECT_EQ(Client()->ActiveDataSet(), 14);
  EXPECT_EQ(spin->GetCaption(), "15. Datensatz");
  spin->Arrows()->UserScroll(SB_PAGEUP); // other codes do nothing
  uitest::Pump(5);
  EXPECT_EQ(Client()->ActiveDataSet(), 14);
  // The focus goes back to the window that had it.
  ASSERT_TRUE(main.Create());
  main.SetFocus();
  spin->SetFocus();
  uitest::Pump(5);
  EXPECT_EQ(Window::GetFocus(), &main);
}

TEST_F(ToolbarsTest, BarSwitchesAndTheirChecks) {
  auto checked = [&](int id) {
    CommandEnabler ce(id);
    RouteCommandEnable(*Frame(), ce);
    return ce.GetCheck().value_or(-1);
  };
  auto run = [&](int id) { Frame()->SendMessage(WM_COMMAND, CommandWParam(id), 0); };
  struct Case {
    int id;
    std::function<bool()> state;
  };
  const Case cases[] = {
      {CM_BAR_GENERAL, [&] { return Bars().GeneralBar()->IsVisible(); }},
      {CM_BAR_WINDOW, [&] { return Bars().WindowBar()->IsVisible(); }},
      {CM_BAR_FLAT, [&] { return Frame()->GetFlatStyle(); }},
      {CM_BAR_HINTS, [&] { return Frame()->GetHintMode() == MdiFrame::kHintsInStatusBar; }},
      {CM_BAR_TOOLTIPS, [&] { return Frame()->GetTooltips(); }},
      {CM_BAR_FIX, [&] { return !Frame()->GetGrippers(); }},
  };
  for (const Case &c : cases) {
    const bool before = c.state();
    EXPECT_EQ(checked(c.id), before ? BST_CHECKED : BST_UNCHECKED) << c.id;
    run(c.id);
    EXPECT_NE(c.state(), before) << c.id;
    EXPECT_EQ(checked(c.id), before ? BST_UNCHECKED : BST_CHECKED) << c.id;
    run(c.id);
    EXPECT_EQ(c.state(), before) << c.id;
  }
}

TEST_F(ToolbarsTest, RightClickOnABarOffersPopup7101) {
  std::vector<int> offered;
  const PopupMenuHandler previous = SetPopupMenuHandler([&](PopupMenuSession &s) {
    for (int i = 0; i < s.GetMenu().GetItemCount(); ++i)
      offered.push_back(s.GetMenu().GetItemId(i));
    return CM_BAR_FIX;
  });
  const Rect bar = Bars().GeneralBar()->GetWindowRect();
  const Point onBar{bar.left + 3, (bar.top + bar.bottom) / 2};
  EXPECT_TRUE(Bars().RightClick(onBar));
  const Rect client = Client()->GetWindowRect();
  EXPECT_FALSE(
      Bars().RightClick({(client.left + client.right) / 2, (client.top + client.bottom) / 2}));
  SetPopupMenuHandler(previous);
  EXPECT_EQ(offered, (std::vector<int>{7481, 7482, 0, 7483, 7484, 7486}));
  uitest::Pump();
  EXPECT_FALSE(Frame()->GetGrippers()); // the chosen command ran
}

TEST_F(ToolbarsTest, TheLayoutIsSavedAndLoaded) {
  Frame()->SendMessage(WM_COMMAND, CommandWParam(CM_BAR_WINDOW), 0);
  Frame()->SendMessage(WM_COMMAND, CommandWParam(CM_BAR_TOOLTIPS), 0);
  Frame()->SendMessage(WM_COMMAND, CommandWParam(CM_BAR_HINTS), 0);
  UserToolList tools;
  tools.Define(1, "Eins", "eins.qcm", 0);
  Frame()->SendMessage(WM_TOOLBAR_BUTTONS, 0, reinterpret_cast<LParam>(&tools));
  auto *extra = new Toolbar(Frame(), 12, "Fremd");
  ASSERT_TRUE(extra->Create());
  extra->Show(SW_SHOW);
  SettingsStore store;
  Bars().SaveLayout(store);
  EXPECT_EQ(store.ReadDword(Key("Toolbars"), "Tooltips"), 0u);
  EXPECT_EQ(store.ReadDword(Key("Toolbars"), "HintMode"), 0u);
  EXPECT_EQ(store.ReadDword(Key("Toolbars\\Toolbar1"), "Visible"), 0u);
  // Back to factory state, then loaded.
  Frame()->SetTooltips(true);
  Frame()->SetHintMode(MdiFrame::kHintsInStatusBar);
  Bars().WindowBar()->Show(SW_SHOW);
  Bars().LoadLayout(store);
  EXPECT_FALSE(Frame()->GetTooltips());
  EXPECT_EQ(Frame()->GetHintMode(), MdiFrame::kHintsNone);
  EXPECT_FALSE(Bars().WindowBar()->IsVisible());
  EXPECT_FALSE(extra->IsVisible()); // bars above id 9 stay hidden
  // The buttons are the groups'; user buttons come with a project.
  EXPECT_EQ(Bars().GeneralBar()->GetShownIds(), Group0WithoutOptics());
}

// Picture check: run with --gtest_also_run_disabled_tests (under xvfb-run for the real look);
// writes the frame with "Anwendungen" and two user buttons and "Datenansicht" with
// "1. Datensatz" to ORV_TOOLBARS_PNG.
TEST_F(ToolbarsTest, DISABLED_WritesTheFrameWithBothBars) {
  Frame()->MoveWindow({0, 0, 1100, 300}, true);
  UserToolList tools;
  tools.Define(0, "Stapeln", "stack.qcm", 0);
  tools.Define(3, "Ausrichten", "align.qcm", 0);
  Frame()->SendMessage(WM_TOOLBAR_BUTTONS, 0, reinterpret_cast<LParam>(&tools));
  Frame()->SendMessage(WM_TOOLBAR_GROUP, 100, 1);
  uitest::Pump(20);
  const Rect r = Frame()->GetWindowRect();
  MemoryDC dc({r.Width(), r.Height()});
  ASSERT_TRUE(RenderWindow(*Frame(), dc));
  const char *path = std::getenv("ORV_TOOLBARS_PNG");
  EXPECT_TRUE(dc.SavePng(path ? path : "toolbars.png"));
}

// Picture check of every group's bar, one file each: ORV_TOOLBAR_GROUP_PNG with %d for the
// group (default toolbar_group_%d.png).
TEST_F(ToolbarsTest, DISABLED_WritesEveryGroupsBar) {
  Frame()->MoveWindow({0, 0, 1400, 300}, true);
  const char *pattern = std::getenv("ORV_TOOLBAR_GROUP_PNG");
  for (int g = 0; g < static_cast<int>(CommandGroups().size()); ++g) {
    const CommandGroup &group = CommandGroups()[static_cast<std::size_t>(g)];
    if (g > 0)
      Frame()->SendMessage(WM_TOOLBAR_GROUP, static_cast<WParam>(group.firstWindow), 0);
    uitest::Pump(10);
    Toolbar *bar = g == 0 ? Bars().GeneralBar() : Bars().WindowBar();
    const Rect r = bar->GetWindowRect();
    MemoryDC dc({r.Width(), r.Height()});
    ASSERT_TRUE(RenderWindow(*bar, dc));
    char name[256];
    std::snprintf(name, sizeof name, pattern ? pattern : "toolbar_group_%d.png", g);
    EXPECT_TRUE(dc.SavePng(name)) << name;
  }
}

// Picture check of popup 7101 (written to ORV_TOOLBAR_POPUP_PNG).
TEST_F(ToolbarsTest, DISABLED_WritesTheToolbarPopup) {
  std::unique_ptr<Menu> popup = BuildToolbarMenu();
  const Size size = PopupMenuSize(*popup, *Frame());
  ASSERT_GT(size.cx, 0);
  MemoryDC dc(size);
  ASSERT_TRUE(RenderPopupMenu(*popup, *Frame(), dc));
  const char *path = std::getenv("ORV_TOOLBAR_POPUP_PNG");
  EXPECT_TRUE(dc.SavePng(path ? path : "toolbar_popup.png"));
}

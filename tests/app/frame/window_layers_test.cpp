// The nine window layers: switching hides and shows windows and keeps their stacking order, the
// layer items on the menu bar, moving, clearing, duplicating, choosing and renaming, and the
// close-all command of the current layer.

#include "app/shell/shell_fixture.h"

#include "app/cmdwin/cmd_frame.h"
#include "app/frame/window_layers.h"
#include "app/mdi/dmdi_child.h"
#include "platform/application.h"
#include "platform/command_enabler.h"
#include "platform/controls/button.h"
#include "platform/dc.h"
#include "platform/menu.h"
#include "support/test_window.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/dialog/list_sel_dialog.h"
#include "ui/dialog/modal_script.h"
#include "ui/dialog/res/input_resources.h"
#include "ui/shell/child_messages.h"
#include "ui/shell/shell_ids.h"
#include "ui/support/ui_fixture.h"

#include <cstdlib>
#include <deque>
#include <functional>

using namespace platform;

namespace {

// Sent only by RunWithDialogs to its own helper window. Each delivery looks once for a dialog that
// has not been answered yet.
constexpr std::uint32_t kStep = WM_USER + 701;

// The layer items on the menu bar: (id, text) after the last popup.
std::vector<std::pair<int, std::string>> LayerTabs(Menu &bar) {
  std::vector<std::pair<int, std::string>> tabs;
  // Walks the bar by position, so the result keeps the order on screen. The id range is what tells
  // layer items from the popups: CM_LAYER_SHOW + n opens layer n, and with 7430 for layer 0 the
  // item of layer 3 is 7433.
  for (int i = 0; i < bar.GetItemCount(); ++i) {
    const int id = bar.GetItemId(i);
    if (id >= CM_LAYER_SHOW && id <= CM_LAYER_SHOW + 9)
      tabs.emplace_back(id, bar.GetText(i, MF_BYPOSITION));
  }
  return tabs;
}

} // namespace

// Runs a started shell with a shown main frame. Open appends to windows in call order, so
// windows[i] and Visible()[i] mean the same window. The pointers are not removed when a window
// closes; a test that closes windows must not use them afterwards.
class WindowLayersTest : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    Start();
    Frame()->Show(SW_SHOWNORMAL);
  }
  WindowLayers &Layers() { return Client()->layers; }
  // A window in the layers of mask (bit n - 1 for layer n), made active.
  DMDIChild *Open(const std::string &title, uint16_t mask = 0) {
    // The window id grows with the number of windows opened so far: 20302 for the first, 20303 for
    // the second.
    auto *w = new DMDIChild(Client(), title, 20302 + static_cast<int>(windows.size()), nullptr);
    // The mask has to be in place before Create, so that the window already belongs to its layers
    // when it comes up.
    w->SetLayerMask(mask);
    // EXPECT and not ASSERT, because ASSERT macros need a function that returns void.
    EXPECT_TRUE(w->Create());
    windows.push_back(w);
    return w;
  }
  std::vector<bool> Visible() const {
    std::vector<bool> v;
    for (DMDIChild *w : windows)
      v.push_back(w->IsVisible());
    return v;
  }
  // Runs command id; steps answer the modal dialogs it opens, one step per new dialog.
  void RunWithDialogs(int id, std::deque<std::function<void(HDialog &)>> steps) {
    // The command below blocks while its modal dialog is open, so the answers must come from
    // inside the dialog's message loop. The hidden worker is this helper window: a posted kStep
    // reaches it there, finds the new dialog among the frame's children and runs the next step on
    // it. Callers must pass at least one step.
    test::TestWindow helper;
    ASSERT_TRUE(helper.Create());
    std::vector<Handle> handled;
    int tries = 0;
    helper.onMessage = [&](test::TestWindow &h, const Message &m) -> std::optional<LResult> {
      if (m.msg != kStep)
        return std::nullopt;
      // A dialog already answered may still exist for a while after its click. Remembering handles
      // keeps it from using up the step meant for the next dialog.
      for (Window *w : Frame()->GetChildren())
        if (auto *d = dynamic_cast<HDialog *>(w);
            d && d->Exists() &&
            std::find(handled.begin(), handled.end(), d->GetHandle()) == handled.end()) {
          handled.push_back(d->GetHandle());
          // The step leaves the queue before it runs, since it may pump messages itself (Write
          // does) and a nested delivery must see only the steps still to come.
          auto step = std::move(steps.front());
          steps.pop_front();
          // Posted before the step runs, so polling goes on even if the step's click leads
          // straight into the next dialog. After the last step nothing more is posted, which keeps
          // steps.front() valid.
          if (!steps.empty())
            h.PostMessage(kStep);
          step(*d);
          return 0;
        }
      // Counts only deliveries that found no new dialog, over the whole call. After 200 of them
      // polling stops and the unused steps are reported at the end.
      if (++tries < 200)
        h.PostMessage(kStep);
      return 0;
    };
    // Must be posted, and before the command: SendMessage returns only when the command is done,
    // which is too late to answer its dialogs.
    helper.PostMessage(kStep);
    Client()->SendMessage(WM_COMMAND, CommandWParam(id), 0);
    EXPECT_TRUE(steps.empty()) << "dialogs not opened: " << steps.size();
  }
  std::vector<DMDIChild *> windows;
};

TEST_F(WindowLayersTest, AnEmptyLayerHidesEveryWindowAndTheOrderComesBack) {
  DMDIChild *a = Open("A", 0b1);
  DMDIChild *b = Open("B", 0b1);
  DMDIChild *c = Open("C", 0b1);
  // C stays in layer 1 but is hidden by its own choice. The test uses it to show that switching
  // layers does not bring such a window back.
  c->SendMessage(kMsgHideShow, 1, 0); // hides itself
  Client()->ActivateChild(a);
  Layers().ShowLayer(1);
  EXPECT_EQ(Visible(), (std::vector<bool>{true, true, false}));
  EXPECT_EQ(Client()->GetActiveChild(), a);
  Layers().ShowLayer(5);
  EXPECT_EQ(Visible(), (std::vector<bool>{false, false, false}));
  // In an empty layer either no child is active or the active one is invisible; both are accepted.
  auto *active = dynamic_cast<DMDIChild *>(Client()->GetActiveChild());
  EXPECT_TRUE(!active || !active->IsVisible());
  EXPECT_NE(Frame()->GetCaption().find(" /5/"), std::string::npos);
  Layers().ShowLayer(1);
  EXPECT_EQ(Visible(), (std::vector<bool>{true, true, false})); // the Hidden one stays hidden
  EXPECT_EQ(Client()->GetActiveChild(), a);
  EXPECT_EQ(Client()->GetChildrenInZOrder().front(), a);
  // Layer 0 shows A and B whatever their masks, yet C stays hidden, and the caption loses its
  // layer mark.
  Layers().ShowLayer(0);
  EXPECT_EQ(Visible(), (std::vector<bool>{true, true, false}));
  EXPECT_EQ(Frame()->GetCaption().find(" /"), std::string::npos);
  (void)b;
}

TEST_F(WindowLayersTest, MovingTheActiveWindowAddsItAndLeavesTheCurrentLayer) {
  DMDIChild *a = Open("A");
  // Target layer 3 is bit 2, hence 0b100. The current layer is 0, which has no bit to take away.
  Client()->SendMessage(WM_COMMAND, CommandWParam(CM_LAYER_MOVE + 3), 0);
  EXPECT_EQ(a->GetLayerMask(), 0b100);
  EXPECT_TRUE(a->IsVisible()); // layer 0 shows it still
  a->SetLayerMask(0b10);
  Layers().ShowLayer(2);
  Client()->ActivateChild(a);
  // Now layer 2 is current: its bit goes and that of layer 3 comes, 0b10 to 0b100, so the window
  // drops out of view.
  Client()->SendMessage(WM_COMMAND, CommandWParam(CM_LAYER_MOVE + 3), 0);
  EXPECT_EQ(a->GetLayerMask(), 0b100);
  EXPECT_FALSE(a->IsVisible());
  // 7441 only leaves the current layer.
  a->SetLayerMask(0b110);
  // The move above hid the window; it is shown again by hand before it is activated as the
  // command's target.
  a->Show(SW_SHOW);
  Client()->ActivateChild(a);
  Client()->SendMessage(WM_COMMAND, CommandWParam(CM_LAYER_REMOVE), 0);
  EXPECT_EQ(a->GetLayerMask(), 0b100);
}

TEST_F(WindowLayersTest, AWindowOfItsOwnJoinsOrLeavesTheCurrentLayer) {
  DMDIChild *a = Open("A");
  EXPECT_FALSE(Layers().AddToCurrentLayer(*a)); // layer 0 holds every window
  Layers().ShowLayer(6);
  EXPECT_FALSE(a->IsVisible());
  // The result tells whether the mask changed: the first call sets bit 5 for layer 6, a second one
  // finds it set and answers false. Removing follows the same rule.
  EXPECT_TRUE(Layers().AddToCurrentLayer(*a));
  EXPECT_EQ(a->GetLayerMask(), 0b100000);
  EXPECT_TRUE(a->IsVisible());
  EXPECT_FALSE(Layers().AddToCurrentLayer(*a));
  Client()->ActivateChild(a);
  EXPECT_TRUE(Layers().RemoveFromCurrentLayer(*a));
  EXPECT_EQ(a->GetLayerMask(), 0);
  EXPECT_FALSE(a->IsVisible());
  EXPECT_NE(Client()->GetActiveChild(), a); // the placeholder's turn
  EXPECT_FALSE(Layers().RemoveFromCurrentLayer(*a));
}

TEST_F(WindowLayersTest, ANewCommandWindowJoinsTheCurrentLayer) {
  Layers().ShowLayer(3);
  DMDIChild *w = Client()->OpenCommandWindow(false, nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->GetLayerMask(), 0b100);
  EXPECT_TRUE(w->IsVisible());
}

TEST_F(WindowLayersTest, ClearingLayers) {
  Open("A", 0b1000);
  Open("B", 0b1001);
  Layers().ShowLayer(4);
  // Takes the windows out of all layers, not just the current one: B loses the bit of layer 1
  // along with that of layer 4, 0b1001 to 0.
  Client()->SendMessage(WM_COMMAND, CommandWParam(CM_LAYER_CLEAR_ALL), 0);
  EXPECT_EQ(Visible(), (std::vector<bool>{false, false}));
  EXPECT_EQ(windows[1]->GetLayerMask(), 0);
  // In layer 0 clearing changes no window's visibility.
  Layers().ShowLayer(0);
  windows[0]->SetLayerMask(0b11);
  Client()->SendMessage(WM_COMMAND, CommandWParam(CM_LAYER_CLEAR + 2), 0);
  EXPECT_EQ(windows[0]->GetLayerMask(), 0b1);
  EXPECT_EQ(Visible(), (std::vector<bool>{true, true}));
  uitest::Prompts prompts;
  // The answer must be registered before the command, which does not return until its message box
  // is closed.
  prompts.AnswerMessageBox(IDOK, "Ebene 0 zeigt immer alle Fenster!");
  Client()->SendMessage(WM_COMMAND, CommandWParam(CM_LAYER_CLEAR), 0);
  EXPECT_EQ(windows[0]->GetLayerMask(), 0b1);
}

TEST_F(WindowLayersTest, MenuBarListsOccupiedLayersAndTheCurrentOne) {
  Layers().UpdateLayerMenu(nullptr, false);
  EXPECT_TRUE(LayerTabs(Frame()->GetMenu()).empty()); // nothing occupied, layer 0
  Open("A", 0b100);
  Open("B", 0b10000);
  using Tabs = std::vector<std::pair<int, std::string>>;
  struct Case {
    int current;
    Tabs tabs;
  };
  // A layer is listed when a window is in it or when it is current, so empty layer 4 appears only
  // in its own case. The current item starts with "ll>-" and the item after it starts with the
  // closing "-<ll"; layer 0 comes last and has to carry both marks itself.
  const Case cases[] = {
      {3, {{7433, "ll>-   &3"}, {7435, "-<ll   &5"}, {7430, "l   &0: Alle   l"}}},
      {5, {{7433, "l   &3"}, {7435, "ll>-   &5"}, {7430, "-<ll   &0: Alle   l"}}},
      {4, {{7433, "l   &3"}, {7434, "ll>-   &4"}, {7435, "-<ll   &5"}, {7430, "l   &0: Alle   l"}}},
      {0, {{7433, "l   &3"}, {7435, "l   &5"}, {7430, "ll>-   &0: Alle   -<ll"}}},
  };
  for (const Case &c : cases) {
    Layers().ShowLayer(c.current);
    EXPECT_EQ(LayerTabs(Frame()->GetMenu()), c.tabs) << c.current;
  }
  // The items still open their layer.
  Client()->SendMessage(WM_COMMAND, CommandWParam(7433), 0);
  EXPECT_EQ(Layers().Current(), 3);
}

TEST_F(WindowLayersTest, LayerItemsShowTheLayerName) {
  struct Case {
    const char *name;
    const char *text;
    const char *shown;
  };
  // The name replaces what stands between the digit and the tab, and the shortcut after the tab
  // stays. Single ampersands are dropped so that the digit remains the only mnemonic, "&&" becomes
  // one "&", and a leading digit equal to the layer's is not shown twice.
  const Case cases[] = {
      {"Messung", "&3\tStrg+3", "&3 Messung\tStrg+3"},
      {"&Mes&sung", "&3\tStrg+Shift+3", "&3 Messung\tStrg+Shift+3"},
      {"Me&&ssung", "&3", "&3 Me&ssung"},
      {"3Messung", "&3\tStrg+3", "&3 Messung\tStrg+3"},
      {"&3", "&3\tStrg+3", "&3\tStrg+3"},        // default name
      {"Messung", "Alle (1..9)", "Alle (1..9)"}, // neither digit nor ampersand
      {"Messung", "&3 Alt\tStrg+3", "&3 Messung\tStrg+3"},
  };
  for (const Case &c : cases) {
    Layers().SetName(3, c.name);
    EXPECT_EQ(Layers().LayerItemText(3, c.text), c.shown) << c.name;
  }
  // Through the enabler of a menu item.
  Layers().SetName(3, "Messung");
  Menu popup;
  popup.AppendItem(0, 7433, "&3\tStrg+3");
  RunMenuEnablers(popup, *Frame());
  EXPECT_EQ(popup.GetText(7433, MF_BYCOMMAND), "&3 Messung\tStrg+3");
}

TEST_F(WindowLayersTest, NamesKeepThirtyOneBytesAndTheirDefaults) {
  Layers().SetName(2, std::string(40, 'x'));
  EXPECT_EQ(Layers().Name(2), std::string(31, 'x'));
  // "ä" takes two bytes in UTF-8, so the text has 32 bytes. Cutting at 31 would split it; the
  // whole character goes and 30 bytes remain.
  Layers().SetName(2, std::string(30, 'x') + "ä"); // no half character
  EXPECT_EQ(Layers().Name(2), std::string(30, 'x'));
  EXPECT_TRUE(Layers().NamesChanged());
  const std::vector<uint8_t> block = Layers().NamesBlock();
  // Nine layers of 32 bytes each, room for 31 bytes and a terminating zero. The entry of layer 2
  // starts at byte 32, so its 30 letters end before byte 32 + 30.
  ASSERT_EQ(block.size(), 288u);
  EXPECT_EQ(block[32 + 30], 0);
  Layers().Reset();
  EXPECT_FALSE(Layers().NamesChanged());
  // The bare digit, with or without ampersand, counts as the default name and not as a change.
  Layers().SetName(4, "&4");
  Layers().SetName(5, "5");
  EXPECT_FALSE(Layers().NamesChanged());
  // The block was taken before Reset, when layer 2 had its long name and layer 4 none of its own,
  // and loading it brings back that state.
  Layers().SetNamesBlock(block.data(), block.size());
  EXPECT_EQ(Layers().Name(2), std::string(30, 'x'));
  EXPECT_EQ(Layers().Name(4), "");
}

TEST_F(WindowLayersTest, ClientAnswersTheCurrentLayerAndEnablesByIt) {
  Layers().ShowLayer(3);
  // Starts at a value no layer has, which proves that the message wrote the answer. The index
  // counts from 0: layer 3 gives 2.
  int32_t index = -7;
  EXPECT_EQ(Client()->SendMessage(kMsgLayer, 0, reinterpret_cast<LParam>(&index)), 1);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(Client()->SendMessage(kMsgLayer, 1, reinterpret_cast<LParam>(&index)), 0);
  for (int layer : {0, 3}) {
    Layers().ShowLayer(layer);
    for (int id : {CM_LAYER_CHOOSE_ADD, CM_LAYER_CHOOSE_REMOVE, CM_LAYER_RENAME}) {
      CommandEnabler ce(id);
      RouteCommandEnable(*Frame(), ce);
      EXPECT_EQ(ce.IsEnabled(), layer != 0) << id;
    }
    CommandEnabler item(CM_LAYER_SHOW + 3);
    RouteCommandEnable(*Frame(), item);
    EXPECT_EQ(item.GetCheck(), layer == 3 ? BST_CHECKED : BST_UNCHECKED);
  }
}

TEST_F(WindowLayersTest, CloseAllClosesOnlyTheCurrentLayer) {
  Open("A", 0b10);
  Open("B", 0b110);
  Open("C", 0b100);
  // Kept as a handle so the survivor can be identified after the closing without going through
  // windows. B is closed too, although it is also in layer 3.
  const Handle c = windows[2]->GetHandle();
  Layers().ShowLayer(2);
  Client()->SendMessage(WM_COMMAND, CommandWParam(CM_CLOSE_CHILDREN), 0);
  // Lets the closing finish before the children are counted.
  uitest::Pump();
  ASSERT_EQ(Client()->GetMdiChildren().size(), 1u);
  EXPECT_EQ(Client()->GetMdiChildren().front()->GetHandle(), c);
}

TEST_F(WindowLayersTest, DuplicateAsksAgainForTheCurrentLayer) {
  DMDIChild *a = Open("A", 0b10);
  Layers().ShowLayer(2);
  Client()->ActivateChild(a);
  uitest::Prompts prompts;
  prompts.AnswerMessageBox(IDOK, "Bitte eine andere als die aktive Ebene auswählen!");
  auto answer = [](const char *value) {
    return [value](HDialog &d) {
      EXPECT_EQ(d.GetCaption(), "Aktives Fenster in eine andere Ebene duplizieren");
      uitest::Type(d, kInputEditId, value);
      uitest::Click(d, IDOK);
    };
  };
  // "2" is the current layer, so the message box appears and the dialog opens a second time; "6"
  // is then accepted. Bit 5 joins bit 1: 0b10 becomes 0b100010, and the window stays in view.
  RunWithDialogs(CM_LAYER_DUPLICATE, {answer("2"), answer("6")});
  EXPECT_EQ(a->GetLayerMask(), 0b100010);
  EXPECT_TRUE(a->IsVisible());
}

TEST_F(WindowLayersTest, DuplicateOrReduceTheCurrentLayer) {
  Open("A", 0b1);  // layer 1 only
  Open("B", 0b11); // layers 1 and 2
  Open("C", 0b0);  // no layer
  Layers().ShowLayer(1);
  auto answer = [](const char *value, bool exclusive) {
    return [=](HDialog &d) {
      uitest::Type(d, kInputEditId, value);
      CheckDlgButton(d, kInputCheckId, exclusive ? BST_CHECKED : BST_UNCHECKED);
      uitest::Click(d, IDOK);
    };
  };
  // With the box checked only windows that are in no layer but the current one are copied: A goes
  // from 0b1 to 0b10001, B with 0b11 is left alone.
  RunWithDialogs(CM_LAYER_DUP_REDUCE, {answer("5", true)});
  EXPECT_EQ(windows[0]->GetLayerMask(), 0b10001); // only A is in no other layer
  EXPECT_EQ(windows[1]->GetLayerMask(), 0b11);
  // Naming the current layer itself reduces it: windows that are also in another layer leave layer
  // 1. A goes from 0b10001 to 0b10000 and B from 0b11 to 0b10, so nothing is left in view.
  RunWithDialogs(CM_LAYER_DUP_REDUCE, {answer("1", true)}); // reduce layer 1
  EXPECT_EQ(windows[0]->GetLayerMask(), 0b10000);
  EXPECT_EQ(windows[1]->GetLayerMask(), 0b10);
  EXPECT_EQ(Visible(), (std::vector<bool>{false, false, false}));
  Layers().ShowLayer(0);
  RunWithDialogs(CM_LAYER_DUP_REDUCE, {answer("7", false)}); // every window
  EXPECT_EQ(windows[2]->GetLayerMask(), 0b1000000);
}

TEST_F(WindowLayersTest, ChoosingWindowsForTheLayer) {
  Open("Erstes", 0b10);
  Open("Zweites", 0b1);
  Open("Drittes", 0b1);
  Layers().ShowLayer(2);
  std::vector<std::string> items;
  std::string caption;
  // The list offers just the windows outside the current layer, so index 1 is "Drittes", the third
  // window opened. Its mask goes from 0b1 to 0b11.
  RunWithDialogs(CM_LAYER_CHOOSE_ADD, {[&](HDialog &h) {
                   auto &d = dynamic_cast<ListSelDialog &>(h);
                   caption = d.GetCaption();
                   for (int i = 0; i < d.GetList()->GetCount(); ++i)
                     items.push_back(d.GetList()->GetString(i));
                   // Index -1 addresses all entries: any preselection is cleared first, so that
                   // only the one chosen next counts.
                   d.GetList()->SetSel(-1, false);
                   d.GetList()->SetSel(1, true);
                   d.GetControlAs<Button>(IDOK)->Click();
                 }});
  EXPECT_EQ(caption, "Ein oder mehrere Fenster für Ebene 2 auswählen");
  EXPECT_EQ(items, (std::vector<std::string>{"Zweites", "Drittes"}));
  EXPECT_EQ(Visible(), (std::vector<bool>{true, false, true}));
  EXPECT_EQ(windows[2]->GetLayerMask(), 0b11);
  RunWithDialogs(CM_LAYER_CHOOSE_REMOVE, {[&](HDialog &h) {
                   auto &d = dynamic_cast<ListSelDialog &>(h);
                   caption = d.GetCaption();
                   // The active window comes preselected.
                   const std::vector<int> pre = d.GetList()->GetSelIndexes();
                   ASSERT_EQ(pre.size(), 1u);
                   EXPECT_EQ(d.GetList()->GetString(pre[0]),
                             Client()->GetActiveChild()->GetCaption());
                   d.GetList()->SetSel(-1, false);
                   // Here the list holds the windows of layer 2, and its first entry is "Erstes".
                   d.GetList()->SetSel(0, true);
                   d.GetControlAs<Button>(IDOK)->Click();
                 }});
  EXPECT_EQ(caption, "Ein oder mehrere Fenster aus Ebene 2 entfernen");
  EXPECT_EQ(Visible(), (std::vector<bool>{false, false, true}));
}

TEST_F(WindowLayersTest, RenamingShowsInTheMenuBar) {
  Open("A", 0b100);
  Layers().ShowLayer(3);
  RunWithDialogs(CM_LAYER_RENAME, {[](HDialog &d) {
                   EXPECT_EQ(d.GetCaption(), "Aktive Ebene umbennen:");
                   uitest::Type(d, kInputEditId, "Mess&ung der Sterne im Winterhalbjahr");
                   uitest::Click(d, IDOK);
                 }});
  // Cut to 31 bytes like a name set directly. The ampersand is kept in the name and in the menu
  // bar, where the name takes the place of "&3".
  EXPECT_EQ(Layers().Name(3), "Mess&ung der Sterne im Winterha");
  const auto tabs = LayerTabs(Frame()->GetMenu());
  ASSERT_FALSE(tabs.empty());
  EXPECT_EQ(tabs.front().second, "ll>-   Mess&ung der Sterne im Winterha");
}

// Picture checks: run with --gtest_also_run_disabled_tests (under xvfb-run for the real look).
class WindowLayersPicture : public WindowLayersTest {
protected:
  // Static so that the dialog steps, lambdas without a capture, can call it. Pending messages are
  // pumped first to let the window finish drawing; the path comes from the environment variable,
  // or from fallback when that is unset.
  static void Write(Window &w, const char *variable, const char *fallback) {
    uitest::Pump(20);
    const Rect r = w.GetWindowRect();
    MemoryDC dc({r.Width(), r.Height()});
    ASSERT_TRUE(RenderWindow(w, dc));
    const char *path = std::getenv(variable);
    EXPECT_TRUE(dc.SavePng(path ? path : fallback));
  }
};

// ORV_LAYER_MENU_PNG: the frame with a renamed layer among the layer items of the menu bar.
TEST_F(WindowLayersPicture, DISABLED_WritesTheRenamedLayerInTheMenuBar) {
  Frame()->MoveWindow({0, 0, 900, 400}, true);
  Open("Bild 1", 0b100);
  Open("Plot 1", 0b10000);
  Layers().ShowLayer(3);
  Layers().SetName(3, "&Messung");
  // The name was set after the switch to layer 3, so the layer items are built once more before
  // the picture is taken.
  Layers().UpdateLayerMenu(Client()->GetActiveChild(), true);
  Write(*Frame(), "ORV_LAYER_MENU_PNG", "layer_menu.png");
}

// ORV_LAYER_DUPLICATE_PNG and ORV_LAYER_CHOOSE_PNG: the dialogs of 7466 and 7464.
TEST_F(WindowLayersPicture, DISABLED_WritesTheDuplicateAndChooseDialogs) {
  DMDIChild *a = Open("Bild 1", 0b10);
  Open("Datenansicht 101", 0b1);
  Open("Plot 15303", 0b1);
  Layers().ShowLayer(2);
  Client()->ActivateChild(a);
  // The picture is taken while the dialog is open, and Cancel then closes it without a choice.
  RunWithDialogs(CM_LAYER_DUPLICATE, {[](HDialog &d) {
                   Write(d, "ORV_LAYER_DUPLICATE_PNG", "layer_duplicate.png");
                   uitest::Click(d, IDCANCEL);
                 }});
  RunWithDialogs(CM_LAYER_CHOOSE_ADD, {[](HDialog &d) {
                   Write(d, "ORV_LAYER_CHOOSE_PNG", "layer_choose.png");
                   uitest::Click(d, IDCANCEL);
                 }});
}

// ORV_LAYER_REDUCE_PNG and ORV_LAYER_RENAME_PNG: the dialogs of 7463 and 7467.
TEST_F(WindowLayersPicture, DISABLED_WritesTheReduceAndRenameDialogs) {
  Open("Bild 1", 0b10);
  Layers().ShowLayer(2);
  Layers().SetName(2, "&Messung");
  RunWithDialogs(CM_LAYER_DUP_REDUCE, {[](HDialog &d) {
                   Write(d, "ORV_LAYER_REDUCE_PNG", "layer_reduce.png");
                   uitest::Click(d, IDCANCEL);
                 }});
  RunWithDialogs(CM_LAYER_RENAME, {[](HDialog &d) {
                   Write(d, "ORV_LAYER_RENAME_PNG", "layer_rename.png");
                   uitest::Click(d, IDCANCEL);
                 }});
}

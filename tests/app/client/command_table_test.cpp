// The client's command table: its invariants against menus 7100 and 7102 and accelerator table
// 7100, every command reaching its handler, the enabler rules and the client's own dispatchers.

#include "client_fixture.h"

#include "app/frame/main_menu.h"
#include "app/mdi/window_kinds.h"
#include "base/array/arry.h"
#include "platform/command_enabler.h"
#include "platform/mdi_frame_menu.h"
#include "platform/menu.h"
#include "ui/dialog/modal_script.h"
#include "ui/dialog/res/input_resources.h"
#include "ui/shell/shell_ids.h"
#include "ui/support/ui_fixture.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Commands of the menus that the frame, the application or the active child carry out.
bool AnsweredElsewhere(int id) {
  // The table must have no row for these ids; a command that gains a row has to leave this list,
  // or the first test fails.
  return (id >= CM_HELP_CONTENTS && id <= CM_HELP_SUPPORT) || id == CM_PRINTER_SETUP ||
         (id >= 7481 && id <= 7486) || id == kWindowListMore || id == 7180 || id == 6672 ||
         id == 6673 || id == 6675;
}

// A set, because a command can sit in a menu and on a key as well and should be checked once.
std::set<int> MenuAndKeyIds() {
  std::set<int> ids;
  for (int id : MenuCommandIds(BuildMainMenu().GetMenu()))
    ids.insert(id);
  for (int id : MenuCommandIds(*BuildProjectMenu()))
    ids.insert(id);
  const AcceleratorTable keys = MainAccelerators();
  for (const AcceleratorSpec &a : keys.Entries())
    ids.insert(a.command);
  return ids;
}

// X and Y receive the same n values and Z is left alone, which makes the set a curve to the
// enabler rules.
void GiveData(BrelixData &set, uint32_t n) {
  Arry a(ArrDouble, n);
  a.FillLinear(1, n);
  set.X.Assign(a, 0);
  set.Y.Assign(a, 0);
}

// An empty check means that no check state was given.
struct Enabled {
  bool enabled;
  std::optional<int> check;
};

// Starts the program in SetUp(), so the tests built on it go straight to their commands.
class CommandTest : public ClientTest {
protected:
  void SetUp() override {
    ClientTest::SetUp();
    Start();
  }
  Enabled Ask(int id) {
    CommandEnabler ce(id);
    RouteCommandEnable(*Client(), ce);
    return {ce.IsEnabled(), ce.GetCheck()};
  }
  // Goes directly to the client, past the frame. The send returns after the command was handled,
  // so a test can read the recorded runs at once.
  void Command(int id) { Client()->SendMessage(WM_COMMAND, CommandWParam(id), 0); }
  // Every service records (service, id, argument).
  void RecordServices() {
    // Replaces the real services, so commands are noted instead of carried out. The index is
    // captured by value because the loop variable is gone when the handler runs.
    for (int s = 0; s < kCommandServiceCount; ++s)
      Client()->services.commands[s] = [this, s](int id, int argument) {
        ran.push_back({s, id, argument});
      };
  }
  struct Run {
    int service, id, argument;
  };
  // Grows in calling order and is not emptied by Command(); a test either clears it or indexes on.
  std::vector<Run> ran;
  uitest::Prompts prompts;
};

} // namespace

TEST(CommandTable, RowsAreOrderedAndCoverEveryMenuCommandAndKey) {
  const auto &table = Brelix::CommandTable();
  // Every range is spread out to single ids, so emplace() fails as soon as two rows overlap in
  // even one command.
  std::map<int, const Brelix::CommandEntry *> owner;
  for (const Brelix::CommandEntry &e : table) {
    EXPECT_LE(e.first, e.last) << e.first;
    for (int id = e.first; id <= e.last; ++id)
      EXPECT_TRUE(owner.emplace(id, &e).second) << "two rows for " << id;
    // A row carries out its command or is an enabler only.
    const bool runs = e.run || e.service != CommandService::Count;
    EXPECT_TRUE(runs || e.enable) << e.first;
    // A row that leaves enabling to its service needs a service to ask, and must not bring a rule
    // of its own as well.
    EXPECT_FALSE(e.serviceEnabler && e.service == CommandService::Count) << e.first;
    EXPECT_FALSE(e.serviceEnabler && e.enable) << e.first;
  }
  for (int id : MenuAndKeyIds()) {
    if (AnsweredElsewhere(id)) {
      EXPECT_EQ(owner.count(id), 0u) << id;
      continue;
    }
    EXPECT_EQ(owner.count(id), 1u) << "menu command without a row: " << id;
  }
  // The arithmetic menu's 60 commands, the three axes of 20 functions.
  int math = 0;
  // The map has one entry per id, so this counts commands, not rows.
  for (auto [id, e] : owner)
    math += e->service == CommandService::Arithmetic;
  EXPECT_EQ(math, 60);
  // Commands without a menu entry of their own.
  for (int id : {7010, 7021, 7106, 7107, 7108, 7235, 7490, 15900, 15920, 15950, 15970, 15989})
    EXPECT_EQ(owner.count(id), 1u) << id;
  // Together with 15970 and 15989 above, these two neighbours pin both ends of the last block.
  EXPECT_EQ(Brelix::FindCommand(15969), nullptr);
  EXPECT_EQ(Brelix::FindCommand(15990), nullptr);
}

TEST_F(CommandTest, EveryMenuCommandReachesItsHandler) {
  RecordServices();
  GiveData(*Client()->DataSet(1), 4); // D2 for the analytics
  std::set<int> own;
  for (int id : MenuAndKeyIds()) {
    const Brelix::CommandEntry *e = Brelix::FindCommand(id);
    if (AnsweredElsewhere(id) || !e)
      continue;
    // Count serves as "no service": such a row either runs in the client itself or only enables.
    if (e->service == CommandService::Count) {
      if (e->run)
        own.insert(id);
      continue;
    }
    // Emptied for each id, so a size of one proves that exactly one service was called for it.
    ran.clear();
    // Through the frame, as the menu and the keys send them.
    EXPECT_TRUE(RouteCommand(*Frame(), id)) << id;
    ASSERT_EQ(ran.size(), 1u) << id;
    EXPECT_EQ(ran[0].service, static_cast<int>(e->service)) << id;
    EXPECT_EQ(ran[0].id, id);
  }
  // The client's own: each answers the probe and is tested below by what it does.
  for (int id : own)
    EXPECT_EQ(Client()->SendMessage(MSG_COMMAND_PROBE, static_cast<WParam>(id), 0), 1) << id;
  // Two known members show that the set was really filled and the loop above did not pass for lack
  // of ids.
  EXPECT_EQ(own.count(7185), 1u);
  EXPECT_EQ(own.count(7498), 1u);
  // Enabler-only rows are carried out elsewhere.
  EXPECT_EQ(Client()->SendMessage(MSG_COMMAND_PROBE, CM_EXIT, 0), 0);
}

TEST_F(CommandTest, WithoutTheirPartsCommandsKeepTheNotice) {
  for (CommandService s :
       {CommandService::DataFiles, CommandService::Filters, CommandService::Arithmetic,
        CommandService::Analytics})
    Client()->services.commands[static_cast<int>(s)] = nullptr;
  for (int id : {7161, 7131, 7302, 7423}) {
    // The answer is laid out before the command, because the message box opens while the command
    // is still being handled.
    prompts.AnswerMessageBox(IDOK, "Diese Funktion ist noch nicht verfügbar!");
    Command(id);
  }
  // D1 stays as it is when the operation cannot follow the copy.
  Client()->SetDataSetComment(0, "D1");
  // D2 gets three values so that a copy into D1 would show: the X count there would no longer be
  // 0.
  GiveData(*Client()->DataSet(1), 3);
  prompts.AnswerMessageBox(IDOK, "Diese Funktion ist noch nicht verfügbar!");
  Command(7414);
  EXPECT_EQ(Client()->DataSet(0)->X.Count(), 0u);
  // A window kind that is there opens its window.
  int made = 0;
  WindowKindEntry entry;
  entry.kind = WindowKind::Editor;
  entry.create = [&](MdiClient &c) -> DMDIChild * {
    ++made;
    auto *w = new ProbeChild(static_cast<Brelix *>(&c), 5202, "Editor");
    w->CreateShown(100, 100, 0);
    return w;
  };
  RegisterWindowKind(entry);
  Command(7497);
  EXPECT_EQ(made, 1);
  // The creator refers to locals of this test, so it must not stay registered after they are gone.
  UnregisterWindowKind(WindowKind::Editor);
}

TEST_F(CommandTest, EnablerRules) {
  struct Case {
    const char *what;
    std::function<void(Brelix &)> setup;
    int id;
    bool enabled;
    std::optional<int> check;
  };
  // The count of 5 is more than the list has; everything behind set 0 goes.
  auto oneSet = [](Brelix &c) { c.DeleteDataSets(1, 5); };
  auto curve = [](Brelix &c) { GiveData(*c.DataSet(c.ActiveDataSet()), 5); };
  // The order matters: data given by a curve row stays for the rows after it, so "derivative of
  // nothing" has to come before the first curve.
  const Case cases[] = {
      {"delete with one set", oneSet, 7190, false, {}},
      {"move with one set", oneSet, 7191, false, {}},
      {"new with one set", oneSet, 7189, true, {}},
      {"delete with three", nullptr, 7190, true, {}},
      {"optics", nullptr, CM_OPTICS_WINDOW, false, {}},
      {"layer chosen, layer 0", nullptr, 7464, false, {}},
      {"layer unchosen, layer 0", nullptr, 7465, false, {}},
      {"layer rename, layer 0", nullptr, 7467, false, {}},
      {"layer rename, layer 2", [](Brelix &c) { c.SetCurrentLayer(2); }, 7467, true, {}},
      {"derivative of nothing", nullptr, 7134, false, {}},
      {"derivative of a curve", curve, 7134, true, {}},
      {"grid to list of a curve", curve, 7152, false, {}},
      {"triangulation of a curve", curve, 7157, true, {}},
      {"sort by Z without Z", curve, 7145, false, {}},
      {"sort by X", nullptr, 7143, true, {}},
      {"status bar shown", nullptr, CM_CLIENT_STATUSBAR, true, 1},
      {"recent projects place", nullptr, 7120, true, {}},
      {"exit", nullptr, CM_EXIT, true, {}},
      {"math", nullptr, 7399, true, {}},
  };
  for (const Case &c : cases) {
    // Brings back the three sets that a oneSet row cut down to one; the layer is reset likewise,
    // but the contents of the sets are not.
    Client()->EnsureDataSets(2);
    Client()->SetCurrentLayer(0);
    if (c.setup)
      c.setup(*Client());
    const Enabled e = Ask(c.id);
    EXPECT_EQ(e.enabled, c.enabled) << c.what;
    // Rows without a check value leave the check state untested.
    if (c.check) {
      EXPECT_EQ(e.check, c.check) << c.what;
    }
  }
  // A service with a rule of its own decides for itself.
  Client()->services.enablers[static_cast<int>(CommandService::Project)] =
      [](int id, CommandEnabler &ce) { ce.SetCheck(id == 7116 ? 1 : 0); };
  EXPECT_EQ(Ask(7116).check, 1);
}

TEST_F(CommandTest, DeleteProposesTheTrailingRunOfEmptySets) {
  RecordServices();
  Client()->EnsureDataSets(5);
  for (int i : {0, 1, 2})
    GiveData(*Client()->DataSet(i), 3);
  Command(7190);
  ASSERT_EQ(ran.size(), 1u);
  // The argument is the index where the empty run begins, not its length: sets 0 to 2 hold data,
  // so the run starts at 3.
  EXPECT_EQ(ran[0].argument, 3);
  Client()->DataSet(1)->Clear();
  Client()->DataSet(2)->Clear();
  Command(7190);
  EXPECT_EQ(ran[1].argument, 1); // never below 1
  GiveData(*Client()->DataSet(5), 3);
  Command(7190);
  // With data in the last set there is no empty run, and the proposal falls back to the last
  // index, 5 of six sets.
  EXPECT_EQ(ran[2].argument, 5);
  Command(7189);
  EXPECT_EQ(ran[3].argument, 6); // append
}

TEST_F(CommandTest, ThreeDataSetOperationsPassTheirOperationNumber) {
  RecordServices();
  Command(7415);
  Command(7421);
  Command(7423);
  ASSERT_EQ(ran.size(), 3u);
  // The number is no plain offset of the id: 7415 gives 1, 7421 gives 6 rather than 7, and 7423
  // gives 0.
  EXPECT_EQ(ran[0].argument, 1);
  EXPECT_EQ(ran[1].argument, 6);
  EXPECT_EQ(ran[2].argument, 0);
}

TEST_F(CommandTest, ActiveDataSetDialogAndOptics) {
  Client()->EnsureDataSets(4);
  // The input dialog answers with data set 3 (index 2).
  ProbeChild::View script(nullptr, 1);
  script.onMessage = [&](const Message &m) -> std::optional<LResult> {
    if (m.msg != uitest::kScriptMessage)
      return std::nullopt;
    for (Window *w : Client()->GetChildren())
      if (auto *d = dynamic_cast<HDialog *>(w); d && d->Exists()) {
        EXPECT_EQ(d->GetCaption(), "Datensatzauswahl");
        EXPECT_NE(d->GetChild(kInputScrollId), nullptr); // the number edit with its scroll bar
        // The user counts from one, so typing 3 selects index 2.
        uitest::Type(*d, kInputEdit2Id, "3");
        uitest::Click(*d, IDOK);
        return 0;
      }
    ADD_FAILURE() << "no dialog";
    // Ends the modal loop even when no dialog was found, so the test fails instead of hanging.
    Application::Current()->EndModalLoop(IDCANCEL);
    return 0;
  };
  script.Create();
  // Posted, not sent, and before the command: the command does not return until the dialog closes,
  // so the message has to wait in the queue for the dialog's own loop.
  script.PostMessage(uitest::kScriptMessage);
  Command(7185);
  EXPECT_EQ(Client()->ActiveDataSet(), 2);

  prompts.AnswerMessageBox(IDOK, "In Orvalis sind keine Optik-Funktionen verfügbar!");
  Command(CM_OPTICS_WINDOW);
}

TEST_F(CommandTest, AltDigitsGoToANonDataWindow) {
  ProbeChild *image = Open(20303);
  Client()->ActivateChild(image);
  Client()->SetActiveDataSet(1);
  Command(7014); // Alt+5
  Pump();
  ASSERT_EQ(image->Of(WM_USER + 188).size(), 1u);
  // The window receives the zero-based number, 4 for Alt+5, and the active data set stays at 1.
  EXPECT_EQ(image->Of(WM_USER + 188)[0].wParam, 4u);
  EXPECT_EQ(Client()->ActiveDataSet(), 1);
  ProbeChild *plot = Open(15303);
  Client()->ActivateChild(plot);
  Command(7010);
  Pump();
  EXPECT_EQ(plot->ViewGot(WM_USER + 188).size(), 1u); // the plot window inside the frame
}

TEST_F(CommandTest, LayerQueryAndProjectMenuMerge) {
  Client()->SetCurrentLayer(3);
  // Starts at a value no layer query would give here, so the 2 below must have been written by the
  // client.
  int32_t index = 99;
  EXPECT_EQ(Client()->SendMessage(kMsgLayer, 0, reinterpret_cast<LParam>(&index)), 1);
  // The current layer counts from one and the answer from zero, so layer 3 is reported as 2.
  EXPECT_EQ(index, 2);
  EXPECT_EQ(Client()->SendMessage(kMsgLayer, 1, reinterpret_cast<LParam>(&index)), 0);

  Menu bar;
  auto file = std::make_unique<Menu>();
  file->AppendItem(0, 1, "&Öffnen");
  bar.AppendPopup(std::move(file), "&Datei");
  MenuDescr descr(bar, {1, 0, 0, 0, 0, 0});
  // With wParam 0 the project menu arrives as a single popup ahead of the own item, which makes
  // two entries.
  Client()->SendMessage(kMsgProjectMenu, 0, reinterpret_cast<LParam>(&descr));
  const Menu &first = *descr.GetMenu().GetSubMenu(0);
  ASSERT_EQ(first.GetItemCount(), 2);
  EXPECT_EQ(first.Items()[0].text, "Pro&jekt\tAlt-P");
  EXPECT_NE(first.Items()[0].popup, nullptr);

  MenuDescr inline_(bar, {1, 0, 0, 0, 0, 0});
  // With wParam 1 its items are placed directly in the file menu instead.
  Client()->SendMessage(kMsgProjectMenu, 1, reinterpret_cast<LParam>(&inline_));
  const Menu &merged = *inline_.GetMenu().GetSubMenu(0);
  // The captioned items of 7102 (the recent place has none), a separator, then the own items.
  EXPECT_EQ(merged.GetItemId(0), 7110);
  const int n = merged.GetItemCount();
  EXPECT_EQ(merged.GetItemId(n - 1), 1);
  EXPECT_EQ(merged.GetItemId(n - 2), 0);
  EXPECT_EQ(merged.FindPosition(7120), -1);
  // The size is in bytes, so 78 leaves room for 39 characters of two bytes each.
  for (const auto &item : merged.Items())
    EXPECT_LE(item.text.size(), 39u * 2) << item.text;
}

TEST_F(CommandTest, AltPShowsTheProjectMenu) {
  std::vector<int> shown;
  // Stands in for the real popup and only notes which commands it would have offered.
  PopupMenuHandler previous = SetPopupMenuHandler([&](PopupMenuSession &s) {
    shown = MenuCommandIds(s.GetMenu());
    return 0;
  });
  Command(7121);
  // Put back before the first ASSERT, which may leave the test early; the handler refers to a
  // local vector.
  SetPopupMenuHandler(previous);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), 7110);
}

TEST_F(CommandTest, CloseAllClosesTheCurrentLayersWindows) {
  Open(101, "a", 0); // layer 1
  Open(102, "b", 1); // layer 2
  // Open() takes layers from zero and SetCurrentLayer() from one, so this closes window 101 and
  // spares 102.
  Client()->SetCurrentLayer(1);
  Command(CM_CLOSE_CHILDREN);
  Pump();
  EXPECT_EQ(ChildIds(), std::vector<int32_t>{102});
  // Layer 0 covers all layers, so the window left on layer 2 closes too.
  Client()->SetCurrentLayer(0);
  Command(CM_CLOSE_CHILDREN);
  Pump();
  EXPECT_TRUE(ChildIds().empty());
}

/*
 * Drives menus, popup tracking and accelerator tables without a person at the screen. A constant
 * menu description is loaded or built, a window's response table supplies the enablers and
 * commands, and a replaceable popup handler plays the user by hovering and returning an id. A
 * choice made in a popup travels back as a posted command, so tests pump messages before they look
 * at what ran. Accelerators are tested both by simulated key presses and by matching single
 * messages against a table.
 */
#include "platform/accelerator.h"
#include "platform/application.h"
#include "platform/keyboard.h"
#include "platform/menu.h"
#include "platform/response_table.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

// Several passes are needed because a message posted while one pass runs waits for the next.
void Pump() {
  for (int i = 0; i < 5; ++i)
    Application::Current()->PumpWaitingMessages();
}

// The nesting is written flat: MF_POPUP opens a level and kEndPopup closes it. Inside "Liste" the
// positions are 1361 at 0, 1362 at 1, the separator at 2, 1366 at 3, "&Weitere" at 4 and 1399 at
// 5, so it counts six items; 1372 belongs to the inner popup.
constexpr MenuItemSpec kListMenu[] = {
    {MF_POPUP, 0, "Liste"},
    {0, 1361, "Bild als Master &wählen\tDoppelklick"},
    {0, 1362, "Eintrag &markieren/demarkieren\tLeerzeichen"},
    {MF_SEPARATOR},
    {0, 1366, "Eintrag l&öschen\tDel"},
    {MF_POPUP, 0, "&Weitere"},
    {0, 1372, "&Vorschau"},
    {kEndPopup},
    {0, 1399, "Ohne Handler"},
    {kEndPopup},
};

// A window with commands and enablers, as a list with its context menu would have.
class MenuOwner : public Window {
public:
  bool canDelete = false;
  bool preview = true;
  std::vector<int> commands;
  std::vector<std::pair<int, unsigned>> selects;
  int initPopups = 0;
  void Master() { commands.push_back(1361); }
  void Mark() { commands.push_back(1362); }
  void Delete() { commands.push_back(1366); }
  void Preview() { commands.push_back(1372); }
  void CeDelete(CommandEnabler &e) { e.Enable(canDelete); }
  void CePreview(CommandEnabler &e) { e.SetCheck(preview ? BST_CHECKED : BST_UNCHECKED); }
  bool more = true;
  // Registered under 1371, one below the popup's first item 1372, because the popup itself has no
  // id of its own.
  void CeMore(CommandEnabler &e) {
    e.Enable(more);
    e.SetText(more ? "&Weitere [2]" : "&Weitere []");
  }
  // The low word is the item and the high word its flags; closing the menu arrives as 0 with
  // 0xFFFF.
  LResult OnSelect(WParam w, LParam) {
    selects.emplace_back(LowWord(w), HighWord(w));
    return 0;
  }
  LResult OnInit(WParam, LParam) {
    ++initPopups;
    return 0;
  }
  std::optional<LResult> Respond(const Message &m) override {
    // One table serves every instance, which is why the object is handed to Find with each
    // message.
    static const ResponseTable<MenuOwner> table{
        OnCommand(1361, &MenuOwner::Master),
        OnCommand(1362, &MenuOwner::Mark),
        OnCommand(1366, &MenuOwner::Delete),
        OnCommand(1372, &MenuOwner::Preview),
        OnCommandEnable(1366, &MenuOwner::CeDelete),
        OnCommandEnable(1372, &MenuOwner::CePreview),
        OnCommandEnable(1371, &MenuOwner::CeMore), // the popup above 1372
        OnMessage(WM_MENUSELECT, &MenuOwner::OnSelect),
        OnMessage(WM_INITMENUPOPUP, &MenuOwner::OnInit),
    };
    if (auto r = table.Find(*this, m))
      return r;
    return Window::Respond(m);
  }
};

// Installs a popup handler for one scope and puts the previous one back at the end. Scopes must
// end in reverse order of their start, or an outdated handler would be restored.
class HandlerScope {
public:
  explicit HandlerScope(PopupMenuHandler h) : previous_(SetPopupMenuHandler(std::move(h))) {}
  ~HandlerScope() { SetPopupMenuHandler(previous_); }

private:
  PopupMenuHandler previous_;
};

TEST(Menu, ResourceEditingAndSearch) {
  ResourceModule module;
  module.Add(MenuSpec{17815, kListMenu});
  auto bar = Menu::Load(17815, module);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(Menu::Load(1, module), nullptr);
  Menu *popup = bar->GetSubMenu(0);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->GetItemCount(), 6);
  EXPECT_EQ(popup->GetItemId(0), 1361);
  EXPECT_EQ(popup->GetItemId(2), 0);  // separator
  EXPECT_EQ(popup->GetItemId(4), -1); // popup
  EXPECT_EQ(popup->FindPosition(1366), 3);
  // By command, popups are searched too.
  EXPECT_EQ(bar->GetText(1372, MF_BYCOMMAND), "&Vorschau");
  // CheckItem returns the state before the change, hence unchecked here although the item is
  // checked afterwards.
  EXPECT_EQ(bar->CheckItem(1372, MF_BYCOMMAND | MF_CHECKED), static_cast<int>(MF_UNCHECKED));
  EXPECT_TRUE(bar->GetState(1372, MF_BYCOMMAND) & MF_CHECKED);
  // The new item goes in front of 1366 and takes its position 3; removing it by command works once
  // and then reports false.
  EXPECT_TRUE(popup->InsertItem(1366, MF_BYCOMMAND, 1370, "Eintrag löschen, Datei auch"));
  EXPECT_EQ(popup->GetItemId(3), 1370);
  EXPECT_TRUE(popup->RemoveItem(1370, MF_BYCOMMAND));
  EXPECT_FALSE(popup->RemoveItem(1370, MF_BYCOMMAND));
  EXPECT_EQ(bar->GetState(4242, MF_BYCOMMAND), 0xFFFFFFFFu);
  // A copy is deep.
  Menu copy = *popup;
  copy.ModifyText(1361, MF_BYCOMMAND, "anders");
  EXPECT_EQ(popup->GetText(1361, MF_BYCOMMAND), "Bild als Master &wählen\tDoppelklick");
}

TEST(Menu, PopupRunsEnablersHintsAndPostsTheCommand) {
  MenuOwner owner;
  ASSERT_TRUE(owner.Create());
  auto menu = Menu::FromSpec(kListMenu);
  Menu &popup = *menu->GetSubMenu(0);
  std::vector<unsigned> statesSeen;
  HandlerScope scope([&](PopupMenuSession &s) {
    // Read inside the handler, because the enablers have already run by the time it is called,
    // also for 1372 in the inner popup.
    statesSeen = {s.GetMenu().GetState(1366, MF_BYCOMMAND),
                  s.GetMenu().GetState(1372, MF_BYCOMMAND),
                  s.GetMenu().GetState(1399, MF_BYCOMMAND)};
    EXPECT_TRUE(s.Hover(1362));
    EXPECT_FALSE(s.CanChoose(1366));
    return 1362;
  });
  // Without TPM_RETURNCMD the result 1 only says that something was chosen; the id 1362 travels in
  // the posted command.
  EXPECT_EQ(TrackPopupMenu(popup, TPM_RIGHTBUTTON, {100, 100}, owner), 1);
  ASSERT_EQ(statesSeen.size(), 3u);
  EXPECT_TRUE(statesSeen[0] & MF_GRAYED);  // its enabler says no
  EXPECT_TRUE(statesSeen[1] & MF_CHECKED); // its enabler checks it
  EXPECT_TRUE(statesSeen[2] & MF_GRAYED);  // no handler at all
  EXPECT_EQ(owner.initPopups, 1);
  ASSERT_GE(owner.selects.size(), 2u);
  EXPECT_EQ(owner.selects.front().first, 1362);
  EXPECT_EQ(owner.selects.back(), (std::pair<int, unsigned>{0, 0xFFFF})); // closed
  EXPECT_TRUE(owner.commands.empty());                                    // posted
  Pump();
  EXPECT_EQ(owner.commands, std::vector<int>{1362});
  // A greyed item cannot be chosen; TPM_RETURNCMD returns instead of posting.
  HandlerScope greyed([](PopupMenuSession &) { return 1366; });
  EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, {0, 0}, owner), 0);
  // Enablers run again each time the popup is tracked, so changing the flag is enough to make 1366
  // available in the same menu.
  owner.canDelete = true;
  EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, {0, 0}, owner), 1366);
  Pump();
  // Still the single entry from the first popup: TPM_RETURNCMD handed 1366 to the caller and
  // posted nothing.
  EXPECT_EQ(owner.commands, std::vector<int>{1362});
}

TEST(Menu, APopupAnswersToTheIdBelowItsFirstItem) {
  MenuOwner owner;
  ASSERT_TRUE(owner.Create());
  auto menu = Menu::FromSpec(kListMenu);
  Menu &list = *menu->GetSubMenu(0);
  RunMenuEnablers(*menu, owner);
  // "Liste" opens with 1361: nothing answers 1360, so it stays as it was.
  EXPECT_EQ(menu->GetText(0, MF_BYPOSITION), "Liste");
  EXPECT_FALSE(menu->GetState(0, MF_BYPOSITION) & MF_GRAYED);
  // "&Weitere" starts with 1372, so the enabler for 1371 sets its text and state.
  EXPECT_EQ(list.GetText(4, MF_BYPOSITION), "&Weitere [2]");
  EXPECT_FALSE(list.GetState(4, MF_BYPOSITION) & MF_GRAYED);
  owner.more = false;
  RunMenuEnablers(*menu, owner);
  EXPECT_EQ(list.GetText(4, MF_BYPOSITION), "&Weitere []");
  EXPECT_TRUE(list.GetState(4, MF_BYPOSITION) & MF_GRAYED);
}

TEST(Menu, WithoutHandlerAPopupOnTheOffscreenPlatformChoosesNothing) {
  MenuOwner owner;
  ASSERT_TRUE(owner.Create());
  auto menu = Menu::FromSpec(kListMenu);
  EXPECT_EQ(TrackPopupMenu(*menu, TPM_RETURNCMD, {0, 0}, owner), 0);
}

// A window whose pre-translation runs its accelerators.
class AccelWindow : public Window {
public:
  AcceleratorTable table;
  std::vector<std::pair<int, int>> commands;
  // The table gets the message first; once it translates one, the short circuit keeps the base
  // class from handling the same key again.
  bool PreProcessMessage(const Message &m) override {
    return table.Translate(*this, m) || Window::PreProcessMessage(m);
  }
  std::optional<LResult> Respond(const Message &m) override {
    if (m.msg == WM_COMMAND) {
      commands.emplace_back(LowWord(m.wParam), HighWord(m.wParam));
      return 0;
    }
    return Window::Respond(m);
  }
};

// Held keys go down before the main key and come up after it, so 'D' with VK_MENU gives Alt down,
// D down, D up, Alt up. The pump lets queued messages arrive before the caller checks.
void Press(int vk, std::initializer_list<int> held, Window &w) {
  for (int h : held)
    SendKeyInput(h, true, &w);
  SendKeyInput(vk, true, &w);
  SendKeyInput(vk, false, &w);
  for (int h : held)
    SendKeyInput(h, false, &w);
  Pump();
}

TEST(Accelerators, BuiltAtRunTimeTheyReachTheirCommands) {
  AccelWindow w;
  ASSERT_TRUE(w.Create());
  w.Show(SW_SHOW);
  w.SetFocus();
  w.table.AddAltKey('D', 1160);
  w.table.AddAltKey('1', 1120);
  // This entry is matched by the character typed, not by the key, so the press below has to turn
  // VK_OEM_MINUS into '-'.
  w.table.AddAltChar(U'-', 1130);
  w.table.Add({FVIRTKEY | FCONTROL, 'O', 15079});
  Press('D', {VK_MENU}, w);
  Press('1', {VK_MENU}, w);
  Press(VK_OEM_MINUS, {VK_MENU}, w);
  Press('O', {VK_CONTROL}, w);
  Press('D', {}, w); // no Alt: no command
  // The second number is the high word, 1 for an accelerator. Five presses give four entries,
  // since the plain D matches nothing.
  const std::vector<std::pair<int, int>> expected{{1160, 1}, {1120, 1}, {1130, 1}, {15079, 1}};
  EXPECT_EQ(w.commands, expected);
}

TEST(Accelerators, TablesFromResources) {
  constexpr AcceleratorSpec keys[] = {{FVIRTKEY | FALT, '0', 1129}, {FALT, '+', 1131}};
  ResourceModule module;
  module.Add(AcceleratorTableSpec{1135, keys});
  const AcceleratorTable t = AcceleratorTable::Load(1135, module);
  ASSERT_EQ(t.Entries().size(), 2u);
  // Bit 29 of lParam says that Alt is held. An FVIRTKEY entry is compared with key-down messages,
  // one without it with character messages, so '+' matches as WM_SYSCHAR but not as a plain
  // WM_CHAR.
  EXPECT_EQ(t.Match({WM_SYSKEYDOWN, '0', LParam{1} << 29}), 1129);
  EXPECT_EQ(t.Match({WM_SYSCHAR, '+', LParam{1} << 29}), 1131);
  EXPECT_EQ(t.Match({WM_CHAR, '+', 0}), 0);
  EXPECT_TRUE(AcceleratorTable::Load(99, module).Empty());
}

} // namespace
} // namespace platform

// The image window's command table: its invariants against the menus and keys, the rules that
// grey and check commands, the popups of the Alt keys and the context menu, and what keys do.

#include "imagewin/commands/command_lists.h"
#include "imagewin/res/image_menus.h"
#include "imagewin/view/image_window_fixture.h"
#include "platform/accelerator.h"
#include "platform/command_enabler.h"
#include "platform/controls/edit.h"
#include "platform/dialog.h"
#include "platform/keyboard.h"
#include "platform/menu.h"
#include "platform/response_table.h"
#include "support/menu_keys.h"
#include "ui/shell/shell_ids.h"

#include <map>
#include <set>

namespace {

using namespace imagewintest;

// Checks command handling on two levels. The first tests compare data alone: the view's response
// table, expanded into sets of ids, is held against the ids found in the menus and the accelerator
// table. The later ones open a window through the ImageCommandsTest fixture, which asks enablers
// along the frame's route, sends key input, and puts a handler in place of the popup display that
// records what would be shown and returns a preset command. The menu list below drives the loops
// over handlers, shown keys and layout, so a new menu is covered by them once it is added here.
constexpr int kImageMenus[] = {kImageMenuFull,  kImageMenuReduced, kImageContextMenu,
                               kImagePopupDark, kImagePopupWindow, kImagePopupCrop,
                               kImagePopupView, kImagePopupCopy,   kImagePopupList};

// Multisets keep an id that stands twice in the table; a plain set would swallow the duplicate
// that the first test looks for.
struct TableIds {
  std::multiset<int> commands, enablers;
  int messages = 0;
};

// Flattens the response table into single ids. Message entries are only counted, because their
// numbers are not command ids; whatever is neither a message nor an enabler is taken as a command.
TableIds ViewTableIds() {
  TableIds ids;
  for (const auto &e : BitmapView::CommandTable().Entries()) {
    if (e.kind == ResponseKind::Message) {
      ++ids.messages;
      continue;
    }
    // Both ends of an entry's range are included: first 10 and last 12 would give 10, 11 and 12,
    // and an entry with equal ends gives one id.
    for (auto id = e.first; id <= e.last; ++id)
      (e.kind == ResponseKind::Enabler ? ids.enablers : ids.commands).insert(static_cast<int>(id));
  }
  return ids;
}

// Walks the menu tree depth first. An item that opens a popup contributes the popup's contents but
// not its own id, and separators and items with id 0 are passed over. As the result is a set, a
// command standing in several popups counts once.
void CollectCommands(const Menu &menu, std::set<int> &out) {
  for (const Menu::Item &i : menu.Items()) {
    if (i.popup)
      CollectCommands(*i.popup, out);
    else if (!(i.flags & MF_SEPARATOR) && i.id)
      out.insert(i.id);
  }
}

// A menu that cannot be loaded yields an empty set instead of a failure, so a caller that needs
// the menu has to check for emptiness itself.
std::set<int> MenuCommands(int menuId) {
  RegisterImageWindowResources();
  std::set<int> ids;
  if (auto m = Menu::Load(menuId))
    CollectCommands(*m, ids);
  return ids;
}

// Returns the texts in menu order with their ampersands. It does not register the resources, so
// the caller does that first; a failed load gives an empty list, which then fails the comparison.
std::vector<std::string> TopLevel(int menuId) {
  std::vector<std::string> texts;
  if (auto m = Menu::Load(menuId))
    for (const Menu::Item &i : m->Items())
      texts.push_back(i.text);
  return texts;
}

// A popup's item layout faults: a popup without items, separators at its ends or doubled.
void ExpectTidy(const Menu &menu, const std::string &where) {
  const auto &items = menu.Items();
  // The fatal check leaves this call before front() and back() would touch an empty vector. It
  // does not end the calling test, which goes on with the next popup or menu.
  ASSERT_FALSE(items.empty()) << where << " is empty";
  EXPECT_FALSE(items.front().flags & MF_SEPARATOR) << where << " starts with a separator";
  EXPECT_FALSE(items.back().flags & MF_SEPARATOR) << where << " ends with a separator";
  for (size_t k = 0; k < items.size(); ++k) {
    // The first item has no predecessor, so the pair check starts at index 1.
    if (k > 0) {
      EXPECT_FALSE((items[k].flags & MF_SEPARATOR) && (items[k - 1].flags & MF_SEPARATOR))
          << where << " has two separators in a row";
    }
    // The path grows with each level, so a failure deep in the tree names the whole way to the
    // popup, such as "<menu id> > &Bearbeiten > &Kopieren".
    if (items[k].popup)
      ExpectTidy(*items[k].popup, where + " > " + items[k].text);
  }
}

// Searches in menu order, looking into each popup before going on to its next sibling, and returns
// the first match. The text must agree exactly, ampersand and brackets included. The result points
// into the given menu and is valid only while that menu lives; null means no such popup.
const Menu *FindPopup(const Menu &menu, const std::string &text) {
  for (const Menu::Item &i : menu.Items())
    if (i.popup) {
      if (i.text == text)
        return i.popup.get();
      if (const Menu *m = FindPopup(*i.popup, text))
        return m;
    }
  return nullptr;
}

TEST(ImageCommandTable, HoldsEachCommandAndEnablerOnceInTheGivenNumbers) {
  const TableIds ids = ViewTableIds();
  const std::set<int> commands(ids.commands.begin(), ids.commands.end());
  const std::set<int> enablers(ids.enablers.begin(), ids.enablers.end());
  // A set drops repeats, so the sizes agree only if no id was entered twice. Overlapping ranges
  // are caught as well, since they were expanded id by id.
  EXPECT_EQ(commands.size(), ids.commands.size()) << "a command has two entries";
  EXPECT_EQ(enablers.size(), ids.enablers.size()) << "an enabler has two entries";
  EXPECT_EQ(commands.size(), 304u);
  // 206: the video menu's items each have one.
  EXPECT_EQ(enablers.size(), 206u);
  // The menu-type switch is the frame's; the two fading items have an enabler only.
  EXPECT_FALSE(commands.count(17921) || enablers.count(17921));
  // An enabler without a command is intended for these two, so they are also exempt in the menu
  // test below.
  for (int id : {17938, 17958}) {
    EXPECT_FALSE(commands.count(id)) << id;
    EXPECT_TRUE(enablers.count(id)) << id;
  }
  // Every enabler belongs to a command, a Debayer popup or a fading item.
  for (int id : enablers)
    EXPECT_TRUE(commands.count(id) || id == 17938 || id == 17958 || id == 18309 || id == 18439)
        << id;
}

TEST(ImageCommandTable, EveryMenuItemAndKeyReachesAHandler) {
  const TableIds ids = ViewTableIds();
  for (int menu : kImageMenus) {
    const std::set<int> items = MenuCommands(menu);
    EXPECT_FALSE(items.empty()) << menu;
    // Three ids are left out: 17921, which has neither command nor enabler in this table, and
    // 17938 and 17958, which have an enabler only.
    for (int id : items)
      if (id != 17921 && id != 17938 && id != 17958) {
        EXPECT_TRUE(ids.commands.count(id)) << "menu " << menu << " item " << id;
      }
  }
  const AcceleratorTable keys = AcceleratorTable::Load(kImageAccelerators);
  EXPECT_FALSE(keys.Empty());
  for (const AcceleratorSpec &k : keys.Entries())
    if (k.command != 11715) { // closing the window is the main frame's
      EXPECT_TRUE(ids.commands.count(k.command)) << "key command " << k.command;
    }
  // Each command of the table that has a menu text stands in some menu.
  std::set<int> everywhere;
  // The union over all menus is what counts here: a command missing from the reduced menu still
  // passes if a popup or the full menu holds it.
  for (int menu : kImageMenus)
    for (int id : MenuCommands(menu))
      everywhere.insert(id);
  for (int id : {18434, 18073, 18108, 11702, 17825, 17826, 17827, 18485, 18499})
    EXPECT_TRUE(everywhere.count(id)) << id;
}

TEST(ImageCommandTable, EveryKeyTheMenusShowRunsItsItem) {
  RegisterImageWindowResources();
  // The owning pointers must outlive the check, because the second vector holds plain pointers to
  // the same menus. Growth of this vector moves the owners, not the menus, so the pointers taken
  // earlier stay good.
  std::vector<std::unique_ptr<Menu>> menus;
  std::vector<const Menu *> shown;
  for (int id : kImageMenus) {
    menus.push_back(Menu::Load(id));
    ASSERT_NE(menus.back(), nullptr) << id;
    shown.push_back(menus.back().get());
  }
  EXPECT_TRUE(
      uitest::ExpectShownKeysRun(shown, AcceleratorTable::Load(kImageAccelerators)).empty());
}

TEST(ImageMenus, ReducedMenuIsTheFullOneWithoutItsOmissions) {
  RegisterImageWindowResources();
  EXPECT_EQ(TopLevel(kImageMenuFull),
            (std::vector<std::string>{"&Datei", "&Bearbeiten", "&Nachbearbeitung", "&Capture",
                                      "&Script", "&Ansicht"}));
  EXPECT_EQ(TopLevel(kImageMenuReduced),
            (std::vector<std::string>{"&Datei", "&Bearbeiten", "&Nachbearbeitung", "&Script",
                                      "&Ansicht"}));
  // The difference is taken in both directions: what the full menu has beyond the reduced one must
  // equal the omission list, and the loop after it makes sure the reduced menu adds nothing of its
  // own.
  const std::set<int> full = MenuCommands(kImageMenuFull);
  const std::set<int> reduced = MenuCommands(kImageMenuReduced);
  std::set<int> missing;
  for (int id : full)
    if (!reduced.count(id))
      missing.insert(id);
  const std::span<const int> omits = ReducedMenuOmits();
  // Counted on the list itself, since turning it into a set for the next comparison would hide a
  // repeated id.
  EXPECT_EQ(omits.size(), 49u);
  EXPECT_EQ(missing, std::set<int>(omits.begin(), omits.end()));
  for (int id : reduced)
    EXPECT_TRUE(full.count(id)) << id;
  for (int menu : kImageMenus) {
    auto m = Menu::Load(menu);
    ASSERT_TRUE(m) << menu;
    ExpectTidy(*m, std::to_string(menu));
  }
  // The Debayer popups answer to the id below their first item.
  auto bar = Menu::Load(kImageMenuFull);
  // The brackets are still empty because no enabler has run on this freshly loaded menu. Both
  // pointers belong to bar.
  const Menu *dark = FindPopup(*bar, "Deb&ayer []");
  const Menu *image = FindPopup(*bar, "(&De)bayer []");
  ASSERT_TRUE(dark && image);
  // The popups' own ids are therefore 18309 and 18439, the two that the table test accepts as
  // enablers without a command.
  EXPECT_EQ(dark->GetItemId(0), 18310);
  EXPECT_EQ(image->GetItemId(0), 18440);
  // The weighting menu: the whole-image commands in it, one popup per area.
  const Menu *weights = FindPopup(*bar, "&Gewichtung");
  ASSERT_TRUE(weights);
  const std::pair<const char *, int> areas[] = {{"N&ur in der Bereichsliste", 17930},
                                                {"Außerhalb der &Bereichsliste", 17950},
                                                {"&Außerhalb des aktiven Ausschnitts", 17970}};
  for (const auto &[area, first] : areas) {
    // Searched below the weighting popup, not from the bar, so a popup of the same text elsewhere
    // in the menu cannot be taken for it.
    const Menu *popup = FindPopup(*weights, area);
    ASSERT_TRUE(popup) << area;
    EXPECT_EQ(popup->GetItemId(0), first) << area;
  }
  std::set<int> direct;
  // Items one level down are left out on purpose: the commands must stand in the weighting menu
  // itself, not in one of its area popups.
  for (const Menu::Item &i : weights->Items())
    if (!i.popup)
      direct.insert(i.id);
  for (int id : {17985, 17992, 17993})
    EXPECT_TRUE(direct.count(id)) << id;
}

TEST(ImageMenus, DistortionTemplateCommandsInTheirMenusWithStatusTexts) {
  RegisterImageWindowResources();
  auto bar = Menu::Load(kImageMenuFull);
  ASSERT_TRUE(bar);
  // The same command carries a different text in each popup, for example 18070 under copying and
  // under the distortion menu. The text is therefore asked of the popup, as a search from the bar
  // could not tell the two places apart.
  const struct {
    const char *popup;
    int id;
    const char *text;
  } places[] = {
      {"&Kopieren", 18070, "&Verzeichnungskorrekturvorlage"},
      {"&Einfügen", 18071, "Ver&zeichnungskorrekturvorlage"},
      {"&Verzeichnungskorrektur", 18070, "Vorlage &kopieren"},
      {"&Verzeichnungskorrektur", 18071, "Vorlage &einfügen"},
  };
  for (const auto &p : places) {
    const Menu *popup = FindPopup(*bar, p.popup);
    ASSERT_TRUE(popup) << p.popup;
    EXPECT_EQ(popup->GetText(p.id, MF_BYCOMMAND), p.text) << p.popup;
  }
  const std::map<int, std::string> status = {
      {18070, "Vorlage für die Verzeichnungskorrektur als 2D-Datenfeld in die Zwischenablage "
              "kopieren"},
      {18071, "2D-Datenfeld als Vorlage für die Verzeichnungskorrektur aus der Zwischenablage "
              "einfügen"},
      {18072, "Verzeichnungskorrekturvorlage in die Bilderliste einarbeiten"},
      {18073, "Verzeichnungskorrekturvorlage aus einer Sternpaarliste in der Zwischenablage "
              "berechnen"},
      {18074, "Verzeichnungskorrekturvorlage aus einer Bildausrichtung extrahieren"},
      {18075, "Verzeichnungskorrekturvorlage aus der Bilderliste &entfernen"},
  };
  // A command's status text is stored as a string under the command's own id.
  for (const auto &[id, text] : status)
    EXPECT_EQ(ApplicationModule().LoadString(id), text) << id;
}

// --- the window --------------------------------------------------------------------------------

class ImageCommandsTest : public ImageWindowTest {
protected:
  // The handler set by AnswerPopups captures this fixture, so it is removed before the fixture
  // goes; otherwise a later popup would call into a destroyed object.
  void TearDown() override {
    SetPopupMenuHandler({});
    ImageWindowTest::TearDown();
  }

  // check is -1 when the enabler set no check state, which keeps that case apart from
  // BST_UNCHECKED, whose value is 0.
  struct State {
    bool enabled;
    int check;
  };
  // The enabler's answer along the route a menu of the frame asks, the view having the focus.
  static State Ask(BitmapView &v, int id) {
    v.SetFocus();
    CommandEnabler e(id);
    // The question starts at the view's frame and not at the view, so the test also covers the
    // passing on of the request.
    RouteCommandEnable(*v.Frame(), e);
    return {e.IsEnabled(), e.GetCheck().value_or(-1)};
  }

  // Types a key into the view (held modifiers first).
  static void Type(BitmapView &v, int vk, std::initializer_list<int> held = {}) {
    // Key input goes to the focused window, so the focus is set before the first key is sent.
    v.SetFocus();
    for (int h : held)
      SendKeyInput(h, true);
    SendKeyInput(vk, true);
    SendKeyInput(vk, false);
    for (int h : held)
      SendKeyInput(h, false);
    // A modifier's release reports the state before it; an idle key stroke after it leaves the
    // modifier state clear for what follows.
    if (held.size()) {
      // VK_F1 + 23 is F24, used here as the idle key.
      SendKeyInput(VK_F1 + 23, true);
      SendKeyInput(VK_F1 + 23, false);
    }
    uitest::Pump();
  }

  // Records the popups shown and answers each with choose (0: nothing).
  struct Shown {
    std::vector<int> items;
    std::vector<std::string> texts;
    Point where;
  };
  // Grows with each popup shown. A test that shows several either clears it in between or reads
  // the entries by index.
  std::vector<Shown> shown;
  void AnswerPopups(int choose) {
    // Replaces the handler set before, so a test can change its answer midway. The returned id
    // stands for the item the user picked.
    SetPopupMenuHandler([this, choose](PopupMenuSession &s) {
      Shown one;
      for (const Menu::Item &i : s.GetMenu().Items()) {
        one.items.push_back(i.id);
        one.texts.push_back(i.text);
      }
      one.where = s.Where();
      shown.push_back(one);
      return choose;
    });
  }
};

TEST_F(ImageCommandsTest, RulesGreyAndCheckCommandsByTheWindowsState) {
  BitmapView *v = OpenEmpty();
  ASSERT_TRUE(v);
  struct Case {
    int id;
    bool enabled;
  };
  // The states below build on each other: each step changes the same window and then asks again,
  // so their order matters. The label tells in a failure which step was reached.
  auto expect = [&](const char *state, std::initializer_list<Case> cases) {
    for (const Case &c : cases)
      EXPECT_EQ(Ask(*v, c.id).enabled, c.enabled) << state << ": " << c.id;
  };
  expect("empty", {{18191, false},
                   {18073, true},
                   {18129, false},
                   {18281, false},
                   {18193, false},
                   {18162, false},
                   {17893, false},
                   {18236, false},
                   {18440, true}});

  v->SetViewFlags(kViewFitWindow, true);
  PlainSettings(v->OwnSettings());
  v->SetImage(RampImage(40, 30));
  Paint(*v);
  ASSERT_TRUE(v->DisplayDib());
  expect("image", {{18191, true},
                   {18434, true},
                   {18193, false},
                   {17987, false},
                   {17930, false},
                   {18257, false},
                   {18258, false}});
  // The Bayer bit is set only for this step and cleared again after it, so the later cases see an
  // ordinary image.
  v->OwnSettings().decodeMode |= 0x10;
  expect("Bayer", {{18193, true}, {18267, true}});
  v->OwnSettings().decodeMode &= ~0x10;

  SubField area;
  // Start and count, not start and end: {5, 10} covers 5 to 14 on both axes, which lies inside the
  // 40 x 30 image.
  area.axis[0] = {5, 10};
  area.axis[1] = {5, 10};
  v->DefineSubField(0, area, true);
  v->AddRegion(area);
  expect("areas", {{18236, true}, {18290, true}, {18448, true}, {17893, true}, {17930, true}});

  // Two entries without an active list come first, so that 18130 and 18149 are seen disabled here
  // and enabled after the list is made active and given a master.
  ImageList &list = *v->List();
  list.AppendEntry("a.fit");
  list.AppendEntry("b.fit");
  expect(
      "list",
      {{18129, true}, {18130, false}, {18162, true}, {18149, false}, {18257, true}, {18258, true}});
  EXPECT_EQ(Ask(*v, 18162).check, BST_UNCHECKED);
  list.active = 1;
  list.SetMasterIndex(0);
  expect("active", {{18130, true}, {18149, true}, {18074, false}});
  EXPECT_EQ(Ask(*v, 18162).check, BST_CHECKED);

  // The dark image has the size of the displayed one, 40 x 30. Its presence enables 18281, which
  // was disabled in the empty window; the check mark follows only with the option bit set below.
  CreateRGB16Image(v->Master(MasterDark).image, 40, 30);
  expect("dark", {{18281, true}, {18291, true}, {18405, false}, {18338, false}});
  EXPECT_EQ(Ask(*v, 18281).check, BST_UNCHECKED);
  v->OwnSettings().options |= DsOptApplyDark;
  EXPECT_EQ(Ask(*v, 18281).check, BST_CHECKED);
}

TEST_F(ImageCommandsTest, DebayerPopupsShowTheBayerPatternInTheirBrackets) {
  BitmapView *v = OpenWith(RampImage(40, 30));
  ASSERT_TRUE(v);
  // Bits 4 to 6 are cleared and written anew: 0x10 switches the Bayer decoding on and 2 << 5 =
  // 0x40 puts pattern code 2 into bits 5 and 6, so together they read 0x50. The other bits keep
  // their values.
  v->OwnSettings().decodeMode =
      static_cast<uint16_t>((v->OwnSettings().decodeMode & ~0x70) | 0x10 | (2 << 5));
  auto bar = Menu::Load(kImageMenuFull);
  v->SetFocus();
  // The enablers rewrite the texts of this loaded menu, so the popups are looked up by their new
  // text afterwards.
  RunMenuEnablers(*bar, *v->Frame());
  // Code 2 with an even number of rows: the pair of rows at the top of the picture.
  EXPECT_TRUE(FindPopup(*bar, "(&De)bayer [GB/RG]"));
  // Without a dark master its popup keeps empty brackets.
  EXPECT_TRUE(FindPopup(*bar, "Deb&ayer []"));
}

TEST_F(ImageCommandsTest, CommandsWithoutAnImageAskNothing) {
  BitmapView *v = OpenEmpty();
  ASSERT_TRUE(v);
  uitest::Prompts prompts;
  // Ctrl+I stacks: without an image it does nothing and asks nothing.
  Type(*v, 'I', {VK_CONTROL});
  // 18108 does nothing, and asks nothing.
  const size_t before = prompts.Records().size();
  v->RunCommand(18108);
  EXPECT_EQ(prompts.Records().size(), before);
}

TEST_F(ImageCommandsTest, PlainKeysReachTheirCommands) {
  BitmapView *v = OpenWith(RampImage(300, 200));
  ASSERT_TRUE(v);
  Type(*v, 'R');
  // The mask 0x1C covers three bits, 0x04, 0x08 and 0x10. Comparing all three shows that the other
  // channels are off; after B the value 0x10 also proves that the bit set by R was cleared.
  EXPECT_EQ(v->OwnSettings().options & 0x1C, 0x04) << "R shows the red channel only";
  Type(*v, 'B');
  EXPECT_EQ(v->OwnSettings().options & 0x1C, 0x10);
  const uint16_t zoom = v->Zoom();
  Type(*v, VirtualKeyOfChar('+'));
  EXPECT_GT(v->Zoom(), zoom);
  Type(*v, VirtualKeyOfChar('-'));
  // Equality is wanted, not just a smaller value: one step down must undo one step up exactly.
  EXPECT_EQ(v->Zoom(), zoom);
  const bool fit = v->ViewFlags() & kViewFitWindow;
  Type(*v, 'F', {VK_CONTROL}); // Ctrl+F toggles the window fitting
  EXPECT_NE((v->ViewFlags() & kViewFitWindow) != 0, fit);
}

// Digits, the zoom keys and Esc are the window's own keys; typed into a dialog it owns they are
// the dialog's: a field takes them, Esc ends the dialog as its Cancel button does.
TEST_F(ImageCommandsTest, KeysTypedIntoItsDialogsStayThere) {
  BitmapView *v = OpenWith(RampImage(300, 200));
  ASSERT_TRUE(v);
  // A minimal dialog with one field and a Cancel button, owned by the view, is enough to test
  // where the keys go.
  DialogTemplate t("Bilder überlagern:", {120, 40}, WS_CAPTION);
  t.Add(ControlKind::Edit, 1221, "", DluRect(5, 5, 60, 12), WS_TABSTOP | WS_BORDER);
  t.Add(ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(5, 22, 50, 14), WS_TABSTOP);
  const DialogSpec spec = t.Spec();
  Dialog dialog(v, spec);
  ASSERT_TRUE(dialog.Create());
  dialog.Show(SW_SHOW);
  Window &field = *dialog.GetControl(1221);
  field.SetFocus();
  const uint16_t zoom = v->Zoom();
  for (char c : std::string("0123456789+-")) {
    SendKeyInput(VirtualKeyOfChar(static_cast<char32_t>(c)), true);
    SendKeyInput(VirtualKeyOfChar(static_cast<char32_t>(c)), false);
  }
  uitest::Pump();
  // Two things are checked: the field received each character in order, and the zoom below stayed
  // as it was although + and - were typed.
  EXPECT_EQ(field.GetCaption(), "0123456789+-");
  EXPECT_EQ(v->Zoom(), zoom);
  SendKeyInput(VK_ESCAPE, true);
  SendKeyInput(VK_ESCAPE, false);
  uitest::Pump();
  EXPECT_FALSE(dialog.Exists());
}

TEST_F(ImageCommandsTest, AltKeysShowTheirPopupsAtTheFixedPoint) {
  BitmapView *v = OpenEmpty();
  ASSERT_TRUE(v);
  AnswerPopups(0);
  struct Case {
    int key;
    int first; // the popup's first command
  };
  const Case cases[] = {{'D', 17826}, {'F', 17825}, {'X', 18334},
                        {'A', 17827}, {'K', 18190}, {'L', 18129}};
  for (const Case &c : cases) {
    // Without this the count of one popup per key would hold for the first key only.
    shown.clear();
    Type(*v, c.key, {VK_MENU});
    ASSERT_EQ(shown.size(), 1u) << char(c.key);
    EXPECT_EQ(shown[0].items.front(), c.first) << char(c.key);
    // The point is given in the view's client coordinates and recorded in screen coordinates,
    // hence the conversion.
    EXPECT_EQ(shown[0].where, v->ClientToScreen({100, 100}));
  }
  // Alt+F lets the main frame append its window list after a separator.
  const auto lists = frame->Of(WM_APPEND_WINDOW_LIST);
  // One request over all six keys, so the other five popups must not ask for the window list.
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0].wParam, 20u);
}

TEST_F(ImageCommandsTest, FirstItemOfAltDOpensTheMainFileMenu) {
  BitmapView *v = OpenEmpty();
  ASSERT_TRUE(v);
  // 17826 is the first command of the Alt+D popup, so the handler picks the item whose text is
  // checked below.
  AnswerPopups(17826);
  Type(*v, 'D', {VK_MENU});
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].texts.front(), "Datei-Menü");
  uitest::Pump();
  // The choice does not open the menu directly: the main frame receives a message carrying the
  // letter D.
  const auto letters = frame->Of(WM_SYNTH_ALT_KEY);
  ASSERT_EQ(letters.size(), 1u);
  EXPECT_EQ(letters[0].wParam, static_cast<WParam>('D'));
}

TEST_F(ImageCommandsTest, ContextMenuReachesACommandTheReducedMenuLacks) {
  BitmapView *v = OpenWith(RampImage(40, 30));
  ASSERT_TRUE(v);
  // Makes sure the rest of the test means something: the command must be absent from the reduced
  // menu for the context menu to be the way to it.
  EXPECT_FALSE(MenuCommands(kImageMenuReduced).count(18434));
  uitest::Prompts prompts;
  AnswerPopups(18434);
  // The mouse message carries client coordinates, and the popup is expected at the same spot in
  // screen coordinates.
  v->SendMessage(WM_RBUTTONUP, 0, MakeLParam(30, 20));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].where, v->ClientToScreen({30, 20}));
  EXPECT_EQ(v->MouseMode(), 16) << "peak analysis was not offered or not run";

  // The menu key's request: the same menu, at the view's top left corner.
  AnswerPopups(0);
  // The position (-1, -1) is the Windows convention for a context menu asked for by keyboard, so
  // there is no mouse point to use.
  v->SendMessage(WM_CONTEXTMENU, v->GetHandle(), MakeLParam(-1, -1));
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].where, v->ClientToScreen({0, 0}));
  // Compares the ids in order, so both ways of opening must give the same menu and not merely the
  // same number of items.
  EXPECT_EQ(shown[1].items, shown[0].items);
}

} // namespace

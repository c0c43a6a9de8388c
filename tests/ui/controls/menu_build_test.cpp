/*
 * Checks the code that builds menus at run time, comparing whole menus as lists of strings in
 * which a separator reads "-". Free text is cut into menu items, and a run of generated items is
 * rebuilt beside an anchor item at each opening. A popup is put in and taken out along with its
 * separators. The last test covers a button and a holder asked for a menu resource that does not
 * exist.
 */
#include "ui/controls/menu_build.h"

#include "support/test_window.h"
#include "ui/controls/menu_button.h"
#include "ui/support/ui_fixture.h"

#include <string>
#include <vector>

namespace {

using namespace platform;
using platform::test::TestWindow;

std::vector<std::string> Texts(const Menu &menu) {
  std::vector<std::string> out;
  for (const Menu::Item &i : menu.Items())
    out.push_back((i.flags & MF_SEPARATOR) ? "-" : i.text);
  return out;
}

TEST(AppendTextMenu, CutsTextsIntoItems) {
  // Items hold at most 40 characters: 100 letters give 40, 40 and 20. A longer line breaks earlier
  // where it can: the space after 35 letters is dropped, while a comma after 36 stays at the end
  // of its item.
  struct Case {
    std::string text;
    std::vector<std::string> items; // after the separator, without "... bearbeiten"
  } cases[] = {
      {"", {}},
      {"   \n ", {}},
      {std::string(100, 'a'), {std::string(40, 'a'), std::string(40, 'a'), std::string(20, 'a')}},
      {std::string(35, 'b') + " " + std::string(9, 'c'),
       {std::string(35, 'b'), std::string(9, 'c')}},
      {"\\bFett\\n und \\c(3)bunt \\\\ x", {"Fett", "und bunt \\ x"}},
      {std::string(36, 'd') + ",efghijk", {std::string(36, 'd') + ",", "efghijk"}},
  };
  for (const Case &c : cases) {
    Menu menu;
    const int n = AppendTextMenu(menu, c.text.c_str(), 4711);
    std::vector<std::string> expect;
    if (!c.items.empty()) {
      expect.push_back("-");
      expect.insert(expect.end(), c.items.begin(), c.items.end());
      expect.push_back("... bearbeiten");
    }
    EXPECT_EQ(Texts(menu), expect) << c.text;
    // The result counts the text items and the closing "... bearbeiten" but not the separator, so
    // three pieces give 4; blank text adds nothing and gives 0.
    EXPECT_EQ(n, c.items.empty() ? 0 : static_cast<int>(c.items.size()) + 1);
  }
  std::string lines;
  for (int i = 0; i < 12; ++i)
    lines += "Zeile " + std::to_string(i) + "\n";
  Menu menu;
  // Twelve lines exceed the limit: ten become items, and the closing entry makes 11.
  EXPECT_EQ(AppendTextMenu(menu, lines.c_str(), 1), 11);
}

class ListAdder : public MenuAdder {
public:
  using MenuAdder::MenuAdder;
  std::vector<std::string> items;

protected:
  // Does no range check, so n must lie within 0 to ItemCount() - 1.
  bool ItemText(int n, std::string &text) override {
    text = items[static_cast<std::size_t>(n)];
    return true;
  }
  int ItemCount() override { return static_cast<int>(items.size()); }
};

TEST(MenuAdder, RebuildsItsRunEachTimeTheMenuOpens) {
  struct Case {
    int anchor;
    std::vector<std::string> expect;
  } cases[] = {
      {5000, {"Neu", "a", "b", "c", "-", "Zuletzt", "Ende"}},
      {-5000, {"Neu", "Zuletzt", "-", "a", "b", "c", "Ende"}},
  };
  for (const Case &c : cases) {
    TestWindow owner;
    ASSERT_TRUE(owner.Create());
    ListAdder adder(c.anchor, 15900);
    adder.Init(nullptr, nullptr, 1);
    adder.items = {"a", "b", "c"};
    owner.onMessage = [&](TestWindow &, const Message &m) -> std::optional<LResult> {
      if (m.msg == MSG_COMMAND_ENABLE) {
        auto &e = *reinterpret_cast<CommandEnabler *>(m.lParam);
        if (e.GetId() == 5000) {
          adder.OnEnable(e);
          return 1;
        }
      }
      return std::nullopt;
    };
    Menu menu;
    menu.AppendItem(0, 100, "Neu");
    menu.AppendItem(0, 5000, "Zuletzt");
    menu.AppendItem(0, 101, "Ende");
    // Repeated openings show that the old run is replaced; if it were only added to, "a", "b", "c"
    // would pile up.
    for (int open = 0; open < 3; ++open) {
      RunMenuEnablers(menu, owner);
      EXPECT_EQ(Texts(menu), c.expect) << c.anchor << " opening " << open;
    }
    // Ids count up from 15900, so 15901 belongs to index 1, "b".
    EXPECT_EQ(adder.IndexOf(15901), 1);
  }
}

TEST(SubMenuSlot, InsertsAndRemovesThePopupWithItsSeparators) {
  Menu menu;
  for (int i = 0; i < 3; ++i)
    menu.AppendItem(0, 200 + i, "Punkt " + std::to_string(i));
  SubMenuSlot slot;
  auto popup = std::make_unique<Menu>();
  popup->AppendItem(0, 300, "Innen");
  slot.Insert(menu, 1, std::move(popup), "Mehr", kSubMenuSeparatorBefore | kSubMenuSeparatorAfter);
  EXPECT_EQ(slot.Count(), 3);
  EXPECT_EQ(Texts(menu),
            (std::vector<std::string>{"Punkt 0", "-", "Mehr", "-", "Punkt 1", "Punkt 2"}));
  // Position 1 is now the leading separator, with the popup at 2; the same separator flags as at
  // insertion make all three entries go.
  EXPECT_EQ(
      slot.Remove(menu, 1, kSubMenuByPosition | kSubMenuSeparatorBefore | kSubMenuSeparatorAfter),
      1);
  EXPECT_EQ(Texts(menu), (std::vector<std::string>{"Punkt 0", "Punkt 1", "Punkt 2"}));
  EXPECT_EQ(slot.Count(), 0);
}

TEST(MenuButton, WithoutAMenuResourceNothingHappens) {
  TestWindow parent;
  ASSERT_TRUE(parent.Create());
  auto *button = new MenuButton(&parent, 31999);
  button->SetStyle(BS_PUSHBUTTON);
  ASSERT_TRUE(button->Create());
  button->SendMessage(BM_SETSTATE, 1);
  EXPECT_EQ(button->GetMenu(), nullptr);
  EXPECT_FALSE(button->GetState() & BST_PUSHED);
  MenuHolder holder;
  EXPECT_EQ(holder.Load(ApplicationModule(), 31999), nullptr);
}

} // namespace

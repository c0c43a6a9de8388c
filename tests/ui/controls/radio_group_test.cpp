#include "ui/controls/list_controls_dialog.h"

#include "ui/support/ui_fixture.h"

namespace {

using namespace listtest;

Button &ButtonOf(ListsDialog &d, int index) { return *d.GetControlAs<Button>(kGroup + 1 + index); }

// The notices of the group that reached the dialog since the last call.
std::vector<int> GroupNotices(ListsDialog &d) {
  uitest::Pump();
  std::vector<int> codes = d.CodesFrom(kGroup);
  for (const Message &m : d.commands)
    if (LowWord(m.wParam) == static_cast<unsigned>(kGroup)) {
      EXPECT_EQ(m.lParam, static_cast<LParam>(d.radios->GetHandle()));
    }
  d.commands.clear();
  return codes;
}

TEST(RadioGroup, EnableButtonsMovesTheCheckToTheNearestEnabledButton) {
  int16_t style = 2;
  ListsDialog d(nullptr, {.style = &style});
  ASSERT_TRUE(d.Create());
  RadioGroup &radios = *d.radios;
  EXPECT_EQ(radios.Selected(), 2);
  EXPECT_EQ(GroupNotices(d), std::vector<int>{2}); // set-up selects with the notify flag

  struct Step {
    const char *what;
    int before; // selected first (-1 none)
    uint32_t mask;
    int after;
    std::vector<int> notices;
  } steps[] = {
      {"checked button disabled: the one below", 2, 0b011, 1, {1}},
      {"enabled buttons on both sides: the one below", 1, 0b101, 0, {0}},
      {"nothing enabled below: the one above", 1, 0b100, 2, {2}},
      {"checked button stays enabled", 1, 0b110, 1, {}},
      {"none checked: the first enabled", -1, 0b110, 1, {1}},
      {"none checked, bit 31: stays unchecked", -1, 0x80000006u, -1, {}},
      {"no button in the mask: the selection stays", 1, 0b1000, 1, {}},
      {"mask 0: all disabled, the selection stays", 0, 0, 0, {}},
  };
  for (const Step &s : steps) {
    radios.Select(s.before, false);
    GroupNotices(d);
    radios.EnableButtons(s.mask);
    EXPECT_EQ(radios.Selected(), s.after) << s.what;
    EXPECT_EQ(GroupNotices(d), s.notices) << s.what;
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(ButtonOf(d, i).IsEnabled(), ((s.mask >> i) & 1) != 0) << s.what << " " << i;
  }

  // The whole group: every button follows, the selection never moves.
  radios.Select(1, false);
  radios.Enable(true);
  EXPECT_TRUE(ButtonOf(d, 0).IsEnabled() && ButtonOf(d, 2).IsEnabled());
  radios.Show(SW_HIDE);
  EXPECT_FALSE(ButtonOf(d, 1).IsVisibleItself());
  EXPECT_FALSE(radios.IsVisibleItself());
  radios.Show(SW_SHOW);
  EXPECT_TRUE(ButtonOf(d, 1).IsVisibleItself());
  radios.EnableRange(-2, false);
  EXPECT_FALSE(radios.IsEnabled());
  EXPECT_FALSE(ButtonOf(d, 2).IsEnabled());
  radios.EnableRange(7, true); // beyond the count: nothing
  EXPECT_FALSE(ButtonOf(d, 2).IsEnabled());
  EXPECT_EQ(radios.Selected(), 1);
  EXPECT_TRUE(GroupNotices(d).empty());
  d.Destroy(IDCANCEL);
}

TEST(RadioGroup, ClicksNotifyTheParentAndStoreWritesTheIndex) {
  int16_t style = 0;
  ListsDialog d(nullptr, {.style = &style});
  ASSERT_TRUE(d.Create());
  GroupNotices(d);
  ButtonOf(d, 2).Click();
  EXPECT_EQ(d.radios->Selected(), 2);
  EXPECT_EQ(d.CodesFrom(kGroup + 3), std::vector<int>{BN_CLICKED}); // the button's own click
  EXPECT_EQ(GroupNotices(d), std::vector<int>{2});
  EXPECT_FALSE(ButtonOf(d, 0).GetCheck());
  EXPECT_EQ(style, 0); // not before Store
  d.radios->Store();
  EXPECT_EQ(style, 2);

  d.radios->Select(-1, true);
  EXPECT_EQ(GroupNotices(d), std::vector<int>{-1});
  d.radios->Store();
  EXPECT_EQ(style, -1);

  int16_t other = 1;
  d.radios->Bind(&other);
  EXPECT_EQ(d.radios->Selected(), 1);
  EXPECT_TRUE(GroupNotices(d).empty());
  d.Destroy(IDCANCEL);
}

TEST(RadioGroup, DependentsFollowTheSelectedButton) {
  int16_t style = 1;
  ListsDialog d(nullptr, {.style = &style});
  // Besides the width field (enabled for buttons 0 and 2): the multi list shown for button 1,
  // its label enabled except for 0 and 2, the colour box enabled for button 2.
  d.radios->AddDependentId(kMultiList, 1, kRadioDepShow);
  d.radios->AddDependentId(1004, 0b101, kRadioDepMask | kRadioDepInvert);
  d.radios->AddDependentWindow(d.colourBox, 2, 0);
  ASSERT_TRUE(d.Create());
  Window &edit = *d.GetControl(kWidthEdit);
  Window &multi = *d.GetControl(kMultiList);
  Window &label = *d.GetControl(1004);
  // At set-up (the dialog not yet on the screen) the show dependent saw its button shown.
  EXPECT_TRUE(multi.IsVisibleItself());

  struct Case {
    int selected;
    bool edit, multi, label, colour;
  } cases[] = {
      {0, true, false, false, false},
      {1, false, true, true, false},
      {2, true, false, false, true},
      {-1, false, false, true, false},
  };
  for (const Case &c : cases) {
    d.radios->Select(c.selected, false);
    EXPECT_EQ(edit.IsEnabled(), c.edit) << c.selected;
    EXPECT_EQ(d.GetControl(kWidthLabel)->IsEnabled(), c.edit) << c.selected;
    EXPECT_EQ(multi.IsVisibleItself(), c.multi) << c.selected;
    EXPECT_TRUE(multi.IsEnabled());
    EXPECT_EQ(label.IsEnabled(), c.label) << c.selected;
    EXPECT_EQ(d.colourBox->IsEnabled(), c.colour) << c.selected;
  }

  // A dependent without inversion needs its button usable: enabled for an enable dependent,
  // shown for a show dependent; inverted ones do not ask.
  d.radios->Select(0, false);
  d.radios->EnableRange(0, false);
  EXPECT_FALSE(edit.IsEnabled());
  d.radios->EnableRange(0, true);
  EXPECT_TRUE(edit.IsEnabled());
  d.radios->Select(1, false);
  d.radios->EnableRange(1, false);
  EXPECT_TRUE(multi.IsVisibleItself()); // shown: its button is still visible
  EXPECT_TRUE(label.IsEnabled());
  d.radios->ShowRange(1, false);
  EXPECT_FALSE(multi.IsVisibleItself());
  EXPECT_TRUE(label.IsEnabled());
  d.Destroy(IDCANCEL);
}

} // namespace

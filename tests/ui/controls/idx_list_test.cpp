#include "ui/controls/list_controls_dialog.h"

#include "support/test_window.h"
#include "ui/support/ui_fixture.h"

#include <climits>

namespace {

using namespace listtest;

// The dialog, created; destroyed at the end of the test.
struct Open {
  explicit Open(std::function<void(ListsDialog &)> before = {}, int comboKey = -1)
      : dialog(nullptr, {.comboKey = comboKey}) {
    if (before)
      before(dialog);
    EXPECT_TRUE(dialog.Create());
  }
  ~Open() { dialog.Destroy(IDCANCEL); }
  ListsDialog dialog;
};

// A user's click on item i of a list box (with Ctrl it adds to an extended selection).
void ClickItem(ListBox &list, int i, unsigned keys = 0) {
  const Rect r = list.GetItemRect(i);
  const Point at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  SendMouseInput(list, WM_LBUTTONDOWN, at, keys);
  SendMouseInput(list, WM_LBUTTONUP, at, keys);
}

std::vector<int> ValuesShown(const IdxSel &sel) {
  std::vector<int> v;
  for (int i = 0; i < sel.GetCount(); ++i)
    v.push_back(sel.ValueAt(i));
  return v;
}

TEST(IdxSel, FillSelectsTheKeyElseTheNextLargerValueElseTheLastItem) {
  struct Case {
    const char *what;
    std::vector<int> values;
    int key;
    int selected; // position, -1 none
    int value;    // GetValue
  } cases[] = {
      {"gaps, key between", {0, 2, 5}, 3, 2, 5},
      {"exact key", {0, 2, 5}, 2, 1, 2},
      {"key below all", {4, 7}, 1, 0, 4},
      {"key beyond all", {0, 2, 5}, 9, 2, 5},
      {"empty list", {}, 3, -1, -1},
  };
  Open open;
  auto check = [&](IdxSel &sel, std::vector<int> &values, const char *kind) {
    for (const Case &c : cases) {
      values = c.values;
      EXPECT_EQ(sel.Fill(0, c.key), static_cast<int>(c.values.size())) << kind << c.what;
      EXPECT_EQ(ValuesShown(sel), c.values) << kind << c.what;
      EXPECT_EQ(sel.GetSelIndex(), c.selected) << kind << c.what;
      EXPECT_EQ(sel.GetValue(), c.value) << kind << c.what;
      EXPECT_EQ(sel.ValueAt(static_cast<int>(c.values.size())), -1) << kind << c.what;
      if (c.value >= 0) {
        EXPECT_EQ(dynamic_cast<Control &>(sel).GetText(), ItemText(c.value)) << kind << c.what;
      }
    }
  };
  check(*open.dialog.combo, open.dialog.combo->values, "combo: ");
  check(*open.dialog.list, open.dialog.list->values, "list: ");
  EXPECT_EQ(open.dialog.combo->ValueAt(-1), -1);
}

TEST(IdxSel, KeyMinusOneTakesTheInitialKeyThenKeepsTheChosenValue) {
  Open open(
      [](ListsDialog &d) {
        d.combo->values = {1, 3, 5, 8};
        d.list->values = {1, 3, 5, 8};
        d.setup = [&d] {
          d.combo->Fill(0, -1); // its initial key 5
          d.list->Fill(0, -1);  // initial key -1: the first item
        };
      },
      5);
  ListsDialog &d = open.dialog;
  EXPECT_EQ(d.combo->GetValue(), 5);
  EXPECT_EQ(d.list->GetValue(), 1);

  // The user picks value 8 in the combo and value 5 in the list; new objects come in before
  // them, so their positions shift, and the refill keeps what was chosen.
  d.combo->PickItem(3);
  ClickItem(*d.list, 2);
  uitest::Pump();
  EXPECT_EQ(d.CodesFrom(kCombo).back(), CBN_SELENDOK);
  EXPECT_EQ(d.CodesFrom(kList).back(), LBN_SELCHANGE);
  ASSERT_EQ(d.list->GetValue(), 5);
  d.combo->values = d.list->values = {0, 1, 2, 3, 4, 5, 6, 8};
  EXPECT_EQ(d.combo->Fill(0, -1), 8);
  EXPECT_EQ(d.list->Fill(0, -1), 8);
  EXPECT_EQ(d.combo->GetSelIndex(), 7);
  EXPECT_EQ(d.combo->GetValue(), 8);
  EXPECT_EQ(d.list->GetSelIndex(), 5);
  EXPECT_EQ(d.list->GetValue(), 5);

  // Without a selection the remembered position counts: RememberSel, the selection cleared by
  // the program, a refill after the value there left the list.
  d.list->RememberSel(); // position 5, value 5
  d.list->SetSelIndex(-1);
  d.list->values = {0, 1, 2, 3, 4, 6, 8}; // value 6 moves to position 5
  d.list->Fill(0, -1);
  EXPECT_EQ(d.list->GetValue(), 6);
}

TEST(IdxSel, AFixedArrayEndsTheFillAndRefusesFurtherItems) {
  Open open([](ListsDialog &d) { d.combo->endless = true; });
  GenCombo &combo = *open.dialog.combo;
  EXPECT_EQ(combo.Fill(3, 9), 3);
  EXPECT_EQ(ValuesShown(combo), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(combo.GetValue(), 2); // no value reached the key: the last item
  EXPECT_FALSE(combo.growable);
  EXPECT_FALSE(combo.AddItem("mehr", 40));
  EXPECT_EQ(combo.GetCount(), 3);
}

TEST(IdxSel, AGrowableArrayGrowsByAtMostAHundredSlotsAtATime) {
  Open open;
  GenList &list = *open.dialog.list;
  list.values.resize(250);
  for (int i = 0; i < 250; ++i)
    list.values[static_cast<std::size_t>(i)] = 2 * i; // every other value
  EXPECT_EQ(list.Fill(0, 301), 250);
  EXPECT_EQ(list.GetValue(), 302);
  uint64_t before = list.capacities.front();
  EXPECT_EQ(before, 10u); // made on first use
  uint64_t largest = 0;
  for (uint64_t c : list.capacities) {
    largest = std::max(largest, c - before);
    before = c;
  }
  EXPECT_EQ(largest, 100u);
  EXPECT_GE(list.Capacity(), 250u);
  EXPECT_LT(list.Capacity(), 350u);
  EXPECT_EQ(list.ValueAt(249), 498);
  EXPECT_EQ(list.ValueAt(250), -1);

  // A fresh array of a given size replaces a smaller one; a negative size keeps it growable.
  list.values = {1};
  EXPECT_EQ(list.Fill(-400, -1), 1);
  EXPECT_EQ(list.Capacity(), 400u);
  EXPECT_TRUE(list.growable);
}

TEST(IdxSel, AddItemSelectValueAndReselect) {
  Open open;
  IdxComboBox &combo = *open.dialog.combo;
  for (int v : {40, 10, 30})
    EXPECT_TRUE(combo.AddItem(ItemText(v), v));
  EXPECT_EQ(ValuesShown(combo), (std::vector<int>{40, 10, 30}));
  EXPECT_EQ(combo.GetValue(), -1);
  EXPECT_EQ(combo.SelectValue(30), 2);
  EXPECT_EQ(combo.GetValue(), 30);
  EXPECT_EQ(combo.GetString(combo.GetSelIndex()), "Datensatz 30");
  EXPECT_EQ(combo.SelectValue(20), -1); // none: the selection stays
  EXPECT_EQ(combo.SelectValue(-1), -1); // free slots are no items
  EXPECT_EQ(combo.GetValue(), 30);
  combo.SetSelIndex(0);
  combo.Reselect();
  EXPECT_EQ(combo.GetValue(), 30);

  // Deleting leaves the bookkeeping to the caller; CB_ messages reach the same list.
  EXPECT_EQ(combo.SendMessage(CB_GETCOUNT), 3);
  EXPECT_EQ(combo.SendMessage(CB_SETCURSEL, 1), 1);
  EXPECT_EQ(combo.GetValue(), 10);
}

TEST(IdxListBox, GetSelValuesReadsSingleAndExtendedSelections) {
  Open open([](ListsDialog &d) {
    d.list->values = d.multi->values = {2, 4, 6, 8, 10};
    d.setup = [&d] {
      d.list->Fill(0, 0);
      d.multi->Fill(0, 6); // adds position 2 to the selection
    };
  });
  ListsDialog &d = open.dialog;
  IndexList values;
  values.flags = 5; // the user's word stays
  EXPECT_EQ(d.list->GetSelValues(values), 1);
  EXPECT_EQ(values.At(0), 2);
  d.list->SetSelIndex(-1);
  EXPECT_EQ(d.list->GetSelValues(values), 0);
  EXPECT_EQ(values.At(0), 0);

  EXPECT_TRUE(d.multi->IsMultiSel());
  EXPECT_EQ(d.multi->GetSelIndex(), -1);
  EXPECT_EQ(d.multi->GetValue(), -1);
  ClickItem(*d.multi, 4, MK_CONTROL);
  ClickItem(*d.multi, 0, MK_CONTROL);
  EXPECT_EQ(d.multi->GetSelValues(values), 3);
  EXPECT_EQ(values.At(0), 2); // list order
  EXPECT_EQ(values.At(1), 6);
  EXPECT_EQ(values.At(2), 10);
  EXPECT_EQ(values.At(3), 0);
  EXPECT_EQ(values.flags, 5u);
  values.Sort(true);
  EXPECT_EQ(values.At(0), 10);
  EXPECT_EQ(values.At(2), 2);
  // Through the messages a dialog would send.
  int sel[8] = {};
  EXPECT_EQ(d.multi->SendMessage(LB_GETSELITEMS, 8, reinterpret_cast<LParam>(sel)), 3);
  EXPECT_EQ(sel[2], 4);
}

// The list box of the window system cuts the position of LB_SETSEL to 16 bits; ours keeps it.
TEST(HListBox, SetSelIndexKeepsPositionsBeyondSixteenBits) {
  platform::test::TestWindow parent;
  parent.MoveWindow({0, 0, 300, 300});
  ASSERT_TRUE(parent.Create());
  auto *list = new HListBox(&parent, 77, {5, 5, 200, 200}, LBS_EXTENDEDSEL | WS_VSCROLL);
  ASSERT_TRUE(list->Create());
  const int n = 65540;
  for (int i = 0; i < n; ++i)
    list->InsertString("Zeile", -1);
  ASSERT_EQ(list->GetCount(), n);
  list->SetSelIndex(65537);
  EXPECT_EQ(list->GetSelIndexes(), (std::vector<int>{65537}));
  list->SendMessage(LB_SETSEL, 1, 65539);
  EXPECT_EQ(list->GetSelIndexes(), (std::vector<int>{65537, 65539}));
  EXPECT_FALSE(list->GetSel(1));
  EXPECT_FALSE(list->GetSel(3));
  list->SetSelIndex(-1); // no position: nothing added, nothing lost
  EXPECT_EQ(list->GetSelCount(), 2);
  parent.Destroy();
}

TEST(IndexList, ResetAtAndSort) {
  IndexList list;
  EXPECT_EQ(list.At(0), 0);
  for (int v : {5, -3, 9})
    list.Add(v);
  list.Sort(false);
  EXPECT_EQ(list.At(0), -3);
  EXPECT_EQ(list.At(2), 9);
  EXPECT_EQ(list.At(3), 0);
  EXPECT_EQ(list.At(-1), 0);
  list.Reset(100);
  EXPECT_EQ(list.count, 0u);
  EXPECT_GE(list.Capacity(), 100u);
  EXPECT_EQ(list.At(0), 0);
}

} // namespace

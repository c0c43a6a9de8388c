/*
 * Drives the toolkit's standard controls from both sides: by calls and messages, as a program
 * does, and by keyboard and mouse input, as a user does. Most tests run in a fixture that opens a
 * dialog holding the controls and records the messages reaching it in its seen list, which Saw
 * then searches for a message with its id and code. Input sent as keys is queued, so Pump has to
 * run before a result is checked. Where a test must prove that a message came from a certain step,
 * it clears seen first. An onMessage hook lets a test answer in the dialog's place.
 */
#include "platform/dialog/recording_dialog.h"

#include "platform/application.h"
#include "platform/controls/button.h"
#include "platform/controls/combo_box.h"
#include "platform/controls/edit.h"
#include "platform/controls/list_box.h"
#include "platform/controls/range_controls.h"
#include "platform/controls/tab_control.h"
#include "platform/controls/tooltip.h"
#include "platform/dc.h"
#include "platform/font.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace platform {
namespace {

using namespace test;

// Five rounds instead of one, so that messages posted while earlier ones are handled are also
// dealt with before the caller checks a result.
void Pump() {
  for (int i = 0; i < 5; ++i)
    Application::Current()->PumpWaitingMessages();
}

// GoogleTest builds a new fixture for each test, so styles, limits, hooks and list items set in
// one test do not carry over to the next.
class Controls : public ::testing::Test {
protected:
  void SetUp() override {
    // A fatal failure here makes GoogleTest skip the test body but still run TearDown.
    ASSERT_TRUE(dialog.Create());
    dialog.Show(SW_SHOW);
    // Creating and showing the dialog may already send messages; dropping them keeps Saw from
    // finding one that the test did not cause.
    dialog.seen.clear();
  }
  void TearDown() override { dialog.Destroy(0); }
  RecordingDialog dialog{nullptr, kAllControlsDialog};
};

TEST_F(Controls, EditTextModifiedFlagLimitAndFilter) {
  auto &edit = *dialog.GetControlAs<Edit>(kName);
  SetDlgItemText(dialog, kName, "Vega");
  EXPECT_TRUE(dialog.Saw(WM_COMMAND, kName, EN_CHANGE)); // the program's change notifies too
  // Text set by the program leaves the modified flag at 0, although EN_CHANGE was sent.
  EXPECT_EQ(edit.SendMessage(EM_GETMODIFY), 0);
  // From 0 to -1 selects the whole text, so the replacement below leaves just "Deneb". Unlike
  // setting the text, replacing the selection counts as an edit and raises the flag.
  edit.SendMessage(EM_SETSEL, 0, -1);
  edit.SendMessage(EM_REPLACESEL, 0, reinterpret_cast<LParam>("Deneb"));
  EXPECT_EQ(edit.GetText(), "Deneb");
  EXPECT_EQ(edit.SendMessage(EM_GETMODIFY), 1);
  edit.LimitText(3);
  edit.SetText("");
  // The filter gets the character and not the key: the letter keys go out without Shift, so 'X'
  // arrives as 'x' and is refused.
  edit.SetCharFilter([](char32_t c) { return c != 'x'; });
  edit.SetFocus();
  // Refused characters take no room: a, b and c fill the limit of 3, and d finds none left.
  for (int vk : {'A', 'X', 'B', 'C', 'D'}) {
    SendKeyInput(vk, true);
    SendKeyInput(vk, false);
  }
  Pump();
  EXPECT_EQ(edit.GetText(), "abc"); // x refused, d beyond the limit
  EXPECT_TRUE(edit.IsModified());
  // Leaving the field tells the dialog.
  dialog.GetControl(kNotes)->SetFocus();
  // No Pump is needed: the notification is sent during the change of focus, not posted.
  EXPECT_TRUE(dialog.Saw(WM_COMMAND, kName, EN_KILLFOCUS));
  // A multi-line edit.
  auto &notes = *dialog.GetControlAs<Edit>(kNotes);
  notes.SetText("eins\nzwei\ndrei");
  EXPECT_EQ(notes.GetLineCount(), 3);
  EXPECT_EQ(notes.GetLine(1), "zwei");
  char line[16] = {};
  // EM_GETLINE reads the buffer's size from its first 16-bit word, so it must be stored there
  // before the call. With the rest zeroed, the low byte 16 makes the word 16.
  line[0] = 16;
  EXPECT_EQ(notes.SendMessage(EM_GETLINE, 2, reinterpret_cast<LParam>(line)), 4);
  // The message copies the line without a terminating null, so the string is built from the
  // returned length of 4.
  EXPECT_EQ(std::string(line, 4), "drei");
}

// Typed keys; a negative code is typed with Shift held.
void Type(std::initializer_list<int> keys) {
  for (int k : keys) {
    // Shift is pressed and released around each negative key alone, so {'A', -'B'} types a plain a
    // and then a capital B.
    if (k < 0)
      SendKeyInput(VK_SHIFT, true);
    SendKeyInput(k < 0 ? -k : k, true);
    SendKeyInput(k < 0 ? -k : k, false);
    if (k < 0)
      SendKeyInput(VK_SHIFT, false);
  }
  Pump();
}

// Checks the style bits that change or refuse characters while typing, each case on an edit of the
// shared dialog.
TEST_F(Controls, EditStylesConvertOrRefuseTypedCharacters) {
  struct Case {
    int id;
    std::uint32_t style;
    std::initializer_list<int> keys;
    const char *text;
  };
  // With ES_UPPERCASE the typed a, B, 1, c become "AB1C": letters are converted, digits pass. With
  // ES_NUMBER the x and the blank are dropped and "12" remains.
  const Case cases[] = {
      {kName, ES_UPPERCASE, {'A', -'B', '1', 'C'}, "AB1C"},
      {kName, ES_LOWERCASE, {-'A', 'B', -'C', '2'}, "abc2"},
      {kNotes, ES_UPPERCASE, {'X', -'Y', 'Z'}, "XYZ"},
      {kSpinEdit, ES_NUMBER, {'1', 'X', VK_SPACE, '2'}, "12"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    auto &edit = *dialog.GetControlAs<Edit>(c.id);
    // The style is kept and put back at the end of the round, because kName serves two cases with
    // opposite styles.
    const std::uint32_t style = edit.GetStyle();
    // Both case bits are cleared first, so that upper and lower case are never asked for together.
    edit.SetStyle((style & ~(ES_UPPERCASE | ES_LOWERCASE)) | c.style);
    edit.SetText("");
    edit.SetFocus();
    // Emptying the edit can itself send EN_CHANGE, so the list is cleared after SetText and before
    // typing. The EN_CHANGE found below then comes from the keys.
    dialog.seen.clear();
    Type(c.keys);
    EXPECT_EQ(edit.GetText(), c.text);
    EXPECT_TRUE(edit.IsModified());
    EXPECT_TRUE(dialog.Saw(WM_COMMAND, c.id, EN_CHANGE));
    edit.SetStyle(style);
  }
  // The conversion replaces the selection and keeps to the limit, as typing does.
  auto &name = *dialog.GetControlAs<Edit>(kName);
  name.SetStyle(name.GetStyle() | ES_UPPERCASE);
  name.SetText("abcd");
  name.LimitText(4);
  name.SetFocus();
  // Selects "bc" in "abcd". X replaces it and gives "aXd", Y makes "aXYd" with four characters,
  // and Z is refused by the limit.
  name.SetSelection(1, 3);
  Type({'X', 'Y', 'Z'});
  EXPECT_EQ(name.GetText(), "aXYd");
}

// The edit's own table sees keys first and may swallow them.
class EnterEdit : public Edit {
public:
  using Edit::Edit;
  int enters = 0;
  // Returning a value ends the handling here; what is not taken must go on to Edit::Respond, or
  // the edit would lose its normal behaviour.
  std::optional<LResult> Respond(const Message &m) override {
    if (m.msg == WM_CHAR && m.wParam == '\r') {
      ++enters;
      return 0;
    }
    // The notification comes back to the control as WM_COMMAND, with the code in the high word and
    // the id in the low word. Comparing the id makes sure that it is the edit's own.
    if (m.msg == WM_COMMAND && HighWord(m.wParam) == EN_KILLFOCUS && LowWord(m.wParam) == GetId()) {
      ++leaves; // the control's own notification stays with it
      return 0;
    }
    return Edit::Respond(m);
  }
  int leaves = 0;
};

// A message answered by the control itself must not reach the dialog, whether it is a key or the
// control's own notification.
TEST(ControlsOwnTable, KeysAndOwnNotificationsReachTheControlFirst) {
  RecordingDialog dialog(nullptr, kAllControlsDialog);
  // Built before the dialog is created and given no Create of its own, this object takes the place
  // of the template's kName control.
  auto *edit = new EnterEdit(&dialog, kName);
  ASSERT_TRUE(dialog.Create());
  dialog.Show(SW_SHOW);
  edit->SetFocus();
  SendKeyInput(VK_RETURN, true);
  SendKeyInput(VK_RETURN, false);
  Pump();
  EXPECT_EQ(edit->enters, 1);
  EXPECT_FALSE(dialog.Saw(WM_COMMAND, IDOK, BN_CLICKED)); // swallowed: no default button
  dialog.GetControl(kNotes)->SetFocus();
  EXPECT_EQ(edit->leaves, 1);
  EXPECT_FALSE(dialog.Saw(WM_COMMAND, kName, EN_KILLFOCUS));
  dialog.Destroy(0);
}

// Covers the check states, the difference between a click and a program's change, radio groups,
// and drawing handed to the dialog.
TEST_F(Controls, ButtonsChecksRadiosAndOwnerDrawing) {
  auto &tri = *dialog.GetControlAs<Button>(kTriState);
  // Three states cycle unchecked, checked, indeterminate.
  const int cycle[] = {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED};
  for (int expected : cycle) {
    // The button starts unchecked, so the first click gives BST_CHECKED and the third returns to
    // the start.
    tri.Click();
    EXPECT_EQ(tri.GetCheck(), expected);
  }
  EXPECT_TRUE(dialog.Saw(WM_COMMAND, kTriState, BN_CLICKED));
  // Setting a check by program notifies nothing.
  dialog.seen.clear();
  CheckDlgButton(dialog, kCheck, BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck), BST_CHECKED);
  EXPECT_TRUE(dialog.seen.empty());
  // Automatic radio buttons keep one checked in their group.
  SendDlgItemMessage(dialog, kRadio1, BM_CLICK);
  // Checking the third button unchecks the first without any further call; the dialog does nothing
  // for it.
  SendDlgItemMessage(dialog, kRadio3, BM_CLICK);
  EXPECT_EQ(IsDlgButtonChecked(dialog, kRadio1), BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog, kRadio3), BST_CHECKED);
  EXPECT_TRUE(dialog.Saw(WM_COMMAND, kRadio3, BN_CLICKED));
  // The check box outside the group is not touched.
  EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck), BST_CHECKED);
  // The owner-drawn button is drawn by the dialog.
  Window *drawn = dialog.GetControl(kDrawn);
  // The picture is as large as the button's client area, so the pixel read below lies within what
  // the dialog drew.
  MemoryDC dc({drawn->GetClientRect().Width(), drawn->GetClientRect().Height()});
  ASSERT_TRUE(RenderWindow(*drawn, dc));
  EXPECT_GT(dialog.drawn, 0);
  // The colour shows that the dialog's drawing reached this device context, beyond the count in
  // drawn.
  EXPECT_EQ(dc.GetPixel({3, 3}), MakeColour(255, 0, 0));
}

// A push button shows a bitmap resource in place of its text, also when given it before it
// exists; without the bitmap (or with 0) it shows its text again.
TEST_F(Controls, PushButtonShowsAPictureInPlaceOfItsText) {
  ApplicationModule().AddVectorBitmap(15999, 24, "fFF0000 s- R2 2 20 20 0;");
  // Both buttons are locals, so they are destroyed at the end of the body, before TearDown
  // destroys their parent dialog.
  Button early(&dialog, 901, "Früh", {0, 0, 40, 40}, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON);
  // There is no window yet; the number has to be remembered and applied by Create.
  early.SetPicture(15999);
  ASSERT_TRUE(early.Create());
  EXPECT_TRUE(early.ShowsPicture());
  Button b(&dialog, 900, "Weiter", {0, 0, 40, 40}, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON);
  ASSERT_TRUE(b.Create());
  EXPECT_FALSE(b.ShowsPicture());
  b.SetPicture(15999);
  EXPECT_TRUE(b.ShowsPicture());
  // The picture hides the caption but does not replace it, which is why SetPicture(0) can bring
  // the text back.
  EXPECT_EQ(b.GetCaption(), "Weiter");
  MemoryDC dc({40, 40});
  ASSERT_TRUE(RenderWindow(b, dc));
  // The middle of the 40 by 40 button is red, so the picture is really painted and not merely
  // reported.
  EXPECT_EQ(dc.GetPixel({20, 20}), MakeColour(255, 0, 0));
  b.SetPicture(0);
  EXPECT_FALSE(b.ShowsPicture());
  b.SetPicture(15998); // no such bitmap
  EXPECT_FALSE(b.ShowsPicture());
}

TEST_F(Controls, ListBoxSelectionItemsAndNotifications) {
  auto &list = *dialog.GetControlAs<ListBox>(kList);
  for (const char *s : {"Rot", "Grün", "Blau", "Luminanz"})
    list.SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LParam>(s));
  // The data belongs to the item at index 2, "Blau", and is read back below through the message
  // interface.
  list.SetItemData(2, 0xABCD);
  EXPECT_EQ(list.SendMessage(LB_GETCOUNT), 4);
  EXPECT_EQ(list.SendMessage(LB_GETITEMDATA, 2), 0xABCD);
  EXPECT_EQ(list.GetString(1), "Grün");
  // A start of -1 searches from the first item. The match ignores case but needs the whole string,
  // so "blau" finds "Blau" at 2.
  EXPECT_EQ(list.SendMessage(LB_FINDSTRINGEXACT, static_cast<WParam>(-1),
                             reinterpret_cast<LParam>("blau")),
            2);
  // The program's selection notifies nothing.
  list.SendMessage(LB_SETCURSEL, 1);
  EXPECT_EQ(list.GetSelIndex(), 1);
  EXPECT_FALSE(dialog.Saw(WM_COMMAND, kList, LBN_SELCHANGE));
  // The user's does.
  list.SetFocus();
  // Moves the selection from 1, set by the program above, to 2. A selection by key notifies, one
  // by LB_SETCURSEL does not.
  SendKeyInput(VK_DOWN, true);
  SendKeyInput(VK_DOWN, false);
  Pump();
  EXPECT_EQ(list.GetSelIndex(), 2);
  EXPECT_TRUE(dialog.Saw(WM_COMMAND, kList, LBN_SELCHANGE));
  // Item geometry: rows of the item height from the top index.
  const int h = list.GetItemHeight();
  EXPECT_GT(h, 8);
  const Rect r = list.GetItemRect(1);
  EXPECT_EQ(r.Height(), h);
  // Two pixels in and half a row down is well inside row 1, so the point must lead back to the
  // same index.
  EXPECT_EQ(list.ItemFromPoint({r.left + 2, r.top + h / 2}), 1);
  EXPECT_EQ(list.GetTopIndex(), 0);
  // Double click.
  const Point at{r.left + 2, r.top + h / 2};
  // The system reports a double click as down, up, double click, up: the second press arrives as
  // WM_LBUTTONDBLCLK in place of WM_LBUTTONDOWN.
  for (std::uint32_t msg : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP})
    SendMouseInput(list, msg, at);
  EXPECT_TRUE(dialog.Saw(WM_COMMAND, kList, LBN_DBLCLK));
}

// Several items can be selected in such a list, so the selection is read as a count and an array
// of indices.
TEST(ListBoxMulti, ExtendedSelectionReadsAllSelectedItems) {
  DialogTemplate t("Mehrfach", {100, 80}, WS_CAPTION);
  t.Add(ControlKind::ListBox, 10, "", DluRect(5, 5, 90, 70), LBS_NOTIFY | LBS_EXTENDEDSEL);
  const DialogSpec spec = t.Spec();
  Dialog dialog(nullptr, spec);
  ASSERT_TRUE(dialog.Create());
  auto &list = *dialog.GetControlAs<ListBox>(10);
  for (int i = 0; i < 6; ++i)
    list.AddString("Bild " + std::to_string(i));
  EXPECT_TRUE(list.IsMultiSel());
  // LB_SETSEL takes the on or off state first and the index second: this selects item 1, the next
  // line item 4.
  list.SendMessage(LB_SETSEL, 1, 1);
  list.SendMessage(LB_SETSEL, 1, 4);
  int items[8] = {};
  // The 8 is the room in the array; the result is the number of indices written, here 2, in rising
  // order.
  EXPECT_EQ(list.SendMessage(LB_GETSELITEMS, 8, reinterpret_cast<LParam>(items)), 2);
  EXPECT_EQ(items[0], 1);
  EXPECT_EQ(items[1], 4);
  EXPECT_EQ(list.GetSelIndex(), -1); // no single selection in such a list
  // Index -1 stands for all items, so one call clears both selections.
  list.SetSel(-1, false);
  EXPECT_EQ(list.GetSelCount(), 0);
  dialog.Destroy(0);
}

// A drag list reports each stage of a drag to its parent, which moves the item itself; the list
// does not reorder its strings on its own.
TEST(DragList, DraggingAnItemReportsBeginDraggingAndDrop) {
  DialogTemplate t("Einträge neu anordnen:", {120, 100}, WS_CAPTION);
  t.Add(ControlKind::ListBox, 1305, "", DluRect(5, 5, 110, 90), LBS_NOTIFY | WS_TABSTOP);
  const DialogSpec spec = t.Spec();
  RecordingDialog dialog(nullptr, spec);
  std::vector<int> notes;
  int source = -1;
  // An empty result passes the message on to the dialog's normal handling; a value answers it.
  dialog.onMessage = [&](const Message &m) -> std::optional<LResult> {
    if (m.msg != DL_MESSAGE)
      return std::nullopt;
    const auto *info = reinterpret_cast<const DragListInfo *>(m.lParam);
    auto &list = *dialog.GetControlAs<ListBox>(1305);
    notes.push_back(info->notification);
    const int item = ListItemFromPoint(list, info->cursor);
    // A nonzero answer to DL_BEGINDRAG lets the drag start. The item is remembered now because
    // later notices carry the cursor's place, not the origin.
    if (info->notification == DL_BEGINDRAG) {
      source = item;
      return 1;
    }
    // A drop beside the items gives a negative index, and a drop on the origin would change
    // nothing; both are left out.
    if (info->notification == DL_DROPPED && item >= 0 && item != source) {
      const std::string text = list.GetString(source);
      // Removing first shifts the later items up. Dragging B from 1 to 3 leaves A, C, D, and
      // inserting at 3 appends it: "ACDB".
      list.DeleteString(source);
      list.InsertString(text, item);
    }
    return 1234;
  };
  ASSERT_TRUE(dialog.Create());
  dialog.Show(SW_SHOW);
  auto &list = *dialog.GetControlAs<ListBox>(1305);
  ASSERT_TRUE(list.MakeDragList());
  for (const char *s : {"A", "B", "C", "D"})
    list.AddString(s);
  const Rect from = list.GetItemRect(1), to = list.GetItemRect(3);
  SendMouseInput(list, WM_LBUTTONDOWN, {from.left + 3, from.top + 2});
  SendMouseInput(list, WM_MOUSEMOVE, {to.left + 3, to.top + 2}, MK_LBUTTON);
  SendMouseInput(list, WM_LBUTTONUP, {to.left + 3, to.top + 2});
  EXPECT_EQ(notes, (std::vector<int>{DL_BEGINDRAG, DL_DRAGGING, DL_DROPPED}));
  EXPECT_EQ(source, 1);
  std::string order;
  for (int i = 0; i < list.GetCount(); ++i)
    order += list.GetString(i);
  EXPECT_EQ(order, "ACDB");
  // Escape during a drag cancels it.
  notes.clear();
  list.SetFocus();
  // The button is not released in this part, so the drag is still open when Escape arrives and
  // ends in DL_CANCELDRAG without a drop.
  SendMouseInput(list, WM_LBUTTONDOWN, {from.left + 3, from.top + 2});
  SendKeyInput(VK_ESCAPE, true, &list);
  Pump();
  EXPECT_EQ(notes, (std::vector<int>{DL_BEGINDRAG, DL_CANCELDRAG}));
  dialog.Destroy(0);
}

// A selection by message stays silent, while PickItem acts as the user's choice and notifies.
TEST_F(Controls, ComboBoxPickTypeAndDropState) {
  auto &combo = *dialog.GetControlAs<ComboBox>(kCombo);
  for (const char *s : {"Linear", "Logarithmisch", "Wurzel"})
    combo.SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LParam>(s));
  EXPECT_EQ(combo.GetSelIndex(), -1);
  combo.SendMessage(CB_SETCURSEL, 1);
  EXPECT_EQ(combo.GetText(), "Logarithmisch");
  EXPECT_FALSE(dialog.Saw(WM_COMMAND, kCombo, CBN_SELCHANGE));
  // Both the change and the accepted choice are reported, and the list counts as closed
  // afterwards.
  combo.PickItem(2);
  EXPECT_TRUE(dialog.Saw(WM_COMMAND, kCombo, CBN_SELCHANGE));
  EXPECT_TRUE(dialog.Saw(WM_COMMAND, kCombo, CBN_SELENDOK));
  EXPECT_EQ(combo.SendMessage(CB_GETCURSEL), 2);
  EXPECT_EQ(combo.SendMessage(CB_GETDROPPEDSTATE), 0);
  // An editable combo tells about typing.
  DialogTemplate t("Wert", {100, 40}, WS_CAPTION);
  t.Add(ControlKind::ComboBox, 20, "", DluRect(5, 5, 90, 60), CBS_DROPDOWN | WS_TABSTOP);
  const DialogSpec spec = t.Spec();
  RecordingDialog other(nullptr, spec);
  ASSERT_TRUE(other.Create());
  other.Show(SW_SHOW);
  auto &edit = *other.GetControlAs<ComboBox>(20);
  edit.LimitText(4);
  edit.SetFocus();
  // Typed without Shift, the letters arrive in lower case; the fifth is over the limit of 4.
  for (int vk : {'A', 'B', 'C', 'D', 'E'}) {
    SendKeyInput(vk, true);
    SendKeyInput(vk, false);
  }
  Pump();
  EXPECT_TRUE(other.Saw(WM_COMMAND, 20, CBN_EDITCHANGE));
  EXPECT_EQ(edit.GetText(), "abcd");
  other.Destroy(0);
}

// The open list of a narrow box, with or without an edit field, is as wide as its widest item
// (none is cut in the middle); a list of short items keeps the width of its box.
TEST(ComboBoxList, IsAsWideAsItsWidestItem) {
  const std::string longest = "Var Amplitude = 1, Breite = 2; y = Amplitude*exp(-x*x/Breite)";
  for (const std::uint32_t type : {CBS_DROPDOWN, CBS_DROPDOWNLIST}) {
    DialogTemplate t("Liste", {200, 80}, WS_CAPTION);
    t.Add(ControlKind::ComboBox, 20, "", DluRect(5, 5, 90, 60), type | WS_VSCROLL | WS_TABSTOP);
    const DialogSpec spec = t.Spec();
    RecordingDialog dialog(nullptr, spec);
    ASSERT_TRUE(dialog.Create());
    dialog.Show(SW_SHOW);
    auto &combo = *dialog.GetControlAs<ComboBox>(20);
    // The texts are measured in the dialog's font, so that the widths can be compared with those
    // of the list.
    const Font *font = Font::FromHandle(static_cast<Handle>(dialog.SendMessage(WM_GETFONT)));
    ASSERT_NE(font, nullptr);
    MemoryDC dc({16, 16});
    dc.SelectFont(font->GetDescription());
    const int box = combo.GetWindowRect().Width();
    // Guards the test's own premise: if the long text fitted into the box, a list of the box's
    // width would pass the check below unnoticed.
    ASSERT_GT(dc.GetTextExtent(longest).cx, box);
    // A closed list has no width, which is also how the end of the loop tells that it has closed.
    EXPECT_EQ(combo.GetDroppedRect().Width(), 0);

    for (const char *item : {"x", "y"})
      combo.AddString(item);
    combo.ShowDropDown(true);
    Pump();
    EXPECT_EQ(combo.GetDroppedRect().Width(), box) << type;
    combo.ShowDropDown(false);

    // The items are added while the list is closed, so the next opening has to work out the width
    // afresh.
    for (const std::string &item : {std::string("Benutzerdefinierte Funktion"), longest})
      combo.AddString(item);
    combo.ShowDropDown(true);
    Pump();
    // At least the text's width, not exactly that, since the list may need room around its text.
    EXPECT_GE(combo.GetDroppedRect().Width(), dc.GetTextExtent(longest).cx) << type;
    combo.ShowDropDown(false);
    EXPECT_EQ(combo.GetDroppedRect().Width(), 0);
    dialog.Destroy(0);
  }
}

// A user's change of tab is put to the parent first, and a refusal leaves everything as it was; a
// program's change neither asks nor tells.
TEST_F(Controls, TabControlAsksBeforeItChanges) {
  auto &tabs = *dialog.GetControlAs<TabControl>(kTabs);
  tabs.AddItem("&Daten");
  tabs.AddItem("Achsen");
  tabs.AddItem("&Kurven");
  EXPECT_EQ(tabs.GetSel(), 0);
  bool refuse = true;
  // The hook reads refuse by reference, so changing the variable later changes the answer without
  // setting a new hook.
  dialog.onMessage = [&](const Message &m) -> std::optional<LResult> {
    // A nonzero answer to TCN_SELCHANGING forbids the change, 0 allows it.
    if (m.msg == WM_NOTIFY && reinterpret_cast<NotifyHeader *>(m.lParam)->code == TCN_SELCHANGING)
      return refuse ? 1 : 0;
    return std::nullopt;
  };
  EXPECT_FALSE(tabs.UserSelect(2));
  EXPECT_EQ(tabs.GetSel(), 0);
  EXPECT_FALSE(dialog.Saw(WM_NOTIFY, kTabs, TCN_SELCHANGE));
  refuse = false;
  EXPECT_TRUE(tabs.UserSelect(2));
  EXPECT_EQ(tabs.GetSel(), 2);
  EXPECT_TRUE(dialog.Saw(WM_NOTIFY, kTabs, TCN_SELCHANGE));
  dialog.seen.clear();
  tabs.SendMessage(TCM_SETCURSEL, 1);
  EXPECT_EQ(tabs.GetSel(), 1);
  EXPECT_TRUE(dialog.seen.empty());
}

TEST_F(Controls, ScrollTrackUpDownAndProgress) {
  auto &scroll = *dialog.GetControlAs<ScrollBar>(kScroll);
  scroll.SetRange(0, 10);
  scroll.SetPosition(4);
  scroll.UserScroll(SB_LINEDOWN);
  // For scroll messages the two values are the scroll code and the position. The bar reports its
  // position 4 unchanged, because moving it is left to the owner.
  EXPECT_TRUE(dialog.Saw(WM_VSCROLL, SB_LINEDOWN, 4));
  EXPECT_TRUE(dialog.Saw(WM_VSCROLL, SB_ENDSCROLL, 0));
  EXPECT_EQ(scroll.SendMessage(SBM_GETPOS), 4); // the owner moves it

  auto &track = *dialog.GetControlAs<TrackBar>(kTrack);
  // The range travels as two 16-bit halves, minimum low and maximum high; the 1 asks for a redraw.
  track.SendMessage(TBM_SETRANGE, 1, MakeLParam(0, 20));
  track.SendMessage(TBM_SETPOS, 1, 5);
  // Unlike the scroll bar, the track bar moves itself first and then reports the new position: 5
  // becomes 6.
  track.UserMove(SB_LINEDOWN);
  EXPECT_EQ(track.SendMessage(TBM_GETPOS), 6);
  EXPECT_TRUE(dialog.Saw(WM_HSCROLL, SB_LINEDOWN, 6));

  auto &spin = *dialog.GetControlAs<UpDown>(kSpin);
  EXPECT_EQ(spin.GetBuddy(), dialog.GetControl(kSpinEdit)); // the control before it
  // The lower limit goes in the first parameter and the upper in the second, so the range is 0 to
  // 3.
  spin.SendMessage(UDM_SETRANGE32, 0, 3);
  spin.SendMessage(UDM_SETPOS32, 0, 2);
  EXPECT_EQ(GetDlgItemText(dialog, kSpinEdit), "2");
  // The first step goes from 2 to 3, the second is held at the upper limit; the buddy's text
  // follows the position.
  spin.Step(1);
  spin.Step(1); // stays at the top
  EXPECT_EQ(spin.GetPosition(), 3);
  EXPECT_EQ(GetDlgItemText(dialog, kSpinEdit), "3");
  EXPECT_TRUE(dialog.Saw(WM_NOTIFY, kSpin, UDN_DELTAPOS));
  // A nonzero answer to UDN_DELTAPOS refuses the step, so the position stays at 3 although 2 is
  // within the range.
  dialog.onMessage = [](const Message &m) -> std::optional<LResult> {
    if (m.msg == WM_NOTIFY && reinterpret_cast<NotifyHeader *>(m.lParam)->code == UDN_DELTAPOS)
      return 1; // refused
    return std::nullopt;
  };
  spin.Step(-1);
  EXPECT_EQ(spin.GetPosition(), 3);

  // Progress: a 16-bit range, positions clamped.
  auto &bar = *dialog.GetControlAs<ProgressBar>(kProgress);
  struct Case {
    int min, max, pos, wantMax, wantPos;
  };
  // 70000 is cut to the maximum 65535; an empty range 0 to 0 becomes 0 to 1, so 5 is cut to 1; 3
  // is raised to the minimum 10.
  const Case cases[] = {{0, 65535, 70000, 65535, 65535}, {0, 0, 5, 1, 1}, {10, 20, 3, 20, 10}};
  for (const Case &c : cases) {
    bar.SendMessage(PBM_SETRANGE, 0, MakeLParam(c.min, c.max));
    bar.SendMessage(PBM_SETPOS, static_cast<WParam>(c.pos));
    // With 0 as its parameter PBM_GETRANGE returns the upper limit.
    EXPECT_EQ(bar.SendMessage(PBM_GETRANGE, 0), c.wantMax);
    EXPECT_EQ(bar.SendMessage(PBM_GETPOS), c.wantPos);
  }
}

TEST_F(Controls, ListBoxScrollsSidewaysOverItsHorizontalExtent) {
  auto *list = new ListBox(&dialog, 900, {10, 10, 110, 90}, WS_HSCROLL | WS_VSCROLL | WS_BORDER);
  ASSERT_TRUE(list->Create());
  list->AddString("Ein Eintrag");
  const Rect start = list->GetItemRect(0);
  // Narrower than the box: nothing to scroll.
  list->SendMessage(LB_SETHORIZONTALEXTENT, 50);
  // For horizontal scrolling SB_BOTTOM means the right end and SB_TOP the left end.
  list->SendMessage(WM_HSCROLL, SB_BOTTOM);
  EXPECT_EQ(list->GetItemRect(0).left, start.left);
  // Wider: the rows are that wide and scroll to their right end, and back.
  list->SendMessage(LB_SETHORIZONTALEXTENT, 400);
  EXPECT_EQ(list->SendMessage(LB_GETHORIZONTALEXTENT), 400);
  EXPECT_EQ(list->GetItemRect(0).Width(), 400);
  list->SendMessage(WM_HSCROLL, SB_LINERIGHT);
  // Scrolling right moves the rows to the left, so a step shows as a smaller left edge.
  const int line = start.left - list->GetItemRect(0).left;
  EXPECT_GT(line, 0);
  list->SendMessage(WM_HSCROLL, SB_BOTTOM);
  const Rect end = list->GetItemRect(0);
  // Rows 400 wide in a box of about 100 can move by about 300, so 250 leaves a margin for borders
  // and scroll bar.
  EXPECT_LT(end.left, start.left - 250); // the box is about 100 wide
  EXPECT_GE(end.right, list->GetClientRect().right - 4);
  EXPECT_LE(end.right, list->GetClientRect().right + 4);
  // The code sits in the low half and the position in the high half. The position is absolute:
  // from the right end the rows go to an offset of 20.
  list->SendMessage(WM_HSCROLL, MakeLParam(SB_THUMBPOSITION, 20));
  EXPECT_EQ(list->GetItemRect(0).left, start.left - 20);
  list->SendMessage(WM_HSCROLL, SB_TOP);
  EXPECT_EQ(list->GetItemRect(0).left, start.left);
  // Set before the window exists, the extent holds from the start.
  auto *early = new ListBox(&dialog, 901, {10, 100, 110, 180}, WS_HSCROLL | WS_BORDER);
  early->SetHorizontalExtent(300);
  ASSERT_TRUE(early->Create());
  early->AddString("x");
  EXPECT_EQ(early->GetItemRect(0).Width(), 300);
}

// A tool is a whole window or a numbered rectangle in it; a rectangle's text goes before that of
// its window.
TEST_F(Controls, ToolTipsOfWindowsAndOfRectangles) {
  Window &list = *dialog.GetControl(kList);
  Window &drawn = *dialog.GetControl(kDrawn);
  ToolTip tip(dialog);
  EXPECT_TRUE(tip.AddTool(list, "Einträge"));
  // The right and bottom edges do not belong to a rectangle: {19, 13} is still in the second one,
  // {20, 3} is in neither.
  EXPECT_TRUE(tip.AddTool(drawn, "Oben", {0, 0, 20, 7}, 1));
  EXPECT_TRUE(tip.AddTool(drawn, "Unten", {0, 7, 20, 14}, 2));
  struct Case {
    Window *tool;
    Point at;
    const char *text;
  };
  const Case cases[] = {
      {&list, {1, 1}, "Einträge"},
      {&drawn, {5, 3}, "Oben"},
      {&drawn, {19, 13}, "Unten"},
      {&drawn, {20, 3}, ""}, // beside both rectangles: nothing over the rest of the window
  };
  for (const Case &c : cases)
    EXPECT_EQ(tip.TextAt(*c.tool, c.at), c.text) << c.at.x << "," << c.at.y;
  // A whole-window tool answers where no rectangle does.
  EXPECT_TRUE(tip.AddTool(drawn, "Feld"));
  EXPECT_EQ(tip.TextAt(drawn, {25, 3}), "Feld");
  EXPECT_EQ(tip.TextAt(drawn, {5, 3}), "Oben");
  // The first rectangle now spans 10 to 30, so {25, 3}, which had the window's text before, falls
  // into it.
  tip.SetToolRect(drawn, {10, 0, 30, 14}, 1);
  tip.UpdateTipText(drawn, "Rechts", 1);
  EXPECT_EQ(tip.TextAt(drawn, {25, 3}), "Rechts");
  EXPECT_EQ(tip.GetText(drawn, 2), "Unten");
  tip.DelTool(drawn, 1);
  EXPECT_EQ(tip.TextAt(drawn, {25, 3}), "Feld");
  tip.Activate(false);
  EXPECT_EQ(tip.TextAt(list, {1, 1}), "");
  tip.Activate(true);
  // Without a number the window's remaining tools go, rectangles included: {5, 10} lies in the
  // second rectangle and still gets no text.
  tip.DelTool(drawn);
  EXPECT_EQ(tip.TextAt(drawn, {5, 10}), "");
  // Only windows inside the owner are tools.
  RecordingDialog other{nullptr, kAllControlsDialog};
  ASSERT_TRUE(other.Create());
  // The list has the same id as the owner's but sits in another dialog, so it is refused.
  EXPECT_FALSE(tip.AddTool(*other.GetControl(kList), "Fremd"));
  other.Destroy(0);
}

// The tip's own colour and times: the initial delay is the one the system waits for over the
// tool, the tip shows in the colour and goes after its time, or at a click.
TEST_F(Controls, ToolTipColourAndTimes) {
  Window &list = *dialog.GetControl(kList);
  ToolTip tip(dialog);
  ASSERT_TRUE(tip.AddTool(list, "Einträge"));
  EXPECT_EQ(tip.GetTipBkColor(), ToolTip::kSystemColour);
  EXPECT_EQ(tip.GetDelayTime(TipDelay::Initial), ToolTip::kSystemDelay);
  EXPECT_EQ(tip.GetDelayTime(TipDelay::AutoPop), ToolTip::kSystemDelay);
  // Kept for comparison, since the system's value is not fixed; the end of the test expects it
  // back.
  const int systemDelay = tip.AppliedInitialDelay(list);
  EXPECT_GT(systemDelay, 0);
  const Colour cream = MakeColour(255, 255, 235);
  ASSERT_TRUE(tip.ShowAt(list, {1, 1}));
  EXPECT_NE(tip.ShownColour(), cream);
  EXPECT_EQ(tip.ShownTime(), 10000); // the system's time for a short text

  tip.SetTipBkColor(cream);
  tip.SetDelayTime(TipDelay::Initial, 200);
  tip.SetDelayTime(TipDelay::AutoPop, 150);
  EXPECT_EQ(tip.AppliedInitialDelay(list), 200);
  ASSERT_TRUE(tip.ShowAt(list, {1, 1}));
  EXPECT_TRUE(tip.IsShown());
  EXPECT_EQ(tip.ShownText(), "Einträge");
  EXPECT_EQ(tip.ShownColour(), cream);
  EXPECT_EQ(tip.ShownTime(), 150);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  // The tip's 150 milliseconds run out while messages are pumped. The three seconds are just an
  // upper bound, so a tip that stays fails the test without hanging it.
  while (tip.IsShown() && std::chrono::steady_clock::now() < end) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(tip.IsShown());

  // With ten seconds to go, the tip's disappearance below must come from the click and not from
  // its time.
  tip.SetDelayTime(TipDelay::AutoPop, 10000);
  ASSERT_TRUE(tip.ShowAt(list, {1, 1}));
  SendMouseMessageInput(list, WM_LBUTTONDOWN, {1, 1}, MK_LBUTTON);
  SendMouseMessageInput(list, WM_LBUTTONUP, {1, 1});
  EXPECT_FALSE(tip.IsShown());
  tip.Activate(false);
  EXPECT_FALSE(tip.ShowAt(list, {1, 1}));
  tip.Activate(true);

  // Negative: the system's delay again; a tool given up keeps no delay of the tips.
  tip.SetDelayTime(TipDelay::Initial, -5);
  EXPECT_EQ(tip.GetDelayTime(TipDelay::Initial), ToolTip::kSystemDelay);
  EXPECT_EQ(tip.AppliedInitialDelay(list), systemDelay);
  tip.SetDelayTime(TipDelay::Initial, 200);
  // The delay of 200 was applied to the tool's window, so removing the tool has to restore the
  // system's delay there.
  tip.DelTool(list);
  EXPECT_EQ(tip.AppliedInitialDelay(list), systemDelay);
}

TEST_F(Controls, ToolTipBreaksLinesAtBlanksForItsMaximumWidth) {
  Window &list = *dialog.GetControl(kList);
  ToolTip tip(dialog);
  const std::string text = "Belichtung Nachführung Kalibrierung";
  ASSERT_TRUE(tip.AddTool(list, text));
  EXPECT_EQ(tip.TextAt(list, {1, 1}), text); // no width: one line
  // The width is a wish, not a hard limit: a word wider than it gets its own line and is not
  // split.
  tip.SetMaxTipWidth(1); // narrower than any word: a word a line, none cut
  EXPECT_EQ(tip.TextAt(list, {1, 1}), "Belichtung\nNachführung\nKalibrierung");
  tip.SetMaxTipWidth(2000);
  EXPECT_EQ(tip.TextAt(list, {1, 1}), text);
  // Breaks the text brings along stay.
  tip.UpdateTipText(list, "eins\nzwei");
  EXPECT_EQ(tip.TextAt(list, {1, 1}), "eins\nzwei");
  // A negative width is stored as 0, which means no limit.
  tip.SetMaxTipWidth(-3);
  EXPECT_EQ(tip.GetMaxTipWidth(), 0);
}

} // namespace
} // namespace platform

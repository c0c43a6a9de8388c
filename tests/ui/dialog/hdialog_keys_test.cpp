/*
 * Checks how a dialog answers the keyboard: help keys, shortcuts added at run time, digit keys
 * that pick list entries, and shortcut commands handed on to the parent. Some tests send real key
 * input to a shown dialog; others send the WM_COMMAND a key would produce, with 1 as the code, as
 * Windows does for accelerators. The results are read from the commands the dialog recorded, from
 * list selections and from captured help requests. Key lists must be attached before their keys
 * have an effect.
 */
#include "ui/dialog/test_dialog.h"

#include "platform/controls/combo_box.h"
#include "platform/controls/list_box.h"
#include "platform/keyboard.h"
#include "support/test_window.h"
#include "ui/help/help.h"
#include "ui/progress/msg_box.h"
#include "ui/support/ui_fixture.h"

namespace {

using namespace platform;
using namespace uitest;
using platform::test::TestWindow;

// Sends a full press and release, then pumps so that the dialog has handled both before the caller
// checks anything.
void Key(int vk) {
  SendKeyInput(vk, true);
  SendKeyInput(vk, false);
  Pump();
}
// Alt stays down around the whole press of the other key, and is released afterwards so that it
// does not affect later input.
void AltKey(int vk) {
  SendKeyInput(VK_MENU, true);
  Key(vk);
  SendKeyInput(VK_MENU, false);
  Pump();
}

// The pair of zeros ends the table. kList is left out on purpose of the lookup: help for it has to
// fall back to the dialog's own topic.
const HelpIdPair kHelp[] = {{kEdit, 5301}, {0, 0}};

TEST(HDialogHelp, F1AndTheHelpButtonReachTheRightTopic) {
  HelpCapture help;
  TestDialog dialog(nullptr, TestInfo(5300, nullptr, kHelp));
  ASSERT_TRUE(dialog.Create());
  dialog.Show(SW_SHOW);
  dialog.GetControl(kEdit)->SetFocus();
  Key(VK_F1); // the dialog's topic
  SendKeyInput(VK_CONTROL, true);
  Key(VK_F1); // Ctrl+F1 on the edit: its own topic
  dialog.GetControl(kList)->SetFocus();
  Key(VK_F1); // Ctrl+F1 on a control in neither table: the dialog's topic
  SendKeyInput(VK_CONTROL, false);
  dialog.SendMessage(WM_COMMAND, CommandWParam(kCmdHelp, BN_CLICKED), 0);
  std::vector<uint32_t> topics;
  for (const HelpRequest &r : help.sink.Requests()) {
    EXPECT_EQ(r.command, HELP_CONTEXT);
    topics.push_back(r.context);
  }
  // In order: F1, Ctrl+F1 on the edit, Ctrl+F1 on the list, and the Help button. Just the edit has
  // a topic of its own, so 5301 appears once.
  EXPECT_EQ(topics, (std::vector<uint32_t>{5300, 5301, 5300, 5300}));

  // WM_HELP: the control's pop-up topic from the dialog's table, or the default table for the
  // common ids; id 9 without context is the Help button of a message box shown for the dialog.
  help.sink.Clear();
  Prompts prompts;
  // The answer has to be in place before the box opens, because MsgBoxEx does not return until the
  // box is closed. Its topic 5555 must outlive the box, since the IDHELP request further down asks
  // for it.
  prompts.AnswerMessageBox(IDOK);
  MsgBoxEx(&dialog, 5555, "Mit Hilfe", "Fehler:", MB_OK);
  HelpInfo info;
  info.ctrlId = kEdit;
  info.item = dialog.GetControl(kEdit)->GetHandle();
  dialog.SendMessage(WM_HELP, 0, reinterpret_cast<LParam>(&info));
  // 1111 is not in kHelp, so the expected 5006 comes from the default table.
  info.ctrlId = 1111;
  info.item = dialog.GetControl(1111)->GetHandle();
  dialog.SendMessage(WM_HELP, 0, reinterpret_cast<LParam>(&info));
  info.ctrlId = IDHELP;
  info.item = 0;
  dialog.SendMessage(WM_HELP, 0, reinterpret_cast<LParam>(&info));
  const auto &r = help.sink.Requests();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].command, HELP_WM_HELP);
  EXPECT_EQ(r[0].TableContext(), 5301);
  EXPECT_EQ(r[1].TableContext(), 5006);
  EXPECT_EQ(r[2].command, HELP_CONTEXT);
  EXPECT_EQ(r[2].context, 5555u);
  dialog.Destroy(IDCANCEL);
}

TEST(HDialogHelp, HelpTextWithoutTopicShowsABox) {
  HelpCapture help;
  Prompts prompts;
  prompts.AnswerMessageBox(IDOK);
  // Topic 0 together with a text: DialogHelp then shows the text in a message box titled like the
  // dialog, and no request goes to the help system.
  TestDialog dialog(nullptr, TestInfo(0, "Wählen Sie die Farbe."));
  ASSERT_TRUE(dialog.Create());
  dialog.DialogHelp(false);
  ASSERT_EQ(prompts.Records().size(), 1u);
  EXPECT_EQ(prompts.Records()[0].caption, "Testdialog");
  EXPECT_EQ(prompts.Records()[0].text, PadMessageText("Wählen Sie die Farbe."));
  EXPECT_TRUE(help.sink.Requests().empty());
  dialog.Destroy(IDCANCEL);
}

TEST(HDialogKeys, MnemonicsGrowAtRunTime) {
  TestDialog dialog(nullptr, TestInfo());
  // AddMnemonics returns the first id it hands out, and ids run on from call to call. "ab" takes
  // 1160 and 1161, so "c" gets 1162 and the umlaut, counted as one character, 1163. A count of 0
  // takes nothing and returns the next free id, 1164.
  EXPECT_EQ(dialog.AddMnemonics("ab", 2), 1160);
  EXPECT_EQ(dialog.AddMnemonics("c", 1), 1162);
  EXPECT_EQ(dialog.AddMnemonics("Ä", 1), 1163);
  EXPECT_EQ(dialog.AddMnemonics("x", 0), 1164);
  ASSERT_TRUE(dialog.Create());
  dialog.Show(SW_SHOW);
  dialog.GetControl(kList)->SetFocus();
  AltKey('C');
  EXPECT_TRUE(dialog.SawCommand(1162));
  // An umlaut shortcut is the lower-case character with Alt.
  EXPECT_TRUE(dialog.PreProcessMessage({WM_SYSCHAR, U'ä', LParam{1} << 29}));
  EXPECT_TRUE(dialog.SawCommand(1163));
  dialog.Destroy(IDCANCEL);
}

TEST(HDialogKeys, InTheSystemLoopShortcutsAreHiddenButtons) {
  TestWindow main;
  ASSERT_TRUE(main.Create());
  Application::Current()->SetMainWindow(&main);
  // The shortcuts must be added while the main window is disabled, because that state decides here
  // that they become child buttons.
  main.Enable(false); // a modal dialog is open: this one will run in the system loop
  TestDialog dialog(nullptr, TestInfo());
  dialog.AddMnemonics("q", 1);
  dialog.AttachKeyList(dialog.GetControl(kList), true);
  main.Enable(true);
  // Takes back the global pointer to a window that ends with this test.
  Application::Current()->SetMainWindow(nullptr);
  // 1160 belongs to the added "q". The key list has 1120 to 1128 for the digits 1 to 9, 1129 for
  // 0, 1130 for minus and 1131 for plus.
  for (int id : {1160, 1120, 1128, 1129, 1130, 1131}) {
    Window *b = dialog.GetChild(id);
    ASSERT_NE(b, nullptr) << id;
    EXPECT_EQ(b->GetWindowRect().Width(), 2);
  }
  EXPECT_EQ(dialog.GetChild(1160)->GetCaption(), "&q");
  EXPECT_EQ(dialog.GetChild(1129)->GetCaption(), "&0");
}

TEST(HDialogKeys, KeyListPicksAndLabels) {
  TestDialog dialog(nullptr, TestInfo());
  ASSERT_TRUE(dialog.Create());
  dialog.Show(SW_SHOW);
  auto *list = static_cast<ListBox *>(dialog.GetControl(kList));
  dialog.AttachKeyList(list, true);
  list->AddString("eins");
  dialog.SetKeyLabels(1136);
  // With a single entry the label stays empty; with the twelve entries below it names the ten
  // digits and the plus key.
  EXPECT_EQ(GetDlgItemText(dialog, 1136), "");
  for (int i = 2; i <= 12; ++i)
    list->AddString("Eintrag " + std::to_string(i));
  dialog.SetKeyLabels(1136);
  EXPECT_EQ(GetDlgItemText(dialog, 1136), "&1 &2 &3 &4 &5 &6 &7 &8 &9 &0 &+");

  list->SetFocus();
  AltKey('1'); // through the key-list accelerators
  EXPECT_EQ(list->GetSelIndex(), list->GetTopIndex());
  EXPECT_TRUE(dialog.SawCommand(kList, LBN_SELCHANGE));
  // The cases build on each other, as the selection is not reset between them: 0 picks index 9,
  // plus moves on to 10, and minus goes back to 9.
  struct Case {
    int command, expect;
  } cases[] = {
      {1129, 9},  // Alt+0: the tenth visible item
      {1131, 10}, // Alt++
      {1130, 9},  // Alt+-
  };
  for (const Case &c : cases) {
    // Digits count from the first visible row, and an earlier pick may have scrolled the list.
    list->SetTopIndex(0);
    dialog.SendMessage(WM_COMMAND, CommandWParam(c.command, 1), 0);
    EXPECT_EQ(list->GetSelIndex(), c.expect) << c.command;
  }
  list->SetSelIndex(0);
  dialog.SendMessage(WM_COMMAND, CommandWParam(1130, 1), 0); // stays at 0
  EXPECT_EQ(list->GetSelIndex(), 0);
  // Index 11 is the last of the twelve entries. The record is cleared next, so that selection
  // changes from the earlier cases cannot be mistaken for a new one.
  list->SetSelIndex(11);
  dialog.commands.clear();
  dialog.SendMessage(WM_COMMAND, CommandWParam(1131, 1), 0); // beyond the last: nothing
  EXPECT_EQ(list->GetSelIndex(), 11);
  EXPECT_FALSE(dialog.SawCommand(kList));
  dialog.Destroy(IDCANCEL);
}

TEST(HDialogKeys, DropDownKeyListTakesAbsolutePositions) {
  TestDialog dialog(nullptr, TestInfo());
  auto *combo = new ComboBox(&dialog, 2000, {10, 10, 150, 200}, CBS_DROPDOWNLIST | WS_TABSTOP);
  ASSERT_TRUE(dialog.Create());
  for (int i = 0; i < 5; ++i)
    combo->AddString("Wert " + std::to_string(i));
  dialog.AttachKeyList(combo, true);
  // On a closed combo box the digit is the position itself: 3 selects index 2. The notification is
  // CBN_SELENDOK, while the open list in the next test sends CBN_SELCHANGE.
  dialog.SendMessage(WM_COMMAND, CommandWParam(1122, 1), 0); // Alt+3
  EXPECT_EQ(combo->GetSelIndex(), 2);
  EXPECT_TRUE(dialog.SawCommand(2000, CBN_SELENDOK));
  dialog.Destroy(IDCANCEL);
}

TEST(HDialogKeys, OpenDropDownKeyListCountsFromItsTopRow) {
  TestDialog dialog(nullptr, TestInfo());
  auto *combo = new ComboBox(&dialog, 2000, {10, 10, 150, 200}, CBS_DROPDOWNLIST | WS_TABSTOP);
  ASSERT_TRUE(dialog.Create());
  for (int i = 0; i < 40; ++i)
    combo->AddString("Wert " + std::to_string(i));
  dialog.AttachKeyList(combo, true);
  combo->ShowDropDown(true);
  ASSERT_TRUE(combo->GetDroppedState());
  combo->SetTopIndex(20);
  // Reads the row the list really scrolled to instead of relying on 20. Alt+2 then means the
  // second visible row, top + 1.
  const int top = combo->GetTopIndex();
  EXPECT_GT(top, 0);
  dialog.SendMessage(WM_COMMAND, CommandWParam(1121, 1), 0); // Alt+2
  EXPECT_EQ(combo->GetSelIndex(), top + 1);
  EXPECT_TRUE(dialog.SawCommand(2000, CBN_SELCHANGE));
  combo->ShowDropDown(false);
  dialog.Destroy(IDCANCEL);
}

TEST(HDialogKeys, ShortcutCommandsGoToTheParentAsKeys) {
  TestWindow parent;
  ASSERT_TRUE(parent.Create());
  TestDialog dialog(&parent, TestInfo());
  ASSERT_TRUE(dialog.Create());
  // Each command is 15000 plus a key code: 15048 is '0' (48), 15065 is 'A' (65) and 15090 is 'Z'
  // (90). 15067, 15086 and 15088 are C, V and X, which must not reach the parent.
  for (int command : {15048, 15065, 15067, 15079, 15086, 15088, 15090})
    dialog.SendMessage(WM_COMMAND, CommandWParam(command, 1), 0);
  Pump();
  std::vector<WParam> keys;
  for (const Message &m : parent.received)
    if (m.msg == WM_KEYDOWN) {
      keys.push_back(m.wParam);
      // The low word of lParam is the repeat count, so each key arrives as a single press.
      EXPECT_EQ(m.lParam, 1);
    }
  EXPECT_EQ(keys, (std::vector<WParam>{'0', 'A', 'O', 'Z'})); // C, V and X stay
  dialog.Destroy(IDCANCEL);
}

} // namespace

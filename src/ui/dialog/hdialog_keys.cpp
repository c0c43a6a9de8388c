// Help, Alt shortcuts, the key list and the message filter of HDialog.

#include "platform/application.h"
#include "platform/controls/button.h"
#include "platform/controls/combo_box.h"
#include "platform/controls/list_box.h"
#include "platform/controls/static_control.h"
#include "platform/keyboard.h"
#include "ui/dialog/hdialog.h"
#include "ui/dialog/res/dialog_resources.h"
#include "ui/help/help.h"
#include "ui/progress/msg_box.h"

#include <string>

using namespace platform;

namespace {

// Linear search that stops at the entry with control id 0, so id 0 is never found and a null table
// counts as empty. The context is written only on a hit, which lets callers chain two lookups with
// || and keep their initial 0 when both miss.
bool InTable(const HelpIdPair *table, int id, int32_t *context = nullptr) {
  for (const HelpIdPair *p = table; p && p->controlId != 0; ++p)
    if (p->controlId == id) {
      if (context)
        *context = p->helpContext;
      return true;
    }
  return false;
}

// The table for a control: the default table when it has the id, else the dialog's.
const HelpIdPair *TableFor(const HelpIdPair *own, int id) {
  // Default table first, in the same order as the lookup in ControlHelp, so the table handed to
  // the help is the one in which the context was found.
  return InTable(kDefaultHelpTable, id) ? kDefaultHelpTable : own;
}

// The next character of a UTF-8 text (0 at its end).
char32_t NextChar(const char *&p) {
  // Read as unsigned, because a byte from 0x80 up could otherwise be negative and fail the range
  // tests below.
  const auto c = static_cast<unsigned char>(*p);
  if (!c)
    return 0;
  // The lead byte gives the number of bytes that follow and the mask for its own bits. For the
  // bytes C3 A4, extra is 1, C3 & 1F gives 3, and 3 << 6 | 24 (hex) gives E4, the letter ä.
  int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
  char32_t ch = extra == 0 ? c : c & (0x3F >> extra);
  ++p;
  // Stops at the first byte that is no continuation byte, so a sequence cut short does not carry
  // the pointer past the terminating zero.
  for (; extra > 0 && (static_cast<unsigned char>(*p) & 0xC0) == 0x80; --extra, ++p)
    ch = (ch << 6) | (static_cast<unsigned char>(*p) & 0x3F);
  return ch;
}

// Encodes in one to three bytes, the reverse of NextChar: E4 (hex) becomes C3 A4 again.
std::string Utf8(char32_t ch) {
  std::string s;
  if (ch < 0x80) {
    s += static_cast<char>(ch);
  } else if (ch < 0x800) {
    s += static_cast<char>(0xC0 | (ch >> 6));
    s += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (ch >> 12));
    s += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (ch & 0x3F));
  }
  return s;
}

} // namespace

// ---- help ----

void HDialog::DialogHelp(bool ctrl) {
  Window *focus = GetFocus();
  int32_t control = 0; // the pop-up topic of the control with the focus
  // The dialog's own table is asked before the default one. When the focus is on the dialog itself
  // or outside it, control stays 0 and only the dialog's page can open.
  const bool listed = focus && focus->IsWithin(this) && focus != this &&
                      (InTable(helpTable_, focus->GetId(), &control) ||
                       InTable(kDefaultHelpTable, focus->GetId(), &control));
  if (ctrl && listed) {
    ShowHelpContext(this, control);
    return;
  }
  // The dialog's page, at the control's row where the page marks it.
  if (helpContext_ != 0)
    ShowHelpContext(this, helpContext_, control);
  else if (helpText_)
    MsgBoxCentered(this, helpText_, GetCaption().c_str(), MB_OK);
}

LResult HDialog::OnHelp(WParam, LParam lParam) {
  const auto *info = reinterpret_cast<const HelpInfo *>(lParam);
  if (!info)
    return 0;
  // For a menu item the command id itself serves as the help context; no table is consulted.
  if (info->contextType == HELPINFO_MENUITEM) {
    ShowHelpContext(this, info->ctrlId);
    return 1;
  }
  if (info->contextId == 0 && info->ctrlId == IDHELP) {
    // The Help button of a message box shown for this dialog.
    ShowMsgBoxHelp(this);
    return 1;
  }
  ControlHelp(info->item, info->ctrlId, HELP_WM_HELP);
  return 1;
}

LResult HDialog::OnContextMenu(WParam wParam, LParam) {
  ContextHelp(Window::FromHandle(static_cast<Handle>(wParam)));
  return 0;
}

void HDialog::ContextHelp(Window *window) {
  if (window)
    ControlHelp(window->GetHandle(), window->GetId(), HELP_CONTEXTMENU);
}

// Three outcomes: a pop-up for a control with a topic, the field's help for a label without an
// entry, and the dialog's page for the rest.
void HDialog::ControlHelp(Handle item, int id, unsigned command) {
  if (id == 0) {
    // Not a dialog control: the help's own rule (nothing for a right click, else its default
    // topic).
    ShowHelp(item, command, helpTable_);
    return;
  }
  int32_t context = 0;
  // An entry whose context is 0 still counts as found: it skips the label step and goes straight
  // to the dialog's page.
  if (InTable(kDefaultHelpTable, id, &context) || InTable(helpTable_, id, &context)) {
    if (context != 0) {
      ShowHelp(item, command, TableFor(helpTable_, id));
      return;
    }
  } else if (auto *label = dynamic_cast<Static *>(Window::FromHandle(item))) {
    // A label without an entry of its own explains the field it names.
    if (Window *field = label->GetBuddy(); field && field->GetId() != 0) {
      // The field runs through the same lookup with its own handle and id. Id 0 is excluded above
      // because it would end in the branch for things that are no dialog control.
      ControlHelp(field->GetHandle(), field->GetId(), command);
      return;
    }
  }
  // Without a pop-up topic the request would fail and offer the other help system: the
  // dialog's page explains the control instead.
  DialogHelp(false);
}

// The order decides who gets a key: F1 first, then the dialog's own accelerators, then the key
// list's, and the base class last.
bool HDialog::PreProcessMessage(const Message &m) {
  if (m.msg == WM_KEYDOWN && static_cast<int>(m.wParam) == VK_F1) {
    DialogHelp(IsKeyDown(VK_CONTROL));
    return true;
  }
  if (!Exists())
    return false;
  if (!accelerators_.Empty() && accelerators_.Translate(*this, m))
    return true;
  // The loaded test stands before the table call, so filtering messages does not itself cause the
  // shared table to be loaded.
  if (keyList_ && KeyListAcceleratorsLoaded() && KeyListAcceleratorTable().Translate(*this, m))
    return true;
  return Dialog::PreProcessMessage(m);
}

// ---- shortcuts ----

bool HDialog::RunsInSystemLoop() const {
  // An existing window knows its own state. Before that, a disabled main window is taken as the
  // sign of a modal dialog; without an application or main window the answer is no. A yes makes
  // AddMnemonics and AttachKeyList use hidden buttons instead of accelerators.
  if (Exists())
    return IsExecuting();
  Application *app = Application::Current();
  Window *main = app ? app->GetMainWindow() : nullptr;
  return main && !main->IsEnabled();
}

// A hidden button whose caption marks the character with & carries the shortcut, and its id is the
// command. Create is called here only when the dialog already exists.
void HDialog::AddMnemonicButton(char32_t ch, int command) {
  auto *button = new Button(this, command, "&" + Utf8(ch), Rect{22, 22, 24, 24}, BS_PUSHBUTTON);
  button->Show(SW_HIDE);
  if (Exists())
    button->Create();
}

// Gives the characters consecutive command ids and returns the first, so the caller finds
// character i at result + i. The count is in characters, not bytes. Without characters to add, the
// next free id comes back and none is used up.
int HDialog::AddMnemonics(const char *chars, int count) {
  if (count <= 0 || !chars)
    return nextMnemonicId_;
  std::vector<char32_t> list;
  for (const char *p = chars; static_cast<int>(list.size()) < count;) {
    const char32_t ch = NextChar(p);
    if (!ch)
      break;
    list.push_back(ch);
  }
  const bool system = RunsInSystemLoop();
  for (std::size_t i = 0; i < list.size(); ++i) {
    const int command = nextMnemonicId_ + static_cast<int>(i);
    char32_t ch = list[i];
    if (system) {
      AddMnemonicButton(ch, command);
      continue;
    }
    // The virtual key codes of digits and letters equal their upper-case ASCII codes, so 'a' is
    // folded to 'A' before it is registered as a key.
    const char32_t upper = ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch;
    if ((upper >= '0' && upper <= '9') || (upper >= 'A' && upper <= 'Z')) {
      accelerators_.AddAltKey(static_cast<int>(upper), command);
    } else {
      // Alt with the character; the upper-case umlauts stand for their lower-case forms.
      if (ch == U'Ä')
        ch = U'ä';
      else if (ch == U'Ö')
        ch = U'ö';
      else if (ch == U'Ü')
        ch = U'ü';
      accelerators_.AddAltChar(ch, command);
    }
  }
  const int first = nextMnemonicId_;
  // Advances by the requested count even when the text was shorter: from 500, "ab" with count 3
  // uses 500 and 501, and the next call starts at 503.
  nextMnemonicId_ += count;
  return first;
}

// ---- key list ----

void HDialog::AttachKeyList(Window *list, bool withDigits) {
  // Read before the handle is replaced: in a system loop, changing from one list to another keeps
  // the buttons already made, since KeyListPick looks up the list attached at that moment.
  const bool hadList = keyList_ != 0;
  keyList_ = list ? list->GetHandle() : 0;
  if (RunsInSystemLoop()) {
    if (hadList)
      return;
    if (withDigits) {
      // The ids are 1120 to 1128 for 1 to 9 and 1129 for 0, so 0 stands for the tenth row, as in
      // the labels of SetKeyLabels.
      AddMnemonicButton('0', 1129);
      for (int i = 1; i <= 9; ++i)
        AddMnemonicButton(static_cast<char32_t>('0' + i), 1119 + i);
    }
    AddMnemonicButton('-', 1130);
    AddMnemonicButton('+', 1131);
    return;
  }
  KeyListAcceleratorTable(); // loaded once for the whole program
}

void HDialog::KeyListPick(int command) {
  Window *list = GetKeyList();
  if (!list)
    return;
  int n = 0, step = 0;
  // 1130 steps back and 1131 forward; the lower ids are digits and give a row offset.
  if (command >= 1130)
    step = command == 1130 ? -1 : 1;
  else
    n = command - kCmdKeyListFirst;
  auto *listBox = dynamic_cast<ListBox *>(list);
  auto *combo = dynamic_cast<ComboBox *>(list);
  if (!listBox && !combo)
    return;
  // LBN_SELCHANGE and CBN_SELCHANGE have the same value, so this code also serves an open combo
  // box.
  int code = LBN_SELCHANGE;
  // The bit of CBS_DROPDOWN is also set in CBS_DROPDOWNLIST, so both kinds pass this test.
  if (combo && (combo->GetStyle() & CBS_DROPDOWN) && !combo->GetDroppedState()) {
    code = CBN_SELENDOK; // digits are absolute positions
  } else {
    // In a visible list a digit counts from the first row on screen: offset 2 with top row 20
    // picks row 22. For a step this sum is replaced below.
    n += listBox ? listBox->GetTopIndex() : combo->GetTopIndex();
  }
  const int count = listBox ? listBox->GetCount() : combo->GetCount();
  if (step != 0) {
    int current = -1;
    if (listBox && listBox->IsMultiSel()) {
      const std::vector<int> sel = listBox->GetSelIndexes();
      current = sel.empty() ? -1 : sel.front();
    } else {
      current = listBox ? listBox->GetSelIndex() : combo->GetSelIndex();
    }
    // Without a selection either step picks row 0, and stepping back from row 0 stays there. A
    // step past the end is dropped by the count test, which also covers an empty list.
    n = current < 0 ? 0 : std::max(current + step, 0);
  }
  if (n >= count)
    return;
  if (listBox) {
    if (listBox->IsMultiSel()) {
      // Index -1 addresses all rows, so the old selection is cleared unless Ctrl is held to add to
      // it.
      if (!IsKeyDown(VK_CONTROL))
        listBox->SetSel(-1, false);
      listBox->SetSel(n, true);
    } else {
      listBox->SetSelIndex(n);
    }
  } else {
    combo->SetSelIndex(n);
  }
  // Selecting from code sends no notification in Win32, so the dialog is told here as if the user
  // had clicked.
  SendMessage(WM_COMMAND, CommandWParam(list->GetId(), code),
              static_cast<LParam>(list->GetHandle()));
}

void HDialog::SetKeyLabels(int staticId) {
  Window *list = GetKeyList();
  if (!list)
    return;
  int n = 0;
  if (auto *lb = dynamic_cast<ListBox *>(list))
    n = lb->GetCount();
  else if (auto *cb = dynamic_cast<ComboBox *>(list))
    n = cb->GetCount();
  std::string labels;
  if (n >= 2) {
    const std::string all = "&1 &2 &3 &4 &5 &6 &7 &8 &9 &0";
    // Each label takes three characters with its blank, the last one two: 4 rows give 3 * 4 - 1 =
    // 11, "&1 &2 &3 &4", and ten or more give all 29. Below two rows the label is emptied.
    labels = all.substr(0, static_cast<std::size_t>(std::min(3 * n - 1, 29))) + " &+";
  }
  SetDlgItemText(*this, staticId, labels);
}

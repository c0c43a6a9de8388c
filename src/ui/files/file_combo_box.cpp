/*
 * Keeps a short list of recent names in step with a settings section and passes presses of the
 * companion button on to the dialog. A press goes from the button to the box as a posted command,
 * and from there to the parent under the box's own id and buttonCode_. SetupWindow fills the list,
 * PutFirst and RemoveName reorder it, and Save writes it back. Save has to run before Destroy,
 * which gives up the section.
 */
#include "ui/files/file_combo_box.h"

#include "platform/messages.h"
#include "ui/settings/settings_key.h"

#include <algorithm>
#include <strings.h>

using namespace platform;

namespace {

// Room of one remembered name.
constexpr int kNameRoom = 261;

} // namespace

FileComboBox *AssociatedButton::ComboBox() const {
  // The cast gives null when the control with the id before is of another class, so callers must
  // test the result.
  Window *parent = GetParent();
  return parent ? dynamic_cast<FileComboBox *>(parent->GetChild(GetId() - 1)) : nullptr;
}

unsigned AssociatedButton::StateBits() const {
  return (IsVisible() ? 1u : 0u) | (IsEnabled() ? 2u : 0u);
}

std::optional<LResult> AssociatedButton::Respond(const Message &m) {
  // The button's own click: the box tells its parent.
  if (m.msg == WM_COMMAND && LowWord(m.wParam) == static_cast<unsigned>(GetId()) &&
      HighWord(m.wParam) == BN_CLICKED && static_cast<Handle>(m.lParam) == GetHandle()) {
    // Posted, not sent, so the button's own click handling is over before the parent starts to
    // browse.
    if (FileComboBox *combo = ComboBox())
      combo->PostMessage(WM_COMMAND, CommandWParam(FileComboBox::kButtonCommand), 0);
    return 0;
  }
  return Button::Respond(m);
}

FileComboBox::FileComboBox(Window *parent, int id, int buttonCode)
    : FileComboBox(parent, id, buttonCode, nullptr) {}

FileComboBox::FileComboBox(Window *parent, int id, int buttonCode, SettingsKey *section)
    : ComboBox(parent, id), section_(section), buttonCode_(buttonCode) {
  // No pointer is kept: Button() finds the control again through its id, so box 100 needs id 101
  // free.
  if (buttonCode != 0 && parent)
    new AssociatedButton(parent, id + 1);
}

AssociatedButton *FileComboBox::Button() const {
  Window *parent = GetParent();
  return parent ? dynamic_cast<AssociatedButton *>(parent->GetChild(GetId() + 1)) : nullptr;
}

FileComboBox::~FileComboBox() = default;

const char *FileComboBox::Pattern() const {
  const char *pattern = section_ ? section_->NamePattern() : nullptr;
  // Without a pattern from the section, the values are simply named "0" to "9".
  return pattern ? pattern : "%d";
}

void FileComboBox::SetupWindow() {
  ComboBox::SetupWindow();
  if (!section_)
    return;
  ClearList();
  char name[kNameRoom];
  // Missing and empty values are passed over, so the list closes up over gaps.
  for (int i = 0; i < kMaxEntries; ++i)
    if (section_->ReadStringF(Pattern(), i, name, kNameRoom, "") && name[0])
      AddString(name);
  if (GetCount() > 0)
    SetSelIndex(0);
}

void FileComboBox::RemoveName(const char *name) {
  if (!name)
    return;
  // Runs backwards because a deletion moves the later entries down by one.
  for (int i = GetCount() - 1; i >= 0; --i)
    if (strcasecmp(GetString(i).c_str(), name) == 0)
      DeleteString(i);
}

void FileComboBox::PutFirst(const char *name) {
  if (!name)
    return;
  // Must come before the insertion, or the new entry would be removed as well.
  RemoveName(name);
  InsertString(name, 0);
  SetSelIndex(0);
}

void FileComboBox::Save() {
  if (!section_)
    return;
  const int n = std::min(GetCount(), kMaxEntries);
  for (int i = 0; i < n; ++i)
    section_->WriteStringF(Pattern(), i, GetString(i).c_str());
}

void FileComboBox::Destroy(int code) {
  ComboBox::Destroy(code);
  section_.reset();
}

std::optional<LResult> FileComboBox::Respond(const Message &m) {
  // A zero lParam tells the posted command from a control's notification, which carries its handle
  // there.
  if (m.msg == WM_COMMAND && LowWord(m.wParam) == kButtonCommand && m.lParam == 0) {
    if (Window *parent = GetParent())
      parent->SendMessage(WM_COMMAND, CommandWParam(GetId(), buttonCode_),
                          static_cast<LParam>(GetHandle()));
    return 0;
  }
  // The button follows the box's state; the message still goes on to the base class.
  if (m.msg == WM_ENABLE)
    if (AssociatedButton *button = Button())
      button->Enable(m.wParam != 0);
  return ComboBox::Respond(m);
}

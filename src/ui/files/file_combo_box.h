#pragma once
// A combo box of recently used names for dialogs that pick a file, optionally with a companion
// button beside it (the template control with the next id) that asks the dialog to browse.
// With a settings section the list is loaded from its indexed values 0..9 when the window is
// set up and written back by Save; the box owns the section until it is destroyed.
//
// Notifications: pressing the button sends the parent WM_COMMAND with the box's id and the
// button code the box was made with (and the box as lParam); the combo box's own
// notifications reach the parent as usual.

#include "platform/controls/button.h"
#include "platform/controls/combo_box.h"

#include <memory>

class SettingsKey;
class FileComboBox;

// The companion button of a FileComboBox (the control before it): a press posts command 1180
// to the box. Like every control it belongs to the parent window.
class AssociatedButton : public platform::Button {
public:
  AssociatedButton(platform::Window *parent, int id) : Button(parent, id) {}

  FileComboBox *ComboBox() const;
  // Bit 0 visible, bit 1 enabled.
  unsigned StateBits() const;

  std::optional<platform::LResult> Respond(const platform::Message &m) override;
};

class FileComboBox : public platform::ComboBox {
public:
  static constexpr int kMaxEntries = 10;
  // The command the button posts to the box.
  static constexpr int kButtonCommand = 1180;

  // buttonCode 0: no button; else an AssociatedButton with id + 1 comes with the box (made for
  // the parent, which owns it).
  FileComboBox(platform::Window *parent, int id, int buttonCode);
  // With a section (owned, may be null) for the list.
  FileComboBox(platform::Window *parent, int id, int buttonCode, SettingsKey *section);
  ~FileComboBox() override;

  AssociatedButton *Button() const;
  int ButtonCode() const { return buttonCode_; }

  // name goes to the top (equal names, ignoring case, go) and is selected.
  void PutFirst(const char *name);
  // Removes every entry equal to name ignoring case.
  void RemoveName(const char *name);
  // The first ten texts of the list into the section's indexed values.
  void Save();

  void Destroy(int code = 0) override;
  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;

private:
  const char *Pattern() const;

  std::unique_ptr<SettingsKey> section_;
  int buttonCode_;
};

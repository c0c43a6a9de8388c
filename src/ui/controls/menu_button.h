#pragma once
// A button that opens a popup menu as soon as it is pressed; the menu's commands go to the
// button's parent. Without a menu of its own it loads the menu resource with its control id.
// Its glyph is the drop-down triangle (bitmap 1283, 1284 when disabled).
// Check16: a check box read and written as a 16-bit flag.

#include "platform/controls/button.h"
#include "platform/menu.h"

#include <cstdint>
#include <memory>

namespace platform {
class DeviceContext;
}

class MenuButton : public platform::Button {
public:
  // Attached to the template control id of parent (or made by the program before the parent's
  // set-up).
  MenuButton(platform::Window *parent, int id,
             const platform::ResourceModule &module = platform::ApplicationModule());

  // The button owns the menu; the old one goes.
  void SetMenu(std::unique_ptr<platform::Menu> menu);
  void SetMenuAlign(std::unique_ptr<platform::Menu> menu, unsigned align);
  platform::Menu *GetMenu() const { return menu_.get(); }
  unsigned GetAlign() const { return align_; }

  // Opens the popup below the button (left corner for alignment 0, right corner for
  // TPM_RIGHTALIGN, the middle otherwise), then releases the button.
  void Clicked();

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  // The press opens the menu (as BM_SETSTATE does).
  bool TakeMousePress(bool press) override;

private:
  void PaintGlyph(platform::DeviceContext &dc);
  // BM_SETSTATE: pressing takes the pressed look and the focus and opens the menu.
  void OnSetState(bool press);

  const platform::ResourceModule *module_;
  std::unique_ptr<platform::Menu> menu_;
  unsigned align_ = platform::TPM_RIGHTALIGN;
};

class Check16 : public platform::CheckBox {
public:
  using platform::CheckBox::CheckBox;
  // Checked (an indeterminate box is not).
  bool IsChecked() const { return GetCheck() == platform::BST_CHECKED; }
  // 1 when checked, else 0.
  int16_t GetFlag() const { return IsChecked() ? 1 : 0; }
  // Checked when flag is not 0, else unchecked.
  void SetChecked(int16_t flag) {
    SetCheck(flag ? platform::BST_CHECKED : platform::BST_UNCHECKED);
  }
  void Uncheck() { SetCheck(platform::BST_UNCHECKED); }
  // The 16-bit transfer: reads and writes the flag.
  uint16_t GetValue() const { return static_cast<uint16_t>(GetFlag()); }
  void SetValue(uint16_t value) { SetChecked(value ? 1 : 0); }
};

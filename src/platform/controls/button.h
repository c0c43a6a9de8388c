#pragma once
// Buttons by style: push and default push buttons, check boxes (two and three states, automatic
// or left to the program), radio buttons, group boxes and owner-drawn buttons. A click sends
// BN_CLICKED; setting the check state by program sends nothing, as on the window system.
// Automatic radio buttons uncheck the other automatic radio buttons of their group (from a
// control with WS_GROUP up to the next one, in the parent's control order).
// Owner-drawn buttons ask their parent to draw them with WM_DRAWITEM.

#include "platform/controls/control.h"

namespace platform {

class Button : public Control {
public:
  Button(Window *parent, int id);
  Button(Window *parent, int id, std::string_view text, const Rect &rect, std::uint32_t style);

  unsigned GetType() const { return GetStyle() & BS_TYPEMASK; }
  bool IsCheckable() const;
  bool IsRadio() const;
  bool IsPushButton() const;
  bool IsGroupBox() const { return GetType() == BS_GROUPBOX; }

  // BST_UNCHECKED, BST_CHECKED, BST_INDETERMINATE.
  int GetCheck() const;
  void SetCheck(int state);
  // As if clicked by the user: the check state changes as the style says, then BN_CLICKED.
  void Click();
  // The pushed look (BM_SETSTATE).
  void SetState(bool pushed);
  int GetState() const;
  // A push button that shows the bitmap resource of that id at its own size in place of its
  // text (BS_BITMAP with BM_SETIMAGE); 0 shows the text again.
  void SetPicture(int bitmapId);
  // Whether the button shows a picture (its bitmap exists) and no text.
  bool ShowsPicture() const;

  std::optional<LResult> Respond(const Message &m) override;

protected:
  // The left mouse button pressed (true) or released on a push button, before the button's own
  // press and click: true takes it away from them (a class that opens something on the press,
  // as a menu button does). The plain button leaves both to its own handling.
  virtual bool TakeMousePress(bool press);
  std::unique_ptr<WindowPeer> MakePeer() override;
  int SetFocusCode() const override { return (GetStyle() & BS_NOTIFY) ? BN_SETFOCUS : -1; }
  int KillFocusCode() const override { return (GetStyle() & BS_NOTIFY) ? BN_KILLFOCUS : -1; }

private:
  friend class ButtonPeer;
  // After a click changed the state: siblings of an automatic radio button go unchecked.
  void AfterClick();
  int check_ = BST_UNCHECKED;
  bool pushed_ = false;
  int picture_ = 0;
};

// The same class under the names the program uses for their kinds.
class CheckBox : public Button {
public:
  CheckBox(Window *parent, int id) : Button(parent, id) {}
  using Button::Button;
};
class RadioButton : public Button {
public:
  RadioButton(Window *parent, int id) : Button(parent, id) {}
  using Button::Button;
};
class GroupBox : public Button {
public:
  GroupBox(Window *parent, int id) : Button(parent, id) {}
  using Button::Button;
};

// Dialog helpers by control id; nothing happens for an id the window lacks.
bool CheckDlgButton(Window &dialog, int id, int state);
int IsDlgButtonChecked(Window &dialog, int id); // BST_...; 0 for a missing control
// Checks last-first+1 radio buttons so that only id is checked.
bool CheckRadioButton(Window &dialog, int first, int last, int id);

} // namespace platform

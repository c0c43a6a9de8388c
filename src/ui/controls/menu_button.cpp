/*
 * Runs a button whose popup menu opens on the press rather than on the release. A mouse press
 * sends BM_SETSTATE, which Respond hands to OnSetState; that sets the pushed look and focus and
 * calls Clicked, which tracks the popup and then sends BM_SETSTATE 0. A keyboard or program click
 * arrives as WM_COMMAND and goes to Clicked directly.
 */
#include "ui/controls/menu_button.h"

#include "platform/dc.h"
#include "ui/colour/res/colour_resources.h"

using namespace platform;

MenuButton::MenuButton(Window *parent, int id, const ResourceModule &module)
    : Button(parent, id), module_(&module) {}

void MenuButton::SetMenu(std::unique_ptr<Menu> menu) { menu_ = std::move(menu); }

void MenuButton::SetMenuAlign(std::unique_ptr<Menu> menu, unsigned align) {
  menu_ = std::move(menu);
  align_ = align;
}

void MenuButton::OnSetState(bool press) {
  if (!press) {
    SetState(false);
    return;
  }
  // The pushed state doubles as a guard: a repeated press while the popup is open must not open a
  // second one.
  if (GetState() & BST_PUSHED)
    return;
  SetState(true);
  if (GetFocus() != this)
    SetFocus();
  Clicked();
}

bool MenuButton::TakeMousePress(bool press) {
  SendMessage(BM_SETSTATE, press ? 1u : 0u);
  return true;
}

void MenuButton::Clicked() {
  if (!menu_)
    menu_ = Menu::Load(GetId(), *module_);
  Window *parent = GetParent();
  if (!menu_ || !parent) {
    SetState(false);
    return;
  }
  const Rect r = GetWindowRect();
  Point at{r.left, r.bottom};
  if (align_ == TPM_RIGHTALIGN)
    at.x = r.right;
  else if (align_ != 0)
    at.x = (r.left + r.right) / 2;
  // The popup runs on a local copy, so replacing menu_ or destroying the button while it is open
  // leaves the tracked menu alone.
  Menu copy(*menu_);
  const Handle self = GetHandle();
  TrackPopupMenu(copy, align_ | TPM_RIGHTBUTTON, at, *parent);
  // The button may be gone once tracking ends, so only locals are used until the handle is found
  // to belong to this object still.
  if (FromHandle(self) == this)
    SendMessage(BM_SETSTATE, 0);
}

void MenuButton::PaintGlyph(DeviceContext &dc) {
  // Over the face the button has painted: the glyph alone in the middle, or at the right edge
  // beside a caption.
  const Rect r = GetClientRect();
  const int x =
      GetText().empty() ? (r.Width() - kDropGlyphWidth) / 2 : r.right - 4 - kDropGlyphWidth;
  const int shift = (GetState() & BST_PUSHED) ? 1 : 0;
  DrawDropGlyph(dc, {x + shift, (r.Height() - kDropGlyphHeight) / 2 + shift}, IsEnabled());
}

std::optional<LResult> MenuButton::Respond(const Message &m) {
  if (m.msg == WM_PAINT) {
    if (auto *dc = reinterpret_cast<DeviceContext *>(m.wParam))
      PaintGlyph(*dc);
    return 0;
  }
  if (m.msg == BM_SETSTATE) {
    OnSetState(m.wParam != 0);
    return 0;
  }
  // A click by keyboard or program (the mouse press has opened the menu already).
  if (m.msg == WM_COMMAND && LowWord(m.wParam) == GetId() && HighWord(m.wParam) == BN_CLICKED &&
      m.lParam == static_cast<LParam>(GetHandle())) {
    Clicked();
    return 0;
  }
  return Button::Respond(m);
}

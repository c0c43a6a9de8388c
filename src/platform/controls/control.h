#pragma once
// The base of every control: a child window with a style word, made from a line of a dialog
// template or by the program, that tells its parent what happens to it as the window system
// does: WM_COMMAND with (notification << 16 | id) and the control's handle, or WM_NOTIFY.
//
// A notification is first offered to the control's own response table (a control class may
// handle its own notifications, like EN_KILLFOCUS of a validated edit); when that table does
// not take it, it goes to the parent.

#include "platform/resources.h"
#include "platform/window.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class Control : public Window {
public:
  // A control attached to the template control with this id (the dialog gives it text, style
  // and place when it sets up its controls).
  Control(Window *parent, int id, ControlKind kind);
  // A control made by the program: rectangle in pixels of the parent's client area.
  Control(Window *parent, int id, ControlKind kind, std::string_view text, const Rect &rect,
          std::uint32_t style);

  ControlKind GetKind() const { return kind_; }
  std::uint32_t GetStyle() const { return style_; }
  // Takes effect at creation; afterwards only the bits a control reads at run time.
  void SetStyle(std::uint32_t style) { style_ = style; }
  // Extended style (WS_EX_...), read as the style is.
  std::uint32_t GetExStyle() const { return exStyle_; }
  void SetExStyle(std::uint32_t style) { exStyle_ = style; }
  // Text, style and rectangle (pixels); called by the dialog for template controls.
  void Configure(std::string_view text, const Rect &rect, std::uint32_t style);
  bool IsConfigured() const { return configured_; }

  // Text of the control (the caption of its window).
  void SetText(std::string_view text) { SetCaption(text); }
  std::string GetText() const { return GetCaption(); }

  // WM_COMMAND (code << 16 | id, handle): to the control's own table, else to the parent.
  void Notify(int code);
  // WM_NOTIFY with a header (hwndFrom, idFrom are filled in); the parent's answer.
  LResult NotifyParent(NotifyHeader &header);

  std::optional<LResult> Respond(const Message &m) override;

protected:
  // Focus notifications of the kind (EN_/LBN_/CBN_/BN_ SETFOCUS and KILLFOCUS) from WM_SETFOCUS
  // and WM_KILLFOCUS, as the window system's controls send them.
  LResult DefaultProcessing(const Message &m) override;
  virtual int SetFocusCode() const { return -1; }
  virtual int KillFocusCode() const { return -1; }

private:
  ControlKind kind_;
  std::uint32_t style_ = 0;
  std::uint32_t exStyle_ = 0;
  bool configured_ = false;
};

} // namespace platform

namespace platform {
// The children of parent in their control order: a dialog's template order (controls the
// program added come last), else the order they were made.
std::vector<Window *> ControlsInOrder(Window &parent);
} // namespace platform

namespace platform {
// Synthetic mouse input, delivered at once to the deepest widget of target under point (client
// coordinates of target): WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_MOUSEMOVE (with
// the left button held when keys has MK_LBUTTON), WM_RBUTTONDOWN, WM_RBUTTONUP. False when
// target has no window.
bool SendMouseInput(Window &target, std::uint32_t msg, Point client, unsigned keys = 0);
} // namespace platform

#pragma once
// A preview window of the interactive alignment: shows a bitmap stretched to the window with
// half-tone quality and turns the mouse into move requests to its parent dialog. Dragging sends
// the movement since the last request; a click asks to bring the clicked point to the window's
// centre; a double-click is sent as its own action.
//
// The parent receives kMsgPictureNotice with wParam = notify code (view x 256 + window x 16)
// | kPictureCtrl | kPictureShift for a movement, and lParam the address of the movement
// accumulator (two i32 in 1/256 window pixel), which the parent takes what it used off; a
// double-click comes as notify code + 2 with lParam 0.

#include "image/pixels/dib.h"
#include "platform/window.h"

#include <cstdint>

inline constexpr std::uint32_t kMsgPictureNotice = platform::WM_USER + 99; // 1123
inline constexpr unsigned kPictureCtrl = 0x1000;
inline constexpr unsigned kPictureShift = 0x2000;
inline constexpr unsigned kPictureDoubleClick = 2;

class XPictureWindow : public platform::Window {
public:
  XPictureWindow(platform::Window *parent, int id, int notifyCode);

  // The shown bitmap (not owned; null shows nothing).
  void SetBitmap(const Dib *bitmap);
  const Dib *Bitmap() const { return bitmap_; }
  int NotifyCode() const { return notifyCode_; }
  bool Dragged() const { return dragged_; }
  void SetDragged(bool on) { dragged_ = on; }

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

  // The movement shared by all preview windows (one holds the capture at a time).
  static int32_t *Accumulator();

private:
  void Paint(const platform::Message &m);
  void MouseMoved(platform::Point p, unsigned keys);

  platform::Point last_{0, 0};
  bool dragged_ = false;
  int notifyCode_ = 0;
  const Dib *bitmap_ = nullptr;
};

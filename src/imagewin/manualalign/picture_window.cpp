/*
 * Draws a bitmap owned by someone else and turns mouse input into messages to the parent. Button
 * down notes the point and takes the capture, each move adds to the shared accumulator and is sent
 * at once, and button up turns a press without movement into a single request. Between messages,
 * last_ and dragged_ hold the state of the press.
 */
#include "imagewin/manualalign/picture_window.h"

#include "platform/dc.h"
#include "platform/mouse.h"
#include "platform/paint.h"

using namespace platform;

XPictureWindow::XPictureWindow(Window *parent, int id, int notifyCode)
    : Window(parent, id), notifyCode_(notifyCode) {}

int32_t *XPictureWindow::Accumulator() {
  static int32_t movement[2] = {0, 0};
  return movement;
}

void XPictureWindow::SetBitmap(const ::Dib *bitmap) {
  bitmap_ = bitmap;
  if (Exists())
    InvalidateRect(*this, nullptr, false);
}

void XPictureWindow::Paint(const Message &m) {
  PaintDC *dc = PaintDCOf(m);
  if (!dc)
    return;
  const Rect client = GetClientRect();
  if (!bitmap_ || bitmap_->bits.empty()) {
    dc->FillRect(client, Brush{BS_SOLID, 0});
    return;
  }
  platform::Dib d;
  d.width = bitmap_->width;
  d.height = bitmap_->height; // bottom-up
  d.bitCount = bitmap_->bitCount;
  d.bits = std::span<const std::uint8_t>(bitmap_->bits.data(), bitmap_->bits.size());
  dc->SetStretchBltMode(HALFTONE);
  dc->StretchDIBits(client, {0, 0, bitmap_->width, bitmap_->height}, d);
}

void XPictureWindow::MouseMoved(Point p, unsigned keys) {
  int32_t *acc = Accumulator();
  // Only the first movement of a press clears the accumulator. Later, what the parent left in it
  // counts on, so small steps are not lost.
  if (!dragged_)
    acc[0] = acc[1] = 0;
  // Three pixels to the right add 768. If the parent takes off 512, 256 remain and the next pixel
  // makes 512 again.
  acc[0] += (p.x - last_.x) * 256;
  acc[1] += (p.y - last_.y) * 256;
  last_ = p;
  if (acc[0] == 0 && acc[1] == 0)
    return;
  WParam code = static_cast<WParam>(notifyCode_);
  if (keys & MK_CONTROL)
    code |= kPictureCtrl;
  if (keys & MK_SHIFT)
    code |= kPictureShift;
  // Set before sending, so that the parent can still change it through SetDragged while it handles
  // the message.
  dragged_ = true;
  if (Window *parent = GetParent())
    parent->SendMessage(kMsgPictureNotice, code, reinterpret_cast<LParam>(acc));
}

std::optional<LResult> XPictureWindow::Respond(const Message &m) {
  switch (m.msg) {
  case WM_PAINT:
    Paint(m);
    return 0;
  // Paint fills the whole client area with or without a bitmap, so erasing first would only cause
  // flicker.
  case WM_ERASEBKGND:
    return 1;
  case WM_LBUTTONDOWN:
    last_ = PointOfLParam(m.lParam);
    dragged_ = false;
    SetCapture(*this);
    return 0;
  case WM_MOUSEMOVE:
    if (GetCapture() == this)
      MouseMoved(PointOfLParam(m.lParam), KeyFlagsOf(m.wParam));
    return 0;
  case WM_LBUTTONUP:
    if (GetCapture() == this) {
      if (!dragged_) {
        // A click: the clicked point is asked to come to the centre.
        last_ = PointOfLParam(m.lParam);
        const Rect c = GetClientRect();
        // The move runs from the clicked point to the centre: in a window 100 pixels wide, a click
        // at x = 70 gives -20 pixels, or -5120. A click exactly on the centre sends nothing.
        MouseMoved({c.Width() / 2, c.Height() / 2}, KeyFlagsOf(m.wParam));
      }
      ReleaseCapture();
    }
    return 0;
  case WM_LBUTTONDBLCLK:
    if (Window *parent = GetParent())
      parent->SendMessage(kMsgPictureNotice, static_cast<WParam>(notifyCode_ + kPictureDoubleClick),
                          0);
    // The button-up that ends the double-click then finds no capture and does not count as another
    // click.
    ReleaseCapture();
    return 0;
  case WM_KEYDOWN:
    if (m.wParam == VK_ESCAPE) {
      ReleaseCapture();
      return 0;
    }
    return Window::Respond(m);
  default:
    return Window::Respond(m);
  }
}

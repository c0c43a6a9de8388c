#pragma once
// Painting windows. A window paints only when the layer asks it to: the window receives
// WM_ERASEBKGND and then WM_PAINT, each with wParam pointing to the PaintDC of that pass (a
// device context on the window, clipped to what needs painting). A control is painted by its
// own kind first, so its WM_PAINT draws over the control's face. InvalidateRect asks for a
// pass; UpdateWindow runs pending passes at once.
//
// Drawing outside a pass (XOR marks, rubber bands, focus frames) goes through an OverlayDC: the
// window keeps what was drawn as its overlay and shows it over every pass; drawing an inverting
// shape a second time takes it away again, as inverting twice restores the screen.

#include "platform/dc.h"
#include "platform/metafile.h"
#include "platform/window.h"

#include <memory>

namespace platform {

namespace detail {
struct PaintSetup;
}

class PaintDC : public CanvasDC {
public:
  explicit PaintDC(const detail::PaintSetup &setup);
  ~PaintDC() override;

  Window &GetWindow() const { return window_; }
  // The part of the client area to paint, in client coordinates.
  const Rect &GetPaintRect() const { return paintRect_; }
  // Whether the background is to be erased (InvalidateRect's erase).
  bool Erase() const { return erase_; }

private:
  Window &window_;
  Rect paintRect_;
  bool erase_ = true;
};

// The PaintDC a WM_PAINT or WM_ERASEBKGND of the layer carries; nullptr for one the program
// sent itself.
PaintDC *PaintDCOf(const Message &m);

// Marks rect (the whole client area when nullptr) for painting; erase asks for WM_ERASEBKGND
// to erase it. False when the window does not exist.
bool InvalidateRect(Window &window, const Rect *rect = nullptr, bool erase = true);
// Moves the pixels inside scroll (the whole client area when null), clipped to clip, by (dx, dy)
// and marks what the move uncovers for painting (as with SW_INVALIDATE; SW_ERASE erases it too).
// SW_SCROLLCHILDREN moves the child windows that meet scroll along. False when the window does
// not exist.
bool ScrollWindowEx(Window &window, int dx, int dy, const Rect *scroll, const Rect *clip,
                    unsigned flags);
// Runs the pending painting of the window at once.
void UpdateWindow(Window &window);
// A top-level window just shown is on screen and painted before long work begins: waits (a
// second at most) until the window system shows it, then paints it and its children at once.
// Nothing for a hidden or minimised window.
void ShowPaintedNow(Window &window);

// A device context on a window outside painting: what it draws becomes part of the window's
// overlay. Shapes drawn with the mix modes R2_NOT, R2_XORPEN and R2_NOTXORPEN and
// InvertRect, DrawFocusRect and PatBlt(PATINVERT, DSTINVERT) toggle: drawn again with the same
// state they leave the overlay. Other drawing stays until the window is next invalidated.
// The window shows the change when the context is destroyed.
class OverlayDC : public MetafileDC {
public:
  explicit OverlayDC(Window &window);
  ~OverlayDC() override;

protected:
  void Recorded(const Metafile &call) override;

private:
  Window &window_;
};

// Removes the window's whole overlay.
void ClearOverlay(Window &window);
// The number of shapes in the window's overlay.
std::size_t OverlaySize(Window &window);

} // namespace platform

// Painting the display bitmap zoomed and scrolled, the zoom and view-flag commands, the channel
// commands, and keeping the scroll bars and the frame size consistent with the zoomed picture.

#include "app/mdi/child_place.h"
#include "imagewin/frame/bitmap_frame.h"
#include "imagewin/view/bitmap_view.h"
#include "imagewin/zoom/view_zoom.h"
#include "platform/command_enabler.h"
#include "platform/controls/range_controls.h"
#include "platform/mdi_client.h"
#include "platform/paint.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

// Draws the view's display bitmap either stretched over the whole view or at a fixed zoom, where
// zoom_ counts 256ths (256 is one screen pixel per picture pixel). Zoom and flag changes end in
// AdjustScrolling, which fits the frame if asked, decides which scroll bars are needed, places
// them and hands the scroll position to ScrollTo for clamping. Painting then reads the zoom,
// flags, scroll offsets and zoomed size left by those steps, and stores the scale that mouse
// mapping uses. A size message takes the same layout path, after first deciding whether the size
// came from the user and so ends a fitting mode.
constexpr int kBarThickness = 16;
constexpr Colour kBackground = 0x404040; // the dark grey stock brush

// Never re-entered through the resize messages the fitting itself causes.
bool g_adjusting = false;

// The result only points into the pixels of dib, so dib must stay alive and unchanged while the
// result is in use.
platform::Dib PlatformDib(const ::Dib &dib) {
  platform::Dib d;
  d.width = dib.width;
  d.height = dib.height; // positive: rows stored bottom-up
  d.bitCount = dib.bitCount;
  d.bits = std::span<const std::uint8_t>(dib.bits.data(), dib.bits.size());
  return d;
}

// Empty or inverted rectangles are dropped here, so callers can pass computed strips without
// testing them first.
void Fill(DeviceContext &dc, const Rect &r) {
  if (r.right > r.left && r.bottom > r.top)
    dc.FillRect(r, Brush{BS_SOLID, kBackground});
}

// Zoomed coordinates are worked out in 64 bits; cutting them to plus or minus 2^30 keeps the
// narrowing to int from wrapping round.
int ClampInt(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, -(int64_t{1} << 30), int64_t{1} << 30));
}

} // namespace

// The client area less the bars that are shown. The answer changes as soon as a bar is shown or
// hidden, so take it again after that. A client area thinner than a bar gives an empty rectangle,
// not an inverted one.
Rect BitmapView::ViewRect() const {
  Rect r = GetClientRect();
  if (vBar_ && vBar_->IsVisibleItself())
    r.right = std::max(r.left, r.right - kBarThickness);
  if (hBar_ && hBar_->IsVisibleItself())
    r.bottom = std::max(r.top, r.bottom - kBarThickness);
  return r;
}

// Returning 1 tells the system that the background is done. EvPaint fills whatever the picture
// leaves free, so erasing first would only cause flicker.
LResult BitmapView::EvEraseBackground(const Message &) { return 1; }

LResult BitmapView::EvPaint(const Message &m) {
  PaintDC *dc = PaintDCOf(m);
  if (!dc)
    return 0;
  UpdateDisplay();
  const Rect view = ViewRect();
  if (!display_) {
    Fill(*dc, view);
    return 0;
  }
  const ::Dib &dib = *display_;
  const platform::Dib pd = PlatformDib(dib);
  dc->SetStretchBltMode(HALFTONE);
  if (viewFlags_ & kViewZoomToWindow) {
    // In this mode the whole picture is drawn for any damage, and the two directions are scaled
    // independently, so proportions follow the view.
    dc->StretchDIBits(view, {0, 0, dib.width, dib.height}, pd);
    scaleX_ = dib.width > 0 ? double(view.Width()) / dib.width : 1.0;
    scaleY_ = dib.height > 0 ? double(view.Height()) / dib.height : 1.0;
  } else {
    const Rect damaged = dc->GetPaintRect();
    const int64_t z = zoom_;
    // The damaged part in source pixels (rows counted from the picture's top), widened so that
    // partly covered pixels are drawn whole.
    const int64_t l = std::max<int64_t>(damaged.left, view.left) + scrollX_;
    const int64_t t = std::max<int64_t>(damaged.top, view.top) + scrollY_;
    const int64_t r = std::min<int64_t>(damaged.right, view.right) + scrollX_;
    const int64_t b = std::min<int64_t>(damaged.bottom, view.bottom) + scrollY_;
    const int64_t sx0 = std::clamp<int64_t>(l * 256 / z, 0, dib.width);
    const int64_t sy0 = std::clamp<int64_t>(t * 256 / z, 0, dib.height);
    const int64_t sx1 = std::clamp<int64_t>((r * 256 + z - 1) / z, 0, dib.width);
    const int64_t sy1 = std::clamp<int64_t>((b * 256 + z - 1) / z, 0, dib.height);
    if (sx1 > sx0 && sy1 > sy0) {
      const Rect dst{ClampInt(((sx0 * z) >> 8) - scrollX_), ClampInt(((sy0 * z) >> 8) - scrollY_),
                     ClampInt(((sx1 * z + 255) >> 8) - scrollX_),
                     ClampInt(((sy1 * z + 255) >> 8) - scrollY_)};
      dc->StretchDIBits(dst,
                        {static_cast<int>(sx0), static_cast<int>(sy0), static_cast<int>(sx1),
                         static_cast<int>(sy1)},
                        pd);
    }
    scaleX_ = scaleY_ = z / 256.0;
    // The background right of and below the picture.
    const int right = ClampInt(displayW_ - scrollX_);
    const int bottom = ClampInt(displayH_ - scrollY_);
    // The right strip takes the full height and the lower one stops at the picture's right edge,
    // so they don't overlap. With a 400 by 300 view and a picture ending at 300, 200, the strips
    // are 300..400 by 0..300 and 0..300 by 200..300.
    Fill(*dc, {std::max(right, view.left), view.top, view.right, view.bottom});
    Fill(*dc, {view.left, std::max(bottom, view.top), std::min(right, view.right), view.bottom});
  }
  DrawMarks(*dc);
  // Until this is cleared, EvSize does not take a size change as the user's and leaves the fitting
  // flags alone.
  viewFlags_ &= ~kViewRedrawPending;
  return 0;
}

// Maps a rectangle of the picture to the view pixels it can affect, with the same scaling as
// EvPaint; the two must change together. An empty rectangle means there is no picture or the part
// is scrolled out of view.
Rect BitmapView::DisplayPartOnScreen(const RenderRect &r) const {
  if (!display_ || display_->width <= 0 || display_->height <= 0)
    return {};
  const Rect view = ViewRect();
  // Rows from the picture's top, as the paint counts them.
  const int64_t top = int64_t{display_->height} - r.y - r.height;
  const int64_t bottom = int64_t{display_->height} - r.y;
  int64_t left, right, upper, lower;
  double scale;
  if (viewFlags_ & kViewZoomToWindow) {
    const double sx = double(view.Width()) / display_->width;
    const double sy = double(view.Height()) / display_->height;
    left = view.left + int64_t(std::floor(r.x * sx));
    right = view.left + int64_t(std::ceil((int64_t{r.x} + r.width) * sx));
    upper = view.top + int64_t(std::floor(top * sy));
    lower = view.top + int64_t(std::ceil(bottom * sy));
    scale = std::max(sx, sy);
  } else {
    const int64_t z = zoom_;
    left = ((r.x * z) >> 8) - scrollX_;
    right = (((int64_t{r.x} + r.width) * z + 255) >> 8) - scrollX_;
    upper = ((top * z) >> 8) - scrollY_;
    lower = ((bottom * z + 255) >> 8) - scrollY_;
    scale = z / 256.0;
  }
  // The smoothed stretch blends each screen pixel with the picture's pixels next to it.
  const int64_t margin = 1 + int64_t(std::ceil(scale));
  const Rect shown{ClampInt(std::max<int64_t>(left - margin, view.left)),
                   ClampInt(std::max<int64_t>(upper - margin, view.top)),
                   ClampInt(std::min<int64_t>(right + margin, view.right)),
                   ClampInt(std::min<int64_t>(lower + margin, view.bottom))};
  if (shown.right <= shown.left || shown.bottom <= shown.top)
    return {};
  return shown;
}

// Must run whenever display_ or zoom_ changes, since displayW_ and displayH_ hold the zoomed size
// that scrolling, frame fitting and painting rely on.
void BitmapView::ShowDib() {
  if (!display_)
    return;
  const viewzoom::Extent e =
      viewzoom::CaptureDisplaySize(zoom_, {display_->width, display_->height});
  displayW_ = e.width;
  displayH_ = e.height;
  if (Exists())
    InvalidateRect(*this, nullptr, false);
  UpdateLayout();
}

void BitmapView::UpdateLayout() { AdjustScrolling(1); }

LResult BitmapView::EvSize(const Message &m) {
  // Sizes caused by AdjustScrolling are ignored; otherwise fitting the frame would count as a user
  // resize and switch the fitting off.
  if (m.wParam == SIZE_MINIMIZED || g_adjusting)
    return 0;
  if (!(viewFlags_ & kViewRedrawPending)) {
    // A size the user gives ends the fitting of the window to the picture.
    if (!(viewFlags_ & kViewZoomToWindow))
      viewFlags_ &= ~kViewFitWindow;
    // Resizing an unmaximized frame leaves the stretched mode if kViewSized is set, and
    // kViewSizedFit decides whether window fitting comes back. This has to follow the test above,
    // which would otherwise clear the restored kViewFitWindow at once.
    if ((viewFlags_ & kViewZoomToWindow) && (viewFlags_ & kViewSized) && frame_ &&
        !frame_->IsMaximized()) {
      if (viewFlags_ & kViewSizedFit)
        viewFlags_ |= kViewFitWindow;
      viewFlags_ &= ~(kViewZoomToWindow | kViewSized | kViewSizedFit);
    }
  }
  UpdateLayout();
  InvalidateRect(*this, nullptr, false);
  return 0;
}

// --- zoom -------------------------------------------------------------------------------------

bool BitmapView::ZoomStep(int step) { return viewzoom::ZoomStep(zoom_, step); }

// When the step reports no change, nothing is laid out again and autoZoom_ keeps its value.
void BitmapView::Zoom(int step) {
  if (ZoomStep(step))
    ApplyZoom(zoom_);
}

double BitmapView::FitFactor(bool useDib) {
  // Fitting the window to the picture lets the frame grow to the whole client area.
  Rect area = ViewRect();
  if ((viewFlags_ & kViewFitWindow) && frame_ && frame_->GetParent()) {
    const Rect client = frame_->GetParent()->GetClientRect();
    const Rect outer = frame_->GetWindowRect();
    const Rect inner = GetClientRect();
    // The frame's borders are the difference between outer and inner size. A 1000 by 700 parent
    // with a 420 by 350 frame around a 400 by 300 client leaves 980 by 650 for the picture.
    area = {0, 0, client.Width() - (outer.Width() - inner.Width()),
            client.Height() - (outer.Height() - inner.Height())};
  }
  viewzoom::Extent image;
  if (useDib && display_) {
    image = {display_->width, display_->height};
  } else {
    const regions::ImageExtent e = ImageSize();
    image = {e.width, e.height};
    // An active range replaces the full image size with the counts of its first two dimensions.
    if (const ArryRange *r = SubFieldRange())
      image = {r[0].count, r[1].count};
  }
  return viewzoom::FitFactor(image, {area.Width(), area.Height()});
}

// A scale that is zero, negative or not a number asks for the fitting scale. If that isn't
// positive either, the zoom stays as it was.
void BitmapView::SetZoom(double scale) {
  if (!(scale > 0))
    scale = FitFactor(display_ != nullptr);
  if (!(scale > 0))
    return;
  const uint16_t z = viewzoom::FitZoom(zoom_, scale);
  if (z != zoom_)
    ApplyZoom(z);
  // Has to come after ApplyZoom, which clears autoZoom_ under the same condition.
  if (!HasActiveSubField())
    autoZoom_ = true;
}

void BitmapView::ApplyZoom(uint16_t zoom) {
  zoom_ = zoom;
  viewFlags_ = viewzoom::ViewFlagsAfterZoom(viewFlags_, zoom_, false);
  // The mouse maps points with the new scale before the next paint.
  scaleX_ = scaleY_ = zoom_ / 256.0;
  if (display_)
    ShowDib();
  if (!HasActiveSubField())
    autoZoom_ = false;
  UpdateTitle();
  if (Exists())
    InvalidateRect(*this, nullptr, false);
}

// Stretching the picture and fitting the window exclude each other when one is switched on. With
// kViewFitWindow set, toggling kViewZoomToWindow sets it and clears kViewFitWindow; toggling it
// again leaves both clear. Without toggle, the two flags become exactly what mask says, so a mask
// of 0 clears both.
void BitmapView::SetViewFlags(uint16_t mask, bool toggle) {
  const uint16_t low = kViewZoomToWindow | kViewFitWindow;
  if (toggle) {
    const uint16_t setting = static_cast<uint16_t>(mask & ~viewFlags_ & low);
    viewFlags_ ^= mask;
    if (setting)
      viewFlags_ &= static_cast<uint16_t>(~(low & ~setting));
  } else {
    viewFlags_ = static_cast<uint16_t>((viewFlags_ | mask) & ~(low & ~mask));
  }
  // An explicit choice drops this mark, so the next resize in EvSize does not undo a stretch the
  // user has just chosen.
  viewFlags_ &= ~kViewSized;
}

void BitmapView::CmZoomToWindow() {
  SetViewFlags(kViewZoomToWindow, true);
  UpdateLayout();
  UpdateTitle();
  InvalidateRect(*this, nullptr, false);
  MarkModified();
}

void BitmapView::CmFitWindowToImage() {
  // The flags must change before UpdateLayout, which reads them to decide on frame fitting and
  // scroll bars.
  SetViewFlags(kViewFitWindow, true);
  UpdateLayout();
  UpdateTitle();
  InvalidateRect(*this, nullptr, false);
  MarkModified();
}

void BitmapView::CeZoomToWindow(CommandEnabler &e) {
  e.SetCheck((viewFlags_ & kViewZoomToWindow) ? BST_CHECKED : BST_UNCHECKED);
}

void BitmapView::CeFitWindowToImage(CommandEnabler &e) {
  e.SetCheck((viewFlags_ & kViewFitWindow) ? BST_CHECKED : BST_UNCHECKED);
}

// The channels occupy the bits 0x04, 0x08 and 0x10, in command order from kCmChannelRed; the id
// after it gives 0x08. The command ids must stay consecutive for the shift to hit the right bit.
void BitmapView::CmChannels(int id) {
  uint16_t &o = settings_.options;
  if (id == kCmChannelsAll)
    o |= 0x1C;
  else
    o = static_cast<uint16_t>((o & ~0x1C) | (0x04 << (id - kCmChannelRed)));
  RequestRedraw(true);
  MarkModified();
}

void BitmapView::CeChannels(CommandEnabler &e) {
  const uint16_t shown = settings_.options & 0x1C;
  const int id = e.GetId();
  // With all three bits set only the "all" command is checked, not the single channels as well.
  const bool on = id == kCmChannelsAll
                      ? shown == 0x1C
                      : shown != 0x1C && (shown & (0x04 << (id - kCmChannelRed))) != 0;
  e.SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
}

// --- scrolling --------------------------------------------------------------------------------

void BitmapView::ScrollTo(int64_t x, int64_t y) {
  const Rect view = ViewRect();
  const bool zoomed = viewFlags_ & kViewZoomToWindow;
  const int64_t maxX = zoomed ? 0 : std::max<int64_t>(displayW_ - view.Width(), 0);
  const int64_t maxY = zoomed ? 0 : std::max<int64_t>(displayH_ - view.Height(), 0);
  const int nx = static_cast<int>(std::clamp<int64_t>(x, 0, std::min<int64_t>(maxX, INT32_MAX)));
  const int ny = static_cast<int>(std::clamp<int64_t>(y, 0, std::min<int64_t>(maxY, INT32_MAX)));
  // The bars are set even if the position turns out unchanged, so a thumb dragged past the limit
  // returns to the clamped place.
  if (hBar_)
    hBar_->SetPosition(nx);
  if (vBar_)
    vBar_->SetPosition(ny);
  if (nx == scrollX_ && ny == scrollY_)
    return;
  scrollX_ = nx;
  scrollY_ = ny;
  // The drag outline belongs to the old place of the picture.
  if (mouse_.outlineShown)
    ToggleDragOutline();
  if (Exists())
    InvalidateRect(*this, nullptr, false);
}

void BitmapView::ScrollCommand(int id) {
  const Rect view = ViewRect();
  // Far beyond any int-sized picture; ScrollTo cuts it down to the last valid position.
  const int64_t big = int64_t{1} << 40;
  int64_t x = scrollX_, y = scrollY_;
  // The cases rely on the order of the command ids: single lines, ten lines, pages, then the ends.
  // An id outside the sixteen leaves the position as it is.
  switch (id - kCmScrollFirst) {
  case 0:
    y -= lineY_;
    break;
  case 1:
    y += lineY_;
    break;
  case 2:
    x -= lineX_;
    break;
  case 3:
    x += lineX_;
    break;
  case 4:
    y -= 10 * lineY_;
    break;
  case 5:
    y += 10 * lineY_;
    break;
  case 6:
    x -= 10 * lineX_;
    break;
  case 7:
    x += 10 * lineX_;
    break;
  case 8:
    x -= view.Width();
    break;
  case 9:
    x += view.Width();
    break;
  case 10:
    y -= view.Height();
    break;
  case 11:
    y += view.Height();
    break;
  case 12:
    x = 0;
    break;
  case 13:
    x = big;
    break;
  case 14:
    y = 0;
    break;
  case 15:
    y = big;
    break;
  }
  ScrollTo(x, y);
}

LResult BitmapView::EvScroll(const Message &m) {
  const bool horizontal = m.msg == WM_HSCROLL;
  const Rect view = ViewRect();
  const int code = LowWord(m.wParam);
  const int line = horizontal ? lineX_ : lineY_;
  const int page = horizontal ? view.Width() : view.Height();
  int64_t p = horizontal ? scrollX_ : scrollY_;
  // The system gives the left and right codes the same values as up and down, so one switch serves
  // both bars. Other codes, such as the end of scrolling, change nothing.
  switch (code) {
  case SB_LINEUP:
    p -= line;
    break;
  case SB_LINEDOWN:
    p += line;
    break;
  case SB_PAGEUP:
    p -= page;
    break;
  case SB_PAGEDOWN:
    p += page;
    break;
  case SB_THUMBTRACK:
  case SB_THUMBPOSITION:
    p = HighWord(m.wParam);
    break;
  case SB_TOP:
    p = 0;
    break;
  case SB_BOTTOM:
    p = int64_t{1} << 40;
    break;
  default:
    return 0;
  }
  if (horizontal)
    ScrollTo(p, scrollY_);
  else
    ScrollTo(scrollX_, p);
  return 0;
}

// Sizes the frame so its client area holds the zoomed picture, limited to the parent's client
// area. Maximized and minimized frames keep their size.
void BitmapView::FitFrameToDisplay(int) {
  if (!frame_ || !frame_->Exists() || frame_->IsMaximized() || frame_->IsMinimized())
    return;
  const Rect outer = frame_->GetWindowRect();
  const Rect inner = GetClientRect();
  const int dx = outer.Width() - inner.Width();
  const int dy = outer.Height() - inner.Height();
  int64_t w = displayW_ + dx;
  int64_t h = displayH_ + dy;
  if (Window *area = frame_->GetParent()) {
    const Rect a = area->GetClientRect();
    // A picture larger than the client area gets the scroll bars inside the frame.
    if (w > a.Width()) {
      // A 1200 by 500 picture with borders of 20 and 50 in a 1000 by 800 area wants 1220 by 550;
      // it gets 1000 by 566, the extra 16 making room for the horizontal bar.
      w = a.Width();
      h += kBarThickness;
    }
    if (h > a.Height()) {
      h = a.Height();
      w = std::min<int64_t>(w + kBarThickness, a.Width());
    }
  }
  if (w != outer.Width() || h != outer.Height())
    SizeInsideClient(*frame_, static_cast<int>(w), static_cast<int>(h));
}

// Does nothing without a picture or a window, or while a layout is already running. The guard is
// shared by all views, so each way out after it is set must clear it.
void BitmapView::AdjustScrolling(int retries) {
  if (g_adjusting || !display_ || !Exists())
    return;
  g_adjusting = true;
  const int64_t keepX = scrollX_, keepY = scrollY_;
  if (viewFlags_ & kViewFitWindow)
    FitFrameToDisplay(retries);
  const Rect client = GetClientRect();
  bool needH = false, needV = false;
  if (!(viewFlags_ & kViewZoomToWindow)) {
    // Each bar takes room from the other direction: measure twice.
    for (int pass = 0; pass < 2; ++pass) {
      // With a 400 by 300 client and a 400 by 350 picture, the first pass finds only the vertical
      // bar necessary. The second has 384 columns left and so adds the horizontal one.
      const int w = client.Width() - (needV ? kBarThickness : 0);
      const int h = client.Height() - (needH ? kBarThickness : 0);
      needH = displayW_ > w;
      needV = displayH_ > h;
    }
  }
  if (hBar_ && vBar_) {
    hBar_->MoveWindow({0, client.bottom - kBarThickness, client.right - (needV ? kBarThickness : 0),
                       client.bottom});
    vBar_->MoveWindow({client.right - kBarThickness, 0, client.right,
                       client.bottom - (needH ? kBarThickness : 0)});
    hBar_->Show(needH ? SW_SHOW : SW_HIDE);
    vBar_->Show(needV ? SW_SHOW : SW_HIDE);
    // Must be read after the bars are shown or hidden, because ViewRect subtracts only visible
    // ones.
    const Rect view = ViewRect();
    // As on the window system: the range is the whole picture, the page what the view shows.
    hBar_->SetRange(0, static_cast<int>(std::clamp<int64_t>(displayW_ - 1, 0, INT32_MAX)));
    vBar_->SetRange(0, static_cast<int>(std::clamp<int64_t>(displayH_ - 1, 0, INT32_MAX)));
    // With a 1000 wide picture and a 400 wide view, the range 0..999 and page 400 let the thumb
    // reach 600, the same limit ScrollTo computes.
    hBar_->SetPageSize(view.Width());
    vBar_->SetPageSize(view.Height());
  }
  lineX_ = lineY_ = viewzoom::ScrollLineSize(zoom_, (viewFlags_ & kViewFitWindow) != 0);
  g_adjusting = false;
  if (viewFlags_ & kViewZoomToWindow)
    ScrollTo(0, 0);
  else
    ScrollTo(keepX, keepY);
  InvalidateRect(*this, nullptr, false);
}

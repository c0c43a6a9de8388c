// Resizing of HDialog: anchoring, layout constraints, the minimum size and Ctrl+wheel zoom.

#include "platform/application.h"
#include "platform/keyboard.h"
#include "platform/mdi_frame.h"
#include "platform/paint.h"
#include "ui/dialog/hdialog.h"

#include <cstdlib>

using namespace platform;

namespace {
// Only the end marker: it moves no control, but gives a non-null table, which is what switches
// resizing on.
const AnchorEntry kEmptyAnchorTable[] = {{0, 0}};
}

// The reference size is the client area's: it changes exactly as the window's does, and it
// stays put when the platform learns the frame's size only once the window is shown.
void HDialog::SetAnchorTable(const AnchorEntry *table) {
  const Rect r = GetClientRect();
  refWidth_ = r.Width();
  refHeight_ = r.Height();
  if (!Exists() && HasTemplate() && (refWidth_ <= 0 || refHeight_ <= 0)) {
    // The size the window will be created with.
    const Size s = DialogUnitsToPixels(GetTemplate().dlu, MeasureDialogFont(GetTemplate().font));
    refWidth_ = s.cx;
    refHeight_ = s.cy;
  }
  // Only the pointer is kept, so the table must live as long as the dialog uses it.
  anchorTable_ = table;
}

void HDialog::EnableResizing() {
  if (!anchorTable_)
    SetAnchorTable(kEmptyAnchorTable);
}

// Works in steps from the last size seen: with a reference width of 300, a call with 320 moves or
// widens by 20 and makes 320 the new reference. Needs a table to be set.
void HDialog::AnchorControls(int width, int height) {
  const int dw = width - refWidth_;
  const int dh = height - refHeight_;
  refWidth_ = width;
  refHeight_ = height;
  if (dw != 0 || dh != 0) {
    for (const AnchorEntry *e = anchorTable_; e->controlId != 0; ++e) {
      // A row without flags moves nothing; as the first row it carries the minimum size that
      // FirstLayout reads.
      if (e->flags == 0)
        continue;
      Window *c = GetChild(e->controlId);
      if (!c || !c->Exists())
        continue;
      const Rect wr = c->GetWindowRect();
      const Point tl = ScreenToClient({wr.left, wr.top});
      int x = tl.x, y = tl.y, cx = wr.Width(), cy = wr.Height();
      if (e->flags & kAnchorMoveRight)
        x += dw;
      if (e->flags & kAnchorMoveDown)
        y += dh;
      if (e->flags & kAnchorWiden)
        cx += dw;
      if (e->flags & kAnchorHeighten)
        cy += dh;
      unsigned flags = SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE;
      if (!(e->flags & (kAnchorMoveRight | kAnchorMoveDown)))
        flags |= SWP_NOMOVE;
      if (!(e->flags & (kAnchorWiden | kAnchorHeighten)))
        flags |= SWP_NOSIZE;
      c->SetWindowPos(HWND_TOP, x, y, cx, cy, flags);
    }
  }
  // The controls were moved with SWP_NOREDRAW, so the whole client area has to be repainted
  // afterwards.
  InvalidateRect(*this, nullptr, true);
}

LResult HDialog::OnWindowPosChanged(const Message &m) {
  const auto *pos = reinterpret_cast<const WindowPos *>(m.lParam);
  // A pure move carries SWP_NOSIZE and leaves the controls alone. Anchoring comes before the
  // default processing, which in Win32 is what sends WM_SIZE.
  if (anchorTable_ && pos && !(pos->flags & SWP_NOSIZE)) {
    const Rect client = GetClientRect();
    AnchorControls(client.Width(), client.Height());
  }
  return DefaultProcessing(m);
}

LResult HDialog::OnSize(const Message &m) {
  const auto w = static_cast<std::int16_t>(LowWord(static_cast<std::uintptr_t>(m.lParam)));
  const auto h = static_cast<std::int16_t>(HighWord(static_cast<std::uintptr_t>(m.lParam)));
  // A minimized window reports size 0; the first layout waits for a real size, because it may take
  // the minimum size from the window.
  if (w > 0 && h > 0)
    FirstLayout();
  if (layoutDone_)
    LayoutChildren();
  return DefaultProcessing(m);
}

LResult HDialog::OnGetMinMaxInfo(const Message &m) {
  // Default processing goes first so that it cannot overwrite the minimum set below.
  const LResult r = DefaultProcessing(m);
  if (layoutDone_)
    if (auto *info = reinterpret_cast<MinMaxInfo *>(m.lParam))
      info->minTrackSize = {minTrackWidth_, minTrackHeight_};
  return r;
}

void HDialog::FirstLayout() {
  if (layoutDone_)
    return;
  // A first row without flags packs the minimum size into its id, width in the high word and
  // height in the low word: 0x012C00C8 means 300 by 200. Otherwise the present window size becomes
  // the minimum.
  if (anchorTable_ && anchorTable_->controlId != 0 && anchorTable_->flags == 0) {
    const auto word = static_cast<std::uint32_t>(anchorTable_->controlId);
    minTrackHeight_ = static_cast<int>(word & 0xFFFFu);
    minTrackWidth_ = static_cast<std::int16_t>(word >> 16);
  } else {
    const Rect r = GetWindowRect();
    if (r.Width() > 0 && r.Height() > 0) {
      minTrackWidth_ = r.Width();
      minTrackHeight_ = r.Height();
    }
  }
  // SetupLayout comes before LayoutChildren so that layouts it registers are applied at once. The
  // flag at the top makes all this happen once.
  SetupLayout();
  layoutDone_ = true;
  LayoutChildren();
  if (Exists()) {
    InvalidateRect(*this, nullptr, true);
    UpdateTrackLimits();
  }
}

// Records where the child is now and how large the client area is now; modes 1 and 2 are later
// computed from this snapshot, so call it while the child is at its intended place. A second call
// for the same child replaces the first.
void HDialog::SetChildLayout(Window *child, int xMode, int yMode, int wMode, int hMode) {
  if (!child || !child->Exists() || !Exists())
    return;
  const Rect wr = child->GetWindowRect();
  const Point tl = ScreenToClient({wr.left, wr.top});
  const Rect at{tl.x, tl.y, tl.x + wr.Width(), tl.y + wr.Height()};
  const Rect client = GetClientRect();
  ChildLayout layout{
      child->GetHandle(), {xMode, yMode, wMode, hMode}, at, {client.Width(), client.Height()}};
  bool replaced = false;
  for (ChildLayout &l : layouts_)
    if (l.child == layout.child) {
      l = layout;
      replaced = true;
    }
  if (!replaced)
    layouts_.push_back(layout);
  // Without an anchor table WheelResize does nothing, so a dialog that only uses child layouts
  // gets the empty one.
  if (!anchorTable_)
    EnableResizing();
}

void HDialog::SetControlLayout(int controlId, int xMode, int yMode, int wMode, int hMode) {
  if (Window *c = GetControl(controlId))
    SetChildLayout(c, xMode, yMode, wMode, hMode);
}

// Modes 1 and 2 start from the recorded snapshot and not from the last result, so rounding does
// not add up over many resizes.
void HDialog::LayoutChildren() {
  if (!Exists() || layouts_.empty())
    return;
  const Rect client = GetClientRect();
  const int W = client.Width(), H = client.Height();
  for (const ChildLayout &l : layouts_) {
    Window *c = FromHandle(l.child);
    if (!c || !c->Exists())
      continue;
    const Rect wr = c->GetWindowRect();
    const Point tl = ScreenToClient({wr.left, wr.top});
    // At least 1, because the percentages divide by it.
    const int w0 = l.client.cx > 0 ? l.client.cx : 1;
    const int h0 = l.client.cy > 0 ? l.client.cy : 1;
    // One axis: new low edge and size from the modes of its position and its extent.
    auto axis = [](int posMode, int sizeMode, int lo, int hi, int curLo, int curSize, int old,
                   int now) {
      // Position mode 1 keeps the distance to the far edge: old 200, hi 180, size 50, now 260
      // gives 260 - 20 - 50 = 190. Mode 2 keeps a whole percentage: lo 50 of 200 is 25, so 75 of
      // 300. Mode 0 leaves the current place.
      int newLo = curLo;
      const int size = hi - lo;
      if (posMode == 1)
        newLo = now - (old - hi) - size;
      else if (posMode == 2)
        newLo = (lo * 100 / old) * now / 100;
      // Size mode 1 lets the high edge follow the far side: with newLo 50 and the same numbers,
      // 260 - 20 - 50 = 190. Mode 2 puts the high edge at its percentage. Otherwise the size
      // stays: the current one at position mode 0, else the recorded one.
      int newSize = posMode == 0 ? curSize : size;
      if (sizeMode == 1)
        newSize = now - (old - hi) - newLo;
      else if (sizeMode == 2)
        newSize = (hi * 100 / old) * now / 100 - newLo;
      return std::pair{newLo, newSize};
    };
    const auto [x, cx] = axis(l.mode[0], l.mode[2], l.at.left, l.at.right, tl.x, wr.Width(), w0, W);
    const auto [y, cy] =
        axis(l.mode[1], l.mode[3], l.at.top, l.at.bottom, tl.y, wr.Height(), h0, H);
    if (x != tl.x || y != tl.y || cx != wr.Width() || cy != wr.Height())
      c->SetWindowPos(HWND_TOP, x, y, std::max(cx, 0), std::max(cy, 0),
                      SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

LResult HDialog::OnMouseWheel(WParam wParam, LParam lParam) {
  // The halves are signed: screen coordinates are negative left of or above the primary monitor,
  // and so is the wheel delta in one direction.
  const Point point{static_cast<std::int16_t>(LowWord(static_cast<std::uintptr_t>(lParam))),
                    static_cast<std::int16_t>(HighWord(static_cast<std::uintptr_t>(lParam)))};
  WheelResize(LowWord(wParam), static_cast<std::int16_t>(HighWord(wParam)), point);
  return 0;
}

void HDialog::WheelResize(unsigned keys, int delta, Point point) {
  if (!anchorTable_ || IsKeyDown(VK_MENU) || !(keys & MK_CONTROL))
    return;
  if (Window *parent = GetParent(); parent && dynamic_cast<MdiFrame *>(parent)) {
    // Inside an MDI frame the frame gets the wheel message and the dialog keeps its size.
    parent->PostMessage(WM_MOUSEWHEEL, MakeWParam(keys, static_cast<unsigned>(delta)),
                        MakeLParam(point.x, point.y));
    return;
  }
  // Before the size changes, so that a minimum taken from the window is its starting size and not
  // the zoomed one.
  FirstLayout();
  const Rect r = GetWindowRect();
  const int h = r.Height(), w = r.Width();
  if (h == 0)
    return;
  int d = delta;
  // One event changes the height by a tenth at most, and the width in proportion: at 400 by 500, a
  // delta of 120 is cut to 50 and gives 440 by 550.
  const int limit = h / 10;
  if (std::abs(delta) >= limit)
    d = delta < 0 ? -limit : limit;
  SetWindowPos(HWND_TOP, 0, 0, w + w * d / h, h + d, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

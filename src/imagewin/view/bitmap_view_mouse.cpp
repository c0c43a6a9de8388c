// The mouse in the image view: modes, marking and moving areas by their edges, the coordinates
// and pixel values in the status bar and the tooltip, and the events reported to scripts.

#include "app/shell/shell_ids.h"
#include "image/pixels/drgb16.h"
#include "imagewin/frame/bitmap_frame.h"
#include "imagewin/view/bitmap_view.h"
#include "platform/clipboard.h"
#include "platform/command_enabler.h"
#include "platform/controls/range_controls.h"
#include "platform/cursor.h"
#include "platform/mouse.h"
#include "platform/paint.h"
#include "ui/dialog/client_request.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace platform;

namespace {

constexpr uint32_t kMsgStatusPane = WM_USER + 100;
constexpr int kStatusPaneCoordinates = 4;
constexpr int kEdgeSlack = 3;

// Hit edges.
enum : unsigned { EdgeLeft = 1, EdgeRight = 2, EdgeTop = 4, EdgeBottom = 8 };

std::string &PixelInfoBuffer() {
  static std::string text;
  return text;
}

int &PixelInfoSetting() {
  static int value = 1;
  return value;
}

std::string Format(const char *format, auto... args) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

const char *ModePrompt(int mode) {
  switch (mode) {
  case 16:
  case 17:
  case 18:
  case 27:
  case 28:
    return "Einen Peak oder einen Bereich um einen Peak markieren";
  case 32:
    return "Einen Bereich markieren, um darin den Untergrund zu entfernen, Pinsel mit Strg "
           "aktivieren";
  case 33:
    return "Den Untergrund mit einem Pinsel entfernen";
  case kMousePixelInfoCopy:
    return "Klicken, um Pixel-Info zu kopieren";
  case 100:
  case 101:
    return "Eine Blooming-Quelle markieren";
  case kMouseScriptArea:
    return "Einen Bereich markieren";
  case kMouseRegionList:
    return "Bereiche markieren (löschen mit Strg-Klick auf Markierung)";
  default:
    return nullptr;
  }
}

Rect Normalised(Point a, Point b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

int Diagonal(int64_t w, int64_t h) {
  return static_cast<int>(std::lround(std::sqrt(double(w) * double(w) + double(h) * double(h))));
}

// The raw channel words of an element in the sample format of the settings.
void RawWords(const unsigned char *element, int format, unsigned words[3]) {
  double v;
  std::memcpy(&v, element, 8);
  switch (format) {
  case 0: {
    const double c = std::isfinite(v) ? std::clamp(v, 0.0, 16777215.0) : 0.0;
    const auto packed = static_cast<uint32_t>(c);
    for (int i = 0; i < 3; ++i)
      words[i] = (packed >> (8 * i) & 0xFF) << 8;
    break;
  }
  case 2: {
    const double g = std::isfinite(v) ? std::clamp(v * 256.0, 0.0, 65535.0) : 0.0;
    words[0] = words[1] = words[2] = static_cast<unsigned>(g);
    break;
  }
  default: {
    const dRGB16 p = dRGB16::Load(element);
    words[0] = p.w[0];
    words[1] = p.w[1];
    words[2] = p.w[2];
  }
  }
}

} // namespace

const std::string &BitmapView::PixelInfoText() { return PixelInfoBuffer(); }
void BitmapView::SetPixelInfoOption(int value) { PixelInfoSetting() = value; }
int BitmapView::PixelInfoOption() { return PixelInfoSetting(); }

void BitmapView::SetDefaultPrompt() {
  if (frame_)
    frame_->SetStatusText(PixelInfoSetting() == 1
                              ? "X : Y (R,G,B, W)  |  Rohdaten mit Cntl  |  Shift: Pixelinfo"
                              : "X : Y (R,G,B, W)  |  Rohdaten mit Cntl  |  Shift: Pixelinfo aus");
}

void BitmapView::SetCursorId(int id) {
  mouse_.cursorId = id;
  SetCursor(LoadCursor(id));
}

LResult BitmapView::EvSetCursor(const Message &) {
  SetCursor(LoadCursor(mouse_.cursorId));
  return 1;
}

void BitmapView::SetMouseMode(int mode) {
  if (mode == kMouseNone) {
    DefineSubFieldByDialog();
    return;
  }
  if (frame_) {
    if (mode >= 0 && mode <= 2)
      frame_->SetStatusText(
          Format("Ausschnitt %d definieren (löschen mit Strg-Klick)", mode + 1).c_str());
    else if (const char *prompt = ModePrompt(mode))
      frame_->SetStatusText(prompt);
    else
      SetDefaultPrompt();
  }
  if (!mouse_.modeCursor) {
    SetCursorId(IDC_CROSS);
    mouse_.modeCursor = true;
  }
  mouse_.mode = mode;
}

bool BitmapView::EndMouseMode() {
  SetDefaultPrompt();
  const bool had = mouse_.mode != kMouseNone;
  if (had) {
    SetCursorId(IDC_ARROW);
    mouse_.modeCursor = false;
    mouse_.mode = kMouseNone;
  }
  return had;
}

void BitmapView::CmEscape() {
  if (mouse_.outlineShown)
    ToggleDragOutline();
  if (mouse_.dragging) {
    mouse_.dragging = false;
    if (GetCapture() == this)
      ReleaseCapture();
    EndMouseMode();
    return;
  }
  if (!EndMouseMode() && ZoomStep(0))
    ApplyZoom(zoom_);
}

void BitmapView::CmPixelInfoShift() { PixelInfoSetting() = PixelInfoSetting() == 1 ? 0 : 1; }

void BitmapView::CePixelInfoShift(CommandEnabler &e) {
  e.SetCheck(PixelInfoSetting() == 1 ? BST_CHECKED : BST_UNCHECKED);
}

// --- coordinates ------------------------------------------------------------------------------

Point BitmapView::ImagePoint(Point p) const {
  const Arry *image = CurrentImageConst();
  if (!image)
    return {0, 0};
  int64_t w = image->DimSize(0), h = image->DimSize(1);
  if (display_) {
    w = display_->width;
    h = display_->height;
  }
  const double sx = scaleX_ > 0 ? scaleX_ : 1.0;
  const double sy = scaleY_ > 0 ? scaleY_ : 1.0;
  const bool zoomed = viewFlags_ & kViewZoomToWindow;
  const double fx = (p.x + (zoomed ? 0 : scrollX_)) / sx;
  const double fy = (p.y + (zoomed ? 0 : scrollY_)) / sy;
  const int64_t x = std::clamp<int64_t>(static_cast<int64_t>(std::floor(fx)), 0, w - 1);
  const int64_t top = std::clamp<int64_t>(static_cast<int64_t>(std::floor(fy)), 0, h - 1);
  return {static_cast<int>(x), static_cast<int>(h - 1 - top)};
}

SubField BitmapView::MarkedArea(Point a, Point b) {
  // The right and bottom screen edges are exclusive: a drag across n screen pixels at 1:1
  // marks n image pixels.
  const Point p = ImagePoint({std::min(a.x, b.x), std::max(std::max(a.y, b.y) - 1, 0)});
  const Point q = ImagePoint({std::max(std::max(a.x, b.x) - 1, 0), std::min(a.y, b.y)});
  SubField s;
  s.Reset();
  int32_t ox = 0, oy = 0;
  if (const ArryRange *r = SubFieldRange()) {
    ox = r[0].start;
    oy = r[1].start;
  }
  s.axis[0].start = std::min(p.x, q.x) + ox;
  s.axis[0].count = static_cast<uint32_t>(std::abs(q.x - p.x) + 1);
  s.axis[1].start = std::min(p.y, q.y) + oy;
  s.axis[1].count = static_cast<uint32_t>(std::abs(q.y - p.y) + 1);
  return s;
}

void BitmapView::ShowCoordinates(Point p, unsigned keys) {
  const Arry *image = CurrentImage();
  if (!image)
    return;
  const Point ip = ImagePoint(p);
  int ox = 0, oy = 0;
  const ArryRange *r = SubFieldRange();
  if (r) {
    ox = r[0].start;
    oy = r[1].start;
  }
  const bool ctrl = keys & MK_CONTROL;
  std::string text =
      r && ctrl ? Format("%d : %d", ip.x + ox, ip.y + oy) : Format("%d : %d", ip.x, ip.y);
  if (keys & MK_LBUTTON) {
    const SubField a = MarkedArea(mouse_.start, mouse_.current);
    const int64_t w = a.axis[0].count, h = a.axis[1].count;
    text += Format(" [%d x %d, / %d]", int(w), int(h), Diagonal(w, h));
    if (mouse_.mode == kMouseNone && frame_)
      frame_->SetStatusText("Bearbeitungs- und Ansichtsbereich markieren (Cntl: Ausschnitt 2, "
                            "Shift: Ausschnitt 3)");
  } else if (displayState_ == 0 && display_ && ip.y < display_->height && ip.x < display_->width) {
    if (ctrl) {
      unsigned w[3];
      Arr2DIter it;
      it.Init(image);
      RawWords(reinterpret_cast<const unsigned char *>(it.Seek(ip.x + ox, ip.y + oy)),
               settingsInUse_->decodeMode & DsModeMask, w);
      text += w[0] == w[1] && w[1] == w[2] ? Format(" (0x%x)", w[0])
                                           : Format(" (0x%x,%x,%x)", w[0], w[1], w[2]);
    } else {
      const uint8_t *px = display_->Row(ip.y) + 3 * ip.x;
      text += Format(" (%d,%d,%d)", px[2], px[1], px[0]);
    }
  }
  coordText_ = text;
  if (Window *main = DMDIChild::MainFrame())
    main->PostMessage(kMsgStatusPane, kStatusPaneCoordinates,
                      reinterpret_cast<LParam>(coordText_.c_str()));
}

void BitmapView::ShowPixelTooltip(Point p, unsigned keys) {
  const bool shiftAlone = (keys & MK_SHIFT) && !(keys & MK_CONTROL);
  const bool hidden =
      (PixelInfoSetting() == 1 && !shiftAlone) || (PixelInfoSetting() == 0 && shiftAlone);
  if (hidden && mouse_.mode != kMousePixelInfoCopy) {
    if (frame_)
      frame_->ShowTooltip(nullptr, 333, false);
    return;
  }
  const Arry *image = CurrentImage();
  if (!image)
    return;
  const Point ip = ImagePoint(p);
  int ox = 0, oy = 0;
  const ArryRange *r = SubFieldRange();
  if (r) {
    ox = r[0].start;
    oy = r[1].start;
  }
  std::string text = Format("Pixel %d, %d", ip.x, ip.y);
  if (r)
    text += Format(" [%d, %d]", ip.x + ox, ip.y + oy);
  text += ":";
  int shown[3] = {-1, -1, -1};
  if (displayState_ == 0 && display_ && ip.y < display_->height && ip.x < display_->width) {
    const uint8_t *px = display_->Row(ip.y) + 3 * ip.x;
    shown[0] = px[2];
    shown[1] = px[1];
    shown[2] = px[0];
    text += Format("\r\n R, G, B = %d, %d, %d", shown[0], shown[1], shown[2]);
  }
  unsigned w[3];
  Arr2DIter it;
  it.Init(image);
  RawWords(reinterpret_cast<const unsigned char *>(it.Seek(ip.x + ox, ip.y + oy)),
           settingsInUse_->decodeMode & DsModeMask, w);
  const uint16_t mode = settingsInUse_->decodeMode;
  if (mode & DsModeBayer) {
    const int code = (mode & DsModePatternMask) >> DsModePatternShift;
    const int col = ip.x + ox, row = ip.y + oy;
    const int site = ((col + (code & 1)) & 1) == ((row + (code >> 1)) & 1)
                         ? 1
                         : (((row + (code >> 1)) & 1) ? 0 : 2);
    if (shown[site] < 0 || w[0] != static_cast<unsigned>(shown[site]) * 256)
      text += site == 0   ? Format("\r\n Raw: 0x%x, -- , --", w[0])
              : site == 1 ? Format("\r\n Raw:  -- , 0x%x, --", w[0])
                          : Format("\r\n Raw:  -- , -- , 0x%x", w[0]);
  } else if (shown[0] < 0 || w[0] != unsigned(shown[0]) * 256 || w[1] != unsigned(shown[1]) * 256 ||
             w[2] != unsigned(shown[2]) * 256) {
    text += Format("\r\n RawRGB: 0x%x, 0x%x, 0x%x", w[0], w[1], w[2]);
  }
  if ((keys & MK_LBUTTON) && mouse_.mode != kMousePixelInfoCopy) {
    const SubField a = MarkedArea(mouse_.start, mouse_.current);
    const int64_t aw = a.axis[0].count, ah = a.axis[1].count;
    text += Format("\r\n Bereich: %d x %d, / %d", int(aw), int(ah), Diagonal(aw, ah));
  }
  PixelInfoBuffer() = text;
  if (frame_)
    frame_->ShowTooltip(text.c_str(), 333, false);
}

void BitmapView::SendScriptEvent(int category, Point p, unsigned keys, bool dragEnd) {
  const Arry *image = CurrentImage();
  if (!image || !frame_)
    return;
  const Point ip = ImagePoint(p);
  const int64_t h = display_ ? display_->height : image->DimSize(1);
  int ox = 0, oy = 0;
  const int64_t fullH = image->DimSize(1);
  if (const ArryRange *r = SubFieldRange()) {
    ox = r[0].start;
    oy = r[1].start;
  }
  int flags = (category == 'A' && (keys & MK_LBUTTON)) || (category == 'C' && dragEnd) ? 6 : 2;
  if (keys & MK_CONTROL)
    flags += 8;
  if (keys & MK_SHIFT)
    flags += 16;
  if (mouse_.dragging && category != 'C')
    flags += 128;
  const std::vector<double> record = {5.0,
                                      double(frame_->GetWindowId()),
                                      double(category),
                                      0.0,
                                      7.0,
                                      double(flags),
                                      double(ip.x),
                                      double(ip.y),
                                      double(h - 1 - ip.y),
                                      double(ip.x + ox),
                                      double(ip.y + oy),
                                      double(fullH - 1 - (ip.y + oy))};
  // Only a change of position, buttons or keys is reported (the repaint marks not compared).
  if (lastEvent_.size() == record.size()) {
    std::vector<double> last = lastEvent_;
    last[5] = double(static_cast<int64_t>(last[5]) & ~int64_t{0x300});
    if (last == record)
      return;
  }
  std::vector<double> sent;
  SendEventRequest(this, record.data(), sent, true);
  lastEvent_ = record;
  eventRecorded_ = true;
}

// --- areas under the pointer ------------------------------------------------------------------

int BitmapView::HitTest(Point p, Rect *areaRect) {
  unsigned edges = 0;
  auto test = [&](const SubField &area) {
    Rect r;
    if (!AreaScreenRect(area, r))
      return false;
    const bool inX = p.x >= r.left - kEdgeSlack && p.x <= r.right + kEdgeSlack;
    const bool inY = p.y >= r.top - kEdgeSlack && p.y <= r.bottom + kEdgeSlack;
    edges = 0;
    if (inY && std::abs(p.x - r.left) <= kEdgeSlack)
      edges |= EdgeLeft;
    else if (inY && std::abs(p.x - r.right) <= kEdgeSlack)
      edges |= EdgeRight;
    if (inX && std::abs(p.y - r.top) <= kEdgeSlack)
      edges |= EdgeTop;
    else if (inX && std::abs(p.y - r.bottom) <= kEdgeSlack)
      edges |= EdgeBottom;
    if (edges && areaRect)
      *areaRect = r;
    return edges != 0;
  };
  int found = -1;
  if (!(viewFlags_ & kViewHideSubFieldMarks))
    for (int n = 0; n < 3 && found < 0; ++n)
      if (n != subFields_.current && IsSubFieldDefined(n) && test(*GetSubField(n)))
        found = n + 1;
  if (found < 0 && !(viewFlags_ & kViewHideRegionMarks)) {
    const uint32_t count = regions::RegionCount(regionList_);
    for (uint32_t i = 0; i < count && found < 0; ++i) {
      SubField s;
      if (regions::GetRegion(regionList_, i, s) && test(s))
        found = 101 + static_cast<int>(i);
    }
  }
  return found < 0 ? -1 : (found | static_cast<int>(edges << 16));
}

void BitmapView::ToggleDragOutline() {
  if (!Exists())
    return;
  OverlayDC dc(*this);
  if (mouse_.outlineShown) {
    dc.DrawFocusRect(mouse_.shownRect);
    mouse_.outlineShown = false;
    return;
  }
  Rect r = Normalised(mouse_.start, mouse_.current);
  if (r.Width() == 0 && r.Height() == 0)
    return;
  r.right = std::max(r.right, r.left + 1);
  r.bottom = std::max(r.bottom, r.top + 1);
  mouse_.shownRect = r;
  dc.DrawFocusRect(r);
  mouse_.outlineShown = true;
}

// --- messages ---------------------------------------------------------------------------------

LResult BitmapView::EvLButtonDown(const Message &m) {
  const Point p = PointOfLParam(m.lParam);
  mouse_.dragging = true;
  mouse_.start = mouse_.current = mouse_.press = p;
  mouse_.hitArea = 0;
  mouse_.grabbed = 0;
  if (mouse_.cursorId == IDC_ARROW)
    SetCursorId(IDC_CROSS);
  SetCapture(*this);
  SendScriptEvent('B', p, KeyFlagsOf(m.wParam), false);
  return 0;
}

LResult BitmapView::EvMouseMove(const Message &m) {
  const Point p = PointOfLParam(m.lParam);
  const unsigned keys = KeyFlagsOf(m.wParam);
  if (!mouse_.dragging) {
    if (!mouse_.modeCursor) {
      const int hit = HitTest(p, nullptr);
      const unsigned edges = hit < 0 ? 0 : static_cast<unsigned>(hit) >> 16;
      int cursor = IDC_ARROW;
      if ((edges & (EdgeLeft | EdgeTop)) == (EdgeLeft | EdgeTop) ||
          (edges & (EdgeRight | EdgeBottom)) == (EdgeRight | EdgeBottom))
        cursor = IDC_SIZENWSE;
      else if ((edges & (EdgeLeft | EdgeRight)) && (edges & (EdgeTop | EdgeBottom)))
        cursor = IDC_SIZENESW;
      else if (edges & (EdgeLeft | EdgeRight))
        cursor = IDC_SIZEWE;
      else if (edges & (EdgeTop | EdgeBottom))
        cursor = IDC_SIZENS;
      if (cursor != mouse_.cursorId)
        SetCursorId(cursor);
    }
  } else {
    if (mouse_.outlineShown)
      ToggleDragOutline();
    if (mouse_.hitArea == 0 && !mouse_.modeCursor) {
      // The first move of a drag that starts on an area's edge grabs that edge: the opposite
      // corner stays, the grabbed edges follow the pointer.
      Rect r;
      const int hit = HitTest(mouse_.press, &r);
      if (hit < 0) {
        mouse_.hitArea = -1;
      } else {
        mouse_.hitArea = hit & 0xFFFF;
        mouse_.grabbed = static_cast<unsigned>(hit) >> 16;
        const unsigned e = mouse_.grabbed;
        mouse_.start = {e & EdgeLeft ? r.right : r.left, e & EdgeTop ? r.bottom : r.top};
        mouse_.current = {e & EdgeLeft ? r.left : r.right, e & EdgeTop ? r.top : r.bottom};
      }
    }
    if (mouse_.grabbed) {
      if (mouse_.grabbed & (EdgeLeft | EdgeRight))
        mouse_.current.x = p.x;
      if (mouse_.grabbed & (EdgeTop | EdgeBottom))
        mouse_.current.y = p.y;
    } else {
      mouse_.current = p;
    }
    ToggleDragOutline();
  }
  ShowCoordinates(p, keys);
  SendScriptEvent('A', p, keys, false);
  ShowPixelTooltip(p, keys);
  return 0;
}

LResult BitmapView::EvLButtonUp(const Message &m) {
  const Point p = PointOfLParam(m.lParam);
  const unsigned keys = KeyFlagsOf(m.wParam);
  if (GetCapture() == this)
    ReleaseCapture();
  const int mode = mouse_.mode;
  const bool wasDragging = mouse_.dragging;
  EndMouseMode();
  if (mouse_.outlineShown)
    ToggleDragOutline();
  mouse_.dragging = false;
  if (!wasDragging)
    return 0;
  if (!mouse_.grabbed)
    mouse_.current = p;
  const bool click = mouse_.start.x == mouse_.current.x || mouse_.start.y == mouse_.current.y;
  const bool ctrlClick = (keys & MK_CONTROL) && std::abs(p.x - mouse_.press.x) <= 1 &&
                         std::abs(p.y - mouse_.press.y) <= 1;
  SendScriptEvent('C', p, keys, !click);
  FinishMark(mode, click, ctrlClick, keys, p);
  return 0;
}

void BitmapView::FinishMark(int mode, bool click, bool ctrlClick, unsigned keys, Point p) {
  if (!CurrentImage())
    return;
  const SubField area = MarkedArea(mouse_.start, mouse_.current);
  switch (mode) {
  case kMouseRegionList:
    if (ctrlClick)
      DeleteAreaAt(p, mode);
    else if (!click) {
      if (mouse_.hitArea >= 101)
        MoveRegion(static_cast<uint32_t>(mouse_.hitArea - 101), area);
      else
        AddRegion(area);
    }
    SetMouseMode(kMouseRegionList);
    return;
  case kMousePixelInfoCopy:
    if (Clipboard::Get().Open(this)) {
      Clipboard::Get().Empty();
      Clipboard::Get().SetText(PixelInfoBuffer());
      Clipboard::Get().Close();
    }
    return;
  case kMouseScriptArea:
    if (!click) {
      lastMarked_ = area;
      lastMarkedShown_ = true;
      InvalidateRect(*this, nullptr, false);
    }
    return;
  default:
    break;
  }
  // The tools' modes (peaks, background, blooming) hand their mark to the tools, which come
  // with their own commands.
  if (mode != kMouseNone && !(mode >= 0 && mode <= 2) && ModePrompt(mode))
    return;
  if (ctrlClick) {
    DeleteAreaAt(p, mode);
    return;
  }
  if (click)
    return;
  int n;
  bool edgeMoved = false;
  if (mouse_.hitArea >= 1 && mouse_.hitArea <= 3) {
    n = mouse_.hitArea - 1;
    edgeMoved = true;
  } else if (mouse_.hitArea >= 101) {
    MoveRegion(static_cast<uint32_t>(mouse_.hitArea - 101), area);
    return;
  } else if (mode >= 0 && mode <= 2) {
    n = mode;
  } else if (keys & MK_SHIFT) {
    n = 2;
  } else if (keys & MK_CONTROL) {
    n = 1;
  } else if (subFields_.current == 0 || subFields_.current == 1) {
    n = subFields_.current;
  } else {
    n = 2;
  }
  const bool current = subFields_.current == n || (n == 2 && !edgeMoved);
  DefineSubField(n, area, current);
}

void BitmapView::DeleteAreaAt(Point p, int mode) {
  if (mode >= 0 && mode <= 2) {
    DeleteSubField(mode);
    return;
  }
  const int hit = HitTest(p, nullptr);
  if (hit < 0)
    return;
  const int area = hit & 0xFFFF;
  if (area >= 1 && area <= 3) {
    DeleteSubField(area - 1);
  } else if (area >= 101) {
    regions::RemoveRegion(regionList_, static_cast<uint32_t>(area - 101));
    InvalidateRect(*this, nullptr, false);
    MarkModified();
  }
}

LResult BitmapView::EvLButtonDblClk(const Message &) {
  Refresh();
  FitFrameToDisplay(1);
  return 0;
}

LResult BitmapView::EvMouseWheel(const Message &m) {
  const unsigned keys = KeyFlagsOf(m.wParam);
  const int delta = WheelDeltaOf(m.wParam);
  if (m.msg == WM_MOUSEWHEEL && (keys & MK_CONTROL)) {
    if (delta != 0)
      Zoom(delta > 0 ? 1 : -1);
    return 0;
  }
  const bool horizontal = m.msg == WM_MOUSEHWHEEL || GetKeyState(VK_MENU) < 0;
  const int notches = delta / 120 != 0 ? delta / 120 : (delta > 0 ? 1 : delta < 0 ? -1 : 0);
  const int speed = (keys & MK_SHIFT) ? 10 : 1;
  if (horizontal) {
    if (hBar_ && hBar_->IsVisibleItself())
      ScrollTo(int64_t{scrollX_} + int64_t{notches} * 3 * lineX_ * speed, scrollY_);
  } else if (vBar_ && vBar_->IsVisibleItself()) {
    // The wheel turned towards the user (negative) scrolls down.
    ScrollTo(scrollX_, int64_t{scrollY_} - int64_t{notches} * 3 * lineY_ * speed);
  }
  return 0;
}

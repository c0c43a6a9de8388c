// The mouse in the image view: modes, marking and moving areas by their edges, the coordinates
// and pixel values in the status bar and the tooltip, and the events reported to scripts.

#include "image/pixels/drgb16.h"
#include "imagewin/frame/bitmap_frame.h"
#include "imagewin/view/bitmap_view.h"
#include "platform/clipboard.h"
#include "platform/command_enabler.h"
#include "platform/controls/range_controls.h"
#include "platform/cursor.h"
#include "platform/mouse.h"
#include "platform/paint.h"
#include "ui/dialog/button_dialog.h"
#include "ui/dialog/client_request.h"
#include "ui/shell/shell_ids.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace platform;

namespace {

// Turns mouse messages into areas, pixel readouts and script events. A button press starts a drag
// in mouse_, each move updates its end point and the inverted outline, and the release ends the
// mode and hands the mark to FinishMark, which decides between a sub-field, a region, a deletion
// and a tool. ImagePoint and MarkedArea translate window positions, the first relative to the
// shown part, the second to the full image, with rows counted from the bottom in both. The mode,
// the grabbed edge and the outline state live in mouse_ and have to be read before they are reset.
constexpr int kStatusPaneCoordinates = 4;
// Screen pixels on either side of an edge, independent of the zoom: an edge at x = 100 is hit from
// 97 to 103.
constexpr int kEdgeSlack = 3;

// Hit edges.
enum : unsigned { EdgeLeft = 1, EdgeRight = 2, EdgeTop = 4, EdgeBottom = 8 };

// One text for all views: each tooltip overwrites it, and the copy mode puts the latest one on the
// clipboard.
std::string &PixelInfoBuffer() {
  static std::string text;
  return text;
}

// With 1 the tooltip needs Shift, with 0 Shift hides it; for other values ShowPixelTooltip never
// hides it.
int &PixelInfoSetting() {
  static int value = 1;
  return value;
}

// Text beyond 255 characters is cut off, so longer texts are put together from several calls.
// Arguments go through a C format, which rules out passing a std::string.
std::string Format(const char *format, auto... args) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

// More than a prompt: FinishMark takes a text from here as the sign that a mode belongs to a tool.
// Giving a mode a prompt therefore also keeps its mark from becoming a sub-field.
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

// Works in double, so the squares of large sizes cannot overflow; 300 x 400 gives 500.
int Diagonal(int64_t w, int64_t h) {
  return static_cast<int>(std::lround(std::sqrt(double(w) * double(w) + double(h) * double(h))));
}

// The raw channel words of an element in the sample format of the settings.
void RawWords(const unsigned char *element, int format, unsigned words[4]) {
  // Only the default format has a fourth word; for the others it stays 0.
  words[3] = 0;
  double v;
  // Copied bytewise, so the element needs no alignment for a double, but it must have 8 readable
  // bytes.
  std::memcpy(&v, element, 8);
  switch (format) {
  case 0: {
    // The number holds three bytes, the lowest for the first channel. Each is moved to the high
    // byte of a 16-bit word: 0x123456 becomes 0x5600, 0x3400 and 0x1200. NaN and infinity are read
    // as 0, since converting them to an integer is undefined.
    const double c = std::isfinite(v) ? std::clamp(v, 0.0, 16777215.0) : 0.0;
    const auto packed = static_cast<uint32_t>(c);
    for (int i = 0; i < 3; ++i)
      words[i] = (packed >> (8 * i) & 0xFF) << 8;
    break;
  }
  case 2: {
    // One grey value on the 8-bit scale is raised to 16 bits, keeping its fraction: 100.5 becomes
    // 25728 in all three words.
    const double g = std::isfinite(v) ? std::clamp(v * 256.0, 0.0, 65535.0) : 0.0;
    words[0] = words[1] = words[2] = static_cast<unsigned>(g);
    break;
  }
  default: {
    const dRGB16 p = dRGB16::Load(element);
    words[0] = p.w[0];
    words[1] = p.w[1];
    words[2] = p.w[2];
    words[3] = p.w[3];
  }
  }
}

// A photosite's value in the column of its colour.
std::string SiteText(unsigned v, int site) {
  return site == 0   ? Format("0x%x, -- , --", v)
         : site == 1 ? Format(" -- , 0x%x, --", v)
                     : Format(" -- , -- , 0x%x", v);
}

} // namespace

// Adds the dark and flat values at a pixel and the raw value corrected with them. The position
// refers to the full image, not to the shown sub-field. A site of 0 to 2 names the colour of a
// mosaic pixel, whose value is then in raw[0] alone; -1 means three separate channels.
void BitmapView::AppendCorrections(std::string &text, Point full, const unsigned raw[3], int site) {
  // A calibrated result has its corrections inside already.
  const uint16_t options = settingsInUse_->options;
  if (options & 0x2000)
    return;
  // A master takes part only if it is switched on and also matches the image; with neither, no
  // line is added.
  const bool dark = (options & DsOptApplyDark) && DarkMatchesImage(MasterDark, 0) > 0;
  const bool flat = (options & DsOptApplyFlat) && DarkMatchesImage(MasterFlat, 0) > 0;
  if (!dark && !flat)
    return;
  // Neutral values, so that the formula below also works when only one of the two masters applies.
  unsigned d[3] = {0, 0, 0};
  double f[3] = {1, 1, 1};
  if (dark) {
    Arr2DIter it;
    it.Init(&dark_.dark.image);
    const dRGB16 p = dRGB16::Load(it.Seek(full.x, full.y));
    for (int c = 0; c < 3; ++c)
      d[c] = p.w[c];
    // A raw dark is an undecoded mosaic: one value per photosite.
    if (dark_.dark.Has(CalibMaster::Raw))
      text += Format("\r\n RawDark: 0x%x", d[0]);
    else
      text += d[0] == d[1] && d[1] == d[2]
                  ? Format("\r\n Dark: 0x%x", d[0])
                  : Format("\r\n Dark: 0x%x, 0x%x, 0x%x", d[0], d[1], d[2]);
  }
  if (flat) {
    const float *table =
        flatTable_.Prepare(&masters_[MasterFlat].image, settingsInUse_->flatCutoff);
    Arr2DIter it;
    it.Init(&masters_[MasterFlat].image);
    const dRGB16 p = dRGB16::Load(it.Seek(full.x, full.y));
    // The table turns a word of the flat into a factor. A mosaic pixel uses the fourth word for
    // all three factors, which is why a single number is then printed. Without a table the factors
    // stay 1.
    if (table)
      for (int c = 0; c < 3; ++c)
        f[c] = table[p.w[site >= 0 ? 3 : c]];
    text += f[0] == f[1] && f[1] == f[2] ? Format("\r\n Flat: %.3f", f[0])
                                         : Format("\r\n Flat: %.3f, %.3f, %.3f", f[0], f[1], f[2]);
  }
  unsigned cal[3];
  for (int c = 0; c < 3; ++c) {
    const int i = site >= 0 ? 0 : c;
    // The dark is subtracted before the flat multiplies, and the result is kept between 0 and
    // 65535. Raw 0x1000, dark 0x100 and factor 1.25 give (4096 - 256) * 1.25 = 4800, shown as
    // 0x12c0.
    const double v =
        std::max(0.0, double(raw[i]) - double(d[site >= 0 ? site : c])) * f[site >= 0 ? site : c];
    cal[c] = static_cast<unsigned>(std::min(v, 65535.0));
  }
  text += site >= 0 ? "\r\n cal.Raw: " + SiteText(cal[0], site)
                    : Format("\r\n cal.Raw: 0x%x, 0x%x, 0x%x", cal[0], cal[1], cal[2]);
}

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

// Returning 1 tells Windows that the cursor is set; otherwise the default handling could replace
// it with that of the window class.
LResult BitmapView::EvSetCursor(const Message &) {
  SetCursor(LoadCursor(mouse_.cursorId));
  return 1;
}

void BitmapView::SetMouseMode(int mode) {
  // Without a mode the area is entered as numbers in the dialog, and the present mode stays
  // unchanged.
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
  // The flag keeps the cross while the mode lasts: EvMouseMove then neither changes the cursor
  // over edges nor grabs one.
  if (!mouse_.modeCursor) {
    SetCursorId(IDC_CROSS);
    mouse_.modeCursor = true;
  }
  mouse_.mode = mode;
}

// Returns whether a mode was active, by which CmEscape decides if there is anything left to
// cancel. The cursor is reset only in that case.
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

// Cancels one thing per key press: a running drag together with its mode, else the mode, else the
// zoom. Clearing the drag flag makes the later button release return before it marks anything.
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

void BitmapView::CmPixelInfoShift() {
  // Any value other than 1 becomes 1, so the command switches between two settings only.
  PixelInfoSetting() = PixelInfoSetting() == 1 ? 0 : 1;
  SaveSettings(128);
}

void BitmapView::CePixelInfoShift(CommandEnabler &e) {
  e.SetCheck(PixelInfoSetting() == 1 ? BST_CHECKED : BST_UNCHECKED);
}

// --- coordinates ------------------------------------------------------------------------------

Point BitmapView::ImagePoint(Point p) const {
  const Arry *image = CurrentImageConst();
  if (!image)
    return {0, 0};
  int64_t w = image->DimSize(0), h = image->DimSize(1);
  // The shown picture may be a part of the image, so its size takes precedence.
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

// Accepts the corners in any order and returns the area in full image coordinates; without an
// image the result is empty.
SubField BitmapView::MarkedArea(Point a, Point b) {
  SubField s;
  s.Reset();
  const Arry *image = CurrentImageConst();
  if (!image)
    return s;
  int64_t w = image->DimSize(0), h = image->DimSize(1);
  if (display_) {
    w = display_->width;
    h = display_->height;
  }
  // Screen edges to pixel edges of the shown picture: the right and bottom ones exclusive, so a
  // drag across n screen pixels marks n / scale image pixels.
  const bool zoomed = viewFlags_ & kViewZoomToWindow;
  // Unlike a pixel number, an edge may equal the extent, as the right end of a mark does. The
  // limit of 1e15 comes before the cast, because converting a double outside the integer range is
  // undefined.
  const auto edge = [](int v, int scroll, double scale, int64_t extent) {
    const double f = std::floor((v + scroll) / (scale > 0 ? scale : 1.0));
    return std::clamp<int64_t>(static_cast<int64_t>(std::clamp(f, -1e15, 1e15)), 0, extent);
  };
  const int sx = zoomed ? 0 : scrollX_, sy = zoomed ? 0 : scrollY_;
  const int64_t x0 = edge(std::min(a.x, b.x), sx, scaleX_, w);
  const int64_t x1 = edge(std::max(a.x, b.x), sx, scaleX_, w);
  const int64_t t0 = edge(std::min(a.y, b.y), sy, scaleY_, h);
  const int64_t t1 = edge(std::max(a.y, b.y), sy, scaleY_, h);
  int32_t ox = 0, oy = 0;
  if (const ArryRange *r = SubFieldRange()) {
    ox = r[0].start;
    oy = r[1].start;
  }
  // A mark is at least one pixel wide and high, even when both corners fall into the same pixel.
  const int64_t width = std::max<int64_t>(x1 - x0, 1);
  const int64_t height = std::max<int64_t>(t1 - t0, 1);
  // At the right border x0 can equal w; the start is then moved back to the last column.
  s.axis[0].start = static_cast<int32_t>(std::min(x0, w - 1) + ox);
  s.axis[0].count = static_cast<uint32_t>(width);
  // Turns the top edge into a start row from the bottom: with h = 100 and edges 10 and 30 from the
  // top, the height is 20 and the start 70.
  s.axis[1].start = static_cast<int32_t>(std::max<int64_t>(h - t0 - height, 0) + oy);
  s.axis[1].count = static_cast<uint32_t>(height);
  return s;
}

// Writes position and pixel value to the status bar. While the left button is down, the size and
// diagonal of the mark replace the pixel value.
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
  // Ctrl switches to full image coordinates when a sub-field is shown, and from displayed colours
  // to raw words.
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
    unsigned w[4];
    Arr2DIter it;
    it.Init(image);
    // The image holds the full picture, so the origin is added here, while the display row below
    // is read without it.
    RawWords(reinterpret_cast<const unsigned char *>(it.Seek(ip.x + ox, ip.y + oy)),
             settingsInUse_->decodeMode & DsModeMask, w);
    if (ctrl) {
      text += w[0] == w[1] && w[1] == w[2] ? Format(" (0x%x", w[0])
                                           : Format(" (0x%x,%x,%x", w[0], w[1], w[2]);
    } else {
      // A display pixel has three bytes in the order blue, green, red, hence the reversed indexes.
      const uint8_t *px = display_->Row(ip.y) + 3 * ip.x;
      text += Format(" (%d,%d,%d", px[2], px[1], px[0]);
    }
    text += hasWeights_ ? Format(", %d)", w[3]) : std::string(")");
  }
  // The message is posted and read after this function has returned. It carries only a pointer, so
  // the text must be kept in a member; a local string would be gone by then.
  coordText_ = text;
  if (Window *main = DMDIChild::MainFrame())
    main->PostMessage(WM_STATUS_TEXT, kStatusPaneCoordinates,
                      reinterpret_cast<LParam>(coordText_.c_str()));
}

void BitmapView::ShowPixelTooltip(Point p, unsigned keys) {
  // Together with Ctrl, Shift does not count, since that pair serves other purposes such as raw
  // values.
  const bool shiftAlone = (keys & MK_SHIFT) && !(keys & MK_CONTROL);
  const bool hidden =
      (PixelInfoSetting() == 1 && !shiftAlone) || (PixelInfoSetting() == 0 && shiftAlone);
  // The copy mode needs the text whatever the setting is, because its click copies what was last
  // put together here.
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
  // -1 marks a missing display value; the raw lines below are then printed without comparison.
  int shown[3] = {-1, -1, -1};
  if (displayState_ == 0 && display_ && ip.y < display_->height && ip.x < display_->width) {
    const uint8_t *px = display_->Row(ip.y) + 3 * ip.x;
    shown[0] = px[2];
    shown[1] = px[1];
    shown[2] = px[0];
  }
  unsigned w[4];
  Arr2DIter it;
  it.Init(image);
  RawWords(reinterpret_cast<const unsigned char *>(it.Seek(ip.x + ox, ip.y + oy)),
           settingsInUse_->decodeMode & DsModeMask, w);
  if (shown[0] >= 0)
    text += hasWeights_
                ? Format("\r\n R, G, B, W = %d, %d, %d, %d", shown[0], shown[1], shown[2], w[3])
                : Format("\r\n R, G, B = %d, %d, %d", shown[0], shown[1], shown[2]);
  const uint16_t mode = settingsInUse_->decodeMode;
  int site = -1;
  if (mode & DsModeBayer) {
    const int code = (mode & DsModePatternMask) >> DsModePatternShift;
    const int col = ip.x + ox, row = ip.y + oy;
    // The colour follows from the parity of column and row in the full image, so it does not shift
    // with the sub-field. The two parts of the pattern code move column and row. With code 0, (2,
    // 2) is green (1), (2, 3) red (0) and (3, 2) blue (2).
    site = ((col + (code & 1)) & 1) == ((row + (code >> 1)) & 1) ? 1
           : ((row + (code >> 1)) & 1)                           ? 0
                                                                 : 2;
    // The raw value is listed only if it tells more than the displayed byte: 0x1200 beside a
    // displayed 0x12 is left out, 0x1234 is shown.
    if (shown[site] < 0 || w[0] != static_cast<unsigned>(shown[site]) * 256)
      text += "\r\n Raw: " + SiteText(w[0], site);
  } else if (shown[0] < 0 || w[0] != unsigned(shown[0]) * 256 || w[1] != unsigned(shown[1]) * 256 ||
             w[2] != unsigned(shown[2]) * 256) {
    text += Format("\r\n RawRGB: 0x%x, 0x%x, 0x%x", w[0], w[1], w[2]);
  }
  AppendCorrections(text, {ip.x + ox, ip.y + oy}, w, site);
  if ((keys & MK_LBUTTON) && mouse_.mode != kMousePixelInfoCopy) {
    const SubField a = MarkedArea(mouse_.start, mouse_.current);
    const int64_t aw = a.axis[0].count, ah = a.axis[1].count;
    text += Format("\r\n Bereich: %d x %d, / %d", int(aw), int(ah), Diagonal(aw, ah));
  }
  // Stored even without a frame, so that the copy mode finds the text.
  PixelInfoBuffer() = text;
  if (frame_)
    frame_->ShowTooltip(text.c_str(), 333, false);
}

// Reports a move ('A'), a press ('B') or a release ('C') to scripts as a row of numbers. The
// position appears four ways: in the shown part and in the full image, each with the row from the
// bottom and from the top.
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
  // The flags are summed from bits: a move with the left button held during a drag gives 6, plus 8
  // for Ctrl and 128 for the drag, in all 142.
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
    // Clears the bits in the stored record only; the new record never carries them at this point.
    last[5] = double(static_cast<int64_t>(last[5]) & ~int64_t{0x300});
    if (last == record)
      return;
  }
  std::vector<double> sent;
  SendEventRequest(this, record.data(), sent, true);
  // Remembered as the record to compare the next event with, so a pointer that rests on one pixel
  // is not reported again.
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
    // On a very narrow area left wins over right and top over bottom, so opposite edges are never
    // reported together.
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
  // Only marks that can be seen can be hit: hidden kinds and the current sub-field are skipped.
  // The first match ends the search, sub-fields before regions, and leaves its edges in the
  // variable.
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
    // Drawing the inverting frame a second time removes it. It has to be the stored rectangle, as
    // the corners in mouse_ may have moved since.
    dc.DrawFocusRect(mouse_.shownRect);
    mouse_.outlineShown = false;
    return;
  }
  Rect r = Normalised(mouse_.start, mouse_.current);
  if (r.Width() == 0 && r.Height() == 0)
    return;
  // A mark without width or height is widened to one pixel, so that the frame stays visible.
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
  // The press point is kept apart from the start, because grabbing an edge replaces the start by a
  // corner of the area.
  mouse_.start = mouse_.current = mouse_.press = p;
  mouse_.hitArea = 0;
  mouse_.grabbed = 0;
  if (mouse_.cursorId == IDC_ARROW)
    SetCursorId(IDC_CROSS);
  // With the capture, moves and the release still arrive when the pointer leaves the window.
  SetCapture(*this);
  SendScriptEvent('B', p, KeyFlagsOf(m.wParam), false);
  return 0;
}

LResult BitmapView::EvMouseMove(const Message &m) {
  const Point p = PointOfLParam(m.lParam);
  const unsigned keys = KeyFlagsOf(m.wParam);
  // The correction brush comes first; a move it takes for itself causes no outline, script event
  // or tooltip.
  if (CorrectionBrushMove(p, keys)) {
    ShowCoordinates(p, keys);
    return 0;
  }
  if (!mouse_.dragging) {
    if (!mouse_.modeCursor) {
      // Outside a drag the cursor shows which edge could be grabbed.
      const int hit = HitTest(p, nullptr);
      const unsigned edges = hit < 0 ? 0 : static_cast<unsigned>(hit) >> 16;
      int cursor = IDC_ARROW;
      // The left top and right bottom corners share one diagonal; the remaining pairs of edges
      // belong to the other.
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
    // The old outline must go before the corners change, and the new one is drawn after.
    if (mouse_.outlineShown)
      ToggleDragOutline();
    if (mouse_.hitArea == 0 && !mouse_.modeCursor) {
      // The first move of a drag that starts on an area's edge grabs that edge: the opposite
      // corner stays, the grabbed edges follow the pointer.
      Rect r;
      // Tested at the press point, not at the present position, which may have left the narrow
      // strip already. A miss is stored as -1, so the test runs once per drag.
      const int hit = HitTest(mouse_.press, &r);
      if (hit < 0) {
        mouse_.hitArea = -1;
      } else {
        mouse_.hitArea = hit & 0xFFFF;
        mouse_.grabbed = static_cast<unsigned>(hit) >> 16;
        const unsigned e = mouse_.grabbed;
        // With the left edge of an area from x = 10 to 50 grabbed, the start is at 50 and the
        // moving end at 10; a pointer at 20 then gives an area from 20 to 50.
        mouse_.start = {e & EdgeLeft ? r.right : r.left, e & EdgeTop ? r.bottom : r.top};
        mouse_.current = {e & EdgeLeft ? r.left : r.right, e & EdgeTop ? r.top : r.bottom};
      }
    }
    if (mouse_.grabbed) {
      // Only the coordinate of the grabbed edge follows; the other keeps its value unless a corner
      // is held.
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
  // Mode and drag state are saved first, because the next steps reset them and FinishMark still
  // needs the mode.
  const int mode = mouse_.mode;
  const bool wasDragging = mouse_.dragging;
  EndMouseMode();
  if (mouse_.outlineShown)
    ToggleDragOutline();
  mouse_.dragging = false;
  if (!wasDragging)
    return 0;
  // For a grabbed edge the last move has set the end already; taking the pointer here would also
  // shift the edges that were not grabbed.
  if (!mouse_.grabbed)
    mouse_.current = p;
  // A mark without width or without height counts as a click, even if the pointer travelled far
  // along the other axis.
  const bool click = mouse_.start.x == mouse_.current.x || mouse_.start.y == mouse_.current.y;
  // Measured from the press point with one pixel of tolerance, so a slight tremor does not turn a
  // deletion into a mark.
  const bool ctrlClick = (keys & MK_CONTROL) && std::abs(p.x - mouse_.press.x) <= 1 &&
                         std::abs(p.y - mouse_.press.y) <= 1;
  SendScriptEvent('C', p, keys, !click);
  FinishMark(mode, click, ctrlClick, keys, p);
  return 0;
}

// Decides what becomes of a finished mark. Modes with a use of their own come first, then the
// correction tools, then deletion by Ctrl-click, and last the choice of the sub-field or region
// that takes the area.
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
    // The release has ended the mode, so it is set again here; marking regions goes on until
    // Escape.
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
  if (CorrectionMark(mode, click, keys, p))
    return;
  // The tools' modes (peaks, background, blooming) hand their mark to the tools, which come
  // with their own commands.
  if (mode != kMouseNone && !(mode >= 0 && mode <= 2) && ModePrompt(mode))
    return;
  // Has to precede the test for a plain click, since a Ctrl-click is usually one as well and would
  // be dropped there.
  if (ctrlClick) {
    DeleteAreaAt(p, mode);
    return;
  }
  if (click)
    return;
  int n;
  bool edgeMoved = false;
  // The order sets the priority: a grabbed edge, the chosen mode, Shift, Ctrl, then the sub-field
  // being shown. Only if none of these applies does the image list or the default decide.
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
  } else if (list_.active) {
    // With an image list a large mark is only for viewing; a smaller one becomes sub-field 1,
    // and the user chooses when sub-field 1 exists already.
    const int64_t larger = std::max<int64_t>(area.axis[0].count, area.axis[1].count);
    // The longer side counts: 1600 x 900 goes to the third sub-field, 1536 x 1000 to the first.
    n = larger > 1536 ? 2 : 0;
    if (n == 0 && IsSubFieldDefined(0)) {
      ButtonInfo info;
      info.caption = "Ausschnitt wählen:";
      info.message = "\n\nWelcher Ausschnitt soll definiert werden?";
      info.buttons[0] = "&1. Ausschnitt";
      info.buttons[1] = "&2. Ausschnitt";
      info.buttons[2] = "&3: Nur für Ansicht";
      info.checkText = "Eine der Ausschnitt-Definitionen &löschen:";
      ButtonDialog(this, info).RunModal();
      // A result outside 1 to 3 means that no button was chosen, and the mark is dropped.
      if (info.result < 1 || info.result > 3)
        return;
      // With the box ticked the same buttons choose the definition to delete, and the new mark is
      // not stored.
      if (info.checkState) {
        DeleteSubField(info.result - 1);
        return;
      }
      n = info.result - 1;
    }
  } else {
    n = 2;
  }
  // A new third sub-field is shown at once. Moving one of its edges leaves the view as it is,
  // since the user is working in the surrounding picture.
  const bool current = subFields_.current == n || (n == 2 && !edgeMoved);
  DefineSubField(n, area, current);
}

// In the mode of a sub-field the click deletes that one wherever it falls; otherwise an edge must
// be under the pointer.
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
    // Region numbers start at 101 in a hit, so subtracting it gives the index in the list.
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
    // One zoom step per message, whatever the size of the turn.
    if (delta != 0)
      Zoom(delta > 0 ? 1 : -1);
    return 0;
  }
  // The turn is posted back to this view as a horizontal one. On its return the message number
  // differs, so this branch is not taken again.
  if (m.msg == WM_MOUSEWHEEL && GetKeyState(VK_MENU) < 0) {
    // Alt turns the wheel sideways; the main client's timer 1 follows the scrolling.
    PostMessage(WM_MOUSEHWHEEL, m.wParam, m.lParam);
    SendToMainWindow(this, WM_CLIENT_TIMER, 100, 0, kPostOnly | kToClient);
    return 0;
  }
  const bool horizontal = m.msg == WM_MOUSEHWHEEL;
  // Wheels with fine steps send less than 120 per message; these still count as one notch in their
  // direction. 240 gives 2, 30 gives 1 and -30 gives -1.
  const int notches = delta / 120 != 0 ? delta / 120 : (delta > 0 ? 1 : delta < 0 ? -1 : 0);
  const int speed = (keys & MK_SHIFT) ? 10 : 1;
  if (horizontal) {
    // Without a visible scroll bar there is nothing to scroll on that axis. A notch moves three
    // lines, or thirty with Shift, and the target is computed in 64 bits to avoid an overflow.
    if (hBar_ && hBar_->IsVisibleItself())
      ScrollTo(int64_t{scrollX_} + int64_t{notches} * 3 * lineX_ * speed, scrollY_);
  } else if (vBar_ && vBar_->IsVisibleItself()) {
    // The wheel turned towards the user (negative) scrolls down.
    ScrollTo(scrollX_, int64_t{scrollY_} - int64_t{notches} * 3 * lineY_ * speed);
  }
  return 0;
}

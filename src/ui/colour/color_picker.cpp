/*
 * Implements a popup grid of colour cells, with optional wide cells above and below it, and two
 * pickers built on it. SetCount fixes the size, and CellRect derives every cell's place from it
 * for painting, hit testing and tooltips alike. Mouse and keys move a hot cell through SetHot; a
 * press, Enter or Space goes to Choose, which records the selected cell, tells the owner and
 * closes the popup. The more cell first runs the virtual PickOther, which opens the colour dialog.
 * ColorPicker writes the result through a pointer to its owner's colour, while PalettePicker edits
 * the palette and reports an entry.
 */
#include "ui/colour/color_picker.h"

#include "diagram/palette/color_palette.h"
#include "platform/controls/tooltip.h"
#include "platform/dc.h"
#include "platform/font.h"
#include "platform/mdi_frame.h"
#include "platform/mouse.h"
#include "platform/paint.h"
#include "ui/colour/choose_color_box.h"
#include "ui/colour/res/colour_resources.h"
#include "ui/help/help.h"

#include <algorithm>

using namespace platform;

namespace {

Brush Solid(Colour c) {
  Brush b;
  b.colour = c;
  return b;
}

Rect Shrunk(Rect r, int dx, int dy) {
  return {r.left + dx, r.top + dy, r.right - dx, r.bottom - dy};
}

// Tooltip ids of the two wide cells.
constexpr int kDefaultTool = 1;
constexpr int kMoreTool = 3;

} // namespace

// ---- PickerWindow ---------------------------------------------------------------------------

PickerWindow::PickerWindow(Window *owner, int helpId, int controlId, int defaultId, int moreId,
                           const ResourceModule &module)
    : PopupWindow(owner, controlId), helpId_(helpId), controlId_(controlId), defaultId_(defaultId),
      moreId_(moreId), margin_(GetSystemMetrics(SM_CXBORDER) + 5), module_(&module) {
  RegisterColourResources();
  // Gives the base a valid size at once; it reads the string ids and the margin, which are set by
  // now. The derived constructors call it again with their own count.
  SetCount(1);
}

PickerWindow::~PickerWindow() = default;

// With 40 cells, a margin of 6 and both wide cells there are 39 / 8 + 1 = 5 rows, a width of 12 +
// 144 = 156 and a height of 90 + 12 + 28 + 26 = 156. At least one cell is kept, so there is always
// a row.
void PickerWindow::SetCount(int n) {
  count_ = std::max(n, 1);
  rows_ = (count_ - 1) / kColumns + 1;
  width_ = 2 * margin_ + kColumns * kCellSize;
  height_ = rows_ * kCellSize + 2 * margin_;
  if (HasMoreCell())
    height_ += 28;
  if (HasDefaultCell())
    height_ += 26;
}

// The default cell takes 26 pixels, 22 for itself and a gap of 4; the more cell takes 28, a gap of
// 8 and 20 for itself. These numbers must agree with SetCount. With a margin of 6 and a default
// cell, cell 10 is column 2 of row 1, at left 42 and top 50.
Rect PickerWindow::CellRect(int cell) const {
  const int m = margin_;
  if (cell == kDefaultCell)
    return HasDefaultCell() ? Rect{m, m, width_ - m, m + 22} : Rect{};
  if (cell == kMoreCell)
    return HasMoreCell() ? Rect{m, height_ - m - 20, width_ - m, height_ - m} : Rect{};
  if (cell < 0 || cell >= count_)
    return {};
  const int left = m + (cell % kColumns) * kCellSize;
  const int top = m + (cell / kColumns) * kCellSize + (HasDefaultCell() ? 26 : 0);
  return {left, top, left + kCellSize, top + kCellSize};
}

int PickerWindow::HitTest(Point p) const {
  if (CellRect(kDefaultCell).Contains(p))
    return kDefaultCell;
  if (CellRect(kMoreCell).Contains(p))
    return kMoreCell;
  for (int i = 0; i < count_; ++i)
    if (CellRect(i).Contains(p))
      return i;
  return kNoCell;
}

void PickerWindow::SetupWindow() {
  PopupWindow::SetupWindow();
  if (const Font *font = GetStockFont(ANSI_VAR_FONT))
    SetWindowFont(font->GetHandle(), false);
  tooltip_ = std::make_unique<ToolTip>(*this);
  // Each wide cell has consecutive string ids: the caption at id, the status bar hint at id + 1
  // (see SetHot) and the tooltip at id + 2. An empty tooltip string falls back to the caption.
  auto addTool = [&](int id, int cell, std::string &caption, int tool) {
    if (id <= 0)
      return;
    caption = module_->LoadString(id);
    std::string tip = module_->LoadString(id + 2);
    tooltip_->AddTool(*this, tip.empty() ? caption : tip, CellRect(cell), tool);
  };
  addTool(defaultId_, kDefaultCell, defaultCaption_, kDefaultTool);
  addTool(moreId_, kMoreCell, moreCaption_, kMoreTool);
}

// Every opening starts with no hot cell, so the first arrow key begins from kNoCell. The size must
// already be final, as the position is worked out from it.
void PickerWindow::PopupAt(Point p, int cell) {
  selected_ = cell;
  hot_ = kNoCell;
  busy_ = false;
  const int screenW = GetSystemMetrics(SM_CXSCREEN);
  const int screenH = GetSystemMetrics(SM_CYSCREEN);
  // The right edge sits at p.x: 1000 with a width of 156 gives x = 844. A point too near the left
  // edge gives 0, and one beyond the right edge moves the popup fully onto the screen.
  int x = std::max(p.x - width_, 0);
  if (p.x >= screenW)
    x = screenW - width_ - 1;
  int y = std::max(p.y, 0);
  if (y + height_ >= screenH)
    y = screenH - height_ - 1;
  PopupWindow::PopupAt(Rect{x, y, x + width_, y + height_});
  if (Exists())
    InvalidateRect(*this);
}

// Where Right and Down go after the last colour cell: the more cell, else the default cell, else
// the first colour cell.
int PickerWindow::WrapCell() const {
  if (HasMoreCell())
    return kMoreCell;
  return HasDefaultCell() ? kDefaultCell : 0;
}

// Moves the hot cell in a ring of default cell, colour cells and more cell, leaving out the wide
// cells that do not exist. Enter and Space choose the hot cell, which does nothing while there is
// none.
void PickerWindow::OnKey(int vk) {
  const int h = hot_;
  const int first = HasDefaultCell() ? kDefaultCell : 0;
  const int end = HasMoreCell() ? kMoreCell : LastCell();
  switch (vk) {
  case VK_RETURN:
  case VK_SPACE:
    Choose(h);
    return;
  case VK_ESCAPE:
    Dismiss();
    return;
  case VK_HOME:
    SetHot(first);
    return;
  case VK_END:
    SetHot(end);
    return;
  case VK_LEFT:
    if (h == kMoreCell)
      SetHot(LastCell());
    else if (h > 0)
      SetHot(h - 1);
    else if (h == 0 && HasDefaultCell())
      SetHot(kDefaultCell);
    else
      SetHot(end);
    return;
  // From the top row Up goes to the default cell if there is one, else round to the end. The
  // default cell and kNoCell, both negative, also go to the end.
  case VK_UP:
    if (h == kMoreCell)
      SetHot(LastCell());
    else if (h >= kColumns)
      SetHot(h - kColumns);
    else if (h >= 0 && HasDefaultCell())
      SetHot(kDefaultCell);
    else
      SetHot(end);
    return;
  case VK_RIGHT:
    if (h == kMoreCell || h == kNoCell)
      SetHot(first);
    else if (h == kDefaultCell)
      SetHot(0);
    else if (h >= LastCell())
      SetHot(WrapCell());
    else
      SetHot(h + 1);
    return;
  // With 40 cells, 20 goes to 28, while 33 would reach 41, past the last cell 39, and wraps
  // instead.
  case VK_DOWN:
    if (h == kMoreCell || h == kNoCell)
      SetHot(first);
    else if (h == kDefaultCell)
      SetHot(0);
    else
      SetHot(h + kColumns > LastCell() ? WrapCell() : h + kColumns);
    return;
  default:
    return;
  }
}

// kNoCell is ignored, so a mouse that leaves the cells keeps the last hot one and the keys go on
// from there. Both the old and the new cell are redrawn, or the old one would keep its raised
// edge.
void PickerWindow::SetHot(int cell) {
  if (cell == hot_ || cell == kNoCell)
    return;
  const int old = hot_;
  hot_ = cell;
  Redraw(old);
  Redraw(cell);
  ShowStatus(cell == kDefaultCell ? defaultId_ + 1 : cell == kMoreCell ? moreId_ + 1 : 0);
}

// Climbs the parent chain to the MDI frame and sends it the messages of a menu selection, so the
// frame shows the hint as it does for a menu item. Flags 0xFFFF with no menu are the standard sign
// of a closed menu and end the hint. Without such a frame nothing happens.
void PickerWindow::ShowStatus(int id) {
  for (Window *w = GetParent(); w; w = w->GetParent()) {
    if (auto *frame = dynamic_cast<MdiFrame *>(w)) {
      if (id > 0)
        frame->SendMessage(WM_MENUSELECT, MakeWParam(static_cast<unsigned>(id), 0), 0);
      else
        frame->SendMessage(WM_MENUSELECT, MakeWParam(0, 0xFFFF), 0);
      frame->SendMessage(WM_ENTERIDLE, MSGF_MENU, 0);
      return;
    }
  }
}

void PickerWindow::Choose(int cell) {
  if (cell == kMoreCell) {
    busy_ = true;
    cell = PickOther();
    busy_ = false;
    // -1 means that nothing was picked, although kDefaultCell has the same value, so PickOther
    // cannot choose the default cell.
    if (cell == -1) {
      // The dialog took the capture; the popup stays open for another pick.
      if (Exists())
        SetCapture(*this);
      return;
    }
  }
  if (cell == kNoCell)
    return;
  // Set before the message is sent, because the owner's handler reads Selected().
  selected_ = cell;
  const Handle self = GetHandle();
  if (Window *owner = GetParent())
    owner->SendMessage(WM_COMMAND, MakeWParam(static_cast<unsigned>(controlId_), CPN_PICKED),
                       static_cast<LParam>(self));
  // The owner may destroy the popup while handling the message. The saved handle is looked up
  // again, and members are used only if it still belongs to this object.
  if (FromHandle(self) != this)
    return;
  ClosePopup();
  ShowStatus(0);
}

void PickerWindow::Dismiss() {
  ClosePopup();
  ShowStatus(0);
}

int PickerWindow::PickOther() { return -1; }

void PickerWindow::DrawCellContent(int, DeviceContext &, const Rect &) {}

// CellRect is empty for kNoCell, so SetHot can pass the previous hot cell without checking it.
void PickerWindow::Redraw(int cell) {
  const Rect r = CellRect(cell);
  if (Exists() && r.Width() > 0)
    InvalidateRect(*this, &r, false);
}

// Works inwards from the cell's edge: border, background, shadow frame, then the content in a
// rectangle 4 pixels smaller on each side. Selection wins over hot for the border, but a selected
// cell that is also hot gets the plain background.
void PickerWindow::DrawCell(int cell, DeviceContext &dc) {
  Rect r = CellRect(cell);
  if (r.Width() <= 0)
    return;
  const bool selected = cell == selected_;
  const bool hot = cell == hot_;
  const Colour face = GetSysColor(COLOR_3DFACE);
  Rect edge = r;
  if (selected)
    dc.DrawEdge(edge, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  else if (hot)
    dc.DrawEdge(edge, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
  else
    dc.FrameRect(r, Solid(face));
  r = Shrunk(r, 2, 2);
  if (selected && !hot)
    dc.FillRect(r, PatternBrush({0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},
                                GetSysColor(COLOR_3DHIGHLIGHT), face));
  else
    dc.FillRect(r, Solid(face));
  r = Shrunk(r, 1, 1);
  if (cell != kMoreCell)
    dc.FrameRect(r, Solid(GetSysColor(COLOR_3DSHADOW)));
  r = Shrunk(r, 1, 1);
  if (cell >= 0) {
    DrawCellContent(cell, dc, r);
    return;
  }
  if (cell == kMoreCell) {
    // The separator above the more cell; the selected colour's square sits in the cell.
    DrawCellContent(cell, dc, r);
    Pen shadow{PS_SOLID, 1, GetSysColor(COLOR_3DSHADOW)};
    Pen light{PS_SOLID, 1, GetSysColor(COLOR_3DHIGHLIGHT)};
    const Pen old = dc.SelectPen(shadow);
    // r was shrunk by 4, so these two lines lie 4 and 3 pixels above the cell, within the 8-pixel
    // gap over it.
    dc.MoveTo({r.left, r.top - 8});
    dc.LineTo({r.right, r.top - 8});
    dc.SelectPen(light);
    dc.MoveTo({r.left, r.top - 7});
    dc.LineTo({r.right, r.top - 7});
    dc.SelectPen(old);
  }
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
  dc.DrawText(cell == kDefaultCell ? defaultCaption_ : moreCaption_, r,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void PickerWindow::Paint(DeviceContext &dc) {
  if (const Font *font = GetStockFont(ANSI_VAR_FONT))
    dc.SelectFont(font->GetDescription());
  Rect client = GetClientRect();
  dc.DrawEdge(client, EDGE_RAISED, BF_RECT);
  DrawCell(kDefaultCell, dc);
  DrawCell(kMoreCell, dc);
  for (int i = 0; i < count_; ++i)
    DrawCell(i, dc);
}

bool PickerWindow::PreProcessMessage(const Message &m) {
  if (m.msg == WM_KEYDOWN && m.wParam == static_cast<WParam>(VK_F1)) {
    ShowHelpId(this, HELP_CONTEXT, helpId_);
    return true;
  }
  return PopupWindow::PreProcessMessage(m);
}

std::optional<LResult> PickerWindow::Respond(const Message &m) {
  switch (m.msg) {
  case WM_ERASEBKGND:
    if (auto *dc = reinterpret_cast<DeviceContext *>(m.wParam))
      dc->FillRect(GetClientRect(), Solid(GetSysColor(COLOR_3DFACE)));
    return 1;
  case WM_PAINT:
    if (auto *dc = reinterpret_cast<DeviceContext *>(m.wParam))
      Paint(*dc);
    return 0;
  case WM_MOUSEMOVE:
    SetHot(HitTest(PointOfLParam(m.lParam)));
    return 0;
  // With the mouse captured, presses outside the popup arrive here too, and those close it without
  // a choice.
  case WM_LBUTTONDOWN: {
    const Point p = PointOfLParam(m.lParam);
    if (GetClientRect().Contains(p))
      Choose(HitTest(p));
    else
      Dismiss();
    return 0;
  }
  case WM_KEYDOWN:
    OnKey(static_cast<int>(m.wParam));
    return 0;
  case WM_KILLFOCUS:
    // Released only while this window still holds the capture, so that another window's capture is
    // left alone.
    if (GetCapture() == this)
      ReleaseCapture();
    break;
  case WM_ACTIVATEAPP:
    // While the colour dialog is up the popup waits for it.
    if (m.wParam == 0 && !busy_ && IsOpen())
      Dismiss();
    if (m.wParam == 0)
      return 0;
    break;
  default:
    break;
  }
  return PopupWindow::Respond(m);
}

// ---- ColorPicker ----------------------------------------------------------------------------

const Colour ColorPicker::kTable[kColours] = {
    MakeColour(128, 0, 0),     MakeColour(128, 96, 0),    MakeColour(128, 128, 0),
    MakeColour(0, 128, 0),     MakeColour(0, 128, 128),   MakeColour(0, 0, 128),
    MakeColour(128, 0, 128),   MakeColour(0, 0, 0),       MakeColour(192, 0, 0),
    MakeColour(192, 128, 0),   MakeColour(192, 192, 0),   MakeColour(0, 192, 0),
    MakeColour(0, 192, 192),   MakeColour(0, 0, 192),     MakeColour(192, 0, 192),
    MakeColour(128, 128, 128), MakeColour(255, 0, 0),     MakeColour(255, 192, 0),
    MakeColour(255, 255, 0),   MakeColour(0, 255, 0),     MakeColour(0, 255, 255),
    MakeColour(0, 0, 255),     MakeColour(255, 0, 255),   MakeColour(192, 192, 192),
    MakeColour(255, 192, 192), MakeColour(255, 240, 192), MakeColour(255, 255, 192),
    MakeColour(192, 255, 192), MakeColour(192, 255, 255), MakeColour(192, 192, 255),
    MakeColour(255, 192, 255), MakeColour(224, 224, 224), MakeColour(255, 224, 224),
    MakeColour(255, 244, 224), MakeColour(255, 255, 224), MakeColour(224, 255, 224),
    MakeColour(224, 255, 255), MakeColour(224, 224, 255), MakeColour(255, 224, 255),
    MakeColour(255, 255, 255),
};

ColorPicker::ColorPicker(Window *owner, Colour *colour, int helpId, int controlId, int defaultId,
                         int moreId, const ResourceModule &module)
    : PickerWindow(owner, helpId, controlId, defaultId, moreId, module), colour_(colour) {
  SetCount(kColours);
}

void ColorPicker::Popup(Point screen) {
  const auto c = static_cast<int32_t>(*colour_);
  int cell = kMoreCell;
  // All table colours are non-negative, so a negative colour without a default cell matches
  // nothing below and selects the more cell.
  if (HasDefaultCell() && c < 0) {
    cell = kDefaultCell;
  } else {
    for (int i = 0; i < kColours; ++i)
      if (kTable[i] == *colour_) {
        cell = i;
        break;
      }
  }
  PopupAt(screen, cell);
}

// The colour is stored before the base call, because that call notifies the owner, who then reads
// it. For the more cell PickOther stores the colour; the default cell leaves it unchanged.
void ColorPicker::Choose(int cell) {
  if (cell >= 0 && cell < kColours)
    *colour_ = kTable[cell];
  PickerWindow::Choose(cell);
}

// Built at first use and kept until the program ends, so custom colours edited in one picker's
// dialog show up in the next.
ColorPalette &ColorPicker::SharedPalette() {
  static ColorPalette palette = [] {
    ColorPalette p;
    p.SetDefault();
    return p;
  }();
  return palette;
}

int ColorPicker::PickOther() {
  ColorPalette &palette = SharedPalette();
  // Puts the current colour among the dialog's custom colours, replacing what entry 0 held.
  palette.SetColor(0, *colour_);
  const int32_t i = ChooseColorIndex(this, palette.colors, helpId_);
  if (i < 0)
    return -1;
  *colour_ = palette.GetColor(i);
  // This is an entry of the shared palette, 0 to 15, and not a cell of kTable, though Choose
  // records it as the selected cell. Owners must take the colour from the variable and not look it
  // up by Selected().
  return i;
}

void ColorPicker::DrawCellContent(int cell, DeviceContext &dc, const Rect &r) {
  if (cell >= 0 && cell < kColours) {
    dc.FillRect(r, Solid(kTable[cell]));
    return;
  }
  // Popup selects the more cell for a negative colour as well when there is no default cell; such
  // a marker gets no sample.
  if (cell == kMoreCell && selected_ == kMoreCell && static_cast<int32_t>(*colour_) >= 0) {
    // The current colour is none of the 40: a small sample at the cell's left end.
    const int side = r.bottom - r.top;
    const Rect square{r.left, r.top, r.left + side, r.bottom};
    dc.FrameRect(square, Solid(GetSysColor(COLOR_3DSHADOW)));
    dc.FillRect(Shrunk(square, 1, 1), Solid(*colour_));
  }
}

// ---- PalettePicker --------------------------------------------------------------------------

PalettePicker::PalettePicker(Window *owner, ColorPalette *palette, int helpId, int controlId,
                             int defaultId, int moreId, const ResourceModule &module)
    : PickerWindow(owner, helpId, controlId, defaultId, moreId, module), palette_(palette) {
  SetCount(ColorPalette::kSize);
}

int PalettePicker::PickOther() {
  if (!palette_)
    return -1;
  // The changed bit is kept: entry 5 after an edit comes back as 0x80000005, which Choose does not
  // mistake for -1 and records as it is. Owners have to mask Selected() to get the entry.
  return ChooseColorBox(this, palette_->colors, helpId_);
}

void PalettePicker::DrawCellContent(int cell, DeviceContext &dc, const Rect &r) {
  // The wide cells have negative numbers and are left out here, so unlike ColorPicker no sample
  // appears in the more cell. Without a palette the cells keep only their frames.
  if (palette_ && cell >= 0 && cell < ColorPalette::kSize)
    dc.FillRect(r, Solid(palette_->GetColor(cell)));
}

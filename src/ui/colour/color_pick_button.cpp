/*
 * Draws buttons that show a colour and drop down a picker to change it. The base class handles
 * painting and messages: a press or click goes through Open to the derived class's OpenPopup, and
 * the popup answers with a command that ends in Picked, which updates the value and notifies the
 * parent. Painting first lays out the band between caption and glyph, and the swatch rectangle is
 * computed from that stored band. One derived class holds an RGB value that its picker writes
 * through a pointer, the other an index into a palette it is given.
 */
#include "ui/colour/color_pick_button.h"

#include "diagram/palette/color_palette.h"
#include "platform/dc.h"
#include "platform/font.h"
#include "platform/paint.h"
#include "ui/colour/res/colour_resources.h"

using namespace platform;

namespace {

Brush Solid(Colour c) {
  Brush b;
  b.colour = c;
  return b;
}

// The fill of a disabled swatch: diagonal lines of the colour on the face colour.
Brush DisabledBrush(Colour c) {
  return PatternBrush({0x88, 0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44}, c,
                      GetSysColor(COLOR_3DFACE));
}

bool IsNegative(Colour c) { return static_cast<int32_t>(c) < 0; }

// Gap between the caption or the glyph and the button's edge.
constexpr int kPad = 4;

// String ids of the default cell by kind (0: none).
int DefaultStringOf(int kind) {
  switch (kind) {
  case 1:
    return kStrDefaultColour;
  case 2:
    return kStrNoColour;
  case 3:
    return kStrTransparent;
  case 4:
    return kStrNoOwnColour;
  default:
    return 0;
  }
}

} // namespace

// ---- ColorPickButton ------------------------------------------------------------------------

ColorPickButton::ColorPickButton(Window *parent, int id, uint32_t options)
    : Button(parent, id), options_(options & 0xFF) {
  RegisterColourResources();
}

void ColorPickButton::SetupWindow() {
  Button::SetupWindow();
  const int unitHeight = MeasureDialogFont(FontSpec{}).cy;
  // With a dialog font height of 16, a client height of 15 counts as tall (150 > 144) and 14 does
  // not (140).
  const bool tall = !(options_ & CPB_ANSIFONT) && GetClientRect().Height() * 10 > unitHeight * 9;
  const bool fontSet = SendMessage(WM_GETFONT) != 0;
  if (tall) {
    // Tall buttons keep the dialog's font, even over one set before.
    if (fontSet && GetParent())
      SendMessage(WM_SETFONT, static_cast<WParam>(GetParent()->SendMessage(WM_GETFONT)), 0);
  } else if (!fontSet) {
    if (const Font *font = GetStockFont(ANSI_VAR_FONT))
      SendMessage(WM_SETFONT, font->GetHandle(), 0);
  }
  // The popup's window is created here and not in the constructor, because Popup() is pure virtual
  // and the derived class's picker does not exist while the base is being constructed.
  if (PickerWindow *popup = Popup())
    popup->Create();
}

// Measures the caption with the font selected in dc, so the caller has to select it first. With a
// client width of 100, a caption 40 wide and no glyph, the band runs from 44 to 98.
void ColorPickButton::Layout(DeviceContext &dc) {
  const Rect client = GetClientRect();
  const std::string text = GetText();
  int textRight = 2;
  if (!text.empty()) {
    Rect r{kPad, 0, client.right - kPad, client.bottom};
    dc.DrawText(text, r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_CALCRECT);
    textRight = std::min(r.right, client.right - kPad);
  }
  swatchLeft_ = textRight;
  swatchRight_ =
      (options_ & CPB_NOARROW) ? client.right - 2 : client.right - kPad - kDropGlyphWidth;
}

// Depends on the band Layout stored: 44 to 98 gives a swatch from 47 to 95.
Rect ColorPickButton::SwatchRect() const {
  const Rect client = GetClientRect();
  const int dy = client.Height() < MeasureDialogFont(FontSpec{}).cy ? 2 : 3;
  Rect r{swatchLeft_ + 3, client.top + dy, swatchRight_ - 3, client.bottom - dy};
  r.bottom -= 1;
  // A narrow swatch keeps its right edge and gives up width at the left; 13 pixels high allows at
  // most 52 wide.
  if ((options_ & CPB_NARROW) && r.Width() > 4 * r.Height())
    r.left = r.right - 4 * r.Height();
  return r;
}

void ColorPickButton::PaintSwatch(DeviceContext &dc, Colour c) {
  const Rect client = GetClientRect();
  const bool enabled = IsEnabled();
  const Colour face = GetSysColor(COLOR_3DFACE);
  // The face, the caption at the left and the glyph at the right edge.
  dc.SelectFont(GetShownFont());
  dc.FillRect(client, Solid(face));
  Rect edge = client;
  dc.DrawEdge(edge, (GetState() & BST_PUSHED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  Layout(dc);
  const std::string text = GetText();
  if (!text.empty()) {
    Rect r{kPad, 0, swatchLeft_, client.bottom};
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    dc.DrawText(text, r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  }
  if (!(options_ & CPB_NOARROW))
    DrawDropGlyph(dc, {swatchRight_, (client.Height() - kDropGlyphHeight) / 2}, enabled);
  if (options_ & CPB_NOSWATCH)
    return;

  Rect r = SwatchRect();
  if (r.Width() <= 0 || r.Height() <= 0)
    return;
  const bool negative = IsNegative(c);
  // A negative colour is a marker and not an RGB value, so the face colour is drawn in its place.
  const Colour shown = negative ? face : c;
  if (options_ & CPB_LINE) {
    dc.FillRect(r, enabled ? Solid(0xFFFFFF) : DisabledBrush(0xFFFFFF));
    if (!negative) {
      const Pen old = dc.SelectPen(Pen{PS_SOLID, 1, c});
      const int y = (r.top + r.bottom) / 2;
      dc.MoveTo({r.left + 3, y});
      dc.LineTo({r.right - 2, y});
      dc.SelectPen(old);
    }
  } else {
    dc.FillRect(r, enabled ? Solid(shown) : DisabledBrush(shown));
  }
  // With both border bits set neither case matches, and the swatch gets no border.
  switch (options_ & (CPB_BLACKFRAME | CPB_RECESSED)) {
  case 0:
  case CPB_BLACKFRAME: {
    // The sum of red, green and blue picks a contrasting frame: (0, 0, 128) gives 128 and a white
    // frame, (192, 0, 0) reaches 192 and gets a black one. The line style has a white field, so
    // its enabled frame is black.
    Colour frame;
    if (!enabled)
      frame = 0x808080;
    else if ((options_ & (CPB_BLACKFRAME | CPB_LINE)) ||
             RedOf(shown) + GreenOf(shown) + BlueOf(shown) >= 192)
      frame = 0;
    else
      frame = 0xFFFFFF;
    dc.FrameRect(r, Solid(frame));
    break;
  }
  case CPB_RECESSED: {
    Rect sunken = r;
    dc.DrawEdge(sunken, BDR_SUNKENOUTER, BF_RECT);
    break;
  }
  default:
    break;
  }
  if (negative && !(options_ & CPB_NOCROSS)) {
    r = {r.left + 4, r.top + 2, r.right - 4, r.bottom - 2};
    const Pen old = dc.SelectPen(Pen{PS_SOLID, 1, GetSysColor(COLOR_3DSHADOW)});
    dc.MoveTo({r.left + 1, r.bottom - 1});
    dc.LineTo({r.right, r.top});
    dc.MoveTo({r.right - 1, r.bottom - 1});
    dc.LineTo({r.left, r.top});
    dc.SelectPen(old);
  }
}

// Drops the popup down, creating its window if it does not exist at this point. Does nothing when
// the button has no window, the creation fails or the popup is already open.
void ColorPickButton::Open() {
  PickerWindow *popup = Popup();
  if (!popup || !Exists())
    return;
  if (!popup->Exists() && !popup->Create())
    return;
  if (popup->IsOpen())
    return;
  InvalidateRect(*this, nullptr, false);
  const Rect client = GetClientRect();
  // The popup hangs to the left of the given point, so the bottom right corner lines up the two
  // right edges.
  OpenPopup(ClientToScreen({client.right, client.bottom}));
}

void ColorPickButton::NotifyChanged() {
  if (Window *parent = GetParent())
    parent->SendMessage(WM_COMMAND, CommandWParam(GetId(), CPN_COLORCHANGED),
                        static_cast<LParam>(GetHandle()));
}

std::optional<LResult> ColorPickButton::Respond(const Message &m) {
  switch (m.msg) {
  case WM_PAINT:
    if (auto *dc = reinterpret_cast<DeviceContext *>(m.wParam))
      PaintSwatch(*dc, SwatchColour());
    return 0;
  // The press opens the popup at once and is not passed on to Button::Respond.
  case WM_LBUTTONDOWN:
    Open();
    return 0;
  case WM_COMMAND: {
    const PickerWindow *popup = Popup();
    if (HighWord(m.wParam) == BN_CLICKED && static_cast<Handle>(m.lParam) == GetHandle()) {
      Open();
      return 0;
    }
    // The popup is a child of the button and sends its choice here. Its handle is compared as well
    // as the code, so only a choice from this popup leads to Picked.
    if (HighWord(m.wParam) == CPN_PICKED && popup &&
        static_cast<Handle>(m.lParam) == popup->GetHandle()) {
      Picked();
      return 0;
    }
    break;
  }
  default:
    break;
  }
  return Button::Respond(m);
}

// ---- ColorPickControl -----------------------------------------------------------------------

ColorPickControl::ColorPickControl(Window *parent, int id, uint32_t options, int defaultKind)
    : ColorPickControl(parent, id, options, defaultKind, nullptr) {}

// The picker gets the address of current_ and writes choices straight into it, so the control must
// stay at one address while the picker lives. The bound variable is only read here; Store writes
// it.
ColorPickControl::ColorPickControl(Window *parent, int id, uint32_t options, int defaultKind,
                                   Colour *variable)
    : ColorPickButton(parent, id, options), bound_(variable),
      current_(variable ? *variable : 0xFFFFFF),
      picker_(new ColorPicker(this, &current_, kColorPickerHelp, kColorPickerId,
                              DefaultStringOf(defaultKind), kStrOtherColour)) {}

void ColorPickControl::Bind(Colour *variable) {
  bound_ = variable;
  if (variable)
    current_ = *variable;
  if (Exists())
    InvalidateRect(*this);
}

// Choices change only current_ until this is called, so a dialog that never calls it leaves the
// bound variable as it was.
void ColorPickControl::Store() {
  if (bound_)
    *bound_ = current_;
}

void ColorPickControl::SetColour(Colour c) {
  current_ = c;
  if (Exists())
    InvalidateRect(*this);
}

void ColorPickControl::OpenPopup(Point screen) { picker_->Popup(screen); }

void ColorPickControl::Picked() {
  const int r = picker_->Selected();
  // A table or dialog colour is already in current_ through the picker's pointer. The default cell
  // writes none, so its marker is set here.
  if (r == kDefaultCell)
    current_ = kDefaultColour;
  if (Exists())
    InvalidateRect(*this);
  NotifyChanged();
}

// ---- ColorIndexPicker -----------------------------------------------------------------------

ColorIndexPicker::ColorIndexPicker(Window *parent, int id, uint32_t options, ColorPalette *palette)
    : ColorPickButton(parent, id, options), palette_(palette),
      picker_(new PalettePicker(this, palette, kPalettePickerHelp, kPalettePickerId, kStrNoColour,
                                kStrEditColours)) {}

void ColorIndexPicker::SetIndex(int16_t index) {
  index_ = index;
  if (Exists())
    InvalidateRect(*this);
}

Colour ColorIndexPicker::SwatchColour() const {
  return palette_ ? palette_->GetColor(index_) : kDefaultColour;
}

void ColorIndexPicker::OpenPopup(Point screen) { picker_->PopupAt(screen, index_); }

void ColorIndexPicker::Picked() {
  const int r = picker_->Selected();
  if (r == kNoCell)
    return;
  // The low 16 bits drop the changed bit of an edited palette (0x80000005 gives 5) and turn the
  // default cell, -1, into index -1. The index is set before the parent is notified, so its
  // handler reads the new value.
  index_ = static_cast<int16_t>(static_cast<uint32_t>(r) & 0xFFFF);
  NotifyChanged();
  if (Exists())
    InvalidateRect(*this);
}

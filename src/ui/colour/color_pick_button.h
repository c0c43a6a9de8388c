#pragma once
// Colour buttons of the diagram, curve, axis and data-set dialogs: the caption at the left, the
// current colour as a swatch beside it and a drop-down glyph at the right; a press drops down a
// colour popup below the button, right-aligned with it. Every new colour or index reaches the
// dialog as WM_COMMAND (CPN_COLORCHANGED << 16 | id, the button's handle).
//
// ColorPickControl chooses any RGB colour (a ColorPicker); a negative colour is a marker (-5:
// the palette's default colour) and shows as a crossed swatch in the face colour.
// ColorIndexPicker chooses an entry of a window's palette (a PalettePicker); -1 is no colour.

#include "platform/controls/button.h"
#include "ui/colour/color_picker.h"

#include <cstdint>

namespace platform {
class DeviceContext;
}
struct ColorPalette;

// Options of a swatch button (only the low byte is used).
inline constexpr uint32_t CPB_NOSWATCH = 0x01;   // no swatch
inline constexpr uint32_t CPB_NARROW = 0x02;     // at most four times as wide as high
inline constexpr uint32_t CPB_LINE = 0x04;       // white field with a line in the colour
inline constexpr uint32_t CPB_BLACKFRAME = 0x08; // black frame for every colour
inline constexpr uint32_t CPB_RECESSED = 0x10;   // recessed border (with 0x08: no border)
inline constexpr uint32_t CPB_NOCROSS = 0x20;    // no cross over a negative colour
inline constexpr uint32_t CPB_NOARROW = 0x40;    // no drop-down glyph
inline constexpr uint32_t CPB_ANSIFONT = 0x80;   // always the stock variable-pitch font

class ColorPickButton : public platform::Button {
public:
  ColorPickButton(platform::Window *parent, int id, uint32_t options);

  uint32_t GetOptions() const { return options_; }
  // The band between the caption and the glyph the last paint laid out (client pixels).
  int SwatchLeft() const { return swatchLeft_; }
  int SwatchRight() const { return swatchRight_; }

  // Paints the whole button with colour c as its swatch.
  void PaintSwatch(platform::DeviceContext &dc, platform::Colour c);
  // The swatch rectangle for the current band (after the layout of a paint).
  platform::Rect SwatchRect() const;

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;
  // The colour the swatch shows.
  virtual platform::Colour SwatchColour() const = 0;
  virtual PickerWindow *Popup() const = 0;
  // Opens the popup at a screen point.
  virtual void OpenPopup(platform::Point screen) = 0;
  // The popup's CPN_PICKED.
  virtual void Picked() = 0;
  void NotifyChanged();

private:
  void Layout(platform::DeviceContext &dc);
  void Open();

  uint32_t options_;
  int swatchLeft_ = 0;
  int swatchRight_ = 0;
};

class ColorPickControl : public ColorPickButton {
public:
  // Default cell kinds: 0 none, 1 "Standardfarbe", 2 "Keine Farbe (unsichtbar)",
  // 3 "Transparent", 4 "Keine eigene Farbe".
  ColorPickControl(platform::Window *parent, int id, uint32_t options, int defaultKind = 0);
  ColorPickControl(platform::Window *parent, int id, uint32_t options, int defaultKind,
                   platform::Colour *variable);

  // current := the variable, repaint.
  void Bind(platform::Colour *variable);
  // The bound variable takes the current colour.
  void Store();
  platform::Colour GetColour() const { return current_; }
  void SetColour(platform::Colour c);
  ColorPicker *GetPicker() const { return picker_; }

protected:
  platform::Colour SwatchColour() const override { return current_; }
  PickerWindow *Popup() const override { return picker_; }
  void OpenPopup(platform::Point screen) override;
  void Picked() override;

private:
  platform::Colour *bound_ = nullptr;
  platform::Colour current_ = 0xFFFFFF;
  ColorPicker *picker_; // a child of the button
};

class ColorIndexPicker : public ColorPickButton {
public:
  ColorIndexPicker(platform::Window *parent, int id, uint32_t options, ColorPalette *palette);

  int16_t GetIndex() const { return index_; }
  // current index := index, repaint.
  void SetIndex(int16_t index);
  PalettePicker *GetPicker() const { return picker_; }

protected:
  platform::Colour SwatchColour() const override;
  PickerWindow *Popup() const override { return picker_; }
  void OpenPopup(platform::Point screen) override;
  void Picked() override;

private:
  int16_t index_ = 0;
  ColorPalette *palette_;
  PalettePicker *picker_;
};

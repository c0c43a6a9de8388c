#pragma once
// The colour popups that swatch buttons drop down: a grid of colour cells in rows of eight,
// optionally a wide default cell at the top and a wide "more" cell at the bottom that opens the
// colour dialog. ColorPicker offers 40 fixed colours, PalettePicker the 16 entries of a
// window's palette. A choice reaches the owner as WM_COMMAND (CPN_PICKED << 16 | control id,
// the popup's handle); Selected then tells the cell.
//
// Cells: 0 .. count - 1 colour cells, kDefaultCell, kMoreCell, kNoCell.

#include "platform/popup_window.h"
#include "platform/resources.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class DeviceContext;
class ToolTip;
} // namespace platform
struct ColorPalette;

inline constexpr int CPN_PICKED = 1188;
inline constexpr int CPN_COLORCHANGED = 1189;

// Control and help ids of the popups of the swatch buttons.
inline constexpr int kColorPickerId = 24712;
inline constexpr int kPalettePickerId = 24713;
inline constexpr int kColorPickerHelp = 5011;
inline constexpr int kPalettePickerHelp = 5012;

inline constexpr int kDefaultCell = -1;
inline constexpr int kNoCell = -2;
inline constexpr int kMoreCell = -3;

class PickerWindow : public platform::PopupWindow {
public:
  static constexpr int kCellSize = 18;
  static constexpr int kColumns = 8;

  // The cell of the last choice (or of the current value while open).
  int Selected() const { return selected_; }
  int Hot() const { return hot_; }
  int Count() const { return count_; }
  int Rows() const { return rows_; }
  int Margin() const { return margin_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool HasDefaultCell() const { return defaultId_ > 0; }
  bool HasMoreCell() const { return moreId_ > 0; }
  bool IsBusy() const { return busy_; }
  const std::string &DefaultCaption() const { return defaultCaption_; }
  const std::string &MoreCaption() const { return moreCaption_; }
  platform::ToolTip *GetToolTip() const { return tooltip_.get(); }

  // Opens at screen point p (the popup hangs to the left of it) with cell as the selected one.
  void PopupAt(platform::Point p, int cell);
  using platform::PopupWindow::PopupAt;

  // Client rectangle of a cell; empty for a cell that does not exist.
  platform::Rect CellRect(int cell) const;
  // The cell under a client point, kNoCell when none.
  int HitTest(platform::Point p) const;

  // Ends the popup with a choice; kMoreCell runs PickOther first.
  virtual void Choose(int cell);
  // The key handling of the popup (WM_KEYDOWN).
  void OnKey(int vk);

  std::optional<platform::LResult> Respond(const platform::Message &m) override;
  bool PreProcessMessage(const platform::Message &m) override;

protected:
  // defaultId / moreId: string ids of the special cells, <= 0 for none.
  PickerWindow(platform::Window *owner, int helpId, int controlId, int defaultId, int moreId,
               const platform::ResourceModule &module);
  ~PickerWindow() override;

  void SetCount(int n);
  void SetupWindow() override;
  // A colour cell's inside; the base draws nothing.
  virtual void DrawCellContent(int cell, platform::DeviceContext &dc, const platform::Rect &r);
  // The more cell's dialog: the chosen cell, or -1 to stay open. The base returns -1.
  virtual int PickOther();

  void SetHot(int cell);
  // The hint of string id (0: none) in the status bar of the frame above the popup.
  void ShowStatus(int id);
  int selected_ = kNoCell;
  int helpId_;

private:
  void DrawCell(int cell, platform::DeviceContext &dc);
  void Paint(platform::DeviceContext &dc);
  void Redraw(int cell);
  // Closes without a choice.
  void Dismiss();
  int LastCell() const { return count_ - 1; }
  int WrapCell() const;

  int controlId_;
  int defaultId_;
  int moreId_;
  int count_ = 1;
  int rows_ = 1;
  int margin_;
  int width_ = 0;
  int height_ = 0;
  int hot_ = kNoCell;
  bool busy_ = false;
  std::string defaultCaption_;
  std::string moreCaption_;
  const platform::ResourceModule *module_;
  std::unique_ptr<platform::ToolTip> tooltip_;
};

// 40 fixed colours, the colour dialog for any other.
class ColorPicker : public PickerWindow {
public:
  static constexpr int kColours = 40;
  // The table: five rows of eight, 0x00BBGGRR.
  static const platform::Colour kTable[kColours];

  // colour: the owner's current colour (negative: none of its own), updated by a choice.
  ColorPicker(platform::Window *owner, platform::Colour *colour, int helpId, int controlId,
              int defaultId, int moreId,
              const platform::ResourceModule &module = platform::ApplicationModule());

  // Opens for the current colour: the default cell for a negative colour (when there is one),
  // else the cell of the colour, else the more cell.
  void Popup(platform::Point screen);
  void Choose(int cell) override;
  // The palette the colour dialog of every ColorPicker works on (standard colours at first).
  static ColorPalette &SharedPalette();

protected:
  void DrawCellContent(int cell, platform::DeviceContext &dc, const platform::Rect &r) override;
  int PickOther() override;

private:
  platform::Colour *colour_;
};

// The 16 entries of a palette; the more cell edits the palette.
class PalettePicker : public PickerWindow {
public:
  PalettePicker(platform::Window *owner, ColorPalette *palette, int helpId, int controlId,
                int defaultId, int moreId,
                const platform::ResourceModule &module = platform::ApplicationModule());
  ColorPalette *GetPalette() const { return palette_; }

protected:
  void DrawCellContent(int cell, platform::DeviceContext &dc, const platform::Rect &r) override;
  // The dialog's result as it comes: the entry, bit 31 set when the palette changed; or -1.
  int PickOther() override;

private:
  ColorPalette *palette_;
};

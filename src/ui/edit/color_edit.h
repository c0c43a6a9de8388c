#pragma once
// Colour-index edits: a signed 16-bit field holding a palette colour number (1..16 name the
// entries of a window's palette, 0 no palette colour) whose text shows in the colour it names,
// with a button on the control id + 1 that opens the palette colour dialog.
//
// ColChkEdit adds a check box on id + 2 that replaces the own colour by an inherited one; the
// box travels in the sign of the value (negative: checked) and, by the check mode, disables the
// field while it is checked.
//
// Every change of the index by a scroll step, by the colour button or by leaving a field whose
// typed text changed it reaches the parent as WM_COMMAND (CPN_COLORCHANGED << 16 | id, the
// edit's handle); key steps send only the typed edits' own notice. The parent's WM_CTLCOLOREDIT
// handler calls ColorText for each colour-index edit so that the text takes its colour.

#include "platform/controls/button.h"
#include "ui/edit/edit_companions.h"
#include "ui/edit/typed_edit.h"

#include <cstdint>

namespace platform {
class DeviceContext;
}
struct ColorPalette;
class ColorEdit;
class ColChkEdit;

// The push button beside a colour-index edit: a click posts command 1180 to the edit.
class ColorEditButton : public platform::Button {
public:
  ColorEditButton(platform::Window *parent, int id, ColorEdit *edit)
      : platform::Button(parent, id), edit(edit) {}
  ColorEdit *edit;
  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  // Made after its edit: takes the edit's enabling then.
  void SetupWindow() override;
};

// The check box of a ColChkEdit; a click applies the edit's enabling rule.
class ColorCheck : public edCheck {
public:
  ColorCheck(platform::Window *parent, int id, ColChkEdit *edit)
      : edCheck(parent, id, false), edit(edit) {}
  ColChkEdit *edit;
  std::optional<platform::LResult> Respond(const platform::Message &m) override;
};

class ColorEdit : public S16Edit {
public:
  static constexpr int kPaletteCommand = 1180;

  ColorEdit(platform::Window *parent, int id, ColorPalette *palette, int dialogHelpId);

  ColorEditButton *colourButton;
  ColorCheck *colourCheck = nullptr;
  int dialogHelpId;

  // The button is enabled exactly when a palette is given; the range becomes 0..16.
  void SetPalette(ColorPalette *palette);
  ColorPalette *GetPalette() const { return palette_; }

  // For the parent's WM_CTLCOLOREDIT: when window (or control id) is this edit's, a palette is
  // set and the index is above 0, the text colour of dc becomes the entry. True when it did.
  bool ColorText(platform::DeviceContext &dc, platform::Handle window);
  bool ColorTextById(platform::DeviceContext &dc, int id);

  // A loud check of the text: 0 invalid, 1 valid and unchanged, 2 changed (notice sent).
  int CheckChange();

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;
  void EnableCompanions(bool enable) override;
  // The colour notice: the box goes off, the text is repainted, the parent is told.
  void ColourNotice();
  // Enable or disable the button by the rule: never enabled without a palette.
  void EnableButton(bool enable);
  // Pick from the palette colour dialog.
  void PickFromPalette();

  ColorPalette *palette_;
  bool busy_ = false;
  bool enabling_ = false; // the field enables itself and its companions
  bool going_ = false;    // the window is being destroyed
};

class ColChkEdit : public ColorEdit {
public:
  ColChkEdit(platform::Window *parent, int id, ColorPalette *palette, int dialogHelpId);

  // 0: the box does not affect enabling; > 0: the field is enabled while the box is checked;
  // < 0: while it is not checked.
  int32_t checkMode = -1;

  void ShowValue(int16_t v) override;
  int16_t ParseText(double *out = nullptr) override;
  bool IsBoxChecked() const;
  // Enables the field and its button by the box and the check mode.
  void ApplyEnablingRule();

protected:
  void OnScroll(int code) override;
  void EnableCompanions(bool enable) override;

private:
  void SetBox(bool checked);
};

/*
 * Runs an edit whose number picks a palette colour, together with its button and, in ColChkEdit, a
 * check box carried in the number's sign. Scroll steps, the palette dialog and text checks that
 * change the value end in ColourNotice, which unchecks the box, repaints the field and tells the
 * parent. A click on the button is posted to the edit as a command, and a click on the box runs
 * ApplyEnablingRule. The flags busy_, going_ and enabling_ keep these paths from re-entering each
 * other.
 */
#include "ui/edit/color_edit.h"

#include "base/text/text_routines.h"
#include "base/text/value_parse.h"
#include "diagram/palette/color_palette.h"
#include "platform/dc.h"
#include "platform/paint.h"
#include "ui/colour/choose_color_box.h"
#include "ui/colour/color_picker.h"

#include <cstdlib>

using namespace platform;

namespace {
// The control receives its own notification here, so both the code and the handle in lParam must
// match.
bool IsOwnNotice(const Window &w, const Message &m, int code) {
  return m.msg == WM_COMMAND && HighWord(m.wParam) == static_cast<unsigned>(code) &&
         static_cast<Handle>(m.lParam) == w.GetHandle();
}
} // namespace

std::optional<LResult> ColorEditButton::Respond(const Message &m) {
  if (IsOwnNotice(*this, m, BN_CLICKED)) {
    // Posted rather than sent, so the click is fully handled before the edit opens the modal
    // choice.
    if (edit)
      edit->PostMessage(WM_COMMAND, CommandWParam(ColorEdit::kPaletteCommand), 0);
    return 0;
  }
  return Button::Respond(m);
}

void ColorEditButton::SetupWindow() {
  Button::SetupWindow();
  if (edit)
    Enable(edit->GetPalette() != nullptr && edit->IsEnabled());
}

std::optional<LResult> ColorCheck::Respond(const Message &m) {
  if (IsOwnNotice(*this, m, BN_CLICKED) && edit) {
    // The box has toggled itself; the parent hears of the click as well.
    edit->ApplyEnablingRule();
    return std::nullopt;
  }
  return edCheck::Respond(m);
}

// ---- ColorEdit ------------------------------------------------------------------------------

ColorEdit::ColorEdit(Window *parent, int id, ColorPalette *palette, int helpId)
    : S16Edit(parent, id, nullptr, 0, 16), colourButton(new ColorEditButton(parent, id + 1, this)),
      dialogHelpId(helpId), palette_(palette) {}

// The flags are reset because going_ stays set after WM_DESTROY and would switch off the focus
// check if the window were made again.
void ColorEdit::SetupWindow() {
  busy_ = false;
  going_ = false;
  S16Edit::SetupWindow();
  EnableButton(IsEnabled());
  SetRange(0, 16);
  InvalidateRect(*this);
}

void ColorEdit::SetPalette(ColorPalette *palette) {
  palette_ = palette;
  if (colourButton)
    colourButton->Enable(palette != nullptr);
  SetRange(0, 16);
  if (Exists())
    InvalidateRect(*this);
}

// Disabling goes through in any case; a request to enable is dropped while there is no palette.
void ColorEdit::EnableButton(bool enable) {
  if (colourButton && (palette_ || !enable))
    colourButton->Enable(enable);
}

void ColorEdit::EnableCompanions(bool enable) {
  if (enabling_)
    return;
  EnableButton(enable);
}

bool ColorEdit::ColorText(DeviceContext &dc, Handle window) {
  if (!palette_ || window != GetHandle() || value <= 0)
    return false;
  // Numbers start at 1 and entries at 0, so value 1 takes entry 0; zero and negative values have
  // already been turned away above.
  dc.SetTextColor(palette_->GetColor(value - 1));
  return true;
}

bool ColorEdit::ColorTextById(DeviceContext &dc, int id) {
  return id == GetId() && ColorText(dc, GetHandle());
}

// The box goes off before the parent is told, and SendMessage waits for the parent, so its handler
// already sees the final state.
void ColorEdit::ColourNotice() {
  if (colourCheck)
    colourCheck->Uncheck();
  if (palette_ && Exists())
    InvalidateRect(*this);
  if (Window *parent = GetParent())
    parent->SendMessage(WM_COMMAND, CommandWParam(GetId(), CPN_COLORCHANGED),
                        static_cast<LParam>(GetHandle()));
}

int ColorEdit::CheckChange() {
  // Remembered before CheckInput, which may replace value with the number parsed from the text.
  const int16_t before = value;
  if (!CheckInput(false))
    return 0;
  if (Value() == before)
    return 1;
  ColourNotice();
  return 2;
}

void ColorEdit::PickFromPalette() {
  if (!palette_)
    return;
  const int32_t i = ChooseColorIndex(GetParent(), palette_->colors, dialogHelpId);
  if (i < 0)
    return;
  // The chosen entry 4 becomes the number 5; a negative answer has left the field untouched and
  // sent no notice.
  ShowClean(static_cast<int16_t>(i + 1));
  ColourNotice();
}

std::optional<LResult> ColorEdit::Respond(const Message &m) {
  switch (m.msg) {
  case WM_DESTROY:
    going_ = true;
    break;
  case WM_VSCROLL: {
    const int code = LowWord(m.wParam);
    OnScroll(code);
    // Only the stepping codes change the index (a scroll bar ends every click with
    // SB_ENDSCROLL).
    if (code == SB_LINEUP || code == SB_LINEDOWN)
      ColourNotice();
    return 0;
  }
  case WM_COMMAND:
    if (LowWord(m.wParam) == static_cast<unsigned>(kPaletteCommand) && m.lParam == 0) {
      PickFromPalette();
      return 0;
    }
    // Every loss of the focus checks, whatever the flags; a field going with its window is
    // left to the typed edit, which shows no box.
    if (IsOwnNotice(*this, m, EN_KILLFOCUS) && !going_) {
      // A message shown by CheckInput can take the focus and bring another EN_KILLFOCUS; busy_
      // stops that one from starting a nested check.
      if (!busy_) {
        busy_ = true;
        const int16_t before = value;
        if (CheckInput(false) && value != before)
          ColourNotice();
        busy_ = false;
      }
      return 0;
    }
    break;
  default:
    break;
  }
  return S16Edit::Respond(m);
}

// ---- ColChkEdit -----------------------------------------------------------------------------

ColChkEdit::ColChkEdit(Window *parent, int id, ColorPalette *palette, int helpId)
    : ColorEdit(parent, id, palette, helpId) {
  colourCheck = new ColorCheck(parent, id + 2, this);
}

// Until the box has a window, initialState holds its state; SetBox writes both, so the two agree.
bool ColChkEdit::IsBoxChecked() const {
  if (colourCheck->Exists())
    return colourCheck->GetValue() != 0;
  return colourCheck->initialState != 0;
}

void ColChkEdit::SetBox(bool checked) {
  colourCheck->initialState = checked ? 1 : 0;
  if (colourCheck->Exists())
    colourCheck->SetValue(checked ? 1 : 0);
}

// For -5 the box is checked and the text reads 5, while value keeps -5. The rule is applied last
// because it reads the box.
void ColChkEdit::ShowValue(int16_t v) {
  SetBox(v < 0);
  ShowNumber(std::abs(static_cast<int>(v)));
  value = v;
  ApplyEnablingRule();
}

// Takes the number from the text and its sign from the box: 5 with the box checked gives the value
// -5, while out receives 5. Text that is too long or cannot be evaluated falls back to the
// magnitude of the bound variable.
int16_t ColChkEdit::ParseText(double *out) {
  std::string text;
  const bool fits = ReadLine(text, Room());
  double x = 0;
  bool gives = false;
  if (fits) {
    const int c = CheckIntegerText(text.c_str(), true);
    double y = 0;
    gives = c == 1 || (c < 0 && CheckNumberText(text.c_str(), true) <= 0 && Evaluate(text, y));
  }
  int16_t t;
  if (gives) {
    EvaluateWithCommaRetry(text, x);
    t = FromDouble(x);
  } else {
    t = FromDouble(std::abs(static_cast<double>(*bound)));
    x = t;
  }
  value = IsBoxChecked() ? static_cast<int16_t>(-t) : t;
  if (out)
    *out = x;
  return value;
}

void ColChkEdit::ApplyEnablingRule() {
  bool enable = true;
  // With checkMode -1 a checked box disables the field and an unchecked one enables it; a positive
  // mode turns this round.
  if (checkMode != 0)
    enable = IsBoxChecked() != (checkMode < 0);
  // Set around Enable so that a call back into EnableCompanions returns at once and does not undo
  // the state chosen here.
  enabling_ = true;
  EnableButton(enable);
  Enable(enable);
  enabling_ = false;
}

void ColChkEdit::OnScroll(int code) {
  // A step leaves the inherited colour: the value turns to its magnitude, the box goes off.
  if (value < 0) {
    // Done before the base class steps, so a step from -5 starts at 5.
    value = static_cast<int16_t>(-value);
    SetBox(false);
  }
  ColorEdit::OnScroll(code);
}

void ColChkEdit::EnableCompanions(bool enable) {
  if (enabling_)
    return;
  enabling_ = true;
  // The box follows the caller's request alone, so the user can still uncheck it when the field
  // beside it stays disabled.
  colourCheck->Enable(enable);
  const bool e = enable && !IsBoxChecked();
  EnableButton(e);
  Enable(e);
  enabling_ = false;
}

#pragma once
// What a caller passes to the one-value input dialogs, the choice of their template, and the
// value the extra button leaves in a number dialog's variable.

#include <cstdint>

// Flags of InputInfo.
inline constexpr int32_t kInputChecked = 0x01;   // state of check box 1279 (in and out)
inline constexpr int32_t kInputScrollBar = 0x02; // number dialogs: an edit with a scroll bar
inline constexpr int32_t kInputHelpValue = 0x40; // value: help id (> 0) or -template id (< 0)
inline constexpr int32_t kInputHelpText = 0x80;  // value: the address of a help text

struct InputInfo {
  const char *caption = nullptr;
  const char *prompt = nullptr; // shown in static 1275
  // With kInputHelpValue an int; with kInputHelpText the address of a help text; with neither
  // the address of the extra button's text, or 0.
  std::intptr_t value = 0;
  const char *extraText = nullptr; // text of check box 1279; null = no check box
  int32_t flags = 0;
  const char *secondLabel = nullptr; // static of the two-text dialog

  // Fills the record; kInputHelpValue is added to flags.
  void Init(const char *caption, const char *prompt, int value, const char *extraText = nullptr,
            int32_t flags = 0, const char *secondLabel = nullptr);
  // Fills the record with a text address as value; flags as given.
  void InitHelpText(const char *caption, const char *prompt, const char *value,
                    const char *extraText = nullptr, int32_t flags = 0,
                    const char *secondLabel = nullptr);
  void SetFlag(int32_t bits, bool on);

  int HelpValue() const { return static_cast<int>(value); }
  const char *TextValue() const { return reinterpret_cast<const char *>(value); }
};

// Variants of the template table: a number, one text, two texts.
enum class InputVariant { Number = 0, OneText = 1, TwoTexts = 2 };

// What the template table gives for a dialog.
struct InputTemplate {
  int resId = 0;
  int32_t helpContext = 0;
  const char *helpText = nullptr;
  const char *extraButton = nullptr; // text of button 1281
};

// From an InputInfo: help (help id > 0 or a help text) picks 1271/1273/1295, an extra button
// text 1280/1297/1296, neither 1270/1272/1294; a negative help id names the template itself.
InputTemplate PickInputTemplate(InputVariant variant, const InputInfo &info);
// Without an InputInfo: a help value (> 0 help id, < 0 -template id, 0 none) or a help text.
InputTemplate PickInputTemplate(InputVariant variant, int helpValue, const char *helpText);

// The value the extra button leaves in the variable: minimum - 2, which callers recognise as
// below the range; where that is not below it (at the bottom of the int range, or lost in the
// rounding of a huge double) the lowest value of the type instead.
int32_t ExtraButtonMarker(int32_t minimum);
double ExtraButtonMarker(double minimum);

/*
 * Fills the record that callers hand to the input dialogs and turns it into a choice of template.
 * The two fillers store either an int or an address in the same value field, and the flag bits
 * alone tell which of them it is. Both PickInputTemplate overloads end in FromHelp, which selects
 * the table cell and registers the template before its id goes back.
 */
#include "ui/dialog/input_info.h"

#include "ui/dialog/res/input_resources.h"

#include <cmath>
#include <limits>

void InputInfo::Init(const char *caption_, const char *prompt_, int value_, const char *extraText_,
                     int32_t flags_, const char *secondLabel_) {
  caption = caption_;
  prompt = prompt_;
  value = value_;
  extraText = extraText_;
  // The bit is forced because value holds an int here; without it PickInputTemplate would take the
  // number for the address of a text.
  flags = flags_ | kInputHelpValue;
  secondLabel = secondLabel_;
}

void InputInfo::InitHelpText(const char *caption_, const char *prompt_, const char *value_,
                             const char *extraText_, int32_t flags_, const char *secondLabel_) {
  caption = caption_;
  prompt = prompt_;
  value = reinterpret_cast<std::intptr_t>(value_);
  extraText = extraText_;
  flags = flags_;
  secondLabel = secondLabel_;
}

void InputInfo::SetFlag(int32_t bits, bool on) {
  if (on)
    flags |= bits;
  else
    flags &= ~bits;
}

namespace {

constexpr int kTable[3][3] = {
    // help, extra button, neither
    {kInputNumberHelp, kInputNumberExtra, kInputNumber},
    {kInputTextHelp, kInputTextExtra, kInputText},
    {kInputTwoTextsHelp, kInputTwoTextsExtra, kInputTwoTexts},
};

InputTemplate FromHelp(InputVariant variant, int helpValue, const char *helpText,
                       const char *extra) {
  const auto &row = kTable[static_cast<int>(variant)];
  InputTemplate t;
  if (helpValue < 0) {
    // A negative value bypasses the table: -1273 yields template 1273 for every variant, with no
    // help context and no button text.
    t.resId = -helpValue;
  } else if (helpValue > 0 || helpText) {
    t.resId = row[0];
    t.helpContext = helpValue;
    // A help id wins over a text, so the result never carries both.
    t.helpText = helpValue > 0 ? nullptr : helpText;
  } else if (extra) {
    t.resId = row[1];
    t.extraButton = extra;
  } else {
    t.resId = row[2];
  }
  RegisterInputResources(t.resId);
  return t;
}

} // namespace

InputTemplate PickInputTemplate(InputVariant variant, const InputInfo &info) {
  // Tested first, so the int reading wins if both help bits are set.
  if (info.flags & kInputHelpValue)
    return FromHelp(variant, info.HelpValue(), nullptr, nullptr);
  if (info.flags & kInputHelpText)
    return FromHelp(variant, 0, info.TextValue(), nullptr);
  return FromHelp(variant, 0, nullptr, info.TextValue());
}

InputTemplate PickInputTemplate(InputVariant variant, int helpValue, const char *helpText) {
  return FromHelp(variant, helpValue, helpText, nullptr);
}

int32_t ExtraButtonMarker(int32_t minimum) {
  // Widened first, as the subtraction would overflow in 32 bits for the two lowest minimums.
  const int64_t m = static_cast<int64_t>(minimum) - 2;
  return m < std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::min()
                                                 : static_cast<int32_t>(m);
}

double ExtraButtonMarker(double minimum) {
  const double m = minimum - 2;
  // For 1e300 the subtraction rounds back to 1e300, so the comparison fails and minus infinity is
  // returned.
  return m < minimum ? m : -std::numeric_limits<double>::infinity();
}

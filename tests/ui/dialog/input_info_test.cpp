/*
 * Checks how InputInfo packs its settings and how they lead to a dialog template, without opening
 * a window. One value field serves as help id, help text or extra button label, and the flags
 * decide which. PickInputTemplate reads both and returns the template number with whichever of the
 * three applies. ExtraButtonMarker yields the number that stands for the extra button, including
 * at the ends of the int32_t and double ranges.
 */
#include "ui/dialog/input_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(InputInfo, InitAddsTheHelpFlagAndInitHelpTextKeepsTheFlags) {
  InputInfo info;
  info.Init("Titel", "Wert:", 123, "&Merken", kInputChecked | kInputScrollBar, "Zweites");
  EXPECT_EQ(info.flags, kInputChecked | kInputScrollBar | kInputHelpValue);
  EXPECT_EQ(info.HelpValue(), 123);
  EXPECT_STREQ(info.secondLabel, "Zweites");
  // Kept in a named array because TextValue is compared by address below, not by content.
  static const char kButtonText[] = "&Neue Gruppe";
  // Reuses the filled info: the flags are replaced, so kInputChecked and kInputHelpValue from the
  // call above must be gone.
  info.InitHelpText("Titel", "Wert:", kButtonText, nullptr, kInputScrollBar);
  EXPECT_EQ(info.flags, kInputScrollBar);
  EXPECT_EQ(info.TextValue(), kButtonText);
  // SetFlag takes several bits at once and leaves the others alone; kInputScrollBar stays set
  // here.
  info.SetFlag(kInputChecked | kInputHelpText, true);
  EXPECT_EQ(info.flags, kInputScrollBar | kInputChecked | kInputHelpText);
  info.SetFlag(kInputScrollBar | kInputChecked, false);
  EXPECT_EQ(info.flags, kInputHelpText);
}

TEST(InputInfo, TemplateTablePicksByHelpOrExtraButton) {
  static const char kHelp[] = "Hilfetext";
  static const char kExtra[] = "&Extra";
  struct Case {
    const char *what;
    InputVariant variant;
    int32_t flags;
    // Holds a number or a pointer, depending on flags. A negative number names a template
    // directly: -1500 picks 1500 and gives no help context.
    std::intptr_t value;
    int resId;
    int32_t helpContext;
    const char *helpText;
    const char *extra;
  } cases[] = {
      {"help id 0", InputVariant::Number, kInputHelpValue, 0, 1270, 0, nullptr, nullptr},
      {"help id 123", InputVariant::Number, kInputHelpValue, 123, 1271, 123, nullptr, nullptr},
      {"own template", InputVariant::Number, kInputHelpValue, -1500, 1500, 0, nullptr, nullptr},
      {"help text", InputVariant::OneText, kInputHelpText, reinterpret_cast<std::intptr_t>(kHelp),
       1273, 0, kHelp, nullptr},
      {"no help text", InputVariant::OneText, kInputHelpText, 0, 1272, 0, nullptr, nullptr},
      {"extra button", InputVariant::Number, 0, reinterpret_cast<std::intptr_t>(kExtra), 1280, 0,
       nullptr, kExtra},
      {"extra, one text", InputVariant::OneText, kInputChecked,
       reinterpret_cast<std::intptr_t>(kExtra), 1297, 0, nullptr, kExtra},
      {"extra, two texts", InputVariant::TwoTexts, 0, reinterpret_cast<std::intptr_t>(kExtra), 1296,
       0, nullptr, kExtra},
      {"two texts, help", InputVariant::TwoTexts, kInputHelpValue, 77, 1295, 77, nullptr, nullptr},
      {"two texts, neither", InputVariant::TwoTexts, 0, 0, 1294, 0, nullptr, nullptr},
  };
  for (const Case &c : cases) {
    InputInfo info;
    // The fields are set directly, so that each row states the exact flags and value.
    info.flags = c.flags;
    info.value = c.value;
    const InputTemplate t = PickInputTemplate(c.variant, info);
    EXPECT_EQ(t.resId, c.resId) << c.what;
    EXPECT_EQ(t.helpContext, c.helpContext) << c.what;
    // Compares addresses: the text is expected to be passed through, not copied.
    EXPECT_EQ(t.helpText, c.helpText) << c.what;
    EXPECT_EQ(t.extraButton, c.extra) << c.what;
  }
  // Without an InputInfo there is no extra button.
  EXPECT_EQ(PickInputTemplate(InputVariant::OneText, 0, kHelp).resId, 1273);
  EXPECT_EQ(PickInputTemplate(InputVariant::OneText, 0, nullptr).resId, 1272);
  // A negative id takes precedence over the help text given with it.
  EXPECT_EQ(PickInputTemplate(InputVariant::Number, -1285, kHelp).resId, 1285);
  // A positive help id takes precedence too, so the text is dropped.
  EXPECT_EQ(PickInputTemplate(InputVariant::Number, 44, kHelp).helpText, nullptr);
}

TEST(InputInfo, ExtraButtonMarkerStaysBelowTheRange) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  EXPECT_EQ(ExtraButtonMarker(1), -1);
  EXPECT_EQ(ExtraButtonMarker(0), -2);
  // The lowest minimum from which 2 can be subtracted without overflow.
  EXPECT_EQ(ExtraButtonMarker(kMin + 2), kMin);
  // minimum - 2 would wrap round to the top of the range.
  EXPECT_EQ(ExtraButtonMarker(-2147483647), kMin);
  // No int32_t lies below kMin, so here the marker equals the minimum itself.
  EXPECT_EQ(ExtraButtonMarker(kMin), kMin);

  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(ExtraButtonMarker(1.5), -0.5);
  // Doubles hold every whole number up to 2^53, about 9e15, so this difference is still exact.
  EXPECT_EQ(ExtraButtonMarker(-1e15), -1e15 - 2);
  // -1e300 - 2 rounds back to -1e300: inside the range.
  EXPECT_EQ(ExtraButtonMarker(-1e300), -inf);
  EXPECT_EQ(ExtraButtonMarker(-1.797693e308), -inf);
  EXPECT_EQ(ExtraButtonMarker(-inf), -inf);
  // A NaN minimum has no neighbours to subtract towards and also ends at minus infinity.
  EXPECT_EQ(ExtraButtonMarker(std::nan("")), -inf);
}

} // namespace

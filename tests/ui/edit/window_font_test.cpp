/*
 * Drives ChangeWindowFont and EnsureWindowFont on a real edit control and compares what the
 * caller's FontHolder ends up with against what the edit uses. TextWindow supplies the edit, and
 * each test then passes a holder, empty or filled, to one of the two functions. The results are
 * read from the holder's description, from the handle the edit returns for WM_GETFONT, and from
 * the font it shows. Answers for the font dialog are queued in Prompts before the call that opens
 * it.
 */
#include "ui/edit/window_font.h"

#include "platform/controls/edit.h"
#include "support/test_window.h"
#include "ui/support/ui_fixture.h"

#include <cmath>
#include <limits>

namespace {

using namespace platform;
using platform::test::TestWindow;

// A top-level window with one edit made by the program.
struct TextWindow {
  TextWindow() {
    window.MoveWindow({50, 50, 450, 250});
    window.Create();
    edit = new Edit(&window, 100, "Text", {10, 10, 300, 60}, WS_BORDER);
    edit->Create();
  }
  Handle FontOfEdit() { return static_cast<Handle>(edit->SendMessage(WM_GETFONT)); }
  TestWindow window;
  Edit *edit = nullptr;
};

FontDescription Described(const char *face, int height) {
  FontDescription d;
  d.face = face;
  d.height = height;
  return d;
}

TEST(WindowFont, StepsGrowOrShrinkByATenthAndTheWindowShowsItAtOnce) {
  uitest::Prompts prompts; // a step never asks
  struct Case {
    int height;
    double step;
    int expected;
  };
  // The expected heights fit a change rounded up to a whole unit: a tenth of 13 is 1.3, taken as
  // 2, so -13 becomes -15 or -11, and even 1e-9 moves it by 1. The sign is kept, the size stays
  // between 1 and 16384, and a height of 0 gives the same -13 as a start at -11.
  const Case cases[] = {
      {-13, 0.1, -15},  {-13, -0.1, -11},  {-5, 0.1, -6},        {-5, -0.1, -4}, {-20, 0.1, -22},
      {-1, -0.1, -1},   {-2, -0.5, -1},    {13, 0.1, 15},        {13, -0.1, 11}, {0, 0.1, -13},
      {-13, 1e-9, -14}, {-13, -1e300, -1}, {-13, 1e300, -16384},
  };
  for (const Case &c : cases) {
    TextWindow text;
    FontHolder font = std::make_unique<Font>(Described("Courier New", c.height));
    // Read before the call, because the step replaces the font object in the holder.
    const Handle old = font->GetHandle();
    ChangeWindowFont(font, *text.edit, c.step);
    ASSERT_TRUE(font) << c.height << " " << c.step;
    EXPECT_EQ(font->GetDescription().height, c.expected) << c.height << " " << c.step;
    EXPECT_EQ(font->GetDescription().face, "Courier New");
    EXPECT_EQ(Font::FromHandle(old), nullptr) << "the old font object is gone";
    EXPECT_EQ(text.FontOfEdit(), font->GetHandle());
    // The shown height is compared only for small negative results; the positive rows and the
    // -16384 limit are checked through the holder and the handle.
    if (c.expected < 0 && c.expected > -100) {
      EXPECT_EQ(text.edit->GetShownFont().height, c.expected) << c.height << " " << c.step;
    }
  }
}

TEST(WindowFont, WithoutAFontObjectTheDefaultGuiFontIsTheStart) {
  uitest::Prompts prompts;
  TextWindow text;
  FontHolder font;
  ChangeWindowFont(font, *text.edit, 0.1);
  ASSERT_TRUE(font);
  FontDescription expected = GetStockFont(DEFAULT_GUI_FONT)->GetDescription();
  // Only the height differs from the stock font, so the comparison also covers the face and the
  // other fields.
  expected.height = -13; // -11 and a tenth, rounded up to 2
  EXPECT_EQ(font->GetDescription(), expected);
  EXPECT_EQ(text.edit->GetShownFont().height, -13);

  // A step that is no number changes nothing.
  const Handle before = font->GetHandle();
  // Infinity is refused like NaN, while the finite 1e300 in the table above is carried out and
  // stops at the limit.
  ChangeWindowFont(font, *text.edit, std::numeric_limits<double>::quiet_NaN());
  ChangeWindowFont(font, *text.edit, std::numeric_limits<double>::infinity());
  EXPECT_EQ(font->GetHandle(), before);
}

TEST(WindowFont, StepZeroChoosesInTheFontDialogAndCancelChangesNothing) {
  uitest::Prompts prompts;
  TextWindow text;
  FontHolder font = std::make_unique<Font>(Described("Courier New", -13));
  // Set by hand, since the cancelled run is expected to leave the edit's font alone and could not
  // make it equal to keptHandle.
  text.edit->SendMessage(WM_SETFONT, font->GetHandle(), 1);
  const Font *kept = font.get();
  const Handle keptHandle = font->GetHandle();

  FontDescription chosen = Described("Times New Roman", -20);
  chosen.weight = 700;
  chosen.italic = true;
  // The answers are used in order: the first call is cancelled, the second gets the chosen font.
  prompts.AnswerFont(std::nullopt);
  prompts.AnswerFont(FontDialogResult{chosen, 0});

  ChangeWindowFont(font, *text.edit, 0);
  ASSERT_EQ(prompts.Records().size(), 1u);
  const PromptRecord &asked = prompts.Records()[0];
  EXPECT_EQ(asked.kind, PromptKind::Font);
  EXPECT_EQ(asked.owner, text.edit->GetHandle());
  EXPECT_EQ(asked.font.font, Described("Courier New", -13)) << "the dialog starts at the font";
  EXPECT_EQ(asked.font.flags, CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT);
  EXPECT_EQ(font.get(), kept) << "cancelled: the same font object";
  EXPECT_EQ(font->GetHandle(), keptHandle);
  EXPECT_EQ(text.FontOfEdit(), keptHandle);
  EXPECT_EQ(text.edit->GetShownFont().height, -13);

  ChangeWindowFont(font, *text.edit, 0);
  EXPECT_EQ(font->GetDescription(), chosen);
  EXPECT_EQ(text.FontOfEdit(), font->GetHandle());
  const FontDescription shown = text.edit->GetShownFont();
  EXPECT_EQ(shown.height, -20);
  EXPECT_EQ(shown.weight, 700);
  EXPECT_TRUE(shown.italic);
  // The shown face is the substitute the platform draws with; the holder's description keeps the
  // chosen name.
  EXPECT_EQ(shown.face, "Liberation Serif");
}

TEST(WindowFont, EnsureMakesTheDefaultGuiFontOnceAndGivesItToTheWindow) {
  TextWindow text;
  FontHolder font;
  EnsureWindowFont(font, *text.edit);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->GetDescription(), GetStockFont(DEFAULT_GUI_FONT)->GetDescription());
  // The holder owns its font, so it must not hold the shared stock object.
  EXPECT_NE(font.get(), GetStockFont(DEFAULT_GUI_FONT)) << "an object of the window's own";
  EXPECT_EQ(text.FontOfEdit(), font->GetHandle());
  EXPECT_EQ(text.edit->GetShownFont().height, -11);

  const Font *made = font.get();
  FontHolder other = std::make_unique<Font>(Described("Courier New", -18));
  EnsureWindowFont(font, *text.edit);
  EXPECT_EQ(font.get(), made) << "a held font stays";
  // A filled holder gets no new font, but its font is still handed to the window.
  EnsureWindowFont(other, *text.edit);
  EXPECT_EQ(text.FontOfEdit(), other->GetHandle());
  EXPECT_EQ(text.edit->GetShownFont().height, -18);
}

} // namespace

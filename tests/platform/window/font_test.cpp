/*
 * Checks how font objects, their handles and the windows using them depend on each other. A font's
 * handle travels to a window by WM_SETFONT and is read back by WM_GETFONT, while GetShownFont
 * tells what the window really displays. The two can differ, since a handle stops resolving when
 * its font object dies but the window keeps its look. Further tests cover parents, children and
 * dialogs, whose fonts are set separately once the windows exist.
 */
#include "platform/controls/edit.h"
#include "platform/dialog.h"
#include "platform/font.h"
#include "support/test_window.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using test::TestWindow;

// Yields 0 when the window has no font of its own, or when the one it was given is gone.
Handle FontOf(Window &w) { return static_cast<Handle>(w.SendMessage(WM_GETFONT)); }

// A negative height asks for a character height in pixels, as in Win32; fields not set here keep
// their defaults.
FontDescription Described(const char *face, int height) {
  FontDescription d;
  d.face = face;
  d.height = height;
  return d;
}

TEST(Font, StockFontsAreOneObjectEachForTheProgramsLifetime) {
  const Font *gui = GetStockFont(DEFAULT_GUI_FONT);
  const Font *ansi = GetStockFont(ANSI_VAR_FONT);
  ASSERT_TRUE(gui && ansi);
  EXPECT_NE(gui, ansi);
  EXPECT_EQ(GetStockFont(DEFAULT_GUI_FONT), gui);
  EXPECT_EQ(Font::FromHandle(gui->GetHandle()), gui);
  EXPECT_EQ(Font::FromHandle(ansi->GetHandle()), ansi);
  EXPECT_EQ(gui->GetDescription().height, -11);
  EXPECT_EQ(gui->GetDescription().face, "MS Shell Dlg");
  EXPECT_EQ(ansi->GetDescription().face, "MS Sans Serif");
  for (int index : {0, 13, 16, 18, -1})
    EXPECT_EQ(GetStockFont(index), nullptr) << index;
}

TEST(Font, HandlesOfGoneFontsFindNothing) {
  // Declared outside the block so that the number outlives the font it named.
  Handle h;
  {
    Font font(Described("Courier New", -12));
    h = font.GetHandle();
    ASSERT_NE(h, 0u);
    EXPECT_EQ(Font::FromHandle(h), &font);
  }
  EXPECT_EQ(Font::FromHandle(h), nullptr);
  EXPECT_EQ(Font::FromHandle(0), nullptr);
  // Flips one bit above the low 16, so a value that agrees only in its lower half must not find a
  // font either.
  EXPECT_EQ(Font::FromHandle(h ^ 0x10000), nullptr);
}

TEST(WindowFont, SetFontIsShownAndAnsweredUntilTheObjectGoes) {
  TestWindow window;
  window.MoveWindow({40, 40, 400, 300});
  auto *edit = new Edit(&window, 7, "Text", {10, 10, 200, 40}, WS_BORDER);
  // Held by pointer so the test can delete the font while the edit control still exists.
  auto font = std::make_unique<Font>(Described("Courier New", -17));
  // Given before the window exists: taken on when it is made.
  edit->SendMessage(WM_SETFONT, font->GetHandle(), 0);
  EXPECT_EQ(FontOf(*edit), font->GetHandle());
  EXPECT_EQ(edit->GetShownFont().height, -17);
  ASSERT_TRUE(window.Create());
  ASSERT_TRUE(edit->Exists());
  EXPECT_EQ(edit->GetShownFont().height, -17);
  // The shown face is the substitute actually used, whereas a Font's own description keeps the
  // requested name.
  EXPECT_EQ(edit->GetShownFont().face, "Liberation Mono");
  EXPECT_EQ(FontOf(window), 0u) << "the parent keeps its default font";
  EXPECT_NE(window.GetShownFont().height, -17);

  // A window whose font object is deleted answers 0 and keeps showing what it had.
  font.reset();
  EXPECT_EQ(FontOf(*edit), 0u);
  EXPECT_EQ(edit->GetShownFont().height, -17);

  // Handle 0: back to the default font, as the parent shows it.
  edit->SendMessage(WM_SETFONT, 0, 1);
  EXPECT_EQ(edit->GetShownFont(), window.GetShownFont());
  // A forged handle reads as 0.
  edit->SendMessage(WM_SETFONT, 0x7FFF1234u, 1);
  EXPECT_EQ(FontOf(*edit), 0u);
}

TEST(WindowFont, AParentsFontDoesNotReachItsChildWindows) {
  TestWindow window;
  window.MoveWindow({40, 40, 400, 300});
  auto *plain = new Edit(&window, 7, "ohne", {10, 10, 200, 40}, WS_BORDER);
  auto *own = new Edit(&window, 8, "eigene", {10, 50, 200, 80}, WS_BORDER);
  ASSERT_TRUE(window.Create());
  Font small(Described("Courier New", -9));
  own->SendMessage(WM_SETFONT, small.GetHandle(), 1);
  // Taken before the parent's font changes, so the later comparison would reveal any font passed
  // down to this child.
  const FontDescription before = plain->GetShownFont();

  Font big(Described("Times New Roman", -30));
  window.SendMessage(WM_SETFONT, big.GetHandle(), 1);
  EXPECT_EQ(window.GetShownFont().height, -30);
  EXPECT_EQ(plain->GetShownFont(), before);
  EXPECT_EQ(own->GetShownFont().height, -9);
  EXPECT_EQ(FontOf(*plain), 0u);
}

const ControlSpec kFontControls[] = {
    {ControlKind::Edit, 100, "", DluRect(5, 5, 80, 12), WS_BORDER | WS_TABSTOP},
    {ControlKind::Button, IDOK, "OK", DluRect(5, 22, 40, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
};

TEST(WindowFont, ADialogAndItsTemplateControlsAnswerTheTemplatesFont) {
  struct Case {
    FontSpec spec;
    int height;
    int weight;
  };
  // Ten points at 96 dpi are 10 * 96 / 72 = 13.3 pixels, hence -13; the bold flag turns weight 400
  // into 700.
  const Case cases[] = {{FontSpec{}, -11, 400}, {FontSpec{"MS Sans Serif", 10, true}, -13, 700}};
  for (const Case &c : cases) {
    const DialogSpec spec{0, "Schrift", c.spec, {100, 45}, WS_POPUP | WS_CAPTION, kFontControls};
    Dialog dialog(nullptr, spec);
    ASSERT_TRUE(dialog.Create());
    const Handle h = FontOf(dialog);
    const Font *font = Font::FromHandle(h);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetDescription(), DescriptionOf(c.spec));
    EXPECT_EQ(font->GetDescription().height, c.height);
    EXPECT_EQ(font->GetDescription().weight, c.weight);
    EXPECT_EQ(dialog.GetShownFont().height, c.height);
    EXPECT_EQ(dialog.GetShownFont().weight, c.weight);
    Window *edit = dialog.GetControl(100);
    ASSERT_NE(edit, nullptr);
    // Dialog and controls answer the very same handle, so they share one font object rather than
    // equal copies.
    EXPECT_EQ(FontOf(*edit), h);
    EXPECT_EQ(FontOf(*dialog.GetControl(IDOK)), h);
    EXPECT_EQ(edit->GetShownFont(), dialog.GetShownFont());

    // The window system gives a dialog's new font to the dialog alone.
    Font big(Described("Courier New", -25));
    dialog.SendMessage(WM_SETFONT, big.GetHandle(), 1);
    EXPECT_EQ(FontOf(dialog), big.GetHandle());
    EXPECT_EQ(FontOf(*edit), h);
    EXPECT_EQ(edit->GetShownFont().height, c.height);
    // Closes the dialog while big is still alive; big is declared later, so at the end of the
    // scope it would be destroyed before the dialog.
    dialog.Destroy(0);
  }
}

} // namespace
} // namespace platform

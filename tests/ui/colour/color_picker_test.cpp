/*
 * Drives the ColorPicker and PalettePicker popups with simulated keys and mouse input and checks
 * what they leave behind. A popup is built on the fixture's owner window, opened with Popup or
 * PopupAt, and then asked for its hot and selected cell. Picking a colour cell writes the bound
 * colour and sends a WM_COMMAND that the owner records, while closing without a pick sends none.
 * Cells count row by row, eight to a row, and the default and more cells have codes of their own.
 * An answer for the colour dialog must be set in prompts before the input that opens it.
 */
#include "ui/colour/color_picker.h"

#include "diagram/palette/color_palette.h"
#include "platform/controls/control.h"
#include "platform/controls/tooltip.h"
#include "platform/dc.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "ui/colour/colour_fixture.h"
#include "ui/colour/res/colour_resources.h"

using namespace platform;
using colourtest::ColourFrameTest;

namespace {

// Halves with integer division, so an 18 pixel cell starting at x = 6 gives 15, well inside the
// cell's edges.
Point Centre(const Rect &r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

class PickerTest : public ColourFrameTest {
protected:
  // An id of 0 leaves that special cell out. The picker is bound to the member colour: tests set
  // it before Popup to steer the selection and read it after a pick. EXPECT_TRUE is used because
  // the ASSERT macros need a function that returns void.
  ColorPicker *MakePicker(int defaultId = kStrDefaultColour, int moreId = kStrOtherColour) {
    auto *p = new ColorPicker(owner, &colour, kColorPickerHelp, kColorPickerId, defaultId, moreId);
    EXPECT_TRUE(p->Create());
    return p;
  }
  // The queue is pumped after press and release so that the effects of the key are in place before
  // the next check.
  void Key(Window &w, int vk) {
    SendKeyInput(vk, true, &w);
    SendKeyInput(vk, false, &w);
    uitest::Pump(2);
  }
  // Red is cell 16 of the table. GoogleTest builds a new fixture for each test, so a change made
  // in one test does not reach the next.
  Colour colour = MakeColour(255, 0, 0);
};

TEST_F(PickerTest, SizesAndCellsFollowTheSpecialCells) {
  ColorPicker *both = MakePicker();
  // The margin depends on the system's border width, so the expected sizes and positions are all
  // built from it.
  const int m = both->Margin();
  EXPECT_EQ(m, GetSystemMetrics(SM_CXBORDER) + 5);
  EXPECT_EQ(both->Rows(), 5);
  EXPECT_EQ(both->Width(), 2 * m + 144);
  // Five rows of 18 plus both margins, then the special cells: 26 is the default cell's 22 and a
  // gap of 4 above the table, 28 is a gap of 8 and the more cell's 20 below it.
  EXPECT_EQ(both->Height(), 5 * 18 + 2 * m + 28 + 26);
  EXPECT_EQ(both->CellRect(0), (Rect{m, m + 26, m + 18, m + 44}));
  // Cell 13 is row 1, column 5, since 13 = 1 * 8 + 5.
  EXPECT_EQ(both->CellRect(13), (Rect{m + 5 * 18, m + 26 + 18, m + 6 * 18, m + 26 + 36}));
  EXPECT_EQ(both->CellRect(kDefaultCell), (Rect{m, m, both->Width() - m, m + 22}));
  EXPECT_EQ(both->CellRect(kMoreCell),
            (Rect{m, both->Height() - m - 20, both->Width() - m, both->Height() - m}));
  EXPECT_EQ(both->CellRect(40), Rect{});
  // Left and top edges belong to a cell, right and bottom ones to the next.
  EXPECT_EQ(both->HitTest({m + 18, m + 26}), 1);
  EXPECT_EQ(both->HitTest({m + 17, m + 26 + 17}), 0);
  EXPECT_EQ(both->HitTest({m, m}), kDefaultCell);
  // The margin is at least 5 pixels wide, so this point lies on the popup but in no cell.
  EXPECT_EQ(both->HitTest({1, 1}), kNoCell);
  EXPECT_EQ(both->HitTest({m + 1, both->Height() - m - 1}), kMoreCell);

  ColorPicker *plain = MakePicker(0, 0);
  EXPECT_EQ(plain->Height(), 5 * 18 + 2 * m);
  EXPECT_EQ(plain->CellRect(0).top, m);
  EXPECT_EQ(plain->CellRect(kDefaultCell), Rect{});
  EXPECT_EQ(plain->CellRect(kMoreCell), Rect{});

  // Only the layout is asked for, so this picker gets no palette and is not created as a window.
  // Its 16 entries fill two rows of eight.
  auto *palette = new PalettePicker(owner, nullptr, kPalettePickerHelp, kPalettePickerId,
                                    kStrNoColour, kStrEditColours);
  EXPECT_EQ(palette->Rows(), 2);
  EXPECT_EQ(palette->Height(), 2 * 18 + 2 * m + 28 + 26);
}

TEST_F(PickerTest, OpeningSelectsTheCellOfTheColourAndHangsLeftInsideTheScreen) {
  ColorPicker *p = MakePicker();
  const int sw = GetSystemMetrics(SM_CXSCREEN);
  const int sh = GetSystemMetrics(SM_CYSCREEN);
  // The point given to Popup is the popup's top right corner, so the left edge is at.x minus the
  // width. The result is then moved onto the screen: x = 10 would start left of it and becomes 0,
  // and an overhang on the right or at the bottom ends one pixel short of the screen edge.
  struct Case {
    Colour colour;
    Point at;
    int selected;
    Point origin;
  } cases[] = {
      {MakeColour(255, 0, 0), {300, 100}, 16, {300 - p->Width(), 100}},
      {MakeColour(255, 255, 255), {10, -20}, 39, {0, 0}},
      {MakeColour(1, 2, 3), {sw + 40, 100}, kMoreCell, {sw - p->Width() - 1, 100}},
      {kDefaultColour, {400, sh - 10}, kDefaultCell, {400 - p->Width(), sh - p->Height() - 1}},
  };
  for (const Case &c : cases) {
    colour = c.colour;
    p->Popup(c.at);
    EXPECT_TRUE(p->IsOpen());
    EXPECT_EQ(GetCapture(), p);
    EXPECT_EQ(p->Selected(), c.selected) << c.colour;
    // Opening marks the cell of the current colour as selected but makes no cell hot; that takes a
    // key or the mouse.
    EXPECT_EQ(p->Hot(), kNoCell);
    const Rect r = p->GetWindowRect();
    EXPECT_EQ((Point{r.left, r.top}), c.origin) << c.colour;
    EXPECT_EQ(r.Width(), p->Width());
    EXPECT_EQ(r.Height(), p->Height());
    Key(*p, VK_ESCAPE);
    EXPECT_FALSE(p->IsOpen());
  }
  EXPECT_TRUE(owner->commands.empty());

  // Without a default cell a colour of none's own is not in the table either.
  ColorPicker *plain = MakePicker(0, kStrOtherColour);
  colour = kDefaultColour;
  plain->Popup({300, 100});
  EXPECT_EQ(plain->Selected(), kMoreCell);
  plain->ClosePopup();
}

TEST_F(PickerTest, KeysWalkTheCellsAndWrapOverTheSpecialCells) {
  ColorPicker *p = MakePicker();
  p->Popup({300, 100});
  // The ring runs default cell, 0 to 39, more cell, and back to the default cell. Up and down move
  // by eight within the table; a step that would leave it goes to the special cell on that side,
  // so down from 37 (37 + 8 = 45) lands on the more cell. Each step starts from the hot cell of
  // the step before, so the order matters.
  struct Step {
    int vk;
    int hot;
  } steps[] = {
      {VK_HOME, kDefaultCell},
      {VK_RIGHT, 0},
      {VK_LEFT, kDefaultCell},
      {VK_LEFT, kMoreCell},
      {VK_LEFT, 39},
      {VK_RIGHT, kMoreCell},
      {VK_RIGHT, kDefaultCell},
      {VK_DOWN, 0},
      {VK_DOWN, 8},
      {VK_UP, 0},
      {VK_UP, kDefaultCell},
      {VK_UP, kMoreCell},
      {VK_UP, 39},
      {VK_LEFT, 38},
      {VK_LEFT, 37},
      {VK_DOWN, kMoreCell},
      {VK_DOWN, kDefaultCell},
      {VK_END, kMoreCell},
  };
  for (const Step &s : steps) {
    Key(*p, s.vk);
    EXPECT_EQ(p->Hot(), s.hot) << "key " << s.vk;
  }

  // Without special cells the walk wraps to cell 0 and the ends are the first and last cell.
  ColorPicker *plain = MakePicker(0, 0);
  // The first popup is still open and holds the capture, so it is closed before the other one
  // opens.
  p->ClosePopup();
  plain->Popup({300, 100});
  const Step plainSteps[] = {{VK_END, 39}, {VK_RIGHT, 0}, {VK_LEFT, 39}, {VK_DOWN, 0},
                             {VK_UP, 39},  {VK_HOME, 0},  {VK_DOWN, 8}};
  for (const Step &s : plainSteps) {
    Key(*plain, s.vk);
    EXPECT_EQ(plain->Hot(), s.hot) << "key " << s.vk;
  }

  // Enter chooses the hot cell: the colour is written and the owner told.
  Key(*plain, VK_RETURN);
  EXPECT_FALSE(plain->IsOpen());
  EXPECT_EQ(colour, ColorPicker::kTable[8]);
  ASSERT_EQ(owner->commands.size(), 1u);
  EXPECT_EQ(owner->commands[0].id, kColorPickerId);
  EXPECT_EQ(owner->commands[0].code, CPN_PICKED);
  // The command carries the picker's handle, which tells the owner which popup was used.
  EXPECT_EQ(owner->commands[0].lParam, static_cast<LParam>(plain->GetHandle()));
  EXPECT_EQ(plain->Selected(), 8);
}

TEST_F(PickerTest, TheMouseShowsHintsAndPicks) {
  ColorPicker *p = MakePicker();
  EXPECT_EQ(p->DefaultCaption(), "Standardfarbe");
  EXPECT_EQ(p->MoreCaption(), "   Andere Farbe");
  EXPECT_EQ(p->GetToolTip()->TextAt(*p, Centre(p->CellRect(kMoreCell))), "Farbe aus der Palette");
  EXPECT_EQ(p->GetToolTip()->TextAt(*p, Centre(p->CellRect(kDefaultCell))), "Standardfarbe wählen");

  p->Popup({300, 100});
  SendMouseInput(*p, WM_MOUSEMOVE, Centre(p->CellRect(kMoreCell)));
  EXPECT_EQ(p->Hot(), kMoreCell);
  EXPECT_EQ(Hint(), "Beliebige Farbe aus der Palette auswählen");
  SendMouseInput(*p, WM_MOUSEMOVE, Centre(p->CellRect(kDefaultCell)));
  EXPECT_EQ(Hint(), "Standardfarbe für diese Einstellung wählen");
  SendMouseInput(*p, WM_MOUSEMOVE, Centre(p->CellRect(21)));
  EXPECT_EQ(p->Hot(), 21);
  // Colour cells have no hint of their own, so moving onto one clears the text left by the special
  // cell.
  EXPECT_EQ(Hint(), "");
  // Between the cells the hot cell stays.
  SendMouseInput(*p, WM_MOUSEMOVE, {1, 1});
  EXPECT_EQ(p->Hot(), 21);

  SendMouseInput(*p, WM_LBUTTONDOWN, Centre(p->CellRect(21)));
  SendMouseInput(*p, WM_LBUTTONUP, Centre(p->CellRect(21)));
  EXPECT_FALSE(p->IsOpen());
  EXPECT_EQ(GetCapture(), nullptr);
  // Cell 21 is row 2, column 5 of the table, pure blue.
  EXPECT_EQ(colour, MakeColour(0, 0, 255));
  ASSERT_EQ(owner->commands.size(), 1u);

  // The default cell leaves the colour to the owner.
  p->Popup({300, 100});
  // The button press alone makes the choice; no release is sent before the checks. The owner gets
  // its command although the colour keeps the blue of the earlier pick.
  SendMouseInput(*p, WM_LBUTTONDOWN, Centre(p->CellRect(kDefaultCell)));
  EXPECT_EQ(p->Selected(), kDefaultCell);
  EXPECT_EQ(colour, MakeColour(0, 0, 255));
  EXPECT_EQ(owner->commands.size(), 2u);

  // A click outside (the popup holds the capture) closes without a choice; so does a click on
  // the popup's border.
  p->Popup({300, 100});
  SendMouseInput(*owner, WM_LBUTTONDOWN, {5, 5});
  SendMouseInput(*owner, WM_LBUTTONUP, {5, 5});
  EXPECT_FALSE(p->IsOpen());
  p->Popup({300, 100});
  SendMouseInput(*p, WM_LBUTTONDOWN, {1, 1});
  EXPECT_TRUE(p->IsOpen());
  p->ClosePopup();
  // Still the two commands of the earlier picks: closing without a choice adds none.
  EXPECT_EQ(owner->commands.size(), 2u);
}

TEST_F(PickerTest, OtherColoursComeFromTheSharedPalette) {
  ColorPicker *p = MakePicker();
  colour = MakeColour(1, 2, 3);
  // Cancelled: the popup stays open and holds the capture again.
  prompts.AnswerColour(std::nullopt);
  p->Popup({300, 100});
  // End makes the more cell hot, and Enter on it opens the colour dialog instead of picking at
  // once.
  Key(*p, VK_END);
  Key(*p, VK_RETURN);
  EXPECT_TRUE(p->IsOpen());
  EXPECT_EQ(GetCapture(), p);
  EXPECT_FALSE(p->IsBusy());
  EXPECT_TRUE(owner->commands.empty());
  // The current colour came in as entry 0 of the dialog's custom colours.
  ASSERT_EQ(prompts.Records().size(), 1u);
  EXPECT_EQ(prompts.Records()[0].colour.custom[0], MakeColour(1, 2, 3));

  // A colour the user defines in entry 5 is taken and stays for the next picker.
  std::array<Colour, 16> custom{};
  // Starting from the palette's present entries makes entry 5 the only difference the dialog hands
  // back.
  for (int i = 0; i < 16; ++i)
    custom[static_cast<std::size_t>(i)] = ColorPicker::SharedPalette().GetColor(i);
  custom[5] = MakeColour(10, 20, 30);
  prompts.AnswerColour(MakeColour(10, 20, 30), custom);
  // No End is needed here: the cancelled dialog left the popup open with the more cell still hot.
  Key(*p, VK_RETURN);
  EXPECT_FALSE(p->IsOpen());
  EXPECT_EQ(colour, MakeColour(10, 20, 30));
  // After a pick through the dialog this is the number of the palette entry, not a table cell;
  // cell 5 of the table would be (0, 0, 128).
  EXPECT_EQ(p->Selected(), 5);
  EXPECT_EQ(owner->commands.size(), 1u);
  EXPECT_EQ(ColorPicker::SharedPalette().GetColor(5), MakeColour(10, 20, 30));

  // A chosen colour that is none of the 16 keeps the popup open.
  p->Popup({300, 100});
  prompts.AnswerColour(MakeColour(99, 98, 97));
  Key(*p, VK_END);
  // Space chooses the hot cell just as Enter does.
  Key(*p, VK_SPACE);
  EXPECT_TRUE(p->IsOpen());
  EXPECT_EQ(colour, MakeColour(10, 20, 30));
  p->ClosePopup();
}

TEST_F(PickerTest, ThePalettePopupEditsThePaletteAndReportsChanges) {
  ColorPalette palette;
  palette.SetDefault();
  auto *p = new PalettePicker(owner, &palette, kPalettePickerHelp, kPalettePickerId, kStrNoColour,
                              kStrEditColours);
  ASSERT_TRUE(p->Create());
  p->PopupAt({300, 100}, 3);
  EXPECT_EQ(p->Selected(), 3);
  std::array<Colour, 16> custom{};
  for (int i = 0; i < 16; ++i)
    custom[static_cast<std::size_t>(i)] = palette.GetColor(i);
  // Entry 3 was selected on opening, but the dialog returns the colour of entry 2, so the result
  // must follow the dialog and not the old selection.
  custom[2] = MakeColour(7, 7, 7);
  prompts.AnswerColour(MakeColour(7, 7, 7), custom);
  SendMouseInput(*p, WM_MOUSEMOVE, Centre(p->CellRect(kMoreCell)));
  EXPECT_EQ(Hint(), "Eintrag des ausgewählten Farbwertes in der Palette bearbeiten");
  SendMouseInput(*p, WM_LBUTTONDOWN, Centre(p->CellRect(kMoreCell)));
  EXPECT_FALSE(p->IsOpen());
  EXPECT_EQ(Hint(), "");
  // The entry comes back with the top bit set, 0x80000000 | 2, which sets a result of the edit
  // dialog apart from a plain entry number. The cast makes the comparison unsigned.
  EXPECT_EQ(static_cast<uint32_t>(p->Selected()), 0x80000002u);
  EXPECT_EQ(palette.GetColor(2), MakeColour(7, 7, 7));
  ASSERT_EQ(owner->commands.size(), 1u);
  EXPECT_EQ(owner->commands[0].id, kPalettePickerId);
}

TEST_F(PickerTest, F1OpensTheHelpOfThePopupAndDeactivationClosesIt) {
  uitest::HelpCapture help;
  ColorPicker *p = MakePicker();
  p->Popup({300, 100});
  // Help leaves the popup open, unlike Escape, and the request carries the popup's own help
  // context.
  Key(*p, VK_F1);
  ASSERT_EQ(help.sink.Requests().size(), 1u);
  EXPECT_EQ(help.sink.Requests()[0].command, HELP_CONTEXT);
  EXPECT_EQ(help.sink.Requests()[0].context, static_cast<uint32_t>(kColorPickerHelp));
  EXPECT_TRUE(p->IsOpen());
  SendMouseInput(*p, WM_MOUSEMOVE, Centre(p->CellRect(kMoreCell)));
  EXPECT_FALSE(Hint().empty());
  NotifyApplicationActivation(true);
  NotifyApplicationActivation(false);
  EXPECT_FALSE(p->IsOpen());
  EXPECT_EQ(Hint(), "");
  // Makes the application active again after the test has switched it off.
  NotifyApplicationActivation(true);
  EXPECT_TRUE(owner->commands.empty());
}

TEST_F(PickerTest, CellsShowTheirColoursAndTheSelectedState) {
  colour = MakeColour(1, 2, 3);
  ColorPicker *p = MakePicker();
  p->Popup({300, 100});
  uitest::Pump();
  // The bitmap has the popup's full size, so the cell rectangles can be used on it without an
  // offset.
  MemoryDC dc({p->Width(), p->Height()});
  ASSERT_TRUE(RenderWindow(*p, dc));
  for (int i = 0; i < ColorPicker::kColours; ++i)
    EXPECT_EQ(dc.GetPixel(Centre(p->CellRect(i))), ColorPicker::kTable[i]) << "cell " << i;
  // The more cell is selected and shows the colour in a square at its left end.
  const Rect more = p->CellRect(kMoreCell);
  // This point is 9 pixels in from the left and halfway down the cell's height of 20.
  EXPECT_EQ(dc.GetPixel({more.left + 5 + 4, more.top + 10}), MakeColour(1, 2, 3));
  p->ClosePopup();
}

} // namespace

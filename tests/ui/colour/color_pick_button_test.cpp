/*
 * Drives the colour buttons with simulated mouse and keys and checks what they store, report and
 * paint. A button opens its popup, the popup's choice becomes the button's colour or index, and
 * the owner window gets a change command, which the fixture collects. The painting tests draw a
 * button into a memory bitmap and compare single pixels with the rectangles the button reports.
 * The caller's variable follows the choice once Store is called.
 */
#include "ui/colour/color_pick_button.h"

#include "diagram/palette/color_palette.h"
#include "platform/controls/control.h"
#include "platform/dc.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/paint.h"
#include "ui/colour/colour_fixture.h"
#include "ui/colour/res/colour_resources.h"

using namespace platform;
using colourtest::ColourFrameTest;

namespace {

Point Centre(const Rect &r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

class SwatchTest : public ColourFrameTest {
protected:
  // The caption, place and style are set before Create makes the window. The check is an EXPECT
  // because an ASSERT can't be used in a function that returns a value.
  template <class B> B *Place(B *b, const char *text = "Farbe", Rect rect = {10, 10, 130, 34}) {
    b->Configure(text, rect, BS_PUSHBUTTON | WS_TABSTOP);
    EXPECT_TRUE(b->Create());
    return b;
  }
  // The button as it shows.
  std::unique_ptr<MemoryDC> Render(Window &w) {
    // Any pending repaint is done first; the bitmap has the size of the client area, so its pixels
    // have the same coordinates as SwatchRect.
    UpdateWindow(w);
    const Rect r = w.GetClientRect();
    auto dc = std::make_unique<MemoryDC>(Size{r.Width(), r.Height()});
    EXPECT_TRUE(RenderWindow(w, *dc));
    return dc;
  }
  // Sends press and release as a pair, then lets the message queue run so that the effect is there
  // for the next check.
  void Key(Window &w, int vk) {
    SendKeyInput(vk, true, &w);
    SendKeyInput(vk, false, &w);
    uitest::Pump(2);
  }
  // Filters the owner's commands and does not clear them, so the counts in a test add up from its
  // start.
  std::vector<colourtest::Command> Changes() const {
    std::vector<colourtest::Command> out;
    for (const auto &c : owner->commands)
      if (c.code == CPN_COLORCHANGED)
        out.push_back(c);
    return out;
  }
};

TEST_F(SwatchTest, APressDropsThePopupBelowTheButtonAndAChoiceIsNoticed) {
  Colour variable = MakeColour(255, 0, 0);
  auto *b = Place(new ColorPickControl(owner, 501, 0, 1, &variable));
  ColorPicker *popup = b->GetPicker();
  // The popup window is made together with the button and stays closed until a press.
  ASSERT_TRUE(popup->Exists());
  EXPECT_FALSE(popup->IsOpen());
  EXPECT_EQ(popup->GetId(), kColorPickerId);

  SendMouseInput(*b, WM_LBUTTONDOWN, {5, 5});
  ASSERT_TRUE(popup->IsOpen());
  // The button took red from the variable at construction, and the popup marks the matching cell.
  EXPECT_EQ(popup->Selected(), 16);
  const Rect pr = popup->GetWindowRect();
  // The lower right corner of the button on the screen: the popup hangs from it, right edges
  // aligned.
  const Point corner = b->ClientToScreen({b->GetClientRect().right, b->GetClientRect().bottom});
  EXPECT_EQ(pr.right, corner.x);
  EXPECT_EQ(pr.top, corner.y);

  // The default cell: -5, told to the dialog; the variable waits for Store.
  SendMouseInput(*popup, WM_LBUTTONDOWN, Centre(popup->CellRect(kDefaultCell)));
  SendMouseInput(*popup, WM_LBUTTONUP, Centre(popup->CellRect(kDefaultCell)));
  uitest::Pump();
  EXPECT_FALSE(popup->IsOpen());
  EXPECT_EQ(b->GetColour(), kDefaultColour);
  ASSERT_EQ(Changes().size(), 1u);
  EXPECT_EQ(Changes()[0].id, 501);
  // The command carries the button's handle as well as its id, so the owner can tell which control
  // sent it.
  EXPECT_EQ(Changes()[0].lParam, static_cast<LParam>(b->GetHandle()));
  EXPECT_EQ(variable, MakeColour(255, 0, 0));
  b->Store();
  EXPECT_EQ(variable, kDefaultColour);

  // By keys from the button: a colour cell writes the colour.
  b->Click();
  ASSERT_TRUE(popup->IsOpen());
  EXPECT_EQ(popup->Selected(), kDefaultCell);
  // Home, Down and Down lead to cell 8, and Return takes it.
  Key(*popup, VK_HOME);
  Key(*popup, VK_DOWN);
  Key(*popup, VK_DOWN);
  Key(*popup, VK_RETURN);
  EXPECT_EQ(b->GetColour(), ColorPicker::kTable[8]);
  EXPECT_EQ(Changes().size(), 2u);

  // Esc closes without a notice.
  b->Click();
  Key(*popup, VK_ESCAPE);
  EXPECT_FALSE(popup->IsOpen());
  EXPECT_EQ(Changes().size(), 2u);

  Colour other = MakeColour(1, 2, 3);
  // Binding another variable shows its colour at once, without a choice or a Store.
  b->Bind(&other);
  EXPECT_EQ(b->GetColour(), other);
}

TEST_F(SwatchTest, TheIndexPickerTakesTheLowWordOfItsPopup) {
  ColorPalette palette;
  palette.SetDefault();
  auto *b = Place(new ColorIndexPicker(owner, 502, 0, &palette));
  PalettePicker *popup = b->GetPicker();
  EXPECT_EQ(popup->GetId(), kPalettePickerId);
  EXPECT_EQ(popup->DefaultCaption(), "Keine Farbe (unsichtbar)");
  EXPECT_EQ(popup->MoreCaption(), "Farben bearbeiten");
  b->SetIndex(4);
  b->Click();
  EXPECT_EQ(popup->Selected(), 4);
  // The press alone makes the choice here; no release is sent before the index is read.
  SendMouseInput(*popup, WM_LBUTTONDOWN, Centre(popup->CellRect(11)));
  EXPECT_EQ(b->GetIndex(), 11);
  b->Click();
  SendMouseInput(*popup, WM_LBUTTONDOWN, Centre(popup->CellRect(kDefaultCell)));
  EXPECT_EQ(b->GetIndex(), -1);
  // An edited palette entry comes with the top bit set.
  std::array<Colour, 16> custom{};
  // Starts from the palette's own colours, so entry 6 is the one difference the dialog's answer
  // brings.
  for (int i = 0; i < 16; ++i)
    custom[static_cast<std::size_t>(i)] = palette.GetColor(i);
  custom[6] = MakeColour(5, 6, 7);
  // The answer has to be queued before the press on the cell, which asks for the colour right
  // away.
  prompts.AnswerColour(MakeColour(5, 6, 7), custom);
  b->Click();
  SendMouseInput(*popup, WM_LBUTTONDOWN, Centre(popup->CellRect(kMoreCell)));
  // The popup's value would be 0x80000006 here; its low word gives the index 6.
  EXPECT_EQ(b->GetIndex(), 6);
  EXPECT_EQ(palette.GetColor(6), MakeColour(5, 6, 7));
  // One notice for each of the three choices, 11, -1 and 6; SetIndex(4) sent none.
  EXPECT_EQ(Changes().size(), 3u);
}

TEST_F(SwatchTest, TheSwatchFrameFollowsTheLightnessAndTheOptions) {
  const Colour face = GetSysColor(COLOR_3DFACE);
  const Colour shadow = GetSysColor(COLOR_3DSHADOW);
  // The frame contrasts with the fill: a component sum below 192 gets white, from 192 on black.
  // CPB_BLACKFRAME forces black, so dark blue with a sum of 128 loses its white frame. A disabled
  // button has a grey frame, CPB_LINE leaves white around a line of the colour, and with
  // CPB_RECESSED the corner pixel already shows the fill.
  struct Case {
    uint32_t options;
    Colour colour;
    bool enabled;
    Colour frame;  // at the swatch's left top corner
    Colour inside; // right inside the frame's left top
  } cases[] = {
      {0, MakeColour(64, 64, 63), true, 0xFFFFFF, MakeColour(64, 64, 63)}, // 191: dark
      {0, MakeColour(64, 64, 64), true, 0, MakeColour(64, 64, 64)},        // 192: light
      {CPB_BLACKFRAME, MakeColour(0, 0, 128), true, 0, MakeColour(0, 0, 128)},
      {0, MakeColour(0, 0, 128), false, 0x808080, face},
      {CPB_LINE, MakeColour(0, 0, 128), true, 0, 0xFFFFFF},
      {CPB_BLACKFRAME | CPB_RECESSED, MakeColour(0, 0, 128), true, MakeColour(0, 0, 128),
       MakeColour(0, 0, 128)},
  };
  // The buttons of all cases stay on the owner at the same place, so each gets an id of its own
  // and is rendered by itself.
  int id = 600;
  for (const Case &c : cases) {
    auto *b = Place(new ColorPickControl(owner, id++, c.options));
    b->SetColour(c.colour);
    b->Enable(c.enabled);
    auto dc = Render(*b);
    const Rect r = b->SwatchRect();
    EXPECT_EQ(dc->GetPixel({r.left, r.top}), c.frame) << c.options << " " << c.colour;
    EXPECT_EQ(dc->GetPixel({r.left + 1, r.top + 1}), c.inside) << c.options << " " << c.colour;
    if (c.options & CPB_LINE) {
      EXPECT_EQ(dc->GetPixel({r.left + 5, (r.top + r.bottom) / 2}), c.colour);
    }
  }

  // The disabled fill is the diagonal pattern of the colour on the face.
  auto *dis = Place(new ColorPickControl(owner, 620, 0));
  dis->SetColour(MakeColour(0, 0, 128));
  dis->Enable(false);
  auto dc = Render(*dis);
  const Rect r = dis->SwatchRect();
  int coloured = 0, faced = 0;
  // Eight neighbouring pixels are one full period of the pattern, so the counts hold wherever the
  // pattern starts.
  for (int x = r.left + 1; x < r.left + 9; ++x) {
    const Colour px = dc->GetPixel({x, r.top + 2});
    coloured += px == MakeColour(0, 0, 128);
    faced += px == face;
  }
  EXPECT_EQ(coloured, 2); // rows of 0x88, 0x11, ...: two pixels in eight
  EXPECT_EQ(faced, 6);

  // A negative colour: the face colour, crossed unless 0x20.
  auto *crossed = Place(new ColorPickControl(owner, 621, 0));
  auto *plain = Place(new ColorPickControl(owner, 622, CPB_NOCROSS));
  crossed->SetColour(kDefaultColour);
  plain->SetColour(kDefaultColour);
  // Counts shadow-coloured pixels inside the one-pixel frame, so the frame can't add to the
  // result.
  auto countShadow = [&](ColorPickControl *b) {
    auto d = Render(*b);
    const Rect s = b->SwatchRect();
    int n = 0;
    for (int y = s.top + 1; y < s.bottom - 1; ++y)
      for (int x = s.left + 1; x < s.right - 1; ++x)
        n += d->GetPixel({x, y}) == shadow;
    EXPECT_EQ(d->GetPixel({s.left, s.top}), 0u); // the face is light: black frame
    return n;
  };
  // Two crossing strokes give about two pixels in a row; the six rows taken off leave room for a
  // margin and for rows where the strokes meet.
  EXPECT_GT(countShadow(crossed), 2 * (crossed->SwatchRect().Height() - 6));
  EXPECT_EQ(countShadow(plain), 0);
}

TEST_F(SwatchTest, TheBandLiesBetweenCaptionAndGlyph) {
  // Each button is 200 by 24 pixels. Three have an empty caption, which leaves the whole width to
  // band and glyph.
  auto *narrow = Place(new ColorPickControl(owner, 630, CPB_NARROW), "", {10, 40, 210, 64});
  auto *wide = Place(new ColorPickControl(owner, 631, 0), "", {10, 70, 210, 94});
  auto *noArrow = Place(new ColorPickControl(owner, 632, CPB_NOARROW), "", {10, 100, 210, 124});
  auto *none = Place(new ColorPickControl(owner, 633, CPB_NOSWATCH), "Farbe", {10, 130, 210, 154});
  for (auto *b : {narrow, wide, noArrow, none})
    b->SetColour(MakeColour(0, 0, 255));
  Render(*narrow);
  const Rect n = narrow->SwatchRect();
  EXPECT_EQ(n.Width(), 4 * n.Height());
  auto dcWide = Render(*wide);
  const Rect w = wide->SwatchRect();
  EXPECT_GT(w.Width(), 4 * w.Height());
  // Counted from the right edge at 200: 4 pixels of border, the glyph and a gap of 3.
  EXPECT_EQ(w.right, 200 - 4 - kDropGlyphWidth - 3);
  // The glyph's black tip under the middle of its top row.
  const int gy = (24 - kDropGlyphHeight) / 2;
  EXPECT_EQ(dcWide->GetPixel({wide->SwatchRight() + 2, gy + 2}), 0u);
  // The glyph's top row starts at SwatchRight itself, two pixels left of the tip and two rows
  // above it.
  EXPECT_EQ(dcWide->GetPixel({wide->SwatchRight() + 0, gy + 0}), 0u);
  Render(*noArrow);
  // Without the glyph the border is 2 instead of 4, so the band ends at 195.
  EXPECT_EQ(noArrow->SwatchRect().right, 200 - 2 - 3);
  auto dcNone = Render(*none);
  int blue = 0;
  // Row 12 is the middle of the 24 pixel height, where a band would cross it if one were painted.
  for (int x = 0; x < 200; ++x)
    blue += dcNone->GetPixel({x, 12}) == MakeColour(0, 0, 255);
  EXPECT_EQ(blue, 0);
  // The left end still moves past the caption although no band is painted.
  EXPECT_GT(none->SwatchLeft(), 10); // after the caption
}

} // namespace

// The picture checks a person makes: run with --gtest_also_run_disabled_tests (under xvfb-run
// for the real look). ORV_COLOUR_POPUP_PNG, ORV_PALETTE_POPUP_PNG and ORV_SWATCH_PNG name the
// files (defaults in the current folder).
//
// The check against ImageMagick runs always (skipped without `convert`): it reads the rendered
// 40-colour popup and two swatch buttons back from PNG files.

#include "diagram/palette/color_palette.h"
#include "platform/dc.h"
#include "platform/keyboard.h"
#include "platform/paint.h"
#include "ui/colour/color_pick_button.h"
#include "ui/colour/colour_fixture.h"
#include "ui/colour/res/colour_resources.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <unistd.h>

using namespace platform;
using colourtest::ColourFrameTest;

namespace {

namespace fs = std::filesystem;

// Only an unset variable gives the fallback; one set to an empty string is returned as it is.
const char *PathOr(const char *variable, const char *fallback) {
  const char *path = std::getenv(variable);
  return path ? path : fallback;
}

// Pending painting is done first so that the picture shows the current state. Only the client area
// is saved, and the result is false if either drawing or writing the file fails.
bool SavePicture(Window &w, const std::string &path) {
  UpdateWindow(w);
  const Rect r = w.GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});
  return RenderWindow(w, dc) && dc.SavePng(path);
}

class ColourPictures : public ColourFrameTest {
protected:
  // A window of swatch buttons in their options, captions as a dialog would have them.
  Window *SwatchPanel() {
    auto *panel = new colourtest::OwnerWindow(frame, 90);
    panel->MoveWindow({20, 20, 420, 300});
    EXPECT_TRUE(panel->Create());
    struct Row {
      const char *text;
      uint32_t options;
      Colour colour;
      bool enabled;
    } rows[] = {
        {"&Linienfarbe", 0, MakeColour(192, 0, 0), true},
        {"&Hintergrund", 0, MakeColour(0, 0, 128), true},
        {"Schmal (0x02)", CPB_NARROW, MakeColour(255, 255, 0), true},
        {"Linie (0x04)", CPB_LINE, MakeColour(0, 128, 0), true},
        {"Rahmen (0x08)", CPB_BLACKFRAME, MakeColour(0, 0, 0), true},
        {"Vertieft (0x10)", CPB_RECESSED, MakeColour(0, 192, 192), true},
        {"Standardfarbe", 0, kDefaultColour, true},
        {"Ohne Kreuz (0x20)", CPB_NOCROSS, kDefaultColour, true},
        {"Ohne Pfeil (0x40)", CPB_NOARROW, MakeColour(255, 0, 255), true},
        {"Gesperrt", 0, MakeColour(0, 0, 192), false},
    };
    int y = 6;
    int id = 700;
    // Buttons are 23 high at a step of 27, so the tenth starts at 6 + 9 * 27 = 249 and ends at
    // 272, inside the panel's height of 300. Ids run from 700 to 709, and the two index pickers
    // below take 710 and 711.
    for (const Row &r : rows) {
      auto *b = new ColorPickControl(panel, id++, r.options);
      b->Configure(r.text, {6, y, 190, y + 23}, BS_PUSHBUTTON);
      b->SetColour(r.colour);
      EXPECT_TRUE(b->Create());
      b->Enable(r.enabled);
      y += 27;
    }
    // The index pickers get a pointer to the fixture's member and not to a local, because the
    // panel is drawn after this function has returned.
    ColorPalette *palette = &palette_;
    palette_.SetDefault();
    auto *index = new ColorIndexPicker(panel, id++, 0, palette);
    index->Configure("Palette &3", {200, 6, 390, 29}, BS_PUSHBUTTON);
    // Indexes count from 0, so the caption's 3 is index 2. The picker below shows the state
    // without an entry, index -1.
    index->SetIndex(2);
    EXPECT_TRUE(index->Create());
    auto *none = new ColorIndexPicker(panel, id++, 0, palette);
    none->Configure("Keine", {200, 33, 390, 56}, BS_PUSHBUTTON);
    none->SetIndex(-1);
    EXPECT_TRUE(none->Create());
    uitest::Pump();
    return panel;
  }
  ColorPalette palette_;
};

TEST_F(ColourPictures, DISABLED_WritesBothPopups) {
  Colour colour = MakeColour(255, 0, 0);
  auto *picker = new ColorPicker(owner, &colour, kColorPickerHelp, kColorPickerId,
                                 kStrDefaultColour, kStrOtherColour);
  ASSERT_TRUE(picker->Create());
  picker->Popup({400, 100});
  // Key presses are enough to move the hot cell, so no releases are sent.
  SendKeyInput(VK_RIGHT, true, picker);
  SendKeyInput(VK_DOWN, true, picker);
  SendKeyInput(VK_DOWN, true, picker);
  uitest::Pump();
  EXPECT_TRUE(SavePicture(*picker, PathOr("ORV_COLOUR_POPUP_PNG", "colour_popup.png")));
  picker->ClosePopup();

  ColorPalette palette;
  palette.SetDefault();
  auto *pal = new PalettePicker(owner, &palette, kPalettePickerHelp, kPalettePickerId, kStrNoColour,
                                kStrEditColours);
  ASSERT_TRUE(pal->Create());
  pal->PopupAt({400, 100}, 5);
  // The hot cell moves to the edit cell while entry 5 stays selected, so the picture shows both
  // states.
  SendKeyInput(VK_END, true, pal);
  uitest::Pump();
  EXPECT_TRUE(SavePicture(*pal, PathOr("ORV_PALETTE_POPUP_PNG", "palette_popup.png")));
  pal->ClosePopup();
}

TEST_F(ColourPictures, DISABLED_WritesSwatchButtonsInTheirOptions) {
  Window *panel = SwatchPanel();
  EXPECT_TRUE(SavePicture(*panel, PathOr("ORV_SWATCH_PNG", "swatch_buttons.png")));
}

// The pixels of a PNG as ImageMagick reads them: "#RRGGBB" by (x, y).
std::map<std::pair<int, int>, std::string> ReadWithImageMagick(const std::string &png) {
  std::map<std::pair<int, int>, std::string> pixels;
  // The path stands in single quotes for the shell, so it must not contain one itself. A depth of
  // 8 gives two hex digits per channel, which is what the parser below counts on.
  const std::string command = "convert '" + png + "' -depth 8 txt:- 2>/dev/null";
  FILE *pipe = popen(command.c_str(), "r");
  // The caller sees a failed start as an empty map.
  if (!pipe)
    return pixels;
  char line[256];
  while (std::fgets(line, sizeof line, pipe)) {
    int x = 0, y = 0;
    // Pixel lines begin with "x,y:"; the header line of the text format does not and is skipped.
    if (std::sscanf(line, "%d,%d:", &x, &y) != 2)
      continue;
    // Takes '#' and six digits, so alpha digits that may follow are dropped: "#800000FF" becomes
    // "#800000".
    const char *hash = std::strchr(line, '#');
    if (hash && std::strlen(hash) >= 7)
      pixels[{x, y}] = std::string(hash, 7);
  }
  pclose(pipe);
  return pixels;
}

// Seven characters and the terminating zero fill the buffer exactly. Upper case digits match those
// ImageMagick prints: (0, 0, 128) gives "#000080".
std::string Hex(Colour c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", RedOf(c), GreenOf(c), BlueOf(c));
  return text;
}

TEST_F(ColourPictures, ImageMagickReadsTheTableColoursAndTheSwatchFrames) {
  if (std::system("convert -version > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "ImageMagick (convert) is not installed";
  // The process id keeps test runs that go on at the same time out of each other's files.
  const fs::path dir = fs::temp_directory_path() / ("orv_colour_im_" + std::to_string(getpid()));
  fs::create_directories(dir);

  Colour colour = MakeColour(1, 2, 3);
  auto *picker = new ColorPicker(owner, &colour, kColorPickerHelp, kColorPickerId,
                                 kStrDefaultColour, kStrOtherColour);
  ASSERT_TRUE(picker->Create());
  picker->Popup({400, 100});
  const std::string popupPng = (dir / "popup.png").string();
  ASSERT_TRUE(SavePicture(*picker, popupPng));
  picker->ClosePopup();
  const auto popup = ReadWithImageMagick(popupPng);
  // The map has one entry per coordinate, so an equal count means that every pixel of the popup
  // was read. It also guards the lookups below, as at() throws on a missing point.
  ASSERT_EQ(popup.size(), static_cast<std::size_t>(picker->Width() * picker->Height()));
  // Written out here instead of taken from ColorPicker::kTable, so that a wrong entry there is
  // noticed. Row and column give the cell number as row * 8 + col.
  const int table[5][8][3] = {
      {{128, 0, 0},
       {128, 96, 0},
       {128, 128, 0},
       {0, 128, 0},
       {0, 128, 128},
       {0, 0, 128},
       {128, 0, 128},
       {0, 0, 0}},
      {{192, 0, 0},
       {192, 128, 0},
       {192, 192, 0},
       {0, 192, 0},
       {0, 192, 192},
       {0, 0, 192},
       {192, 0, 192},
       {128, 128, 128}},
      {{255, 0, 0},
       {255, 192, 0},
       {255, 255, 0},
       {0, 255, 0},
       {0, 255, 255},
       {0, 0, 255},
       {255, 0, 255},
       {192, 192, 192}},
      {{255, 192, 192},
       {255, 240, 192},
       {255, 255, 192},
       {192, 255, 192},
       {192, 255, 255},
       {192, 192, 255},
       {255, 192, 255},
       {224, 224, 224}},
      {{255, 224, 224},
       {255, 244, 224},
       {255, 255, 224},
       {224, 255, 224},
       {224, 255, 255},
       {224, 224, 255},
       {255, 224, 255},
       {255, 255, 255}},
  };
  const int m = picker->Margin();
  for (int row = 0; row < 5; ++row)
    for (int col = 0; col < 8; ++col) {
      // Cell centres from the layout rule, not from the popup's own geometry.
      const int x = m + col * 18 + 9;
      // The 26 is the space the default cell takes above the table. Row 2 gives m + 26 + 36 + 9 =
      // m + 71.
      const int y = m + 26 + row * 18 + 9;
      const int *rgb = table[row][col];
      EXPECT_EQ(popup.at({x, y}), Hex(MakeColour(rgb[0], rgb[1], rgb[2])))
          << "row " << row + 1 << ", column " << col + 1;
    }

  // A light and a dark swatch: black and white frames.
  auto *light = new ColorPickControl(owner, 801, 0);
  auto *dark = new ColorPickControl(owner, 802, 0);
  light->Configure("Hell", {10, 10, 150, 34}, BS_PUSHBUTTON);
  dark->Configure("Dunkel", {10, 40, 150, 64}, BS_PUSHBUTTON);
  light->SetColour(MakeColour(255, 255, 192));
  dark->SetColour(MakeColour(0, 0, 128));
  ASSERT_TRUE(light->Create());
  ASSERT_TRUE(dark->Create());
  // The frame contrasts with the fill: black around the pale yellow, white around the dark blue.
  for (auto [button, frameHex, fillHex] :
       {std::tuple{light, "#000000", "#FFFFC0"}, std::tuple{dark, "#FFFFFF", "#000080"}}) {
    const std::string png = (dir / (std::to_string(button->GetId()) + ".png")).string();
    ASSERT_TRUE(SavePicture(*button, png));
    const auto px = ReadWithImageMagick(png);
    const Rect s = button->SwatchRect();
    EXPECT_EQ(px.at({s.left, s.top}), frameHex);
    // The right and bottom edges lie outside the rectangle, so the last frame pixel is one less in
    // both directions.
    EXPECT_EQ(px.at({s.right - 1, s.bottom - 1}), frameHex);
    EXPECT_EQ(px.at({(s.left + s.right) / 2, (s.top + s.bottom) / 2}), fillHex);
  }
  // A failed ASSERT returns before this line, and the PNG files then stay in the folder.
  fs::remove_all(dir);
}

} // namespace

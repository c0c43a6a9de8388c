#pragma once
// The colour dialog over a palette of 16 colours: the palette is shown as the custom colours,
// custom colours the user changed go back into the palette, and the chosen colour is reported
// as the palette entry it equals. Palettes are kept in a settings section as "r,g,b" strings.

#include "platform/geometry.h"

#include <cstdint>

namespace platform {
class Window;
}
class SettingsKey;

constexpr int kPaletteSize = 16;
using PaletteColours = platform::Colour[kPaletteSize];

// A colour value that names a system colour (high byte 0x80, index in the low byte) as the RGB
// value it stands for; any other value with its high byte cleared.
platform::Colour ResolveColour(platform::Colour c);

// -1 when cancelled or when no custom colour equals the chosen one; else the last index whose
// custom colour equals it, with bit 31 set when any palette entry changed.
int32_t ChooseColorBox(platform::Window *parent, PaletteColours &palette, int helpContext);
// -1 as above, else the index without the changed bit.
int32_t ChooseColorIndex(platform::Window *parent, PaletteColours &palette, int helpContext);

// Entry i from the value named by nameFormat with i + 1 ("RGB%d"); entries whose value is
// missing or does not hold exactly three numbers stay. False without a section.
bool ReadCustomColors(PaletteColours &palette, SettingsKey *section, const char *nameFormat);
// False without a section or when the store refused a value.
bool WriteCustomColors(const PaletteColours &palette, SettingsKey *section, const char *nameFormat);

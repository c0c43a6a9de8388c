/*
 * Stores sixteen packed colours and does arithmetic on their components: SetRGB packs through
 * MakeClampedRGB and stores through SetColor, while ScaleColor unpacks, scales and packs again.
 */
#include "diagram/palette/color_palette.h"

#include <cmath>

namespace {
constexpr uint32_t kStandardColours[ColorPalette::kSize] = {
    0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0x00E0FF, 0xFF00FF, 0xFFFF00, 0x00A0FF,
    0xB0B0B0, 0x0000C0, 0x009000, 0x800000, 0x00A0D0, 0x800080, 0x808000, 0x8080FF,
};

int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// NaN counts as 0.
int ScaledComponent(uint32_t c, double factor) {
  const double v = std::ceil(static_cast<double>(c) * factor);
  // The negated test also holds for NaN, which must not reach the integer cast.
  if (!(v > 0))
    return 0;
  return v > 255 ? 255 : static_cast<int>(v);
}
} // namespace

void ColorPalette::SetDefault() {
  for (int i = 0; i < kSize; ++i)
    colors[i] = kStandardColours[i];
}

uint32_t ColorPalette::GetColor(int32_t index) const {
  // Indices above 15 wrap round: 18 reads entry 2.
  return index < 0 ? kDefaultColour : colors[index & 15];
}

void ColorPalette::SetColor(int32_t index, uint32_t value) {
  if (index >= 0 && index < kSize)
    colors[index] = value;
}

void ColorPalette::SetRGB(int32_t index, int red, int green, int blue) {
  SetColor(index, MakeClampedRGB(red, green, blue));
}

bool ColorPalette::operator==(const ColorPalette &other) const {
  for (int i = 0; i < kSize; ++i)
    if (colors[i] != other.colors[i])
      return false;
  return true;
}

uint32_t MakeClampedRGB(int red, int green, int blue) {
  return static_cast<uint32_t>(Clamp255(red)) | static_cast<uint32_t>(Clamp255(green)) << 8 |
         static_cast<uint32_t>(Clamp255(blue)) << 16;
}

uint32_t ScaleColor(uint32_t colour, double factor) {
  // The marker has to be caught before its bytes are scaled like a colour's. Otherwise 0x0000FF at
  // factor 0.5 gives 127.5, rounded up to 128, so 0x000080.
  if (colour == kDefaultColour || factor == 1.0)
    return colour;
  const int r = ScaledComponent(colour & 0xFF, factor);
  const int g = ScaledComponent((colour >> 8) & 0xFF, factor);
  const int b = ScaledComponent((colour >> 16) & 0xFF, factor);
  return MakeClampedRGB(r, g, b);
}

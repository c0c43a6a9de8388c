#pragma once
// The 16-colour palette that curves, data views and diagram windows index (1-based colour
// numbers: number k takes entry k - 1). Colours are 0x00BBGGRR values; -5 (0xFFFFFFFB) marks
// a setting without a colour of its own and passes through the colour functions unchanged.

#include <cstdint>

constexpr uint32_t kDefaultColour = 0xFFFFFFFBu; // -5

struct ColorPalette {
  static constexpr int kSize = 16;
  // Same type as the colour dialog's palette (PaletteColours), so it can be passed as is.
  uint32_t colors[kSize] = {};

  void SetDefault();
  // -5 for a negative index; otherwise entry (index AND 15).
  uint32_t GetColor(int32_t index) const;
  // Entries 0..15 only; other indices are ignored.
  void SetColor(int32_t index, uint32_t value);
  void SetRGB(int32_t index, int red, int green, int blue);

  bool operator==(const ColorPalette &other) const;
  bool operator!=(const ColorPalette &other) const { return !(*this == other); }
};

// Each component clamped to 0..255 and packed as red + 256 green + 65536 blue.
uint32_t MakeClampedRGB(int red, int green, int blue);
// Each component times factor, rounded up and clamped to 0..255; -5 and a factor of exactly 1
// give the colour unchanged. Bits above the blue byte are dropped.
uint32_t ScaleColor(uint32_t colour, double factor);

#pragma once
// The display state of a data-set grid as its owners store it in projects: ten little-endian
// 32-bit words (40 bytes), the doubles as two words each, low word first.

#include <cstdint>

struct DSetGridSettings {
  // Bits of the flags word.
  static constexpr uint32_t kRowWise = 0x1;
  static constexpr uint32_t kModified = 0x2;
  static constexpr uint32_t kOwnerBits = 0xF0000000u; // left to the owner

  uint32_t owner = 0; // the owner's own word (the data-entry window: the data-set index)
  uint32_t flags = 0;
  int32_t row = 0;
  int32_t columnIndex = 0; // current column - 1
  double upperLimit = 0;
  double lowerLimit = 0;
  int32_t digits = 0; // user convention: > 0 significant digits, < 0 fixed decimals
  int32_t columnWidth = 0;

  static constexpr int kWords = 10;
  static constexpr int kBytes = 40;

  uint32_t RowHeight() const { return (flags >> 2) & 0x3FF; }
  // The font height byte taken as signed (a LOGFONT height), 0 for none.
  int FontHeight() const { return static_cast<int8_t>((flags >> 12) & 0xFF); }
  int FontWeight() const { return static_cast<int>((flags >> 20) & 0xFF) * 16; }
  void SetRowHeight(int pixels) {
    flags = (flags & ~(0x3FFu << 2)) | (static_cast<uint32_t>(pixels) & 0x3FF) << 2;
  }
  void SetFont(int height, int weight) {
    flags = (flags & ~(0xFFFFu << 12)) | (static_cast<uint32_t>(height) & 0xFF) << 12 |
            (static_cast<uint32_t>(weight) & 0xFF0) << 16;
  }

  void ToWords(int32_t *words) const;
  void FromWords(const int32_t *words);
  void ToBytes(unsigned char *bytes) const;
  void FromBytes(const unsigned char *bytes);

  // What a project may hold is bounded before it reaches a grid: digits to -13..13, a current
  // cell inside rows x columns, the column width to 8..maxColumnWidth; NaN limits become the
  // initial ones.
  void Clamp(int rows, int columns, int maxColumnWidth);
};

#pragma once
// The interactive-alignment settings of an image window: display levels and backgrounds of the
// comparison, the search, the comparison method, the option bits, the resolution and the limits
// of the runs. Stored as a 44-byte little-endian block in image-edit files and projects; the
// block's bytes that carry no setting are kept as they were read.

#include <cstdint>

struct ManualAlignSettings {
  static constexpr uint32_t kSize = 44;

  // Flags bits (check box 19448 + bit).
  enum : uint16_t {
    FlagCentroid = 0x001,      // searches start with centroid iterations
    FlagLockMarked = 0x002,    // marked images are skipped
    FlagAutoAdjust = 0x004,    // every shown image is searched
    FlagTogether = 0x008,      // with rotation: the two sub-fields move together
    FlagRotation = 0x010,      // rotation and scale from two sub-fields
    FlagSeparate = 0x020,      // both sub-fields are searched, each by itself
    FlagFromStored = 0x040,    // advancing starts from the stored alignment
    FlagOnlyMarked = 0x080,    // only marked images are visited
    FlagSnapScale = 0x100,     // snap the scale to a whole number within 3 %
    FlagPolynomial = 0x200,    // accepting fits a polynomial transform
    FlagCurrentLayout = 0x8000 // set in every stored block
  };
  enum : int16_t {
    MethodCorrelation,
    MethodLinear,
    MethodQuadratic,
    MethodMultiplied,
    MethodGradient
  };

  uint16_t size = kSize;
  uint16_t level[3] = {}; // display gain per channel; 0 excludes the channel
  int16_t background[3] = {};
  uint16_t searchCount = 0;  // centroid iterations N (1..10)
  uint16_t searchRadius = 0; // largest search step in resolution steps (1..30)
  int16_t method = MethodCorrelation;
  uint16_t reserved = 0; // no setting; kept
  uint16_t flags = FlagCurrentLayout;
  int16_t resolution = 0; // 0 pixel, 1 1/2, 2 1/4, 3 1/8
  double limit = 0;
  uint16_t interpRadius = 0; // half size of the sub-pixel fit grid; 0 = no sub-pixel search
  uint16_t stopAbove = 0;
  unsigned char spare[6] = {}; // no setting; kept

  // Byte offsets inside the block.
  static constexpr uint32_t kFlagsOffset = 22;
  static constexpr uint32_t kInterpRadiusOffset = 34;
  static constexpr uint32_t kStopAboveOffset = 36;

  void Load(const unsigned char block[kSize]);
  void Store(unsigned char block[kSize]) const;

  // Bits 1 and 7 exclude each other: setting 7 clears 1.
  void SetFlag(uint16_t bit, bool on);
  // A fresh window's block (all levels 0) and a red level of 0xFFFF mean: not yet set.
  bool LevelsUnset() const;
  // The smallest non-zero level, a red level of 0 or 0xFFFF counting as 0xFFFF.
  uint32_t CommonDivisor() const;
};

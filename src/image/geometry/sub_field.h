#pragma once
// Rectangular part of an image ("Ausschnitt") that alignment and stacking
// work on, as one axis record for x and one for y.

#include <cstdint>

struct SubFieldAxis {
  static constexpr uint32_t kToEnd = 0xFFFFFFFFu; // count up to the image end

  int32_t start = 0;
  uint32_t count = kToEnd;
  int32_t step = 1;

  // Defined when the count, read as a signed number, is positive.
  bool IsDefined() const { return static_cast<int32_t>(count) > 0; }
};

struct SubField {
  static constexpr int kRecordSize = 24;

  SubFieldAxis axis[2]; // x, y

  void Reset();
  // Offset in 1/256 pixel of the axis centre from the centre of an image
  // axis of the given size; 0 for a whole-image axis.
  int32_t CentreShift(int axisIndex, int32_t size) const;

  void Store(unsigned char *out) const;
  void Load(const unsigned char *in);
};

// Rounds v (1/256 pixel) to a multiple of 1/2^b pixel, b = 0..8 (clamped).
int32_t RoundToSubPixel(int32_t v, int b);

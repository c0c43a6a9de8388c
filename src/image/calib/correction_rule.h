#pragma once
// The per-channel arithmetic of dark subtraction and flat normalisation. Every pixel loop that
// calibrates (the correction iterator, the readers' copy-out, 32-bit sums) calls these, so a
// channel is corrected the same way whatever path it takes.
//
// v the channel value, d the dark value, factor the flat table entry of the flat value, p the
// pedestal (black offset left in place by the flat). Products are float, truncated towards zero.

#include <cstdint>

enum CorrMode : uint8_t {
  CorrNone = 0,
  CorrDark = 1,
  CorrFlat = 2,
  CorrDarkFlat = 3,
};

// Unsigned 16-bit result: negative results become 0, results above 65535 become 65535.
inline uint16_t CorrectValue16(int mode, int32_t v, int32_t d, float factor, int32_t p) {
  int32_t r;
  switch (mode) {
  case CorrDark:
    return static_cast<uint16_t>(v >= d ? v - d : 0);
  case CorrFlat: {
    const float f = static_cast<float>(v - p) * factor + static_cast<float>(p);
    if (f < 0.0f)
      return 0;
    return f >= 65535.0f ? 65535 : static_cast<uint16_t>(f);
  }
  case CorrDarkFlat:
    r = p + static_cast<int32_t>(static_cast<float>(v - d - p) * factor);
    break;
  default:
    return static_cast<uint16_t>(v);
  }
  return static_cast<uint16_t>(r < 0 ? 0 : r > 65535 ? 65535 : r);
}

// Signed result, negative values kept; the caller limits it to what it can store.
inline int32_t CorrectValueSigned(int mode, int32_t v, int32_t d, float factor, int32_t p) {
  switch (mode) {
  case CorrDark:
    return v - d;
  case CorrFlat:
    return p + static_cast<int32_t>(static_cast<float>(v - p) * factor);
  case CorrDarkFlat:
    return p + static_cast<int32_t>(static_cast<float>(v - d - p) * factor);
  default:
    return v;
  }
}

// Grey (mosaic) data with signs kept: a dark value of 65535 marks a photosite without data, which
// reads as 0 whenever the dark is subtracted.
inline int32_t CorrectGreySigned(int mode, int32_t v, int32_t d, float factor, int32_t p) {
  return ((mode & CorrDark) && d == 65535) ? 0 : CorrectValueSigned(mode, v, d, factor, p);
}

// A signed result as a dRGB16 channel can hold it (low 16 bits plus a sign bit).
inline int32_t LimitSigned16(int32_t r) { return r < -65535 ? -65535 : r > 65535 ? 65535 : r; }

// 32-bit values (sums, wide data): no upper limit. Without keepSign a dark that exceeds the
// value gives 0 for the dark alone and leaves the value as it is when a flat follows; the flat
// alone is not clamped.
inline int32_t CorrectValue32(int mode, int32_t v, int32_t d, float factor, int32_t p,
                              bool keepSign) {
  switch (mode) {
  case CorrDark:
    return (keepSign || v >= d) ? v - d : 0;
  case CorrFlat:
    return p + static_cast<int32_t>(static_cast<float>(v - p) * factor);
  case CorrDarkFlat:
    return (keepSign || v - d >= 0)
               ? p + static_cast<int32_t>(static_cast<float>(v - d - p) * factor)
               : v;
  default:
    return v;
  }
}

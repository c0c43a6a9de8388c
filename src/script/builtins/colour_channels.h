#pragma once
// Packed colours of the command language and the channel operations on colour arrays.
// A 16-bit colour is the 64-bit storage of a double read as four little-endian 16-bit channels;
// it is always moved as a bit pattern, never through arithmetic, since many patterns read as NaN.

#include "base/array/arry.h"

#include <cstdint>
#include <cstring>

// Four 8-bit channels in a signed 32-bit integer (red in the low byte).
struct ColorValue8 {
  int32_t packed = 0;
  static ColorValue8 FromNumber(double x);
  int Channel(int i) const { return (static_cast<uint32_t>(packed) >> (8 * i)) & 0xFF; }
  double Grey() const;
  double AsNumber() const { return packed; }
};

// Four 16-bit channels in the 8 bytes of a double.
struct ColorValue16 {
  static constexpr uint64_t kStart = 0xBF8D000000000000ull;
  uint64_t bits = kStart;
  static ColorValue16 FromNumber(double x) {
    ColorValue16 c;
    std::memcpy(&c.bits, &x, sizeof x);
    return c;
  }
  double AsNumber() const {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
  int Channel(int i) const { return static_cast<int>((bits >> (16 * i)) & 0xFFFF); }
  void SetChannel(int i, uint32_t value) {
    const uint64_t mask = uint64_t{0xFFFF} << (16 * i);
    bits = (bits & ~mask) | (uint64_t{value & 0xFFFF} << (16 * i));
  }
  double Grey() const;
};

// Fixed-point 3 x 3 colour matrix: int(m * 4096) of the top-left elements of a 2-D array.
struct ColorMatrix {
  int32_t m[3][3] = {};
  // Fails for a matrix smaller than 3 x 3.
  explicit ColorMatrix(const Arry &matrix);
  ColorValue8 Apply(ColorValue8 c) const;
  ColorValue16 Apply(ColorValue16 c) const;
};

// In-place channel operations on double arrays of colours.
void SetColorChannel8FromArray(Arry &target, const Arry &values, int channel);
void SetColorChannel16FromArray(Arry &target, const Arry &values, int channel);
void SetColorChannel16(Arry &array, int32_t value, int channel);
void ExtractColorChannel16(Arry &array, int channel);
inline void ExtractRed16(Arry &array) { ExtractColorChannel16(array, 0); }
void ExtractColorChannel8(Arry &array, int channel);
void ScaleColor16(Arry &array, double factor);

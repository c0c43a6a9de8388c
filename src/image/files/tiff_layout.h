#pragma once
// The sample layouts of TIFF images that are read directly (strip by strip) rather than
// through libtiff's 8-bit RGBA interface.

#include <cstdint>

// TiffLayout bits; 0 means "not read directly".
enum : int32_t {
  TiffBytesMask = 0x07, // bytes per sample - 1
  TiffColour = 0x08,
  TiffExtra = 0x10, // one extra sample: alpha
  TiffSigned = 0x20,
  TiffFloat = 0x40,
  TiffComplex = 0x80,
  TiffPacked = 0x100, // 9 to 15 bits per sample, packed
};

// The layout of bitsPerSample, samplesPerPixel and SampleFormat (1 unsigned, 2 signed,
// 3 float, 6 complex float).
int32_t TiffLayout(int32_t bitsPerSample, int32_t samplesPerPixel, int32_t sampleFormat);

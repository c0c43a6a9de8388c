#pragma once
// An undecoded frame (one u16 sample per photosite) kept inside a
// one-dimensional array of 8-byte elements, so that it is stored and passed
// like any array (raw dark and bias masters). Layout, as i32 words: 0 the
// header length 8, 1 width, 2 height, 3-7 zero, then width x height samples
// row after row.

#include <cstdint>

class Arry;

struct RawFrameArray {
  static constexpr int32_t HeaderWords = 8;

  // Sizes the array to (width x height + 22) / 4 elements and writes the
  // header; the samples are undefined.
  static void Create(Arry &frame, int32_t width, int32_t height);
  // A non-empty 2-D image read as 16-bit samples; false otherwise.
  static bool FromImage(Arry &frame, const Arry &image);
  // Every sample s as the grey pixel (s, s, s, tag); false for an empty or
  // damaged frame.
  static bool ToRGB16(const Arry &frame, Arry &image);

  // The frame's size and samples after checking the header against the
  // array's size; false (and zero sizes) for an empty or damaged frame.
  static bool Parse(const Arry &frame, int32_t &width, int32_t &height, uint16_t *&samples);
};

#pragma once
// Shared pieces of the raw reader tests: a DNG of flat colour patches (every red, green and blue
// photosite holds black + a known signal), a load context over chosen decoding settings, and
// access to the delivered pixels.

#include "support/dng_writer.h"

#include "base/array/arry.h"
#include "base/datafile/support/temp_dir.h"
#include "image/decode/decode_settings.h"
#include "image/decode/load_context.h"
#include "image/pixels/image_iters.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

// Signal above black of each colour of the patch DNGs.
inline constexpr uint16_t kRedSignal = 1000, kGreenSignal = 2000, kBlueSignal = 4000;
inline constexpr uint16_t kPatchBlack = 512;
inline constexpr uint32_t kPatchWhite = 16383;

inline uint16_t SignalOf(int colour) {
  return colour == 0 ? kRedSignal : colour == 1 ? kGreenSignal : kBlueSignal;
}

// Every photosite black + the signal of its colour.
inline SynthDng PatchDng(int32_t w = 40, int32_t h = 30) {
  SynthDng d;
  d.Resize(w, h, 0);
  d.black = {static_cast<float>(kPatchBlack)};
  d.white = kPatchWhite;
  d.colorMatrix = ColorMatrixForMultipliers(2.0, 1.0, 1.5);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      d.At(x, y) = static_cast<uint16_t>(kPatchBlack + SignalOf(d.ColourAt(x, y)));
  return d;
}

// A load context with raw options and decoding choice as given.
struct RawLoad {
  DecodeSettings settings;
  std::unique_ptr<ImageFileIter> it;
  NewStr text;

  RawLoad(uint16_t rawOptions, uint16_t choice, uint8_t keepOddMargins = 1) {
    settings.rawOptions = rawOptions;
    settings.decodingChoice = choice;
    it = std::make_unique<ImageFileIter>(&settings, nullptr);
    it->rawCompatibility = keepOddMargins;
    it->description = &text;
  }
  const char *Text() const { return text.text ? text.text : ""; }
};

struct Rgb {
  uint16_t r, g, b;
};

// Pixel (x, y) of the delivered dRGB16 array, y = 0 the bottom row.
inline Rgb PixelAt(const ImageFileIter &it, int32_t x, int32_t y) {
  uint16_t w[4];
  std::memcpy(w, CheckedElem2D(*it.array, x, y), 8);
  return {w[0], w[1], w[2]};
}

inline int32_t OutWidth(const ImageFileIter &it) {
  return static_cast<int32_t>(it.array->DimSize(0));
}
inline int32_t OutHeight(const ImageFileIter &it) {
  return static_cast<int32_t>(it.array->DimSize(1));
}

#pragma once
// The renderer of an image window: source pixels through dark and flat, levels, gradation, joint
// gradation and saturation into the 24-bit display bitmap or a 16-bit image, then the display
// filters. Window-free: the view hands in its image, settings, gradation table and corrections.

#include "base/array/arry.h"
#include "image/pixels/dib.h"

#include <cstdint>
#include <memory>

class CorrIter;
class DecodeSettings;
class GradationLut;

// Render flags.
enum : uint32_t {
  RenderTransposed = 0x02,
  RenderMosaic = 0x04,
  RenderWhole = 0x08,
  RenderNoCorrection = 0x10,
  RenderAllChannels = 0x20,
  RenderInPlace = 0x40,
  RenderInterpolate = 0x80,
  RenderNoInterpolate = 0x100,
};

struct RenderRect {
  int32_t x = 0, y = 0, width = 0, height = 0;
};

struct RenderJob {
  const DecodeSettings *settings = nullptr;
  GradationLut *gradation = nullptr;
  const Arry *image = nullptr;         // the window's image; ignored with RenderInPlace
  const ArryRange *subField = nullptr; // ranges of dimensions 0 and 1, or null
  double intensityScale = 1.0;
  CorrIter *corr = nullptr; // prepared over the same pixels, or null
  uint32_t flags = 0;
  std::unique_ptr<Dib> *display = nullptr; // the display bitmap (kept when its size fits)
  Arry *target = nullptr;                  // instead of the display: dRGB16 pixels
  const RenderRect *region = nullptr;      // part of an existing display bitmap
};

// False (with a German text in *error when given) when there is nothing to render, the display
// bitmap for a region is missing or of another size, or memory runs out.
bool RenderImage(const RenderJob &job, const char **error = nullptr);

// True when switching on the subtraction of a dark that is 0 everywhere leaves every pixel of the
// picture as it was: a dark written in places then changes the picture only there.
bool ZeroDarkKeepsPicture(const DecodeSettings &settings, double intensityScale);

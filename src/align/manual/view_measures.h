#pragma once
// Comparison of a master crop with the current image at a sub-pixel position, as the
// interactive alignment judges a place: rendering to 8-bit RGB with the user's levels and
// backgrounds, the search measure (Compare), the displayed match value with its current and
// difference crops (Evaluate), the sharpness behind "Gradient" and the centroids of the
// centroid iterations. Lower values are better; 100 means nothing could be compared.
//
// Bitmaps are 24-bit Dibs (bytes B, G, R; row 0 is the bottom row, as image rows are counted).

#include "align/manual/manual_align_settings.h"
#include "image/pixels/dib.h"

#include <cstdint>
#include <string>

class Arry;

// The per-channel mapping of the level and background settings.
struct LevelMapping {
  uint32_t divisor = 0xFFFF; // m, the smallest non-zero level
  int32_t offset[3] = {};    // Bc = m x background
  uint32_t gain[3] = {};     // Gc = level x 65536 / m
  bool used[3] = {};         // level != 0

  static LevelMapping From(const ManualAlignSettings &s);
  uint8_t Map(int c, int v) const;
};

// Where the current image's window lies: its first pixel in 1/256 pixel and its size.
struct CropPlace {
  int32_t posX = 0, posY = 0;
  int32_t width = 0, height = 0;
};

// 8-bit value of a 16-bit one under a scale in 1/256 (min(255, v x scale >> 16) of the
// caller's f = scale x 256).
uint8_t ScaledByte(uint32_t f, uint32_t v);

// Renders the rectangle (x0, y0, w, h) of a 16-bit RGB image into out (made w x h): scale f as
// ScaledByte, the dark (same shape as the image, may be null) subtracted first, then the level
// mapping. bayerPhase >= 0 marks undecoded mosaic data: only the pixel's filter colour is kept
// (bit 0 x phase, bit 1 y phase). False when the bitmap cannot be made.
bool RenderCrop(const Arry &image, int32_t x0, int32_t y0, int32_t w, int32_t h, uint32_t f,
                const Arry *dark, const LevelMapping &map, int bayerPhase, Dib &out);

// Search measure of a reference crop against the current image at place.
double Compare(const Dib &ref, const Dib &cur, const CropPlace &place, const LevelMapping &map,
               int method);

// Displayed match value; fills curOut and diffOut (made the reference's size). refSharpness is
// used by the gradient method.
double Evaluate(const Dib &ref, const Dib &cur, const CropPlace &place, const LevelMapping &map,
                int method, double refSharpness, Dib &curOut, Dib &diffOut);

// The gradient method's value from the reference's and the current crop's sharpness: 1 when
// equal, growing fast when the current crop is less sharp.
double GradientMatch(double refSharpness, double sharpness);

// Sharpness of the w x h crop of a bitmap at (x0, y0), clipped to the bitmap; -1 when too small
// or flat.
double Sharpness(const Dib &dib, int32_t x0, int32_t y0, int32_t w, int32_t h);

// Weighted centroid of a crop relative to its centre (pixels); 0 for a black crop.
void Centroid(const Dib &dib, int32_t x0, int32_t y0, int32_t w, int32_t h, int method, double &cx,
              double &cy);

// The whole-pixel step of one centroid iteration: the reference centroid minus the current
// window's, rounded (to even pixels for step 512).
void CentroidStep(const Dib &cur, const CropPlace &place, double refCx, double refCy, int method,
                  int32_t pixelStep, int32_t &dx, int32_t &dy);

// A shift in 1/256 pixel as whole pixels and eighths: 3.5 pixels "3'4", -0.25 "-0'2".
std::string FormatShift(int32_t v);

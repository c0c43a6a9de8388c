#pragma once
// Anti-blooming: in every column of a colour plane, the pixels that follow a bright run get a
// correction value that fades linearly over a decay length.

#include <cstdint>

class Arry;
struct SubField;

struct AntiBloomSettings {
  int32_t strength = 5;   // added after a bright run (16-bit units, may be negative)
  int32_t decay = 1500;   // pixels over which the correction fades; < 1 = no fading
  int32_t tolerance = 15; // per mille below the plane maximum that still counts as bright
  int32_t useFlat = 1;    // weight the brightness test with the master flat
};

// Columns x0 .. x1 - 1 of an image whose row 0 is the bottom row. The walk runs from row top
// down to row bottom; the plane maximum is taken over rows statsTop down to bottom.
struct AntiBloomArea {
  int32_t x0 = 0, x1 = 0;
  int32_t top = 0, bottom = 0;
  int32_t statsTop = 0;
};

// The area of a rectangle (null: the whole image) clipped to a width x height image. With
// walkFromTop the walk starts at the image's top row, so that a bright run above the rectangle
// carries its correction into it. False when nothing of it lies in the image.
bool AntiBloomAreaOf(const SubField *rect, int32_t width, int32_t height, bool walkFromTop,
                     AntiBloomArea &area);

// Corrects one plane of a dRGB16 image in place: an RGB plane 0..2 is a colour word; with
// mosaic set, plane 0..3 is the cell position (x & 1) + 2 * (y & 1) of the samples, which are
// read from word 0 and written to every colour word that held the same value. flat (may be
// null) is an image of the same size whose word of the plane weights each value by f / 65536.
// Returns the number of bright runs found (0 when no pixel was bright).
int AntiBloomPlane(Arry &image, const AntiBloomSettings &settings, int plane, bool mosaic,
                   const AntiBloomArea &area, const Arry *flat);

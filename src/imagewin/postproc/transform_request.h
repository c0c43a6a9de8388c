#pragma once
// The values of the transformation dialog 19000 (Strg+T): what BitmapView::RunTransform computes.

#include <cstdint>

// The flag word of the dialog's check boxes (bit n = box 19010 + n).
enum : uint32_t {
  kTrNewWindow = 0x01,
  kTrPreview = 0x02,
  kTrWholeImage = 0x04,
  kTrFlipH = 0x08,
  kTrFlipV = 0x10,
  kTrSum = 0x20,
  kTrBefore = 0x40,
  kTrAsRgb = 0x80,
};

struct TransformRequest {
  double scale = 1.0;
  double rotation = 0; // degrees, counter-clockwise
  int32_t medianRadius = 0;
  int32_t medianCount = 0;
  int32_t meanRadius = 0;
  double direction = 90; // of the colour-plane shift, degrees
  double red = 0;
  double blue = 0;
  uint32_t flags = kTrNewWindow | kTrBefore;
  int16_t choice = 0; // Bayer decoding: none, bilinear, AHD, PPG, VNG
};

#pragma once
// Demosaicing kernels: each turns a Bayer mosaic held in a dRGB16 image (every
// photosite's value in the channel of its own colour) into a full-colour image
// in place. They fill only the two missing channels of each pixel and never
// touch word 3. Pixels are addressed through the iterator's byte steps, so
// sub-views and views with reversed rows work alike.

#include "base/array/arr_iter.h"
#include "image/pixels/bayer_code.h"

#include <cstdint>
#include <vector>

// Fills the missing channels of the pixels within `border` of an edge from
// the own-colour values of their clipped 3 x 3 neighbourhood.
void BayerBorderInterpolate(int32_t border, BayerPhase phase, Arr2DIter &image);

void DemosaicLinear(BayerPhase phase, Arr2DIter &image);
void DemosaicVNG(BayerPhase phase, Arr2DIter &image);
void DemosaicPPG(BayerPhase phase, Arr2DIter &image);
void DemosaicAHD(BayerPhase phase, Arr2DIter &image);

// Kernel by decoding mode: 0 bilinear, 1 VNG, 2 PPG, anything else AHD.
void DemosaicByMode(int32_t mode, BayerPhase phase, Arr2DIter &image);

// One term of VNG's gradient table: the photosites (y1, x1) and (y2, x2) relative to the pixel
// are compared, the difference shifted left by weight and added to the gradients of the
// directions whose bits are set (bit g: direction g of (-1,-1), (-1,0), (-1,+1), (0,+1), (+1,+1),
// (+1,0), (+1,-1), (0,-1) as (dy, dx)).
struct VngTerm {
  int8_t y1, x1, y2, x2, weight;
  uint8_t bits;
};
// The 64 terms, in table order.
std::vector<VngTerm> VngGradientTerms();

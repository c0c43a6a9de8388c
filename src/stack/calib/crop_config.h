#pragma once
// The arithmetic of changing the crop of all input images: the crop that makes a sub-field the
// new image area, the Bayer bookkeeping of the decoding mode word, and how list entries follow.

#include "image/calib/bad_pixel_list.h"

#include <cstdint>

class ImageListEntry;

// The crop that keeps only the sub-field (x, width, y from the bottom, height) of an image of
// width x height read with crop old.
CropRecord CropFromSubField(const CropRecord &old, int32_t x, int32_t width, int32_t y,
                            int32_t height, int32_t imageWidth, int32_t imageHeight);

// The decoding mode word after the crop changed from old to now: odd changes of the height
// toggle the odd-row flag 0x100, of the bottom margin the pattern's row bit 0x40, of the left
// margin its column bit 0x20.
uint16_t ModeWordAfterCrop(uint16_t mode, const CropRecord &old, const CropRecord &now);

// What a crop change means for the image: the shift of the origin and the change of size.
struct CropChange {
  int32_t dx = 0, dy = 0; // old minus new left / bottom margin
  int32_t dw = 0, dh = 0; // change of width and height
  bool centreMoves = false;
  bool None() const { return dx == 0 && dy == 0 && dw == 0 && dh == 0; }
};
CropChange DescribeCropChange(const CropRecord &old, const CropRecord &now);

// The stored size follows the change (at least 1 pixel); with adjust, an aligned and turned
// entry keeps its alignment against the moved image centre.
void AdjustEntryForCrop(ImageListEntry &entry, const CropChange &change, bool adjust);

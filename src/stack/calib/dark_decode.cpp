/*
 * Makes a colour image from a raw mosaic in one of two ways. At a factor of 1 or less the mosaic
 * itself is interpolated and target stays untouched. Above that, each block of factor x factor
 * photosites is averaged per colour into one pixel of a new image, which is swapped into target at
 * the end.
 */
#include "stack/calib/dark_decode.h"

#include "base/array/arr_iter.h"
#include "base/array/arry.h"
#include "image/demosaic/demosaic.h"
#include "image/pixels/bayer_code.h"
#include "image/pixels/drgb16.h"
#include "image/pixels/pixel_helpers.h"

#include <algorithm>

int32_t MinimumDecodeSide(int32_t kernel) {
  switch (kernel) {
  case 1:
    return 5;
  case 2:
    return 6;
  case 3:
    return 10;
  default:
    return 2;
  }
}

const char *DecodeDarkMosaic(Arry &mosaic, Arry &target, int32_t code, int32_t factor,
                             int32_t hotPixels, int32_t kernel) {
  if (mosaic.Rank() != 2 || !mosaic.Data() || !IsBayerCode(code))
    return kNotDecodableText;
  const int32_t w = static_cast<int32_t>(mosaic.DimSize(0));
  const int32_t h = static_cast<int32_t>(mosaic.DimSize(1));
  if (factor <= 1) {
    if (std::min(w, h) < MinimumDecodeSide(kernel))
      return kNotDecodableText;
    Arr2DIter it;
    it.Init(&mosaic);
    DemosaicByMode(kernel, BayerPhase::FromCode(code), it);
    return nullptr;
  }
  // Incomplete blocks at the far edges are dropped: w = 101 with factor 2 gives 50 columns, and
  // source column 100 is not read.
  const int32_t tw = w / factor, th = h / factor;
  if (tw < 1 || th < 1)
    return kNotDecodableText;
  Arry out;
  CreateRGB16Image(out, static_cast<uint32_t>(tw), static_cast<uint32_t>(th));
  Arr2DIter src, dst;
  src.Init(&mosaic);
  dst.Init(&out);
  MaxFilterSum acc[3];
  // Columns are contiguous in x-first images: blocks are walked column by column.
  for (int32_t tx = 0; tx < tw; ++tx)
    for (int32_t ty = 0; ty < th; ++ty) {
      acc[0].Reset(MaxFilterCapacityBayerRB(factor, hotPixels));
      acc[1].Reset(MaxFilterCapacityBayerGreen(factor, hotPixels));
      acc[2].Reset(MaxFilterCapacityBayerRB(factor, hotPixels));
      for (int32_t x = tx * factor; x < (tx + 1) * factor; ++x)
        for (int32_t y = ty * factor; y < (ty + 1) * factor; ++y) {
          // The site's colour selects both the accumulator and the word that is read from the
          // pixel.
          const int32_t c = BayerSiteColour(code, x, y);
          acc[c].Add(dRGB16::Load(src.Seek(x, y)).w[c]);
        }
      dRGB16 p;
      for (int c = 0; c < 3; ++c) {
        acc[c].DropLargest(hotPixels);
        // The mean uses the count after the drop; a colour with no values left becomes 0 instead
        // of dividing by zero.
        p.w[c] = static_cast<uint16_t>(acc[c].count ? acc[c].sum / acc[c].count : 0);
      }
      p.Store(dst.Seek(tx, ty));
    }
  target.Swap(out);
  return nullptr;
}

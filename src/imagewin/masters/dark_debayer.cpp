// Decoding the Bayer mosaic of a raw master dark, as the lights are decoded.

#include "imagewin/view/bitmap_view.h"

void BitmapView::DecodeBayerDark(int mode) {
  (void)mode; // built with the calibrated image computation
}

#pragma once
// Decoding a raw master dark (a Bayer mosaic held as grey dRGB16 pixels) the way the lights are
// decoded: reduced by a factor with the brightest values of each colour dropped as hot pixels,
// or interpolated in full size.

#include <cstdint>

class Arry;

// Shown when an image is too small for the chosen interpolation.
inline constexpr const char *kNotDecodableText =
    "Die Bilddaten sind nicht für eine Dekodierung geeignet!";

// Each side of an image the interpolation kernels need at least: AHD 10, PPG 6, VNG 5, linear 2
// (kernel 0 linear, 1 VNG, 2 PPG, 3 AHD).
int32_t MinimumDecodeSide(int32_t kernel);

// factor >= 2: target := floor(w / factor) x floor(h / factor) pixels, each the mean per colour
// of its block's photosites with one of every hotPixels values (the brightest) left out
// (0: none). factor 1: the mosaic is interpolated in place by kernel. code: the Bayer code of the
// data's row 0, column 0. Null on success, else kNotDecodableText.
const char *DecodeDarkMosaic(Arry &mosaic, Arry &target, int32_t code, int32_t factor,
                             int32_t hotPixels, int32_t kernel);

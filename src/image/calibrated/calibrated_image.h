#pragma once
// Computing a calibrated, decoded and binned 16-bit RGB image for real, as the display shows it
// on the fly: the pixels are read through a prepared correction iterator, a Bayer mosaic is
// decoded by a demosaicing kernel, by the row decoder or (binned) as superpixels in one pass,
// the colour balance is applied and n x n blocks are binned. The image window prepares the
// correction iterator from its masters and hands in its decoding mode word; nothing here
// opens a window.

#include "base/array/arry.h"

#include <cstdint>
#include <string>

class CorrIter;

// Debayer types: 3 VNG, 4 PPG, 5 AHD, 6..999 bilinear kernel; every other value takes the row
// decoder or, binned into a separate destination, the superpixel path.
enum : int {
  kDebayerRowDecoder = -1,
  kDebayerLinear = 2,
  kDebayerVNG = 3,
  kDebayerPPG = 4,
  kDebayerAHD = 5,
};
inline constexpr bool IsKernelDebayer(int type) { return type >= 3 && type <= 999; }

// Bits of the decoding mode word read here.
enum : uint16_t {
  kModeBayer = 0x10,
  kModeNoInterpolation = 0x400,
  kModeBalance = 0x800,
  kModeNoCorrection = 0x1000,
};

struct CalibrateRequest {
  int type = kDebayerRowDecoder;
  int factor = 1;    // n = |factor| bins n x n; negative: the block sum instead of the mean
  int hotPixels = 0; // 0 off, 1 the brightest value per colour and block, h: one out of every h
  uint16_t mode = 0; // the decoding mode word
  double redFactor = 1.0, greenFactor = 1.0; // colour balance, applied with kModeBalance
  const ArryRange *crop = nullptr;           // x and y range of the source to work on, or null
};

// The message of images too small for a decoding.
extern const char *const kNotDecodable;

// Smallest width and height a debayer type reads without leaving the image.
int32_t DebayerMinimumSide(int type);

// dest := the calibrated image of source (dest may be source itself: then it is changed in
// place, within the crop). corr is prepared for the area worked on (its cursors start at the
// crop's first pixel) or cleared. Null when done, else the German message. Throws
// std::bad_alloc when memory runs out.
const char *CalibrateArrays(const Arry &source, Arry &dest, CorrIter &corr,
                            const CalibrateRequest &request);

struct BinRequest {
  int n = 2;
  double scale = 1.0; // scale / n^2 multiplies each block sum: 1 the mean, n^2 the sum
  uint16_t mode = 0x1001;
  bool sumWeights = false; // 16-bit pixels: word 3 holds a weight that is binned as well
  const ArryRange *crop = nullptr;
};

// dest := source binned n x n (n limited to the area's sides; the last partial blocks are
// dropped), corrected through corr as the source kind asks. dest must not be source.
void BinArrays(const Arry &source, Arry &dest, CorrIter &corr, const BinRequest &request);

// The colour balance as the kernels' results get it: min(65535, (v x trunc(f x 16383)) >> 14).
uint16_t BalanceValue(uint16_t v, int32_t k);

// Pattern name of a mode word's Bayer code for an image of `rows` rows: "GB/RG", "BG/GR",
// "RG/GB" or "GR/BG", the pair of rows at the top of the picture.
const char *DebayerPatternName(uint16_t mode, uint32_t rows);

// Appends the description of a decoding ("AHD-Debayer, Matrix RG/GB", "[2x2]-Debayer, Max-Filter
// 1, Matrix ..." ...) to text.
void DescribeDebayer(std::string &text, int type, int factor, int hotPixels, uint16_t mode,
                     uint32_t rows, double redFactor, double greenFactor);

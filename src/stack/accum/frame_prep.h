#pragma once
// The preparation of a loaded frame for the adding loops: its pixels as a dRGB16 array with
// random access, gain and in-place Bayer decoding, and random access to the correction masters.

#include "base/array/arr_iter.h"
#include "image/calib/corr_iter.h"
#include "image/pixels/drgb16.h"

#include <cstdint>
#include <memory>

class ImageFileIter;
class RowDecoder;

// Random access to a dRGB16 image.
struct PixelGrid {
  char *base = nullptr;
  int64_t s0 = 0, s1 = 0;
  int32_t width = 0, height = 0;

  bool Init(const Arry *image);
  char *At(int32_t x, int32_t y) const { return base + x * s0 + y * s1; }
  // Memory runs along y (a picture column is contiguous).
  bool ColumnsContiguous() const { return (s1 < 0 ? -s1 : s1) < (s0 < 0 ? -s0 : s0); }
};

// The image's pixels copied row by row (x fastest) into scratch, which is resized when too small;
// returns pixel (0, 0) of the copy. Frames are stored column by column while the working image is
// stored row by row: sampling from a row-major copy lets both be read in memory order.
const char *RowMajorCopy(const PixelGrid &g, std::unique_ptr<uint64_t[]> &scratch,
                         size_t &scratchSize);

// The image's pixels as the frame's grey plane (rows contiguous), when every pixel's red, green and
// blue are equal: a quarter of the bytes of a copy, sampled and corrected as the copy would be.
// False, with the frame's source released, for an image with colour, or when out of memory.
bool GreyPlaneFrom(const Arry &image, ImageFileIter &frame);
// Whether every pixel of a dRGB16 image has three equal channels.
bool ChannelsEqual(const Arry &image);

// The frame's pixels as an array (loaded and converted when needed); null when they cannot be
// had.
Arry *FramePixels(ImageFileIter &frame);
// Multiplies red, green and blue by k / 256; nothing for k = 0 or 256.
bool ApplyFrameGain(ImageFileIter &frame, int32_t k);
// Decodes the loaded Bayer pixels row by row through the decoder with the correction: in place,
// or a grey plane straight into a new array laid out as the plane (rows contiguous).
bool DecodeFrameInPlace(ImageFileIter &frame, RowDecoder &decoder, CorrIter &corr);

// Dark and flat correction of a grey plane in place, as three equal channels would be corrected
// (unsigned, 16 bits). Tile by tile; where a tile's masters are not grey the frame becomes a dRGB16
// array and the remaining tiles are corrected channel by channel. NotApplicable, with nothing
// changed, where the frame is no grey plane or must be corrected channel by channel from the start
// (signs kept, pedestals that differ, masters that do not cover it, modes beyond dark and flat).
enum class GreyCalibration { NotApplicable, Done, Failed /* out of memory, error set */ };
GreyCalibration CalibrateGreyPlane(ImageFileIter &frame, CorrIter &corr);

// The per-pixel correction rule with the masters addressed by frame position, so pixel loops can
// run in any order.
struct CorrAccess {
  int mode = 0;
  bool keepSign = false;
  PixelGrid dark, flat;
  int darkWord = 1; // 0: raw block (word 0), 1: the channel's word
  const float *table = nullptr;
  int32_t pedestal[3] = {0, 0, 0};

  explicit CorrAccess(CorrIter &corr);
  void Apply(int32_t x, int32_t y, int32_t v[3]) const {
    const char *d = (mode & CorrDark) ? dark.At(x, y) : nullptr;
    const char *f = (mode & CorrFlat) ? flat.At(x, y) : nullptr;
    for (int c = 0; c < 3; ++c)
      v[c] = CorrectValue32(mode, v[c], d ? dRGB16Word(d, darkWord ? c : 0) : 0,
                            f ? table[dRGB16Word(f, c)] : 1.0f, pedestal[c], keepSign);
  }
};

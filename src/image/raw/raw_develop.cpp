// Development of a raw file by the library's single steps, the program's own fixed-point scaling
// of an undecoded mosaic, and the output into the load context: the mosaic or developed image,
// or n x n bins (monochrome binning, colour superpixels) with an optional max filter.

#include "image/raw/dc_libraw.h"

#include "image/decode/load_context.h"
#include "image/pixels/drgb16.h"
#include "image/pixels/pixel_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Subtracts black before scaling; samples at or below black become 0 and results above 65535
// saturate. The product is formed in 64 bits because two 16-bit factors can exceed a signed 32-bit
// value.
inline uint16_t ApplyScale(uint32_t s, const ChannelScale &k) {
  const int32_t d = static_cast<int32_t>(s) - k.black;
  if (d <= 0)
    return 0;
  const uint64_t v = static_cast<uint64_t>(d) * k.multiplier >> k.shift;
  return v > 65535 ? 65535 : static_cast<uint16_t>(v);
}

inline bool IsIdentity(const ChannelScale &k) {
  return k.multiplier == 1 && k.shift == 0 && k.black == 0;
}

// a * b / c rounded half away from zero, as the window system's MulDiv, on 64 bits.
inline int64_t MulDiv64(int64_t a, int64_t b, int64_t c) {
  // A zero divisor yields -1. The callers below test the count first, so an empty bin never gets
  // here.
  if (c == 0)
    return -1;
  const int64_t p = a * b;
  const int64_t q = p / c, r = p % c;
  // Division truncates towards zero, so the remainder decides the last step: 7 / 2 goes from 3 to
  // 4 and -7 / 2 from -3 to -4.
  if (2 * (r < 0 ? -r : r) >= (c < 0 ? -c : c))
    return q + (((p < 0) != (c < 0)) ? -1 : 1);
  return q;
}

inline uint16_t Clamp16(int64_t v) {
  return v < 0 ? 0 : v > 65535 ? 65535 : static_cast<uint16_t>(v);
}
inline uint8_t Clamp8(int64_t v) { return v < 0 ? 0 : v > 255 ? 255 : static_cast<uint8_t>(v); }

// One output pixel at p: a dRGB16 element or the B, G, R bytes of a bitmap.
inline void PutPixel16(char *p, uint16_t r, uint16_t g, uint16_t b) {
  const uint16_t w[4] = {r, g, b, dRGB16PlainTag};
  std::memcpy(p, w, 8);
}
inline void PutPixel8(char *p, uint8_t r, uint8_t g, uint8_t b) {
  p[0] = static_cast<char>(b);
  p[1] = static_cast<char>(g);
  p[2] = static_cast<char>(r);
}

} // namespace

// Finds the largest shift up to bits whose multiplier stays below 65536, for the best precision. A
// scale of 4.0 would need 65536 at shift 14, which is too large, so it becomes 32768 with shift
// 13. A scale of practically 1 keeps multiplier 1 and shift 0, which IsIdentity recognises when
// black is 0 too. A scale that does not fit even at shift 0 is capped at 65535.
ChannelScale ChannelScaleOf(double scale, int32_t bits, int32_t black) {
  ChannelScale k;
  k.black = black;
  if (std::fabs(scale - 1.0) < 0.00001)
    return k;
  for (int32_t s = bits; s >= 0; --s) {
    const double v = std::ldexp(scale, s);
    if (v < 65536.0) {
      k.multiplier = v > 0 ? static_cast<uint32_t>(v) : 0;
      k.shift = s;
      return k;
    }
  }
  k.multiplier = 65535;
  k.shift = 0;
  return k;
}

// Turns the library's levels and multipliers into one fixed-point record per colour and reports
// the gains to the context. It must run once per load: each call takes the black level off
// C.maximum again. ScaleMosaic and OutputBinned both call it, so a load goes through one of them,
// not both.
void DCLibRaw::ComputeChannelScales(ChannelScale scales[4], int32_t bits) {
  libraw_colordata_t &C = imgdata.color;
  C.maximum -= C.black;
  const double white = C.maximum ? static_cast<double>(C.maximum) : 1.0;
  float *mul = C.pre_mul;
  // Missing green multipliers are filled in before the division: the second green follows the
  // first unless the file has a real fourth colour.
  if (mul[1] == 0)
    mul[1] = 1;
  if (mul[3] == 0)
    mul[3] = imgdata.idata.colors > 3 ? 1 : mul[1];
  // Dividing by the smallest multiplier leaves all factors at 1 or more, so bright samples
  // saturate; with highlight set the largest is the divisor and no factor exceeds 1. Multipliers
  // 2, 1, 1.5, 1 stay as they are in the first case and become 1, 0.5, 0.75, 0.5 in the second.
  double d = mul[0];
  for (int c = 1; c < 4; ++c)
    d = imgdata.params.highlight ? std::max<double>(d, mul[c]) : std::min<double>(d, mul[c]);
  if (!(d > 0))
    d = 1;
  for (int c = 0; c < 4; ++c) {
    mul[c] = static_cast<float>(mul[c] / d);
    // For a maximum of 16383 and black 512 the range is 15871, so a multiplier of 1 gives a gain
    // of about 4.129.
    const double scale = mul[c] * 65535.0 / white;
    if (context)
      context->gain[c] = static_cast<float>(scale);
    scales[c] = ChannelScaleOf(scale, bits, static_cast<int32_t>(C.cblack[c]));
  }
  OutputParams().mix_green = 0;
}

// Scales the mosaic in place, either in the four-word image or in the raw buffer. Only a 2 x 2
// cell of the pattern is looked up, so the filters word must repeat every two rows and columns,
// and the image must not be shrunk.
void DCLibRaw::ScaleMosaic() {
  ChannelScale scales[4];
  ComputeChannelScales(scales, 16);
  const uint32_t filters = imgdata.idata.filters;
  // Record of each site of the 2 x 2 cell, from the low four fields of the filters word.
  ChannelScale cell[2][2];
  int colourAt[2][2];
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) {
      // Each site takes two bits, lowest first: a low byte of 0x94 gives colours 0, 1 in the first
      // row and 1, 2 in the second.
      colourAt[r][c] = static_cast<int>(filters >> (2 * (r * 2 + c)) & 3);
      cell[r][c] = scales[colourAt[r][c]];
    }
  const int32_t h = imgdata.sizes.height, w = imgdata.sizes.width;
  if (imgdata.image) {
    const int32_t iw = imgdata.sizes.iwidth;
    for (int32_t row = 0; row < h; ++row) {
      ushort(*p)[4] = imgdata.image + static_cast<int64_t>(row) * iw;
      const ChannelScale &k0 = cell[row & 1][0], &k1 = cell[row & 1][1];
      const int c0 = colourAt[row & 1][0], c1 = colourAt[row & 1][1];
      for (int32_t col = 0; col + 1 < w; col += 2) {
        // The sample is read from its colour's word and stored in word 0, where OutputImage looks
        // once mosaicInWordZero is set.
        p[col][0] = ApplyScale(p[col][c0], k0);
        p[col + 1][0] = ApplyScale(p[col + 1][c1], k1);
      }
      if (w & 1)
        p[w - 1][0] = ApplyScale(p[w - 1][c0], k0);
    }
    mosaicInWordZero = true;
  } else if (uint16_t *raw = RawBuffer()) {
    const int64_t pitch = RawPitch();
    for (int32_t row = 0; row < h; ++row) {
      const ChannelScale &k0 = cell[row & 1][0], &k1 = cell[row & 1][1];
      const bool same0 = IsIdentity(k0), same1 = IsIdentity(k1);
      // Rows whose two colours need no change are skipped, leaving the raw buffer untouched.
      if (same0 && same1)
        continue;
      uint16_t *p = raw + (row + imgdata.sizes.top_margin) * pitch + imgdata.sizes.left_margin;
      if (!same0)
        for (int32_t col = 0; col < w; col += 2)
          p[col] = ApplyScale(p[col], k0);
      if (!same1)
        for (int32_t col = 1; col < w; col += 2)
          p[col] = ApplyScale(p[col], k1);
    }
  }
  imgdata.idata.colors = 1;
  OutputParams().raw_color = 1;
  // Clears the high bit of each field whose low bit is set, which folds colour 3 onto 1 and leaves
  // 0, 1 and 2 alone: 0xB4 becomes 0x94.
  imgdata.idata.filters &= ~((imgdata.idata.filters & 0x55555555u) << 1);
}

// Runs scaling, interpolation, rotation and conversion in the library's order. Returns 256 when an
// interpolation ran, else 0. A negative method leaves the mosaic as it is unless there are more
// than three colours. A failed black subtraction throws a LibRaw exception, so the caller has to
// catch it.
int32_t DCLibRaw::Develop(int32_t m) {
  libraw_data_t &D = imgdata;
  if (!D.idata.is_foveon) {
    if (fastPath) {
      ScaleMosaic();
    } else {
      if (subtract_black_internal() != LIBRAW_SUCCESS)
        throw LIBRAW_EXCEPTION_IO_CORRUPT;
      scale_colors();
    }
    D.progress_flags |= LIBRAW_PROGRESS_SCALE_COLORS;
  }
  if (!fastPath)
    pre_interpolate();
  D.progress_flags |= LIBRAW_PROGRESS_PRE_INTERPOLATE;

  int32_t result = 0;
  if (D.idata.filters && D.image) {
    bool choose = false;
    if (m >= 0) {
      D.params.output_color = 1;
      if (m == 0)
        lin_interpolate();
      else if (m == 1)
        vng_interpolate();
      else
        choose = true;
      result = 256;
    } else if (D.idata.colors > 3) {
      D.params.output_color = 1;
      choose = true;
      result = 256;
    }
    // Four colours go to VNG whatever the method. PPG needs a packed Bayer word, so method 2 on a
    // 6 x 6 pattern takes the X-Trans interpolation instead.
    if (choose) {
      if (D.idata.colors > 3)
        vng_interpolate();
      else if (m == 2 && D.idata.filters > 1000)
        ppg_interpolate();
      else if (D.idata.filters == 9)
        xtrans_interpolate(1);
      else
        ahd_interpolate();
    }
  }
  interpolated = result != 0;
  // Noted before the rotation, because fuji_rotate resets fuji_width to 0 when it is done.
  rotatedFuji = OutputParams().fuji_width != 0;
  if (D.params.use_fuji_rotate && D.image)
    fuji_rotate();
  if (!fastPath && D.image) {
    // convert_to_rgb counts into this histogram, which the library allocates in its all-in-one
    // processing; that is not used here.
    if (!libraw_internal_data.output_data.histogram) {
      libraw_internal_data.output_data.histogram = static_cast<int(*)[LIBRAW_HISTOGRAM_SIZE]>(
          malloc(sizeof(*libraw_internal_data.output_data.histogram) * 4));
    }
    // An identity matrix keeps convert_to_rgb from mixing the channels, so the camera matrix stays
    // unapplied.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 4; ++j)
        D.color.rgb_cam[i][j] = i == j ? 1.0f : 0.0f;
    convert_to_rgb();
  }
  if (D.params.use_fuji_rotate && D.image)
    stretch();
  return result;
}

// Writes the output rectangle without binning, as three channels or as grey. False when the
// rectangle is empty or the target cannot be prepared.
bool DCLibRaw::OutputImage(bool array16, bool colour) {
  libraw_image_sizes_t &S = imgdata.sizes;
  // Rotation and stretching change the image's size: keep the rectangle inside it.
  if (imgdata.image && (output.fullWidth != S.iwidth || output.fullHeight != S.iheight)) {
    output.SetFull(S.iwidth, S.iheight, true);
    context->ComputeCropRect(output, 1);
  }
  const int32_t w = output.Width(), h = output.Height();
  Arr2DIter target;
  if (w <= 0 || h <= 0 || !context->PrepareTarget(w, h, array16, &target, false))
    return false;
  const int64_t xStep = target.cursor[0].step, yStep = target.cursor[1].step;
  char *const start = target.address;
  // A mosaic still spread over the four words: each site's sample is in its colour's word.
  const bool pickColour = !colour && imgdata.image && !mosaicInWordZero && !interpolated &&
                          !rotatedFuji && imgdata.idata.filters;
  const int32_t iw = S.iwidth;
  const int64_t pitch = RawPitch();
  const uint16_t *raw = RawBuffer();
  const ushort(*image)[4] = imgdata.image;
  const int32_t top = S.top_margin, left = S.left_margin;
  const int32_t first = output.firstColumn, end = output.endColumn;
  int32_t k = 0;
  // Image rows run downwards from the last while k counts target rows up, so target row 0 receives
  // row endRow - 1.
  for (int32_t row = output.endRow - 1; row >= output.firstRow; --row, ++k) {
    char *p = start + k * yStep;
    if (!image && array16) {
      // The fast path's hot loop: grey pixels straight from the raw buffer.
      const uint16_t *src = raw + (row + top) * pitch + left;
      for (int32_t col = first; col < end; ++col, p += xStep) {
        const uint64_t v = src[col];
        // In little-endian memory this is the same r, g, b, tag order that PutPixel16 writes.
        const uint64_t word = v | v << 16 | v << 32 | uint64_t{dRGB16PlainTag} << 48;
        std::memcpy(p, &word, 8);
      }
      continue;
    }
    for (int32_t col = first; col < end; ++col, p += xStep) {
      uint16_t r, g, b;
      if (image) {
        const ushort *px = image[static_cast<int64_t>(row) * iw + col];
        if (colour) {
          r = px[0];
          g = px[1];
          b = px[2];
        } else {
          r = g = b = px[pickColour ? COLOR(row, col) & 3 : 0];
        }
      } else {
        r = g = b = raw[(row + top) * pitch + col + left];
      }
      if (array16)
        PutPixel16(p, r, g, b);
      else
        PutPixel8(p, static_cast<uint8_t>(r >> 8), static_cast<uint8_t>(g >> 8),
                  static_cast<uint8_t>(b >> 8));
    }
  }
  return true;
}

// Reduces each n x n block to one pixel in one of three ways: a mean over all sites for mono, a 2
// x 2 superpixel without max filter, or a mean per colour. Scaling happens here, on samples that
// ScaleMosaic has not touched.
bool DCLibRaw::OutputBinned(int32_t n, bool array16) {
  ChannelScale sc[4];
  ComputeChannelScales(sc, 16);
  const int32_t f = context->decoding.decodingChoice >> 7;
  // Sites that do not fill a whole bin are dropped. As bins start at endRow and firstColumn, the
  // leftovers lie at the low rows and the right columns: a width of 101 with n = 2 gives 50.
  const int32_t ow = output.Width() / n, oh = output.Height() / n;
  Arr2DIter target;
  if (ow <= 0 || oh <= 0) {
    context->SetError(kRawReadFailedText);
    return false;
  }
  if (!context->PrepareTarget(ow, oh, array16, &target, false))
    return false;
  const int64_t xStep = target.cursor[0].step, yStep = target.cursor[1].step;
  char *const start = target.address;
  const bool mono = (context->decoding.rawOptions & 0x80) != 0;
  const bool superpixel = !mono && n == 2 && context->decoding.decodingChoice < 128;

  for (int32_t by = 0; by < oh; ++by) {
    const int32_t row0 = output.endRow - n * (by + 1);
    char *p = start + by * yStep;
    for (int32_t bx = 0; bx < ow; ++bx, p += xStep) {
      const int32_t col0 = output.firstColumn + bx * n;
      if (mono) {
        MaxFilterSum acc(MaxFilterCapacityMono(n, f));
        for (int32_t r = row0; r < row0 + n; ++r)
          for (int32_t c = col0; c < col0 + n; ++c)
            acc.Add(SampleAt(r, c));
        // The largest samples go before the mean is taken, and acc.count then covers only the
        // rest.
        acc.DropLargest(f);
        const ChannelScale &k = sc[0];
        // Multiplying before dividing keeps the mean's fraction. A sum of 4003 over 4 sites, black
        // 512 and gain 4 (32768, shift 13) gives 1955; a mean cut to 1000 would give 1952. Values
        // below black turn negative and are clamped on output.
        const int64_t v =
            acc.count
                ? (MulDiv64(acc.sum, k.multiplier, acc.count) - int64_t{k.black} * k.multiplier) >>
                      k.shift
                : 0;
        if (array16)
          PutPixel16(p, Clamp16(v), Clamp16(v), Clamp16(v));
        else
          PutPixel8(p, Clamp8(v >> 8), Clamp8(v >> 8), Clamp8(v >> 8));
        continue;
      }
      if (superpixel) {
        int64_t val[4] = {0, 0, 0, 0};
        for (int32_t r = row0; r < row0 + 2; ++r)
          for (int32_t c = col0; c < col0 + 2; ++c) {
            const int colour = COLOR(r, c) & 3;
            const ChannelScale &k = sc[colour];
            // Values may be negative here and are clamped only after the greens are added, so
            // noise around black still averages out.
            val[colour] += (int64_t{SampleAt(r, c)} - k.black) * k.multiplier >> k.shift;
          }
        // Holds two green sites whether the second is coded 1 or 3, hence the halving: 131071 / 2
        // gives 65535, and for bytes the shift is 9 instead of 8.
        const int64_t green = val[1] + val[3];
        if (array16)
          PutPixel16(p, Clamp16(val[0]),
                     static_cast<uint16_t>(std::clamp<int64_t>(green, 0, 131071) / 2),
                     Clamp16(val[2]));
        else
          PutPixel8(p, Clamp8(val[0] >> 8), Clamp8(green >> 9), Clamp8(val[2] >> 8));
        continue;
      }
      MaxFilterSum red(MaxFilterCapacityBayerRB(n, f)), green(MaxFilterCapacityBayerGreen(n, f)),
          blue(MaxFilterCapacityBayerRB(n, f));
      for (int32_t r = row0; r < row0 + n; ++r)
        for (int32_t c = col0; c < col0 + n; ++c) {
          const int colour = COLOR(r, c) & 3;
          (colour == 0 ? red : colour == 2 ? blue : green).Add(SampleAt(r, c));
        }
      MaxFilterSum *acc[3] = {&red, &green, &blue};
      int64_t v[3];
      for (int i = 0; i < 3; ++i) {
        acc[i]->DropLargest(f);
        const ChannelScale &k = sc[i];
        v[i] = acc[i]->count ? (MulDiv64(acc[i]->sum, k.multiplier, acc[i]->count) -
                                int64_t{k.black} * k.multiplier) >>
                                   k.shift
                             : 0;
      }
      if (array16)
        PutPixel16(p, Clamp16(v[0]), Clamp16(v[1]), Clamp16(v[2]));
      else
        PutPixel8(p, Clamp8(v[0] >> 8), Clamp8(v[1] >> 8), Clamp8(v[2] >> 8));
    }
  }
  return true;
}

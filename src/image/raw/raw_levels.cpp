// The program's own steps on the undecoded mosaic of a raw file: zero-valued photosites, black
// levels, dark subtraction by temperature and listed bad pixels. Each works on the library's
// four-word `image` or, on the fast path, on its one-word raw buffer.

#include "image/raw/dc_libraw.h"

#include "base/array/arry.h"
#include "image/calib/bad_pixel_fix.h"
#include "image/calib/bad_pixel_list.h"
#include "image/calib/temperature_scaling.h"
#include "image/decode/decode_settings.h"
#include "image/decode/load_context.h"
#include "image/pixels/drgb16.h"
#include "image/pixels/raw_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The visible photosites as the row reader of the bad-pixel interpolation (rows from the top).
struct LibRawRows {
  // Borrowed, not owned. Sample returns a pointer into the library's buffer for the row last given
  // to SeekRow, so repairs are written in place.
  DCLibRaw *lr = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bayerCode = 0;
  int32_t row = 0;

  int32_t Width() const { return width; }
  int32_t Height() const { return height; }
  bool TopDown() const { return true; }
  int32_t BayerCode() const { return bayerCode; }
  void SeekRow(int32_t r) { row = r; }
  uint16_t *Sample(int32_t x) const { return &lr->SampleAt(row, x); }
};

// Mode 1 ignores the file's black levels and mode 2 subtracts them in full; other values scale the
// per-colour part to the dark's own black.
int32_t BlackMode(const ImageFileIter &it) {
  return (it.decoding.rawOptions & DsRawBlackModeMask) >> 5;
}

} // namespace

void DCLibRaw::FillZeroSamples() {
  if (!OutputParams().zero_is_bad || !imgdata.idata.filters)
    return;
  const int32_t h = WalkHeight(), w = WalkWidth();
  // Takes the mean of the non-zero samples of the same colour in a 5 x 5 window clipped to the
  // image: 100, 101 and 103 give 101. If there are none, the sample stays 0. Filling happens in
  // scan order, so a filled value can feed later ones.
  auto fill = [&](int32_t row, int32_t col) {
    const int colour = COLOR(row, col);
    uint32_t sum = 0, n = 0;
    for (int32_t r = std::max(0, row - 2); r <= std::min(h - 1, row + 2); ++r)
      for (int32_t c = std::max(0, col - 2); c <= std::min(w - 1, col + 2); ++c) {
        if (COLOR(r, c) != colour)
          continue;
        const uint16_t v = SampleAt(r, c);
        if (v) {
          sum += v;
          ++n;
        }
      }
    if (n)
      SampleAt(row, col) = static_cast<uint16_t>(sum / n);
  };
  for (int32_t row = 0; row < h; ++row) {
    uint16_t *base;
    int32_t step, word[2];
    // SiteRow yields a base pointer, a column step and a word offset for even and odd columns,
    // which avoids a lookup per sample. Rows it declines go through SampleAt.
    if (SiteRow(row, base, step, word)) {
      for (int32_t col = 0; col < w; ++col)
        if (base[col * step + word[col & 1]] == 0)
          fill(row, col);
    } else {
      for (int32_t col = 0; col < w; ++col)
        if (SampleAt(row, col) == 0)
          fill(row, col);
    }
  }
}

// Splits the levels into a common part in black and remainders in cblack. Entries 0 to 3 are per
// colour, 4 and 5 hold the rows and columns of a repeating pattern, and its values start at 6.
void DCLibRaw::AdjustBlackLevels() {
  unsigned *cb = imgdata.color.cblack;
  const uint32_t filters = imgdata.idata.filters;
  if (filters > 1000 && cb[4] >= 1 && cb[4] <= 2 && cb[5] >= 1 && cb[5] <= 2) {
    unsigned add[4] = {};
    for (int32_t r = 0; r < 2; ++r)
      for (int32_t c = 0; c < 2; ++c) {
        const uint32_t colour = filters >> (2 * (r * 2 + c)) & 3;
        add[colour] += cb[6 + (r % cb[4]) * cb[5] + (c % cb[5])];
      }
    for (int c = 0; c < 4; ++c)
      cb[c] += add[c];
    // The pattern is now part of the colour entries; zero dimensions keep it from being counted
    // again below.
    cb[4] = cb[5] = 0;
  }
  // Entries 514, 512, 513, 512 with black 0 become 2, 0, 1, 0 with black 512.
  const unsigned m = *std::min_element(cb, cb + 4);
  for (int c = 0; c < 4; ++c)
    cb[c] -= m;
  imgdata.color.black += m;
  if (cb[4] && cb[5]) {
    // Dimensions come from the file, so the count is limited to the values the array can hold.
    const uint64_t n = std::min<uint64_t>(uint64_t{cb[4]} * cb[5], LIBRAW_CBLACK_SIZE - 6);
    const unsigned low = *std::min_element(cb + 6, cb + 6 + n);
    bool allZero = true;
    for (uint64_t i = 0; i < n; ++i) {
      cb[6 + i] -= low;
      allZero = allZero && cb[6 + i] == 0;
    }
    imgdata.color.black += low;
    // A uniform pattern has moved into black entirely and is dropped.
    if (allZero)
      cb[4] = cb[5] = 0;
  }
  // Monochrome output uses one black level for all photosites, so the colour remainders are
  // discarded.
  if (context && (context->decoding.rawOptions & DsRawMonochrome))
    std::fill(cb, cb + 4, 0u);
}

// Subtracts a matching dark from the samples and returns 0, or leaves the samples alone and
// returns the offset for the caller to put into the black level. It needs a context and must
// follow AdjustBlackLevels, whose remainders it reads.
int32_t DCLibRaw::SubtractDarkByTemperature() {
  ImageFileIter &it = *context;
  const int32_t d = static_cast<int32_t>(it.decoding.zeroOffset);
  const int32_t mode = BlackMode(it);
  libraw_colordata_t &C = imgdata.color;
  const int32_t w = WalkWidth(), h = WalkHeight();

  if ((it.decoding.rawOptions & DsRawSubtractDark) && it.rawDarks) {
    RawDarkSet &set = *it.rawDarks;
    // INT_MAX marks a file without a recorded temperature.
    const double t = temperature == INT_MAX ? kUnknownTemperature : temperature;
    const int32_t black = static_cast<int32_t>(C.black);
    // One sample per photosite when the set holds its dark that way, else the developed dark
    // (grey pixels, rows bottom-up like every image of the program).
    int32_t dw = 0, dh = 0;
    uint16_t *rawSamples = nullptr;
    const Arry *raw = set.RawDark(black, t);
    const bool haveRaw = raw && RawFrameArray::Parse(*raw, dw, dh, rawSamples);
    const Arry *developed = nullptr;
    if (!haveRaw) {
      // The dark already scaled for temperature is preferred to the unscaled one.
      developed = set.scaling.scaledDark.Rank() == 2 ? &set.scaling.scaledDark
                  : set.dark.HasImage()              ? &set.dark.image
                                                     : nullptr;
      if (developed && developed->Rank() == 2 && developed->Data()) {
        dw = static_cast<int32_t>(developed->DimSize(0));
        dh = static_cast<int32_t>(developed->DimSize(1));
      } else {
        developed = nullptr;
      }
    }
    // The dark must match both the walked area and the visible size. On any mismatch nothing is
    // subtracted and only the offset is returned.
    if ((haveRaw || developed) && dw == w && dh == h && w == imgdata.sizes.width &&
        h == imgdata.sizes.height) {
      // Added to the code the loader has already set: 17 becomes 145. Setting the code after this
      // call would lose the mark.
      formatCode |= 128;
      const int32_t applied = set.AppliedBlack();
      int32_t off[4];
      for (int c = 0; c < 4; ++c) {
        const int32_t cb = static_cast<int32_t>(C.cblack[c]);
        if (mode == 1)
          off[c] = d;
        else if (mode == 2)
          off[c] = cb + black + d;
        else
          off[c] = d + (black ? static_cast<int32_t>(
                                    std::floor(static_cast<double>(cb) * applied / black + 0.5))
                              : 0);
      }
      Arr2DIter dark;
      if (developed)
        dark.Init(developed);
      // The dark's row k belongs to the image's row h - 1 - k: the dark is stored bottom-up.
      auto darkSample = [&](int32_t k, int32_t col) -> int32_t {
        if (haveRaw)
          return rawSamples[static_cast<size_t>(k) * dw + col];
        uint16_t word;
        std::memcpy(&word, dark.address + k * dark.cursor[1].step + col * dark.cursor[0].step, 2);
        return word;
      };
      const bool bayer = imgdata.idata.filters != 0;
      for (int32_t row = h - 1, k = 0; row >= 0; --row, ++k) {
        uint16_t *base;
        int32_t step, word[2];
        if (SiteRow(row, base, step, word)) {
          // Colours alternate with column parity within such a row, so two offsets cover it.
          const int32_t colourOff[2] = {off[bayer ? COLOR(row, 0) & 3 : 0],
                                        off[bayer ? COLOR(row, 1) & 3 : 0]};
          const uint16_t *drow = haveRaw ? rawSamples + static_cast<size_t>(k) * dw : nullptr;
          for (int32_t col = 0; col < w; ++col) {
            uint16_t &s = base[col * step + word[col & 1]];
            // Computed in signed int so that a dark above the sample gives 0 instead of wrapping:
            // 500 - 4 - 510 is -14 and is stored as 0.
            const int32_t v = s - colourOff[col & 1] - (drow ? drow[col] : darkSample(k, col));
            s = static_cast<uint16_t>(v < 0 ? 0 : v);
          }
          continue;
        }
        for (int32_t col = 0; col < w; ++col) {
          uint16_t &s = SampleAt(row, col);
          const int32_t v = s - off[bayer ? COLOR(row, col) & 3 : 0] - darkSample(k, col);
          s = static_cast<uint16_t>(v < 0 ? 0 : v);
        }
      }
      // The samples now start at zero, so white drops by the black level (16383 - 512 = 15871) and
      // the levels are cleared to prevent a second subtraction.
      C.maximum -= C.black;
      std::fill(C.cblack, C.cblack + 7, 0u);
      C.black = 0;
      return 0;
    }
  }
  // Without a usable dark, this mode still discards the file's levels, leaving the returned offset
  // as the only black.
  if (mode == 1) {
    std::fill(C.cblack, C.cblack + 7, 0u);
    C.black = 0;
  }
  return d;
}

void DCLibRaw::InterpolateBadPixels(int32_t code) {
  if (!context || !context->badPixelData)
    return;
  if (BadPixelCount(context->badPixelData) == 0) // ArryError 7 for a list of another rank
    return;
  BadPixelList list;
  BadPixelList::Parse(list, context->badPixelData);
  LibRawRows rows;
  rows.lr = this;
  rows.width = WalkWidth();
  rows.height = WalkHeight();
  // Codes from 4 up, such as 255 for no Bayer pattern, are replaced by 0 to give the interpolation
  // a code in range.
  rows.bayerCode = code < 4 ? code : 0;
  list.InterpolateRows(rows, (context->decoding.rawOptions & DsRawMonochrome) != 0);
}

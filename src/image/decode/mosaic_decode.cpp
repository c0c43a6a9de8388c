#include "image/decode/mosaic_decode.h"

#include "base/array/arry.h"
#include "base/array/large_buffer.h"
#include "image/decode/decode_modes.h"
#include "image/decode/load_context.h"
#include "image/demosaic/demosaic.h"
#include "image/pixels/bayer_code.h"
#include "image/pixels/pixel_helpers.h"
#include "image/pixels/plane_walk.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Colour index of a stored photosite: 0 red, 1 green on a red row, 2 blue,
// 3 green on a blue row.
inline int ColourIndex(int32_t code, int32_t x, int32_t row) {
  const int c = BayerSiteColour(code, x, row);
  if (c != 1)
    return c < 0 ? 0 : c;
  const int32_t redRow = (code & 2) ? 0 : 1;
  return (row & 1) == redRow ? 1 : 3;
}

inline uint16_t Limit16(double v) {
  return !(v > 0) ? 0 : v >= 65535 ? 65535 : static_cast<uint16_t>(v);
}

void PutPixel(char *p, bool array16, uint16_t r, uint16_t g, uint16_t b) {
  if (array16) {
    dRGB16::Make(r, g, b).Store(p);
  } else {
    auto *q = reinterpret_cast<uint8_t *>(p);
    q[0] = static_cast<uint8_t>(b >> 8);
    q[1] = static_cast<uint8_t>(g >> 8);
    q[2] = static_cast<uint8_t>(r >> 8);
  }
}

int32_t MonoOptions(const ImageFileIter &it) { return it.decoding.rawOptions & DsRawMonochrome; }

// The stored row of walked row k.
inline int32_t WalkedRow(const CompactRawIter &c, int32_t k) {
  return c.topDown ? c.endRow - 1 - k : c.firstRow + k;
}

// Stored rows [first, end) of the cursor's frame for a band of the walk: stored row `first`,
// the rows cursor.rowStride samples apart; null when they cannot be had.
using StoredRows = SampleRowReader;

// Where the decoding takes the stored samples from: bands of rows, or strips of at most `strip`
// whole columns (a frame stored in tiles of columns) when `columns` is set.
struct StoredSamples {
  StoredRows rows;
  SampleColumnReader columns = {};
  int32_t strip = 0;
};

StoredRows RowsOfCursor(const CompactRawIter &c) {
  return [&c](int32_t first, int32_t) -> const uint16_t * {
    return c.firstSample + first * c.rowStride;
  };
}

// Calls band(y0, n, row0, step) for the picture's rows a band at a time: the samples of picture
// row y0 + k start at row0 + k * step (the walk goes up or down). The stored rows of a band are
// asked for just before it, so a band read from the file is copied while it is in the cache.
template <class Band>
bool ForEachStoredBand(const PlaneGeometry &g, const CompactRawIter &c, const StoredRows &rows,
                       Band &&band) {
  const int64_t step = c.topDown ? -c.rowStride : c.rowStride;
  for (int32_t y0 = 0; y0 < g.height; y0 += kPlaneBandRows) {
    const int32_t n = std::min(g.height - y0, kPlaneBandRows);
    const int32_t first = c.topDown ? c.endRow - y0 - n : c.firstRow + y0;
    const uint16_t *stored = rows(first, first + n);
    if (!stored)
      return false;
    band(y0, n, stored + (c.topDown ? (n - 1) * c.rowStride : 0) + c.firstColumn, step);
  }
  return true;
}

// Calls put(pixel, sample, x, k) for every pixel of the picture, whose row k is the cursor's
// walked row k, in memory order a band of rows at a time. Bitmaps only: their rows are
// contiguous.
template <class Put>
bool ForEachMosaicSample(const PlaneGeometry &g, const CompactRawIter &c, const StoredRows &rows,
                         Put &&put) {
  return ForEachStoredBand(
      g, c, rows, [&](int32_t y0, int32_t n, const uint16_t *row0, int64_t step) {
        char *const origin = g.At(0, y0);
        for (int32_t k = 0; k < n; ++k)
          for (int32_t x = 0; x < g.width; ++x)
            put(origin + k * g.stepY + x * g.stepX, row0[k * step + x], x, y0 + k);
      });
}

// dRGB16::Grey(v) in one multiplication: the sample in words 0 to 2, then the tag.
inline uint64_t GreyBits(uint16_t v) { return v * uint64_t{0x0000000100010001} | dRGB16FillBits; }

// The levels of the grey mosaic: (sample - offset) x gain of the photosite's colour, limited to
// 0..65535 as ImageFileInfo::MapRawLevel has it. A column's rows alternate between two colours.
struct MosaicLevels {
  bool plain = true;                   // the samples as they are
  int colour[2][2] = {{0, 0}, {0, 0}}; // by the parities of stored row and column
  int32_t r0 = 0, x0 = 0; // stored row of picture row 0 (picture row y is of parity r0 + y)
  const ImageFileInfo *levels = nullptr;

  uint16_t Of(uint16_t s, int32_t x, int32_t y) const {
    return plain ? s : levels->MapRawLevel(s, colour[(r0 + y) & 1][(x0 + x) & 1]);
  }
  // Whether every sample stays as it is.
  bool Identity() const {
    for (const auto &row : colour)
      for (const int c : row)
        if (!plain && (levels->offset[c & 3] != 0.0f || levels->gain[c & 3] != 1.0f))
          return false;
    return true;
  }
};

#if defined(__SSE2__)
// Eight consecutive rows of a column from an even picture row on, mapped by MosaicLevels in
// vectors: the same float operations in the same order, so the same levels.
struct MosaicLevels8 {
  bool plain = true;
  __m128 offset[2], gain[2]; // by column parity; lanes alternate by row parity

  // Along a column: by column parity, lanes from an even row. Along a row: by row parity, lanes
  // from an even column.
  MosaicLevels8(const MosaicLevels &l, bool alongRow) : plain(l.plain) {
    for (int px = 0; px < 2; ++px) {
      const int even = alongRow ? l.colour[(l.r0 + px) & 1][l.x0 & 1] & 3
                                : l.colour[l.r0 & 1][(l.x0 + px) & 1] & 3;
      const int odd = alongRow ? l.colour[(l.r0 + px) & 1][(l.x0 + 1) & 1] & 3
                               : l.colour[(l.r0 + 1) & 1][(l.x0 + px) & 1] & 3;
      const float *o = plain ? nullptr : l.levels->offset, *g = plain ? nullptr : l.levels->gain;
      offset[px] = plain ? _mm_setzero_ps() : _mm_setr_ps(o[even], o[odd], o[even], o[odd]);
      gain[px] = plain ? _mm_set1_ps(1.0f) : _mm_setr_ps(g[even], g[odd], g[even], g[odd]);
    }
  }
  __m128i Half(__m128i s32, int px) const {
    const __m128 v = _mm_mul_ps(_mm_sub_ps(_mm_cvtepi32_ps(s32), offset[px]), gain[px]);
    const __m128 positive = _mm_cmpgt_ps(v, _mm_setzero_ps()); // false for NaN
    const __m128i n = _mm_cvttps_epi32(_mm_min_ps(v, _mm_set1_ps(65535.0f)));
    return _mm_and_si128(n, _mm_castps_si128(positive));
  }
  __m128i Of(__m128i s, int32_t x) const {
    if (plain)
      return s;
    const __m128i zero = _mm_setzero_si128(), bias = _mm_set1_epi32(32768);
    const __m128i lo = Half(_mm_unpacklo_epi16(s, zero), x & 1);
    const __m128i hi = Half(_mm_unpackhi_epi16(s, zero), x & 1);
    // 0..65535 into 16 bits through the signed pack.
    return _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(lo, bias), _mm_sub_epi32(hi, bias)),
                         _mm_set1_epi16(static_cast<int16_t>(0x8000)));
  }
};

// Words 0 to 2 the level, word 3 the tag, for eight pixels in a row of memory: 64 contiguous bytes,
// written past the caches when aligned (a frame is far larger than they are and is not read
// back here).
inline void StoreGrey8(char *to, __m128i v) {
  const __m128i tag = _mm_set1_epi16(static_cast<int16_t>(dRGB16PlainTag));
  __m128i w[4];
  for (int h = 0; h < 2; ++h) {
    const __m128i twice = h ? _mm_unpackhi_epi16(v, v) : _mm_unpacklo_epi16(v, v);
    const __m128i tagged = h ? _mm_unpackhi_epi16(v, tag) : _mm_unpacklo_epi16(v, tag);
    w[2 * h] = _mm_unpacklo_epi32(twice, tagged);
    w[2 * h + 1] = _mm_unpackhi_epi32(twice, tagged);
  }
  auto *p = reinterpret_cast<__m128i *>(to);
  if (reinterpret_cast<uintptr_t>(to) % 16 == 0)
    for (int i = 0; i < 4; ++i)
      _mm_stream_si128(p + i, w[i]);
  else
    for (int i = 0; i < 4; ++i)
      _mm_storeu_si128(p + i, w[i]);
}

// Rows a[0..7] of eight columns into the columns' eight rows each.
inline void Transpose8(__m128i a[8]) {
  __m128i t[8], u[8];
  for (int i = 0; i < 4; ++i) {
    t[2 * i] = _mm_unpacklo_epi16(a[2 * i], a[2 * i + 1]);
    t[2 * i + 1] = _mm_unpackhi_epi16(a[2 * i], a[2 * i + 1]);
  }
  for (int i = 0; i < 2; ++i) {
    u[4 * i] = _mm_unpacklo_epi32(t[4 * i], t[4 * i + 2]);
    u[4 * i + 1] = _mm_unpackhi_epi32(t[4 * i], t[4 * i + 2]);
    u[4 * i + 2] = _mm_unpacklo_epi32(t[4 * i + 1], t[4 * i + 3]);
    u[4 * i + 3] = _mm_unpackhi_epi32(t[4 * i + 1], t[4 * i + 3]);
  }
  for (int i = 0; i < 4; ++i) {
    a[2 * i] = _mm_unpacklo_epi64(u[i], u[i + 4]);
    a[2 * i + 1] = _mm_unpackhi_epi64(u[i], u[i + 4]);
  }
}
#endif

// The grey mosaic into an image whose rows are contiguous: each picture row is one stored row,
// so both sides stream and nothing is turned.
bool CopyMosaicRowMajor(const PlaneGeometry &g, const CompactRawIter &c, const StoredRows &rows,
                        const MosaicLevels &levels) {
#if defined(__SSE2__)
  const MosaicLevels8 levels8(levels, true);
#endif
  const bool ok =
      ForEachStoredBand(g, c, rows, [&](int32_t y0, int32_t n, const uint16_t *row0, int64_t step) {
        for (int32_t k = 0; k < n; ++k) {
          const uint16_t *src = row0 + k * step;
          const int32_t y = y0 + k;
          int32_t x = 0;
#if defined(__SSE2__)
          for (; x + 8 <= g.width; x += 8)
            StoreGrey8(g.At(x, y),
                       levels8.Of(_mm_loadu_si128(reinterpret_cast<const __m128i *>(src + x)), y));
#endif
          for (; x < g.width; ++x) {
            const uint64_t bits = GreyBits(levels.Of(src[x], x, y));
            std::memcpy(g.At(x, y), &bits, 8);
          }
        }
      });
#if defined(__SSE2__)
  _mm_sfence(); // the streamed words are seen before the image is handed on
#endif
  return ok;
}

// The grey mosaic into a dRGB16 image in memory order: a band of rows at a time, each image
// column taking its run of the band. Tiles of 8 x 8 are turned in registers, so the stored rows
// are read 8 samples at a time and each column gets 64 contiguous bytes.
bool CopyMosaicColumns(const PlaneGeometry &g, const CompactRawIter &c, const StoredRows &rows,
                       const MosaicLevels &levels) {
  if (g.stepX == 8 && g.width > 1)
    return CopyMosaicRowMajor(g, c, rows, levels);
#if defined(__SSE2__)
  const MosaicLevels8 levels8(levels, false);
  const bool tiles = g.stepY == 8;
#else
  const bool tiles = false;
#endif
  const bool ok =
      ForEachStoredBand(g, c, rows, [&](int32_t y0, int32_t n, const uint16_t *row0, int64_t step) {
    const int32_t n8 = tiles ? n & ~7 : 0, w8 = tiles && n8 > 0 ? g.width & ~7 : 0;
    const auto single = [&](int32_t x, int32_t k) {
      const uint64_t bits = GreyBits(levels.Of(row0[k * step + x], x, y0 + k));
      std::memcpy(g.At(x, y0 + k), &bits, 8);
    };
    for (int32_t x = 0; x < w8; x += 8) {
#if defined(__SSE2__)
      // A band holds more rows than the processor follows streams, so each row's next line
      // is asked for once the walk down the band enters its current one.
      const bool fetch = x % 32 == 0;
      for (int32_t k = 0; k < n8; k += 8) {
        __m128i a[8];
        for (int j = 0; j < 8; ++j) {
          const uint16_t *at = row0 + (k + j) * step + x;
          if (fetch)
            _mm_prefetch(reinterpret_cast<const char *>(at + 32), _MM_HINT_T0);
          a[j] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
        }
        Transpose8(a);
        for (int i = 0; i < 8; ++i)
          StoreGrey8(g.At(x + i, y0 + k), levels8.Of(a[i], x + i));
      }
#endif
      for (int32_t i = x; i < x + 8; ++i)
        for (int32_t k = n8; k < n; ++k)
          single(i, k);
    }
    for (int32_t x = w8; x < g.width; ++x)
      for (int32_t k = 0; k < n; ++k)
        single(x, k);
  });
#if defined(__SSE2__)
  _mm_sfence(); // the streamed words are seen before the image is handed on
#endif
  return ok;
}

// The grey mosaic as a grey plane, where the loader asks for rows and planes: each plane row is a
// stored row through the levels.
bool CopyMosaicGreyPlane(ImageFileIter &it, const CompactRawIter &cursor, const StoredRows &rows,
                         const MosaicLevels &levels) {
  const int32_t w = cursor.Width();
  uint16_t *plane = it.PrepareGreyPlane(w, cursor.Height());
  if (!plane)
    return false;
  PlaneGeometry g;
  g.width = w;
  g.height = cursor.Height();
#if defined(__SSE2__)
  const MosaicLevels8 levels8(levels, true);
#endif
  return ForEachStoredBand(
      g, cursor, rows, [&](int32_t y0, int32_t n, const uint16_t *row0, int64_t step) {
        for (int32_t k = 0; k < n; ++k) {
          const uint16_t *src = row0 + k * step;
          uint16_t *out = plane + size_t(y0 + k) * w;
          if (levels.plain) {
            std::memcpy(out, src, size_t(w) * 2);
            continue;
          }
          int32_t x = 0;
#if defined(__SSE2__)
          for (; x + 8 <= w; x += 8)
            _mm_storeu_si128(
                reinterpret_cast<__m128i *>(out + x),
                levels8.Of(_mm_loadu_si128(reinterpret_cast<const __m128i *>(src + x)), y0 + k));
#endif
          for (; x < w; ++x)
            out[x] = levels.Of(src[x], x, y0 + k);
        }
      });
}

bool GreyPlaneWanted(const ImageFileIter &it) {
  return it.rowMajorPixels && ImageFileIter::GreyPlanes();
}

// The grey mosaic from strips of whole stored columns into a grey plane, or a picture of dRGB16
// (array16) or 24-bit pixels: each picture column from its stored column, down the column, which
// is memory order for an image's own layout (columns contiguous).
bool CopyMosaicStrips(const PlaneGeometry &g, uint16_t *plane, bool array16,
                      const CompactRawIter &c, const StoredSamples &stored,
                      const MosaicLevels &levels) {
  const int32_t w = c.Width(), h = c.Height();
  const int64_t columnLength = c.fullHeight;
#if defined(__SSE2__)
  const MosaicLevels8 levels8(levels, false);
  const int32_t h8 = !plane && array16 && g.stepY == 8 ? h & ~7 : 0;
#else
  const int32_t h8 = 0;
#endif
  bool ok = true;
  for (int32_t x0 = 0; ok && x0 < w; x0 += stored.strip) {
    const int32_t n = std::min(stored.strip, w - x0);
    const uint16_t *strip = stored.columns(c.firstColumn + x0, c.firstColumn + x0 + n);
    if (!strip) {
      ok = false;
      break;
    }
    for (int32_t k = 0; k < n; ++k) {
      const uint16_t *column = strip + k * columnLength;
      const int32_t x = x0 + k;
      const auto level = [&](int32_t y) { return levels.Of(column[WalkedRow(c, y)], x, y); };
      if (plane) {
        for (int32_t y = 0; y < h; ++y)
          plane[static_cast<int64_t>(y) * w + x] = level(y);
        continue;
      }
      int32_t y = 0;
#if defined(__SSE2__)
      for (; y < h8; y += 8) {
        // Walked rows y to y + 7, which go up the stored column in a top-down walk.
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(
            column + (c.topDown ? c.endRow - 8 - y : c.firstRow + y)));
        if (c.topDown)
          v = _mm_shuffle_epi32(_mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0x1B), 0x1B), 0x4E);
        StoreGrey8(g.At(x, y), levels8.Of(v, x));
      }
#endif
      for (; y < h; ++y) {
        const uint16_t v = level(y);
        if (array16) {
          const uint64_t bits = GreyBits(v);
          std::memcpy(g.At(x, y), &bits, 8);
        } else {
          PutPixel(g.At(x, y), false, v, v, v);
        }
      }
    }
  }
#if defined(__SSE2__)
  _mm_sfence(); // the streamed words are seen before the image is handed on
#endif
  return ok;
}

// Image row k is the k-th walked row of the cursor, so the picture stays bottom-up.
bool CopyMosaicRows(ImageFileIter &it, const CompactRawIter &cursor, const StoredSamples &stored) {
  const bool plane = GreyPlaneWanted(it);
  if (plane && !stored.columns)
    return CopyMosaicGreyPlane(it, cursor, stored.rows, MosaicLevels{});
  uint16_t *samples = nullptr;
  Arr2DIter target;
  if (plane ? !(samples = it.PrepareGreyPlane(cursor.Width(), cursor.Height()))
            : !it.PrepareTarget(cursor.Width(), cursor.Height(), true, &target, false, true))
    return false;
  const PlaneGeometry g = plane ? PlaneGeometry{} : PlaneGeometry::Of(target);
  if (stored.columns)
    return CopyMosaicStrips(g, samples, true, cursor, stored, MosaicLevels{});
  return CopyMosaicColumns(g, cursor, stored.rows, MosaicLevels{});
}

// anyLayout: the array may take the layout the loader asks for (the interpolation that follows
// a decoding into it walks columns).
bool DecodeMosaicMonoRows(ImageFileIter &it, const CompactRawIter &cursor,
                          const StoredSamples &stored, bool array16, bool anyLayout) {
  const StoredRows &rows = stored.rows;
  const bool plane = array16 && anyLayout && GreyPlaneWanted(it);
  Arr2DIter target;
  if (!plane &&
      !it.PrepareTarget(cursor.Width(), cursor.Height(), array16, &target, false, anyLayout))
    return false;
  MosaicLevels levels;
  levels.plain = false;
  levels.levels = &it;
  // Picture row k is stored row r0 -+ k, of the parity of r0 + k.
  levels.r0 = WalkedRow(cursor, 0);
  levels.x0 = cursor.firstColumn;
  if (IsBayerCode(cursor.bayerCode))
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c)
        levels.colour[r][c] = ColourIndex(cursor.bayerCode, c, r);
  if (stored.columns) {
    uint16_t *samples = plane ? it.PrepareGreyPlane(cursor.Width(), cursor.Height()) : nullptr;
    return (!plane || samples) &&
           CopyMosaicStrips(plane ? PlaneGeometry{} : PlaneGeometry::Of(target), samples, array16,
                            cursor, stored, levels);
  }
  if (plane)
    return CopyMosaicGreyPlane(it, cursor, rows, levels);
  const PlaneGeometry g = PlaneGeometry::Of(target);
  if (array16)
    return CopyMosaicColumns(g, cursor, rows, levels);
  return ForEachMosaicSample(g, cursor, rows, [&](char *px, uint16_t s, int32_t i, int32_t k) {
    const uint16_t v = levels.Of(s, i, k);
    PutPixel(px, false, v, v, v);
  });
}

bool DecodeMosaicInterpolatedRows(ImageFileIter &it, CompactRawIter &cursor,
                                  const StoredSamples &stored, int32_t mode, int32_t phase) {
  if (!DecodeMosaicMonoRows(it, cursor, stored, true, false))
    return false;
  Arr2DIter image;
  image.Init(it.array);
  BayerPhase ph;
  if (phase >= 0) {
    // Walked row 0 is the last stored row for a top-down walk.
    const int32_t rowPhase = cursor.topDown
                                 ? (((cursor.firstRow ^ cursor.endRow ^ (phase >> 1)) & 1) ^ 1)
                                 : ((phase >> 1) & 1);
    ph = BayerPhase{static_cast<uint8_t>(phase & 1), static_cast<uint8_t>(rowPhase)};
    const int32_t w = cursor.Width(), h = cursor.Height();
    if (w >= 12 && h >= 12) // below that the kernels' borders overlap
      DemosaicByMode(mode, ph, image);
    else
      BayerBorderInterpolate(std::max(w, h), ph, image);
  }
  it.mosaicCode |= 0x100;
  return true;
}

} // namespace

bool CopyMosaicPlain(ImageFileIter &it, CompactRawIter &cursor) {
  return CopyMosaicRows(it, cursor, {RowsOfCursor(cursor)});
}

bool DecodeMosaicMono(ImageFileIter *it, CompactRawIter &cursor, bool array16) {
  return DecodeMosaicMonoRows(*it, cursor, {RowsOfCursor(cursor)}, array16, false);
}

bool DecodeMosaicInterpolated(ImageFileIter &it, CompactRawIter &cursor, int32_t mode,
                              int32_t phase) {
  return DecodeMosaicInterpolatedRows(it, cursor, {RowsOfCursor(cursor)}, mode, phase);
}

bool DecodeMosaicBinned(ImageFileIter *it, CompactRawIter &cursor, bool array16) {
  const int32_t n = -DecodeModeOfRawSettings(it->decoding);
  if (n < 2)
    return false;
  const int32_t f = it->decoding.decodingChoice >> 7;
  const int32_t tw = cursor.Width() / n, th = cursor.Height() / n;
  Arr2DIter target;
  if (!it->PrepareTarget(std::max(tw, 1), std::max(th, 1), array16, &target, false))
    return false;
  const bool mono = MonoOptions(*it) || !IsBayerCode(cursor.bayerCode);
  const int32_t code = cursor.bayerCode;
  MaxFilterSum acc[3];
  const PlaneGeometry g = PlaneGeometry::Of(target);
  const PlaneGeometry bins{g.origin, g.stepX, g.stepY, tw, th}; // whole bins only
  ForEachPicturePixel(bins, [&](int32_t tx, int32_t ty) {
    char *p = g.At(tx, ty);
    const int32_t x0 = cursor.firstColumn + tx * n;
    if (mono) {
      acc[0].Reset(MaxFilterCapacityMono(n, f));
    } else {
      acc[0].Reset(MaxFilterCapacityBayerRB(n, f));
      acc[1].Reset(MaxFilterCapacityBayerGreen(n, f));
      acc[2].Reset(MaxFilterCapacityBayerRB(n, f));
    }
    int32_t a[4] = {0, 0, 0, 0};
    const bool plain2 = !mono && n == 2 && f == 0;
    for (int32_t i = 0; i < n; ++i) {
      const int32_t r = WalkedRow(cursor, ty * n + i);
      const uint16_t *row = cursor.firstSample + r * cursor.rowStride;
      for (int32_t x = x0; x < x0 + n; ++x) {
        if (mono) {
          acc[0].Add(row[x]);
          continue;
        }
        const int ci = ColourIndex(code, x, r);
        if (plain2)
          a[ci] = static_cast<int32_t>((row[x] - it->offset[ci]) * it->gain[ci]);
        else
          acc[ci == 3 ? 1 : ci].Add(row[x]);
      }
    }
    if (mono) {
      acc[0].DropLargest(f);
      const int32_t v = acc[0].count ? acc[0].sum / acc[0].count : 0;
      const uint16_t out = Limit16((v - it->offset[0]) * it->gain[0]);
      PutPixel(p, array16, out, out, out);
    } else if (plain2) {
      const int32_t gs = a[1] + a[3];
      const uint16_t g = gs < 0 ? 0 : gs >= 131072 ? 65535 : static_cast<uint16_t>(gs / 2);
      PutPixel(p, array16, static_cast<uint16_t>(std::clamp(a[0], 0, 65535)), g,
               static_cast<uint16_t>(std::clamp(a[2], 0, 65535)));
    } else {
      uint16_t out[3];
      for (int c = 0; c < 3; ++c) {
        acc[c].DropLargest(f);
        const int32_t v = acc[c].count ? acc[c].sum / acc[c].count : 0;
        out[c] = Limit16((v - it->offset[c]) * it->gain[c]);
      }
      PutPixel(p, array16, out[0], out[1], out[2]);
    }
  });
  return true;
}

void AppendDecodingText(ImageFileIter &it, int32_t mode, int32_t pattern) {
  if (!it.description)
    return;
  static const char *const kNames[4] = {"GB/RG", "BG/GR", "RG/GB", "GR/BG"};
  NewStr &d = *it.description;
  d.AppendFormat("Raw colors: %d", it.channels);
  if (pattern >= 0 && pattern <= 3)
    d.AppendFormat(", Matrix %s", kNames[pattern]);
  if (mode != -1) {
    d.AppendFormat("%s", "  -  Decoding: ");
    if (mode < -1) {
      const int32_t n = -mode;
      d.AppendFormat("%d", n);
      d.AppendFormat(MonoOptions(it) ? "x%d Binning" : "x%d Superpixel", n);
      if (it.decoding.decodingChoice >= 128)
        d.AppendFormat("%s", ", Max-Filter 1");
      if (it.decoding.decodingChoice >= 256)
        d.AppendFormat(" aus %d", static_cast<int32_t>(it.decoding.decodingChoice >> 7));
    } else {
      static const char *const kMethods[4] = {"Bilinear ", "VNG-", "PPG-", "AHD-"};
      d.AppendFormat("%s", mode <= 3 ? kMethods[mode]
                                     : "??"
                                       "?-");
      d.AppendFormat("%s", "Interpolation");
    }
  }
  d.AppendFormat("%s", "\r\n");
}

namespace {

// Steps shared by both buffer decoders once levels are set: decoding by mode.
bool DecodeByMode(ImageFileIter &it, CompactRawIter &cursor, const StoredSamples &rows,
                  int32_t mode, int32_t phase, bool array16) {
  bool ok;
  if (mode < -1) {
    ok = DecodeMosaicBinned(&it, cursor, array16);
    if (ok)
      it.mosaicCode |= 0x100;
  } else if (mode >= 0) {
    ok = DecodeMosaicInterpolatedRows(it, cursor, rows, mode, phase);
  } else {
    ok = DecodeMosaicMonoRows(it, cursor, rows, array16, true);
    if (ok && MonoOptions(it))
      it.mosaicCode |= 0x100;
  }
  if (!ok)
    it.SetOutOfMemory();
  return ok;
}

void ApplyCrop(const ImageFileIter &it, CompactRawIter &cursor) {
  const croppedI &c = it.crop;
  if (c.fullWidth == cursor.fullWidth && c.fullHeight == cursor.fullHeight && c.Width() > 0 &&
      c.Height() > 0) {
    cursor.firstColumn = c.firstColumn;
    cursor.endColumn = c.endColumn;
    cursor.firstRow = c.firstRow;
    cursor.endRow = c.endRow;
  }
}

// Dark subtraction and bad-pixel interpolation change the samples.
bool ChangesSamples(const ImageFileIter &it) {
  return ((it.decoding.rawOptions & DsRawSubtractDark) && it.rawDarks) || it.badPixelData;
}

// The frame's samples either whole or, without `samples`, read by `stored` a band of rows or a
// strip of columns at a time.
bool DecodeSamples(ImageFileIter *it, const uint16_t *samples, const StoredSamples *stored,
                   int32_t width, int32_t height, bool rowOrder, bool fromLastRow, int32_t pattern,
                   int32_t whiteLevel, bool array16) {
  it->width = width;
  it->height = height;
  const bool monoDecoding = MonoOptions(*it) != 0;
  it->channels = ((it->format & ImgFmtMonochrome) || monoDecoding) ? 1 : 3;
  it->format |= 0x240;
  if (pattern >= 0)
    it->format |= ImgFmtPatternWithData;
  if (pattern < 0 || (it->bayerCode >= 0 && (it->bayerCode & 16)))
    pattern = PatternForHeight(*it, height, rowOrder);

  CompactRawIter cursor;
  if (it->bayerCode == -1) {
    // The plain copy only reads the samples.
    cursor.Attach(const_cast<uint16_t *>(samples), width, height, width, pattern, fromLastRow);
    ApplyCrop(*it, cursor);
    const bool ok =
        CopyMosaicRows(*it, cursor, stored ? *stored : StoredSamples{RowsOfCursor(cursor)});
    AppendDecodingText(*it, -1, pattern);
    if (!ok)
      it->SetOutOfMemory();
    return ok;
  }
  // Dark subtraction and bad-pixel interpolation work on a copy of the caller's buffer (a band
  // read never comes here with them). The decoding only reads the samples.
  const bool changes = ChangesSamples(*it);
  LargeVector<uint16_t> own;
  if (changes)
    own.assign(samples, samples + size_t(width) * size_t(height));
  cursor.Attach(changes ? own.data() : const_cast<uint16_t *>(samples), width, height, width,
                pattern, fromLastRow);
  ApplyCrop(*it, cursor);
  SubtractRawDarkLevels(*it, cursor, false, whiteLevel, it->decoding.rawBlack, it->temperature);
  InterpolateMosaicBadPixels(*it, cursor, monoDecoding);
  cursor.topDown = rowOrder ? 1 : 0;
  const StoredSamples rows = stored ? *stored : StoredSamples{RowsOfCursor(cursor)};

  const int32_t phase = PhaseAfterCrop(cursor);
  const int32_t mode = DecodeModeOfRawSettings(it->decoding);
  if (mode < -1) {
    if (((cursor.Height() / -mode) & 1) == 0)
      it->mosaicCode = phase;
  } else {
    it->mosaicCode = phase;
  }
  const bool ok = DecodeByMode(*it, cursor, rows, mode, phase, array16);
  AppendDecodingText(*it, mode, pattern);
  return ok;
}

} // namespace

bool SampleBandsSuffice(const ImageFileIter &it) {
  return it.bayerCode == -1 || (!ChangesSamples(it) && DecodeModeOfRawSettings(it.decoding) >= -1);
}

bool DecodeSampleColumns(ImageFileIter *it, const SampleColumnReader &columns, int32_t strip,
                         int32_t width, int32_t height, bool rowOrder, bool fromLastRow,
                         int32_t pattern, int32_t whiteLevel, bool array16) {
  if (!it || !columns || strip <= 0 || width <= 0 || height <= 0 || !SampleBandsSuffice(*it))
    return false;
  bool unread = false;
  const StoredSamples stored{nullptr,
                             [&](int32_t first, int32_t end) {
                               const uint16_t *s = columns(first, end);
                               unread = unread || !s;
                               return s;
                             },
                             strip};
  const std::string message = it->HasMessage() ? it->error.text : "";
  const int16_t severity = it->severity;
  const bool ok = DecodeSamples(it, nullptr, &stored, width, height, rowOrder, fromLastRow, pattern,
                                whiteLevel, array16);
  if (unread) { // a strip not read is the reader's to tell, not a lack of memory
    it->error.Assign(message.c_str());
    it->severity = severity;
  }
  return ok;
}

bool DecodeSampleBuffer(ImageFileIter *it, const uint16_t *samples, int32_t width, int32_t height,
                        bool rowOrder, bool fromLastRow, int32_t pattern, int32_t whiteLevel,
                        bool array16) {
  if (!it || !samples || width <= 0 || height <= 0)
    return false;
  return DecodeSamples(it, samples, nullptr, width, height, rowOrder, fromLastRow, pattern,
                       whiteLevel, array16);
}

bool DecodeSampleBands(ImageFileIter *it, const SampleRowReader &rows, int32_t width,
                       int32_t height, bool rowOrder, bool fromLastRow, int32_t pattern,
                       int32_t whiteLevel, bool array16) {
  if (!it || !rows || width <= 0 || height <= 0 || !SampleBandsSuffice(*it))
    return false;
  const StoredSamples stored{rows};
  return DecodeSamples(it, nullptr, &stored, width, height, rowOrder, fromLastRow, pattern,
                       whiteLevel, array16);
}

bool DecodeRawBuffer(ImageFileIter *it, const uint16_t *samples, int32_t width, int32_t height,
                     int32_t pattern, int32_t blackLevel, int32_t whiteLevel, bool array16) {
  if (!it || !samples || width <= 0 || height <= 0)
    return false;
  it->width = width;
  it->height = height;
  it->format = 789;
  it->decoding.rawBlack = blackLevel;
  const bool monoDecoding = MonoOptions(*it) != 0;
  it->channels = monoDecoding ? 1 : 3;
  if (pattern < 0 || (it->bayerCode >= 0 && (it->bayerCode & 16)))
    pattern = PatternForHeight(*it, height, true);
  LargeVector<uint16_t> own(samples, samples + size_t(width) * size_t(height));
  CompactRawIter cursor;
  cursor.Attach(own.data(), width, height, width, pattern, true);
  ApplyCrop(*it, cursor);
  if (it->bayerCode == -1) {
    const bool ok = CopyMosaicPlain(*it, cursor);
    AppendDecodingText(*it, -1, pattern);
    if (!ok)
      it->SetOutOfMemory();
    return ok;
  }

  int32_t l = static_cast<int32_t>(it->decoding.zeroOffset);
  const int32_t blackMode = (it->decoding.rawOptions & DsRawBlackModeMask) >> 5;
  CompactRawIter dark;
  int32_t u, white;
  const bool rawWhiteMissing = whiteLevel < 1;
  if (FindRawDark(*it, width, height, dark, blackLevel, -274.0)) {
    if (blackMode == 2)
      l += blackLevel;
    for (int32_t r = 0; r < height; ++r)
      for (int32_t x = 0; x < width; ++x) {
        uint16_t &s = own[size_t(r) * width + x];
        s = static_cast<uint16_t>(std::max(0, s - dark.firstSample[size_t(r) * width + x] - l));
      }
    it->format |= ImgFmtRawDarkSubtracted;
    u = 0;
    white = whiteLevel - blackLevel;
    l = 0;
  } else {
    u = blackMode == 1 ? 0 : blackLevel;
    white = whiteLevel;
  }
  if ((it->decoding.rawOptions & DsRawFullRange) || rawWhiteMissing)
    white = u + 65535;
  if (l != 0 || it->decoding.levelGain != 1.0) {
    u = std::clamp(u + l, -65534, 65534);
    const double gain = it->decoding.levelGain > 0 ? it->decoding.levelGain : 1.0;
    white = std::max(u + 1, static_cast<int32_t>((white - u) / gain + u));
  }
  for (float &o : it->offset)
    o = static_cast<float>(u);
  SetLevelGains(*it, white, nullptr);

  InterpolateMosaicBadPixels(*it, cursor, monoDecoding);
  const int32_t phase = PhaseAfterCrop(cursor);
  it->mosaicCode = phase;
  const int32_t mode = DecodeModeOfRawSettings(it->decoding);
  const bool ok = DecodeByMode(*it, cursor, {RowsOfCursor(cursor)}, mode, phase, array16);
  AppendDecodingText(*it, mode, pattern);
  return ok;
}

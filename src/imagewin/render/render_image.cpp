// The pixel pass of the image window's renderer. Source images are x-first (a picture row strides
// a whole column) while the display bitmap is stored row by row, so the pass walks 64 x 64 tiles
// (stack/accum/tile_walk.h): both sides stay in the cache, and strips run in parallel because
// each writes only its own output rows. The common display pass (channel tables only) walks
// blocks column by column instead (WalkColumnRuns), reading each column as a stream. An
// interpolated mosaic goes through the row decoder, which is handed the picture transposed, so
// that its rows are the picture's contiguous columns.

#include "imagewin/render/render_image.h"

#include "image/calib/corr_iter.h"
#include "image/calib/correction_rule.h"
#include "image/decode/decode_settings.h"
#include "image/decode/row_decoder.h"
#include "image/pixels/bayer_code.h"
#include "image/pixels/drgb16.h"
#include "imagewin/render/display_filters.h"
#include "imagewin/render/gradation_lut.h"
#include "stack/accum/tile_walk.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr const char *kNoMemory = "Nicht ausreichend Speicher verfügbar!";

// A part as small as a brush disc is rendered by the calling thread alone: waking the thread
// team costs more than its pixels, and on a busy machine the team's end waits until every thread
// has had a core.
constexpr int64_t kSerialPixels = int64_t{1} << 16;
bool Small(int32_t cols, int32_t rows) { return int64_t{cols} * rows <= kSerialPixels; }

uint64_t LoadBits(const char *p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// Doubles of the 8-bit and grey formats become integers only after clamping; NaN, the
// missing-value marker and negative values read as 0.
uint32_t PackedRGB(uint64_t bits) {
  const double v = std::bit_cast<double>(bits);
  if (!(v > 0.0))
    return 0;
  return v >= 16777215.0 ? 16777215u : static_cast<uint32_t>(v);
}
int32_t GreyValue(uint64_t bits) {
  const double v = std::bit_cast<double>(bits) * 256.0;
  if (!(v > 0.0))
    return 0;
  return v >= 65535.0 ? 65535 : static_cast<int32_t>(v);
}

int32_t Clamp16(int64_t v) { return v < 0 ? 0 : v > 65535 ? 65535 : static_cast<int32_t>(v); }

struct Pass {
  // Source
  const char *src = nullptr;
  int64_t sx = 0, sy = 0;
  int format = 1;
  bool mosaic = false; // one photosite per element, no interpolation
  bool grey4 = false;  // flag 0x04: a mosaic site is written as grey
  int phaseX = 0, phaseY = 0;
  int32_t scaleI = 0; // I' = trunc(Q x 256) when raw values are scaled before the dark, else 0
  // Corrections
  int corrMode = CorrNone;
  bool negativeSums = false;
  const char *dark = nullptr, *flat = nullptr;
  int64_t dx = 0, dy = 0, fx = 0, fy = 0;
  int darkChannels = 3;
  const float *flatTable = nullptr;
  int32_t pedestal[3] = {0, 0, 0};
  int32_t offset[3] = {0, 0, 0};
  // Tables and colour
  const uint16_t *table[3] = {nullptr, nullptr, nullptr};
  const uint16_t *gradation = nullptr;
  bool shown[3] = {false, false, false};
  bool gradChannel[3] = {false, false, false};
  int n = 0;
  bool joint = false, hue = false;
  int32_t K = 0, b = -1;
  bool greyMode = false, nonLinear = false;
  // Output
  char *out = nullptr;
  int64_t ox = 0, oy = 0;
  bool dib = true;
  int32_t x0 = 0, y0 = 0; // region origin (source and output coordinates)

  // Only the channel tables between reading and writing (no joint gradation, grey or saturation).
  bool tablesOnly = false;
  const uint8_t *bytes = nullptr; // the tables' high bytes, for the bitmap

  void Pixel(int32_t x, int32_t y) const {
    int32_t v[3];
    uint16_t tag;
    const int site = Read(x, y, v, tag);
    Finish(x, y, v, site, tag);
  }
  // Steps a to c: the pixel's channels; returns the mosaic site's channel or -1.
  int Read(int32_t x, int32_t y, int32_t v[3], uint16_t &tag) const;
  // Steps e to h.
  void Finish(int32_t x, int32_t y, int32_t v[3], int site, uint16_t tag) const;
  int SiteChannel(int32_t x, int32_t y) const {
    const int col = (x + phaseX) & 1, row = (y + phaseY) & 1;
    return col == row ? 1 : row ? 0 : 2;
  }
};

int Pass::Read(int32_t x, int32_t y, int32_t v[3], uint16_t &tag) const {
  const char *p = src + x * sx + y * sy;
  const uint64_t bits = LoadBits(p);
  v[0] = v[1] = v[2] = 0;
  tag = dRGB16PlainTag;
  int site = -1;
  const char *dp = dark ? dark + x * dx + y * dy : nullptr;
  const char *fp = flat ? flat + x * fx + y * fy : nullptr;

  if (mosaic) {
    site = SiteChannel(x, y);
    int32_t s = format == 0   ? static_cast<int32_t>(PackedRGB(bits) & 0xFF) << 8
                : format == 2 ? GreyValue(bits)
                              : static_cast<int32_t>(bits & 0xFFFF);
    if (scaleI)
      s = Clamp16((int64_t{s} * scaleI) >> 8);
    if (corrMode) {
      const int32_t d = dp ? dRGB16Word(dp, 0) : 0;
      const float t = fp ? flatTable[dRGB16Word(fp, 3)] : 1.0f;
      if (negativeSums)
        s = Clamp16(int64_t{CorrectGreySigned(corrMode, s, d, t, pedestal[site])} + offset[site]);
      else
        s = CorrectValue16(corrMode, s, d, t, pedestal[site]);
    } else if (negativeSums) {
      s = Clamp16(int64_t{s} + offset[site]);
    }
    if (negativeSums)
      for (int c = 0; c < 3; ++c)
        if (c != site && offset[c] > 0)
          v[c] = offset[c];
    v[site] = s;
  } else {
    if (format == 1) {
      v[0] = static_cast<int32_t>(bits & 0xFFFF);
      v[1] = static_cast<int32_t>((bits >> 16) & 0xFFFF);
      v[2] = static_cast<int32_t>((bits >> 32) & 0xFFFF);
      tag = static_cast<uint16_t>(bits >> 48);
    } else if (format == 0) {
      const uint32_t rgb = PackedRGB(bits);
      v[0] = static_cast<int32_t>(rgb & 0xFF) << 8;
      v[1] = static_cast<int32_t>((rgb >> 8) & 0xFF) << 8;
      v[2] = static_cast<int32_t>((rgb >> 16) & 0xFF) << 8;
    } else {
      v[0] = v[1] = v[2] = GreyValue(bits);
    }
    if (scaleI)
      for (int c = 0; c < 3; ++c)
        v[c] = Clamp16((int64_t{v[c]} * scaleI) >> 8);
    if (corrMode) {
      if (format == 2) {
        const int32_t d = dp ? dRGB16Word(dp, 0) : 0;
        const float t = fp ? flatTable[dRGB16Word(fp, 0)] : 1.0f;
        v[0] = v[1] = v[2] = CorrectValue16(corrMode, v[0], d, t, pedestal[0]);
      } else {
        for (int c = 0; c < 3; ++c) {
          const int32_t d = dp ? dRGB16Word(dp, darkChannels == 3 ? c : 0) : 0;
          const float t = fp ? flatTable[dRGB16Word(fp, c)] : 1.0f;
          v[c] = negativeSums
                     ? Clamp16(int64_t{CorrectValueSigned(corrMode, v[c], d, t, pedestal[c])} +
                               offset[c])
                     : CorrectValue16(corrMode, v[c], d, t, pedestal[c]);
        }
      }
    } else if (negativeSums && format != 2) {
      for (int c = 0; c < 3; ++c)
        v[c] = Clamp16(int64_t{v[c]} + offset[c]);
    }
  }
  return site;
}

void Pass::Finish(int32_t x, int32_t y, int32_t v[3], int site, uint16_t tag) const {
  char *o = out + (x - x0) * ox + (y - y0) * oy;
  if (tablesOnly && site < 0) {
    if (dib) {
      o[0] = static_cast<char>(bytes[2 * 65536 + v[2]]);
      o[1] = static_cast<char>(bytes[65536 + v[1]]);
      o[2] = static_cast<char>(bytes[v[0]]);
    } else {
      const uint64_t w = uint64_t{table[0][v[0]]} | uint64_t{table[1][v[1]]} << 16 |
                         uint64_t{table[2][v[2]]} << 32 | uint64_t{tag} << 48;
      std::memcpy(o, &w, 8);
    }
    return;
  }
  // Levels, and the gradation where it is composed into the channel's table.
  if (site >= 0)
    v[site] = table[site][v[site]];
  else
    for (int c = 0; c < 3; ++c)
      v[c] = table[c][v[c]];

  if (joint && gradation) {
    const int64_t S = int64_t{v[0]} + v[1] + v[2];
    float J = 1.0f;
    if (S >= n) {
      const int64_t k = std::min<int64_t>(S / n, 65535);
      J = k > 0 ? static_cast<float>(gradation[k]) / static_cast<float>(k) : 1.0f;
    }
    if (hue) {
      if (J > 1.0f) {
        int32_t m = 0;
        for (int c = 0; c < 3; ++c)
          if (gradChannel[c])
            m = std::max(m, v[c]);
        if (m > 0 && static_cast<float>(m) * J >= 65535.0f)
          J = 65535.0f / static_cast<float>(m);
      }
      for (int c = 0; c < 3; ++c)
        if (gradChannel[c])
          v[c] = Clamp16(static_cast<int64_t>(static_cast<float>(v[c]) * J));
    } else {
      for (int c = 0; c < 3; ++c)
        if (gradChannel[c])
          v[c] = Clamp16(static_cast<int64_t>(static_cast<float>(v[c]) * J));
    }
  }

  if (greyMode) {
    const double yv =
        256.0 * (0.0004453125 * v[2] + 0.002292879184406859 * v[1] + 0.00116796875 * v[0]);
    v[0] = v[1] = v[2] = Clamp16(static_cast<int64_t>(yv));
  } else if (K != 0) {
    int32_t mx = 0, mn = 65535;
    int64_t S = 0;
    for (int c = 0; c < 3; ++c)
      if (shown[c]) {
        mx = std::max(mx, v[c]);
        mn = std::min(mn, v[c]);
        S += v[c];
      }
    const bool coloured = n == 3 ? mn != mx : mx > 0;
    if (coloured && n > 0) {
      if (b < 0) {
        int64_t H;
        if (nonLinear)
          H = static_cast<int64_t>(std::sqrt(65536.0 - mx) * mn * K / 65536.0);
        else
          H = (int64_t{K >= 0 ? mx : mn} * K) >> 8;
        if (H != 0) {
          const int64_t den = int64_t{n} * H + S;
          const int64_t q = den > 0 ? (S * 256) / den : S * 256;
          for (int c = 0; c < 3; ++c)
            v[c] = Clamp16(((v[c] + H) * q) >> 8);
        }
      } else {
        // A smallest channel of 0 follows the same formula (w = b x b), not black.
        const int64_t w = int64_t{b} * (b + (int64_t{mn} * 128) / mx);
        for (int c = 0; c < 3; ++c)
          v[c] = Clamp16(mn + (((int64_t{v[c]} - mn) * w) >> 15));
      }
    }
  }

  if (dib) {
    if (site >= 0 && grey4) {
      o[0] = o[1] = o[2] = static_cast<char>(v[site] >> 8);
    } else {
      o[0] = static_cast<char>(v[2] >> 8);
      o[1] = static_cast<char>(v[1] >> 8);
      o[2] = static_cast<char>(v[0] >> 8);
    }
  } else {
    uint64_t w;
    if (site >= 0 && grey4) {
      const uint64_t s = static_cast<uint64_t>(v[site]);
      w = s | s << 16 | s << 32 | uint64_t{dRGB16PlainTag} << 48;
    } else {
      w = static_cast<uint64_t>(v[0]) | static_cast<uint64_t>(v[1]) << 16 |
          static_cast<uint64_t>(v[2]) << 32 | uint64_t{tag} << 48;
    }
    std::memcpy(o, &w, 8);
  }
}

// Blocks of kRunRows picture rows by kRunCols columns for a pass whose source is x-first, each
// column walked down its run: the run is contiguous in the source, so it streams (the hardware
// prefetcher follows it) where a walk along rows would fetch every pixel from another column,
// and the run's bitmap rows, written a few bytes further by each column, stay in the cache.
// Blocks write disjoint pixels, so they run in parallel.
constexpr int32_t kRunRows = 512, kRunCols = 512;
template <class Run> void WalkColumnRuns(int32_t cols, int32_t rows, Run &&run) {
  if (Small(cols, rows)) {
    for (int32_t i = 0; i < cols; ++i)
      run(i, 0, rows);
    return;
  }
  const int32_t strips = (rows + kRunRows - 1) / kRunRows;
  const int32_t chunks = (cols + kRunCols - 1) / kRunCols;
  ORV_PARALLEL_BLOCKS
  for (int32_t b = 0; b < strips * chunks; ++b) {
    const int32_t j0 = b / chunks * kRunRows, j1 = std::min(rows, j0 + kRunRows);
    const int32_t i0 = b % chunks * kRunCols, i1 = std::min(cols, i0 + kRunCols);
    for (int32_t i = i0; i < i1; ++i)
      run(i, j0, j1);
  }
}

// Plain 16-bit RGB through the channel tables only, with the dark and flat of Mode: byte tables
// (a third of the cache the word tables take) and no branch per pixel.
template <int Mode> void TablesPass(const Pass &pass, const RenderRect &area, const uint8_t *t) {
  const uint8_t *t0 = t, *t1 = t + 65536, *t2 = t + 2 * 65536;
  WalkColumnRuns(area.width, area.height, [&](int32_t i, int32_t j0, int32_t j1) {
    const int64_t x = area.x + i, y = area.y + j0;
    const char *p = pass.src + x * pass.sx + y * pass.sy;
    const char *dp = (Mode & CorrDark) ? pass.dark + x * pass.dx + y * pass.dy : nullptr;
    const char *fp = (Mode & CorrFlat) ? pass.flat + x * pass.fx + y * pass.fy : nullptr;
    char *o = pass.out + (x - pass.x0) * pass.ox + (y - pass.y0) * pass.oy;
    for (int32_t j = j0; j < j1; ++j, p += pass.sy, o += pass.oy) {
      const uint64_t v = LoadBits(p);
      int32_t c0 = static_cast<int32_t>(v & 0xFFFF), c1 = static_cast<int32_t>((v >> 16) & 0xFFFF),
              c2 = static_cast<int32_t>((v >> 32) & 0xFFFF);
      if constexpr (Mode != CorrNone) {
        int32_t d0 = 0, d1 = 0, d2 = 0;
        float f0 = 1.0f, f1 = 1.0f, f2 = 1.0f;
        if constexpr (Mode & CorrDark) {
          d0 = dRGB16Word(dp, 0);
          d1 = pass.darkChannels == 3 ? dRGB16Word(dp, 1) : d0;
          d2 = pass.darkChannels == 3 ? dRGB16Word(dp, 2) : d0;
          dp += pass.dy;
        }
        if constexpr (Mode & CorrFlat) {
          const uint64_t f = LoadBits(fp);
          f0 = pass.flatTable[f & 0xFFFF];
          f1 = pass.flatTable[(f >> 16) & 0xFFFF];
          f2 = pass.flatTable[(f >> 32) & 0xFFFF];
          fp += pass.fy;
        }
        c0 = CorrectValue16(Mode, c0, d0, f0, pass.pedestal[0]);
        c1 = CorrectValue16(Mode, c1, d1, f1, pass.pedestal[1]);
        c2 = CorrectValue16(Mode, c2, d2, f2, pass.pedestal[2]);
      }
      o[0] = static_cast<char>(t2[c2]);
      o[1] = static_cast<char>(t1[c1]);
      o[2] = static_cast<char>(t0[c0]);
    }
  });
}

// Plain 16-bit RGB through the channel tables into dRGB16 words, the fourth word kept. Source
// and target are x-first (transposed targets as well), so each picture column is one run of
// both: walked column by column in one pass, columns in parallel.
void TablesToWords(const Pass &pass, const RenderRect &area) {
  const uint16_t *t0 = pass.table[0], *t1 = pass.table[1], *t2 = pass.table[2];
  ORV_PARALLEL_ROWS
  for (int32_t i = 0; i < area.width; ++i) {
    const int64_t x = area.x + i;
    const char *p = pass.src + x * pass.sx + area.y * pass.sy;
    char *o = pass.out + (x - pass.x0) * pass.ox + (area.y - pass.y0) * pass.oy;
    for (int32_t j = 0; j < area.height; ++j, p += pass.sy, o += pass.oy) {
      const uint64_t v = LoadBits(p);
      const uint64_t w = uint64_t{t0[v & 0xFFFF]} | uint64_t{t1[(v >> 16) & 0xFFFF]} << 16 |
                         uint64_t{t2[(v >> 32) & 0xFFFF]} << 32 | (v & 0xFFFF000000000000ull);
      std::memcpy(o, &w, 8);
    }
  }
}

// The row decoder's view of an interpolated mosaic: the picture transposed (its rows are the
// picture's columns, contiguous in memory), the masters seen the same way, and its set-up.
struct DecoderPass {
  Arr2DIter frame; // dimension 0 the picture's y, dimension 1 its x; 16-bit words
  int32_t code = 0;
  uint32_t level = 256;
  const DecodeSettings *settings = nullptr;
  int corrMode = CorrNone;
  bool keepSign = false;
  Arr2DIter dark, flat;
  int32_t darkChannels = 3;
  const float *flatTable = nullptr;
  int32_t meanPedestal = 0;
};

// Picture columns c0 <= x < c1, rows y0 <= y < y1: each column one decoder row. The rows go in
// blocks, so the bitmap rows written stay in the cache; each block's decoder window reaches one
// site beyond it, so its edges decode as in one pass over whole columns.
void DecodeColumns(const Pass &pass, const DecoderPass &dp, int32_t c0, int32_t c1, int32_t y0,
                   int32_t y1) {
  constexpr int32_t kBlock = 128;
  RowDecoder dec;
  dec.ResetLevels();
  dec.SetPhase(dp.code);
  dec.SetBayerInput(true);
  dec.mode |= RdInput16;
  dec.SetColorScale(dp.settings);
  dec.level = dp.level;
  CorrIter corr;
  CorrIter *cp = nullptr;
  if (dp.corrMode) {
    corr.darkCursor = dp.dark;
    corr.flatCursor = dp.flat;
    corr.darkChannels = dp.darkChannels;
    corr.flatTable = dp.flatTable;
    corr.meanPedestal = dp.meanPedestal;
    corr.darkOn = (dp.corrMode & CorrDark) ? 1 : 0;
    corr.flatOn = (dp.corrMode & CorrFlat) ? 1 : 0;
    corr.keepSign = dp.keepSign ? 1 : 0;
    corr.mode = static_cast<uint8_t>(dp.corrMode);
    cp = &corr;
  }
  Arr2DIter frame = dp.frame;
  const int32_t height = static_cast<int32_t>(frame.cursor[0].count);
  const bool direct = pass.dib && pass.tablesOnly && !pass.negativeSums;
  for (int32_t b0 = y0; b0 < y1; b0 += kBlock) {
    const int32_t b1 = std::min(y1, b0 + kBlock);
    const int32_t first = std::max(0, b0 - 1), end = std::min(height, b1 + 1);
    dec.StartAt(frame, cp, c0, first, end - first);
    for (int32_t x = c0; x < c1; ++x) {
      if (x > c0)
        dec.NextRow(frame, cp);
      if (direct) {
        // The common display case without a call per pixel: three byte look-ups.
        const uint8_t *t0 = pass.bytes, *t1 = t0 + 65536, *t2 = t1 + 65536;
        char *o = pass.out + (x - pass.x0) * pass.ox + (b0 - pass.y0) * pass.oy;
        for (int32_t y = b0; y < b1; ++y, o += pass.oy) {
          dec.column = static_cast<uint32_t>(y);
          dec.DecodePixel();
          o[0] = static_cast<char>(t2[Clamp16(dec.out2)]);
          o[1] = static_cast<char>(t1[Clamp16(dec.out1)]);
          o[2] = static_cast<char>(t0[Clamp16(dec.out0)]);
        }
        continue;
      }
      for (int32_t y = b0; y < b1; ++y) {
        dec.column = static_cast<uint32_t>(y);
        dec.DecodePixel();
        // Each output read on its own: one wide load of two just-stored outputs would wait for
        // both stores to retire.
        int32_t v[3];
        v[0] = Clamp16(int64_t{dec.out0} + (pass.negativeSums ? pass.offset[0] : 0));
        v[1] = Clamp16(int64_t{dec.out1} + (pass.negativeSums ? pass.offset[1] : 0));
        v[2] = Clamp16(int64_t{dec.out2} + (pass.negativeSums ? pass.offset[2] : 0));
        pass.Finish(x, y, v, -1, dRGB16PlainTag);
      }
    }
  }
}

// The mosaic's photosites as 16-bit words, each picture column contiguous: for double elements,
// for a pass that writes into its own source, and for a scale above 1 (applied here, limited to
// 16 bits, so the decoder's 32-bit product cannot overflow).
std::unique_ptr<uint16_t[]> SitePlane(const Pass &pass, int32_t width, int32_t height) {
  std::unique_ptr<uint16_t[]> plane(new uint16_t[size_t(width) * size_t(height)]);
  uint16_t *to = plane.get();
  ORV_PARALLEL_ROWS
  for (int32_t x = 0; x < width; ++x) {
    const char *p = pass.src + x * pass.sx;
    uint16_t *t = to + size_t(x) * size_t(height);
    for (int32_t y = 0; y < height; ++y, p += pass.sy) {
      const uint64_t bits = LoadBits(p);
      int32_t s = pass.format == 0   ? static_cast<int32_t>(PackedRGB(bits) & 0xFF) << 8
                  : pass.format == 2 ? GreyValue(bits)
                                     : static_cast<int32_t>(bits & 0xFFFF);
      if (pass.scaleI)
        s = Clamp16((int64_t{s} * pass.scaleI) >> 8);
      t[y] = static_cast<uint16_t>(s);
    }
  }
  return plane;
}

bool Fail(const char **error, const char *text) {
  if (error)
    *error = text;
  return false;
}

// |Q| limited to 0.001..10000 (NaN counts as 1).
double ScaleInUse(double intensityScale) {
  const double q = std::fabs(intensityScale);
  return std::isnan(q) ? 1.0 : std::clamp(q, 0.001, 10000.0);
}

} // namespace

bool ZeroDarkKeepsPicture(const DecodeSettings &s, double intensityScale) {
  // After a dark the flat rounds otherwise than alone, and a scale goes into the pixels instead
  // of the tables.
  if ((s.options & DsOptApplyFlat) || ScaleInUse(intensityScale) != 1.0)
    return false;
  if (!(s.options & DsOptKeepNegative))
    return true;
  // Negative sums add the level offset to the corrected pixel, limited to 16 bits, instead of
  // taking it in the tables: the same while neither the value nor the sum leaves 16 bits, so
  // for an offset of at most 0 and no colour balance above 1 in the interpolated rows. A grey
  // image then takes no offset at all.
  const bool bayer = s.decodeMode & DsModeBayer;
  const bool grey = !bayer && (s.decodeMode & DsModeMask) == 2;
  for (int c = 0; c < 3; ++c) {
    const int32_t o = s.LevelOffset(c);
    if (grey ? o != 0 : o > 0)
      return false;
  }
  return !bayer || !(s.options & DsOptModeFlag40) ||
         (s.debayerBalance[0] <= 1.0 && s.debayerBalance[1] <= 1.0);
}

bool RenderImage(const RenderJob &job, const char **error) {
  if (error)
    *error = nullptr;
  if (!job.settings || (!job.target && !job.display))
    return Fail(error, nullptr);
  try {
    const DecodeSettings &s = *job.settings;
    const uint32_t flags = job.flags;
    // 1. Source. Rendering in place reads a copy when the layout changes (transposed), so the
    // target really receives the result.
    Arry copy;
    const Arry *image = job.image;
    if ((flags & RenderInPlace) && job.target && job.target->Data()) {
      image = job.target;
      if (flags & RenderTransposed) {
        // Copied as bit patterns: alpha words may read as NaN doubles.
        Arr2DIter from;
        if (job.target->Rank() != 2 || job.target->ElementSize() != 8 || !from.Init(job.target))
          return Fail(error, nullptr);
        const uint32_t cw = from.cursor[0].count, ch = std::max<uint32_t>(1, from.cursor[1].count);
        SizeRGB16Image(copy, cw, ch);
        char *to = copy.Data();
        for (uint32_t x = 0; x < cw; ++x)
          for (uint32_t y = 0; y < ch; ++y, to += 8)
            std::memcpy(to, from.address + x * from.cursor[0].step + y * from.cursor[1].step, 8);
        image = &copy;
      }
    }
    if (!image || image->Rank() != 2 || !image->Data() || image->ElementSize() != 8)
      return Fail(error, nullptr);
    Arr2DIter in;
    const bool useSub = job.subField && !(flags & RenderWhole);
    if (!(useSub ? in.InitRange(image, job.subField) : in.Init(image)) || in.end)
      return Fail(error, nullptr);
    const int32_t width = static_cast<int32_t>(in.cursor[0].count);
    const int32_t height = static_cast<int32_t>(std::max<uint32_t>(1, in.cursor[1].count));

    // 2. Output.
    RenderRect area{0, 0, width, height};
    Pass pass;
    if (job.target) {
      if (!(flags & RenderInPlace) || (flags & RenderTransposed)) {
        if (flags & RenderTransposed)
          SizeRGB16Image(*job.target, static_cast<uint32_t>(height), static_cast<uint32_t>(width));
        else
          SizeRGB16Image(*job.target, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
      }
      Arr2DIter o;
      if (!o.Init(job.target) || !job.target->Data())
        return Fail(error, kNoMemory);
      pass.dib = false;
      pass.out = o.address;
      pass.ox = (flags & RenderTransposed) ? o.cursor[1].step : o.cursor[0].step;
      pass.oy = (flags & RenderTransposed) ? o.cursor[0].step : o.cursor[1].step;
    } else {
      std::unique_ptr<Dib> &display = *job.display;
      const bool fits = display && display->width == width && display->height == height &&
                        display->bitCount == 24;
      if (job.region) {
        if (!fits)
          return Fail(error, nullptr);
      } else if (!fits) {
        display.reset();
        display = CreateDib24(width, height);
        if (!display)
          return Fail(error, kNoMemory);
      }
      pass.dib = true;
      pass.out = reinterpret_cast<char *>(display->bits.data());
      pass.ox = 3;
      pass.oy = display->RowBytes();
    }
    if (job.region) {
      const RenderRect &r = *job.region;
      const int32_t xa = std::max(0, r.x), ya = std::max(0, r.y);
      const int32_t xb = static_cast<int32_t>(std::min<int64_t>(width, int64_t{r.x} + r.width));
      const int32_t yb = static_cast<int32_t>(std::min<int64_t>(height, int64_t{r.y} + r.height));
      if (xa >= xb || ya >= yb)
        return true;
      area = {xa, ya, xb - xa, yb - ya};
    }
    pass.src = in.address;
    pass.sx = in.cursor[0].step;
    pass.sy = in.cursor[1].count ? in.cursor[1].step : 0;

    // 3. Gradation.
    const bool gradationOn = job.gradation && job.gradation->Update(&s);
    pass.gradation = gradationOn ? job.gradation->Table() : nullptr;

    // 4. Channel sets.
    const bool all = flags & RenderAllChannels;
    const int optionChannels = std::popcount(static_cast<unsigned>(s.options & 0x1C));
    for (int c = 0; c < 3; ++c) {
      pass.shown[c] = all || (s.options & (0x04 << c));
      pass.gradChannel[c] = pass.shown[c] && gradationOn && (all || (s.displayFlags & (0x04 << c)));
    }
    pass.n = pass.shown[0] + pass.shown[1] + pass.shown[2];
    const int gradCount = pass.gradChannel[0] + pass.gradChannel[1] + pass.gradChannel[2];
    pass.joint = (s.displayFlags & 0x400) || pass.n == 1;
    pass.hue = gradCount >= 2 && (s.displayFlags & 0x02);
    if (all && optionChannels == 1)
      pass.joint = pass.hue = false;

    // 5. Scale.
    double Q = ScaleInUse(job.intensityScale);

    // 6. Decoding: a Bayer mosaic is interpolated by the row decoder or shown per photosite.
    pass.format = s.decodeMode & DsModeMask;
    if (pass.format > 2)
      pass.format = 1;
    const bool bayer = s.decodeMode & DsModeBayer;
    pass.grey4 = flags & RenderMosaic;
    bool interpolate = bayer && (s.options & 0x20);
    if (width < 2 || height < 2 || (flags & RenderMosaic))
      interpolate = false;
    if (flags & RenderInterpolate)
      interpolate = bayer;
    if (flags & RenderNoInterpolate)
      interpolate = false;
    if (bayer && (width < 2 || height < 2))
      interpolate = false;
    pass.mosaic = bayer && !interpolate;
    if (bayer) {
      const int32_t code =
          ShiftBayerPattern((s.decodeMode & DsModePatternMask) >> DsModePatternShift,
                            useSub ? job.subField[0].start : 0, useSub ? job.subField[1].start : 0);
      pass.phaseX = code & 1;
      pass.phaseY = (code >> 1) & 1;
    }

    // 7. Corrections.
    CorrIter *corr = (flags & RenderNoCorrection) ? nullptr : job.corr;
    if (corr) {
      const int want = ((s.options & DsOptApplyDark) ? CorrDark : 0) |
                       ((s.options & DsOptApplyFlat) ? CorrFlat : 0);
      const int mode = want & corr->mode;
      pass.corrMode = mode;
      pass.negativeSums = (mode & CorrDark) && (s.options & DsOptKeepNegative);
      if ((mode & CorrDark) && !corr->darkCursor.end) {
        pass.dark = corr->darkCursor.address;
        pass.dx = corr->darkCursor.cursor[0].step;
        pass.dy = corr->darkCursor.cursor[1].step;
        pass.darkChannels = corr->darkChannels;
      } else {
        pass.corrMode &= ~CorrDark;
      }
      if ((mode & CorrFlat) && !corr->flatCursor.end && corr->flatTable) {
        pass.flat = corr->flatCursor.address;
        pass.fx = corr->flatCursor.cursor[0].step;
        pass.fy = corr->flatCursor.cursor[1].step;
        pass.flatTable = corr->flatTable;
      } else {
        pass.corrMode &= ~CorrFlat;
      }
      for (int c = 0; c < 3; ++c)
        pass.pedestal[c] = corr->pedestal[c];
      if (bayer || pass.format == 2)
        pass.pedestal[0] = pass.pedestal[1] = pass.pedestal[2] = corr->meanPedestal;
      // The masters must cover the pixels read.
      if (pass.dark && (corr->darkCursor.cursor[0].count < static_cast<uint32_t>(width) ||
                        corr->darkCursor.cursor[1].count < static_cast<uint32_t>(height)))
        pass.corrMode &= ~CorrDark, pass.dark = nullptr;
      if (pass.flat && (corr->flatCursor.cursor[0].count < static_cast<uint32_t>(width) ||
                        corr->flatCursor.cursor[1].count < static_cast<uint32_t>(height)))
        pass.corrMode &= ~CorrFlat, pass.flat = nullptr;
      if (!(pass.corrMode & CorrDark))
        pass.negativeSums = false;
    }

    // 8. Levels. Interpolated rows take the scale in the decoder, dark subtraction before it.
    uint32_t decoderLevel = 256;
    if (interpolate && Q != 1.0) {
      decoderLevel = static_cast<uint32_t>(Q * 256.0);
      Q = 1.0;
    } else if ((pass.corrMode & CorrDark) && Q != 1.0) {
      pass.scaleI = static_cast<int32_t>(Q * 256.0);
      Q = 1.0;
    }
    std::vector<uint16_t> tables(3 * 65536);
    for (int c = 0; c < 3; ++c) {
      uint16_t *t = tables.data() + c * 65536;
      const int32_t o = static_cast<int32_t>(s.LevelOffset(c) / Q);
      pass.offset[c] = o;
      if (pass.shown[c]) {
        FillLevelTable(t, pass.negativeSums ? 0 : o, s.LevelGain(c) * Q);
        if (pass.gradChannel[c] && !pass.joint)
          ComposeTables(pass.gradation, t);
      } else {
        FillLevelTable(t, 0, 0.0);
      }
      pass.table[c] = t;
    }
    if (!pass.joint)
      pass.gradation = nullptr;
    int32_t second = -1;
    pass.K = s.DisplayStrength(&second);
    pass.b = second;
    pass.greyMode = pass.K == 4096 && pass.b < 0;
    pass.nonLinear = s.options & 0x1000;

    // 9. Pixel pass over the area, tile by tile.
    pass.x0 = area.x;
    pass.y0 = area.y;
    if (job.region) {
      // Output coordinates equal source coordinates inside an existing bitmap.
      pass.x0 = pass.y0 = 0;
    }
    pass.tablesOnly = !pass.gradation && !pass.greyMode && pass.K == 0;
    // The bitmap takes the tables' high bytes: a third of the cache the word tables take.
    std::vector<uint8_t> bytes;
    if (pass.dib && pass.tablesOnly) {
      bytes.resize(3 * 65536);
      for (int c = 0; c < 3; ++c)
        for (int32_t i = 0; i < 65536; ++i)
          bytes[c * 65536 + i] = static_cast<uint8_t>(pass.table[c][i] >> 8);
      pass.bytes = bytes.data();
    }
    if (interpolate) {
      DecoderPass dp;
      dp.settings = &s;
      // Transposed, the decoder's row parity is the picture's column parity and its column
      // parity the row parity, both inverted: so its channel 0 is still red.
      dp.code = (pass.phaseY ^ 1) | ((pass.phaseX ^ 1) << 1);
      std::unique_ptr<uint16_t[]> plane;
      if (pass.format != 1 || image == job.target || decoderLevel > 256) {
        pass.scaleI = decoderLevel > 256 ? static_cast<int32_t>(decoderLevel) : 0;
        plane = SitePlane(pass, width, height);
        pass.scaleI = 0;
        dp.level = decoderLevel > 256 ? 256 : decoderLevel;
        dp.frame.InitRaw(reinterpret_cast<char *>(plane.get()), static_cast<uint32_t>(height),
                         static_cast<uint32_t>(width), 2, 2 * int64_t{height});
      } else {
        dp.level = decoderLevel;
        dp.frame.InitRaw(const_cast<char *>(pass.src), static_cast<uint32_t>(height),
                         static_cast<uint32_t>(width), pass.sy, pass.sx);
      }
      dp.corrMode = pass.corrMode;
      dp.keepSign = pass.negativeSums;
      if (pass.dark)
        dp.dark.InitRaw(const_cast<char *>(pass.dark), static_cast<uint32_t>(height),
                        static_cast<uint32_t>(width), pass.dy, pass.dx);
      if (pass.flat)
        dp.flat.InitRaw(const_cast<char *>(pass.flat), static_cast<uint32_t>(height),
                        static_cast<uint32_t>(width), pass.fy, pass.fx);
      dp.darkChannels = pass.darkChannels;
      dp.flatTable = pass.flatTable;
      dp.meanPedestal = pass.pedestal[0];
      // Strips of picture columns in parallel; each decoder reads its strip's neighbours.
      constexpr int32_t kStrip = 64;
      const int32_t strips = (area.width + kStrip - 1) / kStrip;
      std::atomic<bool> outOfMemory{false};
      const auto strip = [&](int32_t k) {
        const int32_t c0 = area.x + k * kStrip, c1 = std::min(area.x + area.width, c0 + kStrip);
        try {
          DecodeColumns(pass, dp, c0, c1, area.y, area.y + area.height);
        } catch (const std::bad_alloc &) {
          outOfMemory = true;
        }
      };
      if (Small(area.width, area.height)) {
        for (int32_t k = 0; k < strips; ++k)
          strip(k);
      } else {
        ORV_PARALLEL_ROWS
        for (int32_t k = 0; k < strips; ++k)
          strip(k);
      }
      if (outOfMemory)
        return Fail(error, kNoMemory);
    } else if (pass.dib && pass.format == 1 && !bayer && !pass.scaleI && !pass.negativeSums &&
               pass.tablesOnly) {
      // The common display case: 16-bit RGB, the dark and flat if any, three look-ups.
      switch (pass.corrMode) {
      case CorrDark:
        TablesPass<CorrDark>(pass, area, bytes.data());
        break;
      case CorrFlat:
        TablesPass<CorrFlat>(pass, area, bytes.data());
        break;
      case CorrDarkFlat:
        TablesPass<CorrDarkFlat>(pass, area, bytes.data());
        break;
      default:
        TablesPass<CorrNone>(pass, area, bytes.data());
      }
    } else if (!pass.dib && pass.format == 1 && !bayer && !pass.scaleI && !pass.negativeSums &&
               pass.tablesOnly && pass.corrMode == CorrNone) {
      TablesToWords(pass, area);
    } else {
      const int32_t ax = area.x, ay = area.y;
      const auto row = [&](int32_t j, int32_t i0, int32_t i1) {
        for (int32_t i = i0; i < i1; ++i)
          pass.Pixel(ax + i, ay + j);
      };
      if (Small(area.width, area.height))
        for (int32_t j = 0; j < area.height; ++j)
          row(j, 0, area.width);
      else
        WalkTiles(area.width, area.height, row);
    }

    // 10. Filters over the output (the region only, when given).
    FilterSurface surface;
    surface.bytes = pass.dib;
    char *first = pass.out + (area.x - pass.x0) * pass.ox + (area.y - pass.y0) * pass.oy;
    surface.iter.InitRaw(first, static_cast<uint32_t>(area.width),
                         static_cast<uint32_t>(area.height), pass.ox, pass.oy);
    if (s.fringeSuppression > 0)
      FringeFilter(surface, s.fringeSuppression / 10000.0, s.redBlueMinimum);
    if (s.noiseThreshold & 0xFF)
      WaveletFilter(surface, (s.noiseThreshold & 0xFF) * 256.0);
    return true;
  } catch (const std::bad_alloc &) {
    return Fail(error, kNoMemory);
  }
}

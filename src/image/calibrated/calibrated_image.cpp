#include "image/calibrated/calibrated_image.h"

#include "base/array/arr_iter.h"
#include "image/calib/corr_iter.h"
#include "image/decode/decode_modes.h"
#include "image/decode/row_decoder.h"
#include "image/demosaic/demosaic.h"
#include "image/pixels/bayer_code.h"
#include "image/pixels/drgb16.h"
#include "image/pixels/pixel_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

const char *const kNotDecodable = "Die Bilddaten sind nicht für eine Dekodierung geeignet!";

namespace {

// Random access to the pixels of an iterated area: the element at (x, y) is base + x s0 + y s1.
// Images are x-first, so s1 is the short step: loops put y innermost.
struct Grid {
  const char *base = nullptr;
  int64_t s0 = 0, s1 = 0;
  int32_t width = 0, height = 0;

  static Grid Of(Arr2DIter it) {
    Grid g;
    it.Rewind();
    g.base = it.address;
    g.s0 = it.cursor[0].step;
    g.s1 = it.cursor[1].step;
    g.width = static_cast<int32_t>(it.cursor[0].count);
    g.height = static_cast<int32_t>(it.cursor[1].count);
    return g;
  }
  const char *At(int32_t x, int32_t y) const { return base + x * s0 + y * s1; }
  bool Covers(const Grid &other) const {
    return base && width >= other.width && height >= other.height;
  }
};

// The masters of a correction iterator as grids over the worked area, the flat table and the
// grey pivot. mode 0 when nothing is corrected or a master does not cover the area.
struct Masters {
  Grid dark, flat;
  const float *table = nullptr;
  int32_t pivot = 0;
  int32_t offset[3] = {0, 0, 0};
  int darkWords = 3; // 1 for a raw frame block: one sample per photosite
  int mode = CorrNone;
  bool keep = false;

  Masters(CorrIter &corr, const Grid &area) {
    const int m = corr.mode;
    if (m < CorrDark || m > CorrDarkFlat)
      return;
    if (m & CorrDark)
      dark = Grid::Of(corr.darkCursor);
    if (m & CorrFlat)
      flat = Grid::Of(corr.flatCursor);
    // A master smaller than the area would be read beyond its end: nothing is applied then.
    if (((m & CorrDark) && !dark.Covers(area)) || ((m & CorrFlat) && !flat.Covers(area)))
      return;
    if ((m & CorrFlat) && !corr.flatTable)
      return;
    table = corr.flatTable;
    pivot = corr.meanPedestal;
    std::copy(std::begin(corr.pedestal), std::end(corr.pedestal), offset);
    keep = corr.keepSign != 0;
    darkWords = corr.darkChannels;
    mode = m;
  }
  // The dark's value at a photosite: word 0 of a dRGB16 pixel or the sample of a raw block;
  // channel c of a colour dark.
  int32_t Dark(int32_t x, int32_t y, int c = 0) const {
    return dRGB16Word(dark.At(x, y), darkWords == 3 ? c : 0);
  }
  float Factor(int32_t x, int32_t y, int word) const {
    return table[dRGB16Word(flat.At(x, y), word)];
  }
};

inline int32_t Trunc(float f) { return static_cast<int32_t>(f); }

// One photosite of a mosaic: D the dark, T the flat factor, O the grey pivot. The dark value
// 65535 marks a site without data when signs are kept.
template <int Mode, bool Keep>
inline int32_t CorrectSite(int32_t v, int32_t d, float t, int32_t o) {
  if constexpr (Mode == CorrDark) {
    if constexpr (Keep)
      return d == 65535 ? 0 : v - d;
    else
      return v < d ? 0 : v - d;
  } else if constexpr (Mode == CorrFlat) {
    if constexpr (Keep) {
      return Trunc(static_cast<float>(v - o) * t) + o;
    } else {
      const float f = static_cast<float>(v - o) * t + static_cast<float>(o);
      return f < 0.0f ? 0 : Trunc(f);
    }
  } else if constexpr (Mode == CorrDarkFlat) {
    if constexpr (Keep)
      return d == 65535 ? 0 : Trunc(static_cast<float>(v - d - o) * t) + o;
    else
      return std::max(0, Trunc(static_cast<float>(v - d - o) * t) + o);
  } else {
    return v;
  }
}

inline uint16_t Saturate16(int64_t v) {
  return static_cast<uint16_t>(v < 0 ? 0 : v > 65535 ? 65535 : v);
}

// A double element as a 16-bit value: min(65535, v x 256), truncated; nothing below 0.
inline int32_t DoubleSample(const char *p) {
  double d;
  std::memcpy(&d, p, 8);
  const double s = d * 256.0;
  return s >= 65535.0 ? 65535 : s > 0.0 ? static_cast<int32_t>(s) : 0;
}

// The value of a photosite by source kind: 0 and 2 doubles, 7 word 0, 1 the word of its colour.
template <int Kind> inline int32_t SiteValue(const char *p, int colour) {
  if constexpr (Kind == 0 || Kind == 2)
    return DoubleSample(p);
  else if constexpr (Kind == 7)
    return dRGB16Word(p, 0);
  else
    return dRGB16Word(p, colour);
}

struct Superpixel {
  int32_t n = 2;
  int32_t hotPixels = 0;
  int32_t code = 0;
  bool plain = true; // integer means without balance or sum
  double scale[3] = {1, 1, 1};
};

// One colour of a superpixel from its sum and count.
inline uint16_t SuperpixelValue(int64_t sum, int32_t count, const Superpixel &sp, int c,
                                bool keepSign) {
  int64_t r = 0;
  if (count > 0)
    r = sp.plain ? sum / count
                 : static_cast<int64_t>(static_cast<double>(sum) * sp.scale[c] / count);
  if (keepSign && r < 0)
    r = 0;
  // Sums beyond 16 bits saturate rather than wrap.
  return Saturate16(r);
}

// One photosite read and corrected; p its pixel, d and f its dark's and flat's elements.
template <int Kind, int Mode, bool Keep>
inline int32_t Site(const char *p, int c, const char *d, const char *f, const Masters &m) {
  const int32_t v = SiteValue<Kind>(p, c);
  if constexpr (Mode == CorrNone)
    return v;
  const int32_t dark = (Mode & CorrDark) ? dRGB16Word(d, 0) : 0;
  const float t = (Mode & CorrFlat) ? m.table[dRGB16Word(f, 3)] : 1.0f;
  return CorrectSite<Mode, Keep>(v, dark, t, m.pivot);
}

// 2 x 2 blocks: every block holds the same cell, one red, two greens, one blue. Of the greens
// the brighter one goes for h 1 and 2 (capacity 1, and 2 div h is 1); the single red and blue
// never go (h 1 keeps a lone value, larger h have capacity 0).
template <int Kind, int Mode, bool Keep>
void CellLoop(const Grid &src, const Masters &m, Arry &dest, const Superpixel &sp) {
  Arr2DIter out;
  out.Init(&dest);
  const Grid to = Grid::Of(out);
  int colour[4]; // site k = 2 j + i: column j, row i of the cell
  int red = 0, blue = 0, green[2] = {0, 0}, greens = 0;
  for (int k = 0; k < 4; ++k) {
    colour[k] = BayerSiteColour(sp.code, k >> 1, k & 1);
    if (colour[k] == 0)
      red = k;
    else if (colour[k] == 2)
      blue = k;
    else
      green[greens++ & 1] = k;
  }
  const bool dropGreen = sp.hotPixels == 1 || sp.hotPixels == 2;
  const bool keepSign = Keep && Mode != CorrNone;
  // One pointer per site of the cell into the mosaic and each master, stepped two rows a pixel.
  struct Cursor {
    const char *p, *d, *f;
    int32_t Read(int c, const Masters &m) const { return Site<Kind, Mode, Keep>(p, c, d, f, m); }
  };
  const int sites[4] = {red, green[0], green[1], blue};
  const int64_t step = 2 * src.s1, darkStep = 2 * m.dark.s1, flatStep = 2 * m.flat.s1;
  for (int32_t X = 0; X < to.width; ++X) {
    Cursor c[4];
    for (int k = 0; k < 4; ++k) {
      const int x = 2 * X + (sites[k] >> 1), y = sites[k] & 1;
      c[k].p = src.At(x, y);
      c[k].d = (Mode & CorrDark) ? m.dark.At(x, y) : nullptr;
      c[k].f = (Mode & CorrFlat) ? m.flat.At(x, y) : nullptr;
    }
    Cursor r = c[0], ga = c[1], gb = c[2], b = c[3];
    char *o = const_cast<char *>(to.At(X, 0));
    for (int32_t Y = 0; Y < to.height; ++Y, o += to.s1) {
      int32_t v[4];
      v[red] = r.Read(0, m);
      v[green[0]] = ga.Read(1, m);
      v[green[1]] = gb.Read(1, m);
      v[blue] = b.Read(2, m);
      for (Cursor *k : {&r, &ga, &gb, &b}) {
        k->p += step;
        if constexpr ((Mode & CorrDark) != 0)
          k->d += darkStep;
        if constexpr ((Mode & CorrFlat) != 0)
          k->f += flatStep;
      }
      const int32_t g0 = v[green[0]], g1 = v[green[1]];
      dRGB16 px;
      if (sp.plain) {
        // Integer means of one or two values: no division by a count that varies.
        const int64_t g = dropGreen ? std::min(g0, g1) : (int64_t{g0} + g1) / 2;
        px = dRGB16::Make(Saturate16(keepSign ? std::max(v[red], 0) : v[red]),
                          Saturate16(keepSign ? std::max<int64_t>(g, 0) : g),
                          Saturate16(keepSign ? std::max(v[blue], 0) : v[blue]));
      } else {
        const int64_t g = dropGreen ? std::min(g0, g1) : int64_t{g0} + g1;
        px = dRGB16::Make(SuperpixelValue(v[red], 1, sp, 0, keepSign),
                          SuperpixelValue(g, dropGreen ? 1 : 2, sp, 1, keepSign),
                          SuperpixelValue(v[blue], 1, sp, 2, keepSign));
      }
      px.Store(o);
    }
  }
}

// The common 2 x 2 case over contiguous columns: a 16-bit mosaic (value in word 0), integer
// means, no correction or the dark alone with results clamped. Indexed like a plain array walk,
// so the compiler can vectorise it.
template <bool Dark>
bool ContiguousCells(const Grid &src, const Masters &m, Arry &dest, const Superpixel &sp) {
  Arr2DIter out;
  out.Init(&dest);
  const Grid to = Grid::Of(out);
  if (src.s1 != 8 || to.s1 != 8 || (Dark && m.dark.s1 != 8) || (Dark && m.darkWords != 3))
    return false;
  int red = 0, ga = 0, gb = 0, blue = 0, greens = 0;
  for (int k = 0; k < 4; ++k) {
    const int c = BayerSiteColour(sp.code, k >> 1, k & 1);
    (c == 0 ? red : c == 2 ? blue : (greens++ ? gb : ga)) = k;
  }
  const bool dropGreen = sp.hotPixels == 1 || sp.hotPixels == 2;
  const auto base = [](const Grid &g, int32_t X, int k) {
    return reinterpret_cast<const uint64_t *>(g.At(2 * X + (k >> 1), k & 1));
  };
  for (int32_t X = 0; X < to.width; ++X) {
    const uint64_t *pr = base(src, X, red), *pa = base(src, X, ga), *pb = base(src, X, gb),
                   *pB = base(src, X, blue);
    const uint64_t *dr = pr, *da = pa, *db = pb, *dB = pB;
    if constexpr (Dark)
      dr = base(m.dark, X, red), da = base(m.dark, X, ga), db = base(m.dark, X, gb),
      dB = base(m.dark, X, blue);
    uint64_t *o = reinterpret_cast<uint64_t *>(const_cast<char *>(to.At(X, 0)));
    const int32_t h = to.height;
    for (int32_t Y = 0; Y < h; ++Y) {
      int32_t r = static_cast<uint16_t>(pr[2 * Y]), a = static_cast<uint16_t>(pa[2 * Y]),
              b = static_cast<uint16_t>(pb[2 * Y]), B = static_cast<uint16_t>(pB[2 * Y]);
      if constexpr (Dark) {
        r = std::max(0, r - static_cast<uint16_t>(dr[2 * Y]));
        a = std::max(0, a - static_cast<uint16_t>(da[2 * Y]));
        b = std::max(0, b - static_cast<uint16_t>(db[2 * Y]));
        B = std::max(0, B - static_cast<uint16_t>(dB[2 * Y]));
      }
      const uint32_t g =
          dropGreen ? static_cast<uint32_t>(std::min(a, b)) : static_cast<uint32_t>(a + b) >> 1;
      o[Y] = uint64_t(uint32_t(r)) | uint64_t(g) << 16 | uint64_t(uint32_t(B)) << 32 |
             uint64_t{dRGB16PlainTag} << 48;
    }
  }
  return true;
}

// n x n blocks. Without hot pixels plain sums do; with them each colour keeps its largest values
// apart to drop them.
template <int Kind, int Mode, bool Keep, bool Hot>
void BlockLoop(const Grid &src, const Masters &m, Arry &dest, const Superpixel &sp) {
  const int32_t n = sp.n;
  Arr2DIter out;
  out.Init(&dest);
  const Grid to = Grid::Of(out);
  const int32_t capRB = MaxFilterCapacityBayerRB(n, sp.hotPixels);
  const int32_t capG = MaxFilterCapacityBayerGreen(n, sp.hotPixels);
  // Colours of the four sites of a cell: a block starts on an even site only when n is even.
  int colour[2][2];
  for (int yy = 0; yy < 2; ++yy)
    for (int xx = 0; xx < 2; ++xx)
      colour[xx][yy] = BayerSiteColour(sp.code, xx, yy);
  const bool keepSign = Keep && Mode != CorrNone;
  for (int32_t X = 0; X < to.width; ++X) {
    char *o = const_cast<char *>(to.At(X, 0));
    for (int32_t Y = 0; Y < to.height; ++Y, o += to.s1) {
      MaxFilterSum acc[3] = {MaxFilterSum(Hot ? capRB : 0), MaxFilterSum(Hot ? capG : 0),
                             MaxFilterSum(Hot ? capRB : 0)};
      // Each source column of the block is contiguous: columns outer, rows inner.
      for (int32_t j = 0; j < n; ++j) {
        const int32_t x = n * X + j;
        const char *p = src.At(x, n * Y);
        const char *d = (Mode & CorrDark) ? m.dark.At(x, n * Y) : nullptr;
        const char *f = (Mode & CorrFlat) ? m.flat.At(x, n * Y) : nullptr;
        for (int32_t i = 0; i < n; ++i, p += src.s1) {
          const int c = colour[x & 1][(n * Y + i) & 1];
          const int32_t v = Site<Kind, Mode, Keep>(p, c, d, f, m);
          if constexpr (Hot) {
            acc[c].Add(v);
          } else {
            acc[c].sum += v;
            ++acc[c].count;
          }
          if constexpr ((Mode & CorrDark) != 0)
            d += m.dark.s1;
          if constexpr ((Mode & CorrFlat) != 0)
            f += m.flat.s1;
        }
      }
      uint16_t w[3];
      for (int c = 0; c < 3; ++c) {
        if constexpr (Hot)
          acc[c].DropLargest(sp.hotPixels);
        w[c] = SuperpixelValue(acc[c].sum, acc[c].count, sp, c, keepSign);
      }
      dRGB16::Make(w[0], w[1], w[2]).Store(o);
    }
  }
}

template <int Kind, int Mode, bool Keep>
void SuperpixelLoop(const Grid &src, const Masters &m, Arry &dest, const Superpixel &sp) {
  if constexpr (Kind == 7 && !Keep && (Mode == CorrNone || Mode == CorrDark))
    if (sp.n == 2 && sp.plain && ContiguousCells<Mode == CorrDark>(src, m, dest, sp))
      return;
  if (sp.n == 2)
    CellLoop<Kind, Mode, Keep>(src, m, dest, sp);
  else if (sp.hotPixels > 0)
    BlockLoop<Kind, Mode, Keep, true>(src, m, dest, sp);
  else
    BlockLoop<Kind, Mode, Keep, false>(src, m, dest, sp);
}

template <int Kind, int Mode>
void SuperpixelKeep(const Grid &src, const Masters &m, Arry &dest, const Superpixel &sp) {
  if (m.keep)
    SuperpixelLoop<Kind, Mode, true>(src, m, dest, sp);
  else
    SuperpixelLoop<Kind, Mode, false>(src, m, dest, sp);
}

template <int Kind>
void SuperpixelMode(const Grid &src, const Masters &m, Arry &dest, const Superpixel &sp) {
  switch (m.mode) {
  case CorrDark:
    return SuperpixelKeep<Kind, CorrDark>(src, m, dest, sp);
  case CorrFlat:
    return SuperpixelKeep<Kind, CorrFlat>(src, m, dest, sp);
  case CorrDarkFlat:
    return SuperpixelKeep<Kind, CorrDarkFlat>(src, m, dest, sp);
  default:
    return SuperpixelLoop<Kind, CorrNone, false>(src, m, dest, sp);
  }
}

int32_t CodeOf(uint16_t mode, const ArryRange *crop) {
  return ShiftBayerPattern((mode >> 5) & 3, crop ? crop->start : 0, crop ? crop[1].start : 0);
}

Arr2DIter AreaIter(const Arry &a, const ArryRange *crop) {
  Arr2DIter it;
  it.Init(&a);
  if (crop)
    it.Restrict(crop);
  return it;
}

void Superpixels(const Arry &source, Arry &dest, CorrIter &corr, const CalibrateRequest &r) {
  const Grid src = Grid::Of(AreaIter(source, r.crop));
  Superpixel sp;
  sp.n = std::abs(r.factor);
  sp.hotPixels = r.hotPixels;
  sp.code = CodeOf(r.mode, r.crop);
  const bool sum = r.factor < 0;
  const bool balance = (r.mode & kModeBalance) != 0;
  const double s = sum ? double(sp.n) * sp.n : 1.0;
  sp.plain = !balance && !sum;
  sp.scale[0] = balance ? s * r.redFactor : s;
  sp.scale[1] = balance ? s * r.greenFactor : s;
  sp.scale[2] = s;
  const Masters m(corr, src);
  // Every result pixel is written below: no fill pass.
  SizeRGB16Image(dest, static_cast<uint32_t>(src.width / sp.n),
                 static_cast<uint32_t>(src.height / sp.n));
  if (!dest.Data() || dest.Count() == 0)
    return;
  switch (EffectiveModeOfMosaicWord(r.mode)) {
  case 0:
  case 2:
    return SuperpixelMode<2>(src, m, dest, sp);
  case 7:
    return SuperpixelMode<7>(src, m, dest, sp);
  default:
    return SuperpixelMode<1>(src, m, dest, sp);
  }
}

// The mosaic of the area as grey 16-bit pixels (every word the photosite's value), in place or
// into its own compact array.
void GreyMosaic(const Arry &source, Arry &target, int kind, const ArryRange *crop) {
  const Grid src = Grid::Of(AreaIter(source, crop));
  Arry own;
  Arry *into = &target;
  if (&source == &target) {
    into = nullptr;
  } else {
    CreateRGB16Image(own, static_cast<uint32_t>(src.width), static_cast<uint32_t>(src.height));
    into = &own;
  }
  const Grid to = into ? Grid::Of(AreaIter(*into, nullptr)) : src;
  for (int32_t x = 0; x < src.width; ++x) {
    const char *p = src.At(x, 0);
    char *o = const_cast<char *>(to.At(x, 0));
    for (int32_t y = 0; y < src.height; ++y, p += src.s1, o += to.s1) {
      const int32_t v = kind == 0 || kind == 2 ? DoubleSample(p) : dRGB16Word(p, 0);
      dRGB16::Grey(static_cast<uint16_t>(v)).Store(o);
    }
  }
  if (into)
    target = std::move(own);
}

void ApplyBalance(Arry &image, const ArryRange *crop, double red, double green) {
  const Grid g = Grid::Of(AreaIter(image, crop));
  const int32_t kr = static_cast<int32_t>(red * 16383.0);
  const int32_t kg = static_cast<int32_t>(green * 16383.0);
  for (int32_t x = 0; x < g.width; ++x) {
    char *p = const_cast<char *>(g.At(x, 0));
    for (int32_t y = 0; y < g.height; ++y, p += g.s1) {
      SetdRGB16Word(p, 0, BalanceValue(dRGB16Word(p, 0), kr));
      SetdRGB16Word(p, 1, BalanceValue(dRGB16Word(p, 1), kg));
    }
  }
}

const char *KernelPath(const Arry &source, Arry &dest, CorrIter &corr, const CalibrateRequest &r) {
  const bool inPlace = &source == &dest;
  const ArryRange *crop = r.crop;
  GreyMosaic(source, dest, EffectiveModeOfMosaicWord(r.mode), crop);
  // A separate destination is the crop on its own: the whole of it is worked on.
  const ArryRange *area = inPlace ? crop : nullptr;
  if (corr.mode)
    corr.CorrectImage(dest, area);
  Arr2DIter it = AreaIter(dest, area);
  const BayerPhase phase = BayerPhase::FromCode(CodeOf(r.mode, crop));
  switch (r.type) {
  case kDebayerVNG:
    DemosaicVNG(phase, it);
    break;
  case kDebayerPPG:
    DemosaicPPG(phase, it);
    break;
  case kDebayerAHD:
    DemosaicAHD(phase, it);
    break;
  default:
    DemosaicLinear(phase, it);
    break;
  }
  if (r.mode & kModeBalance)
    ApplyBalance(dest, area, r.redFactor, r.greenFactor);
  return nullptr;
}

// Plain colour data (no mosaic): each pixel's channels corrected on their own.
void PlainPath(const Arry &source, Arry &dest, CorrIter &corr, const CalibrateRequest &r) {
  const Grid src = Grid::Of(AreaIter(source, r.crop));
  const bool inPlace = &source == &dest;
  Arry own;
  if (!inPlace)
    CreateRGB16Image(own, static_cast<uint32_t>(src.width), static_cast<uint32_t>(src.height));
  const Grid to = inPlace ? src : Grid::Of(AreaIter(own, nullptr));
  const Masters m(corr, src);
  const int kind = EffectiveModeOfMosaicWord(r.mode);
  for (int32_t x = 0; x < src.width; ++x) {
    const char *p = src.At(x, 0);
    char *o = const_cast<char *>(to.At(x, 0));
    for (int32_t y = 0; y < src.height; ++y, p += src.s1, o += to.s1) {
      int32_t v[3];
      if (kind == 0 || kind == 2) {
        v[0] = v[1] = v[2] = DoubleSample(p);
      } else {
        const dRGB16 px = dRGB16::Load(p);
        for (int c = 0; c < 3; ++c)
          v[c] = px.w[c];
      }
      if (m.mode)
        for (int c = 0; c < 3; ++c) {
          const int32_t d = (m.mode & CorrDark) ? m.Dark(x, y, c) : 0;
          const float t = (m.mode & CorrFlat) ? m.Factor(x, y, c) : 1.0f;
          v[c] = CorrectValue32(m.mode, v[c], d, t, m.offset[c], m.keep);
        }
      dRGB16::Make(Saturate16(v[0]), Saturate16(v[1]), Saturate16(v[2])).Store(o);
    }
  }
  if (!inPlace)
    dest = std::move(own);
}

void RowDecoderPath(const Arry &source, Arry &dest, CorrIter &corr, const CalibrateRequest &r) {
  Arr2DIter src = AreaIter(source, r.crop);
  const bool inPlace = &source == &dest;
  Arry own;
  if (!inPlace)
    CreateRGB16Image(own, src.cursor[0].count, src.cursor[1].count);
  Arry &target = inPlace ? dest : own;
  Arr2DIter out = AreaIter(target, inPlace ? r.crop : nullptr);
  RowDecoder dec;
  dec.ResetLevels();
  if (r.mode & kModeNoInterpolation) {
    dec.SetBayerInput(false);
  } else {
    dec.SetPhase(CodeOf(r.mode, r.crop));
    dec.SetBayerInput(true);
  }
  dec.mode = static_cast<uint8_t>((dec.mode & ~RdInputMask) |
                                  ((r.mode & 7) == 1 ? RdInput16 : RdInput8Double));
  if (r.mode & kModeBalance)
    dec.SetColorFactors(r.redFactor, r.greenFactor);
  const Grid area = Grid::Of(src);
  CorrIter *c = Masters(corr, area).mode ? &corr : nullptr;
  if (c)
    c->Rewind();
  dec.Start(src, c);
  const int32_t h = static_cast<int32_t>(src.cursor[1].count);
  // A row is written only after the decoder has read the row above it into its window.
  for (int32_t y = 0; y < h; ++y) {
    out.end = 0;
    out.Seek(0, y);
    dec.DecodeRowRGB16(out);
    if (!dec.NextRow(src, c))
      break;
  }
  if (c)
    c->Rewind();
  if (!inPlace)
    dest = std::move(own);
}

// Kind 0 packs a colour number 0xBBGGRR in a double.
inline void ColourNumber(const char *p, int32_t v[3]) {
  double d;
  std::memcpy(&d, p, 8);
  const int64_t n = std::isfinite(d) ? static_cast<int64_t>(d) : 0;
  v[0] = static_cast<int32_t>(n & 0xFF) << 8;
  v[1] = static_cast<int32_t>((n >> 8) & 0xFF) << 8;
  v[2] = static_cast<int32_t>((n >> 16) & 0xFF) << 8;
}

// 2 x 2 blocks of plain colour pixels, the reduction used most: both source columns and the
// result column stream along memory. The same sums and rounding as the general loop of BinLoop;
// Shift is the power of two q stands for, -1 when it is none.
template <int Shift>
void BinPlainPairs(const Grid &src, const Grid &to, double q) {
  for (int32_t X = 0; X < to.width; ++X) {
    const char *c0 = src.At(2 * X, 0), *c1 = src.At(2 * X + 1, 0);
    char *o = const_cast<char *>(to.At(X, 0));
    for (int32_t Y = 0; Y < to.height; ++Y, c0 += 16, c1 += 16, o += 8) {
      uint64_t w[4];
      std::memcpy(w, c0, 16);
      std::memcpy(w + 2, c1, 16);
      uint16_t v[3];
      for (int c = 0; c < 3; ++c) {
        // Four 16-bit samples: the sum fits 32 bits.
        const uint32_t sum =
            uint32_t((w[0] >> (16 * c)) & 0xFFFF) + uint32_t((w[1] >> (16 * c)) & 0xFFFF) +
            uint32_t((w[2] >> (16 * c)) & 0xFFFF) + uint32_t((w[3] >> (16 * c)) & 0xFFFF);
        if constexpr (Shift >= 0)
          v[c] = Saturate16(int64_t{sum >> Shift});
        else
          v[c] = Saturate16(static_cast<int64_t>(static_cast<double>(sum) * q));
      }
      dRGB16::Make(v[0], v[1], v[2]).Store(o);
    }
  }
}

template <int Kind, int Mode, bool Keep>
void BinLoop(const Grid &src, const Masters &m, Arry &dest, int32_t n, double q, bool weights) {
  Arr2DIter out;
  out.Init(&dest);
  const Grid to = Grid::Of(out);
  constexpr bool grey = Kind == 2 || Kind == 7;
  if constexpr (Kind == 1 && Mode == CorrNone) {
    if (n == 2 && !weights && src.s1 == 8 && to.s1 == 8) {
      // The mean and the sum scale by powers of two, exactly as the double product does.
      if (q == 0.25)
        return BinPlainPairs<2>(src, to, q);
      if (q == 1.0)
        return BinPlainPairs<0>(src, to, q);
      return BinPlainPairs<-1>(src, to, q);
    }
  }
  for (int32_t X = 0; X < to.width; ++X) {
    char *o = const_cast<char *>(to.At(X, 0));
    for (int32_t Y = 0; Y < to.height; ++Y, o += to.s1) {
      int64_t sum[3] = {0, 0, 0};
      int64_t weight = 0;
      for (int32_t j = 0; j < n; ++j) {
        const int32_t x = n * X + j;
        const char *p = src.At(x, n * Y);
        for (int32_t i = 0; i < n; ++i, p += src.s1) {
          const int32_t y = n * Y + i;
          if constexpr (grey) {
            int32_t v = Kind == 2 ? DoubleSample(p) : dRGB16Word(p, 0);
            if constexpr (Kind == 7 && Mode != CorrNone) {
              const int32_t d = (Mode & CorrDark) ? m.Dark(x, y) : 0;
              const float t = (Mode & CorrFlat) ? m.Factor(x, y, 3) : 1.0f;
              v = CorrectSite<Mode, Keep>(v, d, t, m.pivot);
            } else if constexpr (Kind == 2 && Mode != CorrNone) {
              if constexpr ((Mode & CorrDark) != 0) {
                const int32_t d = m.Dark(x, y);
                v = v < d ? 0 : v - d;
              }
              if constexpr ((Mode & CorrFlat) != 0)
                v = Trunc(static_cast<float>(v - m.offset[0]) * m.Factor(x, y, 0)) + m.offset[0];
            }
            sum[0] += v;
          } else {
            int32_t v[3];
            if constexpr (Kind == 0) {
              ColourNumber(p, v);
            } else {
              const dRGB16 px = dRGB16::Load(p);
              v[0] = px.w[0], v[1] = px.w[1], v[2] = px.w[2];
              if (weights)
                weight += px.w[3];
            }
            if constexpr (Mode != CorrNone)
              for (int c = 0; c < 3; ++c) {
                const int32_t d = (Mode & CorrDark) ? m.Dark(x, y, c) : 0;
                const float t = (Mode & CorrFlat) ? m.Factor(x, y, c) : 1.0f;
                const int32_t o = m.offset[c];
                if constexpr (Mode == CorrDark)
                  v[c] = Keep || v[c] >= d ? v[c] - d : 0;
                else if constexpr (Mode == CorrFlat)
                  v[c] = Trunc(static_cast<float>(v[c] - o) * t) + o;
                else if constexpr (Keep)
                  v[c] = Trunc(static_cast<float>(v[c] - d - o) * t) + o;
                else // a channel below its dark clamps at 0, as with the dark alone
                  v[c] = std::max(0, Trunc(static_cast<float>(v[c] - d - o) * t) + o);
              }
            for (int c = 0; c < 3; ++c)
              sum[c] += v[c];
          }
        }
      }
      const int64_t r = static_cast<int64_t>(static_cast<double>(sum[0]) * q);
      const int64_t g = grey ? r : static_cast<int64_t>(static_cast<double>(sum[1]) * q);
      const int64_t b = grey ? r : static_cast<int64_t>(static_cast<double>(sum[2]) * q);
      const uint16_t word3 = weights && !grey
                                 ? Saturate16(static_cast<int64_t>(static_cast<double>(weight) * q))
                                 : dRGB16PlainTag;
      dRGB16::Make(Saturate16(r), Saturate16(g), Saturate16(b), word3).Store(o);
    }
  }
}

template <int Kind, int Mode>
void BinKeep(const Grid &src, const Masters &m, Arry &dest, int32_t n, double q, bool w) {
  if (m.keep)
    BinLoop<Kind, Mode, true>(src, m, dest, n, q, w);
  else
    BinLoop<Kind, Mode, false>(src, m, dest, n, q, w);
}

template <int Kind>
void BinMode(const Grid &src, const Masters &m, Arry &dest, int32_t n, double q, bool w) {
  switch (m.mode) {
  case CorrDark:
    return BinKeep<Kind, CorrDark>(src, m, dest, n, q, w);
  case CorrFlat:
    return BinKeep<Kind, CorrFlat>(src, m, dest, n, q, w);
  case CorrDarkFlat:
    return BinKeep<Kind, CorrDarkFlat>(src, m, dest, n, q, w);
  default:
    return BinLoop<Kind, CorrNone, false>(src, m, dest, n, q, w);
  }
}

} // namespace

uint16_t BalanceValue(uint16_t v, int32_t k) {
  const int64_t p = int64_t{v} * k;
  return p >= (int64_t{1} << 30) ? 65535 : Saturate16(p >> 14);
}

int32_t DebayerMinimumSide(int type) {
  switch (type) {
  case kDebayerVNG:
    return 5;
  case kDebayerPPG:
    return 6;
  case kDebayerAHD:
    return 10;
  default:
    return 2;
  }
}

const char *CalibrateArrays(const Arry &source, Arry &dest, CorrIter &corr,
                            const CalibrateRequest &r) {
  if (source.Rank() != 2 || !source.Data() || source.ElementSize() != 8)
    return kNotDecodable;
  const Arr2DIter area = AreaIter(source, r.crop);
  const int32_t w = static_cast<int32_t>(area.cursor[0].count);
  const int32_t h = static_cast<int32_t>(area.cursor[1].count);
  const int32_t n = std::abs(r.factor);
  if (r.mode & kModeNoCorrection)
    corr.Clear();
  if (IsKernelDebayer(r.type)) {
    const int32_t side = DebayerMinimumSide(r.type);
    if (w < side || h < side)
      return kNotDecodable;
    KernelPath(source, dest, corr, r);
  } else if (&source != &dest && n > 1) {
    if (w < n || h < n)
      return kNotDecodable;
    Superpixels(source, dest, corr, r);
    return nullptr;
  } else if (r.mode & kModeBayer) {
    RowDecoderPath(source, dest, corr, r);
  } else {
    PlainPath(source, dest, corr, r);
  }
  if (n > 1) {
    Arry binned;
    BinRequest b;
    b.n = n;
    b.scale = r.factor < 0 ? double(n) * n : 1.0;
    b.mode = 0x1001;
    CorrIter none;
    BinArrays(dest, binned, none, b);
    dest = std::move(binned);
  }
  return nullptr;
}

void BinArrays(const Arry &source, Arry &dest, CorrIter &corr, const BinRequest &r) {
  const Grid src = Grid::Of(AreaIter(source, r.crop));
  const int32_t n = std::max(1, std::min({r.n, src.width, src.height}));
  // Every result pixel is written below: no fill first.
  SizeRGB16Image(dest, static_cast<uint32_t>(src.width / n), static_cast<uint32_t>(src.height / n));

  if (!dest.Data() || dest.Count() == 0)
    return;
  const double q = r.scale / (double(n) * n);
  if (r.mode & kModeNoCorrection)
    corr.Clear();
  const Masters m(corr, src);
  switch (EffectiveModeOfMosaicWord(r.mode)) {
  case 0:
    return BinMode<0>(src, m, dest, n, q, false);
  case 2:
    return BinMode<2>(src, m, dest, n, q, false);
  case 7:
    return BinMode<7>(src, m, dest, n, q, false);
  default:
    return BinMode<1>(src, m, dest, n, q, r.sumWeights);
  }
}

const char *DebayerPatternName(uint16_t mode, uint32_t rows) {
  static const char *const names[4] = {"GB/RG", "BG/GR", "RG/GB", "GR/BG"};
  return names[((mode >> 5) + 2 - 2 * (rows & 1)) & 3];
}

void DescribeDebayer(std::string &text, int type, int factor, int hotPixels, uint16_t mode,
                     uint32_t rows, double redFactor, double greenFactor) {
  if (type == 0)
    return;
  char buffer[96];
  const int a = factor;
  int d = a;
  if (type == kDebayerVNG)
    text += "VNG-";
  else if (type == kDebayerPPG)
    text += "PPG-";
  else if (type == kDebayerAHD)
    text += "AHD-";
  else if (a >= 2) {
    std::snprintf(buffer, sizeof buffer, "[%dx%d]-", a, a);
    text += buffer;
    d = 1;
  }
  text += "Debayer";
  if (d != 1) {
    std::snprintf(buffer, sizeof buffer, " /%d", d);
    text += buffer;
  }
  if (a > 1 && hotPixels > 0) {
    text += ", Max-Filter 1";
    if (hotPixels > 1) {
      std::snprintf(buffer, sizeof buffer, " aus %d", hotPixels);
      text += buffer;
    }
  }
  text += ", Matrix ";
  text += DebayerPatternName(mode, rows);
  if ((mode & kModeBalance) && !(redFactor == 1.0 && greenFactor == 1.0)) {
    std::snprintf(buffer, sizeof buffer, "\r\n Bayerbalance: Rot %.3g", redFactor);
    text += buffer;
    std::snprintf(buffer, sizeof buffer, ", Grün %.3gvs", greenFactor);
    text += buffer;
  }
}

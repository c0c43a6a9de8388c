// The tiled fit of the polynomial background correction: polynomials fitted tile by tile from
// their moments and blended by tent weights into the surface. Images are {width, height} arrays
// whose columns are contiguous; pixel loops run x outer, y inner.

#include "imagewin/postproc/polynom_surface.h"

#include "base/compute/gauss_jordan.h"
#include "base/compute/progress_info.h"
#include "base/text/any_error.h"
#include "image/pixels/drgb16.h"
#include "image/surface/tile_iter.h"
#include "stack/accum/frame_prep.h"
#include "stack/accum/parallel_rows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

void FitTileAxis(TileAxis &axis, const TileSpec &spec, int32_t length) {
  axis.Fit(spec.size, spec.size - spec.overlap, spec.margin, length);
}

namespace {

constexpr int32_t kWeightCap = 8191; // four tiles meet at a pixel: the sums fit 16 bits

// The tiles' least-squares polynomials from their moments: per column the sums of y^k over the
// valid samples and of z y^k, folded with the powers of x. These are the normal equations the
// linear fit engine forms point by point, gathered in a few multiply-adds per pixel and solved
// by the same Gauss-Jordan elimination. The channels fitted apart run side by side in the lanes
// of a vector, each lane summing in row order as a channel alone would, so the results are the
// same to the bit; each image column is read once for all tiles above each other.

constexpr int kLanes = 4; // at most three channels, one lane spare
// Two lanes (the width of the vector registers every x86-64 has) or all four.
typedef double Pair __attribute__((vector_size(2 * sizeof(double))));
typedef double Quad __attribute__((vector_size(kLanes * sizeof(double))));
// Companions of Quad: lanes of the same count.
typedef int64_t Mask __attribute__((vector_size(kLanes * sizeof(int64_t))));
typedef uint64_t Words64 __attribute__((vector_size(kLanes * sizeof(uint64_t))));
typedef float Floats __attribute__((vector_size(kLanes * sizeof(float))));
typedef int32_t Ints __attribute__((vector_size(kLanes * sizeof(int32_t))));
typedef uint32_t UInts __attribute__((vector_size(kLanes * sizeof(uint32_t))));
typedef uint16_t Short4 __attribute__((vector_size(kLanes * sizeof(uint16_t))));

// The powers of the tile grid: x per column (x^a at [i k + a]), y power-major so that one power
// runs along a column's rows (y^b at [b rows + j]), and the sums of the y powers over a whole
// column, formed in row order as the moment sums form them.
struct TilePowers {
  int32_t order, k, rows;
  std::vector<double> x, y, yColumn;

  TilePowers(int32_t p, const SampleGrid &grid)
      : order(p), k(2 * p + 1), rows(int32_t(grid.y.DimSize(0))) {
    const int32_t w = int32_t(grid.x.DimSize(0));
    const auto *gx = reinterpret_cast<const double *>(grid.x.Data());
    const auto *gy = reinterpret_cast<const double *>(grid.y.Data());
    x.resize(size_t(w) * k);
    for (int32_t i = 0; i < w; ++i)
      Powers(gx[i], &x[size_t(i) * k]);
    y.resize(size_t(k) * rows);
    yColumn.assign(size_t(k), 0.0);
    std::vector<double> q(static_cast<size_t>(k));
    for (int32_t j = 0; j < rows; ++j) {
      Powers(gy[j], q.data());
      for (int32_t b = 0; b < k; ++b) {
        y[size_t(b) * rows + j] = q[size_t(b)];
        yColumn[size_t(b)] += q[size_t(b)];
      }
    }
  }
  const double *Y(int32_t b) const { return &y[size_t(b) * rows]; }
  const double *X(int32_t i) const { return &x[size_t(i) * k]; }

private:
  void Powers(double v, double *out) const {
    double q = 1;
    for (int32_t b = 0; b < k; ++b, q *= v)
      out[b] = q;
  }
};

// The normal equations of one tile and channel.
class TileFitter {
public:
  explicit TileFitter(const TilePowers &pw)
      : pw_(pw), p_(pw.order), k_(pw.k), m_((p_ + 1) * (p_ + 2) / 2) {
    moments_.resize(size_t(k_) * k_);
    rhs_.resize(size_t(k_) * k_);
    matrix_.resize(size_t(m_ + 1) * (m_ + 1));
    vector_.resize(size_t(m_) + 1);
    coeff.resize(size_t(m_));
  }

  // Folds column i's sums: cy the y powers over its n valid samples, cz the samples times them.
  void AddColumn(int32_t i, const double *cy, const double *cz, uint64_t n) {
    points_ += n;
    const double *xp = pw_.X(i);
    for (int32_t a = 0; a < k_; ++a)
      for (int32_t b = 0; a + b < k_; ++b)
        moments_[size_t(a) * k_ + b] += xp[a] * cy[b];
    for (int32_t a = 0; a <= p_; ++a)
      for (int32_t b = 0; a + b <= p_; ++b)
        rhs_[size_t(a) * k_ + b] += xp[a] * cz[b];
  }

  void Reset() {
    std::fill(moments_.begin(), moments_.end(), 0.0);
    std::fill(rhs_.begin(), rhs_.end(), 0.0);
    points_ = 0;
  }

  // Solves for the coefficients in PolyBasis2D order; false when they cannot be determined.
  bool Solve() {
    if (points_ < uint64_t(m_))
      return false;
    std::vector<double *> rows(size_t(m_) + 1);
    for (int32_t r = 0; r <= m_; ++r)
      rows[size_t(r)] = &matrix_[size_t(r) * (m_ + 1)];
    // Term t: x^a y^b in blocks by powers of y.
    std::vector<std::pair<int32_t, int32_t>> terms;
    for (int32_t b = 0; b <= p_; ++b)
      for (int32_t a = 0; a <= p_ - b; ++a)
        terms.push_back({a, b});
    for (int32_t r = 0; r < m_; ++r) {
      const auto [ar, br] = terms[size_t(r)];
      for (int32_t c = 0; c < m_; ++c) {
        const auto [ac, bc] = terms[size_t(c)];
        rows[size_t(r) + 1][c + 1] = moments_[size_t(ar + ac) * k_ + (br + bc)];
      }
      vector_[size_t(r) + 1] = rhs_[size_t(ar) * k_ + br];
    }
    try {
      GaussJordan(rows.data(), m_, vector_.data());
    } catch (const AnyError &) {
      return false;
    }
    for (int32_t r = 0; r < m_; ++r)
      coeff[size_t(r)] = vector_[size_t(r) + 1];
    return std::all_of(coeff.begin(), coeff.end(), [](double c) { return std::isfinite(c); });
  }

  // The polynomial's y coefficients along column i: c_b(x) = sum over a of coeff(a, b) x^a.
  void ColumnCoefficients(int32_t i, double *cb) const {
    const double *xp = pw_.X(i);
    size_t t = 0;
    for (int32_t b = 0; b <= p_; ++b) {
      double v = 0;
      for (int32_t a = 0; a <= p_ - b; ++a)
        v += coeff[t++] * xp[a];
      cb[b] = v;
    }
  }

  std::vector<double> coeff;

private:
  const TilePowers &pw_;
  int32_t p_, k_, m_;
  uint64_t points_ = 0;
  std::vector<double> moments_, rhs_, matrix_, vector_;
};

// The sums of the samples times the y powers 0..P over the rows, every lane in row order
// (a rejected sample is 0 in its lane and adds nothing). z holds kLanes doubles a row; V holds
// the lanes summed (two or all four); out[b * kLanes + lane], the lanes not summed 0.
template <int P, typename V>
ORV_AVX2_CLONES void LaneSums(const double *z, const TilePowers &pw, int32_t rows, double *out) {
  static_assert(P >= 0 && P <= 3 && sizeof(V) <= kLanes * sizeof(double));
  // Named accumulators keep the sums in registers.
  V a0 = {}, a1 = {}, a2 = {}, a3 = {};
  const double *y1 = P >= 1 ? pw.Y(1) : nullptr, *y2 = P >= 2 ? pw.Y(2) : nullptr,
               *y3 = P >= 3 ? pw.Y(3) : nullptr;
  for (int32_t j = 0; j < rows; ++j) {
    V u;
    std::memcpy(&u, z + size_t(j) * kLanes, sizeof u);
    a0 += u;
    if constexpr (P >= 1)
      a1 += u * y1[j];
    if constexpr (P >= 2)
      a2 += u * y2[j];
    if constexpr (P >= 3)
      a3 += u * y3[j];
  }
  const V a[4] = {a0, a1, a2, a3};
  std::fill(out, out + (P + 1) * kLanes, 0.0);
  for (int k = 0; k <= P; ++k)
    std::memcpy(out + k * kLanes, &a[k], sizeof a[k]);
}

void LaneSumsAny(const double *z, const TilePowers &pw, int32_t rows, double *out) {
  std::fill(out, out + (pw.order + 1) * kLanes, 0.0);
  for (int32_t j = 0; j < rows; ++j)
    for (int l = 0; l < kLanes; ++l) {
      const double v = z[size_t(j) * kLanes + size_t(l)];
      out[l] += v;
      for (int32_t b = 1; b <= pw.order; ++b)
        out[b * kLanes + l] += v * pw.Y(b)[j];
    }
}

// Adds the fitted surface of one tile column, weighted, to the sums of rows [from, to):
// v = sum of c_b y^b in the order of b, divided as the joint sum asks.
template <int P, bool Divide>
ORV_AVX2_CLONES void AddSurface(const double *cb, const TilePowers &pw, int32_t from, int32_t to, double divisor,
                const uint16_t *weight, float *sums) {
  static_assert(P >= 0 && P <= 3);
  const double *y0 = pw.Y(0), *y1 = P >= 1 ? pw.Y(1) : nullptr, *y2 = P >= 2 ? pw.Y(2) : nullptr,
               *y3 = P >= 3 ? pw.Y(3) : nullptr;
  const double c0 = cb[0], c1 = cb[1], c2 = cb[2], c3 = cb[3];
  ORV_SIMD
  for (int32_t j = from; j < to; ++j) {
    double v = 0;
    v += c0 * y0[j];
    if constexpr (P >= 1)
      v += c1 * y1[j];
    if constexpr (P >= 2)
      v += c2 * y2[j];
    if constexpr (P >= 3)
      v += c3 * y3[j];
    if constexpr (Divide) // x / 1 is x: the division is left out where it changes nothing
      v = v / divisor;
    sums[j] += float(v * weight[j]);
  }
}

void AddSurfaceAny(const double *cb, const TilePowers &pw, int32_t from, int32_t to, double divisor,
                   const uint16_t *weight, float *sums) {
  for (int32_t j = from; j < to; ++j) {
    double v = 0;
    for (int32_t b = 0; b <= pw.order; ++b)
      v += cb[b] * pw.Y(b)[j];
    sums[j] += float(v / divisor * weight[j]);
  }
}

// One column of result pixels from the blended sums of the passes (C of them): the weighted
// mean, clamped and rounded, or the fallback where no tile weighs; each pass's word is spread
// into its channels (spread: a 1 in the lowest bit of each channel word it fills). The pixel's
// four words are little-endian in the 64-bit element.
template <int C>
ORV_AVX2_CLONES void FlushPasses(const float *const *ac, const uint16_t *wc, int32_t h,
                                 double fallback, const uint64_t *spread, uint64_t *out) {
  // A word of at most 16 bits times spread is the word shifted into each channel it fills:
  // shifts and masks, which vectorise where a 64-bit multiply does not.
  Words64 fill[3][3] = {};
  for (int p = 0; p < C; ++p)
    for (int k = 0; k < 3; ++k)
      fill[p][k] = Words64{} + ((spread[p] >> (16 * k) & 1) ? uint64_t{0xFFFF} << (16 * k) : 0);
  const Quad one = {1, 1, 1, 1}, zero = {}, top = {65535, 65535, 65535, 65535},
             half = {0.5, 0.5, 0.5, 0.5}, fb = {fallback, fallback, fallback, fallback};
  const Words64 tag = Words64{} + (uint64_t{dRGB16PlainTag} << 48);
  int32_t y = 0;
  // kLanes rows at a time; each lane computes exactly what the rest loop does for its row.
  for (; y + kLanes <= h; y += kLanes) {
    Short4 weights;
    std::memcpy(&weights, wc + y, sizeof weights);
    const Quad wd = __builtin_convertvector(__builtin_convertvector(weights, Ints), Quad);
    const Mask weighs = wd != zero;
    const Quad d = weighs ? wd : one;
    Words64 px = tag;
    for (int p = 0; p < C; ++p) {
      Floats sum;
      std::memcpy(&sum, ac[p] + y, sizeof sum);
      // A pixel no tile weighs takes the fallback instead of 0 / 0.
      Quad q = __builtin_convertvector(sum, Quad) / d;
      q = q < zero ? zero : q;
      q = top < q ? top : q;
      const Quad v = weighs ? q : fb;
      const Words64 word = __builtin_convertvector(
          __builtin_convertvector(__builtin_convertvector(v + half, Ints), UInts), Words64);
      px |= (word & fill[p][0]) | ((word << 16) & fill[p][1]) | ((word << 32) & fill[p][2]);
    }
    std::memcpy(out + y, &px, sizeof px);
  }
  for (; y < h; ++y) {
    const double d = wc[y] ? double(wc[y]) : 1.0;
    uint64_t px = uint64_t{dRGB16PlainTag} << 48;
    for (int p = 0; p < C; ++p) {
      double q = double(ac[p][y]) / d;
      q = q < 0.0 ? 0.0 : q;
      q = 65535.0 < q ? 65535.0 : q;
      const double v = wc[y] ? q : fallback;
      px |= uint64_t(uint32_t(int32_t(v + 0.5))) * spread[p];
    }
    out[y] = px;
  }
}

void FlushColumn(int passes, const float *const *ac, const uint16_t *wc, int32_t h, double fallback,
                 const uint64_t *spread, uint64_t *out) {
  if (passes == 3)
    FlushPasses<3>(ac, wc, h, fallback, spread, out);
  else if (passes == 2)
    FlushPasses<2>(ac, wc, h, fallback, spread, out);
  else
    FlushPasses<1>(ac, wc, h, fallback, spread, out);
}

// One column of a tile into lanes (z: rows x kLanes doubles, the lanes beyond the passes stay
// 0): the samples of the passes' channels, 0 where rejected, with the rejected lanes per row.
// Answers the lanes rejected anywhere in the column.
template <int C>
ORV_AVX2_CLONES uint8_t GatherChannels(const uint16_t *px, int64_t step, int32_t rows, const int *passes, double g,
                       double *z, uint8_t *rejected) {
  uint8_t any = 0;
  if constexpr (C == 3) {
    // The three channels are the pixel's first three words: converted and compared at once.
    const Quad limit = {g, g, g, g};
    const Mask colours = {-1, -1, -1, 0};
    for (int32_t j = 0; j < rows; ++j) {
      Short4 words;
      std::memcpy(&words, px + j * step, sizeof words);
      const Quad s = __builtin_convertvector(__builtin_convertvector(words, Ints), Quad);
      const Mask bad = (s > limit) & colours;
      Mask bits;
      std::memcpy(&bits, &s, sizeof bits);
      bits &= colours & ~bad; // s or 0
      std::memcpy(z + size_t(j) * kLanes, &bits, sizeof bits);
      const auto r = uint8_t((bad[0] & 1) | (bad[1] & 2) | (bad[2] & 4));
      rejected[j] = r;
      any = uint8_t(any | r);
    }
    return any;
  }
  for (int32_t j = 0; j < rows; ++j) {
    const uint16_t *q = px + j * step;
    uint8_t r = 0;
#pragma GCC unroll 3
    for (int p = 0; p < C; ++p) {
      const double s = q[passes[p]];
      const bool bad = s > g;
      z[size_t(j) * kLanes + size_t(p)] = s * double(!bad); // without a branch: 0 or s
      r = uint8_t(r | (bad << p));
    }
    rejected[j] = r;
    any = uint8_t(any | r);
  }
  return any;
}

// One lane of the joint modes (Sum: the selected channels' sum, else their minimum).
template <bool Sum>
uint8_t GatherJoint(const uint16_t *px, int64_t step, int32_t rows, const uint8_t *channel,
                    double g, double *z, uint8_t *rejected) {
  uint8_t any = 0;
  const bool c0 = channel[0], c1 = channel[1], c2 = channel[2];
  for (int32_t j = 0; j < rows; ++j) {
    const uint16_t *q = px + j * step;
    double s = Sum ? 0.0 : 65535.0;
    if (c0)
      s = Sum ? s + q[0] : std::min(s, double(q[0]));
    if (c1)
      s = Sum ? s + q[1] : std::min(s, double(q[1]));
    if (c2)
      s = Sum ? s + q[2] : std::min(s, double(q[2]));
    const bool bad = s > g;
    z[size_t(j) * kLanes] = bad ? 0.0 : s;
    rejected[j] = bad;
    any = uint8_t(any | bad);
  }
  return any;
}

// The same for one lane of any sample rule (joint modes, weight limit, region list).
uint8_t GatherSelected(const uint16_t *px, int64_t step, int32_t rows, const int *passes, int count,
                       const SampleSelection &sel, double g, int32_t x, int32_t y0, double *z,
                       uint8_t *rejected) {
  uint8_t any = 0;
  const bool simple = !(sel.regions && !sel.regions->empty()) && sel.weightLimit <= 0;
  for (int32_t j = 0; j < rows; ++j) {
    const uint16_t *q = px + j * step;
    uint8_t r = 0;
    for (int p = 0; p < count; ++p) {
      double s;
      if (!simple) {
        s = sel.Value(q, passes[p], x, y0 + j);
      } else if (sel.joint == 0) {
        s = q[passes[p]];
      } else {
        s = sel.joint > 0 ? 0.0 : 65535.0;
        for (int k = 0; k < 3; ++k)
          if (sel.channel[k])
            s = sel.joint > 0 ? s + q[k] : std::min(s, double(q[k]));
      }
      const bool bad = std::isnan(s) || s > g;
      z[size_t(j) * kLanes + size_t(p)] = bad ? 0.0 : s;
      r = uint8_t(r | (bad << p));
    }
    rejected[j] = r;
    any = uint8_t(any | r);
  }
  return any;
}

// The tent weights of a tile (columns of rows), capped so that the sums stay within the weight
// word, and per column the rows of non-zero weight; border tiles keep their outer halves.
struct TileWeights {
  std::vector<uint16_t> w;
  std::vector<int32_t> from, to;
};

void MakeTileWeights(const TileAxis &ax, const TileAxis &ay, TileWeights &t) {
  const int32_t tw = ax.size, th = ay.size;
  std::vector<int64_t> wx(static_cast<size_t>(tw)), wy(static_cast<size_t>(th));
  std::vector<uint8_t> ox(static_cast<size_t>(tw)), oy(static_cast<size_t>(th));
  const auto profile = [](const TileAxis &a, std::vector<int64_t> &w, std::vector<uint8_t> &o) {
    const int32_t c = a.Centre();
    for (int32_t l = 0; l < a.size; ++l) {
      w[size_t(l)] = a.HalfWidth() - std::abs(l - c);
      o[size_t(l)] = (a.IsFirst() && l < c) || (a.IsLast() && l > c);
    }
  };
  profile(ax, wx, ox);
  profile(ay, wy, oy);
  t.w.resize(size_t(tw) * size_t(th));
  t.from.assign(size_t(tw), 0);
  t.to.assign(size_t(tw), 0);
  for (int32_t i = 0; i < tw; ++i) {
    const size_t a = size_t(i);
    uint16_t *col = &t.w[a * size_t(th)];
    int32_t first = th, last = -1;
    for (int32_t j = 0; j < th; ++j) {
      const size_t b = size_t(j);
      int64_t d;
      if (ox[a] && oy[b])
        d = 1;
      else if (ox[a])
        d = std::max<int64_t>(wy[b], 0);
      else if (oy[b])
        d = std::max<int64_t>(wx[a], 0);
      else
        d = wx[a] > 0 && wy[b] > 0 ? wx[a] * wy[b] : 0;
      col[b] = uint16_t(std::min<int64_t>(d, kWeightCap));
      if (col[b]) {
        first = std::min(first, j);
        last = j;
      }
    }
    if (last >= first) {
      t.from[a] = first;
      t.to[a] = last + 1;
    }
  }
}

// The weight tables by the tile's place: first and last along x and along y.
class TileWeightCache {
public:
  const TileWeights &Get(const TileAxis &ax, const TileAxis &ay) {
    const int key = ax.IsFirst() + 2 * ax.IsLast() + 4 * ay.IsFirst() + 8 * ay.IsLast();
    if (!made_[key]) {
      MakeTileWeights(ax, ay, tables_[key]);
      made_[key] = true;
    }
    return tables_[key];
  }

private:
  TileWeights tables_[16];
  bool made_[16] = {};
};

} // namespace

const char *FitTiledPolynom(const TileSpec &spec, const Arry &image, Arry &result,
                            const SampleSelection &sel, ProgressInfo *progress, double minMax[2]) {
  PixelGrid src;
  if (!src.Init(&image))
    return kPolynomFitFailed;
  const int32_t w = src.width, h = src.height;
  TileIter tiles;
  FitTileAxis(tiles.x, spec, w);
  FitTileAxis(tiles.y, spec, h);
  if (tiles.x.size < spec.order || tiles.y.size < spec.order || spec.order > 16)
    return kTileBelowOrder;
  int passes[3], passCount = 0;
  for (int c = 0; c < 3; ++c)
    if (sel.channel[c] && (sel.joint == 0 || passCount == 0))
      passes[passCount++] = c;
  if (progress) {
    progress->SetFormat("%%d von %d Polynomen berechnet", tiles.Count() * passCount);
    progress->SetRange(0, tiles.Count() * passCount);
    progress->Start();
  }
  const int32_t tw = tiles.x.size, th = tiles.y.size;
  const SampleGrid grid = SampleGrid::Tile(tw, th);
  const TilePowers powers(spec.order, grid);
  // The fitters of one tile column: tile ty, pass p at ty x passes + p.
  std::vector<TileFitter> fitters(static_cast<size_t>(tiles.y.count) * size_t(passCount),
                                  TileFitter(powers));
  TileWeightCache weightTables;
  const double divisor = sel.joint > 0 ? std::max(sel.SelectedCount(), 1) : 1;
  // Tiles are walked column of tiles by column of tiles: the pixels left of the next column's
  // start are final then. The sums therefore need only one tile column's width of the image
  // (at most four tiles of weight 8191 meet at a pixel, so the weights fit 16 bits), image
  // column x in buffer column x mod tw: a column written out is cleared for the next one in its
  // place, and nothing moves.
  const size_t band = size_t(tw) * size_t(h);
  std::vector<float> sums[3];
  for (int p = 0; p < passCount; ++p)
    sums[p].assign(band, 0.0f);
  std::vector<uint16_t> weights(band, 0);
  SizeRGB16Image(result, uint32_t(w), uint32_t(h));
  PixelGrid out;
  out.Init(&result);
  const bool simple = !(sel.regions && !sel.regions->empty()) && sel.weightLimit <= 0;
  const double g = sel.joint > 0 ? sel.limit * sel.SelectedCount() : sel.limit;
  // One image column: the samples by lane (0 where rejected) and the rejected lanes.
  std::vector<double> z(static_cast<size_t>(h) * kLanes, 0.0);
  std::vector<uint8_t> rejected(static_cast<size_t>(h));
  std::vector<int32_t> rejectedBefore(static_cast<size_t>(h) + 1, 0);
  std::vector<uint64_t> column(static_cast<size_t>(h)); // one column of result pixels
  const int64_t step = src.s1 / 2;                      // words from one row to the next
  // Where the words of a pass go in a pixel (one bit a 16-bit channel word): its channel, or
  // every selected channel in the joint modes.
  uint64_t spread[3] = {0, 0, 0};
  int shift[3] = {0, 0, 0};
  for (int p = 0; p < passCount; ++p) {
    shift[p] = 16 * passes[p];
    for (int k = 0; k < 3; ++k)
      if (k == passes[p] || (sel.joint != 0 && sel.channel[k]))
        spread[p] |= uint64_t{1} << (16 * k);
  }
  uint16_t lo = 65535, hi = 0;
  const auto slot = [&](int32_t x) { return size_t(x % tw) * size_t(h); };
  // A contiguous result column is written in place.
  const bool direct = out.s1 == int64_t(sizeof(uint64_t));
  // Writes the final pixels of columns [from, to) and clears their buffer columns.
  const auto flush = [&](int32_t from, int32_t to) {
    const float *ac[3] = {};
    for (int32_t x = from; x < to; ++x) {
      const size_t at = slot(x);
      for (int p = 0; p < passCount; ++p)
        ac[p] = &sums[p][at];
      uint64_t *col = direct ? reinterpret_cast<uint64_t *>(out.At(x, 0)) : column.data();
      FlushColumn(passCount, ac, &weights[at], h, spec.fallback, spread, col);
      if (minMax)
        for (int32_t y = 0; y < h; ++y)
          for (int p = 0; p < passCount; ++p) {
            const auto word = uint16_t(col[size_t(y)] >> shift[p]);
            lo = std::min(lo, word);
            hi = std::max(hi, word);
          }
      if (!direct)
        for (int32_t y = 0; y < h; ++y)
          std::memcpy(out.At(x, y), &col[size_t(y)], sizeof(uint64_t));
      for (int p = 0; p < passCount; ++p)
        std::fill_n(sums[p].data() + at, h, 0.0f);
      std::fill_n(weights.data() + at, h, uint16_t(0));
    }
  };
  int32_t origin = 0; // the first image column not yet written
  for (int32_t tx = 0; tx < tiles.x.count; ++tx) {
    tiles.x.Seek(tx);
    const int32_t x0 = tiles.x.start;
    if (x0 > origin) {
      // Columns left of this tile column are final.
      flush(origin, x0);
      origin = x0;
    }
    // Each image column of the tile column is read once; the tiles above each other take their
    // rows of it (they overlap).
    for (TileFitter &f : fitters)
      f.Reset();
    for (int32_t i = 0; i < tw; ++i) {
      const auto *px = reinterpret_cast<const uint16_t *>(src.At(x0 + i, 0));
      double *zd = z.data();
      uint8_t *rj = rejected.data();
      if (simple && sel.joint == 0 && passCount == 3)
        GatherChannels<3>(px, step, h, passes, g, zd, rj);
      else if (simple && sel.joint == 0 && passCount == 2)
        GatherChannels<2>(px, step, h, passes, g, zd, rj);
      else if (simple && sel.joint == 0 && passCount == 1)
        GatherChannels<1>(px, step, h, passes, g, zd, rj);
      else if (simple && sel.joint > 0)
        GatherJoint<true>(px, step, h, sel.channel, g, zd, rj);
      else if (simple && sel.joint < 0)
        GatherJoint<false>(px, step, h, sel.channel, g, zd, rj);
      else
        GatherSelected(px, step, h, passes, passCount, sel, g, x0 + i, 0, zd, rj);
      // Rows with a rejection counted up to each row: most tiles have none.
      int32_t count = 0;
      for (int32_t j = 0; j < h; ++j) {
        count += rj[j] != 0;
        rejectedBefore[size_t(j) + 1] = count;
      }
      for (int32_t ty = 0; ty < tiles.y.count; ++ty) {
        tiles.y.Seek(ty);
        const int32_t y0 = tiles.y.start;
        const double *zt = zd + size_t(y0) * kLanes;
        const uint8_t *rt = rj + y0;
        uint8_t anyRejected = 0;
        if (rejectedBefore[size_t(y0) + size_t(th)] != rejectedBefore[size_t(y0)])
          for (int32_t j = 0; j < th; ++j)
            anyRejected = uint8_t(anyRejected | rt[j]);
        double cz[17 * kLanes];
        const bool twoPairs = passCount > 2;
        switch (spec.order) {
        case 0:
          twoPairs ? LaneSums<0, Quad>(zt, powers, th, cz)
                   : LaneSums<0, Pair>(zt, powers, th, cz);
          break;
        case 1:
          twoPairs ? LaneSums<1, Quad>(zt, powers, th, cz)
                   : LaneSums<1, Pair>(zt, powers, th, cz);
          break;
        case 2:
          twoPairs ? LaneSums<2, Quad>(zt, powers, th, cz)
                   : LaneSums<2, Pair>(zt, powers, th, cz);
          break;
        case 3:
          twoPairs ? LaneSums<3, Quad>(zt, powers, th, cz)
                   : LaneSums<3, Pair>(zt, powers, th, cz);
          break;
        default:
          LaneSumsAny(zt, powers, th, cz);
          break;
        }
        for (int p = 0; p < passCount; ++p) {
          // Only the entries AddColumn reads are set (powers.k of cy, order + 1 of czp).
          double cy[33], czp[17];
          for (int32_t b = 0; b <= spec.order; ++b)
            czp[b] = cz[b * kLanes + p];
          uint64_t n = uint64_t(th);
          if (!(anyRejected & (1 << p))) {
            std::copy(powers.yColumn.begin(), powers.yColumn.end(), cy);
          } else {
            // The y powers over this lane's valid rows only, in row order.
            std::fill_n(cy, powers.k, 0.0);
            n = 0;
            for (int32_t j = 0; j < th; ++j) {
              if (rt[j] & (1 << p))
                continue;
              for (int32_t b = 0; b < powers.k; ++b)
                cy[b] += powers.Y(b)[j];
              ++n;
            }
          }
          fitters[size_t(ty) * size_t(passCount) + size_t(p)].AddColumn(i, cy, czp, n);
        }
      }
    }
    for (int32_t ty = 0; ty < tiles.y.count; ++ty) {
      tiles.y.Seek(ty);
      const int32_t y0 = tiles.y.start;
      const TileWeights &tile = weightTables.Get(tiles.x, tiles.y);
      for (int32_t i = 0; i < tw; ++i) {
        const size_t a = size_t(i);
        const uint16_t *tWeight = &tile.w[a * size_t(th)];
        uint16_t *wc = weights.data() + slot(x0 + i) + size_t(y0);
        const int32_t from = tile.from[a], to = tile.to[a];
        ORV_SIMD
        for (int32_t j = from; j < to; ++j)
          wc[j] = uint16_t(wc[j] + tWeight[j]);
      }
      for (int p = 0; p < passCount; ++p) {
        TileFitter &fitter = fitters[size_t(ty) * size_t(passCount) + size_t(p)];
        const bool fitted = fitter.Solve();
        double cb[17] = {};
        for (int32_t i = 0; i < tw; ++i) {
          const size_t a = size_t(i);
          const int32_t from = tile.from[a], to = tile.to[a];
          if (from >= to)
            continue; // no weight: nothing to add
          float *ac = sums[p].data() + slot(x0 + i) + size_t(y0);
          const uint16_t *tWeight = &tile.w[a * size_t(th)];
          if (!fitted) {
            const double v = spec.fallback;
            for (int32_t j = from; j < to; ++j)
              ac[j] += float(v * tWeight[j]);
            continue;
          }
          fitter.ColumnCoefficients(i, cb);
          switch (spec.order) {
          case 0:
            divisor != 1 ? AddSurface<0, true>(cb, powers, from, to, divisor, tWeight, ac)
                         : AddSurface<0, false>(cb, powers, from, to, divisor, tWeight, ac);
            break;
          case 1:
            divisor != 1 ? AddSurface<1, true>(cb, powers, from, to, divisor, tWeight, ac)
                         : AddSurface<1, false>(cb, powers, from, to, divisor, tWeight, ac);
            break;
          case 2:
            divisor != 1 ? AddSurface<2, true>(cb, powers, from, to, divisor, tWeight, ac)
                         : AddSurface<2, false>(cb, powers, from, to, divisor, tWeight, ac);
            break;
          case 3:
            divisor != 1 ? AddSurface<3, true>(cb, powers, from, to, divisor, tWeight, ac)
                         : AddSurface<3, false>(cb, powers, from, to, divisor, tWeight, ac);
            break;
          default:
            AddSurfaceAny(cb, powers, from, to, divisor, tWeight, ac);
            break;
          }
        }
        if (progress) {
          progress->Update(1);
          if (progress->Aborted())
            return "";
        }
      }
    }
  }
  flush(origin, w);
  if (minMax) {
    minMax[0] = lo;
    minMax[1] = hi;
  }
  return nullptr;
}

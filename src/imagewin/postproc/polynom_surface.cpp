// The fits of the polynomial background correction: samples, the two-dimensional and radial
// surfaces and the tiles blended by tent weights. Pixel loops run x outer, y inner: images are
// {width, height} arrays whose columns are contiguous.

#include "imagewin/postproc/polynom_surface.h"

#include "base/compute/polynomial.h"
#include "base/text/any_error.h"
#include "fit/engines/gauss_jordan.h"
#include "fit/engines/levenmarq2d_fit.h"
#include "fit/engines/lsq_linear2d_fit.h"
#include "image/pixels/drgb16.h"
#include "image/surface/tile_iter.h"
#include "stack/accum/frame_prep.h"
#include "stack/accum/surface_fit_host.h"
#include "ui/progress/progress_info.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int32_t kWeightCap = 8191;

Arry Ramp(int32_t n, double lo, double hi) {
  Arry a(ArrDouble, static_cast<uint32_t>(std::max(n, 1)));
  a.FillLinear(lo, hi);
  return a;
}

const double *Doubles(const Arry &a) { return reinterpret_cast<const double *>(a.Data()); }

void SizeGrid(Arry &z, int32_t w, int32_t h) {
  if (z.Rank() == 2 && z.Type() == ArrDouble && z.DimSize(0) == uint32_t(w) &&
      z.DimSize(1) == uint32_t(h) && z.Data())
    return;
  const uint32_t counts[2] = {uint32_t(w), uint32_t(h)};
  z = Arry(ArrDouble, 2, counts);
}

inline const uint16_t *Words(const PixelGrid &g, int32_t x, int32_t y) {
  return reinterpret_cast<const uint16_t *>(g.At(x, y));
}

inline double &GridAt(const PixelGrid &g, int32_t x, int32_t y) {
  return *reinterpret_cast<double *>(g.At(x, y));
}

// The triangular polynomial fitted over a grid; false when it cannot be solved.
bool FitGrid(const SampleGrid &grid, const Arry &z, int32_t order, std::vector<double> &c) {
  const int32_t n = (order + 1) * (order + 2) / 2;
  c.assign(static_cast<size_t>(n), 0.0);
  try {
    LSqLinear2DFit fit(c.data(), n, nullptr, nullptr);
    fit.SetData(&grid.x, &grid.y, &z, nullptr);
    fit.Fit();
  } catch (const AnyError &) {
    return false;
  }
  return std::all_of(c.begin(), c.end(), [](double v) { return std::isfinite(v); });
}

// Mean of the valid samples across a band of lines: axis 0 gives a profile over x (a band of
// rows), axis 1 one over y.
void BandProfile(const PixelGrid &z, int axis, int32_t line, int32_t e, const double *coord,
                 std::vector<double> &t, std::vector<double> &v) {
  const int32_t along = axis == 0 ? z.width : z.height;
  const int32_t across = axis == 0 ? z.height : z.width;
  const int32_t lo = std::max(line - e, 0), hi = std::min(line + e, across - 1);
  t.clear();
  v.clear();
  for (int32_t i = 0; i < along; ++i) {
    double sum = 0;
    int32_t count = 0;
    for (int32_t k = lo; k <= hi; ++k) {
      const double s = axis == 0 ? GridAt(z, i, k) : GridAt(z, k, i);
      if (!std::isnan(s)) {
        sum += s;
        ++count;
      }
    }
    if (count) {
      t.push_back(coord[i]);
      v.push_back(sum / count);
    }
  }
}

struct Parabola {
  double c[3] = {0, 0, 0};
  double centre = 0;
};

Parabola FitParabola(const std::vector<double> &t, const std::vector<double> &v, double limit) {
  Parabola p;
  try {
    if (t.size() < 3)
      throw MathError(kPolynomFitFailed);
    Arry x(ArrDouble, uint32_t(t.size())), y(ArrDouble, uint32_t(v.size()));
    std::memcpy(x.Data(), t.data(), t.size() * sizeof(double));
    std::memcpy(y.Data(), v.data(), v.size() * sizeof(double));
    FitPolynomial(x, y, 2, p.c);
  } catch (const AnyError &) {
    p.c[0] = limit > 0 ? limit : 1280.0;
    p.c[1] = 0;
    p.c[2] = -0.01 * p.c[0];
  }
  p.centre = std::fabs(p.c[2]) < 1e-33 ? 0.0 : -p.c[1] / (2 * p.c[2]);
  return p;
}

} // namespace

// --- samples ----------------------------------------------------------------------------------

double SampleSelection::Value(const uint16_t *w, int c, int32_t x, int32_t y) const {
  if (weightLimit > 0 && w[3] < weightLimit)
    return kNaN;
  if (regions && !regions->empty()) {
    const int32_t rx = x + originX, ry = y + originY;
    bool in = false;
    for (const regions::Region &r : *regions)
      if (r.x <= rx && rx < int64_t{r.x} + r.width && r.y <= ry && ry < int64_t{r.y} + r.height) {
        in = true;
        break;
      }
    if (in != insideRegions)
      return kNaN;
  }
  if (joint == 0)
    return w[c] > limit ? kNaN : double(w[c]);
  double v = joint > 0 ? 0.0 : 65535.0;
  for (int k = 0; k < 3; ++k)
    if (channel[k])
      v = joint > 0 ? v + w[k] : std::min(v, double(w[k]));
  const double g = joint > 0 ? limit * SelectedCount() : limit;
  return v > g ? kNaN : v;
}

int PrepareSamples(Arry &samples, const Arry &image, int c, const SampleSelection &sel) {
  if (sel.joint == 0 && !sel.channel[c])
    return -1;
  PixelGrid src;
  if (!src.Init(&image))
    throw MathError(kPolynomFitFailed);
  SizeGrid(samples, src.width, src.height);
  PixelGrid dst;
  dst.Init(&samples);
  for (int32_t x = 0; x < src.width; ++x)
    for (int32_t y = 0; y < src.height; ++y)
      GridAt(dst, x, y) = sel.Value(Words(src, x, y), c, x, y);
  return sel.joint == 0 ? c : 0;
}

SampleGrid SampleGrid::Image(int32_t width, int32_t height) {
  const double aspect = width > 0 ? double(height) / width : 1.0;
  return {Ramp(width, -1, 1), Ramp(height, -aspect, aspect)};
}

SampleGrid SampleGrid::Tile(int32_t width, int32_t height) {
  return {Ramp(width, -5, 5), Ramp(height, -5, 5)};
}

// --- two-dimensional and radial fits ----------------------------------------------------------

const char *FitSurfacePolynom(const SampleGrid &grid, const Arry &image, int32_t order,
                              SurfaceCoefficients &coeff, const SampleSelection &sel) {
  try {
    Arry samples;
    for (int c = 0; c < 3; ++c) {
      if (sel.joint != 0 && c > 0)
        break;
      const int k = PrepareSamples(samples, image, c, sel);
      if (k < 0)
        continue;
      if (!FitGrid(grid, samples, order, coeff[k]))
        return kPolynomFitFailed;
    }
  } catch (...) {
    return kPolynomFitFailed;
  }
  return nullptr;
}

double RadialPolynomValue(double x, double y, const double *p, int32_t n) {
  const double dx = x - p[0], dy = y - p[1];
  const double r2 = dx * dx + dy * dy, r = std::sqrt(r2);
  double f = n > 2 ? p[2] : 0.0, rk = r2;
  for (int32_t k = 3; k < n; ++k, rk *= r)
    f += p[k] * rk;
  return f;
}

void RadialPolynomModel(double x, double y, const double *p, double *z, double *dyda, int32_t n,
                        void *) {
  const double dx = x - p[0], dy = y - p[1];
  const double r2 = dx * dx + dy * dy, r = std::sqrt(r2);
  double f = p[2], rk = r2;
  dyda[2] = 1.0;
  for (int32_t k = 3; k < n; ++k, rk *= r) {
    dyda[k] = rk;
    f += p[k] * rk;
  }
  // Exact for the r² term, an approximation for the higher ones that the fit tolerates.
  const double g = r2 < 1e-20 ? 0.0 : -2.0 * (f - p[2]) / r2;
  dyda[0] = g * dx;
  dyda[1] = g * dy;
  *z -= f;
}

void EvalRadialPolynom(const Arry &x, const Arry &y, Arry &target, const double *p, int32_t n) {
  const int32_t w = int32_t(x.DimSize(0)), h = int32_t(y.DimSize(0));
  SizeGrid(target, w, h);
  PixelGrid t;
  t.Init(&target);
  const double *px = Doubles(x), *py = Doubles(y);
  for (int32_t i = 0; i < w; ++i)
    for (int32_t j = 0; j < h; ++j)
      GridAt(t, i, j) = RadialPolynomValue(px[i], py[j], p, n);
}

const char *FitRadialPolynom(const Arry &gridX, const Arry &gridY, const Arry &samples,
                             std::vector<double> &coeff, int32_t order, double limit,
                             ProgressInfo *progress) {
  try {
    PixelGrid z;
    if (!z.Init(&samples))
      return kPolynomFitFailed;
    const int32_t n = std::max(order, 0) + 2;
    coeff.assign(size_t(std::max(n, 4)), 0.0);
    const double *px = Doubles(gridX), *py = Doubles(gridY);
    const double range[2] = {px[z.width - 1] - px[0], py[z.height - 1] - py[0]};
    Parabola first[2], second[2];
    std::vector<double> t, v;
    for (int pass = 0; pass < 2; ++pass)
      for (int axis = 0; axis < 2; ++axis) {
        const int32_t lines = axis == 0 ? z.height : z.width;
        const int32_t e = lines >> 4;
        int32_t line = lines / 2;
        if (pass == 1) {
          // The band crosses the centre found for the other coordinate.
          const double c = axis == 0 ? first[1].centre : second[0].centre;
          const double r = axis == 0 ? range[1] : range[0];
          line = int32_t(
              std::clamp(lines * (r > 0 ? c / r : 0.0) + lines / 2, 0.0, double(lines - 1)));
        }
        BandProfile(z, axis, line, e, axis == 0 ? px : py, t, v);
        (pass == 0 ? first : second)[axis] = FitParabola(t, v, limit);
      }
    coeff[0] = second[0].centre;
    coeff[1] = second[1].centre;
    coeff[2] = (second[1].c[0] + (first[0].c[0] + first[1].c[0]) / 2) / 2;
    coeff[3] = (second[1].c[2] + (first[0].c[2] + first[1].c[2]) / 2) / 2;
    for (int32_t k = 4; k < n; ++k)
      coeff[size_t(k)] = coeff[size_t(k - 1)] / (10 * px[z.width - 1]);
    coeff.resize(size_t(n));
    LevenMarq2DFit fit(coeff.data(), n, nullptr, RadialPolynomModel, nullptr, nullptr);
    fit.SetData(&gridX, &gridY, &samples, nullptr);
    const int32_t steps = fit.Iterate(100, 1e-5, progress);
    if (steps < 0 && progress && progress->Aborted())
      return "";
    if (!std::all_of(coeff.begin(), coeff.end(), [](double c) { return std::isfinite(c); }))
      return kPolynomFitFailed;
  } catch (...) {
    return kPolynomFitFailed;
  }
  return nullptr;
}

const char *FitRadialChannels(const SampleGrid &grid, const Arry &image, int32_t order,
                              SurfaceCoefficients &coeff, const SampleSelection &sel,
                              ProgressInfo *progress) {
  try {
    Arry samples;
    for (int c = 0; c < 3; ++c) {
      if (sel.joint != 0 && c > 0)
        break;
      const int k = PrepareSamples(samples, image, c, sel);
      if (k < 0)
        continue;
      const double limit = sel.joint > 0 ? sel.limit * sel.SelectedCount() : sel.limit;
      if (const char *e =
              FitRadialPolynom(grid.x, grid.y, samples, coeff[k], order, limit, progress))
        return e;
    }
  } catch (...) {
    return kPolynomFitFailed;
  }
  return nullptr;
}

namespace {

class RadialSurfaceFit : public SurfaceFitHost {
public:
  const char *FitPolynomSurface(const Arry &x, const Arry &y, const Arry &z, double *coefficients,
                                int order, ProgressInfo *progress) override {
    std::vector<double> c;
    const char *e = FitRadialPolynom(x, y, z, c, order, 0, progress);
    if (!e)
      std::copy(c.begin(), c.end(), coefficients);
    return e;
  }
  void EvalPolynomSurface(const Arry &x, const Arry &y, Arry &z, const double *coefficients,
                          int order) override {
    EvalRadialPolynom(x, y, z, coefficients, std::max(order, 0) + 2);
  }
};

} // namespace

void InstallRadialSurfaceFit() {
  static RadialSurfaceFit host;
  SetSurfaceFitHost(&host);
}

// --- tiles ------------------------------------------------------------------------------------

void FitTileAxis(TileAxis &axis, const TileSpec &spec, int32_t length) {
  axis.Fit(spec.size, spec.size - spec.overlap, spec.margin, length);
}

namespace {

// One tile's least-squares polynomial from its moments: per column the sums of y^k over the
// valid samples and of z y^k, folded with the powers of x. These are the normal equations the
// linear fit engine forms point by point, gathered in a few multiply-adds per pixel and solved
// by the same Gauss-Jordan elimination.
class TileFitter {
public:
  TileFitter(int32_t order, const SampleGrid &grid)
      : p_(order), k_(2 * order + 1), m_((order + 1) * (order + 2) / 2) {
    const int32_t w = int32_t(grid.x.DimSize(0)), h = int32_t(grid.y.DimSize(0));
    xpow_.resize(size_t(w) * k_);
    ypow_.resize(size_t(h) * k_);
    for (int32_t i = 0; i < w; ++i)
      Powers(Doubles(grid.x)[i], &xpow_[size_t(i) * k_]);
    for (int32_t j = 0; j < h; ++j)
      Powers(Doubles(grid.y)[j], &ypow_[size_t(j) * k_]);
    moments_.resize(size_t(k_) * k_);
    rhs_.resize(size_t(k_) * k_);
    matrixRows_.resize(size_t(m_) + 1);
    matrix_.resize(size_t(m_ + 1) * (m_ + 1));
    for (int32_t r = 0; r <= m_; ++r)
      matrixRows_[size_t(r)] = &matrix_[size_t(r) * (m_ + 1)];
    vector_.resize(size_t(m_) + 1);
    coeff.resize(size_t(m_));
  }

  // Adds the samples of column i; z holds the tile's values along y (NaN rejected).
  void AddColumn(int32_t i, const double *z, int32_t rows) {
    double cy[33] = {}, cz[17] = {};
    switch (p_) {
    case 0:
      points_ += Sums<0>(z, rows, cy, cz);
      break;
    case 1:
      points_ += Sums<1>(z, rows, cy, cz);
      break;
    case 2:
      points_ += Sums<2>(z, rows, cy, cz);
      break;
    case 3:
      points_ += Sums<3>(z, rows, cy, cz);
      break;
    default:
      points_ += SumsAny(z, rows, cy, cz);
      break;
    }
    const double *xp = &xpow_[size_t(i) * k_];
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
    // Term t: x^a y^b in blocks by powers of y.
    std::vector<std::pair<int32_t, int32_t>> terms;
    for (int32_t b = 0; b <= p_; ++b)
      for (int32_t a = 0; a <= p_ - b; ++a)
        terms.push_back({a, b});
    for (int32_t r = 0; r < m_; ++r) {
      const auto [ar, br] = terms[size_t(r)];
      for (int32_t c = 0; c < m_; ++c) {
        const auto [ac, bc] = terms[size_t(c)];
        matrixRows_[size_t(r) + 1][c + 1] = moments_[size_t(ar + ac) * k_ + (br + bc)];
      }
      vector_[size_t(r) + 1] = rhs_[size_t(ar) * k_ + br];
    }
    try {
      GaussJordan(matrixRows_.data(), m_, vector_.data());
    } catch (const AnyError &) {
      return false;
    }
    for (int32_t r = 0; r < m_; ++r)
      coeff[size_t(r)] = vector_[size_t(r) + 1];
    return std::all_of(coeff.begin(), coeff.end(), [](double c) { return std::isfinite(c); });
  }

  // The fitted polynomial along column i: out[j] for every row.
  void EvalColumn(int32_t i, double *out, int32_t rows) {
    // c_b(x) = sum over a of coeff(a, b) x^a, then the polynomial in y.
    double cb[64];
    const double *xp = &xpow_[size_t(i) * k_];
    size_t t = 0;
    for (int32_t b = 0; b <= p_; ++b) {
      double v = 0;
      for (int32_t a = 0; a <= p_ - b; ++a)
        v += coeff[t++] * xp[a];
      cb[b] = v;
    }
    for (int32_t j = 0; j < rows; ++j) {
      const double *yp = &ypow_[size_t(j) * k_];
      double v = 0;
      for (int32_t b = 0; b <= p_; ++b)
        v += cb[b] * yp[b];
      out[j] = v;
    }
  }

  std::vector<double> coeff;

private:
  // The column sums with the order known to the compiler, so they stay in registers.
  template <int P> uint64_t Sums(const double *z, int32_t rows, double *cy, double *cz) const {
    constexpr int K = 2 * P + 1;
    double y[K] = {}, v[P + 1] = {};
    uint64_t n = 0;
    for (int32_t j = 0; j < rows; ++j) {
      const double s = z[j];
      if (std::isnan(s))
        continue;
      const double *yp = &ypow_[size_t(j) * K];
      for (int k = 0; k < K; ++k)
        y[k] += yp[k];
      for (int k = 0; k <= P; ++k)
        v[k] += s * yp[k];
      ++n;
    }
    std::copy(y, y + K, cy);
    std::copy(v, v + P + 1, cz);
    return n;
  }
  uint64_t SumsAny(const double *z, int32_t rows, double *cy, double *cz) const {
    uint64_t n = 0;
    for (int32_t j = 0; j < rows; ++j) {
      const double s = z[j];
      if (std::isnan(s))
        continue;
      const double *yp = &ypow_[size_t(j) * k_];
      for (int32_t k = 0; k < k_; ++k)
        cy[k] += yp[k];
      for (int32_t k = 0; k <= p_; ++k)
        cz[k] += s * yp[k];
      ++n;
    }
    return n;
  }

  void Powers(double v, double *out) const {
    double q = 1;
    for (int32_t k = 0; k < k_; ++k, q *= v)
      out[k] = q;
  }

  int32_t p_, k_, m_;
  uint64_t points_ = 0;
  std::vector<double> xpow_, ypow_, moments_, rhs_, matrix_, vector_;
  std::vector<double *> matrixRows_;
};

// The tent weight profile of one axis of the current tile, and whether a position lies in the
// unfaded outer half of a border tile.
void TentProfile(const TileAxis &a, std::vector<int64_t> &w, std::vector<uint8_t> &outer) {
  w.resize(size_t(a.size));
  outer.resize(size_t(a.size));
  const int32_t c = a.Centre();
  for (int32_t l = 0; l < a.size; ++l) {
    w[size_t(l)] = a.HalfWidth() - std::abs(l - c);
    outer[size_t(l)] = (a.IsFirst() && l < c) || (a.IsLast() && l > c);
  }
}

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
  TileFitter fitter(spec.order, grid);
  const double divisor = sel.joint > 0 ? std::max(sel.SelectedCount(), 1) : 1;
  // Tiles are walked column of tiles by column of tiles: the pixels left of the next column's
  // start are final then. The sums therefore need only one tile column's width of the image
  // (at most four tiles of weight 8191 meet at a pixel, so the weights fit 16 bits).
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
  std::vector<double> zc(static_cast<size_t>(th)), column(static_cast<size_t>(th));
  std::vector<int64_t> wx, wy;
  std::vector<uint8_t> ox, oy;
  std::vector<uint16_t> tileWeights(size_t(tw) * size_t(th));
  const int64_t step = src.s1 / 2; // words from one row to the next
  double lo = 65535, hi = 0;
  // Writes the final pixels of columns [from, to) (buffer columns from - origin on).
  const auto flush = [&](int p, int32_t origin, int32_t from, int32_t to) {
    const int c = passes[p];
    const bool first = p == 0;
    for (int32_t x = from; x < to; ++x) {
      const float *ac = &sums[p][size_t(x - origin) * size_t(h)];
      const uint16_t *wc = &weights[size_t(x - origin) * size_t(h)];
      for (int32_t y = 0; y < h; ++y) {
        // A pixel no tile weighs takes the fallback instead of 0 / 0.
        const double v = wc[y] ? std::clamp(double(ac[y]) / wc[y], 0.0, 65535.0) : spec.fallback;
        const auto word = uint16_t(v + 0.5);
        lo = std::min(lo, double(word));
        hi = std::max(hi, double(word));
        auto *q = reinterpret_cast<uint16_t *>(out.At(x, y));
        if (first)
          q[0] = q[1] = q[2] = 0, q[3] = dRGB16PlainTag;
        for (int k = 0; k < 3; ++k)
          if (k == c || (sel.joint != 0 && sel.channel[k]))
            q[k] = word;
      }
    }
  };
  int32_t origin = 0; // image column of buffer column 0
  for (int32_t tx = 0; tx < tiles.x.count; ++tx) {
    tiles.x.Seek(tx);
    const int32_t x0 = tiles.x.start;
    if (x0 > origin) {
      // Columns left of this tile column are final; the rest moves to the buffers' front.
      const size_t keep = size_t(origin + tw - x0) * size_t(h);
      const size_t shift = size_t(x0 - origin) * size_t(h);
      for (int p = 0; p < passCount; ++p) {
        flush(p, origin, origin, x0);
        std::vector<float> &a = sums[p];
        std::copy(a.begin() + long(shift), a.begin() + long(shift + keep), a.begin());
        std::fill(a.begin() + long(keep), a.end(), 0.0f);
      }
      std::copy(weights.begin() + long(shift), weights.begin() + long(shift + keep),
                weights.begin());
      std::fill(weights.begin() + long(keep), weights.end(), uint16_t(0));
      origin = x0;
    }
    TentProfile(tiles.x, wx, ox);
    for (int32_t ty = 0; ty < tiles.y.count; ++ty) {
      tiles.y.Seek(ty);
      const int32_t y0 = tiles.y.start;
      TentProfile(tiles.y, wy, oy);
      // As TileIter::Weight, capped so that the sums stay within the weight word.
      for (int32_t i = 0; i < tw; ++i) {
        const size_t a = size_t(i);
        uint16_t *tWeight = &tileWeights[a * size_t(th)];
        uint16_t *wc = weights.data() + size_t(x0 - origin + i) * size_t(h) + size_t(y0);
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
          tWeight[b] = uint16_t(std::min<int64_t>(d, kWeightCap));
          wc[b] = uint16_t(wc[b] + tWeight[b]);
        }
      }
      for (int p = 0; p < passCount; ++p) {
        const int c = passes[p];
        fitter.Reset();
        for (int32_t i = 0; i < tw; ++i) {
          const auto *px = reinterpret_cast<const uint16_t *>(src.At(x0 + i, y0));
          if (simple) {
            for (int32_t j = 0; j < th; ++j) {
              const uint16_t *q = px + j * step;
              double v;
              if (sel.joint == 0) {
                v = q[c];
              } else {
                v = sel.joint > 0 ? 0.0 : 65535.0;
                for (int k = 0; k < 3; ++k)
                  if (sel.channel[k])
                    v = sel.joint > 0 ? v + q[k] : std::min(v, double(q[k]));
              }
              zc[size_t(j)] = v > g ? kNaN : v;
            }
          } else {
            for (int32_t j = 0; j < th; ++j)
              zc[size_t(j)] = sel.Value(px + j * step, c, x0 + i, y0 + j);
          }
          fitter.AddColumn(i, zc.data(), th);
        }
        const bool fitted = fitter.Solve();
        for (int32_t i = 0; i < tw; ++i) {
          if (fitted)
            fitter.EvalColumn(i, column.data(), th);
          float *ac = sums[p].data() + size_t(x0 - origin + i) * size_t(h) + size_t(y0);
          const uint16_t *tWeight = &tileWeights[size_t(i) * size_t(th)];
          for (int32_t j = 0; j < th; ++j) {
            const double v = fitted ? column[size_t(j)] / divisor : spec.fallback;
            ac[j] += float(v * tWeight[j]);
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
  for (int p = 0; p < passCount; ++p)
    flush(p, origin, origin, w);
  if (minMax) {
    minMax[0] = lo;
    minMax[1] = hi;
  }
  return nullptr;
}

// The fits of the polynomial background correction: samples and the two-dimensional and radial
// surfaces (the tiles are polynom_tiles.cpp). Pixel loops run x outer, y inner: images are
// {width, height} arrays whose columns are contiguous.

#include "imagewin/postproc/polynom_surface.h"

#include "base/compute/levenmarq2d_fit.h"
#include "base/compute/lsq_linear2d_fit.h"
#include "base/compute/polynomial.h"
#include "base/compute/progress_info.h"
#include "base/text/any_error.h"
#include "image/pixels/drgb16.h"
#include "stack/accum/frame_prep.h"
#include "stack/accum/surface_fit_host.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Holds at least one element, even for n of 0 or less.
Arry Ramp(int32_t n, double lo, double hi) {
  Arry a(ArrDouble, static_cast<uint32_t>(std::max(n, 1)));
  a.FillLinear(lo, hi);
  return a;
}

const double *Doubles(const Arry &a) { return reinterpret_cast<const double *>(a.Data()); }

// Keeps a buffer that already has the right type and size, so repeated fits don't reallocate. Old
// contents remain in that case, and callers must overwrite every cell.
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

// Valid only for a grid of ArrDouble elements, as the cell is reinterpreted without a check.
inline double &GridAt(const PixelGrid &g, int32_t x, int32_t y) {
  return *reinterpret_cast<double *>(g.At(x, y));
}

// The triangular polynomial fitted over a grid; false when it cannot be solved.
bool FitGrid(const SampleGrid &grid, const Arry &z, int32_t order, std::vector<double> &c) {
  // Number of terms whose combined power of x and y is at most order: 6 for order 2, 10 for order
  // 3.
  const int32_t n = (order + 1) * (order + 2) / 2;
  c.assign(static_cast<size_t>(n), 0.0);
  try {
    LSqLinear2DFit fit(c.data(), n, nullptr, nullptr);
    fit.SetData(&grid.x, &grid.y, &z, nullptr);
    fit.Fit();
  } catch (const AnyError &) {
    return false;
  }
  // A fit can finish without throwing and still leave infinities or NaN, which must not reach the
  // master.
  return std::all_of(c.begin(), c.end(), [](double v) { return std::isfinite(v); });
}

// Mean of the valid samples across a band of lines: axis 0 gives a profile over x (a band of
// rows), axis 1 one over y.
void BandProfile(const PixelGrid &z, int axis, int32_t line, int32_t e, const double *coord,
                 std::vector<double> &t, std::vector<double> &v) {
  const int32_t along = axis == 0 ? z.width : z.height;
  const int32_t across = axis == 0 ? z.height : z.width;
  // The band covers up to 2e + 1 lines and is cut off at the image edge.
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
    // Positions without a valid sample are dropped, so t and v stay equally long but can be
    // shorter than the axis, or empty.
    if (count) {
      t.push_back(coord[i]);
      v.push_back(sum / count);
    }
  }
}

// Coefficients of c[0] + c[1]t + c[2]t², with the position of the vertex in centre.
struct Parabola {
  double c[3] = {0, 0, 0};
  double centre = 0;
};

Parabola FitParabola(const std::vector<double> &t, const std::vector<double> &v, double limit) {
  Parabola p;
  try {
    // Fewer than three points cannot determine a parabola.
    if (t.size() < 3)
      throw MathError(kPolynomFitFailed);
    Arry x(ArrDouble, uint32_t(t.size())), y(ArrDouble, uint32_t(v.size()));
    std::memcpy(x.Data(), t.data(), t.size() * sizeof(double));
    std::memcpy(y.Data(), v.data(), v.size() * sizeof(double));
    FitPolynomial(x, y, 2, p.c);
  } catch (const AnyError &) {
    // A failed fit falls back to a gentle dome around 0, so the radial fit still gets starting
    // values. A limit of 1000 gives 1000 - 10t²; without a limit the peak is 1280.
    p.c[0] = limit > 0 ? limit : 1280.0;
    p.c[1] = 0;
    p.c[2] = -0.01 * p.c[0];
  }
  // A nearly straight profile has no usable vertex. Centre 0 avoids the division and is the middle
  // of the symmetric ramps.
  p.centre = std::fabs(p.c[2]) < 1e-33 ? 0.0 : -p.c[1] / (2 * p.c[2]);
  return p;
}

} // namespace

// --- samples ----------------------------------------------------------------------------------

double SampleSelection::Value(const uint16_t *w, int c, int32_t x, int32_t y) const {
  // NaN marks a rejected sample throughout. Weight and region are tested first, whatever the
  // channel mode.
  if (weightLimit > 0 && w[3] < weightLimit)
    return kNaN;
  // An empty list counts as no restriction, even when only pixels inside regions are wanted.
  if (regions && !regions->empty()) {
    // Regions are given relative to another origin, so the pixel is shifted before the comparison.
    // The right and bottom edges are exclusive, and the 64-bit sum cannot overflow.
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
  // A positive joint adds the selected channels, a negative one takes their minimum. With the
  // minimum, one bright channel doesn't reject a pixel as long as another stays within the limit.
  double v = joint > 0 ? 0.0 : 65535.0;
  for (int k = 0; k < 3; ++k)
    if (channel[k])
      v = joint > 0 ? v + w[k] : std::min(v, double(w[k]));
  // A sum is held against the limit times the number of channels: 50000 for three channels allows
  // 150000. A value equal to the limit passes.
  const double g = joint > 0 ? limit * SelectedCount() : limit;
  return v > g ? kNaN : v;
}

// Returns the index of the coefficient set to fill: the channel itself, or 0 for a joint
// selection. For an unselected channel it returns -1 and leaves samples alone. It throws when the
// image cannot be read, so callers run it inside a try block.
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
  // Scales y by the aspect ratio so that one unit is equally long on both axes, which the radial
  // distance depends on. A 3000 x 2000 image spans -1 to 1 in x and about -0.667 to 0.667 in y.
  const double aspect = width > 0 ? double(height) / width : 1.0;
  return {Ramp(width, -1, 1), Ramp(height, -aspect, aspect)};
}

// Both axes span the same range whatever the tile's shape, so these coefficients cannot be
// evaluated on an Image() grid.
SampleGrid SampleGrid::Tile(int32_t width, int32_t height) {
  return {Ramp(width, -5, 5), Ramp(height, -5, 5)};
}

// --- two-dimensional and radial fits ----------------------------------------------------------

const char *FitSurfacePolynom(const SampleGrid &grid, const Arry &image, int32_t order,
                              SurfaceCoefficients &coeff, const SampleSelection &sel) {
  // Channels are fitted in turn, sharing one sample buffer. On failure, sets fitted earlier keep
  // their new values; sets of unselected channels are never touched.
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

// Computes p[2] + p[3]r² + p[4]r³ and so on, around the centre (p[0], p[1]). There is no linear
// term, so the surface has no cusp at the centre. For r = 2 and n = 5 the sum is p[2] + 4p[3] +
// 8p[4].
double RadialPolynomValue(double x, double y, const double *p, int32_t n) {
  const double dx = x - p[0], dy = y - p[1];
  const double r2 = dx * dx + dy * dy, r = std::sqrt(r2);
  double f = n > 2 ? p[2] : 0.0, rk = r2;
  for (int32_t k = 3; k < n; ++k, rk *= r)
    f += p[k] * rk;
  return f;
}

// Callback for the Levenberg-Marquardt fit: fills the derivatives and turns *z from the sample
// into the residual. Its terms must match RadialPolynomValue(), which evaluates the result.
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

// Gives target the lengths of x and y and overwrites each cell.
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

// Estimates a centre and curvature from parabolas through bands of the image, then refines all
// coefficients together. Returns nullptr on success and an empty text after an abort, which is
// still non-null and so stops the caller's channel loop.
const char *FitRadialPolynom(const Arry &gridX, const Arry &gridY, const Arry &samples,
                             std::vector<double> &coeff, int32_t order, double limit,
                             ProgressInfo *progress) {
  try {
    PixelGrid z;
    if (!z.Init(&samples))
      return kPolynomFitFailed;
    const int32_t n = std::max(order, 0) + 2;
    // At least four elements, because the starting values below write indices 2 and 3 even for low
    // orders. The vector is cut to n afterwards.
    coeff.assign(size_t(std::max(n, 4)), 0.0);
    const double *px = Doubles(gridX), *py = Doubles(gridY);
    const double range[2] = {px[z.width - 1] - px[0], py[z.height - 1] - py[0]};
    Parabola first[2], second[2];
    std::vector<double> t, v;
    // The first pass places both bands in the middle of the image. In the second, axis 1 uses the
    // x centre that axis 0 has just refined, so axis 0 must come first.
    for (int pass = 0; pass < 2; ++pass)
      for (int axis = 0; axis < 2; ++axis) {
        const int32_t lines = axis == 0 ? z.height : z.width;
        const int32_t e = lines >> 4;
        int32_t line = lines / 2;
        if (pass == 1) {
          // The band crosses the centre found for the other coordinate.
          const double c = axis == 0 ? first[1].centre : second[0].centre;
          // Converts a grid coordinate to a line index, relying on a ramp symmetric about 0. With
          // c = 0.2, a range of 2 and 1000 lines, the band lies at 1000 * 0.1 + 500 = 600. The
          // clamp catches vertices outside the image.
          const double r = axis == 0 ? range[1] : range[0];
          line = int32_t(
              std::clamp(lines * (r > 0 ? c / r : 0.0) + lines / 2, 0.0, double(lines - 1)));
        }
        BandProfile(z, axis, line, e, axis == 0 ? px : py, t, v);
        (pass == 0 ? first : second)[axis] = FitParabola(t, v, limit);
      }
    coeff[0] = second[0].centre;
    coeff[1] = second[1].centre;
    // The refined profile over y counts half, the two from the first pass a quarter each.
    coeff[2] = (second[1].c[0] + (first[0].c[0] + first[1].c[0]) / 2) / 2;
    coeff[3] = (second[1].c[2] + (first[0].c[2] + first[1].c[2]) / 2) / 2;
    // Starts each higher term at a fraction of the one before: on a ramp ending at 1, -50 is
    // followed by -5 and -0.5.
    for (int32_t k = 4; k < n; ++k)
      coeff[size_t(k)] = coeff[size_t(k - 1)] / (10 * px[z.width - 1]);
    coeff.resize(size_t(n));
    // The fit works directly on the vector's storage, so coeff must not be resized from here on.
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
      // The samples of a joint sum are larger, so the limit grows with them. It only sets the
      // height of the fallback parabola; the samples were already filtered.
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
    // Limit 0 selects the fixed fallback height. The result goes through a local vector, so the
    // caller's array changes only on success and needs room for max(order, 0) + 2 values.
    const char *e = FitRadialPolynom(x, y, z, c, order, 0, progress);
    if (!e)
      std::copy(c.begin(), c.end(), coefficients);
    return e;
  }
  void EvalPolynomSurface(const Arry &x, const Arry &y, Arry &z, const double *coefficients,
                          int order) override {
    // Must use the same count as FitRadialPolynom(), or terms would be dropped or read past the
    // end.
    EvalRadialPolynom(x, y, z, coefficients, std::max(order, 0) + 2);
  }
};

} // namespace

void InstallRadialSurfaceFit() {
  // Static, so the registered pointer stays valid after this function returns. Repeated calls
  // register the same object.
  static RadialSurfaceFit host;
  SetSurfaceFitHost(&host);
}

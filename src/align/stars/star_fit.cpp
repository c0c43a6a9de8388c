/*
 * Measures one star by fitting a round Gaussian on a constant background to a square window, then
 * deriving its elongation from a quadratic form fitted around the centre. FitStar copies the
 * samples into values, passes GaussModel2D and GaussConstraints to the Levenberg-Marquardt fit,
 * and reuses the same array for the linear fit with QuadraticBasis2D. The arrays are kept between
 * calls for one radius, so a fitter must not serve two threads at once. A failed first fit rejects
 * the star; an error thrown in the second leaves it accepted as round.
 */
#include "align/stars/star_fit.h"

#include "align/stars/star_list.h"
#include "base/array/arr_iter.h"
#include "base/compute/levenmarq2d_fit.h"
#include "base/compute/lsq_linear2d_fit.h"
#include "base/text/any_error.h"
#include "image/pixels/pixel_helpers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

void GaussModel2D(double x, double y, const double *p, double *value, double *d, int32_t n,
                  void *) {
  double v = *value - p[0];
  // value ends as sample minus model, whereas d holds the derivatives of the model itself, without
  // the minus sign.
  d[0] = 1;
  // The parameter count is 1 plus 4 per Gaussian, so n = 5 gives one and n = 9 gives two.
  const int32_t gaussians = (n - 4 + 3) / 4;
  for (int32_t k = 0; k < gaussians; ++k) {
    const double *q = p + 1 + 4 * k;
    double *dq = d + 1 + 4 * k;
    const double A = q[0], ex = x - q[1], ey = y - q[2], w = q[3];
    const double w2 = w * w;
    const double g = (ex * ex + ey * ey) / w2;
    const double e = std::exp(-g);
    const double f = A * e * 2 / w2;
    dq[0] = e;
    dq[1] = f * ex;
    dq[2] = f * ey;
    dq[3] = f * g * w;
    v -= A * e;
  }
  *value = v;
}

void GaussConstraints(double *p, const int16_t *, int32_t n, void *) {
  const double radius = p[n];
  // The background is limited first because the amplitudes below are held at or above it.
  if (p[0] < 1)
    p[0] = 1;
  const int32_t gaussians = (n - 4 + 3) / 4;
  for (int32_t k = 0; k < gaussians; ++k) {
    double *q = p + 1 + 4 * k;
    if (q[0] < p[0])
      q[0] = p[0];
    q[1] = std::clamp(q[1], -radius, radius);
    q[2] = std::clamp(q[2], -radius, radius);
    if (q[3] < 0.5)
      q[3] = 0.5;
  }
}

void QuadraticBasis2D(double dx, double dy, double *out, int32_t) {
  out[0] = dx * dx;
  out[1] = dx * dy;
  out[2] = dy * dy;
}

void StarFitter::Rebuild(int32_t r) {
  const uint32_t side = static_cast<uint32_t>(2 * r + 1);
  const uint32_t counts[2] = {side, side};
  values = Arry(ArrDouble, 2, counts);
  xs = Arry(ArrDouble, side);
  ys = Arry(ArrDouble, side);
  double *px = reinterpret_cast<double *>(xs.Data());
  double *py = reinterpret_cast<double *>(ys.Data());
  for (int32_t k = 0; k < static_cast<int32_t>(side); ++k) {
    px[k] = (k - r) * fx;
    py[k] = (k - r) * fy;
  }
  Arr2DIter it;
  it.Init(&values);
  step0 = it.cursor[0].step / 8;
  step1 = it.cursor[1].step / 8;
  areaFactor = (2 * r * fx) * (2 * r * fy) / std::numbers::pi * 4 / 100;
  radius = r;
}

bool StarFitter::FitStar(StarRec &star, const ChannelImage &plane, int32_t column, int32_t row,
                         double startAmplitude, double startBackground, int32_t r, double cutoff) {
  const int32_t W = plane.Width(), H = plane.Height();
  if (W <= 0 || H <= 0)
    return false;
  if (plane.buffer.size() == static_cast<size_t>(W) * H)
    return FitStar(star, plane.buffer.data(), W, H, column, row, startAmplitude, startBackground, r,
                   cutoff);
  std::vector<uint16_t> copy(static_cast<size_t>(W) * H);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x)
      copy[static_cast<size_t>(y) * W + x] = plane.Sample(x, y);
  return FitStar(star, copy.data(), W, H, column, row, startAmplitude, startBackground, r, cutoff);
}

bool StarFitter::FitStar(StarRec &star, const uint16_t *data, int32_t W, int32_t H, int32_t column,
                         int32_t row, double startAmplitude, double startBackground, int32_t r,
                         double cutoff) {
  if (r < 1)
    return false;
  // radius starts at 0 and r is at least 1 here, so the first call builds the arrays. They also
  // depend on fx and fy, which must be set before.
  if (r != radius)
    Rebuild(r);
  const int32_t side = 2 * r + 1;
  double *v = reinterpret_cast<double *>(values.Data());
  const double *xo = reinterpret_cast<const double *>(xs.Data());
  const double *yo = reinterpret_cast<const double *>(ys.Data());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  int valid = 0;
  for (int32_t j = 0; j < side; ++j) {
    const int32_t y = row - r + j;
    double *out = v + j * step1;
    if (y < 0 || y >= H) {
      for (int32_t i = 0; i < side; ++i)
        out[i * step0] = nan;
      continue;
    }
    const uint16_t *line = data + static_cast<size_t>(y) * W;
    for (int32_t i = 0; i < side; ++i) {
      const int32_t x = column - r + i;
      if (x < 0 || x >= W || line[x] > cutoff) {
        out[i * step0] = nan;
      } else {
        out[i * step0] = line[x];
        ++valid;
      }
    }
  }
  if (valid < 9)
    return false;

  // Five parameters, then the radius read by the constraints.
  double p[6] = {startBackground, startAmplitude, 0, 0, 3.0, static_cast<double>(r)};
  double chi2;
  try {
    LevenMarq2DFit fit(p, 5, nullptr, GaussModel2D, GaussConstraints, nullptr);
    fit.SetData(&xs, &ys, &values, nullptr);
    if (fit.Iterate(100, 1e-8, nullptr) < 0)
      return false;
    chi2 = fit.ChiSquare(2);
  } catch (const AnyError &) {
    return false;
  }
  const double b = p[0], A = p[1], x0 = p[2], y0 = p[3], w = p[4];
  // The negated form also rejects NaN results. A width of r or more passes only with a dominant
  // peak: at r = 4, w = 5 and b = 100, A must exceed 1000.
  if (!(w > 0.7 && std::fabs(x0) < r && std::fabs(y0) < r && (w < r || A > 10 * b)))
    return false;
  star.peak = A;
  // The centre is an offset from (column, row) in the units of xs and ys, not a plane position.
  star.x = x0;
  star.y = y0;
  // The Gaussian falls to half at w·√(ln 2), so the full width is twice that; w = 3 gives about 5.
  star.fwhm = w * 1.66511;
  star.eccentricity = 0;
  star.angle = 0;
  const double height = A / star.fwhm;
  star.quality = chi2 / (height * height) * areaFactor;

  // Second moments of what the Gaussian leaves, inside a circle around the centre.
  const double R2 = std::max(16.0, 1.2 * w * w);
  int inside = 0;
  for (int32_t j = 0; j < side; ++j)
    for (int32_t i = 0; i < side; ++i) {
      double &z = v[i * step0 + j * step1];
      // The quadratic basis has no constant term, so the fitted peak level A + b is taken off
      // first.
      z -= A + b;
      const double dx = xo[i] - x0, dy = yo[j] - y0;
      if (dx * dx + dy * dy >= R2)
        z = nan;
      else
        ++inside;
    }
  if (inside <= 6)
    return true;
  // The moment fit runs over dx = xs − x0 and dy = ys − y0.
  Arry dxs(ArrDouble, static_cast<uint32_t>(side)), dys(ArrDouble, static_cast<uint32_t>(side));
  double *pdx = reinterpret_cast<double *>(dxs.Data());
  double *pdy = reinterpret_cast<double *>(dys.Data());
  for (int32_t k = 0; k < side; ++k) {
    pdx[k] = xo[k] - x0;
    pdy[k] = yo[k] - y0;
  }
  double c[3] = {0, 0, 0};
  try {
    LSqLinear2DFit moments(c, 3, nullptr, QuadraticBasis2D);
    moments.SetData(&dxs, &dys, &values, nullptr);
    moments.Fit();
  } catch (const AnyError &) {
    return true;
  }
  const double u = c[0], vv = c[1], t = c[2];
  const double o = (u - t) / (vv != 0 ? vv : 1e-22);
  // g is the tangent of a principal axis angle θ with tan 2θ = vv / (u − t), and m is the
  // curvature along that axis divided by the one across it. For u = t = −3 and vv = 1, g = 1 and m
  // = 5/7.
  const double g = std::sqrt(o * o + 1) - o;
  const double m = (t * g + u / g + vv) / (t / g + u * g - vv);
  // Curvatures of opposite sign, or a NaN, describe no ellipse. The fields of star are already
  // overwritten by now, so only the return value tells of the rejection.
  if (!(m > 0))
    return false;
  double angle = std::atan(g);
  if (vv > 0)
    angle = std::numbers::pi / 2 - angle;
  // Both branches take 1 minus the smaller curvature over the larger, so m = 4 and m = 0.25 each
  // give 0.866.
  if (m >= 1) {
    star.eccentricity = std::sqrt(1 - 1 / m);
    angle += std::numbers::pi / 2;
  } else {
    star.eccentricity = std::sqrt(1 - m);
  }
  star.angle = angle;
  return true;
}

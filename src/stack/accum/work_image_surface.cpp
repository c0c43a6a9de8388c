// Polynomial surface fits over the channels of a summed flat: whole image, tiles blended by tent
// weights, and the image tools' radial surface.

#include "stack/accum/work_image.h"

#include "base/compute/lsq_linear2d_fit.h"
#include "base/compute/polynomial.h"
#include "base/compute/progress_info.h"
#include "image/surface/tile_iter.h"
#include "stack/accum/frame_prep.h"
#include "stack/accum/surface_fit_host.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Replaces selected channels of a summed image with smooth fitted surfaces; bits 0 to 2 of the
// mask choose the channels. Each fit first has the sums divided by their counts, copies a channel
// into a grid of doubles, solves for coefficients over ramps of coordinates and evaluates them at
// those same coordinates. The whole-image and radial fits solve all chosen channels before writing
// any, whereas the tiled fit writes channel by channel, so a late failure leaves earlier channels
// already replaced. Null means success, otherwise a text comes back.
constexpr const char *kFitFailedText = "Der Polynomfit konnte nicht durchgeführt werden!";
constexpr const char *kTileOrderText =
    "Die innere Kachelgröße muss die Polynomordnung übertreffen!";
constexpr const char *kTileFitFailedText =
    "Ein Polynomfit in einem Abschnitt konnte nicht durchgeführt werden!";
constexpr const char *kNoSurfaceFitText = "Die Flächenanpassung ist nicht verfügbar!";

// Not owned: nothing here deletes it, so whoever sets it must keep it alive until it is replaced.
SurfaceFitHost *gSurfaceHost = nullptr;

// Both ends are included: n = 5 over -1 to 1 gives -1, -0.5, 0, 0.5, 1. A single sample sits in
// the middle, which also avoids dividing by n - 1 = 0.
Arry Ramp(int32_t n, double lo, double hi) {
  Arry a(ArrDouble, static_cast<uint32_t>(std::max(n, 1)));
  double *p = reinterpret_cast<double *>(a.Data());
  for (int32_t i = 0; i < n; ++i)
    p[i] = n > 1 ? lo + (hi - lo) * i / (n - 1) : (lo + hi) / 2;
  return a;
}

Arry Grid(int32_t w, int32_t h) {
  DimSpec spec;
  spec.count = 2;
  spec.lengths[0] = static_cast<uint32_t>(w);
  spec.lengths[1] = static_cast<uint32_t>(h);
  return Arry(ArrDouble, spec);
}

inline double &GridAt(const PixelGrid &g, int32_t x, int32_t y) {
  return *reinterpret_cast<double *>(g.At(x, y));
}

// The negated test also sends NaN to 0. Values from 2^31 up are kept as unsigned bits in the
// signed channel, so readers must cast to uint32_t first.
inline int32_t Clamp32(double v) {
  if (!(v > 0))
    return 0;
  return static_cast<int32_t>(v >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(v));
}

// Least-squares fit of the full polynomial of order P; false when it cannot be solved.
bool FitGrid(const Arry &x, const Arry &y, const Arry &z, uint32_t P, std::vector<double> &c) {
  // Number of terms x^i y^j with i + j <= P: order 2 gives 4 * 3 / 2 = 6.
  const int32_t n = static_cast<int32_t>((P + 2) * (P + 1) / 2);
  c.assign(static_cast<size_t>(n), 0.0);
  try {
    LSqLinear2DFit fit(c.data(), n, nullptr, nullptr);
    fit.SetData(&x, &y, &z, nullptr);
    fit.Fit();
  } catch (...) {
    return false;
  }
  // A nearly singular system can finish without throwing and still give infinities or NaN, which
  // Clamp32 would quietly turn into white or black pixels.
  for (double v : c)
    if (!std::isfinite(v))
      return false;
  return true;
}

} // namespace

SurfaceFitHost *GetSurfaceFitHost() { return gSurfaceHost; }
void SetSurfaceFitHost(SurfaceFitHost *host) { gSurfaceHost = host; }

const char *WorkImage::FitPolynomial(int bits, uint32_t order) {
  DivideByCount();
  if (!HasSums())
    return nullptr;
  // Scaling y by the aspect keeps a pixel step nearly equal on both axes: 3000 x 2000 gives y from
  // -0.667 to 0.667.
  const double aspect = static_cast<double>(height) / width;
  const Arry x = Ramp(width, -1, 1), y = Ramp(height, -aspect, aspect);
  Arry z = Grid(width, height);
  PixelGrid zg;
  zg.Init(&z);
  std::vector<double> coeff[3];
  for (int c = 0; c < 3; ++c) {
    if (!(bits & (1 << c)))
      continue;
    for (int32_t j = 0; j < height; ++j)
      for (int32_t i = 0; i < width; ++i)
        GridAt(zg, i, j) = static_cast<uint32_t>(At(i, j)[c]);
    if (!FitGrid(x, y, z, order, coeff[c]))
      return kFitFailedText;
  }
  const double *px = reinterpret_cast<const double *>(x.Data());
  const double *py = reinterpret_cast<const double *>(y.Data());
  for (int c = 0; c < 3; ++c) {
    if (!(bits & (1 << c)))
      continue;
    for (int32_t j = 0; j < height; ++j)
      for (int32_t i = 0; i < width; ++i)
        At(i, j)[c] = Clamp32(
            std::trunc(PolyValue2D(px[i], py[j], coeff[c].data(), static_cast<int32_t>(order))));
  }
  return nullptr;
}

const char *WorkImage::FitPolynomialTiles(int bits, uint32_t order, uint32_t tileSize,
                                          ProgressInfo *progress) {
  if (tileSize == 0)
    return FitPolynomial(bits, order);
  DivideByCount();
  if (!HasSums())
    return nullptr;
  TileIter tiles;
  // The cap keeps the cast to a signed size from turning negative.
  tiles.Init(static_cast<int32_t>(std::min<uint32_t>(tileSize, INT32_MAX)), width, height);
  // The part of a tile left after removing the overlap on both sides must exceed the order: size
  // 100 with overlap 20 leaves 60, so order 59 is the highest accepted.
  for (const TileAxis *a : {&tiles.x, &tiles.y})
    if (static_cast<int64_t>(order) >= a->size - 2 * a->overlap)
      return kTileOrderText;
  // Every tile uses the same local coordinates, so the ramps are built once and only x0 and y0
  // tell tiles apart.
  const Arry lx = Ramp(tiles.x.size, -5, 5), ly = Ramp(tiles.y.size, -5, 5);
  const double *px = reinterpret_cast<const double *>(lx.Data());
  const double *py = reinterpret_cast<const double *>(ly.Data());
  Arry z = Grid(tiles.x.size, tiles.y.size);
  PixelGrid zg;
  zg.Init(&z);
  int channels = 0;
  for (int c = 0; c < 3; ++c)
    channels += (bits >> c) & 1;
  if (progress) {
    progress->SetFormat("%%d von %d Polynomen berechnet", int64_t{tiles.Count()} * channels);
    progress->SetRange(0, int64_t{tiles.Count()} * channels);
    progress->Start();
  }
  const size_t n = PixelCount();
  // From here on w holds the sum of blend weights instead of the frame count.
  HiResPixel *const pixels = Pixels();
  for (size_t i = 0; i < n; ++i)
    pixels[i].w = 0;
  std::vector<double> acc(n);
  std::vector<double> coeff;
  bool firstChannel = true;
  for (int c = 0; c < 3; ++c) {
    if (!(bits & (1 << c)))
      continue;
    std::fill(acc.begin(), acc.end(), 0.0);
    tiles.x.Rewind();
    tiles.y.Rewind();
    do {
      const int32_t x0 = tiles.x.start, y0 = tiles.y.start;
      // Overlapping tiles must all read the unfitted values, so results go to acc and the channel
      // is written only after the last tile.
      for (int32_t j = 0; j < tiles.y.size; ++j)
        for (int32_t i = 0; i < tiles.x.size; ++i)
          GridAt(zg, i, j) = static_cast<uint32_t>(At(x0 + i, y0 + j)[c]);
      if (!FitGrid(lx, ly, z, order, coeff))
        return kTileFitFailedText;
      for (int32_t j = 0; j < tiles.y.size; ++j)
        for (int32_t i = 0; i < tiles.x.size; ++i) {
          const int64_t D = tiles.Weight(i, j);
          if (D <= 0)
            continue;
          const size_t k = size_t(y0 + j) * width + (x0 + i);
          acc[k] += D * PolyValue2D(px[i], py[j], coeff.data(), static_cast<int32_t>(order));
          // Weights depend on position alone, so one channel's pass collects them; adding them
          // again would inflate the divisor for later channels.
          if (firstChannel)
            pixels[k].w = static_cast<int32_t>(static_cast<uint32_t>(pixels[k].w) + D);
        }
      if (progress) {
        progress->Update(1);
        if (progress->Aborted())
          return "";
      }
    } while (tiles.Next());
    for (size_t k = 0; k < n; ++k) {
      const uint32_t w = static_cast<uint32_t>(pixels[k].w);
      // Weighted mean of the overlapping fits: values 100 and 120 with weights 3 and 1 give 420 /
      // 4 = 105. A pixel without weight becomes 0.
      pixels[k][c] = w ? Clamp32(std::trunc(acc[k] / w)) : 0;
    }
    firstChannel = false;
  }
  return nullptr;
}

const char *WorkImage::FitRadialSurface(int bits, int order, ProgressInfo *progress) {
  DivideByCount();
  if (!HasSums())
    return nullptr;
  SurfaceFitHost *host = GetSurfaceFitHost();
  if (!host)
    return kNoSurfaceFitText;
  const double aspect = static_cast<double>(height) / width;
  const Arry x = Ramp(width, -1, 1), y = Ramp(height, -aspect, aspect);
  Arry z = Grid(width, height);
  PixelGrid zg;
  zg.Init(&z);
  std::vector<double> coeff[3];
  for (int c = 0; c < 3; ++c) {
    if (!(bits & (1 << c)))
      continue;
    for (int32_t j = 0; j < height; ++j)
      for (int32_t i = 0; i < width; ++i)
        GridAt(zg, i, j) = static_cast<uint32_t>(At(i, j)[c]);
    coeff[c].assign(static_cast<size_t>(std::max(order, 0) + 2), 0.0);
    if (const char *e = host->FitPolynomSurface(x, y, z, coeff[c].data(), order, progress))
      return e;
  }
  for (int c = 0; c < 3; ++c) {
    if (!(bits & (1 << c)))
      continue;
    // The samples in z are no longer needed once all fits are done, so z now receives the surface.
    // zg still points into z, so the host has to fill it in place.
    host->EvalPolynomSurface(x, y, z, coeff[c].data(), order);
    for (int32_t j = 0; j < height; ++j)
      for (int32_t i = 0; i < width; ++i)
        At(i, j)[c] = Clamp32(GridAt(zg, i, j));
  }
  return nullptr;
}

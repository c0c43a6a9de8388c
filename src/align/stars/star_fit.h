#pragma once
// Measurement of one star: a constant background plus a circular Gaussian fitted to a square
// window around its peak, then a linear fit of the window's second moments for eccentricity
// and direction.

#include "base/array/arry.h"

#include <cstdint>

class ChannelImage;
struct StarRec;

// Model of LevenMarq2DFit: b + Σ A_k·exp(−((x − x0_k)² + (y − y0_k)²)/w_k²) with
// params = [b, A_1, x0_1, y0_1, w_1, A_2, ...]; subtracts the model from *value.
void GaussModel2D(double x, double y, const double *params, double *value, double *derivatives,
                  int32_t n, void *user);
// Per-step limits: b >= 1, A >= b, x0 and y0 within ±radius (the value after the parameter
// vector), w >= 0.5.
void GaussConstraints(double *params, const int16_t *freeMask, int32_t n, void *user);
// Basis of the moment fit: dx², dx·dy, dy².
void QuadraticBasis2D(double dx, double dy, double *out, int32_t n);

class StarFitter {
public:
  StarFitter(double fx = 1, double fy = 1) : fx(fx), fy(fy) {}

  // Fits the window of the radius around (column, row); false when the star is rejected.
  bool FitStar(StarRec &star, const ChannelImage &plane, int32_t column, int32_t row,
               double startAmplitude, double startBackground, int32_t radius, double cutoff);
  // The same over contiguous samples, row after row, of a plane of width w and height h.
  bool FitStar(StarRec &star, const uint16_t *samples, int32_t w, int32_t h, int32_t column,
               int32_t row, double startAmplitude, double startBackground, int32_t radius,
               double cutoff);

  Arry values; // (2r+1) x (2r+1), column fastest
  Arry xs;     // column offsets (k − r)·fx
  Arry ys;     // row offsets (k − r)·fy
  double areaFactor = 0;
  double fx = 1, fy = 1;
  int32_t radius = 0;

private:
  int64_t step0 = 0, step1 = 0; // element steps of values along its two dimensions
  void Rebuild(int32_t r);
};

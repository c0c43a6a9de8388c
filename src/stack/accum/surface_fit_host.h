#pragma once
// The radially symmetric surface fit belongs to the image tools; the working image reaches it
// through this interface, which the image window installs.

#include <cstdint>

class Arry;
class ProgressInfo;

class SurfaceFitHost {
public:
  virtual ~SurfaceFitHost() = default;
  // Fits the surface of order P (P + 2 coefficients) to z over the axes x and y; null or an
  // error text.
  virtual const char *FitPolynomSurface(const Arry &x, const Arry &y, const Arry &z,
                                        double *coefficients, int order,
                                        ProgressInfo *progress) = 0;
  // Writes the surface into z (x along dimension 0).
  virtual void EvalPolynomSurface(const Arry &x, const Arry &y, Arry &z, const double *coefficients,
                                  int order) = 0;
};

// The installed host (null until the image window sets one).
SurfaceFitHost *GetSurfaceFitHost();
void SetSurfaceFitHost(SurfaceFitHost *host);

#pragma once
// Stray light of bright stars, window-free: the reflex and halo kernels spread into an
// accumulator, Gaussian peak fits per colour plane (plain and clipped) and their report lines.

#include "base/array/arry.h"

#include <cstdint>
#include <string>
#include <vector>

// FWHM of e^(-r²/b²) is 2 b sqrt(ln 2): b = FWHM x this factor.
inline constexpr double kFwhmToWidth = 0.6005612043932;

struct ReflexParams {
  int32_t radius = 20;
  double strength = 0.01;
  double angle = 0.005; // displacement per pixel of distance from the image centre
  double fwhm = 0;      // for saturated peaks; 0 = from the fit
  double lowerLimit = 1.0;
  double exponent = 4.0;
  double redFactor = 1.0;
  double greenFactor = 1.0;
  int32_t extrapolatedOnly = 1;
  int32_t reserved1 = 0;
  int32_t thresholdDivisor = 0;
  int32_t reserved2 = 0;
};
// The two records kept while the program runs: 0 reflex, 1 halo.
ReflexParams &ReflexRecord(bool halo);
// Whether the parameters are asked again after every click on a peak.
int32_t &ReflexAskAgain();

struct RadialKernel {
  int32_t radius = 0;
  uint32_t n = 0;                // R²
  std::vector<uint16_t> weights; // by squared distance, n + 2 entries, the last 0
  std::vector<uint16_t> extent;  // half width of the disc in row j
};
RadialKernel ReflexKernel(int32_t radius);
RadialKernel HaloKernel(int32_t radius, double exponent);

// A float image of three channels over an area, x outer in memory as the images.
struct StrayAccumulator {
  int32_t width = 0, height = 0;
  std::vector<float> channel[3];
  void Size(int32_t w, int32_t h);
  float &At(int c, int32_t x, int32_t y) {
    return channel[c][size_t(x) * size_t(height) + size_t(y)];
  }
  // Adds weights[d²] x value around (cx, cy) into channel c, stepping by `step` (2 keeps a
  // mosaic's colour cell).
  void Spread(const RadialKernel &k, int c, int32_t cx, int32_t cy, double value, int step = 1);
};

// Spreads every pixel of the area (x0, y0, w, h of the raw image) whose red, green or blue word
// is at least threshold. shown: bits 0..2; mosaic: the area's Bayer code (else -1). Returns
// false when the progress was cancelled.
class ProgressInfo;
bool AccumulateStrayLight(const Arry &image, const int32_t area[4], const RadialKernel &k,
                          double shift, const ReflexParams &p, unsigned shown, int32_t bayer,
                          StrayAccumulator &acc, ProgressInfo *progress);
// Adds the accumulator into the master's words over the area (clamped to 65535); mosaic: all
// channels into word 0.
void AddStrayLight(Arry &master, const int32_t area[4], const StrayAccumulator &acc, bool mosaic);

// target = p0 + sum over the Gaussians k of p(4k+1) e^(-((x-p(4k+2))² + (y-p(4k+3))²)/p(4k+4)²).
void GaussPeakSum(const Arry &x, const Arry &y, Arry &target, const double *p, int32_t count);

// One colour plane around a peak; coordinates in tenths of the plane's pitch.
struct PlaneColorPeak {
  Arry X, Y, Z;
  double maximum = 0, minimum = 0;
  int32_t maxX = 0, maxY = 0; // plane indices of the maximum
  int32_t originX = 0, originY = 0;
  int32_t pitch = 1; // 2 on a mosaic
  int32_t columns = 0, rows = 0;
  // Fills the record from area {x, y, w, h} of image; plane 0..2 (mosaic: R, G1, B, G2 with the
  // area's Bayer code). False for a plane that does not exist or an empty area.
  bool Extract(const Arry &image, int32_t bayer, int plane, const int32_t area[4]);
};

struct PeakFit {
  double p[8] = {};  // Io, I, x0, y0, b, clip, and two values for the limits
  int32_t count = 5; // 5 Gaussian, 6 clipped
  int32_t iterations = 0;
  double chiSquare = 0;
  bool saturated = false, failed = false;
  std::string error; // first line of the fit's error text
};
// The Gaussian fit (analysis: rounds of 100 iterations, else one run of 1000), then the
// clipped fit for saturated or failed peaks. fwhm > 0 fixes the width.
PeakFit FitPlanePeak(const PlaneColorPeak &peak, double fwhm, bool analysis);
// Appends one report line; false (and the outside-area text) when the centre lies outside.
bool PeakReportLine(std::string &text, const PeakFit &fit, int32_t imageHeight,
                    const PlaneColorPeak &peak);

// The settings of the manual background removal (raw 8.8 units), kept while the program runs.
struct ManualBackgroundSettings {
  double limit = 0;
  double residual[3] = {0, 0, 0};
  int32_t radius = 0;
  int32_t sampleFirst = 0;
};

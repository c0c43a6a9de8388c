#pragma once
// The background surface of the polynomial correction, window-free: samples taken from a
// rendered 16-bit image, the two-dimensional, radial and tiled fits, the master that the image
// window installs as Dark or Flat, the stripe factors and the parameter text.
// Images are dRGB16 arrays {width, height}, x first; rows count from the bottom.

#include "base/array/arry.h"
#include "imagewin/regions/region_list.h"

#include <cstdint>
#include <string>
#include <vector>

class ProgressInfo;

inline constexpr const char *kPolynomFitFailed =
    "Der Polynomfit konnte nicht durchgeführt werden!\r\nMöglicherweise wurde die "
    "Helligkeitsgrenze zu niedrig\noder die Gewichtungsgrenze zu hoch gewählt.";
inline constexpr const char *kTileBelowOrder =
    "Die Kachelgröße muss die Polynomordnung übertreffen";

// The options of one polynomial command (flatten or background), kept while the program runs.
struct PolynomSettings {
  int32_t okId = 19088;
  int32_t firstCheck = 19068;
  uint32_t checkMask = 0xFFF;
  uint32_t bits = 0;
  uint32_t enabled = 0xFFF;
  int32_t order = 1;
  double limit = 256.0; // 8-bit units
  int32_t weightLimit = 0;
  int32_t tileSize = 0;
};
PolynomSettings &PolynomRecord(bool flatten);

// Which pixels a fit reads and what number it takes from them.
struct SampleSelection {
  uint8_t channel[3] = {1, 1, 1}; // the channels to correct (red, green, blue)
  int32_t joint = 0;              // 0 each channel apart, +1 their sum, -1 their minimum
  double limit = 65535;           // brightness limit in 16-bit units (g)
  int32_t weightLimit = 0;
  const std::vector<regions::Region> *regions = nullptr; // relative to the samples' origin
  bool insideRegions = true;
  int32_t originX = 0, originY = 0; // the samples' position in the region list's coordinates

  int SelectedCount() const { return channel[0] + channel[1] + channel[2]; }
  // The number to fit for a pixel, or NaN when it is rejected.
  double Value(const uint16_t *w, int c, int32_t x, int32_t y) const;
};

// Replaces samples (a double grid of the image's size, made when needed) by the numbers to fit
// for channel c, NaN where rejected. Answers the coefficient array to fill, -1 when the channel
// is not selected (joint modes: always 0).
int PrepareSamples(Arry &samples, const Arry &image, int c, const SampleSelection &sel);

// Axes of a fit: x from -1 to 1 over the width, y from -H/W to H/W over the height; a tile runs
// from -5 to 5 both ways.
struct SampleGrid {
  Arry x, y;
  static SampleGrid Image(int32_t width, int32_t height);
  static SampleGrid Tile(int32_t width, int32_t height);
};

struct TileSpec {
  int32_t order = 0;
  int32_t size = 0;
  int32_t margin = 0;  // size / 8
  int32_t overlap = 0; // 3 x (size / 8)
  double fallback = 0; // 1 when flattening
  static TileSpec Make(int32_t order, int32_t size, bool flatten) {
    return {order, size, size / 8, 3 * (size / 8), flatten ? 1.0 : 0.0};
  }
};

// The fitted coefficients: per channel (joint modes: index 0 only), empty when not fitted.
using SurfaceCoefficients = std::vector<double>[3];

// The triangular polynomial of the order per selected channel; null or the error text.
const char *FitSurfacePolynom(const SampleGrid &grid, const Arry &image, int32_t order,
                              SurfaceCoefficients &coeff, const SampleSelection &sel);

// The radial model: p0 = x0, p1 = y0, p2 = c0, pk multiplies r^(k-1) from k = 3.
void RadialPolynomModel(double x, double y, const double *p, double *z, double *dyda, int32_t n,
                        void *user);
double RadialPolynomValue(double x, double y, const double *p, int32_t n);
// target (a double grid of len(x) x len(y)) = the radial model.
void EvalRadialPolynom(const Arry &x, const Arry &y, Arry &target, const double *p, int32_t n);
// Fits the radial model (order + 2 parameters) to the samples (NaN skipped); null, "" when
// cancelled or the error text.
const char *FitRadialPolynom(const Arry &x, const Arry &y, const Arry &samples,
                             std::vector<double> &coeff, int32_t order, double limit,
                             ProgressInfo *progress);
// Makes the radial fit the surface fit of the stacking's working image (at start-up).
void InstallRadialSurfaceFit();
// FitRadialPolynom per selected channel of the rendered image.
const char *FitRadialChannels(const SampleGrid &grid, const Arry &image, int32_t order,
                              SurfaceCoefficients &coeff, const SampleSelection &sel,
                              ProgressInfo *progress);

// The tile layout of one axis of the given length.
struct TileAxis;
void FitTileAxis(TileAxis &axis, const TileSpec &spec, int32_t length);

// Tile-wise fits blended into result (a dRGB16 image of the image's size): every selected
// channel's word (all selected channels in joint mode) gets the surface. null, "" when
// cancelled, or the error text. minMax: the smallest and largest written value.
const char *FitTiledPolynom(const TileSpec &spec, const Arry &image, Arry &result,
                            const SampleSelection &sel, ProgressInfo *progress,
                            double minMax[2] = nullptr);

// What the master is built from.
struct PolynomMasterInput {
  bool flatten = false;
  int32_t order = -1;
  bool radial = false;
  bool stripesOnly = false;    // 0x080: the polynomial only serves the stripe measurement
  uint32_t stripes = 0;        // 1 horizontal (per row), 2 vertical (per column)
  const Arry *tiled = nullptr; // the tiled fit's result, or null
  double tiledMinMax[2] = {0, 0};
  const SurfaceCoefficients *coeff = nullptr;
  const SampleGrid *grid = nullptr;
  uint16_t *baseOut = nullptr; // receives the base word (the fill outside a fitted area)
};

// Builds the Dark (background) or Flat (flatten) master over the image's size. Answers null or
// the error text; offset receives the stripe offset m (0 when none).
const char *BuildPolynomMaster(const PolynomMasterInput &in, const Arry &image,
                               const SampleSelection &sel, Arry &master, int32_t &offset);

// The parameter text of the master's description and the history.
struct PolynomTextInput {
  int32_t order = -1;
  bool radial = false;
  bool tiled = false;
  int32_t tileSize[2] = {0, 0}, tileMargin[2] = {0, 0}, tileOverlap[2] = {0, 0};
  double limit = 256;
  int32_t weightLimit = 0;
  int regionUse = 0; // 1 inside only, 2 outside only
  int32_t joint = 0;
  const SurfaceCoefficients *coeff = nullptr;
  double centreX[3] = {0, 0, 0}, centreY[3] = {0, 0, 0}; // radial centres in pixels
  uint32_t stripes = 0;
  int32_t offset = 0;
  int subField = 0; // 1 extended to the whole image, 2 only the sub-field
};
std::string PolynomParamText(const PolynomTextInput &in);

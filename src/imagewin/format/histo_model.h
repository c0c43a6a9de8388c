#pragma once
// What the format and preview dialog computes without windows: the histograms of the display
// bitmap, the stretch range from a rubber band, the editing of the free curve's support points,
// the stored temperature words, the gradation combo's order and the enabling rules.

#include <cstdint>
#include <vector>

class DecodeSettings;
struct Dib;

// Counts per 8-bit value of the display bitmap: red, green, blue and their mean.
struct DisplayHistograms {
  double red[256] = {};
  double green[256] = {};
  double blue[256] = {};
  double mean[256] = {};
};

// Bits of the channels a histogram counts.
enum : unsigned { kCountRed = 1, kCountGreen = 2, kCountBlue = 4 };

// The channels the histogram counts: all three with a saturation factor of 1 or more, else the
// shown ones of the option word.
unsigned CountedChannels(const DecodeSettings &settings);
// Every pixel adds 1 to red[R], green[G], blue[B] and mean[(n/2 + sum) / n] of its n counted
// channels (1-, 4- and 8-bit bitmaps through their palette). With no counted channel nothing is
// counted. The arrays are cleared first.
void CountDisplayHistograms(const Dib &dib, unsigned channels, DisplayHistograms &h);

// The stretch range from a rubber band over the 8-bit X values x0..x1; relative to the current
// range unless absolute (Ctrl held).
void StretchFromBand(DecodeSettings &settings, double x0, double x1, bool absolute);
// Lower and upper limit in 16-bit units, swapped when reversed, truncated and kept in 0..65535.
void SetStretchLimits(DecodeSettings &settings, double lower, double upper);

// The support points of a free gradation curve: X ascending, both in 0..1.
struct GradationPoints {
  std::vector<double> x, y;

  static GradationPoints Of(const DecodeSettings &settings);
  // Writes the points into the settings' curve (no points: the curve arrays are emptied).
  void StoreInto(DecodeSettings &settings) const;
  int Count() const { return static_cast<int>(x.size()); }
  // Adds (x, y) in X order; the new point's index.
  int Insert(double px, double py);
  // False without points or for an index beyond the last.
  bool Delete(int index);
};

// One move of a dragged point to (px, py) in 0..1 of the gradation axes; the point's index
// afterwards. Shift pulls the neighbours within 0.11 along by exp(-230 d^2) and keeps the curve
// monotone; a point dragged past a neighbour takes the neighbour's place (Ctrl deletes it). An
// index outside the points inserts a new one. NaN coordinates change nothing (-1).
int MovePoint(GradationPoints &points, int index, double px, double py, bool shift, bool ctrl);
// The points laid on the identity, evenly 0..1 (a single point at 0.5).
void NeutralPoints(GradationPoints &points);
// n new points, X evenly 0.001..1 (a single point at 0.5); Y from the current gradation when
// fromCurrent (old free points interpolated, a formula tabulated), else Y = X.
GradationPoints NewCurvePoints(const DecodeSettings &settings, int n, bool fromCurrent);

// Temperatures in the signed 16-bit word: 64 x (t + 274), negated when switched off.
inline constexpr double kLowestTemperature = -273.0;
// The highest temperature the word holds (64 x (t + 274) <= 32767).
inline constexpr double kHighestTemperature = 237.98;
int16_t StoredTemperature(double t, bool on);
// The temperature a stored word shows, whatever its sign.
double ShownTemperature(int16_t v);

// The gradation combo lists the kinds in the order 1, 0, 2, 5, 3, 4.
int GradationKindToIndex(int kind);
int GradationIndexToKind(int index);

// What the enabling of the dialog depends on.
struct FormatState {
  bool rawOwn = false;       // the window shows its own image and it came from a raw file
  uint32_t fileFlags = 0;    // the own image's file-format word
  int fileKind = 0;          // its file kind (low five bits)
  bool hasDark = false;      // a dark in the window or dark subtraction marked
  bool hasFlat = false;      // a flat in the window or flat correction marked
  bool hasBias = false;      // a bias master in memory or stored aside
  bool rawDark = false;      // the dark was taken from raw data
  bool hasBadPixels = false; // the bad-pixel list holds an entry
  bool hasImage = true;
  bool rawImage = false; // the image holds raw data
};

// Enabled (or shown) state of the dialog's dependent controls.
struct FormatEnabling {
  bool debayerShown = true, maskShown = false, debayerEnabled = false, bayerRadios = false;
  bool negativeSums = false, darkControls = false, flatCutoff = false;
  bool rawOffsetGain = false, rawBias = false, rawFlatOffset = false, darkIsRaw = false;
  bool autoSaturation = false, blackLevel = false, whiteBalance = false;
  bool bias = false, joint = false, keepHue = false, badPixels = false;
  bool formatFirstThreeOnly = false;
};
FormatEnabling ComputeEnabling(const DecodeSettings &settings, const FormatState &state);

#pragma once
// Pixel operations behind the image window's transformation, Bayer encoding, bad-pixel map,
// border fade and weight commands: the decisions and kernels without any window, so that they
// are tested on plain arrays. Images are dRGB16 arrays {width, height}, row 0 at the bottom.

#include "image/pixels/bayer_code.h"

#include <cstdint>
#include <string>
#include <vector>

class Arry;

// ---- transformation ------------------------------------------------------------------------

// What the dialog's scale and rotation ask for: quarter turns, an integer reduction and the path.
struct TransformPlan {
  int turns = 0;         // floor(rotation / 90 + 0.5)
  bool oddAngle = false; // not a whole number of quarter turns
  int n = 1;             // integer reduction factor, 0 when the scale is no 1/n
  double valueScale = 1; // the sum flag's n^2 (or 1/scale^2)
  bool resample = false; // the working image's resampling instead of binning
};
TransformPlan PlanTransform(double scale, double rotation, bool sum, bool colourShift);

// The canvas of W x H turned by angle (radians), before scaling: W x H when the turn leaves the
// frame unturned, else the bounding box less 0.01 rounded up.
void RotatedCanvas(int64_t w, int64_t h, double angle, int64_t &outW, int64_t &outH);

// The phase of a kept mosaic after `turns` quarter turns (rotation in degrees) and the flips
// (bit 0 horizontal, bit 1 vertical) of a result of width x height.
BayerPhase BayerPhaseAfterTransform(BayerPhase phase, double rotation, int flips, int64_t width,
                                    int64_t height);

// A decoded image back to a mosaic in RGB form: every site keeps one value (green sites take the
// old red as green, blue sites the old red as blue), the other channels become 0.
void MosaicToRgbForm(Arry &image, int32_t code);

// The history line of a transformation (without the decoding part).
struct TransformText {
  int n = 1;
  double scale = 1;
  bool sum = false;
  double rotation = 0;
  bool colourShift = false;
  double direction = 90, red = 0, blue = 0;
  int flips = 0;
};
// Appends the size, rotation, colour-shift and flip parts; true when any was written.
bool AppendTransformText(std::string &text, const TransformText &t);

// ---- Bayer encoding and the bad-pixel map --------------------------------------------------

// Pattern names in index order: "GB/RG", "BG/GR", "RG/GB", "GR/BG".
const char *BayerIndexName(int index);
// Encodes a dRGB16 image in place for the pattern index as seen at the top of the picture;
// answers the stored code (of array row 0).
int32_t BayerEncode(Arry &image, int index);

struct BadPixelMapArea {
  int32_t x0 = 0, y0 = 0; // origin of the area (columns from the left, rows from the bottom)
  int32_t width = 0, height = 0;
  int32_t rows = 0; // the image's row count
  int32_t factor = 1;
  bool mean = false;
};
// The bad pixels of a list array drawn into a new dRGB16 map of ceil(width / factor) x
// ceil(height / factor). False when the list holds no entries. ArryError 7 for a list that is
// not one-dimensional.
bool MakeBadPixelMap(const Arry &list, const BadPixelMapArea &area, Arry &map);

// ---- border fade ---------------------------------------------------------------------------

struct FadeParams {
  // Fade zone widths and the offsets before them: left, right, bottom, top.
  int32_t distance[4] = {0, 0, 0, 0};
  int32_t offset[4] = {0, 0, 0, 0};
  int32_t fringeDepth = 0; // l, in pixels
  bool fringe = false;     // the fringe percent is positive
  bool random = false;
  int32_t limit = -1; // R + G + B above it stays; -1 none
  bool weights = false;
};
// Distances and offsets: all b without outside; with outside from the sub-field {x, y, w, h} in
// an image of W x H.
void FadeZones(FadeParams &p, int32_t b, bool outside, const int32_t sub[4], int32_t imageW,
               int32_t imageH);
// Fades the area of the image (columns x0 .. x0+w-1, rows y0 .. y0+h-1).
void FadeBorders(Arry &image, const int32_t area[4], const FadeParams &p);

// ---- pixel weights -------------------------------------------------------------------------

enum : int {
  WeightSet = 0,
  WeightScale = 1,
  WeightLimit = 2,
  WeightRemove = 3,
  WeightDeleteBelow = 4,
  WeightBrightness = 5,
  WeightGauss = 6,
};
struct WeightRect {
  int32_t x = 0, y = 0, w = 0, h = 0;
};
struct WeightOp {
  int op = WeightSet;
  int32_t value = 0; // constant, limit or delete-below value
  double factor = 1; // scale, brightness k or Gauss factor
};
// Applies op inside each rectangle, or (outside) to every pixel outside all of them; the Gauss
// shape is centred on gauss (the whole image when its width is 0).
void ApplyWeightOp(Arry &image, const WeightOp &op, const std::vector<WeightRect> &rects,
                   bool outside, const WeightRect &gauss);
// The history text of an operation.
std::string WeightOpText(const WeightOp &op);

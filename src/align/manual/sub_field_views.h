#pragma once
// The sub-field views of the interactive alignment and their positioning: a view compares a
// rectangle of the master with the same place in the current image; it is placed with the
// image's edges in mind, refined by centroid iterations, a whole-pixel hill climb and a
// sub-pixel surface fit, and two views are coupled (same shift, or rotation and scale derived
// from both). Positions convert to and from an entry's ImageAlignment.
//
// Positions are in 1/256 pixel: origin = the sub-field's first master pixel, position = the
// window's first pixel in the current image; the shown shift is origin + centre offset -
// position.

#include "align/manual/view_measures.h"
#include "image/geometry/image_alignment.h"
#include "image/geometry/sub_field.h"

#include <cstdint>
#include <memory>
#include <vector>

// Out flags: the window would keep less than one step of overlap with the image.
enum : uint8_t { OutLowX = 1, OutHighX = 2, OutLowY = 4, OutHighY = 8, OutEmpty = 16 };

struct StarView {
  double refCentroidX = 0, refCentroidY = 0;
  double refSharpness = 0.01;
  double match = 100;
  Dib refDib;
  uint8_t outFlags = 0;
  int32_t width = 0, height = 0;
  int32_t originX = 0, originY = 0;
  int32_t centreX = 0, centreY = 0;
  int32_t posX = 0, posY = 0;
  int32_t homeX = 0, homeY = 0;
  int32_t savedX = 0, savedY = 0;
  bool repaint = false;

  // From a sub-field of a master of that size (step taken from the sub-field, at least 1); a
  // sub-field beyond or below the master leaves an empty view, which counts as outside.
  void Build(const SubField &field, int32_t masterWidth, int32_t masterHeight);
  bool Empty() const { return width <= 0 || height <= 0; }
};

struct SubFieldView : StarView {
  Dib curDib, diffDib;
  int32_t zoom = 1;
  bool showWhole = false;
};

// What the views compare and how they search; the dialog owns it.
class SubFieldViews {
public:
  explicit SubFieldViews(ManualAlignSettings &settings) : settings_(settings) {}

  ManualAlignSettings &Settings() { return settings_; }
  int Count() const { return n_; }
  SubFieldView &View(int i) { return views_[i]; }
  std::vector<StarView> &Stars() { return stars_; }

  // The master (16-bit RGB) and its gain; rebuilds the n views from the sub-fields (n = 1 or 2)
  // and renders the reference crops. bayerPhase >= 0: undecoded mosaic data (step 2 pixels).
  void SetMaster(const Arry &master, const Arry *dark, float masterGain, int bayerPhase);
  void BuildViews(const SubField *fields, int n);
  // The master's gain for the next rendering of the references.
  void SetMasterGain(float gain) { masterGain_ = gain; }
  // Renders the reference crops again (after a change of levels or method).
  void RenderReferences();
  // Builds one star view per star box {x0, width, y0, height} (pixels).
  void BuildStars(const std::vector<SubField> &boxes);

  // The current image rendered to 24 bits; sets the centre offset from its size.
  void SetCurrent(std::unique_ptr<Dib> rendering);
  const Dib *Current() const { return current_.get(); }
  void DropCurrent() { current_.reset(); }
  int32_t CentreOffsetX() const { return cx_; }
  int32_t CentreOffsetY() const { return cy_; }

  int32_t PixelStep() const { return s_; }
  int32_t ResolutionStep() const { return r_; }
  // Resolution choice k (0..3); with step 512 k counts as 0.
  void SetResolution(int k);
  bool SubPixelSearchApplies() const;

  // Measures.
  double TotalMatch() const;
  double Measure(const StarView &v) const;
  void EvaluateView(StarView &v);
  void EvaluateAll();
  LevelMapping Mapping() const { return LevelMapping::From(settings_); }

  // Positioning (false without a current image).
  void SetPosition(StarView &v, int32_t tx, int32_t ty, int count);
  void PixelSearch(StarView &v);
  void SubPixelSearch(StarView &v);
  // i < 0: all views evaluated again; else view i placed at (tx, ty).
  bool Place(int i, int32_t tx, int32_t ty, int count, bool together);
  // f < 0 all views; else bit 0 the view, bit 3 (Ctrl) alone.
  bool Move(int f, int32_t ox, int32_t oy, int count);
  // View 0 by whole pixels.
  bool MoveWholePixels(int32_t a, int32_t b);
  // Current and saved positions exchanged.
  void ExchangePositions();
  void ToHome();
  void HomeToCurrent();

  // Alignment conversions.
  void RotationScale(ImageAlignment &a) const;
  void PositionsToAlignment(ImageAlignment &a) const;
  void Predict(StarView &v, const ImageAlignment &a) const;
  void PredictAll(const ImageAlignment &a);
  // The shift of a view as shown: origin + centre offset - position.
  int32_t ShiftX(const StarView &v) const { return v.originX + cx_ - v.posX; }
  int32_t ShiftY(const StarView &v) const { return v.originY + cy_ - v.posY; }

  // The polynomial fit of accepting through the views and the star views; true when it ran.
  // sum and count as the match of the counted points.
  bool FitPolynomial(ImageAlignment &entryAlignment, double &sum, int &count);

  // Counters of the measures taken (for tests of the cache).
  int64_t measures = 0;

private:
  void Render(StarView &v);
  double CachedMeasure(StarView &v, struct MeasureCache *cache);
  void HillClimb(StarView &v, int32_t unit, struct MeasureCache *cache);

  ManualAlignSettings &settings_;
  SubFieldView views_[2];
  int n_ = 1;
  std::vector<StarView> stars_;
  Arry *masterRef_ = nullptr;
  std::unique_ptr<Arry> master_;
  std::unique_ptr<Arry> dark_;
  float masterGain_ = 1.0f;
  int bayerPhase_ = -1;
  int32_t masterW_ = 0, masterH_ = 0;
  std::unique_ptr<Dib> current_;
  int32_t cx_ = 0, cy_ = 0;
  int32_t s_ = 256, r_ = 256;
};

/*
 * Aligns one or two sub-fields of a master image with the current image by searching for the
 * position where the renderings differ least. SetMaster fixes the master and the step unit,
 * BuildViews then crops and renders the reference windows, and SetCurrent supplies the other
 * image. After that Move and Place shift a view, search from there and carry the second view along
 * as the flags demand. Positions are integers in 1/256 pixel, and a smaller match is better.
 * PositionsToAlignment turns the result into shift, angle and scale, Predict goes the opposite
 * way, and FitPolynomial brings in extra star windows.
 */
#include "align/manual/sub_field_views.h"

#include "align/match/trans_solve.h"
#include "base/array/arry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Rounds to a multiple of 256, with an exact half going down: 128 becomes 0, 129 becomes 256 and
// -128 becomes -256.
inline int32_t WholePixel(int32_t v) { return static_cast<int32_t>((v + 127) & ~255); }

// Converting a double outside the int32_t range is undefined in C++, hence the clamp; NaN and
// infinities become 0.
int32_t TruncToInt(double v) {
  if (!std::isfinite(v))
    return 0;
  return static_cast<int32_t>(std::clamp(v, -2147483647.0, 2147483647.0));
}

} // namespace

// The measures of the sub-pixel hill climb, kept by whole-pixel position on a 20 x 20 grid that
// follows the climb.
struct MeasureCache {
  static constexpr int kSize = 20;
  int32_t x0 = 0, y0 = 0; // pixel of cell (0, 0)
  // A negative cell means "not measured yet".
  double cell[kSize][kSize];

  // Puts (x, y) in cell (10, 10) and forgets every value.
  void Centre(int32_t x, int32_t y) {
    x0 = x - kSize / 2;
    y0 = y - kSize / 2;
    for (auto &col : cell)
      std::fill(std::begin(col), std::end(col), -1.0);
  }
  // Shifts the grid just far enough to hold (x, y); known values keep their pixels.
  void Include(int32_t x, int32_t y) {
    // With x0 = 90 the grid holds pixels 90 to 109; asking for 112 gives sx = 3, and the grid then
    // starts at 93.
    int32_t sx = 0, sy = 0;
    if (x < x0)
      sx = x - x0;
    else if (x >= x0 + kSize)
      sx = x - (x0 + kSize - 1);
    if (y < y0)
      sy = y - y0;
    else if (y >= y0 + kSize)
      sy = y - (y0 + kSize - 1);
    if (sx == 0 && sy == 0)
      return;
    // After a shift of 20 or more no old cell would remain, so the grid starts afresh around the
    // point.
    if (std::abs(sx) >= kSize || std::abs(sy) >= kSize) {
      Centre(x, y);
      return;
    }
    // The shift goes through a second array because moving in place could overwrite cells that are
    // still to be read.
    double moved[kSize][kSize];
    for (int i = 0; i < kSize; ++i)
      for (int j = 0; j < kSize; ++j) {
        const int oi = i + sx, oj = j + sy;
        moved[i][j] = (oi >= 0 && oi < kSize && oj >= 0 && oj < kSize) ? cell[oi][oj] : -1.0;
      }
    std::copy(&moved[0][0], &moved[0][0] + kSize * kSize, &cell[0][0]);
    x0 += sx;
    y0 += sy;
  }
  // The reference holds only until the next call, which may shift the grid.
  double &At(int32_t x, int32_t y) {
    Include(x, y);
    return cell[x - x0][y - y0];
  }
};

void StarView::Build(const SubField &field, int32_t masterWidth, int32_t masterHeight) {
  const int32_t size[2] = {masterWidth, masterHeight};
  int32_t extent[2] = {0, 0};
  for (int a = 0; a < 2; ++a) {
    const SubFieldAxis &ax = field.axis[a];
    const int32_t step = std::max(1, ax.step);
    // Counts the sampled pixels left up to the master's edge: size 1000, start 900 and step 2
    // leave 50, so a count of 100 is cut to 50. The 64-bit arithmetic keeps the subtraction from
    // overflowing.
    const int64_t room = (int64_t{size[a]} - ax.start) / step;
    // A sub-field beyond (or, in y, below) the master leaves nothing to compare.
    extent[a] = ax.start < 0 ? 0
                             : static_cast<int32_t>(std::clamp<int64_t>(
                                   std::min<int64_t>(ax.count, room), 0, INT32_MAX));
  }
  width = extent[0];
  height = extent[1];
  originX = homeX = posX = savedX = static_cast<int32_t>(int64_t{field.axis[0].start} * 256);
  originY = homeY = posY = savedY = static_cast<int32_t>(int64_t{field.axis[1].start} * 256);
  centreX = field.CentreShift(0, masterWidth);
  centreY = field.CentreShift(1, masterHeight);
  outFlags = Empty() ? OutEmpty : 0;
  // 100 is also what Measure returns when there is nothing to compare.
  match = 100;
}

void SubFieldViews::SetMaster(const Arry &master, const Arry *dark, float masterGain,
                              int bayerPhase) {
  master_ = std::make_unique<Arry>();
  master_->Assign(master, Arry::CopyShare);
  dark_.reset();
  if (dark && dark->Data()) {
    dark_ = std::make_unique<Arry>();
    dark_->Assign(*dark, Arry::CopyShare);
  }
  masterGain_ = masterGain;
  bayerPhase_ = bayerPhase;
  // A master that is not two-dimensional counts as 0 x 0, which makes each view built from it
  // empty.
  masterW_ = master.Rank() == 2 ? static_cast<int32_t>(master.DimSize(0)) : 0;
  masterH_ = master.Rank() == 2 ? static_cast<int32_t>(master.DimSize(1)) : 0;
  // For a Bayer master the unit is two pixels instead of one, so that a step lands on the same
  // colour of the filter pattern.
  s_ = bayerPhase >= 0 ? 512 : 256;
  // r_ is derived from s_ and has to be renewed after it. Nothing is rendered here; the views keep
  // their old references until BuildViews or RenderReferences runs.
  SetResolution(settings_.resolution);
}

void SubFieldViews::BuildViews(const SubField *fields, int n) {
  // An n of 0 still reads fields[0], so the caller must pass at least one field. Rendering the
  // references also drops the star views, so BuildStars has to come after this call.
  n_ = std::clamp(n, 1, 2);
  for (int i = 0; i < n_; ++i) {
    const int32_t zoom = views_[i].zoom;
    views_[i].Build(fields[i], masterW_, masterH_);
    views_[i].zoom = zoom;
    views_[i].showWhole = false;
  }
  RenderReferences();
}

void SubFieldViews::BuildStars(const std::vector<SubField> &boxes) {
  stars_.clear();
  for (const SubField &box : boxes) {
    StarView v;
    v.Build(box, masterW_, masterH_);
    Render(v);
    stars_.push_back(std::move(v));
  }
}

// Renders the reference window and derives its centroid and sharpness. All three depend on the
// levels or the method in the settings, so a change there calls for RenderReferences.
void SubFieldViews::Render(StarView &v) {
  const LevelMapping map = Mapping();
  v.refCentroidX = v.refCentroidY = 0;
  v.refSharpness = 0.01;
  if (!master_ || v.Empty()) {
    std::unique_ptr<Dib> black = CreateDib24(1, 1);
    if (black)
      v.refDib = std::move(*black);
    return;
  }
  // The scale is a fixed-point number with 8 fraction bits: gain 1.5 and divisor 200 give 76800.
  // The cap of 4.0e9 stays below 2^32, so the conversion to uint32_t is defined.
  const float f = masterGain_ * static_cast<float>(map.divisor) * 256.0f;
  const uint32_t scale = std::isfinite(f) && f > 0 ? static_cast<uint32_t>(std::min(f, 4.0e9f)) : 0;
  RenderCrop(*master_, v.originX >> 8, v.originY >> 8, v.width, v.height, scale, dark_.get(), map,
             bayerPhase_, v.refDib);
  Centroid(v.refDib, 0, 0, v.width, v.height, settings_.method, v.refCentroidX, v.refCentroidY);
  v.refSharpness = std::max(0.01, Sharpness(v.refDib, 0, 0, v.width, v.height));
}

void SubFieldViews::RenderReferences() {
  for (int i = 0; i < n_; ++i)
    Render(views_[i]);
  // Star views are built again when next needed.
  stars_.clear();
}

void SubFieldViews::SetCurrent(std::unique_ptr<Dib> rendering) {
  current_ = std::move(rendering);
  if (current_) {
    // Lays the centres of the two images over each other: widths 1200 and 1000 give (600 - 500) *
    // 256 = 25600, or 100 pixels. Each half is cut to a whole number first, so the offset is
    // always whole pixels.
    cx_ = (current_->width / 2 - masterW_ / 2) * 256;
    cy_ = (current_->height / 2 - masterH_ / 2) * 256;
  }
}

void SubFieldViews::SetResolution(int k) {
  k = std::clamp(k, 0, 3);
  // With the two-pixel unit the requested resolution is not stored and r_ equals s_, which also
  // rules out the sub-pixel search. Otherwise k = 2 gives r_ = 64, a quarter pixel.
  if (s_ > 256) {
    r_ = s_;
    return;
  }
  settings_.resolution = static_cast<int16_t>(k);
  r_ = s_ >> k;
}

bool SubFieldViews::SubPixelSearchApplies() const {
  return r_ != s_ && settings_.interpRadius != 0;
}

double SubFieldViews::TotalMatch() const {
  double t = 0;
  for (int i = 0; i < n_; ++i)
    t += views_[i].match;
  return t;
}

// Scores a position without touching the view's match or its pictures, as the searches need it;
// EvaluateView does the full job for display.
double SubFieldViews::Measure(const StarView &v) const {
  if (!current_ || v.Empty())
    return 100;
  const_cast<SubFieldViews *>(this)->measures++;
  return Compare(v.refDib, *current_, CropPlace{v.posX, v.posY, v.width, v.height}, Mapping(),
                 settings_.method);
}

void SubFieldViews::EvaluateView(StarView &v) {
  // Star views are not elements of views_, so their pictures go to scratch bitmaps and are
  // dropped.
  Dib scratchCur, scratchDiff;
  Dib *cur = &scratchCur, *diff = &scratchDiff;
  for (int i = 0; i < 2; ++i)
    if (&v == &views_[i]) {
      cur = &views_[i].curDib;
      diff = &views_[i].diffDib;
    }
  v.repaint = true;
  if (!current_ || v.Empty()) {
    v.match = 100;
    return;
  }
  v.match = Evaluate(v.refDib, *current_, CropPlace{v.posX, v.posY, v.width, v.height}, Mapping(),
                     settings_.method, v.refSharpness, *cur, *diff);
}

void SubFieldViews::EvaluateAll() {
  for (int i = 0; i < n_; ++i)
    EvaluateView(views_[i]);
}

void SubFieldViews::SetPosition(StarView &v, int32_t tx, int32_t ty, int count) {
  const int64_t W = current_ ? current_->width : 0, H = current_ ? current_->height : 0;
  v.outFlags = 0;
  // At least one step unit of the window must overlap the image. For a window 100 pixels wide and
  // an image of 1000, positions below -99 or above 999 pixels are flagged.
  if (tx < s_ - int64_t{v.width} * 256)
    v.outFlags |= OutLowX;
  if (tx > W * 256 - s_)
    v.outFlags |= OutHighX;
  if (ty < s_ - int64_t{v.height} * 256)
    v.outFlags |= OutLowY;
  if (ty > H * 256 - s_)
    v.outFlags |= OutHighY;
  if (v.Empty())
    v.outFlags |= OutEmpty;
  const int k = s_ > 256 ? 0 : settings_.resolution;
  auto axis = [&](int32_t t, int32_t c, int32_t origin) {
    int32_t g = t - c;
    // Centroid steps start from whole pixels; a plain move, or one outside the image, keeps the
    // fraction the resolution allows.
    g = (v.outFlags != 0 || count <= 0) ? RoundToSubPixel(g, k) : WholePixel(g);
    // Brings the shift to an even pixel distance from the origin by moving it toward zero: with
    // origin 0, 768 becomes 512 and -768 becomes -512.
    if (s_ == 512) {
      const int32_t h = (g - origin) & 511;
      if (h != 0)
        g = g <= 0 ? g + h : g - h;
    }
    return c + g;
  };
  v.posX = axis(tx, cx_, v.originX);
  v.posY = axis(ty, cy_, v.originY);
  if (v.outFlags != 0 || !current_)
    return;
  const int method = settings_.method;
  for (int i = 0; i < count; ++i) {
    int32_t dx = 0, dy = 0;
    CentroidStep(*current_, CropPlace{v.posX, v.posY, v.width, v.height}, v.refCentroidX,
                 v.refCentroidY, method, s_, dx, dy);
    if (dx == 0 && dy == 0)
      break;
    // Never more than a quarter of the window per step.
    dx = std::clamp(dx, -(v.width >> 2), v.width >> 2);
    dy = std::clamp(dy, -(v.height >> 2), v.height >> 2);
    v.posX -= dx * 256;
    v.posY -= dy * 256;
  }
}

// The key is the whole pixel, so a cache may only be passed when the climb steps in whole pixels;
// PixelSearch can step in fractions and passes none. The slot stays valid across Measure, which
// does not touch the cache.
double SubFieldViews::CachedMeasure(StarView &v, MeasureCache *cache) {
  if (!cache)
    return Measure(v);
  double &slot = cache->At(v.posX >> 8, v.posY >> 8);
  if (slot < 0)
    slot = Measure(v);
  return slot;
}

// Descends along one axis at a time, with steps shrinking from radius * unit to unit and three
// passes for each length. Because three is odd, x and y take turns at opening a length.
void SubFieldViews::HillClimb(StarView &v, int32_t unit, MeasureCache *cache) {
  double best = CachedMeasure(v, cache);
  const int radius = std::clamp<int>(settings_.searchRadius, 1, 30);
  int axis = 1;
  for (int t = radius; t >= 1; --t)
    for (int pass = 0; pass < 3; ++pass) {
      axis ^= 1;
      int32_t &p = axis ? v.posY : v.posX;
      const int32_t d = t * unit;
      int32_t dir;
      p += d;
      const double m = CachedMeasure(v, cache);
      // The side ahead is no worse, so the side behind is tried too and the better one wins. Start
      // 10, ahead 8, behind 7: the climb goes backward, and if the next values are 6 and 9 it
      // stops at the 6.
      if (m <= best) {
        p -= 2 * d;
        const double m2 = CachedMeasure(v, cache);
        if (m2 <= m) {
          dir = -d;
          best = m2;
        } else {
          p += 2 * d;
          dir = d;
          best = m;
        }
      } else {
        // Ahead is worse, so the view returns to its start and the loop below tries the other
        // direction against the unchanged best.
        p -= d;
        dir = -d;
      }
      for (;;) {
        p += dir;
        const double next = CachedMeasure(v, cache);
        // Only a strictly smaller value continues, so a flat stretch ends the walk instead of
        // prolonging it.
        if (next < best) {
          best = next;
          continue;
        }
        p -= dir;
        break;
      }
    }
}

void SubFieldViews::PixelSearch(StarView &v) { HillClimb(v, r_, nullptr); }

void SubFieldViews::SubPixelSearch(StarView &v) {
  // Whole pixels are required here by the cache key and as the centre of the fit grid.
  v.posX = WholePixel(v.posX);
  v.posY = WholePixel(v.posY);
  MeasureCache cache;
  cache.Centre(v.posX >> 8, v.posY >> 8);
  HillClimb(v, s_, &cache);
  const int q = std::min<int>(settings_.interpRadius, 10);
  if (q <= 0)
    return;
  // Normal equations of z = c0 + c1 x + c2 x² + c3 y + c4 xy + c5 y² over the grid.
  double ata[6][6] = {}, atz[6] = {};
  const int32_t px = v.posX, py = v.posY;
  // A radius of 2 samples 5 x 5 points around the climbed position; even radius 1 gives 9 points
  // for the six coefficients. Values the climb already measured come from the cache.
  for (int i = -q; i <= q; ++i)
    for (int j = -q; j <= q; ++j) {
      v.posX = px + i * s_;
      v.posY = py + j * s_;
      const double z = CachedMeasure(v, &cache);
      const double x = i, y = j;
      const double b[6] = {1, x, x * x, y, x * y, y * y};
      for (int r = 0; r < 6; ++r) {
        atz[r] += b[r] * z;
        for (int c = 0; c < 6; ++c)
          ata[r][c] += b[r] * b[c];
      }
    }
  // The sampling moved the view, so its position is restored before the first exit below; a failed
  // solution then leaves the whole-pixel result.
  v.posX = px;
  v.posY = py;
  double *rows[6];
  for (int r = 0; r < 6; ++r)
    rows[r] = ata[r];
  double c[6] = {};
  if (gauss_matrix(c, 6, rows, atz) != 0)
    return;
  const double det = 4 * c[2] * c[5] - c[4] * c[4];
  // A flat or saddle-shaped surface has no minimum: the whole-pixel position stays.
  if (det == 0 || !std::isfinite(det))
    return;
  const int k = settings_.resolution;
  const int32_t half = s_ >> 1;
  // Both formulas solve for a zero gradient of the fitted surface. For z = (x - 0.3)² + y², det is
  // 4 and x is 1.2 / 4 = 0.3, or 76 of 256 before rounding to the resolution. The clamp keeps the
  // correction within half a pixel.
  const int32_t ux = std::clamp(
      RoundToSubPixel(TruncToInt((c[3] * c[4] - 2 * c[5] * c[1]) / det * 256), k), -half, half);
  const int32_t uy = std::clamp(
      RoundToSubPixel(TruncToInt((c[1] * c[4] - 2 * c[2] * c[3]) / det * 256), k), -half, half);
  v.posX += ux;
  v.posY += uy;
}

// A count of 0 only positions the view, a positive one runs that many centroid steps before the
// hill climb, and a negative one climbs directly. A negative i re-evaluates all views and ignores
// the other arguments.
bool SubFieldViews::Place(int i, int32_t tx, int32_t ty, int count, bool together) {
  if (!current_)
    return false;
  if (i < 0) {
    EvaluateAll();
    return true;
  }
  SubFieldView &v = views_[i];
  // Only a search records the old position, so plain moves leave intact what ExchangePositions
  // will bring back.
  if (count != 0) {
    v.savedX = v.posX;
    v.savedY = v.posY;
  }
  SetPosition(v, tx, ty, count);
  if (v.outFlags == 0 && count != 0) {
    if (SubPixelSearchApplies())
      SubPixelSearch(v);
    else
      PixelSearch(v);
  }
  EvaluateView(v);
  if (n_ == 2) {
    SubFieldView &o = views_[1 - i];
    const uint16_t flags = settings_.flags;
    if (!(flags & ManualAlignSettings::FlagRotation)) {
      SetPosition(o, int32_t(int64_t{o.originX} + v.posX - v.originX),
                  int32_t(int64_t{o.originY} + v.posY - v.originY), 0);
      // SetPosition was needed for the out-of-image flags but may round; without rotation the
      // second view must keep exactly the shift of the first.
      o.posX = o.originX + v.posX - v.originX;
      o.posY = o.originY + v.posY - v.originY;
      EvaluateView(o);
    } else if (!together && (flags & ManualAlignSettings::FlagSnapScale)) {
      ImageAlignment a;
      RotationScale(a);
      const double e = a.scale;
      const double k = std::floor(e + 0.5);
      if (k != e && k > 0 && std::fabs(1 - k / e) <= 0.03) {
        // Stretches the line from v to o while v stays put. At scale 0.98, k is 1 and g about
        // -0.0204, so a distance of 1000 pixels shrinks to about 979.6 and the scale becomes about
        // 1.0004.
        const double g = 1 - k / e;
        const double vx =
            (double(o.centreX) - o.originX + o.posX) - (double(v.centreX) - v.originX + v.posX);
        const double vy =
            (double(o.centreY) - o.originY + o.posY) - (double(v.centreY) - v.originY + v.posY);
        o.posX += TruncToInt(vx * g);
        o.posY += TruncToInt(vy * g);
        EvaluateView(o);
      }
    }
  }
  return true;
}

bool SubFieldViews::Move(int f, int32_t ox, int32_t oy, int count) {
  int i = 0;
  bool alone = false;
  if (f >= 0) {
    // Bit 0 of f picks the view and bit 3 makes view 0 move alone; view 1 always does. A negative
    // f moves view 0 with the other following.
    i = f & 1;
    alone = i == 1 || (f & 8);
  }
  if (i >= n_)
    return false;
  const uint16_t flags = settings_.flags;
  const bool rotation = flags & ManualAlignSettings::FlagRotation;
  // Tells Place that the second view will still follow, so that the scale is not snapped against
  // its old position.
  const bool together = n_ > 1 && rotation &&
                        (f < 0 || (flags & ManualAlignSettings::FlagTogether) ||
                         (count != 0 && (flags & ManualAlignSettings::FlagSeparate))) &&
                        !alone;
  const int32_t x0 = views_[i].posX, y0 = views_[i].posY;
  if (!Place(i, x0 - ox, y0 - oy, count, together))
    return false;
  if (n_ == 1)
    return true;
  const int o = 1 - i;
  if (!rotation) {
    if (count != 0 && (flags & ManualAlignSettings::FlagSeparate) && i == 0) {
      const double t0 = TotalMatch();
      // Without rotation Place drags the other view along, so restoring view 0 alone puts both
      // back.
      const int32_t keepX = views_[0].posX, keepY = views_[0].posY;
      Place(1, views_[1].posX, views_[1].posY, count, false);
      // The own search of the second view is kept only when it does not worsen the total.
      if (TotalMatch() > t0)
        Place(0, keepX, keepY, 0, false);
    }
    return true;
  }
  if (alone)
    return true;
  if (count != 0) {
    // The second view follows the distance really covered, search included, not the requested
    // shift.
    const int32_t dx = views_[i].posX - x0, dy = views_[i].posY - y0;
    if ((flags & ManualAlignSettings::FlagSeparate) || f < 0)
      Place(o, views_[o].posX + dx, views_[o].posY + dy, -1, false);
    else if (flags & ManualAlignSettings::FlagTogether)
      Place(o, views_[o].posX + dx, views_[o].posY + dy, 0, false);
  } else if ((flags & ManualAlignSettings::FlagTogether) || f < 0) {
    Place(o, views_[o].posX - ox, views_[o].posY - oy, 0, ox == 0 && oy == 0);
  }
  return true;
}

bool SubFieldViews::MoveWholePixels(int32_t a, int32_t b) {
  const SubFieldView &v = views_[0];
  // Adds the fraction of the present shift to the move so that it disappears: with gx = 300 and a
  // = 1 the view moves by 300, and the shift goes from 300 to 0.
  const int32_t gx = v.posX - v.originX - cx_, gy = v.posY - v.originY - cy_;
  return Move(0, a * 256 + gx - WholePixel(gx), b * 256 + gy - WholePixel(gy), 0);
}

void SubFieldViews::ExchangePositions() {
  const uint16_t flags = settings_.flags;
  for (int i = 0; i < n_; ++i) {
    SubFieldView &v = views_[i];
    // Place is called with count 0 and leaves the saved position alone, so calling this twice
    // returns to the first state.
    std::swap(v.posX, v.savedX);
    std::swap(v.posY, v.savedY);
    if (!Place(i, v.posX, v.posY, 0, true))
      break;
    if (!(flags & (ManualAlignSettings::FlagSeparate | ManualAlignSettings::FlagTogether)) &&
        (flags & ManualAlignSettings::FlagSnapScale))
      break;
    if (!(n_ == 2 && (flags & ManualAlignSettings::FlagRotation)))
      break;
  }
}

void SubFieldViews::ToHome() {
  for (int i = 0; i < n_; ++i) {
    views_[i].posX = views_[i].homeX;
    views_[i].posY = views_[i].homeY;
  }
  if (current_)
    EvaluateAll();
}

void SubFieldViews::HomeToCurrent() {
  for (int i = 0; i < n_; ++i) {
    views_[i].homeX = views_[i].posX;
    views_[i].homeY = views_[i].posY;
  }
}

// Compares the line between the two view centres in the master with the same line in the current
// image; both views must be built. The angle is wrapped into (-pi, pi]. Centres 1000 pixels apart
// in the master and 500 in the current image give scale 2, and coinciding ones give 1.
void SubFieldViews::RotationScale(ImageAlignment &a) const {
  const SubFieldView &v0 = views_[0], &v1 = views_[1];
  const double dcx = double(v0.centreX) - v1.centreX, dcy = double(v0.centreY) - v1.centreY;
  const double bx = dcx + (double(v1.originX) + v0.posX - v1.posX - v0.originX);
  const double by = dcy + (double(v1.originY) + v0.posY - v1.posY - v0.originY);
  double angle = std::atan2(by, bx) - std::atan2(dcy, dcx);
  if (angle > std::numbers::pi)
    angle -= 2 * std::numbers::pi;
  else if (angle <= -std::numbers::pi)
    angle += 2 * std::numbers::pi;
  const double cur = bx * bx + by * by;
  a.SetAngle(angle);
  a.SetScale(cur == 0 ? 1.0 : std::sqrt((dcx * dcx + dcy * dcy) / cur));
}

void SubFieldViews::PositionsToAlignment(ImageAlignment &a) const {
  const SubFieldView &v0 = views_[0];
  float ax = static_cast<float>(v0.posX - v0.originX);
  float ay = static_cast<float>(v0.posY - v0.originY);
  if (n_ == 2 && (settings_.flags & ManualAlignSettings::FlagRotation)) {
    RotationScale(a);
    const float c = static_cast<float>(SnapToUnit(std::cos(double(a.angle))));
    const float s = static_cast<float>(SnapToUnit(std::sin(double(a.angle))));
    const float X = static_cast<float>(v0.centreX), Y = static_cast<float>(v0.centreY);
    // The shift of view 0 includes what rotation and scale do to its own centre, and that part is
    // taken out. At angle 0, scale 2 and X = 25600 it is -12800, so ax grows by 12800.
    ax -= (X * c - Y * s) / a.scale - X;
    ay -= (Y * c + X * s) / a.scale - Y;
  } else {
    a.SetAngle(0);
    a.SetScale(1.0);
  }
  a.dy = ay - static_cast<float>(cy_);
  a.dx = ax - static_cast<float>(cx_);
  a.BuildTransform();
}

// Inverts PositionsToAlignment, but writes to savedX and savedY; the view itself does not move
// until a caller passes these on.
void SubFieldViews::Predict(StarView &v, const ImageAlignment &a) const {
  int32_t bx, by;
  const bool turned = a.angle != 0 || a.scale != 1;
  // A stored scale of 0 or one that is not finite (imported lists) predicts from the shift.
  const bool usable = std::isfinite(a.scale) && a.scale != 0 && std::isfinite(a.angle);
  if (n_ == 2 && (settings_.flags & ManualAlignSettings::FlagRotation) && turned && usable) {
    const double c = SnapToUnit(std::cos(double(a.angle))),
                 s = SnapToUnit(std::sin(double(a.angle)));
    const double X = v.centreX, Y = v.centreY;
    bx = TruncToInt((X * c - Y * s) / a.scale + a.dx) - v.centreX;
    by = TruncToInt((Y * c + X * s) / a.scale + a.dy) - v.centreY;
  } else {
    bx = TruncToInt(a.dx);
    by = TruncToInt(a.dy);
  }
  v.savedX = bx + v.originX + cx_;
  v.savedY = by + v.originY + cy_;
}

void SubFieldViews::PredictAll(const ImageAlignment &a) {
  for (int i = 0; i < n_; ++i)
    Predict(views_[i], a);
}

bool SubFieldViews::FitPolynomial(ImageAlignment &entry, double &sum, int &count) {
  const double m = TotalMatch();
  // A star counts only if its match is below five times the mean of the views: 4 and 6 give a
  // limit of 25.
  const double threshold = m / n_ * 5;
  count = n_;
  sum = m;
  const int nIter = std::clamp<int>(settings_.searchCount, 1, 10);
  // Only the sign switches the centroid steps on or off; the search that follows runs either way.
  const int c = (settings_.flags & ManualAlignSettings::FlagCentroid) ? nIter : -nIter;
  for (StarView &star : stars_) {
    Predict(star, entry);
    SetPosition(star, star.savedX, star.savedY, c);
    if (star.outFlags == 0) {
      if (SubPixelSearchApplies())
        SubPixelSearch(star);
      else
        PixelSearch(star);
    }
    if (settings_.method == ManualAlignSettings::MethodGradient) {
      ++count;
    } else {
      const double q = Measure(star);
      if (q < threshold) {
        ++count;
        sum += q;
      }
    }
  }
  // If no star views are built, count stays at 1 or 2 and this returns with the entry unchanged.
  if (count < 6)
    return false;
  auto pairs = [&](auto &sums) {
    sums.Clear();
    auto add = [&](const StarView &v) {
      const double x = static_cast<float>(v.centreX / 256.0);
      const double y = static_cast<float>(v.centreY / 256.0);
      const double X = static_cast<float>((v.posX - v.originX) / 256.0 + x);
      const double Y = static_cast<float>((v.posY - v.originY) / 256.0 + y);
      sums.AddPair(x, y, X, Y);
    };
    for (const StarView &star : stars_)
      add(star);
    for (int i = 0; i < n_; ++i)
      add(views_[i]);
    return sums.SolveAll(entry.transform);
  };
  // A count of 6 or 7 takes the quadratic sums, 8 or more the cubic ones.
  if (count >= 8) {
    CubicNormalSums sums;
    pairs(sums);
  } else {
    QuadNormalSums sums;
    pairs(sums);
  }
  return true;
}

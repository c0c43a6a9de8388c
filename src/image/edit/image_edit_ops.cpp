/*
 * Works on images whose pixels are four 16-bit words, colour in words 0 to 2 and weight in word 3.
 * Each in-place operation fits a Grid to the array first and leaves the array untouched when that
 * fails. The planning and text functions touch no pixels; they turn scale, angle and flip settings
 * into a path, a size, a phase or a history line. Border fade takes two steps: FadeZones computes
 * widths and offsets, then FadeBorders applies them line by line through a Fader whose fringe
 * state carries over between lines. Weight commands run one WeightKernel over rectangles or over
 * everything outside them.
 */
#include "image/edit/image_edit_ops.h"

#include "base/array/arr_iter.h"
#include "base/array/arry.h"
#include "base/text/any_error.h"
#include "image/calib/bad_pixel_list.h"
#include "image/geometry/image_alignment.h"
#include "image/pixels/drgb16.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace {

// The pixels of a 2-D array of 8-byte elements by column and row, whatever the view's strides.
struct Grid {
  char *base = nullptr;
  int64_t sx = 0, sy = 0;
  int32_t w = 0, h = 0;
  // Must succeed before At or ForRect is used. Cursor 0 runs along the columns and cursor 1 along
  // the rows; their steps are byte strides.
  bool Init(Arry &image) {
    Arr2DIter it;
    if (image.Rank() != 2 || image.ElementSize() != 8 || !it.Init(&image))
      return false;
    base = it.address;
    sx = it.cursor[0].step;
    sy = it.cursor[1].step;
    w = static_cast<int32_t>(it.cursor[0].count);
    h = static_cast<int32_t>(it.cursor[1].count);
    return w > 0 && h > 0;
  }
  char *At(int32_t x, int32_t y) const { return base + x * sx + y * sy; }
  // Calls f(x, y, element) over the rectangle, the inner loop along memory.
  template <class F> void ForRect(int32_t x0, int32_t y0, int32_t rw, int32_t rh, F &&f) const {
    // The axis with the smaller stride becomes the inner loop, so the visiting order depends on
    // the view. A callback must not rely on rows or columns coming first.
    if (std::llabs(sy) <= std::llabs(sx)) {
      for (int32_t x = x0; x < x0 + rw; ++x) {
        char *p = At(x, y0);
        for (int32_t y = y0; y < y0 + rh; ++y, p += sy)
          f(x, y, p);
      }
    } else {
      for (int32_t y = y0; y < y0 + rh; ++y) {
        char *p = At(x0, y);
        for (int32_t x = x0; x < x0 + rw; ++x, p += sx)
          f(x, y, p);
      }
    }
  }
};

uint16_t Word(const char *p, int k) { return dRGB16Word(p, k); }
void SetWord(char *p, int k, uint16_t v) { SetdRGB16Word(p, k, v); }

// The negated test also sends NaN to 0, which a plain v <= 0 would let through to the cast.
// Fractions are cut, not rounded: 1.9 gives 1.
uint16_t Clamp16(double v) {
  if (!(v > 0))
    return 0;
  return v >= 65535.0 ? 65535 : static_cast<uint16_t>(v);
}

// The format must take exactly one double. Text and number together are cut at 63 characters.
void Append(std::string &text, const char *format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  text += buffer;
}
// The cast makes the argument match %lld on platforms where int64_t is long.
void AppendInt(std::string &text, const char *format, int64_t value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, static_cast<long long>(value));
  text += buffer;
}

} // namespace

// ---- transformation ------------------------------------------------------------------------

TransformPlan PlanTransform(double scale, double rotation, bool sum, bool colourShift) {
  TransformPlan p;
  const double q = rotation / 90.0;
  // Rounds to the nearest quarter turn with halves going up: 45 degrees gives q = 0.5 and turns =
  // 1, -45 gives 0. Both also count as odd angles.
  p.turns = static_cast<int>(std::floor(q + 0.5));
  p.oddAngle = std::fabs(q - p.turns) >= 1e-8;
  if (scale <= 1) {
    p.n = 1;
    if (scale != 1) {
      const double t = 1.0 / scale;
      p.valueScale = sum ? t * t : 1.0;
      // The 1e-8 lets a reciprocal just below a whole number still reach it. Scale 0.5 gives t = 2
      // and n = 2, with valueScale 4 when summing; scale 0.4 gives t = 2.5, so n = 0 and the
      // resampling path. The upper bound keeps the cast to int in range.
      const double whole = std::floor(t + 1e-8);
      p.n = std::fabs(t - whole) <= 1e-8 && whole < 2147483647.0 ? static_cast<int>(whole) : 0;
    }
  } else {
    p.n = 0;
    p.valueScale = 1;
  }
  p.resample = colourShift || p.n < 1 || p.oddAngle;
  return p;
}

void RotatedCanvas(int64_t w, int64_t h, double angle, int64_t &outW, int64_t &outH) {
  const double c = SnapToUnit(std::cos(angle)), s = SnapToUnit(std::sin(angle));
  if (IsNoRotation(s, c)) {
    outW = w;
    outH = h;
    return;
  }
  const double W = static_cast<double>(w), H = static_cast<double>(h);
  // The two candidates are the extents of the rectangle's two diagonals, and the larger one spans
  // the box. Taking off 0.01 keeps a rounding error from adding a pixel: 50.0000001 becomes 50,
  // not 51.
  outW = static_cast<int64_t>(
      std::ceil(std::max(std::fabs(W * c - H * s), std::fabs(W * c + H * s)) - 0.01));
  outH = static_cast<int64_t>(
      std::ceil(std::max(std::fabs(W * s - H * c), std::fabs(W * s + H * c)) - 0.01));
}

BayerPhase BayerPhaseAfterTransform(BayerPhase phase, double rotation, int flips, int64_t width,
                                    int64_t height) {
  if (phase.IsNone())
    return phase;
  // The low two bits of g work for negative turns too: -90 degrees gives g = -1, whose low bits
  // are 3, the same as for 270.
  const int g = static_cast<int>(std::floor(rotation / 90.0 + 0.5));
  int e = flips & 3;
  // A half turn equals both flips together, so it toggles both bits. This comes before the parity
  // masks so that they apply to it as well.
  if (g & 2)
    e ^= 3;
  // Mirroring sends column x to width - 1 - x. With an odd width that keeps the column's parity,
  // so the flip leaves the phase alone; the same holds for rows and an odd height.
  if (width & 1)
    e &= ~1;
  if (height & 1)
    e &= ~2;
  BayerPhase p = phase;
  if (g & 1) {
    std::swap(p.x, p.y);
    e ^= (width & 1) ? 3 : 2;
  }
  if (e & 1)
    p.x ^= 1;
  if (e & 2)
    p.y ^= 1;
  return p;
}

void MosaicToRgbForm(Arry &image, int32_t code) {
  Grid g;
  if (!g.Init(image) || !IsBayerCode(code))
    return;
  g.ForRect(0, 0, g.w, g.h, [code](int32_t x, int32_t y, char *p) {
    // Read before the loop, because the first pass overwrites word 0. Word 3 is not touched.
    const uint16_t v = Word(p, 0);
    const int site = BayerSiteColour(code, x, y);
    for (int c = 0; c < 3; ++c)
      SetWord(p, c, c == site ? v : 0);
  });
}

bool AppendTransformText(std::string &text, const TransformText &t) {
  bool any = false;
  // An integer reduction takes precedence over the scale; with n of 0 or 1 the scale itself is
  // written. For n = 2 with sum, 90 degrees and flip bit 0 the whole text is "Sum(2x2), Rot. 90°,
  // Flip(H)".
  if (t.n >= 2) {
    if (t.sum) {
      AppendInt(text, "Sum(%lld", t.n);
      AppendInt(text, "x%lld)", t.n);
    } else {
      AppendInt(text, " x 1/%lld", t.n);
    }
    any = true;
  } else if (t.scale < 1) {
    if (t.sum) {
      Append(text, "Sum(%.3g", 1 / t.scale);
      Append(text, " x %.3g)", 1 / t.scale);
    } else {
      Append(text, " / %.3g", 1 / t.scale);
    }
    any = true;
  } else if (t.scale > 1) {
    Append(text, " x%g", t.scale);
    any = true;
  }
  // Puts a comma only between parts: the first part written finds any still false and gets none.
  const auto separate = [&] {
    if (any)
      text += ", ";
    any = true;
  };
  if (t.rotation != 0) {
    separate();
    Append(text, "Rot. %g°", t.rotation);
  }
  if (t.colourShift) {
    separate();
    Append(text, "Farbshift: %g°", t.direction);
    Append(text, " R=%g", t.red);
    Append(text, " B=%g", t.blue);
  }
  if (t.flips & 3) {
    separate();
    text += (t.flips & 3) == 3 ? "Flip(H,V)" : (t.flips & 1) ? "Flip(H)" : "Flip(V)";
  }
  return any;
}

// ---- Bayer encoding and the bad-pixel map --------------------------------------------------

const char *BayerIndexName(int index) {
  static const char *const names[4] = {"GB/RG", "BG/GR", "RG/GB", "GR/BG"};
  return names[index & 3];
}

// Returns -1 when the array does not fit a Grid. With 4 rows the top row is row 3, of the other
// parity than row 0, so index 0 is stored as code 2; with 5 rows it stays 0.
int32_t BayerEncode(Arry &image, int index) {
  Grid g;
  if (!g.Init(image))
    return -1;
  // The index names the pair of rows at the top; row 0 is the bottom one.
  const int32_t code = (g.h & 1) ? (index & 3) : ((index & 3) ^ 2);
  g.ForRect(0, 0, g.w, g.h, [code](int32_t x, int32_t y, char *p) {
    const uint16_t v = Word(p, BayerSiteColour(code, x, y));
    dRGB16::Grey(v).Store(p);
  });
  return code;
}

bool MakeBadPixelMap(const Arry &list, const BadPixelMapArea &a, Arry &map) {
  BadPixelList view;
  BadPixelList::Parse(view, &list);
  if (view.count < 1 || a.factor < 1 || a.width < 1 || a.height < 1)
    return false;
  const int32_t m = a.factor;
  // Rounded up, so the last cell may reach past the area: width 10 with factor 4 gives 3 cells,
  // and marks in the two extra columns still land in the last one.
  const int32_t mapW = (a.width + m - 1) / m, mapH = (a.height + m - 1) / m;
  CreateRGB16Image(map, static_cast<uint32_t>(mapW), static_cast<uint32_t>(mapH));
  Grid g;
  g.Init(map);
  // One bad pixel's share of a cell in mean mode. Factor 4 gives 4095, so 16 bad pixels add up to
  // 65520.
  const int32_t f = 65535 / (m * m);
  // A list made for an image one row taller or shorter is shifted by that row, which keeps each
  // entry's distance from the bottom. With 1001 rows and a list height of 1000, dy is 1 and entry
  // row 999 falls on array row 0.
  const int32_t dy =
      (view.height != 0 && std::abs(a.rows - view.height) == 1) ? a.rows - view.height : 0;
  const int64_t xEnd = int64_t{a.x0} + int64_t{m} * mapW;
  // List rows count from the top and map rows from the bottom, hence fromBottom. Mask bits 0 to 2
  // select the colour words. In mean mode the shares accumulate, and Clamp16 stops repeated
  // entries from wrapping past 65535.
  const auto mark = [&](int64_t x, int64_t y, uint8_t mask) {
    const int64_t yPrime = y + dy;
    const int64_t fromBottom = a.rows - 1 - yPrime;
    if (x < a.x0 || x >= xEnd || fromBottom < a.y0 || fromBottom > a.y0 + int64_t{m} * mapH - 1)
      return;
    char *p =
        g.At(static_cast<int32_t>((x - a.x0) / m), static_cast<int32_t>((fromBottom - a.y0) / m));
    for (int c = 0; c < 3; ++c)
      if (mask & (1u << c))
        SetWord(p, c, a.mean ? Clamp16(Word(p, c) + double(f)) : 65535);
  };
  for (uint32_t i = 0; i < view.count; ++i) {
    const int32_t x = view.EntryX(i), y = view.EntryY(i);
    const uint8_t mask = view.EntryMask(i);
    // A column of -1 marks a whole row, and below a row of -1 marks a whole column. The loops may
    // run outside the area because mark drops those pixels.
    if (x == -1) {
      for (int64_t xx = 0; xx < xEnd; ++xx)
        mark(xx, y, mask);
    } else if (y == -1) {
      for (int64_t yy = 0; yy < int64_t{a.rows} - a.y0; ++yy)
        mark(x, yy, mask);
    } else {
      mark(x, y, mask);
    }
  }
  return true;
}

// ---- border fade ---------------------------------------------------------------------------

void FadeZones(FadeParams &p, int32_t b, bool outside, const int32_t sub[4], int32_t imageW,
               int32_t imageH) {
  for (int k = 0; k < 4; ++k) {
    p.distance[k] = b;
    p.offset[k] = 0;
  }
  if (!outside)
    return;
  p.distance[0] = sub[0];
  p.distance[1] = imageW - sub[2] - sub[0];
  p.distance[2] = sub[1];
  p.distance[3] = imageH - sub[3] - sub[1];
  for (int k = 0; k < 4; ++k) {
    // A sub-field reaching past the image would give a negative margin, which becomes 0. With b >
    // 0 only the b pixels next to the sub-field ramp and the rest of the margin is the offset:
    // margin 100 and b = 30 give offset 70, distance 30. With b = 0 the whole margin ramps.
    p.distance[k] = std::max(0, p.distance[k]);
    if (b > 0) {
      p.offset[k] = std::max(0, p.distance[k] - b);
      p.distance[k] -= p.offset[k];
    }
  }
}

namespace {

// One side of a line: the pixels before start are zeroed, those up to the zone's end ramp up.
struct FadeSide {
  int32_t start = 0, end = 0;
  double ramp = 0;
  // The fringe position n moves the black edge inward, in proportion when the zone is narrower
  // than the fringe depth l: d = 10, l = 20, n = 8 gives f = 4. As n stays within 0 to l, f never
  // exceeds a non-negative d and the divisor stays at least 1. For d = 4, f = 0 the factors are
  // 0.2, 0.4, 0.6, 0.8.
  void Set(int32_t d, int32_t o, int32_t n, int32_t l) {
    int32_t f = 0;
    if (d >= l)
      f = n;
    else if (d > 0 && l > 0)
      f = static_cast<int32_t>(std::floor(double(d) / l * n));
    start = o + f;
    ramp = 1.0 / (d - f + 1);
    end = o + d;
  }
};

// Holds a reference to the parameters, so they must outlive it.
class Fader {
public:
  explicit Fader(const FadeParams &p) : p_(p) {
    if (p.fringe)
      direction_ = 1;
  }
  // Random mode averages a new draw with twice the old position, which smooths the edge: 6 and a
  // draw of 3 give 5. Otherwise the position swings between 0 and the depth; for depth 3 it runs
  // 1, 2, 3, 2, 1, 0, 1. Without fringe the direction is 0 and the position stays 0.
  void NextLine() {
    const int32_t l = p_.fringeDepth;
    if (p_.random) {
      const int32_t r = static_cast<int32_t>(Generator()() % 32768u);
      n_ = (r * std::max(0, l - 1) / 32767 + 2 * n_) / 3;
    } else {
      n_ += direction_;
      if (n_ < 0) {
        n_ = -n_;
        direction_ = -direction_;
      } else if (n_ > l) {
        n_ -= 2;
        direction_ = -direction_;
      }
    }
    // Needed for depth 0, where the swing would otherwise leave n_ at -1 or 1.
    n_ = std::clamp(n_, 0, std::max(0, l));
  }
  // A line of count pixels at p with step; low and high are the side indices.
  void Line(char *p, int64_t step, int32_t count, int low, int high) {
    NextLine();
    FadeSide lo, hi;
    lo.Set(p_.distance[low], p_.offset[low], n_, p_.fringeDepth);
    hi.Set(p_.distance[high], p_.offset[high], n_, p_.fringeDepth);
    // Where the two zones overlap the low side wins, so no pixel is scaled twice within one line.
    const int32_t lowEnd = std::min(lo.end, count);
    for (int32_t i = 0; i < lowEnd; ++i)
      Pixel(p + i * step, i, lo);
    for (int32_t i = std::max(lowEnd, count - hi.end); i < count; ++i)
      Pixel(p + i * step, count - 1 - i, hi);
  }

private:
  void Pixel(char *q, int32_t i, const FadeSide &s) {
    if (i < s.start) {
      Scale(q, 0.0);
      return;
    }
    // Tested after the black part, so bright pixels before start are zeroed all the same.
    if (p_.limit >= 0 && int32_t{Word(q, 0)} + Word(q, 1) + Word(q, 2) > p_.limit)
      return;
    Scale(q, (i - s.start + 1) * s.ramp);
  }
  void Scale(char *q, double f) {
    if (p_.weights) {
      SetWord(q, 3, static_cast<uint16_t>(Word(q, 3) * f));
      return;
    }
    for (int c = 0; c < 3; ++c)
      SetWord(q, c, static_cast<uint16_t>(Word(q, c) * f));
  }
  // One generator shared by all faders and seeded at first use, so later calls continue its
  // sequence. Access is not synchronised.
  static std::minstd_rand &Generator() {
    static std::minstd_rand g{std::random_device{}()};
    return g;
  }
  const FadeParams &p_;
  int32_t n_ = 0;
  int32_t direction_ = 0;
};

} // namespace

void FadeBorders(Arry &image, const int32_t area[4], const FadeParams &p) {
  Grid g;
  if (!g.Init(image))
    return;
  const int32_t x0 = std::clamp(area[0], 0, g.w), y0 = std::clamp(area[1], 0, g.h);
  const int32_t w = std::clamp(area[2], 0, g.w - x0), h = std::clamp(area[3], 0, g.h - y0);
  if (w < 1 || h < 1)
    return;
  // Both passes share this fader, so the fringe runs on from the columns into the rows. Corner
  // pixels are visited by both and their factors multiply: 0.5 and 0.5 leave about a quarter.
  Fader fader(p);
  // Along the columns first (bottom and top), then along the rows (left and right).
  for (int32_t x = x0; x < x0 + w; ++x)
    fader.Line(g.At(x, y0), g.sy, h, 2, 3);
  for (int32_t y = y0; y < y0 + h; ++y)
    fader.Line(g.At(x0, y), g.sx, w, 0, 1);
}

// ---- pixel weights -------------------------------------------------------------------------

namespace {

struct WeightKernel {
  WeightOp op;
  double h = 0; // Gauss exponent
  double cx = 0, cy = 0, p2 = 1, q2 = 1;

  // Must run before the kernel is used for WeightGauss. The exponent makes the bell equal |factor|
  // at the middle of each edge: there dx is w / 2, so dx² / p2 is 1/4 and exp(-h / 4) gives
  // |factor| back.
  void Gauss(const WeightRect &r) {
    h = -4.0 * std::log(std::fabs(op.factor));
    cx = r.x + r.w / 2;
    cy = r.y + r.h / 2;
    p2 = double(r.w) * r.w;
    q2 = double(r.h) * r.h;
  }
  void operator()(int32_t x, int32_t y, char *p) const {
    const uint16_t w = Word(p, 3);
    switch (op.op) {
    case WeightSet:
      SetWord(p, 3, static_cast<uint16_t>(op.value));
      break;
    case WeightScale:
      SetWord(p, 3, Clamp16(w * op.factor));
      break;
    // The sign picks the direction: 500 caps weights at 500, -500 raises lower ones to 500.
    case WeightLimit:
      SetWord(p, 3,
              op.value >= 0 ? std::min<uint16_t>(w, op.value) : std::max<int32_t>(w, -op.value));
      break;
    case WeightRemove:
      SetWord(p, 3, dRGB16PlainTag);
      break;
    // A negative value clears only the weight of pixels below its magnitude; otherwise the whole
    // pixel, colour included, becomes 0.
    case WeightDeleteBelow:
      if (op.value < 0 && w < -op.value)
        SetWord(p, 3, 0);
      else if (op.value >= 0 && w < op.value)
        dRGB16::Make(0, 0, 0, 0).Store(p);
      break;
    case WeightBrightness: {
      // 196605 is 3 x 65535, the sum of a white pixel. A negative k favours dark pixels: with k =
      // -1 black keeps its weight and white drops to 0.
      const double s = double(Word(p, 0)) + Word(p, 1) + Word(p, 2);
      const double k = op.factor;
      SetWord(p, 3, Clamp16(k >= 0 ? s * k / 196605.0 * w : (196605.0 - s) * -k / 196605.0 * w));
      break;
    }
    case WeightGauss: {
      double g;
      if (op.factor == 0) {
        // exp(-0 x inf) would be NaN at the centre: the limit is 1 there and 0 elsewhere.
        g = (x == cx && y == cy) ? 1.0 : 0.0;
      } else {
        const double dx = x - cx, dy = y - cy;
        g = std::exp(-(dy * dy * h / q2 + dx * dx * h / p2));
      }
      // A negative factor inverts the bell, so the weight vanishes at the centre. Rounding up
      // keeps a small positive result from turning into 0.
      SetWord(p, 3, Clamp16(std::ceil(op.factor >= 0 ? w * g : w * (1 - g))));
      break;
    }
    default:
      break;
    }
  }
};

bool Inside(const WeightRect &r, int32_t x, int32_t y) {
  return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

} // namespace

void ApplyWeightOp(Arry &image, const WeightOp &op, const std::vector<WeightRect> &rects,
                   bool outside, const WeightRect &gauss) {
  Grid g;
  if (!g.Init(image))
    return;
  WeightKernel k{op};
  const WeightRect whole{0, 0, g.w, g.h};
  // Outside mode handles each pixel at most once, and an empty list means the whole image. Inside
  // mode runs per rectangle, so overlaps get the operation repeatedly: scaling by 0.5 twice leaves
  // a quarter.
  if (outside) {
    if (op.op == WeightGauss)
      k.Gauss(gauss.w > 0 ? gauss : whole);
    g.ForRect(0, 0, g.w, g.h, [&](int32_t x, int32_t y, char *p) {
      for (const WeightRect &r : rects)
        if (Inside(r, x, y))
          return;
      k(x, y, p);
    });
    return;
  }
  for (const WeightRect &r : rects) {
    const int32_t x0 = std::clamp(r.x, 0, g.w), y0 = std::clamp(r.y, 0, g.h);
    const int32_t x1 = std::clamp(r.x + r.w, 0, g.w), y1 = std::clamp(r.y + r.h, 0, g.h);
    if (x1 <= x0 || y1 <= y0)
      continue;
    // Takes the unclipped rectangle, so the bell keeps its centre and width when the image edge
    // cuts the rectangle.
    if (op.op == WeightGauss)
      k.Gauss(r);
    g.ForRect(x0, y0, x1 - x0, y1 - y0, k);
  }
}

// Follows the kernel's sign rules, showing magnitudes; widening before negation keeps INT32_MIN
// from overflowing. WeightRemove and WeightGauss give an empty string.
std::string WeightOpText(const WeightOp &op) {
  std::string t;
  switch (op.op) {
  case WeightSet:
    AppendInt(t, "\r\nGewicht = %lld", op.value);
    break;
  case WeightScale:
    Append(t, "\r\nGewicht * %g", op.factor);
    break;
  case WeightLimit:
    if (op.value >= 0)
      AppendInt(t, "\r\nGewicht <= %lld", op.value);
    else
      AppendInt(t, "\r\nGewicht >= %lld", -int64_t{op.value});
    break;
  case WeightDeleteBelow:
    if (op.value < 0)
      AppendInt(t, "\r\nGewicht 0 für Gewicht < %lld", -int64_t{op.value});
    else
      AppendInt(t, "\r\nSchwarz für Gewicht < %lld", op.value);
    break;
  case WeightBrightness:
    if (op.factor >= 0)
      Append(t, "\r\nGewicht * rel. Helligkeit * %g", op.factor);
    else
      Append(t, "\r\nGewicht * (1 - rel. Helligkeit) * %g", -op.factor);
    break;
  default:
    break;
  }
  return t;
}

/*
 * Finds where a pixel of the working image falls in a frame and samples the frame there: nearest
 * pixel, bilinear or area mean, with weights in 256ths. Setup chooses the geometry (kind) and the
 * sampling mode and clears the frame; once a frame is set, SetFramePosition takes its address,
 * steps and centre, and SetWorkingCentre with prepare folds the centres into the mapping. The
 * position functions then turn a pixel into a first index, weights and a code per axis, where code
 * 0 means there is nothing to sample, and the Sample functions read the frame from that. The run
 * functions do a stretch of interior points of one working row, with AVX2 where the pixel layout
 * allows, and flag the points they sampled.
 */
#include "stack/accum/frame_sampler.h"

#include "image/pixels/drgb16.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#if defined(__x86_64__) && defined(__GNUC__)
// GCC-style compilers on x86-64 are required because the kernels use the target attribute and
// __builtin_cpu_supports. Elsewhere the macro is 0, VectorKernels gives false and the runs go
// through the scalar loops.
#define ORV_SAMPLER_AVX2 1
#include <immintrin.h>
#else
#define ORV_SAMPLER_AVX2 0
#endif

namespace {

// One switch for the whole process, read at the start of each run, so a run in progress keeps the
// path it chose. Relaxed order is enough because no other data is published through it.
std::atomic<bool> vectorKernels{true};

// Rounds towards minus infinity, where a plain cast would round towards zero: -0.3 gives -1, so
// the fraction left over is 0.7 and stays within 0 to 1.
inline int32_t FloorInt(double v) { return static_cast<int32_t>(std::floor(v)); }

// Plain, enlarge and translation axes: a position left of the frame uses pixel 0 alone when at
// least half of it is covered (code 4), one at the last pixel uses that alone when less than
// half of the next is wanted (code 1).
int EdgeRule(int32_t first, int32_t fraction, int32_t size, SampleAxis &a) {
  // With size 100, first -1 and fraction 160 become pixel 0 with code 4, while fraction 100 gives
  // 0. First 99 and fraction 100 keep pixel 99 alone with code 1, while fraction 200 gives 0. Both
  // edge codes clear the fraction, which is what stops the samplers from reading a neighbour
  // beyond the frame. Code 7 promises that first and first + 1 both exist.
  a.size = size;
  a.first = first;
  a.fraction = fraction;
  if (first < 0) {
    if (first + 1 >= 0 && fraction >= 128) {
      a.first = 0;
      a.fraction = 0;
      return 4;
    }
    return 0;
  }
  if (first >= size - 1) {
    if (first < size && fraction < 128) {
      a.fraction = 0;
      return 1;
    }
    return 0;
  }
  return 7;
}

// Shrink axis clipped to the frame. The covered pixels are first (firstWeight), fullCount
// pixels of weight 256, and first + fullCount + 1 (weight `fraction`, skipped when 0).
int ClipArea(SampleAxis &a) {
  // The result is a set of bits: 7 for a footprint wholly inside, bit 1 cleared when it is cut on
  // the left, bit 4 cleared when cut on the right, so 2 means cut on both sides. For example first
  // -1, fullCount 1 and fraction 128 end at pixel 1; the cut leaves pixel 0 at weight 256, no
  // further full pixels and pixel 1 at 128, with code 6.
  const int32_t size = a.size;
  int32_t last = a.first + a.fullCount + 1;
  if (last < 0 || (last == 0 && a.fraction == 0) || a.first >= size)
    return 0;
  int code = 7;
  if (a.first < 0) {
    // Pixel 0 was one of the full pixels, so it takes the place of the first one at full weight,
    // and the full pixels that remain are 1 to last - 1.
    if (last >= 1) {
      a.first = 0;
      a.firstWeight = 256;
      a.fullCount = last - 1;
    } else { // only the last partial pixel remains
      if (a.fraction < 128)
        return 0;
      a.first = 0;
      a.firstWeight = a.fraction;
      a.fullCount = 0;
      a.fraction = 0;
    }
    code = 6;
    last = a.first + a.fullCount + 1;
  }
  // The last index past the frame, also when its weight is 0 (a footprint ending exactly on the
  // edge): cut there and not interior on that side.
  if (last > size - 1) {
    // When the footprint starts on the last pixel, that pixel's partial weight is all that is
    // left, and less than half of it counts as outside. Otherwise the pixels after first up to
    // size - 1 are full ones: size 100, first 98 and fullCount 2 become fullCount 1, which is
    // pixels 98 and 99.
    if (a.first == size - 1) {
      if (a.firstWeight < 128)
        return 0;
      a.fullCount = 0;
    } else {
      a.fullCount = size - 1 - a.first;
    }
    a.fraction = 0;
    code &= ~4;
  }
  return code;
}

// Joins two EdgeRule codes (0, 1, 4, 7) so that the more restricted axis decides. It knows nothing
// of ClipArea's codes 2, 3 and 6: as a y code they would end as 1, which is why PositionOfPoint
// takes the minimum for shrink modes instead.
inline int Combine(int xCode, int yCode) {
  if (xCode == 0 || yCode == 0)
    return 0;
  if (yCode == 7)
    return xCode;
  if (yCode == 4)
    return std::min(xCode, 4);
  return 1;
}

// Weight of pixel i (0 = first) of a shrink axis.
inline int32_t AreaWeight(const SampleAxis &a, int32_t i) {
  if (i == 0)
    return a.firstWeight;
  return i <= a.fullCount ? 256 : a.fraction;
}

} // namespace

// ---- set-up ---------------------------------------------------------------------------------

int FrameSampler::ModeForScale(double s, bool bayer) {
  // The mode is -1 for enlarging, 0 for a scale near enough to 1 for plain bilinear sampling, and
  // otherwise the whole part of the footprint: s = 0.4 gives 1 / 0.4 = 2.5 and so mode 2. The band
  // around 1 is wider for Bayer frames: s = 0.96 is mode 0 for them but mode 1 for others.
  const double upper = bayer ? 1.03 : 1.003;
  const double lower = bayer ? 0.95 : 0.995;
  if (s > upper)
    return -1;
  if (s >= lower)
    return 0;
  return FloorInt(1.0 / s);
}

// The footprint is the side, in frame pixels, of the square that one working pixel covers.
// areaWeight is its area in 256ths, the divisor of the area means: s = 0.5 gives 2 * 2 * 256 =
// 1024, the sum of (wx * wy) >> 8 over an uncut footprint. It is set for shrink modes alone, as
// the other modes do not divide by it.
void FrameSampler::SetModeByScale(double s, bool bayer) {
  footprint = 1.0 / s;
  mode = ModeForScale(s, bayer);
  if (mode > 0)
    areaWeight = static_cast<int32_t>(footprint * footprint * 256.0);
}

// Takes the sine and cosine of the turn and the total scale c, and settles on the cheapest mapping
// that is still exact: rotation, scale with separate axes, or a plain shift.
void FrameSampler::SetRotationScale(double sin, double cos, double c, bool bayer) {
  SetModeByScale(c, bayer);
  kind = KindRotation;
  std::fill(m, m + 8, 0.0);
  // A cosine snapped to 1 with a sine that is not 0 is still a turn (below about 0.026°).
  if (!IsNoRotation(sin, cos)) {
    // The division by c puts the scale into the matrix, so inverseScale has to stay 1 here or the
    // scale would count twice.
    m[0] = cos / c;
    m[1] = -sin / c;
    m[3] = sin / c;
    m[4] = cos / c;
    inverseScale = 1.0;
    return;
  }
  m[0] = cos;
  m[1] = -sin;
  m[3] = sin;
  m[4] = cos;
  // The comparison is exact on purpose of geometry, not of mode: c = 1.001 samples in mode 0 like
  // a shift, yet across 4000 pixels it moves the position by about 4 pixels, so it needs the scale
  // mapping.
  if (c == 1.0) {
    kind = KindTranslation;
    inverseScale = 1.0;
  } else {
    kind = KindScale;
    inverseScale = 1.0 / c;
  }
}

// Reduces the transform to what the mapping needs. A linear transform that is a similarity gets
// polyType 0, which sends Setup to the rotation and scale path; one that is not gets 1 and is
// evaluated as a polynomial.
void FrameSampler::CopyTransform(const PolyTransform &t) {
  poly = t;
  poly.cx[0] = poly.cy[0] = 0; // the shift is X0, Y0
  switch (t.order) {
  case PolyTransform::KindQuadratic:
  case PolyTransform::KindCubic:
  case PolyTransform::KindDistortion:
    polyType = t.order;
    break;
  case PolyTransform::KindLinear:
  case PolyTransform::KindLinearOfDistortion:
    polyType = t.IsSimilarity() ? 0 : 1;
    break;
  default:
    polyType = 0;
  }
}

// Rewrites the coefficients for working coordinates that are s times as large, so a term of degree
// n is divided by s to the power n. The return value is the mean scale of the two axes: for an
// identity transform and s = 0.5 both linear parts become 2 long, and 1 / 2 on each axis gives
// 0.5. The coefficients change in place, so a second call without a new CopyTransform would scale
// them twice.
double FrameSampler::ScalePolynomial(double s) {
  const double inv = 1.0 / s;
  double *c[2] = {poly.cx, poly.cy};
  double sum = 0;
  for (double *k : c) {
    k[1] *= inv;
    k[2] *= inv;
    // The distortion type has its linear terms rescaled alone, because MapPoint applies those
    // first and hands the result, already in frame pixels, to the distortion.
    if (polyType == 2 || polyType == 3)
      for (int i = 3; i < 6; ++i)
        k[i] *= inv * inv;
    if (polyType == 3)
      for (int i = 6; i < 8; ++i)
        k[i] *= inv * inv * inv;
    double len = std::hypot(k[1], k[2]);
    // A linear part of no length would divide by zero; it counts as length 1 instead.
    if (len < 1e-22)
      len = 1;
    sum += 1.0 / len;
  }
  return sum / 2;
}

// Clears the frame and its base address, so the frame has to be set after this call and before
// SetFramePosition, which reads the address and steps from it.
void FrameSampler::Setup(const ImageAlignment &a, double workScale, bool bayer) {
  CopyTransform(a.transform);
  if (polyType != 0) {
    kind = KindPolynomial;
    inverseScale = 1.0;
    SetModeByScale(ScalePolynomial(workScale), bayer);
  } else {
    SetRotationScale(a.Sin(), a.Cos(), static_cast<double>(a.scale) * workScale, bayer);
  }
  frame = Arr2DIter();
  base = nullptr;
}

// Rewinds a copy of the iterator, so base is the address of pixel (0, 0) while the frame's own
// cursor stays where it was. X0 and Y0 start again from the frame's centre plus the shift; the
// halves are whole numbers, so a width of 101 gives 50.
void FrameSampler::SetFramePosition(double dx, double dy) {
  Arr2DIter f = frame;
  f.Rewind();
  base = f.address;
  step0 = f.cursor[0].step;
  step1 = f.cursor[1].step;
  X0 = FrameWidth() / 2 + dx;
  Y0 = FrameHeight() / 2 + dy;
}

// With prepare false the centre is stored alone, and Prepare must run before positions are asked
// for.
void FrameSampler::SetWorkingCentre(double cx, double cy, bool prepare) {
  centreX = cx;
  centreY = cy;
  if (prepare)
    Prepare();
}

// Folds the centres into the mapping once, so that each pixel costs less. It works in place on X0,
// Y0, the centre and kind, and is therefore not repeatable by itself: a second call for a rotation
// would add the half-pixel shift again unless SetFramePosition and SetWorkingCentre are called
// first.
void FrameSampler::Prepare() {
  switch (kind) {
  case KindTranslation: {
    const double hx = X0 - centreX, hy = Y0 - centreY;
    // The shift is the same for every pixel, so it is split here into whole pixels and 256ths:
    // 3.25 gives 3 and 64, and -1.5 gives -2 and 128, since rounding down keeps the fraction from
    // going negative.
    offsetX = FloorInt(hx);
    offsetY = FloorInt(hy);
    fixedX = static_cast<int32_t>((hx - offsetX) * 256.0);
    fixedY = static_cast<int32_t>((hy - offsetY) * 256.0);
    // The new kind tells which axes move by whole pixels: 1 for x, 2 for y, 3 for both and 0 for
    // neither. The fractions can still be other than 0 in each case.
    kind = offsetX != 0 ? (offsetY != 0 ? 3 : 1) : (offsetY != 0 ? 2 : 0);
    break;
  }
  case KindScale:
    // Afterwards centreX and centreY no longer hold a centre but the constant of the mapping: x *
    // inverseScale - centreX equals (x - centre) * inverseScale + X0.
    centreX = centreX * inverseScale - X0;
    centreY = centreY * inverseScale - Y0;
    break;
  case KindRotation:
    // Moves from the mapped corner of a working pixel to the corner of the footprint square
    // centred on the pixel's mapped middle. Half a pixel in x and y turns into (m[0] - m[3]) / 2
    // and (m[3] + m[0]) / 2, and half a footprint is taken off. Without a turn m[0] would equal
    // the footprint and the shift would vanish.
    X0 += (m[0] - m[3] - footprint) / 2;
    Y0 += (m[3] + m[0] - footprint) / 2;
    break;
  default:
    break;
  }
}

// ---- positioning ----------------------------------------------------------------------------

int FrameSampler::AxisCode(double h, SampleAxis &a) const {
  // h is the left (or upper) edge of the footprint in frame pixels. The caller must have checked
  // it against the frame first, as a value beyond the range of int32_t would not survive the
  // conversion.
  const int32_t first = FloorInt(h);
  if (mode > 0) {
    // With h = 10.25 and a footprint of 2.5 the footprint ends at 12.75: first is 10 with weight
    // 192, pixel 11 is full and pixel 12 has weight 192. That is 640 in all, or 2.5 * 256. The
    // footprint is above 1 in these modes, so last is at least first + 1 and fullCount is not
    // negative.
    const int32_t last = FloorInt(h + footprint);
    a.first = first;
    a.firstWeight = 256 - static_cast<int32_t>((h - first) * 256.0);
    a.fraction = static_cast<int32_t>((h + footprint - last) * 256.0);
    a.fullCount = last - first - 1;
    return ClipArea(a);
  }
  int32_t f = first, fraction;
  if (mode < 0) {
    // When enlarging, the footprint is smaller than a pixel and blends two pixels only where it
    // straddles their border. With a footprint of 0.5, h = 10.75 reaches 0.25 into pixel 11, half
    // of the footprint, so the fraction is 128; h = 10.25 stays inside pixel 10 and gets 0.
    const double over = h - first + footprint;
    fraction = over > 1.0 ? static_cast<int32_t>((over - 1.0) / footprint * 256.0) : 0;
    // Option 1 replaces the blend by one of the two pixels, the next one as soon as more than a
    // quarter of the footprint lies in it. A fraction of exactly 64 remains a blend.
    if (option == 1) {
      if (fraction > 64) {
        ++f;
        fraction = 0;
      } else if (fraction < 64) {
        fraction = 0;
      }
    }
  } else {
    fraction = static_cast<int32_t>((h - first) * 256.0);
  }
  return EdgeRule(f, fraction, a.size, a);
}

int FrameSampler::TranslationCode(int32_t first, int32_t fixed, SampleAxis &a) const {
  return EdgeRule(first, fixed, a.size, a);
}

// Gives the frame position of a working pixel for turns and polynomials, the cases where each
// coordinate depends on both x and y. The matrix is used through m[0], m[3] and m[4]; the minus
// sign of m[1] is in centreY - y.
void FrameSampler::MapPoint(int x, int y, double &h, double &g) const {
  if (kind == KindRotation) {
    h = X0 + (x - centreX) * m[0] + (centreY - y) * m[3];
    g = Y0 + (y - centreY) * m[4] + (x - centreX) * m[3];
    return;
  }
  double u = x - centreX, v = y - centreY;
  if (polyType == PolyTransform::KindDistortion) {
    // The linear part runs first and its result replaces u and v together; assigning u before lv
    // was computed would feed a changed u into the second line.
    const double lu = poly.cx[1] * u + poly.cx[2] * v;
    const double lv = poly.cy[1] * u + poly.cy[2] * v;
    u = lu;
    v = lv;
    poly.Apply(u, v, PolyTransform::KindDistortion);
  } else {
    poly.Apply(u, v, polyType);
  }
  h = u + X0;
  g = v + Y0;
}

// A shift is pure integer work, a scale treats the axes separately, and the rest goes through
// MapPoint. The weights in p may be used only when the returned code is not 0.
int FrameSampler::PositionAt(int x, int y, SamplePos &p) const {
  p.x.size = FrameWidth();
  p.y.size = FrameHeight();
  if (kind <= KindTranslation) {
    const int cx = TranslationCode(x + offsetX, fixedX, p.x);
    const int cy = TranslationCode(y + offsetY, fixedY, p.y);
    return Combine(cx, cy);
  }
  double h, g;
  if (kind == KindScale) {
    h = x * inverseScale - centreX;
    g = y * inverseScale - centreY;
  } else {
    MapPoint(x, y, h, g);
  }
  return PositionOfPoint(h, g, p);
}

int FrameSampler::PositionOfPoint(double h, double g, SamplePos &p) const {
  p.x.size = FrameWidth();
  p.y.size = FrameHeight();
  // The comparisons are written negated so that a NaN from the mapping fails them too and gives 0.
  // They also bound h and g before AxisCode converts them to integers.
  if (!(h < p.x.size) || !(h > -footprint) || !(g < p.y.size) || !(g > -footprint))
    return 0;
  const int cx = AxisCode(h, p.x);
  const int cy = AxisCode(g, p.y);
  // Cut footprints carry ClipArea's codes, for which the smaller one is taken: 3 in x and 6 in y
  // give 3.
  return mode > 0 ? std::min(cx, cy) : Combine(cx, cy);
}

// The part of MapPoint's rotation that depends on x, to be computed once per column. Adding
// RotationRowTerms as colH + rowH and rowG + colG repeats MapPoint's additions in the same order,
// so the rounding agrees; another grouping could shift a fraction by one step.
void FrameSampler::RotationColumnTerms(int x, double &h, double &g) const {
  h = X0 + (x - centreX) * m[0];
  g = (x - centreX) * m[3];
}

void FrameSampler::RotationRowTerms(int y, double &h, double &g) const {
  h = (centreY - y) * m[3];
  g = Y0 + (y - centreY) * m[4];
}

// Serves shifts and scales, where a frame row depends on y alone, so one result holds for a whole
// working row. The code is for this axis and still has to be joined with the column's.
int FrameSampler::RowPositionAt(int y, SampleAxis &a) const {
  a.size = FrameHeight();
  if (kind <= KindTranslation)
    return TranslationCode(y + offsetY, fixedY, a);
  const double g = y * inverseScale - centreY;
  if (!(g < a.size) || !(g > -footprint))
    return 0;
  return AxisCode(g, a);
}

int FrameSampler::ColumnPositionAt(int x, SampleAxis &a) const {
  a.size = FrameWidth();
  if (kind <= KindTranslation)
    return TranslationCode(x + offsetX, fixedX, a);
  const double h = x * inverseScale - centreX;
  if (!(h < a.size) || !(h > -footprint))
    return 0;
  return AxisCode(h, a);
}

bool FrameSampler::IsLeftOfFrame(int x) const {
  if (kind <= KindTranslation)
    return x + offsetX < 0;
  return x * inverseScale - centreX <= -footprint;
}

// ---- kernels --------------------------------------------------------------------------------

int32_t FrameSampler::Word(const char *p, int c) const {
  // A grey pixel is two bytes and stands for each of the three channels, so c is ignored.
  if (grey) { // unsigned: a frame with signs is never a grey plane
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
  }
  const int32_t v = dRGB16Word(p, c);
  // The fourth word holds one sign bit per channel, and a marked value is taken as negative in
  // two's complement: 65535 with its bit set is -1.
  if (isSigned && (dRGB16Word(p, 3) & dRGB16SignBit(c)))
    return v - 65536;
  return v;
}

void FrameSampler::SampleOther(const SamplePos &p, int32_t out[3]) const {
  // The nearest pixel is the next one from a fraction of 128 on. That neighbour exists because
  // EdgeRule leaves a fraction other than 0 only where first + 1 lies in the frame.
  if (option < 0 && mode <= 0) {
    const char *q =
        Pixel(p.x.first + (p.x.fraction >= 128 ? 1 : 0), p.y.first + (p.y.fraction >= 128 ? 1 : 0));
    for (int c = 0; c < 3; ++c)
      out[c] = Word(q, c);
    return;
  }
  if (mode > 0) {
    // 64-bit sums: a wide footprint of bright pixels exceeds 32 bits.
    int64_t sum[3] = {0, 0, 0};
    // The pixels are the first one, the full ones and the last partial one. The last may lie
    // beyond the frame after a cut, but its weight is then 0 and the tests below skip it before it
    // is read.
    const int32_t nx = p.x.fullCount + 2, ny = p.y.fullCount + 2;
    for (int32_t j = 0; j < ny; ++j) {
      const int32_t wy = AreaWeight(p.y, j);
      if (wy == 0)
        continue;
      const char *row = Pixel(p.x.first, p.y.first + j);
      for (int32_t i = 0; i < nx; ++i) {
        const int32_t wx = AreaWeight(p.x, i);
        if (wx == 0)
          continue;
        const char *q = row + i * step0;
        if (isSigned) {
          // Halved products times the value, shifted by 7: the corner terms keep their
          // fractions, so a constant negative frame stays constant.
          const int64_t h = (static_cast<int64_t>(wx) * wy) >> 1;
          for (int c = 0; c < 3; ++c)
            sum[c] += (h * Word(q, c)) >> 7;
          continue;
        }
        // The weight is cut to 256ths before it meets the value, so small corners drop out: 10 *
        // 10 >> 8 is 0. In the signed branch the same corner with a value of 1000 still adds 50 *
        // 1000 >> 7 = 390.
        const int64_t k = (static_cast<int64_t>(wx) * wy) >> 8;
        for (int c = 0; c < 3; ++c)
          sum[c] += k * Word(q, c);
      }
    }
    for (int c = 0; c < 3; ++c)
      out[c] = static_cast<int32_t>(sum[c] / areaWeight);
    return;
  }
  const int64_t fx = p.x.fraction, fy = p.y.fraction;
  const char *q00 = Pixel(p.x.first, p.y.first);
  // A fraction of 0 makes the neighbour the pixel itself, so nothing past the frame is read on its
  // last row or column, and the differences in the formula become 0.
  const char *q10 = fx ? q00 + step0 : q00;
  const char *q01 = fy ? q00 + step1 : q00;
  const char *q11 = fy ? q10 + step1 : q10;
  for (int c = 0; c < 3; ++c) {
    const int64_t p00 = Word(q00, c), p10 = Word(q10, c), p01 = Word(q01, c), p11 = Word(q11, c);
    if (!isSigned) {
      // Bilinear interpolation scaled by 65536: with p00 = p01 = 100, p10 = p11 = 200, fx = 64 and
      // fy = 0 it is (100 * 64 * 256 + 100 * 65536) >> 16 = 125. The vector kernels repeat this
      // formula, so a change here has to be made in BilinearLanes too.
      const int64_t v = ((p10 - p00) * fx * 256 +
                         fy * ((p01 - p00) * 256 + fx * (p11 + p00 - p01 - p10)) + p00 * 65536) >>
                        16;
      out[c] = static_cast<int32_t>(v & 0xFFFF);
    } else {
      // The signed form works at half the scale, 32768, and so uses fy in steps of two: 129 counts
      // as 128.
      out[c] = static_cast<int32_t>(
          ((p10 - p00) * fx * 128 + ((p01 - p00) * 256 + fx * (p00 + p11 - p10 - p01)) * (fy >> 1) +
           p00 * 32768) >>
          15);
    }
  }
}

// Samples undecoded Bayer pixels: out[0] to out[2] receive each channel's value times its weight,
// out[3] to out[5] the weights in 256ths. Dividing the two gives the channel's value, and a
// channel with weight 0 has no sample.
void FrameSampler::SampleBayerAt(const SamplePos &p, int32_t out[6], int phaseX, int phaseY) const {
  for (int i = 0; i < 6; ++i)
    out[i] = 0;
  const int32_t ix = p.x.first, iy = p.y.first;
  if (mode > 0) {
    SampleAt(p, out);
    out[3] = out[4] = out[5] = 256;
    return;
  }
  // A whole 2 x 2 square is needed to meet all the colours, so positions on the last row or column
  // give zero weights.
  if (ix >= p.x.size - 1 || iy >= p.y.size - 1)
    return;
  // The first index is the place of pixel (ix, iy) in the 2 x 2 pattern after the phase is
  // applied; the second runs over the pixel, its right neighbour, the one below and the diagonal
  // one. Each row has channel 1 twice and channels 0 and 2 once.
  static constexpr int kChannel[4][4] = {{1, 2, 0, 1}, {2, 1, 1, 0}, {0, 1, 1, 2}, {1, 0, 2, 1}};
  const int32_t fx = p.x.fraction, fy = p.y.fraction;
  const int32_t fxy = (fx * fy) >> 8;
  // Built from one rounded product so that the four weights add up to 256 exactly: fx = 128 and fy
  // = 64 give fxy = 32 and the weights 96, 96, 32 and 32.
  const int32_t w[4] = {256 - fx - fy + fxy, fx - fxy, fy - fxy, fxy};
  const int r = ((ix ^ phaseX) & 1) + 2 * ((iy ^ phaseY) & 1);
  const char *q[4] = {Pixel(ix, iy), Pixel(ix + 1, iy), Pixel(ix, iy + 1), Pixel(ix + 1, iy + 1)};
  for (int i = 0; i < 4; ++i) {
    const int ch = kChannel[r][i];
    const int32_t s = (w[i] * Word(q[i], ch)) >> 8;
    // Both green sites of the square count, wherever they lie in it: one of them alone would
    // move the green channel towards that site.
    if (ch == 1) {
      if (option >= 0) {
        out[1] += s;
        out[4] += w[i];
      } else if (w[i] > out[4]) {
        out[1] = s;
        out[4] = w[i];
      }
      continue;
    }
    out[ch] = s;
    out[3 + ch] = w[i];
  }
}

// Takes word 3 of a pixel as its weight: out[0] to out[2] are weight times value, out[3] is the
// weight times 256. A constant weight of 2 and value of 1000 with gain 1 give 2000 and 512, and
// 2000 * 256 / 512 is the value again. Pixels must have four words and no signs, as neither grey
// planes nor sign bits are handled here.
void FrameSampler::SampleWeightedAt(const SamplePos &p, int64_t out[4], double gain) const {
  if (mode > 0) {
    double e = 0, f[3] = {0, 0, 0};
    const int32_t nx = p.x.fullCount + 2, ny = p.y.fullCount + 2;
    for (int32_t j = 0; j < ny; ++j) {
      const int32_t wy = AreaWeight(p.y, j);
      if (wy == 0)
        continue;
      for (int32_t i = 0; i < nx; ++i) {
        const int32_t wx = AreaWeight(p.x, i);
        if (wx == 0)
          continue;
        const char *q = Pixel(p.x.first + i, p.y.first + j);
        const double ka = static_cast<double>((wx * wy) >> 8) * dRGB16Word(q, 3);
        e += ka;
        for (int c = 0; c < 3; ++c)
          f[c] += ka * dRGB16Word(q, c);
      }
    }
    for (int c = 0; c < 3; ++c)
      out[c] = static_cast<int64_t>(f[c] * gain / areaWeight);
    out[3] = static_cast<int64_t>(e * gain * 256.0 / areaWeight);
    return;
  }
  const int64_t fx = p.x.fraction, fy = p.y.fraction;
  const char *q00 = Pixel(p.x.first, p.y.first);
  const char *q10 = fx ? q00 + step0 : q00;
  const char *q01 = fy ? q00 + step1 : q00;
  const char *q11 = fy ? q10 + step1 : q10;
  const int64_t a00 = dRGB16Word(q00, 3), a10 = dRGB16Word(q10, 3), a01 = dRGB16Word(q01, 3),
                a11 = dRGB16Word(q11, 3);
  const double gx = fx / 256.0, gy = fy / 256.0;
  const double k00 = (1 - gx) * (1 - gy), k10 = gx * (1 - gy), k01 = (1 - gx) * gy, k11 = gx * gy;
  for (int c = 0; c < 3; ++c) {
    const double s = k00 * a00 * dRGB16Word(q00, c) + k10 * a10 * dRGB16Word(q10, c) +
                     k01 * a01 * dRGB16Word(q01, c) + k11 * a11 * dRGB16Word(q11, c);
    out[c] = static_cast<int64_t>(gain * s);
  }
  // The same bilinear formula on the weights, shifted by 8 instead of 16 so that the result keeps
  // the factor 256 which the area branch multiplies in.
  const int64_t w = (fx * 256 * (a10 - a00) +
                     ((a01 - a00) * 256 + (a11 + a00 - a10 - a01) * fx) * fy + a00 * 65536) >>
                    8;
  out[3] = static_cast<int64_t>(gain * static_cast<double>(w));
}

// ---- runs of the rotation walk ---------------------------------------------------------------

void FrameSampler::UseVectorKernels(bool on) { vectorKernels.store(on, std::memory_order_relaxed); }

// The processor is asked once and the answer kept, so switching the kernels on has no effect where
// AVX2 is absent.
bool FrameSampler::VectorKernels() {
#if ORV_SAMPLER_AVX2
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 && vectorKernels.load(std::memory_order_relaxed);
#else
  return false;
#endif
}

namespace {

// The scalar run: InteriorPoint and SampleAt point by point.
void RotationRunScalar(const FrameSampler &fs, const double *colH, const double *colG, double rh,
                       double rg, int32_t n, int32_t *out, uint8_t *inside) {
  // Points that are not inside leave their place in out as it was, so callers must look at inside
  // before reading a sample.
  SamplePos p;
  for (int32_t k = 0; k < n; ++k) {
    inside[k] = fs.InteriorPoint(colH[k] + rh, rg + colG[k], p);
    if (inside[k])
      fs.SampleAt(p, out + FrameSampler::kSampleStride * k);
  }
}

// The scalar axis run: SampleAt point by point where both axes lie inside.
void AxisRunScalar(const FrameSampler &fs, const SampleAxis &row, const int32_t *colFirst,
                   const int32_t *colFraction, int32_t n, int32_t *out, uint8_t *inside) {
  SamplePos p;
  p.y = row;
  p.x.size = fs.FrameWidth();
  for (int32_t k = 0; k < n; ++k) {
    // The last column is left out because its right neighbour does not exist, even where EdgeRule
    // would accept it with code 1.
    inside[k] = colFirst[k] >= 0 && colFirst[k] < p.x.size - 1;
    if (!inside[k])
      continue;
    p.x.first = colFirst[k];
    p.x.fraction = colFraction[k];
    fs.SampleAt(p, out + FrameSampler::kSampleStride * k);
  }
}

#if ORV_SAMPLER_AVX2
// AVX2 is enabled for the marked functions alone, so the rest of the file still runs on processors
// without it; they may be entered only after VectorKernels has said yes.
#define ORV_AVX2 __attribute__((target("avx2")))

struct RunFrame {
  const char *base; // pixel (0, 0); a pixel is 8 bytes (2 in a grey plane), rows step1 apart
  int64_t step1;
  int32_t width, height;
};

// The grey kernels gather with 32-bit byte offsets from the plane's first row: every pixel's must
// fit.
bool GatherReaches(const RunFrame &f) {
  // Rows of 60000 bytes fit up to 35791 of them; 40000 rows would make 2.4e9 bytes, and the 32-bit
  // product of row and step would wrap to a wrong address. Planes that fail, or whose rows run
  // backwards, are sampled by the scalar loop.
  return f.step1 > 0 && int64_t{f.height} * f.step1 < (int64_t{1} << 31);
}

// SampleBilinear's integer formula in 32-bit lanes (wrapping like uint32_t).
ORV_AVX2 inline __m256i BilinearLanes(__m256i p00, __m256i p10, __m256i p01, __m256i p11,
                                      __m256i fx, __m256i fy) {
  // Partial sums may pass 32 bits, but the final value is at most 65535 * 65536, below 2^32, so
  // arithmetic modulo 2^32 ends on the right number.
  const __m256i dx = _mm256_slli_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(p10, p00), fx), 8);
  const __m256i cross = _mm256_sub_epi32(_mm256_sub_epi32(_mm256_add_epi32(p11, p00), p01), p10);
  const __m256i inner = _mm256_add_epi32(_mm256_slli_epi32(_mm256_sub_epi32(p01, p00), 8),
                                         _mm256_mullo_epi32(fx, cross));
  const __m256i v = _mm256_add_epi32(_mm256_add_epi32(dx, _mm256_mullo_epi32(fy, inner)),
                                     _mm256_slli_epi32(p00, 16));
  // The shift has to be the logical one: bright samples have the top bit set and would come out
  // negative from an arithmetic shift.
  return _mm256_srli_epi32(v, 16);
}

// Four points of the rotation walk at (colH[i] + rh, rg + colG[i]): true when InteriorPoint takes
// all four, with their pixels and fractions as it computes them (the same double operations in
// the same order, truncated alike).
struct InteriorFour {
  // lastX and lastY are exclusive limits, so an accepted point has a right and a lower neighbour.
  __m256d rh, rg, lastX, lastY;
  ORV_AVX2 InteriorFour(const RunFrame &f, double h, double g)
      : rh(_mm256_set1_pd(h)), rg(_mm256_set1_pd(g)), lastX(_mm256_set1_pd(f.width - 1)),
        lastY(_mm256_set1_pd(f.height - 1)) {}
  ORV_AVX2 bool Take(const double *colH, const double *colG, __m128i &ix, __m128i &iy, __m128i &fx,
                     __m128i &fy) const {
    const __m256d zero = _mm256_setzero_pd(), k256 = _mm256_set1_pd(256.0);
    const __m256d h = _mm256_add_pd(_mm256_loadu_pd(colH), rh);
    const __m256d g = _mm256_add_pd(rg, _mm256_loadu_pd(colG));
    // The ordered comparisons are false for NaN, so such a point sends its group to the scalar
    // run. The outputs are not written when this fails.
    const __m256d in = _mm256_and_pd(
        _mm256_and_pd(_mm256_cmp_pd(h, zero, _CMP_GE_OQ), _mm256_cmp_pd(h, lastX, _CMP_LT_OQ)),
        _mm256_and_pd(_mm256_cmp_pd(g, zero, _CMP_GE_OQ), _mm256_cmp_pd(g, lastY, _CMP_LT_OQ)));
    if (_mm256_movemask_pd(in) != 15)
      return false;
    // Truncation equals rounding down here because h and g were just found to be at least 0; the
    // test must stay ahead of the conversion.
    ix = _mm256_cvttpd_epi32(h);
    iy = _mm256_cvttpd_epi32(g);
    fx = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_sub_pd(h, _mm256_cvtepi32_pd(ix)), k256));
    fy = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_sub_pd(g, _mm256_cvtepi32_pd(iy)), k256));
    return true;
  }
};

// Two interior points' bilinear samples: frame pixels at q0, q1 (each with its right neighbour in
// the same 16 bytes and the row below step1 further), fractions in lanes j, j + 1 of fx, fy.
// The integer formula of SampleBilinear in 32-bit lanes (wrapping like uint32_t) for all four
// words; the fourth lane of each point is not used.
ORV_AVX2 inline __m256i BilinearPair(const char *q0, const char *q1, int64_t step1, __m256i fx,
                                     __m256i fy) {
  const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(q0));
  const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(q1));
  const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(q0 + step1));
  const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(q1 + step1));
  // Each 16-byte load holds a pixel and its right neighbour, so the low halves of two loads are
  // both points' own pixels and the high halves their neighbours.
  const __m256i p00 = _mm256_cvtepu16_epi32(_mm_unpacklo_epi64(a0, a1));
  const __m256i p10 = _mm256_cvtepu16_epi32(_mm_unpackhi_epi64(a0, a1));
  const __m256i p01 = _mm256_cvtepu16_epi32(_mm_unpacklo_epi64(b0, b1));
  const __m256i p11 = _mm256_cvtepu16_epi32(_mm_unpackhi_epi64(b0, b1));
  return BilinearLanes(p00, p10, p01, p11, fx, fy);
}

// Four points at a time; a group with a point outside the interior goes the scalar way. The
// positions are InteriorPoint's double operations in the same order, truncated alike.
ORV_AVX2 void RotationRunAvx2(const FrameSampler &fs, const RunFrame &f, const double *colH,
                              const double *colG, double rh, double rg, int32_t n, int32_t *out,
                              uint8_t *inside) {
  const InteriorFour four(f, rh, rg);
  // Repeats one point's fraction over the four words of its pixel, two points to a register.
  const __m256i lanes01 = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
  const __m256i lanes23 = _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3);
  constexpr int S = FrameSampler::kSampleStride;
  int32_t k = 0;
  for (; k + 4 <= n; k += 4) {
    __m128i ix, iy, fx4, fy4;
    if (!four.Take(colH + k, colG + k, ix, iy, fx4, fy4)) {
      RotationRunScalar(fs, colH + k, colG + k, rh, rg, 4, out + S * k, inside + k);
      continue;
    }
    alignas(16) int32_t xs[4], ys[4];
    _mm_store_si128(reinterpret_cast<__m128i *>(xs), ix);
    _mm_store_si128(reinterpret_cast<__m128i *>(ys), iy);
    const char *q[4];
    for (int i = 0; i < 4; ++i)
      q[i] = f.base + int64_t{xs[i]} * 8 + int64_t{ys[i]} * f.step1;
    // The upper half of the widened registers is undefined; the permutations pick from lanes 0 to
    // 3 and do not touch it.
    const __m256i fx = _mm256_castsi128_si256(fx4), fy = _mm256_castsi128_si256(fy4);
    const __m256i s01 = BilinearPair(q[0], q[1], f.step1, _mm256_permutevar8x32_epi32(fx, lanes01),
                                     _mm256_permutevar8x32_epi32(fy, lanes01));
    const __m256i s23 = BilinearPair(q[2], q[3], f.step1, _mm256_permutevar8x32_epi32(fx, lanes23),
                                     _mm256_permutevar8x32_epi32(fy, lanes23));
    // Each store writes two points of four ints, which relies on kSampleStride being 4. The fourth
    // int of a point is overwritten with a meaningless value, so out needs room for it at the last
    // point as well.
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + S * k), s01);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + S * (k + 2)), s23);
    std::memset(inside + k, 1, 4);
  }
  // The remaining 0 to 3 points, since a group must have four.
  RotationRunScalar(fs, colH + k, colG + k, rh, rg, n - k, out + S * k, inside + k);
}

// Eight grey points' bilinear samples: lo holds p00 | p10 << 16 of each point, hi the same of
// the row below. SampleBilinear's integer formula in 32-bit lanes, as BilinearPair has it.
ORV_AVX2 inline __m256i BilinearGrey(__m256i lo, __m256i hi, __m256i fx, __m256i fy) {
  const __m256i low = _mm256_set1_epi32(0xFFFF);
  return BilinearLanes(_mm256_and_si256(lo, low), _mm256_srli_epi32(lo, 16),
                       _mm256_and_si256(hi, low), _mm256_srli_epi32(hi, 16), fx, fy);
}

// Eight grey samples into their points' first three ints (kSampleStride apart), as SampleAt
// gives them.
ORV_AVX2 inline void StoreGrey8(__m256i v, int32_t *out) {
  // Each pass spreads two samples over eight ints, so the points lie 4 ints apart, as
  // kSampleStride must say; the fourth int repeats the grey value.
  for (int i = 0; i < 4; ++i) {
    const __m256i pick =
        _mm256_setr_epi32(2 * i, 2 * i, 2 * i, 2 * i, 2 * i + 1, 2 * i + 1, 2 * i + 1, 2 * i + 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 8 * i),
                        _mm256_permutevar8x32_epi32(v, pick));
  }
}

// The grey form of RotationRunAvx2, eight points at a time: each point's two pixels of a row are
// gathered as one 32-bit word (the plane's byte offsets fit in 32 bits, see SampleRotationRun).
ORV_AVX2 void RotationRunGreyAvx2(const FrameSampler &fs, const RunFrame &f, const double *colH,
                                  const double *colG, double rh, double rg, int32_t n, int32_t *out,
                                  uint8_t *inside) {
  const InteriorFour four(f, rh, rg);
  const __m256i rowStep = _mm256_set1_epi32(static_cast<int32_t>(f.step1));
  const auto *lo = reinterpret_cast<const int *>(f.base);
  const auto *hi = reinterpret_cast<const int *>(f.base + f.step1);
  constexpr int S = FrameSampler::kSampleStride;
  int32_t k = 0;
  for (; k + 8 <= n; k += 8) {
    __m128i ix[2], iy[2], fx[2], fy[2];
    if (!four.Take(colH + k, colG + k, ix[0], iy[0], fx[0], fy[0]) ||
        !four.Take(colH + k + 4, colG + k + 4, ix[1], iy[1], fx[1], fy[1])) {
      RotationRunScalar(fs, colH + k, colG + k, rh, rg, 8, out + S * k, inside + k);
      continue;
    }
    const __m256i x8 = _mm256_set_m128i(ix[1], ix[0]), y8 = _mm256_set_m128i(iy[1], iy[0]);
    // Byte offsets, 2 per column plus the row step: column 10 of row 3 with rows of 6000 bytes is
    // at 18020. The same offsets serve the row below, whose start is already in hi. Each gather
    // reads 4 bytes, which stays in the row because the column is at most width - 2.
    const __m256i at = _mm256_add_epi32(_mm256_add_epi32(x8, x8), _mm256_mullo_epi32(y8, rowStep));
    const __m256i v =
        BilinearGrey(_mm256_i32gather_epi32(lo, at, 1), _mm256_i32gather_epi32(hi, at, 1),
                     _mm256_set_m128i(fx[1], fx[0]), _mm256_set_m128i(fy[1], fy[0]));
    StoreGrey8(v, out + S * k);
    std::memset(inside + k, 1, 8);
  }
  RotationRunScalar(fs, colH + k, colG + k, rh, rg, n - k, out + S * k, inside + k);
}

// Four points at a time on one frame row pair; a group with a column at the frame's edge goes the
// scalar way.
ORV_AVX2 void AxisRunAvx2(const FrameSampler &fs, const RunFrame &f, const SampleAxis &row,
                          const int32_t *colFirst, const int32_t *colFraction, int32_t n,
                          int32_t *out, uint8_t *inside) {
  const __m256i lanes01 = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
  const __m256i lanes23 = _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3);
  const __m128i lastX = _mm_set1_epi32(f.width - 1);
  const __m256i fy = _mm256_set1_epi32(row.fraction);
  const char *rowBase = f.base + int64_t{row.first} * f.step1;
  constexpr int S = FrameSampler::kSampleStride;
  int32_t k = 0;
  for (; k + 4 <= n; k += 4) {
    const __m128i ix = _mm_loadu_si128(reinterpret_cast<const __m128i *>(colFirst + k));
    // Marks columns below 0 or above width - 2; the comparison available is "greater than", hence
    // the limit lowered by one.
    const __m128i out4 = _mm_or_si128(_mm_cmpgt_epi32(_mm_setzero_si128(), ix),
                                      _mm_cmpgt_epi32(ix, _mm_sub_epi32(lastX, _mm_set1_epi32(1))));
    if (!_mm_testz_si128(out4, out4)) {
      AxisRunScalar(fs, row, colFirst + k, colFraction + k, 4, out + S * k, inside + k);
      continue;
    }
    const __m256i fx =
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(colFraction + k)));
    const char *q[4];
    for (int i = 0; i < 4; ++i)
      q[i] = rowBase + int64_t{colFirst[k + i]} * 8;
    const __m256i s01 =
        BilinearPair(q[0], q[1], f.step1, _mm256_permutevar8x32_epi32(fx, lanes01), fy);
    const __m256i s23 =
        BilinearPair(q[2], q[3], f.step1, _mm256_permutevar8x32_epi32(fx, lanes23), fy);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + S * k), s01);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + S * (k + 2)), s23);
    std::memset(inside + k, 1, 4);
  }
  AxisRunScalar(fs, row, colFirst + k, colFraction + k, n - k, out + S * k, inside + k);
}

// Eight consecutive samples from p, each paired with its right neighbour (the neighbour in the
// high 16 bits), as the gathers of the grey kernels give them.
ORV_AVX2 inline __m256i GreyPairs8(const char *p) {
  // The two loads cover nine samples, from p to the right neighbour of the eighth; the check that
  // the columns are interior guarantees that the ninth exists.
  const __m256i s0 = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
  const __m256i s1 =
      _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 2)));
  return _mm256_or_si256(s0, _mm256_slli_epi32(s1, 16));
}

// The grey form of AxisRunAvx2, eight points at a time; consecutive columns (a plain shift) are
// loaded, others gathered.
ORV_AVX2 void AxisRunGreyAvx2(const FrameSampler &fs, const RunFrame &f, const SampleAxis &row,
                              const int32_t *colFirst, const int32_t *colFraction, int32_t n,
                              int32_t *out, uint8_t *inside) {
  const __m256i lastX = _mm256_set1_epi32(f.width - 1);
  const __m256i fy = _mm256_set1_epi32(row.fraction);
  const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const char *rowBase = f.base + int64_t{row.first} * f.step1;
  const auto *lo = reinterpret_cast<const int *>(rowBase);
  const auto *hi = reinterpret_cast<const int *>(rowBase + f.step1);
  constexpr int S = FrameSampler::kSampleStride;
  int32_t k = 0;
  for (; k + 8 <= n; k += 8) {
    const __m256i ix = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(colFirst + k));
    const __m256i outside =
        _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), ix),
                        _mm256_cmpgt_epi32(ix, _mm256_sub_epi32(lastX, _mm256_set1_epi32(1))));
    if (!_mm256_testz_si256(outside, outside)) {
      AxisRunScalar(fs, row, colFirst + k, colFraction + k, 8, out + S * k, inside + k);
      continue;
    }
    const __m256i fx = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(colFraction + k));
    __m256i a, b;
    const __m256i run = _mm256_add_epi32(_mm256_set1_epi32(colFirst[k]), steps);
    // The mask is -1 when all 32 bytes agree, that is when the eight columns are colFirst[k] to
    // colFirst[k] + 7.
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(ix, run)) == -1) {
      const char *q = rowBase + int64_t{colFirst[k]} * 2;
      a = GreyPairs8(q);
      b = GreyPairs8(q + f.step1);
    } else {
      const __m256i at = _mm256_add_epi32(ix, ix);
      a = _mm256_i32gather_epi32(lo, at, 1);
      b = _mm256_i32gather_epi32(hi, at, 1);
    }
    StoreGrey8(BilinearGrey(a, b, fx, fy), out + S * k);
    std::memset(inside + k, 1, 8);
  }
  AxisRunScalar(fs, row, colFirst + k, colFraction + k, n - k, out + S * k, inside + k);
}
#endif

} // namespace

void FrameSampler::SampleAxisRun(const SampleAxis &row, const int32_t *colFirst,
                                 const int32_t *colFraction, int32_t n, int32_t *out,
                                 uint8_t *inside) const {
  // Area sampling and rows without a lower neighbour are not done here: every flag is cleared and
  // out is left alone. A cleared flag therefore means "not sampled by this run", and the point may
  // still have an edge sample through the position functions.
  if (mode > 0 || row.first < 0 || row.first >= FrameHeight() - 1) {
    std::memset(inside, 0, size_t(n));
    return;
  }
#if ORV_SAMPLER_AVX2
  // Enlarging may use the kernels too, since the fractions arrive ready made in row and
  // colFraction. Nearest sampling (a negative option) and signed values follow other formulas and
  // stay scalar.
  if (option >= 0 && !isSigned && VectorKernels()) {
    const RunFrame f{base, step1, FrameWidth(), FrameHeight()};
    // Pixels must be adjacent along x, because the kernels load a pixel and its right neighbour
    // together; a frame stored column by column takes the scalar loop.
    if (!grey && step0 == 8) {
      AxisRunAvx2(*this, f, row, colFirst, colFraction, n, out, inside);
      return;
    }
    if (grey && step0 == 2 && GatherReaches(f)) {
      AxisRunGreyAvx2(*this, f, row, colFirst, colFraction, n, out, inside);
      return;
    }
  }
#endif
  AxisRunScalar(*this, row, colFirst, colFraction, n, out, inside);
}

void FrameSampler::SampleRotationRun(const double *colH, const double *colG, double rh, double rg,
                                     int32_t n, int32_t *out, uint8_t *inside) const {
#if ORV_SAMPLER_AVX2
  // The vector kernel covers the inlined case of SampleAt on pixels 8 bytes apart along x.
  if (mode == 0 && option >= 0 && !isSigned && VectorKernels()) {
    const RunFrame f{base, step1, FrameWidth(), FrameHeight()};
    if (!grey && step0 == 8) {
      RotationRunAvx2(*this, f, colH, colG, rh, rg, n, out, inside);
      return;
    }
    if (grey && step0 == 2 && GatherReaches(f)) {
      RotationRunGreyAvx2(*this, f, colH, colG, rh, rg, n, out, inside);
      return;
    }
  }
#endif
  RotationRunScalar(*this, colH, colG, rh, rg, n, out, inside);
}

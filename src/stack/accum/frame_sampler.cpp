#include "stack/accum/frame_sampler.h"

#include "image/pixels/drgb16.h"

#include <algorithm>
#include <cmath>

namespace {

inline int32_t FloorInt(double v) { return static_cast<int32_t>(std::floor(v)); }

// Plain, enlarge and translation axes: a position left of the frame uses pixel 0 alone when at
// least half of it is covered (code 4), one at the last pixel uses that alone when less than
// half of the next is wanted (code 1).
int EdgeRule(int32_t first, int32_t fraction, int32_t size, SampleAxis &a) {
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
  const int32_t size = a.size;
  int32_t last = a.first + a.fullCount + 1;
  if (last < 0 || (last == 0 && a.fraction == 0) || a.first >= size)
    return 0;
  int code = 7;
  if (a.first < 0) {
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
  const double upper = bayer ? 1.03 : 1.003;
  const double lower = bayer ? 0.95 : 0.995;
  if (s > upper)
    return -1;
  if (s >= lower)
    return 0;
  return FloorInt(1.0 / s);
}

void FrameSampler::SetModeByScale(double s, bool bayer) {
  footprint = 1.0 / s;
  mode = ModeForScale(s, bayer);
  if (mode > 0)
    areaWeight = static_cast<int32_t>(footprint * footprint * 256.0);
}

void FrameSampler::SetRotationScale(double sin, double cos, double c, bool bayer) {
  SetModeByScale(c, bayer);
  kind = KindRotation;
  std::fill(m, m + 8, 0.0);
  // A cosine snapped to 1 with a sine that is not 0 is still a turn (below about 0.026°).
  if (!IsNoRotation(sin, cos)) {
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
  if (c == 1.0) {
    kind = KindTranslation;
    inverseScale = 1.0;
  } else {
    kind = KindScale;
    inverseScale = 1.0 / c;
  }
}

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

double FrameSampler::ScalePolynomial(double s) {
  const double inv = 1.0 / s;
  double *c[2] = {poly.cx, poly.cy};
  double sum = 0;
  for (double *k : c) {
    k[1] *= inv;
    k[2] *= inv;
    if (polyType == 2 || polyType == 3)
      for (int i = 3; i < 6; ++i)
        k[i] *= inv * inv;
    if (polyType == 3)
      for (int i = 6; i < 8; ++i)
        k[i] *= inv * inv * inv;
    double len = std::hypot(k[1], k[2]);
    if (len < 1e-22)
      len = 1;
    sum += 1.0 / len;
  }
  return sum / 2;
}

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

void FrameSampler::SetFramePosition(double dx, double dy) {
  Arr2DIter f = frame;
  f.Rewind();
  base = f.address;
  step0 = f.cursor[0].step;
  step1 = f.cursor[1].step;
  X0 = FrameWidth() / 2 + dx;
  Y0 = FrameHeight() / 2 + dy;
}

void FrameSampler::SetWorkingCentre(double cx, double cy, bool prepare) {
  centreX = cx;
  centreY = cy;
  if (prepare)
    Prepare();
}

void FrameSampler::Prepare() {
  switch (kind) {
  case KindTranslation: {
    const double hx = X0 - centreX, hy = Y0 - centreY;
    offsetX = FloorInt(hx);
    offsetY = FloorInt(hy);
    fixedX = static_cast<int32_t>((hx - offsetX) * 256.0);
    fixedY = static_cast<int32_t>((hy - offsetY) * 256.0);
    kind = offsetX != 0 ? (offsetY != 0 ? 3 : 1) : (offsetY != 0 ? 2 : 0);
    break;
  }
  case KindScale:
    centreX = centreX * inverseScale - X0;
    centreY = centreY * inverseScale - Y0;
    break;
  case KindRotation:
    X0 += (m[0] - m[3] - footprint) / 2;
    Y0 += (m[3] + m[0] - footprint) / 2;
    break;
  default:
    break;
  }
}

// ---- positioning ----------------------------------------------------------------------------

int FrameSampler::AxisCode(double h, SampleAxis &a) const {
  const int32_t first = FloorInt(h);
  if (mode > 0) {
    const int32_t last = FloorInt(h + footprint);
    a.first = first;
    a.firstWeight = 256 - static_cast<int32_t>((h - first) * 256.0);
    a.fraction = static_cast<int32_t>((h + footprint - last) * 256.0);
    a.fullCount = last - first - 1;
    return ClipArea(a);
  }
  int32_t f = first, fraction;
  if (mode < 0) {
    const double over = h - first + footprint;
    fraction = over > 1.0 ? static_cast<int32_t>((over - 1.0) / footprint * 256.0) : 0;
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

void FrameSampler::MapPoint(int x, int y, double &h, double &g) const {
  if (kind == KindRotation) {
    h = X0 + (x - centreX) * m[0] + (centreY - y) * m[3];
    g = Y0 + (y - centreY) * m[4] + (x - centreX) * m[3];
    return;
  }
  double u = x - centreX, v = y - centreY;
  if (polyType == PolyTransform::KindDistortion) {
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
  if (!(h < p.x.size) || !(h > -footprint) || !(g < p.y.size) || !(g > -footprint))
    return 0;
  const int cx = AxisCode(h, p.x);
  const int cy = AxisCode(g, p.y);
  return mode > 0 ? std::min(cx, cy) : Combine(cx, cy);
}

void FrameSampler::RotationColumnTerms(int x, double &h, double &g) const {
  h = X0 + (x - centreX) * m[0];
  g = (x - centreX) * m[3];
}

void FrameSampler::RotationRowTerms(int y, double &h, double &g) const {
  h = (centreY - y) * m[3];
  g = Y0 + (y - centreY) * m[4];
}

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
  const int32_t v = dRGB16Word(p, c);
  if (isSigned && (dRGB16Word(p, 3) & dRGB16SignBit(c)))
    return v - 65536;
  return v;
}

void FrameSampler::SampleOther(const SamplePos &p, int32_t out[3]) const {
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
  const char *q10 = fx ? q00 + step0 : q00;
  const char *q01 = fy ? q00 + step1 : q00;
  const char *q11 = fy ? q10 + step1 : q10;
  for (int c = 0; c < 3; ++c) {
    const int64_t p00 = Word(q00, c), p10 = Word(q10, c), p01 = Word(q01, c), p11 = Word(q11, c);
    if (!isSigned) {
      const int64_t v = ((p10 - p00) * fx * 256 +
                         fy * ((p01 - p00) * 256 + fx * (p11 + p00 - p01 - p10)) + p00 * 65536) >>
                        16;
      out[c] = static_cast<int32_t>(v & 0xFFFF);
    } else {
      out[c] = static_cast<int32_t>(
          ((p10 - p00) * fx * 128 + ((p01 - p00) * 256 + fx * (p00 + p11 - p10 - p01)) * (fy >> 1) +
           p00 * 32768) >>
          15);
    }
  }
}

void FrameSampler::SampleBayerAt(const SamplePos &p, int32_t out[6], int phaseX, int phaseY) const {
  for (int i = 0; i < 6; ++i)
    out[i] = 0;
  const int32_t ix = p.x.first, iy = p.y.first;
  if (mode > 0) {
    SampleAt(p, out);
    out[3] = out[4] = out[5] = 256;
    return;
  }
  if (ix >= p.x.size - 1 || iy >= p.y.size - 1)
    return;
  static constexpr int kChannel[4][4] = {{1, 2, 0, 1}, {2, 1, 1, 0}, {0, 1, 1, 2}, {1, 0, 2, 1}};
  const int32_t fx = p.x.fraction, fy = p.y.fraction;
  const int32_t fxy = (fx * fy) >> 8;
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
  const int64_t w = (fx * 256 * (a10 - a00) +
                     ((a01 - a00) * 256 + (a11 + a00 - a10 - a01) * fx) * fy + a00 * 65536) >>
                    8;
  out[3] = static_cast<int64_t>(gain * static_cast<double>(w));
}

// The master of the polynomial correction: the fitted surface scaled into a Flat or taken as a
// Dark, the stripe factors or offsets per row and column, and the parameter text.

#include "imagewin/postproc/polynom_surface.h"

#include "base/compute/polynomial.h"
#include "image/pixels/drgb16.h"
#include "stack/accum/frame_prep.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Level of a flat without a surface. Line factors multiply it later, so a factor can rise to
// almost 16 before Word() clamps at 65535.
constexpr double kNeutralFlat = 4096;

const double *Doubles(const Arry &a) { return reinterpret_cast<const double *>(a.Data()); }

inline uint16_t *PixelWords(const PixelGrid &g, int32_t x, int32_t y) {
  return reinterpret_cast<uint16_t *>(g.At(x, y));
}

// Clamps before adding the half: 65535 becomes 65535.5 and truncates back to 65535, so rounding
// cannot wrap to 0. Flats pass lo = 1 where the result will serve as a divisor.
inline uint16_t Word(double v, double lo) { return uint16_t(std::clamp(v, lo, 65535.0) + 0.5); }

// The surface of one corrected channel along a column of the image.
class SurfaceColumns {
public:
  // Keeps references to both arguments, so they must outlive this object.
  SurfaceColumns(const PolynomMasterInput &in, const SampleSelection &sel) : in_(in), sel_(sel) {
    if (in.tiled)
      tiled_.Init(in.tiled);
  }
  bool HasSurface() const { return in_.tiled || (in_.order >= 0 && in_.coeff && in_.grid); }
  // Writes h values to out, unscaled by any flat factor. Tiled surfaces are read back from their
  // image; otherwise the polynomial is evaluated at the grid coordinates. In a joint selection,
  // each channel reads coefficient set 0.
  void Column(int c, int32_t x, int32_t h, double *out) const {
    if (in_.tiled) {
      for (int32_t y = 0; y < h; ++y)
        out[y] = PixelWords(tiled_, x, y)[c];
      return;
    }
    const std::vector<double> &k = (*in_.coeff)[sel_.joint != 0 ? 0 : c];
    // A channel without coefficients yields a constant 1 instead of reading an empty vector.
    if (k.empty()) {
      std::fill(out, out + h, 1.0);
      return;
    }
    const double gx = Doubles(in_.grid->x)[x];
    const double *gy = Doubles(in_.grid->y);
    // The background's joint sum serves as the mean of the selected channels.
    const double scale = !in_.flatten && sel_.joint > 0 ? 1.0 / sel_.SelectedCount() : 1.0;
    for (int32_t y = 0; y < h; ++y)
      out[y] = scale * (in_.radial ? RadialPolynomValue(gx, gy[y], k.data(), int32_t(k.size()))
                                   : PolyValue2D(gx, gy[y], k.data(), in_.order));
  }

private:
  const PolynomMasterInput &in_;
  const SampleSelection &sel_;
  PixelGrid tiled_;
};

// Sums and counts per line (row or column) and channel.
struct LineSums {
  std::vector<double> sum[3];
  std::vector<uint32_t> count[3];
  void Size(size_t n) {
    for (int c = 0; c < 3; ++c) {
      sum[c].assign(n, 0.0);
      count[c].assign(n, 0u);
    }
  }
};

} // namespace

// Both records live as long as the program and are handed out by reference, so a caller's changes
// persist to the next call. Index 0 is the background, index 1 the flat.
PolynomSettings &PolynomRecord(bool flatten) {
  static PolynomSettings records[2] = {{.bits = 0x202}, {}};
  return records[flatten ? 1 : 0];
}

// Returns nullptr on success, otherwise an error text. The surface is written first, then the
// stripes are measured against that master and worked into it, so the order of the two stages
// matters. A refusal of the surface comes after master has already been recreated.
const char *BuildPolynomMaster(const PolynomMasterInput &in, const Arry &image,
                               const SampleSelection &sel, Arry &master, int32_t &offset) {
  offset = 0;
  PixelGrid src;
  if (!src.Init(&image))
    return kPolynomFitFailed;
  const int32_t w = src.width, h = src.height;
  CreateRGB16Image(master, uint32_t(w), uint32_t(h));
  PixelGrid m;
  m.Init(&master);
  const SurfaceColumns surface(in, sel);
  // A negative order switches the surface off even when a tiled image is present.
  const bool polynom = in.order >= 0 && surface.HasSurface();
  std::vector<double> column(size_t(std::max(h, 1)));
  if (in.flatten) {
    double u = 65535.0 / 16, base = kNeutralFlat;
    if (polynom) {
      // With no channel selected, t stays at -HUGE_VAL and the check below refuses that case too.
      double t = -HUGE_VAL, o = HUGE_VAL;
      // For tiles the extremes come from the caller and are not searched for here, so they must
      // match the tiled image.
      if (in.tiled) {
        o = in.tiledMinMax[0];
        t = in.tiledMinMax[1];
      } else {
        for (int32_t x = 0; x < w; ++x)
          for (int c = 0; c < 3; ++c)
            if (sel.channel[c]) {
              surface.Column(c, x, h, column.data());
              for (int32_t y = 0; y < h; ++y) {
                t = std::max(t, column[size_t(y)]);
                o = std::min(o, column[size_t(y)]);
              }
            }
      }
      // A surface that never rises above 0 cannot be a flat: refuse instead of dividing by it.
      if (!(t > 0))
        return kPolynomFitFailed;
      // Scales the surface's peak to full range, or to its share of it for a joint sum. With three
      // channels and t = 30000, u is 65535 / 3 / 30000 = 0.728, and the peak lands at 21845.
      u = 65535.0 / (sel.joint > 0 ? sel.SelectedCount() : 1) / t;
      // Leaves headroom for the line factors, which would otherwise push bright parts into the
      // clamp.
      if (in.stripes)
        u /= 16;
      base = o * u;
    }
    // The scaled minimum of the surface fills the channels that are not selected. The lower bound
    // 1 keeps it usable as a divisor.
    const uint16_t f = Word(base, 1);
    if (in.baseOut)
      *in.baseOut = f;
    for (int32_t x = 0; x < w; ++x) {
      for (int32_t y = 0; y < h; ++y) {
        uint16_t *p = PixelWords(m, x, y);
        p[0] = p[1] = p[2] = f;
      }
      if (polynom)
        for (int c = 0; c < 3; ++c)
          if (sel.channel[c]) {
            surface.Column(c, x, h, column.data());
            for (int32_t y = 0; y < h; ++y)
              PixelWords(m, x, y)[c] = Word(column[size_t(y)] * u, 1);
          }
    }
  } else if (polynom) {
    if (in.baseOut)
      *in.baseOut = 0;
    // A dark stays in image counts without scaling, because it is subtracted and not divided by.
    for (int32_t x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c)
        if (sel.channel[c]) {
          surface.Column(c, x, h, column.data());
          for (int32_t y = 0; y < h; ++y)
            PixelWords(m, x, y)[c] = Word(column[size_t(y)], 0);
        }
  }
  if (!in.stripes)
    return nullptr;

  // Stripes: what each line deviates by, from the pixels that pass the sample rules.
  LineSums rows, cols;
  rows.Size(size_t(h));
  cols.Size(size_t(w));
  for (int32_t x = 0; x < w; ++x)
    for (int32_t y = 0; y < h; ++y) {
      const uint16_t *s = PixelWords(src, x, y);
      const uint16_t *d = PixelWords(m, x, y);
      for (int c = 0; c < 3; ++c) {
        // Value() gives NaN for a rejected pixel. In a joint selection the verdict is the same for
        // each selected channel, since it depends on their sum or minimum.
        if (!sel.channel[c] || std::isnan(sel.Value(s, c, x, y)))
          continue;
        double v;
        if (in.flatten) {
          if (d[c] == 0)
            continue;
          // The ratio of image to master. The factor 4096 cancels later, when each line mean is
          // divided by the mean over the lines of the same channel.
          v = sel.joint != 0 ? s[c] * 4096.0 / d[c] : double(s[c]) / d[c];
        } else {
          v = double(s[c]) - d[c];
        }
        rows.sum[c][size_t(y)] += v;
        ++rows.count[c][size_t(y)];
        cols.sum[c][size_t(x)] += v;
        ++cols.count[c][size_t(x)];
      }
    }
  // Bit 0 of stripes selects rows and bit 1 columns. Both sums were gathered regardless; a null
  // entry keeps the unused one out of the steps below.
  LineSums *lines[2] = {(in.stripes & 1) ? &rows : nullptr, (in.stripes & 2) ? &cols : nullptr};
  if (in.flatten) {
    // Line means relative to the mean of all lines with counts; a channel without any stays 1.
    for (LineSums *l : lines)
      if (l)
        for (int c = 0; c < 3; ++c) {
          double total = 0;
          size_t used = 0;
          for (size_t i = 0; i < l->sum[c].size(); ++i)
            if (l->count[c][i]) {
              l->sum[c][i] /= l->count[c][i];
              total += l->sum[c][i];
              ++used;
            }
          // Averages the line means, not the pixels, so a line with few valid pixels weighs as
          // much as a full one. Means of 0.49 and 0.51 give 0.5 and the factors 0.98 and 1.02.
          const double mean = used ? total / double(used) : 0.0;
          for (size_t i = 0; i < l->sum[c].size(); ++i)
            l->sum[c][i] = mean > 0 && l->count[c][i] ? l->sum[c][i] / mean : 1.0;
        }
    // The surface was needed only to measure the factors, so it is now replaced by the neutral
    // level. With a negative order the master already holds that level.
    if (in.stripesOnly && in.order >= 0)
      for (int32_t x = 0; x < w; ++x)
        for (int32_t y = 0; y < h; ++y) {
          uint16_t *p = PixelWords(m, x, y);
          p[0] = p[1] = p[2] = uint16_t(kNeutralFlat);
        }
    for (int32_t x = 0; x < w; ++x)
      for (int32_t y = 0; y < h; ++y) {
        uint16_t *p = PixelWords(m, x, y);
        for (int c = 0; c < 3; ++c) {
          if (!sel.channel[c])
            continue;
          // Example on the neutral level: a row factor of 1.02 gives 4177.92, stored as 4178.
          double v = p[c];
          if (lines[0])
            v *= rows.sum[c][size_t(y)];
          if (lines[1])
            v *= cols.sum[c][size_t(x)];
          p[c] = Word(v, 0);
        }
      }
    return nullptr;
  }
  // Background: integer line means; the most negative one becomes the master's offset.
  int32_t low = 0;
  // Example with rows only: means of -3.7 and 2.4 truncate toward zero to -3 and 2, so low is -3.
  // Without a surface the lines are stored as 0 and 5, and adding the offset gives -3 and 2 again.
  for (LineSums *l : lines)
    if (l)
      for (int c = 0; c < 3; ++c)
        for (size_t i = 0; i < l->sum[c].size(); ++i) {
          // Lines without valid pixels get 0, which leaves them uncorrected.
          if (!sel.channel[c] || !l->count[c][i]) {
            l->sum[c][i] = 0;
            continue;
          }
          l->sum[c][i] = std::trunc(l->sum[c][i] / l->count[c][i]);
          low = std::min(low, int32_t(l->sum[c][i]));
        }
  // Since low starts at 0, the offset is never positive. It lets unsigned words carry negative
  // corrections, so whoever applies the master must take it into account.
  offset = low;
  // In these cases the stored surface is ignored and the lines alone make up the master.
  const bool replace = in.order < 0 || in.stripesOnly;
  for (int32_t x = 0; x < w; ++x)
    for (int32_t y = 0; y < h; ++y) {
      uint16_t *p = PixelWords(m, x, y);
      for (int c = 0; c < 3; ++c) {
        if (!sel.channel[c])
          continue;
        double v = replace ? -double(low) : double(p[c]) - low;
        v = std::min(v, 65535.0);
        if (lines[0])
          v += rows.sum[c][size_t(y)];
        if (lines[1])
          v += cols.sum[c][size_t(x)];
        p[c] = Word(v, 0);
      }
    }
  return nullptr;
}

// Builds the text piece by piece; settings that have no effect are left out.
std::string PolynomParamText(const PolynomTextInput &in) {
  std::string t;
  char b[96];
  if (in.order >= 0) {
    std::snprintf(b, sizeof b, "Poly(%d)", in.order);
    t += b;
    if (in.radial)
      t += " radial";
  }
  if (in.tiled) {
    t += ", Abschnitte(";
    // Both axes share one opening word, giving for example "Abschnitte(64, 8, 4)x(32, 8, 4)".
    for (int a = 0; a < 2; ++a) {
      if (a)
        t += "x(";
      std::snprintf(b, sizeof b, "%d, %d, %d)", in.tileSize[a], in.tileMargin[a],
                    in.tileOverlap[a]);
      t += b;
    }
  }
  // A limit at the top of the scale excludes nothing and is not mentioned.
  if (in.limit < 254.999) {
    std::snprintf(b, sizeof b, ", Intensitätslimit: <=%.3g", in.limit);
    t += b;
  }
  if (in.weightLimit > 0) {
    std::snprintf(b, sizeof b, ", Gewichtslimit: >=%d", in.weightLimit);
    t += b;
  }
  if (in.regionUse == 1)
    t += ", nur Bereichsliste";
  else if (in.regionUse == 2)
    t += ", ohne Bereichsliste";
  if (!in.tiled && in.order >= 0 && in.coeff)
    for (int c = 0; c < 3; ++c) {
      const std::vector<double> &k = (*in.coeff)[c];
      if (k.empty())
        continue;
      t += "\r\n  Poly";
      if (in.radial)
        t += "R";
      if (in.joint != 0) {
        t += ": ";
      } else {
        std::snprintf(b, sizeof b, "(%c): ", "rgb"[c]);
        t += b;
      }
      // The first two radial coefficients are the centre in grid coordinates. The text shows
      // centreX and centreY instead, so the list of coefficients starts at index 2.
      size_t first = 0;
      if (in.radial) {
        std::snprintf(b, sizeof b, "@(%d, %d) ", int(std::lround(in.centreX[c])),
                      int(std::lround(in.centreY[c])));
        t += b;
        first = 2;
      }
      for (size_t i = first; i < k.size(); ++i) {
        std::snprintf(b, sizeof b, i + 1 < k.size() ? "%.3g, " : "%.3g", k[i]);
        t += b;
      }
    }
  if (in.stripes) {
    if (in.order >= 0)
      t += ", ";
    if (in.stripes & 1)
      t += "Hor. ";
    if ((in.stripes & 3) == 3)
      t += "+ ";
    if (in.stripes & 2)
      t += "Vert. ";
    t += "Streifenkorrektur";
    // Shown in units of 256 counts: an offset of -384 appears as -1.5.
    if (in.offset < 0) {
      std::snprintf(b, sizeof b, " (Offset %.3g)", in.offset / 256.0);
      t += b;
    }
  }
  if (in.subField == 1)
    t += "\r\n Ausschnitt-Korrektur auf Gesamtbild ausgedehnt.";
  else if (in.subField == 2)
    t += "\r\n Nur Ausschnitt korrigiert.";
  return t;
}

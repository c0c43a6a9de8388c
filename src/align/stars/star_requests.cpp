/*
 * Turns star searches, star painting and star matching into operations on plain arrays, with no
 * window involved. A search picks one colour plane as the reference, whose stars fix the table's
 * rows and positions; the other planes are then measured at those positions or searched separately
 * and associated with the rows. Painting reads such a table back and undoes the same position
 * conventions before adding Gaussian profiles to the pixels. Matching loads two tables into star
 * lists and returns the fitted transform as an array. Peak 0 marks a plane without a measurement,
 * so the table must start zeroed.
 */
#include "align/stars/star_requests.h"

#include "align/match/match_driver.h"
#include "align/settings/align_settings.h"
#include "align/stars/star_list.h"
#include "base/array/arr_iter.h"
#include "base/array/arry.h"
#include "base/array/checked_access.h"
#include "base/engine/element_convert.h"
#include "image/pixels/drgb16.h"
#include "image/pixels/pixel_helpers.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr int kColumns = StarList::kTableColumns;
// Painting width for a star whose table width is not a finite positive number; a positive q[3]
// still caps it.
constexpr double kNoFwhm = 1111.0;

int32_t Bits(double v) { return TruncToInt32(v); }

// Rows of a star table while it is built.
struct Table {
  // Row-major, 17 values per row: x, y, then five values per plane, so plane 1 occupies columns 7
  // to 11.
  std::vector<double> v;
  int32_t rows = 0;
  double &At(int32_t r, int c) { return v[static_cast<size_t>(r) * kColumns + c]; }
  // Discards the former contents; the zeros are what later marks a plane as not measured in a row.
  void Resize(int32_t n) {
    rows = n;
    v.assign(static_cast<size_t>(n) * kColumns, 0.0);
  }
  // Leaves columns 0 and 1 alone, so a row keeps the reference position whichever plane is
  // written.
  void Put(int32_t r, int plane, const StarRec &s) {
    double *p = &At(r, 2 + 5 * plane);
    p[0] = s.peak;
    p[1] = s.fwhm;
    p[2] = s.eccentricity;
    p[3] = s.angle;
    p[4] = s.quality;
  }
  void Store(Arry &out) const {
    // A table without rows is an empty array: no array has a dimension of count 0.
    if (rows == 0) {
      out.Clear();
      return;
    }
    const uint32_t counts[2] = {static_cast<uint32_t>(rows), kColumns};
    // Built aside and swapped in, so the caller's array keeps its old contents until the new one
    // is filled.
    Arry made(ArrDouble, 2, counts);
    std::copy(v.begin(), v.end(), reinterpret_cast<double *>(made.Data()));
    out.Swap(made);
  }
};

double TableValue(const Arry &t, int32_t row, int32_t column) {
  const int32_t index[2] = {row, column};
  return LoadElementValue(t.ElementPtr(index, 1), t.Type());
}

// One colour plane of the image with the statistics the search needs; plane -3 the luminance.
bool ExtractPlane(ChannelImage &out, const Arry &image, int plane, int32_t formatWord) {
  // For example, format word 0x30 has bit 4 set, so the data is raw, and bits 5-6 give phase 1.
  const bool raw = formatWord & 0x10;
  const uint32_t flags =
      ChannelStats | (raw ? static_cast<uint32_t>((formatWord >> 5) & 3) : ChannelNotMosaic);
  const int code = raw && plane == 1 ? -1 : plane;
  return out.Extract(image, code, flags, nullptr) != nullptr;
}

// The search header: the window's settings, or one made from the parameters alone.
StarDetectSettings HeaderOf(const FindStarsParams &p, const StarDetectSettings *settings) {
  // Given settings win completely; the parameters for planes, star limit, median, fit radius and
  // threshold are then ignored.
  if (settings)
    return *settings;
  // A parameter out of its range, NaN included, keeps the default. The fit radius may be negative,
  // which makes the search estimate widths by walking down the flanks instead of fitting.
  StarDetectSettings h = StarList::Defaults;
  h.planes = p.Bits(0) & 7;
  if (p.p[2] >= 1)
    h.maxStars = p.Bits(2);
  if (p.p[3] >= 1)
    h.medianRadius = p.Bits(3);
  if (p.p[4] != 0 && std::isfinite(p.p[4]))
    h.fitRadius = p.Bits(4);
  if (p.p[5] > 0 && std::isfinite(p.p[5]))
    h.threshold = p.p[5];
  // Zero distance switches off the merging of close stars in the search, and edge 0 leaves just
  // the one-pixel margin that the neighbour test needs.
  h.edge = 0;
  h.minDistance = 0;
  return h;
}

// Stars of the plane (absolute pixel positions, rows from the bottom).
int SearchPlane(StarList &list, const ChannelImage &plane, const StarDetectSettings &header) {
  // Raw mode gives absolute positions and peaks in 16-bit units, and skips the sort by peak and
  // the statistics.
  list.header = header;
  return list.Search(plane, StarList::SearchRaw);
}

// Associates each star with the nearest-in-order table row closer than the limit: rows are tried
// alternately forward from the last association and backward from the row before it.
void Associate(Table &t, const StarList &stars, int plane, double limit2) {
  // With start 4 the rows are tried in the order 4, 3, 5, 2, 6, 1. The first one within the limit
  // wins, even if another is closer, and a later star landing on the same row overwrites the
  // earlier one. A star without a match is dropped and leaves start unchanged.
  int32_t start = 0;
  for (int32_t k = 0; k < stars.Count(); ++k) {
    const StarRec &s = stars[k];
    int32_t fwd = start, back = start - 1;
    while (fwd < t.rows || back >= 0) {
      for (int32_t r : {fwd, back}) {
        if (r < 0 || r >= t.rows)
          continue;
        const double dx = t.At(r, 0) - s.x, dy = t.At(r, 1) - s.y;
        if (dx * dx + dy * dy < limit2) {
          t.Put(r, plane, s);
          start = r;
          goto next;
        }
      }
      ++fwd;
      --back;
    }
  next:;
  }
}

// Measures the plane at the table's positions instead of searching it. The reference width goes in
// with the position because the fit radius is that width rounded up. A failed fit returns peak 0,
// and a star that moved by the limit or more is rejected; both leave the row's values for this
// plane as they were.
void Remeasure(Table &t, const ChannelImage &image, const StarDetectSettings &header, int plane,
               int reference, double limit2) {
  StarList list;
  list.header = header;
  list.Allocate(t.rows);
  for (int32_t r = 0; r < t.rows; ++r) {
    StarRec &s = list[r];
    s.x = t.At(r, 0);
    s.y = t.At(r, 1);
    s.fwhm = t.At(r, 2 + 5 * reference + 1);
  }
  list.Remeasure(image, StarList::SearchRaw);
  for (int32_t r = 0; r < t.rows; ++r) {
    const StarRec &s = list[r];
    // The re-measured record holds the position change.
    if (s.peak > 0 && s.x * s.x + s.y * s.y < limit2) {
      StarRec moved = s;
      t.Put(r, plane, moved);
    }
  }
}

} // namespace

// The global qualifier is needed: inside the class the member's own name hides the free function.
int32_t FindStarsParams::Bits(int i) const { return ::Bits(p[i]); }

void SetStarValues(Arry &table, int32_t row, int32_t firstColumn, const StarRec &star) {
  // Same order as Table::Put, so both ways of writing a star agree on the columns.
  const double v[5] = {star.peak, star.fwhm, star.eccentricity, star.angle, star.quality};
  for (int k = 0; k < 5; ++k) {
    const int32_t index[2] = {row, firstColumn + k};
    StoreElementValue(table.ElementPtr(index, 1), table.Type(), v[k]);
  }
}

int FindStarsInImage(Arry &out, const Arry &image, const FindStarsParams &params,
                     const StarDetectSettings *settings, int32_t formatWord) {
  if (image.Rank() != 2)
    return -1;
  StarDetectSettings header = HeaderOf(params, settings);
  const int32_t p0 = params.Bits(0), p1 = params.Bits(1);
  // No plane selected means all three.
  const int mask = (header.planes & 7) ? (header.planes & 7) : 7;
  const double baseThreshold = header.threshold;
  // Planes after the reference may use a lower threshold: with base 4 and p[6] not positive, they
  // are searched at 2.
  const double laterThreshold = (params.p[6] > 0 ? params.p[6] : 0.5) * baseThreshold;
  const double limit2 = params.p[7] * params.p[7];
  const bool independent = p0 & 0x80;

  // The first selected plane that yields stars becomes the reference. Bit 4 puts blue first and
  // takes precedence over bit 3, which puts green first.
  int order[3] = {0, 1, 2};
  if (p0 & 0x10) {
    order[0] = 2;
    order[2] = 0;
  } else if (p0 & 0x08) {
    order[0] = 1;
    order[1] = 0;
  }
  Table t;
  int reference = -1;
  int missingAt = -1; // position in the order of a plane that found no stars before a reference
  for (int i = 0; i < 3; ++i) {
    const int plane = order[i];
    if (!(mask & (1 << plane)))
      continue;
    // The luminance stars supply the rows and provisional values in this plane's columns. The
    // plane then counts as the reference and is measured below like the others, replacing those
    // values where that succeeds. If the luminance gives no stars, the plane itself is searched.
    if (reference < 0 && (p0 & 0x40)) {
      ChannelImage lum;
      StarList found;
      StarDetectSettings copy = header;
      copy.threshold = baseThreshold;
      if (ExtractPlane(lum, image, -3, formatWord) && SearchPlane(found, lum, copy) > 0) {
        t.Resize(found.Count());
        for (int32_t r = 0; r < found.Count(); ++r) {
          t.At(r, 0) = found[r].x;
          t.At(r, 1) = found[r].y;
          t.Put(r, plane, found[r]);
        }
        reference = plane;
      }
    }
    ChannelImage samples;
    if (!ExtractPlane(samples, image, plane, formatWord))
      continue;
    header.threshold = reference >= 0 && plane != reference ? laterThreshold : baseThreshold;
    if (reference < 0 || independent) {
      StarList found;
      if (SearchPlane(found, samples, header) <= 0) {
        if (reference < 0 && missingAt < 0)
          missingAt = i;
        continue;
      }
      if (reference < 0) {
        t.Resize(found.Count());
        for (int32_t r = 0; r < found.Count(); ++r) {
          t.At(r, 0) = found[r].x;
          t.At(r, 1) = found[r].y;
          t.Put(r, plane, found[r]);
        }
        reference = plane;
        // If red finds nothing and green does, the order 0, 1, 2 becomes 1, 0, 2 and the loop
        // restarts, the -1 becoming 0 on the increment. It restarts at most once, because the
        // reference stays set and missingAt is recorded only without one.
        if (missingAt >= 0) {
          // The planes before it are measured again at the new reference positions.
          std::swap(order[i], order[0]);
          missingAt = -1;
          i = -1;
        }
        continue;
      }
      Associate(t, found, plane, limit2);
    } else {
      Remeasure(t, samples, header, plane, reference, limit2);
    }
  }
  if (reference < 0) {
    t.Resize(0);
    t.Store(out);
    return 0;
  }
  // Planes without a measurement take the reference's width and, when asked, a scaled peak.
  bool after = false;
  // Runs after all measuring, since peak 0 is the sign that a plane has no value in a row. With
  // p[8] = 0.5 a reference peak of 40000 gives 20000; without a positive p[8] the peak stays 0.
  for (int plane : order) {
    if (plane == reference) {
      after = true;
      continue;
    }
    if (!after || !(mask & (1 << plane)))
      continue;
    for (int32_t r = 0; r < t.rows; ++r) {
      if (t.At(r, 2 + 5 * plane) != 0)
        continue;
      t.At(r, 2 + 5 * plane + 1) = t.At(r, 2 + 5 * reference + 1);
      if (params.p[8] > 0)
        t.At(r, 2 + 5 * plane) = std::min(65535.0, params.p[8] * t.At(r, 2 + 5 * reference));
    }
  }
  // Positions: rows from the top unless bit 1 asks for the bottom; bit 0 centres them.
  const int32_t W = static_cast<int32_t>(image.DimSize(0));
  const int32_t H = static_cast<int32_t>(image.DimSize(1));
  for (int32_t r = 0; r < t.rows; ++r) {
    double &x = t.At(r, 0), &y = t.At(r, 1);
    if (!(p1 & 2))
      y = (H - 1) - y;
    // Centring follows the flip and uses integer halves; painting undoes both in reverse. With H =
    // 100, y = 10 becomes 89, then 39, and painting returns 39 + 50 = 89, then 10.
    if (p1 & 1) {
      x -= W / 2;
      y -= H / 2;
    }
  }
  t.Store(out);
  return t.rows;
}

bool PaintStarsInto(Arry &image, const Arry &table, PaintStarsParams &params) {
  double *q = params.q;
  // The flags must be read before q[0] is reused for the count, which is 0 on an early return.
  const int32_t q0 = Bits(q[0]), q1 = Bits(q[1]);
  q[0] = 0;
  if (image.Rank() != 2 || !image.Data() || image.ElementSize() != 8 || table.Rank() != 2 ||
      !table.Data() || table.DimSize(1) < static_cast<uint32_t>(kColumns))
    return false;
  const int mask = (q0 & 7) ? (q0 & 7) : 7;
  Arr2DIter it;
  if (!it.Init(&image))
    return false;
  // Sizes and byte steps come from the iterator, so the loops below follow the area and layout it
  // describes.
  const int32_t W = static_cast<int32_t>(it.cursor[0].count);
  const int32_t H = static_cast<int32_t>(it.cursor[1].count);
  const int64_t s0 = it.cursor[0].step, s1 = it.cursor[1].step;
  char *base = it.address;
  const int32_t rows = static_cast<int32_t>(table.DimSize(0));

  double gain = q[4];
  // Scales all stars by one factor so that the largest selected peak fits 16 bits, keeping their
  // ratios: a largest peak of 131070 halves the gain.
  if (q1 & 8) {
    double largest = 0;
    for (int32_t r = 0; r < rows; ++r)
      for (int p = 0; p < 3; ++p)
        if (mask & (1 << p)) {
          const double k = TableValue(table, r, 2 + 5 * p);
          if (std::isfinite(k))
            largest = std::max(largest, k);
        }
    if (largest > 65535)
      gain *= 65535 / largest;
  }
  const auto usable = [](double f) { return std::isfinite(f) && f > 0 ? f : kNoFwhm; };
  const auto capped = [&](double f) { return q[3] > 0 ? std::min(f, q[3]) : f; };
  int32_t count = 0;
  for (int32_t r = 0; r < rows; ++r) {
    double x = TableValue(table, r, 0), y = TableValue(table, r, 1);
    double peak[3], fwhm[3];
    // An infinite width is accepted, as it gets a substitute later; NaN rejects the row. Planes
    // outside the mask have no say.
    bool finite = std::isfinite(x) && std::isfinite(y), zero = false;
    for (int p = 0; p < 3; ++p) {
      peak[p] = TableValue(table, r, 2 + 5 * p);
      fwhm[p] = TableValue(table, r, 3 + 5 * p);
      if (mask & (1 << p)) {
        finite = finite && std::isfinite(peak[p]) && !std::isnan(fwhm[p]);
        zero = zero || peak[p] == 0;
      }
    }
    // A row without a position, peak or width paints nothing and is not counted.
    if (!finite || ((q0 & 8) && zero))
      continue;
    if (q1 & 1) {
      x += W / 2;
      y += H / 2;
    }
    if (!(q1 & 2))
      y = (H - 1) - y;
    double starF = kNoFwhm;
    // One width for all planes of the star, taken from the narrowest usable one, so that its
    // colours share the same profile.
    if (q[2] > 0 && (q0 & 0x10)) {
      double smallest = -1;
      for (int p = 0; p < 3; ++p)
        if ((mask & (1 << p)) && peak[p] >= 0.5 && std::isfinite(fwhm[p]) && fwhm[p] > 0)
          smallest = smallest < 0 ? fwhm[p] : std::min(smallest, fwhm[p]);
      starF = capped(q[2] * (smallest > 0 ? smallest : kNoFwhm));
    }
    for (int p = 0; p < 3; ++p) {
      if (!(mask & (1 << p)) || !(peak[p] >= 0.5))
        continue;
      double F;
      // A q[2] of zero or less is a fixed width in pixels, at least 1: -3 paints every star with
      // FWHM 3.
      if (q[2] <= 0)
        F = std::max(1.0, -q[2]);
      else if (q0 & 0x10)
        F = starF;
      else
        F = capped(q[2] * usable(fwhm[p]));
      if (!(F > 0) || !std::isfinite(F))
        continue;
      // Makes F the full width at half maximum: at distance F/2 the exponent is -ln(16)/4 = -ln 2,
      // a factor of one half.
      const double v = -std::log(16.0) / (F * F);
      const double a = gain * peak[p];
      if (!(a > 1) || !std::isfinite(a))
        continue;
      // Squared distance at which the profile has fallen to 1, below which painting stops. For a =
      // 16 this is F * F, so the reach is F.
      const double R = -std::log(a) / v;
      const double reach = std::sqrt(R);
      // Clamped while still double, so a star far outside ends as an empty range before the
      // conversion to int32_t.
      const double c0 = std::max(0.0, std::ceil(x - reach)),
                   c1 = std::min(W - 1.0, std::floor(x + reach));
      const double r0 = std::max(0.0, std::ceil(y - reach)),
                   r1 = std::min(H - 1.0, std::floor(y + reach));
      if (!(c0 <= c1) || !(r0 <= r1))
        continue;
      // Columns outside, rows inside: the rows of a column lie next to each other.
      for (int32_t c = static_cast<int32_t>(c0); c <= static_cast<int32_t>(c1); ++c) {
        const double dx2 = (x - c) * (x - c);
        char *column = base + c * s0;
        for (int32_t rr = static_cast<int32_t>(r0); rr <= static_cast<int32_t>(r1); ++rr) {
          const double d2 = dx2 + (y - rr) * (y - rr);
          if (!(d2 < R))
            continue;
          char *e = column + rr * s1;
          // Loaded afresh for each plane, so overlapping stars add up; the sum saturates at 65535
          // and loses its fraction.
          dRGB16 px = dRGB16::Load(e);
          const double sum = px.w[p] + a * std::exp(v * d2);
          px.w[p] = static_cast<uint16_t>(std::min(65535.0, sum));
          px.Store(e);
        }
      }
    }
    // Counts a row that passed the checks, even if its planes were too faint or lay outside the
    // image.
    ++count;
  }
  q[0] = count;
  return count > 0;
}

int MatchStarLists(Arry &result, StarList &reference, StarList &list, int32_t flags,
                   int32_t deviation) {
  if (reference.Count() <= 0 || list.Count() <= 0)
    return -1;
  AlignSettings settings = AlignSettings::Defaults();
  settings.scaling = static_cast<int16_t>(flags & 3);
  // Clamped before narrowing, so 40000 becomes 32767 instead of wrapping to a negative number.
  settings.maxDeviation = static_cast<int16_t>(std::clamp(deviation, -32768, 32767));
  if (flags & 8)
    settings.options |= AlignSettings::OptThirdOrder;
  else
    settings.options &= ~AlignSettings::OptThirdOrder;
  // A non-null return is the matcher's failure text; leaving here keeps the caller's result
  // untouched.
  if (reset_A_coords(reference, list, settings, nullptr))
    return -1;
  PolyTransform t = settings.result.transform;
  // N becomes the number of reference stars inside the reference's sub-field, N_Master that of all
  // its stars.
  int32_t inside = 0;
  for (int32_t i = 0; i < reference.Count(); ++i)
    inside += reference.InSubField(reference[i]) ? 1 : 0;
  t.N = inside;
  t.N_Master = reference.Count();
  Arry made;
  t.ToArray(made);
  result.Swap(made);
  return 0;
}

int MatchStarTables(Arry &result, const Arry &reference, const Arry &list, int32_t planeMask,
                    int32_t flags, int32_t deviation) {
  // A table that yields no stars leaves its list empty, which the count check in MatchStarLists
  // turns into -1.
  StarList a, b;
  a.FromTable(reference, planeMask);
  b.FromTable(list, planeMask);
  return MatchStarLists(result, a, b, flags, deviation);
}

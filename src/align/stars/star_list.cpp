/*
 * Holds a list of stars with summary figures, a position box and an optional sub-field, and
 * converts it to and from a numeric table. A list gets its records through Allocate, SetStars or
 * FromTable; Append then fills free slots, which exist while count is below capacity − 1. Clear
 * drops the records but leaves count and the statistics, so hasArray decides whether count is
 * backed by data. Changing records does not refresh the means; ComputeStats has to be called for
 * that.
 */
#include "align/stars/star_list.h"

#include "align/match/match_star.h"
#include "base/array/arry.h"
#include "base/array/checked_access.h"
#include "base/text/new_str.h"
#include "image/geometry/poly_transform.h"
#include "image/geometry/sub_field.h"

#include <algorithm>
#include <climits>
#include <cmath>

const StarDetectSettings StarList::Defaults{};

StarList &StarList::operator=(const StarList &other) {
  if (this == &other)
    return *this;
  header = other.header;
  axis[0] = other.axis[0];
  axis[1] = other.axis[1];
  minX = other.minX;
  minY = other.minY;
  maxX = other.maxX;
  maxY = other.maxY;
  subCount = other.subCount;
  count = other.count;
  meanFwhm = other.meanFwhm;
  meanEccentricity = other.meanEccentricity;
  meanAngle = other.meanAngle;
  deformation = other.deformation;
  drift = other.drift;
  records.clear();
  records.shrink_to_fit();
  hasArray = other.hasArray;
  if (hasArray) {
    records.assign(other.records.begin(), other.records.begin() + other.count);
    // Spare slots are not copied. Capacity is one more than the number of slots, so the copy is
    // full and Append returns false on it.
    capacity = other.count + 1;
  } else {
    capacity = 0;
  }
  return *this;
}

void StarList::Allocate(int32_t n) {
  Clear();
  n = std::max(n, 0);
  records.resize(static_cast<size_t>(n));
  count = n;
  capacity = n + 1;
  hasArray = true;
}

void StarList::Clear() {
  records.clear();
  records.shrink_to_fit();
  hasArray = false;
  capacity = 0;
}

void StarList::SetStars(std::vector<StarRec> stars, int32_t n, int32_t cap) {
  Clear();
  records = std::move(stars);
  n = std::clamp(n, 0, static_cast<int32_t>(records.size()));
  cap = std::max(cap, n + 1);
  // Cuts off or adds default records so that the slots match capacity − 1: five records with n = 3
  // and cap = 10 become 9 slots, 3 of them used.
  records.resize(static_cast<size_t>(cap - 1));
  count = n;
  capacity = cap;
  hasArray = true;
}

bool StarList::Append(const StarRec &star) {
  if (!hasArray || count >= capacity - 1)
    return false;
  records[count++] = star;
  return true;
}

// Orders the used slots by ascending sortKey, which FromTable sets to the negated peak. std::sort
// needs a strict weak ordering, which a plain < on NaN keys would break.
void StarList::SortByPeak() {
  if (!hasArray)
    return;
  // Brightest first; a key that is no number sorts behind every star.
  std::sort(records.begin(), records.begin() + count,
            [](const StarRec &a, const StarRec &b) { return LessNanLast(a.sortKey, b.sortKey); });
}

int StarList::ComputeStats(bool withDrift) {
  const int32_t n = Count();
  if (n <= 0)
    return count;
  double se = 0, ss = 0, sc = 0, sf = 0, sq = 0;
  for (int32_t i = 0; i < n; ++i) {
    const StarRec &s = records[i];
    // A star without a finite eccentricity adds nothing here but still counts in the divisor n.
    if (std::isfinite(s.eccentricity)) {
      se += s.eccentricity;
      // Directions are averaged as vectors of length eccentricity, so round stars carry no weight;
      // 0.5 at angle 0 and 0.5 at π/2 give π/4.
      ss += s.eccentricity * std::sin(s.angle);
      sc += s.eccentricity * std::cos(s.angle);
    }
    sf += s.fwhm;
    sq += s.quality;
  }
  meanAngle = std::atan2(ss, sc);
  meanEccentricity = se / n;
  meanFwhm = sf / n;
  deformation = sq / n;
  drift = 0;
  // A second pass is needed because eccentricity times FWHM is projected on the finished
  // meanAngle. Aligned stars of eccentricity 0.5 and FWHM 4 give 0.5 · 0.5 · 4 = 1.
  if (withDrift) {
    double d = 0;
    for (int32_t i = 0; i < n; ++i) {
      const StarRec &s = records[i];
      if (std::isfinite(s.eccentricity))
        d += std::cos(s.angle - meanAngle) * s.eccentricity * s.fwhm;
    }
    drift = 0.5 * d / n;
  }
  return n;
}

void StarList::AppendStats(NewStr &text, bool longForm) const {
  if (header.fitRadius < 0)
    return;
  const double degrees = meanAngle * 57.29577951308232;
  if (longForm) {
    text.AppendFormat(".\r\nMittlerer Stern-Durchmesser: %.3g Pixel", meanFwhm);
    text.AppendFormat("\r\nMittlere Exzentrizität: %.3g,", meanEccentricity);
    text.AppendFormat(" Richtung: %.0f°,", degrees);
    text.AppendFormat(" Drift: %.1f,", drift);
    text.AppendFormat("\r\nMittlere Stern-Deformation: %.3g", deformation);
  } else {
    text.AppendFormat("Stern-Mittel: FWHM=%.3g", meanFwhm);
    text.AppendFormat(", Exz.=%.3g", meanEccentricity);
    text.AppendFormat(" (%.0f°)", degrees);
    text.AppendFormat(", Deform.: %.3g", deformation);
    text.AppendFormat(", Drift: %.1f", drift);
  }
}

bool StarList::ApplyDistortion(const PolyTransform &transform) {
  if (transform.order != PolyTransform::KindDistortion)
    return false;
  const int32_t n = Count();
  if (n <= 0)
    return true;
  minX = minY = 1e22;
  maxX = maxY = -1e22;
  for (int32_t i = 0; i < n; ++i) {
    StarRec &s = records[i];
    transform.Apply(s.x, s.y, PolyTransform::KindDistortion);
    minX = std::min(minX, s.x);
    maxX = std::max(maxX, s.x);
    minY = std::min(minY, s.y);
    maxY = std::max(maxY, s.y);
  }
  return true;
}

bool StarList::ApplyDistortionBlock(const Arry *block) {
  if (!block)
    return false;
  PolyTransform t;
  // The order starts as linear, so ApplyDistortion refuses unless DistortionFromArray has set the
  // distortion kind.
  t.order = PolyTransform::KindLinear;
  t.DistortionFromArray(block);
  return ApplyDistortion(t);
}

bool StarList::InSubField(const StarRec &s) const {
  if (subCount < 0)
    return true;
  const double px = s.x + axis[0].half, py = s.y + axis[1].half;
  return px >= axis[0].first && px < axis[0].second && py >= axis[1].first && py < axis[1].second;
}

int StarList::SetSubField(const SubField *field) {
  if (!field) {
    subCount = -1;
    return Count();
  }
  for (int a = 0; a < 2; ++a) {
    const SubFieldAxis &f = field->axis[a];
    // Bounds are half-open with one extra pixel: start 100 and count 50 give 100 to 151, and
    // GetSubField takes the 1 off again.
    axis[a].first = f.start;
    // An axis that runs to the image end has no upper bound.
    const int64_t end = int64_t{f.start} + static_cast<int32_t>(f.count) + 1;
    axis[a].second =
        f.IsDefined() ? static_cast<int32_t>(std::min<int64_t>(end, INT32_MAX)) : INT32_MAX;
  }
  // InSubField accepts everything while subCount is negative, so it must be 0 before the stars are
  // counted.
  subCount = 0;
  int32_t inside = 0;
  for (int32_t i = 0; i < Count(); ++i)
    inside += InSubField(records[i]);
  subCount = inside;
  return inside;
}

bool StarList::GetSubField(SubField &out) const {
  if (subCount < 0)
    return false;
  for (int a = 0; a < 2; ++a) {
    out.axis[a].start = axis[a].first;
    out.axis[a].count = static_cast<uint32_t>(axis[a].second - axis[a].first - 1);
  }
  return true;
}

// Searches downwards from just below position and stores the hit there, so repeated calls walk the
// list: starting at 6 with stars 1 and 4 inside yields 4, 1, then null with position −1.
StarRec *StarList::PrevInSubField(int32_t &position) {
  for (int32_t i = std::min(position, Count()) - 1; i >= 0; --i)
    if (InSubField(records[i])) {
      position = i;
      return &records[i];
    }
  position = -1;
  return nullptr;
}

namespace {
double TableValue(const Arry &t, int32_t row, int32_t column) {
  const int32_t index[2] = {row, column};
  return LoadElementValue(t.ElementPtr(index, 1), t.Type());
}
} // namespace

int StarList::FromTable(const Arry &table, int planeMask) {
  Clear();
  if (table.Rank() != 2 || !table.Data() || table.DimSize(1) != kTableColumns)
    return 0;
  const int32_t rows = static_cast<int32_t>(table.DimSize(0));
  int mask = planeMask & 7;
  if (mask == 0)
    mask = 7;
  int planes = 0;
  for (int p = 0; p < 3; ++p)
    planes += (mask >> p) & 1;
  Allocate(rows);
  for (int32_t i = 0; i < rows; ++i) {
    StarRec s;
    s.x = TableValue(table, i, 0);
    s.y = TableValue(table, i, 1);
    // Sums of the five figures over the chosen planes; those of green start at column 2 + 5 · 1 =
    // 7. An empty mask has become 7 above, so planes is not 0 in the divisions.
    double v[5] = {};
    for (int p = 0; p < 3; ++p)
      if (mask & (1 << p))
        for (int k = 0; k < 5; ++k)
          v[k] += TableValue(table, i, 2 + 5 * p + k);
    s.peak = v[0] / planes;
    s.fwhm = v[1] / planes;
    s.eccentricity = v[2] / planes;
    s.angle = v[3] / planes;
    s.quality = v[4] / planes;
    s.sortKey = -s.peak;
    records[i] = s;
  }
  return rows;
}

void StarList::ToTable(Arry &table, int plane) const {
  const int32_t n = Count();
  const uint32_t counts[2] = {static_cast<uint32_t>(n), kTableColumns};
  Arry made(ArrDouble, 2, counts);
  made.SetZero();
  // Only one plane's columns are filled and the others stay 0, so FromTable must be given that
  // plane's bit: a green peak of 300 read with mask 0 comes back as 100.
  const int first = 2 + 5 * std::clamp(plane, 0, 2);
  for (int32_t i = 0; i < n; ++i) {
    const StarRec &s = records[i];
    const double values[7] = {s.x, s.y, s.peak, s.fwhm, s.eccentricity, s.angle, s.quality};
    for (int k = 0; k < 7; ++k) {
      const int32_t index[2] = {i, k < 2 ? k : first + k - 2};
      StoreElementValue(made.ElementPtr(index, 1), ArrDouble, values[k]);
    }
  }
  table.Swap(made);
}

// Weighted window filter over arrays of any rank. The data is copied into a
// padded double array whose margins repeat the border slices, so every window
// position reads the same offsets without border tests.

#include "base/compute/filter_array.h"

#include "base/array/arry.h"
#include "base/text/any_error.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// Which sorted values the median mode takes: the mean of `taken` values from
// `first` on.
struct MedianRule {
  int64_t first = 0;
  int64_t taken = 1;
};

MedianRule MakeMedianRule(int64_t t, int count) {
  int64_t u = count < t ? count : (t < 2 ? 0 : t - 2);
  if (u >= 2) {
    if ((t - u) % 2 != 0)
      u = u < t / 4 ? u + 1 : u - 1;
    return {(t - u) / 2, u};
  }
  if (t % 2 != 0)
    return {(t - 1) / 2, 1};
  return {t / 2 - 1, 2};
}

// Ascending with NaN after every number, as the sort index orders them.
bool NanLast(double a, double b) { return a < b || (a == a && b != b); }

} // namespace

void FilterArray(const Arry &data, const Arry &weights, Arry &result, int mode, int count) {
  const int rank = data.Rank();
  if (rank != weights.Rank())
    throw MathError("Daten- und Filterarray müssen dieselbe Dimensionalität haben!");
  if (rank == 0)
    throw MathError("Dimensionsgröße 0 ist nicht erlaubt!");
  uint32_t n[Arry::MaxRank], l[Arry::MaxRank];
  data.GetCounts(n);
  weights.GetCounts(l);
  for (int d = 0; d < rank; ++d) {
    if (n[d] < l[d])
      throw MathError("Die Filtermatrix ist breiter als das Datenfeld!");
    // An empty weight dimension would place the window before the data.
    if (static_cast<int64_t>(n[d]) + l[d] - 1 < 1 || l[d] < 1)
      throw MathError("Dimensionsgröße 0 ist nicht erlaubt!");
  }

  // Padded layout, last dimension contiguous like the arrays themselves.
  int64_t p[Arry::MaxRank], stride[Arry::MaxRank], h[Arry::MaxRank];
  int64_t padded = 1;
  for (int d = rank - 1; d >= 0; --d) {
    p[d] = static_cast<int64_t>(n[d]) + l[d] - 1;
    h[d] = (static_cast<int64_t>(l[d]) - 1) / 2;
    stride[d] = padded;
    if (padded > INT64_MAX / 8 / p[d])
      throw ArryError(3, &data, 0);
    padded *= p[d];
  }

  const Arry source(data, ArrDouble, 0);
  const Arry weightCopy(weights, ArrDouble, 0);
  const double *src = reinterpret_cast<const double *>(source.Data());
  const double *wv = reinterpret_cast<const double *>(weightCopy.Data());
  const int64_t t = weightCopy.Count();
  const int64_t total = source.Count();
  const int64_t lastN = n[rank - 1];

  std::vector<double> pad(static_cast<size_t>(padded));
  double *P = pad.data();

  // The data runs along the last dimension, each at its padded place.
  {
    int64_t idx[Arry::MaxRank] = {};
    for (int64_t e = 0; e < total; e += lastN) {
      int64_t at = 0;
      for (int d = 0; d < rank; ++d)
        at += (idx[d] + h[d]) * stride[d];
      std::memcpy(P + at, src + e, static_cast<size_t>(lastN) * sizeof(double));
      for (int d = rank - 2; d >= 0; --d) {
        if (++idx[d] < n[d])
          break;
        idx[d] = 0;
      }
    }
  }
  // Margins, one dimension after the other; each pass copies whole slabs, so
  // corners take the corner values.
  for (int d = 0; d < rank; ++d) {
    const int64_t slab = stride[d], outer = padded / (p[d] * slab);
    const int64_t firstData = h[d], lastData = h[d] + n[d] - 1;
    for (int64_t o = 0; o < outer; ++o) {
      double *block = P + o * p[d] * slab;
      for (int64_t s = 0; s < p[d]; ++s) {
        if (s >= firstData && s <= lastData)
          continue;
        const int64_t from = s < firstData ? firstData : lastData;
        std::memcpy(block + s * slab, block + from * slab,
                    static_cast<size_t>(slab) * sizeof(double));
      }
    }
  }

  // Offsets of the weight elements within the padded array, in element order.
  std::vector<int64_t> off(static_cast<size_t>(t));
  {
    int64_t idx[Arry::MaxRank] = {};
    for (int64_t k = 0; k < t; ++k) {
      int64_t at = 0;
      for (int d = 0; d < rank; ++d)
        at += idx[d] * stride[d];
      off[k] = at;
      for (int d = rank - 1; d >= 0; --d) {
        if (++idx[d] < l[d])
          break;
        idx[d] = 0;
      }
    }
  }

  bool weighted = false;
  for (int64_t k = 0; k < t; ++k)
    weighted |= wv[k] != 1.0;
  const MedianRule rule = MakeMedianRule(t, count);
  std::vector<double> work(static_cast<size_t>(t));

  Arry filtered(ArrDouble, rank, n);
  double *out = reinterpret_cast<double *>(filtered.Data());

  auto filterAt = [&](const double *at) -> double {
    switch (mode) {
    case FilterProduct: {
      double r = 1.0;
      for (int64_t k = 0; k < t; ++k)
        r *= wv[k] * at[off[k]];
      return r;
    }
    case FilterMedian: {
      double *v = work.data();
      for (int64_t k = 0; k < t; ++k)
        v[k] = weighted ? wv[k] * at[off[k]] : at[off[k]];
      std::sort(v, v + t, NanLast);
      double s = 0.0;
      for (int64_t k = 0; k < rule.taken; ++k)
        s += v[rule.first + k];
      return rule.taken == 1 ? s : s / static_cast<double>(rule.taken);
    }
    case FilterMin:
    case FilterMax: {
      // NaN values take no part, as in the engine's extremes.
      double r = kNan;
      for (int64_t k = 0; k < t; ++k) {
        const double x = wv[k] * at[off[k]];
        if (x != x)
          continue;
        if (r != r || (mode == FilterMin ? x < r : x > r))
          r = x;
      }
      return r;
    }
    default: {
      double r = 0.0;
      for (int64_t k = 0; k < t; ++k)
        r += wv[k] * at[off[k]];
      return r;
    }
    }
  };

  {
    int64_t idx[Arry::MaxRank] = {};
    for (int64_t e = 0; e < total; e += lastN) {
      int64_t at = 0;
      for (int d = 0; d < rank - 1; ++d)
        at += idx[d] * stride[d];
      for (int64_t j = 0; j < lastN; ++j)
        out[e + j] = filterAt(P + at + j);
      for (int d = rank - 2; d >= 0; --d) {
        if (++idx[d] < n[d])
          break;
        idx[d] = 0;
      }
    }
  }

  if (result.Rank() != rank || !result.Data() || result.CompareShape(filtered) != 0)
    result.Resize(rank, n);
  result.SetValues(filtered);
}

// Radial weight profiles, normalised to sum 1.

#include "base/compute/filter_weights.h"

#include "base/array/arry.h"
#include "base/engine/arry_op.h"
#include "base/text/any_error.h"

#include <cmath>
#include <cstdint>

void MakeFilterWeights(Arry &weights, int type) {
  const ArryType t = weights.Type();
  if (t != ArrDouble && t != ArrLongDouble && t != ArrFloat)
    throw ArryError(8, &weights, t);
  const int rank = weights.Rank();
  if (rank == 0 || !weights.Data())
    return;
  uint32_t counts[Arry::MaxRank];
  weights.GetCounts(counts);
  const uint32_t total = weights.Count();
  if (total == 0)
    return;

  // Built as a compact double array in element order, then assigned, so that
  // views and float weights are filled the same way.
  Arry w(ArrDouble, rank, counts);
  double *v = reinterpret_cast<double *>(w.Data());
  if (type == WeightUniform) {
    for (uint32_t i = 0; i < total; ++i)
      v[i] = 1.0 / total;
    weights.SetValues(w);
    return;
  }

  uint32_t index[Arry::MaxRank] = {};
  for (uint32_t e = 0; e < total; ++e) {
    double r2 = 0.0;
    for (int d = 0; d < rank; ++d) {
      const double n = counts[d], i = index[d];
      double u;
      if (type == WeightCone)
        u = (i + 1) / (n + 1) - 0.5;
      else // a dimension of one element is its own centre (i / (n - 1) would be 0 / 0)
        u = counts[d] > 1 ? i / (n - 1) - 0.5 : 0.0;
      r2 += u * u;
    }
    switch (type) {
    case WeightCone:
      v[e] = std::fmax(0.5 - std::sqrt(r2), 0.0);
      break;
    case WeightGauss:
      v[e] = std::exp(-8.0 * r2);
      break;
    case WeightDistance:
      v[e] = std::sqrt(r2);
      break;
    default:
      v[e] = r2;
      break;
    }
    for (int d = rank - 1; d >= 0; --d) {
      if (++index[d] < counts[d])
        break;
      index[d] = 0;
    }
  }

  double sum = 0.0;
  w.Apply(OpSum, &sum);
  if (sum > 0.0) {
    w.Apply(OpDivide, &sum);
  } else {
    // Every element at the centre (distance profiles) or outside the cone:
    // no profile is left, so the weights fall back to uniform instead of 0 / 0.
    for (uint32_t i = 0; i < total; ++i)
      v[i] = 1.0 / total;
  }
  weights.SetValues(w);
}

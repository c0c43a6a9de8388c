/*
 * Computes the coefficients of a transform from given star pairs by least squares. calc_trans
 * selects the fit by trans.order: the linear one sums its own 3 x 3 equations, the higher orders
 * collect theirs in PolyNormalSums, and gauss_matrix solves both kinds. The options restrict the
 * linear part to rotation and scale, snap the scale to a whole number or hold the linear part at
 * identity; the remaining terms are then fitted around the fixed ones. Coefficients are written
 * straight into the transform, so after a failure its contents must not be used.
 */
#include "align/match/trans_solve.h"

#include <algorithm>
#include <cmath>
#include <utility>

// Gaussian elimination with scaled partial pivoting. Both rows and rhs are destroyed, so callers
// pass copies. Up to n = 8 the solution is written only on success; above that it serves as work
// space and changes in any case.
int gauss_matrix(double *solution, int n, double **rows, double *rhs) {
  double scale[8] = {};
  double *scales = n <= 8 ? scale : solution; // the solution doubles as work space otherwise
  for (int i = 0; i < n; ++i) {
    double biggest = 0;
    for (int j = 0; j < n; ++j)
      biggest = std::max(biggest, std::fabs(rows[i][j]));
    // A row of zeros (or of values that are no numbers) has nothing to pivot on.
    if (!(biggest > 0)) {
      match_message("gauss_matrix: biggest val in row %d is zero", i);
      return 1;
    }
    scales[i] = biggest;
  }
  for (int r = 0; r < n - 1; ++r) {
    int pivot = r;
    // Pivots are compared relative to the largest element of their row, because sums of high
    // powers of coordinates are far larger than the star count in the first cell.
    double best = std::fabs(rows[r][r]) / scales[r];
    for (int k = r + 1; k < n; ++k) {
      const double v = std::fabs(rows[k][r]) / scales[k];
      if (v > best) {
        best = v;
        pivot = k;
      }
    }
    if (pivot != r) {
      // Only the pointers change places. The scale and the right side must move with them or they
      // would belong to another row.
      std::swap(rows[pivot], rows[r]);
      std::swap(scales[pivot], scales[r]);
      std::swap(rhs[pivot], rhs[r]);
    }
    // Written as a negation so that NaN fails too. A tiny pivot means dependent equations, for
    // example from stars on one line.
    if (!(std::fabs(rows[r][r]) / scales[r] >= 1e-12)) {
      match_message("gauss_matrix: Y: row %d has tiny value %f / %f", r, rows[r][r], scales[r]);
      return 1;
    }
    for (int i = r + 1; i < n; ++i) {
      const double c = rows[i][r] / rows[r][r];
      for (int j = r; j < n; ++j)
        rows[i][j] -= c * rows[r][j];
      rhs[i] -= c * rhs[r];
    }
  }
  // The loop above stops before the last row, so its pivot needs a test of its own before the
  // division.
  if (!(std::fabs(rows[n - 1][n - 1]) / scales[n - 1] >= 1e-12)) {
    match_message("gauss_matrix: Z: row %d has tiny value %f / %f", n, rows[n - 1][n - 1],
                  scales[n - 1]);
    return 1;
  }
  double x[8] = {};
  double *out = n <= 8 ? x : solution;
  // Back substitution from the last unknown upwards. The scales are no longer needed, so for large
  // n their space can take the result.
  for (int i = n - 1; i >= 0; --i) {
    double s = rhs[i];
    for (int j = i + 1; j < n; ++j)
      s -= rows[i][j] * out[j];
    out[i] = s / rows[i][i];
  }
  if (out != solution)
    std::copy(out, out + n, solution);
  return 0;
}

namespace {

// Rounds a scale that lies within 0.5 % of a whole number: 1.003 becomes 1, while 1.01 is off by
// about 0.0099 and stays. Below 0.5 the whole number is 0, the deviation is 1, and the scale is
// kept.
double SnapWhole(double s) {
  const double w = std::floor(s + 0.5);
  return std::fabs(1.0 - w / s) < 0.005 ? w : s;
}

// The cubic part consists of x and y times the squared radius only, which makes 8 terms instead of
// 10. t must have room for 8 values even if a fit uses 6.
void Terms(double x, double y, double *t) {
  const double r2 = x * x + y * y;
  t[0] = 1;
  t[1] = x;
  t[2] = y;
  t[3] = x * x;
  t[4] = x * y;
  t[5] = y * y;
  t[6] = x * r2;
  t[7] = y * r2;
}

int TermCount(int32_t order) { return order == 1 ? 3 : order == 2 ? 6 : 8; }

} // namespace

// Replaces a general linear part by the nearest simple form, averaging the two angles and the two
// squared scales that the x and y rows give. Scale here means A units per B unit, so it divides:
// rows (0.5, 0) and (0, 0.5) give s = sqrt((4 + 4) / 2) = 2. The constant terms no longer fit
// afterwards, and callers must compute them again.
void reduce_to_rotation_scale(double *cx, double *cy, bool snap) {
  const double theta = (std::atan2(-cx[2], cx[1]) + std::atan2(cy[1], cy[2])) / 2;
  double s =
      std::sqrt((1 / (cy[1] * cy[1] + cy[2] * cy[2]) + 1 / (cx[1] * cx[1] + cx[2] * cx[2])) / 2);
  if (snap)
    s = SnapWhole(s);
  const double c = std::cos(theta), n = std::sin(theta);
  cx[1] = cy[2] = c / s;
  cx[2] = -n / s;
  cy[1] = n / s;
}

int calc_trans_linear(int n, const MatchStar *a, const MatchStar *b, const int32_t *idxA,
                      const int32_t *idxB, PolyTransform &trans, int32_t options) {
  double *cx = trans.cx, *cy = trans.cy;
  // Joins each star with the next, and the last with the first, and averages the rotation, scale
  // and offset that the segments give. From segment (1, 0) in A and (0, 2) in B follow t = 90
  // degrees and s = 1 / 2.
  if (options & FitRotationScale) {
    int counted = 0;
    double sumS = 0, sumT = 0, sumA = 0, sumD = 0;
    for (int k = 0; k < n; ++k) {
      const int j = (k + 1) % n;
      const MatchStar &ak = a[idxA[k]], &aj = a[idxA[j]];
      const MatchStar &bk = b[idxB[k]], &bj = b[idxB[j]];
      const double dxA = ak.x - aj.x, dyA = ak.y - aj.y;
      const double dxB = bk.x - bj.x, dyB = bk.y - bj.y;
      // A segment without length has no direction and would lead to a division by zero.
      if ((dxA == 0 && dyA == 0) || (dxB == 0 && dyB == 0))
        continue;
      const double t = std::atan2(dxA * dyB - dyA * dxB, dxA * dxB + dyA * dyB);
      const double c = std::cos(t), sn = std::sin(t);
      // Divides by the larger component of B's segment, which cannot be zero after the test above.
      const double s =
          std::fabs(dxB) > std::fabs(dyB) ? (c * dxA - sn * dyA) / dxB : (c * dyA + sn * dxA) / dyB;
      sumA += bk.x - (c * ak.x - sn * ak.y) / s;
      sumD += bk.y - (sn * ak.x + c * ak.y) / s;
      sumS += s;
      sumT += t;
      ++counted;
    }
    // If all segments were skipped, control falls through to the general fit, whose result is then
    // reduced to rotation and scale.
    if (counted > 0) {
      double s = sumS / counted;
      if (options & FitSnapScale)
        s = SnapWhole(s);
      const double t = sumT / counted;
      cx[1] = cy[2] = std::cos(t) / s;
      cx[2] = -std::sin(t) / s;
      cy[1] = std::sin(t) / s;
      cx[0] = sumA / counted;
      cy[0] = sumD / counted;
      return 0;
    }
  }
  // Sums for the normal equations. Small letters stand for A's coordinates, a final capital for
  // B's.
  double sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
  double sX = 0, sxX = 0, syX = 0, sY = 0, sxY = 0, syY = 0;
  for (int k = 0; k < n; ++k) {
    const MatchStar &p = a[idxA[k]], &q = b[idxB[k]];
    sx += p.x;
    sy += p.y;
    sxx += p.x * p.x;
    sxy += p.x * p.y;
    syy += p.y * p.y;
    sX += q.x;
    sxX += p.x * q.x;
    syX += p.y * q.x;
    sY += q.y;
    sxY += p.x * q.y;
    syY += p.y * q.y;
  }
  const double count = n;
  // Both axes share the matrix, but it is built anew for each because gauss_matrix destroys it.
  auto solve = [&](double r0, double r1, double r2, double *out) {
    double m[3][3] = {{count, sx, sy}, {sx, sxx, sxy}, {sy, sxy, syy}};
    double *rows[3] = {m[0], m[1], m[2]};
    double rhs[3] = {r0, r1, r2};
    return gauss_matrix(out, 3, rows, rhs);
  };
  if (solve(sX, sxX, syX, cx) != 0) {
    match_message("calc_trans_linear: can't solve for coeffs A,B,C ");
    return 1;
  }
  if (solve(sY, sxY, syY, cy) != 0) {
    match_message("calc_trans_linear: can't solve for coeffs D,E,F ");
    return 1;
  }
  if (options & (FitSnapScale | FitRotationScale)) {
    reduce_to_rotation_scale(cx, cy, options & FitSnapScale);
    // With the linear part fixed, the best constant is the mean of B minus the transformed mean of
    // A.
    cx[0] = (sX - cx[1] * sx - cx[2] * sy) / count;
    cy[0] = (sY - cy[1] * sx - cy[2] * sy) / count;
  }
  return 0;
}

template <int K> void PolyNormalSums<K>::Clear() {
  for (auto &row : matrix)
    std::fill(std::begin(row), std::end(row), 0.0);
  for (auto &row : rhs)
    std::fill(std::begin(row), std::end(row), 0.0);
}

// Adds one pair to the normal equations. The matrix depends only on A's position and serves both
// axes; only the right sides differ. A reused object needs Clear first.
template <int K> void PolyNormalSums<K>::AddPair(double x, double y, double X, double Y) {
  double t[8];
  Terms(x, y, t);
  for (int s = 0; s < K; ++s) {
    for (int u = 0; u < K; ++u)
      matrix[s][u] += t[s] * t[u];
    rhs[0][s] += t[s] * X;
    rhs[1][s] += t[s] * Y;
  }
}

template <int K>
void PolyNormalSums<K>::AddPairs(int n, const MatchStar *a, const MatchStar *b, const int32_t *idxA,
                                 const int32_t *idxB) {
  for (int k = 0; k < n; ++k)
    AddPair(a[idxA[k]].x, a[idxA[k]].y, b[idxB[k]].x, b[idxB[k]].y);
}

// Fits all K terms freely. The solver works on copies, so the sums remain usable for a further
// solve with part of the coefficients fixed.
template <int K> bool PolyNormalSums<K>::SolveAll(PolyTransform &trans) {
  for (int axis = 0; axis < 2; ++axis) {
    double m[K][K], r[K], *rows[K];
    for (int s = 0; s < K; ++s) {
      std::copy(std::begin(matrix[s]), std::end(matrix[s]), m[s]);
      r[s] = rhs[axis][s];
      rows[s] = m[s];
    }
    if (gauss_matrix(axis == 0 ? trans.cx : trans.cy, K, rows, r) != 0)
      return false;
  }
  trans.order = K == 6 ? 2 : 3;
  return true;
}

// Keeps c[0] to c[b - 1] and fits the rest: the share of the fixed terms moves to the right side,
// and the lower right block of the matrix is solved. With K = 8 and b = 3 that leaves 5 unknowns.
// The fixed coefficients must be set before the call.
template <int K> int PolyNormalSums<K>::SolveTail(double *c, int axis, int b) {
  const int n = K - b;
  double m[K][K], r[K], *rows[K], solution[K];
  for (int i = 0; i < n; ++i) {
    double v = rhs[axis][b + i];
    for (int k = 0; k < b; ++k)
      v -= matrix[b + i][k] * c[k];
    r[i] = v;
    for (int j = 0; j < n; ++j)
      m[i][j] = matrix[b + i][b + j];
    rows[i] = m[i];
  }
  if (gauss_matrix(solution, n, rows, r) != 0)
    return 1;
  std::copy(solution, solution + n, c + b);
  return 0;
}

// Like SolveTail, but only c[1] and c[2] are fixed and the constant is fitted again. The unknowns
// are not adjacent, so index maps them: 0, 3, 4, 5 for K = 6.
template <int K> int PolyNormalSums<K>::SolveWithLinearFixed(double *c, int axis) {
  int index[K];
  int n = 0;
  index[n++] = 0;
  for (int t = 3; t < K; ++t)
    index[n++] = t;
  double m[K][K], r[K], *rows[K], solution[K];
  for (int i = 0; i < n; ++i) {
    const int s = index[i];
    r[i] = rhs[axis][s] - matrix[s][1] * c[1] - matrix[s][2] * c[2];
    for (int j = 0; j < n; ++j)
      m[i][j] = matrix[s][index[j]];
    rows[i] = m[i];
  }
  if (gauss_matrix(solution, n, rows, r) != 0)
    return 1;
  for (int i = 0; i < n; ++i)
    c[index[i]] = solution[i];
  return 0;
}

// The member bodies are visible only here, so another K needs its own line. Terms limits K to 8.
template class PolyNormalSums<6>;
template class PolyNormalSums<8>;

namespace {

template <int K>
int CalcTransPoly(int n, const MatchStar *a, const MatchStar *b, const int32_t *idxA,
                  const int32_t *idxB, PolyTransform &trans, int32_t options) {
  const char *failure = K == 6 ? "calc_trans_quadratic: can't solve for coeffs A..P "
                               : "calc_trans_cubic: can't solve for coeffs A..P ";
  PolyNormalSums<K> sums;
  sums.AddPairs(n, a, b, idxA, idxB);
  // This option outranks the others: the linear part becomes the identity, and only the terms from
  // the fourth on are fitted.
  if (options & FitLinearFixed) {
    trans.cx[0] = 0;
    trans.cx[1] = 1;
    trans.cx[2] = 0;
    trans.cy[0] = 0;
    trans.cy[1] = 0;
    trans.cy[2] = 1;
  } else if (!(options & FitRotationScale)) {
    if (!sums.SolveAll(trans)) {
      match_message("%s", failure);
      return 1;
    }
    if (!(options & FitSnapScale))
      return 0;
    // Snapping alone starts from the free fit, forces its linear part to rotation and whole scale,
    // and then fits the constant and higher terms to match.
    reduce_to_rotation_scale(trans.cx, trans.cy, true);
    if (sums.SolveWithLinearFixed(trans.cx, 0) != 0 ||
        sums.SolveWithLinearFixed(trans.cy, 1) != 0) {
      match_message("%s", failure);
      return 1;
    }
    return 0;
  } else if (calc_trans_linear(n, a, b, idxA, idxB, trans, options) != 0) {
    return 1;
  }
  // Reached with the linear part settled, either as the identity or by calc_trans_linear, so only
  // the higher terms are open.
  if (sums.SolveTail(trans.cx, 0, 3) != 0 || sums.SolveTail(trans.cy, 1, 3) != 0) {
    match_message("%s", failure);
    return 1;
  }
  return 0;
}

} // namespace

int calc_trans_quadratic(int n, const MatchStar *a, const MatchStar *b, const int32_t *idxA,
                         const int32_t *idxB, PolyTransform &trans, int32_t options) {
  return CalcTransPoly<6>(n, a, b, idxA, idxB, trans, options);
}

int calc_trans_cubic(int n, const MatchStar *a, const MatchStar *b, const int32_t *idxA,
                     const int32_t *idxB, PolyTransform &trans, int32_t options) {
  return CalcTransPoly<8>(n, a, b, idxA, idxB, trans, options);
}

// Entry for iter_trans. Fails on an unknown order, on equations that cannot be solved and on
// coefficients that are not finite. Its message replaces those of the functions below it.
int calc_trans(int n, const MatchStar *a, const MatchStar *b, const int32_t *idxA,
               const int32_t *idxB, PolyTransform &trans, int32_t options) {
  int failed;
  const char *text;
  switch (trans.order) {
  case 1:
    failed = calc_trans_linear(n, a, b, idxA, idxB, trans, options);
    text = "calc_trans: calc_trans_linear returns with error";
    break;
  case 2:
    failed = calc_trans_quadratic(n, a, b, idxA, idxB, trans, options);
    text = "calc_trans: calc_trans_quadratic returns with error";
    break;
  case 3:
    failed = calc_trans_cubic(n, a, b, idxA, idxB, trans, options);
    text = "calc_trans: calc_trans_cubic returns with error";
    break;
  default:
    match_message("calc_trans: called with invalid trans->order %d \n", trans.order);
    return 1;
  }
  if (!failed) {
    // Coordinates that are no numbers (or a degenerate scale) give coefficients that would
    // poison every residual after them: such a fit counts as failed.
    const int terms = TermCount(trans.order);
    for (int t = 0; t < terms && !failed; ++t)
      failed = !std::isfinite(trans.cx[t]) || !std::isfinite(trans.cy[t]);
  }
  if (failed) {
    match_message("%s", text);
    return 1;
  }
  return 0;
}

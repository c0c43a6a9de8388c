#pragma once
// Least-squares fits of the polynomial alignment transform to matched star pairs: first order
// (general, rotation with isotropic scale, whole-number scale), second and third order with
// their normal-equation accumulators, and Gaussian elimination with scaled partial pivoting.

#include "align/match/match_star.h"
#include "image/geometry/poly_transform.h"

#include <cstdint>

// Fit options, combined by addition.
enum : int32_t {
  FitSnapScale = 1,     // snap the isotropic scale to a whole number within 0.5 %
  FitRotationScale = 2, // first-order part is a rotation and an isotropic scale
  FitLinearFixed = 8,   // first-order part is the identity; only higher terms fitted
};

// Solves rows · solution = rhs for n unknowns; rows and rhs are destroyed. 0 or 1 with a message.
int gauss_matrix(double *solution, int n, double **rows, double *rhs);

// Replaces B, C, E, F by the nearest rotation with isotropic scale (A and D stay).
void reduce_to_rotation_scale(double *cx, double *cy, bool snap);

// Pair k joins A star idxA[k] and B star idxB[k]. Return 0 on success, 1 with a message.
int calc_trans(int n, const MatchStar *a, const MatchStar *b, const int32_t *idxA,
               const int32_t *idxB, PolyTransform &trans, int32_t fitOptions);
int calc_trans_linear(int n, const MatchStar *a, const MatchStar *b, const int32_t *idxA,
                      const int32_t *idxB, PolyTransform &trans, int32_t fitOptions);
int calc_trans_quadratic(int n, const MatchStar *a, const MatchStar *b, const int32_t *idxA,
                         const int32_t *idxB, PolyTransform &trans, int32_t fitOptions);
int calc_trans_cubic(int n, const MatchStar *a, const MatchStar *b, const int32_t *idxA,
                     const int32_t *idxB, PolyTransform &trans, int32_t fitOptions);

// Normal-equation sums of the K-term fit (K = 6 second order, 8 third order): the matrix of
// Σ term_s·term_t and the right-hand sums Σ term_t·X and Σ term_t·Y.
template <int K> class PolyNormalSums {
public:
  static constexpr int kTerms = K;
  void Clear();
  void AddPair(double x, double y, double X, double Y);
  void AddPairs(int n, const MatchStar *a, const MatchStar *b, const int32_t *idxA,
                const int32_t *idxB);
  // Fits all K coefficients of X, then of Y; sets the order (2 or 3). False at the first failure.
  bool SolveAll(PolyTransform &trans);
  // Solves coefficients[b..K-1] of one axis (0 = X, 1 = Y) with coefficients[0..b-1] given.
  int SolveTail(double *coefficients, int axis, int b);
  // Solves the constant and the terms from index 3 on with coefficients[1], [2] given.
  int SolveWithLinearFixed(double *coefficients, int axis);
  double Count() const { return matrix[0][0]; }

private:
  double matrix[K][K] = {};
  double rhs[2][K] = {};
};
using QuadNormalSums = PolyNormalSums<6>;
using CubicNormalSums = PolyNormalSums<8>;

extern template class PolyNormalSums<6>;
extern template class PolyNormalSums<8>;

#pragma once
// Least-squares polynomials in one and two variables: fitting to arrays,
// evaluation on values, arrays and grids, differentiation and integration.
//
// A 1-D polynomial of degree n has the coefficients c0 ... cn, lowest power
// first. A 2-D (triangular) polynomial of degree n has (n+1)(n+2)/2
// coefficients in blocks by powers of y: block k holds y^k·x^0 ... y^k·x^(n-k),
// so the list runs x^0 ... x^n, y·x^0 ... y·x^(n-1), ..., y^n. A list of L
// coefficients has the degree (floor(sqrt(8L+1)) - 3) / 2; entries beyond the
// last complete triangle are ignored.
//
// Arrays of any real element type are read as doubles. Fits throw the
// engines' MathError ("LinFit: Keine Daten vorhanden!", the singular-matrix
// text); a 2-D array where a 1-D one is expected throws ArryError 2.

#include <cstdint>

class Arry;

// --- Fitting (every coefficient free, no weights) ---------------------------

// Fits Y over X with degree + 1 coefficients written to coefficients[0..degree].
void FitPolynomial(const Arry &x, const Arry &y, int32_t degree, double *coefficients);
// The same into a 1-D double array resized to degree + 1 elements.
void FitPolynomialInto(const Arry &x, const Arry &y, int32_t degree, Arry &coefficients);
// Fits the triangular polynomial to the points (X[i], Y[i], Z[i]) (a 2-D Z is
// a grid over the 1-D axes X and Y; three arrays of one count in other shapes are
// points in storage order); coefficients resized to (degree+1)(degree+2)/2.
void FitPolynomial2D(const Arry &x, const Arry &y, const Arry &z, int32_t degree,
                     Arry &coefficients);
void FitPolynomial2DRaw(const Arry &x, const Arry &y, const Arry &z, int32_t degree,
                        double *coefficients);

// --- Evaluation -------------------------------------------------------------

// c0 + c1·x + ... + cn·x^n by Horner's rule (0 for n < 0).
inline double PolyValue(double x, const double *c, int32_t n) {
  if (n < 0)
    return 0.0;
  double v = c[n];
  for (int32_t k = n - 1; k >= 0; --k)
    v = v * x + c[k];
  return v;
}

// The triangular polynomial of degree n: per block k the x-polynomial of its
// coefficients by Horner, times y^k, summed.
inline double PolyValue2D(double x, double y, const double *c, int32_t n) {
  double sum = 0.0, yk = 1.0;
  for (int32_t k = 0; k <= n; ++k) {
    sum += PolyValue(x, c, n - k) * yk;
    c += n - k + 1;
    yk *= y;
  }
  return sum;
}

// result (a double array of X's shape, any rank) = P(X) element by element;
// the degree of EvalPolynomial1D is the coefficient count - 1.
void EvalPolynomial1D(const Arry &x, const Arry &coefficients, Arry &result);
void EvalPolynomialInto(const Arry &x, const double *c, int32_t n, Arry &result);

// Z[i, j] = P(X[i], Y[j]). Z is kept when it already is a 2-D array of
// len(X) x len(Y) (its element type too), else it becomes a new double array
// of that shape. EvalPolynomial takes the degree from the coefficient count.
void EvalPolynomial(const Arry &x, const Arry &y, Arry &z, const Arry &coefficients);
void EvalPolynomialOnGrid(const Arry &x, const Arry &y, Arry &z, const double *c, int32_t n);
// Writes the nodes into a Z of exactly len(X) x len(Y) elements (ArryError 5 otherwise).
void EvalPolynomialGrid(const Arry &x, const Arry &y, Arry &z, const double *c, int32_t n);

// result[i] = P(X[i], Y[i]); where Y is shorter than X its last element is
// used for the rest. result is kept when it is 1-D of len(X), else it becomes
// a new double array.
void EvalPolynomialPoints(const Arry &x, const Arry &y, Arry &result, const double *c, int32_t n);
// result[i] = P(X[i], Y[0]), result as for EvalPolynomialPoints.
void EvalPolynomialRow(const Arry &x, const Arry &y, Arry &result, const double *c, int32_t n);

// --- Calculus on coefficient arrays (results are new double arrays) ---------

// result[k] = (k+1)·c[k+1], one element less; a constant gives an empty result.
void DifferentiatePolynomial(const Arry &c, Arry &result);
// result[0] = 0, result[k] = c[k-1]/k; one element more.
void IntegratePolynomial(const Arry &c, Arry &result);

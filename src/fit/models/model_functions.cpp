/*
 * Computes the built-in model curves, their derivatives by each parameter, and the width limits
 * applied after a fit step. A model callback takes the measured value in *y, subtracts the model
 * value from it and fills dyda with the derivatives of the model, not of the residual. The
 * evaluation functions reuse the same callbacks by starting from a measured value of 0 and
 * negating the result, so a formula is written only once. The polynomial has no callback here and
 * is evaluated directly.
 */
#include "fit/models/model_functions.h"

#include "base/array/arry.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr double kExpLimit = 709.78;
constexpr double kExpCap = 1.797693e308;
constexpr double kGaussMinWidth = 0.0015;
constexpr double kLorentzMinWidth = 1e-33;

// Sum of Gauss peaks (A, x0, B) from p[first] on; writes their derivatives.
double GaussPeaks(double x, const double *p, double *dyda, int32_t first, int32_t n) {
  double sum = 0.0;
  for (int32_t i = first; i + 2 < n; i += 3) {
    const double a = p[i], b = p[i + 2], u = (x - p[i + 1]) / b;
    // With u = (x - x0)/B the value is A·exp(-u²), and the derivatives by x0 and B follow from the
    // chain rule. For A = 2, x0 = 1, B = 2 and x = 3, u is 1, the peak adds 0.7358 and its
    // derivative by x0 is also 0.7358. B must not be 0.
    const double e = std::exp(-u * u);
    sum += a * e;
    dyda[i] = e;
    dyda[i + 1] = a * e * 2.0 * u / b;
    dyda[i + 2] = a * e * 2.0 * u * u / b;
  }
  // Parameters that do not fill a whole triple have no effect on the sum, so their derivatives are
  // set to 0 instead of keeping old contents. With first = 3 and n = 8 these are 6 and 7.
  for (int32_t i = first + (n - first) / 3 * 3; i < n; ++i)
    dyda[i] = 0.0;
  return sum;
}

double LorentzPeaks(double x, const double *p, double *dyda, int32_t first, int32_t n) {
  double sum = 0.0;
  for (int32_t i = first; i + 2 < n; i += 3) {
    const double a = p[i], b = p[i + 2], u = (x - p[i + 1]) / b;
    // q is the peak at height 1, and q² comes from differentiating the quotient; at the centre u
    // is 0 and only the derivative by A remains.
    const double q = 1.0 / (1.0 + u * u);
    sum += a * q;
    dyda[i] = q;
    dyda[i + 1] = 2.0 * a * u * q * q / b;
    dyda[i + 2] = 2.0 * a * u * u * q * q / b;
  }
  for (int32_t i = first + (n - first) / 3 * 3; i < n; ++i)
    dyda[i] = 0.0;
  return sum;
}

double Baseline(double x, const double *p, double *dyda, int32_t n) {
  double v = 0.0, power = 1.0;
  // Adds p[0] + p[1]·x + p[2]·x² and stops early if there are fewer parameters. For 1, 2, 3 at x =
  // 2 the value is 17 and the derivatives are 1, 2, 4.
  for (int32_t i = 0; i < 3 && i < n; ++i, power *= x) {
    v += p[i] * power;
    dyda[i] = power;
  }
  return v;
}

// y0 + sum of a·f((x - x0)/b) over triples from p[1].
template <double (*F)(double), double (*DF)(double)>
void TrigModel(double x, const double *p, double *y, double *dyda, int32_t n) {
  double v = n > 0 ? p[0] : 0.0;
  if (n > 0)
    dyda[0] = 1.0;
  // DF must be the derivative of F by u, since the derivatives by x0 and b are built from it. For
  // a sine with a = 2, b = 0.5 at x = x0, the derivative by x0 is -4 and the one by b is 0.
  for (int32_t i = 1; i + 2 < n; i += 3) {
    const double a = p[i], b = p[i + 2], u = (x - p[i + 1]) / b;
    const double f = F(u), df = DF(u);
    v += a * f;
    dyda[i] = f;
    dyda[i + 1] = -a * df / b;
    dyda[i + 2] = -a * df * u / b;
  }
  for (int32_t i = 1 + (n > 0 ? (n - 1) / 3 * 3 : 0); i < n; ++i)
    dyda[i] = 0.0;
  *y -= v;
}

double Sin(double u) { return std::sin(u); }
double DSin(double u) { return std::cos(u); }
double ASin(double u) { return std::asin(u); }
double DASin(double u) { return 1.0 / std::sqrt(1.0 - u * u); }
double Tan(double u) { return std::tan(u); }
double DTan(double u) {
  const double c = std::cos(u);
  return 1.0 / (c * c);
}
double ATan(double u) { return std::atan(u); }
double DATan(double u) { return 1.0 / (1.0 + u * u); }

// Raises every width (every third parameter from first + 2) that may move to at least floor.
void RaiseWidths(double *p, const int16_t *mask, int32_t first, int32_t n, double floor) {
  // A width with mask 0 is left as it is, even below the floor; a null mask lets all be raised.
  // Negative widths are lifted too, so -0.2 becomes 0.0015 for a Gauss peak.
  for (int32_t i = first + 2; i < n; i += 3)
    if ((!mask || mask[i]) && p[i] < floor)
      p[i] = floor;
}

} // namespace

double ClampedExp(double e) { return e >= kExpLimit ? kExpCap : std::exp(e); }

void GaussPeakModel(double x, const double *p, double *y, double *dyda, int32_t n, void *) {
  *y -= GaussPeaks(x, p, dyda, 0, n);
}

// The two calls write separate parts of dyda, the first three entries and those from 3 on, so the
// order in which the sum evaluates them does not matter.
void GaussBaselineModel(double x, const double *p, double *y, double *dyda, int32_t n, void *) {
  *y -= Baseline(x, p, dyda, n) + GaussPeaks(x, p, dyda, 3, n);
}

void LorentzPeakModel(double x, const double *p, double *y, double *dyda, int32_t n, void *) {
  *y -= LorentzPeaks(x, p, dyda, 0, n);
}

void LorentzBaselineModel(double x, const double *p, double *y, double *dyda, int32_t n, void *) {
  *y -= Baseline(x, p, dyda, n) + LorentzPeaks(x, p, dyda, 3, n);
}

void BoltzmannModel(double x, const double *p, double *y, double *dyda, int32_t n, void *) {
  double v = n > 0 ? p[0] : 0.0;
  if (n > 0)
    dyda[0] = 1.0;
  for (int32_t i = 1; i + 2 < n; i += 3) {
    const double a = p[i], w = p[i + 2], u = (x - p[i + 1]) / w;
    const double e = std::exp(u), q = 1.0 / (1.0 + e);
    v += a * q;
    dyda[i] = q;
    // Differentiating 1/(1 + e) brings in e·q², and the derivative by W is the one by x0 times u.
    // At x = x0 the step stands at A/2, and its derivative by x0 is A/(4W).
    dyda[i + 1] = a * e * q * q / w;
    dyda[i + 2] = dyda[i + 1] * u;
  }
  for (int32_t i = 1 + (n > 0 ? (n - 1) / 3 * 3 : 0); i < n; ++i)
    dyda[i] = 0.0;
  *y -= v;
}

void SinusModel(double x, const double *p, double *y, double *dyda, int32_t n, void *) {
  TrigModel<Sin, DSin>(x, p, y, dyda, n);
}
void ArcSinusModel(double x, const double *p, double *y, double *dyda, int32_t n, void *) {
  TrigModel<ASin, DASin>(x, p, y, dyda, n);
}
void TangensModel(double x, const double *p, double *y, double *dyda, int32_t n, void *) {
  TrigModel<Tan, DTan>(x, p, y, dyda, n);
}
void ArcTangensModel(double x, const double *p, double *y, double *dyda, int32_t n, void *) {
  TrigModel<ATan, DATan>(x, p, y, dyda, n);
}

void ExponentialModel(double x, const double *p, double *y, double *dyda, int32_t n, void *) {
  double v = n > 0 ? p[0] : 0.0;
  if (n > 0)
    dyda[0] = 1.0;
  // Parameters come in pairs of shift and time constant without an amplitude; the clamped
  // exponential keeps a steep term from turning the sum into infinity by itself.
  for (int32_t i = 1; i + 1 < n; i += 2) {
    const double t = p[i + 1], u = (x - p[i]) / t;
    const double e = ClampedExp(u);
    v += e;
    dyda[i] = -e / t;
    dyda[i + 1] = -e * u / t;
  }
  // An even n leaves one parameter without a partner. The test for n > 1 is needed because for n =
  // 0 the remainder is -1, which would count as true and write before the array.
  if (n > 1 && (n - 1) % 2)
    dyda[n - 1] = 0.0;
  *y -= v;
}

void GaussAfterStep(double *p, const int16_t *mask, int32_t n, void *) {
  RaiseWidths(p, mask, 0, n, kGaussMinWidth);
}
void GaussBaselineAfterStep(double *p, const int16_t *mask, int32_t n, void *) {
  RaiseWidths(p, mask, 3, n, kGaussMinWidth);
}
void LorentzAfterStep(double *p, const int16_t *mask, int32_t n, void *) {
  RaiseWidths(p, mask, 0, n, kLorentzMinWidth);
}
void LorentzBaselineAfterStep(double *p, const int16_t *mask, int32_t n, void *) {
  RaiseWidths(p, mask, 3, n, kLorentzMinWidth);
}

void PolynomialEvaluate(const Arry &x, Arry &y, const double *p, int32_t n, void *) {
  Arry out(x, ArrDouble, 0);
  double *v = reinterpret_cast<double *>(out.FirstElementPtr());
  for (uint32_t k = 0, count = out.Count(); k < count; ++k) {
    const double xv = v[k];
    // Horner's scheme from the highest coefficient down: for 1, 2, 3 at x = 2, s runs through 3, 8
    // and 17.
    double s = n > 0 ? p[n - 1] : 0.0;
    for (int32_t i = n - 2; i >= 0; --i)
      s = s * xv + p[i];
    v[k] = s;
  }
  y.Swap(out);
}

void ModelEvaluateWith(LevenMarqModel model, const Arry &x, Arry &y, const double *p, int32_t n,
                       void *user, bool backwards) {
  // out starts as the X values in double precision, and each is overwritten by its result. y is
  // replaced only at the end, so it keeps its contents if a callback throws, and the scratch array
  // is freed in that case as well.
  Arry out(x, ArrDouble, 0);
  double *v = reinterpret_cast<double *>(out.FirstElementPtr());
  std::unique_ptr<double[]> dyda(new double[static_cast<size_t>(std::max(n, 1))]);
  const uint32_t count = out.Count();
  for (uint32_t j = 0; j < count; ++j) {
    // Only the order of the calls changes; each result still lands at the index of its X. j counts
    // up because an unsigned k could not fall below 0 to end the loop.
    const uint32_t k = backwards ? count - 1 - j : j;
    double r = 0.0;
    model(v[k], p, &r, dyda.get(), n, user);
    v[k] = -r;
  }
  y.Swap(out);
}

// Polynomials held as coefficient arrays (fitting, evaluation, derivative and antiderivative)
// and the numerical derivative and running integral of sampled curves.

#include "script/builtins/builtin_families.h"
#include "script/builtins/builtin_util.h"

#include "base/array/cost_budget.h"
#include "base/compute/polynomial.h"
#include "script/symbol_table.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Connects script calls on polynomials and sampled curves with the numerical routines. Fitting and
// the evaluation of arrays charge their expected work to CostBudget before the computation starts,
// then hand a new array over to the result. DIFF and INT take another path: ReadSamples checks the
// arguments and collects samples and spacings, the handler computes the new samples in a local
// vector, and StoreSamples puts them into the object. The handlers share no state between calls,
// and scripts reach them through the names bound in RegisterPolynomialFunctions.
void FitPolyHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  if (count != 3 && count != 4)
    BuiltinFail("Polynomfits erwarten X-, Y-, ggf. Z-Feld und die Ordnung!");
  const Arry &x = SvArrayOf(args[0]);
  const Arry &y = SvArrayOf(args[1]);
  SvRequireData(x);
  SvRequireData(y);
  RequireNumeric(args[count - 1]);
  const int32_t degree = SvIntOf(args[count - 1]);
  auto out = std::make_unique<Arry>(ArrDouble, 1u);
  // Normal equations: every point adds to each product of two coefficients.
  const uint64_t d = static_cast<uint64_t>(std::llabs(degree)) + 1;
  // d is widened to 64 bits before the absolute value and the products are formed, so even an
  // extreme degree argument cannot overflow the cost estimate.
  if (count == 3) {
    CostBudget::Work(x.Count(), d, d);
    FitPolynomialInto(x, y, degree, *out);
  } else {
    const Arry &z = SvArrayOf(args[2]);
    SvRequireData(z);
    // With two variables the coefficient count is triangular: degree 2 gives d = 3 and 3 * 4 / 2 =
    // 6 coefficients, so 36 products per point, against 9 in the curve fit above.
    CostBudget::Work(z.Count(), d * (d + 1) / 2, d * (d + 1) / 2);
    FitPolynomial2D(x, y, z, degree, *out);
  }
  SetTempResult(result, std::move(out));
}

void PolyHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  if (count != 2 && count != 3)
    BuiltinFail("Polynomberechnungen erwarten X-, ggf. Y- und das Koeffizientenfeld!");
  const Arry &c = SvArrayOf(args[count - 1]);
  SvRequireData(c);
  const auto coeff = DenseDoubles(c);
  // cp points into coeff, which therefore has to live until the evaluation is done. n is the
  // highest power, one less than the number of coefficients: three coefficients give n = 2.
  const double *cp = DoublesOf(*coeff);
  const int32_t n = static_cast<int32_t>(coeff->Count()) - 1;
  if (count == 2) {
    RequireNumeric(args[0]);
    // The kind of X decides the kind of the result: a number gives a number, an array gives an
    // array.
    if (!IsArrayValue(args[0])) {
      SvSetNumber(result, PolyValue(SvNumberOf(args[0]), cp, n));
      return;
    }
    auto out = std::make_unique<Arry>();
    CostBudget::Work(SvArrayOf(args[0]).Count(), coeff->Count());
    EvalPolynomialInto(SvArrayOf(args[0]), cp, n, *out);
    SetTempResult(result, std::move(out));
    return;
  }
  RequireNumeric(args[0]);
  RequireNumeric(args[1]);
  const auto x = ValueAsDoubles(args[0]);
  const auto y = ValueAsDoubles(args[1]);
  auto out = std::make_unique<Arry>();
  CostBudget::Work(x->Count(), y->Count(), coeff->Count()); // Z over the grid of X and Y
  EvalPolynomial(*x, *y, *out, *coeff);
  SetTempResult(result, std::move(out));
}

// DIFFPOLY and INTPOLY: a new array in the call form, the object's array replaced in object
// notation.
template <void (*Calculus)(const Arry &, Arry &)>
void CoefficientHandler(ScriptValue &result, int32_t symbol, ScriptValue *args, int32_t) {
  ScriptValue &v = args[0];
  const Arry &c = SvArray1D(v);
  SvRequireData(c);
  auto out = std::make_unique<Arry>();
  // The calculation goes into a separate array because c still refers to the argument; writing
  // there directly would overwrite coefficients that are yet to be read.
  Calculus(c, *out);
  if (!IsObjectCall(symbol)) {
    SetTempResult(result, std::move(out));
    return;
  }
  ReplaceContents(ObjectArray(v), *out);
  FinishObject(result, v);
}

// Checks of DIFF and INT; returns the samples of Y and the spacings (1 without X).
struct Samples {
  // y holds n samples and dx the n - 1 distances between neighbours, so dx[i] belongs to the
  // interval from sample i to sample i + 1.
  std::vector<double> y, dx;
  std::unique_ptr<Arry> x; // null without X
};

Samples ReadSamples(ScriptValue *args, int32_t count, const char *tooShort) {
  Arry &own = ObjectArray(args[0]);
  SvRequireData(own);
  const Arry &yArr = SvArray1D(args[0]);
  Samples s;
  const ScriptValue &xv = BuiltinArg(args, count, 1);
  if (xv.kind != SvMissing) {
    const Arry &x = SvArray1D(xv);
    SvRequireData(x);
    if (x.DimSize(0) != yArr.DimSize(0))
      BuiltinFail("Das X- und das Y-Feld müssen die gleiche Größe haben!");
    s.x = DenseDoubles(x);
  }
  int32_t d = 0;
  SvOptional(BuiltinArg(args, count, 2), d);
  SvRequireDim(d, yArr.Rank());
  const uint32_t n = yArr.DimSize(0);
  // This check has to precede the sizing of dx: n is unsigned, and n - 1 would wrap around for n =
  // 0. The handlers also rely on it when they use the first and the last interval.
  if (n < 2)
    BuiltinFail(tooShort);
  const auto yd = DenseDoubles(yArr);
  s.y.assign(DoublesOf(*yd), DoublesOf(*yd) + n);
  s.dx.assign(n - 1, 1.0);
  // With X at 0, 2, 5 the spacings become 2 and 3. They keep their sign, so a falling X gives
  // negative spacings.
  if (s.x) {
    const double *xp = DoublesOf(*s.x);
    for (uint32_t i = 0; i + 1 < n; ++i)
      s.dx[i] = xp[i + 1] - xp[i];
  }
  return s;
}

int32_t ModeArg(ScriptValue *args, int32_t count) {
  // Preset to 0, the mode that applies when the fourth argument is left out.
  int32_t mode = 0;
  SvOptional(BuiltinArg(args, count, 3), mode);
  return mode;
}

// Writes the new samples into the object: through its view when the length stays and the
// elements are doubles, else as a new double array.
void StoreSamples(ScriptValue &v, const std::vector<double> &values) {
  Arry &own = ObjectArray(v);
  auto out = NewDoubles1D(static_cast<uint32_t>(values.size()));
  std::copy(values.begin(), values.end(), DoublesOf(*out));
  // DIFF in mode 0 yields one sample fewer and so takes the replacing branch; where the length is
  // kept, the element type decides.
  if (own.Type() == ArrDouble && own.DimSize(0) == values.size())
    own.SetValues(*out);
  else
    ReplaceContents(own, *out);
}

void DiffHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  Samples s =
      ReadSamples(args, count, "Felder mit nur einem Element können nicht differenziert werden!");
  const int32_t mode = ModeArg(args, count);
  const size_t n = s.y.size();
  std::vector<double> slope(n - 1);
  // For X at 0, 2, 5 and Y at 0, 4, 13 the slopes are 2 and 3. Two equal neighbouring X values
  // give a spacing of 0, and the floating-point division then yields an infinity or NaN.
  for (size_t i = 0; i + 1 < n; ++i)
    slope[i] = (s.y[i + 1] - s.y[i]) / s.dx[i];
  if (mode == 0) {
    StoreSamples(args[0], slope);
    // The slopes belong to the middles of the intervals, so the call returns the matching X
    // positions: 1 and 3.5 for X at 0, 2, 5. This path skips FinishObject and therefore reports
    // the write to the object itself.
    if (s.x) {
      auto mid = NewDoubles1D(static_cast<uint32_t>(n - 1));
      const double *xp = DoublesOf(*s.x);
      for (size_t i = 0; i + 1 < n; ++i)
        DoublesOf(*mid)[i] = xp[i] + s.dx[i] / 2;
      SvNotifyWrite(args[0], true);
      SetTempResult(result, std::move(mid));
      return;
    }
  } else {
    // The other modes keep the length: an inner point gets the mean of its two adjacent slopes, an
    // end point its only slope. Slopes 2 and 3 become 2, 2.5, 3.
    std::vector<double> y(n);
    y[0] = slope[0];
    y[n - 1] = slope[n - 2];
    for (size_t i = 1; i + 1 < n; ++i)
      y[i] = (slope[i - 1] + slope[i]) / 2;
    StoreSamples(args[0], y);
  }
  FinishObject(result, args[0]);
}

void IntHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  Samples s =
      ReadSamples(args, count, "Felder mit nur einem Element können nicht integriert werden!");
  const int32_t mode = ModeArg(args, count);
  const size_t n = s.y.size();
  std::vector<double> y(n);
  y[0] = 0;
  // Used outside mode 0 as the slope of the current interval. The first sample is taken as the
  // slope of the first interval, which is how DIFF fills its first point.
  double level = s.y[0];
  for (size_t i = 1; i < n; ++i) {
    if (mode == 0) {
      // Trapezoidal rule: samples 2, 4, 6 at spacing 1 give 0, 3, 8.
      y[i] = y[i - 1] + (s.y[i - 1] + s.y[i]) / 2 * s.dx[i - 1];
    } else {
      // The samples are means of neighbouring point values; the recurrence recovers them.
      y[i] = y[i - 1] + level * s.dx[i - 1];
      // Solves mean = (old + new) / 2 for the new slope. Samples 2, 4, 6 at spacing 1 give the
      // slopes 2 and 6 and the integral 0, 2, 8, from which DIFF in a length-keeping mode gets 2,
      // 4, 6 again.
      level = 2 * s.y[i] - level;
    }
  }
  StoreSamples(args[0], y);
  FinishObject(result, args[0]);
}

} // namespace

void RegisterPolynomialFunctions() {
  SymbolTable::SetHandler("FITPOLY", FitPolyHandler);
  SymbolTable::SetHandler("POLY", PolyHandler);
  // Both names share one template and differ in the routine passed as its argument, which must
  // read its first array and write its second.
  SymbolTable::SetHandler("DIFFPOLY", CoefficientHandler<DifferentiatePolynomial>);
  SymbolTable::SetHandler("INTPOLY", CoefficientHandler<IntegratePolynomial>);
  SymbolTable::SetHandler("DIFF", DiffHandler);
  SymbolTable::SetHandler("INT", IntHandler);
}

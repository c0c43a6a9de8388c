// Mathematical functions of numbers and arrays: the elementary and special functions of one
// argument, rounding and sign, the two-argument functions and the bit mask.

#include "script/builtins/builtin_families.h"
#include "script/builtins/builtin_util.h"

#include "base/engine/arry_math_fn.h"
#include "base/engine/arry_unary_op.h"
#include "script/script_operators.h"
#include "script/symbol_table.h"

#include <cmath>
#include <cstdint>

namespace {

// How a one-argument function treats an array object.
enum class InPlace {
  Math,   // the engine's math function on the object's own elements, type kept
  Mapped, // the double values assigned back
  Never,  // FIX: the rounded copy is returned
  Sign,   // sign values assigned back
};

// Each row carries both routes to the same function: fn computes single numbers, and mathCode lets
// the engine compute arrays. A row with both must name the same function twice, or SIN of a number
// and SIN of an array would disagree.
struct OneArgFunction {
  const char *name;
  double (*fn)(double);
  int32_t mathCode; // ArryMathFn, or -1 for mapped functions
  InPlace inPlace;
};

double Square(double x) { return x * x; }
double Floor(double x) { return std::floor(x); }
double Ceil(double x) { return std::ceil(x); }
double Sinh(double x) { return std::sinh(x); }
double Cosh(double x) { return std::cosh(x); }
double Tanh(double x) { return std::tanh(x); }
double Exp(double x) { return std::exp(x); }
double Ln(double x) { return std::log(x); }
double Log10(double x) { return std::log10(x); }
double Sqrt(double x) { return std::sqrt(x); }
double Sin(double x) { return std::sin(x); }
double Cos(double x) { return std::cos(x); }
double Tan(double x) { return std::tan(x); }
double Asin(double x) { return std::asin(x); }
double Acos(double x) { return std::acos(x); }
double Atan(double x) { return std::atan(x); }
double Erf(double x) { return std::erf(x); }
double Erfc(double x) { return std::erfc(x); }
double Abs(double x) { return std::fabs(x); }

// A rounded number as FIX answers it: a 32-bit integer, out of range (and NaN) the smallest.
double FixNumber(double x) {
  // Halves round upward, not away from zero: 2.5 gives 3 and -2.5 gives -2.
  const double r = std::floor(x + 0.5);
  // The range test is negated because NaN fails both comparisons and so lands in this branch along
  // with the values out of range.
  if (!(r >= -2147483648.0 && r <= 2147483647.0))
    return -2147483648.0;
  return r;
}
// Negative zero also compares equal to 0, so both zeros give 0.
double SignNumber(double x) { return x > 0 ? 1 : x == 0 ? 0 : -1; }

// A row's position is the template argument of its handler. ABS must stay at index 13, counted
// from 0, because AbsHandler names that index; new rows belong after it.
const OneArgFunction kFunctions[] = {
    {"EXP", Exp, MathExp, InPlace::Math},      {"LN", Ln, MathLn, InPlace::Math},
    {"LOG", Log10, MathLog10, InPlace::Math},  {"SQR", Square, MathSquare, InPlace::Math},
    {"SQRT", Sqrt, MathSqrt, InPlace::Math},   {"SIN", Sin, MathSin, InPlace::Math},
    {"COS", Cos, MathCos, InPlace::Math},      {"TAN", Tan, MathTan, InPlace::Math},
    {"ASIN", Asin, MathAsin, InPlace::Math},   {"ACOS", Acos, MathAcos, InPlace::Math},
    {"ATAN", Atan, MathAtan, InPlace::Math},   {"ERF", Erf, MathErf, InPlace::Math},
    {"ERFC", Erfc, MathErfc, InPlace::Math},   {"ABS", Abs, MathAbs, InPlace::Math},
    {"SINH", Sinh, -1, InPlace::Mapped},       {"COSH", Cosh, -1, InPlace::Mapped},
    {"TANH", Tanh, -1, InPlace::Mapped},       {"FLOOR", Floor, -1, InPlace::Mapped},
    {"CEIL", Ceil, -1, InPlace::Mapped},       {"FIX", FixNumber, MathRound, InPlace::Never},
    {"SIGNUM", SignNumber, -1, InPlace::Sign},
};

// The double array of f over a source's elements (for the call form and the mapped kinds).
std::unique_ptr<Arry> Computed(const OneArgFunction &f, const Arry &a) {
  // Sign functions have mathCode -1 like the mapped ones, so they must be picked out before the
  // code is tested, or they would fall through to CreateMapped.
  if (f.inPlace == InPlace::Sign) {
    auto out = std::make_unique<Arry>();
    Arry::CreateUnary(*out, a, UnarySign);
    return out;
  }
  // FIX arrives here too, with MathRound, since it is kept out of in-place work by its InPlace
  // kind and not by a missing code.
  if (f.mathCode >= 0) {
    auto out = DenseDoubles(a);
    out->ApplyMath(f.mathCode);
    return out;
  }
  auto out = std::make_unique<Arry>();
  Arry::CreateMapped(*out, a.Type(), a, f.fn);
  return out;
}

// Runs one table row in either call form. The plain form leaves the argument alone and returns a
// new value; the object form also writes the result back into the argument, except for FIX, whose
// kind InPlace::Never sends it down the plain path.
void ApplyOne(const OneArgFunction &f, ScriptValue &result, int32_t symbol, ScriptValue *args,
              int32_t count) {
  ScriptValue &v = args[0];
  RequireNumeric(v);
  if (!IsArrayValue(v)) {
    const double y = f.fn(SvNumberOf(v));
    // A number can be written back only if it refers to a variable or an array element; for other
    // numbers the object form just returns the value.
    if (IsObjectCall(symbol) && f.inPlace != InPlace::Never &&
        (v.kind == SvNumberRef || v.kind == SvElementRef)) {
      // The value is stored before the write is reported, so whoever is notified finds the new
      // number.
      SvStore(SvGet<double *>(v), y);
      SvNotifyWrite(v, false);
    }
    SvSetNumber(result, y);
    return;
  }
  (void)count;
  const Arry &a = *SvArrayPtr(v);
  if (!IsObjectCall(symbol) || f.inPlace == InPlace::Never) {
    SetTempResult(result, Computed(f, a));
    return;
  }
  Arry &own = ObjectArray(v);
  // The engine works on the object's own elements here. The other kinds are computed into a
  // separate array first and then assigned, so no element is overwritten while the source is still
  // being read.
  if (f.inPlace == InPlace::Math) {
    own.ApplyMath(f.mathCode);
  } else {
    auto values = Computed(f, own);
    own.SetValues(*values);
  }
  FinishObject(result, v);
}

// A handler receives no hint of the name it was called by, so each table row gets its own instance
// with the row index fixed at compile time.
template <int I>
void OneArgHandler(ScriptValue &result, int32_t symbol, ScriptValue *args, int32_t count) {
  ApplyOne(kFunctions[I], result, symbol, args, count);
}

// std::hypot avoids overflow in the squares that a plain square root of x*x + y*y would risk.
double Mag(double x, double y) { return std::hypot(x, y); }

void MagHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  CombineNew(result, BuiltinArg(args, count, 0), BuiltinArg(args, count, 1), Mag);
}

// With a second argument ABS becomes the magnitude of a pair: ABS(-3) gives 3, while ABS(3, 4)
// gives 5.
void AbsHandler(ScriptValue &result, int32_t symbol, ScriptValue *args, int32_t count) {
  if (!IsMissingArg(args, count, 1)) {
    MagHandler(result, symbol, args, count);
    return;
  }
  OneArgHandler<13>(result, symbol, args, count);
}

// fmod keeps the sign of the first value: MOD(-7, 3) gives -1, not 2.
void ModHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  CombineNew(result, BuiltinArg(args, count, 0), BuiltinArg(args, count, 1),
             [](double x, double y) { return std::fmod(x, y); });
}
// The base comes first: LOGN(2, 8) is ln 8 / ln 2, about 3.
void LognHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  CombineNew(result, BuiltinArg(args, count, 0), BuiltinArg(args, count, 1),
             [](double b, double x) { return std::log(x) / std::log(b); });
}
void Atan2Handler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  CombineNew(result, BuiltinArg(args, count, 0), BuiltinArg(args, count, 1),
             [](double y, double x) { return std::atan2(y, x); });
}
// Same angle as ATAN2 but with x first: ARG(0, 1) and ATAN2(1, 0) both give half of pi.
void ArgHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  CombineNew(result, BuiltinArg(args, count, 0), BuiltinArg(args, count, 1),
             [](double x, double y) { return std::atan2(y, x); });
}
// A NaN on either side gives the second value, as the engine's extremes do.
void MinHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  CombineNew(result, BuiltinArg(args, count, 0), BuiltinArg(args, count, 1),
             [](double a, double b) { return a < b ? a : b; });
}
// Same NaN rule as MinHandler: the comparison fails, so b is returned. MAX(NaN, 3) gives 3 and
// MAX(3, NaN) gives NaN.
void MaxHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  CombineNew(result, BuiltinArg(args, count, 0), BuiltinArg(args, count, 1),
             [](double a, double b) { return a > b ? a : b; });
}

// Builds a mask from bit numbers given as any mix of numbers and arrays. Bits are combined with
// OR, so duplicates do no harm: BIT(0, 3, 3) gives 1 + 8 = 9.
void BitHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  if (count <= 0)
    BuiltinFail("Zu wenige Parameter!");
  const int64_t n = SvVectorCount(args, count);
  if (n < 0)
    BuiltinFail("Zu viele Vektor-Elemente!");
  uint32_t mask = 0;
  auto add = [&mask](double x) {
    // Truncation comes before the sign test, so -0.5 counts as bit 0 while -1 is refused.
    const double b = std::trunc(x);
    if (b < 0)
      BuiltinFail("Bit darf nicht negativ sein!");
    // Negated so that NaN, which passes the test for negative values, is refused here before the
    // cast to int.
    if (!(b < 32))
      BuiltinFail("Bit zu groß");
    mask |= uint32_t{1} << static_cast<int>(b);
  };
  for (int32_t i = 0; i < count; ++i) {
    const ScriptValue &v = args[i];
    if (SvIsArrayKind(v.kind)) {
      const Arry &a = *SvArrayPtr(v);
      // An array without data adds no bits and raises no error.
      if (!a.Data())
        continue;
      auto d = DenseDoubles(a);
      for (uint32_t k = 0; k < d->Count(); ++k)
        add(DoublesOf(*d)[k]);
    } else if (SvIsScalarKind(v.kind)) {
      add(SvNumberOf(v));
    } else {
      BuiltinFail("Skalar oder eindimensionales Array erwartet!");
    }
  }
  SvSetNumber(result, mask);
}

template <int... I> void RegisterOneArg(std::integer_sequence<int, I...>) {
  (SymbolTable::SetHandler(kFunctions[I].name, OneArgHandler<I>), ...);
}

} // namespace

void RegisterMathFunctions() {
  // The count is taken from the table itself, so a new row is registered without a change here.
  RegisterOneArg(std::make_integer_sequence<int, sizeof kFunctions / sizeof kFunctions[0]>{});
  // The table has just registered ABS with its one-argument handler. This call must come later so
  // that the form with an optional second argument takes its place.
  SymbolTable::SetHandler("ABS", AbsHandler);
  SymbolTable::SetHandler("POW", OpPower);
  SymbolTable::SetHandler("MOD", ModHandler);
  SymbolTable::SetHandler("LOGN", LognHandler);
  SymbolTable::SetHandler("ATAN2", Atan2Handler);
  SymbolTable::SetHandler("ARG", ArgHandler);
  SymbolTable::SetHandler("MAG", MagHandler);
  SymbolTable::SetHandler("MIN", MinHandler);
  SymbolTable::SetHandler("MAX", MaxHandler);
  SymbolTable::SetHandler("BIT", BitHandler);
}

#include "script/script_operators.h"

#include "base/array/arry.h"
#include "base/text/any_error.h"
#include "script/script_context.h"
#include "script/script_values.h"

#include <cmath>
#include <cstdint>
#include <memory>

namespace {

[[noreturn]] void Fail(const char *text) { throw ScriptTextError(text); }

using Fn = double (*)(double, double);

// Integer operands of %, &, |, ^: rounded to the nearest integer, halves upward.
int32_t RoundInt(double x) {
  const double r = std::floor(x + 0.5);
  if (!(r == r))
    return 0;
  if (r >= 2147483647.0)
    return INT32_MAX;
  if (r <= -2147483648.0)
    return INT32_MIN;
  return static_cast<int32_t>(r);
}

double Add(double a, double b) { return a + b; }
double Sub(double a, double b) { return a - b; }
double Mul(double a, double b) { return a * b; }
double Div(double a, double b) { return a / b; }
double Pow(double a, double b) { return std::pow(a, b); }
double Rem(double a, double b) {
  const int32_t x = RoundInt(a), y = RoundInt(b);
  if (y == 0 || (y == -1 && x == INT32_MIN))
    return 0;
  return x % y;
}
double BitAnd(double a, double b) { return RoundInt(a) & RoundInt(b); }
double BitOr(double a, double b) { return RoundInt(a) | RoundInt(b); }
double BitXor(double a, double b) { return RoundInt(a) ^ RoundInt(b); }
double And(double a, double b) { return (a != 0 && b != 0) ? 1 : 0; }
double Or(double a, double b) { return (a != 0 || b != 0) ? 1 : 0; }
double Eq(double a, double b) { return a == b ? 1 : 0; }
double Ne(double a, double b) { return a != b ? 1 : 0; }
double Lt(double a, double b) { return a < b ? 1 : 0; }
double Gt(double a, double b) { return a > b ? 1 : 0; }
double Le(double a, double b) { return a <= b ? 1 : 0; }
double Ge(double a, double b) { return a >= b ? 1 : 0; }

void RequireNumeric(const ScriptValue &v) {
  if (!SvIsScalarKind(v.kind) && !SvIsArrayKind(v.kind))
    Fail("Numerischer Parameter erwartet!");
  if (SvIsArrayKind(v.kind)) {
    if (!SvArrayPtr(v))
      Fail("Dieses Array ist nicht korrekt initialisiert!");
    SvRequireData(*SvArrayPtr(v));
  }
}

// A dense double copy of an array view.
std::unique_ptr<Arry> DoubleCopy(const Arry &a) { return std::make_unique<Arry>(a, ArrDouble, 0); }

double *Doubles(Arry &a) { return reinterpret_cast<double *>(a.FirstElementPtr()); }

// Pairs the elements of a dense left array with a right array repeated over its leading
// dimensions.
void CombineInto(Arry &left, const Arry &right, Fn fn) {
  const int shape = left.CompareShape(right);
  if (shape != 0 && shape != 1)
    throw ArryError(10, &right, shape);
  auto r = DoubleCopy(right);
  double *l = Doubles(left);
  const double *q = Doubles(*r);
  const uint32_t n = left.Count(), m = r->Count();
  for (uint32_t i = 0, j = 0; i < n; ++i) {
    l[i] = fn(l[i], q[j]);
    if (++j == m)
      j = 0;
  }
}

void Binary(ScriptValue &result, ScriptValue *args, int32_t count, Fn fn, bool eitherOrder) {
  if (count != 2)
    Fail("Zu wenige Parameter!");
  ScriptValue &L = args[0], &R = args[1];
  RequireNumeric(L);
  RequireNumeric(R);
  const bool la = SvIsArrayKind(L.kind), ra = SvIsArrayKind(R.kind);
  if (!la && !ra) {
    SvSetNumber(result, fn(SvNumberOf(L), SvNumberOf(R)));
    return;
  }
  std::unique_ptr<Arry> out;
  if (la && ra && eitherOrder && SvArrayPtr(L)->CompareShape(*SvArrayPtr(R)) == 2) {
    // The right operand has more dimensions: the result takes its shape.
    out = DoubleCopy(*SvArrayPtr(R));
    auto l = DoubleCopy(*SvArrayPtr(L));
    double *o = Doubles(*out);
    const double *p = Doubles(*l);
    const uint32_t n = out->Count(), m = l->Count();
    for (uint32_t i = 0, j = 0; i < n; ++i) {
      o[i] = fn(p[j], o[i]);
      if (++j == m)
        j = 0;
    }
  } else if (la) {
    out = DoubleCopy(*SvArrayPtr(L));
    if (ra) {
      CombineInto(*out, *SvArrayPtr(R), fn);
    } else {
      const double r = SvNumberOf(R);
      double *o = Doubles(*out);
      for (uint32_t i = 0, n = out->Count(); i < n; ++i)
        o[i] = fn(o[i], r);
    }
  } else {
    out = DoubleCopy(*SvArrayPtr(R));
    const double l = SvNumberOf(L);
    double *o = Doubles(*out);
    for (uint32_t i = 0, n = out->Count(); i < n; ++i)
      o[i] = fn(l, o[i]);
  }
  SvRelease(L);
  SvRelease(R);
  SvSetTempArray(result, out.release());
}

void Unary(ScriptValue &result, ScriptValue *args, int32_t count, double (*fn)(double)) {
  if (count < 1)
    Fail("Zu wenige Parameter!");
  ScriptValue &v = args[count - 1];
  RequireNumeric(v);
  if (!SvIsArrayKind(v.kind)) {
    SvSetNumber(result, fn(SvNumberOf(v)));
    return;
  }
  auto out = DoubleCopy(*SvArrayPtr(v));
  double *o = Doubles(*out);
  for (uint32_t i = 0, n = out->Count(); i < n; ++i)
    o[i] = fn(o[i]);
  SvRelease(v);
  SvSetTempArray(result, out.release());
}

void Compound(ScriptValue &result, ScriptValue *args, int32_t count, Fn fn) {
  if (count != 2)
    Fail("Zu wenige Parameter!");
  ScriptValue &L = args[0], &R = args[1];
  if (SvIsTextKind(L.kind))
    Fail("Diese Zuweisung ist nicht möglich!");
  RequireNumeric(R);
  if (SvIsArrayKind(L.kind)) {
    if (!SvIsStaticArray(L))
      Fail("Diese Zuweisung ist nicht möglich!");
    Arry &target = *SvArrayPtr(L);
    SvRequireData(target);
    auto tmp = DoubleCopy(target);
    if (SvIsArrayKind(R.kind)) {
      CombineInto(*tmp, *SvArrayPtr(R), fn);
    } else {
      const double r = SvNumberOf(R);
      double *o = Doubles(*tmp);
      for (uint32_t i = 0, n = tmp->Count(); i < n; ++i)
        o[i] = fn(o[i], r);
    }
    target.SetValues(*tmp);
    SvNotifyWrite(L, true);
  } else if (L.kind == SvNumberRef || L.kind == SvElementRef) {
    double r;
    if (SvIsArrayKind(R.kind)) {
      const Arry *a = SvArrayPtr(R);
      if (a->Count() != 1)
        Fail("Die Zuweisung eines Arrays an einen Skalar ist nicht sinnvoll!");
      r = SvNumberOf(R);
    } else {
      r = SvNumberOf(R);
    }
    double *p = SvGet<double *>(L);
    SvStore(p, fn(SvLoad(p), r));
    if (L.kind == SvElementRef)
      SvNotifyWrite(L, false);
  } else {
    Fail("Diese Zuweisung ist nicht möglich!");
  }
  SvCopy(result, L);
  SvRelease(R);
}

double Negate(double x) { return -x; }
double Complement(double x) {
  const double t = std::trunc(x);
  int32_t i = !(t == t)            ? 0
              : t >= 2147483647.0  ? INT32_MAX
              : t <= -2147483648.0 ? INT32_MIN
                                   : static_cast<int32_t>(t);
  return ~i;
}
double Not(double x) { return x == 0 ? 1 : 0; }

ScriptTextOperator gTextOperator = nullptr;

bool TextForm(ScriptValue &result, ScriptValue *args, int32_t count, int32_t op) {
  if (count != 2 || !gTextOperator || !SvIsTextKind(args[0].kind))
    return false;
  gTextOperator(result, args, op);
  return true;
}

} // namespace

void SetScriptTextOperator(ScriptTextOperator fn) { gTextOperator = fn; }

#define TEXT_BINARY(name, fn, op)                                                                  \
  void name(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {                      \
    if (!TextForm(result, args, count, op))                                                        \
      Binary(result, args, count, fn, false);                                                      \
  }
TEXT_BINARY(OpPlus, Add, 0)
TEXT_BINARY(OpDivide, Div, 2)
#undef TEXT_BINARY

#define BINARY(name, fn, either)                                                                   \
  void name(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {                      \
    Binary(result, args, count, fn, either);                                                       \
  }
BINARY(OpMinus, Sub, false)
BINARY(OpTimes, Mul, false)
BINARY(OpRemainderOp, Rem, false)
BINARY(OpPower, Pow, true)
BINARY(OpBitAnd, BitAnd, false)
BINARY(OpBitOr, BitOr, false)
BINARY(OpBitXor, BitXor, false)
BINARY(OpAnd, And, false)
BINARY(OpOr, Or, false)
BINARY(OpEqual, Eq, true)
BINARY(OpNotEqual, Ne, true)
BINARY(OpLess, Lt, true)
BINARY(OpGreater, Gt, true)
BINARY(OpLessEqual, Le, true)
BINARY(OpGreaterEqual, Ge, true)
#undef BINARY

#define COMPOUND(name, fn)                                                                         \
  void name(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {                      \
    Compound(result, args, count, fn);                                                             \
  }
COMPOUND(OpMinusAssign, Sub)
COMPOUND(OpTimesAssign, Mul)
#undef COMPOUND

void OpPlusAssign(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  if (!TextForm(result, args, count, 1))
    Compound(result, args, count, Add);
}
void OpDivideAssign(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  if (!TextForm(result, args, count, 3))
    Compound(result, args, count, Div);
}

void OpNegate(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  Unary(result, args, count, Negate);
}
void OpComplement(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  Unary(result, args, count, Complement);
}
void OpNot(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  Unary(result, args, count, Not);
}

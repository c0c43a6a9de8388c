#include "script/script_operators.h"

#include "base/array/arry.h"
#include "base/engine/arry_bin_op.h"
#include "base/engine/arry_math_fn.h"
#include "base/engine/arry_unary_op.h"
#include "base/text/any_error.h"
#include "script/script_context.h"
#include "script/script_eval.h"
#include "script/script_values.h"

#include <cmath>
#include <cstdint>
#include <memory>

// Array operands go through the element engine wherever its operation computes exactly what the
// language asks for; the remainder, bit and logical operators have no engine form with their
// rounding and zero rules and run their own loops over a double copy, the element operation
// inlined through a functor.

namespace {

// Codes of the engine's in-place operations (ArryOp of base/engine/arry_op.h). That header cannot
// be included here: its unscoped OpDivide has the name of the handler of /.
enum EngineOp : int32_t {
  kEngAdd = 4,
  kEngSubtract = 5,
  kEngMultiply = 6,
  kEngDivide = 7,
  kEngDivideInto = 20,   // value / element
  kEngSubtractFrom = 31, // value - element
};

[[noreturn]] void Fail(const char *text) { throw ScriptTextError(text); }

// Integer operands of %, &, |, ^: rounded to the nearest integer, halves upward.
inline int32_t RoundInt(double x) {
  const double r = std::floor(x + 0.5);
  if (!(r == r))
    return 0;
  if (r >= 2147483647.0)
    return INT32_MAX;
  if (r <= -2147483648.0)
    return INT32_MIN;
  return static_cast<int32_t>(r);
}

// ---- element operations of the operators the engine has no form for ----

struct RemE {
  double operator()(double a, double b) const {
    const int32_t x = RoundInt(a), y = RoundInt(b);
    if (y == 0 || y == -1) // x % -1 is 0, and INT32_MIN % -1 would trap
      return 0;
    return x % y;
  }
};
struct BitAndE {
  double operator()(double a, double b) const { return RoundInt(a) & RoundInt(b); }
};
struct BitOrE {
  double operator()(double a, double b) const { return RoundInt(a) | RoundInt(b); }
};
struct BitXorE {
  double operator()(double a, double b) const { return RoundInt(a) ^ RoundInt(b); }
};
// A NaN differs from 0.
struct AndE {
  double operator()(double a, double b) const { return (a != 0 && b != 0) ? 1 : 0; }
};
struct OrE {
  double operator()(double a, double b) const { return (a != 0 || b != 0) ? 1 : 0; }
};
struct ComplementE {
  double operator()(double x) const {
    const double t = std::trunc(x);
    const int32_t i = !(t == t)            ? 0
                      : t >= 2147483647.0  ? INT32_MAX
                      : t <= -2147483648.0 ? INT32_MIN
                                           : static_cast<int32_t>(t);
    return ~i;
  }
};
struct NotE {
  double operator()(double x) const { return x == 0 ? 1 : 0; }
};

// ---- operands ----

void RequireNumeric(const ScriptValue &v) {
  if (!SvIsScalarKind(v.kind) && !SvIsArrayKind(v.kind))
    Fail("Numerischer Parameter erwartet!");
  if (SvIsArrayKind(v.kind)) {
    if (!SvArrayPtr(v))
      Fail("Dieses Array ist nicht korrekt initialisiert!");
    SvRequireData(*SvArrayPtr(v));
  }
}

// Results are built in this type; the engine's binary constructors want their operands in it.
bool IsDouble(const Arry &a) { return a.Type() == ArrDouble; }

// A dense double copy of an array view; a complex array fails (error 8).
std::unique_ptr<Arry> DoubleCopy(const Arry &a) { return std::make_unique<Arry>(a, ArrDouble, 0); }

// The array itself when it holds doubles, else a double copy kept in hold.
const Arry &AsDouble(const Arry &a, std::unique_ptr<Arry> &hold) {
  if (IsDouble(a))
    return a;
  hold = DoubleCopy(a);
  return *hold;
}

double *Doubles(Arry &a) { return reinterpret_cast<double *>(a.FirstElementPtr()); }

void Finish(ScriptValue &result, ScriptValue &L, ScriptValue &R, std::unique_ptr<Arry> out) {
  SvRelease(L);
  SvRelease(R);
  SvSetTempArray(result, out.release());
}

// ---- + - * / ----

double AddD(double a, double b) { return a + b; }
double SubD(double a, double b) { return a - b; }
double MulD(double a, double b) { return a * b; }
double DivD(double a, double b) { return a / b; }

// The engine codes of one arithmetic operator for each operand form.
struct ArithCodes {
  EngineOp onto;        // in place: element op R
  EngineOp into;        // in place: L op element (number L)
  ArryBinOp arrayFirst; // new array from array L, number R (the engine takes the number first)
  ArryBinOp numberFirst;
  ArryBinOp pair; // new array: L op R
  double (*numbers)(double, double);
};

const ArithCodes kAdd{kEngAdd, kEngAdd, BinAdd, BinAdd, BinAdd, AddD};
const ArithCodes kSub{kEngSubtract, kEngSubtractFrom, BinSubtractRev,
                      BinSubtract,  BinSubtract,      SubD};
const ArithCodes kMul{kEngMultiply, kEngMultiply, BinMultiply, BinMultiply, BinMultiply, MulD};
const ArithCodes kDiv{kEngDivide, kEngDivideInto, BinDivideRev, BinDivide, BinDivide, DivD};

// The right array onto a double copy of the left one: at most the left's rank, equal trailing
// counts, repeated over the left's leading dimensions. A double left operand is combined in one
// pass into the new array; otherwise the copy is made first and the right array applied onto it.
std::unique_ptr<Arry> ArithArrays(const Arry &l, const Arry &r, const ArithCodes &c) {
  auto out = std::make_unique<Arry>();
  if (IsDouble(l) && r.Rank() <= l.Rank() && r.Type() <= ArrDouble) {
    Arry::CreateBinaryOp(*out, ArrDouble, l, r, c.pair);
    return out;
  }
  out = DoubleCopy(l);
  Arry::ApplyArray(*out, c.onto, r);
  return out;
}

void Arithmetic(ScriptValue &result, ScriptValue *args, int32_t count, const ArithCodes &c) {
  if (count != 2)
    Fail("Zu wenige Parameter!");
  ScriptValue &L = args[0], &R = args[1];
  RequireNumeric(L);
  RequireNumeric(R);
  const bool la = SvIsArrayKind(L.kind), ra = SvIsArrayKind(R.kind);
  if (!la && !ra) {
    SvSetNumber(result, c.numbers(SvNumberOf(L), SvNumberOf(R)));
    return;
  }
  std::unique_ptr<Arry> out;
  if (la && ra) {
    out = ArithArrays(*SvArrayPtr(L), *SvArrayPtr(R), c);
  } else {
    const Arry &a = *SvArrayPtr(la ? L : R);
    double s = SvNumberOf(la ? R : L);
    if (IsDouble(a)) {
      out = std::make_unique<Arry>();
      Arry::CreateScalarOp(*out, ArrDouble, &s, a, la ? c.arrayFirst : c.numberFirst);
    } else {
      out = DoubleCopy(a);
      out->Apply(la ? c.onto : c.into, &s);
    }
  }
  Finish(result, L, R, std::move(out));
}

// ---- ** and the comparisons: the larger shape, either operand may be the smaller ----

// Engine comparison for number L with array R: L op e is e op' L.
ArryBinOp Mirrored(ArryBinOp op) {
  switch (op) {
  case BinGreater:
    return BinLess;
  case BinLess:
    return BinGreater;
  case BinGreaterEqual:
    return BinLessEqual;
  case BinLessEqual:
    return BinGreaterEqual;
  default:
    return op; // ==, !=
  }
}

void Power(ScriptValue &result, ScriptValue *args, int32_t count) {
  if (count != 2)
    Fail("Zu wenige Parameter!");
  ScriptValue &L = args[0], &R = args[1];
  RequireNumeric(L);
  RequireNumeric(R);
  const bool la = SvIsArrayKind(L.kind), ra = SvIsArrayKind(R.kind);
  if (!la && !ra) {
    SvSetNumber(result, std::pow(SvNumberOf(L), SvNumberOf(R)));
    return;
  }
  auto out = std::make_unique<Arry>();
  std::unique_ptr<Arry> hl, hr;
  if (la && ra) {
    Arry::CreateBinaryOp(*out, ArrDouble, AsDouble(*SvArrayPtr(L), hl),
                         AsDouble(*SvArrayPtr(R), hr), BinPower);
  } else {
    double s = SvNumberOf(la ? R : L);
    Arry::CreateScalarOp(*out, ArrDouble, &s, AsDouble(*SvArrayPtr(la ? L : R), hl),
                         la ? BinPowerRev : BinPower);
  }
  Finish(result, L, R, std::move(out));
}

// The engine answers in a 32-bit int array of 0 and 1, converted to the double result. Arrays of
// one element type compare in that type (exactly as in double); others are compared as doubles,
// and a complex operand fails like every copy of one.
void Compare(ScriptValue &result, ScriptValue *args, int32_t count, ArryBinOp op,
             bool (*numbers)(double, double)) {
  if (count != 2)
    Fail("Zu wenige Parameter!");
  ScriptValue &L = args[0], &R = args[1];
  RequireNumeric(L);
  RequireNumeric(R);
  const bool la = SvIsArrayKind(L.kind), ra = SvIsArrayKind(R.kind);
  if (!la && !ra) {
    SvSetNumber(result, numbers(SvNumberOf(L), SvNumberOf(R)) ? 1 : 0);
    return;
  }
  Arry flags;
  std::unique_ptr<Arry> hl, hr;
  if (la && ra) {
    const Arry &l = *SvArrayPtr(L), &r = *SvArrayPtr(R);
    if (l.Type() == r.Type() && l.Type() != ArrComplex)
      Arry::CreateBinaryOp(flags, ArrInt, l, r, op);
    else
      Arry::CreateBinaryOp(flags, ArrInt, AsDouble(l, hl), AsDouble(r, hr), op);
  } else {
    double s = SvNumberOf(la ? R : L);
    Arry::CreateScalarOp(flags, ArrInt, &s, AsDouble(*SvArrayPtr(la ? L : R), hl),
                         la ? op : Mirrored(op));
  }
  Finish(result, L, R, std::make_unique<Arry>(flags, ArrDouble, 0));
}

// ---- %, &, |, ^, &&, ||: own loops over a double copy of the left (or only) array ----

// The right array at most the left's rank with equal trailing counts, repeated over the
// left's leading dimensions; left is a dense double copy.
template <class Op> void PairsInto(Arry &left, const Arry &right, Op op) {
  const int shape = left.CompareShape(right);
  if (shape != 0 && shape != 1)
    throw ArryError(10, &right, shape);
  const auto r = DoubleCopy(right); // dense, whatever the view
  double *l = Doubles(left);
  const double *q = Doubles(*r);
  const uint32_t n = left.Count(), m = r->Count();
  for (uint32_t i = 0; i < n; i += m, l += m)
    for (uint32_t j = 0; j < m; ++j)
      l[j] = op(l[j], q[j]);
}

template <class Op>
void ElementPairs(ScriptValue &result, ScriptValue *args, int32_t count, Op op) {
  if (count != 2)
    Fail("Zu wenige Parameter!");
  ScriptValue &L = args[0], &R = args[1];
  RequireNumeric(L);
  RequireNumeric(R);
  const bool la = SvIsArrayKind(L.kind), ra = SvIsArrayKind(R.kind);
  if (!la && !ra) {
    SvSetNumber(result, op(SvNumberOf(L), SvNumberOf(R)));
    return;
  }
  auto out = DoubleCopy(*SvArrayPtr(la ? L : R));
  double *o = Doubles(*out);
  const uint32_t n = out->Count();
  if (la && ra) {
    PairsInto(*out, *SvArrayPtr(R), op);
  } else if (la) {
    const double s = SvNumberOf(R);
    for (uint32_t i = 0; i < n; ++i)
      o[i] = op(o[i], s);
  } else {
    const double s = SvNumberOf(L);
    for (uint32_t i = 0; i < n; ++i)
      o[i] = op(s, o[i]);
  }
  Finish(result, L, R, std::move(out));
}

// ---- unary operators ----

template <class Op> void Unary(ScriptValue &result, ScriptValue *args, int32_t count, Op op) {
  if (count < 1)
    Fail("Zu wenige Parameter!");
  ScriptValue &v = args[count - 1];
  RequireNumeric(v);
  if (!SvIsArrayKind(v.kind)) {
    SvSetNumber(result, op(SvNumberOf(v)));
    return;
  }
  auto out = DoubleCopy(*SvArrayPtr(v));
  double *o = Doubles(*out);
  for (uint32_t i = 0, n = out->Count(); i < n; ++i)
    o[i] = op(o[i]);
  SvRelease(v);
  SvSetTempArray(result, out.release());
}

void Negation(ScriptValue &result, ScriptValue *args, int32_t count) {
  if (count < 1)
    Fail("Zu wenige Parameter!");
  ScriptValue &v = args[count - 1];
  RequireNumeric(v);
  if (!SvIsArrayKind(v.kind)) {
    SvSetNumber(result, -SvNumberOf(v));
    return;
  }
  const Arry &a = *SvArrayPtr(v);
  std::unique_ptr<Arry> out;
  if (IsDouble(a)) {
    out = std::make_unique<Arry>();
    Arry::CreateUnary(*out, a, UnaryNegate);
  } else {
    out = DoubleCopy(a);
    out->ApplyMath(MathNegate);
  }
  SvRelease(v);
  SvSetTempArray(result, out.release());
}

// ---- compound assignment ----

// R combined into the array L in place. A double array takes the engine operation directly; any
// other element type is computed in double and assigned back, converted as every assignment
// converts.
void CombineIntoArray(Arry &target, const ScriptValue &R, const ArithCodes &c) {
  const bool direct = IsDouble(target);
  std::unique_ptr<Arry> tmp;
  Arry &work = direct ? target : *(tmp = DoubleCopy(target));
  if (SvIsArrayKind(R.kind)) {
    const Arry &r = *SvArrayPtr(R);
    // A source sharing the target's block would be read after its elements changed when it is
    // repeated over the target's rows.
    std::unique_ptr<Arry> own;
    if (direct && target.SameData(r))
      own = std::make_unique<Arry>(r, r.Type(), 0);
    Arry::ApplyArray(work, c.onto, own ? *own : r);
  } else {
    double s = SvNumberOf(R);
    work.Apply(c.onto, &s);
  }
  if (!direct)
    target.SetValues(work);
}

void Compound(ScriptValue &result, ScriptValue *args, int32_t count, const ArithCodes &c) {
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
    CombineIntoArray(target, R, c);
    SvNotifyWrite(L, true);
  } else if (L.kind == SvNumberRef || L.kind == SvElementRef) {
    if (SvIsArrayKind(R.kind) && SvArrayPtr(R)->Count() != 1)
      Fail("Die Zuweisung eines Arrays an einen Skalar ist nicht sinnvoll!");
    const double r = SvNumberOf(R);
    double *p = SvGet<double *>(L);
    SvStore(p, c.numbers(SvLoad(p), r));
    if (L.kind == SvElementRef)
      SvNotifyWrite(L, false);
  } else {
    Fail("Diese Zuweisung ist nicht möglich!");
  }
  SvCopy(result, L);
  SvRelease(R);
}

ScriptTextOperator gTextOperator = nullptr;

bool TextForm(ScriptValue &result, ScriptValue *args, int32_t count, int32_t op) {
  if (count != 2 || !gTextOperator || !SvIsTextKind(args[0].kind))
    return false;
  gTextOperator(result, args, op);
  return true;
}

} // namespace

void SetScriptTextOperator(ScriptTextOperator fn) { gTextOperator = fn; }

#define OPERATOR(name) void name(ScriptValue &result, int32_t, ScriptValue *args, int32_t count)

OPERATOR(OpPlus) {
  if (!TextForm(result, args, count, 0))
    Arithmetic(result, args, count, kAdd);
}
OPERATOR(OpMinus) { Arithmetic(result, args, count, kSub); }
OPERATOR(OpTimes) { Arithmetic(result, args, count, kMul); }
OPERATOR(OpDivide) {
  if (!TextForm(result, args, count, 2))
    Arithmetic(result, args, count, kDiv);
}
OPERATOR(OpPower) { Power(result, args, count); }

OPERATOR(OpRemainderOp) { ElementPairs(result, args, count, RemE{}); }
OPERATOR(OpBitAnd) { ElementPairs(result, args, count, BitAndE{}); }
OPERATOR(OpBitOr) { ElementPairs(result, args, count, BitOrE{}); }
OPERATOR(OpBitXor) { ElementPairs(result, args, count, BitXorE{}); }
OPERATOR(OpAnd) { ElementPairs(result, args, count, AndE{}); }
OPERATOR(OpOr) { ElementPairs(result, args, count, OrE{}); }

OPERATOR(OpEqual) {
  Compare(result, args, count, BinEqual, [](double a, double b) { return a == b; });
}
OPERATOR(OpNotEqual) {
  Compare(result, args, count, BinNotEqual, [](double a, double b) { return a != b; });
}
OPERATOR(OpLess) {
  Compare(result, args, count, BinLess, [](double a, double b) { return a < b; });
}
OPERATOR(OpGreater) {
  Compare(result, args, count, BinGreater, [](double a, double b) { return a > b; });
}
OPERATOR(OpLessEqual) {
  Compare(result, args, count, BinLessEqual, [](double a, double b) { return a <= b; });
}
OPERATOR(OpGreaterEqual) {
  Compare(result, args, count, BinGreaterEqual, [](double a, double b) { return a >= b; });
}

OPERATOR(OpPlusAssign) {
  if (!TextForm(result, args, count, 1))
    Compound(result, args, count, kAdd);
}
OPERATOR(OpMinusAssign) { Compound(result, args, count, kSub); }
OPERATOR(OpTimesAssign) { Compound(result, args, count, kMul); }
OPERATOR(OpDivideAssign) {
  if (!TextForm(result, args, count, 3))
    Compound(result, args, count, kDiv);
}

OPERATOR(OpNegate) { Negation(result, args, count); }
OPERATOR(OpComplement) { Unary(result, args, count, ComplementE{}); }
OPERATOR(OpNot) { Unary(result, args, count, NotE{}); }

#undef OPERATOR

namespace {

// The operators ScalarOperation computes, by their handlers (index = code).
enum ScalarCode : uint8_t {
  kNoScalar,
  kSAdd,
  kSSub,
  kSMul,
  kSDiv,
  kSLess,
  kSGreater,
  kSLessEqual,
  kSGreaterEqual,
  kSEqual,
  kSNotEqual,
  kSAddTo,
  kSSubtractFrom,
  kSMultiplyBy,
  kSDivideBy,
  kSAssign,
  kScalarCodes
};
const ScriptHandler kScalarHandlers[kScalarCodes] = {
    nullptr,       OpPlus,        OpMinus,        OpTimes,      OpDivide,   OpLess,
    OpGreater,     OpLessEqual,   OpGreaterEqual, OpEqual,      OpNotEqual, OpPlusAssign,
    OpMinusAssign, OpTimesAssign, OpDivideAssign, AssignHandler};

// The code of a handler, remembered per handler address bucket: the common case is one load
// and one comparison instead of a walk through the list.
ScalarCode ScalarCodeOf(ScriptHandler handler) {
  static ScalarCode remembered[64] = {};
  const size_t bucket = (reinterpret_cast<uintptr_t>(handler) >> 4) & 63;
  ScalarCode c = remembered[bucket];
  if (kScalarHandlers[c] == handler && c != kNoScalar)
    return c;
  c = kNoScalar;
  for (int i = 1; i < kScalarCodes; ++i)
    if (kScalarHandlers[i] == handler)
      c = static_cast<ScalarCode>(i);
  if (c != kNoScalar)
    remembered[bucket] = c;
  return c;
}

} // namespace

bool ScalarOperation(ScriptValue &result, ScriptHandler handler, ScriptValue &l,
                     const ScriptValue &r) {
  if (!SvIsScalarKind(l.kind) || !SvIsScalarKind(r.kind))
    return false;
  const ScalarCode code = ScalarCodeOf(handler);
  if (code == kNoScalar)
    return false;
  const double b = SvNumberOf(r);
  if (code >= kSAddTo) {
    // Onto a scalar variable only (an element reference notifies its owner: the handler's).
    if (l.kind != SvNumberRef)
      return false;
    double *p = SvGet<double *>(l);
    const double a = SvLoad(p);
    SvStore(p, code == kSAddTo          ? a + b
               : code == kSSubtractFrom ? a - b
               : code == kSMultiplyBy   ? a * b
               : code == kSDivideBy     ? a / b
                                        : b);
    SvCopy(result, l);
    return true;
  }
  const double a = SvNumberOf(l);
  double v = 0;
  switch (code) {
  case kSAdd:
    v = a + b;
    break;
  case kSSub:
    v = a - b;
    break;
  case kSMul:
    v = a * b;
    break;
  case kSDiv:
    v = a / b;
    break;
  case kSLess:
    v = a < b ? 1 : 0;
    break;
  case kSGreater:
    v = a > b ? 1 : 0;
    break;
  case kSLessEqual:
    v = a <= b ? 1 : 0;
    break;
  case kSGreaterEqual:
    v = a >= b ? 1 : 0;
    break;
  case kSEqual:
    v = a == b ? 1 : 0;
    break;
  default:
    v = a != b ? 1 : 0;
    break;
  }
  SvSetNumber(result, v);
  return true;
}

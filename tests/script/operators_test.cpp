// Operators on arrays: element rules, spreading of numbers and smaller arrays, result and target
// element types, and the errors of incompatible shapes and complex operands.

#include "script_test_util.h"

#include "script/script_eval.h"
#include "script/script_operators.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

class Operators : public ScriptTest {
protected:
  // An array variable of the given shape holding values in element order.
  static Arry &SetArray(const char *name, std::initializer_list<uint32_t> counts,
                        std::vector<double> values, ArryType type = ArrDouble) {
    Arry &a = MakeArrayVar(name, counts, type);
    Arry src(ArrDouble, static_cast<uint32_t>(values.size()));
    std::copy(values.begin(), values.end(), reinterpret_cast<double *>(src.FirstElementPtr()));
    const uint32_t n = a.Count();
    Arry flat(a.Type(), 1, &n);
    flat.SetValues(src);
    std::memcpy(a.FirstElementPtr(), flat.FirstElementPtr(), size_t{n} * a.ElementSize());
    return a;
  }
  static std::vector<double> Values(const Arry &a) {
    Arry d(a, ArrDouble, 0);
    const double *p = reinterpret_cast<const double *>(d.FirstElementPtr());
    return std::vector<double>(p, p + d.Count());
  }
  // RES back to a plain number, so that an array result is not assigned into an earlier one.
  static void ResetResult() {
    ScriptValue &v = Slot("RES");
    v.ReleaseStorage();
    v = SvMakeNumber(0);
    v.kind = SvNumberRef;
  }
  // Evaluates expression into the variable RES and returns its elements.
  std::vector<double> Result(const std::string &expression) {
    ResetResult();
    const int32_t rc = Run("RES = " + expression);
    EXPECT_EQ(rc, 0) << expression << ": " << LastScriptMessage();
    const ScriptValue &v = Slot("RES");
    if (rc != 0 || !SvIsArrayKind(v.kind))
      return {};
    return Values(*SvArrayPtr(v));
  }
  static void ExpectElements(const std::vector<double> &got, const std::vector<double> &want,
                             const std::string &what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
      if (std::isnan(want[i]))
        EXPECT_TRUE(std::isnan(got[i])) << what << " [" << i << "]";
      else
        EXPECT_EQ(got[i], want[i]) << what << " [" << i << "]";
    }
  }
  void SetUp() override {
    ScriptTest::SetUp();
    RunOk("VAR RES");
  }
};

struct Case {
  const char *text;
  std::vector<double> want;
};

TEST_F(Operators, RemainderBitAndLogicalElements) {
  SetArray("A", {2}, {1, 2});
  SetArray("B", {2}, {0, 2});
  SetArray("CV", {4}, {-7, 7.5, 8.5, -2.5});
  SetArray("I", {3}, {0, 1, 2}, ArrInt);
  SetArray("N", {3}, {kNan, 0, 2});
  // clang-format off
  const Case cases[] = {
      {"A % 0", {0, 0}},
      {"A % 0.4", {0, 0}}, // the divisor rounds to 0
      {"5 % B", {0, 1}},
      {"A % B", {0, 0}},
      {"CV % 3", {-1, 2, 0, -2}}, // halves round upward: -7, 8, 9, -2
      {"-7 % A", {0, -1}},
      {"CV & 1", {1, 0, 1, 0}},
      {"2.5 & A", {1, 2}},
      {"CV | 16", {-7, 24, 25, -2}},
      {"I ^ 3", {3, 2, 1}},
      {"~CV", {6, -8, -9, 1}}, // truncated: -7, 7, 8, -2
      {"~I", {-1, -2, -3}},
      {"N && 1", {1, 0, 1}}, // NaN counts as not 0
      {"N && 0", {0, 0, 0}},
      {"N || 0", {1, 0, 1}},
      {"N || A[0]", {1, 1, 1}},
      {"!N", {0, 1, 0}},
      {"N == N", {0, 1, 1}},
      {"N != N", {1, 0, 0}},
      {"N > -1", {0, 1, 1}},
      {"N <= 2", {0, 1, 1}},
  };
  // clang-format on
  for (const Case &c : cases)
    ExpectElements(Result(c.text), c.want, c.text);
}

TEST_F(Operators, ArithmeticAndComparisonWithNumbers) {
  SetArray("A", {3}, {4, 5, 6});
  SetArray("I", {3}, {4, 5, 6}, ArrInt);
  SetArray("Z", {2}, {1, 0});
  const Case cases[] = {
      {"A - 1", {3, 4, 5}},
      {"10 - A", {6, 5, 4}},
      {"A / 2", {2, 2.5, 3}},
      {"12 / A", {3, 2.4, 2}},
      {"A * -1", {-4, -5, -6}},
      {"-A", {-4, -5, -6}},
      {"A ** 2", {16, 25, 36}},
      {"2 ** A", {16, 32, 64}},
      {"Z / 0", {kInf, kNan}},
      {"1 / Z", {1, kInf}},
      // An integer array gives double results and compares with the number unrounded.
      {"I / 2", {2, 2.5, 3}},
      {"I * 1.5", {6, 7.5, 9}},
      {"10 - I", {6, 5, 4}},
      {"30 / I", {7.5, 6, 5}},
      {"-I", {-4, -5, -6}},
      {"I ** 2", {16, 25, 36}},
      {"I > 4.5", {0, 1, 1}},
      {"I == 5", {0, 1, 0}},
      // A number on the left keeps the strict or non-strict test.
      {"5 > A", {1, 0, 0}},
      {"5 >= A", {1, 1, 0}},
      {"5 < A", {0, 0, 1}},
      {"5 <= A", {0, 1, 1}},
      {"5 == A", {0, 1, 0}},
      {"5 != A", {1, 0, 1}},
      {"A > 5", {0, 0, 1}},
      {"A >= 5", {0, 1, 1}},
      {"4.5 < I", {0, 1, 1}},
  };
  for (const Case &c : cases)
    ExpectElements(Result(c.text), c.want, c.text);
}

TEST_F(Operators, ShapesOfTwoArrays) {
  MakeArrayVar("M", {4, 3}); // row r, column c holds 3 r + c
  SetArray("ROW", {3}, {1, 2, 3});
  SetArray("IROW", {3}, {1, 2, 3}, ArrInt);
  SetArray("FROW", {3}, {0.5, 1, 2}, ArrFloat);
  MakeArrayVar("L", {4});
  // The right array repeated over every row; the result has the left's shape.
  const Case ok[] = {
      {"M + ROW", {1, 3, 5, 4, 6, 8, 7, 9, 11, 10, 12, 14}},
      {"M - IROW", {-1, -1, -1, 2, 2, 2, 5, 5, 5, 8, 8, 8}},
      {"M / FROW", {0, 1, 1, 6, 4, 2.5, 12, 7, 4, 18, 10, 5.5}},
      {"IROW * ROW", {1, 4, 9}},
      {"M % ROW", {0, 1, 2, 0, 0, 2, 0, 1, 2, 0, 0, 2}},
      {"M && IROW", {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      // Either order for ** and the comparisons.
      {"ROW ** M", {1, 2, 9, 1, 16, 243, 1, 128, 6561, 1, 1024, 177147}},
      {"M ** IROW", {0, 1, 8, 3, 16, 125, 6, 49, 512, 9, 100, 1331}},
      {"ROW > M", {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"M >= FROW", {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"IROW == ROW", {1, 1, 1}},
  };
  for (const Case &c : ok)
    ExpectElements(Result(c.text), c.want, c.text);
  EXPECT_EQ(SvArrayPtr(Slot("RES"))->Type(), ArrDouble);

  for (const char *text : {"M + L", "ROW + M", "M - L", "IROW * M", "M / L", "ROW % M", "M & L",
                           "ROW || M", "M ** L", "L > M", "ROW == L"}) {
    ResetResult();
    EXPECT_EQ(Run(std::string("RES = ") + text), ScriptArrayError) << text;
    EXPECT_STREQ(LastScriptMessage(), ArryError::MessageOf(10)) << text;
  }
}

TEST_F(Operators, CompoundAssignmentKeepsTheTargetType) {
  Arry &ia = SetArray("I", {3}, {1, 2, 3}, ArrInt);
  RunOk("I += 0.6");
  EXPECT_EQ(ia.Type(), ArrInt);
  ExpectElements(Values(ia), {1, 2, 3}, "I += 0.6");
  // Computed in double, then truncated into the integers.
  RunOk("I *= 1.5");
  ExpectElements(Values(ia), {1, 3, 4}, "I *= 1.5");
  SetArray("ROW", {3}, {0.5, 0.5, 0.5});
  RunOk("I -= ROW");
  ExpectElements(Values(ia), {0, 2, 3}, "I -= ROW");

  Arry &m = MakeArrayVar("M", {4, 3});
  RunOk("M /= 2");
  ExpectElements(Values(m), {0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5, 5.5}, "M /= 2");
  // A right operand that is a view of the target: every row gets the original first row.
  RunOk("M += M[0]");
  ExpectElements(Values(m), {0, 1, 2, 1.5, 2.5, 3.5, 3, 4, 5, 4.5, 5.5, 6.5}, "M += M[0]");
  RunOk("M[1] *= 0");
  ExpectElements(Values(m), {0, 1, 2, 0, 0, 0, 3, 4, 5, 4.5, 5.5, 6.5}, "M[1] *= 0");

  // A failing assignment leaves the target as it was.
  MakeArrayVar("L", {4});
  EXPECT_EQ(Run("M -= L"), ScriptArrayError);
  EXPECT_STREQ(LastScriptMessage(), ArryError::MessageOf(10));
  ExpectElements(Values(m), {0, 1, 2, 0, 0, 0, 3, 4, 5, 4.5, 5.5, 6.5}, "after M -= L");

  SetArray("ONE", {1}, {4});
  SetArray("TWO", {2}, {1, 2});
  RunOk("VAR XS = 1, XS += ONE, XS *= ONE[0]");
  EXPECT_EQ(Value("XS"), 20);
  EXPECT_EQ(Run("XS += TWO"), ScriptMathError);
  EXPECT_STREQ(LastScriptMessage(),
               "Die Zuweisung eines Arrays an einen Skalar ist nicht sinnvoll!");
  EXPECT_EQ(Value("XS"), 20);
}

TEST_F(Operators, ComplexOperandsAreRefused) {
  SetArray("Z", {3}, {1, 2, 3}, ArrComplex);
  SetArray("A", {3}, {1, 2, 3});
  for (const char *line :
       {"RES = Z + 1", "RES = 1 - Z", "RES = A * Z", "RES = Z / A", "RES = A % Z", "RES = Z & 1",
        "RES = Z ** 2", "RES = A ** Z", "RES = Z > 1", "RES = Z == Z", "RES = A != Z", "RES = -Z",
        "RES = ~Z", "RES = !Z", "A += Z", "Z *= 2"}) {
    ResetResult();
    EXPECT_EQ(Run(line), ScriptArrayError) << line;
    EXPECT_STREQ(LastScriptMessage(), ArryError::MessageOf(8)) << line;
  }
  ExpectElements(Values(*SvArrayPtr(Slot("A"))), {1, 2, 3}, "A after A += Z");
}

} // namespace

// Loops compute operators on two numbers without calling their handlers: the answers (values,
// NaN, signed zeros, result kinds, the variable written) must be the handlers' own.
TEST_F(Operators, ScalarShortcutAnswersAsTheHandlers) {
  struct Op {
    const char *name;
    ScriptHandler handler;
    bool assigns;
  };
  const Op ops[] = {
      {"+", OpPlus, false},        {"-", OpMinus, false},         {"*", OpTimes, false},
      {"/", OpDivide, false},      {"<", OpLess, false},          {">", OpGreater, false},
      {"<=", OpLessEqual, false},  {">=", OpGreaterEqual, false}, {"==", OpEqual, false},
      {"!=", OpNotEqual, false},   {"+=", OpPlusAssign, true},    {"-=", OpMinusAssign, true},
      {"*=", OpTimesAssign, true}, {"/=", OpDivideAssign, true},  {"=", AssignHandler, true}};
  const double values[] = {0.0, -0.0, 1.5, -3, kInf, -kInf, kNan, 1e308};
  auto bits = [](double d) {
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
  };
  for (const Op &op : ops)
    for (double a : values)
      for (double b : values)
        for (int16_t leftKind : {SvNumber, SvNumberRef}) {
          const std::string what = std::string(op.name) + " " + std::to_string(a) + " " +
                                   std::to_string(b) + " kind " + std::to_string(leftKind);
          double fastCell = a, slowCell = a;
          auto left = [&](double &cell) {
            ScriptValue v = SvMakeNumber(a);
            if (leftKind == SvNumberRef) {
              v.kind = SvNumberRef;
              SvPut<double *>(v, &cell);
            }
            return v;
          };
          ScriptValue fastLeft = left(fastCell), right = SvMakeNumber(b);
          ScriptValue fast = SvMakeNumber(0), slow = SvMakeNumber(0);
          const bool took = ScalarOperation(fast, op.handler, fastLeft, right);
          if (op.assigns && leftKind == SvNumber) {
            EXPECT_FALSE(took) << what; // the handler reports the error
            continue;
          }
          ASSERT_TRUE(took) << what;
          ScriptValue args[2] = {left(slowCell), SvMakeNumber(b)};
          op.handler(slow, 0, args, 2);
          ASSERT_EQ(fast.kind, slow.kind) << what;
          EXPECT_EQ(bits(SvNumberOf(fast)), bits(SvNumberOf(slow))) << what;
          EXPECT_EQ(bits(fastCell), bits(slowCell)) << what;
          if (op.assigns) {
            EXPECT_EQ(SvGet<double *>(fast), &fastCell) << what;
          }
        }
  // An element (its array hears of the write) and a text stay with the handlers.
  double element = 1;
  ScriptValue ref = SvMakeNumber(0), number = SvMakeNumber(2), result = SvMakeNumber(0);
  ref.kind = SvElementRef;
  SvPut<double *>(ref, &element);
  EXPECT_FALSE(ScalarOperation(result, OpPlusAssign, ref, number));
  EXPECT_FALSE(ScalarOperation(result, AssignHandler, ref, number));
  EXPECT_EQ(element, 1);
  ScriptValue text{};
  SvSetStaticText(text, "a");
  EXPECT_FALSE(ScalarOperation(result, OpPlus, text, number));
  EXPECT_FALSE(ScalarOperation(result, OpRemainderOp, number, number));
}

/*
 * Runs script text for the table functions (fractional index, lookup, inter- and extrapolation,
 * gridding, joining) and compares the results with numbers worked out by hand. The first tests use
 * plain variables through the shared helpers. The later ones work on a data set held in a list, so
 * they run lines through an environment that knows this list, with the variable D as its handle.
 * Several script calls overwrite their own input variables, which is why inputs are set again
 * before the next call.
 */
#include "builtin_test_util.h"

#include "datasets/model/brelix_data.h"
#include "datasets/model/data_head.h"
#include "script/script_context.h"

#include <cmath>

namespace {

using Interpolation = BuiltinTest;

// IDXIPOL turns a value into a fractional index: 25 lies halfway between 20 (index 1) and 30
// (index 2), giving 1.5, and 40 continues past the end to 3. With a leading NaN, 5 gives 1, the
// index of the first number. IPOL and LOOKUPIPOL hold the end values outside the table, while XPOL
// and LOOKUPXPOL continue the end slope. LOOKUP rounds the index, so 1.5 picks element 2.
TEST_F(Interpolation, FractionalIndexAndTables) {
  const struct {
    const char *expression;
    double expected;
  } cases[] = {
      {"IDXIPOL(VECTOR(10, 20, 30), 25)", 1.5},
      {"IDXIPOL(VECTOR(30, 20, 10), 25)", 0.5},
      {"IDXIPOL(VECTOR(10, 20, 30), 40)", 3},
      {"IDXIPOL(VECTOR(0/0, 10, 20), 25)", 2.5},
      {"IDXIPOL(VECTOR(0/0, 10, 20), 5)", 1},
      {"IPOL(VECTOR(0, 1), VECTOR(0, 10), 2)", 10},
      {"IPOL(VECTOR(0, 1), VECTOR(0, 10), 0.25)", 2.5},
      {"XPOL(VECTOR(0, 1), VECTOR(0, 10), 2)", 20},
      {"XPOL(VECTOR(0, 1), VECTOR(0, 10), -1)", -10},
      {"LOOKUP(VECTOR(5, 6, 7), 1.5)", 7},
      {"LOOKUP(VECTOR(5, 6, 7), -3)", 5},
      {"LOOKUPIPOL(VECTOR(5, 6, 7), 1.5)", 6.5},
      {"LOOKUPIPOL(VECTOR(5, 6, 7), 9)", 7},
      {"LOOKUPXPOL(VECTOR(5, 6, 7), 3)", 8},
  };
  for (const auto &c : cases)
    EXPECT_DOUBLE_EQ(Value(c.expression), c.expected) << c.expression;
  // A NaN compares unequal to everything, itself included, so this case cannot be a row of the
  // table above.
  EXPECT_TRUE(std::isnan(Value("IDXIPOL(VECTOR(10, 20, 30), 0/0)")));
}

TEST_F(Interpolation, NaNPositionsAndPositionsFarOutside) {
  const double inf = HUGE_VAL;
  // Beyond the table the end segment's slope decides. For values 5, 6, 8 the right slope is 2, so
  // 1e308 overflows to infinity, while the left slope of 1 keeps -1e308 finite. For 5, 5, 8 the
  // left slope is 0, and -INF must give 5, not the NaN of zero times infinity.
  const struct {
    const char *expression;
    double expected; // NaN: the result must be NaN
  } cases[] = {
      // A NaN position picks no end of the table.
      {"IPOL(VECTOR(0, 1, 2), VECTOR(5, 6, 7), +NAN)", NAN},
      {"XPOL(VECTOR(0, 1, 2), VECTOR(5, 6, 7), +NAN)", NAN},
      {"LOOKUP(VECTOR(5, 6, 7), +NAN)", NAN},
      {"LOOKUPIPOL(VECTOR(5, 6, 8), +NAN)", NAN},
      {"LOOKUPXPOL(VECTOR(5, 5, 8), +NAN)", NAN},
      // Far outside: the exact value, or the infinity of its sign.
      {"XPOL(VECTOR(0, 1, 2), VECTOR(5, 6, 8), -1e308)", -1e308},
      {"XPOL(VECTOR(0, 1, 2), VECTOR(5, 6, 8), 1e308)", inf},
      {"XPOL(VECTOR(0, 1, 2), VECTOR(5, 6, 8), -INF)", -inf},
      {"XPOL(VECTOR(0, 1, 2), VECTOR(5, 6, 8), +INF)", inf},
      {"XPOL(VECTOR(2, 1, 0), VECTOR(8, 6, 5), -1e308)", -1e308},
      {"XPOL(VECTOR(0, 1, 2), VECTOR(5, 5, 8), -INF)", 5},
      {"LOOKUPXPOL(VECTOR(5, 6, 8), -1e308)", -1e308},
      {"LOOKUPXPOL(VECTOR(5, 6, 8), +INF)", inf},
      {"XPOL(VECTOR(0, 1), VECTOR(0.1, 0.3), 1)", 0.3},
  };
  for (const auto &c : cases) {
    const double v = Value(c.expression);
    // Numbers are compared exactly here, without rounding tolerance: a position on the last table
    // point must return precisely the stored 0.3.
    if (std::isnan(c.expected))
      EXPECT_TRUE(std::isnan(v)) << c.expression << " gave " << v;
    else
      EXPECT_EQ(v, c.expected) << c.expression;
  }
  // In arrays only the NaN positions become NaN.
  RunOk("A = LOOKUP(VECTOR(5, 6, 7), VECTOR(1, +NAN, 2))");
  RunOk("B = IPOL(VECTOR(0, 1, 2), VECTOR(5, 6, 7), VECTOR(+NAN, 0.5))");
  const V a = Values("A"), b = Values("B");
  // The sizes are asserted, not just expected, so that a short result ends the test before the
  // element accesses below.
  ASSERT_EQ(a.size(), 3u);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(a[0], 6);
  EXPECT_TRUE(std::isnan(a[1]));
  EXPECT_EQ(a[2], 7);
  EXPECT_TRUE(std::isnan(b[0]));
  EXPECT_EQ(b[1], 5.5);
}

TEST_F(Interpolation, ArraysKeepTheValueShape) {
  RunOk("A = IDXIPOL(VECTOR(10, 20, 30), VECTOR(15, 30))");
  EXPECT_EQ(Values("A"), (V{0.5, 2}));
  // A new array from this helper counts up from 0 in storage order, so M holds 0, 1, 2, 3 and the
  // table divides these by 10.
  MakeArrayVar("M", {2, 2});
  RunOk("A = IPOL(VECTOR(0, 10), VECTOR(0, 1), M)");
  EXPECT_EQ(Counts("A"), (std::vector<uint32_t>{2, 2}));
  EXPECT_EQ(Values("A"), (V{0, 0.1, 0.2, 0.3}));
  // Index rows pick from the matching rows of the table; integer tables give doubles.
  MakeArrayVar("I", {2, 3});
  MakeArrayVar("J", {2, 1});
  RunOk("J = J * 1.5");
  RunOk("A = LOOKUPIPOL(I, J)");
  EXPECT_EQ(Counts("A"), (std::vector<uint32_t>{2, 1}));
  EXPECT_EQ(Values("A"), (V{0, 4.5}));
  MakeArrayVar("I", {2, 3}, ArrInt);
  RunOk("A = LOOKUP(I, J)");
  EXPECT_EQ(SvArrayPtr(Slot("A"))->Type(), ArrDouble);
  // A number index with a higher-ranked table fails the rank check.
  EXPECT_NE(Run("A = LOOKUP(I, 1)"), 0);
  EXPECT_NE(Run("A = IDXIPOL(I, 1)"), 0);
}

TEST_F(Interpolation, LookupInIntegerTables) {
  // Integer and float tables interpolate like double ones; signed bytes keep their sign.
  for (ArryType type : {ArrChar, ArrInt, ArrLong, ArrFloat}) {
    Arry &t = MakeArrayVar("T", {3}, type);
    // The values are written to a double array first and passed on by SetValues, so one piece of
    // code fills tables of four element types. The cast of the element pointer is valid only
    // because this array is ArrDouble.
    Arry values(ArrDouble, 3u);
    double *v = reinterpret_cast<double *>(values.FirstElementPtr());
    v[0] = -3;
    v[1] = 10;
    v[2] = 20;
    t.SetValues(values);
    // With the table -3, 10, 20 the left slope is 13 and the right one 10. Index 0.5 gives -3 +
    // 6.5 = 3.5, index -1 gives -3 - 13 = -16, and index 3 gives 20 + 10 = 30. A byte table read
    // as unsigned would fail on the -3.
    const struct {
      const char *expression;
      double expected;
    } cases[] = {
        {"LOOKUP(T, 1.5)", 20},
        {"LOOKUPIPOL(T, 0.5)", 3.5},
        {"LOOKUPIPOL(T, 1.25)", 12.5},
        {"LOOKUPIPOL(T, -2)", -3},
        {"LOOKUPIPOL(T, 9)", 20},
        {"LOOKUPXPOL(T, 3)", 30},
        {"LOOKUPXPOL(T, -1)", -16},
        {"IPOL(VECTOR(0, 1, 2), T, 0.25)", 0.25},
        {"XPOL(VECTOR(0, 1, 2), T, 2.5)", 25},
    };
    for (const auto &c : cases)
      EXPECT_DOUBLE_EQ(Value(c.expression), c.expected) << c.expression << " type " << int{type};
    RunOk("A = LOOKUPXPOL(T, VECTOR(0.5, 2.5))");
    EXPECT_EQ(Values("A"), (V{3.5, 25})) << "type " << int{type};
  }
}

// JOIN replaces X by the Y values of the matching points and Y by their partners from Y2, and
// returns the number of pairs. With tolerance 0.05 only 2 and 2.01 pair up, leaving 20 in X and 7
// in Y. Tolerance 10 would let any points match, yet a point is used once, so two pairs result.
TEST_F(Interpolation, JoinPairsMatchingPoints) {
  const struct {
    double tol;
    V x, y;
    double matches;
  } cases[] = {
      {0.05, {20}, {7}, 1},
      {-0.1, {20}, {7}, 1},
      {0.001, {}, {}, 0},
      {10, {20, 30}, {7, 8}, 2},
  };
  for (const auto &c : cases) {
    // X and Y are both input and output of JOIN, so they must be rebuilt for each tolerance.
    RunOk("X = VECTOR(3, 1, 2)");
    RunOk("Y = VECTOR(30, 10, 20)");
    RunOk("N = JOIN(X, Y, VECTOR(2.01, 5), VECTOR(7, 8), " + std::to_string(c.tol) + ")");
    EXPECT_EQ(Value("N"), c.matches) << c.tol;
    if (c.matches) {
      EXPECT_EQ(Values("X"), c.x) << c.tol;
      EXPECT_EQ(Values("Y"), c.y) << c.tol;
    }
  }
  // Without Y2 the matching points' indices in X2 are given.
  RunOk("X = VECTOR(1, 2, 3)");
  RunOk("Y = VECTOR(10, 20, 30)");
  // The point at 3 matches element 1 of the second position list, so X receives 30 and Y receives
  // the index 1.
  RunOk("N = JOIN(X, Y, VECTOR(5, 3), , 0)");
  EXPECT_EQ(Values("X"), (V{30}));
  EXPECT_EQ(Values("Y"), (V{1}));
  // NaN positions sort to the end and never match.
  RunOk("X = VECTOR(0/0, 1)");
  RunOk("Y = VECTOR(5, 6)");
  RunOk("N = JOIN(X, Y, VECTOR(1, 0/0), VECTOR(7, 8), 0)");
  EXPECT_EQ(Value("N"), 1);
  EXPECT_EQ(Values("X"), (V{6}));
}

// Fixture with one data set that scripts reach as D or by the number 1. The list is declared
// before the environment pointing to it and therefore outlives it on destruction.
class InterpolationSets : public BuiltinTest {
protected:
  DDataHead list;
  ScriptEnv env;
  BrelixData *set = nullptr;
  void SetUp() override {
    BuiltinTest::SetUp();
    set = list.InsertNew(0, 1);
    env.SetDataList(&list);
    SvSetDataSetHandle(Slot("D"), 0);
  }
  // Replaces an array by a new double array with the given sizes. The values come in storage
  // order, last index fastest, and their number must equal the product of the sizes, since the
  // copy does not check it.
  static void Fill(Arry &a, std::initializer_list<uint32_t> counts, std::vector<double> v) {
    Arry n(ArrDouble, static_cast<int>(counts.size()), counts.begin());
    std::copy(v.begin(), v.end(), reinterpret_cast<double *>(n.FirstElementPtr()));
    a.Swap(n);
  }
  int32_t RunIn(const std::string &line) {
    return RunScriptLine(line.c_str(), &env, nullptr, nullptr, false);
  }
  double EvalIn(const std::string &expression) {
    // The start value is one that no test expects, so an evaluation that stores nothing fails the
    // caller's comparison.
    double d = -12345;
    const char *error = EvalTextExpression(expression.c_str(), &env, &d, 0);
    EXPECT_EQ(error, nullptr) << expression << ": " << (error ? error : "");
    return d;
  }
};

TEST_F(InterpolationSets, CurvesAndGrids) {
  Fill(set->X, {2}, {0, 1});
  Fill(set->Y, {2}, {0, 10});
  EXPECT_EQ(EvalIn("IPOL(D, 0.5)"), 5);
  EXPECT_EQ(EvalIn("XPOL(D, 3)"), 30);
  EXPECT_NE(RunIn("N = IPOL(D, 0.5, 1)"), 0);
  EXPECT_STREQ(LastScriptMessage(), "Zu viele Parameter!");
  EXPECT_NE(RunIn("N = IPOL2D(D, 1, 1)"), 0);
  EXPECT_STREQ(LastScriptMessage(), "3D-Datensatz erwartet!");

  Fill(set->X, {2}, {0, 10});
  Fill(set->Y, {3}, {0, 1, 2});
  // The grid holds z = x + y, with one row per X value, so the point (5, 1.5) must give 6.5.
  Fill(set->Z, {2, 3}, {0, 1, 2, 10, 11, 12});
  EXPECT_DOUBLE_EQ(EvalIn("IPOL2D(D, 5, 1.5)"), 6.5);
  EXPECT_DOUBLE_EQ(EvalIn("IPOL2D(1, 10, 0)"), 10); // data-set number in the call form
  EXPECT_TRUE(std::isnan(EvalIn("IPOL2D(D, 5, +NAN)")));
  EXPECT_TRUE(std::isnan(EvalIn("IPOL2D(D, +NAN, 1)")));
  // Two position vectors span a grid: three x positions, not in rising order, by two y positions
  // give a 3 x 2 result.
  ASSERT_EQ(RunIn("A = IPOL2D(D, VECTOR(0, 10, 2.5), VECTOR(0, 2))"), 0) << LastScriptMessage();
  EXPECT_EQ(Counts("A"), (std::vector<uint32_t>{3, 2}));
  EXPECT_EQ(Values("A"), (V{0, 2, 10, 12, 2.5, 4.5}));
  // An integer grid gives the same values, not rounded ones.
  Arry zi(set->Z, ArrInt, 0);
  // The same grid is swapped in with integer elements; a result rounded to the element type could
  // not be 6.5.
  set->Z.Swap(zi);
  EXPECT_DOUBLE_EQ(EvalIn("IPOL2D(D, 5, 1.5)"), 6.5);
  EXPECT_NE(RunIn("N = D.IPOL2D(1)"), 0);
  EXPECT_STREQ(LastScriptMessage(),
               "Beim Aufruf als Objekt-Funktion kann kein weiterer Parameter verwendet werden!");
}

// The four points are the corners of a unit square. Called on the object, IPOL2D changes the data
// set itself: Z turns from a list of four values into a two-dimensional grid.
TEST_F(InterpolationSets, GriddingScatteredPoints) {
  Fill(set->X, {4}, {0, 1, 0, 1});
  Fill(set->Y, {4}, {0, 0, 1, 1});
  Fill(set->Z, {4}, {1, 2, 3, 4});
  ASSERT_EQ(RunIn("D.IPOL2D()"), 0) << LastScriptMessage();
  EXPECT_EQ(set->Z.Rank(), 2);
  EXPECT_TRUE(set->flags & DsChanged);
}

TEST_F(InterpolationSets, JoinWithDataSets) {
  Fill(set->X, {3}, {1, 2, 3});
  Fill(set->Y, {3}, {10, 20, 30});
  ASSERT_EQ(RunIn("N = D.JOIN(VECTOR(3), VECTOR(9), 0)"), 0) << LastScriptMessage();
  EXPECT_EQ(EvalIn("N"), 1);
  EXPECT_EQ(set->X.Count(), 1u);
  EXPECT_TRUE(set->flags & DsChanged);
  // The join above left one value in X, so two values in Y no longer form a curve and the next
  // call must be refused.
  Fill(set->Y, {2}, {1, 2});
  EXPECT_NE(RunIn("N = D.JOIN(D, 0)"), 0);
  EXPECT_STREQ(LastScriptMessage(), "2D-Datensatz erwartet!");
}

} // namespace

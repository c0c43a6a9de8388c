/*
 * Checks the script function MAP, which shifts, rotates and scales points according to the
 * parameter array P. P[1] steers the call: bit 1 or 2 asks for mapping, 4 turns it into the
 * inverse, 8 marks a matrix already stored in P, and 0 means no mapping, or deriving the
 * parameters when P[7] counts reference pairs. P[2] to P[6] hold the origin, the two scales and
 * the angle, and pairs start at P[8]. MAP changes points, and sometimes P itself, in place, so
 * each step depends on the calls before it.
 */
#include "builtin_test_util.h"

#include "base/array/dset_views.h"
#include "datasets/model/brelix_data.h"
#include "datasets/model/data_head.h"
#include "script/script_context.h"

#include <cmath>

namespace {

class CoordinateMap : public BuiltinTest {
protected:
  // The array variable P with the given elements.
  static void SetP(std::initializer_list<double> values) {
    // Makes P exactly as long as the list, which matters because MAP checks how many elements it
    // finds.
    Arry &p = MakeArrayVar("P", {static_cast<uint32_t>(values.size())});
    std::copy(values.begin(), values.end(), reinterpret_cast<double *>(p.FirstElementPtr()));
  }
  static void ExpectNear(const V &actual, const V &expected) {
    // A size mismatch leaves only this helper, before the loop could read past the shorter vector;
    // the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
      EXPECT_NEAR(actual[i], expected[i], 1e-9) << i;
  }
};

// Forward map of the parameters x0, y0, sx, sy, angle (radians).
void Forward(const double q[5], double x, double y, double &u, double &w) {
  // Subtracts the origin, rotates, then scales each axis. This order is what the derivation test
  // relies on when it expects its parameters back.
  const double cs = std::cos(q[4]), sn = std::sin(q[4]);
  u = q[2] * (cs * (x - q[0]) + sn * (y - q[1]));
  w = q[3] * (-sn * (x - q[0]) + cs * (y - q[1]));
}

TEST_F(CoordinateMap, CachesTheMatrixAndMapsBothWays) {
  // Mode 2 maps and caches. The point (11, 22) less the origin (10, 20) gives (1, 2).
  SetP({0, 2, 10, 20, 1, 1, 0, 0});
  RunOk("x = 11, y = 22");
  EXPECT_EQ(Value("MAP(x, y, P)"), 1);
  EXPECT_EQ(Value("x"), 1);
  EXPECT_EQ(Value("y"), 2);
  // The cached form replaces the parameters: P[1] goes from 2 to 10 as bit 8 is added, then come
  // four coefficients and the shift -10, -20.
  EXPECT_EQ(Values("P"), (V{0, 10, 1, 0, 0, 1, -10, -20}));
  // Later calls read the cached matrix.
  EXPECT_EQ(Value("MAP(P)"), 0);
  RunOk("MAP(x, y, P)");
  EXPECT_EQ(Value("x"), -9);
  EXPECT_EQ(Value("y"), -18);

  // 6 is caching plus inverse, so the stored matrix already maps backwards: 1 + 10 = 11 and 2 + 20
  // = 22.
  SetP({0, 6, 10, 20, 1, 1, 0, 0});
  EXPECT_EQ(Value("MAP(P)"), 1);
  RunOk("x = 1, y = 2");
  RunOk("MAP(x, y, P)");
  EXPECT_EQ(Value("x"), 11);
  EXPECT_EQ(Value("y"), 22);

  // Rotation and scale, forward then inverse from the same parameters, uncached.
  SetP({0, 1, 1, 2, 2, 3, M_PI / 2});
  RunOk("x = 1, y = 3");
  RunOk("MAP(x, y, P)");
  EXPECT_NEAR(Value("x"), 2, 1e-12);
  EXPECT_NEAR(Value("y"), 0, 1e-12);
  RunOk("P[1] = 4");
  RunOk("MAP(x, y, P)");
  EXPECT_NEAR(Value("x"), 1, 1e-12);
  EXPECT_NEAR(Value("y"), 3, 1e-12);
  // Without caching, P keeps its parameters, so switching between forward and inverse needs only
  // P[1].
  EXPECT_EQ(Values("P"), (V{0, 4, 1, 2, 2, 3, M_PI / 2}));

  // Mapping switched off.
  RunOk("P[1] = 0");
  EXPECT_EQ(Value("MAP(x, y, P)"), 0);
  EXPECT_NEAR(Value("x"), 1, 1e-12);
}

TEST_F(CoordinateMap, PointForms) {
  SetP({0, 1, 10, 20, 1, 1, 0});
  // A single array holds x and y in turn; the result counts points, not elements.
  RunOk("A = VECTOR(11, 22, 12, 24)");
  EXPECT_EQ(Value("MAP(A, P)"), 2);
  EXPECT_EQ(Values("A"), (V{1, 2, 2, 4}));
  RunOk("X = VECTOR(11, 12, 13)");
  RunOk("Y = VECTOR(21, 22, 23)");
  EXPECT_EQ(Value("MAP(X, Y, P)"), 3);
  EXPECT_EQ(Values("X"), (V{1, 2, 3}));
  EXPECT_EQ(Values("Y"), (V{1, 2, 3}));
  // Maps the already mapped values again, 1 - 10 = -9, which shows that the object form also works
  // in place.
  RunOk("N = X.MAP(Y, P)");
  EXPECT_EQ(Values("X"), (V{-9, -8, -7}));
  EXPECT_EQ(Value("N"), 3);
  RunOk("A.MAP(P)");
  EXPECT_EQ(Values("A"), (V{-9, -18, -8, -16}));

  // An odd interleaved array maps its pairs, then fails.
  RunOk("A = VECTOR(11, 22, 5)");
  RunFails("MAP(A, P)", "Ungültiger Array-Index");
  EXPECT_EQ(Values("A"), (V{1, 2, 5}));

  RunFails("MAP(X, VECTOR(1, 2), P)", "Arrayformen müssen übereinstimmen!");
  RunFails("MAP(X, 1, P)", "Ungeeigneter Parameter-Typ");
  MakeArrayVar("M", {2, 7});
  RunFails("MAP(X, Y, M)", "Diese Funktion benötigt ein eindimensionales Array als Parameter!");
  // Six elements end before the angle in P[6].
  SetP({0, 1, 10, 20, 1, 1});
  RunFails("MAP(X, Y, P)", "Ungültiger Array-Index");
  SetP({0, 2, 10, 20, 1, 1, 0}); // caching needs an eighth element
  RunFails("MAP(P)", "Ungültiger Array-Index");
  // None of the failing calls above may have moved a point.
  EXPECT_EQ(Values("X"), (V{-9, -8, -7}));
}

TEST_F(CoordinateMap, DerivesFromReferencePairsOnce) {
  // One pair, (5, 5) to (7, 8), fixes only the shift. The origin is subtracted when mapping, so it
  // becomes 5 - 7 = -2 and 5 - 8 = -3.
  SetP({0, 0, 0, 0, 0, 0, 0, 1, 5, 5, 7, 8});
  EXPECT_EQ(Value("MAP(P)"), 0);
  EXPECT_EQ(Values("P"), (V{0, 1, -2, -3, 1, 1, 0, 1, 5, 5, 7, 8}));
  // P[1] is now 1, so the changed pair is not read again and the old origin still applies.
  RunOk("P[8] = 100");
  RunOk("x = 0, y = 0");
  RunOk("MAP(x, y, P)");
  EXPECT_EQ(Value("x"), 2);
  EXPECT_EQ(Value("y"), 3);
  EXPECT_EQ(Value("P[2]"), -2);

  // Two pairs: scales and the translation that maps pair 1 exactly.
  SetP({0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 1, 1, 2, 4, 5, 9});
  RunOk("MAP(P)");
  ExpectNear(Values("P"), {0, 1, -0.5, -0.5, 2, 2, 0, 2, 0, 0, 1, 1, 2, 4, 5, 9});

  // Three pairs made by known transforms, plain and mirrored; the derivation finds them again
  // and clears a stale matrix bit.
  const double transforms[][5] = {
      {1, 2, 2, 3, M_PI / 6}, {1, 2, 2, -3, M_PI / 6}, {-4, 7, 0.5, 1.5, 200 * M_PI / 180}};
  for (const auto &q : transforms) {
    Arry &p = MakeArrayVar("P", {20});
    // This pointer is used again after the script has run, so MAP must work in P's own storage.
    double *d = reinterpret_cast<double *>(p.FirstElementPtr());
    std::fill_n(d, 20, 0.0);
    d[1] = 8;
    d[7] = 3;
    const double src[3][2] = {{0, 0}, {10, 0}, {0, 10}};
    for (int j = 0; j < 3; ++j) {
      d[8 + 4 * j] = src[j][0];
      d[9 + 4 * j] = src[j][1];
      Forward(q, src[j][0], src[j][1], d[10 + 4 * j], d[11 + 4 * j]);
    }
    RunOk("MAP(P)");
    const V derived = Values("P");
    // The mirrored case must show up as a negative y scale, and 200 degrees must come back as
    // about 3.49, not as -160 degrees.
    ExpectNear(V(derived.begin() + 1, derived.begin() + 7), {1, q[0], q[1], q[2], q[3], q[4]});
    // Mapping the source points gives the targets.
    RunOk("x = 10, y = 0");
    RunOk("MAP(x, y, P)");
    // The point (10, 0) is the source of the second pair, whose target is stored in d[14] and
    // d[15].
    EXPECT_NEAR(Value("x"), d[14], 1e-9);
    EXPECT_NEAR(Value("y"), d[15], 1e-9);
  }

  // Collinear points: an error, P unchanged.
  SetP({0, 0, 9, 9, 9, 9, 9, 3, 0, 0, 0, 0, 1, 1, 2, 2, 2, 2, 4, 4});
  RunFails("MAP(P)", "Division durch 0: neue Punkte angeben!");
  EXPECT_EQ(Values("P"), (V{0, 0, 9, 9, 9, 9, 9, 3, 0, 0, 0, 0, 1, 1, 2, 2, 2, 2, 4, 4}));
}

TEST_F(CoordinateMap, DataSetPointsAreMarkedChanged) {
  DDataHead list;
  BrelixData *set = list.InsertNew(0, 1);
  ASSERT_NE(set, nullptr);
  Arry x(ArrDouble, 2u), y(ArrDouble, 2u);
  x.FillLinear(11, 12);
  y.FillLinear(22, 24);
  // Swapping hands the filled arrays to the set without copying the elements.
  set->X.Swap(x);
  set->Y.Swap(y);
  ScriptEnv env;
  env.SetDataList(&list);
  SetP({0, 1, 10, 20, 1, 1, 0});
  // The number 1 in place of a point array names the first data set, whose X and Y columns are
  // mapped.
  ASSERT_EQ(RunScriptLine("N = MAP(1, P)", &env, nullptr, nullptr, false), 0)
      << LastScriptMessage();
  EXPECT_EQ(Value("N"), 2);
  const double *px = reinterpret_cast<const double *>(set->X.FirstElementPtr());
  const double *py = reinterpret_cast<const double *>(set->Y.FirstElementPtr());
  EXPECT_EQ(V(px, px + 2), (V{1, 2}));
  EXPECT_EQ(V(py, py + 2), (V{2, 4}));
  EXPECT_TRUE(set->flags & DsChanged);
  EXPECT_TRUE(env.Changed());
}

} // namespace

/*
 * Checks a plane transform with eight coefficients per axis: which terms a kind number switches
 * on, how the linear part is set and inverted, and how the values pass through three storage
 * forms. Those forms are a fixed byte record, a 23-element array and a 2 x 6 block that holds just
 * the terms from index 3 up. Numbered() supplies an object with telling field values, so that a
 * swapped or lost field shows up in a comparison. ArrayErrorCode() turns a thrown array error into
 * a number the refusal tests can compare.
 */
#include "image/geometry/poly_transform.h"

#include "base/array/arry.h"
#include "base/text/any_error.h"
#include "geometry_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

using geomtest::DoubleArray;
using geomtest::DoubleMatrix;
using geomtest::Doubles;

namespace {

// The coefficients are halves and quarters, which a double holds exactly, so tests may compare
// them with EXPECT_EQ. For each index cx[i] + cy[i] is 0.25, for example 3.5 - 3.25 at index 3, so
// a later sum of 0 shows that the terms were overwritten.
PolyTransform Numbered() {
  PolyTransform t;
  t.N = 41;
  t.order = 3;
  for (int i = 0; i < 8; ++i) {
    t.cx[i] = 0.5 + i;
    t.cy[i] = -0.25 - i;
  }
  t.N_match = 17;
  t.N_ok = 23;
  t.sig = 0.125;
  t.N_Master = 55;
  t.sy = 0.75;
  return t;
}

// Returns the code of an ArryError thrown by f, or -1 when f ends normally. An exception of
// another type is not caught here and passes on to the caller.
int ArrayErrorCode(const std::function<void()> &f) {
  try {
    f();
  } catch (const ArryError &e) {
    return e.Code();
  }
  return -1;
}

} // namespace

TEST(PolyTransform, RecordLayoutIsLittleEndianFieldByField) {
  PolyTransform t = Numbered();
  t.cx[0] = 1.0;  // 3FF0000000000000
  t.cy[7] = -2.0; // C000000000000000
  unsigned char b[PolyTransform::kRecordSize];
  // The fill pattern keeps bytes that Store() leaves untouched from looking like written zeros.
  std::memset(b, 0xCC, sizeof b);
  t.Store(b);

  const unsigned char head[8] = {41, 0, 0, 0, 3, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(b, head, 8));
  const unsigned char one[8] = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  EXPECT_EQ(0, std::memcmp(b + 8, one, 8)); // cx[0]
  const unsigned char minusTwo[8] = {0, 0, 0, 0, 0, 0, 0, 0xC0};
  // cy starts at 8 + 8 * 8 = 72, and its element 7 lies another 7 * 8 = 56 bytes on.
  EXPECT_EQ(0, std::memcmp(b + 72 + 56, minusTwo, 8)); // cy[7]
  const unsigned char counts[8] = {17, 0, 0, 0, 23, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(b + 136, counts, 8));
  const unsigned char eighth[8] = {0, 0, 0, 0, 0, 0, 0xC0, 0x3F}; // sig 0.125
  EXPECT_EQ(0, std::memcmp(b + 144, eighth, 8));
  const unsigned char threeQuarters[8] = {0, 0, 0, 0, 0, 0, 0xE8, 0x3F}; // sy 0.75
  EXPECT_EQ(0, std::memcmp(b + 160, threeQuarters, 8));

  PolyTransform back;
  back.Load(b);
  // This buffer gets no fill, so a byte that Store() skipped would probably differ from the 0xCC
  // in b and fail the comparison.
  unsigned char again[PolyTransform::kRecordSize];
  back.Store(again);
  EXPECT_EQ(0, std::memcmp(b, again, sizeof b));
  EXPECT_EQ(back.N_Master, 55.0);
  EXPECT_EQ(back.cx[5], 5.5);
  EXPECT_EQ(back.cy[3], -3.25);
}

TEST(PolyTransform, ApplyByKind) {
  PolyTransform t;
  const double c[8] = {1, 2, 3, 0.5, -1, 0.25, 0.125, -0.5};
  const double d[8] = {-1, 0.5, 1.5, 2, 0.75, -0.25, -0.125, 1};
  std::memcpy(t.cx, c, sizeof c);
  std::memcpy(t.cy, d, sizeof d);
  // The point gives x² = 4, xy = -6, y² = 9 and r2 = 4 + 9 = 13. That makes the linear part (-4,
  // -4.5), the quadratic part (10.25, 1.25) and the cubic part (22.75, -42.25).
  const double x = 2, y = -3, r2 = 13;
  const double qx = c[3] * 4 + c[4] * -6 + c[5] * 9, qy = d[3] * 4 + d[4] * -6 + d[5] * 9;
  const double kx = c[6] * x * r2 + c[7] * y * r2, ky = d[6] * x * r2 + d[7] * y * r2;
  const double lx = 1 + 4 - 9, ly = -1 + 1 - 4.5;
  // The kind is passed to Apply() and not read from t.order, which stays at its default here. Kind
  // 3 sums all parts to (29, -45.5). Kind 4 adds the higher terms to the point itself, giving (35,
  // -44). Kind 5 sends the higher terms alone through the linear part: 1 + 2 * 33 + 3 * -41 = -56
  // in x. Kinds 0 and 6 leave the point as it is.
  struct Case {
    int kind;
    double ex, ey;
  } cases[] = {
      {1, lx, ly},
      {2, lx + qx, ly + qy},
      {3, lx + qx + kx, ly + qy + ky},
      {4, x + qx + kx, y + qy + ky},
      {5, c[0] + c[1] * (qx + kx) + c[2] * (qy + ky), d[0] + d[1] * (qx + kx) + d[2] * (qy + ky)},
      {0, x, y},
      {6, x, y},
  };
  for (const Case &k : cases) {
    double px = x, py = y;
    t.Apply(px, py, k.kind);
    EXPECT_DOUBLE_EQ(px, k.ex) << "kind " << k.kind;
    EXPECT_DOUBLE_EQ(py, k.ey) << "kind " << k.kind;
  }
}

TEST(PolyTransform, ApplyIdentityCases) {
  PolyTransform zeroTerms; // kind 4 without terms: every point stays
  zeroTerms.order = 4;
  zeroTerms.cx[0] = 7; // the linear part does not act at kind 4
  zeroTerms.cx[1] = 3;
  double x = 12.5, y = -4.25;
  zeroTerms.Apply(x, y, 4);
  EXPECT_EQ(x, 12.5);
  EXPECT_EQ(y, -4.25);

  // The coefficients not set here must start at zero. x and y still hold 12.5 and -4.25 from the
  // first half, hence 12.5 + 2 = 14.5.
  PolyTransform shift; // identity linear part shifted by 2 in x
  shift.cx[0] = 2;
  shift.cx[1] = 1;
  shift.cy[2] = 1;
  shift.Apply(x, y, 1);
  EXPECT_EQ(x, 14.5);
  EXPECT_EQ(y, -4.25);
}

// SetLinear() takes the shift in x and y, a scale it divides by, and an angle in radians. Scale 2
// and 30 degrees give sin / 2 = 0.25 with a minus sign in cx[2] and a plus sign in cy[1]. Kind 3
// drops to 1 and loses its higher terms, while kind 4 keeps both its kind and its terms.
TEST(PolyTransform, SetLinearKeepsOnlyDistortionKinds) {
  PolyTransform t = Numbered(); // kind 3
  t.SetLinear(1.5, -2.5, 2.0, M_PI / 6);
  EXPECT_EQ(t.order, 1);
  EXPECT_EQ(t.N_match, 2);
  EXPECT_DOUBLE_EQ(t.cx[0], 1.5);
  EXPECT_DOUBLE_EQ(t.cy[0], -2.5);
  EXPECT_DOUBLE_EQ(t.cx[1], std::cos(M_PI / 6) / 2);
  EXPECT_DOUBLE_EQ(t.cx[2], -0.25);
  EXPECT_DOUBLE_EQ(t.cy[1], 0.25);
  EXPECT_DOUBLE_EQ(t.cy[2], std::cos(M_PI / 6) / 2);
  for (int i = 3; i < 8; ++i)
    EXPECT_EQ(t.cx[i] + t.cy[i], 0.0);

  PolyTransform d = Numbered();
  d.order = 4;
  d.SetLinear(0, 0, 1, 0);
  EXPECT_EQ(d.order, 4);
  EXPECT_EQ(d.cx[6], 6.5);
  EXPECT_EQ(d.cy[3], -3.25);
}

// Sends points through the transform and then its inverse, and also inverts twice to get the
// coefficients back. Both Apply() calls use kind 1, because the inverse covers the linear part
// alone.
TEST(PolyTransform, InvertLinearUndoesTheTransform) {
  struct Part {
    double f, a, b, g, c, e;
  } parts[] = {
      {3, 1, 0, -2, 0, 1},
      {10.5, 0.98, -0.17, -4.25, 0.17, 0.98},
      {-100, 2.0, 0.3, 50, -0.4, 0.5},
      {0.001, 1.0001, 0.0002, 0.002, -0.0003, 0.9998},
  };
  for (const Part &p : parts) {
    PolyTransform t;
    t.order = 2;
    t.cx[0] = p.f, t.cx[1] = p.a, t.cx[2] = p.b;
    t.cy[0] = p.g, t.cy[1] = p.c, t.cy[2] = p.e;
    t.cx[3] = 9;
    PolyTransform inv = t;
    inv.InvertLinear();
    EXPECT_EQ(inv.order, 1);
    EXPECT_EQ(inv.cx[3], 9); // kept, inactive at kind 1
    for (double x : {-700.0, 0.0, 333.25}) {
      for (double y : {-512.0, 17.5}) {
        double u = x, v = y;
        t.Apply(u, v, 1);
        inv.Apply(u, v, 1);
        // The tolerance grows with the coordinate, since rounding errors do: at x = -700 it is
        // about 7e-7.
        EXPECT_NEAR(u, x, 1e-9 * (1 + std::fabs(x)));
        EXPECT_NEAR(v, y, 1e-9 * (1 + std::fabs(y)));
      }
    }
    PolyTransform twice = inv;
    twice.InvertLinear();
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(twice.cx[i], t.cx[i], 1e-12 * (1 + std::fabs(t.cx[i])));
      EXPECT_NEAR(twice.cy[i], t.cy[i], 1e-12 * (1 + std::fabs(t.cy[i])));
    }
  }
}

// With a determinant of 0 the reciprocal is replaced by 1, so the result is the plain adjugate and
// stays finite instead of turning into infinities. The shift follows as 4 * 3 - 2 * 1 = 10 in x
// and 1 * 1 - 2 * 3 = -5 in y. Such a result does not undo the transform.
TEST(PolyTransform, InvertSingularLinearPartUsesFactorOne) {
  PolyTransform t;
  t.cx[0] = 1, t.cx[1] = 2, t.cx[2] = 4;
  t.cy[0] = 3, t.cy[1] = 1, t.cy[2] = 2; // det 2·2 − 4·1 = 0
  t.InvertLinear();
  EXPECT_EQ(t.cx[1], 2);
  EXPECT_EQ(t.cx[2], -4);
  EXPECT_EQ(t.cy[1], -1);
  EXPECT_EQ(t.cy[2], 2);
  EXPECT_EQ(t.cx[0], 3 * 4 - 1 * 2);
  EXPECT_EQ(t.cy[0], 1 * 1 - 3 * 2);
  EXPECT_TRUE(std::isfinite(t.cx[0]));
}

TEST(PolyTransform, IsSimilarity) {
  // Neighbouring rows bracket the two tolerances: e = 1.000001 passes and 1.00001 fails, b =
  // 0.00005 passes and 0.001 fails. The mirror row has equal scales but determinant -1.
  struct Case {
    double a, b, c, e;
    bool similar;
  } cases[] = {
      {1, 0, 0, 1, true},
      {0.5 * std::cos(0.3), -0.5 * std::sin(0.3), 0.5 * std::sin(0.3), 0.5 * std::cos(0.3), true},
      {1, 0, 0, 1.00001, false}, // scales differ by 5e-6 relative
      {1, 0, 0, 1.000001, true}, // 5e-7 relative
      {1, 0.001, 0, 1, false},   // shear: angles differ by 1e-3
      {1, 0.00005, 0, 1, true},  // angles differ by 5e-5
      {1, 0, 0, -1, false},      // mirror
  };
  for (const Case &k : cases) {
    PolyTransform t;
    t.cx[1] = k.a, t.cx[2] = k.b, t.cy[1] = k.c, t.cy[2] = k.e;
    EXPECT_EQ(t.IsSimilarity(), k.similar) << k.a << " " << k.b << " " << k.c << " " << k.e;
  }
}

// The element order is the kind, cx, cy, then N_match, N_ok, N, sig, N_Master and sy. N therefore
// sits at index 1 + 8 + 8 + 2 = 19, unlike in the byte record, where it comes first. An empty
// array is created as 23 doubles, and an existing one keeps its type and length.
TEST(PolyTransform, ToArrayWritesTheExchangeForm) {
  const PolyTransform t = Numbered();
  Arry fresh;
  t.ToArray(fresh);
  ASSERT_EQ(fresh.Rank(), 1);
  ASSERT_EQ(fresh.Length(), 23u);
  EXPECT_EQ(fresh.Type(), ArrDouble);
  std::vector<double> expect = {3};
  for (double v : t.cx)
    expect.push_back(v);
  for (double v : t.cy)
    expect.push_back(v);
  for (double v : {17.0, 23.0, 41.0, 0.125, 55.0, 0.75})
    expect.push_back(v);
  EXPECT_EQ(Doubles(fresh), expect);

  // An existing longer array is written in place; elements after 22 stay.
  Arry longer(ArrDouble, 25u);
  std::vector<double> ones(25, 1.0);
  std::memcpy(longer.Data(), ones.data(), 25 * sizeof(double));
  t.ToArray(longer);
  std::vector<double> got = Doubles(longer);
  EXPECT_EQ(std::vector<double>(got.begin(), got.begin() + 23), expect);
  EXPECT_EQ(got[23], 1.0);
  EXPECT_EQ(got[24], 1.0);

  // An int array receives converted values, not raw double bytes.
  Arry ints(ArrInt, 23u);
  t.ToArray(ints);
  EXPECT_EQ(reinterpret_cast<int32_t *>(ints.Data())[0], 3);
  EXPECT_EQ(reinterpret_cast<int32_t *>(ints.Data())[19], 41);
}

TEST(PolyTransform, ToArrayRefusesWrongArraysWithoutWriting) {
  const PolyTransform t = Numbered();
  Arry shortArray = DoubleArray({9, 9, 9});
  EXPECT_EQ(ArrayErrorCode([&] { t.ToArray(shortArray); }), 1);
  EXPECT_EQ(Doubles(shortArray), (std::vector<double>{9, 9, 9}));

  // The matrix has 46 elements, more than enough, so the refusal with code 7 comes from its rank
  // and not from its size.
  Arry matrix = DoubleMatrix(2, 23, std::vector<double>(46, 0.0));
  EXPECT_EQ(ArrayErrorCode([&] { t.ToArray(matrix); }), 7);
}

// Row 0 holds the marker and cx[3] to cx[7], row 1 holds 0 and cy[3] to cy[7]. The kind is not
// part of the block: the source has kind 3, yet reading sets kind 4.
TEST(PolyTransform, DistortionBlockRoundTrip) {
  const PolyTransform t = Numbered();
  Arry block(ArrInt, 3u); // replaced by a 2 x 6 double block
  t.DistortionToArray(block);
  ASSERT_EQ(block.Rank(), 2);
  EXPECT_EQ(block.DimSize(0), 2u);
  EXPECT_EQ(block.DimSize(1), 6u);
  EXPECT_EQ(Doubles(block), (std::vector<double>{-3777.44, 3.5, 4.5, 5.5, 6.5, 7.5, 0, -3.25, -4.25,
                                                 -5.25, -6.25, -7.25}));

  PolyTransform r;
  r.order = 1;
  r.DistortionFromArray(&block);
  EXPECT_EQ(r.order, 4);
  for (int i = 3; i < 8; ++i) {
    EXPECT_EQ(r.cx[i], t.cx[i]);
    EXPECT_EQ(r.cy[i], t.cy[i]);
  }

  // The marker is not checked on reading.
  Arry unmarked = DoubleMatrix(2, 6, {0, 1, 2, 3, 4, 5, 0, 6, 7, 8, 9, 10});
  // Element 1 goes to cx[3], and element 6 + 5 = 11, the last of row 1, goes to cy[7].
  r.DistortionFromArray(&unmarked);
  EXPECT_EQ(r.cx[3], 1);
  EXPECT_EQ(r.cy[7], 10);
}

// Null and a one-dimensional array both count as no block. Kind 4 then falls back to 1 and its
// higher terms become 0, while other kinds are left alone.
TEST(PolyTransform, DistortionFromArrayWithoutBlockClears) {
  PolyTransform t = Numbered();
  t.order = 4;
  Arry oneD = DoubleArray({1, 2, 3});
  t.DistortionFromArray(&oneD);
  EXPECT_EQ(t.order, 1);
  for (int i = 3; i < 8; ++i)
    EXPECT_EQ(t.cx[i] + t.cy[i], 0.0);
  EXPECT_EQ(t.cx[2], 2.5); // the linear part stays

  PolyTransform k2 = Numbered();
  k2.order = 2;
  k2.DistortionFromArray(nullptr);
  EXPECT_EQ(k2.order, 2); // not a distortion kind: nothing to clear
  EXPECT_EQ(k2.cx[3], 3.5);

  // A matrix with too few columns is an error and not a missing block. The throw comes before the
  // kind is changed.
  Arry narrow = DoubleMatrix(2, 4, std::vector<double>(8, 1.0));
  PolyTransform n;
  EXPECT_EQ(ArrayErrorCode([&] { n.DistortionFromArray(&narrow); }), 1);
  EXPECT_EQ(n.order, 0);
}

// Copying always ends in kind 4. Source kind 3 is accepted only when onlyFromKind4 is false.
TEST(PolyTransform, CopyDistortion) {
  PolyTransform source = Numbered();
  struct Case {
    int sourceKind, ownKind;
    bool onlyFromKind4;
    int kind;
    bool copied;
  } cases[] = {
      {4, 1, true, 4, true},  {3, 1, false, 4, true},
      {3, 1, true, 1, false}, {2, 4, true, 1, false}, // own distortion cleared
      {0, 2, true, 2, false},
  };
  for (const Case &k : cases) {
    source.order = k.sourceKind;
    PolyTransform t;
    t.order = k.ownKind;
    // The value 99 tells the outcomes apart: 4.5 if copied, 0 if an own kind 4 was cleared, still
    // 99 if nothing was touched.
    t.cx[4] = 99;
    t.CopyDistortion(source, k.onlyFromKind4);
    EXPECT_EQ(t.order, k.kind) << k.sourceKind << " " << k.ownKind;
    const double expect = k.copied ? source.cx[4] : (k.ownKind == 4 ? 0.0 : 99.0);
    EXPECT_EQ(t.cx[4], expect) << k.sourceKind << " " << k.ownKind;
  }
}

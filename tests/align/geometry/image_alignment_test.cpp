/*
 * Checks an alignment that holds shift, angle and scale as floats beside a polynomial transform,
 * and the ways between the two. BuildTransform goes from the values to the transform,
 * FromTransform goes back without touching the object's own transform, and SetTransform and
 * FromArray fill both sides. Shifts count in 1/256 pixel, so a dx of 256 becomes a constant term
 * of 1. Further tests cover snapping to exact values, the byte record, and the effect on image
 * sizes, points and sub-fields.
 */
#include "image/geometry/image_alignment.h"

#include "base/array/arry.h"
#include "base/text/any_error.h"
#include "geometry_test_util.h"
#include "image/geometry/sub_field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

using geomtest::DoubleArray;
using geomtest::DoubleMatrix;

namespace {

// Returns the code of the ArryError that f throws, or -1 if it throws nothing; other exceptions
// pass through.
int ArrayErrorCode(const std::function<void()> &f) {
  try {
    f();
  } catch (const ArryError &e) {
    return e.Code();
  }
  return -1;
}

// The transform does not follow the fields by itself, so BuildTransform comes after all of them
// are set.
ImageAlignment Aligned(float dx, float dy, float angle, float scale) {
  ImageAlignment a;
  a.dx = dx;
  a.dy = dy;
  a.angle = angle;
  a.scale = scale;
  a.BuildTransform();
  return a;
}

// Maps p by a's transform, then by b's; the distance to p is returned in x and y.
void Roundtrip(const ImageAlignment &a, const ImageAlignment &b, double x, double y, double &ex,
               double &ey) {
  // Apply changes the point in place, so a copy is mapped and x and y remain for the difference.
  double u = x, v = y;
  a.transform.Apply(u, v, 1);
  b.transform.Apply(u, v, 1);
  ex = u - x;
  ey = v - y;
}

} // namespace

TEST(ImageAlignment, RecordLayout) {
  ImageAlignment a;
  a.dx = 1.0f;
  a.dy = -2.0f;
  a.angle = 0.5f;
  a.scale = 1.0f;
  a.aspect = 2.0f;
  a.preamp = 0.25f;
  // Four different bytes reveal the byte order: the record holds 4, 3, 2, 1, lowest byte first.
  a.format = 0x01020304;
  a.transform.N = 7;
  a.transform.order = 2;
  a.transform.cx[1] = 1.0;
  a.transform.sy = 0.75;
  unsigned char b[ImageAlignment::kRecordSize];
  // The filling makes any byte that Store leaves out visible; the reserved four must come out as
  // zero, not 0xCC.
  std::memset(b, 0xCC, sizeof b);
  a.Store(b);
  // Seven fields of four bytes each. 1.0f is 0x3F800000 and so appears as 0, 0, 0x80, 0x3F.
  const unsigned char head[28] = {0, 0,    0x80, 0x3F, 0,    0,    0, 0xC0, 0, 0,
                                  0, 0x3F, 0,    0,    0x80, 0x3F, 0, 0,    0, 0x40,
                                  0, 0,    0x80, 0x3E, 4,    3,    2, 1};
  EXPECT_EQ(0, std::memcmp(b, head, 28));
  unsigned char t[PolyTransform::kRecordSize];
  a.transform.Store(t);
  EXPECT_EQ(0, std::memcmp(b + 28, t, sizeof t));
  const unsigned char zero[4] = {};
  EXPECT_EQ(0, std::memcmp(b + 196, zero, 4)); // reserved

  ImageAlignment back;
  back.Load(b);
  unsigned char again[ImageAlignment::kRecordSize];
  back.Store(again);
  // Storing the loaded object again must give the same bytes, which covers each stored field
  // without naming it.
  EXPECT_EQ(0, std::memcmp(b, again, sizeof b));
  EXPECT_EQ(back.format, 0x01020304);
  EXPECT_EQ(back.transform.cx[1], 1.0);
}

TEST(ImageAlignment, Snapping) {
  // Values less than 1e-7 away from -1, 0 or 1 become exact. 0.99999995 is off by 5e-8 and snaps,
  // 0.9999998 is off by 2e-7 and stays; other whole numbers such as 5 are no targets.
  struct Case {
    double in, out;
  } snaps[] = {
      {0.99999995, 1},        {-0.99999999, -1}, {5e-8, 0}, {-5e-8, 0}, {0.9999998, 0.9999998},
      {1.0000002, 1.0000002}, {0.5, 0.5},        {5, 5},    {-3, -3},
  };
  for (const Case &c : snaps)
    EXPECT_EQ(SnapToUnit(c.in), c.out) << c.in;

  ImageAlignment a;
  // The float nearest to half pi has a cosine of about -4e-8, not 0. Snapping removes this rest,
  // so quarter turns are exact.
  a.angle = static_cast<float>(M_PI / 2);
  EXPECT_EQ(a.Cos(), 0.0);
  EXPECT_EQ(a.Sin(), 1.0);
  a.angle = static_cast<float>(M_PI);
  EXPECT_EQ(a.Cos(), -1.0);
  EXPECT_EQ(a.Sin(), 0.0);

  // SetAngle has a much finer limit than the sine and cosine: 1e-13 becomes 0, but -2e-12 is kept.
  a.SetAngle(1e-13);
  EXPECT_EQ(a.angle, 0.0f);
  a.SetAngle(-2e-12);
  EXPECT_EQ(a.angle, -2e-12f);
  a.SetScale(0.99999995);
  EXPECT_EQ(a.scale, 1.0f);
  a.SetScale(0.9999998);
  EXPECT_NE(a.scale, 1.0f);
}

// The cosine snaps to 1 up to about 0.026°, the sine only below 1e-7 radian: both must agree.
TEST(ImageAlignment, NoRotationNeedsSineAndCosine) {
  // At 3.054e-4 the cosine is about 4.7e-8 below 1 and snaps, while the sine is still 3.054e-4, so
  // this is a rotation. At 5e-4 the cosine lacks 1.25e-7 and no longer snaps.
  struct Case {
    float angle;
    bool cosSnapsToOne, none;
  } cases[] = {{0, true, true},           {1e-8f, true, true},   {3.054e-4f, true, false},
               {-1.763e-4f, true, false}, {5e-4f, false, false}, {float(M_PI), false, false}};
  for (const Case &c : cases) {
    ImageAlignment a;
    a.angle = c.angle;
    EXPECT_EQ(a.Cos() == 1.0, c.cosSnapsToOne) << c.angle;
    EXPECT_EQ(IsNoRotation(a.Sin(), a.Cos()), c.none) << c.angle;
  }
}

TEST(ImageAlignment, ResetAndIdentity) {
  ImageAlignment a = Aligned(12, -3, 0.25f, 1.5f);
  a.aspect = 1.1f;
  a.preamp = 2.0f;
  a.format = 9;
  EXPECT_FALSE(a.IsIdentity());
  // Reset restores shift, angle, scale and aspect only. The transform still holds the old values
  // until BuildTransform is called.
  a.Reset();
  EXPECT_TRUE(a.IsIdentity());
  EXPECT_EQ(a.aspect, 1.0f);
  EXPECT_EQ(a.preamp, 2.0f);
  EXPECT_EQ(a.format, 9);
  EXPECT_EQ(a.transform.order, 1); // the transform is left as it was
  EXPECT_EQ(a.transform.cx[0], 12.0 / 256);

  // Identity is an exact comparison without snapping: an angle of 1e-9 already counts as a change,
  // while -0 equals 0.
  struct Case {
    float dx, dy, angle, scale;
    bool identity;
  } cases[] = {{0, 0, 0, 1, true},
               {-0.0f, 0, 0, 1, true},
               {0.001f, 0, 0, 1, false},
               {0, 0, 1e-9f, 1, false},
               {0, 0, 0, 0.9999999f, false}};
  for (const Case &c : cases) {
    ImageAlignment b;
    b.dx = c.dx, b.dy = c.dy, b.angle = c.angle, b.scale = c.scale;
    b.aspect = 3; // does not matter
    EXPECT_EQ(b.IsIdentity(), c.identity) << c.dx << " " << c.angle << " " << c.scale;
  }
}

TEST(ImageAlignment, WholePixelShift) {
  // The shift is first cut to an integer and must then be a multiple of 256: 256.7 passes as 256,
  // 511.9 fails as 511. Any rotation, a scale other than 1, or order 2 or 4 rules it out.
  struct Case {
    float dx, dy, angle, scale;
    int order;
    bool whole;
  } cases[] = {
      {512, -256, 0, 1, 1, true},   {511.9f, 0, 0, 1, 1, false}, // trunc 511
      {-255.5f, 0, 0, 1, 0, false},                              // trunc −255
      {256.7f, 0, 0, 1, 1, true},                                // trunc 256
      {0, 0, 0.01f, 1, 1, false},   {0, 0, 0, 2, 1, false},
      {0, 0, 0, 1, 2, false},       {0, 0, 0, 1, 4, false},
  };
  for (const Case &c : cases) {
    ImageAlignment a;
    a.dx = c.dx, a.dy = c.dy, a.angle = c.angle, a.scale = c.scale;
    a.transform.order = c.order;
    EXPECT_EQ(a.IsWholePixelShift(), c.whole) << c.dx << " " << c.order;
  }
}

TEST(ImageAlignment, ScaleShift) {
  ImageAlignment a;
  a.dx = 300;
  a.dy = -128;
  a.angle = 0.5f;
  // Shift values change with the image scale, an angle does not.
  a.ScaleShift(0.5);
  EXPECT_EQ(a.dx, 150.0f);
  EXPECT_EQ(a.dy, -64.0f);
  EXPECT_EQ(a.angle, 0.5f);
}

TEST(ImageAlignment, BuildAndDeriveIdentityScale) {
  ImageAlignment a = Aligned(512, -300, 0, 1);
  const PolyTransform &t = a.transform;
  EXPECT_EQ(t.order, 1);
  EXPECT_EQ(t.N_match, 2);
  // The constant term is the shift in pixels: 512 / 256 = 2.
  EXPECT_EQ(t.cx[0], 2.0);
  EXPECT_EQ(t.cx[1], 1.0);
  EXPECT_EQ(t.cx[2], 0.0);
  // EXPECT_EQ takes -0 for 0, so the sign is tested separately; it would show in a byte comparison
  // of stored records.
  EXPECT_TRUE(std::signbit(t.cx[2])); // −0
  EXPECT_EQ(t.cy[0], -300.0 / 256);
  EXPECT_EQ(t.cy[1], 0.0);
  EXPECT_EQ(t.cy[2], 1.0);

  ImageAlignment b;
  // Wrong values to begin with, so a field that FromTransform fails to write is noticed.
  b.scale = 7;
  b.angle = 3;
  b.FromTransform(t);
  EXPECT_EQ(b.dx, 512.0f);
  EXPECT_EQ(b.dy, -300.0f);
  EXPECT_EQ(b.scale, 1.0f);
  EXPECT_EQ(b.angle, 0.0f);
  EXPECT_EQ(b.transform.order, 0); // FromTransform leaves the own transform
}

TEST(ImageAlignment, BuildAndDeriveRoundTrip) {
  // The angle 3.0 lies beyond a quarter turn, where the sine alone would not identify it.
  struct Case {
    float dx, dy, angle, scale;
  } cases[] = {
      {100.5f, -77.25f, 0.3f, 1.25f},
      {-4096, 2048, -1.2f, 0.8f},
      {0, 0, 3.0f, 1.0f},
      {1, 1, -0.001f, 1.001f},
  };
  for (const Case &c : cases) {
    const ImageAlignment a = Aligned(c.dx, c.dy, c.angle, c.scale);
    // The scale divides the coefficients, so a scale of 1.25 with no rotation would give 0.8.
    EXPECT_NEAR(a.transform.cx[1], std::cos(double{c.angle}) / c.scale, 1e-15);
    EXPECT_NEAR(a.transform.cy[1], std::sin(double{c.angle}) / c.scale, 1e-15);
    ImageAlignment b;
    b.FromTransform(a.transform);
    // The shift returns exactly, because dividing by 256 and multiplying again loses nothing in
    // binary.
    EXPECT_EQ(b.dx, c.dx);
    EXPECT_EQ(b.dy, c.dy);
    EXPECT_NEAR(b.angle, c.angle, 1e-6);
    EXPECT_NEAR(b.scale, c.scale, 1e-6);
  }
}

TEST(ImageAlignment, DerivedScaleSnapsWithin1e7) {
  for (double s : {0.99999995, 0.9999998}) {
    PolyTransform t;
    // Without rotation both diagonal terms are the reciprocal of the scale.
    t.cx[1] = t.cy[2] = 1 / s;
    ImageAlignment a;
    a.FromTransform(t);
    if (s > 0.9999999)
      EXPECT_EQ(a.scale, 1.0f);
    else
      EXPECT_EQ(a.scale, static_cast<float>(s));
  }
}

TEST(ImageAlignment, BuildKeepsDistortionKindOnly) {
  // Order 4 keeps its order and higher coefficients when rebuilt; only the linear part is written
  // anew.
  ImageAlignment a;
  a.transform.order = 4;
  a.transform.cx[5] = 0.01;
  a.transform.cy[7] = -0.02;
  a.dx = 256;
  a.BuildTransform();
  EXPECT_EQ(a.transform.order, 4);
  EXPECT_EQ(a.transform.cx[5], 0.01);
  EXPECT_EQ(a.transform.cy[7], -0.02);
  EXPECT_EQ(a.transform.cx[0], 1.0);

  // Order 2 does not survive a rebuild: it falls back to 1, and the coefficients from index 3 on
  // are cleared.
  a.transform.order = 2;
  a.BuildTransform();
  EXPECT_EQ(a.transform.order, 1);
  for (int i = 3; i < 8; ++i)
    EXPECT_EQ(a.transform.cx[i] + a.transform.cy[i], 0.0);
}

TEST(ImageAlignment, SetTransform) {
  PolyTransform second = Aligned(64, 32, 0.1f, 1.0f).transform;
  second.order = 2;
  second.cx[4] = 0.5;
  second.N = 30, second.N_match = 12, second.N_ok = 14;
  second.sig = 0.3, second.N_Master = 40, second.sy = 0.2;

  ImageAlignment a;
  // The object's own order 4 gives no protection here: a transform of order 2 replaces it
  // completely.
  a.transform.order = 4;
  a.SetTransform(second); // order 2: the whole record
  unsigned char x[PolyTransform::kRecordSize], y[PolyTransform::kRecordSize];
  a.transform.Store(x);
  second.Store(y);
  EXPECT_EQ(0, std::memcmp(x, y, sizeof x));
  EXPECT_EQ(a.dx, 64.0f);
  EXPECT_NEAR(a.angle, 0.1, 1e-7);

  PolyTransform linear = second;
  linear.order = 1;
  linear.cx[4] = 0.75; // not taken over at kind 1
  struct Case {
    int ownKind, kind;
  } cases[] = {{4, 4}, {5, 5}, {3, 1}, {0, 1}};
  // At order 1 only the three linear coefficients of each axis and the match statistics are taken
  // over. Own kinds 4 and 5 remain, 3 and 0 turn into 1, and the higher coefficients stay as they
  // were in every case.
  for (const Case &c : cases) {
    ImageAlignment b;
    b.transform.order = c.ownKind;
    b.transform.cx[4] = -1;
    b.transform.cy[6] = -2;
    b.SetTransform(linear);
    EXPECT_EQ(b.transform.order, c.kind);
    EXPECT_EQ(b.transform.cx[4], -1.0);
    EXPECT_EQ(b.transform.cy[6], -2.0);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(b.transform.cx[i], linear.cx[i]);
      EXPECT_EQ(b.transform.cy[i], linear.cy[i]);
    }
    EXPECT_EQ(b.transform.N, 30);
    EXPECT_EQ(b.transform.N_match, 12);
    EXPECT_EQ(b.transform.N_ok, 14);
    EXPECT_EQ(b.transform.sig, 0.3);
    EXPECT_EQ(b.transform.N_Master, 40.0);
    EXPECT_EQ(b.transform.sy, 0.2);
    EXPECT_EQ(b.dy, 32.0f);
  }
}

TEST(ImageAlignment, FromShortArray) {
  // The four values are shift x and y in pixels, a factor whose reciprocal is the scale, and the
  // angle. {0.5, 0.25, 2, 1e-13} gives 128, 64, scale 0.5 and, after snapping, angle 0.
  struct Case {
    double values[4];
    bool invert;
    float dx, dy, angle, scale;
  } cases[] = {
      {{2, -3, 0, 0}, false, 512, -768, 0, 1},          {{2, -3, 0, 0}, true, -512, 768, 0, 1},
      {{0.5, 0.25, 2, 1e-13}, false, 128, 64, 0, 0.5f}, {{0, 0, 1.00000005, 0}, false, 0, 0, 0, 1},
      {{1, 0, 1, 0.5}, false, 256, 0, 0.5f, 1},
  };
  for (const Case &c : cases) {
    Arry arr = DoubleArray({c.values[0], c.values[1], c.values[2], c.values[3]});
    ImageAlignment a;
    // An order other than 1 beforehand shows that the transform is rebuilt and not merely left
    // alone.
    a.transform.order = 3;
    a.FromArray(arr, c.invert);
    EXPECT_EQ(a.dx, c.dx);
    EXPECT_EQ(a.dy, c.dy);
    EXPECT_EQ(a.angle, c.angle);
    EXPECT_EQ(a.scale, c.scale);
    EXPECT_EQ(a.transform.order, 1); // BuildTransform
    EXPECT_EQ(a.transform.N_match, 2);
    EXPECT_EQ(a.transform.cx[0], c.dx / 256.0);
  }
}

TEST(ImageAlignment, FromShortArrayOfIntegers) {
  Arry ints(ArrInt, 4u); // values are converted, not read as raw doubles
  const int32_t v[4] = {2, -3, 2, 0};
  std::memcpy(ints.Data(), v, sizeof v);
  ImageAlignment a;
  a.FromArray(ints, false);
  EXPECT_EQ(a.dx, 512.0f);
  EXPECT_EQ(a.dy, -768.0f);
  // The third value 2 is a factor, so the scale is 1 / 2.
  EXPECT_EQ(a.scale, 0.5f);
}

TEST(ImageAlignment, InvertedShortArrayUndoesTheForwardAlignment) {
  const double sets[][4] = {
      {3, -2, 0.8, 0.2}, {-40.5, 12.25, 1.25, -1.1}, {7, 7, 1, 0.7}, {0.5, -0.5, 2, 0}};
  for (const auto &v : sets) {
    Arry arr = DoubleArray({v[0], v[1], v[2], v[3]});
    ImageAlignment forward, inverse;
    forward.FromArray(arr, false);
    inverse.FromArray(arr, true);
    // Inverting takes the reciprocal of the scale and the negative angle. The shift must be turned
    // and scaled too, or the two mappings would cancel only for pure shifts.
    EXPECT_NEAR(inverse.scale, 1 / forward.scale, 1e-6);
    EXPECT_NEAR(inverse.angle, -forward.angle, 1e-7);
    for (double x : {-300.0, 0.0, 450.0}) {
      for (double y : {-200.0, 125.0}) {
        double ex, ey;
        Roundtrip(forward, inverse, x, y, ex, ey);
        // The tolerance allows for shift, angle and scale being floats, whose rounding grows with
        // the distance from the origin.
        EXPECT_NEAR(ex, 0, 2e-4) << v[0] << " " << v[2] << " at " << x << "," << y;
        EXPECT_NEAR(ey, 0, 2e-4) << v[0] << " " << v[2] << " at " << x << "," << y;
        Roundtrip(inverse, forward, x, y, ex, ey);
        EXPECT_NEAR(ex, 0, 2e-4);
        EXPECT_NEAR(ey, 0, 2e-4);
      }
    }
  }
}

TEST(ImageAlignment, FromExchangeArray) {
  ImageAlignment source = Aligned(640, -384, 0.2f, 1.25f);
  // Statistics are set as well, since the exchange array must carry the whole record and not just
  // the coefficients.
  source.transform.N = 50;
  source.transform.N_ok = 33;
  source.transform.sig = 0.04;
  source.transform.N_Master = 61;
  source.transform.sy = 0.15;
  Arry arr;
  source.transform.ToArray(arr);

  ImageAlignment a;
  a.aspect = 1.5f;
  a.FromArray(arr, false);
  unsigned char x[PolyTransform::kRecordSize], y[PolyTransform::kRecordSize];
  a.transform.Store(x);
  source.transform.Store(y);
  EXPECT_EQ(0, std::memcmp(x, y, sizeof x));
  EXPECT_EQ(a.dx, 640.0f);
  EXPECT_EQ(a.dy, -384.0f);
  EXPECT_NEAR(a.angle, 0.2, 1e-7);
  EXPECT_NEAR(a.scale, 1.25, 1e-6);
  // The array holds no aspect, so the object's own value stays.
  EXPECT_EQ(a.aspect, 1.5f);

  ImageAlignment inv;
  inv.FromArray(arr, true);
  // The inverse is linear and keeps the match statistics; its scale is 1 / 1.25 = 0.8.
  EXPECT_EQ(inv.transform.order, 1);
  EXPECT_EQ(inv.transform.N, 50);
  EXPECT_NEAR(inv.angle, -0.2, 1e-7);
  EXPECT_NEAR(inv.scale, 0.8, 1e-6);
  EXPECT_NEAR(inv.dx, inv.transform.cx[0] * 256, 1e-3);
  for (double px : {-100.0, 250.0}) {
    double ex, ey;
    Roundtrip(source, inv, px, 33.0, ex, ey);
    // Much tighter than for four values, because the inverse lives in the transform's doubles and
    // is not rebuilt from the float fields.
    EXPECT_NEAR(ex, 0, 1e-9);
    EXPECT_NEAR(ey, 0, 1e-9);
  }
}

TEST(ImageAlignment, FromArrayErrors) {
  // Four values are not enough by themselves: they must form a one-dimensional array. A matrix and
  // an empty array both give code 2.
  Arry matrix = DoubleMatrix(2, 2, {1, 2, 3, 4});
  ImageAlignment a;
  EXPECT_EQ(ArrayErrorCode([&] { a.FromArray(matrix, false); }), 2);
  Arry empty;
  EXPECT_EQ(ArrayErrorCode([&] { a.FromArray(empty, false); }), 2);

  // A too short exchange array fails at its end; what came before is filled.
  Arry shortArray = DoubleArray({2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  ImageAlignment b;
  b.dx = 77;
  EXPECT_EQ(ArrayErrorCode([&] { b.FromArray(shortArray, false); }), 1);
  EXPECT_EQ(b.transform.order, 2);
  EXPECT_EQ(b.transform.cx[7], 8.0);
  EXPECT_EQ(b.transform.cy[0], 9.0);
  EXPECT_EQ(b.transform.cy[1], 10.0);
  EXPECT_EQ(b.transform.cy[2], 0.0);
  // The fields are derived only after a complete read, so dx still has its old value.
  EXPECT_EQ(b.dx, 77.0f); // not derived
}

TEST(ImageAlignment, CoveredSize) {
  // The size is that of the box around the turned and scaled image, rounded up, plus the shift in
  // pixels times the factor. A dx of 2560 adds 10 to 100, or 20 at factor 2; a negative shift also
  // enlarges.
  struct Case {
    float dx, dy, angle, scale;
    double factor;
    int w, h;
  } cases[] = {
      {0, 0, 0, 1, 1, 100, 50},
      {2560, -512, 0, 1, 1, 110, 52},
      {2560, -512, 0, 1, 2, 120, 54},
      {2560, -512, 0, 1, 0, 100, 50},
      {0, 0, static_cast<float>(M_PI / 6), 1, 1, 112, 94}, // ⌈86.6 + 25⌉, ⌈50 + 43.3⌉
      {0, 0, static_cast<float>(M_PI / 6), 2, 1, 224, 187},
      {0, 0, 0, 0.5f, 1, 50, 25},
  };
  for (const Case &c : cases) {
    const ImageAlignment a = Aligned(c.dx, c.dy, c.angle, c.scale);
    int32_t size[2] = {100, 50};
    a.CoveredSize(size, c.factor);
    EXPECT_EQ(size[0], c.w) << c.dx << " " << c.angle << " " << c.scale << " " << c.factor;
    EXPECT_EQ(size[1], c.h) << c.dx << " " << c.angle << " " << c.scale << " " << c.factor;
  }
}

TEST(ImageAlignment, MapPoint) {
  // The point is turned, divided by the scale, and then the shift is added as it stands, without a
  // division by 256: 100 / 2 + 256 = 306. At a quarter turn x becomes -200 + 256 = 56.
  struct Case {
    float dx, dy, angle, scale;
    int32_t x, y, ex, ey;
  } cases[] = {
      {256, -512, 0, 1, 100, 200, 356, -312},
      {256, -512, 0, 2, 100, 200, 306, -412},
      {256, -512, static_cast<float>(M_PI / 2), 1, 100, 200, 56, -412},
      {0.75f, -0.75f, 0, 1, 1, -1, 1, -1}, // truncated towards zero
      {-0.75f, 0.75f, 0, 1, -1, 1, -1, 1},
  };
  for (const Case &c : cases) {
    // No BuildTransform is needed, as MapPoint gets its result from the fields.
    ImageAlignment a;
    a.dx = c.dx, a.dy = c.dy, a.angle = c.angle, a.scale = c.scale;
    int32_t p[2] = {c.x, c.y};
    a.MapPoint(p);
    EXPECT_EQ(p[0], c.ex) << c.dx << " " << c.angle << " " << c.scale;
    EXPECT_EQ(p[1], c.ey) << c.dx << " " << c.angle << " " << c.scale;
  }
}

TEST(ImageAlignment, ShiftSubField) {
  // The shift is cut to an integer and moved right by 8 bits, which rounds down for negative
  // values: 1023.9 gives 3 and -300 gives -2, so a start of 10 becomes 8.
  struct Case {
    float dx, dy;
    int32_t sx, sy, ex, ey;
  } cases[] = {
      {300, 1023.9f, 10, 20, 11, 23},
      {-300, -256, 10, 20, 8, 19}, // −300 >> 8 = −2
      {-300, -2560, 1, 5, 0, 0},   // not below 0
      {255, -1, 4, 4, 4, 3},       // −1 >> 8 = −1
  };
  for (const Case &c : cases) {
    ImageAlignment a;
    a.dx = c.dx, a.dy = c.dy;
    SubField f;
    f.Reset();
    f.axis[0].start = c.sx;
    f.axis[1].start = c.sy;
    // One count is set and the other is left at its reset value, to show that only the starts
    // move.
    f.axis[0].count = 40;
    a.ShiftSubField(f);
    EXPECT_EQ(f.axis[0].start, c.ex) << c.dx;
    EXPECT_EQ(f.axis[1].start, c.ey) << c.dy;
    EXPECT_EQ(f.axis[0].count, 40u);
    EXPECT_EQ(f.axis[1].count, SubFieldAxis::kToEnd);
  }
}

#include "diagram/poly/polynomial_settings.h"

#include "base/compute/polynomial.h"
#include "diagram/array_values.h"
#include "diagram/axis/axis.h"
#include "diagram/curve.h"
#include "diagram/diagram.h"
#include "diagram/support/plot_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using plotfile::Grid;
using plotfile::Values;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string Text(const char *s) { return s ? s : "(null)"; }

PolynomialSettings Record(const Curve &c, int order, double fitLow, double fitHigh) {
  PolynomialSettings r;
  c.GetPolynomial(r, 2);
  r.order = static_cast<int16_t>(order);
  r.fit[0] = fitLow;
  r.fit[1] = fitHigh;
  return r;
}

} // namespace

TEST(PolynomialSettings, CoefficientCountsAndOrders) {
  PolynomialSettings r;
  r.dimension = 2;
  r.order = 10;
  EXPECT_EQ(r.CoefficientCount(), 11);
  EXPECT_EQ(r.MaxOrder(), 10);
  r.dimension = 3;
  r.order = 3;
  EXPECT_EQ(r.CoefficientCount(), 10);
  EXPECT_EQ(r.MaxOrder(), 3);
  // An order from a file beyond the slots never reaches past them.
  r.order = 500;
  EXPECT_EQ(r.CoefficientCount(), 10);
  for (double &c : r.coefficients)
    c = 7;
  r.order = 1;
  r.ClearCoefficients();
  EXPECT_EQ(r.coefficients[2], 0);
  EXPECT_EQ(r.coefficients[3], 7);
}

TEST(PolynomialSettings, SwapXYExchangesTheVariables) {
  // Order 2: 1 + 2x + 3x^2 + 4y + 5xy + 6y^2.
  const double c[6] = {1, 2, 3, 4, 5, 6};
  PolynomialSettings t;
  PolynomialSettings::SwapXY(t, c, 2);
  for (double x : {-1.5, 0.0, 2.0})
    for (double y : {-2.0, 0.5, 3.0})
      EXPECT_DOUBLE_EQ(PolyValue2D(y, x, t.coefficients, 2), PolyValue2D(x, y, c, 2));
}

TEST(PolynomialOverlay, StyleDefaultsAndOverlayColour) {
  const PolynomialStyle s = DefaultPolynomialStyle();
  EXPECT_EQ(s.mode, 0);
  EXPECT_EQ(s.color, -1);
  EXPECT_EQ(s.pattern, -1111);
  EXPECT_EQ(s.density, -20);
  Diagram d(2);
  Curve c(2, Values({0, 1}), Values({0, 1}), nullptr, true);
  c.color = 4;
  EXPECT_EQ(PolynomialOverlayColor(d, c), 0);
  c.SetPolynomialStyle({PolyOverlay, -1, 0, 5});
  EXPECT_EQ(PolynomialOverlayColor(d, c), 4);
  c.polyColor = 9;
  EXPECT_EQ(PolynomialOverlayColor(d, c), 9);
  c.polyMode = PolyMax;
  EXPECT_EQ(PolynomialOverlayColor(d, c), 0);
}

TEST(PolynomialOverlay, DefaultRanges) {
  Arry *x = new Arry(ArrDouble, 11u);
  x->FillLinear(0, 10);
  Curve c(2, x, Values({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), nullptr, true);
  PolynomialSettings r;
  c.GetPolynomial(r, 2);
  c.DefaultPolynomialRange(r, 3);
  EXPECT_DOUBLE_EQ(r.display[0], -1.0 / 3);
  EXPECT_DOUBLE_EQ(r.display[1], 10 + 1.0 / 3);
  EXPECT_DOUBLE_EQ(r.fit[0], 0);
  EXPECT_DOUBLE_EQ(r.fit[1], 10.01);
  // Flag 1 alone leaves the display range.
  PolynomialSettings f;
  c.DefaultPolynomialRange(f, 1);
  EXPECT_EQ(f.display[0], 0);
  // One point: no widening.
  Curve one(2, Values({4}), Values({1}), nullptr, true);
  one.DefaultPolynomialRange(f, 2);
  EXPECT_EQ(f.display[0], 4);
  EXPECT_EQ(f.display[1], 4);
}

TEST(PolynomialOverlay, ParabolaThroughThePointsInTheFitRange) {
  // Five points; the fit range covers x = 1, 2, 3 only, which lie on 1 + x^2 - 0.5 x.
  auto p = [](double x) { return 1 - 0.5 * x + x * x; };
  Curve c(2, Values({0, 1, 2, 3, 4}), Values({50, p(1), p(2), p(3), -20}), nullptr, true);
  PolynomialSettings r = Record(c, 2, 0.5, 3.5);
  EXPECT_EQ(Text(c.FitOverlayPolynomial(r)), "(null)");
  EXPECT_NEAR(r.coefficients[0], 1, 1e-9);
  EXPECT_NEAR(r.coefficients[1], -0.5, 1e-9);
  EXPECT_NEAR(r.coefficients[2], 1, 1e-9);
  ASSERT_TRUE(c.SetPolynomial(r, 2));
  for (double x : {1.0, 2.0, 3.0})
    EXPECT_NEAR(c.PolynomialValue(x), p(x), 1e-9);
}

TEST(PolynomialOverlay, FitFailuresAreGermanTexts) {
  Curve c(2, Values({0, 1, 2, 3, 4}), Values({1, 2, kNaN, 4, 5}), nullptr, true);
  // Order 3 with three points in range (x = 0, 1, 3: the NaN point goes first).
  PolynomialSettings r = Record(c, 3, -0.5, 3.5);
  EXPECT_EQ(Text(c.FitOverlayPolynomial(r)),
            "Zu wenige Datenpunkte für die gewünschte Polynom-Ordnung!");
  Curve empty(2, Values({kNaN, 1}), Values({1, kNaN}), nullptr, true);
  r = Record(empty, 1, -10, 10);
  EXPECT_EQ(Text(empty.FitOverlayPolynomial(r)), "Keine gültigen Datenpunkte!");
  // Order 1 on two equal X values: the solver's singular system comes back as its text.
  Curve same(2, Values({2, 2}), Values({1, 3}), nullptr, true);
  r = Record(same, 1, 0, 5);
  const std::string text = Text(same.FitOverlayPolynomial(r));
  EXPECT_NE(text, "(null)");
  EXPECT_NE(text, "Ausnahmefehler");
}

TEST(PolynomialOverlay, DimensionOfTheRecordMustMatchTheCurve) {
  Curve grid(2, Values({0, 1, 2}), Values({0, 1, 2, 3}), Grid(3, 4), true);
  grid.SetSection(-2, 0.5);
  PolynomialSettings r;
  grid.GetPolynomial(r, 2);
  EXPECT_EQ(r.dimension, 3);
  r.dimension = 2;
  r.order = 1;
  r.fit[1] = 10;
  EXPECT_EQ(Text(grid.FitOverlayPolynomial(r)),
            "Die Polynom-Dimensionalität passt nicht zur dargestellten Kurve!");
  EXPECT_FALSE(grid.SetPolynomial(r, 2));
  // A fixed section index makes it a line: the Z values along X at that node.
  grid.SetSection(1, 0.5);
  grid.GetPolynomial(r, 2);
  EXPECT_EQ(r.dimension, 2);
  r.order = 1;
  r.fit[0] = -1;
  r.fit[1] = 10;
  EXPECT_EQ(Text(grid.FitOverlayPolynomial(r)), "(null)");
  // Grid(3, 4) counts 1..12 with X slowest: the node at Y index 1 gives 2, 6, 10.
  EXPECT_NEAR(r.coefficients[0], 2, 1e-9);
  EXPECT_NEAR(r.coefficients[1], 4, 1e-9);
}

TEST(PolynomialOverlay, SurfaceFitOfOrderThree) {
  // z = 1 + x - 2y + x y^2 on a 5 x 5 grid.
  Arry *x = Values({0, 1, 2, 3, 4}), *y = Values({-2, -1, 0, 1, 2});
  const uint32_t counts[2] = {5, 5};
  Arry *z = new Arry(ArrDouble, 2, counts);
  auto *pz = reinterpret_cast<double *>(z->FirstElementPtr());
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) {
      const double xv = i, yv = j - 2;
      pz[i * 5 + j] = 1 + xv - 2 * yv + xv * yv * yv;
    }
  Curve c(2, x, y, z, true);
  PolynomialSettings r;
  c.GetPolynomial(r, 3);
  r.order = 3;
  r.fit[0] = -1;
  r.fit[1] = 5;
  r.display[0] = -3;
  r.display[1] = 3;
  EXPECT_EQ(Text(c.FitOverlayPolynomial(r)), "(null)");
  EXPECT_EQ(r.CoefficientCount(), 10);
  ASSERT_TRUE(c.SetPolynomial(r, 3));
  EXPECT_NEAR(c.PolynomialValueXY(3, -1.5), 1 + 3 + 3 + 3 * 2.25, 1e-8);
  // The Y range keeps two rows only: too few for order 3 along Y.
  r.display[0] = 0.5;
  r.display[1] = 2;
  EXPECT_EQ(Text(c.FitOverlayPolynomial(r)),
            "Zu wenige Datenpunkte in Y-Richtung für die gewünschte Polynom-Ordnung!");
}

TEST(PolynomialOverlay, CombineModes) {
  struct Case {
    int16_t mode;
    double expected[3];
  } cases[] = {
      {PolyMax, {2, 3, 5}},          {PolyMin, {1, 3, 4}},        {PolyKeepAbove, {kNaN, 3, 5}},
      {PolyKeepBelow, {1, 3, kNaN}}, {PolyResiduals, {-1, 0, 1}}, {PolyReplace, {2, 3, 4}},
      {PolyOverlay, {1, 3, 5}},
  };
  for (const Case &k : cases) {
    // p(x) = 2 + x against v = {1, 3, 5} at x = 0, 1, 2.
    Curve c(2, Values({0, 1, 2}), Values({1, 3, 5}), nullptr, true);
    c.polyOrder = 1;
    c.polyCoeff[0] = 2;
    c.polyCoeff[1] = 1;
    c.polyMode = k.mode;
    Arry x, y;
    ASSERT_TRUE(c.GetCoordinates2D(x, 0) && c.GetCoordinates2D(y, 1));
    c.CombineWithPolynomial(x, y);
    const auto *v = reinterpret_cast<const double *>(y.FirstElementPtr());
    for (int i = 0; i < 3; ++i) {
      if (std::isnan(k.expected[i]))
        EXPECT_TRUE(std::isnan(v[i])) << "mode " << k.mode << " point " << i;
      else
        EXPECT_EQ(v[i], k.expected[i]) << "mode " << k.mode << " point " << i;
    }
  }
}

TEST(PolynomialOverlay, LinePointsFollowTheDisplayRange) {
  Diagram d(2);
  plotfile::AddAxes(d, 1);
  Curve *c = d.AddCurveFromArrays(Values({0, 1}), Values({0, 1}), nullptr, 1, true, false);
  c->polyOrder = 2;
  c->polyCoeff[2] = 1; // x^2
  c->polyDisplay[0] = 0;
  c->polyDisplay[1] = 1;
  Arry x, y, z;
  ASSERT_EQ(d.PolynomialPoints(*c, x, y, z, 5), 5);
  const auto *px = reinterpret_cast<const double *>(x.FirstElementPtr());
  const auto *py = reinterpret_cast<const double *>(y.FirstElementPtr());
  // The default axes run 0..1, so fractions equal values.
  EXPECT_DOUBLE_EQ(px[2], 0.5);
  EXPECT_DOUBLE_EQ(py[2], 0.25);
  EXPECT_DOUBLE_EQ(py[4], 1);
  // Without a count: the density of offset 152 times the data-area width; a hostile width
  // never asks for an unbounded line.
  d.width = 0.5;
  EXPECT_EQ(d.PolynomialPoints(*c, x, y, z, 0), 50);
  d.width = 1e300;
  EXPECT_LE(d.PolynomialPoints(*c, x, y, z, 0), 1 << 20);
  // A swapped curve draws the values horizontally.
  c->SetSwap(1);
  ASSERT_EQ(d.PolynomialPoints(*c, x, y, z, 3), 3);
  EXPECT_DOUBLE_EQ(reinterpret_cast<const double *>(x.FirstElementPtr())[1], 0.25);
}

TEST(PolynomialOverlay, SectionFamilyLineIsCutToTheAxisAndTheRange) {
  Diagram d(2);
  plotfile::AddAxes(d, 1);
  d.GetAxis(0, 0)->SetLimits(0, 10);
  d.GetAxis(1, 0)->SetLimits(0, 10);
  Arry *x = new Arry(ArrDouble, 11u);
  x->FillLinear(0, 10);
  Curve *c = d.AddCurveFromArrays(x, Values({0, 1}), plotfile::Grid(11, 2), 1, true, false);
  c->SetSection(-3, 0); // every section
  c->polyOrder = 0;
  c->polyCoeff[0] = 5;
  c->polyDisplay[0] = 2.5;
  c->polyDisplay[1] = 7.5;
  Arry px, py, pz;
  // 2.5 and 7.5 become the ends, 3..7 lie between.
  ASSERT_EQ(d.PolynomialPoints(*c, px, py, pz, 0), 7);
  EXPECT_NEAR(DoubleValues(px)[0], 0.25, 1e-12);
  EXPECT_NEAR(DoubleValues(px)[6], 0.75, 1e-12);
  EXPECT_NEAR(DoubleValues(py)[3], 0.5, 1e-12);
  // Entirely outside the axis: nothing.
  c->polyDisplay[0] = 20;
  c->polyDisplay[1] = 30;
  EXPECT_EQ(d.PolynomialPoints(*c, px, py, pz, 0), 0);
}

TEST(PolynomialOverlay, LineOfAnXYCurveLiesInItsSectionOfA3DDiagram) {
  Diagram d(3);
  plotfile::AddAxes(d, 1);
  for (int k = 0; k < 3; ++k)
    d.GetAxis(k, 0)->SetLimits(0, 10);
  Curve *c = d.AddCurveFromArrays(Values({0, 5, 10}), Values({1, 2, 3}), nullptr, 1, true, false);
  c->SetSection(0, 4); // at depth 4
  c->polyOrder = 1;
  c->polyCoeff[1] = 1; // p(x) = x
  c->polyDisplay[0] = -2;
  c->polyDisplay[1] = 12;
  Arry x, y, z;
  // The ramp -2..12 in 15 points is cut to the X axis 0..10.
  ASSERT_EQ(d.PolynomialPoints(*c, x, y, z, 15), 11);
  ASSERT_EQ(z.Rank(), 2);
  EXPECT_EQ(z.DimSize(0), 11u);
  EXPECT_EQ(z.DimSize(1), 1u);
  ASSERT_EQ(y.Count(), 1u);
  EXPECT_NEAR(DoubleValues(y)[0], 0.4, 1e-12);
  EXPECT_NEAR(DoubleValues(x)[0], 0, 1e-12);
  EXPECT_NEAR(DoubleValues(x)[10], 1, 1e-12);
  EXPECT_NEAR(DoubleValues(z)[3], 0.3, 1e-12);
  // A limit between two ramp points: the edge point moves onto it, its value interpolated.
  c->polyDisplay[0] = -0.5;
  c->polyDisplay[1] = 9.5;
  ASSERT_EQ(d.PolynomialPoints(*c, x, y, z, 3), 3); // -0.5, 4.5, 9.5 -> 0, 4.5, 9.5
  EXPECT_NEAR(DoubleValues(x)[0], 0, 1e-12);
  EXPECT_NEAR(DoubleValues(z)[0], 0, 1e-12);
  // Swapped, the line runs along the depth axis at the section's X.
  c->SetSwap(1);
  c->polyDisplay[0] = 0;
  c->polyDisplay[1] = 10;
  ASSERT_EQ(d.PolynomialPoints(*c, x, y, z, 6), 1);
  EXPECT_EQ(y.Count(), 6u);
  EXPECT_EQ(z.DimSize(0), 1u);
  EXPECT_EQ(z.DimSize(1), 6u);
  EXPECT_NEAR(DoubleValues(x)[0], 0.4, 1e-12);
  // Entirely outside the axis: nothing.
  c->polyDisplay[0] = 20;
  c->polyDisplay[1] = 30;
  EXPECT_EQ(d.PolynomialPoints(*c, x, y, z, 6), 0);
}

TEST(PolynomialOverlay, SurfaceOverTheGridCutToTheAxesAndTheRange) {
  Diagram d(3);
  plotfile::AddAxes(d, 1);
  d.GetAxis(0, 0)->SetLimits(0, 3);
  d.GetAxis(1, 0)->SetLimits(0, 2);
  d.GetAxis(2, 0)->SetLimits(0, 10);
  Arry *x = new Arry(ArrDouble, 5u);
  x->FillLinear(0, 4);
  Curve *c = d.AddCurveFromArrays(x, Values({0, 1, 2}), plotfile::Grid(5, 3), 1, true, false);
  c->polyOrder = 1;
  c->polyCoeff[0] = 1;
  c->polyCoeff[1] = 1; // 1 + x (the first linear term)
  c->polyFit[0] = -100, c->polyFit[1] = 100;
  c->polyDisplay[0] = -100, c->polyDisplay[1] = 100;
  Arry px, py, pz;
  ASSERT_EQ(d.PolynomialPoints(*c, px, py, pz, 0), 4); // X 0..3 of 0..4
  ASSERT_EQ(pz.Rank(), 2);
  EXPECT_EQ(pz.DimSize(0), 4u);
  EXPECT_EQ(pz.DimSize(1), 3u);
  EXPECT_NEAR(DoubleValues(px)[3], 1, 1e-12);
  // Z(x = 2, y = 1) through the Z axis 0..10.
  EXPECT_NEAR(DoubleValues(pz)[2 * 3 + 1], c->PolynomialValueXY(2, 1) / 10, 1e-12);
  // The polynomial's display range cuts further, in X and in Y.
  c->polyDisplay[0] = 1, c->polyDisplay[1] = 2;
  EXPECT_EQ(d.PolynomialPoints(*c, px, py, pz, 0), 2);
  EXPECT_EQ(pz.DimSize(0), 2u);
  EXPECT_EQ(pz.DimSize(1), 2u);
  c->polyDisplay[0] = 5, c->polyDisplay[1] = 6; // beyond the X axis: nothing
  EXPECT_EQ(d.PolynomialPoints(*c, px, py, pz, 0), 0);
}

namespace {

std::vector<double> Elements(const Arry &a) {
  DoubleValues v(a);
  std::vector<double> out;
  for (uint32_t i = 0; i < v.Count(); ++i)
    out.push_back(v[i]);
  return out;
}

} // namespace

TEST(PolynomialOverlay, AllCoordinatesWithoutNaNPointsAndCombined) {
  Curve c(2, Values({0, 1, kNaN, 3}), Values({1, kNaN, 2, 4}), nullptr, true);
  c.polyOrder = 1;
  c.polyCoeff[1] = 1; // p(x) = x
  c.polyMode = 6;     // residuals
  Arry out[3], index;
  ASSERT_TRUE(c.GetAllCoordinates(out, 2, &index));
  EXPECT_EQ(Elements(out[0]), (std::vector<double>{0, 3}));
  EXPECT_EQ(Elements(out[1]), (std::vector<double>{1, 1}));
  EXPECT_EQ(Elements(index), (std::vector<double>{0, 3}));
  // Without a combining mode the data stay; a negative count gives the polynomial's values.
  c.polyMode = 1;
  ASSERT_TRUE(c.GetAllCoordinates(out, 2, nullptr));
  EXPECT_EQ(Elements(out[1]), (std::vector<double>{1, 4}));
  ASSERT_TRUE(c.GetAllCoordinates(out, -2, nullptr));
  EXPECT_EQ(Elements(out[1]), (std::vector<double>{0, 3}));

  // A grid loses the column at a NaN X; its Z is combined node by node.
  Curve g(3, Values({0, kNaN, 2}), Values({0, 1}), plotfile::Grid(3, 2), true);
  g.polyOrder = 0;
  g.polyCoeff[0] = 3;
  g.polyMode = 2; // the larger of data and polynomial
  ASSERT_TRUE(g.GetAllCoordinates(out, 3, &index));
  EXPECT_EQ(Elements(out[0]), (std::vector<double>{0, 2}));
  ASSERT_EQ(out[2].Rank(), 2);
  EXPECT_EQ(out[2].DimSize(0), 2u);
  EXPECT_EQ(Elements(out[2]), (std::vector<double>{3, 3, 5, 6}));
  EXPECT_EQ(Elements(index), (std::vector<double>{0, 2}));
}

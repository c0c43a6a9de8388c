/*
 * Checks the complex error function and its complement against tabulated values, the real library
 * functions and exact identities. Most tests go through Erf and Erfc, which call the same routine
 * with a different last argument. The table serves twice: for accuracy, and as a source of points
 * for the symmetry checks. The last test calls the separate expansions directly, so an error there
 * can be told from a wrong choice of region.
 */
#include "base/compute/complex_erf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

namespace {

using Cplx = std::complex<double>;

// The last argument selects the function: 0 gives erf, 1 in Erfc below gives the complement.
Cplx Erf(Cplx z) {
  Cplx r;
  ComplexErf(r, z, 0);
  return r;
}
Cplx Erfc(Cplx z) {
  Cplx r;
  ComplexErf(r, z, 1);
  return r;
}

// Plain == treats 0 and -0 as equal, so the sign bits are compared as well. A NaN in either part
// makes the result false.
bool SameBits(Cplx a, Cplx b) {
  return std::signbit(a.real()) == std::signbit(b.real()) &&
         std::signbit(a.imag()) == std::signbit(b.imag()) && a == b;
}

// Reference values evaluated with 40 significant digits. Rows cover every
// region: tiny arguments, the Maclaurin series, the series in e^(-w^2), the
// asymptotic expansion and the Taylor shift. erfcRelative marks rows where
// erfc is held to 1e-13 relative; elsewhere erfc = 1 - erf in the right
// half-plane and is held to 1e-13 absolute.
struct Reference {
  double x, y, erfRe, erfIm, erfcRe, erfcIm;
  bool erfcRelative;
};
// Each row reads x, y, erf, erfc, flag. At 0.5 the two real parts, 0.5205 and 0.4795, add up to 1.
const Reference kReferences[] = {
    {0.5, 0, 5.2049987781304654e-1, 0, 4.7950012218695346e-1, 0, true},
    {1.0, 0, 8.4270079294971487e-1, 0, 1.5729920705028513e-1, 0, true},
    {2.0, 0, 9.9532226501895273e-1, 0, 4.6777349810472658e-3, 0, false},
    {1.0, 1.0, 1.3161512816979476, 1.9045346923783469e-1, -3.1615128169794764e-1,
     -1.9045346923783469e-1, true},
    {0.2, 2.5, 9.7264578022775406e+1, 7.7686063122838278e+1, -9.6264578022775406e+1,
     -7.7686063122838278e+1, true},
    {1e-14, 2e-14, 1.1283791670955126e-14, 2.2567583341910251e-14, 9.9999999999998872e-1,
     -2.2567583341910251e-14, true},
    {2.9, 0.4, 1.0000367140076662, 3.0742181950057439e-5, -3.6714007666161827e-5,
     -3.0742181950057439e-5, false},
    {4.0, 0, 9.999999845827421e-1, 0, 1.5417257900280019e-8, 0, false},
    {3.5, 1.0, 9.999989071912669e-1, 1.6217213345228874e-6, 1.0928087331031173e-6,
     -1.6217213345228874e-6, false},
    {0.5, 4.0, -6.6333189724045882e+5, -7.4871547699971029e+5, 6.6333289724045882e+5,
     7.4871547699971029e+5, true},
    {5.0, 0, 9.9999999999846254e-1, 0, 1.5374597944280349e-12, 0, true},
    {3.1, 3.0, 9.3756254815491883e-1, 3.3539399610961267e-2, 6.2437451845081171e-2,
     -3.3539399610961267e-2, true},
    {2.5, 2.5, 8.7636319535042133e-1, 9.9928773791597468e-2, 1.2363680464957867e-1,
     -9.9928773791597468e-2, true},
    {10.0, 0, 1.0, 0, 2.0884875837625448e-45, 0, true},
    {8.0, 6.0, 1.0000000000000285, 2.6570519020219511e-14, -2.8485110746305495e-14,
     -2.6570519020219511e-14, true},
    {0.3, 5.2, 4.5531594108391206e+9, -5.5697578295120396e+10, -4.5531594098391206e+9,
     5.5697578295120396e+10, true},
    {6.0, 1.5, 9.9999999999999984e-1, -1.1377984256429568e-16, 1.6265574220398409e-16,
     1.1377984256429568e-16, true},
    {20.0, 5.0, 1.0, 0, 2.5789023528157392e-165, 2.7500403709055799e-165, true},
    {1.0, 8.0, -2.6679983658195674e+25, -1.5952414853577615e+26, 2.6679983658195674e+25,
     1.5952414853577615e+26, true},
    {7.0, 7.0, 1.0101953038192812, -5.6068649971793058e-2, -1.0195303819281206e-2,
     5.6068649971793058e-2, true},
};

} // namespace

TEST(ComplexErf, AgreesWithReferenceValuesInEveryRegion) {
  for (const Reference &c : kReferences) {
    const Cplx z(c.x, c.y), erf(c.erfRe, c.erfIm), erfc(c.erfcRe, c.erfcIm);
    EXPECT_LE(std::abs(Erf(z) - erf), 1e-13 * std::abs(erf)) << z;
    // At z = 2, erfc is 4.7e-3 and the row is not marked relative, so the scale is 1 and the
    // tolerance 1e-13. A relative bound would ask for 4.7e-16, beyond what 1 - erf can give after
    // cancellation.
    const double scale = c.erfcRelative ? std::abs(erfc) : std::max(1.0, std::abs(erfc));
    EXPECT_LE(std::abs(Erfc(z) - erfc), 1e-13 * scale) << z;
  }
}

TEST(ComplexErf, RealAxisAgreesWithTheRealFunctions) {
  // The step 0.125 is exact in binary, so x gathers no rounding error and hits 0 and 6 exactly.
  for (double x = -6; x <= 6; x += 0.125) {
    const Cplx e = Erf({x, 0}), c = Erfc({x, 0});
    EXPECT_NEAR(e.real(), std::erf(x), 2e-16 + 1e-13 * std::fabs(std::erf(x))) << x;
    EXPECT_EQ(e.imag(), 0) << x;
    // Right of 3 and short of the Taylor region erfc is 1 - erf: about 1e-15 absolute.
    EXPECT_NEAR(c.real(), std::erfc(x), 3e-15 + 1e-13 * std::erfc(x)) << x;
    EXPECT_EQ(c.imag(), 0) << x;
  }
  // These points skip the stretch right of 3 where erfc comes from a subtraction, so a purely
  // relative bound holds even for the tiny values at 10 and 20.
  for (double x : {0.5, 1.0, 2.0, 5.5, 7.0, 10.0, 20.0})
    EXPECT_NEAR(Erfc({x, 0}).real(), std::erfc(x), 1e-13 * std::erfc(x)) << x;
  EXPECT_NEAR(Erfc({10, 0}).real(), 2.0884875837625448e-45, 1e-58);
}

TEST(ComplexErf, ZeroAndTinyArguments) {
  EXPECT_TRUE(SameBits(Erf({0, 0}), Cplx(0, 0)));
  EXPECT_EQ(Erfc({0, 0}), Cplx(1, 0));
  // erf keeps its relative accuracy near 0 instead of becoming 1 - erfc.
  EXPECT_DOUBLE_EQ(Erf({1e-20, 0}).real(), 1.1283791670955126e-20);
  // On the imaginary axis erf(iy) is close to i * 2y / sqrt(pi), hence the same leading digits as
  // on the real axis.
  EXPECT_DOUBLE_EQ(Erf({0, 1e-9}).imag(), 1.1283791670955126e-9);
  EXPECT_NEAR(Erf({1e-6, 0}).real(), std::erf(1e-6), 1e-16 * 1e-6);
}

TEST(ComplexErf, SymmetriesHoldExactly) {
  for (const Reference &c : kReferences) {
    // Swapping x and y moves a row to another part of the plane, and the points on the axes bring
    // in zeros whose signs must survive the reflections.
    for (const Cplx z : {Cplx(c.x, c.y), Cplx(c.y, c.x), Cplx(c.x, 0), Cplx(0, c.y)}) {
      const Cplx e = Erf(z);
      EXPECT_TRUE(SameBits(Erf(std::conj(z)), std::conj(e))) << z;
      EXPECT_TRUE(SameBits(Erf(-z), -e)) << z;
      EXPECT_TRUE(SameBits(Erf(-std::conj(z)), -std::conj(e))) << z;
      const Cplx f = Erfc(z);
      EXPECT_TRUE(SameBits(Erfc(std::conj(z)), std::conj(f))) << z;
      // Compared with == and not SameBits: for real z the subtraction yields an imaginary part of
      // +0 whatever sign the zero in f has.
      EXPECT_EQ(Erfc(-z), Cplx(2, 0) - f) << z; // 2 - erfc(z), computed as such
    }
  }
}

TEST(ComplexErf, NonFiniteArgumentsPropagate) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(Erf({inf, 0}), Cplx(1, 0));
  EXPECT_EQ(Erfc({-inf, 0}), Cplx(2, 0));
  // The square of 1e200 overflows a double, yet the result must be the limit 1 and not NaN.
  EXPECT_EQ(Erf({1e200, 3}), Cplx(1, 0));
  EXPECT_TRUE(std::isnan(Erf({nan, 1}).real()));
}

TEST(ComplexErf, BuildingBlocks) {
  // The preset 7 + 7i reveals whether a refused expansion wrote to its output.
  Cplx r(7, 7);
  // At 3 the asymptotic terms stop shrinking before the tolerance.
  EXPECT_FALSE(ErfcAsymptotic(r, {3, 0}));
  EXPECT_EQ(r, Cplx(7, 7));
  ASSERT_TRUE(ErfcAsymptotic(r, {10, 0}));
  EXPECT_NEAR(r.real(), 2.0884875837625448e-45, 1e-58);
  // Each block on its own against the reference at 1 + i and 3.1 + 3i.
  const Cplx ref11(-3.1615128169794764e-1, -1.9045346923783469e-1);
  ErfcSeries(r, {1, 1});
  EXPECT_LE(std::abs(r - ref11), 1e-15);
  ErfcExpSeries(r, {1, 1});
  EXPECT_LE(std::abs(r - ref11), 1e-14);
  // The shift between two points on one horizontal line is erfc(w) - erfc(z0).
  Cplx far, shift;
  // Both points have imaginary part 3. The expansion gives erfc at 6 + 3i, and adding the shift
  // must give the tabulated erfc at 3.1 + 3i.
  const Cplx w(3.1, 3.0), z0(6.0, 3.0);
  ASSERT_TRUE(ErfcAsymptotic(far, z0));
  ErfcTaylorShift(shift, w, z0);
  const Cplx want(6.2437451845081171e-2, -3.3539399610961267e-2);
  EXPECT_LE(std::abs(far + shift - want), 1e-14);
}

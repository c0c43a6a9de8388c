// The linear least-squares engine against certified results of the NIST Statistical Reference
// Datasets for linear regression (public domain): Norris and Pontius (lower difficulty), NoInt1
// and NoInt2 (no constant term, here a fixed coefficient 0), Filip (a tenth-degree polynomial
// whose normal matrix is singular in double) and Wampler1-5 (fifth degree, the later ones with
// ever larger residuals).

#include "base/compute/lsq_linear_fit.h"

#include "base/compute/gauss_jordan.h"
#include "fit/fit_test_util.h"
#include "fit/nist_problem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

TEST(NistLinear, CertifiedCoefficientsAndResidualSums) {
  for (const char *name : fittest::kNistLinearNames) {
    const fittest::NistLinear p = fittest::LoadNistLinear(name);
    ASSERT_FALSE(p.certified.empty()) << name;
    ASSERT_EQ(p.x.size(), p.y.size()) << name;
    const int n = p.degree() + 1;
    std::vector<double> c(static_cast<size_t>(n), 0.0);
    std::vector<int16_t> mask(static_cast<size_t>(n), 1);
    if (!p.intercept)
      mask[0] = 0;
    const Arry x = fittest::Vec(p.x), y = fittest::Vec(p.y);
    LSqLinearFit fit(c.data(), n, mask.data(), nullptr);
    fit.SetData(&x, &y, nullptr);
    fit.Fit();
    const size_t first = p.intercept ? 0 : 1;
    if (!p.intercept) {
      EXPECT_EQ(c[0], 0.0) << name;
    }
    for (size_t k = 0; k < p.certified.size(); ++k)
      EXPECT_GE(fittest::LogRelativeError(c[first + k], p.certified[k]), 7.0)
          << name << " B" << first + k << " = " << c[first + k];
    EXPECT_GE(fittest::LogRelativeError(fit.ChiSquare(0), p.residualSum), 7.0)
        << name << " residual sum " << fit.ChiSquare(0);
  }
}

TEST(NistLinear, WeightsScaleTheRowsOfTheHardestProblem) {
  // Weight 2 on every point leaves Filip's coefficients and quadruples the residual sum.
  const fittest::NistLinear p = fittest::LoadNistLinear("Filip");
  const Arry x = fittest::Vec(p.x), y = fittest::Vec(p.y),
             w = fittest::Vec(std::vector<double>(p.x.size(), 2.0));
  double c[11] = {};
  LSqLinearFit fit(c, 11, nullptr, nullptr);
  fit.SetData(&x, &y, &w);
  fit.Fit();
  for (size_t k = 0; k < 11; ++k)
    EXPECT_GE(fittest::LogRelativeError(c[k], p.certified[k]), 7.0) << "B" << k;
  EXPECT_GE(fittest::LogRelativeError(fit.ChiSquare(0), 4 * p.residualSum), 7.0);
}

TEST(NistLinear, NumericallyDependentBasisIsSingular) {
  // sin² x + cos² x is 1 but for rounding: the three functions span only two dimensions.
  const Arry x = fittest::Vec(fittest::Linspace(0, 3, 40)),
             y = fittest::Vec(fittest::Linspace(1, 2, 40));
  auto basis = [](double v, double *b, int32_t) {
    b[0] = 1;
    b[1] = std::sin(v) * std::sin(v);
    b[2] = std::cos(v) * std::cos(v);
  };
  double c[3] = {};
  LSqLinearFit fit(c, 3, nullptr, basis);
  fit.SetData(&x, &y, nullptr);
  EXPECT_EQ(fittest::MathText([&] { fit.Fit(); }), kSingularGaussJordanText);
}

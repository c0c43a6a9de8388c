// Cross-check of catalogue fits against gnuplot's own Levenberg-Marquardt
// `fit` on seeded noisy data from the same start values; skipped when
// gnuplot is missing. Both minimise the same sum, so the parameters agree
// closely once both have converged.

#include "fit/fit_test_util.h"
#include "fit/gnuplot_run.h"
#include "fit/models/fit_model.h"
#include "fit/models/fit_model_catalogue.h"

#include <filesystem>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Case {
  const char *what;
  int id, count;
  const char *function; // gnuplot, over the parameters p1 .. pn
  std::vector<double> truth, start;
  double from, to;
  bool weighted;
  std::vector<int> fixed; // parameters left out of the fit
  double tolerance;       // relative to the larger of 1 and the value
};

std::string Gauss(int k) {
  const std::string a = std::to_string(3 * k + 4), p = std::to_string(3 * k + 5),
                    b = std::to_string(3 * k + 6);
  return " + p" + a + "*exp(-((x - p" + p + ")/p" + b + ")**2)";
}

const Case kCases[] = {
    {"Boltzmann",
     2,
     0,
     "p1 + p2/(1 + exp((x - p3)/p4))",
     {0.2, 1.5, 0.3, 0.8},
     {0.1, 1, 0.1, 1},
     -4,
     4,
     false,
     {},
     1e-5},
    {"Boltzmann weighted",
     2,
     0,
     "p1 + p2/(1 + exp((x - p3)/p4))",
     {0.2, 1.5, 0.3, 0.8},
     {0.1, 1, 0.1, 1},
     -4,
     4,
     true,
     {},
     1e-5},
    {"Lorentz",
     5,
     0,
     "p1/(1 + ((x - p2)/p3)**2)",
     {2, 0.3, 0.7},
     {1, 0.1, 1},
     -4,
     4,
     false,
     {},
     1e-5},
    {"Sinus",
     7,
     0,
     "p1 + p2*sin((x - p3)/p4)",
     {0.1, 1.2, 0.05, 0.17},
     {0.05, 1, 0.02, 0.1591549430919},
     0,
     3,
     false,
     {},
     1e-5},
    {"Arcus Tangens",
     10,
     0,
     "p1 + p2*atan((x - p3)/p4)",
     {0.1, 0.5, 0.2, 0.7},
     {0.05, 0.3183098861838, 0.1, 1},
     -5,
     5,
     false,
     {},
     1e-5},
    {"two exponential terms",
     12,
     2,
     "p1 + exp((x - p2)/p3) + exp((x - p4)/p5)",
     {-1, 0.5, 0.8, 2.5, -1.5},
     {-0.8, 0.4, 0.9, 2.3, -1.3},
     -1,
     3,
     false,
     {},
     3e-5},
    {"three Gauss peaks",
     4,
     3,
     nullptr,
     {0.2, 0.1, 0, 1, 0.1, 0.4, 0.8, 1.1, 0.5, 1.2, 1.9, 0.6},
     {0.01, 0.01, 0, 1, 0.05, 0.5, 1, 1, 0.5, 1, 2, 0.5},
     -2,
     4,
     false,
     {2},
     3e-4},
};

// gnuplot's Jacobian is a forward difference with a relative step of 1e-3 or
// so, which moves its end point slightly off the minimum of the sum: every
// case below ends with a lower sum on our side. The tolerances of the two
// cases with the most parameters allow for that; the sums are compared too.
//
// The starts are the catalogue's where they are not zero: gnuplot's fit
// cannot start from a zero value (its numeric derivative steps scale with it).

} // namespace

TEST(GnuplotFitCheck, CatalogueFitsAgreeWithGnuplot) {
  if (std::system("command -v gnuplot >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "gnuplot is not on PATH";
  std::string script = "set fit quiet\nset fit logfile '/dev/null'\nset fit limit 1e-15\n"
                       "set fit maxiter 5000\n";
  std::vector<std::string> files;
  std::vector<std::unique_ptr<FitModel>> models;
  std::vector<Arry> xs, ys, ws;
  uint32_t seed = 12345;
  char number[128];
  for (size_t k = 0; k < std::size(kCases); ++k) {
    const Case &c = kCases[k];
    auto m = std::make_unique<FitModel>(FitModelCatalogue::Find(c.id));
    if (m->LoadDefaults()) {
      m->SetOrder(c.count);
      m->LoadDefaults();
    }
    const int32_t n = m->ParameterCount();
    EXPECT_EQ(n, static_cast<int32_t>(c.truth.size())) << c.what;
    std::string function = c.function ? c.function : "p1 + p2*x + p3*x**2";
    if (!c.function)
      for (int i = 0; i < (n - 3) / 3; ++i)
        function += Gauss(i);
    // Truth, then noisy data.
    std::copy(c.truth.begin(), c.truth.end(), m->Values());
    const std::vector<double> x = fittest::Linspace(c.from, c.to, 120);
    Arry xa = fittest::Vec(x), clean;
    m->Evaluate(xa, clean);
    std::vector<double> y(x.size()), w(x.size());
    std::string data =
        (std::filesystem::temp_directory_path() / "orv_gnuplot_data_XXXXXX").string();
    const int fd = mkstemp(data.data());
    ASSERT_GE(fd, 0);
    close(fd);
    files.push_back(data);
    std::ofstream out(data);
    for (size_t i = 0; i < x.size(); ++i) {
      y[i] = fittest::Values(clean)[i] + 0.05 * fittest::SeededNoise(seed);
      w[i] = c.weighted ? 0.5 + 2.0 * (0.5 + fittest::SeededNoise(seed)) : 1.0;
      std::snprintf(number, sizeof number, "%.17g %.17g %.17g\n", x[i], y[i], 1.0 / w[i]);
      out << number;
    }
    out.close();
    // Both start from the same values with the same parameters free.
    std::copy(c.start.begin(), c.start.end(), m->Values());
    for (int32_t i = 0; i < n; ++i)
      m->SetFree(i, std::find(c.fixed.begin(), c.fixed.end(), i) == c.fixed.end());
    std::string via;
    for (int32_t i = 0; i < n; ++i) {
      std::snprintf(number, sizeof number, "p%d = %.17g\n", i + 1, c.start[static_cast<size_t>(i)]);
      script += number;
      if (std::find(c.fixed.begin(), c.fixed.end(), i) == c.fixed.end())
        via += (via.empty() ? "p" : ", p") + std::to_string(i + 1);
    }
    script += "f" + std::to_string(k) + "(x) = " + function + "\n";
    // gnuplot stops early on its own criteria; restarting it from its result
    // lets it go on.
    for (int again = 0; again < 4; ++again)
      script += "fit f" + std::to_string(k) + "(x) '" + data + "' using 1:2" +
                (c.weighted ? ":3 yerror" : "") + " via " + via + "\n";
    script += "print sprintf('@" + std::to_string(k) + "'";
    for (int32_t i = 0; i < n; ++i)
      script += ".sprintf(' %.17g', p" + std::to_string(i + 1) + ")";
    script += ")\n";
    xs.push_back(std::move(xa));
    ys.push_back(fittest::Vec(y));
    ws.push_back(fittest::Vec(w));
    models.push_back(std::move(m));
  }
  const auto results = RunGnuplot(script);
  for (const std::string &f : files)
    std::remove(f.c_str());
  ASSERT_EQ(results.size(), std::size(kCases)) << script;

  for (size_t k = 0; k < std::size(kCases); ++k) {
    const Case &c = kCases[k];
    FitModel &m = *models[k];
    int32_t done = 0;
    for (int run = 0; run < 50 && done >= 0; ++run) {
      done = m.Fit(1000, &xs[k], &ys[k], c.weighted ? &ws[k] : nullptr, 1e-15);
      if (done < 1000)
        break;
    }
    const std::vector<double> &ref = results.at(static_cast<int>(k));
    ASSERT_EQ(ref.size(), c.truth.size()) << c.what;
    const auto sum = [&](const double *p) {
      std::vector<double> keep(m.Values(), m.Values() + ref.size());
      std::copy(p, p + ref.size(), m.Values());
      Arry model;
      m.Evaluate(xs[k], model);
      std::copy(keep.begin(), keep.end(), m.Values());
      double chi = 0;
      for (uint32_t i = 0; i < xs[k].Count(); ++i) {
        const double w = c.weighted ? fittest::Values(ws[k])[i] : 1.0;
        const double r = (fittest::Values(ys[k])[i] - fittest::Values(model)[i]) * w;
        chi += r * r;
      }
      return chi;
    };
    EXPECT_LE(sum(m.Values()), sum(ref.data()) * (1 + 1e-12)) << c.what;
    for (size_t i = 0; i < ref.size(); ++i) {
      // A Gauss width enters squared: its sign is free.
      const bool width = c.id == 4 && i >= 3 && i % 3 == 2;
      const double ours = width ? std::fabs(m.Values()[i]) : m.Values()[i];
      const double theirs = width ? std::fabs(ref[i]) : ref[i];
      EXPECT_NEAR(ours, theirs, c.tolerance * std::max(1.0, std::fabs(theirs)))
          << c.what << " p" << i + 1 << " (truth " << c.truth[i] << ")";
    }
  }
}

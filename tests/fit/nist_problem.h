#pragma once
// Certified problems of the NIST Statistical Reference Datasets for nonlinear
// and linear regression (public domain), read from tests/data/nist.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fittest {

struct NistProblem {
  std::vector<double> start[2];
  std::vector<double> certified;
  double residualSum = 0;
  std::vector<double> x, y;
};

// Walks a fixture below tests/data/nist: comment lines go to onComment, the two numbers of
// every other line to first and second.
template <class OnComment>
void ReadNistFixture(const std::string &path, OnComment onComment, std::vector<double> &first,
                     std::vector<double> &second) {
  std::ifstream in(std::string(ORV_TEST_DATA_DIR) + "/nist/" + path + ".txt");
  EXPECT_TRUE(in.good()) << path;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty())
      continue;
    if (line[0] == '#') {
      onComment(line);
      continue;
    }
    std::istringstream fields(line);
    double a, b;
    if (fields >> a >> b) {
      first.push_back(a);
      second.push_back(b);
    }
  }
}

// Reads the fixture: "#   bK =  start1  start2  certified  deviation" lines,
// the certified residual sum of squares, then "y x" data lines.
inline NistProblem LoadNist(const std::string &name) {
  NistProblem p;
  const auto comment = [&p](const std::string &line) {
    double s1, s2, c, sd;
    int k;
    if (std::sscanf(line.c_str(), "# b%d = %lf %lf %lf %lf", &k, &s1, &s2, &c, &sd) == 5) {
      p.start[0].push_back(s1);
      p.start[1].push_back(s2);
      p.certified.push_back(c);
    }
    const std::string key = "# Residual Sum of Squares:";
    if (line.compare(0, key.size(), key) == 0)
      p.residualSum = std::stod(line.substr(key.size()));
  };
  ReadNistFixture(name, comment, p.y, p.x);
  return p;
}

// A linear problem of tests/data/nist/linear: a polynomial in x, with or without the constant
// term, its certified coefficients (B0 first; B1 alone without the constant) and residual sum
// of squares.
struct NistLinear {
  std::string name;
  bool intercept = true;
  std::vector<double> certified;
  double residualSum = 0;
  std::vector<double> x, y;
  // The polynomial's degree: the coefficients of x^0 .. x^degree, x^0 fixed at 0 without the
  // constant term.
  int degree() const { return static_cast<int>(certified.size()) - (intercept ? 1 : 0); }
};

inline const char *const kNistLinearNames[] = {"Norris",   "Pontius",  "NoInt1",   "NoInt2",
                                               "Filip",    "Wampler1", "Wampler2", "Wampler3",
                                               "Wampler4", "Wampler5"};

// Reads the fixture: "# certified coefficient(s) ...: values", "# certified residual sum of
// squares: value", a model line saying "without intercept" where so, then "x y" data lines.
inline NistLinear LoadNistLinear(const std::string &name) {
  NistLinear p;
  p.name = name;
  const auto comment = [&p](const std::string &line) {
    const size_t colon = line.find(':');
    std::istringstream values(colon == std::string::npos ? "" : line.substr(colon + 1));
    if (line.find("without intercept") != std::string::npos)
      p.intercept = false;
    if (line.find("# certified coefficient") == 0)
      for (double v; values >> v;)
        p.certified.push_back(v);
    if (line.find("# certified residual sum of squares") == 0)
      values >> p.residualSum;
  };
  ReadNistFixture("linear/" + name, comment, p.x, p.y);
  return p;
}

// Correct significant digits of a value against a certified one (against 0: the digits of the
// absolute error), at most 15; none for a value that is not a number.
inline double LogRelativeError(double value, double certified) {
  const double error =
      certified == 0 ? std::fabs(value) : std::fabs(value - certified) / std::fabs(certified);
  if (std::isnan(error))
    return 0;
  return error <= 1e-15 ? 15.0 : -std::log10(error);
}

} // namespace fittest

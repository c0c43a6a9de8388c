#pragma once
// Certified problems of the NIST Statistical Reference Datasets for nonlinear
// regression (public domain), read from tests/data/nist.

#include <gtest/gtest.h>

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

// Reads the fixture: "#   bK =  start1  start2  certified  deviation" lines,
// the certified residual sum of squares, then "y x" data lines.
inline NistProblem LoadNist(const std::string &name) {
  NistProblem p;
  std::ifstream in(std::string(ORV_TEST_DATA_DIR) + "/nist/" + name + ".txt");
  EXPECT_TRUE(in.good()) << name;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty())
      continue;
    if (line[0] == '#') {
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
      continue;
    }
    std::istringstream fields(line);
    double yv, xv;
    if (fields >> yv >> xv) {
      p.y.push_back(yv);
      p.x.push_back(xv);
    }
  }
  return p;
}

} // namespace fittest

/*
 * Checks how a value bound becomes an element index in a sorted array, rising or falling, and how
 * the direction of an array is found. Fixed cases pin down the edges first. Then random arrays go
 * through a temporary file to a Python script, whose answers are read back in the order in which
 * the cases were written. Both sides therefore have to walk cases and bounds in the same order.
 * Without Python and numpy that comparison is skipped.
 */
#include "ui/dialog/range_rules.h"

#include "base/array/arry.h"
#include "base/text/any_error.h"

#include <filesystem>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

Arry MakeArray(const std::vector<double> &values) {
  Arry a(ArrDouble, static_cast<uint32_t>(values.size()));
  // The size here is in bytes, while the constructor above took a count of elements.
  a.SetRawData(values.data(), values.size() * sizeof(double));
  return a;
}

TEST(RangeRules, BoundsGiveTheElementsAtOrWithinThem) {
  const Arry up = MakeArray({1, 2, 3, 4, 5});
  const Arry down = MakeArray({5, 4, 3, 2, 1});
  EXPECT_FALSE(DetectDescending(up));
  EXPECT_TRUE(DetectDescending(down));
  EXPECT_EQ(FirstIndexFromValue(up, 2.5, false), 2u);
  EXPECT_EQ(LastIndexFromValue(up, 3.5, false), 2u);  // the element before 4
  EXPECT_EQ(FirstIndexFromValue(up, 9.0, false), 4u); // above every value: full length - 1
  EXPECT_EQ(LastIndexFromValue(up, 0.5, false), 0u);  // below every value
  EXPECT_EQ(LastIndexFromValue(up, 9.0, false), 4u);
  EXPECT_EQ(FirstIndexFromValue(up, 3.0, false), 2u); // equal value included
  EXPECT_EQ(LastIndexFromValue(up, 3.0, false), 2u);
  // In 5 4 3 2 1 the values at or above 2.5 are 5, 4 and 3, so the last index is 2. The values at
  // or below 4.5 begin with the 4 at index 1.
  EXPECT_EQ(LastIndexFromValue(down, 2.5, true), 2u);  // lower bound sets the last element
  EXPECT_EQ(FirstIndexFromValue(down, 4.5, true), 1u); // upper bound the first
  EXPECT_EQ(RangeCount(2, 2, 1), 1u);
  // An end below the start still counts one element. The next line is the regular case: (9 - 1) /
  // 2 + 1 = 5.
  EXPECT_EQ(RangeCount(7, 3, 2), 1u);
  EXPECT_EQ(RangeCount(1, 9, 2), 5u);
  // The true count is 4294967296, one more than 32 bits hold, so it wraps to 0.
  EXPECT_EQ(RangeCount(0, 4294967295u, 1), 0u); // the unsigned count of the whole 32-bit range
}

TEST(RangeRules, DirectionSkipsSpecialValuesAndNeedsOneDimension) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Without NaN and the infinities the values are 9, 3, 7, 2: falling from first to last, although
  // 3 to 7 rises.
  EXPECT_TRUE(DetectDescending(MakeArray({nan, inf, 9, 3, 7, 2, -inf, nan})));
  EXPECT_FALSE(DetectDescending(MakeArray({nan, -inf, 2, 8, inf})));
  // With no finite value, a single element or an empty array there is nothing to compare, and the
  // answer is not descending.
  EXPECT_FALSE(DetectDescending(MakeArray({nan, inf, -inf})));
  EXPECT_FALSE(DetectDescending(MakeArray({4})));
  EXPECT_FALSE(DetectDescending(Arry()));

  // A view of part of the array: the direction and the indexes are those of the whole.
  Arry part = MakeArray({9, 1, 2, 3, 4, 5});
  // The view covers 1, 2, 3, which rise on their own; the whole array runs from 9 to 5 and decides
  // the direction.
  part.SetRangeDim(1, 3, 1, 0);
  EXPECT_TRUE(DetectDescending(part));
  Arry full;
  // The full view is built in a separate object, and the partial view keeps its own range of three
  // elements.
  MakeFullView(full, part);
  EXPECT_EQ(full.Dim(0).count, 6u);
  EXPECT_EQ(part.Dim(0).count, 3u);

  const uint32_t counts[2] = {2, 3};
  Arry flat(ArrDouble, 2, counts);
  try {
    DetectDescending(flat);
    ADD_FAILURE() << "no error for a 2-D array";
  } catch (const ArryError &e) {
    EXPECT_EQ(e.Code(), 7);
  }
}

// The rules against numpy.searchsorted on sorted random data with ties, rising and falling.
TEST(RangeRules, AgreeWithNumpySearchsorted) {
  if (std::system("/usr/bin/python3 -c 'import numpy' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "/usr/bin/python3 with numpy is not available";
  // The fixed seed repeats the same cases on each run with the same standard library.
  std::mt19937 rng(20261213);
  std::uniform_int_distribution<int> size(1, 60);
  std::uniform_real_distribution<double> value(-50, 50);
  struct Case {
    bool descending;
    std::vector<double> data, bounds;
  };
  std::vector<Case> cases;
  for (int i = 0; i < 200; ++i) {
    Case c;
    c.descending = i % 2 == 1;
    const int n = size(rng);
    // The values lie on a grid of 0.25. Factor 0.2 keeps them within -2.5 to 2.5, at most 21
    // different values, so longer arrays must contain ties; factor 4 spreads them over -50 to 50.
    for (int k = 0; k < n; ++k)
      c.data.push_back(std::round(value(rng) * (i % 3 == 0 ? 0.2 : 4)) / 4); // ties
    std::sort(c.data.begin(), c.data.end());
    if (c.descending)
      std::reverse(c.data.begin(), c.data.end());
    // One bound in three is taken from the data to hit an equal value; the others reach up to 60
    // either way, beyond both ends of the data.
    for (int k = 0; k < 12; ++k)
      c.bounds.push_back(k % 3 == 0 ? c.data[rng() % n] : value(rng) * 1.2);
    cases.push_back(std::move(c));
  }
  std::string dataPath =
      (std::filesystem::temp_directory_path() / "orv_range_rules_XXXXXX").string();
  // mkstemp replaces the X characters in dataPath itself and creates the file. The descriptor is
  // closed because the stream below opens the file by name.
  const int fd = mkstemp(dataPath.data());
  ASSERT_GE(fd, 0);
  close(fd);
  {
    std::ofstream out(dataPath);
    // With 17 significant digits a double survives the way through text unchanged, so equal bounds
    // stay equal in Python.
    out.precision(17);
    for (const Case &c : cases) {
      out << (c.descending ? 'D' : 'A') << ';';
      for (double v : c.data)
        out << v << ' ';
      out << ';';
      for (double x : c.bounds)
        out << x << ' ';
      out << '\n';
    }
  }
  // Falling data is searched reversed, and the results are counted back from n. For 5 4 3 2 1 and
  // bound 2.5, the left search in 1 2 3 4 5 gives 2, so k = 5 - 2 = 3 and the last index is 2. The
  // min and the k >= 2 test keep results inside the array when the bound lies outside the data.
  const std::string script = R"(import sys, numpy as np
for line in open(sys.argv[1]):
    kind, data, bounds = line.strip().split(';')
    a = np.array([float(v) for v in data.split()])
    n = len(a)
    r = a[::-1] if kind == 'D' else a
    out = []
    for x in (float(v) for v in bounds.split()):
        if kind == 'A':
            f = np.searchsorted(r, x, 'left'); k = np.searchsorted(r, x, 'right')
        else:
            f = n - np.searchsorted(r, x, 'right'); k = n - np.searchsorted(r, x, 'left')
        out += [min(f, n - 1), k - 1 if k >= 2 else 0]
    print(' '.join(str(int(v)) for v in out))
)";
  // The script stands in double quotes for the shell, so it may contain only single quotes itself.
  const std::string command = "/usr/bin/python3 -c \"" + script + "\" " + dataPath;
  std::string answer;
  if (FILE *pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
      answer.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0);
  }
  // The file goes before the comparisons, because a failing ASSERT below leaves the test at once.
  std::remove(dataPath.c_str());
  std::istringstream lines(answer);
  std::string line;
  std::size_t checked = 0;
  for (const Case &c : cases) {
    ASSERT_TRUE(std::getline(lines, line)) << "numpy gave " << checked << " lines";
    std::istringstream numbers(line);
    const Arry a = MakeArray(c.data);
    // A falling case whose elements are all equal has no visible direction, so detection answers
    // false; the searches below still get the direction of the case.
    ASSERT_EQ(DetectDescending(a), c.descending && c.data.front() != c.data.back());
    for (double x : c.bounds) {
      uint32_t first = 0, last = 0;
      numbers >> first >> last;
      EXPECT_EQ(FirstIndexFromValue(a, x, c.descending), first) << "bound " << x << " in " << line;
      EXPECT_EQ(LastIndexFromValue(a, x, c.descending), last) << "bound " << x;
    }
    ++checked;
  }
  EXPECT_EQ(checked, cases.size());
}

} // namespace

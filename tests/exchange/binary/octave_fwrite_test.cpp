// Runs written by Octave's fwrite in every precision, with and without a skip before each
// value, read back through RandomImport::Read. Skipped without octave-cli.

#include "base/array/arry.h"
#include "base/datafile/binary_layout.h"
#include "base/datafile/random_file.h"

#include "base/datafile/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Pairs an Octave precision name with our type number. The name also serves as the start of the
// data file's name.
struct Precision {
  const char *octave;
  int type;
  bool isSigned;
};

constexpr Precision kPrecisions[] = {
    {"int8", 0, true},    {"int16", 1, true},   {"int32", 2, true},   {"uint8", 3, false},
    {"uint16", 4, false}, {"uint32", 5, false}, {"float32", 6, true}, {"float64", 7, true},
};

// The C++ twin of vals() in the script. Values stay within 0 to 119, so even int8 holds them and
// their negatives. Odd i is negated, which is 2:2:end in Octave's counting from 1: the sequence
// starts 0, -37, 74, -111, 28.
std::vector<double> Expected(bool isSigned, int n) {
  std::vector<double> v;
  for (int i = 0; i < n; ++i) {
    const double x = (i * 37) % 120 + 0.0;
    v.push_back(isSigned && i % 2 ? -x : x);
  }
  return v;
}

} // namespace

TEST(OctaveFwrite, RunsInEveryPrecisionWithASkip) {
  if (std::system("command -v octave-cli >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "octave-cli is not on PATH";
  TempDir dir;
  // Values as Expected() makes them; 1500 doubles without a skip take the block path.
  std::string script =
      "function v = vals(s, n)\n v = mod((0:n-1) * 37, 120);\n if s\n  v(2:2:end) = -v(2:2:end);\n"
      " end\nend\n";
  for (const Precision &p : kPrecisions)
    for (int skip : {0, 3}) {
      const int n = skip ? 9 : 1500;
      script += "f = fopen('" + dir.File(p.octave) + std::to_string(skip) + "', 'w');\n";
      // std::to_string turns the bool into 1 or 0, which the script's "if s" accepts.
      script += "fwrite(f, vals(" + std::to_string(p.isSigned) + ", " + std::to_string(n) + "), '" +
                p.octave + "', " + std::to_string(skip) + ");\nfclose(f);\n";
    }
  const std::string path = dir.File("write.m");
  std::ofstream(path) << script;
  // All files are written in one Octave run, as its output is discarded and only the exit status
  // counts.
  ASSERT_EQ(std::system(("octave-cli --norc -q " + path + " >/dev/null 2>&1").c_str()), 0);

  for (const Precision &p : kPrecisions)
    for (int skip : {0, 3}) {
      const std::string file = dir.File(p.octave) + std::to_string(skip);
      RandomImport f;
      ASSERT_EQ(f.Open(file.c_str(), false), nullptr) << file;
      BinaryLayout layout = DefaultBinaryLayout;
      layout.type = p.type;
      // fwrite skips before the first value too, so the skip is both start and gap. For int16 with
      // skip 3 the values lie at bytes 3, 8 and 13.
      layout.start = skip;
      layout.gap = skip;
      Arry a;
      ASSERT_EQ(f.Read(a, layout), nullptr) << file;
      std::vector<double> got(a.DimSize(0));
      // Whatever the type in the file, the array is expected to hold doubles.
      std::memcpy(got.data(), a.Data(), got.size() * 8);
      EXPECT_EQ(got, Expected(p.isSigned, skip ? 9 : 1500)) << p.octave << " skip " << skip;
    }
}

// The rule for float frames: where nearly all values lie decides whether they are data of 0..1,
// read at one fixed scale, or values; frames of other programs and their lossy copies.

#include "image/files/fits_reader.h"

#include "fits_read_util.h"
#include "fits_test_util.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace imagefiles_test;

namespace {

constexpr long kUw = 64, kUh = 48;

// Grey values in 0..1 by column (the same whichever way the rows stand): column 3 holds 1
// exactly, column 5 NaN, and with negatives columns 7 and 9 small negative values.
double UnitValue(long long k, bool negatives) {
  const long x = static_cast<long>(k % kUw), y = static_cast<long>(k / kUw);
  if (x == 3)
    return 1.0;
  if (x == 5)
    return std::nan("");
  if (negatives && (x == 7 || x == 9))
    return -0.0004 * (x - 6);
  return 0.05 + 0.9 * ((x * 7919 + y * 0) % 1000) / 1000.0 + 0.00001 * x;
}

} // namespace

TEST(FitsReader, OneLayerFloatFramesInZeroToOneAreScaled) {
  // Frames whose values lie in 0..1 (as some programs write their 32-bit frames) came in black;
  // they are scaled onto 0..65534 as colour frames are, plain or compressed, and negatives clip
  // to 0 without a word.
  const std::vector<Compression> files = {
      {"plain", 0, 0, 0, true},
      {"GZIP_2 lossless", GZIP_2, 0, 5, true},
      {"RICE_1 quantised", RICE_1, 0, 5, false},
  };
  for (bool negatives : {false, true})
    for (const Compression &c : files) {
      const std::string what = std::string(c.what) + (negatives ? ", negatives" : "");
      const std::string name = TempPath("unit.fits");
      FitsSpec spec{-32, {kUw, kUh}};
      spec.compression = c.type;
      spec.lossless = c.lossless;
      if (c.type)
        spec.tile = {kUw, c.tileRows};
      WriteFitsFile(name, spec, [&](long long k) { return UnitValue(k, negatives); });
      const double step = c.type ? QuantisationStep(name) : 0;
      for (bool whole : {false, true}) {
        Reading r;
        ASSERT_TRUE(ReadFrameOf(name, {}, whole, r)) << what;
        EXPECT_EQ(r.it.error.text, nullptr) << what << ": " << r.it.error.text;
        ASSERT_TRUE(r.it.array) << what;
        for (long x = 0; x < kUw; ++x)
          for (long y = 0; y < kUh; ++y) {
            const double v = UnitValue(y * kUw + x, negatives);
            const double expected =
                v == v && v > 0 ? std::floor(static_cast<float>(v) * 65534.0) : 0.0;
            const int got = PixelAt(*r.it.array, static_cast<int>(x), static_cast<int>(y)).w[0];
            ASSERT_NEAR(got, expected, std::ceil(step * 65534) + (step > 0))
                << what << (whole ? ", whole" : "") << " at " << x << "," << y;
          }
      }
    }
}

namespace {

// How a float frame reads by the rule: where nearly all its values lie (as the library reads
// them, NaN as 0) decides whether they are data of 0..1, read at one fixed scale (1 = 65534, a
// flat's 1 = 32767), or values. Every word within `tolerance`; a frame of 0..1 data with values
// above what its scale holds says so, any other reads without a word unless it has negatives.
// Whether the frame was taken for 0..1 data.
bool ExpectReadByTheRule(const std::string &name, const std::string &what, int tolerance,
                         bool whole = false, bool flat = false) {
  std::vector<long> axes;
  double undefined = std::nan("");
  std::vector<double> values = ReadAllElements(name, axes, &undefined);
  // The library takes infinities for undefined values where it looks for them: they are values
  // above all others.
  const std::vector<double> unchecked = ReadAllElements(name, axes);
  for (size_t k = 0; k < values.size() && k < unchecked.size(); ++k)
    values[k] = std::isnan(values[k]) && std::isinf(unchecked[k]) ? unchecked[k] : values[k];
  int64_t high = 0, aboveOne = 0;
  std::vector<double> sorted;
  for (double v : values) {
    high += v >= 2 ? 1 : 0;
    aboveOne += v > 1 ? 1 : 0;
    if (!std::isnan(v))
      sorted.push_back(v);
  }
  const bool unit = high * 100 <= static_cast<int64_t>(values.size());
  std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
  const double median = sorted.empty() ? 0 : sorted[sorted.size() / 2];
  // A flat, and data of 0..1 more than a quarter of which lies above 1, read with its bulk at a
  // quarter of white: at the factor the reader took, within 1 % of that.
  const bool bulk = median > 0 && (flat || (unit && aboveOne * 4 > static_cast<int64_t>(values.size())));
  Reading r;
  FrameRead how;
  how.flat = flat;
  EXPECT_TRUE(ReadFrameOf(name, how, whole, r)) << what;
  const double factor = bulk ? r.it.floatFactorTaken : unit ? 65534 : 1;
  if (bulk) {
    EXPECT_NEAR(factor * median / (65534 / 4.0), 1.0, 0.01) << what;
  }
  if (!r.it.array || axes.size() < 2)
    return unit;
  const long w = axes[0], h = axes[1];
  int64_t off = 0;
  bool above = false, below = false;
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      const double v = values[static_cast<size_t>(y * w + x)];
      const double scaled = v * factor;
      above = above || scaled >= 65535.5;
      below = below || scaled <= -0.5;
      const double expected = std::isnan(v) ? 0 : std::clamp(std::trunc(scaled), 0.0, 65535.0);
      const int got = PixelAt(*r.it.array, static_cast<int>(x), static_cast<int>(y)).w[0];
      if (std::fabs(got - expected) > tolerance && off++ < 3)
        ADD_FAILURE() << what << " at " << x << "," << y << ": " << got << " against " << expected
                      << (unit ? " (0..1 data)" : " (values)");
    }
  // Only values above white are told, negatives become 0 unsaid.
  if (above) {
    EXPECT_TRUE(r.it.HasMessage()) << what << ": no overflow said";
  } else if (tolerance == 0) {
    EXPECT_EQ(r.it.error.text, nullptr) << what << ": " << r.it.error.text;
  }
  return unit;
}

// The most CFITSIO's own read of a lossy copy differs from its plain frame, over the pixels both
// define: what the writer lost.
double WritersLoss(const std::string &plain, const std::string &copy) {
  std::vector<long> plainAxes, copyAxes;
  double undefined = std::nan("");
  const std::vector<double> a = ReadAllElements(plain, plainAxes, &undefined);
  const std::vector<double> b = ReadAllElements(copy, copyAxes, &undefined);
  if (a.size() != b.size() || a.empty())
    return std::nan("");
  double loss = 0;
  for (size_t k = 0; k < a.size(); ++k)
    if (std::isfinite(a[k]) && std::isfinite(b[k]))
      loss = std::max(loss, std::fabs(a[k] - b[k]));
  return loss;
}

// Each plain frame (files of tests/data/fits) and each of its lossy copies reads, a band at a time
// and whole, by the rule (a copy's values lie off the plain frame's by what its writer lost) and
// as 0..1 data: none falls into a few levels, none comes in black.
using CopiesOfFrames = std::vector<std::pair<const char *, std::vector<const char *>>>;

void ExpectCopiesReadAsZeroToOne(const CopiesOfFrames &sets, bool flat) {
  const std::string folder = std::string(ORV_TEST_DATA_DIR) + "/fits/";
  for (const auto &[plainName, copies] : sets) {
    EXPECT_TRUE(ExpectReadByTheRule(folder + plainName, plainName, 0, false, flat));
    for (const char *copy : copies) {
      ASSERT_GT(WritersLoss(folder + plainName, folder + copy), 0) << copy;
      for (bool whole : {false, true})
        EXPECT_TRUE(ExpectReadByTheRule(folder + copy, std::string(copy) + (whole ? ", whole" : ""),
                                        1, whole, flat));
    }
  }
}

} // namespace

TEST(FitsReader, ColourFloatFramesAreJudgedAsGreyOnes) {
  // Three layers of 0..1 data read at 1 = 65534 (a flat's with its bulk at a quarter of white, so
  // that a flat normalised to its mean keeps what lies above 1: it was clipped at 1); three layers
  // in ADU read as their values (they were all clipped to white).
  const long w = 20, h = 10;
  const auto flat = [&](long long k) {
    return 0.7 + 0.6 * static_cast<double>(k % (w * h)) / (w * h);
  };
  const auto adu = [&](long long k) { return 100.0 + static_cast<double>(k % 5000); };
  struct Case {
    const char *what;
    std::function<double(long long)> value;
    bool flat;
    double factor;
  };
  for (const Case &c :
       {Case{"a flat of 0.7..1.3", flat, true, 65534 / 4.0},
        Case{"a picture of 0..1", [&](long long k) { return flat(k) / 1.3; }, false, 65534},
        Case{"a light in ADU", adu, false, 1}}) {
    const std::string name = TempPath("colour_float.fits");
    WriteFitsFile(name, {-32, {w, h, 3}, {}, {}}, c.value);
    Reading r;
    FrameRead how;
    how.flat = c.flat;
    ReadFrameOf(name, how, false, r);
    ASSERT_TRUE(r.it.array) << c.what;
    EXPECT_FALSE(r.it.HasMessage()) << c.what << ": " << r.it.error.text;
    // A flat's factor puts its median (1.0) at a quarter of white.
    const double factor = c.flat ? r.it.floatFactorTaken : c.factor;
    EXPECT_NEAR(factor, c.factor, c.factor * 0.01) << c.what;
    for (long y = 0; y < h; ++y)
      for (long x = 0; x < w; ++x)
        for (int layer = 0; layer < 3; ++layer) {
          const long long k = layer * w * h + y * w + x;
          const double expected =
              std::floor(static_cast<double>(static_cast<float>(c.value(k))) * factor);
          ASSERT_NEAR(PixelAt(*r.it.array, int(x), int(y)).w[layer], expected, 1)
              << c.what << " at " << x << "," << y << " layer " << layer;
        }
  }
}

TEST(FitsReader, ZeroToOneFramesOfOtherProgramsReadAsTheirValues) {
  // Storing lossily puts values of a frame of 0..1 above 1: a quantisation step, and HCOMPRESS's
  // transform (with or without its smoothing) many steps. Such frames came in black, and
  // astropy's HCOMPRESS files (their smoothing written as a logical) not at all. Files written by
  // the programs named.
  ExpectCopiesReadAsZeroToOne(
      {
          {"grey01.fits", {"siril_grey01_gzip2_q16.fit", "fpack_grey01_hcomp_q16.fits"}},
          {"noisy01.fits",
           {"fpack_noisy01_rice_q4.fits", "imcopy_noisy01_columns_q4.fits",
            "astropy_noisy01_rice.fits", "fitsio_noisy01_gzip_q4.fits", "siril_noisy01_rice_q4.fit",
            "siril_noisy01_gzip1_q4.fit", "fpack_noisy01_h_s16.fits"}},
          {"uniform01.fits", {"fpack_uniform01_rice_q4.fits", "siril_uniform01_rice_q4.fit"}},
          {"stars01.fits",
           {"fpack_stars01_hcomp_s16.fits", "imcopy_stars01_hcomp_smooth_s16.fits",
            "astropy_stars01_hcomp_smooth.fits", "fpack_stars01_rice_q1.fits"}},
      },
      false);
}

TEST(FitsReader, FlatsNormalisedToOneOfOtherProgramsKeepTheirStructure) {
  // A flat normalised to 1 read as values fell into the words 0 and 1, and its lossy copies read
  // half white or black. Read as a flat, nothing of it is clipped.
  ExpectCopiesReadAsZeroToOne(
      {
          {"flat1.fits",
           {"fpack_flat1_h_s16_q16.fits", "astropy_flat1_hcomp_smooth_s16.fits",
            "fitsio_flat1_hcomp_smooth_s16.fits", "imcopy_flat1_hcomp_smooth_s4.fits"}},
          {"flat13.fits",
           {"astropy_flat13_hcomp_smooth_s16.fits", "imcopy_flat13_hcomp_smooth_s16.fits"}},
      },
      true);
}

TEST(FitsReader, ZeroToOneFramesKeepTheFilesScale) {
  // The frame is judged by its values as BSCALE and BZERO make them, and read with that scale
  // and the one onto 0..65534 together: with the file's scale replaced, BSCALE = -1 came in
  // black, BSCALE = 0.5 half white. Integers that a fractional scale makes 0..1 are judged as
  // floats are: they came in as the words 0 and 1.
  struct Case {
    int bitpix;
    double scale, zero;
  };
  for (const Case c : {Case{-32, -1, 0}, Case{-32, 1e-30, 0}, Case{-32, 1, -0.5}, Case{-32, 0.5, 0},
                       Case{-32, 1000, 0}, Case{16, 1 / 32000.0, 0}, Case{16, 1 / 60000.0, 0.5},
                       Case{32, 1e-9, 0}}) {
    const std::string what = "BITPIX " + std::to_string(c.bitpix) + ", BSCALE " +
                             std::to_string(c.scale) + ", BZERO " + std::to_string(c.zero);
    const std::string name = TempPath("scaled_unit.fits");
    WriteFitsFile(name, {c.bitpix, {kUw, kUh}, {}, {{"BSCALE", c.scale}, {"BZERO", c.zero}}},
                  [&](long long k) {
                    const double v = (UnitValue(k, true) - c.zero) / c.scale;
                    return c.bitpix > 0 ? (v == v ? std::round(v) : 0) : v;
                  });
    Reading r;
    ASSERT_TRUE(ReadFrameOf(name, {}, false, r)) << what;
    EXPECT_EQ(r.it.error.text, nullptr) << what << ": " << r.it.error.text;
    for (long x = 0; x < kUw; ++x)
      for (long y = 0; y < kUh; ++y) {
        double v = UnitValue(y * kUw + x, true);
        if (c.bitpix > 0) // as stored: NaN as 0
          v = (v == v ? std::round((v - c.zero) / c.scale) : 0) * c.scale + c.zero;
        const double expected = v == v && v > 0 ? std::floor(v * 65534.0) : 0.0;
        ASSERT_NEAR(PixelAt(*r.it.array, int(x), int(y)).w[0], expected, c.bitpix > 0 ? 2 : 1)
            << what << " at " << x << "," << y;
      }
  }
}

namespace {

// A table of float frames and the ways they are stored, each read by the rule.
struct JudgedFrame {
  const char *what;
  std::function<double(long long)> value;
  bool unit; // taken for 0..1 data
};

void ExpectFramesJudged(const std::vector<JudgedFrame> &frames, bool flat) {
  struct Storage {
    const char *what;
    int compression;
    float step;  // quantisation: a step of the stored values, 0 lossless
    float scale; // HCOMPRESS's in steps
  };
  const Storage storages[] = {{"plain", 0, 0, 0},
                              {"GZIP_2 lossless", GZIP_2, 0, 0},
                              {"RICE_1, steps of 0.002", RICE_1, -0.002f, 0},
                              {"HCOMPRESS, steps of 0.004, scale 16", HCOMPRESS_1, -0.004f, 16}};
  for (const JudgedFrame &c : frames)
    for (const Storage &st : storages) {
      const std::string what = std::string(c.what) + ", " + st.what + (flat ? ", as a flat" : "");
      const std::string name = TempPath("judged.fits");
      FitsSpec spec{-32, {kUw, kUh}};
      if (st.compression) {
        spec.compression = st.compression;
        spec.tile = {kUw, 5};
        spec.lossless = st.step == 0;
        spec.quantizeLevel = st.step;
        spec.ditherSeed = 7;
        if (st.scale)
          spec.hcompressScale = -st.scale;
      }
      WriteFitsFile(name, spec, c.value);
      EXPECT_EQ(ExpectReadByTheRule(name, what, st.compression ? 1 : 0, false, flat), c.unit)
          << what;
    }
}

} // namespace

TEST(FitsReader, FloatFramesAreJudgedByWhereNearlyAllTheirValuesLie) {
  // A grey float frame holds data of 0..1 when fewer than 1 in 100 of its values are 2 or more,
  // and is read at one fixed scale, 1 = 65534, whatever its largest value: frames of one stack
  // whose largest values differ (a hot pixel, a cosmic ray) read alike. Any other frame reads as
  // its values: a dark in ADU whose values stay below 8 is no picture of 0..1.
  const auto noise = [](long long k) { return (k * 7919 % 1000) / 1000.0 - 0.5; };
  const auto saturated = [&](long long k) {
    return std::min(1.0, 0.7 + 0.9 * static_cast<double>(k % kUw) / kUw + 0.1 * noise(k));
  };
  const auto withPixel = [&](double top) {
    return [=](long long k) { return k == 7 * kUw + 30 ? top : 0.5 + 0.4 * noise(k); };
  };
  const long long n = kUw * kUh; // 3 072 values: 30 may lie at 2 or above, 31 not
  const auto withHigh = [&](long long count, double v) {
    return [=](long long k) {
      return k % (n / count) == 0 && k / (n / count) < count ? v : 0.5 + 0.4 * noise(k);
    };
  };
  const auto dark = [&](double low, double high) {
    return [=](long long k) { return low + (high - low) * (noise(k) + 0.5); };
  };
  ExpectFramesJudged(
      {
          {"a frame of 0..1 mostly at 1", saturated, true},
          {"1 throughout", [](long long) { return 1.0; }, true},
          {"one pixel at 1.0001", withPixel(1.0001), true},
          {"one pixel at 1.4", withPixel(1.4), true},
          {"one pixel at 7.5", withPixel(7.5), true},
          {"one pixel at 8.1", withPixel(8.1), true},
          {"one pixel at 50", withPixel(50), true},
          {"30 of 3 072 at 2.5", withHigh(30, 2.5), true},
          {"31 of 3 072 at 2.5", withHigh(31, 2.5), false},
          {"31 of 3 072 at 1.9", withHigh(31, 1.9), true},
          {"a dark of 1.5 to 6.5 ADU", dark(1.5, 6.5), false},
          {"a dark of -3 to 5 ADU", dark(-3, 5), false},
          {"a light of 300 ADU", dark(250, 350), false},
      },
      false);
  // An infinite value of a plain frame of 0..1 data is clipped white and said.
  const std::string name = TempPath("infinite.fits");
  WriteFitsFile(name, {-32, {kUw, kUh}}, withPixel(HUGE_VAL));
  EXPECT_TRUE(ExpectReadByTheRule(name, "one pixel infinite", 0));
}

TEST(FitsReader, FlatsOfZeroToOneKeepRoomAboveOne) {
  // A flat reads with its bulk at a quarter of white: normalised to its mean it reaches well above
  // 1, and nothing of it is clipped; hot pixels neither decide its scale nor its kind.
  const auto noise = [](long long k) { return (k * 7919 % 1000) / 1000.0 - 0.5; };
  const auto vignetted = [&](long long k) {
    const double x = static_cast<double>(k % kUw) / kUw - 0.5,
                 y = static_cast<double>(k / kUw) / kUh - 0.5;
    return (1.14 - 1.6 * (x * x + y * y)) * (1 + 0.01 * noise(k));
  };
  const auto hot = [&](long long k) { return k % 600 == 17 ? 8.1 : vignetted(k); };
  ExpectFramesJudged({{"a flat of 0.73 to 1.14", vignetted, true},
                      {"a flat within 1/128 of 1",
                       [&](long long k) { return 0.997 + 0.009 * (noise(k) + 0.5); }, true},
                      {"a flat with five hot pixels at 8.1", hot, true},
                      {"a flat of 15 000 to 30 000 ADU",
                       [&](long long k) { return 15000 + 15000 * (noise(k) + 0.5); }, false}},
                     true);
  // As a picture the same flat, more than a quarter of it above 1, reads as a flat does.
  ExpectFramesJudged({{"a flat of 0.73 to 1.14", vignetted, true}}, false);
}

TEST(FitsReader, FramesJudgedByTheirValuesReadAsThePlainFile) {
  // A lossless copy reads as its plain file word for word, wherever the values that decide lie:
  // in its last stored row, past the first rows, or in the first.
  const auto unit = [](long long k) {
    const long long x = k % kCw, y = k / kCw;
    return 0.05 + 0.9 * ((x * 7919 + y * 104729) % 1000) / 1000.0;
  };
  const auto withAt = [&](long long at, double v) {
    return [=](long long k) { return k == at ? v : unit(k); };
  };
  const long long lastRow = (kCh - 1) * kCw, n = kCw * kCh;
  // More than 1 in 100 high, all in the last rows: read as values.
  const auto highAtTheEnd = [&](long long k) { return k >= n - n / 99 ? 300.0 : unit(k); };
  // Fewer than 1 in 100 high, all in the first rows: 0..1 data, though the rows read first say
  // otherwise.
  const auto highAtTheStart = [&](long long k) { return k < n / 101 ? 300.0 : unit(k); };
  const auto flat = [](long long k) { return 1 + 0.009 * ((k * 7919 % 1000) / 1000.0 - 0.5); };
  const std::vector<Compression> compressions = {
      {"GZIP_1 lossless", GZIP_1, 0, 1, true},
      {"GZIP_2 lossless", GZIP_2, 0, 5, true},
      {"GZIP_1 lossless, tiles of a column", GZIP_1, 1, kCh, true},
      {"RICE_1 quantised", RICE_1, 0, 5, false},
  };
  for (const bool asFlat : {false, true}) {
    FrameRead how;
    how.flat = asFlat;
    const double top = asFlat ? 32767 : 65534;
    for (const StoredFrame &frame : {
             StoredFrame{"0..1", {-32, {kCw, kCh}}, unit, how, top},
             StoredFrame{
                 "1.3 in the last row", {-32, {kCw, kCh}}, withAt(lastRow + 7, 1.3), how, top},
             StoredFrame{
                 "7 in the last row", {-32, {kCw, kCh}}, withAt(lastRow + 300, 7), how, top},
             StoredFrame{"7 in the first row", {-32, {kCw, kCh}}, withAt(9, 7), how, top},
             StoredFrame{"values high in the last rows", {-32, {kCw, kCh}}, highAtTheEnd, how},
             StoredFrame{
                 "a few high in the first rows", {-32, {kCw, kCh}}, highAtTheStart, how, top},
             StoredFrame{"a flat centred on 1", {-32, {kCw, kCh}}, flat, how, top},
         })
      ExpectCompressedReadsAsPlain(frame, compressions);
  }
  // Its header and decoding are told once.
  const std::string name = TempPath("read_once.fits");
  FitsSpec spec{-32, {kCw, kCh}};
  spec.compression = GZIP_1;
  spec.lossless = true;
  spec.tile = {kCw, 1};
  WriteFitsFile(name, spec, withAt(lastRow + 7, 1.3));
  Reading r;
  ReadFrameOf(name, {}, false, r);
  const std::string text = r.Text();
  const auto count = [&](const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(count("\nBITPIX"), 1u) << text;
  EXPECT_EQ(count("Raw colors"), 1u) << text;
}

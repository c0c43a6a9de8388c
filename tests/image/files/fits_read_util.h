#pragma once
// Reading a FITS frame as the loader reads it, and comparing readings: helpers of the reader's
// tests.

#include "fits_test_util.h"
#include "image/decode/decode_settings.h"
#include "image/files/fits_reader.h"
#include "image/files/image_file_read.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace imagefiles_test {

struct Reading {
  ImageFileIter it;
  NewStr text;
  // With settings: read as an image window reads with them (their pattern and decoding).
  explicit Reading(bool withText = true, const DecodeSettings *settings = nullptr)
      : it(settings, nullptr) {
    if (withText)
      it.description = &text;
  }
  std::string Text() const { return text.text ? text.text : ""; }
};

// A frame as the loader reads it: a band of rows at a time, or whole (as with a bad-pixel list).
struct FrameRead {
  uint16_t options = 0;
  double gain = 1.0;
  bool array16 = true;
  bool flat = false; // read as a flat is read
};

inline bool ReadFrameOf(const std::string &name, const FrameRead &how, bool whole, Reading &r) {
  static const Arry noEntries;
  r.it.decoding.rawOptions = how.options;
  r.it.decoding.levelGain = how.gain;
  r.it.flatFrame = how.flat ? 1 : 0;
  if (whole)
    r.it.badPixelData = &noEntries;
  FitsReader reader;
  EXPECT_EQ(reader.Open(name.c_str()), 1) << name;
  return reader.ReadFrame(0, how.array16, r.it);
}

// The largest quantisation step of a compressed file's tiles; 0 when the values are kept whole.
inline double QuantisationStep(const std::string &name) {
  fitsfile *f = nullptr;
  int st = 0, type = 0, column = 0;
  fits_open_diskfile(&f, name.c_str(), READONLY, &st);
  fits_movabs_hdu(f, 2, &type, &st);
  double step = 0;
  LONGLONG rows = 0;
  if (!fits_get_colnum(f, CASEINSEN, const_cast<char *>("ZSCALE"), &column, &st) &&
      !fits_get_num_rowsll(f, &rows, &st)) {
    std::vector<double> scales(static_cast<size_t>(rows));
    int anyNull = 0;
    fits_read_col(f, TDOUBLE, column, 1, 1, rows, nullptr, scales.data(), &anyNull, &st);
    for (double s : scales)
      step = std::max(step, s);
  }
  int ignored = 0;
  fits_close_file(f, &ignored);
  return step;
}

// Whether two readings of a frame hold the same picture, words apart by at most `tolerance`
// (for signed samples as such).
inline ::testing::AssertionResult SameReading(const Reading &a, const Reading &b, int tolerance,
                                              bool signedSamples) {
  if (std::string(a.it.error.text ? a.it.error.text : "") !=
          (b.it.error.text ? b.it.error.text : "") ||
      a.it.severity != b.it.severity || a.it.signedOffset != b.it.signedOffset ||
      a.it.source != b.it.source)
    return ::testing::AssertionFailure()
           << "message, offset or source differ: '" << (a.it.error.text ? a.it.error.text : "")
           << "' (" << a.it.severity << ", " << a.it.signedOffset << ") against '"
           << (b.it.error.text ? b.it.error.text : "") << "' (" << b.it.severity << ", "
           << b.it.signedOffset << ")";
  if (a.it.source == SrcDib) {
    for (int y = 0; y < a.it.dib->height; ++y)
      for (int x = 0; x < a.it.dib->width * 3; ++x)
        if (std::abs(a.it.dib->Row(y)[x] - b.it.dib->Row(y)[x]) > tolerance)
          return ::testing::AssertionFailure()
                 << "byte " << x << " of row " << y << ": " << int(a.it.dib->Row(y)[x])
                 << " against " << int(b.it.dib->Row(y)[x]);
    return ::testing::AssertionSuccess();
  }
  if (!a.it.array || !b.it.array || a.it.array->DimSize(0) != b.it.array->DimSize(0) ||
      a.it.array->DimSize(1) != b.it.array->DimSize(1))
    return ::testing::AssertionFailure() << "no image or another size";
  for (int y = 0; y < int(a.it.array->DimSize(1)); ++y)
    for (int x = 0; x < int(a.it.array->DimSize(0)); ++x) {
      const dRGB16 p = PixelAt(*a.it.array, x, y), q = PixelAt(*b.it.array, x, y);
      for (int k = 0; k < 4; ++k)
        if (std::abs(signedSamples ? int16_t(p.w[k]) - int16_t(q.w[k]) : p.w[k] - q.w[k]) >
            (k < 3 ? tolerance : 0))
          return ::testing::AssertionFailure() << "word " << k << " at " << x << "," << y << ": "
                                               << p.w[k] << " against " << q.w[k];
    }
  return ::testing::AssertionSuccess();
}

// A frame written plain and tile-compressed in each of the ways given reads the same from every
// file, a band at a time and whole; quantised float data within their quantisation step.
struct Compression {
  const char *what;
  int type;
  long tileWidth, tileRows; // 0: the image's width
  bool lossless;
};

struct StoredFrame {
  const char *what;
  FitsSpec spec;
  std::function<double(long long)> value;
  FrameRead how;
  double scale = 1; // of a stored value to the words read
  int slack = 0;    // words a compressed read may lie off besides its quantisation
};

inline void ExpectCompressedReadsAsPlain(const StoredFrame &frame,
                                         const std::vector<Compression> &compressions) {
  const std::string plain = TempPath("plain.fits");
  WriteFitsFile(plain, frame.spec, frame.value);
  Reading expected;
  ASSERT_EQ(ReadFrameOf(plain, frame.how, false, expected), frame.spec.axes.size() == 2)
      << frame.what;
  for (const Compression &c : compressions) {
    const std::string what = std::string(frame.what) + ", " + c.what;
    const std::string name = TempPath("compressed.fits");
    FitsSpec spec = frame.spec;
    spec.compression = c.type;
    spec.lossless = c.lossless;
    spec.tile = {c.tileWidth ? c.tileWidth : spec.axes[0], c.tileRows};
    if (spec.axes.size() == 3)
      spec.tile.push_back(1);
    WriteFitsFile(name, spec, frame.value);
    const double step = QuantisationStep(name);
    ASSERT_EQ(step == 0, c.lossless || frame.spec.bitpix > 0) << what;
    const int tolerance =
        static_cast<int>(std::ceil(step * frame.scale)) + (step > 0) + frame.slack;
    for (bool whole : {false, true}) {
      Reading r;
      ReadFrameOf(name, frame.how, whole, r);
      // A lossy copy of 0..1 data at white holds values above it, which are clipped and said.
      if (step > 0 && frame.scale > 1 && r.it.HasMessage() && !expected.it.HasMessage()) {
        EXPECT_NE(std::string(r.it.error.text).find("Überlauf"), std::string::npos) << what;
        r.it.error.Assign("");
        r.it.severity = 0;
      }
      EXPECT_TRUE(SameReading(r, expected, tolerance, frame.how.options & DsRawSigned16))
          << what << (whole ? ", whole" : "");
    }
  }
}

inline constexpr long kCw = 400, kCh = 300; // tiles of rows cross the bands and the runs of a read

// A smooth sky with some noise; clipped values in several tiles: below 0 in stored rows 2, 90,
// 200 and 299, above 65535 in rows 50, 150 and 260, NaN in row 120, and -0.3, which is 0
// without clipping. Rows 60 to 89 are flat: quantised data keep such tiles unquantised.
inline double Sky(long long k) {
  const long long x = k % kCw, y = k / kCw % kCh;
  if (y >= 60 && y < 90)
    return 100 + 1000 * (k / (kCw * kCh));
  switch (k % (kCw * kCh)) {
  case 2 * kCw + 10:
    return -1234.5;
  case 90 * kCw + 5:
    return -0.3;
  case 200 * kCw + 399:
    return -7;
  case 299 * kCw + 399:
    return -50000;
  case 50 * kCw + 1:
    return 70000.25;
  case 150 * kCw + 200:
    return 1e7;
  case 260 * kCw + 30:
    return 65535.6;
  case 120 * kCw + 7:
    return std::nan("");
  default:
    return 3000 + 2500 * std::sin(x * 0.05) * std::cos(y * 0.03) + (k * 7919 % 41) - 20 +
           1000 * (k / (kCw * kCh));
  }
}

// The largest word of a reading's picture (word 0 of every pixel).
inline int LargestWord(const Reading &r) {
  int largest = -1;
  for (int y = 0; y < int(r.it.array->DimSize(1)); ++y)
    for (int x = 0; x < int(r.it.array->DimSize(0)); ++x)
      largest = std::max<int>(largest, PixelAt(*r.it.array, x, y).w[0]);
  return largest;
}

} // namespace imagefiles_test

// Samples as the reader delivers them from stored values (plain 16-bit, floats, integers),
// checked against the library's own conversion.

#include "image/files/fits_reader.h"

#include "fits_read_util.h"
#include "fits_test_util.h"
#include "image/files/fits_words.h"
#include "image/files/format_libraries.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace imagefiles_test;

namespace {

// A w x h x layers 16-bit file of the given stored samples, with BZERO and BLANK when not 0.
void WriteStoredSamples(const std::string &name, long w, long h, long layers, double bzero,
                        long blank, std::vector<short> &stored) {
  fitsfile *f = nullptr;
  int st = 0;
  ASSERT_EQ(fits_create_diskfile(&f, name.c_str(), &st), 0);
  long axes[3] = {w, h, layers};
  fits_create_img(f, SHORT_IMG, layers > 1 ? 3 : 2, axes, &st);
  if (bzero != 0)
    fits_update_key(f, TDOUBLE, "BZERO", &bzero, nullptr, &st);
  if (blank != 0)
    fits_update_key(f, TLONG, "BLANK", &blank, nullptr, &st);
  fits_set_bscale(f, 1.0, 0.0, &st);
  fits_write_img(f, TSHORT, 1, w * h * layers, stored.data(), &st);
  fits_close_file(f, &st);
  ASSERT_EQ(st, 0);
}

// Stored samples that show a wrong byte order or sign: the extremes and single bytes among
// scattered values; without negatives when `negatives` is false.
std::vector<short> StoredSamples(long n, bool negatives) {
  const short edges[] = {0, 1, 0x7F, 0xFF, 0x100, 0x7FFF, -0x8000, -1, -0x100, 0x1234, -0x1235};
  std::vector<short> out(static_cast<size_t>(n));
  uint32_t state = 12345;
  for (long k = 0; k < n; ++k) {
    state = state * 1664525u + 1013904223u;
    short v = k % 7 == 3 ? edges[(state >> 8) % std::size(edges)] : static_cast<short>(state >> 16);
    if (!negatives && v < 0)
      v = static_cast<short>(-(v + 1));
    out[static_cast<size_t>(k)] = v;
  }
  return out;
}

} // namespace

TEST(FitsReader, StoredSamplesConvertAsTheLibraryDoes) {
  // Uncompressed 16-bit samples with BZERO 32768 or 0 are read as stored and converted by the
  // reader itself. The library's conversion is the reference: rows across band edges at odd
  // widths (narrow bands are read through the library's record buffers, wide ones directly),
  // both vector kernels with every tail length, and whole frames with their messages.
  struct Case {
    const char *what;
    long w, h, layers;
    double bzero;
    long blank;
    bool negatives;
  };
  for (const Case &c : {Case{"unsigned, one column", 1, 259, 1, 32768, 0, true},
                        Case{"unsigned, odd width, BLANK", 17, 259, 1, 32768, -32768, true},
                        Case{"unsigned, wide", 1001, 131, 1, 32768, 0, true},
                        Case{"signed, clipped, BLANK", 33, 259, 1, 0, -1, true},
                        Case{"signed, nothing clipped", 1001, 131, 1, 0, 0, false},
                        Case{"unsigned colour", 37, 130, 3, 32768, 0, true},
                        Case{"signed colour, clipped", 37, 130, 3, 0, 0, true}}) {
    const std::string name = TempPath("stored.fits");
    const long n = c.w * c.h * c.layers;
    std::vector<short> stored = StoredSamples(n, c.negatives);
    WriteStoredSamples(name, c.w, c.h, c.layers, c.bzero, c.blank, stored);

    FitsReader reader;
    ASSERT_EQ(reader.Open(name.c_str()), 1) << c.what;
    Reading own;
    ASSERT_EQ(reader.ReadFrame(0, true, own.it), c.layers == 1) << c.what;
    ASSERT_EQ(reader.wordsZero, static_cast<int32_t>(c.bzero)) << c.what; // the own path is used
    // The whole cube through the library, with the scale the reader set.
    std::vector<uint16_t> library(static_cast<size_t>(n));
    int libraryStatus = 0, anyNull = 0;
    unsigned short noNull = 0;
    Fits().readImg(reader.file, TUSHORT, 1, n, &noNull, library.data(), &anyNull, &libraryStatus);
    ASSERT_TRUE(libraryStatus == 0 || libraryStatus == NUM_OVERFLOW) << c.what;
    ASSERT_EQ(libraryStatus == NUM_OVERFLOW, c.bzero == 0 && c.negatives) << c.what;

    const long plane = c.w * c.h;
    const int32_t layer = static_cast<int32_t>(c.layers - 1);
    const int32_t h = static_cast<int32_t>(c.h);
    for (const auto &[first, end] : std::vector<std::pair<int32_t, int32_t>>{
             {0, 1}, {0, 128}, {127, 129}, {128, std::min(256, h)}, {h - 3, h}, {0, h}}) {
      const size_t count = static_cast<size_t>((end - first) * c.w);
      std::vector<uint16_t> rows(count);
      bool overflow = false;
      ASSERT_TRUE(reader.ReadRows16(layer, first, end, false, rows.data(), overflow)) << c.what;
      const long at = layer * plane + first * c.w;
      EXPECT_TRUE(std::equal(rows.begin(), rows.end(), library.begin() + at))
          << c.what << " rows " << first;
      const bool clipped =
          c.bzero == 0 && std::any_of(stored.begin() + at, stored.begin() + at + long(count),
                                      [](short v) { return v < 0; });
      EXPECT_EQ(overflow, clipped) << c.what << " rows " << first;
    }

    // The kernels on the stored bytes as the file holds them, every tail length.
    std::vector<uint16_t> bytes(static_cast<size_t>(n));
    LONGLONG headStart = 0, dataStart = 0, dataEnd = 0;
    {
      int st = 0;
      Fits().getHduAddrLL(reader.file, &headStart, &dataStart, &dataEnd, &st);
      std::ifstream in(name, std::ios::binary);
      in.seekg(static_cast<std::streamoff>(dataStart));
      in.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(n * 2));
      ASSERT_TRUE(in.good()) << c.what;
    }
    for (bool widest : {false, true})
      for (long count : {0L, 1L, 7L, 8L, 9L, 15L, 16L, 17L, 31L, 32L, 33L, 63L, 65L, n}) {
        std::vector<uint16_t> words(bytes.begin(), bytes.begin() + count);
        const bool clipped =
            StoredWordsToUnsigned(words.data(), words.size(), c.bzero != 0, widest);
        EXPECT_TRUE(std::equal(words.begin(), words.end(), library.begin()))
            << c.what << (widest ? " widest" : " SSE2") << " count " << count;
        EXPECT_EQ(clipped, c.bzero == 0 && std::any_of(stored.begin(), stored.begin() + count,
                                                       [](short v) { return v < 0; }))
            << c.what << " count " << count;
      }

    // Whole frames, also read a band at a time, give what the library's path gives; also when
    // the file ends just after the samples, in a record the library cannot load whole.
    reader.Close();
    for (bool cut : {false, true})
      for (bool whole : {false, true}) {
        if (cut)
          std::filesystem::resize_file(name, static_cast<uintmax_t>(dataStart + n * 2 + 1));
        const Arry noEntries;
        const auto read = [&](bool storedWords, Reading &r) {
          FitsReader::storedWords = storedWords;
          if (whole)
            r.it.badPixelData = &noEntries;
          FitsReader fresh;
          EXPECT_EQ(fresh.Open(name.c_str()), 1);
          const bool result = fresh.ReadFrame(0, true, r.it);
          FitsReader::storedWords = true;
          return result;
        };
        const std::string what =
            std::string(c.what) + (whole ? ", whole" : "") + (cut ? ", cut short" : "");
        Reading mine, theirs;
        EXPECT_EQ(read(true, mine), read(false, theirs)) << what;
        EXPECT_EQ(mine.Text(), theirs.Text()) << what;
        EXPECT_STREQ(mine.it.error.text, theirs.it.error.text) << what;
        EXPECT_EQ(mine.it.severity, theirs.it.severity) << what;
        EXPECT_EQ(mine.it.loadStatus, theirs.it.loadStatus) << what;
        if (!cut) {
          ASSERT_TRUE(mine.it.array && theirs.it.array) << what;
          EXPECT_TRUE(SameImage(*mine.it.array, *theirs.it.array)) << what;
        }
      }
  }
}

namespace {

// A plain file of one row of values, of BITPIX `bitpix`, written as the library's `type`.
template <class V>
bool WriteRowFile(const std::string &name, int bitpix, int type, std::vector<V> &values) {
  fitsfile *f = nullptr;
  int st = 0;
  long axes[2] = {static_cast<long>(values.size()), 1};
  long first[2] = {1, 1};
  fits_create_diskfile(&f, name.c_str(), &st);
  fits_create_img(f, bitpix, 2, axes, &st);
  fits_write_pix(f, type, first, static_cast<LONGLONG>(values.size()), values.data(), &st);
  fits_close_file(f, &st);
  return st == 0;
}

// The library's read of the n values of such a file as unsigned 16-bit samples with the scale
// given; `clips`: whether it reported an overflow.
std::vector<uint16_t> LibrarySamples(const std::string &name, size_t n, double scale, double zero,
                                     bool &clips) {
  std::vector<uint16_t> library(n);
  fitsfile *f = nullptr;
  int st = 0, anyNull = 0;
  uint16_t none = 0;
  fits_open_diskfile(&f, name.c_str(), READONLY, &st);
  fits_set_bscale(f, scale, zero, &st);
  fits_read_img(f, TUSHORT, 1, static_cast<LONGLONG>(n), &none, library.data(), &anyNull, &st);
  clips = st == NUM_OVERFLOW;
  st = 0;
  fits_close_file(f, &st);
  return library;
}

} // namespace

TEST(FitsReader, FloatValuesBecomeSamplesAsTheLibraryReadsThem) {
  // The library's read of a plain float file as unsigned 16-bit samples with a scale set is the
  // reference for the conversion in vectors and its tail: every count up to a few vectors, values
  // around both bounds, infinities, not a number and values of every sign.
  std::vector<float> values;
  for (int k = 0; k < 211; ++k)
    values.push_back(k % 23 == 3   ? std::numeric_limits<float>::quiet_NaN()
                     : k % 29 == 4 ? std::numeric_limits<float>::infinity()
                     : k % 31 == 5 ? -std::numeric_limits<float>::infinity()
                                   : static_cast<float>((k * 7919 % 211) / 200.0 - 0.02));
  for (float edge : {-0.49f, -0.5f, 65535.49f, 65535.5f, 65536.f, -1e-7f, 0.9999f})
    values.push_back(edge);
  const std::string name = TempPath("float_samples.fits");
  ASSERT_TRUE(WriteRowFile(name, FLOAT_IMG, TFLOAT, values));
  for (const auto &[scale, zero] :
       std::vector<std::pair<double, double>>{{1, 0}, {65535, 0}, {65535, 0.3}, {-300, 30000}}) {
    bool libraryClips = false;
    const std::vector<uint16_t> library =
        LibrarySamples(name, values.size(), scale, zero, libraryClips);
    for (const size_t offset : {size_t{0}, size_t{5}, size_t{200}})
      for (size_t count = 0; offset + count <= values.size(); count += count < 40 ? 1 : 37) {
        std::vector<uint16_t> got(count);
        const bool clipped =
            ValuesToSamples(values.data() + offset, count, scale, zero, got.data());
        EXPECT_TRUE(std::equal(got.begin(), got.end(), library.begin() + long(offset)))
            << "scale " << scale << " zero " << zero << " from " << offset << " count " << count;
        if (offset == 0 && count == values.size()) {
          EXPECT_EQ(clipped, libraryClips) << "scale " << scale << " zero " << zero;
        }
        bool any = false;
        for (size_t k = 0; k < count; ++k) {
          uint16_t one = 0;
          any = ValuesToSamples(values.data() + offset + k, 1, scale, zero, &one) || any;
        }
        EXPECT_EQ(clipped, any) << "scale " << scale << " from " << offset << " count " << count;
      }
  }
  std::remove(name.c_str());
}

TEST(FitsReader, IntegerValuesBecomeSamplesAsTheLibraryReadsThem) {
  // 32-bit integers (decoded HCOMPRESS and Rice tiles) as unsigned 16-bit samples with the zero
  // of an unsigned image and with none, in vectors and their tail: the library's read of a plain
  // file of them is the reference, values at and beyond both ends of the range included.
  std::vector<int32_t> values;
  for (int k = 0; k < 97; ++k)
    values.push_back(static_cast<int32_t>(k * 7919 % 210001) - 70000);
  for (int32_t edge : {INT32_MIN, INT32_MAX, -32769, -32768, -1, 0, 1, 32767, 32768, 65535, 65536})
    values.push_back(edge);
  const std::string name = TempPath("int_samples.fits");
  ASSERT_TRUE(WriteRowFile(name, LONG_IMG, TINT, values));
  for (const double zero : {32768.0, 0.0}) {
    bool libraryClips = false;
    const std::vector<uint16_t> library =
        LibrarySamples(name, values.size(), 1.0, zero, libraryClips);
    for (const size_t offset : {size_t{0}, size_t{3}, size_t{90}})
      for (size_t count = 0; offset + count <= values.size(); count += count < 20 ? 1 : 9) {
        std::vector<uint16_t> got(count);
        const bool clipped = ValuesToSamples(values.data() + offset, count, 1.0, zero, got.data());
        EXPECT_TRUE(std::equal(got.begin(), got.end(), library.begin() + long(offset)))
            << "zero " << zero << " from " << offset << " count " << count;
        const bool outside =
            std::any_of(values.begin() + long(offset), values.begin() + long(offset + count),
                        [&](int32_t v) { return v + zero < 0 || v + zero > 65535; });
        EXPECT_EQ(clipped, outside) << "zero " << zero << " from " << offset << " count " << count;
      }
    EXPECT_TRUE(libraryClips);
  }
  std::remove(name.c_str());
}

TEST(FitsReader, SamplesAboveATopBecomeTheTop) {
  // In vectors and their tail: the largest samples (where a signed comparison would go wrong),
  // the top itself and those just around it.
  std::vector<uint16_t> samples;
  for (int k = 0; k < 77; ++k)
    samples.push_back(static_cast<uint16_t>(k % 5 == 0   ? 65535 - k
                                            : k % 5 == 1 ? 65533 + k % 3
                                                         : k * 853 % 65536));
  for (const uint16_t top : {uint16_t{65534}, uint16_t{254}, uint16_t{0}})
    for (size_t count = 0; count <= samples.size(); ++count) {
      std::vector<uint16_t> got(samples.begin(), samples.begin() + long(count)), expected = got;
      for (uint16_t &v : expected)
        v = std::min(v, top);
      ClipSamplesAbove(got.data(), got.size(), top);
      EXPECT_EQ(got, expected) << "top " << top << " count " << count;
    }
}

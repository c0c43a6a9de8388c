/*
 * Builds module and tester curve files in memory, reads them through ReadCurveFile and checks the
 * points and the name put together from the header. Module and Tester fill an Image at fixed
 * offsets, and Read takes it through a temporary file and returns plain values to compare. A
 * module file is recognised by its length alone, a tester file by its signature and a time of day.
 * Damaged files start from a good tester image with one thing changed, so each refusal has one
 * cause.
 */
#include "base/datafile/random_file.h"
#include "exchange/curves/curve_file.h"

#include "base/datafile/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Text(const char *text) { return text ? text : "(null)"; }

// A file image with fields put at their offsets.
struct Image {
  std::vector<unsigned char> b;
  explicit Image(size_t n, unsigned char fill = 0) : b(n, fill) {}
  // Puts the characters without a terminator and returns the image, so that calls can be chained.
  Image &Str(size_t at, const std::string &s) {
    std::memcpy(&b[at], s.data(), s.size());
    return *this;
  }
  Image &F32(size_t at, float v) {
    // Copied bytewise because offsets such as 65 are not aligned for a float.
    std::memcpy(&b[at], &v, 4);
    return *this;
  }
  Image &I16(size_t at, int v) {
    // Low byte first; a negative count keeps its two's complement form, so -5 becomes FB FF.
    b[at] = static_cast<unsigned char>(v);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
    return *this;
  }
};

struct Result {
  std::string error;
  std::string name;
  std::vector<double> x, y;
};

std::vector<double> Values(const Arry &a) {
  std::vector<double> v(a.Rank() ? a.Count() : 0);
  if (!v.empty())
    std::memcpy(v.data(), a.Data(), v.size() * 8);
  return v;
}

Result Read(const Image &image) {
  TempDir dir;
  const std::string name = dir.File("k.dat");
  WriteAll(name, image.b);
  RandomImport file;
  EXPECT_EQ(file.Open(name.c_str(), false), nullptr);
  CurveFileData data;
  // A braced list is evaluated left to right, so ReadCurveFile has filled data before its name and
  // points are taken. With parentheses that order would not be guaranteed.
  Result r{Text(ReadCurveFile(file, data)), data.name, Values(data.x), Values(data.y)};
  return r;
}

// A module file of 2200 or 2220 bytes with 256 pairs of x and y.
Image Module(size_t length) {
  Image m(length, ' ');
  m.Str(12, "SM-55  ").I16(19, 12).I16(61, 4).I16(63, 9);
  m.F32(65, 100.0f).F32(69, 100.0f).F32(99, 21.5f).F32(103, 3.25f).F32(119, 50.0f);
  // The pairs take 256 * 8 = 2048 bytes and end exactly at the end of the file: 152 + 2048 = 2200
  // and 172 + 2048 = 2220.
  const size_t points = length == 2200 ? 152 : 172;
  for (int i = 0; i < 256; ++i)
    m.F32(points + 8 * i, 0.1f * i).F32(points + 8 * i + 4, 3.0f - 0.01f * i);
  return m;
}

// A tester file of the variant (1 or 2) with n - 1 points.
Image Tester(int variant, int n, size_t length = 6000) {
  Image t(length, ' ');
  t.Str(0, "DATA          \xFF\xFF\xFF\xFF").Str(18, "Messung A           ");
  // The numbers lie at the same distances from base in both variants, and so do the tables: x at
  // base + 2074, y at base + 3102. Only the texts have offsets of their own.
  const size_t base = variant == 1 ? 174 : 908;
  const size_t y = variant == 1 ? 3276 : 4010;
  if (variant == 1)
    t.Str(38, "ZELLE-07").Str(46, "Charge 12           ").Str(82, "12:34:56");
  else
    t.Str(273, "Modul Nord               ").Str(298, "Reihe 3         ").Str(816, "08:15:00");
  t.F32(base, 17.25f).F32(base - 24, 0.512f).F32(base - 20, 2.75f).F32(base - 4, 0.784f);
  t.F32(base - 44, 0.618f).F32(base - 40, 3.125f).I16(base + 8, n);
  // Both loops stop at the end of the image, so n can claim more points than the file holds.
  for (int i = 0; i < n - 1 && base + 2074 + 4 * i + 4 <= length; ++i)
    t.F32(base + 2074 + 4 * i, 0.05f * i);
  for (int i = 0; i < n - 1 && y + 4 * i + 4 <= length; ++i)
    t.F32(y + 4 * i, 3.0f - 0.5f * i);
  return t;
}

} // namespace

// Both lengths must give the same name. FF is 50 / (21.5 * 3.25) = 71.6%; Eff is 50 W over 36
// cells of 100 cm² at 100 mW/cm², which is 360 W, so 13.89%.
TEST(CurveFile, ModuleFormatByLength) {
  for (size_t length : {2200u, 2220u}) {
    const Result r = Read(Module(length));
    ASSERT_EQ(r.error, "(null)") << length;
    EXPECT_EQ(r.name, "Modul SM-55.12, 4x9 Zellen x 100.0cm², 100mW/cm²\\nVoc=21.50V, Isc=3.25A, "
                      "P=50.0W, FF=71.6%, Eff=13.89%")
        << length;
    ASSERT_EQ(r.x.size(), 256u);
    EXPECT_FLOAT_EQ(r.x[10], 1.0f);
    EXPECT_FLOAT_EQ(r.y[255], 3.0f - 2.55f);
  }
}

// Ties show the rounding in the name: 17.25 prints as 17.2 and 3.125 as 3.12.
TEST(CurveFile, TesterVariants) {
  const Result one = Read(Tester(1, 4));
  ASSERT_EQ(one.error, "(null)");
  EXPECT_EQ(one.name,
            "ZELLE-07:Charge 12, 17.2% 0.512V/2.75A FF=78.4% Voc=0.618V Isc=3.12A Messung A");
  // The expected numbers are float literals widened to double, as the stored floats are, so
  // equality is exact.
  EXPECT_EQ(one.x, (std::vector<double>{0, 0.05f, 0.1f}));
  EXPECT_EQ(one.y, (std::vector<double>{3, 2.5, 2}));
  const Result two = Read(Tester(2, 3));
  ASSERT_EQ(two.error, "(null)");
  EXPECT_EQ(two.name,
            "Modul Nord:Reihe 3, 17.2% 0.512V/2.75A FF=78.4% Voc=0.618V Isc=3.12A Messung A");
  EXPECT_EQ(two.y, (std::vector<double>{3, 2.5}));
  // n = 1 means no points, which is a valid file with empty arrays; n = 0 is refused in the next
  // test.
  const Result empty = Read(Tester(1, 1));
  EXPECT_EQ(empty.error, "(null)");
  EXPECT_TRUE(empty.x.empty());
  EXPECT_TRUE(empty.y.empty());
}

TEST(CurveFile, RefusesUnknownAndDamagedFiles) {
  Image noTime = Tester(1, 4);
  // The time needs its colons; with dashes the file is no longer recognised.
  noTime.Str(82, "12-34-56");
  Image noSig = Tester(1, 4);
  // Byte 17 is the last of the four FF bytes that close the signature.
  noSig.b[17] = 0xFE;
  struct Case {
    const char *what;
    Image image;
    const char *error;
  };
  // An unrecognised file and a recognised one that is too short give different messages. With n =
  // 700 the x table ends at 2248 + 2796 = 5044, inside the 6000 bytes, but y would end at 3276 +
  // 2796 = 6072.
  const Case cases[] = {
      {"no signature", Image(3000, 'x'), "Unbekanntes Dateiformat!"},
      {"signature byte 17", noSig, "Unbekanntes Dateiformat!"},
      {"no time of day", noTime, "Unbekanntes Dateiformat!"},
      {"tiny file", Image(5), "Unbekanntes Dateiformat!"},
      {"n = 0", Tester(1, 0), "Unerwartet Dateiende erreicht"},
      {"n negative", Tester(1, -5), "Unerwartet Dateiende erreicht"},
      {"Y past the end", Tester(1, 700), "Unerwartet Dateiende erreicht"},
      {"X past the end", Tester(2, 32767, 6000), "Unerwartet Dateiende erreicht"},
      {"cut before n", Tester(1, 4, 180), "Unerwartet Dateiende erreicht"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Read(c.image).error, c.error) << c.what;
}

/*
 * Exercises the pixel helpers on small arrays whose values reveal their position, such as 100 y +
 * x, so that expected numbers can be worked out by hand. Two parts go further: the value-scale
 * guess and the channel extraction are compared with plain element-by-element versions written
 * here, over many shapes, codes and views. The local builders and At, which turns (x, y) into an
 * address, supply and read the arrays. The rest covers bitmap import, turning, statistics, the max
 * filter sum, decode-mode words and region menu states.
 */
#include "image/pixels/pixel_helpers.h"

#include "base/array/arr_iter.h"
#include "base/array/arry.h"
#include "image/decode/decode_modes.h"
#include "image/decode/decode_settings.h"
#include "image/pixels/bayer_code.h"
#include "image/pixels/drgb16.h"
#include "platform/messages.h"
#include "platform/scripted_prompter.h"
#include "support/test_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

char *At(const Arry &a, int x, int y) {
  // One iterator is shared by the calls and bound anew in each, so a caller keeps the returned
  // address, and At must not run in several threads at once.
  static Arr2DIter it;
  it.Init(&a);
  return it.Seek(x, y);
}

// A grey mosaic w x h whose photosite (x, y) holds 100 y + x.
Arry Mosaic(uint32_t w, uint32_t h) {
  Arry a;
  // Grey puts the value in the three colour words, so a test may read word 0, 1 or 2. Values must
  // stay below 65536 to survive the cast.
  CreateRGB16Image(a, w, h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      dRGB16::Grey(static_cast<uint16_t>(100 * y + x)).Store(At(a, x, y));
  return a;
}

// Values row by row, x fastest.
Arry Doubles(uint32_t w, uint32_t h, std::initializer_list<double> v) {
  const uint32_t counts[2] = {w, h};
  Arry a(ArrDouble, 2, counts);
  // The list must hold w x h values: the pointer runs through it without a check, x fastest,
  // whatever the memory order of the array.
  const double *p = v.begin();
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      std::memcpy(At(a, x, y), p++, 8);
  return a;
}

double D(const Arry &a, int x, int y) {
  double v;
  std::memcpy(&v, At(a, x, y), 8);
  return v;
}

} // namespace

TEST(PixelHelpers, ImportBitmapForms) {
  auto dib = CreateDib24(2, 1);
  dib->Row(0)[0] = 10; // B
  dib->Row(0)[1] = 20; // G
  dib->Row(0)[2] = 30; // R
  Arry a;
  // A null result means success, otherwise the result is a message. With high bytes red 30 lands
  // as 30 * 256 = 7680.
  ASSERT_EQ(ImportBitmap(nullptr, a, *dib, ImportHighBytes), nullptr);
  EXPECT_EQ(dRGB16::Load(At(a, 0, 0)).Bits(), dRGB16::Make(30 * 256, 20 * 256, 10 * 256).Bits());
  ASSERT_EQ(ImportBitmap(nullptr, a, *dib, ImportHighBytes | ImportAdd), nullptr);
  EXPECT_EQ(dRGB16::Load(At(a, 0, 0)).w[0], 60 * 256);
  ASSERT_EQ(ImportBitmap(nullptr, a, *dib, ImportPlainWords), nullptr);
  EXPECT_EQ(dRGB16::Load(At(a, 0, 0)).Bits(), dRGB16::Make(30, 20, 10).Bits());
  ASSERT_EQ(ImportBitmap(nullptr, a, *dib, 0), nullptr);
  // With no flags a pixel becomes one double, red + 256 green + 65536 blue: 30 + 5120 + 655360 =
  // 660510.
  EXPECT_EQ(D(a, 0, 0), 30 + 256 * 20 + 65536 * 10);
  ASSERT_EQ(ImportBitmap(nullptr, a, *dib, ImportGrey), nullptr);
  // 20 is both the green byte and the mean of 10, 20 and 30, so this case does not tell the two
  // apart.
  EXPECT_EQ(D(a, 0, 0), 20);

  Dib hi;
  hi.width = hi.height = 1;
  hi.bitCount = 16;
  hi.bits = {0xFF, 0x7F, 0, 0};
  ASSERT_EQ(ImportBitmap(nullptr, a, hi, ImportGrey), nullptr); // no grey for 16 bits
  // 0x7FFF holds three 5-bit fields of 31, kept unscaled: 31 * (1 + 256 + 65536) = 2039583.
  EXPECT_EQ(D(a, 0, 0), 2039583);

  Arry wrong = Doubles(3, 1, {0, 0, 0});
  EXPECT_STREQ(ImportBitmap(nullptr, wrong, *dib, ImportAdd), "Die Form der Bitmap passt nicht!");
  Dib none;
  EXPECT_STREQ(ImportBitmap(nullptr, a, none, 0), "Keine Bitmap gefunden!");
}

TEST(PixelHelpers, ImportGreyPaletteAsksOnce) {
  Dib pal;
  pal.width = 2;
  pal.height = 1;
  pal.bitCount = 8;
  for (uint32_t i = 0; i < 256; ++i)
    pal.colours.push_back(i | i << 8 | i << 16);
  pal.bits = {7, 200, 0, 0};
  // The scripted answer must be in place before the import, which asks its question while it runs.
  platform::ScriptedPrompter prompter;
  prompter.AnswerMessageBox(platform::IDYES,
                            "Bitmap-Grafik mit 256 Farben (oder Grauwerten) "
                            "gelesen.\nRGB-Farbwerte in 256 Graustufen umrechnen?");
  platform::test::TestWindow owner;
  Arry a;
  EXPECT_EQ(ImportBitmap(&owner, a, pal, ImportAskGrey), nullptr);
  ASSERT_EQ(prompter.Records().size(), 1u);
  EXPECT_EQ(prompter.Records()[0].caption, "Bitmap-Import:");
  EXPECT_EQ(prompter.PendingAnswers(), 0u);
  EXPECT_EQ(D(a, 0, 0), 7);
  EXPECT_EQ(D(a, 1, 0), 200);
}

TEST(PixelHelpers, MirrorAndTurns) {
  // Rows bottom-up: row 0 = (1 2 3), row 1 = (4 5 6).
  struct Case {
    // Codes count quarter turns counter-clockwise, the odd ones swapping width and height. Row 0
    // is the bottom row, so for code 1 the left column read from top to bottom, 4 then 1, becomes
    // the new bottom row.
    int code;
    uint32_t w, h;
    std::vector<double> values; // row by row
  };
  const Case cases[] = {
      {0, 3, 2, {1, 2, 3, 4, 5, 6}},
      {1, 2, 3, {4, 1, 5, 2, 6, 3}}, // counter-clockwise
      {2, 3, 2, {6, 5, 4, 3, 2, 1}},
      {3, 2, 3, {3, 6, 2, 5, 1, 4}}, // clockwise
  };
  for (const Case &c : cases) {
    Arry a = Doubles(3, 2, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(RotateArray(a, c.code), 0);
    // Stops on a wrong size, since D below could otherwise address outside the array.
    ASSERT_EQ(a.DimSize(0), c.w) << c.code;
    ASSERT_EQ(a.DimSize(1), c.h) << c.code;
    std::vector<double> got;
    for (uint32_t y = 0; y < c.h; ++y)
      for (uint32_t x = 0; x < c.w; ++x)
        got.push_back(D(a, x, y));
    EXPECT_EQ(got, c.values) << c.code;
  }
  Arry a = Doubles(3, 2, {1, 2, 3, 4, 5, 6});
  // Code 1 reverses x, so (4 5 6) becomes (6 5 4); code 2 then swaps the rows, which brings (3 2
  // 1) to row 1.
  MirrorArray(a, 1);
  EXPECT_EQ(D(a, 0, 1), 6);
  MirrorArray(a, 2);
  EXPECT_EQ(D(a, 0, 1), 3);
}

TEST(PixelHelpers, GreyCountAndValueScale) {
  Arry image = Mosaic(2, 2);
  // The values 0, 1, 100 and 101 give three non-zero greys; one pixel whose colour words differ
  // turns the answer into -1.
  EXPECT_EQ(CountNonZeroGrey(image), 3);
  dRGB16::Make(1, 2, 1).Store(At(image, 1, 1));
  EXPECT_EQ(CountNonZeroGrey(image), -1);

  struct Case {
    Arry a;
    // 1 stands for unit or tagged values, 2 for byte values, 0 for larger ones and -1 for no clear
    // answer. (12, 300, 0, 0) has one byte value and one larger value among four, neither of them
    // more than half.
    int code;
  };
  const double inf = std::numeric_limits<double>::infinity();
  Case cases[] = {
      {Mosaic(3, 3), 1},
      {Doubles(4, 1, {300, 4000, 65535, 10}), 0},
      {Doubles(4, 1, {0, 0, 0, 0}), -1},
      {Doubles(4, 1, {12, 255, 40, 0}), 2},
      {Doubles(4, 1, {0.5, inf, 0, 0}), 1},
      {Doubles(4, 1, {12, 300, 0, 0}), -1},
  };
  for (Case &c : cases)
    EXPECT_EQ(GuessValueScale(c.a), c.code);
}

// The guess as it was: a double copy of the array walked element by element.
int ReferenceValueScale(const Arry &array) {
  if (array.Rank() == 0 || !array.Data())
    return -1;
  const Arry values(array, ArrDouble, array.Type() == ArrDouble ? uint32_t{Arry::CopyShare} : 0u);
  ArrNDIter it;
  if (!it.Init(&values))
    return -1;
  int64_t n = 0, a = 0, b = 0, c = 0;
  do {
    double v;
    std::memcpy(&v, it.address, 8);
    ++n;
    // The tag is tested on the bits, before the value: a tagged pixel is a negative double and
    // would otherwise land in no class. Zeros and untagged finite negatives count in n alone.
    if (dRGB16Word(it.address, 3) == dRGB16PlainTag || !std::isfinite(v) || (v > 0 && v <= 1))
      ++a;
    else if (v > 0 && v <= 255)
      ++c;
    else if (v > 255)
      ++b;
  } while (it.Next());
  // The tests are strict and ordered: more than a sixteenth of unit values wins over more than
  // half of byte values. With n = 16 one unit value is not enough, as 16 < 16 is false.
  if (n < 16 * a)
    return 1;
  if (n < 2 * c)
    return 2;
  if (n < 2 * b)
    return 0;
  return -1;
}

// An array of the type and shape whose element i (memory order) is values[i % size], stored
// as the type stores it.
Arry Filled(ArryType type, std::vector<uint32_t> counts, const std::vector<double> &values) {
  Arry a(type, static_cast<int>(counts.size()), counts.data());
  const uint32_t size = a.ElementSize();
  for (uint32_t i = 0; i < a.Count(); ++i) {
    char *p = a.Data() + size_t{i} * size;
    const double v = values[i % values.size()];
    switch (type) {
    case ArrChar: {
      const auto x = static_cast<int8_t>(v);
      std::memcpy(p, &x, 1);
      break;
    }
    case ArrInt:
    case ArrLong: {
      const auto x = static_cast<int32_t>(v);
      std::memcpy(p, &x, 4);
      break;
    }
    case ArrFloat: {
      const auto x = static_cast<float>(v);
      std::memcpy(p, &x, 4);
      break;
    }
    default: // doubles; complex: the real part, the imaginary part the next value
      std::memcpy(p, &v, 8);
      if (type == ArrComplex) {
        const double im = values[(i + 1) % values.size()];
        std::memcpy(p + 8, &im, 8);
      }
    }
  }
  return a;
}

// The answer, or 9 when the guess throws (as converting some types does).
template <class Fn> int Answer(Fn &&guess, const Arry &a) {
  // Both guesses run through this, so a type that throws in one must throw in the other; 9 lies
  // outside the answers -1 to 2.
  try {
    return guess(a);
  } catch (...) {
    return 9;
  }
}

TEST(PixelHelpers, ValueScaleMatchesElementWalk) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // -0.0141 has the top word 0xBF8C, one below the tag, so it must count as an ordinary negative
  // value.
  const double tagged = dRGB16::Grey(7).AsDouble(), tagNear = -0.0141;
  // Mixes that sit on each side of the thresholds: a sixteenth of unit values, half of byte
  // values, half of larger values.
  const std::vector<std::vector<double>> mixes = {
      {tagged},
      {0.5, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3},
      {0.5, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3},
      {nan, 300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 0},
      {inf, -inf, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {12, 255, 40, 0},
      {12, 255, 0, 0},
      {300, 4000, 65535, 10},
      {300, 4000, 0, 10},
      {0, -5, -300, 1e300},
      {tagNear, 1000, 1000, 1000},
      {tagNear, tagNear, 1, 1, 2},
  };
  const ArryType types[] = {ArrChar, ArrInt,        ArrLong,   ArrFloat,
                            ArrDouble, ArrLongDouble, ArrComplex};
  const std::vector<std::vector<uint32_t>> shapes = {{37}, {13, 11}, {5, 4, 6}, {1, 40}};
  int cases = 0;
  for (const ArryType type : types)
    for (const auto &shape : shapes)
      for (const auto &mix : mixes) {
        Arry a = Filled(type, shape, mix);
        const std::string what = "type " + std::to_string(type) + " rank " +
                                 std::to_string(shape.size()) + " mix " +
                                 std::to_string(&mix - mixes.data());
        EXPECT_EQ(Answer(GuessValueScale, a), Answer(ReferenceValueScale, a)) << what;
        if (shape.size() >= 2) {
          // Views: every second element of the first dimension, and the transposed array.
          if (shape[0] >= 3) {
            Arry sub(a, type, Arry::CopyShare);
            // From index 1 in steps of 2, a length of 13 leaves 6 elements, the last one at index
            // 11.
            sub.SubRangeDim(1, static_cast<int32_t>(shape[0] - 1) / 2, 2, 0);
            EXPECT_EQ(Answer(GuessValueScale, sub), Answer(ReferenceValueScale, sub)) << what << " sub";
          }
          Arry turned(a, type, Arry::CopyShare);
          turned.Transpose();
          EXPECT_EQ(Answer(GuessValueScale, turned), Answer(ReferenceValueScale, turned)) << what << " turned";
        }
        ++cases;
      }
  EXPECT_EQ(cases, 7 * 4 * 12);
  // A colour image whose first sixteenth is tagged and whose rest is large: still 1.
  Arry image = Filled(ArrDouble, {64, 64}, {2000});
  // Tags 257 elements of 4096: 16 * 257 = 4112 exceeds 4096, so the answer is 1. Putting one back
  // to 2000 below leaves 256, and 4096 < 4096 fails; the 3840 large values then decide for 0.
  for (uint32_t i = 0; i < 64 * 4 + 1; ++i)
    std::memcpy(image.Data() + size_t{i} * 8, &tagged, 8);
  EXPECT_EQ(GuessValueScale(image), 1);
  EXPECT_EQ(ReferenceValueScale(image), 1);
  const double large = 2000;
  std::memcpy(image.Data() + size_t{64 * 4} * 8, &large, 8);
  EXPECT_EQ(GuessValueScale(image), 0);
  EXPECT_EQ(ReferenceValueScale(image), 0);
}

TEST(PixelHelpers, ChannelExtraction) {
  const Arry image = Mosaic(5, 5);
  struct Case {
    int32_t code;
    // The low two bits are the pattern; 4 means no mosaic and 8 half size.
    uint32_t flags;
    int32_t w, h;
    // For code -1 the last whole cell holds the greens 203 and 302: 505 >> 1 = 252.
    uint16_t first, last; // samples (0, 0) and (w - 1, h - 1)
  };
  const Case cases[] = {
      {0, 2, 3, 3, 0, 404},     // red of RGGB: columns and rows 0, 2, 4
      {2, 2, 2, 2, 101, 303},   // blue: 1, 3
      {1, 2, 2, 3, 1, 403},     // green of the red rows
      {0, 2 | 8, 2, 2, 0, 202}, // half size
      {-1, 2, 2, 2, 50, 252},   // (1 + 100) >> 1
      {-2, 2, 2, 4, 1, 302},    // alternating green sites, full height
      {-3, 2, 2, 2, 50, 252},   // mean of the cell
      {1, 4, 5, 5, 0, 404},     // not a mosaic: the word itself
      {0, 0, 3, 2, 100, 304},   // GBRG: red on the odd rows
  };
  for (const Case &c : cases) {
    ChannelImage ci;
    uint16_t *s = ci.Extract(image, c.code, c.flags, nullptr);
    ASSERT_NE(s, nullptr) << c.code << " " << c.flags;
    EXPECT_EQ(ci.Width(), c.w) << c.code << " " << c.flags;
    EXPECT_EQ(ci.Height(), c.h) << c.code << " " << c.flags;
    EXPECT_EQ(ci.Sample(0, 0), c.first) << c.code << " " << c.flags;
    EXPECT_EQ(ci.Sample(c.w - 1, c.h - 1), c.last) << c.code << " " << c.flags;
  }
  // A sub-field re-bases the pattern: starting at column 1 makes blue the even columns.
  const ArryRange field[2] = {{1, 4, 1}, {0, 5, 1}};
  ChannelImage ci;
  ASSERT_NE(ci.Extract(image, 2, 2, field), nullptr);
  // The origin is sample (0, 0) in image coordinates. Starting at column 1 turns pattern 2 into 3,
  // whose blue lies at field (0, 1), that is image (1, 1) with value 101.
  EXPECT_EQ(ci.originX, 1);
  EXPECT_EQ(ci.originY, 1);
  EXPECT_EQ(ci.Sample(0, 0), 101);
  EXPECT_EQ(ci.Extract(Mosaic(1, 1), 2, 2, nullptr), nullptr);
}

namespace {

// The plane as the plain per-pixel walk makes it, sample (x, y) at [y * w + x]; empty when
// there is none. Flags and codes as ChannelImage::Extract takes them.
std::vector<uint16_t> PlainPlane(const Arry &image, int32_t code, uint32_t flags,
                                 const ArryRange *field, int64_t &w, int64_t &h) {
  Arr2DIter src;
  src.Init(&image);
  const int32_t ox = field ? field[0].start : 0, oy = field ? field[1].start : 0;
  if (field)
    src.Restrict(field);
  const int64_t W = src.cursor[0].count, H = src.cursor[1].count;
  auto word = [&](int64_t x, int64_t y, int k) -> uint32_t {
    // The steps are byte distances and carry the layout, so a source stored row by row needs no
    // code of its own.
    return dRGB16Word(src.address + x * src.cursor[0].step + y * src.cursor[1].step, k);
  };
  // Parities of the colours within the 2 x 2 cell of the shifted pattern.
  const int32_t d = ShiftBayerPattern(static_cast<int32_t>(flags & 3), ox, oy);
  auto parity = [&](int32_t colour, int32_t &px, int32_t &py) {
    // Colours are 0 red, 1 green of the red rows, 2 blue and 3 the other green, tabled for pattern
    // 0. Pattern 2 flips the row parity: red moves from (0, 1) to (0, 0).
    static constexpr int32_t tx[4] = {0, 1, 1, 0}, ty[4] = {1, 1, 0, 0};
    px = (d & 1) ^ tx[colour];
    py = ((d >> 1) & 1) ^ ty[colour];
  };
  const bool mosaic = !(flags & ChannelNotMosaic);
  // Codes above 3 act as 3. Those below -3 fall through to the last branches: the cell mean in a
  // mosaic, word 1 otherwise.
  code = std::min(code, 3);
  int32_t px = 0, py = 0, g1x, g1y, g2x, g2y;
  parity(1, g1x, g1y);
  parity(3, g2x, g2y);
  w = W;
  h = H;
  if (mosaic) {
    if (code >= 0)
      parity(code, px, py);
    if (code == -2) {
      // Each row gives its own green site and rows are taken in pairs, so the height drops to an
      // even number: 5 gives 4.
      w = W / 2;
      h = H & ~int64_t{1};
    } else if (code < 0 || (flags & ChannelHalfSize)) {
      w = W / 2;
      h = H / 2;
    } else {
      // Of 5 columns parity 0 owns 0, 2 and 4, parity 1 owns 1 and 3; a width of 1 leaves parity 1
      // with none.
      w = px == 0 ? (W + 1) / 2 : W / 2;
      h = py == 0 ? (H + 1) / 2 : H / 2;
    }
  }
  std::vector<uint16_t> out;
  if (w <= 0 || h <= 0 || src.end)
    return out;
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x) {
      // 32 bits are needed because four words can add up to 262140 before the shift brings the
      // sample back under 65536.
      uint32_t s;
      if (!mosaic)
        s = code >= 0    ? word(x, y, code)
            : code == -3 ? (word(x, y, 0) + word(x, y, 1) + word(x, y, 2)) / 3
                         : word(x, y, 1);
      else if (code >= 0)
        s = word(2 * x + px, 2 * y + py, 0);
      else if (code == -1)
        s = (word(2 * x + g1x, 2 * y + g1y, 0) + word(2 * x + g2x, 2 * y + g2y, 0)) >> 1;
      else if (code == -2)
        s = word(2 * x + ((y & 1) == g1y ? g1x : g2x), y, 0);
      else
        s = (word(2 * x, 2 * y, 0) + word(2 * x + 1, 2 * y, 0) + word(2 * x, 2 * y + 1, 0) +
             word(2 * x + 1, 2 * y + 1, 0)) >>
            2;
      out.push_back(static_cast<uint16_t>(s));
    }
  return out;
}

// w x h pixels with four random words each; transposed: stored row by row (a transposed view).
Arry RandomWords(uint32_t w, uint32_t h, uint32_t seed, bool transposed = false) {
  const uint32_t counts[2] = {transposed ? h : w, transposed ? w : h};
  Arry a(ArrDouble, 2, counts);
  // The counts are swapped above and the transpose swaps them back, so both layouts appear as w x
  // h. Filling by (x, y) then gives the same pixels for the same seed in either layout.
  if (transposed)
    a.Transpose();
  std::mt19937 rng(seed);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      for (int k = 0; k < 4; ++k)
        SetdRGB16Word(At(a, x, y), k, static_cast<uint16_t>(rng()));
  return a;
}

} // namespace

TEST(PixelHelpers, ChannelExtractionMatchesThePlainWalk) {
  // Odd sizes that leave tiles part-filled, a source stored row by row, and sub-fields at odd
  // positions; every code with every pattern, mosaic or not, at half size or not.
  const ArryRange oddField[2] = {{3, 70, 1}, {1, 600, 1}};
  const ArryRange smallField[2] = {{1, 3, 1}, {2, 2, 1}};
  struct Case {
    const char *what;
    Arry image;
    const ArryRange *field;
  };
  const Case cases[] = {
      {"77 x 1031", RandomWords(77, 1031, 1), nullptr},
      {"row-major 75 x 530", RandomWords(75, 530, 2, true), nullptr},
      {"field of 77 x 1031", RandomWords(77, 1031, 3), oddField},
      {"field of 6 x 5", RandomWords(6, 5, 4), smallField},
      {"1 x 1", RandomWords(1, 1, 5), nullptr},
      {"2 x 3", RandomWords(2, 3, 6), nullptr},
  };
  const uint32_t kinds[] = {0, ChannelNotMosaic, ChannelHalfSize};
  for (const Case &c : cases)
    for (int32_t code = -4; code <= 4; ++code)
      for (uint32_t kind : kinds)
        for (uint32_t pattern = 0; pattern < 4; ++pattern) {
          const uint32_t flags = kind | pattern;
          const std::string what = std::string(c.what) + " code " + std::to_string(code) +
                                   " flags " + std::to_string(flags);
          int64_t w = 0, h = 0;
          const std::vector<uint16_t> want = PlainPlane(c.image, code, flags, c.field, w, h);
          ChannelImage ci;
          const uint16_t *got = ci.Extract(c.image, code, flags | ChannelStats, c.field);
          if (want.empty()) {
            EXPECT_EQ(got, nullptr) << what;
            continue;
          }
          ASSERT_NE(got, nullptr) << what;
          // The sizes are asserted before the comparison, which reads want.size() samples from
          // got.
          ASSERT_EQ(ci.Width(), w) << what;
          ASSERT_EQ(ci.Height(), h) << what;
          // channel keeps the code as passed, 4 included, although 4 extracts the same plane as 3.
          EXPECT_EQ(ci.channel, code) << what;
          ASSERT_TRUE(std::equal(want.begin(), want.end(), got)) << what;

          // The statistics gathered while extracting equal a separate pass over the plane.
          ChannelImage ref;
          ASSERT_NE(ref.Extract(c.image, code, flags, c.field), nullptr) << what;
          // The order is reset, one call per sample, then finish; the figures compared below are
          // read after that.
          ref.ResetStats();
          for (uint16_t s : want)
            ref.AddToStats(s);
          ref.FinishStats();
          EXPECT_EQ(ci.mean, ref.mean) << what;
          EXPECT_EQ(ci.sigma, ref.sigma) << what;
          EXPECT_EQ(ci.maxCount, ref.maxCount) << what;
          EXPECT_TRUE(std::equal(ref.deciles, ref.deciles + 9, ci.deciles)) << what;
        }
}

TEST(PixelHelpers, ChannelViewAndStatistics) {
  const Arry image = Mosaic(5, 5);
  ChannelImage view;
  ASSERT_TRUE(view.View(image, 0, 2, nullptr));
  // A view fills no buffer: sample (2, 1) comes from image pixel (4, 2), value 204.
  EXPECT_TRUE(view.buffer.empty());
  EXPECT_EQ(view.Width(), 3);
  EXPECT_EQ(view.Sample(2, 1), 204);
  // View refuses a plane one column wide, though Extract delivers one.
  EXPECT_FALSE(view.View(Mosaic(3, 3), 2, 2, nullptr)); // one blue column
  ChannelImage word;
  ASSERT_TRUE(word.View(image, 1, 4, nullptr));
  EXPECT_EQ(word.Sample(4, 4), 404);

  // Ten samples 0..9 in one row: deciles 0..7, maximum 9, mean 4, sigma 2.
  Arry row;
  CreateRGB16Image(row, 10, 1);
  for (int x = 0; x < 10; ++x)
    dRGB16::Grey(static_cast<uint16_t>(x)).Store(At(row, x, 0));
  ChannelImage ci;
  ASSERT_NE(ci.Extract(row, 0, 4 | 0x100, nullptr), nullptr);
  // The mean 4.5 and sigma sqrt(8.25) = 2.87 are cut, not rounded; sigma uses the square of the
  // exact mean, 20.25, and not 16.
  EXPECT_EQ(ci.mean, 4u);
  EXPECT_EQ(ci.sigma, 2u); // sqrt(28.5 - 20.25)
  for (int k = 0; k < 8; ++k)
    EXPECT_EQ(ci.deciles[k], k) << k;
  EXPECT_EQ(ci.deciles[8], 9);
  EXPECT_EQ(ci.maxCount, 1);
  EXPECT_TRUE(ci.histogram.empty());

  // Weighted by a mask of 0x8000 everywhere: every sample halves.
  std::vector<uint16_t> mask(10, 0x8000);
  Arr2DIter m;
  // Ten columns, one row, 2 bytes between samples and 20 between rows. 0x8000 / 65536 is a half,
  // so the top value 9 drops to 4 in the statistics, while the stored samples stay as they are.
  m.InitRaw(reinterpret_cast<char *>(mask.data()), 10, 1, 2, 20);
  ci.WeightedStats(&m);
  EXPECT_EQ(ci.deciles[8], 4);
  ChannelImage copy(ci);
  EXPECT_NE(copy.buffer.data(), ci.buffer.data());
  EXPECT_EQ(copy.Sample(9, 0), 9);

  DecodeSettings s;
  // Pattern 2 makes the 5-wide mosaic yield columns 0, 2 and 4; mode 0 below is no mosaic and
  // keeps the full width.
  s.decodeMode = DsModeBayer | (2 << DsModePatternShift);
  ChannelImage stars;
  ASSERT_NE(stars.ExtractForStars(Mosaic(5, 5), s, 0, nullptr), nullptr);
  EXPECT_EQ(stars.Width(), 3);
  s.decodeMode = 0;
  ASSERT_NE(stars.ExtractForStars(Mosaic(5, 5), s, 0, nullptr), nullptr);
  EXPECT_EQ(stars.Width(), 5);
}

TEST(PixelHelpers, MaxFilterSum) {
  MaxFilterSum m(2);
  for (int v : {5, 9, 1, 7})
    m.Add(v);
  EXPECT_EQ(m.sum, 22);
  EXPECT_EQ(m.largest[0], 9);
  EXPECT_EQ(m.largest[1], 7);
  m.DropLargest(2);
  EXPECT_EQ(m.sum, 6);
  EXPECT_EQ(m.count, 2);
  // largest is not refreshed by a drop, so this one takes off 9 again: 6 - 9 = -3.
  m.DropLargest(1);
  EXPECT_EQ(m.sum, -3);
  EXPECT_EQ(m.count, 1);
  m.DropLargest(1); // a single value stays
  EXPECT_EQ(m.count, 1);
  m.DropLargest(0);
  EXPECT_EQ(m.count, 1);

  EXPECT_EQ(GreenSitesInBlock(3), 5);
  EXPECT_EQ(GreenSitesInBlock(4), 8);
  EXPECT_EQ(MaxFilterCapacityBayerRB(3, 2), 2);
  EXPECT_EQ(MaxFilterCapacityBayerRB(9, 1), 1);
  // 20 is half of the 41 greens in a 9 x 9 block, rounded down; a 16 x 16 block has 128 greens and
  // still gets 32.
  EXPECT_EQ(MaxFilterCapacityBayerGreen(9, 2), 20);
  EXPECT_EQ(MaxFilterCapacityBayerGreen(16, 2), 32);
  EXPECT_EQ(MaxFilterCapacityMono(4, 2), 8);
  EXPECT_EQ(MaxFilterCapacityMono(4, 1), 1);
}

TEST(DecodeModes, ChoicesAndWords) {
  const int32_t modes[] = {-1, -2, 0, 1, 2, 3, -3, -4};
  for (uint32_t k = 0; k < 8; ++k)
    EXPECT_EQ(DecodeModeOfChoice(k | 0x380), modes[k]) << k;
  EXPECT_EQ(BinningChoiceOfIndex(0), 0);
  EXPECT_EQ(BinningChoiceOfIndex(1), 0);
  EXPECT_EQ(BinningChoiceOfIndex(2), 1);
  EXPECT_EQ(BinningChoiceOfIndex(3), 6);
  EXPECT_EQ(DecodeModeOfChoice(BinningChoiceOfIndex(3)), -3);

  DecodingBlock block;
  block.decodingChoice = 3;
  EXPECT_EQ(DecodeModeOfRawSettings(block), 1);
  block.rawOptions = DsRawMonochrome;
  // Monochrome turns mode 1 into -1 but leaves the -4 of choice 7 alone.
  EXPECT_EQ(DecodeModeOfRawSettings(block), -1);
  block.decodingChoice = 7;
  EXPECT_EQ(DecodeModeOfRawSettings(block), -4);

  EXPECT_EQ(EffectiveModeOfMosaicWord(0x03), 3);
  EXPECT_EQ(EffectiveModeOfMosaicWord(0x10), 2);
  EXPECT_EQ(EffectiveModeOfMosaicWord(0x11), 7);
  EXPECT_EQ(EffectiveModeOfMosaicWord(0x14), 4);
  EXPECT_EQ(RawFormatModeWord(0x0B, 9), 0x201u + 16 * 5 + 0x1000);
  EXPECT_EQ(RawFormatModeWord(0x13, 9), 0x211u);
  EXPECT_EQ(RawFormatModeWord(0x02, 9), 9u);

  DecodeSettings s; // options 0x083C: neither dark nor flat
  s.decodeMode = 0x11;
  s.options = DsOptApplyDark | DsOptApplyFlat | DsOptModeFlag40;
  EXPECT_EQ(EffectiveDecodeMode(s, 0), 0x11 | 0x2000 | 0x4000 | 0x400 | 0x800);
  s.options = DsOptApplyDark | DsOptModeFlag20;
  // The second argument 0x01 takes the place of decodeMode here: the 0x10 of 0x11 does not appear
  // in the result.
  EXPECT_EQ(EffectiveDecodeMode(s, 0x01), 0x201 | 0x1000);
}

TEST(PixelHelpers, RegionListAndMenus) {
  Arry list;
  RegionList::AddRect(list, {1, 2, 1}, {3, 4, 1});
  RegionList::AddRect(list, {5, 6, 1}, {7, 8, 1});
  // A rectangle adds a row of four numbers, two from either point; the third coordinate has no
  // place in it.
  ASSERT_EQ(list.DimSize(0), 4u);
  ASSERT_EQ(list.DimSize(1), 2u);
  EXPECT_EQ(D(list, 2, 0), 3);
  EXPECT_EQ(D(list, 3, 1), 8);

  // The state builds up from here on, so the order of the lines matters: 17892 needs just the
  // list, while 17891 also waits for a shown image.
  RegionMenuState s;
  s.hasRegionList = true;
  EXPECT_TRUE(RegionCommandState(17892, s).enabled);
  EXPECT_FALSE(RegionCommandState(17930, s).enabled);
  EXPECT_FALSE(RegionCommandState(17891, s).enabled);
  s.imageShown = true;
  CommandState mark = RegionCommandState(17891, s);
  EXPECT_TRUE(mark.enabled);
  EXPECT_EQ(mark.check, 1);
  s.displayState = 0x40;
  EXPECT_EQ(RegionCommandState(17891, s).check, 0);
  s.regionToolsLocked = true;
  EXPECT_FALSE(RegionCommandState(17891, s).enabled);
  EXPECT_FALSE(RegionCommandState(17935, s).enabled);
  s.hasWeights = true;
  // Weights enable 17955 even though the region tools are still locked.
  EXPECT_TRUE(RegionCommandState(17955, s).enabled);
  EXPECT_FALSE(RegionCommandState(17940, s).handled);
}

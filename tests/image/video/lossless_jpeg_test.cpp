#include "image/video/lossless_jpeg.h"
#include "image/video/support/ljpeg_encoder.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

std::vector<uint16_t> Pattern(int w, int h, int nc, int bits, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint16_t> s(size_t(w) * h * nc);
  const int top = (1 << bits) - 1;
  for (int y = 0; y < h; ++y)
    for (int i = 0; i < w * nc; ++i) {
      // Smooth ramps with noise and a few extremes, so all difference sizes occur.
      int v = (i * 97 + y * 131) % (top + 1) + int(rng() % 64) - 32;
      if ((i + y) % 17 == 0)
        v = (i + y) % 2 ? top : 0;
      s[size_t(y) * w * nc + i] = uint16_t(std::clamp(v, 0, top));
    }
  return s;
}

TEST(LosslessJpeg, RoundTripsEveryPredictorAndComponentCount) {
  struct Case {
    int predictor, components, precision, width, height;
  } cases[] = {
      {1, 1, 14, 33, 7}, {2, 1, 14, 16, 5}, {3, 1, 12, 9, 9},  {4, 1, 14, 20, 6}, {5, 1, 16, 11, 4},
      {6, 1, 14, 31, 8}, {7, 1, 10, 13, 3}, {1, 2, 14, 24, 6}, {4, 2, 14, 10, 5}, {5, 4, 12, 8, 4},
      {6, 2, 14, 12, 5}, {7, 4, 14, 7, 3},  {6, 1, 16, 1, 6},  {1, 1, 8, 40, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << "predictor " << c.predictor << ", components "
                                      << c.components << ", precision " << c.precision);
    const auto samples = Pattern(c.width, c.height, c.components, c.precision, 7);
    LjEncodeOptions o;
    o.predictor = c.predictor;
    o.precision = c.precision;
    const auto stream = EncodeLosslessJpeg(samples, c.width, c.height, c.components, o);
    std::vector<uint16_t> out(samples.size(), 0xABCD);
    ASSERT_EQ(DecodeLosslessJpeg(stream.data(), stream.size(), out.data(), out.size()), kLjOk);
    EXPECT_EQ(out, samples);
  }
}

TEST(LosslessJpeg, RoundTripsTablesOfShortAndLongCodes) {
  // All codes shorter than the decoder's short-code look-up, and long codes for every size but
  // two, so that differences are decoded whole, by code and extra bits, and by the long path.
  LjHuffmanSpec shortCodes{}, longCodes{};
  shortCodes.counts[4] = 17;
  longCodes.counts[1] = 2;
  longCodes.counts[12] = 15;
  for (int s = 0; s <= 16; ++s) {
    shortCodes.symbols.push_back(uint8_t(16 - s));
    longCodes.symbols.push_back(uint8_t(s == 0 ? 4 : s == 4 ? 0 : s));
  }
  for (const LjHuffmanSpec *t : {&shortCodes, &longCodes}) {
    const auto samples = Pattern(37, 9, 2, 14, 9);
    LjEncodeOptions o;
    o.table = *t;
    o.predictor = 4;
    const auto stream = EncodeLosslessJpeg(samples, 37, 9, 2, o);
    std::vector<uint16_t> out(samples.size());
    ASSERT_EQ(DecodeLosslessJpeg(stream.data(), stream.size(), out.data(), out.size()), kLjOk);
    EXPECT_EQ(out, samples);
  }
}

TEST(LosslessJpeg, StuffedByteAfterFfIsSkipped) {
  // One-bit codes, all of difference size 8, over the bytes 7F FF (00) FF (00) 00: the bits
  // read are 0 11111111 | 1 11111111 | 1 11111000.
  LosslessJpegState s;
  const uint8_t data[] = {0x7F, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00};
  s.data = data;
  s.length = sizeof data;
  s.tableBits = 1;
  s.table = {8u << 8 | 1, 8u << 8 | 1};
  EXPECT_EQ(NextJpegDifference(s), 255);
  EXPECT_EQ(NextJpegDifference(s), 255); // 252 if the 0x00 were read as data
  EXPECT_EQ(NextJpegDifference(s), 248);
}

TEST(LosslessJpeg, EncodedStreamWithFfBytesDecodes) {
  // Full-range noise gives many 0xFF bytes in the entropy-coded data.
  std::mt19937 rng(3);
  std::vector<uint16_t> samples(64 * 16);
  for (auto &v : samples)
    v = uint16_t(rng() & 0x3FFF);
  const auto stream = EncodeLosslessJpeg(samples, 64, 16, 1);
  size_t stuffed = 0;
  for (size_t k = 0; k + 1 < stream.size(); ++k)
    stuffed += stream[k] == 0xFF && stream[k + 1] == 0x00;
  ASSERT_GT(stuffed, 0u);
  std::vector<uint16_t> out(samples.size());
  ASSERT_EQ(DecodeLosslessJpeg(stream.data(), stream.size(), out.data(), out.size()), kLjOk);
  EXPECT_EQ(out, samples);
}

TEST(LosslessJpeg, SecondHuffmanTableReplacesTheFirst) {
  LjHuffmanSpec decoy{};
  decoy.counts[3] = 15; // 4-bit codes in another symbol order
  decoy.counts[4] = 2;
  for (int s = 16; s >= 0; --s)
    decoy.symbols.push_back(uint8_t(s));
  LjEncodeOptions o;
  o.decoyTable = &decoy;
  o.withComment = true; // a comment segment holding marker-like bytes is skipped
  const auto samples = Pattern(12, 4, 1, 14, 1);
  const auto stream = EncodeLosslessJpeg(samples, 12, 4, 1, o);
  std::vector<uint16_t> out(samples.size());
  ASSERT_EQ(DecodeLosslessJpeg(stream.data(), stream.size(), out.data(), out.size()), kLjOk);
  EXPECT_EQ(out, samples);
}

TEST(LosslessJpeg, SizeZeroDifferencesRepeatThePrediction) {
  // A constant image at the predictor's start value: every difference has size 0.
  std::vector<uint16_t> samples(10 * 3, 1 << 13);
  const auto stream = EncodeLosslessJpeg(samples, 10, 3, 1);
  std::vector<uint16_t> out(samples.size());
  ASSERT_EQ(DecodeLosslessJpeg(stream.data(), stream.size(), out.data(), out.size()), kLjOk);
  EXPECT_EQ(out, samples);
}

TEST(LosslessJpeg, RejectsBadStreamsWithoutWritingBeyondTheOutput) {
  const auto samples = Pattern(16, 8, 1, 14, 5);
  const auto good = EncodeLosslessJpeg(samples, 16, 8, 1);

  // Predictor 8 in SOS.
  LjEncodeOptions o;
  o.predictor = 8;
  const auto p8 = EncodeLosslessJpeg(samples, 16, 8, 1, o);
  std::vector<uint16_t> out(samples.size());
  EXPECT_EQ(DecodeLosslessJpeg(p8.data(), p8.size(), out.data(), out.size()), kLjCorrupt);

  // Truncated entropy data: the rows decoded before the end stay, the call fails.
  const size_t cut = good.size() / 2;
  std::vector<uint16_t> part(samples.size(), 0);
  EXPECT_EQ(DecodeLosslessJpeg(good.data(), cut, part.data(), part.size()), kLjCorrupt);
  EXPECT_EQ(part[0], samples[0]);

  // Output smaller than the stream describes: cut off, guarded by a canary.
  std::vector<uint16_t> small(16 * 3 + 1, 0x5A5A);
  EXPECT_EQ(DecodeLosslessJpeg(good.data(), good.size(), small.data(), 16 * 3), kLjOk);
  EXPECT_EQ(small.back(), 0x5A5A);
  EXPECT_TRUE(std::equal(small.begin(), small.end() - 1, samples.begin()));

  // A table naming a difference size above 16.
  auto bad = good;
  for (size_t k = 0; k + 1 < bad.size(); ++k)
    if (bad[k] == 0xFF && bad[k + 1] == 0xC4) {
      for (size_t i = 0; i < 17; ++i) // every symbol after the 16 counts
        bad[k + 4 + 1 + 16 + i] = 17;
      break;
    }
  std::vector<uint16_t> o3(samples.size());
  EXPECT_EQ(DecodeLosslessJpeg(bad.data(), bad.size(), o3.data(), o3.size()), kLjCorrupt);

  // Headers cut inside their segments, or no scan at all.
  for (size_t n : {size_t(1), size_t(4), size_t(10), size_t(25), size_t(60)}) {
    std::vector<uint16_t> o2(samples.size());
    EXPECT_NE(DecodeLosslessJpeg(good.data(), n, o2.data(), o2.size()), kLjOk) << n;
  }
}

} // namespace

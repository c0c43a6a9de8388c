// A mosaic decoded in place gives the same pixels to the bit whether its rows are decoded in one
// walk or in bands of rows on several threads, and whether it comes as pixels or as a grey plane.

#include "accum_test_support.h"
#include "image/calib/corr_iter.h"
#include "image/decode/load_context.h"
#include "image/decode/row_decoder.h"
#include "stack/accum/frame_prep.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

using namespace accum_test;

namespace {

// The frame's pixels after decoding it with the given threads, from its pixels or from a grey
// plane of the mosaic.
std::vector<unsigned char> Decoded(const Arry &mosaic, int threads, int8_t interpolation,
                                   CorrIter &corr, bool plane = false) {
#ifdef _OPENMP
  omp_set_num_threads(threads);
#else
  (void)threads;
#endif
  ImageFileIter frame(nullptr, nullptr);
  if (plane) {
    const int32_t w = static_cast<int32_t>(mosaic.DimSize(0));
    uint16_t *samples = frame.PrepareGreyPlane(w, static_cast<int32_t>(mosaic.DimSize(1)));
    EXPECT_NE(samples, nullptr);
    Arr2DIter from;
    from.Init(&mosaic);
    int32_t x = 0, y = 0;
    do {
      samples[size_t(y) * w + x] = dRGB16Word(from.address, 0);
      if (++x == w)
        x = 0, ++y;
    } while (from.Next());
  } else {
    auto image = std::make_unique<Arry>();
    image->Assign(mosaic, 0);
    EXPECT_TRUE(frame.TakeArray(image.release()));
  }
  RowDecoder d;
  d.SetPhase(1);
  d.SetBayerInput(true);
  d.interpolation = interpolation;
  d.level = 300;
  d.SetColorFactors(1.25, 0.75);
  corr.Rewind();
  EXPECT_TRUE(DecodeFrameInPlace(frame, d, corr));
#ifdef _OPENMP
  omp_set_num_threads(2);
#endif
  std::vector<unsigned char> bytes;
  Arr2DIter it;
  it.Init(frame.GetArray());
  do
    bytes.insert(bytes.end(), it.address, it.address + 8);
  while (it.Next());
  return bytes;
}

} // namespace

TEST(BayerDecodeInPlace, BandsOfRowsGiveTheSerialPixelsToTheBit) {
  // Heights of one band only, of bands of equal and unequal rows; bilinear and simple
  // interpolation; without correction and through dark and flat keeping signs.
  std::vector<float> table(kFlatTableSize);
  for (int v = 0; v < kFlatTableSize; ++v)
    table[v] = v > 0 ? 30000.0f / static_cast<float>(v) : 1.0f;
  for (const int32_t h : {67, 128, 301})
    for (const int8_t interpolation : {int8_t{1}, int8_t{-1}})
      for (const bool correct : {false, true}) {
        const int32_t w = 37;
        std::mt19937 rng(static_cast<uint32_t>(h * 10 + interpolation + 3 * correct));
        const Arry mosaic = MakeImage(w, h, [&](int32_t, int32_t) {
          return dRGB16::Grey(static_cast<uint16_t>(rng() % 6 ? rng() % 40000 : rng() % 65536));
        });
        const Arry dark =
            MakeImage(w, h, [&](int32_t, int32_t) { return dRGB16::Grey(rng() % 3000); });
        const Arry flat =
            MakeImage(w, h, [&](int32_t, int32_t) { return dRGB16::Grey(20000 + rng() % 20000); });
        CorrIter corr;
        if (correct) {
          corr.SetDark(&dark, nullptr);
          corr.SetFlat(&flat, nullptr);
          corr.SetFlatTable(table.data());
          corr.keepSign = 1;
          corr.SetMode(3);
        }
        SCOPED_TRACE("height " + std::to_string(h) + ", interpolation " +
                     std::to_string(interpolation) + (correct ? ", corrected" : ""));
        const auto serial = Decoded(mosaic, 1, interpolation, corr);
        EXPECT_TRUE(Decoded(mosaic, 8, interpolation, corr) == serial);
        EXPECT_TRUE(Decoded(mosaic, 3, interpolation, corr) == serial);
        for (const int threads : {1, 3, 8})
          EXPECT_TRUE(Decoded(mosaic, threads, interpolation, corr, true) == serial) << threads;
      }
}

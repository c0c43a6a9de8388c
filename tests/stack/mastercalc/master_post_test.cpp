/*
 * Checks what is done to a summed master after its last frame, and how frames are let into a
 * master sum in the first place. Most tests build a small sum whose pixels carry a weight (the
 * number of frames accepted there), run one step on it, and compare both pixels and the text
 * appended for the user. Values are sums over the frames, so many expected numbers are a level per
 * frame times the frame count. Bad pixels and gaps are filled from their neighbours, which is why
 * those images are uniform apart from the pixel under test.
 */
#include "stack/mastercalc/master_post.h"

#include "image/decode/load_context.h"
#include "image/pixels/bad_pixel_interp.h"
#include "image/pixels/drgb16.h"
#include "stack/accum/hires_channel_sum.h"
#include "stack/accum/work_image.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A plain sum of n frames whose pixels are given per channel (value per frame x n).
void FillSum(WorkImage &wi, int32_t w, int32_t h, uint32_t n,
             const std::function<void(int32_t, int32_t, uint32_t[3])> &f, int lastChannel = 2) {
  wi.lastChannel = lastChannel;
  wi.AllocatePlain(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
  wi.Clear(false);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // Cleared for each pixel, so a callback for a single-channel image may set v[0] alone.
      uint32_t v[3] = {0, 0, 0};
      f(x, y, v);
      HiResPixel &p = wi.At(x, y);
      for (int c = 0; c < 3; ++c)
        p[c] = static_cast<int32_t>(v[c] * n);
      // The weight says how many frames were accepted at this pixel. Tests of gaps lower it
      // afterwards, while the frame count of the image stays at n.
      p.w = static_cast<int32_t>(n);
    }
  wi.frames = n;
}

// A string that holds no text yet has a null pointer, which std::string must not be built from.
std::string Text(const NewStr &t) { return t.text ? t.text : ""; }

} // namespace

// A cell is numbered (x & 1) + 2 * (y & 1), and the channels are 0 red, 1 green, 2 blue. Pattern 0
// "GB/RG" thus reads 1, 2, 0, 1.
TEST(MasterPost, BayerCellsFollowThePatternConvention) {
  // The pattern names read the first row, then the second: 0 "GB/RG" has green and blue at
  // y = 0, red and green at y = 1.
  const int expected[4][4] = {{1, 2, 0, 1}, {2, 1, 1, 0}, {0, 1, 1, 2}, {1, 0, 2, 1}};
  for (int pattern = 0; pattern < 4; ++pattern)
    for (int cell = 0; cell < 4; ++cell)
      EXPECT_EQ(BayerCellChannel(cell, pattern), expected[pattern][cell])
          << "pattern " << pattern << " cell " << cell;
}

// The order is by row, then by column. The two entries at (5, 2) become one whose bits are
// combined, 1 | 4 = 5, and the work count is taken after merging, so it is 3 and not 4.
TEST(MasterPost, RowListIsSortedAndMerged) {
  PixelEntryBuffer in;
  in.Append(5, 2, 1);
  in.Append(1, 0, 2);
  in.Append(5, 2, 4);
  in.Append(0, 2, 1);
  BadPixelRowList out;
  ToRowList(in, out, 10);
  ASSERT_EQ(out.entries.size(), 3u);
  EXPECT_EQ(out.entries[0].y, 0);
  EXPECT_EQ(out.entries[1].x, 0);
  EXPECT_EQ(out.entries[2].x, 5);
  EXPECT_EQ(out.entries[2].bits, 5);
  EXPECT_EQ(out.toDo, 3u);
}

// Two frames at 1000, 4000 and 2000 sum to 2000, 8000 and 4000; green is the brightest, so red is
// multiplied by 4 and blue by 2 to reach 8000.
TEST(MasterPost, EqualisingScalesDarkerChannelsToTheBrightest) {
  WorkImage wi;
  FillSum(wi, 4, 4, 2, [](int32_t, int32_t, uint32_t v[3]) {
    v[0] = 1000;
    v[1] = 4000;
    v[2] = 2000;
  });
  FlatMasterOptions o;
  o.bits = FlatEqualise;
  NewStr text;
  text.Assign("");
  FlatPostRun run;
  PostProcessFlat(wi, o, run, text, nullptr);
  EXPECT_EQ(Text(text), ", R * 4, B * 2");
  EXPECT_EQ(wi.At(1, 1).r, 8000);
  EXPECT_EQ(wi.At(1, 1).g, 8000);
  EXPECT_EQ(wi.At(1, 1).b, 8000);

  // A single channel is never equalised.
  WorkImage mono;
  FillSum(mono, 2, 2, 1, [](int32_t, int32_t, uint32_t v[3]) { v[0] = 10; });
  // Equalising is requested here too, yet the text names only the monochrome channel and no
  // factor.
  o.bits = FlatEqualise | FlatMonochrome | FlatRed;
  run.channels = 1;
  text.Assign("");
  PostProcessFlat(mono, o, run, text, nullptr);
  EXPECT_EQ(Text(text), " Monochrom(R)");
  EXPECT_EQ(mono.lastChannel, 0);
}

// The limits are on a scale of 0 to 256, and the levels are 256 times that. The dead pixel is at 1
// per frame, below the limit of 10, and its neighbours are at 100.
TEST(MasterPost, LowCutRemovesDarkPixelsAndInterpolatesThem) {
  WorkImage wi;
  FillSum(wi, 5, 5, 4, [](int32_t x, int32_t y, uint32_t v[3]) {
    const uint32_t level = x == 2 && y == 2 ? 256 : 100 * 256; // one dead pixel
    v[0] = v[1] = v[2] = level;
  });
  FlatMasterOptions o;
  o.bits = FlatRemovePixels;
  o.lowLimit = 10.0;
  o.highLimit = 255.9961; // no high cut at 255.9 and above
  NewStr text;
  text.Assign("");
  FlatPostRun run;
  const FlatPostResult r = PostProcessFlat(wi, o, run, text, nullptr);
  EXPECT_EQ(Text(text), ", Low-Cut 10: 1");
  EXPECT_EQ(r.notReconstructed, 0u);
  // The filled value must again be a sum of 4 frames, or the pixel would come out dark beside its
  // neighbours.
  EXPECT_EQ(wi.At(2, 2).r, 4 * 100 * 256);

  // With both limits out of effect the removal flag alone does nothing, and no text is added.
  o.lowLimit = 0; // no low cut either
  text.Assign("");
  PostProcessFlat(wi, o, run, text, nullptr);
  EXPECT_EQ(Text(text), "");
}

TEST(MasterPost, DemosaicedSumPutsEachSiteIntoItsChannel) {
  // A mosaic of pattern 2 where red sites read 100, green 200 and blue 300, summed twice.
  const int pattern = 2;
  WorkImage wi;
  FillSum(
      wi, 6, 6, 2,
      [&](int32_t x, int32_t y, uint32_t v[3]) {
        // Each site gets the level of the colour its filter passes; pattern 2 has red at (0, 0)
        // and blue at (1, 1).
        const int c = BayerCellChannel((x & 1) + 2 * (y & 1), pattern);
        v[0] = 100u * (c + 1);
      },
      0);
  // The single-channel sum becomes a three-channel image holding values per frame: a red site goes
  // in as 2 * 100 and comes out as 100. Only the inner 4 x 4 pixels are compared, not the border.
  DemosaicSum(wi, pattern);
  ASSERT_EQ(wi.lastChannel, 2);
  for (int32_t y = 1; y < 5; ++y)
    for (int32_t x = 1; x < 5; ++x) {
      EXPECT_EQ(wi.At(x, y).r, 100) << x << "," << y;
      EXPECT_EQ(wi.At(x, y).g, 200) << x << "," << y;
      EXPECT_EQ(wi.At(x, y).b, 300) << x << "," << y;
    }
}

// At 85 % the remaining 15 % of 10 frames is 1.5, rounded to S = 2. The pixels accepted in 1 and
// in 0 frames lie under it and both get 512. The weight of the first stays at 1.
TEST(MasterPost, DarkHotLimitAndGaps) {
  // Ten frames; pixel (0,0) accepted in 1 frame, (1,0) in none.
  WorkImage wi;
  FillSum(
      wi, 3, 3, 10, [](int32_t, int32_t, uint32_t v[3]) { v[0] = 50; }, 0);
  wi.At(0, 0).w = 1;
  wi.At(0, 0).r = 50;
  wi.At(1, 0).w = 0;
  wi.At(1, 0).r = 0;
  NewStr text;
  text.Assign("");
  ApplyDarkHotLimit(wi, 100, 1.0, text); // nothing at 100 %
  EXPECT_EQ(Text(text), "");
  ApplyDarkHotLimit(wi, 85, 2.0, text); // S = floor(1.5 + 0.5) = 2
  EXPECT_EQ(Text(text), " Hot-Limit 85% -> 2");
  EXPECT_EQ(wi.At(0, 0).w, 1);
  EXPECT_EQ(wi.At(0, 0).r, 512);
  EXPECT_EQ(wi.At(1, 0).r, 512);

  WorkImage gaps;
  FillSum(
      gaps, 3, 3, 4, [](int32_t, int32_t, uint32_t v[3]) { v[0] = 50; }, 0);
  gaps.At(1, 1).w = 0;
  gaps.At(1, 1).r = 0;
  text.Assign("");
  EXPECT_EQ(FillDarkGaps(gaps, -1, text, nullptr), 0u);
  EXPECT_EQ(Text(text), ", 1 Pixel interpoliert");
  // 4 frames of 50 each: the gap is filled on the scale of the sum, like its neighbours.
  EXPECT_EQ(gaps.At(1, 1).r, 200);
}

// A sample is dropped when all three colours exceed their limits or when their sum exceeds three
// times the mean limit. One or two bright colours alone do not drop it.
TEST(MasterPost, RgbCutOutKeepsOnlySamplesBelowTheLimits) {
  // Limits 100 per colour and a mean of 150 (x 256); the reference dark lowers every sample by
  // 20 x 256 before the tests.
  struct Case {
    const char *what;
    uint16_t r, g, b;
    bool kept;
  } cases[] = {
      {"dark", 50 << 8, 60 << 8, 70 << 8, true},
      {"one colour over", 130 << 8, 60 << 8, 70 << 8, true},
      {"all colours over", 130 << 8, 125 << 8, 121 << 8, false},
      {"mean over", 110 << 8, 119 << 8, 119 << 8, true}, // 89+99+99 < 3 x 150 after the dark
      {"sum over", 200 << 8, 200 << 8, 120 << 8, false}, // 180 + 180 + 100 > 450
  };
  Arry dark;
  CreateRGB16Image(dark, 1, 1);
  dRGB16::Grey(20 << 8).Store(dark.Data());
  for (const Case &c : cases) {
    WorkImage wi;
    wi.lastChannel = 2;
    wi.limit[0] = wi.limit[1] = wi.limit[2] = 100 << 8;
    wi.limitMode = 150 << 8;
    // The sum only points to the reference dark, so the dark is declared outside the loop and
    // outlives every sum.
    wi.reference = &dark;
    Arry frame;
    CreateRGB16Image(frame, 1, 1);
    dRGB16::Make(c.r, c.g, c.b, dRGB16PlainTag).Store(frame.Data());
    for (int k = 0; k < 2; ++k) {
      ImageFileIter it(&frame);
      ASSERT_EQ(wi.AddForMaster(it), nullptr) << c.what;
    }
    // Both frames count for the run even where the sample was dropped; the rejection shows only in
    // the pixel's weight.
    EXPECT_EQ(wi.frames, 2u);
    EXPECT_EQ(wi.At(0, 0).w, c.kept ? 2 : 0) << c.what;
    // The dark serves the tests alone: what is summed is the sample as it came, 2 * g and not 2 *
    // (g - 20 * 256).
    EXPECT_EQ(wi.At(0, 0).g, c.kept ? 2 * c.g : 0) << c.what;
  }
}

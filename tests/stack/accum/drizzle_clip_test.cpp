// Sigma clipping in Bayer drizzle: each colour of a working pixel gets only its own photosites,
// so the clip has to judge the samples of that colour. Hot photosites that sit still on the
// sensor land on other sky pixels in every dithered frame; with enough frames they are
// rejected, and where too few samples of a colour make the clip blind the description says so.

#include "accum_test_support.h"

#include "image/calib/corr_iter.h"
#include "image/decode/decode_settings.h"
#include "image/decode/load_context.h"
#include "image/decode/row_decoder.h"
#include "stack/accum/rejection_controller.h"
#include "stack/accum/work_image.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace accum_test;

namespace {

constexpr int32_t kSize = 64; // working pixels 8 from the border are reached by every frame
constexpr double kNoise = 20;
constexpr uint16_t kHot = 30000;
// The RGGB sky: red, green and blue photosites.
constexpr double kLevel[3] = {1300, 1000, 800};

// Photosite (x, y) of an RGGB mosaic whose first row is row 0: its colour.
int SiteColour(int32_t x, int32_t y) { return (y & 1) ? ((x & 1) ? 2 : 1) : ((x & 1) ? 1 : 0); }

struct DrizzleRun {
  std::unique_ptr<WorkImage> wi = std::make_unique<WorkImage>();
  std::string description;
  int64_t rejected = 0;
};

// n frames of the flat sky dithered by whole pixels, with the same hot photosites in each,
// drizzled with sigma clipping (k = 3) in two passes: every sample has the full weight.
DrizzleRun Drizzle(int n) {
  DrizzleRun r;
  WorkImage &wi = *r.wi;
  wi.AllocatePlain(kSize, kSize);
  DecodeSettings s;
  s.decodeMode = static_cast<uint16_t>(DsModeBayer | (2 << DsModePatternShift) | 1);
  s.options |= DsOptModeFlag20;
  wi.decoder.Init(&s, 0, 0, false);
  wi.decoder.interpolation = 0;
  wi.Clear(false);
  wi.includeEdges = 1;
  RejectionController rc;
  rc.Attach(2, &wi, false);
  rc.SetSigmaFactor(3.0f);
  // Each of the four row and column parities in turn, so every colour of a working pixel gets
  // a quarter (green half) of the frames, and no shift twice: every hot landing stands alone.
  std::vector<ImageAlignment> align(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) {
    const int j = k >> 2;
    align[static_cast<size_t>(k)].dx = static_cast<float>((2 * (j % 4) - 4 + (k & 1)) * 256);
    align[static_cast<size_t>(k)].dy = static_cast<float>((2 * (j / 4) - 6 + (k >> 1 & 1)) * 256);
  }
  CorrIter none;
  for (int pass = 0; pass < 2; ++pass) {
    std::mt19937 noise(99);
    std::normal_distribution<double> nd(0, kNoise);
    for (int k = 0; k < n; ++k) {
      Arry frame = MakeImage(kSize, kSize, [&](int32_t x, int32_t y) {
        if (x % 11 == 5 && y % 13 == 6)
          return dRGB16::Grey(kHot);
        return dRGB16::Grey(static_cast<uint16_t>(kLevel[SiteColour(x, y)] + nd(noise)));
      });
      ImageFileIter it(&frame);
      rc.rejected = 0;
      EXPECT_TRUE(AddFrameCorrected(wi, it, align[static_cast<size_t>(k)], none, 0, rc));
      r.rejected += rc.rejected;
    }
    rc.FinishPass();
    if (pass == 0)
      rc.StartNextPass();
  }
  NewStr text;
  rc.Describe(&text);
  r.description = text.text ? text.text : "";
  wi.Normalize(0, 1.0);
  return r;
}

// The largest distance of a channel from its sky level, in noise sigmas of one frame, inside
// the area every frame covers.
double WorstDeviation(WorkImage &wi) {
  double worst = 0;
  for (int32_t y = 8; y < kSize - 8; ++y)
    for (int32_t x = 8; x < kSize - 8; ++x)
      for (int c = 0; c < 3; ++c)
        worst = std::max(worst, std::abs(wi.At(x, y)[c] - kLevel[c]) / kNoise);
  return worst;
}

} // namespace

TEST(DrizzleClip, HotPhotositesOfEachColourAreRejectedWithEnoughFrames) {
  DrizzleRun many = Drizzle(48);
  EXPECT_GT(many.rejected, 0);
  EXPECT_LT(WorstDeviation(*many.wi), 6.0);
  EXPECT_EQ(many.description.find("Achtung"), std::string::npos) << many.description;
}

TEST(DrizzleClip, TooFewSamplesOfAColourAreNamed) {
  DrizzleRun few = Drizzle(12);
  EXPECT_NE(few.description.find("Sigma-Clipping < 3 Sigma\r\n"), std::string::npos);
  EXPECT_NE(few.description.find("Achtung"), std::string::npos) << few.description;
}

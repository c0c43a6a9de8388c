// The float flat frames of one master computation are read at one scale, the first frame's:
// a brighter later frame is summed at that scale, not at its own.

#include "imagewin/mastercalc/master_test_support.h"
#include "imagewin/view/image_window_fixture.h"

#include "image/files/float_scale.h"
#include "imagewin/mastercalc/corr_progress_dialog.h"
#include "stack/accum/work_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace imagewintest;

namespace {

class FlatFramesScaleTest : public ImageWindowTest {};

constexpr int kW = 40, kH = 30;

// A flat normalised to its mean, frame i at (1 + i) times its level (twilight flats brighten
// or darken from frame to frame).
double FlatValue(int i, int x, int y) {
  const double r2 = ((x - 19.5) * (x - 19.5) + (y - 14.5) * (y - 14.5)) / (19.5 * 19.5 + 14.5 * 14.5);
  return (1 + i) * (1.16 - 0.44 * r2);
}

} // namespace

TEST_F(FlatFramesScaleTest, FlatFramesOfARunShareTheFirstFramesScale) {
  mastertest::Scratch s;
  const auto names = mastertest::WriteFloatFrames(s, "flat", 2, kW, kH, FlatValue);
  ::DroppedFiles files;
  std::vector<std::string> paths;
  for (const auto &n : names)
    paths.push_back(s.File(n));
  files.AddNames(paths);
  WorkImage wi;
  MasterAccumulation request;
  request.list = &files;
  request.work = &wi;
  request.flatFrames = 1;
  uitest::Prompts prompts; // no message may come: nothing is clipped
  CorrProgressDialog job(frame, request);
  EXPECT_EQ(job.RunModal(), IDOK);
  ASSERT_EQ(wi.frames, 2u);
  // The first frame's bulk at a quarter of white; the second frame, twice as bright, at the same
  // factor: the sum is three times the first frame's values in every pixel.
  std::vector<float> first;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      first.push_back(static_cast<float>(FlatValue(0, x, y)));
  std::nth_element(first.begin(), first.begin() + first.size() / 2, first.end());
  const double factor = job.FloatFactor();
  EXPECT_NEAR(factor * first[first.size() / 2], kUnitTop * kFlatBulk, kUnitTop * kFlatBulk * 0.01);
  for (int y = 0; y < kH; y += 7)
    for (int x = 0; x < kW; x += 3)
      EXPECT_NEAR(static_cast<double>(wi.At(x, y).r), 3 * factor * FlatValue(0, x, y), 2.0)
          << x << "," << y;
  EXPECT_TRUE(prompts.Failures().empty());
}

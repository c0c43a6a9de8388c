/*
 * Checks reset_A_coords, from two star lists to a fitted transform, on synthetic star fields whose
 * true mapping is known. RandomField draws positions and peaks, ListOf turns a field into the
 * StarList a frame would show through a mapping, and RmsOver measures how far the fitted transform
 * lies from that mapping. Without a prior, the transform in s.result takes coordinates of the
 * first list to those of the second. All coordinates count from the frame's centre. Fixed seeds
 * repeat the same stars, noise and losses on every run of a build.
 */
#include "align/match/match_driver.h"
#include "align/settings/align_settings.h"
#include "align/stars/star_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace {

using Map = std::function<void(double &, double &)>;

struct Field {
  std::vector<std::array<double, 3>> stars; // x, y (from the centre), peak
};

Field RandomField(int n, double w, double h, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> ux(-w / 2, w / 2), uy(-h / 2, h / 2), up(0.01, 1);
  Field f;
  // Squaring the peak makes faint stars more common than bright ones: a draw of 0.5 becomes 0.25,
  // and the range is 0.0001 to 1.
  for (int i = 0; i < n; ++i)
    f.stars.push_back({ux(rng), uy(rng), std::pow(up(rng), 2)});
  return f;
}

// A star list of the field's stars mapped by m that stay inside w x h, each position with
// measuring noise; drop and fakes are fractions of removed stars and added false detections.
StarList ListOf(const Field &f, const Map &m, double w, double h, uint32_t seed,
                double jitter = 0.02, double drop = 0, double fakes = 0) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0, jitter);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<StarRec> stars;
  for (const auto &s : f.stars) {
    double x = s[0], y = s[1];
    m(x, y);
    // The frame test sees the mapped position before noise, so a star at the edge may end up
    // slightly outside. Draws of u are never below 0, so drop = 0 loses no star.
    if (std::fabs(x) > w / 2 || std::fabs(y) > h / 2 || u(rng) < drop)
      continue;
    StarRec r;
    r.x = x + noise(rng);
    r.y = y + noise(rng);
    r.peak = s[2];
    r.sortKey = -r.peak;
    stars.push_back(r);
  }
  // Counted from the stars that were kept, not from the field: 404 kept stars and fakes = 0.2 give
  // 80.8, cut to 80.
  const int extra = static_cast<int>(fakes * stars.size());
  for (int k = 0; k < extra; ++k) {
    StarRec r;
    r.x = (u(rng) - 0.5) * w;
    r.y = (u(rng) - 0.5) * h;
    // Uniform, not squared like the real peaks, so false stars tend to be bright and rank high in
    // the sorted list.
    r.peak = u(rng);
    r.sortKey = -r.peak;
    stars.push_back(r);
  }
  std::sort(stars.begin(), stars.end(),
            [](const StarRec &a, const StarRec &b) { return a.sortKey < b.sortKey; });
  StarList l;
  // Taken before the move below, after which stars must not be asked for its size.
  const int32_t n = static_cast<int32_t>(stars.size());
  l.SetStars(std::move(stars), n, n + 1);
  l.axis[0].half = static_cast<float>(std::floor(w / 2));
  l.axis[1].half = static_cast<float>(std::floor(h / 2));
  // Start values beyond any position, so the first star sets all four bounds. An empty list keeps
  // the minimum above the maximum.
  l.minX = l.minY = 1e22;
  l.maxX = l.maxY = -1e22;
  for (int32_t i = 0; i < n; ++i) {
    l.minX = std::min(l.minX, l[i].x), l.maxX = std::max(l.maxX, l[i].x);
    l.minY = std::min(l.minY, l[i].y), l.maxY = std::max(l.maxY, l[i].y);
  }
  return l;
}

// RMS distance between the found transform and the true mapping over a grid on the frame.
double RmsOver(const PolyTransform &t, const Map &truth, double w, double h) {
  double sum = 0;
  int n = 0;
  for (double x = -w / 2; x <= w / 2; x += w / 10)
    for (double y = -h / 2; y <= h / 2; y += h / 10) {
      // Two copies of the grid point, because both Apply and truth overwrite their arguments.
      double fx = x, fy = y, tx = x, ty = y;
      t.Apply(fx, fy, t.order);
      truth(tx, ty);
      sum += (fx - tx) * (fx - tx) + (fy - ty) * (fy - ty);
      ++n;
    }
  return std::sqrt(sum / n);
}

// Turns about the centre and scales first, then shifts, so dx and dy are themselves neither turned
// nor scaled.
Map Similarity(double dx, double dy, double degrees, double scale) {
  const double a = degrees * M_PI / 180;
  return [=](double &x, double &y) {
    const double X = scale * (std::cos(a) * x - std::sin(a) * y) + dx;
    const double Y = scale * (std::sin(a) * x + std::cos(a) * y) + dy;
    // Written back only now, since Y above still needs the old x.
    x = X, y = Y;
  };
}

} // namespace

TEST(MatchDriver, RecoversShiftRotationAndScale) {
  const double W = 1600, H = 1200;
  // The field reaches 100 pixels past the frame on every side, so that shift, turn and scale bring
  // real stars into the second frame instead of leaving bare margins.
  const Field field = RandomField(700, W + 200, H + 200, 5);
  std::mt19937 rng(77);
  std::uniform_real_distribution<double> shift(-50, 50), turn(-2, 2), scale(0.98, 1.02);
  for (int trial = 0; trial < 6; ++trial) {
    const Map truth = Similarity(shift(rng), shift(rng), turn(rng), scale(rng));
    StarList a = ListOf(
        field, [](double &, double &) {}, W, H, 100 + trial);
    // Every other trial loses 20 % of its stars and gains 20 % false ones.
    const double loss = trial % 2 ? 0.2 : 0.0;
    // Seeds other than those of list a keep the noise of the two lists independent.
    StarList b = ListOf(field, truth, W, H, 200 + trial, 0.02, loss, loss);
    AlignSettings s = AlignSettings::Defaults();
    s.scaling = AlignSettings::ScaleAnisotropic;
    ASSERT_EQ(reset_A_coords(a, b, s, nullptr), nullptr) << trial;
    const PolyTransform &t = s.result.transform;
    EXPECT_LT(RmsOver(t, truth, W, H), 0.05) << trial;
    // About 533 of the 700 stars fall inside the frame (1600 · 1200 out of 1800 · 1400), and about
    // 427 are left after a 20 % loss, so the limit of 300 suits the odd trials too.
    EXPECT_GT(t.N_ok, 300) << trial;
  }
}

TEST(MatchDriver, ExactShiftAndSnappedScale) {
  const Field field = RandomField(300, 1200, 900, 8);
  StarList a = ListOf(
      field, [](double &, double &) {}, 1000, 800, 1, 0);
  StarList b = ListOf(field, Similarity(12.5, -7.25, 0, 1), 1000, 800, 2, 0);
  for (int16_t scaling : {0, 2, 3}) {
    AlignSettings s = AlignSettings::Defaults();
    s.scaling = scaling;
    ASSERT_EQ(reset_A_coords(a, b, s, nullptr), nullptr) << scaling;
    const PolyTransform &t = s.result.transform;
    EXPECT_NEAR(t.cx[0], 12.5, 1e-9);
    EXPECT_NEAR(t.cy[0], -7.25, 1e-9);
    EXPECT_NEAR(t.cx[1], 1, 1e-12);
    EXPECT_NEAR(t.cy[2], 1, 1e-12);
    // The result holds the shift in 1/256 pixel: 12.5 · 256 = 3200.
    EXPECT_NEAR(s.result.dx, 12.5 * 256, 1e-3);
    EXPECT_EQ(s.result.scale, 1.0f);
  }
}

TEST(MatchDriver, ThirdOrderDistortion) {
  const double W = 2000, H = 1500;
  const Field field = RandomField(800, W, H, 21);
  const Map truth = [](double &x, double &y) {
    // At the corner (1000, 750) r2 is 1562500: the cubic terms add 0.625 to X and about 0.59 to Y,
    // the quadratic ones 2.25 and −2, all far above the 0.05 allowed below.
    const double r2 = x * x + y * y;
    const double X = 4 + 0.999 * x + 0.01 * y + 3e-6 * x * y + 4e-10 * x * r2;
    const double Y = -6 - 0.01 * x + 1.001 * y - 2e-6 * x * x + 5e-10 * y * r2;
    x = X, y = Y;
  };
  StarList a = ListOf(
      field, [](double &, double &) {}, W, H, 1);
  StarList b = ListOf(field, truth, W, H, 2);
  AlignSettings s = AlignSettings::Defaults();
  s.options |= AlignSettings::OptThirdOrder;
  s.scaling = AlignSettings::ScaleAnisotropic;
  ASSERT_EQ(reset_A_coords(a, b, s, nullptr), nullptr);
  EXPECT_EQ(s.result.transform.order, 3);
  EXPECT_LT(RmsOver(s.result.transform, truth, W, H), 0.05);
  // A first-order fit cannot follow it.
  AlignSettings linear = AlignSettings::Defaults();
  linear.scaling = AlignSettings::ScaleAnisotropic;
  linear.maxDeviation = 20;
  // Either outcome is accepted: no match at all, or a match whose error stays above half a pixel.
  if (reset_A_coords(a, b, linear, nullptr) == nullptr) {
    EXPECT_GT(RmsOver(linear.result.transform, truth, W, H), 0.5);
  }
}

TEST(MatchDriver, GridSearchPlacesSmallMaster) {
  // The master covers a third of the frame's width and height.
  const Field field = RandomField(2500, 3000, 2400, 31);
  // This mapping and truth nearly cancel: but for the half-degree turn, a field star at (x, y)
  // lands in the frame at (x + 3.5, y − 2.25). The master shows the part of the field around (400,
  // −300).
  const Map toMaster = Similarity(-400, 300, 0, 1);
  const Map truth = Similarity(400.0 + 3.5, -300.0 - 2.25, 0.5, 1); // master → frame
  StarList master = ListOf(
      field, [&](double &x, double &y) { toMaster(x, y); }, 1000, 800, 1);
  // Frame coordinates: master coordinates carried by truth.
  Field inMaster;
  for (auto s : field.stars) {
    toMaster(s[0], s[1]);
    inMaster.stars.push_back(s);
  }
  StarList frame = ListOf(inMaster, truth, 3000, 2400, 2);
  AlignSettings s = AlignSettings::Defaults();
  s.scaling = AlignSettings::ScaleAnisotropic;
  ASSERT_EQ(reset_A_coords(master, frame, s, nullptr), nullptr);
  // Sampled over the master's size, because the transform starts from master coordinates.
  EXPECT_LT(RmsOver(s.result.transform, truth, 1000, 800), 0.05);
  EXPECT_FALSE(frame.HasSubField());
}

TEST(MatchDriver, FailuresReportTheirText) {
  // Unrelated fields; B only 1.4 times as large: no grid windows.
  StarList a = ListOf(
      RandomField(60, 1000, 800, 1), [](double &, double &) {}, 1000, 800, 1);
  StarList b = ListOf(
      RandomField(80, 1400, 1120, 2), [](double &, double &) {}, 1400, 1120, 2);
  AlignSettings s = AlignSettings::Defaults();
  EXPECT_STREQ(reset_A_coords(a, b, s, nullptr), "Keine Übereinstimmungen gefunden.");
  // Every star on one column: nothing to divide by, a text instead.
  Field line;
  // Distinct falling peaks fix the sort order, and y runs from −300 to 285, inside the frame even
  // after the shift of 3.
  for (int i = 0; i < 40; ++i)
    line.stars.push_back({5.0, -300.0 + 15 * i, 1.0 / (i + 1)});
  StarList c = ListOf(
      line, [](double &, double &) {}, 1000, 800, 3, 0);
  StarList d = ListOf(line, Similarity(2, 3, 0, 1), 1000, 800, 4, 0);
  AlignSettings t = AlignSettings::Defaults();
  const char *message = reset_A_coords(c, d, t, nullptr);
  ASSERT_NE(message, nullptr);
  EXPECT_NE(std::string(message), "");
  EXPECT_TRUE(t.result.IsIdentity());
  StarList empty;
  EXPECT_NE(reset_A_coords(empty, d, t, nullptr), nullptr);
}

TEST(MatchDriver, PriorTransformPairsDirectly) {
  // Too few stars for the triangles; the prior brings B onto A and the pairs do the rest.
  const Field field = RandomField(12, 800, 600, 4);
  StarList a = ListOf(
      field, [](double &, double &) {}, 1000, 800, 1, 0);
  StarList b = ListOf(field, Similarity(30, -20, 0, 1), 1000, 800, 2, 0);
  PolyTransform prior;
  prior.order = 1;
  prior.SetLinear(-29, 19, 1, 0); // B → A, leaving A + (1, −1)
  AlignSettings s = AlignSettings::Defaults();
  s.minStars = 3;
  ASSERT_EQ(reset_A_coords(a, b, s, &prior), nullptr);
  // The result relates A to B as the prior has moved it, hence (1, −1) and not the full (30, −20).
  EXPECT_NEAR(s.result.transform.cx[0], 1, 1e-6);
  EXPECT_NEAR(s.result.transform.cy[0], -1, 1e-6);
}

#include "align/stars/search_buffers.h"
#include "align/stars/star_list.h"
#include "align/stars/synthetic_field.h"
#include "base/array/arry.h"
#include "base/text/new_str.h"
#include "image/geometry/sub_field.h"
#include "image/pixels/pixel_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// A grey 16-bit plane of w x h at a background with the given pixels set.
struct PlaneBuilder {
  int w, h;
  std::vector<uint16_t> v;
  PlaneBuilder(int w, int h, uint16_t bg) : w(w), h(h), v(size_t(w) * h, bg) {}
  void Set(int x, int y, uint16_t s) { v[size_t(y) * w + x] = s; }
  void Star(double cx, double cy, double amp, double fwhm) {
    const double s = fwhm / 1.66511;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        if (d2 < 100)
          v[size_t(y) * w + x] =
              uint16_t(std::min(65535.0, v[size_t(y) * w + x] + amp * std::exp(-d2 / (s * s))));
      }
  }
  ChannelImage Plane() const {
    Arry image;
    CreateRGB16Image(image, w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        dRGB16::Grey(v[size_t(y) * w + x]).Store(synth::PixelAt(image, x, y));
    ChannelImage c;
    c.Extract(image, 1, ChannelNotMosaic | ChannelStats, nullptr);
    return c;
  }
};

StarList Raw(int fitRadius, int median = 0) {
  StarList l;
  l.header.fitRadius = fitRadius;
  l.header.medianRadius = median;
  l.header.minDistance = 0;
  return l;
}

} // namespace

TEST(StarSearch, SyntheticFieldIsFoundAndMeasured) {
  const int W = 1200, H = 900;
  const auto truth = synth::RandomStars(500, W, H, 11, 12);
  synth::RenderOptions o;
  o.hotPixels = 300;
  const Arry image = synth::Render(W, H, truth, o);
  StarList l;
  l.header.minDistance = 1.0; // crowded field: keep close pairs apart only by one FWHM
  // The plane's deviation includes the stars; a low factor reaches the faint ones.
  l.header.threshold = 1.0;
  const int n = l.Detect(image, 0, nullptr, 0);
  ASSERT_GT(n, 400);
  // Every detection is a real star (no hot pixel) and lies where a star was put.
  int close = 0;
  double fwhmError = 0;
  for (int i = 0; i < n; ++i) {
    const StarRec &s = l[i];
    double best = 1e9;
    const synth::Star *match = nullptr;
    for (const auto &t : truth) {
      const double d = std::hypot(t.x - W / 2 - s.x, t.y - H / 2 - s.y);
      if (d < best)
        best = d, match = &t;
    }
    ASSERT_LT(best, 3.0) << i;
    if (best < 0.15) {
      ++close;
      fwhmError += std::fabs(s.fwhm - match->fwhm);
    }
    if (i > 0) {
      EXPECT_LE(l[i - 1].sortKey, s.sortKey);
    }
  }
  EXPECT_GT(close, n * 8 / 10);
  EXPECT_LT(fwhmError / close, 0.15);
  EXPECT_GT(l.meanFwhm, 2.0);
  EXPECT_LT(l.meanFwhm, 5.0);
  EXPECT_LT(l.meanEccentricity, 0.3);
}

TEST(StarSearch, FlatTopGivesOneCandidateAtItsFirstPixel) {
  PlaneBuilder p(40, 30, 1000);
  for (int y = 10; y <= 12; ++y)
    for (int x = 20; x <= 23; ++x)
      p.Set(x, y, 65535);
  for (int x = 18; x <= 25; ++x)
    for (int y : {9, 13})
      if (p.v[size_t(y) * 40 + x] == 1000)
        p.Set(x, y, 30000);
  StarList l = Raw(-5);
  ASSERT_EQ(l.Search(p.Plane(), StarList::SearchRaw), 1);
  EXPECT_EQ(l[0].x, 20);
  EXPECT_EQ(l[0].y, 10);
}

TEST(StarSearch, EdgeBandAndMargin) {
  // Stars near the border and in the middle of a 1000 x 800 plane.
  PlaneBuilder p(1000, 800, 1000);
  const int pos[][2] = {{20, 400}, {500, 30}, {980, 700}, {500, 400}, {300, 300}};
  for (auto &q : pos)
    p.Star(q[0], q[1], 20000, 3);
  const ChannelImage plane = p.Plane();
  struct Case {
    int edge;
    int expected;
  } cases[] = {{0, 5}, {-50, 3}, {50, 2}};
  for (const Case &c : cases) {
    StarList l = Raw(-5);
    l.header.edge = c.edge;
    EXPECT_EQ(l.Search(plane, StarList::SearchRaw), c.expected) << c.edge;
  }
}

TEST(StarSearch, KeepsTheBrightestAndResolvesRivals) {
  PlaneBuilder p(200, 100, 1000);
  const double amp[5] = {5000, 30000, 10000, 40000, 20000};
  for (int k = 0; k < 5; ++k)
    p.Star(20 + 40 * k, 50, amp[k], 3);
  StarList l = Raw(-5);
  l.header.maxStars = 3;
  ASSERT_EQ(l.Search(p.Plane(), 0), 3);
  // Brightest first, positions relative to the centre (100, 50).
  EXPECT_EQ(l[0].x, 140 - 100);
  EXPECT_EQ(l[1].x, 60 - 100);
  EXPECT_EQ(l[2].x, 180 - 100);
  EXPECT_EQ(l.Capacity(), 4);

  // Two stars 6 pixels apart with minDistance 3 FWHM: the larger peak·fwhm² stays.
  PlaneBuilder q(100, 60, 1000);
  q.Star(40, 30, 8000, 3);
  q.Star(46, 30, 20000, 3);
  StarList r = Raw(-5);
  r.header.minDistance = 3;
  ASSERT_EQ(r.Search(q.Plane(), StarList::SearchRaw), 1);
  EXPECT_EQ(r[0].x, 46);
}

TEST(StarSearch, ThresholdAboveRangeFindsNothing) {
  PlaneBuilder p(100, 60, 1000);
  p.Star(50, 30, 60000, 3);
  StarList l = Raw(-5);
  l.header.threshold = 1e9;
  EXPECT_EQ(l.Search(p.Plane(), 0), 0);
  EXPECT_EQ(l.Count(), 0);
  // A plane too small for the margin leaves the list as it was.
  StarList k = Raw(-5);
  k.Allocate(2);
  k.header.edge = 40;
  EXPECT_EQ(k.Search(p.Plane(), 0), 0);
  EXPECT_EQ(k.Count(), 2);
}

TEST(StarSearch, ProfileModeWithoutFit) {
  PlaneBuilder p(100, 60, 1000);
  p.Star(50, 30, 30000, 4);
  StarList l = Raw(-5);
  const ChannelImage pl = p.Plane();
  ASSERT_EQ(l.Search(pl, 0), 1);
  EXPECT_EQ(l[0].angle, 0);
  EXPECT_EQ(l[0].quality, 0);
  EXPECT_GT(l[0].fwhm, 0);
  NewStr text("");
  l.AppendStats(text, true);
  EXPECT_STREQ(text.text, "");
}

TEST(StarSearch, ReusedBuffersFindTheSameStars) {
  // Planes of several megabytes reuse the buffers of earlier searches, old contents and all.
  const int W = 2048, H = 2048;
  synth::RenderOptions o;
  o.noise = false;
  const Arry a = synth::Render(W, H, synth::RandomStars(300, W, H, 5, 0), o);
  o.background = 3000;
  const Arry b = synth::Render(W, H, synth::RandomStars(300, W, H, 9, 0), o);
  SubField crop;
  crop.axis[0] = {100, 1500, 1};
  crop.axis[1] = {0, 2000, 1};
  for (const SubField *field : std::initializer_list<const SubField *>{nullptr, &crop}) {
    const auto detect = [&](const Arry &image) {
      StarList s;
      s.header.threshold = 1;
      s.header.minDistance = 1;
      s.Detect(image, 0, field, 0);
      return s;
    };
    ReleaseStarSearchBuffers();
    const StarList fresh = detect(b);
    detect(a);
    const StarList again = detect(b);
    ASSERT_GT(fresh.Count(), 100);
    ASSERT_EQ(fresh.Count(), again.Count());
    for (int i = 0; i < fresh.Count(); ++i) {
      EXPECT_EQ(fresh[i].x, again[i].x) << i;
      EXPECT_EQ(fresh[i].y, again[i].y) << i;
      EXPECT_EQ(fresh[i].peak, again[i].peak) << i;
      EXPECT_EQ(fresh[i].fwhm, again[i].fwhm) << i;
    }
    EXPECT_EQ(fresh.meanFwhm, again.meanFwhm);
  }
}

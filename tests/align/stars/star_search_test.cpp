/*
 * Checks the star search against images whose stars the tests place themselves, so a result can be
 * compared with a known position or count. PlaneBuilder draws small noise-free planes that go to
 * Search as an extracted channel, while the synth functions render larger fields that go to Detect
 * as a colour image. Raw supplies the list settings for the small planes. Expected positions count
 * from the top left corner where SearchRaw is passed and from the image centre otherwise. The
 * later tests compare two runs with one another: fresh against reused buffers, shifted frames, and
 * a grey plane against the image it came from.
 */
#include "align/stars/search_buffers.h"
#include "align/stars/star_list.h"
#include "align/stars/synthetic_field.h"
#include "base/array/arry.h"
#include "base/text/new_str.h"
#include "image/geometry/sub_field.h"
#include "image/pixels/pixel_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// A grey 16-bit plane of w x h at a background with the given pixels set.
struct PlaneBuilder {
  int w, h;
  std::vector<uint16_t> v;
  PlaneBuilder(int w, int h, uint16_t bg) : w(w), h(h), v(size_t(w) * h, bg) {}
  // No bounds check: x must lie in 0..w-1 and y in 0..h-1, since v is one row-major block and a
  // wrong x would land in a neighbouring row.
  void Set(int x, int y, uint16_t s) { v[size_t(y) * w + x] = s; }
  void Star(double cx, double cy, double amp, double fwhm) {
    // Turns the full width at half maximum into the width of exp(-d²/s²). The factor is 2·sqrt(ln
    // 2), so at d = fwhm / 2 the value is exactly half: for fwhm 3, s is about 1.80 and exp(-(1.5
    // / 1.80)²) is 0.5.
    const double s = fwhm / 1.66511;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        // Cuts the star off at a radius of 10 pixels, where a star of fwhm 3 or 4 has long faded
        // to nothing. The light is added to what the pixel already holds, so neighbouring stars
        // overlap, and the sum stops at 65535 instead of wrapping round in 16 bits.
        if (d2 < 100)
          v[size_t(y) * w + x] =
              uint16_t(std::min(65535.0, v[size_t(y) * w + x] + amp * std::exp(-d2 / (s * s))));
      }
  }
  ChannelImage Plane() const {
    // Takes the way through a grey RGB image because Extract reads a colour image; the three equal
    // channels bring the values of v back as one plane.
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

// Sets minDistance to 0 so that close candidates do not compete unless a test asks for it; the
// test of rivals raises it again.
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
  // Hot pixels are written at 60000 after the stars are drawn, brighter than the strongest star's
  // 40000 above background, so brightness alone cannot tell them apart.
  o.hotPixels = 300;
  const Arry image = synth::Render(W, H, truth, o);
  StarList l;
  l.header.minDistance = 1.0; // crowded field: keep close pairs apart only by one FWHM
  // The plane's deviation includes the stars; a low factor reaches the faint ones.
  l.header.threshold = 1.0;
  // The 500 stars may overlap or be too faint, so the count is only bounded from below.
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
      // Truth is in absolute pixels and the list is relative to the centre, so 600 and 450 are
      // taken off first: a star at (610, 440) is expected at (10, -10).
      const double d = std::hypot(t.x - W / 2 - s.x, t.y - H / 2 - s.y);
      if (d < best)
        best = d, match = &t;
    }
    ASSERT_LT(best, 3.0) << i;
    // The width is compared just for stars matched within 0.15 pixel. A blend of two stars can
    // still pass the limit of 3 pixels above, but its width belongs to neither of them.
    if (best < 0.15) {
      ++close;
      fwhmError += std::fabs(s.fwhm - match->fwhm);
    }
    // The list must come sorted with sortKey not falling; equal keys are allowed.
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
  // A plateau of 4 x 3 saturated pixels has no single highest one. With shoulders of 30000 above
  // and below, the search must settle on one pixel, the first in row order at (20, 10), instead of
  // reporting several.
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
  // The first three stars lie within 50 pixels of the left, top and right borders; the last two
  // are well inside.
  const int pos[][2] = {{20, 400}, {500, 30}, {980, 700}, {500, 400}, {300, 300}};
  for (auto &q : pos)
    p.Star(q[0], q[1], 20000, 3);
  const ChannelImage plane = p.Plane();
  // A positive edge drops the stars in the border band and a negative one keeps just those in it,
  // so the results for 50 and -50 add up to the five found without a limit: 2 + 3.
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
  // The stars stand at x = 20, 60, 100, 140 and 180. Since brightness does not follow position,
  // keeping the first three found would give a different answer from keeping the brightest three.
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
  // The list has room for one record more than maxStars.
  EXPECT_EQ(l.Capacity(), 4);

  // Two stars 6 pixels apart with minDistance 3 FWHM: the larger peak·fwhm² stays.
  PlaneBuilder q(100, 60, 1000);
  // Three FWHM of 3 pixels make 9, so stars 6 apart are rivals. The products are about 8000 · 9 =
  // 72000 and 20000 · 9 = 180000, and the star at x = 46 wins although it comes later in the row.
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
  // The two allocated records show whether the early return touches the list. An edge of 40 on
  // both sides needs more than the 60 rows there are, so Search returns 0 while Count stays 2: the
  // return value is then not the length of the list.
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
  // Search by itself measures a width but leaves angle and quality at zero, and with such records
  // AppendStats adds no text.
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
  // The second image differs in both background and star positions, so values left over from one
  // search would show in the results of the other.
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
    // The order matters: releasing first makes the next search start on new buffers, the search of
    // a then fills them with foreign contents, and the last search of b has to cope with those.
    ReleaseStarSearchBuffers();
    const StarList fresh = detect(b);
    detect(a);
    const StarList again = detect(b);
    // Guards the comparison below, which would pass without checking anything if both lists were
    // empty. The results must agree exactly, since the same input is searched twice.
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

TEST(StarSearch, StarsMoveWithTheFieldWhateverRowsTheFilterTakesAtOnce) {
  // A noisy field with stars, hot pixels and 2 x 2 hot blocks (which the 3 x 3 median removes,
  // unless a row of it is taken from the wrong neighbours), moved down row by row inside a flat
  // frame: the statistics stay the same, so the stars must only move with the field.
  const int W = 160, fieldRows = 260, spare = 64, H = fieldRows + spare;
  std::vector<uint16_t> field(size_t(W) * fieldRows);
  // The raw output of mt19937 is fixed by the C++ standard, so taking it modulo 61 gives the same
  // noise of 0 to 60 with every library, unlike a distribution object.
  std::mt19937 noise(7);
  for (uint16_t &v : field)
    v = uint16_t(1000 + noise() % 61);
  // Built on a background of 0, so it holds star light alone and can be added to the noise further
  // down.
  PlaneBuilder stars(W, fieldRows, 0);
  int n = 0;
  for (int row : {20, 65, 110, 155, 200, 245})
    for (int column : {25, 80, 135}) {
      // Eighteen stars with amplitudes from 12000 to 37500. The fractions of a pixel, 0.3 across
      // and 0, 0.2, 0.4 or 0.6 down, test the centring between pixels.
      stars.Star(column + 0.3, row + 0.2 * (n % 4), 12000 + 1500 * n, 3);
      ++n;
    }
  for (size_t i = 0; i < field.size(); ++i)
    field[i] = uint16_t(std::min(65535, field[i] + stars.v[i]));
  for (int row = 40; row < fieldRows - 10; row += 45)
    for (int column : {52, 107}) {
      // The four values of k give the offsets (0,0), (0,1), (1,0) and (1,1). A 3 x 3 window holds
      // at most these 4 bright pixels out of 9, so its median is still a background value.
      for (int k = 0; k < 4; ++k)
        field[size_t(row + k / 2) * W + column + k % 2] = 60000;
      field[size_t(row + 12) * W + column + 3] = 65535;
    }

  std::vector<StarList> found;
  // The 65 offsets bring each field row to every possible remainder for any group of up to 64
  // rows, so a mistake at a group's border shows in some frame.
  for (int down = 0; down <= spare; ++down) {
    std::vector<uint16_t> frame(size_t(W) * H, 1000);
    std::copy(field.begin(), field.end(), frame.begin() + size_t(down) * W);
    StarList l;
    l.header.threshold = 3;
    ASSERT_EQ(l.DetectGrey(frame.data(), W, H, 0, nullptr, 0), n) << down;
    found.push_back(l);
  }
  // Every star where it was put (positions from the frame's centre).
  for (int i = 0; i < n; ++i) {
    const StarRec &s = found[0][i];
    const double column = s.x + W / 2, row = s.y + H / 2;
    // The list has its own order, so the star's number is worked out from its place in the grid.
    // At row 65.0 and column 80.3 this gives 1 · 3 + 1 = 4. The fractional shifts are far below
    // half the spacing of 45 and 55 and cannot tip the rounding.
    const int k = int(std::lround((row - 20) / 45)) * 3 + int(std::lround((column - 25) / 55));
    ASSERT_GE(k, 0);
    ASSERT_LT(k, n);
    EXPECT_NEAR(column, 25 + 55 * (k % 3) + 0.3, 0.1) << i;
    EXPECT_NEAR(row, 20 + 45 * (k / 3) + 0.2 * (k % 4), 0.1) << i;
  }
  for (int down = 1; down <= spare; ++down)
    for (int i = 0; i < n; ++i) {
      // Comparing by index also requires the order of the list to stay the same. Just y gets a
      // tolerance, because adding the offset may round.
      const StarRec &a = found[0][i], &b = found[down][i];
      EXPECT_EQ(a.x, b.x) << down << " star " << i;
      EXPECT_NEAR(a.y + down, b.y, 1e-9) << down << " star " << i;
      EXPECT_EQ(a.peak, b.peak) << down << " star " << i;
      EXPECT_EQ(a.fwhm, b.fwhm) << down << " star " << i;
      EXPECT_EQ(a.eccentricity, b.eccentricity) << down << " star " << i;
      EXPECT_EQ(a.quality, b.quality) << down << " star " << i;
    }
}

TEST(StarSearch, GreyPlaneGivesTheStarsOfItsThreeEqualChannels) {
  // Searched in place where the extraction is a plain copy, else through the extraction.
  const int W = 300, H = 220;
  synth::RenderOptions o;
  o.hotPixels = 40;
  const Arry image = synth::Render(W, H, synth::RandomStars(120, W, H, 4), o);
  std::vector<uint16_t> grey(size_t(W) * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      grey[size_t(y) * W + x] = dRGB16Word(synth::PixelAt(image, x, y), 0);
  SubField crop;
  crop.axis[0] = {30, 200, 1};
  crop.axis[1] = {11, 150, 1};
  struct Case {
    int planes, format;
    const SubField *crop;
    int flags;
  } cases[] = {
      {1, 0, nullptr, 0},        {0, 0, nullptr, 0},    {4, 0, nullptr, StarList::SearchRaw},
      {1, 0, &crop, 0},          {1, 0x10, nullptr, 0}, {0, 0x10 | 0x20, nullptr, 0},
      {2, 0x10 | 0x40, &crop, 0}};
  for (const Case &c : cases) {
    StarList a, b;
    // Both lists get the same settings, so a difference can come from the input path alone.
    a.header.threshold = b.header.threshold = 2;
    a.header.planes = b.header.planes = c.planes;
    const int n = a.Detect(image, c.format, c.crop, c.flags);
    EXPECT_GT(n, 5) << c.planes << " " << c.format;
    // Must stop the test when the counts differ, because the loop below indexes both lists up to
    // n.
    ASSERT_EQ(b.DetectGrey(grey.data(), W, H, c.format, c.crop, c.flags), n) << c.planes;
    // Compares whole records byte by byte, which is stricter than comparing with ==: even 0.0
    // against -0.0 would count as a difference.
    for (int i = 0; i < n; ++i)
      EXPECT_EQ(std::memcmp(&a[i], &b[i], sizeof(StarRec)), 0) << c.planes << " star " << i;
    EXPECT_EQ(a.meanFwhm, b.meanFwhm) << c.planes;
    EXPECT_EQ(a.drift, b.drift) << c.planes;
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(a.axis[k].first, b.axis[k].first);
      EXPECT_EQ(a.axis[k].second, b.axis[k].second);
      EXPECT_EQ(a.axis[k].half, b.axis[k].half);
    }
  }
}

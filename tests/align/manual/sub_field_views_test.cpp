/*
 * Checks manual alignment on sub-fields, from the stored settings and the crop measures up to the
 * search for positions and the alignment derived from them. The images are synthetic, so the true
 * shift, angle and scale are known. Tests that use SubFieldViews call SetMaster(), BuildViews()
 * and SetCurrent() in that order, and only then move views or read results. Positions and
 * alignment shifts count 256ths of a pixel, while boxes and polynomial coefficients count whole
 * pixels.
 */
#include "align/manual/sub_field_views.h"

#include "base/array/arr_iter.h"
#include "base/array/arry.h"
#include "image/pixels/drgb16.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>

namespace {

// A star field in master coordinates: Gaussian stars on a faint background.
struct Field {
  struct Star {
    double x, y, peak;
  };
  std::vector<Star> stars;
  // The seed is fixed, so repeated runs of one build see the same stars. The braces in push_back
  // evaluate from left to right, which keeps the draws for x, y and peak in a set order.
  Field(int w, int h, int count) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> px(0, w), py(0, h), pk(15000, 50000);
    for (int i = 0; i < count; ++i)
      stars.push_back({px(rng), py(rng), pk(rng)});
  }
  double At(double x, double y) const {
    double v = 2000;
    for (const Star &s : stars) {
      const double d2 = (x - s.x) * (x - s.x) + (y - s.y) * (y - s.y);
      // Beyond 10 pixels a star is skipped to save time. With a width of 1.6 its share there is
      // below 0.001 even for the highest peak, so the cut leaves no visible edge.
      if (d2 < 100)
        v += s.peak * std::exp(-d2 / (2 * 1.6 * 1.6));
    }
    return std::min(v, 65535.0);
  }
};

// An image whose pixel (x, y) shows the field at where(x, y).
Arry Render(int w, int h, const std::function<void(double &, double &)> &where, const Field &f) {
  Arry a;
  CreateRGB16Image(a, w, h);
  Arr2DIter it;
  it.Init(&a);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The map changes its arguments in place, so it gets copies of the loop counters. Because it
      // leads from image to field, a map that subtracts 3.375 from x makes a star at field column
      // 100 appear at image column 103.375.
      double u = x, v = y;
      where(u, v);
      // At() limits its sum to 65535, so the cast to 16 bits cannot overflow; it just drops the
      // fraction.
      const auto g = static_cast<uint16_t>(f.At(u, v));
      dRGB16::Make(g, g, g).Store(it.Seek(x, y));
    }
  return a;
}

// Step 1 on both axes. The width and height must not be negative, as they are cast to an unsigned
// count.
SubField Box(int x, int y, int w, int h) {
  SubField s;
  s.axis[0] = {x, static_cast<uint32_t>(w), 1};
  s.axis[1] = {y, static_cast<uint32_t>(h), 1};
  return s;
}

// Base settings that the tests adjust field by field. A level of 1 keeps a channel in the
// comparison, whereas 0 would exclude it.
ManualAlignSettings Plain() {
  ManualAlignSettings s;
  s.level[0] = s.level[1] = s.level[2] = 1;
  s.searchCount = 3;
  s.searchRadius = 4;
  s.method = ManualAlignSettings::MethodQuadratic;
  return s;
}

// Draws the whole image with the level mapping of the given settings, so that its grey values can
// be compared with crops drawn from the same settings. The caller owns the result, and most tests
// hand it straight to SetCurrent().
std::unique_ptr<Dib> Rendering(const Arry &image, const ManualAlignSettings &s) {
  auto dib = std::make_unique<Dib>();
  RenderCrop(image, 0, 0, image.DimSize(0), image.DimSize(1), 256, nullptr, LevelMapping::From(s),
             -1, *dib);
  return dib;
}

// The boxes are laid out for this size. For example, the right box of the two-view test ends at
// column 299 and leaves 20 columns for the search.
constexpr int kW = 320, kH = 240;

} // namespace

TEST(ManualAlignSettings, KeepsEveryByteAndNamesTheStoredWords) {
  unsigned char block[ManualAlignSettings::kSize];
  // The factor 37 is odd, so no byte value repeats within 256 bytes and a swapped pair is noticed.
  // Bytes 22 and 23 become 57 and 94, which makes flags 57 + 94 * 256 = 24121.
  for (unsigned i = 0; i < sizeof block; ++i)
    block[i] = static_cast<unsigned char>(i * 37 + 11);
  ManualAlignSettings s;
  s.Load(block);
  unsigned char out[ManualAlignSettings::kSize] = {};
  s.Store(out);
  EXPECT_EQ(0, std::memcmp(block, out, sizeof block));
  // The words the state reader upgrades: flags, interpolation radius, stop value.
  EXPECT_EQ(s.flags, block[22] | block[23] << 8);
  EXPECT_EQ(s.interpRadius, block[34] | block[35] << 8);
  EXPECT_EQ(s.stopAbove, block[36] | block[37] << 8);
}

// CommonDivisor() gives the smallest level that is not 0, not the arithmetic divisor: 7 and 3 give
// 3. If all levels are 0, the result is 0xFFFF.
TEST(ManualAlignSettings, CommonDivisorAndExclusiveMarkOptions) {
  struct Case {
    uint16_t r, g, b;
    uint32_t m;
  } cases[] = {
      {0, 0, 0, 0xFFFF}, {0xFFFF, 0, 0, 0xFFFF}, {0, 7, 3, 3}, {5, 9, 0, 5}, {0xFFFF, 200, 40, 40}};
  for (const Case &c : cases) {
    ManualAlignSettings s;
    s.level[0] = c.r, s.level[1] = c.g, s.level[2] = c.b;
    EXPECT_EQ(c.m, s.CommonDivisor()) << c.r << " " << c.g << " " << c.b;
  }
  // The two mark options exclude each other and the later call wins, so FlagLockMarked is gone at
  // the end. The layout flag is already set in a new object.
  ManualAlignSettings s;
  s.SetFlag(ManualAlignSettings::FlagLockMarked, true);
  s.SetFlag(ManualAlignSettings::FlagOnlyMarked, true);
  EXPECT_EQ(ManualAlignSettings::FlagOnlyMarked | ManualAlignSettings::FlagCurrentLayout, s.flags);
}

// An eighth is 32 units: 896 = 3 * 256 + 4 * 32 gives 3'4. Smaller rests are cut off, so 31 shows
// as 0. The sign has to be written separately, since -64 has a whole part of 0 and would otherwise
// lose it.
TEST(ViewMeasures, FormatShiftShowsPixelsAndEighths) {
  struct Case {
    int32_t v;
    const char *text;
  } cases[] = {{896, "3'4"}, {-64, "-0'2"}, {0, "0"},   {256, "1"},
               {-512, "-2"}, {31, "0"},     {32, "0'1"}};
  for (const Case &c : cases)
    EXPECT_EQ(c.text, FormatShift(c.v)) << c.v;
}

TEST(ViewMeasures, NothingComparedGivesOneHundred) {
  const Field f(kW, kH, 60);
  const Arry master = Render(
      kW, kH, [](double &, double &) {}, f);
  ManualAlignSettings s = Plain();
  Dib ref, cur, diff;
  const LevelMapping map = LevelMapping::From(s);
  RenderCrop(master, 120, 90, 64, 64, 256, nullptr, map, -1, ref);
  const auto whole = Rendering(master, s);
  // The corner is given in 256ths of a pixel but the size in whole pixels.
  const CropPlace here{120 * 256, 90 * 256, 64, 64};
  // Identical crops: the difference measures have nothing to add.
  for (int method : {1, 2})
    EXPECT_EQ(100, Compare(ref, *whole, here, map, method)) << method;
  EXPECT_NEAR(0, Compare(ref, *whole, here, map, 0), 1e-3);
  // Every channel excluded.
  ManualAlignSettings none = s;
  none.level[0] = none.level[1] = none.level[2] = 0;
  for (int method : {0, 1, 2, 4})
    EXPECT_EQ(100, Compare(ref, *whole, here, LevelMapping::From(none), method));
  // A window wholly outside: the current crop black, the difference shows the reference.
  const CropPlace outside{-100 * 256, 90 * 256, 64, 64};
  EXPECT_EQ(100, Compare(ref, *whole, outside, map, 0));
  EXPECT_EQ(100, Evaluate(ref, *whole, outside, map, 0, 1, cur, diff));
  EXPECT_EQ(ref.bits, diff.bits);
  EXPECT_TRUE(std::all_of(cur.bits.begin(), cur.bits.end(), [](uint8_t b) { return b == 0; }));
  // Gradient: as sharp as the reference 1, twice as sharp exp(-2.5), half as sharp 11.
  EXPECT_GT(Sharpness(ref, 0, 0, ref.width, ref.height), 0);
  // The reference value comes first. Values below 1 mean a crop sharper than the reference, about
  // 0.082 for 3 against 6.
  EXPECT_DOUBLE_EQ(1, GradientMatch(3, 3));
  EXPECT_DOUBLE_EQ(std::exp(-2.5), GradientMatch(3, 6));
  EXPECT_DOUBLE_EQ(11, GradientMatch(3, 1.5));
  // Too small for three block pixels per axis.
  EXPECT_EQ(-1, Sharpness(ref, 0, 0, 5, 5));
}

TEST(SubFieldViews, EqualMeasuresWalkTheNegativeWayInPassOrder) {
  // A flat image measures the same everywhere: every pass moves one step negative, and the
  // passes run x, y, x for the largest step, then y, x, y.
  struct Case {
    // The expected sums fit steps that fall from the radius to 1, with the axis order alternating.
    // Radius 3 gives dx = -(3 + 3) - 2 - (1 + 1) = -10 and dy = -3 - (2 + 2) - 1 = -8. A change to
    // the order of passes or to the handling of ties alters these numbers.
    int radius;
    int32_t dx, dy; // in resolution steps
  } cases[] = {{1, -2, -1}, {2, -5, -4}, {3, -10, -8}};
  Arry flat;
  CreateRGB16Image(flat, kW, kH);
  Arr2DIter it;
  it.Init(&flat);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      dRGB16::Grey(20000).Store(it.Seek(x, y));
  for (const Case &c : cases) {
    ManualAlignSettings s = Plain();
    s.searchRadius = static_cast<uint16_t>(c.radius);
    s.method = ManualAlignSettings::MethodCorrelation;
    SubFieldViews views(s);
    views.SetMaster(flat, nullptr, 1.0f, -1);
    const SubField box = Box(100, 80, 40, 40);
    views.BuildViews(&box, 1);
    views.SetCurrent(Rendering(flat, s));
    SubFieldView &v = views.View(0);
    views.PixelSearch(v);
    EXPECT_EQ(v.originX + c.dx * 256, v.posX) << c.radius;
    EXPECT_EQ(v.originY + c.dy * 256, v.posY) << c.radius;
  }
}

TEST(SubFieldViews, FindsAShiftToAnEighthPixel) {
  const Field f(kW, kH, 90);
  // Both shifts are whole eighths: 3.375 * 256 = 864 = 27 * 32. At resolution 2 the step is 64 and
  // 864 / 64 = 13.5 falls between two grid points, so that case needs the wider tolerance. Both
  // also lie within the search radius of 4.
  const double dx = 3.375, dy = -2.125;
  const Arry master = Render(
      kW, kH, [](double &, double &) {}, f);
  const Arry current = Render(
      kW, kH, [&](double &x, double &y) { x -= dx, y -= dy; }, f);
  struct Case {
    int resolution, interp;
    double tolerance; // pixels
  } cases[] = {{0, 0, 0.5}, {3, 2, 0.125}, {2, 2, 0.25}};
  for (const Case &c : cases) {
    ManualAlignSettings s = Plain();
    s.resolution = static_cast<int16_t>(c.resolution);
    s.interpRadius = static_cast<uint16_t>(c.interp);
    SubFieldViews views(s);
    views.SetMaster(master, nullptr, 1.0f, -1);
    const SubField box = Box(120, 90, 64, 64);
    views.BuildViews(&box, 1);
    views.SetCurrent(Rendering(current, s));
    ASSERT_TRUE(views.Move(0, 0, 0, 3));
    const SubFieldView &v = views.View(0);
    EXPECT_NEAR(dx, (v.posX - v.originX) / 256.0, c.tolerance) << c.resolution;
    EXPECT_NEAR(dy, (v.posY - v.originY) / 256.0, c.tolerance) << c.resolution;
    // Sub-pixel results lie on the chosen grid.
    EXPECT_EQ(0, v.posX % (256 >> c.resolution));
    ImageAlignment a;
    views.PositionsToAlignment(a);
    EXPECT_NEAR(dx * 256, a.dx, c.tolerance * 256);
  }
}

TEST(SubFieldViews, TwoViewsGiveAngleAndScale) {
  const Field f(kW, kH, 140);
  const double angle = 0.8 * std::numbers::pi / 180, scale = 1.004;
  const double cxm = kW / 2.0, cym = kH / 2.0;
  const Arry master = Render(
      kW, kH, [](double &, double &) {}, f);
  // Current pixel Q shows the master at s R(-a) Q (about the centre).
  const Arry current = Render(
      kW, kH,
      [&](double &x, double &y) {
        const double u = x - cxm, v = y - cym;
        x = scale * (u * std::cos(angle) + v * std::sin(angle)) + cxm;
        y = scale * (-u * std::sin(angle) + v * std::cos(angle)) + cym;
      },
      f);
  ManualAlignSettings s = Plain();
  s.flags |= ManualAlignSettings::FlagRotation | ManualAlignSettings::FlagSeparate;
  s.resolution = 3;
  s.interpRadius = 2;
  SubFieldViews views(s);
  views.SetMaster(master, nullptr, 1.0f, -1);
  const SubField boxes[2] = {Box(20, 80, 70, 70), Box(230, 90, 70, 70)};
  views.BuildViews(boxes, 2);
  views.SetCurrent(Rendering(current, s));
  // With -1 in place of a view index the call has to move both views, since angle and scale need
  // two measured positions.
  ASSERT_TRUE(views.Move(-1, 0, 0, 3));
  ImageAlignment a;
  views.PositionsToAlignment(a);
  EXPECT_NEAR(angle, a.angle, 0.0015);
  EXPECT_NEAR(scale, a.scale, 0.002);
  // The alignment predicts the positions it came from.
  ImageAlignment stored = a;
  // The prediction goes into savedX and savedY and leaves the measured posX and posY alone, so the
  // two can be compared. The allowed difference is 2 / 256 of a pixel.
  views.PredictAll(stored);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(views.View(i).posX, views.View(i).savedX, 2) << i;
    EXPECT_NEAR(views.View(i).posY, views.View(i).savedY, 2) << i;
  }
  // A stored scale of 0 predicts from the shift alone.
  stored.scale = 0;
  views.Predict(views.View(1), stored);
  EXPECT_EQ(static_cast<int32_t>(stored.dx) + views.View(1).originX, views.View(1).savedX);
}

// 2.04 is 2 percent off 2 and snaps, 2.1 is 5 percent off and stays, and 0.99 becomes 1.
TEST(SubFieldViews, ScaleSnapsToAWholeNumberWithinThreePercent) {
  struct Case {
    double scale, expect;
  } cases[] = {{2.04, 2.0}, {2.1, 2.1}, {0.99, 1.0}};
  Arry flat;
  CreateRGB16Image(flat, kW, kH);
  for (const Case &c : cases) {
    ManualAlignSettings s = Plain();
    s.flags |= ManualAlignSettings::FlagRotation | ManualAlignSettings::FlagSnapScale;
    s.resolution = 3;
    SubFieldViews views(s);
    views.SetMaster(flat, nullptr, 1.0f, -1);
    const SubField boxes[2] = {Box(40, 100, 20, 20), Box(240, 100, 20, 20)};
    views.BuildViews(boxes, 2);
    views.SetCurrent(Rendering(flat, s));
    // Current vector = reference vector / scale, about view 0.
    SubFieldView &v0 = views.View(0), &v1 = views.View(1);
    const double ref = (v1.centreX - v0.centreX);
    // A flat image offers nothing to find, so the position is set by hand. The reference centres
    // are 200 pixels apart, and scale 2.04 puts the current ones about 98 apart. The last two
    // terms turn the distance between centres into one between positions. As y is unchanged, no
    // rotation comes in.
    v1.posX = static_cast<int32_t>(v0.posX + ref / c.scale - (v1.centreX - v1.originX) +
                                   (v0.centreX - v0.originX));
    ASSERT_TRUE(views.Place(0, v0.posX, v0.posY, 0, false));
    ImageAlignment a;
    views.RotationScale(a);
    EXPECT_NEAR(c.expect, a.scale, 0.002) << c.scale;
  }
}

// The box starts at row 90 of an image with 80 rows. Move() still reports success; the state shows
// only in outFlags and in the match value 100, which also stands for nothing compared.
TEST(SubFieldViews, ASubFieldBeyondTheMasterIsOutside) {
  Arry flat;
  CreateRGB16Image(flat, 100, 80);
  ManualAlignSettings s = Plain();
  SubFieldViews views(s);
  views.SetMaster(flat, nullptr, 1.0f, -1);
  const SubField below = Box(10, 90, 20, 20);
  views.BuildViews(&below, 1);
  views.SetCurrent(Rendering(flat, s));
  ASSERT_TRUE(views.Move(0, 0, 0, 3));
  EXPECT_NE(0, views.View(0).outFlags);
  EXPECT_EQ(100, views.View(0).match);
}

TEST(SubFieldViews, BayerDataStepsTwoPixelsAndKeepsOneChannel) {
  const Field f(kW, kH, 60);
  const Arry master = Render(
      kW, kH, [](double &, double &) {}, f);
  ManualAlignSettings s = Plain();
  s.resolution = 3;
  SubFieldViews views(s);
  views.SetMaster(master, nullptr, 1.0f, 1);
  // Two pixels are 512 units. The resolution step is 512 as well, although resolution 3 would
  // otherwise give 256 >> 3 = 32, because a smaller move would put different colour filters on top
  // of each other.
  EXPECT_EQ(512, views.PixelStep());
  EXPECT_EQ(512, views.ResolutionStep());
  const SubField box = Box(100, 60, 40, 40);
  views.BuildViews(&box, 1);
  const Dib &ref = views.View(0).refDib;
  // Checks the first 40 pixels of three bytes each. Exactly two bytes must be 0; the third stays
  // above it thanks to the background of the field.
  for (size_t i = 0; i + 2 < ref.bits.size() && i < 3 * 40; i += 3)
    EXPECT_EQ(2, (ref.bits[i] == 0) + (ref.bits[i + 1] == 0) + (ref.bits[i + 2] == 0)) << i;
  views.SetCurrent(Rendering(master, s));
  // A shift of one pixel is asked for, and the position must land on a multiple of 512 from the
  // origin.
  views.SetPosition(views.View(0), views.View(0).originX + 256, views.View(0).originY, 0);
  EXPECT_EQ(0, (views.View(0).posX - views.View(0).originX) % 512);
}

// The view counts as a point beside the stars. Four stars make 5 points, too few for the six
// coefficients per axis of order 2, so order 1 remains. Five stars make 6 points and order 2, nine
// make 10 and order 3.
TEST(SubFieldViews, PolynomialFitNeedsSixPoints) {
  const Field f(kW, kH, 90);
  const double dx = 2.25, dy = -1.5;
  const Arry master = Render(
      kW, kH, [](double &, double &) {}, f);
  const Arry current = Render(
      kW, kH, [&](double &x, double &y) { x -= dx, y -= dy; }, f);
  // Boxes around stars well inside the frame.
  std::vector<SubField> boxes;
  // A box of 17 pixels that starts 8 before the star has it in the middle. The margin of 20 leaves
  // about 12 pixels between box and image edge for the shift and the search.
  for (const Field::Star &s : f.stars)
    if (s.x > 20 && s.x < kW - 20 && s.y > 20 && s.y < kH - 20 && boxes.size() < 9)
      boxes.push_back(Box(static_cast<int>(s.x) - 8, static_cast<int>(s.y) - 8, 17, 17));
  ASSERT_EQ(9u, boxes.size());
  struct Case {
    size_t stars;
    bool fitted;
    int order;
  } cases[] = {{4, false, 1}, {5, true, 2}, {9, true, 3}};
  for (const Case &c : cases) {
    ManualAlignSettings s = Plain();
    s.resolution = 3;
    s.interpRadius = 2;
    SubFieldViews views(s);
    views.SetMaster(master, nullptr, 1.0f, -1);
    const SubField box = Box(120, 90, 64, 64);
    views.BuildViews(&box, 1);
    views.SetCurrent(Rendering(current, s));
    ASSERT_TRUE(views.Move(0, 0, 0, 3));
    ImageAlignment a;
    views.PositionsToAlignment(a);
    views.BuildStars({boxes.begin(), boxes.begin() + static_cast<long>(c.stars)});
    double sum = 0;
    int count = 0;
    EXPECT_EQ(c.fitted, views.FitPolynomial(a, sum, count)) << c.stars;
    EXPECT_EQ(c.order, a.transform.order) << c.stars;
    if (c.fitted) {
      // The coefficients are in pixels, unlike a.dx, so they are compared with the shift directly.
      EXPECT_NEAR(dx, a.transform.cx[0], 0.2) << c.stars;
      EXPECT_NEAR(dy, a.transform.cy[0], 0.2) << c.stars;
    }
  }
}

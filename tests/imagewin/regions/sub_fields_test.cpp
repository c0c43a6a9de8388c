#include "imagewin/regions/sub_fields.h"

#include "base/array/arry.h"
#include "image/geometry/image_alignment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace regions;

namespace {

SubField Area(int32_t x, uint32_t w, int32_t y, uint32_t h) {
  SubField a;
  a.axis[0] = {x, w, 1};
  a.axis[1] = {y, h, 1};
  return a;
}

constexpr uint32_t kAll = SubFieldAxis::kToEnd;

// A width x height image of floats whose pixel (x, y) holds 1000 x + y.
Arry Image(uint32_t width, uint32_t height) {
  const uint32_t counts[2] = {width, height};
  Arry a(ArrFloat, 2, counts);
  float *d = reinterpret_cast<float *>(a.Data());
  for (uint32_t x = 0; x < width; ++x)
    for (uint32_t y = 0; y < height; ++y)
      d[x * height + y] = static_cast<float>(1000 * x + y);
  return a;
}

float Pixel(const Arry &a, uint32_t x, uint32_t y) {
  return reinterpret_cast<const float *>(a.Data())[x * a.DimSize(1) + y];
}

} // namespace

TEST(SubFields, DefinedTest) {
  const ImageExtent image{100, 50};
  const struct {
    SubField area;
    bool partial;
  } cases[] = {
      {Area(0, kAll, 0, kAll), false}, {Area(0, 100, 0, 50), false},
      {Area(0, 200, 0, 50), false},    {Area(1, kAll, 0, kAll), true},
      {Area(0, kAll, -1, kAll), true}, {Area(0, 99, 0, kAll), true},
      {Area(0, kAll, 0, 49), true},    {Area(0, 0, 0, kAll), true},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(IsPartialSubField(&c.area, &image), c.partial);
    EXPECT_EQ(SubFieldIsPartialFor(100, 50, &c.area), c.partial);
    // without an image only a start counts
    EXPECT_EQ(IsPartialSubField(&c.area, nullptr),
              c.area.axis[0].start != 0 || c.area.axis[1].start != 0);
  }
  const SubField part = Area(0, 10, 0, 10);
  EXPECT_FALSE(SubFieldIsPartialFor(100, 0, &part));
  EXPECT_FALSE(SubFieldIsPartialFor(100, 50, nullptr));
  EXPECT_FALSE(IsPartialSubField(nullptr, &image));
  // the smallest image: a count of 1 covers it
  const SubField one = Area(0, 1, 0, 1);
  EXPECT_FALSE(SubFieldIsPartialFor(1, 1, &one));
}

TEST(SubFields, DisplayEdgeCountsFromTheTop) {
  const ImageExtent image{100, 50};
  const SubField a = Area(-5, 10, 30, 15);
  EXPECT_EQ(DisplayEdge(a, 0, &image), 0);
  EXPECT_EQ(DisplayEdge(a, 1, &image), 5);
  EXPECT_EQ(DisplayEdge(a, 1, nullptr), 0);
  EXPECT_EQ(DisplayEdge(Area(7, 10, 45, 15), 1, &image), 0);
  EXPECT_EQ(DisplayEdge(Area(7, 10, INT32_MIN, 1), 1, &image), INT32_MAX);
}

TEST(SubFields, EffectiveSubFieldAndChoosingTheCurrentOne) {
  const ImageExtent image{100, 50};
  SubField one = Area(0, kAll, 0, kAll), two = Area(10, 20, 5, 5), three = Area(0, kAll, 0, kAll);
  SubFieldSet set;
  set.fields[0] = &one;
  set.fields[1] = &two;
  set.fields[2] = &three;
  EXPECT_EQ(set.Get(1, &image), &two);
  EXPECT_EQ(set.Get(3, &image), nullptr);
  EXPECT_EQ(set.Get(-1, &image), nullptr);
  EXPECT_EQ(set.Get(-2, &image), &two); // the only defined one
  three = Area(1, 5, 1, 5);
  EXPECT_EQ(set.Get(-2, &image), nullptr); // two defined, none current
  EXPECT_FALSE(set.HasActive(&image));

  bool refit = true;
  set.fitState = 1;
  // an undefined sub-field cannot become current
  EXPECT_EQ(set.SetCurrent(0, &image, refit), SubFieldSet::Change::None);
  EXPECT_FALSE(refit);
  EXPECT_EQ(set.current, -1);
  EXPECT_EQ(set.fitState, 1);
  // a defined one does, and suspends fitting
  EXPECT_EQ(set.SetCurrent(2, &image, refit), SubFieldSet::Change::ShowSubField);
  EXPECT_EQ(set.current, 2);
  EXPECT_EQ(set.fitState, -1);
  EXPECT_EQ(set.Get(-2, &image), &three);
  EXPECT_EQ(set.Active(&image), &three);
  // switching between sub-fields keeps the suspended fit
  EXPECT_EQ(set.SetCurrent(1, &image, refit), SubFieldSet::Change::ShowSubField);
  EXPECT_EQ(set.fitState, -1);
  // choosing the current one again shows the whole image and fits again
  EXPECT_EQ(set.SetCurrent(1, &image, refit), SubFieldSet::Change::ShowWholeImage);
  EXPECT_TRUE(refit);
  EXPECT_EQ(set.current, -1);
  EXPECT_EQ(set.fitState, 1);
  // nothing current and nothing chosen: nothing happens
  EXPECT_EQ(set.SetCurrent(5, &image, refit), SubFieldSet::Change::None);
  // without fitting there is nothing to refit
  set.fitState = 0;
  EXPECT_EQ(set.SetCurrent(1, &image, refit), SubFieldSet::Change::ShowSubField);
  EXPECT_EQ(set.SetCurrent(-3, &image, refit), SubFieldSet::Change::ShowWholeImage);
  EXPECT_FALSE(refit);
  EXPECT_EQ(set.fitState, 0);
  // a missing sub-field (no image list) is none
  set.fields[0] = nullptr;
  EXPECT_EQ(set.SetCurrent(0, &image, refit), SubFieldSet::Change::None);
}

TEST(SubFields, ScaleAndOffsetLeaveUndefinedAxesAlone) {
  SubField a = Area(10, 21, 3, kAll);
  ScaleSubField(a, 2.0);
  EXPECT_EQ(a.axis[0].start, 20);
  EXPECT_EQ(a.axis[0].count, 42u);
  EXPECT_EQ(a.axis[1].start, 3);
  EXPECT_EQ(a.axis[1].count, kAll);
  ScaleSubField(a, 0.25);
  EXPECT_EQ(a.axis[0].start, 5);
  EXPECT_EQ(a.axis[0].count, 11u);
  OffsetSubField(a, 2, 2);
  EXPECT_EQ(a.axis[0].start, 3);
  EXPECT_EQ(a.axis[1].start, 3);
  // hostile factors and offsets stay inside 32 bits
  ScaleSubField(a, 1e300);
  EXPECT_EQ(a.axis[0].start, INT32_MAX);
  EXPECT_EQ(a.axis[0].count, static_cast<uint32_t>(INT32_MAX));
  OffsetSubField(a, INT32_MIN, 0);
  EXPECT_EQ(a.axis[0].start, INT32_MAX);
  SubField b = Area(4, 8, 4, 8);
  ScaleSubField(b, std::nan(""));
  EXPECT_EQ(b.axis[0].start, INT32_MIN);

  // the saved copy of a temporarily shown list image goes along
  SubField one = Area(10, 21, 0, kAll), saved = Area(4, 4, 4, 4);
  SubFieldSet set;
  set.fields[0] = &one;
  set.saved = &saved;
  set.Scale(2.0);
  set.Offset(1, 1);
  EXPECT_EQ(one.axis[0].start, 19);
  EXPECT_EQ(one.axis[0].count, 42u);
  EXPECT_EQ(saved.axis[1].start, 7);
  EXPECT_EQ(saved.axis[1].count, 8u);
}

TEST(SubFields, TransformMovesTheCentre) {
  const ImageExtent image{100, 100};
  ImageAlignment turn; // a half turn about the image centre
  turn.SetAngle(std::acos(-1.0));
  SubField a = Area(10, 20, 60, 10);
  TransformSubField(a, turn, &image);
  EXPECT_EQ(a.axis[0].start, 70); // centre -30 becomes +30
  EXPECT_EQ(a.axis[1].start, 30); // centre +15 becomes -15
  EXPECT_EQ(a.axis[0].count, 20u);
  // a whole axis has its centre at the image centre; starts do not go below 0
  SubField b = Area(0, kAll, 0, 10);
  TransformSubField(b, turn, &image);
  EXPECT_EQ(b.axis[0].start, 0);
  EXPECT_EQ(b.axis[1].start, 90);

  // undefined sub-fields stay; the saved copy is moved in any case
  ImageAlignment shift;
  shift.dx = 5 * 256;
  SubField undefined = Area(0, kAll, 0, kAll), saved = Area(0, kAll, 0, kAll);
  SubFieldSet set;
  set.fields[2] = &undefined;
  set.saved = &saved;
  set.Transform(shift, &image);
  EXPECT_EQ(undefined.axis[0].start, 0);
  EXPECT_EQ(saved.axis[0].start, 5);
}

TEST(SubFields, MarkRectangles) {
  const ImageExtent image{100, 50};
  // 1:2 display of an area (10, 20) x (5, 10); the display rectangle's bottom is at 25
  MarkRect r = AreaMarkRect(Area(10, 20, 5, 10), image, 0.5, 0.5, 0, 0, 25);
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.right, 15);
  EXPECT_EQ(r.top, 25 - 2 - 5 - 1);
  EXPECT_EQ(r.bottom, r.top + 5);
  EXPECT_EQ(CornerSquareSide(r), 2);
  // relative to a current sub-field, and a whole axis drawn as the image extent
  r = AreaMarkRect(Area(10, kAll, 5, 10), image, 2, 2, 10, 5, 100);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 200);
  EXPECT_EQ(r.bottom - r.top, 20);
  EXPECT_EQ(CornerSquareSide(r), 6);
  // tiny marks get no square; hostile scales give no overflow
  r = AreaMarkRect(Area(0, 1, 0, 1), {1, 1}, 1, 1, 0, 0, 1);
  EXPECT_EQ(CornerSquareSide(r), 1);
  r = AreaMarkRect(Area(INT32_MAX, kAll, INT32_MIN, 5), image, 1e300, std::nan(""), 0, 0, 0);
  EXPECT_LE(r.left, r.right);
  EXPECT_LE(CornerSquareSide(r), 6);
}

TEST(SubFields, CroppingToTheSubFieldMakesACompactCopy) {
  Arry image = Image(6, 4);
  const SubField area = Area(2, 3, 1, 2);
  Arry part;
  ASSERT_TRUE(CopySubFieldPart(part, image, &area, false));
  ASSERT_EQ(part.DimSize(0), 3u);
  ASSERT_EQ(part.DimSize(1), 2u);
  EXPECT_FALSE(part.SameData(image));
  EXPECT_EQ(Pixel(part, 0, 0), 2001.0f);
  EXPECT_EQ(Pixel(part, 2, 1), 4002.0f);

  // no area: a whole copy only when asked for
  Arry whole;
  EXPECT_FALSE(CopySubFieldPart(whole, image, nullptr, false));
  EXPECT_EQ(whole.Count(), 0u);
  ASSERT_TRUE(CopySubFieldPart(whole, image, nullptr, true));
  EXPECT_EQ(whole.Count(), 24u);
  EXPECT_EQ(Pixel(whole, 5, 3), 5003.0f);

  // an area reaching past the image or starting beyond it keeps inside it
  Arry cut = Image(6, 4);
  const SubField beyond = Area(4, kAll, 10, 7);
  ASSERT_TRUE(CropToSubField(cut, &beyond));
  ASSERT_EQ(cut.DimSize(0), 2u);
  ASSERT_EQ(cut.DimSize(1), 1u);
  EXPECT_EQ(Pixel(cut, 1, 0), 5003.0f);
  EXPECT_FALSE(CropToSubField(cut, nullptr));

  Arry tiny = Image(1, 1);
  const SubField negative = Area(-3, 0, INT32_MIN, kAll);
  ASSERT_TRUE(CropToSubField(tiny, &negative));
  EXPECT_EQ(tiny.Count(), 1u);
  Arry empty;
  EXPECT_FALSE(CropToSubField(empty, &area));
}

TEST(SubFields, ArrayRefBorrowsSharesAndCopies) {
  const Arry image = Image(6, 4);
  ArrayRef ref(&image);
  EXPECT_EQ(ref.Get(), &image);
  ref.RestrictTo(Area(1, 2, 2, kAll));
  ASSERT_TRUE(ref.IsOwn());
  const Arry *view = ref.Get();
  EXPECT_TRUE(view->SameData(image));
  ASSERT_EQ(view->DimSize(0), 2u);
  ASSERT_EQ(view->DimSize(1), 2u);
  ref.MakeOwn(); // the view gets data of its own
  EXPECT_FALSE(ref.Get()->SameData(image));
  EXPECT_EQ(ref.Get()->DimSize(0), 2u);
  float first;
  std::memcpy(&first, ref.Get()->FirstElementPtr(), sizeof first);
  EXPECT_EQ(first, 1002.0f);

  ArrayRef copy(&image);
  copy.MakeOwn();
  ASSERT_TRUE(copy.IsOwn());
  EXPECT_FALSE(copy.Get()->SameData(image));
  EXPECT_EQ(copy.Get()->Count(), 24u);
  ArrayRef none;
  none.MakeOwn();
  none.RestrictTo(Area(1, 1, 1, 1));
  EXPECT_EQ(none.Get(), nullptr);
}

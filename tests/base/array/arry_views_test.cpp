#include "base/array/arry.h"

#include "base/array/arry_shape.h"
#include "base/array/arry_test_util.h"
#include "base/array/arry_views.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace arrytest;
using V = std::vector<double>;

namespace {
Arry Grid(ArryType t = ArrDouble) { return Make(t, {3, 4}, Ramp(12)); }
} // namespace

TEST(ArryViews, SubRangesCompose) {
  Arry a = Make(ArrDouble, {10}, Ramp(10));
  a.SubRange({2, 100, 3}, 0);
  EXPECT_EQ(Values(a), (V{2, 5, 8}));
  a.SubRange({1, 1, 1}, 0);
  EXPECT_EQ(Values(a), (V{5}));
  // A start beyond the view lands on its last element.
  Arry b = Make(ArrDouble, {10}, Ramp(10));
  EXPECT_EQ(b.SubRangeDim(-1, 4, 1, 0), 1u);
  EXPECT_EQ(Values(b), (V{9}));
}

TEST(ArryViews, AbsoluteRanges) {
  struct Case {
    int32_t start, count, step;
    uint32_t available;
    V values;
  } cases[] = {
      {20, 5, 1, 1, {9}},
      {1, 3, 2, 5, {1, 3, 5}},
      {0, 100, 4, 3, {0, 4, 8}},
      {3, 2, -1, 1, {3}}, // a negative step is huge unsigned: one element
  };
  for (const Case &c : cases) {
    Arry a = Make(ArrDouble, {10}, Ramp(10));
    a.SubRange({5, 2, 1}, 0); // absolute ranges ignore the current view
    EXPECT_EQ(a.SetRangeDim(c.start, c.count, c.step, 0), c.available);
    EXPECT_EQ(Values(a), c.values);
  }
  Arry a = Make(ArrDouble, {10}, Ramp(10));
  ExpectArryError([&] { a.SetRangeDim(0, 5, 0, 0); }, 4, 5);
  ExpectArryError([&] { a.SubRangeDim(0, 0, 1, 0); }, 4, 0);
  ExpectArryError([&] { a.SetRangeDim(0, 1, 1, 1); }, 2, 1);
  a.SubRange({2, 3, 2}, 0);
  a.ResetRanges();
  EXPECT_EQ(Values(a), Ramp(10));
}

TEST(ArryViews, AllDimensionFormsSkipZeroSteps) {
  Arry a = Grid();
  ArryRange r[] = {{1, 2, 1}, {0, 0, 0}};
  a.SubRangeAll(r);
  EXPECT_EQ(Values(a), (V{4, 5, 6, 7, 8, 9, 10, 11}));
  ArryRange bad[] = {{0, 0, 1}, {1, 1, 1}};
  ExpectArryError([&] { a.SetRangeAll(bad); }, 4, 0);
  EXPECT_EQ(a.DimSize(0), 2u); // nothing changed
  ArryRange abs[] = {{2, 5, 1}, {1, 2, 2}};
  a.SetRangeAll(abs);
  EXPECT_EQ(Values(a), (V{9, 11}));
}

TEST(ArryViews, SlicesCollapseAndRestore) {
  Arry one = Make(ArrDouble, {5}, Ramp(5));
  ExpectArryError([&] { one.FixIndex(0, 0); }, 2, 0);

  Arry a = Grid();
  ExpectArryError([&] { a.FixIndex(3, 0); }, 1, 3);
  ExpectArryError([&] { a.FixIndex(0, 2); }, 2, 2);
  a.FixIndex(1, 0);
  EXPECT_EQ(a.Rank(), 1);
  EXPECT_EQ(Values(a), (V{4, 5, 6, 7}));
  EXPECT_EQ(a.UnfixAll(), 2);
  EXPECT_EQ(Values(a), Ramp(12));

  // Column 2 of rows 1..2: collapsed record after a sub-range.
  a.SubRange({1, 2, 1}, 0);
  a.FixIndex(2, 1);
  EXPECT_EQ(Values(a), (V{6, 10}));
  EXPECT_TRUE(a.ShiftFixedIndex(1, 1, false));
  EXPECT_EQ(Values(a), (V{7, 11}));
  EXPECT_FALSE(a.ShiftFixedIndex(1, 1, false)); // already at the last index
  EXPECT_EQ(Values(a), (V{7, 11}));
  EXPECT_TRUE(a.ShiftFixedIndex(-3, 1, true));
  EXPECT_EQ(Values(a), (V{4, 8}));
  EXPECT_FALSE(a.ShiftFixedIndex(-1, 1, true));
  EXPECT_FALSE(a.ShiftFixedIndex(1, 0, true)); // not collapsed
  EXPECT_TRUE(a.UnfixRecord(1, true));
  EXPECT_FALSE(a.UnfixRecord(1, true));
  EXPECT_EQ(Values(a), (V{4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST(ArryViews, FixPatterns) {
  Arry a = Make(ArrDouble, {2, 3, 4}, Ramp(24));
  int32_t visible[] = {1, -1, 2};
  a.ApplyFixPattern(visible, false);
  EXPECT_EQ(a.Rank(), 1);
  EXPECT_EQ(Values(a), (V{14, 18, 22}));
  ArryShape shape(1);
  a.GetLayoutShape(shape);
  ASSERT_EQ(shape.Size(), 3);
  EXPECT_EQ(static_cast<int32_t>(shape[0]), -1);
  EXPECT_EQ(shape[1], 3u);
  // One entry per record: unfix record 0, collapse record 1 at 0, keep 2 fixed.
  int32_t all[] = {-1, 0, 7};
  a.ApplyFixPattern(all, true);
  EXPECT_EQ(a.Rank(), 1);
  EXPECT_EQ(Values(a), (V{2, 14}));
  int32_t none[] = {0, 0, 0};
  Arry b = Grid();
  ExpectArryError([&] { b.ApplyFixPattern(none, false); }, 2, 0);
  int32_t outside[] = {-1, 4};
  ExpectArryError([&] { b.ApplyFixPattern(outside, false); }, 1, 4);
  EXPECT_EQ(b.Rank(), 2);
}

TEST(ArryViews, CopyFlags) {
  // Source: 3 x 4 ramp, rows 1..2, column 1 collapsed.
  auto source = [] {
    Arry s = Grid();
    s.SubRange({1, 2, 1}, 0);
    s.FixIndex(1, 1);
    return s;
  };
  struct Case {
    uint32_t flags;
    ArryType targetType;
    int rank;
    bool shared;
    V values;
  } cases[] = {
      {0, ArrInt, 1, false, {5, 9}},
      {0x04, ArrInt, 1, true, {5, 9}}, // shared: the source's type
      {0x05, ArrInt, 2, true, Ramp(12)},
      {0x02, ArrFloat, 1, false, {5, 9}}, // whole block, view reproduced
      {0x03, ArrFloat, 2, false, Ramp(12)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.flags);
    Arry s = source();
    Arry t(s, c.targetType, c.flags);
    EXPECT_EQ(t.Rank(), c.rank);
    EXPECT_EQ(t.SameData(s), c.shared);
    EXPECT_EQ(t.Type(), c.shared ? ArrDouble : c.targetType);
    EXPECT_EQ(Values(t), c.values);
    if (c.flags & 0x02) {
      EXPECT_EQ(t.AllocatedCount(), 12u);
    }
  }
  // Layout only: the shape, a block of its own.
  Arry s = source();
  Arry t(s, ArrChar, 0x08);
  EXPECT_EQ(t.Count(), 2u);
  EXPECT_FALSE(t.SameData(s));
  // An int 3 x 4 collapsed at row 1, assigned into an int array.
  Arry g = Grid(ArrInt);
  g.FixIndex(1, 0);
  Arry i;
  Arry target(ArrInt, 7u);
  target.Assign(g, 0);
  EXPECT_EQ(target.Rank(), 1);
  EXPECT_EQ(target.Length(), 4u);
  EXPECT_FALSE(target.IsShared());
  EXPECT_EQ(Values(target), (V{4, 5, 6, 7}));
  // Assigning an empty source leaves the target empty with its type.
  target.Assign(i, 0);
  EXPECT_EQ(target.Rank(), 0);
  EXPECT_EQ(target.Type(), ArrInt);
}

TEST(ArryViews, AssignToItselfAndMakeUnique) {
  Arry a = Grid();
  a.SubRange({1, 1, 1}, 0);
  a.Assign(a, 0);
  EXPECT_EQ(a.AllocatedCount(), 4u);
  EXPECT_EQ(Values(a), (V{4, 5, 6, 7}));

  Arry b = Grid();
  Arry view;
  view.Assign(b, 0x04);
  EXPECT_TRUE(b.IsShared());
  view.MakeUnique();
  EXPECT_FALSE(view.SameData(b));
  EXPECT_FALSE(b.IsShared());
  char *before = view.Data();
  view.MakeUnique(); // not shared: no copy
  EXPECT_EQ(view.Data(), before);
}

TEST(ArryViews, UnshareBlockCopiesTheWholeBlockAndKeepsTheView) {
  Arry a = Grid();
  Arry other;
  other.Assign(a, 0x04);
  a.SubRange({1, 1, 1}, 0);
  const V view = Values(a);
  a.UnshareBlock();
  EXPECT_FALSE(a.SameData(other));
  EXPECT_FALSE(other.IsShared());
  EXPECT_EQ(Values(a), view);
  *reinterpret_cast<double *>(a.Data()) = -1; // the other array does not see it
  a.ResetRanges();
  EXPECT_EQ(Values(a).size(), Values(other).size());
  EXPECT_EQ(Values(a)[0], -1);
  EXPECT_EQ(Values(other), Values(Grid()));
  char *before = a.Data();
  a.UnshareBlock(); // not shared: no copy
  EXPECT_EQ(a.Data(), before);
}

namespace {
Arry Complex5() {
  Arry c(ArrComplex, 5u);
  double *p = reinterpret_cast<double *>(c.Data());
  for (int i = 0; i < 5; ++i) {
    p[2 * i] = i;
    p[2 * i + 1] = 10 + i;
  }
  return c;
}
} // namespace

TEST(ArryViews, ComplexPartViews) {
  Arry c = Complex5();
  Arry re(c, ArrDouble, 0x14);
  EXPECT_EQ(re.Type(), ArrDouble);
  EXPECT_EQ(re.Length(), 5u);
  int64_t step = 0;
  re.FirstElementPtr(&step);
  EXPECT_EQ(step, 16);
  EXPECT_EQ(Values(re), (V{0, 1, 2, 3, 4}));
  Arry im(c, ArrDouble, 0x34);
  EXPECT_EQ(Values(im), (V{10, 11, 12, 13, 14}));
  im.ViewAllParts();
  EXPECT_EQ(im.Length(), 10u);
  EXPECT_EQ(Values(im), (V{0, 10, 1, 11, 2, 12, 3, 13, 4, 14}));
  // Copies of a part convert into the target's type.
  Arry ic(c, ArrInt, 0x30);
  EXPECT_EQ(Values(ic), (V{10, 11, 12, 13, 14}));
  EXPECT_FALSE(ic.SameData(c));
  // A part view needs a complex source and a double viewer.
  Arry d = Grid();
  ExpectArryError([&] { Arry bad(d, ArrDouble, 0x14); }, 8, ArrDouble);
  ExpectArryError([&] { Arry bad(c, ArrFloat, 0x14); }, 8, ArrFloat);
  // A part view of a collapsed complex row keeps the right element.
  Arry c2(ArrComplex, DimSpec{2, {2, 3}});
  double *p = reinterpret_cast<double *>(c2.Data());
  for (int i = 0; i < 12; ++i)
    p[i] = i;
  c2.FixIndex(2, 1);
  Arry imv(c2, ArrDouble, 0x34);
  EXPECT_EQ(Values(imv), (V{5, 11}));
  // A wider even step never reaches past the dimension.
  Arry wide(c, ArrDouble, 0x14);
  wide.SubRange({0, 3, 2}, 0); // complex elements 0, 2, 4
  wide.ViewAllParts();
  EXPECT_EQ(wide.Length(), 5u);
  EXPECT_EQ(Values(wide), (V{0, 1, 2, 3, 4}));
}

TEST(ArryViews, SplitComplex) {
  Arry c = Complex5();
  Arry re(ArrInt, 5u), im(ArrFloat, 3u);
  char *reBlock = re.Data();
  SplitComplex(c, &re, &im, 1);
  EXPECT_EQ(re.Data(), reBlock); // equal shape: values assigned into the block
  EXPECT_EQ(Values(re), (V{0, 1, 2, 3, 4}));
  EXPECT_EQ(im.Type(), ArrFloat); // other shape: replaced, own type kept
  EXPECT_EQ(Values(im), (V{10, 11, 12, 13, 14}));
  Arry again(ArrDouble, 5u);
  Arry old(again, ArrDouble, Arry::CopyShare);
  SplitComplex(c, nullptr, &again, 2);
  EXPECT_FALSE(again.SameData(old)); // replaced even with an equal shape
  EXPECT_EQ(Values(again), (V{10, 11, 12, 13, 14}));
  // Mode 0 keeps the target's shape and repeats the parts over its rows.
  Arry rows(ArrDouble, DimSpec{2, {2, 5}});
  SplitComplex(c, &rows, nullptr, 0);
  EXPECT_EQ(Values(rows), (V{0, 1, 2, 3, 4, 0, 1, 2, 3, 4}));
  // The source may be one of the targets.
  Arry self = Complex5();
  Arry imag;
  SplitComplex(self, &self, &imag, 2);
  EXPECT_EQ(Values(self), (V{0, 1, 2, 3, 4}));
  EXPECT_EQ(Values(imag), (V{10, 11, 12, 13, 14}));
}

TEST(ArryViews, CopyLayoutConvertsCollapseOffsets) {
  Arry s = Grid();
  s.SubRange({1, 2, 1}, 0);
  s.FixIndex(3, 1);
  Arry t(ArrChar, DimSpec{2, {3, 4}});
  Fill(t, Ramp(12));
  t.CopyLayout(s);
  EXPECT_EQ(Values(t), (V{7, 11}));
  Arry other(ArrChar, 12u);
  ExpectArryError([&] { other.CopyLayout(s); }, 5, 2);
}

TEST(ArryViews, CompareShape) {
  struct Case {
    std::vector<uint32_t> a, b;
    int expected;
  } cases[] = {
      {{2, 3, 4}, {3, 4}, 1}, {{2, 3, 4}, {3, 5}, -1}, {{3, 4}, {3, 5}, 3},
      {{3, 4}, {2, 3, 4}, 2}, {{3, 4}, {3, 4}, 0},     {{3, 4}, {2, 4}, -1},
  };
  for (const Case &c : cases) {
    Arry a(ArrDouble, static_cast<int>(c.a.size()), c.a.data());
    Arry b(ArrInt, static_cast<int>(c.b.size()), c.b.data());
    EXPECT_EQ(a.CompareShape(b), c.expected);
    EXPECT_EQ(a.SameShape(b), c.expected == 0);
  }
  Arry a = Grid(), empty;
  EXPECT_EQ(a.CompareShape(empty), -2);
  EXPECT_EQ(empty.CompareShape(a), -2);
}

TEST(ArryViews, Transpose) {
  Arry a = Make(ArrInt, {2, 3}, {1, 2, 3, 4, 5, 6});
  a.Transpose();
  EXPECT_EQ(a.DimSize(0), 3u);
  EXPECT_EQ(a.DimSize(1), 2u);
  EXPECT_EQ(Values(a), (V{1, 4, 2, 5, 3, 6}));
  // A sub-ranged, sliced 3-D view: the other dimensions keep their order.
  Arry b = Make(ArrDouble, {2, 3, 4}, Ramp(24));
  b.FixIndex(1, 0); // 3 x 4, values 12..23
  b.SubRange({1, 2, 2}, 1);
  b.Transpose(); // 2 x 3
  EXPECT_EQ(Values(b), (V{13, 17, 21, 15, 19, 23}));
  EXPECT_EQ(b.RecordCount(), 2);
  Arry c = Make(ArrDouble, {2, 2, 2}, Ramp(8));
  c.Transpose();
  EXPECT_EQ(Values(c), (V{0, 1, 4, 5, 2, 3, 6, 7}));
  Arry one = Make(ArrDouble, {4}, Ramp(4));
  ExpectArryError([&] { one.Transpose(); }, 2, 2);
}

TEST(ArryViews, RedimKeepsTheBlockAndRefusesLargerLayouts) {
  Arry a = Grid();
  char *block = a.Data();
  a.Redim1D(12);
  EXPECT_EQ(a.Data(), block);
  EXPECT_EQ(a.Length(), 12u);
  EXPECT_EQ(Values(a), Ramp(12));
  uint32_t twoBySix[] = {2, 6};
  a.Redim(2, twoBySix);
  EXPECT_EQ(a.RecordCapacity(), 2);
  EXPECT_EQ(Values(a), Ramp(12));
  // Zero counts and layouts beyond the block fail alike.
  ExpectArryError([&] { a.Redim1D(0); }, 3, 0);
  ExpectArryError([&] { a.Redim1D(13); }, 3, 0);
  Arry b = Grid();
  Arry view;
  DimSpec spec;
  spec.Set2D(4, 3);
  view.RedimFromSpec(b, spec);
  EXPECT_TRUE(view.SameData(b));
  EXPECT_EQ(Values(view), Ramp(12));
  spec.Set2D(4, 4);
  EXPECT_THROW(view.RedimFromSpec(b, spec), ArryError);
}

TEST(ArryViews, ResizeReusesSimilarBlocks) {
  Arry a(ArrDouble, 1000u);
  char *block = a.Data();
  uint32_t counts[] = {10, 99};
  a.Resize(2, counts);
  EXPECT_EQ(a.Data(), block);
  EXPECT_EQ(a.Count(), 990u);
  a.Resize1D(500);
  EXPECT_EQ(BlockSize(a.Data()), 4000u); // far smaller: a new block
  int32_t bad[] = {3, -1};
  ExpectArryError([&] { a.ResizeDims(2, bad); }, 4, 0);
  Arry f(ArrFloat, 3u);
  f.Resize1D(0);
  EXPECT_EQ(f.Rank(), 0);
  EXPECT_EQ(f.Type(), ArrFloat);
  ExpectArryError([&] { f.Resize1D(0x40000000u); }, 4, 0);
  DimSpec spec;
  spec.Set2D(2, 2);
  f.ResizeToSpec(spec);
  EXPECT_EQ(f.Count(), 4u);
  EXPECT_EQ(f.Type(), ArrFloat);
}

TEST(ArryViews, CopiesOfViewsKeepTheirElements) {
  // Views whose dimensions of one element, or contiguous neighbours, are walked as one line;
  // copies and conversions must still give every element in order.
  Arry column = Make(ArrDouble, {6, 1}, Ramp(6));
  Arry row = Make(ArrDouble, {1, 6}, Ramp(6));
  Arry block = Make(ArrDouble, {3, 4}, Ramp(12));
  block.SubRange({1, 2, 1}, 0);
  Arry inner = Make(ArrDouble, {3, 4}, Ramp(12));
  inner.SubRange({1, 2, 1}, 1);
  Arry turned = Make(ArrDouble, {2, 3}, Ramp(6));
  turned.Transpose();
  Arry sliced = Make(ArrDouble, {2, 3, 4}, Ramp(24));
  sliced.FixIndex(1, 1);
  struct Case {
    const char *what;
    Arry *view;
    V values;
  } cases[] = {
      {"n x 1", &column, Ramp(6)},
      {"1 x n", &row, Ramp(6)},
      {"rows of a block", &block, (V{4, 5, 6, 7, 8, 9, 10, 11})},
      {"columns of a block", &inner, (V{1, 2, 5, 6, 9, 10})},
      {"transposed", &turned, (V{0, 3, 1, 4, 2, 5})},
      {"a slice", &sliced, (V{4, 5, 6, 7, 16, 17, 18, 19})},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Values(Arry(*c.view, ArrDouble, 0)), c.values) << c.what;
    EXPECT_EQ(Values(Arry(*c.view, ArrFloat, 0)), c.values) << c.what;
  }
}

/*
 * Tests the helpers that classify, hand over, narrow, swap and thin the X, Y and Z arrays of a
 * data set. An array enters a d3DPtrSet by copy, share, loan or adoption, the set's owned bits
 * record which arrays are its own, and TakeFromPtrSet moves the contents back into a data set.
 * Without Z, X and Y run in parallel; a 2-D Z has X along dimension 0 and Y along dimension 1.
 */
#include "base/array/dset_views.h"

#include "base/array/arry_test_util.h"
#include "base/engine/arry_op.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

using namespace arrytest;
using V = std::vector<double>;

namespace {
const double kNan = std::numeric_limits<double>::quiet_NaN();
Arry Vec(ArryType t, const V &v) { return Make(t, {static_cast<uint32_t>(v.size())}, v); }
} // namespace

TEST(DSetViews, ClassifyXYZ) {
  Arry x10(ArrDouble, 10u), y10(ArrInt, 10u), y9(ArrDouble, 9u), z10(ArrFloat, 10u);
  Arry z10x10(ArrDouble, DimSpec{2, {10, 10}}), z10x9(ArrDouble, DimSpec{2, {10, 9}}), empty;
  // An empty Z counts as no Z: both rows give 0x11B and kind 2. In this table 0x100 is set just
  // where X and Y are both given with equal lengths, so x10 with y9 lacks it; that pair has kind 0
  // alone, but a matching 10 x 9 Z makes it kind 3.
  struct Case {
    const Arry *x, *y, *z;
    uint32_t flags;
    int kind;
  } cases[] = {
      {&x10, &y10, nullptr, 0x11B, 2}, {&x10, &y10, &z10, 0x53F, 3},
      {&x10, &y10, &z10x10, 0x35F, 3}, {&x10, &y9, nullptr, 0x1B, 0},
      {&x10, &y9, &z10x9, 0x25F, 3},   {&x10, &y10, &empty, 0x11B, 2},
      {nullptr, &y10, &z10, 0x36, 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(ClassifyXYZ(c.x, c.y, c.z), c.flags);
    EXPECT_EQ(XYZKind(c.flags), c.kind);
  }
}

TEST(DSetViews, PtrSetTakeOverModes) {
  Arry source = Vec(ArrInt, {1, 2, 3});
  struct Case {
    int mode;
    bool sameObject, sameBlock, owned;
    ArryType type;
  } cases[] = {
      {0, false, false, true, ArrDouble},
      {2, false, true, true, ArrInt},
      {3, true, true, false, ArrInt},
  };
  for (const Case &c : cases) {
    // The set is local to the loop body and is destroyed before the next mode runs, so the source
    // has to survive that each time.
    d3DPtrSet set;
    const uint32_t bits = set.SetArray(1, &source, c.mode);
    EXPECT_EQ(bits, c.owned ? 2u : 0u);
    ASSERT_TRUE(set.HasArray(1));
    EXPECT_EQ(set.arrays[1] == &source, c.sameObject);
    EXPECT_EQ(set.arrays[1]->SameData(source), c.sameBlock);
    EXPECT_EQ(set.IsOwned(1), c.owned);
    EXPECT_EQ(set.arrays[1]->Type(), c.type);
    EXPECT_EQ(Values(*set.arrays[1]), (V{1, 2, 3}));
  }
  EXPECT_EQ(Values(source), (V{1, 2, 3})); // borrowed, not deleted

  // Mode 1 adopts a heap array; mode 4 moves an unshared content.
  d3DPtrSet set;
  Arry *heap = new Arry(Vec(ArrFloat, {4, 5}));
  EXPECT_EQ(set.SetArray(0, heap, 1), 1u);
  EXPECT_EQ(set.arrays[0], heap);
  Arry moved = Vec(ArrChar, {7, 8});
  char *block = moved.Data();
  // Bits are numbered by slot and cover the whole set: 5 is 1 for slot 0, adopted above, plus 4
  // for slot 2.
  EXPECT_EQ(set.SetArray(2, &moved, 4), 5u);
  EXPECT_EQ(set.arrays[2]->Data(), block);
  EXPECT_EQ(set.arrays[2]->Type(), ArrChar);
  EXPECT_EQ(moved.Rank(), 0);
  EXPECT_EQ(moved.Type(), ArrDouble);
  EXPECT_FALSE(set.noZ);
  // Mode 4 on a shared block: a compact double copy, the source untouched.
  Arry shared = Vec(ArrInt, {1, 2});
  Arry other(shared, ArrInt, Arry::CopyShare);
  set.SetArray(1, &shared, 4);
  EXPECT_EQ(set.arrays[1]->Type(), ArrDouble);
  EXPECT_FALSE(set.arrays[1]->SameData(shared));
  EXPECT_EQ(shared.Type(), ArrInt);
  // Nothing usable: the no-Z flag, and an empty array borrowed in mode 3 only.
  EXPECT_EQ(set.SetArray(2, nullptr, 0), 0u);
  EXPECT_TRUE(set.noZ);
  EXPECT_EQ(set.arrays[2], nullptr);
  Arry empty;
  // Returns 0 although slot 0 still owns its heap array, so 0 here means that nothing usable was
  // passed, not that the set owns nothing.
  EXPECT_EQ(set.SetArray(1, &empty, 3), 0u);
  EXPECT_EQ(set.arrays[1], &empty);
  EXPECT_FALSE(set.HasArray(1));
  EXPECT_EQ(set.SetArray(1, &empty, 0), 0u);
  EXPECT_EQ(set.arrays[1], nullptr);
  // Re-adopting the array already held keeps it alive.
  EXPECT_EQ(set.SetArray(0, heap, 1), 1u);
  EXPECT_EQ(Values(*set.arrays[0]), (V{4, 5}));
  // Detach returns the pointer and clears the owned bit, so the array now belongs to the test,
  // which must delete it.
  Arry *detached = set.Detach(0);
  EXPECT_EQ(detached, heap);
  EXPECT_FALSE(set.IsOwned(0));
  delete detached;
}

TEST(DSetViews, PtrSetFromSetAndBack) {
  d2DSet s;
  s.Resize(3, 0);
  Fill(s.X, {1, 2, 3});
  Fill(s.Y, {4, 5, 6});
  s.noZ = 1;
  d3DPtrSet p;
  p.SetFromSet(s, 1); // becomes mode 4: content taken over
  EXPECT_EQ(s.X.Rank(), 0);
  EXPECT_TRUE(p.noZ);
  EXPECT_EQ(p.arrays[2], nullptr);
  EXPECT_EQ(p.owned, 3u);
  EXPECT_EQ(p.Classify(), 0x11Bu);
  d3DSet back;
  back.TakeFromPtrSet(p);
  EXPECT_EQ(Values(back.X), (V{1, 2, 3}));
  EXPECT_EQ(Values(back.Y), (V{4, 5, 6}));
  EXPECT_EQ(p.arrays[0], nullptr);
  EXPECT_EQ(p.owned, 0u);
  // A borrowed array is left empty.
  Arry borrowed = Vec(ArrDouble, {9});
  p.SetArray(0, &borrowed, 3);
  back.TakeFromPtrSet(p);
  EXPECT_EQ(Values(back.X), (V{9}));
  EXPECT_EQ(borrowed.Rank(), 0);
  // Heap arrays moved in and deleted.
  Arry *hx = new Arry(Vec(ArrDouble, {1})), *hy = nullptr, *hz = new Arry(Vec(ArrDouble, {2}));
  back.TakeArrays(hx, hy, hz);
  EXPECT_EQ(hx, nullptr);
  EXPECT_EQ(hz, nullptr);
  EXPECT_EQ(Values(back.X), (V{1}));
  EXPECT_EQ(back.Y.Rank(), 0);
}

TEST(DSetViews, ResizeCopyAndSubRanges) {
  d2DSet s;
  s.Resize(5, 0);
  EXPECT_EQ(s.X.Length(), 5u);
  EXPECT_EQ(s.Y.Length(), 5u);
  EXPECT_EQ(s.Z.Rank(), 0);
  try {
    s.Resize(0, 3);
    ADD_FAILURE();
  } catch (const AnyError &e) {
    EXPECT_STREQ(e.Message(), "Ungültige Dimensionsgröße!");
  }
  EXPECT_THROW(s.Resize(2, -1), AnyError);
  s.noZ = 1;
  s.Resize(4, 3);
  EXPECT_FALSE(s.noZ);
  EXPECT_EQ(s.Z.Count(), 12u);
  Fill(s.X, Ramp(4));
  Fill(s.Y, Ramp(3));
  Fill(s.Z, Ramp(12));
  // With Z present each call narrows its own axis of Z too: rows 1 and 2 hold 3, 4, 5 and 6, 7, 8,
  // and start 0, count 2, step 2 keeps columns 0 and 2.
  s.SubRangeX(1, 2, 1);
  s.SubRangeY(0, 2, 2);
  EXPECT_EQ(Values(s.X), (V{1, 2}));
  EXPECT_EQ(Values(s.Y), (V{0, 2}));
  EXPECT_EQ(Values(s.Z), (V{3, 5, 6, 8}));
  d2DSet copy;
  copy.CopyXYZ(s, 0);
  EXPECT_EQ(copy.Z.AllocatedCount(), 4u);
  EXPECT_FALSE(copy.noZ);
  d2DSet shared;
  shared.SetArrays(&s.X, &s.Y, nullptr, Arry::CopyShare);
  EXPECT_TRUE(shared.noZ);
  EXPECT_TRUE(shared.X.SameData(s.X));
  // Without Z, X and Y are narrowed together and SubRangeY does nothing.
  shared.SubRangeX(1, 1, 1);
  shared.SubRangeY(0, 1, 1);
  EXPECT_EQ(Values(shared.X), (V{2}));
  EXPECT_EQ(Values(shared.Y), (V{2}));
  // With Z but an empty X.
  d2DSet broken;
  broken.Resize(2, 2);
  broken.X.Clear();
  ExpectArryError([&] { broken.SubRangeX(0, 1, 1); }, 2, 0);
}

TEST(DSetViews, SwapXYKeepsSubRanges) {
  d2DSet s;
  s.Resize(8, 6);
  Fill(s.X, Ramp(8));
  Fill(s.Y, Ramp(6, 100));
  Fill(s.Z, Ramp(48));
  // Only Z is narrowed, so X and Y swap whole. Z(i, j) holds 6i + j, and old column 1 over rows 2
  // to 5, which is 13, 19, 25, 31, becomes the first visible row.
  s.Z.SubRange({2, 4, 1}, 0);
  s.Z.SubRange({1, 3, 1}, 1);
  s.SwapXY();
  EXPECT_EQ(s.X.Length(), 6u);
  EXPECT_EQ(Values(s.Y), Ramp(8));
  EXPECT_EQ(s.Z.DimFullSize(0), 6u);
  EXPECT_EQ(s.Z.DimFullSize(1), 8u);
  ArryRange r0, r1;
  s.Z.GetDimRange(0, r0);
  s.Z.GetDimRange(1, r1);
  EXPECT_EQ(r0.start, 1);
  EXPECT_EQ(r0.count, 3);
  EXPECT_EQ(r1.start, 2);
  EXPECT_EQ(r1.count, 4);
  // New (j, i) = old (i, j): old (2..5, 1..3).
  EXPECT_EQ(Values(s.Z), (V{13, 19, 25, 31, 14, 20, 26, 32, 15, 21, 27, 33}));
}

TEST(DSetViews, RemoveSetPointsOfACurve) {
  V y = {1, 2, kNan, 4, 5, kNan, 7, 8};
  d2DSet s;
  s.SetArrays(nullptr, nullptr, nullptr, 0);
  s.X = Vec(ArrDouble, Ramp(8, 10));
  s.Y = Vec(ArrDouble, y);
  Arry index(ArrInt, 1u);
  // Clear drops the element but keeps the int type, so the list starts empty and is built from the
  // original positions of the points kept.
  index.Clear();
  EXPECT_EQ(RemoveSetPoints(1000 + PredNan, s.X, s.Y, s.Z, 3, &index), 2);
  EXPECT_EQ(Values(s.X), (V{10, 11, 13, 14, 16, 17}));
  EXPECT_EQ(Values(s.Y), (V{1, 2, 4, 5, 7, 8}));
  EXPECT_EQ(index.Type(), ArrInt);
  EXPECT_EQ(Values(index), (V{0, 1, 3, 4, 6, 7}));
  // A given index list is thinned as well.
  reinterpret_cast<double *>(s.Y.Data())[0] = kNan;
  // The result is a mask of the tested arrays in which points were found, not a count: one point
  // goes this time, yet Y alone gives 2 again. The list keeps the positions in the first data, so
  // 0 is dropped and 1, 3, 4, 6, 7 stay.
  EXPECT_EQ(RemoveSetPoints(1000 + PredNan, s.X, s.Y, s.Z, 3, &index), 2);
  EXPECT_EQ(Values(index), (V{1, 3, 4, 6, 7}));

  struct Case {
    uint32_t mask;
    bool emptied;
  } all[] = {{3, false}, {0x80000003u, true}};
  // When every point matches, the result is -1, and the top bit of the mask decides whether the
  // arrays are emptied.
  for (const Case &c : all) {
    Arry x = Vec(ArrDouble, {1, 2}), yy = Vec(ArrDouble, {kNan, kNan}), z;
    EXPECT_EQ(RemoveSetPoints(1000 + PredNan, x, yy, z, c.mask, nullptr), -1);
    EXPECT_EQ(x.Rank() == 0, c.emptied);
    EXPECT_EQ(yy.Rank() == 0, c.emptied);
  }
}

TEST(DSetViews, RemovePointsFromCloudsAndSurfaces) {
  // A point cloud: Z is thinned with X and Y.
  Arry x = Vec(ArrDouble, {kNan, 1, 2}), y = Vec(ArrDouble, {0, 1, 2}),
       z = Vec(ArrFloat, {5, 6, 7});
  EXPECT_EQ(RemoveSetPoints(1000 + PredNan, x, y, z, 3, nullptr), 1);
  EXPECT_EQ(Values(z), (V{6, 7}));
  // A surface: X loses a column of Z's dimension 0, Y one of dimension 1.
  Arry sx = Vec(ArrDouble, {0, kNan, 2}), sy = Vec(ArrDouble, {0, 1, kNan, 3});
  Arry sz = Make(ArrInt, {3, 4}, Ramp(12));
  Arry ix, iy;
  Arry *arrays[] = {&sx, &sy, &sz};
  Arry *indexes[] = {&ix, &iy};
  // Position 1 of X and position 2 of Y match, so the mask returned is 1 + 2. Z loses row 1 and
  // column 2: rows 0 and 2 keep 0, 1, 3 and 8, 9, 11.
  EXPECT_EQ(RemovePoints(1000 + PredNan, arrays, 3, 3, 0, indexes, 2), 3);
  EXPECT_EQ(Values(sx), (V{0, 2}));
  EXPECT_EQ(Values(sy), (V{0, 1, 3}));
  EXPECT_EQ(Values(sz), (V{0, 1, 3, 8, 9, 11}));
  EXPECT_EQ(Values(ix), (V{0, 2}));
  EXPECT_EQ(Values(iy), (V{0, 1, 3}));
  // A tested array that is not 1-D.
  Arry *wrong[] = {&sz, &sx};
  // Mask 1 selects only the first array, the 2-D sz, for testing.
  ExpectArryError([&] { RemovePoints(1000, wrong, 2, 1, 0, nullptr, 0); }, 2, 2);
}

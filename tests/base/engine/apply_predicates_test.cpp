#include "base/engine/arry_op.h"
#include "base/engine/element_predicates.h"
#include "engine_test_util.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
const double kNan = std::nan("");
const double kInf = INFINITY;

int32_t Code(int32_t family, ArryPredicate k) { return family + int32_t{k}; }

// NaN-aware comparison of double lists.
void ExpectSame(const std::vector<double> &got, const std::vector<double> &want, int32_t op) {
  ASSERT_EQ(got.size(), want.size()) << op;
  for (size_t i = 0; i < got.size(); ++i) {
    if (std::isnan(want[i]))
      EXPECT_TRUE(std::isnan(got[i])) << op << " at " << i;
    else
      EXPECT_EQ(got[i], want[i]) << op << " at " << i;
  }
}
} // namespace

TEST(ElementPredicates, ReplacementRulesPerType) {
  EXPECT_TRUE(PredHolds<PredNonZero>(kNan));
  EXPECT_FALSE(PredHolds<PredNonNegative>(kNan));
  EXPECT_FALSE(PredHolds<PredNan>(int32_t{0}));
  EXPECT_TRUE(PredHolds<PredFinite>(int8_t{-1}));
  EXPECT_TRUE(PredHolds<PredNotMin>(kNan, 1.0));
  EXPECT_TRUE(PredHolds<PredNan>(ArrCplx{0, kNan}));
  EXPECT_TRUE(PredHolds<PredNonZero>(ArrCplx{0, kNan}));
  EXPECT_FALSE(PredHolds<PredFinite>(ArrCplx{1, kInf}));
  EXPECT_TRUE(PredHolds<PredNonNegative>(ArrCplx{0, 0}));
  EXPECT_FALSE(PredHolds<PredNonNegative>(ArrCplx{1, 0}));
  EXPECT_TRUE(PredHolds<PredMax>(ArrCplx{3, 4}, 25.0));
}

TEST(ApplyPredicates, ReplaceWhere) {
  struct Case {
    ArryPredicate k;
    std::vector<double> want;
  } cases[] = {
      {PredNan, {9, 0, -2, 9, kInf, 3}},
      {PredNonZero, {9, 0, 9, 9, 9, 9}}, // NaN counts as non-zero
      {PredNotFinite, {9, 0, -2, 9, 9, 3}},
      {PredNegative, {kNan, 0, 9, kNan, kInf, 3}},
      {PredMin, {kNan, 0, 9, kNan, kInf, 3}},
      {PredNotMin, {9, 9, -2, 9, 9, 9}},
      {PredMax, {kNan, 0, -2, kNan, 9, 3}},
  };
  for (const Case &c : cases) {
    Arry a = MakeArry<double>(ArrDouble, {kNan, 0, -2, kNan, kInf, 3});
    double s = 9;
    a.Apply(Code(OpReplaceWhere, c.k), &s);
    ExpectSame(Elements<double>(a), c.want, c.k);
  }
  // Integers: never-holding predicates change nothing, always-holding ones all.
  Arry i = MakeArry<int32_t>(ArrInt, {1, 2});
  int32_t s = 7;
  i.Apply(Code(OpReplaceWhere, PredNan), &s);
  EXPECT_EQ(Elements<int32_t>(i), (std::vector<int32_t>{1, 2}));
  i.Apply(Code(OpReplaceWhere, PredFinite), &s);
  EXPECT_EQ(Elements<int32_t>(i), (std::vector<int32_t>{7, 7}));
  // Complex: the minimum by squared magnitude; the negative predicate does nothing.
  Arry z = MakeArry<ArrCplx>(ArrComplex, {{3, 4}, {0, 1}, {-1, 0}});
  ArrCplx zs{8, 8};
  z.Apply(Code(OpReplaceWhere, PredNegative), &zs);
  EXPECT_EQ(Elements<ArrCplx>(z)[2], (ArrCplx{-1, 0}));
  z.Apply(Code(OpReplaceWhere, PredMin), &zs);
  EXPECT_EQ(Elements<ArrCplx>(z), (std::vector<ArrCplx>{{3, 4}, {8, 8}, {8, 8}}));
}

TEST(ApplyPredicates, FindFirstEndsTheWholeWalk) {
  Arry i = MakeArry<int32_t>(ArrInt, {4, 5});
  int32_t pos = -1;
  i.Apply(Code(OpFindFirstWhere, PredNan), &pos);
  EXPECT_EQ(pos, -1);
  i.Apply(Code(OpFindFirstWhere, PredNotNan), &pos);
  EXPECT_EQ(pos, 0);

  // The first find in line 1 ends the walk: line 2's earlier position is not seen.
  Arry d = MakeArry<double>(ArrDouble, {1, 1, kNan, kNan, 1, 1}, {2, 3});
  pos = -1;
  d.Apply(Code(OpFindFirstWhere, PredNan), &pos);
  EXPECT_EQ(pos, 2);
  pos = -1;
  d.Apply(Code(OpFindFirstWhere, PredNegative), &pos);
  EXPECT_EQ(pos, -1);
  Arry z = MakeArry<ArrCplx>(ArrComplex, {{0, 0}, {0, -1}});
  z.Apply(Code(OpFindFirstWhere, PredNegative), &pos);
  EXPECT_EQ(pos, 1);
}

TEST(ApplyPredicates, FindNotExtremePerLine) {
  struct Case {
    ArryPredicate k;
    std::vector<double> line;
    int32_t want;
  } cases[] = {
      {PredNotMin, {kNan, 3, 1, 3}, 1}, // a later element is smaller: the first one
      {PredNotMin, {kNan, 1, 1, 4}, 3}, // the first greater element
      {PredNotMin, {2, 2, kNan}, -1},   // all equal: nothing written
      {PredNotMax, {kNan, kNan}, -1},   // no comparable element
      {PredNotMax, {5, 5, 1}, 2},       {PredNotMax, {5, 7, 1}, 0},
  };
  for (const Case &c : cases) {
    Arry a(ArrDouble, static_cast<uint32_t>(c.line.size()));
    std::memcpy(a.Data(), c.line.data(), c.line.size() * sizeof(double));
    int32_t pos = -1;
    a.Apply(Code(OpFindFirstWhere, c.k), &pos);
    EXPECT_EQ(pos, c.want) << c.k;
  }
  // These write per line and run on: the last line's answer remains.
  Arry m = MakeArry<double>(ArrDouble, {1, 2, 7, 7}, {2, 2});
  int32_t pos = -1;
  m.Apply(Code(OpFindFirstWhere, PredNotMin), &pos);
  EXPECT_EQ(pos, 1);
}

TEST(ApplyPredicates, FillGapsFromNeighbours) {
  Arry a = MakeArry<double>(ArrDouble, {kNan, 2, kNan, kNan, 6, kNan});
  a.Apply(Code(OpFillGapsWhere, PredNan), nullptr);
  EXPECT_EQ(Elements<double>(a), (std::vector<double>{2, 2, 4, 4, 6, 6}));

  // Per line; a line without a good element stays.
  Arry b = MakeArry<double>(ArrDouble, {0, 0, 0, 1, 0, 4}, {2, 3});
  b.Apply(Code(OpFillGapsWhere, PredZero), nullptr);
  EXPECT_EQ(Elements<double>(b), (std::vector<double>{0, 0, 0, 1, 2.5, 4}));

  // Integers: integer mean after promotion; the minimum computed first.
  Arry c = MakeArry<int8_t>(ArrChar, {100, -128, 101, -128});
  c.Apply(Code(OpFillGapsWhere, PredMin), nullptr);
  EXPECT_EQ(Elements<int8_t>(c), (std::vector<int8_t>{100, 100, 101, 101}));
  Arry i = MakeArry<int32_t>(ArrInt, {3, 0, 0, 6});
  i.Apply(Code(OpFillGapsWhere, PredZero), nullptr);
  EXPECT_EQ(Elements<int32_t>(i), (std::vector<int32_t>{3, 4, 4, 6}));
  // Integer and complex arrays with the classification predicates stay unchanged.
  Arry z = MakeArry<ArrCplx>(ArrComplex, {{kNan, 0}, {1, 1}});
  z.Apply(Code(OpFillGapsWhere, PredNan), nullptr);
  EXPECT_TRUE(std::isnan(Elements<ArrCplx>(z)[0].re));
}

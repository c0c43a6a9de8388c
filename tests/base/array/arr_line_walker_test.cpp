#include "base/array/arr_line_walker.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TestArry : Arry {
  using Arry::Arry;
  void Collapse(int record, uint32_t i) {
    ArryDim &d = records[record];
    d.collapse = (d.start + i * d.step) * d.stride + 1;
    --rank;
  }
};

// Fills a double array with its element numbers in memory order.
void Number(Arry &a) {
  double *p = reinterpret_cast<double *>(a.Data());
  for (uint32_t k = 0; k < a.AllocatedCount(); ++k)
    p[k] = k;
}

double At(const Arry &a, uint32_t k) { return reinterpret_cast<const double *>(a.Data())[k]; }

char *LineOf(const ArrLineWalker &w) {
  return w.LineStart(w.base[w.level] + w.records[w.level].Offset(0));
}

// The engine's loop for "target += source", broadcasting over the leading
// dimensions of the target.
void AddInto(Arry &target, const Arry &source) {
  ArrLineWalker t, s;
  t.Init(target);
  s.Init(source);
  t.depth = 0;
  t.lastDepth = target.Rank() - 1;
  t.justDescended = 1;
  t.index[0] = 0;
  s.depth = target.Rank() - source.Rank();
  ASSERT_EQ(t.MatchTrailing(s), 0);
  while (t.StepWith(s)) {
    const ArryDim &dt = t.records[t.level];
    const ArryDim &ds = s.records[s.level];
    char *pt = LineOf(t);
    const char *ps = LineOf(s);
    for (uint32_t k = 0; k < dt.count; ++k, pt += dt.ByteStep(), ps += ds.ByteStep())
      *reinterpret_cast<double *>(pt) += *reinterpret_cast<const double *>(ps);
  }
}

// Line starts of a single walk, as element offsets.
std::vector<int64_t> Lines(const Arry &a) {
  ArrLineWalker w;
  w.Init(a);
  w.lastDepth = a.Rank() - 1;
  w.justDescended = 1;
  std::vector<int64_t> out;
  while (w.Step() && out.size() < 100)
    out.push_back((LineOf(w) - a.Data()) / 8);
  return out;
}

} // namespace

TEST(ArrLineWalker, InitPassesLeadingCollapsedRecords) {
  uint32_t counts[] = {3, 4};
  TestArry a(ArrDouble, 2, counts);
  a.Collapse(0, 2);
  ArrLineWalker w;
  w.Init(a);
  EXPECT_EQ(w.firstLevel, 1);
  EXPECT_EQ(w.level, 1);
  EXPECT_EQ(w.recordCount, 2);
  EXPECT_EQ(w.base[1], a.Data() + 64);
  EXPECT_EQ(Lines(a), (std::vector<int64_t>{8}));
}

TEST(ArrLineWalker, LinesFollowInRowMajorOrder) {
  uint32_t counts[] = {2, 3, 4};
  TestArry a(ArrDouble, 3, counts);
  EXPECT_EQ(Lines(a), (std::vector<int64_t>{0, 4, 8, 12, 16, 20}));
  // A sub-ranged outer dimension: view indexes 0, 1 are full indexes 1, 3 of 4.
  uint32_t c4[] = {4, 2};
  Arry b(ArrDouble, 2, c4);
  b.Dims()[0] = {1, 2, 2, 4, 16, 0};
  EXPECT_EQ(Lines(b), (std::vector<int64_t>{2, 6}));
  // A fixed middle dimension is skipped by every descent.
  a.Collapse(1, 2);
  EXPECT_EQ(Lines(a), (std::vector<int64_t>{8, 20}));
  // A fixed innermost record is added at the line start.
  TestArry c(ArrDouble, 2, counts + 1);
  c.Collapse(1, 3);
  EXPECT_EQ(Lines(c), (std::vector<int64_t>{3}));
  EXPECT_EQ(c.Dims()[0].ByteStep(), 32);
}

TEST(ArrLineWalker, StepWithRestartsTheSmallerArrayForEveryOuterIndex) {
  uint32_t big[] = {2, 3, 4};
  Arry t(ArrDouble, 3, big);
  Arry s(ArrDouble, 2, big + 1);
  Number(t);
  Number(s);
  AddInto(t, s);
  for (uint32_t k = 0; k < 24; ++k)
    EXPECT_EQ(At(t, k), k + k % 12) << k;

  // Equal ranks walk together; a one-dimensional source repeats for every line.
  Arry u(ArrDouble, 3, big);
  Number(u);
  Number(t);
  AddInto(t, u);
  for (uint32_t k = 0; k < 24; ++k)
    EXPECT_EQ(At(t, k), 2.0 * k);
  Arry line(ArrDouble, 4u);
  Number(line);
  Number(t);
  AddInto(t, line);
  for (uint32_t k = 0; k < 24; ++k)
    EXPECT_EQ(At(t, k), k + k % 4);
}

TEST(ArrLineWalker, StepWithOverCollapsedRecords) {
  // Target: plane 1 of a 2 x 3 x 4 block (a leading collapsed record); source:
  // column 2 of a 4 x 3 block, 4 elements (a trailing collapsed record).
  uint32_t big[] = {2, 3, 4};
  TestArry t(ArrDouble, 3, big);
  t.Collapse(0, 1);
  uint32_t sc[] = {4, 3};
  TestArry s(ArrDouble, 2, sc);
  s.Collapse(1, 2);
  Number(t);
  Number(s);
  AddInto(t, s);
  for (uint32_t k = 0; k < 12; ++k)
    EXPECT_EQ(At(t, k), k); // plane 0 untouched
  for (uint32_t k = 12; k < 24; ++k)
    EXPECT_EQ(At(t, k), k + (k % 4) * 3 + 2) << k;
}

TEST(ArrLineWalker, MatchTrailingReportsTheFirstMismatchingRecord) {
  uint32_t c234[] = {2, 3, 4}, c34[] = {3, 4}, c35[] = {3, 5}, c3[] = {3}, c2534[] = {2, 5, 3, 4};
  TestArry a(ArrDouble, 3, c234), b(ArrDouble, 2, c34), c(ArrDouble, 2, c35);
  TestArry d(ArrDouble, 2, c34), e(ArrDouble, 1, c3), f(ArrDouble, 4, c2534);
  f.Collapse(1, 0);
  struct Case {
    const Arry *self;
    const Arry *other;
    int depth, want;
  } cases[] = {
      {&a, &b, 1, 0}, {&a, &c, 1, 3}, {&d, &e, 1, 2},
      {&a, &a, 0, 0}, {&f, &b, 1, 0}, // the collapsed record after the skipped one is passed too
      {&f, &c, 1, 4},
  };
  for (const Case &k : cases) {
    ArrLineWalker self, other;
    self.Init(*k.self);
    other.Init(*k.other);
    other.depth = k.depth;
    EXPECT_EQ(self.MatchTrailing(other), k.want);
  }
}

TEST(ArrLineWalker, BlockStartPassesTheCollapsedRecordsDirectlyAfter) {
  uint32_t counts[] = {2, 3, 4};
  TestArry a(ArrDouble, 3, counts);
  a.Collapse(1, 2);
  ArrLineWalker w;
  w.Init(a);
  int64_t bytes = 0;
  EXPECT_EQ(w.BlockStart(a.Data(), &bytes), a.Data() + 64);
  EXPECT_EQ(bytes, 32); // the stride of the collapsed record
  w.Descend(1);
  EXPECT_EQ(w.level, 2);
  EXPECT_EQ(w.base[2], a.Data() + 96 + 64);
  EXPECT_EQ(w.BlockStart(w.base[2], &bytes), w.base[2]);
  EXPECT_EQ(bytes, 8);
  // Ascending skips the collapsed record and may leave the first visible level.
  w.depth = 1;
  w.Ascend();
  EXPECT_EQ(w.level, 0);
  EXPECT_EQ(w.depth, 0);
  w.Ascend();
  EXPECT_EQ(w.level, -1);
  EXPECT_EQ(w.depth, 0);
}

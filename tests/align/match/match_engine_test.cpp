/*
 * Checks the matching engine's functions directly on small lists whose relation is known.
 * atFindTrans has to find the pairs itself, while atRecalcTrans takes entries of equal index as
 * pairs and only fits and rejects. Both need t.order set beforehand and return 0 on success or 1
 * on failure, with the reason in MatchLastMessage. The remaining tests cover the triangle table,
 * pairing by distance and the RMS of paired lists.
 */
#include "align/match/match_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace {

MatchStarList RandomList(int n, uint32_t seed, double size = 1000) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-size / 2, size / 2), m(-1, 0);
  MatchStarList l(n);
  for (int i = 0; i < n; ++i) {
    l[i].id = i;
    l[i].x = u(rng);
    l[i].y = u(rng);
    l[i].mag = m(rng);
  }
  return l;
}

} // namespace

TEST(MatchEngine, PureShiftGivesExactCoefficients) {
  const MatchStarList a = RandomList(30, 7);
  MatchStarList b = a;
  for (MatchStar &s : b)
    s.x += 12.5, s.y -= 7.25;
  PolyTransform t;
  t.order = 1;
  ASSERT_EQ(atFindTrans(30, a, 30, b, 0.003, 20, -1, -1, 3, 0.01, t, 3, 0), 0)
      << MatchLastMessage();
  // Index 0 is the shift, 1 the factor of x and 2 the factor of y, so an unturned, unscaled
  // mapping has 1, 0 in cx and 0, 1 in cy.
  EXPECT_NEAR(t.cx[0], 12.5, 1e-9);
  EXPECT_NEAR(t.cx[1], 1, 1e-12);
  EXPECT_NEAR(t.cx[2], 0, 1e-12);
  EXPECT_NEAR(t.cy[0], -7.25, 1e-9);
  EXPECT_NEAR(t.cy[1], 0, 1e-12);
  EXPECT_NEAR(t.cy[2], 1, 1e-12);
  EXPECT_NEAR(t.sig, 0, 1e-18);
}

TEST(MatchEngine, TooFewStarsFail) {
  const MatchStarList a = RandomList(2, 1);
  PolyTransform t;
  t.order = 1;
  // A first-order mapping has three unknowns per axis, which two pairs cannot settle.
  EXPECT_EQ(atFindTrans(2, a, 2, a, 0.003, 20, -1, -1, 3, 0.01, t, 3, 0), 1);
  EXPECT_STREQ(MatchLastMessage(), "atFindTrans: only 2 stars in list(s), require at least 3");
  EXPECT_EQ(atRecalcTrans(2, a, 2, a, 3, 0.01, t, 3, 0), 1);
  EXPECT_STREQ(MatchLastMessage(), "atRecalcTrans: only 2 stars in list(s), require at least 3");
}

TEST(MatchEngine, FlatTrianglesTakeNoPart) {
  // Sides 50, 45 and about 42.7: b/a exactly 0.9 stays; an equilateral triangle goes.
  MatchStarList kept = {{0, -1, 0, 0, -3, -1}, {1, -1, 50, 0, -2, -1}, {2, -1, 27, 36, -1, -1}};
  EXPECT_EQ(build_triangle_table(kept, 3).size(), 1u);
  // Height 5·√3 over a base of 10 makes all three sides 10 up to rounding, so b/a is about 1.
  const double h = std::sqrt(3.0) * 5;
  MatchStarList equilateral = {
      {0, -1, 0, 0, -3, -1}, {1, -1, 10, 0, -2, -1}, {2, -1, 5, h, -1, -1}};
  EXPECT_TRUE(build_triangle_table(equilateral, 3).empty());
}

TEST(MatchEngine, StarsThatAreNoNumbersNeverVote) {
  MatchStarList a = RandomList(25, 3);
  MatchStarList b = a;
  for (MatchStar &s : b)
    s.x += 3, s.y += 4;
  a[1].x = NAN; // among the brightest of A
  // A different star than in A, so 23 of the 25 pairs stay usable.
  b[4].y = NAN;
  PolyTransform t;
  t.order = 1;
  ASSERT_EQ(atFindTrans(25, a, 25, b, 0.003, 20, -1, -1, 3, 0.01, t, 3, 0), 0)
      << MatchLastMessage();
  EXPECT_NEAR(t.cx[0], 3, 1e-9);
  EXPECT_NEAR(t.cy[0], 4, 1e-9);
  // Nothing but unusable stars: a message, no transform.
  MatchStarList bad(5);
  for (MatchStar &s : bad)
    s.x = s.y = NAN;
  // Five entries pass the minimum of 3, so the failure comes from a later stage and carries
  // another text than too few stars.
  EXPECT_EQ(atFindTrans(5, bad, 5, bad, 0.003, 20, -1, -1, 3, 0.01, t, 3, 0), 1);
  EXPECT_STREQ(MatchLastMessage(), "atFindTrans: iter_trans unable to create a valid TRANS");
}

TEST(MatchEngine, RejectionDropsFarPairs) {
  // Ten pairs related by a shift; one pair 51 pixels off goes in the first iteration.
  MatchStarList a = RandomList(10, 9), b = a;
  for (MatchStar &s : b)
    s.x += 1;
  b[9].x += 51;
  PolyTransform t;
  t.order = 1;
  ASSERT_EQ(atRecalcTrans(10, a, 10, b, 3, 0.01, t, 3, 0), 0) << MatchLastMessage();
  EXPECT_EQ(t.N_match, 9);
  EXPECT_NEAR(t.cx[0], 1, 1e-9);
}

TEST(MatchEngine, PairingWithinRadius) {
  const MatchStarList a = {{10, -1, 0, 0, 0, -1}, {11, -1, 2, 0, 0, -1}, {12, -1, 50, 0, 0, -1}};
  const MatchStarList b = {{20, -1, 1, 0, 0, -1}, {21, -1, 55, 0.01, 0, -1}};
  MatchStarList pa, pb;
  // B's star 20 lies 1 pixel from both 10 and 11 and serves twice: the pairing is not one to one.
  pair_within_radius(a, b, 5, pa, pb);
  ASSERT_EQ(pa.size(), 2u); // the star at 50 has only a partner at (5, 0.01): too far
  EXPECT_EQ(pa[0].id, 10);
  EXPECT_EQ(pa[1].id, 11);
  EXPECT_EQ(pb[0].id, 20);
  EXPECT_EQ(pb[1].id, 20);
}

TEST(MatchEngine, RmsOfIdenticalCoordinatesIsZero) {
  MatchStarList a = RandomList(5, 2), b = a;
  for (MatchStar &s : b)
    s.x += 0.5; // y identical: its mean square is 0 and no pair passes the 3-sigma test
  // Started at −1 so that a result of 0 shows both were written.
  double rx = -1, ry = -1;
  EXPECT_EQ(atCalcRMS(5, a, 5, b, rx, ry), 0);
  EXPECT_EQ(rx, 0);
  EXPECT_EQ(ry, 0);
  b = a;
  b[0].x += 1;
  for (int k = 0; k < 5; ++k) {
    b[k].x += k ? 0.1 : 0.0;
    b[k].y += 0.1;
  }
  atCalcRMS(5, a, 5, b, rx, ry);
  // The x differences are 1 and four times 0.1: squares sum to 1.04, the RMS is about 0.456, and 1
  // stays below three times that, so no pair is dropped.
  EXPECT_NEAR(rx, std::sqrt(1.04 / 5), 1e-12);
  EXPECT_NEAR(ry, 0.1, 1e-12);
}

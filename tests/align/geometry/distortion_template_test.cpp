/*
 * Checks which arrays count as distortion templates and how a matrix of star pairs is split into
 * two star lists. Type, rank and size are judged without looking at the values; a full check also
 * wants the marker in the first element.
 */
#include "align/geometry/distortion_template.h"

#include "align/stars/star_list.h"
#include "geometry_test_util.h"
#include "image/geometry/poly_transform.h"

#include <gtest/gtest.h>

TEST(DistortionTemplate, ClipboardArraysQualifyBySize) {
  struct Case {
    int type, rank;
    uint32_t first, second;
    bool taken;
  } cases[] = {
      {ArrDouble, 2, 2, 5, false}, {ArrDouble, 2, 2, 6, true},     {ArrDouble, 2, 2, 1000, true},
      {ArrDouble, 2, 3, 6, false}, {ArrDouble, 2, 2, 1001, false}, {ArrFloat, 2, 2, 6, true},
      {ArrLong, 2, 2, 6, false},   {ArrDouble, 1, 2, 6, false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(TemplateShapeQualifies(c.type, c.rank, c.first, c.second), c.taken)
        << c.type << " " << c.first << " x " << c.second;

  std::vector<double> values(12, 0.0);
  // Two rows by six columns is the smallest size taken, so only the marker decides here.
  values[0] = PolyTransform::kDistortionMarker;
  EXPECT_TRUE(IsDistortionTemplate(geomtest::DoubleMatrix(2, 6, values)));
  values[0] = 0;
  EXPECT_FALSE(IsDistortionTemplate(geomtest::DoubleMatrix(2, 6, values))) << "no marker";
}

TEST(DistortionTemplate, PairListsCountYInOppositeDirections) {
  // Rows x1, y1, x2, y2; pair 1 has x2 = 0 and is left out.
  const Arry z = geomtest::DoubleMatrix(4, 3,
                                        {110, 0, 130,   //
                                         220, 5, 240,   //
                                         105, 0, 125,   //
                                         210, 5, 230}); //
  StarList a, b;
  // 100 and 200 are the centre: x1 gives 110 - 100 = 10, y1 gives 220 - 200 = 20, y2 gives 200 -
  // 210 = -10.
  ASSERT_TRUE(StarPairLists(z, 100, 200, a, b));
  ASSERT_EQ(a.Count(), 2);
  ASSERT_EQ(b.Count(), 2);
  EXPECT_DOUBLE_EQ(a[0].x, 10);
  EXPECT_DOUBLE_EQ(a[0].y, 20) << "master: y1 - h2";
  EXPECT_DOUBLE_EQ(b[0].x, 5);
  EXPECT_DOUBLE_EQ(b[0].y, -10) << "frame: h2 - y2";
  // Index 1 is the matrix's third column, since the left-out pair leaves no gap.
  EXPECT_DOUBLE_EQ(a[1].y, 40);
  EXPECT_DOUBLE_EQ(b[1].y, -30);
  EXPECT_DOUBLE_EQ(b[1].peak, 1000.0);
  EXPECT_DOUBLE_EQ(b[1].fwhm, 0.832555);
  EXPECT_DOUBLE_EQ(b[1].sortKey, 1.0);

  StarList c, d;
  EXPECT_FALSE(
      StarPairLists(geomtest::DoubleMatrix(3, 4, std::vector<double>(12, 1.0)), 0, 0, c, d))
      << "three rows";
}

// Sorting, reversal, resampling, reduction of views and the grid conversions of a data set.

#include "datasets/ops/ops_fixture.h"

#include <cmath>
#include <random>

using namespace opstest;
using platform::IDNO;
using platform::IDOK;
using platform::IDYES;

namespace {

// Makes set 0 active, so the commands act on it until a test activates another set.
class ArrangeTest : public OpsTest {
protected:
  void SetUp() override {
    OpsTest::SetUp();
    Client()->SetActiveDataSet(0);
  }
  // Each Z value encodes its own place, 10 times the x index plus the y index. Stored x first they
  // read 0, 1, 10, 11, 20, 21, so a misplaced or transposed line shows in the values.
  void Grid3x2() {
    BrelixData &d = Set(0);
    d.X = Values({0, 1, 2});
    d.Y = Values({10, 20});
    d.Z = Grid(3, 2, [](uint32_t x, uint32_t y) { return 10.0 * x + y; });
    d.noZ = 0;
  }
};

} // namespace

// Ties keep their input order in both directions: the equal keys 2 at positions 0 and 3 bring 10
// before 40, ascending or descending. When the lengths differ, only the key array is sorted.
TEST_F(ArrangeTest, SortingKeepsTheCoordinatesTogether) {
  struct Case {
    const char *what;
    int id;
    std::vector<double> x, y, xOut, yOut;
  } cases[] = {
      {"ascending by X", 7143, {3, 1, 2}, {30, 10, 20}, {1, 2, 3}, {10, 20, 30}},
      {"descending by Y", 7147, {3, 1, 2}, {30, 10, 20}, {3, 2, 1}, {30, 20, 10}},
      {"X of 3 and Y of 4: X alone", 7143, {3, 1, 2}, {4, 3, 2, 1}, {1, 2, 3}, {4, 3, 2, 1}},
      {"reversal", 7149, {1, 2, 3}, {4, 5, 6}, {3, 2, 1}, {6, 5, 4}},
      {"empty key", 7144, {1, 2}, {}, {1, 2}, {}},
      {"NaN last, ties by position",
       7143,
       {2, NAN, 1, 2},
       {10, 20, 30, 40},
       {1, 2, 2, NAN},
       {30, 10, 40, 20}},
      {"descending: NaN last too",
       7146,
       {2, NAN, 1, 2},
       {10, 20, 30, 40},
       {2, 2, 1, NAN},
       {10, 40, 30, 20}},
  };
  for (const Case &c : cases) {
    Fill(0, c.x, c.y);
    Command(c.id);
    const std::vector<double> x = Read(Set(0).X);
    ASSERT_EQ(x.size(), c.xOut.size()) << c.what;
    // X is compared element by element because NaN is unequal to itself; the expected Y values
    // hold no NaN, so a vector comparison does for them.
    for (size_t i = 0; i < x.size(); ++i)
      EXPECT_TRUE(x[i] == c.xOut[i] || (std::isnan(x[i]) && std::isnan(c.xOut[i]))) << c.what;
    EXPECT_EQ(Read(Set(0).Y), c.yOut) << c.what;
  }
  // An integer key and a float companion keep their types.
  Set(0).X = Values({3, 1, 2}, ArrInt);
  Set(0).Y = Values({30, 10, 20}, ArrFloat);
  Command(7143);
  EXPECT_EQ(Set(0).X.Type(), ArrInt);
  EXPECT_EQ(Read(Set(0).Y), (std::vector<double>{10, 20, 30}));
  // A coordinate list sorted by Z carries X and Y along.
  Fill(0, {1, 2, 3}, {4, 5, 6});
  // One Z value per point. In sorted order 7, 8, 9 come from positions 1, 2, 0, so X {1, 2, 3}
  // becomes {2, 3, 1}.
  Set(0).Z = Values({9, 7, 8});
  Set(0).noZ = 0;
  Command(7148 - 3); // ascending by Z
  EXPECT_EQ(Read(Set(0).Z), (std::vector<double>{7, 8, 9}));
  EXPECT_EQ(Read(Set(0).X), (std::vector<double>{2, 3, 1}));
  EXPECT_EQ(Read(Set(0).Y), (std::vector<double>{5, 6, 4}));
  // A grid sorted by X reorders the lines of Z.
  Grid3x2();
  Command(7146);
  EXPECT_EQ(Read(Set(0).X), (std::vector<double>{2, 1, 0}));
  EXPECT_EQ(Read(Set(0).Z), (std::vector<double>{20, 21, 10, 11, 0, 1}));
}

// Set 1 shares the X array of set 0, so it shows the sorted values only if the sort writes into
// the existing storage instead of giving set 0 a new array.
TEST_F(ArrangeTest, SortingWritesThroughSharedArrays) {
  Fill(0, {3, 1, 2}, {30, 10, 20});
  Set(1).X.Assign(Set(0).X, Arry::CopyShare);
  Command(7143);
  EXPECT_EQ(Read(Set(1).X), (std::vector<double>{1, 2, 3}));
}

TEST_F(ArrangeTest, EquidistantResampling) {
  Fill(0, {0, 1, 4}, {0, 1, 4});
  // Three points spread evenly over 0 to 4 lie at 0, 2, 4. At x = 2 the curve runs from (1, 1) to
  // (4, 4), which gives y = 2.
  AnswerValue("3", 1276, "Äquidistante Verteilung für y(x) oder z(x,y)");
  Command(7139);
  EXPECT_EQ(Read(Set(0).X), (std::vector<double>{0, 2, 4}));
  const std::vector<double> y = Read(Set(0).Y);
  ASSERT_EQ(y.size(), 3u);
  EXPECT_DOUBLE_EQ(y[1], 2.0); // between 1 and 4
  // Cancel changes nothing; a set that is no curve is refused before any dialog.
  AnswerCancel();
  Command(7140);
  EXPECT_EQ(Read(Set(0).X), (std::vector<double>{0, 2, 4}));
  EXPECT_EQ(Read(Set(0).Y), y);
  Fill(0, {0, 1}, {0});
  prompts.AnswerMessageBox(IDOK, "Der Datensatz 1 ist nicht 2-dimensional initialisiert!");
  Command(7139);
}

TEST_F(ArrangeTest, ReductionReplacesViewsOnly) {
  Fill(0, {1, 2, 3}, {4, 5, 6});
  // Cleared so that Modified shows only what the command itself does.
  Set(0).flags = 0;
  Command(7151);
  EXPECT_FALSE(Modified(0)); // plain arrays: nothing to report
  // Y becomes a view of 5 and 6; the reduction must keep these values while the view disappears.
  Set(0).Y.SubRangeDim(1, 2, 1, 0);
  Command(7151);
  EXPECT_TRUE(Modified(0));
  EXPECT_EQ(Set(0).Y.CountSubranged(), 0);
  EXPECT_EQ(Read(Set(0).Y), (std::vector<double>{5, 6}));
}

TEST_F(ArrangeTest, GridToListAndBackIsExact) {
  Grid3x2();
  const std::vector<double> z = Read(Set(0).Z);
  Command(7152);
  EXPECT_EQ(Set(0).Z.Rank(), 1);
  EXPECT_EQ(Set(0).Z.Count(), 6u);
  Command(7154); // complete: no question
  EXPECT_EQ(Read(Set(0).X), (std::vector<double>{0, 1, 2}));
  EXPECT_EQ(Read(Set(0).Y), (std::vector<double>{10, 20}));
  EXPECT_EQ(Read(Set(0).Z), z);
  // A list with a missing point asks whether to fill the gap.
  Command(7153);
  // Shortening all three arrays alike leaves a valid list of five points, with one of the six grid
  // nodes missing. Answering No still yields a grid.
  Set(0).X.Resize1D(5);
  Set(0).Y.Resize1D(5);
  Set(0).Z.Resize1D(5);
  prompts.AnswerMessageBox(IDNO,
                           "Sollen fehlende Datenwerte durch lineare Interpolation aufgefüllt "
                           "werden?");
  Command(7154);
  EXPECT_EQ(Set(0).Z.Rank(), 2);
  // A curve is no grid.
  Fill(1, {1, 2}, {3, 4});
  Client()->SetActiveDataSet(1);
  prompts.AnswerMessageBox(IDOK);
  Command(7152);
  EXPECT_EQ(Read(Set(1).X), (std::vector<double>{1, 2}));
}

TEST_F(ArrangeTest, ScatteredPlaneBecomesAGrid) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0, 10);
  std::vector<double> x, y, z;
  for (int i = 0; i < 300; ++i) {
    x.push_back(u(rng));
    y.push_back(u(rng));
    // Linear interpolation within triangles reproduces a plane apart from rounding, so the exact
    // value at each node inside the hull is known and the tolerance can be tight.
    z.push_back(2 * x.back() - 3 * y.back() + 1);
  }
  Fill(0, x, y);
  Set(0).Z = Values(z);
  Set(0).noZ = 0;
  Command(7156);
  BrelixData &d = Set(0);
  ASSERT_EQ(d.Z.Rank(), 2);
  const std::vector<double> gx = Read(d.X), gy = Read(d.Y), gz = Read(d.Z);
  int inside = 0;
  for (size_t i = 0; i < gx.size(); ++i)
    for (size_t j = 0; j < gy.size(); ++j) {
      const double v = gz[i * gy.size() + j];
      if (std::isnan(v))
        continue; // outside the hull
      ++inside;
      const double want = 2 * gx[i] - 3 * gy[j] + 1;
      EXPECT_NEAR(v, want, 1e-12 * std::max(1.0, std::fabs(want))) << i << "," << j;
    }
  // NaN nodes are skipped above, so without this count a grid of nothing but NaN would pass.
  EXPECT_GT(inside, static_cast<int>(gx.size() * gy.size() / 2));
  // Too few points for a triangulation: its own message, the set unchanged.
  Fill(1, {1, 2}, {3, 4});
  Set(1).Z = Values({5, 6});
  Set(1).noZ = 0;
  Client()->SetActiveDataSet(1);
  Set(1).flags = 0;
  prompts.AnswerMessageBox(IDOK);
  Command(7156);
  EXPECT_EQ(Read(Set(1).Z), (std::vector<double>{5, 6}));
  // A grid or a curve is no coordinate list: refused before any triangulation, unchanged.
  Grid3x2();
  ASSERT_TRUE(Client()->EnsureDataSets(3));
  Fill(2, {0, 1, 0, 1}, {0, 0, 1, 1});
  for (int index : {0, 2}) {
    Client()->SetActiveDataSet(index);
    Set(index).flags = 0;
    const std::vector<double> x = Read(Set(index).X);
    prompts.AnswerMessageBox(IDOK, "Der Datensatz hat nicht die Form einer 3D Koordinatenliste!");
    Command(7156);
    EXPECT_EQ(Read(Set(index).X), x) << index;
    EXPECT_FALSE(Modified(index)) << index;
  }
  // An answer left over would mean that an expected refusal was not shown; the fixture's TearDown
  // checks only the dialog answers.
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
}

TEST_F(ArrangeTest, TriangleEdgesAndExchange) {
  // The corners of a square give two triangles with four sides and one shared diagonal. Each edge
  // takes two points and a break, except after the last: 5 * 3 - 1 = 14, with the first break at
  // index 2.
  Fill(0, {0, 1, 0, 1}, {0, 0, 1, 1});
  prompts.AnswerMessageBox(IDYES, "Sollen die Dreieckskanten durch ungültige Datenpunkte "
                                  "separiert werden?");
  Command(7157);
  const std::vector<double> x = Read(Set(0).X);
  EXPECT_EQ(x.size(), 5u * 3u - 1); // five edges of two points, breaks between them
  EXPECT_TRUE(std::isnan(Read(Set(0).Y)[2]));
  Grid3x2();
  // Exchanging X and Y must transpose Z as well, from 3 by 2 to 2 by 3.
  Command(7137);
  EXPECT_EQ(Read(Set(0).X), (std::vector<double>{10, 20}));
  EXPECT_EQ(Set(0).Z.DimSize(0), 2u);
}

// "F&ilter": smoothing parameters and targets, derivative and both integrals.

#include "datasets/ops/ops_fixture.h"

#include "app/mdi/child_query.h"
#include "platform/command_enabler.h"

#include <utility>

using namespace opstest;
using platform::IDOK;

namespace {

class FiltersTest : public OpsTest {
protected:
  void SetUp() override {
    OpsTest::SetUp();
    RememberedSmoothing() = {};
    Client()->SetActiveDataSet(0);
  }
};

constexpr const char kOnly1D[] =
    "Diese Filterfunktion ist nur für 1-dimensionale Felder mit mindestens 2 Elementen verfügbar!";

} // namespace

TEST_F(FiltersTest, DerivativeAndIntegrals) {
  struct Case {
    const char *what;
    std::vector<int> ids;
    std::vector<double> x, y, out;
  } cases[] = {
      {"derivative of x^2", {7134}, {0, 1, 2, 3}, {0, 1, 4, 9}, {1, 2, 4, 5}},
      {"two points", {7134}, {0, 2}, {1, 5}, {2, 2}},
      {"derivative then its inverse", {7134, 7135}, {0, 1, 2, 3}, {5, 6, 9, 14}, {0, 1, 4, 9}},
      {"integral of 1", {7136}, {0, 1, 3}, {1, 1, 1}, {0, 1, 3}},
      {"one point", {7134, 7135, 7136}, {2}, {7}, {7}},
  };
  for (const Case &c : cases) {
    Fill(0, c.x, c.y);
    for (int id : c.ids)
      Command(id);
    EXPECT_EQ(Read(Set(0).Y), c.out) << c.what;
    EXPECT_EQ(Read(Set(0).X), c.x) << c.what;
  }
}

TEST_F(FiltersTest, CalculusNoticesAndRefusal) {
  Fill(0, {0, 1, 2}, {0, 1, 4});
  Set(0).Y = Values({0, 1, 4}, ArrInt);
  ProbeChild *view = Open(100);
  view->notices.clear();
  Command(7136);
  // Told before and after, and the integer Y keeps its type.
  std::vector<int> order;
  for (const ChildQuery &q : view->notices)
    order.push_back(q.code);
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ(order.front(), kNoticeArgument);
  EXPECT_EQ(order.back(), kNoticeSelectionChanged);
  EXPECT_EQ(Set(0).Y.Type(), ArrInt);
  EXPECT_EQ(Read(Set(0).Y), (std::vector<double>{0, 0, 3})); // 0, 0.5, 3.5 truncated
  EXPECT_TRUE(Modified(0));
  // X and Y of different lengths.
  Fill(1, {0, 1, 2}, {0, 1});
  Client()->SetActiveDataSet(1);
  prompts.AnswerMessageBox(IDOK, "Der Datensatz 2 ist nicht 2-dimensional initialisiert!");
  Command(7134);
  EXPECT_EQ(Read(Set(1).Y), (std::vector<double>{0, 1}));
}

TEST_F(FiltersTest, MeanOfFivePointsOffersHalfWidthUpToTwo) {
  Fill(0, {0, 1, 2, 3, 4}, {1, 2, 6, 4, 2});
  Answer([&](HDialog &d) {
    EXPECT_EQ(d.GetCaption(), "Datensatz 1: Mittelwert Filter-Parameter");
    EXPECT_EQ(EditText(d, 17075), "3"); // the remembered value, beyond this set's range
    uitest::Type(d, 17075, "3");
    uitest::Click(d, IDOK); // refused: 1 .. 2
  });
  prompts.AnswerMessageBox(IDOK);
  Answer([&](HDialog &d) {
    uitest::Type(d, 17075, "2");
    uitest::Click(d, IDOK);
  });
  Command(7131);
  EXPECT_NEAR(Read(Set(0).Y)[2], 3.0, 1e-12); // the mean of all five
  EXPECT_EQ(RememberedSmoothing().halfWidth, 2);
  // Remembered for the next filter kind too.
  Answer([&](HDialog &d) {
    EXPECT_EQ(EditText(d, 1276), "2");
    uitest::Click(d, platform::IDCANCEL);
  });
  Command(7132);
}

TEST_F(FiltersTest, GridsAndUnsuitableSets) {
  BrelixData &d = Set(0);
  d.X = Values({0, 1, 2, 3, 4});
  d.Y = Values({0, 1, 2, 3, 4});
  d.Z = Grid(5, 5, [](uint32_t x, uint32_t y) { return x == 2 && y == 2 ? 100.0 : 1.0; });
  d.noZ = 0;
  prompts.AnswerMessageBox(IDOK, kOnly1D);
  Command(7133);
  // The menu offers mean and median on a grid, Savitzky-Golay not.
  for (auto [id, on] : {std::pair{7131, true}, {7132, true}, {7133, false}}) {
    platform::CommandEnabler ce(id);
    EXPECT_TRUE(Client()->EnableCommand(ce)) << id;
    EXPECT_EQ(ce.IsEnabled(), on) << id;
  }
  // The median of a grid works on Z with a square window: the spike goes.
  AnswerValue("1");
  AnswerValue("0");
  Command(7132);
  for (double v : Read(d.Z))
    EXPECT_EQ(v, 1.0);
  // A set without data.
  Client()->SetActiveDataSet(2);
  prompts.AnswerMessageBox(IDOK, kOnly1D);
  Command(7131);
  EXPECT_FALSE(Modified(2));
}

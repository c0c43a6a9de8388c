// The picture check a person makes: run with --gtest_also_run_disabled_tests (under xvfb-run
// for the real look); the mean filter's parameter dialog is written to ORV_MEAN_FILTER_PNG
// (default mean_filter.png in the current folder).

#include "datasets/ops/ops_fixture.h"

#include "platform/dc.h"

#include <cstdlib>

using namespace opstest;

namespace {

class OpsPicture : public OpsTest {};

TEST_F(OpsPicture, DISABLED_WritesTheMeanFilterDialog) {
  Fill(0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 1, 3, 2, 4, 3, 5, 4, 6});
  Client()->SetActiveDataSet(0);
  Answer([](HDialog &d) {
    uitest::Pump(10);
    const platform::Rect r = d.GetWindowRect();
    platform::MemoryDC dc({r.Width(), r.Height()});
    EXPECT_TRUE(platform::RenderWindow(d, dc));
    const char *path = std::getenv("ORV_MEAN_FILTER_PNG");
    EXPECT_TRUE(dc.SavePng(path ? path : "mean_filter.png"));
    uitest::Click(d, platform::IDCANCEL);
  });
  Command(7131);
}

} // namespace

#pragma once
// The started program for the data-view tests: sets 0-4 are curves over X 1..4, set 5 a 3 x 2
// grid, set 6 empty; Open shows a new view of the listed sets.

#include "datasets/view/data_frame.h"
#include "datasets/view/data_window.h"

#include "app/project/project_fixture.h"
#include "ui/support/ui_fixture.h"

#include <string>
#include <vector>

namespace viewtest {

inline void Fill(Arry &a, std::vector<double> v) {
  a = Arry(ArrDouble, static_cast<uint32_t>(v.size()));
  for (size_t i = 0; i < v.size(); ++i)
    reinterpret_cast<double *>(a.Data())[i] = v[i];
}

} // namespace viewtest

class DataViewFixture : public ProjectTest {
protected:
  void SetUp() override {
    ProjectTest::SetUp();
    Brelix &c = *Client();
    ASSERT_TRUE(c.EnsureDataSets(6));
    for (int i = 0; i < 5; ++i) {
      BrelixData &s = *c.DataSet(i);
      viewtest::Fill(s.X, {1, 2, 3, 4});
      viewtest::Fill(s.Y, {1.0 + i, 3, 2, 5});
      s.noZ = 1;
    }
    BrelixData &g = *c.DataSet(5);
    viewtest::Fill(g.X, {0, 1, 2});
    viewtest::Fill(g.Y, {0, 1});
    const uint32_t counts[2] = {3, 2};
    g.Z = Arry(ArrDouble, 2, counts);
    g.Z.FillLinear(0, 5);
    g.noZ = 0;
  }
  // A new view of the sets (none: an empty view).
  DataWindow &Open(std::vector<int> shown) {
    Brelix &c = *Client();
    for (uint32_t i = 0; i < c.DataSetCount(); ++i)
      c.DataSet(static_cast<int>(i))->SetFlags(false, DsMarked);
    for (int i : shown)
      c.DataSet(i)->SetFlags(true, DsMarked);
    const int32_t mask = shown.empty() ? 0 : static_cast<int32_t>(DsMarked);
    auto *frame = dynamic_cast<DataFrame *>(c.OpenDataFrame(mask));
    EXPECT_NE(frame, nullptr);
    uitest::Pump();
    return frame->View();
  }
  std::vector<DataWindow *> Views() {
    std::vector<DataWindow *> out;
    Client()->ForEachChild([&out](DMDIChild &w) {
      if (auto *f = dynamic_cast<DataFrame *>(&w))
        out.push_back(&f->View());
    });
    return out;
  }
  static void Command(DataWindow &v, int id) {
    v.SendMessage(platform::WM_COMMAND, platform::CommandWParam(id), 0);
    uitest::Pump();
  }
};

#include "diagram/diagram.h"

#include "platform/metafile.h"
#include "plot/draw/diag_window.h"
#include "plot/draw/support/draw_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using namespace platform;

// A page twice as wide as high, so that page x and y units differ on the output.
constexpr int kW = 800, kH = 400;

struct Fixture {
  DiagWindow w{nullptr, "Test"};
  Diagram d{2};
  MetafileDC dc{{kW, kH}};
  Fixture() {
    EXPECT_TRUE(drawtest::BeginPass(w, dc, kW, kH));
    d.window = &w;
    d.SetFontSize(1, 10);
  }
  // Device points of the heads drawn by f.
  template <class F> std::vector<std::vector<int>> Heads(F f) {
    f(d);
    w.Flush();
    std::vector<std::vector<int>> out;
    for (const MetaRecord &r : drawtest::Of(dc.GetMetafile(), MetaOp::Polygon))
      out.push_back(r.v);
    return out;
  }
};

} // namespace

TEST(ArrowHead, SameSizeInEveryDirectionOnAWidePage) {
  Fixture f;
  ASSERT_NE(f.w.ScaleX(), f.w.ScaleY());
  const auto heads = f.Heads([](Diagram &d) {
    d.DrawArrowHead(0.1, 0.5, 0.5, 0, 100, 1); // to the right
    d.DrawArrowHead(0.5, 0.1, 0, 0.5, 100, 1); // upwards
  });
  ASSERT_EQ(heads.size(), 2u);
  const std::vector<int> &h = heads[0], &v = heads[1]; // tip, corner, notch, corner
  ASSERT_EQ(h.size(), 8u);
  ASSERT_EQ(v.size(), 8u);
  // s = 100 % of the character width, in device pixels.
  const double s = f.d.charWidth * f.w.ScaleX();
  EXPECT_NEAR(h[0] - h[2], 0.75 * s, 1.5);            // length
  EXPECT_NEAR(std::abs(h[3] - h[7]), 2 * s / 3, 1.5); // width
  EXPECT_NEAR(h[0] - h[4], 0.5 * s, 1.5);             // the notch a quarter in
  EXPECT_NEAR(v[3] - v[1], 0.75 * s, 1.5);            // device y grows downwards
  EXPECT_NEAR(std::abs(v[2] - v[6]), 2 * s / 3, 1.5);
  EXPECT_NEAR(h[0], (0.6 * kW), 1);
}

TEST(ArrowHead, ShortLinesShortenTheHeadAndTheLineIsDrawnOnRequest) {
  Fixture f;
  const double s = f.d.charWidth * f.w.ScaleX();
  const double lineX = 0.25 * s / f.w.ScaleX(); // a quarter of s long
  const auto heads = f.Heads([&](Diagram &d) {
    d.DrawArrowHead(0.5, 0.5, lineX, 0, 100, 3);
    d.DrawArrowHead(0.5, 0.5, 0, 0, 100, 3); // no direction: no head
  });
  ASSERT_EQ(heads.size(), 1u);
  EXPECT_NEAR(heads[0][0] - heads[0][2], 0.25 * s, 1.5);
  const Metafile m = f.dc.GetMetafile();
  EXPECT_GE(drawtest::Count(m, MetaOp::LineTo) + drawtest::Count(m, MetaOp::Polyline), 1);
}

#include "diagram/paint/error_bar_channels.h"

#include "diagram/axis/axis.h"
#include "diagram/diagram.h"
#include "diagram/support/plot_file.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Fixture {
  Diagram d{Diag2D};
  Curve *c = nullptr;
  std::unique_ptr<Arry> x{plotfile::Values({1, 2, 3})}, y{plotfile::Values({10, 20, 40})};
  const Arry *data[3] = {x.get(), y.get(), nullptr};

  Fixture() {
    plotfile::AddAxes(d, 1);
    d.GetAxis(0, 0)->min = 0, d.GetAxis(0, 0)->max = 4;
    d.GetAxis(1, 0)->min = 0, d.GetAxis(1, 0)->max = 50;
    c = d.AddCurveFromArrays(plotfile::Values({1, 2, 3}), plotfile::Values({10, 20, 40}), nullptr,
                             1, true, false);
    d.charWidth = 0.01;
    for (int f = 0; f < Curve::kChannels; ++f)
      Set(f, ChannelOff, 0);
  }
  void Set(int f, int16_t mode, double value, Arry *array = nullptr) {
    c->channels[f].mode = mode;
    c->channels[f].value = value;
    c->channels[f].array.reset(array);
  }
};

TEST(ErrorBarChannels, SeparateBarsTakeTheirDirectionsKindsAndScales) {
  Fixture t;
  t.c->errorMode = 0;
  t.Set(2, ChannelAbsolute, 5);                                 // Y minus: 5 of a span of 50
  t.Set(3, ChannelOpposite, 0);                                 // Y plus: the data of Y minus
  t.Set(1, ChannelArray, 2, plotfile::Values({0.4, 0.8, 1.2})); // X plus, factor 2
  ErrorBarChannels e;
  ASSERT_TRUE(e.Prepare(t.d, *t.c, 0, true, t.data));
  EXPECT_EQ(e.step, 1);
  EXPECT_EQ(e.count, 4);
  EXPECT_EQ(e.bits, 0b1110u);
  EXPECT_EQ(e.dirs[3].kind, ErrorAbsolute);
  EXPECT_DOUBLE_EQ(e.dirs[2].value, 0.1);
  const double h = 100 * 0.01 * 100 * 1e-4;
  EXPECT_DOUBLE_EQ(e.halfLength, h / 2);

  const double at[3] = {0.5, 0.4, 0};
  e.current = 2;
  ASSERT_TRUE(e.ComputeSeparate(t.d, 1, at));
  EXPECT_DOUBLE_EQ(e.offset[1], -0.1); // the minus side points down
  EXPECT_DOUBLE_EQ(e.stroke[0], h / 2);
  e.current = 1;
  ASSERT_TRUE(e.ComputeSeparate(t.d, 1, at));
  EXPECT_DOUBLE_EQ(e.offset[0], 0.8 * 2 / 4);
  e.current = 0;
  EXPECT_FALSE(e.ComputeSeparate(t.d, 1, at)); // no data there

  // An array that does not fit the data leaves its direction empty; none left: step 0.
  Fixture u;
  u.c->errorMode = 0;
  u.Set(1, ChannelArray, 1, plotfile::Values({1, 2}));
  ErrorBarChannels none;
  EXPECT_FALSE(none.Prepare(u.d, *u.c, 0, true, u.data));
  EXPECT_EQ(none.step, 0);
  // Hidden error bars prepare nothing.
  t.c->errorMode = -1;
  EXPECT_FALSE(e.Prepare(t.d, *t.c, 0, true, t.data));
}

TEST(ErrorBarChannels, VectorsAndLogarithmicAxes) {
  Fixture t;
  t.c->errorMode = 1;
  t.Set(1, ChannelAbsolute, 1); // X: 1 of 4
  t.Set(3, ChannelAbsolute, 5); // Y: 5 of 50
  ErrorBarChannels e;
  ASSERT_TRUE(e.Prepare(t.d, *t.c, 0, true, t.data));
  EXPECT_EQ(e.step, 2);
  EXPECT_EQ(e.current, 1);
  const double at[3] = {0.5, 0.5, 0};
  ASSERT_TRUE(e.ComputeVector(t.d, 0, at));
  EXPECT_DOUBLE_EQ(e.offset[0], 0.25);
  EXPECT_DOUBLE_EQ(e.offset[1], 0.1);
  const double h = 100 * 0.01 * 100 * 1e-4;
  EXPECT_DOUBLE_EQ(e.arrowLength, 0.75 * h);
  // A vector leaving the data area is cut there.
  const double edge[3] = {0.9, 0.5, 0};
  ASSERT_TRUE(e.ComputeVector(t.d, 0, edge));
  EXPECT_NEAR(e.offset[0], 0.1, 1e-12);
  EXPECT_GT(e.clip, 0);

  // Y logarithmic from 1 to 100: a relative error of 0.5 is log10(1.5) / 2 up and
  // log10(0.5) / 2 down; a relative error of 1 has no lower end.
  Fixture l;
  l.d.GetAxis(1, 0)->min = 0, l.d.GetAxis(1, 0)->max = 2; // log10 units
  l.c->errorMode = 0;
  l.Set(2, ChannelRelative, 0.5);
  l.Set(3, ChannelRelative, 0.5);
  ErrorBarChannels g;
  ASSERT_TRUE(g.Prepare(l.d, *l.c, 2, true, l.data));
  EXPECT_EQ(g.dirs[3].kind, ErrorLog + ErrorRelative);
  EXPECT_NEAR(g.dirs[3].value, std::log10(1.5) / 2, 1e-12);
  EXPECT_NEAR(g.dirs[2].value, std::log10(0.5) / 2, 1e-12);
  l.Set(2, ChannelRelative, 1);
  ASSERT_TRUE(g.Prepare(l.d, *l.c, 2, true, l.data));
  EXPECT_EQ(g.bits, 0b1000u);
}

} // namespace

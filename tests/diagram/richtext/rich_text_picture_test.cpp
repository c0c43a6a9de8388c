// The picture check a person makes: run with --gtest_also_run_disabled_tests; two axes with
// labels, grids and titles and a set of rich texts are written to ORV_RICH_TEXT_PNG (default
// rich_text.png in the current folder).

#include "diagram/axis/axis.h"
#include "diagram/diagram.h"
#include "diagram/richtext/rich_text.h"
#include "platform/dc.h"
#include "plot/draw/diag_window.h"
#include "plot/draw/support/draw_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <numbers>

namespace {

// The only automatic checks are that the pass opens and that the picture can be saved. Whether the
// drawing looks right is left to the eye.
TEST(RichTextPicture, DISABLED_WritesAxesAndRichTexts) {
  drawtest::ConfigDir config;
  DiagWindow w(nullptr, "Rich text");
  platform::MemoryDC dc({891, 630});
  ASSERT_TRUE(drawtest::BeginPass(w, dc, 891, 630));
  w.FillPageRect(0, 0, 1, 1);
  Diagram d(Diag2D);
  d.window = &w;
  d.aspect = w.Aspect();
  d.SetFontSize(1, 11);
  d.axisArrowSize = 100;

  Axis x, y;
  x.Init(&d);
  y.Init(&d);
  // Both axes need the diagram before any layout, because each of them is then tied to the other
  // for its grid.
  x.diagram = y.diagram = &d;
  x.SetLayout(2 * 4096 + 0, 0.5, 0, 0);
  y.SetLayout(2 * 4096 + 1, 0.45, std::numbers::pi / 2, std::numbers::pi / 2);
  d.x = 0.12, d.y = 0.15;
  x.SetGridDirection(&y, 0);
  y.SetGridDirection(&x, 0);
  x.grid0 = 0.05;
  y.grid0 = -0.01;
  y.SetRange(-1, 3, 4);
  x.SetTitle("Wellenl\xC3\xA4nge \\gl / nm");
  y.SetTitle("Intensit\xC3\xA4t I\\_0\\~ \\m* 10\\^3\\v");
  // Painting waits until both axes have layout, range and title, since the grid of one refers to
  // the other.
  x.Paint(0, false);
  y.Paint(0, false);

  TextStyle s;
  s.InitFromDiagram(d);
  s.SetAbsolute(0.68, 0.85);
  d.DrawRichText("\\bTitel\\b mit \\ga\\gb\\gg, m\\^2\\v und x\\_i\\~", s, false, nullptr);
  s.SetAbsolute(0.68, 0.76);
  s.color = 0xC00000;
  // The first arrow leaves its flags empty and so gets the default 3, a head at both ends being
  // possible only through flags; the second names 6 itself.
  d.DrawRichText("Pfeil \\>(,2)Ende \\>(6,2,0) \\m+\\mx\\m%\\m2", s, false, nullptr);
  s.SetAbsolute(0.68, 0.64);
  s.color = 0;
  s.align = TextAlignCentre;
  d.DrawRichText("zentriert\\nzweite Zeile\\n\\c2farbig \\C(255*256)gr\\u\\c\\uün", s, false,
                 nullptr);
  s.SetAbsolute(0.9, 0.15);
  // Takes back the centring of the text before, as the same style object is used for all texts.
  s.align = 0;
  s.SetAngleDegrees(90);
  d.DrawRichText("gedreht \\/0weiter", s, false, nullptr);
  d.window = nullptr;
  drawtest::EndPass(w);
  // An unset variable gives null and so the default name; a relative path is resolved from the
  // current folder.
  const char *path = std::getenv("ORV_RICH_TEXT_PNG");
  EXPECT_TRUE(dc.SavePng(path ? path : "rich_text.png"));
}

} // namespace

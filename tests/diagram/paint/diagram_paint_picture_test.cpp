// The picture check a person makes: run with --gtest_also_run_disabled_tests; a framed 2-D
// diagram with title, caption, legend and dashed curves is written to ORV_DIAGRAM_PAINT_PNG
// (default diagram_paint.png in the current folder).

#include "diagram/diagram.h"

#include "diagram/support/plot_file.h"
#include "platform/dc.h"
#include "plot/draw/diag_window.h"
#include "plot/draw/support/draw_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

using namespace platform;

// AutoScaleAll, BeginPass, Paint, EndPass and SavePng must run in this order. The assertions only
// catch a failed paint or save; whether the picture looks right is left to the person who opens
// it.
TEST(DiagramPaintPicture, DISABLED_WritesAFramedDiagramWithLegend) {
  Diagram d(Diag2D);
  plotfile::AddAxes(d, 1);
  d.frameDrawn = 1;
  d.backgroundColour = 0xF0F8FF;
  d.dataAreaColour = 0xFFFFFF;
  d.legendShown = 1;
  d.legendFlags = LegendTitleCentred | LegendLeftwards;
  d.legendX = 0.97, d.legendY = 0.97;
  std::strcpy(d.legendTitle, "Legende");
  std::strcpy(d.title, "Gedämpfte Schwingungen");
  std::strcpy(d.caption, "Bild 1: Messreihe vom 13. Dezember");
  const struct {
    int16_t colour, pattern;
    double damping;
    const char *legend;
  } curves[] = {{2, 0, 0.5, "durchgezogen"},
                {3, 2121, 1.0, "Muster 2121"},
                {5, 4010, 2.0, "Muster 4010 (ohne Lücken)"}};
  for (const auto &c : curves) {
    auto *x = new Arry(ArrDouble, 200u), *y = new Arry(ArrDouble, 200u);
    auto *px = reinterpret_cast<double *>(x->FirstElementPtr());
    auto *py = reinterpret_cast<double *>(y->FirstElementPtr());
    for (int i = 0; i < 200; ++i) {
      // Dividing by 199.0 rather than 200 puts the last of the 200 points exactly on 10: i = 0
      // gives 0 and i = 199 gives 10.
      px[i] = i / 199.0 * 10;
      // The damping sets how far the envelope has sunk at x = 10: 0.5 leaves exp(-1), about 0.37,
      // and 2.0 leaves exp(-4), about 0.02, so the three curves stay distinguishable.
      py[i] = std::exp(-c.damping * px[i] / 5) * std::cos(2 * px[i]);
    }
    Curve *curve = d.AddCurveFromArrays(x, y, nullptr, 1, true, false);
    curve->color = c.colour;
    curve->pattern = c.pattern;
    curve->density = 8;
    curve->lineWidth = 150;
    curve->symbol = c.colour == 3 ? 15 : 0; // filled symbols on the dashed curve
    curve->symbolSize = 80;
    std::strcpy(curve->legend, c.legend);
  }
  // Scaling waits until all three curves are in the diagram, so that none is missing when the axis
  // limits are chosen.
  d.AutoScaleAll(1);

  constexpr int kW = 900, kH = 640;
  DiagWindow w(nullptr, "Bild");
  MemoryDC dc({kW, kH});
  dc.FillRect({0, 0, kW, kH}, Brush{BS_SOLID, 0xFFFFFF});
  ASSERT_TRUE(drawtest::BeginPass(w, dc, kW, kH));
  const DrawError &e = d.Paint(&w, 0, 0);
  // Anything below DrawErrFailure is accepted here, so a mere warning does not fail the picture.
  EXPECT_LT(e.severity, DrawErrFailure) << e.Text();
  drawtest::EndPass(w);
  const char *path = std::getenv("ORV_DIAGRAM_PAINT_PNG");
  EXPECT_TRUE(dc.SavePng(path ? path : "diagram_paint.png"));
}

} // namespace

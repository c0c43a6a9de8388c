// The picture check a person makes: run with --gtest_also_run_disabled_tests (under xvfb-run
// for the real look); a window painted with every primitive is written to ORV_DRAW_PNG (default
// draw_demo.png in the current folder).

#include "platform/application.h"
#include "platform/paint.h"
#include "support/test_window.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

namespace platform {
namespace {

// Paints in fixed pixel positions of a client area about 480 wide. Pens, brushes, fonts and modes
// stay selected from one block to the next, so moving a block can change how later ones look.
void PaintDemo(DeviceContext &dc, const Rect &client) {
  dc.FillRect(client, Brush{BS_SOLID, MakeColour(255, 255, 255)});
  const int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
  for (int i = 0; i < 5; ++i) {
    dc.SelectPen({styles[i], 1, MakeColour(0, 0, 128)});
    dc.MoveTo({10, 10 + 8 * i});
    dc.LineTo({150, 10 + 8 * i});
  }
  dc.SelectPen({PS_SOLID, 4, MakeColour(0, 128, 0)});
  dc.MoveTo({10, 60});
  dc.LineTo({150, 60});

  dc.SelectPen({PS_SOLID, 1, 0});
  const int hatches[] = {HS_HORIZONTAL, HS_VERTICAL, HS_FDIAGONAL,
                         HS_BDIAGONAL,  HS_CROSS,    HS_DIAGCROSS};
  // Boxes 20 wide at steps of 24: left edges at 10, 34 and so on up to 130.
  for (int i = 0; i < 6; ++i) {
    dc.SelectBrush(HatchBrush(hatches[i], MakeColour(160, 0, 0)));
    dc.Rectangle({10 + 24 * i, 70, 30 + 24 * i, 90});
  }
  dc.FillRect({160, 10, 200, 50},
              PatternBrush({0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},
                           GetSysColor(COLOR_3DHIGHLIGHT), GetSysColor(COLOR_3DFACE)));
  dc.FillRect({210, 10, 250, 50}, PatternBrush({0x88, 0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44},
                                               MakeColour(255, 0, 0), GetSysColor(COLOR_3DFACE)));

  const std::array<Point, 5> star{{{300, 10}, {324, 80}, {262, 36}, {338, 36}, {276, 80}}};
  dc.SelectBrush(Brush{BS_SOLID, MakeColour(255, 200, 0)});
  dc.SetPolyFillMode(ALTERNATE);
  dc.Polygon(star);
  // The same star moved 90 to the right. Its lines cross, so the centre stays empty under
  // ALTERNATE and is filled under WINDING; side by side the two show the difference.
  const std::array<Point, 5> star2{{{390, 10}, {414, 80}, {352, 36}, {428, 36}, {366, 80}}};
  dc.SetPolyFillMode(WINDING);
  dc.Polygon(star2);

  dc.SelectBrush(Brush{BS_SOLID, MakeColour(120, 180, 255)});
  dc.Ellipse({10, 100, 80, 150});
  dc.RoundRect({90, 100, 160, 150}, {20, 20});
  dc.SelectPen({PS_SOLID, 2, MakeColour(128, 0, 128)});
  // The last two points give the start and end directions: here the right and left ends of the
  // middle line, so half of the outline is drawn.
  dc.Arc({170, 100, 230, 150}, {230, 125}, {170, 125});
  dc.Pie({240, 100, 300, 150}, {300, 125}, {270, 100});

  Rect edge{310, 100, 350, 140};
  // BF_ADJUST shrinks the rectangle passed in to what is left inside the edge, which is why a
  // named variable is handed over.
  dc.DrawEdge(edge, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
  Rect sunk{360, 100, 400, 140};
  dc.DrawEdge(sunk, EDGE_SUNKEN, BF_RECT | BF_MIDDLE);
  dc.DrawFocusRect({405, 100, 440, 140});

  FontDescription f;
  f.face = "Arial";
  // A negative height asks for the size of the letters without the internal leading.
  f.height = -16;
  dc.SelectFont(f);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(0);
  dc.TextOut({10, 160}, "Arial 16: Flussdichte ÄÖÜ äöü ß");
  f.face = "Times New Roman";
  dc.SelectFont(f);
  dc.TextOut({10, 180}, "Times New Roman: Leuchtkraft");
  f.face = "Courier New";
  dc.SelectFont(f);
  dc.TextOut({10, 200}, "Courier New: 0123456789");
  f.face = "Times New Roman";
  // Under this charset the Latin codes select Greek letters and signs of the symbol font. It has
  // to be set back below, or the next lines would come out in Greek too.
  f.charset = SYMBOL_CHARSET;
  dc.SelectFont(f);
  dc.TextOut({10, 220}, "abgdDWl = p/2");
  f.charset = ANSI_CHARSET;
  f.face = "Arial";
  f.weight = 700;
  f.italic = true;
  f.underline = true;
  dc.SelectFont(f);
  dc.SetBkMode(OPAQUE);
  dc.SetBkColor(MakeColour(255, 255, 160));
  dc.TextOut({10, 240}, "fett kursiv unterstrichen");
  f.weight = 400;
  f.italic = f.underline = false;
  dc.SetBkMode(TRANSPARENT);
  // Eight directions from one common point. Escapement counts tenths of a degree, so 45 becomes
  // 450; the leading spaces keep the words apart near the centre.
  for (int a = 0; a < 360; a += 45) {
    f.escapement = a * 10;
    dc.SelectFont(f);
    dc.SetTextAlign(TA_BASELINE | TA_LEFT);
    dc.TextOut({360, 220}, "  Winkel " + std::to_string(a));
  }
  // Alignment and escapement outlast the loop; without this reset the tabbed line would hang from
  // its baseline and be turned by 315 degrees.
  dc.SetTextAlign(TA_LEFT | TA_TOP);
  f.escapement = 0;
  dc.SelectFont(f);
  const int stops[] = {60, 120};
  dc.TabbedTextOut({10, 265}, "X\tY\tZ", stops, 10);

  // A mapped diagram frame: page y up, clipped.
  const int saved = dc.SaveDC();
  dc.SetMapMode(MM_ANISOTROPIC);
  dc.SetWindowExt({1000, 1000});
  // The negative height turns y upwards. With the origin below, logical (0, 0) lies at device
  // (220, 300) and (1000, 1000) at (420, 200).
  dc.SetViewportExt({200, -100});
  dc.SetViewportOrg({220, 300});
  // Given in logical units, so the mapping must already be in place.
  dc.IntersectClipRect({0, 0, 1000, 1000});
  dc.SelectPen({PS_SOLID, 0, MakeColour(200, 0, 0)});
  dc.MoveTo({0, 0});
  // The curve runs on to x 1200, device x 460, so that the clipping at 420 can be seen. Its y
  // stays between 100 and 900.
  for (int x = 0; x <= 1200; x += 20) {
    const int y = 500 + static_cast<int>(400 * std::sin(x / 90.0));
    dc.LineTo({x, y});
  }
  // Brings back pixel units and the full clip area, on which the frame and the inverted bar below
  // depend.
  dc.RestoreDC(saved);
  // No filling, or the frame would paint over the curve it surrounds.
  dc.SelectBrush(Brush{BS_NULL});
  dc.SelectPen({PS_SOLID, 1, 0});
  dc.Rectangle({219, 199, 421, 301});
  dc.InvertRect({440, 200, 470, 300});
}

TEST(DrawPicture, DISABLED_WritesAWindowPaintedWithEveryPrimitive) {
  test::TestWindow window;
  // Painting happens here, whenever WM_PAINT arrives; other messages keep their normal handling. A
  // message without a PaintDC draws nothing but still counts as answered.
  window.onMessage = [](test::TestWindow &w, const Message &m) -> std::optional<LResult> {
    if (m.msg != WM_PAINT)
      return std::nullopt;
    if (PaintDC *dc = PaintDCOf(m))
      PaintDemo(*dc, w.GetClientRect());
    return 0;
  };
  window.SetCaption("Zeichnen");
  window.MoveWindow({50, 50, 530, 360});
  ASSERT_TRUE(window.Create());
  window.Show(SW_SHOW);
  // Lets showing and the first painting settle before the window is rendered into the bitmap.
  for (int i = 0; i < 20; ++i)
    Application::Current()->PumpWaitingMessages();
  const Rect r = window.GetClientRect();
  MemoryDC shot({r.Width(), r.Height()});
  ASSERT_TRUE(RenderWindow(window, shot));
  const char *path = std::getenv("ORV_DRAW_PNG");
  EXPECT_TRUE(shot.SavePng(path ? path : "draw_demo.png"));
  window.Destroy();
}

} // namespace
} // namespace platform

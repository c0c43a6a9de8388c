#pragma once
// The test page of the drawing layer: a frame at page 0.1 - 0.9, every symbol shape filled and
// open, bars in the four depth-sign quadrants and texts turned, styled, Greek, symbol, raised
// and lowered. Texts stay inside kTextArea so pictures can be compared without them.

#include "plot/draw/diag_window.h"

#include <numbers>

namespace drawtest {

// Page rectangle (x0, y0, x1, y1) that holds every text of the page.
inline constexpr double kTextArea[4] = {0.12, 0.38, 0.88, 0.64};

inline constexpr SymbolShape kShapes[] = {
    {-2, 45, 90}, {-3, 90, 60}, {-4, 0, 45},  {0, 0, 0},   {3, 90, 120}, {4, 45, 90},
    {4, 0, 90},   {5, 90, 72},  {5, 90, 144}, {6, 30, 60}, {8, 0, 45},
};

inline void DrawTestPage(DiagWindow &w) {
  w.SetPenWidth(0.002);
  w.SetPenColor(0);
  w.MoveTo(0.1, 0.1);
  w.LineTo(0.9, 0.1);
  w.LineTo(0.9, 0.9);
  w.LineTo(0.1, 0.9);
  w.LineTo(0.1, 0.1);

  w.SetPenWidth(0.001);
  w.SetBrushColor(w.PaletteColor(3));
  double x = 0.16;
  for (const SymbolShape &s : kShapes) {
    w.SetPenColor(w.PaletteColor(2));
    w.DrawSymbol(s, 0.02 * 210 / 297, 0.02, x, 0.8, true);
    w.SetPenColor(w.PaletteColor(4));
    w.DrawSymbol(s, 0.02 * 210 / 297, 0.02, x, 0.7, false);
    x += 0.065;
  }

  const double depth[4][2] = {{0.02, 0.015}, {0.02, -0.015}, {-0.02, 0.015}, {-0.02, -0.015}};
  for (int i = 0; i < 4; ++i) {
    w.SetBrushColor(w.PaletteColor(5 + i));
    w.DrawBar3D({0.25 + 0.15 * i, 0.16, 0.04, depth[i][0], depth[i][1], 0.32}, 0, true);
  }
  w.DrawBar3D({0.82, 0.16, 0.03, 0.02, 0.015, 0.3}, 0x0000FF, false);

  w.SetPenColor(0);
  w.SetFontSize(1.0, 14, nullptr);
  w.SetTextStart(0.15, 0.57);
  w.DrawText("Achse 0\xC2\xB0");
  w.SetTextAngle(std::numbers::pi / 6);
  w.SetTextStart(0.36, 0.41);
  w.DrawText("30\xC2\xB0 gedreht");
  w.SetTextAngle(std::numbers::pi / 2);
  w.SetTextStart(0.84, 0.40);
  w.DrawText("90\xC2\xB0 hoch");
  w.SetTextAngle(0);
  w.SetTextStart(0.15, 0.46);
  w.SetFontStyle(1, 1);
  w.DrawText("fett ");
  w.SetFontStyle(1, 0);
  w.SetFontStyle(2, 1);
  w.DrawText("kursiv");
  w.SetFontStyle(2, 0);
  w.SetTextStart(0.58, 0.57);
  w.SetCharset(2);
  w.DrawText("\xC3\xA1\xC3\xA2\xC3\xA3 "); // alpha beta gamma in the Greek set
  w.SetCharset(3);
  w.DrawText("\xC2\xB1\xC2\xB4\xC2\xA5"); // plus-minus, times, infinity in the symbol set
  w.SetCharset(1);
  w.SetTextStart(0.58, 0.46);
  w.DrawText("x");
  w.ScaleFontHeight(0.7);
  w.ShiftBaseline(0.6);
  w.DrawText("2");
  w.ShiftBaseline(-0.6);
  w.ScaleFontHeight(1.0);
  w.DrawText(" + a");
  w.ScaleFontHeight(0.7);
  w.ShiftBaseline(-0.3);
  w.DrawText("i");
  w.ShiftBaseline(0.3);
  w.ScaleFontHeight(1.0);
}

} // namespace drawtest

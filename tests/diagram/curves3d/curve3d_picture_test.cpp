// The picture checks a person makes: run with --gtest_also_run_disabled_tests; each writes a PNG
// to its environment variable's path (default: the name in the current folder).
//   ORV_SURFACE3D_PNG  a lit surface (three lamps) with mesh lines, cut at the ceiling
//   ORV_CONTOURS3D_PNG the same with labelled contours in space and stepped areas on the floor
//   ORV_MESH3D_PNG     a hidden-line mesh without fill
//   ORV_BARS3D_PNG     3-D bars with lids where they are cut at the ceiling
//   ORV_TOPVIEW_PNG    a top view of a two-peak field with filled, colour-stepped, labelled
//                      contours on planes

#include "diagram/diagram.h"

#include "diagram/axis/axis.h"
#include "diagram/support/plot_file.h"
#include "platform/dc.h"
#include "plot/draw/diag_window.h"
#include "plot/draw/support/draw_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

using namespace platform;

// A grid curve of n x m nodes over 0..1 with heights f(x, y).
Curve *AddField(Diagram &d, int n, int m, const std::function<double(double, double)> &f) {
  auto *x = new Arry(ArrDouble, static_cast<uint32_t>(n));
  auto *y = new Arry(ArrDouble, static_cast<uint32_t>(m));
  const uint32_t counts[2] = {static_cast<uint32_t>(n), static_cast<uint32_t>(m)};
  auto *z = new Arry(ArrDouble, 2, counts);
  auto *px = reinterpret_cast<double *>(x->FirstElementPtr());
  auto *py = reinterpret_cast<double *>(y->FirstElementPtr());
  for (int i = 0; i < n; ++i)
    px[i] = i / (n - 1.0);
  for (int j = 0; j < m; ++j)
    py[j] = j / (m - 1.0);
  char *base = z->FirstElementPtr();
  const int64_t si = z->Dim(0).ByteStep(), sj = z->Dim(1).ByteStep();
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < n; ++i)
      *reinterpret_cast<double *>(base + i * si + j * sj) = f(px[i], py[j]);
  return d.AddCurveFromArrays(x, y, z, 1, true, false);
}

double TwoPeaks(double u, double v) {
  return 0.9 * std::exp(-((u - 0.3) * (u - 0.3) + (v - 0.4) * (v - 0.4)) / 0.03) +
         0.7 * std::exp(-((u - 0.7) * (u - 0.7) + (v - 0.65) * (v - 0.65)) / 0.02) + 0.05;
}

void Save(Diagram &d, const char *variable, const char *fallback) {
  constexpr int kW = 900, kH = 700;
  DiagWindow w(nullptr, "Bild");
  MemoryDC dc({kW, kH});
  dc.FillRect({0, 0, kW, kH}, Brush{BS_SOLID, 0xFFFFFF});
  ASSERT_TRUE(drawtest::BeginPass(w, dc, kW, kH));
  const DrawError &e = d.Paint(&w, 0, 0);
  EXPECT_LT(e.severity, DrawErrFailure) << e.Text();
  drawtest::EndPass(w);
  const char *path = std::getenv(variable);
  EXPECT_TRUE(dc.SavePng(path ? path : fallback));
}

void Limits(Diagram &d, double z0, double z1) {
  d.GetAxis(0, 0)->SetLimits(0, 1);
  d.GetAxis(1, 0)->SetLimits(0, 1);
  d.GetAxis(2, 0)->SetLimits(z0, z1);
}

// The two-peak field as a lit surface with mesh lines (three lamps), cut at 0.75.
Curve *LitSurface(Diagram &d) {
  plotfile::AddAxes(d, 1);
  Curve *c = AddField(d, 31, 31, TwoPeaks);
  c->color = 1;
  c->lineMode3D = 3;
  c->opaque = 1;
  c->upperSide = 0x40A0E0;
  c->lowerSide = 0x808080;
  c->lighting = 70;
  d.lamps[0] = {-45, 40, 0xFFFFFF};
  d.lamps[1] = {60, 20, 0x4040C0};
  d.lamps[2] = {180, 60, 0x40A040};
  Limits(d, 0, 0.75);
  return c;
}

TEST(Curve3DPicture, DISABLED_WritesALitSurfaceCutAtTheCeiling) {
  Diagram d(Diag3D);
  std::strcpy(d.title, "Beleuchtete Fläche");
  LitSurface(d);
  Save(d, "ORV_SURFACE3D_PNG", "surface3d.png");
}

TEST(Curve3DPicture, DISABLED_WritesContoursInSpaceAndOnTheFloor) {
  Diagram d(Diag3D);
  std::strcpy(d.title, "Höhenlinien im Raum");
  Curve *c = LitSurface(d);
  ContourSettings s;
  s.planes = 0x1 | 0x4 | 0x8 | 0x20 | 0x40 | 0x200; // labelled in space above; floor stepped
  s.levelMode = 3;
  s.levelCount = 7;
  s.levels[0] = 0.1;
  s.levels[1] = 0.1;
  s.planeZ1 = 0;
  s.boundary = 0;
  c->SetContourSettings(s);
  Save(d, "ORV_CONTOURS3D_PNG", "contours3d.png");
}

TEST(Curve3DPicture, DISABLED_WritesAHiddenLineMesh) {
  Diagram d(Diag3D);
  plotfile::AddAxes(d, 1);
  std::strcpy(d.title, "Gitter mit verdeckten Linien");
  Curve *c = AddField(d, 41, 41, TwoPeaks);
  c->color = 1;
  c->lineMode3D = 1; // one direction: mesh lines instead of cells
  c->opaque = 1;
  c->lowerLines = 0x0000C0;
  Limits(d, 0, 1);
  Save(d, "ORV_MESH3D_PNG", "mesh3d.png");
}

TEST(Curve3DPicture, DISABLED_WritesBarsWithLids) {
  Diagram d(Diag3D);
  plotfile::AddAxes(d, 1);
  std::strcpy(d.title, "Säulen mit Deckeln");
  Curve *c = AddField(d, 6, 3, [](double u, double v) { return 0.15 + 0.9 * u * (1 - 0.4 * v); });
  c->color = 4;
  c->lineMode3D = 0;
  c->barsDrawn = 1;
  c->barWidth = 0.07;
  c->barDepth = 150;
  c->border = 0;
  c->opaque = 1;
  // The bars above 0.8 are cut there and get their darker lids.
  Limits(d, 0, 0.8);
  Save(d, "ORV_BARS3D_PNG", "bars3d.png");
}

TEST(Curve3DPicture, DISABLED_WritesATopViewWithLabelledContours) {
  Diagram d(DiagTopView);
  plotfile::AddAxes(d, 1);
  std::strcpy(d.title, "Höhenlinien");
  Curve *c = AddField(d, 81, 81, TwoPeaks);
  c->color = 1;
  c->lineMode3D = 0;
  c->scaleLow = 0xFF0000;
  c->scaleHigh = 0x0000FF;
  // Coded symbols (none drawn) make the curve colour-coded: its reference bar shows.
  c->SetCodingTargets(CodeSymbols);
  c->ShowColorReference(true);
  c->refX = 1.05;
  c->refY = 0;
  c->refHeight = 100;
  c->refWidth = 120;
  ContourSettings s;
  s.planes = 0x20 | 0x40 | 0x80 | 0x200; // plane 1: on, areas, labelled, colour steps
  s.levelMode = 3;
  s.levelCount = 9;
  s.levels[0] = 0.1;
  s.levels[1] = 0.1;
  s.colorMode = 1;
  s.boundary = 0;
  s.labelDirection = 2;
  std::strcpy(s.format, "%z.1f");
  c->SetContourSettings(s);
  Limits(d, 0, 1);
  d.contourColourDensity = 100;
  Save(d, "ORV_TOPVIEW_PNG", "topview.png");
}

} // namespace

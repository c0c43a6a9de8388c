// Contours of 20 levels on a 1000 x 1000 grid with the mesh built once, against one plain pass
// over the grid's edges (the crossing test of one level on every row, column and diagonal edge).
// The 20 levels should take well under a second.
// A lit 300 x 300 surface of a 3-D diagram painted into a 1600 x 1200 memory bitmap through
// Diagram::Paint, against DeviceContext::Polygon of the same quadrilaterals into the same bitmap;
// within three times the plain fill. Offscreen Qt platform unless QT_QPA_PLATFORM says
// otherwise.

#include "bench_client.h"
#include "bench_timing.h"
#include "diagram/axis/axis.h"
#include "diagram/contour/contour_tracer.h"
#include "diagram/diagram.h"
#include "platform/application.h"
#include "platform/dc.h"
#include "plot/draw/diag_window.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Nodes along each side, so the field has 1,000,000 values, and coordinates run from 0 to exactly
// 1 in steps of 1/999.
constexpr int kSide = 1000;
constexpr int kLevels = 20;

// Two Gaussian bumps of heights 1 and 0.8 with a ripple of at most 0.1 on top. The x index is the
// slow one in z: node (2, 5) lies at 2 * 1000 + 5 = 2005. The reference pass relies on this
// layout.
struct Field {
  std::vector<double> x, y, z;
  Field() {
    for (int i = 0; i < kSide; ++i) {
      x.push_back(i / (kSide - 1.0));
      y.push_back(i / (kSide - 1.0));
    }
    z.resize(static_cast<size_t>(kSide) * kSide);
    for (int i = 0; i < kSide; ++i)
      for (int j = 0; j < kSide; ++j) {
        const double u = x[i], v = y[j];
        z[static_cast<size_t>(i) * kSide + j] =
            std::exp(-((u - 0.3) * (u - 0.3) + (v - 0.4) * (v - 0.4)) / 0.02) +
            0.8 * std::exp(-((u - 0.7) * (u - 0.7) + (v - 0.6) * (v - 0.6)) / 0.03) +
            0.1 * std::sin(40 * u) * std::cos(30 * v);
      }
  }
};

// Built on the first call and kept, so the exponentials and sines never fall into a timed run.
const Field &Shared() {
  static Field field;
  return field;
}

void BM_ContourTwentyLevels(benchmark::State &state) {
  const Field &f = Shared();
  ContourTracer tracer(f.x, f.y, f.z);
  size_t points = 0;
  auto own = [&] {
    // Reset in every run, so the "points" counter gives the total of one run and not the sum over
    // the iterations.
    points = 0;
    for (int k = 0; k < kLevels; ++k) {
      // Levels sit at the middle of 20 equal bands between -0.1 and 1.1: k = 0 gives -0.07, k = 19
      // gives 1.07, with 0.06 between neighbours.
      tracer.SetLevel(-0.1 + 1.2 * (k + 0.5) / kLevels);
      while (tracer.Remaining() > 0)
        tracer.TraceNext(0, 0, false);
      for (const ContourPolyline &line : tracer.Polylines())
        points += line.points.size();
      tracer.ClearPolylines();
    }
    benchmark::DoNotOptimize(points);
  };
  auto reference = [&] {
    const double level = 0.5;
    size_t crossing = 0;
    for (int i = 0; i < kSide; ++i) {
      const double *column = &f.z[static_cast<size_t>(i) * kSide];
      // The last column has no neighbour, so only the edges within it are tested.
      const double *next = i + 1 < kSide ? column + kSide : nullptr;
      for (int j = 0; j < kSide; ++j) {
        // A value equal to the level counts as above. Each edge then adds 0 or 1, depending on
        // whether its two ends differ.
        const bool above = level <= column[j];
        if (j + 1 < kSide)
          crossing += above != (level <= column[j + 1]);
        if (next) {
          crossing += above != (level <= next[j]);
          // One diagonal per cell, from (i, j) to (i + 1, j - 1), hence none at j = 0. With rows
          // and columns this makes 2,996,001 edges.
          if (j > 0)
            crossing += above != (level <= next[j - 1]);
        }
      }
    }
    // Nothing else uses the count; without this the compiler could drop the whole pass.
    benchmark::DoNotOptimize(crossing);
  };
  const bench::MinTimes referenceTimes = bench::TimeReference(5, reference);
  bench::MinTimes times;
  for (auto _ : state)
    times.Time(own);
  bench::ReportAgainst(state, times, referenceTimes, "edge pass");
  state.counters["points"] = benchmark::Counter(static_cast<double>(points));
}
BENCHMARK(BM_ContourTwentyLevels)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- a lit surface ----

constexpr int kSurfaceSide = 300;
constexpr int kW = 1600, kH = 1200;

// For u and v in 0..1 the result stays within 0.1 to 0.9, inside the fixed axis limits of 0 to 1.
double Height(double u, double v) {
  return 0.5 + 0.4 * std::sin(6 * u) * std::cos(5 * v) * std::exp(-u * v);
}

std::unique_ptr<Diagram> SurfaceDiagram() {
  auto d = std::make_unique<Diagram>(Diag3D);
  for (int k = 0; k < 3; ++k) {
    AxisSpecRange spec;
    spec.Init(k, 0);
    d->AddAxisCopy(spec);
    d->GetAxis(k, 0)->SetLimits(0, 1);
  }
  auto *x = new Arry(ArrDouble, static_cast<uint32_t>(kSurfaceSide));
  auto *y = new Arry(ArrDouble, static_cast<uint32_t>(kSurfaceSide));
  const uint32_t counts[2] = {kSurfaceSide, kSurfaceSide};
  auto *z = new Arry(ArrDouble, 2, counts);
  auto *px = reinterpret_cast<double *>(x->FirstElementPtr());
  auto *py = reinterpret_cast<double *>(y->FirstElementPtr());
  for (int i = 0; i < kSurfaceSide; ++i)
    px[i] = py[i] = i / (kSurfaceSide - 1.0);
  char *base = z->FirstElementPtr();
  // Steps are in bytes, hence the char base pointer; the fill works whichever dimension is
  // contiguous.
  const int64_t si = z->Dim(0).ByteStep(), sj = z->Dim(1).ByteStep();
  for (int i = 0; i < kSurfaceSide; ++i)
    for (int j = 0; j < kSurfaceSide; ++j)
      *reinterpret_cast<double *>(base + i * si + j * sj) = Height(px[i], py[j]);
  Curve *c = d->AddCurveFromArrays(x, y, z, 1, true, false);
  c->lineMode3D = 3;
  c->opaque = 1;
  c->lighting = 60;
  c->symbol = 0;
  d->maxPoints = 0;
  return d;
}

void BM_LitSurface(benchmark::State &state) {
  EnsureApplication();
  auto d = SurfaceDiagram();
  DiagWindow w(nullptr, "Bench");
  platform::MemoryDC dc({kW, kH});
  w.SetOutputDC(&dc);
  w.MapPage({0, 0, kW, kH});
  d->window = &w;
  d->UpdateAxisGeometry();
  // The cells' device quadrilaterals, for the reference.
  std::vector<platform::Point> quads;
  // Takes a grid node through page coordinates to device pixels, so it needs the output DC, the
  // page mapping and the axis geometry set up above.
  const auto corner = [&](int i, int j) {
    const double u = i / (kSurfaceSide - 1.0), v = j / (kSurfaceSide - 1.0);
    double px, py;
    d->ToPage(u, v, Height(u, v), px, py);
    platform::Point p;
    w.PageToDevice(px, py, p);
    return p;
  };
  for (int j = 0; j + 1 < kSurfaceSide; ++j)
    for (int i = 0; i + 1 < kSurfaceSide; ++i) {
      // Corners go round the cell, as crossing them would fill a bow tie. The 299 x 299 cells give
      // 89,401 quadrilaterals, four points each.
      quads.push_back(corner(i, j));
      quads.push_back(corner(i + 1, j));
      quads.push_back(corner(i + 1, j + 1));
      quads.push_back(corner(i, j + 1));
    }
  w.SetOutputDC(nullptr);
  const bench::MinTimes reference = bench::TimeReference(3, [&] {
    // One grey for all cells: the reference has no lighting to compute and no brush changes.
    dc.SelectBrush(platform::Brush{platform::BS_SOLID, 0x808080});
    for (size_t k = 0; k < quads.size(); k += 4)
      dc.Polygon({quads.data() + k, 4});
  });
  bench::MinTimes own;
  for (auto _ : state)
    own.Time([&] {
      w.SetOutputDC(&dc);
      w.MapPage({0, 0, kW, kH});
      const DrawError &e = d->Paint(&w, 0, 0);
      // Lesser severities pass. SkipWithError does not leave the lambda, so the release and the
      // detaching below still run.
      if (e.severity >= DrawErrFailure)
        state.SkipWithError(e.Text().c_str());
      w.ReleaseObjects();
      w.SetOutputDC(nullptr);
    });
  bench::ReportAgainst(state, own, reference, "polygons");
}
BENCHMARK(BM_LitSurface)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

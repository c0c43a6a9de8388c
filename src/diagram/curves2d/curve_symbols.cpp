// Symbol shapes, the symbol drawing of a curve and the thinning of its points.

#include "diagram/curves2d/curve_symbols.h"

#include "base/array/arry.h"
#include "diagram/array_values.h"
#include "diagram/diagram.h"
#include "diagram/paint/visible_range.h"

#include <algorithm>
#include <cmath>

const int32_t SymbolShapeTable[15][3] = {
    {0, 0, 0},                                             // unused
    {0, 0, 0},    {0, 0, 0},    {0, 0, 0},    {0, 0, 0},   // circles
    {3, 30, 120}, {3, 90, 120},                            // triangles down, up
    {4, 45, 90},  {4, 90, 90},                             // square, diamond
    {5, 90, 144}, {6, 30, 60},                             // star, hexagon
    {-2, 0, 90},  {-2, 45, 90}, {-3, 30, 60}, {-4, 0, 45}, // plus, cross, stars of rays
};

namespace {

// Every step-th element of a 1-D array, from the first.
void KeepEvery(Arry &a, uint32_t step) {
  DoubleValues v(a);
  const uint32_t n = (v.Count() + step - 1) / step;
  Arry out;
  double *p = NewDoubles(out, n);
  for (uint32_t i = 0; i < n; ++i)
    p[i] = v[i * step];
  a = std::move(out);
}

void KeepEveryInGrid(Arry &z, uint32_t gx, uint32_t gy) {
  uint32_t count = 0;
  Arry copy;
  const double *v = DoubleCopy(copy, z, count);
  const uint32_t n0 = copy.DimSize(0), n1 = copy.DimSize(1);
  const uint32_t m0 = (n0 + gx - 1) / gx, m1 = (n1 + gy - 1) / gy;
  const uint32_t counts[2] = {m0, m1};
  Arry out(ArrDouble, 2, counts);
  auto *p = reinterpret_cast<double *>(out.FirstElementPtr());
  for (uint32_t i = 0; i < m0; ++i)
    for (uint32_t j = 0; j < m1; ++j)
      p[static_cast<uint64_t>(i) * m1 + j] = v[static_cast<uint64_t>(i) * gx * n1 + j * gy];
  z = std::move(out);
}

} // namespace

int32_t ThinOutPoints(Arry *const *arrays, int count, CurveDataRange *range, int32_t maximum) {
  (void)range; // the painters of 2-D curves keep no range record
  if (maximum <= 0 || count <= 0 || !arrays[0])
    return 1;
  const auto limit = static_cast<uint64_t>(maximum);
  if (count == 3 && arrays[2] && arrays[2]->Rank() == 2) {
    const uint64_t nx = arrays[0]->Count(), ny = arrays[1]->Count();
    if (nx * ny <= limit)
      return 1;
    auto g = static_cast<uint64_t>(std::floor(std::sqrt(double((nx * ny - 1) / limit + 1))));
    g = std::max<uint64_t>(g, 1);
    uint64_t gx = g, gy = g;
    const bool yLonger = nx <= ny;
    if ((nx / gx) * (ny / gy) != 0)
      (yLonger ? gy : gx) += 1;
    if ((nx / gx) * (ny / gy) != 0)
      (yLonger ? gx : gy) += 1;
    KeepEvery(*arrays[0], static_cast<uint32_t>(gx));
    KeepEvery(*arrays[1], static_cast<uint32_t>(gy));
    KeepEveryInGrid(*arrays[2], static_cast<uint32_t>(gx), static_cast<uint32_t>(gy));
    return static_cast<int32_t>(yLonger ? gy : gx);
  }
  const uint64_t n = arrays[0]->Count();
  if (n <= limit)
    return 1;
  const auto step = static_cast<uint32_t>((n - 1) / limit + 1);
  for (int32_t i = 0; i < count; ++i)
    if (arrays[i])
      KeepEvery(*arrays[i], step);
  return static_cast<int32_t>(step);
}

void Diagram::DrawCurveSymbol(double px, double py) {
  const CurveSymbolState &s = symbolState;
  if (s.kind == 0)
    return;
  if (s.fill == SymbolCharacter) {
    MoveTo(px - s.rx, py - s.ry);
    // Character codes are Windows-1252; the text layer takes UTF-8 (0xA0-0xFF agree with
    // Latin-1, so two bytes suffice for them).
    char text[3] = {static_cast<char>(s.kind), 0, 0};
    if (s.kind >= 0x80) {
      text[0] = static_cast<char>(0xC0 | (s.kind >> 6));
      text[1] = static_cast<char>(0x80 | (s.kind & 0x3F));
    }
    DrawText(text);
    return;
  }
  if (s.kind > 14)
    return;
  DrawSymbol(SymbolShapeTable[s.kind], s.rx, s.ry, px, py, s.fill == SymbolFilled);
}

#pragma once
// Curves the tests of the curve dialogs draw on: a 3 x 4 grid surface and a three-point line.

#include "base/array/arry.h"
#include "diagram/curve.h"

#include <memory>

namespace plottest {

inline std::unique_ptr<Curve> GridCurve(int diagramType) {
  const uint32_t counts[2] = {3, 4};
  auto *z = new Arry(ArrDouble, 2, counts);
  auto *x = new Arry(ArrDouble, 3), *y = new Arry(ArrDouble, 4);
  x->FillLinear(0, 1);
  y->FillLinear(0, 10);
  z->FillLinear(0, 1);
  return std::make_unique<Curve>(diagramType, x, y, z, true);
}

inline std::unique_ptr<Curve> LineCurve(int diagramType) {
  auto *x = new Arry(ArrDouble, 3), *y = new Arry(ArrDouble, 3);
  x->FillLinear(0, 1);
  y->FillLinear(0, 2);
  return std::make_unique<Curve>(diagramType, x, y, nullptr, true);
}

} // namespace plottest

#pragma once
// A reference to one element of a diagram as the plot windows select it: its kind bit, the axis
// id or curve index, the text number of a curve text, and the handle code that tells what the
// element allows (moving, resizing, turning).

#include <cstdint>

// Element kinds, one bit each so that masks can select several.
enum : int32_t {
  ElemDiagram = 1,
  ElemDataArea = 2,
  ElemLegend = 4,
  ElemAxis = 8,
  ElemAxisTitle = 16,
  ElemCurve = 32,
  ElemCurveText = 64,
  ElemTitle = 128,
  ElemCaption = 256,
  ElemColorRef = 512,
  ElemPolynomial = 1024,
  ElemAll = 2047,
};

// Handle-code bits.
enum : uint32_t {
  HandleMoveX = 1,
  HandleMoveY = 2,
  HandleMoveDepth = 4,
  HandleResizeX = 8,
  HandleResizeY = 16,
  HandleAngle = 64,
  HandleValid = 128,
};

struct ElementRef {
  int32_t kind = 0;
  uint32_t index = 0;
  uint32_t sub = 0;
  uint32_t handle = 0;

  void Init(int32_t k, uint32_t i, uint32_t s) {
    kind = k;
    index = i;
    sub = s;
    handle = 131;
  }
  void Clear() { *this = ElementRef(); }
  bool SameAs(const ElementRef &other) const;
};

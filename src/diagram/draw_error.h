#pragma once
// The drawing-error record of a diagram, and page rectangles.

#include <cstdint>
#include <string>

// Severities of drawing errors.
enum : int32_t {
  DrawErrNone = 0,
  DrawErrProblem = 2,
  DrawErrFailure = 3,
};

// Contexts named in the error texts.
enum : int {
  CtxDrawAxis = 0,
  CtxDrawCurve = 1,
  CtxComputeAxis = 2,
  CtxPrepareOutput = 3,
  CtxNoMemoryCurves = 4,
  CtxCurveAccess = 5,
};

// Codes recorded by the diagram model.
enum : int32_t {
  DrawErrCodeAxisDraw = 310,
  DrawErrCodeAxisFit = 320,
  DrawErrCodeNoRefAxis = 330,
  DrawErrCodeCurveAccess = 410,
  DrawErrCodeCurveDraw = 610,
  DrawErrCodeOutput = 51520,
};

class DrawError {
public:
  static constexpr uint32_t kTextRoom = 80;

  std::string text;
  int32_t severity = DrawErrNone;
  int32_t value = 0;
  int32_t code = 0;

  // Does nothing unless severity is higher than the held one. number is the 0-based index or
  // id of the thing concerned; the text shows it counted from 1.
  void Set(int32_t code, int32_t severity, int context, int32_t number, const char *message);
  void SetText(int32_t code, int32_t severity, const char *message, int32_t value);
  void Merge(const DrawError &other);
  void Clear();
  // At most 80 characters of the text, as a value of its own.
  std::string Text() const;
};

// A rectangle in page fractions.
struct PageRect {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  void Clear() { *this = PageRect(); }
  bool Contains(double x, double y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
  void Union(const PageRect &other);
  void Include(double x, double y);
  static PageRect FromPoint(double x, double y) { return {x, y, x, y}; }
  double Width() const { return x1 - x0; }
  double Height() const { return y1 - y0; }
};

#pragma once
// Error bars and vectors of a curve, prepared once per paint: which directions carry data, in
// which form, scaled to axis units, and the offset of one point in the current direction.
// Directions come in pairs per axis kind: 0/1 X minus/plus, 2/3 Y, 4/5 Z (direction / 2 = kind;
// odd = plus side).

#include "base/array/arry.h"

#include <cstdint>

class Curve;
class Diagram;

// Kinds of a direction's data; 100 is added on a logarithmic axis.
enum : int32_t {
  ErrorNone = 0,
  ErrorAbsolute = 1,
  ErrorRelative = 2,
  ErrorArray = 3,
  ErrorLog = 100,
};

struct ErrorBarChannels {
  struct Direction {
    int32_t kind = ErrorNone;
    double value = 0;     // kind 1: value per axis span; 2: factor; 102: log offset
    double reference = 0; // kind 2: the axis fraction of the data value 0
    Arry array;           // kind 3: values in axis units; 101, 103: end points as fractions
  };

  int32_t current = 0;
  int32_t count = 4; // directions: 4, or 6 in 3-D diagrams
  int32_t step = 0;  // 0 none, 1 minus and plus per axis, 2 one direction per axis (vectors)
  double halfLength = 0, halfLengthScaled = 0;
  double arrowLength = 0, arrowWidth = 0, arrowIndent = 0;
  uint32_t bits = 0; // directions that carry data
  Direction dirs[6];
  double offset[2] = {};
  double stroke[2] = {};
  int32_t clip = 0;

  // data: the curve's coordinate arrays in data units (needed for the logarithmic kinds).
  // False when no direction carries data.
  bool Prepare(Diagram &d, const Curve &curve, uint32_t logBits, bool wantData,
               const Arry *const *data);
  // The offset of point i (fractions: its X, Y and Z axis fractions) in the current direction,
  // clipped at the data area (2-D); false for a direction without data or a non-finite offset.
  bool ComputeSeparate(const Diagram &d, uint32_t i, const double *fractions);
  // The vector at point i: the sum of the directions of every axis kind.
  bool ComputeVector(const Diagram &d, uint32_t i, const double *fractions);

private:
  bool Component(int32_t f, uint32_t i, const double *fractions, double &out) const;
  void Project(const Diagram &d, int kind, double v, double *xy) const;
};

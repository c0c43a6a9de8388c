#pragma once
// Automatic tick labels of an axis: fixed decimals chosen from the tick values and the axis's
// rounding tolerance, the power-of-ten form for very large or small values, and the labels of
// logarithmic axes. Texts use the rich-text codes "\^" (superscript) and "\v" (back to the
// baseline).

#include "diagram/axis/axis.h"

#include <cstddef>
#include <cstdint>

// What a label pass takes from the diagram and its output: the decimal character, the
// multiplication character ("×" or "·", UTF-8) and the switch that always shows the zero before
// the decimal point.
struct LabelStyle {
  char decimalChar = '.';
  const char *multiplyChar = "\xC3\x97";
  bool leadingZeros = false;

  // Every '.' becomes the decimal character.
  void LocalizeDecimal(char *text) const;
  // Every "×" becomes the multiplication character (both are two bytes in UTF-8).
  void LocalizeMultiply(char *text) const;
};

// A tick list with what label making needs beside it.
struct LabelContext : TickList {
  int32_t decimals = 0;
  uint32_t dropLeadingZero = 0; // values below 1 without the 0 before the point
  int32_t plainDigits = 0;      // type-4 axes: largest exponent written as a plain number
  double value = 0;             // the value being labelled, display units
};

// Flags of LabelText.
enum : int32_t {
  LabelPlainNumber = 1, // a plain number even on a logarithmic axis
  LabelForcePower = 2,  // always the power-of-ten form
};

// Room that holds any automatic label.
constexpr size_t kLabelTextRoom = 96;

// The automatic label of display value x. Returns 2 when a linear value took the power-of-ten
// form, else 0.
int32_t LabelText(const Axis &axis, const LabelStyle &style, char *out, size_t room, double x,
                  const LabelContext &context, int32_t flags);

// Sets decimals, dropLeadingZero and plainDigits of the context from its ticks (only the
// labelled ones when asked). Returns the decimals, -1 when there is no tick.
int32_t ChooseDecimals(const Axis &axis, const LabelStyle &style, LabelContext &context,
                       bool labelledOnly);

// The tick at value as a distance along the axis (fraction x length, page units). False when it
// lies before the start or past the end and the axis does not show ticks there.
bool TickPosition(const Axis &axis, double &value);

// Kind (0 X, 1 Y, 2 Z) of the axis `step` places on from this one: modulo 2 in 2-D diagrams,
// modulo 3 otherwise.
int32_t NeighbourDirection(const Axis &axis, int32_t step);

#pragma once
// Clamped conversions from double and a few small arithmetic routines.

#include <cstdint>

// Each conversion truncates toward zero and returns true when x was in range; a value beyond the
// range stores the nearest end of the range and returns false. A NaN is in no range: it stores 0
// and returns false.
bool DoubleToShort(double x, int16_t &out);
bool DoubleToUShort(double x, uint16_t &out);
bool DoubleToInt(double x, int32_t &out);
bool DoubleToUInt(double x, uint32_t &out);
// The member of the family for double targets: stores x unchanged, true.
bool DoubleToDouble(double x, double &out);

// 1.0 when |a + b| * (tolerance / 2) > |a - b|, else 0.0 (two zeros are not nearly equal).
double NearlyEqual(double a, double b, double tolerance);

// floor(x * 10^n + 0.5) / 10^n: halves round upward (-2.5 gives -2).
double RoundDecimals(double x, int n);

// Number of set bits.
int CountBits(uint32_t v);

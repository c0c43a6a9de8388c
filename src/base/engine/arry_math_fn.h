#pragma once
// Codes of Arry::ApplyMath: a mathematical function of every element, in
// place. Integer elements take codes 7-16, 22 and 23 through double and
// truncate back; codes 17-21 act on complex elements only.

#include <cstdint>

enum ArryMathFn : int32_t {
  MathAbs = 0,
  MathNegate = 1,
  MathRound = 2, // floor(x + 0.5)
  MathFloor = 3,
  MathCeil = 4,
  MathReciprocal = 5,
  MathSquare = 6,
  MathSqrt = 7,
  MathLn = 8,
  MathLog10 = 9,
  MathExp = 10,
  MathSin = 11,
  MathCos = 12,
  MathTan = 13,
  MathAsin = 14,
  MathAcos = 15,
  MathAtan = 16,
  MathConj = 17,
  MathToPolar = 18,   // (magnitude, phase)
  MathFromPolar = 19, // (r, phi) to (r cos phi, r sin phi)
  MathNorm = 20,      // (re^2 + im^2, 0)
  MathTimesI = 21,
  MathErf = 22,
  MathErfc = 23,
};

constexpr int ArryMathFnCount = 24;

#pragma once
// Codes of Arry::CreateMask: conversions 0-6, and 1000 + ArryPredicate for a
// mask that holds 1 where the predicate holds and 0 elsewhere.

#include <cstdint>

enum ArryMaskCode : int32_t {
  MaskRound = 0,            // floor(x + 0.5) as a 32-bit int
  MaskRoundToInt = 1,       // the same
  MaskReal = 2,             // real part of a complex element
  MaskImag = 3,             // imaginary part
  MaskSquaredMagnitude = 4, // re^2 + im^2
  MaskPhase = 5,            // atan2(im, re)
  MaskMagnitude = 6,        // hypot(re, im)
  MaskPredicate = 1000,     // + ArryPredicate
};

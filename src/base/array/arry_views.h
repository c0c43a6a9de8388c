#pragma once
// Helpers around the array's views and copies that are not members of Arry.

#include "base/array/arry.h"

// Writes the real parts of a complex source into real and the imaginary parts
// into imag (either may be null). Mode 0 assigns into the target's shape (with
// broadcasting); mode 1 does so when the target has the source's shape and
// otherwise replaces the target by a compact copy in its own type; mode 2
// always replaces.
void SplitComplex(const Arry &source, Arry *real, Arry *imag, int mode);

// Copies the elements of one view into another of the same visible counts
// and element size, byte for byte, in row-major order. The views may lie in
// different blocks; they must not overlap.
void CopyViewBytes(Arry &target, const Arry &source);

// Element-wise copy with conversion between two views of the same visible
// counts, in the engine's conversion rules. part 0 converts the value (a
// complex source gives its real part), 1 takes the real part, 2 the imaginary
// part (0 for a real source). The views must not overlap.
void ConvertView(Arry &target, const Arry &source, int part);

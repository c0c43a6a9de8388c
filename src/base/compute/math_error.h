#pragma once
// Throws a MathError carrying text; for the fit engines, the convolution and
// other number computations that stop on a failed argument check.

[[noreturn]] void ThrowMathError(const char *text);

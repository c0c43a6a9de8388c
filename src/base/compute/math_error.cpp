/*
 * Lets callers throw a MathError without including its definition.
 */
#include "base/compute/math_error.h"

#include "base/text/any_error.h"

void ThrowMathError(const char *text) { throw MathError(text); }

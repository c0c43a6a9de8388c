#pragma once
// Floating-point set-up: computations must produce IEEE special values (NaN, infinities)
// instead of trapping, because the whole program tests, prints and stores them.

// Called first thing at start-up. Masks the traps of invalid operation, division by zero and
// overflow (the rest of the floating-point environment is left alone), ignores SIGFPE and masks
// the three once more, in case the signal set-up touched them.
//
// The C library here has no hook for math-library errors (log, pow, sqrt report through errno
// and their IEEE results), so there is nothing to install: MathErrorHook exists for the code
// that wants to re-establish the masked state after foreign code may have changed it.
void InitFpu();

// Masks the three exceptions again and reports the error as handled (non-zero), so the math
// function's default IEEE result stands and nothing is shown.
int MathErrorHook();

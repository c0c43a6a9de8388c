#pragma once
// Redistribution of a data set over evenly spaced values of one coordinate.

#include <cstdint>

class Arry;

// coordinate 0, 1 or 2 chooses C among X, Y, Z (absent arrays are null). C
// becomes count values evenly spaced over its range; the other present arrays
// are read at the matching positions by linear interpolation. Nothing happens
// for another coordinate, an absent or empty C, or a count below 1. Present
// arrays must be 1-D of C's length (ArryError 5); nothing changes on an error.
void ResampleEquidistant(Arry *X, Arry *Y, Arry *Z, int coordinate, bool alreadySorted,
                         int32_t count);

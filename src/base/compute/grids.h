#pragma once
// The two forms of a three-dimensional data set: a coordinate list (X, Y, Z
// 1-D of equal length) and a grid (Z 2-D over X along dimension 0 and Y along
// dimension 1), and the conversions between them. Each returns a German
// message, or null on success.

class d2DSet;

// The message for a set that is no coordinate list.
extern const char *const kNotACoordinateList;

// Coordinate list to grid. Points that fill a complete grid keep their values
// in place; irregular points give a grid over their distinct X and Y values
// with NaN in the nodes that no point hits; such a grid of more than 64 nodes per point (and
// more than 10^6 nodes) is refused with the array-size error before anything is made.
const char *MakeGrid(d2DSet &set);
// Grid to coordinate list, all X for the first Y first when xFastest, else all
// Y for the first X first.
const char *MakeLine(d2DSet &set, bool xFastest);

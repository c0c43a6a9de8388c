#pragma once
// Distortion-correction templates as the image window exchanges them: a 2 x N array of doubles
// (rows x and y) whose element (0, 0) is the marker, and the star-pair list (a 4 x N table of
// pairs: x, y in the first image, x, y in the second) from which a template is computed.

#include <cstdint>

class Arry;
class StarList;

// An array on the clipboard may be a template: float or double, rank 2, 2 x 6 .. 2 x 1000.
bool TemplateShapeQualifies(int type, int rank, uint32_t first, uint32_t second);
// The array qualifies and its element (0, 0) is the marker.
bool IsDistortionTemplate(const Arry &array);

// Fills two star lists from a 4 x N pair table whose image has half sizes w2, h2: list b (the
// frame's) gets (x2 - w2, h2 - y2) and list a (the master's) (x1 - w2, y1 - h2) for every pair
// with x2 > 0. False (lists untouched) when z is not a 2-D table of 4 rows.
bool StarPairLists(const Arry &z, int32_t w2, int32_t h2, StarList &a, StarList &b);

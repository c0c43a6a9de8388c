#pragma once
// Replaces the listed channels of a 16-bit colour image by the weighted mean of good neighbours.
// Kept apart from the window code, whose headers bring the calibration's own bad-pixel entry.

#include <cstdint>

class Arry;
class ProgressInfo;
struct PixelEntryBuffer;

// rows: the image height. The number of pixels that could not be repaired.
uint64_t InterpolateNoisyPixels(Arry &image, const PixelEntryBuffer &list, int32_t rows,
                                ProgressInfo *progress);

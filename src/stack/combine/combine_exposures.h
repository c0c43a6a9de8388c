#pragma once
// Merging two stacks of one series taken with different exposure times: where the brighter one is
// saturated the darker one is used, where the darker one is too faint the brighter one scaled to
// its level, and in between a blend. Pixels are read as unsigned 32-bit sums; weight 0 = no data.
// Sums of stacked frames exceed 32 bits in the intermediate products, so these are computed in
// 64 bits or double; where nothing overflowed the results are those of 32-bit arithmetic.

#include <cstdint>

class WorkImage;

struct ExposureMix {
  uint16_t low = 0;   // darker image's lowest useful level (16-bit scale)
  uint16_t high = 0;  // brighter image's saturation level
  double ratio = 1.0; // brightness of the second image relative to the first
};

// Mean ratio of a's brightness to b's over pixels both hold; pixels within [low, high] (per channel
// sum) are preferred when there are more of them than a is wide. 1.0 when nothing compares, also
// for images of different sizes.
double ExposureRatio(const WorkImage &a, const WorkImage &b, uint16_t low, uint16_t high);

// Merges b into a (the result is written into a's pixels); test marks the blending zone green.
// False, with a untouched, when the images differ in size.
bool CombineExposures(WorkImage &a, const WorkImage &b, const ExposureMix &mix, bool test);

#pragma once
// Star-search settings: the header of every star list and the detection part of the
// alignment settings.

#include <cstdint>

struct StarDetectSettings {
  // > 0 fixed peak-fit radius; 0 automatic (from the profile, at most 10); < 0 no fit (the
  // complement of the radius the dialog shows).
  int32_t fitRadius = 4;
  int32_t medianRadius = 1; // hot-pixel median filter radius; 0 = off
  double threshold = 7.0;   // in standard deviations of the plane
  int32_t maxStars = 1000;  // the brightest are kept
  int32_t planes = 1;       // bit 0 red, bit 1 green, bit 2 blue; 0 or 7 luminance
  // > 0 border excluded; < 0 only the border band of width -edge is searched.
  int32_t edge = 0;
  // >= 0 in multiples of the star's FWHM, < 0 its absolute value in pixels.
  double minDistance = 10.0;
};

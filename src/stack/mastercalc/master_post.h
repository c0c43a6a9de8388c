#pragma once
// What a master computation does to the summed frames before they are stored: for a flat the
// pixel removal, the equalising of the channels, the demosaicing of a Bayer sum, the monochrome
// flat and the filters; for a dark the hot-pixel limit and the closing of gaps. Each step
// appends its part of the master's description.

#include "base/text/new_str.h"
#include "stack/mastercalc/master_options.h"

#include <cstdint>

class BadPixelRowList;
class ProgressInfo;
class WorkImage;
struct PixelEntryBuffer;

// The colour (0 R, 1 G, 2 B) of Bayer cell (x & 1) + 2 (y & 1) of a pattern code.
int BayerCellChannel(int cell, int pattern);

// The entries sorted by row and column, channel bits of one pixel merged.
void ToRowList(const PixelEntryBuffer &in, BadPixelRowList &out, int32_t rows);

// A flat run after the summation (and the dark subtraction).
struct FlatPostRun {
  uint32_t channels = 7;  // m: R 1, G 2, B 4
  int pattern = -1;       // the sum's Bayer pattern, -1 for RGB sums
  bool keptBayer = false; // the flat stays a Bayer image
};

struct FlatPostResult {
  uint64_t notReconstructed = 0;  // p of the pixel removal
  const char *fitError = nullptr; // the polynomial fit's message
};

// Pixel removal, equalising, demosaicing, monochrome flat and filters, in this order.
FlatPostResult PostProcessFlat(WorkImage &wi, const FlatMasterOptions &o, const FlatPostRun &run,
                               NewStr &text, ProgressInfo *progress);

// Demosaics a one-channel Bayer sum into three channels (neutral levels, no corrections).
void DemosaicSum(WorkImage &wi, int pattern);

// The hot-pixel limit of a Bayer dark: with fewer than p percent of the n frames accepted a
// pixel gets the fixed level or its rejected samples back. Nothing at p >= 100.
void ApplyDarkHotLimit(WorkImage &wi, double percent, double fixedLevel, NewStr &text);

// Pixels without an accepted sample are interpolated; answers the pixels left uncorrected.
uint64_t FillDarkGaps(WorkImage &wi, int pattern, NewStr &text, ProgressInfo *progress);

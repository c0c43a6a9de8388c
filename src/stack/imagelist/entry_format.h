#pragma once
// The raw format word of a list entry (its alignment's `format`), as the read of its frame
// reports it. The stacking job's raw phases, its Bayer input and drizzle and the decoding mode
// of its star search follow these bits.

#include <cstdint>

class ImageFileIter;

enum : int32_t {
  EntryFormatRaw = 0x1,        // camera raw data
  EntryFormatMosaic = 0x2,     // the mosaic is kept undecoded; its pattern follows
  EntryFormatPatternShift = 2, // bits 2-3: the mosaic's pattern, rows counted from the bottom
  EntryFormatPatternMask = 0xC,
  EntryFormatCorrected = 0x10, // dark and flat apply to it (a developed raw took them on read)
};

// The format word of a frame just read (0 for anything but camera raw data). frame: the entry's
// frame index; its bit 0 decides, as for the window's file flags, whether the pattern the
// reader gives from the top is turned for rows counted from the bottom.
int32_t EntryFormatOfLoad(const ImageFileIter &it, int32_t frame);

#pragma once
// Decoding of single-channel sample buffers that may hold a Bayer mosaic: raw
// dark subtraction, the raw level map, and the decoded forms (grey mosaic,
// binning and superpixels with an optional max filter, or demosaicing).

#include <cstdint>
#include <functional>

class ImageFileIter;
struct ImageFileInfo;
class CompactRawIter;

bool DecodeSampleBuffer(ImageFileIter *it, const uint16_t *samples, int32_t width, int32_t height,
                        bool rowOrder, bool fromLastRow, int32_t pattern, int32_t whiteLevel,
                        bool array16);
// Stored rows [first, end) of a frame, read when a band of the decoding needs them: returns
// stored row `first`, the rows `width` samples apart, or null when they cannot be read.
using SampleRowReader = std::function<const uint16_t *(int32_t first, int32_t end)>;
// DecodeSampleBuffer for a frame read a band of rows at a time, without a buffer of the whole
// frame; only where SampleBandsSuffice.
bool DecodeSampleBands(ImageFileIter *it, const SampleRowReader &rows, int32_t width,
                       int32_t height, bool rowOrder, bool fromLastRow, int32_t pattern,
                       int32_t whiteLevel, bool array16);
// False when the decoding needs the whole frame at once: raw dark subtraction, the bad-pixel
// list, binning.
bool SampleBandsSuffice(const ImageFileIter &it);
// Stored columns [first, end) of a frame, column after column, each its `height` samples in
// stored row order; null when they cannot be read.
using SampleColumnReader = std::function<const uint16_t *(int32_t first, int32_t end)>;
// DecodeSampleBuffer for a frame whose samples come a strip of at most `strip` whole columns at a
// time (a frame stored in tiles of columns), without a buffer of the whole frame; only where
// SampleBandsSuffice.
bool DecodeSampleColumns(ImageFileIter *it, const SampleColumnReader &columns, int32_t strip,
                         int32_t width, int32_t height, bool rowOrder, bool fromLastRow,
                         int32_t pattern, int32_t whiteLevel, bool array16);
bool DecodeRawBuffer(ImageFileIter *it, const uint16_t *samples, int32_t width, int32_t height,
                     int32_t pattern, int32_t blackLevel, int32_t whiteLevel, bool array16);

// True when a dark frame was subtracted from the mosaic under the cursor.
bool SubtractRawDarkLevels(ImageFileIter &it, CompactRawIter &cursor, bool reverseDark,
                           int32_t whiteLevel, int32_t blackLevel, double temperature);
// Sets the dark cursor over the provider's dark when raw-dark subtraction is on
// and that dark has exactly the frame's size.
bool FindRawDark(ImageFileIter &it, int32_t width, int32_t height, CompactRawIter &darkCursor,
                 int32_t blackLevel, double temperature);
// Gains that map [offset, white] to [0, 65535] for the strongest colour.
float SetLevelGains(ImageFileInfo &info, int32_t whiteLevel, const float *multipliers);

// The pattern of stored row 0, column 0 of data of this height, from the settings' pattern
// (which names the decoded image: its first column and its row 0, the first row of the walk in
// rowOrder - the last stored row when set - after the crop). Bit 4 of the code: the settings
// override the file. -1 without a pattern.
int32_t PatternForHeight(const ImageFileIter &it, int32_t height, bool rowOrder = true);
// A cursor's pattern re-based on its crop.
int32_t PhaseAfterCrop(const CompactRawIter &cursor);
// Interpolates the listed bad photosites of the whole mosaic under the cursor (before its crop),
// same-colour neighbours only unless mono. False without a list or entries.
bool InterpolateMosaicBadPixels(ImageFileIter &it, CompactRawIter &cursor, bool mono);

bool DecodeMosaicBinned(ImageFileIter *it, CompactRawIter &cursor, bool array16);
bool DecodeMosaicInterpolated(ImageFileIter &it, CompactRawIter &cursor, int32_t mode,
                              int32_t phase);
bool DecodeMosaicMono(ImageFileIter *it, CompactRawIter &cursor, bool array16);
bool CopyMosaicPlain(ImageFileIter &it, CompactRawIter &cursor);
void AppendDecodingText(ImageFileIter &it, int32_t mode, int32_t pattern);

#pragma once
// Decoder of lossless JPEG streams (SOF3, Huffman-coded prediction differences, predictors 1 to
// 7) from a memory buffer into 16-bit samples. One Huffman table serves every component and is
// looked up directly, short codes through a small table first; the bit reader refills up to 64
// bits at a time.

#include <cstddef>
#include <cstdint>
#include <vector>

// Return codes of the decoder.
enum : int {
  kLjOk = 0,
  kLjCorrupt = -1,
  kLjNoMemory = -2,
};

struct LosslessJpegState {
  const uint8_t *data = nullptr; // the stream, from its start-of-image marker on
  size_t length = 0;
  size_t pos = 0;       // next unread byte
  size_t scanStart = 0; // length field of the SOS segment; 0 = no scan found
  int32_t width = 0, height = 0, precision = 0, components = 0;
  int32_t run = 1, gap = 0; // output layout: after every run of samples skip gap samples
  const uint16_t *linear = nullptr;
  int32_t linearMax = 0;       // largest index of the linearisation table
  uint32_t sizeCount[17];      // difference sizes seen in the last scan
  std::vector<uint32_t> table; // 2^tableBits entries of (difference size << 8 | code length)
  int32_t tableBits = 0;
  std::vector<uint64_t> fast; // short codes (with their extra bits) by the first fastBits bits
  int32_t fastBits = 0;
  uint64_t bitBuffer = 0; // the low bitCount bits are unread
  int32_t bitCount = 0;
  int32_t padBits = 0;    // zero bits appended past the end of the data
  bool badSymbol = false; // a code named a difference size above 16
  uint16_t *out = nullptr;
  size_t outCapacity = 0;     // samples the output can take; nothing is written beyond
  std::vector<uint16_t> rows; // the current and the previous row
};

// Reads markers from the read position until the scan starts (or end of image).
int ParseLosslessJpegHeader(LosslessJpegState &s);
// Decodes the scan into the output; predictor 6 of single-component streams runs its own loop.
int DecodeLosslessJpegScan(LosslessJpegState &s);
int DecodeLosslessJpegPredictor6(LosslessJpegState &s);
// The next decoded difference.
int NextJpegDifference(LosslessJpegState &s);

// Decodes the stream starting at data (a start-of-image marker) into out, one sample after the
// other without gaps; a stream describing more samples than capacity is cut off there.
int DecodeLosslessJpeg(const uint8_t *data, size_t length, uint16_t *out, size_t capacity);

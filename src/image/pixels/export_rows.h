#pragma once
// Export rows: the finished image handed to the file writers one converted
// row at a time (R, then G and B unless mono, then alpha when asked), in one
// reused buffer. Values of 2 and 4 bytes are in the machine's little-endian
// order; writers of big-endian formats let their library swap.

#include "image/pixels/image_iters.h"

#include <cstdint>
#include <memory>

// ExportFlags bits.
enum : uint32_t {
  ExportBytesMask = 0x07,   // bytes per channel: 1, 2 or 4 (4 only from HiRes)
  ExportReverseRows = 0x08, // output row k is image row height - 1 - k
  ExportAlpha = 0x10,       // one more channel: word 3 (dRGB16) or w (HiRes)
  ExportMono = 0x20,        // the red channel only
};

class ExportRow {
public:
  virtual ~ExportRow() = default;
  virtual int32_t Width() const = 0;

  // Any time; restarts at row -1 and drops the buffer.
  void Configure(int32_t bytesPerChannel, bool alpha, bool mono, bool reverseRows);

  uint32_t Flags() const { return flags; }
  int32_t BytesPerChannel() const { return static_cast<int32_t>(flags & ExportBytesMask); }
  int32_t Channels() const { return channels; }
  int32_t RowCounter() const { return rowCounter; }
  // Bytes of one converted row (without the spare bytes).
  int64_t RowBytes() const { return static_cast<int64_t>(BytesPerChannel()) * channels * Width(); }

protected:
  explicit ExportRow(int32_t widestChannel) : widest(widestChannel) {}
  void Restart() {
    rowCounter = -1;
    buffer.reset();
    bufferSize = 0;
    bandRows = 0;
  }
  // The buffer for `rows` rows of the current configuration, allocated on
  // first use.
  uint8_t *Buffer(int32_t rows = 1);

  std::unique_ptr<uint8_t[]> buffer;
  int64_t bufferSize = 0;
  uint32_t flags = 2;
  int32_t rowCounter = -1;
  int32_t channels = 3;
  // Images whose rows lie far apart in memory (y innermost) are converted a
  // band of rows at a time, reading each column's part of the band as one
  // run; the rows are then handed out of the buffer.
  int32_t bandFirst = 0;
  int32_t bandRows = 0;

private:
  int32_t widest; // the largest bytes per channel the source supports
};

class dRGB16ExportIter : public dRGB16Iter, public ExportRow {
public:
  dRGB16ExportIter() : ExportRow(2) {}
  // A two-dimensional image of 8-byte elements; anything else attaches none.
  void Attach(const Arry *image);
  int32_t Width() const override { return attached ? dRGB16Iter::Width() : 0; }
  int32_t Height() const { return attached ? dRGB16Iter::Height() : 0; }
  // The next converted row, or null after the last one / without an image.
  const uint8_t *NextRow();

private:
  bool attached = false;
};

class HiResExportIter : public HiResIter, public ExportRow {
public:
  HiResExportIter() : ExportRow(4) {}
  void Attach(const HiResBuffer &image);
  int32_t Width() const override { return attached ? HiResIter::Width() : 0; }
  int32_t Height() const { return attached ? HiResIter::Height() : 0; }
  const uint8_t *NextRow();

private:
  bool attached = false;
};

#pragma once
// The index of an MLV file: its header blocks (the first of each kind, kept with the block's
// offset), the positions of its video frames and its exposure records. Built by one pass over
// the 16-byte block headers; damaged stretches are skipped by searching for the next block.

#include <cstdint>
#include <cstdio>
#include <vector>

// The header block kinds the index keeps, with the bytes kept of each.
enum MlvHeaderKind : int {
  MlvMLVI,
  MlvRAWI,
  MlvRAWC,
  MlvIDNT,
  MlvLENS,
  MlvRTCI,
  MlvWAVI,
  MlvDARK,
  MlvMARK,
  MlvWBAL,
  MlvELVL,
  MlvSTYL,
  MlvINFO,
  MlvDISO,
  MlvVERS,
  MlvHeaderKinds
};

struct MlvFrameEntry {
  uint32_t timeMs = 0;
  uint32_t blockSize = 0;
  uint64_t offset = 0;
};

struct MlvExposureEntry {
  uint32_t timeMs = 0;
  uint32_t iso = 0;
  uint32_t shutterUs = 0;
};

struct MlvHeaderBlock {
  uint32_t count = 0; // blocks of this kind seen
  uint64_t offset = 0;
  std::vector<uint8_t> bytes; // the kept bytes of the first one (zero-padded)
};

class MlvIndex {
public:
  MlvIndex() { Clear(); }
  // Fresh and empty; the file is not closed.
  void Clear();
  // Scans f (not owned; the index keeps no reference after the scan unless attached).
  void Attach(std::FILE *f);
  std::FILE *File() const { return file; }
  uint64_t FileSize() const { return fileSize; }

  // Walks the blocks of the attached file from offset 0. With indexFrames the VIDF blocks are
  // listed (at most limit); without, the walk stops at the first VIDF once the main headers
  // were seen (or after limit VIDF blocks).
  void Scan(bool indexFrames, uint32_t limit);
  void AddFrame(uint32_t timeMs, uint64_t offset, uint32_t blockSize);
  // Reads frame n into width x height samples; null or the error text.
  const char *ReadFrame(int32_t n, uint16_t *buffer, int32_t width, int32_t height) const;
  // The exposure entry in force at frame n (null without exposure entries).
  const MlvExposureEntry *ExposureOfFrame(int32_t n) const;

  int32_t FrameCount() const { return static_cast<int32_t>(frames.size()); }
  const MlvFrameEntry &Frame(int32_t n) const { return frames[static_cast<size_t>(n)]; }
  const MlvHeaderBlock &Header(MlvHeaderKind kind) const { return headers[kind]; }
  bool Has(MlvHeaderKind kind) const { return headers[kind].count > 0; }
  // Takes a header block read elsewhere (from the base file of a continuation).
  void Adopt(MlvHeaderKind kind, const MlvHeaderBlock &block) { headers[kind] = block; }
  uint32_t NullBlocks() const { return nullCount; }
  uint32_t AudioBlocks() const { return audioCount; }
  uint32_t LargestFrameBlock() const { return largestVidf; }

  // Fields of the header blocks (0 when the block is absent).
  uint16_t VideoClass() const;
  bool Compressed() const { return VideoClass() & 0x20; }
  uint32_t FpsNom() const;
  uint32_t FpsDenom() const;
  int32_t Width() const;
  int32_t Height() const;
  int32_t BitsPerPixel() const;
  int32_t BlackLevel() const;
  int32_t WhiteLevel() const;
  int32_t CfaPattern() const;

  // Samples unpacked from MSB-first little-endian words of bits 10, 12 or 14; false for
  // other depths. Whole groups only; samples without data are 0.
  static bool Unpack(const uint8_t *data, size_t bytes, int32_t bits, uint16_t *out,
                     size_t count);

private:
  bool ReadAt(uint64_t offset, void *to, size_t n) const;
  // Offset of the next block letters from offset on; false when none remains.
  bool Resync(uint64_t &offset) const;
  void KeepHeader(MlvHeaderKind kind, uint64_t offset, uint32_t blockSize);

  std::FILE *file = nullptr;
  uint64_t fileSize = 0;
  std::vector<MlvFrameEntry> frames;
  std::vector<MlvExposureEntry> exposures;
  uint32_t largestVidf = 0;
  uint32_t nullCount = 0;
  uint32_t audioCount = 0;
  uint32_t exposureCount = 0;
  MlvHeaderBlock headers[MlvHeaderKinds];
};

#pragma once
// One entry of an image list: the file (or one frame of a multi-frame file), its alignment
// against the list's master, its mark, match quality and star statistics. The header is a file
// layout of 280 bytes (then the name) and is stored field by field.

#include "image/geometry/image_alignment.h"
#include "ui/files/dropped_files.h"

#include <cstdint>

class NewStr;

// Weights of the match-quality score.
struct QualityWeights {
  double limit = 0;
  double sigWeight = 0;
  double driftWeight = 0;
  double unidentifiedWeight = 0;
  double fwhmWeight = 0;
  double scaleWeight = 0;
};

class ImageListEntry : public FileListItem {
public:
  static constexpr uint32_t kHeaderSize = 280;

  // Bits of `flags`.
  enum : uint16_t {
    FlagMarked = 0x1,
    FlagAdded = 0x2,      // added in the running stacking pass
    FlagIdentified = 0x4, // aligned by star identification
  };

  // Flags of Describe.
  enum : uint32_t {
    DescribeFullPath = 0x1,
    DescribeLineNumber = 0x2,
    DescribeNoName = 0x4,
    DescribeHideUnitScale = 0x8,
    DescribeIndexShift = 8, // the entry's index sits in bits 8 and up
  };

  ImageListEntry() = default;

  std::unique_ptr<FileListItem> Clone() const override {
    return std::make_unique<ImageListEntry>(*this);
  }
  void StoreHeader(unsigned char *bytes) const override;
  void LoadHeader(const unsigned char *bytes) override;

  // The default header: all zero except scale, aspect and preamp 1.0.
  static const ImageListEntry &Defaults();
  // Copies the default header over the entry's; the file name stays.
  static void Reset(ImageListEntry &entry);
  // Copies only the header of another entry.
  void CopyHeader(const ImageListEntry &other);

  bool IsMarked() const { return flags & FlagMarked; }
  void SetMarked(bool on) {
    flags = static_cast<uint16_t>(on ? flags | FlagMarked : flags & ~FlagMarked);
  }
  // Aligned: a mismatch or an alignment other than the identity.
  bool IsAligned() const { return mismatch != 0 || !alignment.IsIdentity(); }

  // Scores the match and marks or unmarks the entry (code 0..5, see the list's evaluation).
  int EvaluateQuality(const QualityWeights &w, int mode);

  // Appends the one-line description.
  static void Describe(const ImageListEntry &entry, NewStr &text, uint32_t flags);

  ImageAlignment alignment;
  uint16_t flags = 0;
  uint16_t mismatch = 0; // 8.8 fixed point
  int32_t origin = 0;    // list-order number
  int32_t frame = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  int32_t subCount = 0;
  int32_t starCount = 0;
  double meanFwhm = 0;
  double meanEccentricity = 0;
  double meanAngle = 0;
  double deformation = 0;
  double drift = 0;
  int32_t frameTime = 0;
  int32_t frameWord = 0;
  int64_t framePos = 0;
};

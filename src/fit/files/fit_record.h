#pragma once
// The 1700-byte fit record that opens a fit group in .fmo files, projects and the clipboard:
// the model record, the ranges of a referenced data set, the frame's settings and the
// announcements of the entries that follow (data set, weights, curves, diagram, function text).

#include <array>
#include <cstdint>

class xdfile;

struct FitRecord {
  static constexpr uint32_t kSize = 1700;
  static constexpr uint16_t kType = 22; // XDF_CURVE_FIT
  static constexpr uint16_t kAux = 2401;
  static constexpr int16_t kVersion = 3;
  static constexpr int kModelSize = 898;
  static constexpr int kFrameBlockSize = 32;
  static constexpr int32_t kNoRangeDialog = static_cast<int32_t>(0x80008000u);

  std::array<uint8_t, kModelSize> model{}; // its first i16 is the model id, -1 = none
  int32_t ranges[2][3] = {};               // {start, count, step} of dimensions 0 and 1
  int32_t windowFlags = 0;
  std::array<uint8_t, kFrameBlockSize> frameBlock{}; // data set index .. plot options
  int32_t rangeDialogPos = kNoRangeDialog;
  int32_t dialogState = 0;
  int32_t dialogOffset = 0;
  int16_t version = kVersion;
  int16_t userFunction = 0; // a text entry ends the group
  int16_t dataSet = 0;
  int16_t weights = 0;
  int16_t curves = 0; // 3 or 0
  int16_t diagram = 0;

  int16_t ModelId() const;
  void SetNoModel();
  void Write(uint8_t *p) const;
  void Read(const uint8_t *p);
};

// The record at index (-1 the next one); null or the container's error text.
const char *ReadFitRecord(xdfile &file, int32_t index, FitRecord &record);
const char *WriteFitRecord(xdfile &file, const FitRecord &record);

// Whether a stored range {start, count, step} picks only elements of a dimension of length n;
// count 0 ends the list of ranges and is not checked here.
bool FitRangeInside(const int32_t range[3], uint32_t n);

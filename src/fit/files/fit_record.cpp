/*
 * Converts a FitRecord to and from its 1700-byte image and passes that image to or from the
 * container file. Write and Read share one table of offsets, so the two must change together. The
 * model part is carried as an opaque block, apart from the id in its first two bytes. Read takes
 * the fields as they stand; FitRangeInside is there to test a range against the real data length.
 */
#include "fit/files/fit_record.h"

#include "base/datafile/le_bytes.h"
#include "base/datafile/xdf_file.h"

#include <cstring>

namespace {
// The ranges fill bytes 898 to 921; bytes 922 to 1639 belong to no field here.
constexpr int kRangesAt = 898, kWindowFlagsAt = 1640, kBlockAt = 1644, kRangeDialogAt = 1676,
              kStateAt = 1680, kOffsetAt = 1684, kVersionAt = 1688, kUserFunctionAt = 1690,
              kDataSetAt = 1692, kWeightsAt = 1694, kCurvesAt = 1696, kDiagramAt = 1698;

int32_t GetI32(const uint8_t *p) { return static_cast<int32_t>(GetU32(p)); }
void PutI32(uint8_t *p, int32_t v) { PutU32(p, static_cast<uint32_t>(v)); }
} // namespace

int16_t FitRecord::ModelId() const { return GetI16(model.data()); }

void FitRecord::SetNoModel() {
  model.fill(0);
  // 0xFFFF comes back from ModelId as -1, the mark for no model.
  PutU16(model.data(), 0xFFFF);
}

void FitRecord::Write(uint8_t *p) const {
  // Also zeroes the gap between the ranges and the window flags, which would otherwise carry stack
  // contents from WriteFitRecord into the file.
  std::memset(p, 0, kSize);
  std::memcpy(p, model.data(), kModelSize);
  for (int d = 0; d < 2; ++d)
    for (int k = 0; k < 3; ++k)
      PutI32(p + kRangesAt + 12 * d + 4 * k, ranges[d][k]);
  PutI32(p + kWindowFlagsAt, windowFlags);
  std::memcpy(p + kBlockAt, frameBlock.data(), kFrameBlockSize);
  PutI32(p + kRangeDialogAt, rangeDialogPos);
  PutI32(p + kStateAt, dialogState);
  PutI32(p + kOffsetAt, dialogOffset);
  PutU16(p + kVersionAt, static_cast<uint16_t>(version));
  PutU16(p + kUserFunctionAt, static_cast<uint16_t>(userFunction));
  PutU16(p + kDataSetAt, static_cast<uint16_t>(dataSet));
  PutU16(p + kWeightsAt, static_cast<uint16_t>(weights));
  PutU16(p + kCurvesAt, static_cast<uint16_t>(curves));
  PutU16(p + kDiagramAt, static_cast<uint16_t>(diagram));
}

void FitRecord::Read(const uint8_t *p) {
  std::memcpy(model.data(), p, kModelSize);
  for (int d = 0; d < 2; ++d)
    for (int k = 0; k < 3; ++k)
      ranges[d][k] = GetI32(p + kRangesAt + 12 * d + 4 * k);
  windowFlags = GetI32(p + kWindowFlagsAt);
  std::memcpy(frameBlock.data(), p + kBlockAt, kFrameBlockSize);
  rangeDialogPos = GetI32(p + kRangeDialogAt);
  dialogState = GetI32(p + kStateAt);
  dialogOffset = GetI32(p + kOffsetAt);
  version = GetI16(p + kVersionAt);
  userFunction = GetI16(p + kUserFunctionAt);
  dataSet = GetI16(p + kDataSetAt);
  weights = GetI16(p + kWeightsAt);
  curves = GetI16(p + kCurvesAt);
  diagram = GetI16(p + kDiagramAt);
}

const char *ReadFitRecord(xdfile &file, int32_t index, FitRecord &record) {
  uint8_t bytes[FitRecord::kSize];
  if (const char *error = file.ReadRecord(index, FitRecord::kType, bytes, FitRecord::kSize))
    return error;
  // Reached only after a successful read, so an error leaves the caller's record untouched.
  record.Read(bytes);
  return nullptr;
}

const char *WriteFitRecord(xdfile &file, const FitRecord &record) {
  uint8_t bytes[FitRecord::kSize];
  record.Write(bytes);
  return file.WriteBlob(FitRecord::kType, bytes, FitRecord::kSize, FitRecord::kAux);
}

bool FitRangeInside(const int32_t range[3], uint32_t n) {
  // 64 bits keep the product below from overflowing. Start 2, count 4, step 3 ends at element 2 +
  // 3 * 3 = 11, which fits n = 12 but not n = 11.
  const int64_t start = range[0], count = range[1], step = range[2];
  if (start < 0 || count < 0 || step < 1)
    return false;
  return count == 0 || start + (count - 1) * step < static_cast<int64_t>(n);
}

/*
 * Resets and stores the two axis records of an image part, measures its offset from the image
 * centre and rounds shifts to sub-pixel steps.
 */
#include "image/geometry/sub_field.h"

#include "image/geometry/record_bytes.h"

#include <algorithm>

using namespace align_record;

void SubField::Reset() {
  for (SubFieldAxis &a : axis)
    a = SubFieldAxis{};
}

int32_t SubField::CentreShift(int axisIndex, int32_t size) const {
  const SubFieldAxis &a = axis[axisIndex];
  if (a.count == SubFieldAxis::kToEnd)
    return 0;
  // Doubling avoids half pixels: start 10, count 20 and size 100 give −60, and −60 · 128 = −7680
  // is −30 pixels.
  const int64_t twice = 2 * static_cast<int64_t>(a.start) + a.count - size;
  return static_cast<int32_t>(twice * 128);
}

void SubField::Store(unsigned char *out) const {
  for (int i = 0; i < 2; ++i) {
    PutI32(out + 12 * i, axis[i].start);
    PutU32(out + 12 * i + 4, axis[i].count);
    PutI32(out + 12 * i + 8, axis[i].step);
  }
}

void SubField::Load(const unsigned char *in) {
  for (int i = 0; i < 2; ++i) {
    axis[i].start = GetI32(in + 12 * i);
    axis[i].count = GetU32(in + 12 * i + 4);
    axis[i].step = GetI32(in + 12 * i + 8);
  }
}

int32_t RoundToSubPixel(int32_t v, int b) {
  b = std::clamp(b, 0, 8);
  const uint32_t c = 1u << (8 - b);
  // With b = 2, c is 64: 100 becomes 128, and the tie 96 goes down to 64.
  const uint32_t r = (static_cast<uint32_t>(v) + (c - 1) / 2) & ~(c - 1);
  return static_cast<int32_t>(r);
}

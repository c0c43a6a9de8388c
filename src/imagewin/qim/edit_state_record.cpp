/*
 * Turns the 336-byte state record of an image edit into an EditStateRecord and back, and finds
 * such records in a file. ReadEditRecord makes the record's entry current, takes its size word and
 * hands the bytes to Read, which lays them over what Write makes of the present values. Write and
 * Read share the same offsets, so a field moved in one must move in the other. The flag and
 * alignment helpers work on values outside the record.
 */
#include "imagewin/qim/edit_state_record.h"

#include "base/datafile/le_bytes.h"
#include "base/datafile/xdf_entry_type.h"
#include "base/datafile/xdf_file.h"

#include <algorithm>
#include <cstring>

namespace {

// Offsets of the record.
enum : uint32_t {
  kObjects = 2, // nine i16 object fields (the template's is at 284)
  kZoom = 20,
  kViewFlags = 22,
  kDataSet = 24,
  kSubField3 = 28,
  kFlatText = 52,
  kDarkText = 132,
  kDarkWeight = 256,
  kFlatWeight = 260,
  kPackedFlags = 264,
  kCurrentSubField = 266,
  kOne = 267,
  kBiasWeight = 268,
  kDarkFlags = 272,
  kFlatFlags = 276,
  kBiasFlags = 280,
  kDistortion = 284,
};

// Offsets inside the alignment block.
constexpr uint32_t kAlignFlags = 234 - EditStateRecord::kAlignOffset;
constexpr uint32_t kAlignWord246 = 246 - EditStateRecord::kAlignOffset;
constexpr uint32_t kAlignWord248 = 248 - EditStateRecord::kAlignOffset;

} // namespace

void EditStateRecord::Write(unsigned char out[kSize]) const {
  std::memset(out, 0, kSize);
  PutU16(out, size);
  // The order fixes the offsets: localImage lands at 2, dark at 4, and so on to regions at 18,
  // right before the zoom word at 20. Read must list its pointers in the same order.
  const int16_t objects[9] = {localImage,  dark,  list,      settings, flat,
                              description, names, badPixels, regions};
  for (int k = 0; k < 9; ++k)
    PutU16(out + kObjects + 2 * k, static_cast<uint16_t>(objects[k]));
  PutU16(out + kZoom, zoom);
  PutU16(out + kViewFlags, viewFlags);
  PutU32(out + kDataSet, static_cast<uint32_t>(dataSet));
  std::memcpy(out + kSubField3, subField3, sizeof subField3);
  std::memcpy(out + kFlatText, flatText, kTextSize);
  std::memcpy(out + kDarkText, darkText, kTextSize);
  // The texts are zero-terminated inside their fields.
  out[kFlatText + kTextSize - 1] = 0;
  out[kDarkText + kTextSize - 1] = 0;
  std::memcpy(out + kAlignOffset, align, kAlignSize);
  PutU32(out + kDarkWeight, darkWeight);
  PutU32(out + kFlatWeight, flatWeight);
  PutU16(out + kPackedFlags, packedFlags);
  out[kCurrentSubField] = currentSubField;
  out[kOne] = one;
  PutU32(out + kBiasWeight, biasWeight);
  PutU32(out + kDarkFlags, darkFlags);
  PutU32(out + kFlatFlags, flatFlags);
  PutU32(out + kBiasFlags, biasFlags);
  PutU16(out + kDistortion, distortion);
}

void EditStateRecord::Read(const unsigned char *in, uint32_t stored) {
  // The whole record over this one's values, so that fields beyond the stored size keep them.
  unsigned char bytes[kSize];
  Write(bytes);
  // A record of 268 bytes ends before the bias weight, which then keeps the value that Write put
  // there.
  std::memcpy(bytes, in, std::min(stored, kSize));
  size = GetU16(bytes);
  int16_t *objects[9] = {&localImage,  &dark,  &list,      &settings, &flat,
                         &description, &names, &badPixels, &regions};
  for (int k = 0; k < 9; ++k)
    *objects[k] = GetI16(bytes + kObjects + 2 * k);
  zoom = GetU16(bytes + kZoom);
  viewFlags = GetU16(bytes + kViewFlags);
  dataSet = static_cast<int32_t>(GetU32(bytes + kDataSet));
  std::memcpy(subField3, bytes + kSubField3, sizeof subField3);
  // Straight from the file a text may fill all 80 bytes without a terminator, so its users must
  // bound it with strnlen.
  std::memcpy(flatText, bytes + kFlatText, kTextSize);
  std::memcpy(darkText, bytes + kDarkText, kTextSize);
  std::memcpy(align, bytes + kAlignOffset, kAlignSize);
  darkWeight = GetU32(bytes + kDarkWeight);
  flatWeight = GetU32(bytes + kFlatWeight);
  packedFlags = GetU16(bytes + kPackedFlags);
  currentSubField = bytes[kCurrentSubField];
  one = bytes[kOne];
  biasWeight = GetU32(bytes + kBiasWeight);
  darkFlags = GetU32(bytes + kDarkFlags);
  flatFlags = GetU32(bytes + kFlatFlags);
  biasFlags = GetU32(bytes + kBiasFlags);
  distortion = GetU16(bytes + kDistortion);
}

// Bits 0-1 of dark and flat go to bits 2-3 and 4-5, their bits 2-5 to bits 6-9 and 10-13. Dark 5
// and flat 2 give 4 + 64 + 32 = 100. Higher bits do not fit and survive only in the full flag
// words.
uint16_t PackMasterFlags(uint32_t dark, uint32_t flat) {
  return static_cast<uint16_t>((dark & 3) << 2 | (flat & 3) << 4 | (dark >> 2 & 0xF) << 6 |
                               (flat >> 2 & 0xF) << 10);
}

// A packed 100 gives back dark 5 and flat 2; both outputs are overwritten whole, bits above 5
// included.
void UnpackMasterFlags(uint16_t packed, uint32_t &dark, uint32_t &flat) {
  dark = (packed >> 2 & 3) | (packed >> 6 & 0xF) << 2;
  flat = (packed >> 4 & 3) | (packed >> 10 & 0xF) << 2;
}

// Bit 0x8000 marks a block as converted, so a second call does not toggle 0x44 back. Flags of 0
// become 0x8044 with 999 in the word at 248; flags of 1 also become 0x8044 but leave that word
// alone.
void UpgradeAlignBlock(unsigned char block[EditStateRecord::kAlignSize]) {
  uint16_t flags = GetU16(block + kAlignFlags);
  if (flags & 0x100) {
    PutU16(block + kAlignWord246, 1);
    flags &= ~0x100;
  }
  if (!(flags & 0x8000)) {
    flags |= 0x8000;
    flags ^= 0x44;
    if (!(flags & 1))
      PutU16(block + kAlignWord248, 999);
    flags &= ~1;
  }
  PutU16(block + kAlignFlags, flags);
}

// Sets the converted mark at once, so that UpgradeAlignBlock leaves a fresh block unchanged.
void DefaultAlignBlock(unsigned char block[EditStateRecord::kAlignSize]) {
  std::memset(block, 0, EditStateRecord::kAlignSize);
  PutU16(block, EditStateRecord::kAlignSize);
  PutU16(block + kAlignFlags, 0x8000);
}

const char *ReadEditRecord(xdfile &file, int32_t n, EditStateRecord &record, uint32_t &stored) {
  const int32_t at = n >= 0 ? file.FindEntry(n, XDF_IMAGE_EDIT)
                            : file.FindEntryFrom(XDF_IMAGE_EDIT, file.CurrentEntry());
  if (at < 0)
    return "Ungültiger Objektindex!";
  file.SetCurrentEntry(static_cast<uint32_t>(at));
  // The record through its own size word: longer ones are cut, shorter ones fill what they hold.
  unsigned char bytes[EditStateRecord::kSize] = {};
  if (const char *text = file.ReadSizedRecord(-1, XDF_IMAGE_EDIT, bytes, EditStateRecord::kSize, 1))
    return text;
  // May exceed kSize, as Read does the cutting; ReadEdit compares it with field offsets to see
  // what the record held.
  stored = GetU16(bytes);
  record.Read(bytes, stored);
  return nullptr;
}

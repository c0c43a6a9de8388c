// Reading and writing the decoding settings as xdf entry type 39, followed by the gradation
// curve as a data-set object.

#include "image/decode/decode_settings_record.h"

#include "base/datafile/le_bytes.h"
#include "base/datafile/xdf_file.h"
#include "image/decode/decode_settings.h"

#include <bit>
#include <cstring>

namespace {

// Turns the decoding settings into a fixed byte record and back, and brings records of older
// versions up to date. StoreDecodeSettings and LoadDecodeSettings mirror each other offset by
// offset, so a change in one needs the same change in the other. Write derives the curve flag,
// stores the record and then appends the curve. Read goes the other way: record, fields, upgrade,
// curve, and last the objects it has no use for. The upgrade has to follow the load directly,
// because it picks its steps by the version number just read.
uint64_t GetU64(const unsigned char *p) { return GetU32(p) | uint64_t{GetU32(p + 4)} << 32; }
void PutU64(unsigned char *p, uint64_t v) {
  PutU32(p, static_cast<uint32_t>(v));
  PutU32(p + 4, static_cast<uint32_t>(v >> 32));
}
double GetF64(const unsigned char *p) { return std::bit_cast<double>(GetU64(p)); }
void PutF64(unsigned char *p, double v) { PutU64(p, std::bit_cast<uint64_t>(v)); }
int32_t GetI32(const unsigned char *p) { return static_cast<int32_t>(GetU32(p)); }
void PutI32(unsigned char *p, int32_t v) { PutU32(p, static_cast<uint32_t>(v)); }
void PutI16(unsigned char *p, int16_t v) { PutU16(p, static_cast<uint16_t>(v)); }

// Display range values were stored in 8-bit units before version 5.
void ScaleRangeTo16Bit(DecodeSettings &s) {
  // 65535 / 255 is exactly 257, so the division leaves no remainder: 1 becomes 257 and 255 becomes
  // 65535. The product is formed in 64 bits because values from 32769 up would overflow a signed
  // 32-bit one.
  s.rangeLow = static_cast<int32_t>(int64_t{s.rangeLow} * 65535 / 255);
  s.rangeHigh = static_cast<int32_t>(uint64_t{static_cast<uint32_t>(s.rangeHigh)} * 65535 / 255);
}

// Versions 2 and 3 kept the full-range bit where the black-level mode now starts.
uint16_t MoveFullRangeBit(uint16_t raw) {
  return static_cast<uint16_t>((raw & ~0x60u) | ((raw & 0x10u) << 1));
}

} // namespace

// The offsets are the file format. Writing field by field keeps member order, padding and the
// machine's byte order out of the record, so members of DecodeSettings may move but the numbers
// here may not.
void StoreDecodeSettings(const DecodeSettings &s, unsigned char *r) {
  PutU64(r + 0, s.display0);
  PutF64(r + 8, s.gamma);
  PutF64(r + 16, s.baseGain);
  PutF64(r + 24, s.channelGain[0]);
  PutF64(r + 32, s.channelGain[1]);
  PutF64(r + 40, s.redBlueMinimum);
  PutF64(r + 48, s.debayerBalance[0]);
  PutF64(r + 56, s.debayerBalance[1]);
  PutI32(r + 64, s.rangeLow);
  PutI32(r + 68, s.rangeHigh);
  PutI16(r + 72, s.baseOffset);
  PutI16(r + 74, s.offsetDelta[0]);
  PutI16(r + 76, s.offsetDelta[1]);
  PutU16(r + 78, s.noiseThreshold);
  PutU16(r + 80, s.displayFlags);
  PutU16(r + 82, s.options);
  PutU16(r + 84, s.decodeMode);
  PutI16(r + 86, s.fringeSuppression);
  PutU16(r + 88, s.histogramOptions);
  // The version is read before anything is known about a record's age, so it has to stay at offset
  // 90 in every layout.
  PutI16(r + 90, s.version);
  PutI32(r + 92, s.displayPercent);
  PutF64(r + 96, s.levelGain);
  PutF64(r + 104, s.zeroOffset);
  PutU16(r + 112, s.rawOptions);
  PutU16(r + 114, s.decodingChoice);
  PutU16(r + 116, s.reserved116);
  r[118] = s.curveFlags;
  r[119] = s.reserved119;
  PutI16(r + 120, s.gradationType);
  PutU16(r + 122, s.edgeCompression);
  PutU16(r + 124, s.display124);
  PutU16(r + 126, s.display126);
  PutU16(r + 128, s.display128);
  PutU16(r + 130, s.display130);
  PutI32(r + 132, s.rawBlack);
  PutF64(r + 136, s.darkScale);
  PutI16(r + 144, s.darkTempCode);
  PutI16(r + 146, s.biasTempCode);
  PutI16(r + 148, s.tempCoefficient);
  PutU16(r + 150, s.saturationLimit);
  PutU16(r + 152, s.flatCutoff);
  std::memcpy(r + 154, s.displayState, DecodeSettings::DisplayStateSize);
}

void LoadDecodeSettings(DecodeSettings &s, const unsigned char *r) {
  s.display0 = GetU64(r + 0);
  s.gamma = GetF64(r + 8);
  s.baseGain = GetF64(r + 16);
  s.channelGain[0] = GetF64(r + 24);
  s.channelGain[1] = GetF64(r + 32);
  s.redBlueMinimum = GetF64(r + 40);
  s.debayerBalance[0] = GetF64(r + 48);
  s.debayerBalance[1] = GetF64(r + 56);
  s.rangeLow = GetI32(r + 64);
  s.rangeHigh = GetI32(r + 68);
  s.baseOffset = GetI16(r + 72);
  s.offsetDelta[0] = GetI16(r + 74);
  s.offsetDelta[1] = GetI16(r + 76);
  s.noiseThreshold = GetU16(r + 78);
  s.displayFlags = GetU16(r + 80);
  s.options = GetU16(r + 82);
  s.decodeMode = GetU16(r + 84);
  s.fringeSuppression = GetI16(r + 86);
  s.histogramOptions = GetU16(r + 88);
  s.version = GetI16(r + 90);
  s.displayPercent = GetI32(r + 92);
  s.levelGain = GetF64(r + 96);
  s.zeroOffset = GetF64(r + 104);
  s.rawOptions = GetU16(r + 112);
  s.decodingChoice = GetU16(r + 114);
  s.reserved116 = GetU16(r + 116);
  s.curveFlags = r[118];
  s.reserved119 = r[119];
  s.gradationType = GetI16(r + 120);
  s.edgeCompression = GetU16(r + 122);
  s.display124 = GetU16(r + 124);
  s.display126 = GetU16(r + 126);
  s.display128 = GetU16(r + 128);
  s.display130 = GetU16(r + 130);
  s.rawBlack = GetI32(r + 132);
  s.darkScale = GetF64(r + 136);
  s.darkTempCode = GetI16(r + 144);
  s.biasTempCode = GetI16(r + 146);
  s.tempCoefficient = GetI16(r + 148);
  s.saturationLimit = GetU16(r + 150);
  s.flatCutoff = GetU16(r + 152);
  std::memcpy(s.displayState, r + 154, DecodeSettings::DisplayStateSize);
}

void UpgradeDecodeSettings(DecodeSettings &s) {
  // Each version's step falls through to the next one's.
  switch (s.version) {
  case 0:
    // Moves the offsets from 8-bit to 16-bit units: -3 is 0xFFFD, shifted and cut to 0xFD00, which
    // is -768. The unsigned cast keeps the sign out of the shift. Values outside -128..127 lose
    // their upper bits.
    for (int16_t *offset : {&s.baseOffset, &s.offsetDelta[0], &s.offsetDelta[1]})
      *offset = static_cast<int16_t>(static_cast<uint16_t>(*offset) << 8);
    [[fallthrough]];
  case 1:
    // Flipped rather than set: versions 0 and 1 stored this bit with the opposite sense.
    s.decodeMode ^= 0x40;
    [[fallthrough]];
  case 2:
    // Neutral values replace whatever the record held at these two offsets; from version 3 on the
    // stored ones are kept.
    s.zeroOffset = 0.0;
    s.levelGain = 1.0;
    s.rawOptions = MoveFullRangeBit(s.rawOptions);
    ScaleRangeTo16Bit(s);
    break;
  case 3:
    s.rawOptions = MoveFullRangeBit(s.rawOptions);
    ScaleRangeTo16Bit(s);
    break;
  case 4:
    ScaleRangeTo16Bit(s);
    break;
  default:
    break;
  }
  // Version 5 has no step in the switch but still needs the display words and the option bits
  // below.
  if (s.version <= 5) {
    s.display124 = 46720;
    s.display126 = 46720;
    s.display128 = 1280;
    s.display130 = 0xC000;
    // With bit 8 set, bits 7 and 8 are both cleared: 0x19C becomes 0x01C. With bit 8 clear, bit 7
    // stays as stored.
    if (s.options & 0x100)
      s.options &= static_cast<uint16_t>(~0x180u);
    // Without the new number, a second pass or a later read of the saved record would scale the
    // range again.
    s.version = DecodeSettings::CurrentVersion;
  }
}

const char *DecodeSettings::Write(xdfile &file) {
  // The flag follows the curve itself, not the gradation type, so a curve is saved even while
  // another type is active. Setting the whole byte also drops higher bits taken from a file, whose
  // objects are not written here.
  curveFlags = HasCurve() ? 1 : 0;
  reserved119 = 0;
  unsigned char record[RecordSize];
  StoreDecodeSettings(*this, record);
  if (const char *text = file.WriteBlob(XDF_COLOR_SETTINGS, record, RecordSize, 0))
    return text;
  if (curveFlags & 1)
    return file.WriteDataSetObject(curve, -1, true, nullptr, 0);
  return nullptr;
}

// Answers null on success, an error text on failure. If the record itself cannot be read the
// settings stay unchanged; if the curve fails, the fields have already been replaced.
const char *DecodeSettings::Read(xdfile &file, int32_t n) {
  unsigned char record[RecordSize];
  if (const char *text = file.ReadRecord(n, XDF_COLOR_SETTINGS, record, RecordSize))
    return text;
  LoadDecodeSettings(*this, record);
  UpgradeDecodeSettings(*this);
  if (curveFlags & 1) {
    file.NextEntry();
    curve.noZ = 1;
    if (const char *text = file.ReadDataSetObject(-1, curve, 2, nullptr, nullptr))
      return text;
  } else {
    // A curve left from earlier settings would otherwise be applied and saved with these.
    curve.Clear();
  }
  // Objects this version does not know are stepped over, so that the reader after us finds
  // its own entry; the empty text tells the caller that something was left unread.
  const int unread = std::popcount(static_cast<unsigned>(curveFlags)) - (curveFlags & 1);
  // One object is skipped for each set bit above bit 0: flags 0x0B have three bits set, less the
  // curve's, so two are skipped.
  for (int k = 0; k < unread; ++k) {
    file.NextEntry();
    if (const char *text = file.SkipObject(-1, XDF_FREE, true))
      return text;
  }
  return unread > 0 ? "" : nullptr;
}

// Copying the settings, the per-channel levels and the decoding block of the readers.

#include "image/decode/decode_settings.h"

#include <algorithm>
#include <cstring>

// The copy constructor and operator= both come through here, so a field added to the class but not
// to this list keeps its default in a new copy and its old value in an assignment.
void DecodeSettings::Assign(const DecodeSettings &other) {
  if (this == &other)
    return;
  display0 = other.display0;
  gamma = other.gamma;
  baseGain = other.baseGain;
  channelGain[0] = other.channelGain[0];
  channelGain[1] = other.channelGain[1];
  redBlueMinimum = other.redBlueMinimum;
  debayerBalance[0] = other.debayerBalance[0];
  debayerBalance[1] = other.debayerBalance[1];
  rangeLow = other.rangeLow;
  rangeHigh = other.rangeHigh;
  baseOffset = other.baseOffset;
  offsetDelta[0] = other.offsetDelta[0];
  offsetDelta[1] = other.offsetDelta[1];
  noiseThreshold = other.noiseThreshold;
  displayFlags = other.displayFlags;
  options = other.options;
  decodeMode = other.decodeMode;
  fringeSuppression = other.fringeSuppression;
  histogramOptions = other.histogramOptions;
  version = other.version;
  displayPercent = other.displayPercent;
  levelGain = other.levelGain;
  zeroOffset = other.zeroOffset;
  rawOptions = other.rawOptions;
  decodingChoice = other.decodingChoice;
  reserved116 = other.reserved116;
  curveFlags = other.curveFlags;
  reserved119 = other.reserved119;
  gradationType = other.gradationType;
  edgeCompression = other.edgeCompression;
  display124 = other.display124;
  display126 = other.display126;
  display128 = other.display128;
  display130 = other.display130;
  rawBlack = other.rawBlack;
  darkScale = other.darkScale;
  darkTempCode = other.darkTempCode;
  biasTempCode = other.biasTempCode;
  tempCoefficient = other.tempCoefficient;
  saturationLimit = other.saturationLimit;
  flatCutoff = other.flatCutoff;
  std::memcpy(displayState, other.displayState, sizeof displayState);
  // The curve gets arrays of its own, so that editing one window's curve leaves the other's.
  curve.noZ = other.curve.noZ;
  curve.CopyXYZ(other.curve, 0);
}

int32_t DecodeSettings::LevelOffset(int channel) const {
  // Colour indices other than 0 and 1 have no delta of their own and get the bare base.
  if (channel != 0 && channel != 1)
    return baseOffset;
  // The sum is formed in 32 bits and then held to the int16_t range: 30000 + 10000 gives 32767
  // instead of wrapping.
  return std::clamp(int32_t{baseOffset} + offsetDelta[channel], -32768, 32767);
}

int32_t DecodeSettings::LevelOffsetScaled(int channel, int32_t divisor) const {
  const int32_t v = LevelOffset(channel);
  // Integer division drops the fraction towards zero, so -7 with divisor 2 gives -3.
  return divisor ? v / divisor : v;
}

double DecodeSettings::LevelGain(int channel) const {
  if (channel != 0 && channel != 1)
    return baseGain;
  // Gains multiply where offsets add, and the product is not limited: base 2.0 with factor 1.5
  // gives 3.0.
  return baseGain * channelGain[channel];
}

double DecodeSettings::LevelGainScaled(int channel, double factor) const {
  return LevelGain(channel) * factor;
}

int32_t DecodeSettings::BayerCodeForReaders() const {
  int32_t code = (decodeMode & DsModePatternMask) >> DsModePatternShift;
  // The pattern fills only 0..3, so the added 16 stays separable from it: mode word 0x0050 gives
  // 2, with the override 18.
  if (options & DsOptPatternOverrides)
    code += 16;
  return code;
}

void CopyDecodingBlock(DecodingBlock &target, const DecodeSettings *settings) {
  if (!settings) {
    // A fresh block puts back the member defaults, so no earlier contents remain in the target.
    target = DecodingBlock();
    return;
  }
  // These are copies: a later change to the settings does not reach the block until it is copied
  // again.
  target.levelGain = settings->levelGain;
  target.zeroOffset = settings->zeroOffset;
  target.rawBlack = settings->rawBlack;
  target.rawOptions = settings->rawOptions;
  target.decodingChoice = settings->decodingChoice;
}

/*
 * Turns stored decoding and binning choices into mode numbers and mode words, by arithmetic on the
 * arguments alone. RawFormatModeWord supplies the word that EffectiveDecodeMode then completes
 * with option bits.
 */
#include "image/decode/decode_modes.h"

#include "image/decode/decode_settings.h"

int32_t DecodeModeOfChoice(uint32_t choice) {
  static constexpr int32_t kModes[6] = {-1, -2, 0, 1, 2, 3};
  const int32_t k = static_cast<int32_t>(choice & 0x7F);
  return k <= 5 ? kModes[k] : 3 - k;
}

int32_t DecodeModeOfRawSettings(const DecodingBlock &block) {
  const int32_t mode = DecodeModeOfChoice(block.decodingChoice);
  return (block.rawOptions & DsRawMonochrome) && mode >= 0 ? -1 : mode;
}

int32_t BinningChoiceOfIndex(int32_t index) {
  if (index <= 1)
    return 0;
  // Index 3 becomes choice 6, which DecodeModeOfChoice maps to -3; 2 x 2 binning has the separate
  // choice 1.
  return index == 2 ? 1 : index + 3;
}

int32_t EffectiveModeOfMosaicWord(uint32_t word) {
  const int32_t m = static_cast<int32_t>(word & 7);
  if (!(word & DsModeBayer))
    return m;
  return m == 0 ? 2 : m == 1 ? 7 : m;
}

uint32_t RawFormatModeWord(uint32_t f, uint32_t defaultWord) {
  if (!(f & 1))
    return defaultWord;
  // Bits 1 to 3 of f land in bits 4 to 6: f = 3 gives 0x1211.
  return 0x201 + 16 * ((f >> 1) & 7) + ((f & 0x10) ? 0 : 0x1000);
}

uint16_t EffectiveDecodeMode(const DecodeSettings &s, uint32_t rawFormatFlags) {
  uint32_t w = RawFormatModeWord(rawFormatFlags, s.decodeMode);
  if (!(w & 0x1000)) {
    if (s.options & DsOptApplyDark)
      w |= 0x2000;
    if (s.options & DsOptApplyFlat)
      w |= 0x4000;
  }
  // Tests the settings' own word, not w, which the raw flags may have replaced.
  if ((s.decodeMode & DsModeBayer) && !(s.options & DsOptModeFlag20))
    w |= 0x400;
  if (s.options & DsOptModeFlag40)
    w |= 0x800;
  return static_cast<uint16_t>(w);
}

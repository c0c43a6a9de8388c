#pragma once
// Decoding modes of the settings and of a load context's decoding block: the choice index of
// the settings dialog, binning factors (negative modes below -1) and the mode word of raw files.

#include <cstdint>

class DecodeSettings;
struct DecodingBlock;

// Low 7 bits k: 0..5 give -1 grey mosaic, -2 2 x 2 binning, 0 linear, 1 VNG, 2 PPG, 3 AHD;
// k > 5 gives 3 - k (binning by k - 3).
int32_t DecodeModeOfChoice(uint32_t choice);
// As above from the block's choice; monochrome decoding turns an interpolation into -1.
int32_t DecodeModeOfRawSettings(const DecodingBlock &block);
// List index n of the binning list to the choice of n x n binning.
int32_t BinningChoiceOfIndex(int32_t index);
int32_t EffectiveModeOfMosaicWord(uint32_t word);
uint32_t RawFormatModeWord(uint32_t rawFormatFlags, uint32_t defaultWord);
// Low 3 bits equal to 1 mark an image that still holds undecoded mosaic data.
uint16_t EffectiveDecodeMode(const DecodeSettings &settings, uint32_t rawFormatFlags);

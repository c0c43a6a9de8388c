#pragma once
// Decodes, in place, a 24-bit bitmap whose pixels hold a Bayer mosaic (the
// photosite value in the red byte) into colour, through the row decoder.

#include <cstdint>

class DecodeSettings;
class DibIter;
struct croppedI;

// The pattern is re-based onto the crop's origin; a code that names no mosaic
// decodes as grey. Colour multipliers come from the settings (none: neutral).
// False when no bitmap is attached or it is not 24-bit.
bool DebayerDib24(DibIter &iter, const DecodeSettings *settings, int32_t bayerCode,
                  const croppedI *crop);

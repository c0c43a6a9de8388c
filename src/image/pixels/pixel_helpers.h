#pragma once
// Small image operations shared by the readers, the display computation and the tools: bitmap
// import, mirroring and quarter turns, scaling, value-scale guessing, single-channel images for
// star detection with their statistics, the max-filter sum of binning and the decoding modes.

#include "image/pixels/dib.h"

#include <cstdint>

class Arry;
namespace platform {
class Window;
}

// Flags of ImportBitmap.
enum : uint32_t {
  ImportGrey = 0x01,       // convert to grey
  ImportAskGrey = 0x02,    // ask whether to convert a bitmap that holds only grey
  ImportHighBytes = 0x04,  // dRGB16 target, 8-bit values in the high bytes
  ImportPlainWords = 0x08, // dRGB16 target, values 0..255 as they are
  ImportAdd = 0x10,        // add into the existing array
};

// Imports a bitmap into an array (bottom-up both); null or a German message.
const char *ImportBitmap(platform::Window *owner, Arry &target, const Dib &dib, uint32_t flags);

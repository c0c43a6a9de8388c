#pragma once
// What the bad-pixel operations need of the image window that holds the masters. The image
// window implements it; tests fill it in.

#include "image/calib/bad_pixel_list.h"
#include "image/calib/calib_master.h"

#include <cstdint>

namespace platform {
class Window;
}

class BadPixelHost {
public:
  virtual ~BadPixelHost() = default;

  virtual platform::Window *Owner() = 0;     // owner of message boxes
  virtual CalibMaster &Master(int kind) = 0; // the slot of a kind 0-3
  virtual const Arry *CurrentImage() = 0;    // the image shown, or null
  virtual uint32_t DecodeModeWord() = 0;     // 0x10 Bayer data, bits 5-6 the pattern code
  virtual bool RawDarkFlag() = 0;            // darks are subtracted from raw photosites
  // Changes the crop of every input image, asking about alignments and sub-fields; false when
  // the user refused (nothing changed then).
  virtual bool ApplyCropChange(const CropRecord &crop) = 0;
  virtual void Reload() = 0;                   // read the image again (crop and bad pixels act)
  virtual void RefreshForMaster(int kind) = 0; // reload or re-render after a master changed
  virtual void MarkModified() = 0;
  virtual bool CheckBias() = 0;           // loads and classifies the bias before use
  virtual void PrepareFlatForBayer() = 0; // per-photosite preparation of the flat
};

// Bayer pattern code 0-3 of a decoding mode word, -1 without Bayer data.
inline int BayerPatternOf(uint32_t modeWord) {
  return (modeWord & 0x10) ? static_cast<int>(modeWord >> 5 & 3) : -1;
}

#pragma once
// Preparing a correction iterator from the masters of an image window: which masters apply,
// the flat table and pedestals, the dark (scaled when scaling is active), the sign handling,
// and the hand-over of raw darks and bad pixels to image-file iterators.

#include "image/decode/decode_settings.h"
#include "image/calib/calib_master.h"
#include "image/calib/corr_iter.h"
#include "stack/calib/corr_iter_flat.h"
#include "image/calib/temperature_scaling.h"

#include <cstdint>

class ImageFileIter;

// What the preparation needs of the image window that holds the masters. The image window
// implements it; tests fill it in.
class CorrectionHost {
public:
  virtual ~CorrectionHost() = default;

  virtual CalibMaster &Master(int kind) = 0; // flat and bad-pixel slots (kinds 1, 3)
  virtual RawDarkSet &DarkRecord() = 0;      // the dark slot with its scaling record and bias
  virtual FlatNormTable &FlatTable() = 0;

  // The window's decoding settings (switches, flat cut-off, raw offset, dark scaling).
  virtual const DecodeSettings &Settings() = 0;
  uint16_t OptionFlags() { return Settings().options; } // 0x80 dark, 0x200 flat, 0x800 signs
  // Darks are subtracted from raw photosites while reading ("Dark ist RAW").
  bool RawDarkFlag() { return (Settings().rawOptions & DsRawSubtractDark) != 0; }
  bool NoFlatPedestal() { return (Settings().rawOptions & DsRawNoFlatPedestal) != 0; }
  uint16_t FlatCutoff() { return Settings().flatCutoff; } // 8-bit units
  double RawOffset() { return Settings().zeroOffset; }    // the negated offset, 16-bit units
  // Bayer flag 0x10 and pattern bits 5-6 of the shown image: a camera raw mosaic brings them
  // with the image; others take the settings'.
  virtual uint32_t DecodeModeWord() { return Settings().decodeMode; }

  // The shown image.
  virtual bool IsRawSource() = 0; // read from a raw camera file whose photosites are kept
  // The per-channel black-level factors of a raw image with levels; false without.
  virtual bool RawLevelFactors(float factors[3]) = 0;
  virtual const ArryRange *SubFieldRange() = 0; // the current sub-field (x, y) or null

  // Master checks and switches of the window.
  virtual int DarkMatchesImage(int kind, int interactive) = 0;
  virtual int FitMasterToImage(int kind) = 0; // -1 adapted, 0 left, 1 switched off
  virtual bool EnableMaster(int kind, int state) = 0;
  // Checks the bias, then ::PrepareDarkScaling with DarkScalingOf(Settings()); its message.
  virtual const char *PrepareDarkScaling() = 0;
  virtual void PrepareFlatForBayer() = 0; // ::PrepareFlatForBayer with the settings' pattern
  virtual void ShowImageError(const char *text) = 0;
};

// Prepares the dark (kind 0) or the flat (kind 1) of iter. fit: restrict to the current
// sub-field and let the window adapt a master that does not match. signMode > 0 keeps signs,
// < 0 keeps them when the settings' option 0x800 is set, 0 never.
void PrepareCorrection(CorrectionHost &host, int kind, CorrIter &iter, bool fit, int signMode);
// Both kinds and the mode; true when a correction is active.
bool InitCorrIter(CorrectionHost &host, CorrIter &iter, bool fit, int signMode);
// The same for a job's own copy, without fitting, plus a copy of the bad-pixel data.
bool InitCorrIterCopy(CorrectionHost &host, CorrIterCopy &copy, int signMode);

// Gives a file iterator the window's dark record for subtraction while raw files are read:
// without force only when the dark is switched on and fits. False when nothing was handed.
bool SetFileIterDark(CorrectionHost &host, ImageFileIter &fileIter, bool force);
// Gives a file iterator the bad-pixel slot (present or pending) with the Bayer pattern.
bool SetFileIterBadPixels(CorrectionHost &host, ImageFileIter &fileIter);

#pragma once
// Scaling of the master dark by a factor and by sensor temperature (the dark signal doubles
// every K degrees), optionally with the bias serving as a second dark taken at another
// temperature. The record caches its last result, so frames of the same temperature and black
// level reuse it.

#include "base/array/arry.h"
#include "image/calib/calib_master.h"
#include "image/decode/decode_settings.h"

#include <cstdint>

// Temperatures are stored as (T + 274) * 64; positive codes are active, negative ones hold the
// same temperature switched off, 0 none. Temperatures at or below -274 are unknown.
inline constexpr double kUnknownTemperature = -274.0;
inline bool TemperatureKnown(double t) { return t > kUnknownTemperature; }
inline int32_t TemperatureCode(double t) { return static_cast<int32_t>((t + 274.0) * 64.0); }
inline double TemperatureOfCode(int32_t code) { return code / 64.0 - 274.0; }

// The settings the scaling is prepared from.
struct DarkScalingSettings {
  int16_t darkCode = 0;    // dark temperature code
  int16_t biasCode = 0;    // bias temperature code (active: the bias is a second dark)
  int16_t coefficient = 0; // 1/256 degree per doubling
  uint16_t saturation = 0; // dark values above it are never scaled down
  double factor = 1.0;     // "Skalierung", 1.0 = as recorded
  bool Inactive() const { return darkCode <= 0 && factor == 1.0; }
};

// The scaling fields of the decoding settings.
DarkScalingSettings DarkScalingOf(const DecodeSettings &settings);

// Shown when temperature scaling is switched on without a coefficient.
inline constexpr const char *kNoTemperatureCoefficientText =
    "Der Temperaturkoeffizient der Dark-Skalierung ist 0!\n\nDie Temperaturinterpolation braucht "
    "die Temperaturdifferenz (°C), bei der sich das Dunkelsignal verdoppelt.\nDas Master-Dark "
    "wird nicht angewandt!";

struct DarkScaling {
  double darkTemp = kUnknownTemperature; // Td
  double biasTemp = kUnknownTemperature; // Tb
  double coefficient = 0.0;              // K, degrees per doubling
  double factor = 1.0;                   // F
  uint16_t saturation = 65535;           // S
  int32_t lastBlack = 0;
  uint8_t lastRaw = 0;
  uint8_t prepared = 0; // parameters loaded, a scaled form is due
  int32_t appliedBlack = 0;
  double darkWeight = -1.0; // c of the last result (-1 forces a recomputation)
  double biasWeight = 0.0;  // d of the last result
  uint16_t lastSaturation = 0;
  int32_t lastMode = 0; // 0 plain factor, 1 temperature-scaled, -1 two darks, 2 bias as dark
  Arry scaledDark;      // developed dRGB16 form
  CalibMaster bias;
  Arry scaledRawDark; // raw frame blocks of u16 photosites
  Arry rawDark;
  Arry rawBias;
};

// The dark slot with the record that follows it, as the image window and the job copies keep
// them; image-file iterators read raw darks from it.
class RawDarkSet {
public:
  CalibMaster dark;
  DarkScaling scaling;

  bool HasDark() const { return dark.HasImage() || scaling.rawDark.Rank() != 0; }
  // The black-level share the last scaled form adds (0 without a scaled form).
  int32_t AppliedBlack() const;
  // Drops the scaled forms, raw dark and raw bias and the prepared mark.
  void DropCaches();
  // The raw dark for a frame of that black level and temperature (at or below -274 unknown):
  // scaled when per-frame scaling is prepared, else the raw dark as held; null without one.
  const Arry *RawDark(int32_t blackLevel, double temperature);
};

// Loads the parameters from the settings; a developed dark (darkIsRaw false) is scaled at once,
// without temperatures, a raw dark is left prepared for per-frame scaling. With inactive
// settings the caches are dropped and nothing is scaled. The bias must have been checked
// (shape, classification) before. Active temperatures with a coefficient of 0 (or below) are
// refused: the caches are dropped, nothing is prepared and kNoTemperatureCoefficientText is
// returned; else null.
const char *PrepareDarkScaling(RawDarkSet &set, const DarkScalingSettings &settings,
                               bool darkIsRaw);

// Computes the scaled dark (raw false) or scaled raw dark for a frame of black level
// blackLevel (16-bit units) and temperature frameTemp (at or below -274 unknown), restricted to
// the range when given. False when there is nothing to compute.
bool ScaleDarkByTemperature(RawDarkSet &set, bool raw, int32_t blackLevel, double frameTemp,
                            const ArryRange *range);

// Copies a dark record into a job's copy: parameters, and either the scaled form (or the dark)
// cut to the range, or - for a raw dark awaiting per-frame scaling - dark and bias packed as raw
// frame blocks.
void DarkRecordCopy(RawDarkSet &target, const RawDarkSet &source, const ArryRange *range);

// The temperature written in a master's file name ("Dark-10°C.fits" -10, "Dark--10°C-300s"
// -10, "Dark-10°C-300s" +10, "Dark_12°C5" 12.5). False when the name carries none.
bool TemperatureFromFileName(const char *path, double &celsius);
// The inactive code for that temperature (known, but scaling stays off); false without one.
bool InactiveCodeFromFileName(const char *path, int16_t &code);

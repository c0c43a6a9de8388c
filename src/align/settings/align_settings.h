#pragma once
// The image window's automatic-alignment settings: how stars are found, how frames are matched
// against the master and which frames qualify. The alignment and stacking jobs work on copies.

#include "align/stars/star_detect_settings.h"
#include "image/geometry/image_alignment.h"
#include "image/geometry/sub_field.h"

#include <cstdint>

struct AlignSettings {
  // Option bits (check box 19316 + n of the alignment dialog for bit n).
  enum : uint32_t {
    OptMasterSubField = 1u << 0,
    OptUnmarkIfNot = 1u << 1,
    OptIgnoreMarked = 1u << 2,
    OptMedianFilter = 1u << 3,
    OptNoMasterAnalysis = 1u << 4,
    OptPeakFits = 1u << 5,
    OptBlockOnly = 1u << 6,
    OptIgnoreAligned = 1u << 7,
    OptRed = 1u << 8,
    OptGreen = 1u << 9,
    OptBlue = 1u << 10,
    OptThirdOrder = 1u << 11,
    OptUndistortMaster = 1u << 12,
    OptLinearThenDistortion = 1u << 13,
    OptPlaneShift = 8,
  };
  // Scaling modes.
  enum : int16_t {
    ScaleExact = 0,     // "&1x (exakt)"
    ScaleIsotropic = 1, // "&frei, isotrop"
    ScaleSnap = 2,      // "e&inrasten"
    ScaleAnisotropic = 3,
  };

  StarDetectSettings detect;
  uint32_t options = 0x12AE;
  int16_t scaling = ScaleSnap;
  int32_t minStars = 6;
  double selectLimit = 10.0;
  // Weights of the match evaluation: sigma, drift, unidentified master stars, mean FWHM − 1,
  // deviation of the scale from 1.
  double coefficients[5] = {1.0, 10.0, 1.0, 0.0, 0.0};
  SubField masterField = NoField();
  int16_t maxDeviation = 3;
  ImageAlignment result;
  int32_t matchCount = 0;

  // The constant record a new image window starts with.
  static const AlignSettings &Defaults();

  bool HasMasterField() const { return masterField.axis[0].start >= 0; }
  // The colour planes of the option bits (bits 8-10) as detect.planes bits.
  int32_t OptionPlanes() const { return static_cast<int32_t>((options >> OptPlaneShift) & 7); }

private:
  static SubField NoField() {
    SubField f;
    f.axis[0].start = f.axis[1].start = -1;
    return f;
  }
};

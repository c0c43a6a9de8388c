#pragma once
// Template 19200 "Bilder konvertieren": the addition's option boxes that apply to a conversion,
// the scale of the written images and the JPEG quality.

inline constexpr int kConvertDialog = 19200;
inline constexpr int kConvertHelp = 7665;

inline constexpr int kCvSelectLimitId = 19201;
inline constexpr int kCvBackDeviationId = 19202;
inline constexpr int kCvBackIntensityId = 19203;
inline constexpr int kCvZeroOffsetId = 19204;
inline constexpr int kCvQualityId = 19205;
inline constexpr int kCvBlockFirstId = 19206;
inline constexpr int kCvBlockLastId = 19207;
inline constexpr int kCvFirstCheckId = 19212; // + option bit
inline constexpr int kCvScaleGroupId = 19227; // the radio buttons follow: 19228 + scale index
inline constexpr int kCvOkId = 19239;

// Adds the template to the application's module (once); returns its id.
int RegisterConvertResources();

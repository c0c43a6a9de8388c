#pragma once
// Templates of the image editing commands. 19000 "Bildtransformationen": scale, rotation, flips,
// Bayer decoding, preview and filters of Strg+T. 18630 "Bayer-Bild aus RGB rekonstruieren": the
// pattern chooser of the Bayer encoding (and of every caller that asks a pattern).

inline constexpr int kTransformDialog = 19000;
inline constexpr int kTrScaleId = 19001;
inline constexpr int kTrRotationId = 19002;
inline constexpr int kTrMedianRadiusId = 19003;
inline constexpr int kTrMedianCountId = 19004;
inline constexpr int kTrMeanRadiusId = 19005;
inline constexpr int kTrRedShiftId = 19006;
inline constexpr int kTrBlueShiftId = 19007;
inline constexpr int kTrDirectionId = 19008;
inline constexpr int kTrFirstCheckId = 19010;  // + flag bit number, 8 boxes
inline constexpr int kTrDecodeGroupId = 19020; // the radio buttons follow: 19021 + choice

inline constexpr int kBayerDialog = 18630;
inline constexpr int kBayerHelp = 7679;
inline constexpr int kBayerGroupId = 18631; // the radio buttons follow: 18632 + index
inline constexpr int kBayerNewWindowId = 18640;
inline constexpr int kBayerPreviewId = 18641;
inline constexpr int kBayerOddRowsId = 18642;

// Add the templates to the application's module (once); return their ids.
int RegisterTransformResources();
int RegisterBayerPatternResources();

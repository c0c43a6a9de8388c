#pragma once
// Templates of the addition's option dialogs: 19100 "Bilder überlagern:", 18760 and 18761
// "Streuungs-Clipping:", 18750 "Bilder kombinieren:" and the sigma export rows.

// ---- 19100 ----
inline constexpr int kStackOptionsDialog = 19100;
inline constexpr int kStackOptionsHelp = 7653;
inline constexpr int kSoSelectLimitId = 19101;
inline constexpr int kSoBackDeviationId = 19102;
inline constexpr int kSoBackIntensityId = 19103;
inline constexpr int kSoZeroOffsetId = 19104;
inline constexpr int kSoLevelGainId = 19105;
inline constexpr int kSoBlockFirstId = 19106;
inline constexpr int kSoBlockLastId = 19107;
inline constexpr int kSoLowerId = 19108;
inline constexpr int kSoUpperId = 19109;
inline constexpr int kSoKappaId = 19110;
// Check box of option bit n: 19112 + n (bits 0 .. 19).
inline constexpr int kSoFirstCheckId = 19112;
// Radio group of the scale: buttons 19135 + scale index (0 .. 7).
inline constexpr int kSoScaleGroupId = 19134;
inline constexpr int kSoOkId = 19146;
inline constexpr int kSoHistogramId = 19147;

// ---- 18760 / 18761 ----
inline constexpr int kDeviationDialog = 18760;
inline constexpr int kDeviationSkippedDialog = 18761;
inline constexpr int kDeviationHelp = 6395;
inline constexpr int kDlLowerId = 18762;
inline constexpr int kDlUpperId = 18763;
inline constexpr int kDlIterateId = 18765;    // job flag bit 0
inline constexpr int kDlShowAlwaysId = 18766; // job flag bit 1
inline constexpr int kDlOkId = 18769;
inline constexpr int kDlShowId = 18770;

// ---- 18750 ----
inline constexpr int kCombineDialog = 18750;
inline constexpr int kCombineHelp = 7656;
inline constexpr int kCoLowId = 18752;
inline constexpr int kCoHighId = 18753;
inline constexpr int kCoWeightId = 18754;
inline constexpr int kCoTestImageId = 18755;
inline constexpr int kCoOkId = 18759;
inline constexpr int kCoAutoId = 18760;

// ---- sigma export and interpolation ----
// The seven rows of the generated row templates (labels 1211 + i, edits 1221 + i, check boxes
// 1231 + i), with labels wide enough for the long texts on one line.
inline constexpr int kSigmaRowsDialog = 18790;

// Register the templates once; their ids.
int RegisterStackOptionsResources();
int RegisterDeviationResources(bool skipped);
int RegisterCombineResources();
int RegisterSigmaRowsResources();

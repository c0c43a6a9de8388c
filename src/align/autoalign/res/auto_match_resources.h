#pragma once
// Template 19300: the automatic-alignment dialog "Bilder automatisch ausrichten:".

inline constexpr int kAutoMatchDialog = 19300;
inline constexpr int kAutoMatchHelp = 7669;

// Edits.
inline constexpr int kAmSelectLimitId = 19303;
inline constexpr int kAmFitRadiusId = 19304;
inline constexpr int kAmMinStarsId = 19305;
inline constexpr int kAmBlockFirstId = 19306;
inline constexpr int kAmBlockLastId = 19307;
inline constexpr int kAmMaxStarsId = 19308;
inline constexpr int kAmMedianRadiusId = 19309;
inline constexpr int kAmThresholdId = 19310;
inline constexpr int kAmMaxDeviationId = 19311;
inline constexpr int kAmEdgeId = 19312;
inline constexpr int kAmEdgeSignId = 19313; // ticked: only the border band
inline constexpr int kAmDistanceId = 19314;
inline constexpr int kAmDistanceSignId = 19315; // ticked: in pixels
// Check box of option bit n: 19316 + n (bits 0 .. 13).
inline constexpr int kAmFirstCheckId = 19316;
inline constexpr int kAmThirdOrderId = 19327;
inline constexpr int kAmUndistortMasterId = 19328;
inline constexpr int kAmTwoStageId = 19329;
// Radio group of the scaling modes: buttons 19334 .. 19337.
inline constexpr int kAmScalingGroupId = 19333;
// Closing buttons: OK, analyse now, selection criteria.
inline constexpr int kAmOkId = 19339;
inline constexpr int kAmAnalyseId = 19340;
inline constexpr int kAmCriteriaId = 19341;

// Registers the template once; its id.
int RegisterAutoMatchResources();

#pragma once
// Template 19360 "Histogramm der Ausrichtungsabweichungen".

inline constexpr int kDiffHistoDialog = 19360;
inline constexpr int kDiffHistoHelp = 7676;
inline constexpr int kDhDiagramId = 19361;
inline constexpr int kDhBlockId = 19362;    // check bit 0
inline constexpr int kDhUnmarkedId = 19363; // check bit 1
inline constexpr int kDhIntegralId = 19364; // check bit 2
inline constexpr int kDhMessageId = 19365;  // the text shown instead of a diagram
inline constexpr int kDhShowGroupId = 19366;
inline constexpr int kDhCourseId = 19367;
inline constexpr int kDhHistogramId = 19368;

// Registers the template once; its id.
int RegisterDiffHistoResources();

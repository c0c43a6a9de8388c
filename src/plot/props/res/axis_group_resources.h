#pragma once
// The templates of the axis-group dialog (1550) and of the curve assignment (1530).

inline constexpr int kNewAxisTemplateId = 1550;
inline constexpr int kNewAxisGroupListId = 1552;
inline constexpr int kNewAxisDeleteFirstId = 1555; // X, Y, Z: 1555-1557
inline constexpr int kNewAxisCreateFirstId = 1558; // X, Y, Z: 1558-1560

inline constexpr int kAssignTemplateId = 1530;
inline constexpr int kAssignGroupListId = 1532;
inline constexpr int kAssignCurveListId = 1533;
inline constexpr int kAssignButtonId = 1534;
inline constexpr int kAssignLabelsId = 1535;
inline constexpr int kAssignTitlesId = 1536;
inline constexpr int kAssignOrdinatesOnlyId = 1537;

// Add the templates to the application's module (once); return their ids.
int RegisterNewAxisResources();
int RegisterAssignResources();

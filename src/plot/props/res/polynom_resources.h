#pragma once
// The template of the polynomial dialog (2610).

inline constexpr int kPolyTemplateId = 2610;
inline constexpr int kPolyCurveListId = 2611;
inline constexpr int kPolyOrderId = 2613;
inline constexpr int kPolyFitLowId = 2615;
inline constexpr int kPolyFitHighId = 2616;
inline constexpr int kPolyDisplayLowId = 2617;
inline constexpr int kPolyDisplayHighId = 2618;
inline constexpr int kPolyProposeFitId = 2620;
inline constexpr int kPolyProposeDisplayId = 2621;
inline constexpr int kPolyColourId = 2623; // 2624 "<< Palette", 2625 "Farbe wie K&urve"
inline constexpr int kPolyColourButtonId = 2624;
inline constexpr int kPolyColourLikeCurveId = 2625;
inline constexpr int kPolyPointDensityId = 2631;
inline constexpr int kPolyComputeId = 2632;
inline constexpr int kPolyDensityLabelId = 2633;
inline constexpr int kPolyDensityId = 2634; // 2635 "S&til wie Kurve"
inline constexpr int kPolyStyleLikeCurveId = 2635;
inline constexpr int kPolyPatternLabelId = 2636;
inline constexpr int kPolyPatternId = 2637; // 2638 "&Linien gemustert"
inline constexpr int kPolyPatternedId = 2638;
inline constexpr int kPolyGridId = 2639; // its cell editor 2640
inline constexpr int kPolyGridEditId = 2640;
inline constexpr int kPolyDisplayRowId = 2641;
inline constexpr int kPolyFitRowId = 2642;
inline constexpr int kPolyRangeGroupId = 2643;
inline constexpr int kPolyYHeadId = 2644;
inline constexpr int kPolyModeGroupId = 2645; // 2646-2653: display modes 0-7

// Where the coefficient grid lies (dialog units: x, y, width, height).
inline constexpr int kPolyGridRect[4] = {7, 101, 130, 72};

// Adds the template to the application's module (once); returns kPolyTemplateId.
int RegisterPolynomResources();

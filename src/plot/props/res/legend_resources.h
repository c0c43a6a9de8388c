/*
 * Numbers the template and the controls of the legend dialog, so that table and dialog code can
 * name the same control.
 */
#pragma once
// The template of the legend dialog (2400).

inline constexpr int kLegendTemplateId = 2400;
inline constexpr int kLegendShownId = 2401;
inline constexpr int kLegendCurveListId = 2402;
inline constexpr int kLegendEntryId = 2403;
inline constexpr int kLegendXId = 2404;
inline constexpr int kLegendYId = 2405;
inline constexpr int kLegendSymbolWidthId = 2406;
inline constexpr int kLegendPreviewId = 2407;
inline constexpr int kLegendFrameId = 2408;
inline constexpr int kLegendCurveColoursId = 2409;
inline constexpr int kLegendPickerId = 2410;
inline constexpr int kLegendPolyEntryId = 2413;
inline constexpr int kLegendPolyLabelId = 2414;
inline constexpr int kLegendEntryLabelId = 2416;
inline constexpr int kLegendTransparentId = 2417;
inline constexpr int kLegendBackgroundId = 2418;
inline constexpr int kLegendTitleId = 2421;
inline constexpr int kLegendTextSizeId = 2422;
// The bits are not the offsets: offset 0 is bit 0, offsets 1 to 4 are bits 4 to 7. So 2429 has
// offset 3, bit 3 + 3 = 6, mask 64.
inline constexpr int kLegendFlagsFirstId = 2426; // 2426-2430: bits 0, 4, 5, 6, 7

// Adds the template to the application's module (once); returns kLegendTemplateId.
int RegisterLegendResources();

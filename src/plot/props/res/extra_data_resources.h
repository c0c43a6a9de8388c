#pragma once
// The templates of the error-bar dialog (2470, with its menu 2481) and of the extra-data dialog
// (2570).

inline constexpr int kErrorBarTemplateId = 2470;
inline constexpr int kErrorBarCurveId = 2471;
inline constexpr int kErrorBarValueLabelId = 2474;
inline constexpr int kErrorBarValueId = 2475;
inline constexpr int kErrorBarSizeId = 2478;
inline constexpr int kErrorBarTabId = 2479;
inline constexpr int kErrorBarFetchId = 2480;
inline constexpr int kErrorBarMenuId = 2481; // the menu button and its menu
inline constexpr int kErrorBarDeleteId = 2482;
inline constexpr int kErrorBarMoveOutId = 2483;
inline constexpr int kErrorBarCopyId = 2484;
inline constexpr int kErrorBarDisplayGroupId = 2485; // 2486-2488
inline constexpr int kErrorBarModeGroupId = 2489;    // 2490-2494

inline constexpr int kExtraTemplateId = 2570;
inline constexpr int kExtraCurveId = 2571;
inline constexpr int kExtraSlotGroupId = 2572; // 2573-2578
inline constexpr int kExtraDataSetId = 2580;
inline constexpr int kExtraSetGroupId = 2581; // 2582-2584
inline constexpr int kExtraSetCopyId = 2586;
inline constexpr int kExtraSetReferenceId = 2587;
inline constexpr int kExtraPasteId = 2588;
inline constexpr int kExtraClipGroupId = 2589; // 2590-2592
inline constexpr int kExtraDeleteId = 2593;
inline constexpr int kExtraCopyId = 2594;
inline constexpr int kExtraMoveOutId = 2595;
inline constexpr int kExtraContentId = 2596;
inline constexpr int kExtraMatchingId = 2597;
inline constexpr int kExtraSetSourceId = 2598;
inline constexpr int kExtraClipSourceId = 2599;

// Add the templates to the application's module (once); return their ids.
int RegisterErrorBarResources();
int RegisterExtraDataResources();

/*
 * Gives the controls of the curve display dialog the numbers under which its template and its code
 * meet, and declares the table of its pages. A control is found only if the entry that places it
 * and the code that reads or sets it use the same constant. Related controls share one constant
 * and are reached by an offset from it, so the members of such a run must stay consecutive.
 * RegisterCurveResources has to run before a dialog is opened by kCurveTemplateId.
 */
#pragma once
// The template of the curve display dialog (3000) and its six pages.

#include "ui/dialog/tab_pages.h"

inline constexpr int kCurveTemplateId = 3000;
inline constexpr int kCurveTabId = 3001;
inline constexpr int kCurveListId = 2901;
inline constexpr int kCurveBarsId = 2902;
inline constexpr int kCurveBarWidthId = 2903;
inline constexpr int kCurveBarBaseId = 2904;
inline constexpr int kCurveSymbolSizeId = 2906;
inline constexpr int kCurveDensityId = 2907;
inline constexpr int kCurvePatternId = 2908;
inline constexpr int kCurveInterpDensityId = 2909;
inline constexpr int kCurveSymbolsDrawnId = 2910;
inline constexpr int kCurveLineWidthId = 2912;
inline constexpr int kCurveSlopeId = 2914;
inline constexpr int kCurveFormatHelpId = 2916;
inline constexpr int kCurveLabelFormatId = 2917;
inline constexpr int kCurveGetDataId = 2918;
inline constexpr int kCurveLabelColourId = 2919;
inline constexpr int kCurveLabelSizeId = 2920;
// An attached control has no constant of its own; it is this id plus one, 2925 + 1 = 2926, and
// likewise 2930 + 1 = 2931 for the palette button. Renumbering the first moves the second.
inline constexpr int kCurveLabelIntervalId = 2925; // its check box 2926
inline constexpr int kCurveLabelAngleId = 2928;
inline constexpr int kCurveAngleFromCurveId = 2929;
inline constexpr int kCurveColourId = 2930; // its palette button 2931
inline constexpr int kCurveBorderColourId = 2932;
// A GroupId is the number just below its choices, so choice n is id + n: 2934 + 1 = 2935 up to
// 2934 + 3 = 2937. A FirstId is itself the first member, so counting starts at 0: 2938 + 0 to 2938
// + 2.
inline constexpr int kCurveHAlignGroupId = 2934; // 2935-2937
inline constexpr int kCurveVAlignFirstId = 2938; // 2938-2940: below, middle, above
inline constexpr int kCurvePatternOnId = 2941;
inline constexpr int kCurveCutGroupId = 2950; // 2951-2954
inline constexpr int kCurveCutPosId = 2955;
inline constexpr int kCurveCutsAllId = 2956;
inline constexpr int kCurveCutsNoneTextId = 2957;
inline constexpr int kCurveCutsSwapTextId = 2958;
inline constexpr int kCurveInterpGroupId = 2960; // 2961-2963
inline constexpr int kCurveOrderId = 2964;
inline constexpr int kCurveBarDepthId = 2755;
inline constexpr int kCurveTransparentId = 2756;
inline constexpr int kCurveContoursId = 2762;
inline constexpr int kCurveLowerLinesId = 2772;
inline constexpr int kCurveNoEdgeInterpId = 2777;
inline constexpr int kCurveLineTypeGroupId = 2779; // 2780-2783
// These runs leave no room to grow: 2785-2788 ends right before the group 2789, and that group's
// choices end at 2797, right before 2798. A further member needs a renumbering.
inline constexpr int kCurveTargetFirstId = 2785;   // 2785-2788: lines, areas, symbols, bars
inline constexpr int kCurveSourceGroupId = 2789;   // 2790-2797
inline constexpr int kCurveExtDataId = 2798;
inline constexpr int kCurveIgnoreOrientationId = 2810;
inline constexpr int kCurveLightingId = 2811;
inline constexpr int kCurveUpperSideId = 2814;
inline constexpr int kCurveLowerSideId = 2816;
inline constexpr int kCurveEmphasisId = 2818;
inline constexpr int kCurveTurnsId = 2819;
inline constexpr int kCurveRefXId = 2820;
inline constexpr int kCurveRefYId = 2821;
inline constexpr int kCurveRefWidthId = 2822;
inline constexpr int kCurveRefHeightId = 2824;
inline constexpr int kCurveRefFieldsId = 2825;
inline constexpr int kCurveRefShownId = 2827;
inline constexpr int kCurveRefFrameId = 2828;
inline constexpr int kCurveRefLabelledId = 2829;
// The three lamp runs are equally long, so one offset selects matching entries: offset 1 gives
// 2831, 2836 and 2841.
inline constexpr int kCurveLampXZFirstId = 2830;     // 2830-2832
inline constexpr int kCurveLampXYFirstId = 2835;     // 2835-2837
inline constexpr int kCurveLampColourFirstId = 2840; // 2840-2842
inline constexpr int kCurveHighColourId = 2846;
inline constexpr int kCurveLowColourId = 2848;
inline constexpr int kCurveRefZId = 2849;
inline constexpr int kCurveSymbolFillId = 3101;
inline constexpr int kCurveSymbolCharId = 3102;
inline constexpr int kCurveSymbolGroupId = 3109; // 3110-3121

inline constexpr int kCurvePageCount = 6;
// The pages; without a diagram page 0 offers its first 26 controls and page 4 its first two.
extern const TabPage kCurvePages[kCurvePageCount];
// This is a count of leading entries, so the order within page 0 matters. A control inserted among
// the first 26 pushes the last of them out of the reduced page unless the count grows too.
inline constexpr int kCurvePage0NoDiagram = 26;
inline constexpr int kCurvePage4NoDiagram = 2;

// Adds the template to the application's module (once); returns kCurveTemplateId.
int RegisterCurveResources();

/*
 * Fixes the numbers that tie the data view's menus and icon to the code using them. The menu
 * tables add small offsets to some ids, so a new id must not fall into those gaps.
 */
#pragma once
// Resources of the data view: the frame's menu "&Anzeige" (7200), the context menu
// "Datenansicht" (7202), the window icon (7201) and the command ids of both menus.

inline constexpr int kDataFrameMenu = 7200;
inline constexpr int kDataFrameIcon = 7201;
inline constexpr int kDataViewMenu = 7202;

// Commands of the data view.
inline constexpr int kCmViewCopy = 6672;
inline constexpr int kCmViewCut = 6673;
inline constexpr int kCmViewDelete = 6674;
inline constexpr int kCmViewPaste = 6675;
inline constexpr int kCmViewComment = 6676;
inline constexpr int kCmViewReadout = 6680;
inline constexpr int kCmViewPrint = 7180;
inline constexpr int kCmViewSelect = 7203;
inline constexpr int kCmViewToPlot = 7204;
inline constexpr int kCmView2D = 7206;
inline constexpr int kCmView3D = 7207;
inline constexpr int kCmViewContour = 7208;
inline constexpr int kCmViewAutoType = 7209;
// First of three: the menus use 7211, 7212 and 7213 for X, Y and Z.
inline constexpr int kCmViewLogX = 7211;
inline constexpr int kCmViewLogValue = 7214;
inline constexpr int kCmViewFitLimits = 7215;
inline constexpr int kCmViewExactLimits = 7216;
inline constexpr int kCmViewFixLimits = 7217;
inline constexpr int kCmViewTitle = 7218;
// First of four consecutive dialog commands, 7229 to 7232; the polynomial dialog follows at 7233.
inline constexpr int kCmViewLayoutDialog = 7229;
inline constexpr int kCmViewPolynomialDialog = 7233;
inline constexpr int kCmViewCopyCurve = 7234;
inline constexpr int kCmViewResetPalette = 7235;
inline constexpr int kCmViewLegend = 7236;
inline constexpr int kCmViewAutoLayout = 7237;
inline constexpr int kCmViewLine = 7238;
inline constexpr int kCmViewSymbols = 7239;
inline constexpr int kCmViewDataLabels = 7240;
inline constexpr int kCmViewOwnSettings = 7241;
inline constexpr int kCmViewHelp = 11702;
inline constexpr int kDataViewHelpTopic = 7685;

// Call before the menus or the icon are needed; repeated calls add nothing.
void RegisterDataViewResources();

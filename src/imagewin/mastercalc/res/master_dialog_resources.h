/*
 * Numbers the controls of four dialogs so that code can address them by arithmetic instead of by
 * name. Each dialog takes a block of ids that begins with its template id. Check boxes lie
 * consecutively from a first-check id, so a box and its option bit are turned into each other by
 * adding or subtracting that id; inserting a control inside such a run shifts the bits.
 */
#pragma once
// Templates of the master computation: the option dialogs of flats, darks and hot pixels and
// the frame choice of video streams.

// "Master-Flat erzeugen".
inline constexpr int kFlatDialog = 18880;
inline constexpr int kFlatMedianRadiusId = 18881;
inline constexpr int kFlatLowLimitId = 18882;
inline constexpr int kFlatWeightId = 18883;
inline constexpr int kFlatGainId = 18884;
inline constexpr int kFlatOffsetId = 18885;
inline constexpr int kFlatMedianCountId = 18886;
inline constexpr int kFlatMeanRadiusId = 18887;
inline constexpr int kFlatPolyOrderId = 18888;
inline constexpr int kFlatTileWidthId = 18889;
inline constexpr int kFlatHighLimitId = 18890;
inline constexpr int kFlatOffsetLabelId = 18891;
inline constexpr int kFlatFirstCheckId = 18893; // bit i: box 18893 + i
// The boxes fill 18893 to 18910, bits 0 to 17, and end below the radio group at 18913.
inline constexpr int kFlatCheckCount = 18;
inline constexpr int kFlatPatternGroupId = 18913; // radios 18914 .. 18917
inline constexpr int kFlatOkId = 18919;
// Lies inside the check box run: 18896 - 18893 = 3, so it is the box of bit 3.
inline constexpr int kFlatSubtractDarkId = 18896;
inline constexpr int kFlatHelpContext = 7658;

// "Master-Dark erzeugen".
inline constexpr int kDarkDialog = 18920;
inline constexpr int kDarkRedLimitId = 18921;
inline constexpr int kDarkGreenLimitId = 18922;
inline constexpr int kDarkBlueLimitId = 18923;
inline constexpr int kDarkMeanLimitId = 18924;
inline constexpr int kDarkWeightId = 18925;
inline constexpr int kDarkPercentId = 18926;
inline constexpr int kDarkGainId = 18927;
inline constexpr int kDarkOffsetId = 18928;
inline constexpr int kDarkFixedLevelId = 18929;
inline constexpr int kDarkCoefficientId = 18930;
inline constexpr int kDarkOffsetLabelId = 18932;
inline constexpr int kDarkFirstCheckId = 18933;
// Boxes 18933 to 18941; the OK button follows directly at 18942.
inline constexpr int kDarkCheckCount = 9;
inline constexpr int kDarkOkId = 18942;
inline constexpr int kDarkHelpContext = 7659;

// "Hotpixel-Bild berechnen".
inline constexpr int kHotDialog = 18950;
inline constexpr int kHotGainId = 18951;
inline constexpr int kHotOffsetId = 18952;
inline constexpr int kHotThresholdId = 18953;
inline constexpr int kHotRadiusId = 18954;
inline constexpr int kHotSaturationId = 18955;
inline constexpr int kHotOffsetLabelId = 18956;
inline constexpr int kHotFirstCheckId = 18958;
// Boxes 18958 to 18967, bits 0 to 9.
inline constexpr int kHotCheckCount = 10;
inline constexpr int kHotOkId = 18969;
inline constexpr int kHotHelpContext = 7666;

// "Video-Stream öffnen:".
inline constexpr int kVideoFramesDialog = 18770;
inline constexpr int kVideoFramesGroupId = 18771; // radios 18772 .. 18774

// Adds the templates to the application's module (once); returns id.
int RegisterMasterDialogResources(int id);

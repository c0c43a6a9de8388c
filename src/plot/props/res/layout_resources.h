/*
 * Gives the four layout dialogs their template and control numbers, one separate block of numbers
 * for each dialog. A block starts at the template's own number and its controls follow. Where a
 * group box has radio buttons, it holds the number just before them, so a choice is reached as
 * group + 1, group + 2 and so on; renumbering has to move such a run as a whole.
 */
#pragma once
// The templates of the diagram layout dialogs: "Größe und Layout" (1450), "Beschriftung" (1500),
// "Plot-Layout" (1420) and "Diagramme anordnen:" (2200).

// Size and layout.
inline constexpr int kLageTemplateId = 1450;
inline constexpr int kLageHeightId = 1451;
inline constexpr int kLageWidthId = 1452;
inline constexpr int kLageYId = 1453;
inline constexpr int kLageXId = 1454;
inline constexpr int kLageAngleId = 1455;
inline constexpr int kLageDepthId = 1456;
inline constexpr int kLageFrameDistanceId = 1457;
inline constexpr int kLageFrameId = 1458;
inline constexpr int kLageShadowId = 1459;
inline constexpr int kLageBackgroundId = 1460;
inline constexpr int kLageDataAreaColourId = 1462;
inline constexpr int kLageFillPrintableId = 1464;
inline constexpr int kLageFillPlotId = 1465;
inline constexpr int kLagePickerId = 1466;
inline constexpr int kLageAspectId = 1467;
inline constexpr int kLageAngleLabelId = 1468;
inline constexpr int kLageDepthLabelId = 1469;
// The fourth box breaks the run: 1470 to 1472 mean masks 1, 2 and 4, but 1473 means bit 5, mask
// 32. Shifting 1 by (id - 1470) would give 8 there.
inline constexpr int kLageExtentFirstId = 1470; // 1470-1473: bits 0, 1, 2, 5
inline constexpr int kLageTypeGroupId = 1475;   // 1476 2D, 1477 3D, 1478 contour plot

// Titles.
inline constexpr int kBeschrTemplateId = 1500;
inline constexpr int kBeschrTitleId = 1501;
inline constexpr int kBeschrCaptionId = 1502;
inline constexpr int kBeschrCentredId = 1503;
inline constexpr int kBeschrFontSizeId = 1505;
inline constexpr int kBeschrLineSpacingId = 1506;
inline constexpr int kBeschrTitleDistanceId = 1507;
inline constexpr int kBeschrCaptionDistanceId = 1508;
inline constexpr int kBeschrSupSizeId = 1509;
inline constexpr int kBeschrSupShiftId = 1510;
inline constexpr int kBeschrPickerId = 1511;

// Plot layout.
inline constexpr int kVorgabeTemplateId = 1420;
inline constexpr int kVorgabePaperColourId = 1421;
inline constexpr int kVorgabeResolutionLabelId = 1423;
inline constexpr int kVorgabeResolutionId = 1424;
inline constexpr int kVorgabeWidthId = 1425;
inline constexpr int kVorgabeHeightId = 1426;
// Base for three radio buttons: 1429 + 1 is A4 portrait, 1429 + 3 = 1432 the free size.
inline constexpr int kVorgabeSizeGroupId = 1429; // 1430 A4 portrait, 1431 landscape, 1432 free
inline constexpr int kVorgabeAbsoluteId = 1433;
inline constexpr int kVorgabeDecimalGroupId = 1434;  // 1435 point, 1436 comma
inline constexpr int kVorgabeMultiplyGroupId = 1437; // 1438 cross, 1439 dot

// Arrangement.
inline constexpr int kArrangeTemplateId = 2200;
inline constexpr int kArrangeCountId = 2201;
inline constexpr int kArrangeGapId = 2202;
inline constexpr int kArrangeReferenceId = 2203;
inline constexpr int kArrangeMarginId = 2204;
// Here the bit equals the distance from the first id: 2213 - 2210 = 3, so mask 8.
inline constexpr int kArrangeFirstCheckId = 2210; // 2210-2214: option bits 0-4
inline constexpr int kArrangeRunId = 2216;

// Each adds its template to the application's module (once) and returns its id.
int RegisterLageResources();
int RegisterBeschrResources();
int RegisterVorgabeResources();
int RegisterArrangeResources();

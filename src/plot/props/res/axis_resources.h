/*
 * Gives names to the control ids of the axis dialog and declares its page table and the function
 * that adds its template. Several ids are bases from which neighbouring controls are reached by an
 * offset. Other ids stand as plain numbers in the control table, 1650 to 1662 among them, so a new
 * id must be checked against that table too.
 */
#pragma once
// The template of the axis layout dialog (1600) and its three pages.

#include "ui/dialog/tab_pages.h"

inline constexpr int kAxisTemplateId = 1600;
inline constexpr int kAxisAutoLimitsId = 1601;
inline constexpr int kAxisAutoTicksId = 1602;
inline constexpr int kAxisReversedId = 1604;
inline constexpr int kAxisMinorId = 1606;
inline constexpr int kAxisUnlabelledId = 1607;
inline constexpr int kAxisFactorId = 1608;
inline constexpr int kAxisOffsetId = 1609;
inline constexpr int kAxisExactLimitsId = 1610;
inline constexpr int kAxisListId = 1613;
inline constexpr int kAxisLowerId = 1614;
inline constexpr int kAxisEndGapId = 1615;
inline constexpr int kAxisStartGapId = 1616;
inline constexpr int kAxisStepId = 1617;
inline constexpr int kAxisUpperId = 1618;
inline constexpr int kAxisAutoBothId = 1619;
// Lies at the same place as kAxisMinorId, so the two are alternatives.
inline constexpr int kAxisLogDivisionId = 1620;
inline constexpr int kAxisLinkId = 1622;
inline constexpr int kAxisWithErrorsId = 1623;
inline constexpr int kAxisScaleDataId = 1625;
inline constexpr int kAxisLabelMinorId = 1626;
inline constexpr int kAxisLineFlagsFirstId = 1627; // 1627-1630
inline constexpr int kAxisDeleteId = 1637;
inline constexpr int kAxisNewAxesId = 1638;
inline constexpr int kAxisAssignId = 1639;
// Axis type n, from 1 to 4, is the radio button at this id plus n: 1643 is type 3.
inline constexpr int kAxisTypeGroupId = 1640; // 1641-1644
inline constexpr int kAxisDigitsLabelId = 1665;
inline constexpr int kAxisLineWidthId = 1741;
inline constexpr int kAxisDigitsId = 1743;
inline constexpr int kAxisLabelGapId = 1744;
inline constexpr int kAxisTitleGapId = 1745;
inline constexpr int kAxisMarkSizeId = 1746;
inline constexpr int kAxisPos0Id = 1747;
inline constexpr int kAxisPos1Id = 1748;
inline constexpr int kAxisFreeFormatOnId = 1749;
inline constexpr int kAxisFreeFormatId = 1750;
inline constexpr int kAxisFormatHelpId = 1751;
inline constexpr int kAxisTickOutsideId = 1752;
inline constexpr int kAxisArrowSizeId = 1753;
inline constexpr int kAxisArrowFilledId = 1754;
inline constexpr int kAxisLeadingZerosId = 1757;
inline constexpr int kAxisFrameColourId = 1758;
inline constexpr int kAxisGridColourId = 1760;
inline constexpr int kAxisLabelColourId = 1761;
inline constexpr int kAxisTitleColourId = 1762;
inline constexpr int kAxisCentreTitlesId = 1765;
inline constexpr int kAxisTitleId = 1767;
inline constexpr int kAxisRoundingId = 1768;
inline constexpr int kAxisMinorSizeId = 1769;
inline constexpr int kAxisGridWidthId = 1770;
// Pairs with the first column on the odd id: marks 1771/1772, grid 1773/1774, labels 1775/1776.
// For 1774 the offset 3 gives row 1, column 1. The grid pair is on page 2, the others on page 1.
inline constexpr int kAxisMarksFirstId = 1771; // 1771-1776
inline constexpr int kAxisGrid0Id = 1777;      // its check box 1778
inline constexpr int kAxisGrid1Id = 1779;      // its check box 1780
inline constexpr int kAxisHead1Id = 1781;      // 1781, 1782 on page 1; 1783, 1784 on page 2
inline constexpr int kAxisTabId = 1799;

inline constexpr int kAxisPageCount = 3;
// The pages; in a 2-D diagram page 1 offers its first 26 controls and page 2 its first 24.
extern const TabPage kAxisPages[kAxisPageCount];
// Cuts off 1781, 1782, 1772 and 1776, so it depends on the order of the id list.
inline constexpr int kAxisPage1In2D = 26;
// Cuts off 1783, 1784, 1748, 1779, 1780 and 1774.
inline constexpr int kAxisPage2In2D = 24;

// Adds the template to the application's module (once); returns kAxisTemplateId.
int RegisterAxisResources();

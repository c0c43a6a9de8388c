/*
 * Describes the axis dialog as one flat control table plus three id lists that split most of it
 * into tab pages. The controls of the pages share the same area of the dialog, so the lists are
 * what tells them apart. Controls outside the lists, such as the axis list, the tab control and
 * the bottom buttons, belong to the dialog as a whole. A control added to a page therefore needs a
 * row in the table and its id in that page's list. RegisterAxisResources must run before the
 * template can be found in the application's module.
 */
#include "plot/props/res/axis_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"
#include "plot/props/res/prop_resources.h"
#include "ui/dialog/hdialog.h"

using namespace platform;

namespace {

using propres::kButton;
using propres::kCheck;
using propres::kField;
using propres::kFirstRadio;
// For the second and later buttons of a radio set; the first takes kFirstRadio to open the set.
// Without such a start, automatic radio buttons would clear each other across neighbouring sets.
constexpr std::uint32_t kRadio = BS_AUTORADIOBUTTON;
// CBS_DROPDOWNLIST allows a choice from the list but no typing. The free label format on page 1
// uses CBS_DROPDOWN instead, because there the user may also type a format of their own.
constexpr std::uint32_t kDropList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
constexpr ControlKind kBtn = ControlKind::Button;
constexpr ControlKind kStatic = ControlKind::Static;
constexpr ControlKind kEdit = ControlKind::Edit;

// Scaling page, 41 ids. It names labels and group boxes as well as input fields, since whatever is
// missing here is not part of the page. That is why the texts of the pages have real ids instead
// of -1. Both 1606 and 1620 are listed, although the edit field and the combo box start at the
// same point (406, 172) and would cover each other if shown together.
const uint16_t kPage0[] = {1622, 1640, 1641, 1642, 1643, 1644, 1625, 1626, 1627, 1628, 1629,
                           1630, 1604, 1614, 1618, 1608, 1609, 1617, 1616, 1615, 1607, 1606,
                           1620, 1601, 1619, 1602, 1610, 1623, 1650, 1651, 1652, 1653, 1654,
                           1655, 1656, 1657, 1658, 1659, 1660, 1661, 1662};
// Label page, 30 ids, and their order matters: a 2-D diagram uses just the first 26. The last four
// are the column headings 1781 and 1782 and the second-column check boxes 1772 and 1776. An id
// needed in both kinds of diagram must go in front of them, and kAxisPage1In2D must grow with it.
const uint16_t kPage1[] = {1749, 1750, 1751, 1771, 1775, 1743, 1768, 1757, 1752, 1744,
                           1745, 1767, 1765, 1746, 1769, 1664, 1684, 1665, 1666, 1667,
                           1668, 1669, 1670, 1675, 1682, 1683, 1781, 1782, 1772, 1776};
// Position and style page, 30 ids, again with the 3-D part at the end. The first 24 serve a 2-D
// diagram; the last six are the headings 1783 and 1784 and the second column 1748, 1779, 1780 and
// 1774. Inserting an id before them without raising kAxisPage2In2D would drop 1681, the label of
// the title colour, from the 2-D page.
const uint16_t kPage2[] = {1747, 1777, 1778, 1773, 1753, 1754, 1741, 1770, 1758, 1760,
                           1761, 1762, 1671, 1672, 1673, 1674, 1685, 1686, 1676, 1677,
                           1678, 1679, 1680, 1681, 1783, 1784, 1748, 1779, 1780, 1774};

// Row order is the Tab order, and a static text with a mnemonic passes the focus to the next
// control that can take it, so each label must stand directly before its field. Text 1653 labels
// two things: its blank line pushes the words on display scaling down beside the factor and offset
// rows. A combo box's height includes its open list, so the 90 units of kAxisLinkId do not collide
// with the group box 16 units below its top. LBS_NOTIFY makes the axis list report selection
// changes to the dialog.
const ControlSpec kControls[] = {
    {ControlKind::ListBox, kAxisListId, "", DluRect(7, 7, 100, 118),
     LBS_NOTIFY | WS_VSCROLL | WS_HSCROLL | WS_BORDER | WS_TABSTOP},
    {kStatic, kKeyLabelStaticId, "&1 &2", DluRect(7, 127, 100, 9), 0},
    {kBtn, kAxisDeleteId, "Achse l&öschen", DluRect(7, 140, 100, 14), kButton},
    {kBtn, kAxisNewAxesId, "Neue Achsen", DluRect(7, 158, 100, 14), kButton},
    {kBtn, kAxisAssignId, "Kurven zuordnen", DluRect(7, 176, 100, 14), kButton},
    {ControlKind::TabControl, kAxisTabId, "", DluRect(113, 4, 382, 196), WS_TABSTOP},

    // Page 0: scaling.
    {kStatic, 1650, "S&kalieren wie:", DluRect(121, 26, 56, 9), 0},
    {ControlKind::ComboBox, kAxisLinkId, "", DluRect(180, 24, 150, 90), kDropList},
    {kBtn, kAxisTypeGroupId, "Achsentyp", DluRect(121, 40, 90, 58), BS_GROUPBOX},
    {kBtn, 1641, "ungete&ilt", DluRect(127, 51, 80, 10), kFirstRadio},
    {kBtn, 1642, "li&near geteilt", DluRect(127, 63, 80, 10), kRadio},
    {kBtn, 1643, "&log (10²³,..)", DluRect(127, 75, 80, 10), kRadio},
    {kBtn, 1644, "log (1,10,..)", DluRect(127, 87, 80, 10), kRadio},
    {kBtn, kAxisScaleDataId, "Daten &mitskalieren", DluRect(217, 44, 113, 10), kCheck},
    {kBtn, kAxisLabelMinorId, "Zwis&chenteilungen beschriften", DluRect(217, 56, 113, 10), kCheck},
    {kBtn, kAxisReversedId, "&rückläufig", DluRect(217, 68, 113, 10), kCheck},
    {kBtn, 1627, "ohne Achsenlinie", DluRect(217, 80, 113, 10), kCheck},
    {kBtn, 1651, "Grenzen", DluRect(121, 100, 209, 80), BS_GROUPBOX},
    {kStatic, 1652, "&Untergrenze", DluRect(127, 112, 52, 9), 0},
    {kEdit, kAxisLowerId, "", DluRect(182, 110, 80, 12), kField},
    {kStatic, 1653, "&Obergrenze\n\nSkalierung\nder Anzeige:", DluRect(127, 128, 52, 40), 0},
    {kEdit, kAxisUpperId, "", DluRect(182, 126, 80, 12), kField},
    {kStatic, 1654, "&Faktor", DluRect(182, 147, 30, 9), 0},
    {kEdit, kAxisFactorId, "", DluRect(214, 145, 60, 12), kField},
    {kStatic, 1655, "Offset", DluRect(182, 162, 30, 9), 0},
    {kEdit, kAxisOffsetId, "", DluRect(214, 160, 60, 12), kField},
    {kBtn, kAxisWithErrorsId, "Fehlerbalken und &Vektoren einbeziehen", DluRect(121, 185, 209, 10),
     kCheck},
    {kBtn, 1662, "Automatische Anpassung:", DluRect(336, 24, 150, 60), BS_GROUPBOX},
    {kBtn, kAxisAutoBothId, "&Grenzen + Teilung", DluRect(342, 35, 138, 13), kButton},
    {kBtn, kAxisAutoLimitsId, "Grenzen", DluRect(342, 51, 67, 13), kButton},
    {kBtn, kAxisExactLimitsId, "Grenzen e&xakt", DluRect(413, 51, 67, 13), kButton},
    {kBtn, kAxisAutoTicksId, "&Teilung", DluRect(342, 67, 138, 13), kButton},
    {kBtn, 1656, "Teilung", DluRect(336, 88, 150, 108), BS_GROUPBOX},
    {kStatic, 1657, "&Abstand", DluRect(342, 100, 58, 9), 0},
    {kEdit, kAxisStepId, "", DluRect(402, 98, 50, 12), kField},
    {kStatic, 1658, "Anfangsabstan&d", DluRect(342, 115, 58, 9), 0},
    {kEdit, kAxisStartGapId, "", DluRect(402, 113, 50, 12), kField},
    {kBtn, 1628, "x", DluRect(456, 114, 26, 10), kCheck},
    {kStatic, 1659, "&Endabstand", DluRect(342, 130, 58, 9), 0},
    {kEdit, kAxisEndGapId, "", DluRect(402, 128, 50, 12), kField},
    {kBtn, 1629, "x", DluRect(456, 129, 26, 10), kCheck},
    {kBtn, 1630, "//", DluRect(456, 144, 26, 10), kCheck},
    {kStatic, 1660, "Unbeschriftete Teilungen", DluRect(342, 145, 58, 18), 0},
    {kEdit, kAxisUnlabelledId, "", DluRect(402, 147, 40, 12), kField},
    {kStatic, 1661, "&Zwischenteilungen", DluRect(342, 170, 62, 18), 0},
    {kEdit, kAxisMinorId, "", DluRect(406, 172, 40, 12), kField},
    {ControlKind::ComboBox, kAxisLogDivisionId, "", DluRect(406, 172, 76, 80), kDropList},

    // Page 1: labels.
    {kStatic, 1670, "&Achsentext", DluRect(121, 26, 60, 9), 0},
    {kEdit, kAxisTitleId, "", DluRect(121, 36, 244, 12), kField},
    {kBtn, kAxisCentreTitlesId, "&zentrieren (alle Achsen)", DluRect(371, 37, 112, 10), kCheck},
    {kStatic, 1781, "", DluRect(262, 54, 40, 9), 0},
    {kStatic, 1782, "", DluRect(306, 54, 40, 9), 0},
    {kStatic, 1664, "&Marken zeichnen", DluRect(121, 66, 120, 9), 0},
    {kBtn, 1771, "", DluRect(270, 65, 12, 10), kCheck},
    {kBtn, 1772, "", DluRect(314, 65, 12, 10), kCheck},
    {kStatic, 1684, "&Labels zeichnen", DluRect(121, 79, 120, 9), 0},
    {kBtn, 1775, "", DluRect(270, 78, 12, 10), kCheck},
    {kBtn, 1776, "", DluRect(314, 78, 12, 10), kCheck},
    {kBtn, kAxisFreeFormatOnId, "&Freies Labelformat:", DluRect(121, 96, 84, 10), kCheck},
    {ControlKind::ComboBox, kAxisFreeFormatId, "", DluRect(208, 94, 140, 90),
     CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP},
    {kBtn, kAxisFormatHelpId, "?", DluRect(351, 94, 14, 12), kButton},
    {kStatic, kAxisDigitsLabelId, "M&indeststellenzahl der Labels", DluRect(121, 114, 120, 9), 0},
    {kEdit, kAxisDigitsId, "", DluRect(262, 112, 40, 12), kField},
    {kStatic, 1666, "Ma&ximaler Rundungsfehler (%)", DluRect(121, 129, 120, 9), 0},
    {kEdit, kAxisRoundingId, "", DluRect(262, 127, 40, 12), kField},
    {kStatic, 1667, "Außenliegender &Teil der Marken", DluRect(121, 144, 120, 9), 0},
    {kEdit, kAxisTickOutsideId, "", DluRect(262, 142, 40, 12), kField},
    {kStatic, 1668, "Absta&nd  Marke - Label", DluRect(121, 159, 120, 9), 0},
    {kEdit, kAxisLabelGapId, "", DluRect(262, 157, 40, 12), kField},
    {kStatic, 1669, "Abstan&d  Label - Beschriftung", DluRect(121, 174, 120, 9), 0},
    {kEdit, kAxisTitleGapId, "", DluRect(262, 172, 40, 12), kField},
    {kBtn, 1675, "Alle Achsen:", DluRect(371, 56, 115, 130), BS_GROUPBOX},
    {kBtn, kAxisLeadingZerosId, "&Vornullen immer anzeigen", DluRect(376, 68, 108, 18), kCheck},
    {kStatic, 1682, "&Größe der Marken (%)", DluRect(376, 94, 90, 9), 0},
    {kEdit, kAxisMarkSizeId, "", DluRect(376, 105, 40, 12), kField},
    {kStatic, 1683, "R&elative Größe von Zwischenteilungen (%)", DluRect(376, 126, 90, 18), 0},
    {kEdit, kAxisMinorSizeId, "", DluRect(376, 146, 40, 12), kField},

    // Page 2: position and style.
    {kStatic, 1783, "", DluRect(262, 26, 60, 9), 0},
    {kStatic, 1784, "", DluRect(330, 26, 60, 9), 0},
    {kStatic, 1671, "Positio&n der Achse", DluRect(121, 40, 136, 9), 0},
    {kEdit, kAxisPos0Id, "", DluRect(262, 38, 60, 12), kField},
    {kEdit, kAxisPos1Id, "", DluRect(330, 38, 60, 12), kField},
    {kStatic, 1672, "Raster:  Seg&mentlänge", DluRect(121, 56, 136, 9), 0},
    {kEdit, kAxisGrid0Id, "", DluRect(262, 54, 60, 12), kField},
    {kEdit, kAxisGrid1Id, "", DluRect(330, 54, 60, 12), kField},
    {kStatic, 1673, "                gep&unktet", DluRect(121, 70, 136, 9), 0},
    {kBtn, kAxisGrid0Id + 1, "", DluRect(262, 69, 12, 10), kCheck},
    {kBtn, kAxisGrid1Id + 1, "", DluRect(330, 69, 12, 10), kCheck},
    {kStatic, 1674, "                nicht an &Zwischenteilungen", DluRect(121, 84, 136, 9), 0},
    {kBtn, 1773, "", DluRect(262, 83, 12, 10), kCheck},
    {kBtn, 1774, "", DluRect(330, 83, 12, 10), kCheck},
    {kBtn, 1685, "Alle Achsen:", DluRect(121, 100, 365, 94), BS_GROUPBOX},
    {kStatic, 1686, "Pfeilgröße (in %)", DluRect(127, 113, 92, 9), 0},
    {kEdit, kAxisArrowSizeId, "", DluRect(222, 111, 40, 12), kField},
    {kBtn, kAxisArrowFilledId, "gefüll&t", DluRect(266, 112, 40, 10), kCheck},
    {kStatic, 1676, "&Linienstärke (in %)", DluRect(127, 130, 92, 9), 0},
    {kEdit, kAxisLineWidthId, "", DluRect(222, 128, 40, 12), kField},
    {kStatic, 1677, "Rasterlinienstär&ke (relativ, in %)", DluRect(127, 145, 92, 18), 0},
    {kEdit, kAxisGridWidthId, "", DluRect(222, 147, 40, 12), kField},
    {kStatic, 1678, "&Achsenfarbe", DluRect(316, 113, 64, 9), 0},
    {kBtn, kAxisFrameColourId, "", DluRect(382, 111, 80, 13), kButton},
    {kStatic, 1679, "&Rasterfarbe", DluRect(316, 130, 64, 9), 0},
    {kBtn, kAxisGridColourId, "", DluRect(382, 128, 80, 13), kButton},
    {kStatic, 1680, "Label&farbe", DluRect(316, 147, 64, 9), 0},
    {kBtn, kAxisLabelColourId, "", DluRect(382, 145, 80, 13), kButton},
    {kStatic, 1681, "B&eschriftungsfarbe", DluRect(316, 164, 64, 9), 0},
    {kBtn, kAxisTitleColourId, "", DluRect(382, 162, 80, 13), kButton},

    {kBtn, IDOK, "Ok", DluRect(131, 204, 66, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
    {kBtn, IDCANCEL, "Abbrechen", DluRect(204, 204, 66, 14), kButton},
    {kBtn, kCmdRestore, "&Wiederherstellen", DluRect(277, 204, 70, 14), kButton},
    {kBtn, kCmdApply, "&Übernehmen", DluRect(354, 204, 66, 14), kButton},
    {kBtn, kCmdHelp, "&Hilfe", DluRect(427, 204, 66, 14), kButton},
};

} // namespace

// The index is the page number that kAxisPage1In2D and kAxisPage2In2D refer to, so the order must
// stay. std::size keeps each count in step with its list. A fourth entry would not compile until
// kAxisPageCount is raised.
const TabPage kAxisPages[kAxisPageCount] = {
    {kPage0, std::size(kPage0), " &Skalierung  "},
    {kPage1, std::size(kPage1), " &Beschriftung  "},
    {kPage2, std::size(kPage2), " &Position und Stil  "},
};

// Returns the id even when nothing is left to do, so the call can stand where a template id is
// needed.
int RegisterAxisResources() {
  static const bool done = [] {
    // The size leaves a margin around the content: the tab control ends at 113 + 382 = 495 of 500
    // units across, the bottom buttons at 204 + 14 = 218 of 224 down. DS_MODALFRAME gives a frame
    // that cannot be resized, so the fixed rectangles always fit.
    ApplicationModule().Add(DialogSpec{kAxisTemplateId,
                                       "",
                                       {},
                                       {500, 224},
                                       WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                       kControls});
    return true;
  }();
  (void)done;
  return kAxisTemplateId;
}

/*
 * Lays out four dialogs: position and layout of a diagram, its title and caption, the plot's paper
 * settings, and the arrangement of several diagrams. Each has a constant control table and a
 * registration function that adds it on the first call and then returns the stored template
 * number. The functions share no state, so each dialog must be registered by its own function
 * before it is opened. Within a table the order of entries fixes the tab order, the extent of
 * radio groups and the field a label's mnemonic leads to.
 */
#include "plot/props/res/layout_resources.h"

#include "plot/props/res/prop_resources.h"
#include "ui/dialog/hdialog.h"

using namespace platform;
using namespace propres;

namespace {

// Style of the selection box at the top of the first two dialogs. It accepts no typed text, so its
// content can only be one of the entries that code has added. The 80 units of height given with it
// apply to the opened list and do not push down the controls below.
constexpr std::uint32_t kPicker = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;

// The labels for angle and depth have ids while those for X, Y, width and height are -1, so code
// can alter or disable these two labels along with their fields. Layout choices count from 1 above
// the group box: + 2 is 3D and + 3 the contour plot. The boxes for what the frame encloses count
// from 0: + 0 contour projections, + 1 legend, + 2 colour references, + 3 free texts. Reordering
// either set changes the meaning of an offset. The aspect-ratio box starts disabled and needs code
// to release it.
const ControlSpec kLage[] = {
    {ControlKind::ComboBox, kLagePickerId, "", DluRect(7, 6, 100, 80), kPicker},
    {ControlKind::Static, kKeyLabelStaticId, "&1, &2, .., +/-", DluRect(112, 8, 80, 9), 0},
    {ControlKind::Button, -1, "Position und Größe", DluRect(7, 22, 140, 112), BS_GROUPBOX},
    {ControlKind::Static, -1, "&X-Position", DluRect(14, 36, 70, 9), 0},
    {ControlKind::Edit, kLageXId, "", DluRect(86, 34, 54, 12), kField},
    {ControlKind::Static, -1, "&Y-Position", DluRect(14, 52, 70, 9), 0},
    {ControlKind::Edit, kLageYId, "", DluRect(86, 50, 54, 12), kField},
    {ControlKind::Static, -1, "&Breite", DluRect(14, 68, 70, 9), 0},
    {ControlKind::Edit, kLageWidthId, "", DluRect(86, 66, 54, 12), kField},
    {ControlKind::Static, -1, "&Höhe", DluRect(14, 84, 70, 9), 0},
    {ControlKind::Edit, kLageHeightId, "", DluRect(86, 82, 54, 12), kField},
    {ControlKind::Static, kLageAngleLabelId, "Raumachse:   &Winkel", DluRect(14, 100, 70, 9), 0},
    {ControlKind::Edit, kLageAngleId, "", DluRect(86, 98, 54, 12), kField},
    {ControlKind::Static, kLageDepthLabelId, "&Länge", DluRect(14, 116, 70, 9), 0},
    {ControlKind::Edit, kLageDepthId, "", DluRect(86, 114, 54, 12), kField},
    {ControlKind::Button, kLageTypeGroupId, "Layout", DluRect(153, 22, 140, 28), BS_GROUPBOX},
    {ControlKind::Button, kLageTypeGroupId + 1, "2&D", DluRect(160, 34, 34, 10), kFirstRadio},
    {ControlKind::Button, kLageTypeGroupId + 2, "3D", DluRect(198, 34, 34, 10), BS_AUTORADIOBUTTON},
    {ControlKind::Button, kLageTypeGroupId + 3, "&Konturplot", DluRect(236, 34, 54, 10),
     BS_AUTORADIOBUTTON},
    {ControlKind::Button, kLageAspectId, "Seiten&verhält-\nnis erhalten", DluRect(160, 53, 126, 18),
     kCheck | WS_DISABLED},
    {ControlKind::Button, -1, "Rahmen", DluRect(153, 74, 140, 60), BS_GROUPBOX},
    {ControlKind::Button, kLageFrameId, "&Rahmen zeichnen", DluRect(160, 86, 126, 10), kCheck},
    {ControlKind::Static, -1, "Rah&menabstand (in %)", DluRect(160, 102, 88, 9), 0},
    {ControlKind::Edit, kLageFrameDistanceId, "", DluRect(250, 100, 36, 12), kField},
    {ControlKind::Static, -1, "&Schattenbreite   (in %)", DluRect(160, 118, 88, 9), 0},
    {ControlKind::Edit, kLageShadowId, "", DluRect(250, 116, 36, 12), kField},
    {ControlKind::Button, kLageBackgroundId, " H&intergrundfarbe ", DluRect(7, 140, 140, 14),
     kButton},
    {ControlKind::Button, kLageDataAreaColourId, " &Farbe des Datenbereichs ",
     DluRect(153, 140, 140, 14), kButton},
    {ControlKind::Button, -1, "Der Rahmen umschließt", DluRect(7, 158, 286, 25), BS_GROUPBOX},
    {ControlKind::Button, kLageExtentFirstId, "Kont&ur-Projektionen", DluRect(14, 169, 80, 10),
     kCheck},
    {ControlKind::Button, kLageExtentFirstId + 1, "Lege&nde", DluRect(98, 169, 50, 10), kCheck},
    {ControlKind::Button, kLageExtentFirstId + 2, "Farbreferen&zen", DluRect(150, 169, 68, 10),
     kCheck},
    {ControlKind::Button, kLageExtentFirstId + 3, "Freie &Texte", DluRect(222, 169, 66, 10),
     kCheck},
    {ControlKind::Button, kLageFillPlotId, "&Plotbereich ausfüllen", DluRect(7, 189, 96, 14),
     kButton},
    {ControlKind::Button, kLageFillPrintableId, "Bedruckbaren Bereich &ausfüllen",
     DluRect(107, 189, 120, 14), kButton},
    {ControlKind::Button, kCmdRestore, "Rü&ckgängig", DluRect(231, 189, 62, 14), kButton},
    {ControlKind::Button, IDOK, "&Ok", DluRect(7, 208, 52, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(65, 208, 52, 14), kButton},
    {ControlKind::Button, kCmdApply, "&Übernehmen", DluRect(123, 208, 58, 14), kButton},
    {ControlKind::Button, kCmdHelp, "&Hilfe", DluRect(241, 208, 52, 14), kButton},
};

// Title and caption have no label of their own; the mnemonic sits on the group box and moves the
// focus to the next control that can take it. The edit field therefore has to follow its box
// directly: an entry put between "&Titel:" and its field would catch Alt+T instead. The size again
// leaves 7 units at the edges: 7 + 286 = 293 gives the width of 300, and 190 + 14 = 204 the height
// of 211.
const ControlSpec kBeschr[] = {
    {ControlKind::ComboBox, kBeschrPickerId, "", DluRect(7, 6, 100, 80), kPicker},
    {ControlKind::Static, kKeyLabelStaticId, "&1, &2, .., +/-", DluRect(112, 8, 80, 9), 0},
    {ControlKind::Button, -1, "&Titel:", DluRect(7, 22, 286, 30), BS_GROUPBOX},
    {ControlKind::Edit, kBeschrTitleId, "", DluRect(14, 34, 272, 12), kField},
    {ControlKind::Button, -1, "&Unterschrift:", DluRect(7, 56, 286, 44), BS_GROUPBOX},
    {ControlKind::Edit, kBeschrCaptionId, "", DluRect(14, 68, 272, 12), kField},
    {ControlKind::Button, kBeschrCentredId, "z&entriert", DluRect(14, 84, 80, 10), kCheck},
    {ControlKind::Button, -1, "Schrift", DluRect(7, 104, 140, 46), BS_GROUPBOX},
    {ControlKind::Static, -1, "Relative &Schriftgröße", DluRect(14, 118, 80, 9), 0},
    {ControlKind::Edit, kBeschrFontSizeId, "", DluRect(96, 116, 44, 12), kField},
    {ControlKind::Static, -1, "&Zeilenabstand", DluRect(14, 134, 80, 9), 0},
    {ControlKind::Edit, kBeschrLineSpacingId, "", DluRect(96, 132, 44, 12), kField},
    {ControlKind::Button, -1, "Hoch- und Tiefstellung", DluRect(153, 104, 140, 46), BS_GROUPBOX},
    {ControlKind::Static, -1, "&Größenfaktor", DluRect(160, 118, 80, 9), 0},
    {ControlKind::Edit, kBeschrSupSizeId, "", DluRect(242, 116, 44, 12), kField},
    {ControlKind::Static, -1, "&Verschiebung", DluRect(160, 134, 80, 9), 0},
    {ControlKind::Edit, kBeschrSupShiftId, "", DluRect(242, 132, 44, 12), kField},
    {ControlKind::Button, -1, "Abstände", DluRect(7, 154, 286, 28), BS_GROUPBOX},
    {ControlKind::Static, -1, "Abstand zur &Oberkante", DluRect(14, 167, 80, 9), 0},
    {ControlKind::Edit, kBeschrTitleDistanceId, "", DluRect(96, 165, 44, 12), kField},
    {ControlKind::Static, -1, "&Abstand zur Unterkante", DluRect(160, 167, 80, 9), 0},
    {ControlKind::Edit, kBeschrCaptionDistanceId, "", DluRect(242, 165, 44, 12), kField},
    {ControlKind::Button, IDOK, "&Ok", DluRect(7, 190, 48, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(58, 190, 50, 14), kButton},
    {ControlKind::Button, kCmdApply, "&Übernehmen", DluRect(111, 190, 56, 14), kButton},
    {ControlKind::Button, kCmdRestore, "&Wiederherstellen", DluRect(170, 190, 64, 14), kButton},
    {ControlKind::Button, kCmdHelp, "&Hilfe", DluRect(237, 190, 52, 14), kButton},
};

// Three independent choices share this dialog: paper format, decimal sign and multiplication sign.
// Radios clear one another throughout a group, so each set has to begin with kFirstRadio;
// otherwise choosing "&Komma" would also clear the paper format. The choice is the offset from the
// group box, for example + 3 for a freely defined size and + 2 for the comma. The resolution field
// and its label both start disabled, and the label has an id so that the two can be enabled
// together. Help is written "H&ilfe" because Alt+H already leads to "&Höhe".
const ControlSpec kVorgabe[] = {
    {ControlKind::Button, kVorgabeSizeGroupId, "Zielgröße", DluRect(7, 7, 116, 52), BS_GROUPBOX},
    {ControlKind::Button, kVorgabeSizeGroupId + 1, "A&4 Hochformat", DluRect(14, 19, 104, 10),
     kFirstRadio},
    {ControlKind::Button, kVorgabeSizeGroupId + 2, "A4 &Querformat", DluRect(14, 31, 104, 10),
     BS_AUTORADIOBUTTON},
    {ControlKind::Button, kVorgabeSizeGroupId + 3, "frei &definiert", DluRect(14, 43, 104, 10),
     BS_AUTORADIOBUTTON},
    {ControlKind::Button, -1, "Papiergröße", DluRect(129, 7, 124, 52), BS_GROUPBOX},
    {ControlKind::Static, -1, "&Breite (mm)", DluRect(136, 21, 60, 9), 0},
    {ControlKind::Edit, kVorgabeWidthId, "", DluRect(198, 19, 48, 12), kField},
    {ControlKind::Static, -1, "&Höhe (mm)", DluRect(136, 39, 60, 9), 0},
    {ControlKind::Edit, kVorgabeHeightId, "", DluRect(198, 37, 48, 12), kField},
    {ControlKind::Button, kVorgabePaperColourId, " Papier&farbe ", DluRect(7, 64, 116, 14),
     kButton},
    {ControlKind::Static, kVorgabeResolutionLabelId, "&Auflösung (%)", DluRect(136, 67, 60, 9),
     WS_DISABLED},
    {ControlKind::Edit, kVorgabeResolutionId, "", DluRect(198, 65, 48, 12), kField | WS_DISABLED},
    {ControlKind::Button, kVorgabeAbsoluteId, "Absolut&skalierung", DluRect(136, 82, 110, 10),
     kCheck},
    {ControlKind::Button, kVorgabeDecimalGroupId, "Dezimalzeichen", DluRect(7, 84, 116, 40),
     BS_GROUPBOX},
    {ControlKind::Button, kVorgabeDecimalGroupId + 1, "&Punkt", DluRect(14, 96, 100, 10),
     kFirstRadio},
    {ControlKind::Button, kVorgabeDecimalGroupId + 2, "&Komma", DluRect(14, 108, 100, 10),
     BS_AUTORADIOBUTTON},
    {ControlKind::Button, kVorgabeMultiplyGroupId, "Malzeichen", DluRect(129, 84, 124, 40),
     BS_GROUPBOX},
    {ControlKind::Button, kVorgabeMultiplyGroupId + 1, "× (1×10³)", DluRect(136, 96, 100, 10),
     kFirstRadio},
    {ControlKind::Button, kVorgabeMultiplyGroupId + 2, "· (1·10³)", DluRect(136, 108, 100, 10),
     BS_AUTORADIOBUTTON},
    {ControlKind::Button, IDOK, "&Ok", DluRect(7, 132, 56, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(102, 132, 56, 14), kButton},
    {ControlKind::Button, kCmdHelp, "H&ilfe", DluRect(197, 132, 56, 14), kButton},
};

// There is no IDOK here: the default button carries kArrangeRunId, so pressing Enter arrives as
// that command and the dialog's code has to handle it. The five check boxes count from 0 in table
// order: + 0 fixes the number of columns, + 1 fills column by column, + 2 adapts the sizes, + 3
// makes the data areas equal and + 4 keeps to the printable area. The field for the reference
// diagram stands between + 3 and + 4 because it completes the caption of + 3, and its label is
// indented from 7 to 19 to show that.
const ControlSpec kArrange[] = {
    {ControlKind::Static, -1, "Anzahl der &Reihen (bzw. Spalten)", DluRect(7, 9, 150, 9), 0},
    {ControlKind::Edit, kArrangeCountId, "", DluRect(160, 7, 50, 12), kField},
    {ControlKind::Static, -1, "Abstand &zwischen den Diagrammen (mm)", DluRect(7, 25, 150, 9), 0},
    {ControlKind::Edit, kArrangeGapId, "", DluRect(160, 23, 50, 12), kField},
    {ControlKind::Static, -1, "R&andbreite (mm)", DluRect(7, 41, 150, 9), 0},
    {ControlKind::Edit, kArrangeMarginId, "", DluRect(160, 39, 50, 12), kField},
    {ControlKind::Button, kArrangeFirstCheckId, "Spalten&zahl vorgeben", DluRect(7, 58, 240, 10),
     kCheck},
    {ControlKind::Button, kArrangeFirstCheckId + 1, "&Spaltenweise (anstatt in Reihen) anordnen",
     DluRect(7, 71, 240, 10), kCheck},
    {ControlKind::Button, kArrangeFirstCheckId + 2, "&Diagrammgrößen anpassen",
     DluRect(7, 84, 240, 10), kCheck},
    {ControlKind::Button, kArrangeFirstCheckId + 3,
     "&Datenbereich aller Diagramme gleich groß einrichten, ", DluRect(7, 97, 200, 10), kCheck},
    {ControlKind::Static, -1, "basierend auf Diagram&m", DluRect(19, 111, 138, 9), 0},
    {ControlKind::Edit, kArrangeReferenceId, "", DluRect(160, 109, 50, 12), kField},
    {ControlKind::Button, kArrangeFirstCheckId + 4,
     "&Nur den bedruckbaren Bereich des Plots berücksichtigen", DluRect(7, 126, 240, 10), kCheck},
    {ControlKind::Button, kArrangeRunId, "Diagramme an&ordnen", DluRect(7, 144, 84, 14),
     BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(99, 144, 70, 14), kButton},
    {ControlKind::Button, kCmdHelp, "&Hilfe", DluRect(177, 144, 70, 14), kButton},
};

} // namespace

// The template is added during the initialisation of the static, which the language runs once even
// when several threads call at the same time.
int RegisterLageResources() {
  static const int id = AddTemplate(kLageTemplateId, "Größe und Layout", {300, 229}, kLage).number;
  return id;
}

// Registers only the title and caption dialog; calling RegisterLageResources does not make it
// available.
int RegisterBeschrResources() {
  static const int id = AddTemplate(kBeschrTemplateId, "Beschriftung", {300, 211}, kBeschr).number;
  return id;
}

// Callers should open the dialog with the returned number, since obtaining it guarantees that the
// template has been added.
int RegisterVorgabeResources() {
  static const int id = AddTemplate(kVorgabeTemplateId, "Plot-Layout", {260, 153}, kVorgabe).number;
  return id;
}

int RegisterArrangeResources() {
  // The width of 254 comes from the widest check boxes, 7 + 240 = 247 plus a margin of 7, and the
  // height of 165 from the buttons, 144 + 14 = 158 plus 7. A further row has to move the buttons
  // down and raise the height by the same amount.
  static const int id =
      AddTemplate(kArrangeTemplateId, "Diagramme anordnen:", {254, 165}, kArrange).number;
  return id;
}

/*
 * Describes the polynomial dialog as a constant table of controls and registers it on the first
 * call of RegisterPolynomResources. The table goes through propres::AddTemplate into the
 * application's module under the number 2610. The coefficient grid has no entry in the table; only
 * its cell editor does, while the grid's place is given by kPolyGridRect in the header.
 */
#include "plot/props/res/polynom_resources.h"

#include "plot/props/res/prop_resources.h"
#include "ui/dialog/hdialog.h"

using namespace platform;
using namespace propres;

namespace {

// Style for the radio buttons after the first. It has no WS_GROUP, because that style starts a new
// group and an automatic radio button clears only the others of its own group. The first button,
// "aus", adds WS_GROUP and WS_TABSTOP itself.
constexpr std::uint32_t kRadio = BS_AUTORADIOBUTTON;

// The eight radio buttons run from kPolyModeGroupId + 1 to + 8 and stand for display modes 0 to 7,
// so the mode is id - 2646: "Maximalwert" is 2645 + 4 = 2649, mode 3. The label between them has
// no WS_GROUP either; with it, the buttons below would form a second group and two modes could be
// marked at once. The cell editor starts at 7, 101, the corner of kPolyGridRect, and has no border
// of its own, unlike the kField entries.
const ControlSpec kControls[] = {
    {ControlKind::ListBox, kPolyCurveListId, "", DluRect(7, 7, 130, 60),
     LBS_NOTIFY | WS_VSCROLL | WS_HSCROLL | WS_BORDER | WS_TABSTOP},
    {ControlKind::Button, kPolyModeGroupId, "Polynomdarstellung", DluRect(143, 3, 240, 64),
     BS_GROUPBOX},
    {ControlKind::Button, kPolyModeGroupId + 1, "&aus", DluRect(150, 14, 40, 10),
     kRadio | WS_GROUP | WS_TABSTOP},
    {ControlKind::Button, kPolyModeGroupId + 2, "als zusätzliche Kur&ve", DluRect(195, 14, 110, 10),
     kRadio},
    {ControlKind::Static, -1, "Mit der Kurve verknüpft als:", DluRect(150, 28, 150, 9), 0},
    {ControlKind::Button, kPolyModeGroupId + 3, "M&inimalwert", DluRect(150, 39, 72, 10), kRadio},
    {ControlKind::Button, kPolyModeGroupId + 4, "Maximal&wert", DluRect(225, 39, 72, 10), kRadio},
    {ControlKind::Button, kPolyModeGroupId + 5, "Unterer &Grenzwert", DluRect(300, 39, 80, 10),
     kRadio},
    {ControlKind::Button, kPolyModeGroupId + 6, "Oberer Grenzwert", DluRect(150, 52, 72, 10),
     kRadio},
    {ControlKind::Button, kPolyModeGroupId + 7, "&Differenz (Basis)", DluRect(225, 52, 74, 10),
     kRadio},
    {ControlKind::Button, kPolyModeGroupId + 8, "anstelle der Kurve", DluRect(300, 52, 80, 10),
     kRadio},
    {ControlKind::Static, -1, "O&rdnung:", DluRect(7, 75, 36, 9), 0},
    {ControlKind::Edit, kPolyOrderId, "", DluRect(45, 73, 30, 12), kField},
    {ControlKind::Button, kPolyComputeId, "&Berechnen", DluRect(81, 72, 56, 14), kButton},
    {ControlKind::Static, -1, "&Koeffizienten", DluRect(7, 91, 80, 9), 0},
    {ControlKind::Edit, kPolyGridEditId, "", DluRect(7, 101, 60, 10),
     ES_AUTOHSCROLL | ES_RIGHT | WS_TABSTOP},
    {ControlKind::Button, kPolyRangeGroupId, "Anzeige- und Fitbereich des Polynoms",
     DluRect(143, 70, 240, 52), BS_GROUPBOX},
    {ControlKind::Static, -1, "Untergrenze", DluRect(192, 80, 60, 8), 0},
    {ControlKind::Static, -1, "Obergrenze", DluRect(258, 80, 60, 8), 0},
    {ControlKind::Static, kPolyYHeadId, "Y", DluRect(360, 80, 16, 8), 0},
    {ControlKind::Static, kPolyFitRowId, "Anpassung:", DluRect(150, 92, 40, 9), 0},
    {ControlKind::Edit, kPolyFitLowId, "", DluRect(192, 90, 60, 12), kField},
    {ControlKind::Edit, kPolyFitHighId, "", DluRect(258, 90, 60, 12), kField},
    {ControlKind::Button, kPolyProposeFitId, "<- Vorschlag", DluRect(323, 89, 54, 14), kButton},
    {ControlKind::Static, kPolyDisplayRowId, "Anzeige:", DluRect(150, 107, 40, 9), 0},
    {ControlKind::Edit, kPolyDisplayLowId, "", DluRect(192, 105, 60, 12), kField},
    {ControlKind::Edit, kPolyDisplayHighId, "", DluRect(258, 105, 60, 12), kField},
    {ControlKind::Button, kPolyProposeDisplayId, "<- Vorschlag", DluRect(323, 104, 54, 14),
     kButton},
    {ControlKind::Button, -1, "Optionen zur Darstellung", DluRect(143, 125, 240, 54), BS_GROUPBOX},
    {ControlKind::Button, kPolyColourLikeCurveId, "Farbe wie K&urve", DluRect(150, 136, 82, 10),
     kCheck},
    {ControlKind::Static, -1, "&Farbe:", DluRect(238, 137, 26, 9), 0},
    {ControlKind::Edit, kPolyColourId, "", DluRect(266, 135, 30, 12), kField},
    {ControlKind::Button, kPolyColourButtonId, "<< Palette", DluRect(302, 134, 50, 14), kButton},
    {ControlKind::Button, kPolyPatternedId, "&Linien gemustert", DluRect(150, 150, 82, 10), kCheck},
    {ControlKind::Static, kPolyPatternLabelId, "Muster-&Code", DluRect(238, 151, 50, 9), 0},
    {ControlKind::Edit, kPolyPatternId, "", DluRect(292, 149, 40, 12), kField},
    {ControlKind::Button, kPolyStyleLikeCurveId, "S&til wie Kurve", DluRect(150, 164, 82, 10),
     kCheck},
    {ControlKind::Static, kPolyDensityLabelId, "&Musterdichte", DluRect(238, 165, 50, 9), 0},
    {ControlKind::Edit, kPolyDensityId, "", DluRect(292, 163, 40, 12), kField},
    {ControlKind::Button, -1, "Alle Polynome", DluRect(7, 177, 130, 27), BS_GROUPBOX},
    {ControlKind::Static, -1, "&Punktdichte", DluRect(14, 189, 50, 9), 0},
    {ControlKind::Edit, kPolyPointDensityId, "", DluRect(70, 187, 40, 12), kField},
    {ControlKind::Button, IDOK, "&Ok", DluRect(143, 188, 56, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(204, 188, 56, 14), kButton},
    {ControlKind::Button, kCmdApply, "&Übernehmen", DluRect(265, 188, 56, 14), kButton},
    {ControlKind::Button, kCmdHelp, "&Hilfe", DluRect(327, 188, 56, 14), kButton},
};

} // namespace

int RegisterPolynomResources() {
  // Registered once, on the first call, through the static's initialisation. Width and height
  // follow from the outermost controls plus a margin of 7 units: 143 + 240 + 7 = 390, and the
  // button row gives 188 + 14 + 7 = 209. A control placed further out needs a larger size here.
  static const int id = AddTemplate(kPolyTemplateId, "Polynom", {390, 209}, kControls).number;
  return id;
}

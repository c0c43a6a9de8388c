/*
 * Describes the legend dialog as a constant table of controls and registers it on the first call
 * of RegisterLegendResources. The styles shared with the other property dialogs come from propres,
 * and so does AddTemplate, which passes the table on to the application's module. The table holds
 * only positions, styles and captions, no values of a legend.
 */
#include "plot/props/res/legend_resources.h"

#include "plot/props/res/prop_resources.h"
#include "ui/dialog/hdialog.h"

using namespace platform;
using namespace propres;

namespace {

// The order of the entries matters as in a Win32 dialog: Tab follows it, and the & key of a label
// moves on to the next control that can take the focus, so a label must stand directly before its
// field. Entries with id -1 share that number and cannot be told apart by it. The flag boxes are
// not in numerical order: "zentrieren" is the first flag id, yet it stands next to the title
// field.
const ControlSpec kControls[] = {
    {ControlKind::ComboBox, kLegendPickerId, "", DluRect(7, 6, 100, 80),
     CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
    {ControlKind::Static, kKeyLabelStaticId, "&1, &2, .., +/-", DluRect(112, 8, 80, 9), 0},
    {ControlKind::Button, kLegendShownId, "&Legende anzeigen", DluRect(7, 24, 150, 10), kCheck},
    {ControlKind::Button, kLegendFrameId, "&Rahmen zeichnen", DluRect(7, 37, 150, 10), kCheck},
    {ControlKind::Button, kLegendCurveColoursId, "Textfarbe wie &Kurven", DluRect(7, 50, 150, 10),
     kCheck},
    {ControlKind::Button, kLegendTransparentId, "&Transparent", DluRect(7, 63, 150, 10), kCheck},
    {ControlKind::Static, -1, "&Hintergrundfarbe", DluRect(7, 80, 70, 9), 0},
    {ControlKind::Button, kLegendBackgroundId, "", DluRect(80, 77, 77, 14), kButton},
    {ControlKind::Static, -1, "&Schriftgröße in %", DluRect(7, 98, 100, 9), 0},
    {ControlKind::Edit, kLegendTextSizeId, "", DluRect(112, 96, 45, 12), kField},
    {ControlKind::Static, -1,
     "&Breite des Symbolbereichs (in Zeichenbreiten):", DluRect(7, 113, 102, 18), 0},
    {ControlKind::Edit, kLegendSymbolWidthId, "", DluRect(112, 115, 45, 12), kField},
    {ControlKind::Button, -1, "Position", DluRect(166, 22, 157, 116), BS_GROUPBOX},
    {ControlKind::Static, -1, "&X-Position", DluRect(173, 36, 50, 9), 0},
    {ControlKind::Edit, kLegendXId, "", DluRect(226, 34, 54, 12), kField},
    {ControlKind::Static, -1, "&Y-Position", DluRect(173, 52, 50, 9), 0},
    {ControlKind::Edit, kLegendYId, "", DluRect(226, 50, 54, 12), kField},
    {ControlKind::Button, kLegendFlagsFirstId + 1, "n&ach links", DluRect(173, 67, 70, 10), kCheck},
    {ControlKind::Button, kLegendFlagsFirstId + 2, "&nach oben", DluRect(246, 67, 70, 10), kCheck},
    {ControlKind::Button, kLegendFlagsFirstId + 3, "&Frei im Plot positionieren",
     DluRect(173, 80, 143, 10), kCheck},
    {ControlKind::Static, kLegendPreviewId, "", DluRect(173, 93, 143, 40), SS_NOTIFY},
    {ControlKind::Button, kLegendFlagsFirstId + 4, "&Reihenfolge umkehren",
     DluRect(166, 142, 157, 10), kCheck},
    {ControlKind::Static, -1, "T&itel:", DluRect(7, 160, 30, 9), 0},
    {ControlKind::Edit, kLegendTitleId, "", DluRect(40, 158, 220, 12), kField},
    {ControlKind::Button, kLegendFlagsFirstId, "&zentrieren", DluRect(266, 159, 57, 10), kCheck},
    {ControlKind::ListBox, kLegendCurveListId, "", DluRect(7, 176, 150, 52),
     LBS_NOTIFY | WS_VSCROLL | WS_HSCROLL | WS_BORDER | WS_TABSTOP},
    {ControlKind::Static, kLegendEntryLabelId, "", DluRect(166, 176, 157, 9), 0},
    {ControlKind::Edit, kLegendEntryId, "", DluRect(166, 186, 157, 12), kField},
    {ControlKind::Static, kLegendPolyLabelId, "Eintrag zum &Polynom:", DluRect(166, 203, 157, 9),
     0},
    {ControlKind::Edit, kLegendPolyEntryId, "", DluRect(166, 213, 157, 12), kField},
    {ControlKind::Button, IDOK, "&Ok", DluRect(7, 236, 56, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(70, 236, 56, 14), kButton},
    {ControlKind::Button, kCmdApply, "&Übernehmen", DluRect(133, 236, 58, 14), kButton},
    {ControlKind::Button, kCmdRestore, "Rü&ckgängig", DluRect(198, 236, 58, 14), kButton},
    {ControlKind::Button, kCmdHelp, "H&ilfe", DluRect(263, 236, 60, 14), kButton},
};

} // namespace

int RegisterLegendResources() {
  // The function-local static runs AddTemplate on the first call only; later calls just return the
  // stored number. The size leaves a margin of 7 units: the right column ends at 166 + 157 = 323
  // and the buttons at 236 + 14 = 250, which gives 330 by 257. Moving those controls means
  // changing it too.
  static const int id = AddTemplate(kLegendTemplateId, "Legende", {330, 257}, kControls).number;
  return id;
}

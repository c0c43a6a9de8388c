/*
 * Lays out the dialog for the three free texts of a curve and registers it on first request. One
 * table holds the curve list, a position row for each text, the colour settings for the texts of
 * all curves and the three text fields. Code reaches the fields of a text by adding its index to
 * the first id of a column, so the rows and the id runs have to agree.
 */
#include "plot/props/res/free_text_resources.h"

#include "plot/props/res/prop_resources.h"
#include "ui/dialog/hdialog.h"

using namespace platform;
using namespace propres;

namespace {

// Index 0 to 2 selects text 1 to 3 in the X, Y, relative and text runs. The chained boxes start
// with text 2, as the first text has no predecessor, so their index is one lower: text 3 uses
// kTexteXFirstId + 2 but kTexteChainedFirstId + 1. Entries are listed row by row because Tab
// follows table order, and each label comes right before its field because its mnemonic moves the
// focus to the next control that can take it. LBS_NOTIFY lets the dialog hear of a new selection
// in the curve list.
const ControlSpec kControls[] = {
    {ControlKind::ListBox, kTexteCurveListId, "", DluRect(7, 7, 120, 86),
     LBS_NOTIFY | WS_VSCROLL | WS_HSCROLL | WS_BORDER | WS_TABSTOP},
    {ControlKind::Button, -1, "Position im Diagramm", DluRect(133, 3, 228, 64), BS_GROUPBOX},
    {ControlKind::Static, -1, "X", DluRect(180, 13, 40, 8), 0},
    {ControlKind::Static, -1, "Y", DluRect(224, 13, 40, 8), 0},
    {ControlKind::Static, -1, "relativ zur Kurve", DluRect(266, 13, 56, 8), 0},
    {ControlKind::Static, -1, "verkettet", DluRect(324, 13, 34, 8), 0},
    {ControlKind::Static, -1, "Te&xt 1", DluRect(140, 25, 34, 9), 0},
    {ControlKind::Edit, kTexteXFirstId, "", DluRect(178, 23, 40, 12), kField},
    {ControlKind::Edit, kTexteYFirstId, "", DluRect(222, 23, 40, 12), kField},
    {ControlKind::Button, kTexteRelativeFirstId, "", DluRect(284, 24, 10, 10), kCheck},
    {ControlKind::Static, -1, "Text 2", DluRect(140, 39, 34, 9), 0},
    {ControlKind::Edit, kTexteXFirstId + 1, "", DluRect(178, 37, 40, 12), kField},
    {ControlKind::Edit, kTexteYFirstId + 1, "", DluRect(222, 37, 40, 12), kField},
    {ControlKind::Button, kTexteRelativeFirstId + 1, "", DluRect(284, 38, 10, 10), kCheck},
    {ControlKind::Button, kTexteChainedFirstId, "", DluRect(334, 38, 10, 10), kCheck},
    {ControlKind::Static, -1, "Text 3", DluRect(140, 53, 34, 9), 0},
    {ControlKind::Edit, kTexteXFirstId + 2, "", DluRect(178, 51, 40, 12), kField},
    {ControlKind::Edit, kTexteYFirstId + 2, "", DluRect(222, 51, 40, 12), kField},
    {ControlKind::Button, kTexteRelativeFirstId + 2, "", DluRect(284, 52, 10, 10), kCheck},
    {ControlKind::Button, kTexteChainedFirstId + 1, "", DluRect(334, 52, 10, 10), kCheck},
    {ControlKind::Button, -1, "Texte aller Kurven", DluRect(133, 70, 228, 26), BS_GROUPBOX},
    {ControlKind::Button, kTexteColourId, "Text&farbe", DluRect(140, 79, 96, 14), kButton},
    {ControlKind::Button, kTexteInCurveColourId, "Texte in &Kurvenfarbe", DluRect(244, 81, 112, 10),
     kCheck},
    {ControlKind::Static, -1, "&Text 1:", DluRect(7, 102, 30, 9), 0},
    {ControlKind::Edit, kTexteTextFirstId, "", DluRect(40, 100, 321, 12), kField},
    {ControlKind::Static, -1, "Text 2:", DluRect(7, 117, 30, 9), 0},
    {ControlKind::Edit, kTexteTextFirstId + 1, "", DluRect(40, 115, 321, 12), kField},
    {ControlKind::Static, -1, "Text 3:", DluRect(7, 132, 30, 9), 0},
    {ControlKind::Edit, kTexteTextFirstId + 2, "", DluRect(40, 130, 321, 12), kField},
    {ControlKind::Button, IDOK, "&Ok", DluRect(7, 150, 60, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(74, 150, 60, 14), kButton},
    {ControlKind::Button, kCmdApply, "&Übernehmen", DluRect(141, 150, 60, 14), kButton},
    {ControlKind::Button, kCmdHelp, "&Hilfe", DluRect(301, 150, 60, 14), kButton},
};

} // namespace

// The first call adds the template and keeps the number of the result; later calls return the kept
// number without adding anything.
int RegisterTexteResources() {
  static const int id = AddTemplate(kTexteTemplateId, "Freie Texte", {368, 171}, kControls).number;
  return id;
}

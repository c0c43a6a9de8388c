/*
 * Describes the contour dialog in a single control table and registers it as a template. Unlike a
 * dialog with tab pages it shows everything at once, so many texts and two group boxes can do with
 * the id -1. The choices are coded in the ids: a radio button is its group's id plus 1, 2 and so
 * on, and the fifteen placement boxes count up from kContourFirstPlaceId. Renumbering or
 * reordering them changes what a choice means to code that works from the offset.
 */
#include "plot/props/res/contour_resources.h"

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
// Buttons after the first of a set. The first one takes kFirstRadio, which keeps the four sets of
// this dialog (interpolation, colouring, label position, levels) from clearing each other.
constexpr std::uint32_t kRadio = BS_AUTORADIOBUTTON;

// The five placement boxes of plane k: the first beside the plane's name, four below it.
#define PLANE_ROW(k, name, y, a, b, c, d)                                                          \
  {ControlKind::Button, kContourFirstPlaceId + 5 * (k), name, DluRect(13, y, 100, 10), kCheck},    \
      {ControlKind::Button, kContourFirstPlaceId + 5 * (k) + 1, a, DluRect(21, (y) + 12, 50, 10),  \
       kCheck},                                                                                    \
      {ControlKind::Button, kContourFirstPlaceId + 5 * (k) + 2, b, DluRect(73, (y) + 12, 52, 10),  \
       kCheck},                                                                                    \
      {ControlKind::Button, kContourFirstPlaceId + 5 * (k) + 3, c, DluRect(127, (y) + 12, 50, 10), \
       kCheck},                                                                                    \
  {                                                                                                \
    ControlKind::Button, kContourFirstPlaceId + 5 * (k) + 4, d, DluRect(179, (y) + 12, 50, 10),    \
        kCheck                                                                                     \
  }

// PLANE_ROW expands to five table rows, a macro because the rows must land directly in the
// initialiser. Box j of plane k has id 2345 + 5k + j: the labelling box of the first projection is
// 2345 + 5 + 2 = 2352, placement bit 7. A fourth plane would start at 2360 and collide with the
// boundary colour button. The label positions run counter-clockwise in steps of 45 degrees, so
// button n stands for (n - 1) * 45: 3 is above, 7 below. kContourGridId has no row here; its cell
// editor sits at the top left of kContourGridRect.
const ControlSpec kControls[] = {
    {ControlKind::Button, -1, "Position + Darstellung:", DluRect(7, 3, 228, 80), BS_GROUPBOX},
    PLANE_ROW(0, "im &Raum am Konturniveau", 14, "als Fl&ächen", "bes&chriftet", "über Kurve",
              "Farbstufen"),
    PLANE_ROW(1, "&Projektion auf Z =", 38, "als Fläche", "besc&hriftet", "über Kurve",
              "Farbstufen"),
    {ControlKind::Edit, kContourPlaneZ1Id, "", DluRect(116, 37, 40, 12), kField},
    PLANE_ROW(2, "Projektion auf &Z =", 62, "als Fläche", "beschriftet", "über Kurve",
              "Farbstufen"),
    {ControlKind::Edit, kContourPlaneZ2Id, "", DluRect(116, 61, 40, 12), kField},

    {ControlKind::Button, kContourInterpolationGroupId, "Interpolation:", DluRect(7, 85, 228, 36),
     BS_GROUPBOX},
    {ControlKind::Static, -1, "Linien:", DluRect(13, 96, 26, 9), 0},
    {ControlKind::Button, kContourInterpolationGroupId + 1, "&linear", DluRect(42, 95, 40, 10),
     kFirstRadio},
    {ControlKind::Button, kContourInterpolationGroupId + 2, "&kubische Splines",
     DluRect(86, 95, 80, 10), kRadio},
    {ControlKind::Button, kContourInterpolationGroupId + 3, "&B-Splines,", DluRect(42, 107, 48, 10),
     kRadio},
    {ControlKind::Static, -1, "&Ordnung:", DluRect(92, 108, 34, 9), 0},
    {ControlKind::Edit, kContourOrderId, "", DluRect(128, 106, 28, 12), kField},

    {ControlKind::Button, kContourColouringGroupId, "Farben:", DluRect(7, 123, 228, 46),
     BS_GROUPBOX},
    {ControlKind::Button, kContourColouringGroupId + 1, "&monochrom (mit Kurvenfarbe)",
     DluRect(13, 133, 140, 10), kFirstRadio},
    {ControlKind::Button, kContourColouringGroupId + 2, "Farbkodier&ung (mit Kurvenfarben)",
     DluRect(13, 144, 140, 10), kRadio},
    {ControlKind::Button, kContourColouringGroupId + 3, "&eigene Farbe:", DluRect(13, 155, 62, 10),
     kRadio},
    {ControlKind::Button, kContourOwnColourId, "Farbe", DluRect(78, 153, 90, 13), kButton},
    {ControlKind::Button, kContourBoundaryColourId,
     "&Grenzlinienfarbe in Flächen:", DluRect(7, 171, 161, 13), kButton},
    {ControlKind::Static, -1, "Fl&ächenfarbdichte:", DluRect(7, 189, 70, 9), 0},
    {ControlKind::Edit, kContourColourDensityId, "", DluRect(80, 187, 34, 12), kField},

    {ControlKind::Button, -1, "Beschriftung:", DluRect(241, 3, 192, 92), BS_GROUPBOX},
    {ControlKind::Button, kContourLabelLikeContourId, "Farbe wie die Kon&tur",
     DluRect(247, 14, 96, 10), kCheck},
    {ControlKind::Static, -1, "Gr&öße (%)", DluRect(350, 15, 38, 9), 0},
    {ControlKind::Edit, kContourLabelSizeId, "", DluRect(392, 13, 34, 12), kField},
    {ControlKind::Static, -1, "Winkel (Grad)", DluRect(247, 29, 50, 9), 0},
    {ControlKind::Edit, kContourAngleId, "", DluRect(298, 27, 32, 12), kField},
    {ControlKind::Button, kContourAngleFromContourId, "von der Kontur ausgehen",
     DluRect(334, 28, 96, 10), kCheck},
    {ControlKind::Button, kContourLabelPlaceGroupId, "Position", DluRect(247, 42, 72, 49),
     BS_GROUPBOX},
    // A ring around the point: right, upper right, above, upper left, left, lower left, below,
    // lower right.
    {ControlKind::Button, kContourLabelPlaceGroupId + 1, "", DluRect(300, 62, 10, 10), kFirstRadio},
    {ControlKind::Button, kContourLabelPlaceGroupId + 2, "", DluRect(294, 52, 10, 10), kRadio},
    {ControlKind::Button, kContourLabelPlaceGroupId + 3, "", DluRect(279, 50, 10, 10), kRadio},
    {ControlKind::Button, kContourLabelPlaceGroupId + 4, "", DluRect(264, 52, 10, 10), kRadio},
    {ControlKind::Button, kContourLabelPlaceGroupId + 5, "", DluRect(258, 62, 10, 10), kRadio},
    {ControlKind::Button, kContourLabelPlaceGroupId + 6, "", DluRect(264, 72, 10, 10), kRadio},
    {ControlKind::Button, kContourLabelPlaceGroupId + 7, "", DluRect(279, 76, 10, 10), kRadio},
    {ControlKind::Button, kContourLabelPlaceGroupId + 8, "", DluRect(294, 72, 10, 10), kRadio},
    {ControlKind::Static, -1, "+", DluRect(281, 63, 8, 9), SS_CENTER},
    {ControlKind::Static, -1, "&Format:", DluRect(325, 46, 40, 9), 0},
    {ControlKind::ComboBox, kContourFormatId, "", DluRect(325, 56, 88, 90),
     CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP},
    {ControlKind::Button, kContourFormatHelpId, "?", DluRect(415, 56, 13, 12), kButton},

    {ControlKind::Button, kContourLevelGroupId, "Niveaus:", DluRect(241, 97, 192, 72), BS_GROUPBOX},
    {ControlKind::Button, kContourLevelGroupId + 1, "&wie Skalierung (mit Label)",
     DluRect(247, 107, 100, 10), kFirstRadio},
    {ControlKind::Button, kContourLevelGroupId + 2, "wie &Skalierung (alle)",
     DluRect(247, 118, 100, 10), kRadio},
    {ControlKind::Button, kContourLevelGroupId + 3, "&diskrete Werte", DluRect(247, 129, 100, 10),
     kRadio},
    {ControlKind::Button, kContourLevelGroupId + 4, "diskret, &inkrementell",
     DluRect(247, 140, 100, 10), kRadio},
    {ControlKind::Static, kContourCountLabelId, "&Anzahl:", DluRect(247, 154, 30, 9), 0},
    {ControlKind::Edit, kContourCountId, "", DluRect(280, 152, 34, 12), kField},
    {ControlKind::Edit, kContourGridEditId, "", DluRect(350, 107, 60, 10),
     ES_AUTOHSCROLL | ES_RIGHT | WS_TABSTOP},

    {ControlKind::Static, -1, "Ma&ximale Anzahl von Konturen pro Niveau", DluRect(241, 173, 156, 9),
     0},
    {ControlKind::Edit, kContourMaxLinesId, "", DluRect(399, 171, 34, 12), kField},

    {ControlKind::Button, IDOK, "&Ok", DluRect(176, 186, 56, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(240, 186, 60, 14), kButton},
    {ControlKind::Button, kCmdApply, "&Übernehmen", DluRect(308, 186, 60, 14), kButton},
    {ControlKind::Button, kCmdHelp, "&Hilfe", DluRect(376, 186, 57, 14), kButton},
};

#undef PLANE_ROW

} // namespace

// Adds the template on the first call and afterwards just returns its id. It must have run before
// the dialog is created from the application's module, so calling it directly before opening the
// dialog is enough.
int RegisterContourResources() {
  // The lambda needs no capture because the control table has static storage. That also keeps the
  // table valid until the program ends, whether the module copies it or refers to it.
  static const bool done = [] {
    // The right column ends at 241 + 192 = 433 and the buttons at 186 + 14 = 200, which leaves 7
    // and 4 units inside 440 by 204. A row added below the buttons needs a larger height here as
    // well.
    ApplicationModule().Add(DialogSpec{kContourTemplateId,
                                       "Konturlinien und -flächen",
                                       {},
                                       {440, 204},
                                       WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                       kControls});
    // The value itself is not used; it gives the static something to hold so that its initialiser
    // runs.
    return true;
  }();
  (void)done;
  return kContourTemplateId;
}

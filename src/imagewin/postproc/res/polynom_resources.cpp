/*
 * Describes a compact form of the polynomial correction dialog and registers it with the
 * application's module. The control table is built at namespace scope from helpers that fix the
 * columns and styles, and the register function hands it over once. Callers open the dialog
 * through the returned id and reach the option boxes by bit number.
 */
#include "imagewin/postproc/res/polynom_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"
#include "ui/dialog/hdialog.h"

using namespace platform;

namespace {

constexpr std::uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr std::uint32_t kDefault = BS_DEFPUSHBUTTON | WS_TABSTOP;
constexpr std::uint32_t kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr std::uint32_t kNumber = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr std::uint32_t kFrame = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

// Labels start at 10 and are 230 wide, so they end at 240, just before the edit column. A wider
// label needs this column and the dialog width changed with it.
constexpr int kEditX = 246, kEditW = 50;

constexpr ControlSpec Label(const char *text, int y, int h = 9) {
  return {ControlKind::Static, -1, text, DluRect(10, y + 2, 230, h), 0};
}
constexpr ControlSpec Number(int id, int y) {
  return {ControlKind::Edit, id, "", DluRect(kEditX, y, kEditW, 12), kNumber};
}
// Both columns are 140 wide: the left ends at 150 before the right one starts at 156, which ends
// at 296 inside the frame. Texts too long for that get a height of 20 for a second line.
constexpr ControlSpec Check(int bit, const char *text, int x, int y, int h = 10) {
  return {ControlKind::Button, kPolyFirstCheckId + bit, text, DluRect(x, y, 140, h), kCheck};
}

// The option bits are not in table order, because the boxes are arranged by topic: bit 8 stands
// beside bit 0 and bit 9 beside bit 1. Code reading the dialog must go by id and not by position.
const ControlSpec kPolynom[] = {
    {ControlKind::Button, -1, "Polynom", DluRect(4, 2, 298, 80), BS_GROUPBOX},
    Label("&Ordnung des Korrektur-Polynoms (abschalten mit -1):", 12),
    Number(kPolyOrderId, 12),
    Label("Nur Pixel bewerten mit &Helligkeiten bis (0.01..255):", 28),
    Number(kPolyLimitId, 28),
    Label("Nur Pixel bewerten mit &Gewichten ab:", 44),
    Number(kPolyWeightId, 44),
    Label("Polynome abschnittweise anpassen in Ka&cheln\n der Breite bzw. Höhe (abschalten mit 0):",
          58, 18),
    Number(kPolyTileId, 62),
    {ControlKind::Button, -1, "Optionen", DluRect(4, 86, 298, 116), BS_GROUPBOX},
    Check(0, "&Alle Farbebenen gemeinsam korrigieren", 10, 96),
    Check(8, "Auch abgeschaltete &Farbebenen korrigieren (wenn gemeinsam)", 156, 94, 20),
    Check(1, "&Neues Fenster für das Ergebnisbild erzeugen", 10, 114),
    Check(9, "N&ur den Weiß-Anteil korrigieren (wenn gemeinsam)", 156, 114, 20),
    Check(2, "&Das gesamte Bild erhalten", 10, 134),
    Check(3, "&Korrektur auch außerhalb des Ausschnitts anwenden", 156, 134, 20),
    Check(4, "&Waagrechte Streifen korrigieren", 10, 154),
    Check(5, "&Senkrechte Streifen korrigieren", 156, 154),
    Check(6, "&Radial-symmetrisches Polynom", 10, 170),
    Check(7, "&Polynom nur für die Streifen-\nAnalyse verwenden", 156, 168, 20),
    Check(10, "Nur Pixel in der &Bereichsliste bewerten", 10, 188),
    Check(11, "Pi&xel der Bereichsliste ausschließen", 156, 188),
    {ControlKind::Button, kPolyOkId, "&Ok", DluRect(4, 208, 60, 14), kDefault},
    {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(72, 208, 60, 14), kButton},
};

} // namespace

int RegisterPolynomResources() {
  // Registration happens inside the initialiser of a static local, so repeated calls do not add
  // the template again.
  static const bool done = [] {
    ApplicationModule().Add(DialogSpec{kPolynomDialog,
                                       "Ausleuchtungs/Untergrundkorrektur durch Polynom-Anpassung",
                                       {},
                                       {306, 228},
                                       kFrame,
                                       kPolynom});
    return true;
  }();
  (void)done;
  return kPolynomDialog;
}

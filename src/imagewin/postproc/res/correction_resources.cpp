/*
 * Supplies the templates for the image corrections: a fixed table for the polynomial background
 * dialog, and row templates computed for a given number of parameters. Small constexpr helpers
 * turn positions and option bits into control entries. Both register functions add their templates
 * to the application's module on the first call and afterwards only return an id. The row
 * templates leave their texts empty, to be filled in by the dialog that uses them.
 */
#include "imagewin/postproc/res/correction_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"
#include "ui/dialog/hdialog.h"
#include "ui/dialog/res/auto_resources.h"

#include <memory>
#include <vector>

using namespace platform;

namespace {

constexpr std::uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr std::uint32_t kDefault = BS_DEFPUSHBUTTON | WS_TABSTOP;
constexpr std::uint32_t kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr std::uint32_t kNumber = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr std::uint32_t kFrame = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

constexpr int kEditX = 364, kEditW = 50;

// The text sits 2 units below y, so that a label and an edit field given the same y line up.
constexpr ControlSpec Label(const char *text, int y, int h = 9) {
  return {ControlKind::Static, -1, text, DluRect(10, y + 2, 330, h), 0};
}
constexpr ControlSpec Number(int id, int y) {
  return {ControlKind::Edit, id, "", DluRect(kEditX, y, kEditW, 12), kNumber};
}
// The id is the first check id plus the option bit, so moving a box in the table does not change
// its meaning. Boxes with x below 100 form the left column and end at 180 at most, before the
// right column at 184; the right ones end at 416, inside the frame.
constexpr ControlSpec Check(int bit, const char *text, int x, int y, int h = 10) {
  return {ControlKind::Button, kPolyFirstCheckId + bit, text, DluRect(x, y, x < 100 ? 170 : 232, h),
          kCheck};
}

// The order of the entries is also the tab order. The shortcut key of a label passes the focus to
// the next control that can take it, so a Label must stay directly before its Number.
const ControlSpec kPolynom[] = {
    {ControlKind::Button, -1, "Polynom", DluRect(4, 2, 416, 80), BS_GROUPBOX},
    Label("&Ordnung des Korrektur-Polynoms (abschalten mit -1):", 12),
    Number(kPolyOrderId, 12),
    Label("Nur Pixel bewerten mit &Helligkeiten bis (0.01..255):", 28),
    Number(kPolyLimitId, 28),
    Label("Nur Pixel bewerten mit &Gewichten ab:", 44),
    Number(kPolyWeightId, 44),
    Label("Polynome abschnittweise anpassen in Ka&cheln\n der Breite bzw. Höhe (abschalten mit 0):",
          58, 18),
    Number(kPolyTileId, 62),
    {ControlKind::Button, -1, "Optionen", DluRect(4, 86, 416, 116), BS_GROUPBOX},
    Check(0, "&Alle Farbebenen gemeinsam korrigieren", 10, 100),
    Check(8, "Auch abgeschaltete &Farbebenen korrigieren (wenn gemeinsam)", 184, 100),
    Check(1, "&Neues Fenster für das Ergebnisbild erzeugen", 10, 117),
    Check(9, "N&ur den Weiß-Anteil korrigieren (wenn gemeinsam)", 184, 117),
    Check(2, "&Das gesamte Bild erhalten", 10, 134),
    Check(3, "&Korrektur auch außerhalb des Ausschnitts anwenden", 184, 134),
    Check(4, "&Waagrechte Streifen korrigieren", 10, 154),
    Check(5, "&Senkrechte Streifen korrigieren", 184, 154),
    Check(6, "&Radial-symmetrisches Polynom", 10, 170),
    Check(7, "&Polynom nur für die Streifen-\nAnalyse verwenden", 184, 168, 20),
    Check(10, "Nur Pixel in der &Bereichsliste bewerten", 10, 188),
    Check(11, "Pi&xel der Bereichsliste ausschließen", 184, 188),
    {ControlKind::Button, kPolyOkId, "&Ok", DluRect(4, 208, 60, 14), kDefault},
    {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(72, 208, 60, 14), kButton},
};

// The rows of the correction parameters: as the generated row templates, with labels wide
// enough for their longest texts.
std::unique_ptr<DialogTemplate> MakeWideRows(int rows) {
  constexpr int kRowHeight = 22, kWidth = 330;
  // For 8 rows the buttons start at 7 + 8 * 22 + 4 = 187 and the dialog is 208 units high.
  const int buttonsTop = 7 + rows * kRowHeight + 4;
  auto t = std::make_unique<DialogTemplate>("", Size{kWidth, buttonsTop + 21}, kFrame,
                                            FontSpec{"MS Sans Serif", 8});
  for (int i = 0; i < rows; ++i) {
    const int y = 7 + i * kRowHeight;
    t->Add(ControlKind::Static, kAutoLabelId + i, "", DluRect(7, y, 240, 18), SS_LEFT);
    t->Add(ControlKind::Edit, kAutoEditId + i, "", DluRect(253, y + 2, 70, 12), kNumber);
    // The check box covers the label and the edit field of its row and therefore starts hidden. A
    // row that is a yes/no option has to show it in place of the other two.
    t->Add(ControlKind::Button, kAutoCheckId + i, "", DluRect(7, y, 316, 18),
           BS_AUTOCHECKBOX | WS_TABSTOP | kHidden);
  }
  t->Add(ControlKind::Button, IDOK, "&OK", DluRect(kWidth / 2 - 56, buttonsTop, 50, 14), kDefault);
  t->Add(ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(kWidth / 2 + 6, buttonsTop, 50, 14),
         kButton);
  return t;
}

} // namespace

int RegisterCorrectionRows(int rows) {
  static const bool done = [] {
    // The vector is static, so the templates live on after registration and whatever the
    // registered specs share with them stays valid.
    static std::vector<std::unique_ptr<DialogTemplate>> kept;
    for (int n : {4, 6, 8}) {
      kept.push_back(MakeWideRows(n));
      DialogSpec spec = kept.back()->Spec();
      // The ids become 19104, 19106 and 19108.
      spec.id = kCorrectionRowsBase + n;
      ApplicationModule().Add(spec);
    }
    return true;
  }();
  (void)done;
  // The row count is not checked here: a count other than 4, 6 or 8 gives an id for which this
  // function added no template.
  return kCorrectionRowsBase + rows;
}

int RegisterBackgroundFitResources() {
  static const bool done = [] {
    ApplicationModule().Add(DialogSpec{kPolynomDialog,
                                       "Ausleuchtungs/Untergrundkorrektur durch Polynom-Anpassung",
                                       {},
                                       {424, 228},
                                       kFrame,
                                       kPolynom});
    return true;
  }();
  (void)done;
  return kPolynomDialog;
}

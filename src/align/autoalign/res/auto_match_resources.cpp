// Template 19300 "Bilder automatisch ausrichten:".

#include "align/autoalign/res/auto_match_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"
#include "ui/dialog/hdialog.h"

using namespace platform;

namespace {

// Both styles carry WS_TABSTOP, so the Tab key stops at the control; a push button or check box
// meant to be skipped would need its styles written out in the table.
constexpr std::uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr std::uint32_t kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
// ES_AUTOHSCROLL lets an entry run past the 46 units of the box. ES_NUMBER is not set, so signs
// and decimal fractions can be typed.
constexpr std::uint32_t kNumber = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
// In a row, the label runs from x = 10 to 362 and the edit from 366 to 412, inside the group boxes
// that end at 418. Widening one of the two means moving the other.
constexpr int kEditX = 366, kEditW = 46, kLabelW = 352;

// Label, Number and Check take the same y for one row. The edit is 12 units high, so the 9-unit
// text is lowered by 2 to sit level with it. An ampersand in a static text moves the focus to the
// next control that can take it, so the matching edit has to follow its label directly.
constexpr ControlSpec Label(const char *text, int y) {
  return {ControlKind::Static, -1, text, DluRect(10, y + 2, kLabelW, 9), 0};
}
constexpr ControlSpec Number(int id, int y) {
  return {ControlKind::Edit, id, "", DluRect(kEditX, y, kEditW, 12), kNumber};
}
// The id is computed from the option bit: bit 8 gives 19324, and bit 11 gives 19327, which is
// kAmThirdOrderId. Changing a bit number here therefore changes which option the box stands for.
constexpr ControlSpec Check(int bit, const char *text, int x, int y, int w) {
  return {ControlKind::Button, 19316 + bit, text, DluRect(x, y + 1, w, 10), kCheck};
}

// The order of the entries is the tab order as well as the layout. Only the first radio button has
// WS_GROUP, which makes the four of them one choice. The edit for the first block number is
// written out because it sits at x = 314 and ends at 360, just left of the standard edit column.
const ControlSpec kControls[] = {
    // Star search.
    {ControlKind::Button, -1, "", DluRect(4, 2, 414, 146), BS_GROUPBOX},
    Check(8, "&Rot", 10, 10, 40),
    Check(9, "&Grün", 56, 10, 40),
    Check(10, "Bla&u", 102, 10, 40),
    Label("&Schwellwert für die Stern-Identifikation (Vielfache der Std-Abweichung):", 24),
    Number(kAmThresholdId, 24),
    Label("&Zahl der Sterne für die Identifikation begrenzen auf die hellsten", 39),
    Number(kAmMaxStarsId, 39),
    {ControlKind::Static, -1, "Mi&nimaler Sternabstand", DluRect(10, 56, 86, 9), 0},
    {ControlKind::Button, kAmDistanceSignId,
     "(in Vielfachen der FWHM - oder in Pixeln:", DluRect(98, 55, 264, 10), kCheck},
    Number(kAmDistanceId, 54),
    {ControlKind::Static, -1, "S&terne im Randbereich ausschließen oder", DluRect(10, 71, 148, 9),
     0},
    {ControlKind::Button, kAmEdgeSignId,
     "nur im Randbereich suchen  -  Randbreite (Pixel):", DluRect(160, 70, 202, 10), kCheck},
    Number(kAmEdgeId, 69),
    Check(3, "&Hotpixel mit Medianfilter entfernen  -  Radius:", 10, 84, kLabelW),
    Number(kAmMedianRadiusId, 84),
    Check(5, "Sternposition mit &Peak-Fits bestimmen  -  Feldradius (automatisch für 0):", 10, 99,
          kLabelW),
    Number(kAmFitRadiusId, 99),
    Label("Zulässige Positionsabweichung bei &der Sternmuster-Erkennung:", 114),
    Number(kAmMaxDeviationId, 114),
    Label("&Mindestzahl von identifizierten Sternen für die (lineare) Ausrichtung:", 129),
    Number(kAmMinStarsId, 129),
    // Scaling and transformation.
    {ControlKind::Button, kAmScalingGroupId, "", DluRect(4, 150, 414, 54), BS_GROUPBOX},
    {ControlKind::Button, kAmScalingGroupId + 1, "&1x (exakt)", DluRect(10, 159, 90, 10),
     BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
    {ControlKind::Button, kAmScalingGroupId + 2, "&frei, isotrop", DluRect(110, 159, 90, 10),
     BS_AUTORADIOBUTTON},
    {ControlKind::Button, kAmScalingGroupId + 3, "e&inrasten", DluRect(210, 159, 90, 10),
     BS_AUTORADIOBUTTON},
    {ControlKind::Button, kAmScalingGroupId + 4, ".., anisotrop", DluRect(310, 159, 90, 10),
     BS_AUTORADIOBUTTON},
    // 19327 and 19328 share their place; the form shows one of them.
    Check(11, "Nichtlineare Anpassung &3. Ordnung an den Master (mit/ohne Anisotropie)", 10, 173,
          400),
    Check(12, "Auch den Master &entzerren nach der Verzeichnungskorrekturvorlage", 10, 173, 400),
    Check(13, ".. als &lineare Transformation mit anschließender Verzeichnungskorrektur", 20, 188,
          390),
    // Master and frames.
    {ControlKind::Button, -1, "", DluRect(4, 206, 414, 100), BS_GROUPBOX},
    Check(0, "Nur den aktuellen &Ausschnitt des Masters einbeziehen", 10, 214, 260),
    Check(4, "Master nicht erneut anal&ysieren", 276, 214, 136),
    Check(6, "Nur Bilder ausrichten aus dem Bloc&k von / bis:", 10, 229, 250),
    {ControlKind::Edit, kAmBlockFirstId, "", DluRect(314, 229, 46, 12), kNumber},
    Number(kAmBlockLastId, 229),
    Check(2, "S&chon markierte Bilder ignorieren", 10, 244, 200),
    Check(7, "&Bereits ausgerichtete Bilder ignorieren", 212, 244, 200),
    Label("Bilder zur &Verwendung markieren, wenn Bewertung unter dem Auswahl-Grenzwert:", 262),
    Number(kAmSelectLimitId, 262),
    Check(1, ".. und abwählen, wenn nicht", 20, 277, 200),
    {ControlKind::Button, kAmCriteriaId, "Aus&wahlkriterien bearbeiten", DluRect(292, 289, 120, 14),
     kButton},
    // Closing.
    {ControlKind::Button, kAmAnalyseId, "&Jetzt Master mit den gewählten Einstellungen analysieren",
     DluRect(4, 312, 230, 14), kButton},
    {ControlKind::Button, kAmOkId, "&Ok", DluRect(4, 332, 60, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(72, 332, 60, 14), kButton},
    {ControlKind::Button, kCmdHelp, "Hilfe", DluRect(358, 332, 60, 14), kButton},
};

} // namespace

int RegisterAutoMatchResources() {
  // A function-local static is initialised once, even when several threads make the first call
  // together, so the template is added a single time. If Add throws, the static stays
  // uninitialised and the next call tries again.
  static const bool done = [] {
    // The size leaves 4 units to the right of the group boxes (418 of 422) and 6 below the closing
    // buttons (346 of 352); a further row needs a greater height here.
    ApplicationModule().Add(DialogSpec{kAutoMatchDialog,
                                       "Bilder automatisch ausrichten:",
                                       {},
                                       {422, 352},
                                       WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                       kControls});
    return true;
  }();
  (void)done;
  return kAutoMatchDialog;
}

/*
 * Describes two dialogs, one for image transformations and one for choosing the Bayer matrix when
 * a mosaic is rebuilt from RGB. Constexpr helpers compute ids and positions for labels, edit
 * fields, check boxes and radio buttons, and two constant tables list the controls. Each dialog
 * has its own register function, so one can be added without the other; both return the id to
 * open.
 */
#include "imagewin/postproc/res/transform_resources.h"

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

constexpr int kEditX = 250, kEditW = 50;

constexpr ControlSpec Label(const char *text, int x, int y, int w) {
  return {ControlKind::Static, -1, text, DluRect(x, y + 2, w, 9), 0};
}
// The usual edit column is the default for x. The red shift overrides it with 130, where its label
// ends (10 + 120), so that the blue shift fits on the same line.
constexpr ControlSpec Number(int id, int y, int x = kEditX) {
  return {ControlKind::Edit, id, "", DluRect(x, y, kEditW, 12), kNumber};
}
constexpr ControlSpec Check(int bit, const char *text, int x, int y, int w) {
  return {ControlKind::Button, kTrFirstCheckId + bit, text, DluRect(x, y + 1, w, 10), kCheck};
}
// The ids follow the group box without a gap: index 0 is the group id + 1, index 4 the group id +
// 5. Only the first button carries WS_GROUP and WS_TABSTOP. It opens the radio group, within which
// the arrow keys move, so the five buttons exclude one another.
constexpr ControlSpec Decode(int index, const char *text, int x, int y, int w) {
  return {ControlKind::Button, kTrDecodeGroupId + 1 + index, text, DluRect(x, y, w, 10),
          BS_AUTORADIOBUTTON | (index == 0 ? WS_GROUP | WS_TABSTOP : 0u)};
}

// The radio buttons must stay consecutive and in index order, since their ids and the group depend
// on it. The check boxes carry option bits that do not follow the table order.
const ControlSpec kTransform[] = {
    {ControlKind::Button, -1, "Größe und Lage", DluRect(4, 2, 304, 74), BS_GROUPBOX},
    Label("&Größenskalierungsfaktor", 10, 14, 230),
    Number(kTrScaleId, 14),
    Check(5, "Bei Verkleinerung a&ufsummieren statt mitteln", 10, 29, 290),
    Label("&Drehung (gegen den Uhrzeigersinn, in Grad)", 10, 44, 230),
    Number(kTrRotationId, 44),
    Check(3, "&Horizontal spiegeln", 10, 60, 140),
    Check(4, "&Vertikal spiegeln", 160, 60, 140),
    {ControlKind::Button, kTrDecodeGroupId, "Bayer-Dekodierung", DluRect(4, 80, 304, 56),
     BS_GROUPBOX},
    Decode(0, "&Keine", 10, 92, 60),
    Decode(1, "&Bilineare Interpolation / Zusammenfassen bei Verkleinerung", 76, 92, 228),
    Decode(2, "&AHD-Interpolation", 10, 106, 90),
    Decode(3, "&PPG-Interpolation", 106, 106, 90),
    Decode(4, "VNG-Interpolation", 202, 106, 100),
    Check(7, "stattdessen direkt als RGB &übernehmen", 10, 119, 290),
    Check(1, "Vor&schaueinstellungen anwenden", 10, 140, 140),
    Check(6, "... vor der Trans&formation", 160, 140, 140),
    {ControlKind::Button, -1, "Filter", DluRect(4, 154, 304, 58), BS_GROUPBOX},
    Label("&Median-Filter Radius (Pixel)", 10, 166, 230),
    Number(kTrMedianRadiusId, 166),
    Label("Über Medianwerte mitteln -- Anzahl:", 10, 181, 230),
    Number(kTrMedianCountId, 181),
    Label("M&ittelwert-Filter Radius (Pixel)", 10, 196, 230),
    Number(kTrMeanRadiusId, 196),
    {ControlKind::Button, -1, "Farbebenen", DluRect(4, 216, 304, 42), BS_GROUPBOX},
    Label("Farbebenen verschieben             &Richtung in Grad:", 10, 228, 230),
    Number(kTrDirectionId, 228),
    Label("Verschiebung in Pixeln,  Ro&t:", 10, 243, 120),
    Number(kTrRedShiftId, 243, 130),
    Label("B&lau:", 200, 243, 40),
    Number(kTrBlueShiftId, 243),
    Check(2, "Das gesamte Bild &erhalten", 10, 263, 140),
    Check(0, "Ergebnis in einem &neuen Fenster anzeigen", 10, 276, 290),
    {ControlKind::Button, IDOK, "&Ok", DluRect(4, 294, 60, 14), kDefault},
    {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(72, 294, 60, 14), kButton},
    {ControlKind::Button, kCmdHelp, "&Hilfe", DluRect(248, 294, 60, 14), kButton},
};

// The caption has two lines, one per row of the matrix, hence the height of 20. As with the
// decoding buttons, the id is the group id + 1 + index, and the first button opens the group.
constexpr ControlSpec Pattern(int index, const char *text, int x) {
  return {ControlKind::Button, kBayerGroupId + 1 + index, text, DluRect(x, 16, 40, 20),
          BS_AUTORADIOBUTTON | (index == 0 ? WS_GROUP | WS_TABSTOP : 0u)};
}

// The warning about an odd number of rows and the two option boxes are created hidden. They keep
// their space in the layout, and the code running the dialog has to show those that apply.
const ControlSpec kBayer[] = {
    {ControlKind::Button, kBayerGroupId, "Gewünschte Bayer-Matrix", DluRect(4, 2, 196, 40),
     BS_GROUPBOX},
    Pattern(0, "&GB\nRG", 12),
    Pattern(1, "&BG\nGR", 58),
    Pattern(2, "&RG\nGB", 104),
    Pattern(3, "GR\nBG", 150),
    {ControlKind::Static, kBayerOddRowsId, "Achtung: Das Bild besitzt eine ungerade Zeilenzahl!",
     DluRect(6, 46, 194, 9), kHidden},
    {ControlKind::Button, kBayerPreviewId, "&Vorschaueinstellungen anwenden",
     DluRect(6, 58, 194, 10), kCheck | kHidden},
    {ControlKind::Button, kBayerNewWindowId, "Bayer-Bild in einem &neuen Fenster erzeugen",
     DluRect(6, 71, 194, 10), kCheck | kHidden},
    {ControlKind::Button, IDOK, "&Ok", DluRect(4, 88, 56, 14), kDefault},
    {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(74, 88, 56, 14), kButton},
    {ControlKind::Button, kCmdHelp, "Hilfe", DluRect(144, 88, 56, 14), kButton},
};

} // namespace

int RegisterTransformResources() {
  // The static local makes the first call do the registration. The flag belongs to this function
  // alone, so the Bayer dialog is registered independently.
  static const bool done = [] {
    ApplicationModule().Add(
        DialogSpec{kTransformDialog, "Bildtransformationen", {}, {312, 312}, kFrame, kTransform});
    return true;
  }();
  (void)done;
  return kTransformDialog;
}

// To be called before the Bayer dialog is opened by its id; registering the transformation dialog
// does not add this one.
int RegisterBayerPatternResources() {
  static const bool done = [] {
    ApplicationModule().Add(DialogSpec{
        kBayerDialog, "Bayer-Bild aus RGB rekonstruieren", {}, {204, 106}, kFrame, kBayer});
    return true;
  }();
  (void)done;
  return kBayerDialog;
}

/*
 * Builds the conversion dialog's template from small constexpr helpers and adds it to the
 * application's module once. Each helper turns an option bit or a scale index into a control id,
 * so the table below states only bits, texts and positions. The option bits and scale indices have
 * to agree with those BitmapView::ConvertCommand passes to the dialog.
 */
#include "imagewin/convert/res/convert_resources.h"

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

// Left edge and width of the right-hand edit column; it ends at 380, inside the group boxes that
// reach to 386.
constexpr int kRight = 330, kEditW = 50;

// The text is lowered by 2 units so that a label and an edit given the same y look level: at y =
// 56 the text covers 58 to 67 and the edit 56 to 68.
constexpr ControlSpec Label(const char *text, int x, int y, int w) {
  return {ControlKind::Static, -1, text, DluRect(x, y + 2, w, 9), 0};
}
constexpr ControlSpec Number(int id, int x, int y) {
  return {ControlKind::Edit, id, "", DluRect(x, y, kEditW, 12), kNumber};
}
// Bit 8 becomes id 19220 and bit 12 becomes 19224. More than three further bits would run into the
// scale group at 19227.
constexpr ControlSpec Check(int bit, const char *text, int x, int y, int w) {
  return {ControlKind::Button, kCvFirstCheckId + bit, text, DluRect(x, y + 1, w, 10), kCheck};
}
// The addition's options that mean nothing for a single image: kept, never shown.
constexpr ControlSpec Hidden(int bit) {
  return {ControlKind::Button, kCvFirstCheckId + bit, "", DluRect(0, 0, 1, 1), kCheck | kHidden};
}
// The index is that of the stored scale and not the place on screen: index 6, "1/4", has the id
// 19234 and stands leftmost.
constexpr ControlSpec Scale(int index, const char *text, int x) {
  return {ControlKind::Button, kCvScaleGroupId + 1 + index, text, DluRect(x, 150, 30, 10),
          BS_AUTORADIOBUTTON | (index == 0 ? WS_GROUP | WS_TABSTOP : 0u)};
}

// The bits 0 to 12 each appear exactly once, either as a visible box or through Hidden, so every
// option bit has a control. A bit moved between the two kinds must also be changed in kHiddenBits
// of the conversion command. The scales are laid out by size, so their indices are out of order.
const ControlSpec kConvert[] = {
    {ControlKind::Button, -1, "", DluRect(4, 2, 382, 30), BS_GROUPBOX},
    Check(0, "Nur den aktuellen &Ausschnitt berechnen", 10, 8, 300),
    Label("&Qualität in %       (nur für Export als JPEG)", 10, 19, 300),
    Number(kCvQualityId, kRight, 17),
    {ControlKind::Button, -1, "", DluRect(4, 34, 382, 84), BS_GROUPBOX},
    Check(1, "&Nur Bilder verwenden mit einer Abweichung bis zu:", 10, 42, 300),
    Number(kCvSelectLimitId, kRight, 42),
    Label("Abweichung un&ter", 22, 56, 70),
    Number(kCvBackDeviationId, 96, 56),
    Label("für Farbwerte &dunkler als", 152, 56, 150),
    Number(kCvBackIntensityId, kRight, 56),
    Check(2, "Auch nicht &markierte Bilder berücksichtigen", 10, 70, 180),
    Check(12, ".. einschließlich nicht ausge&richteter Bilder", 194, 70, 188),
    Check(11, "Nur den Bilder-&Block verwenden von / bis:", 10, 84, 220),
    Number(kCvBlockFirstId, 274, 84),
    Number(kCvBlockLastId, kRight, 84),
    Label("Offset addieren um negative &Zwischensummen auszugleichen:", 10, 100, 300),
    Number(kCvZeroOffsetId, kRight, 98),
    {ControlKind::Button, kCvScaleGroupId, "", DluRect(4, 120, 382, 46), BS_GROUPBOX},
    Check(7, "Interpolation be&grenzen", 10, 126, 120),
    Check(8, "Als Ba&yer-Bild speichern (ohne Dekodierung)", 140, 126, 240),
    Label("Maßstab:", 10, 150, 40),
    Scale(6, "1/&4", 54),
    Scale(5, "1/&3", 94),
    Scale(4, "1/&2", 134),
    Scale(0, "&1x", 174),
    Scale(1, "2x", 214),
    Scale(7, "3x", 254),
    Scale(2, "4x", 294),
    Scale(3, "8x", 334),
    Hidden(3),
    Hidden(4),
    Hidden(5),
    Hidden(6),
    Hidden(9),
    Hidden(10),
    {ControlKind::Button, kCvOkId, "&Ok", DluRect(4, 172, 60, 14), kDefault},
    {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(72, 172, 60, 14), kButton},
    {ControlKind::Button, kCmdHelp, "&Hilfe", DluRect(326, 172, 60, 14), kButton},
};

} // namespace

// ConvertDialog calls this while it builds its DialogInfo, so the template is present before the
// dialog needs it. Later calls only return the id.
int RegisterConvertResources() {
  static const bool done = [] {
    // The button row ends at 172 + 14 = 186, which leaves 6 of the 192 units as a margin; further
    // rows need a larger height.
    ApplicationModule().Add(
        DialogSpec{kConvertDialog, "Bilder konvertieren", {}, {390, 192}, kFrame, kConvert});
    return true;
  }();
  (void)done;
  return kConvertDialog;
}

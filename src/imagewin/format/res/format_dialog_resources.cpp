// Template 18500 "Einstellungen für Dateiformat und Vorschau": the reading and calibration
// controls on the left, the display sliders, the histogram and the filters on the right.

#include "imagewin/format/res/format_dialog_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"
#include "ui/dialog/hdialog.h"

using namespace platform;

namespace {

constexpr std::uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr std::uint32_t kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr std::uint32_t kRadio = BS_AUTORADIOBUTTON;
constexpr std::uint32_t kFirstRadio = BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP;
constexpr std::uint32_t kNumber = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr std::uint32_t kSlider = TBS_HORZ | TBS_NOTICKS | WS_TABSTOP;
constexpr std::uint32_t kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;

constexpr ControlSpec Label(const char *text, int x, int y, int w, int id = -1) {
  return {ControlKind::Static, id, text, DluRect(x, y + 2, w, 9), 0};
}
constexpr ControlSpec Number(int id, int x, int y, int w) {
  return {ControlKind::Edit, id, "", DluRect(x, y, w, 12), kNumber};
}
constexpr ControlSpec Check(int id, const char *text, int x, int y, int w) {
  return {ControlKind::Button, id, text, DluRect(x, y, w, 10), kCheck};
}
constexpr ControlSpec Slider(int id, int x, int y, int w) {
  return {ControlKind::TrackBar, id, "", DluRect(x, y, w, 12), kSlider};
}
constexpr ControlSpec Radio(int id, const char *text, int x, int y, int w, bool first) {
  return {ControlKind::Button, id, text, DluRect(x, y, w, 10), first ? kFirstRadio : kRadio};
}

const ControlSpec kControls[] = {
    // Reading the data.
    {ControlKind::Button, kFdFormatGroup, "Datenformat", DluRect(5, 3, 90, 70), BS_GROUPBOX},
    Radio(18546, "RGB, 8 Bit", 10, 13, 82, true),
    Radio(18547, "RGB, 16 Bit", 10, 24, 82, false),
    Radio(18548, "Graustufen, 8.8 Bit", 10, 35, 82, false),
    Radio(18549, "Bayer-Pattern, 8 Bit", 10, 46, 82, false),
    Radio(18550, "Bayer-Pattern, 16 Bit", 10, 57, 82, false),
    {ControlKind::Button, kFdBayerGroup, "Bayer-Matrix", DluRect(99, 3, 91, 40), BS_GROUPBOX},
    Radio(18537, "GB", 105, 13, 36, true),
    Radio(18538, "BG", 147, 13, 36, false),
    Radio(18539, "RG", 105, 27, 36, false),
    Radio(18540, "GR", 147, 27, 36, false),
    Check(kFdDebayer, "D&ebayer", 101, 46, 89),
    {ControlKind::Button, kFdMask, "Maske vorg&eben", DluRect(101, 46, 89, 10), kCheck | kHidden},
    {ControlKind::Button, kFdDebayerBalance, "Farbbalance für Debayer", DluRect(101, 58, 89, 10),
     kCheck | kHidden},
    Check(kFdMonochrome, "&Monochrom", 101, 60, 89),
    Label("Vorab-Dekodierung:", 5, 77, 70),
    {ControlKind::ComboBox, kFdPreDecode, "", DluRect(78, 77, 112, 110), kList},
    {ControlKind::Button, kFdBlackGroup, "Schwarzpegel:", DluRect(5, 92, 185, 23), BS_GROUPBOX},
    Radio(18595, "automatisch", 10, 102, 56, true),
    Radio(18596, "nie korrigieren", 68, 102, 62, false),
    Radio(18597, "immer anpassen", 131, 102, 58, false),
    Label("Bias (16 Bit):", 5, 119, 50),
    Number(kFdRawBias, 56, 119, 38),
    Label("Offset(16 Bit):", 99, 119, 52),
    Number(kFdRawOffset, 152, 119, 38),
    Label("&Gain:", 5, 134, 24),
    Number(kFdRawGain, 30, 134, 64),
    Check(kFdAutoSaturation, "Auto-&Sättigung", 99, 135, 91),
    Check(kFdWhiteBalance, "&Kamera- Weißabgleich", 5, 149, 91),
    Check(kFdBadPixels, "Badpixel-Interpolation", 99, 149, 91),
    // Calibration.
    Check(kFdDark, "&Dunkelabzug", 5, 164, 91),
    Check(kFdDarkIsRaw, "Dark ist RAW", 99, 164, 91),
    Check(kFdBias, "Bias", 5, 176, 91),
    Check(kFdNegative, "Negative Zwischensummen", 99, 176, 91),
    Check(kFdDarkTempOn, "Temperaturinterpolation", 5, 188, 91),
    Check(kFdBiasTempOn, "mit Bias als zweitem Dark", 99, 188, 91),
    Label("Skalierung:", 5, 201, 40),
    Slider(kFdDarkScale, 44, 201, 102),
    Number(kFdDarkScale + 1, 148, 201, 42),
    Label("&Hotpixel-Grenze", 5, 216, 84),
    Number(kFdHotPixel, 92, 216, 46),
    Label("Dark-Temperatur (°C):", 5, 230, 84),
    Number(kFdDarkTemp, 92, 230, 46),
    Label("Bias-Temperatur (°C):", 5, 244, 84),
    Number(kFdBiasTemp, 92, 244, 46),
    Label("Temp.-Koeffizient (°C/2x):", 5, 258, 86),
    Number(kFdTempCoefficient, 92, 258, 46),
    Check(kFdFlat, "&Flatfield-Korrektur", 5, 274, 91),
    Label("Flat-Cutoff", 99, 273, 42),
    Number(kFdFlatCutoff, 142, 273, 30),
    Check(kFdFlatOffset, "RAW-Offset in Flat kompensieren", 5, 287, 185),
    Check(18567, "&Rot:", 5, 301, 40),
    Check(18568, "Gr&n:", 48, 301, 40),
    Check(18569, "&Blau", 91, 301, 40),
    // Display levels.
    Label("&Untergrundkorrektur", 198, 2, 120),
    Slider(kFdOffsetBase, 198, 13, 226),
    Number(kFdOffsetBase + 1, 426, 13, 42),
    Slider(kFdOffsetRed, 198, 26, 226),
    Number(kFdOffsetRed + 1, 426, 26, 42),
    Slider(kFdOffsetGreen, 198, 39, 226),
    Number(kFdOffsetGreen + 1, 426, 39, 42),
    Label("&Pegel", 198, 51, 120),
    Slider(kFdGainBase, 198, 62, 226),
    Number(kFdGainBase + 1, 426, 62, 42),
    Slider(kFdGainRed, 198, 75, 226),
    Number(kFdGainRed + 1, 426, 75, 42),
    Slider(kFdGainGreen, 198, 88, 226),
    Number(kFdGainGreen + 1, 426, 88, 42),
    Label("Gr&adierung:", 198, 101, 44, kFdLabelGradation),
    {ControlKind::ComboBox, kFdGradation, "", DluRect(244, 101, 82, 110), kList},
    Slider(kFdGamma, 330, 101, 94),
    Number(kFdGammaEdit, 426, 101, 42),
    Label("Anwenden auf", 474, 2, 86, kFdLabelApply),
    Check(18505, "R", 474, 13, 26),
    Check(18506, "G", 502, 13, 26),
    Check(18507, "B", 530, 13, 26),
    Check(kFdJoint, "gemeinsam", 474, 26, 86),
    Check(kFdKeepHue, "Farb&ton erhalten", 474, 39, 86),
    Label("Randverdi&chtung", 474, 60, 86, kFdLabelEdge),
    Number(kFdEdge, 474, 73, 42),
    // Histogram and gradation curve.
    {ControlKind::Static, kFdHistogram, "", DluRect(198, 117, 362, 148), SS_SUNKEN},
    // Filters and the buttons.
    Check(kFdLogY, "&Log Y", 198, 270, 40),
    Check(kFdLogX, "Log X", 240, 270, 40),
    Label("Farbs&ättigung", 284, 269, 52, kFdLabelSaturation),
    Slider(kFdSaturation, 338, 270, 124),
    Number(kFdSaturation + 1, 464, 270, 36),
    Check(18575, "nicht-linear", 504, 271, 56),
    {ControlKind::Static, kFdLabelFringe, "Farbsaum-\n unterdrückung", DluRect(198, 284, 52, 18),
     0},
    Number(kFdFringe, 252, 287, 34),
    Label("Rot/Blau Minimum", 292, 286, 62, kFdLabelRedBlue),
    Number(kFdRedBlueMin, 356, 287, 34),
    Label("Rauschfilterschwelle", 396, 286, 74, kFdLabelNoise),
    Number(kFdNoise, 472, 287, 30),
    Check(kFdImmediate, "&Vorschau sofort aktualisieren", 198, 309, 112),
    {ControlKind::Button, IDOK, "&Ok", DluRect(314, 306, 38, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, kCmdApply, "&Übernehmen", DluRect(355, 306, 48, 14), kButton},
    {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(406, 306, 42, 14), kButton},
    {ControlKind::Button, kFdNeutral, "Neutral", DluRect(451, 306, 34, 14), kButton},
    {ControlKind::Button, kCmdRestore, "&Wiederherst.", DluRect(488, 306, 46, 14), kButton},
    {ControlKind::Button, kCmdHelp, "Hilfe", DluRect(537, 306, 26, 14), kButton},
};

} // namespace

int RegisterFormatDialogResources() {
  static const bool done = [] {
    ApplicationModule().Add(DialogSpec{kFormatDialogId,
                                       "Einstellungen für Dateiformat und Vorschau",
                                       {"MS Sans Serif", 8},
                                       {566, 326},
                                       WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
                                       kControls});
    return true;
  }();
  (void)done;
  return kFormatDialogId;
}

// Template 18500 "Einstellungen für Dateiformat und Vorschau": the reading and calibration
// controls on the left, the display sliders, the histogram and the filters on the right.

#include "imagewin/format/res/format_dialog_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"
#include "ui/dialog/hdialog.h"

using namespace platform;

namespace {

// OK does not use this style word: it has BS_DEFPUSHBUTTON, which makes Enter press it while no
// other push button has the focus. A dialog should hold just one such button.
constexpr std::uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP;
// The automatic style lets Windows toggle the box on a click, so the dialog code only has to read
// the state.
constexpr std::uint32_t kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
// Later buttons of a set have no tab stop of their own; the arrow keys move between them within
// the group.
constexpr std::uint32_t kRadio = BS_AUTORADIOBUTTON;
// WS_GROUP opens a new set, which lasts until the next control with that style. Without it on the
// first Bayer button, picking a matrix order would clear the chosen data format, as both sets
// would be one group.
constexpr std::uint32_t kFirstRadio = BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP;
// Text may scroll beyond the width of the box. ES_NUMBER is absent, so signs and decimal
// separators can be typed, as negative temperatures require; checking the text is left to the code
// that reads it.
constexpr std::uint32_t kNumber = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
// The style sets no range: a track bar starts with the control's default of 0..100 until a message
// changes it.
constexpr std::uint32_t kSlider = TBS_HORZ | TBS_NOTICKS | WS_TABSTOP;
// The user can only choose from the list, not type. For such a combo box the height in the
// template includes the dropped list, which is why the two entries below are 110 high.
constexpr std::uint32_t kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;

// The text is set 2 units lower so that it lines up with a 12-unit field given the same y: for y =
// 129 the label covers 131..140 and the field 129..141. Labels that no code has to find keep the
// id -1; those moved on resizing need an id of their own.
constexpr ControlSpec Label(const char *text, int x, int y, int w, int id = -1) {
  return {ControlKind::Static, id, text, DluRect(x, y + 2, w, 9), 0};
}
// The field starts empty and is to be filled when the dialog opens.
constexpr ControlSpec Number(int id, int x, int y, int w) {
  return {ControlKind::Edit, id, "", DluRect(x, y, w, 12), kNumber};
}
constexpr ControlSpec Check(int id, const char *text, int x, int y, int w) {
  return {ControlKind::Button, id, text, DluRect(x, y, w, 10), kCheck};
}
// Each slider in the table is followed by a number field with the slider's id plus 1 on the same
// row, for example 18521 and 18522. A new slider therefore needs two free ids in a row.
constexpr ControlSpec Slider(int id, int x, int y, int w) {
  return {ControlKind::TrackBar, id, "", DluRect(x, y, w, 12), kSlider};
}
// Pass first as true for the button listed first in a set and false for the rest. In the table
// these are 18546, 18537 and 18595.
constexpr ControlSpec Radio(int id, const char *text, int x, int y, int w, bool first) {
  return {ControlKind::Button, id, text, DluRect(x, y, w, 10), first ? kFirstRadio : kRadio};
}

// The order of the entries matters beyond drawing: it is the tab order, it bounds the radio
// groups, and a mnemonic in a label moves the focus to the next control that can take it. "&Gain:"
// thus has to stand directly before its field. Some entries share a place on purpose: kFdMask lies
// over kFdDebayer at (101, 46), and kFdDebayerBalance overlaps kFdMonochrome. The second of each
// such pair must not be visible together with the first, so the alternatives carry kHidden.
const ControlSpec kControls[] = {
    // Reading the data.
    {ControlKind::Button, kFdFormatGroup, "Datenformat", DluRect(5, 3, 90, 70), BS_GROUPBOX},
    Radio(18546, "RGB, 8 Bit", 10, 13, 82, true),
    Radio(18547, "RGB, 16 Bit", 10, 24, 82, false),
    Radio(18548, "Graustufen, 8.8 Bit", 10, 35, 82, false),
    Radio(18549, "Bayer-Pattern, 8 Bit", 10, 46, 82, false),
    Radio(18550, "Bayer-Pattern, 16 Bit", 10, 57, 82, false),
    {ControlKind::Button, kFdBayerGroup, "Bayer-Matrix", DluRect(99, 3, 105, 40), BS_GROUPBOX},
    Radio(18537, "GB", 105, 13, 36, true),
    Radio(18538, "BG", 147, 13, 36, false),
    Radio(18539, "RG", 105, 27, 36, false),
    Radio(18540, "GR", 147, 27, 36, false),
    Check(kFdDebayer, "D&ebayer", 101, 46, 45),
    {ControlKind::Static, kFdFilePattern, "", DluRect(148, 47, 58, 9), kHidden},
    {ControlKind::Button, kFdMask, "Maske vorg&eben", DluRect(101, 46, 105, 10), kCheck | kHidden},
    {ControlKind::Button, kFdDebayerBalance, "Farbbalance für Debayer", DluRect(101, 58, 105, 10),
     kCheck | kHidden},
    Check(kFdMonochrome, "&Monochrom", 101, 60, 105),
    Label("Vorab-Dekodierung:", 5, 77, 70),
    {ControlKind::ComboBox, kFdPreDecode, "", DluRect(78, 77, 128, 110), kList},
    {ControlKind::Button, kFdBlackGroup, "Schwarzpegel:", DluRect(5, 92, 201, 33), BS_GROUPBOX},
    Radio(18595, "automatisch", 10, 102, 84, true),
    Radio(18596, "nie korrigieren", 100, 102, 100, false),
    Radio(18597, "immer anpassen", 10, 113, 84, false),
    Label("Bias (16 Bit):", 5, 129, 50),
    Number(kFdRawBias, 56, 129, 38),
    Label("Offset(16 Bit):", 99, 129, 52),
    Number(kFdRawOffset, 152, 129, 38),
    Label("&Gain:", 5, 144, 24),
    Number(kFdRawGain, 30, 144, 64),
    Check(kFdAutoSaturation, "Auto-&Sättigung", 99, 145, 105),
    Check(kFdWhiteBalance, "&Kamera- Weißabgleich", 5, 159, 91),
    Check(kFdBadPixels, "Badpixel-Interpolation", 99, 159, 105),
    // Calibration.
    Check(kFdDark, "&Dunkelabzug", 5, 174, 91),
    Check(kFdDarkIsRaw, "Dark ist RAW", 99, 174, 105),
    Check(kFdBias, "Bias", 5, 186, 91),
    Check(kFdNegative, "Negative Zwischensummen", 99, 186, 105),
    Check(kFdDarkTempOn, "Temperaturinterpolation", 5, 198, 91),
    Check(kFdBiasTempOn, "mit Bias als zweitem Dark", 99, 198, 105),
    Label("Skalierung:", 5, 211, 40),
    Slider(kFdDarkScale, 44, 211, 102),
    Number(kFdDarkScale + 1, 148, 211, 42),
    Label("&Hotpixel-Grenze", 5, 226, 84),
    Number(kFdHotPixel, 92, 226, 46),
    Label("Dark-Temperatur (°C):", 5, 240, 84),
    Number(kFdDarkTemp, 92, 240, 46),
    Label("Bias-Temperatur (°C):", 5, 254, 84),
    Number(kFdBiasTemp, 92, 254, 46),
    Label("Temp.-Koeffizient (°C/2x):", 5, 268, 86),
    Number(kFdTempCoefficient, 92, 268, 46),
    Check(kFdFlat, "&Flatfield-Korrektur", 5, 284, 91),
    Label("Flat-Cutoff", 99, 283, 42),
    Number(kFdFlatCutoff, 142, 283, 30),
    Check(kFdFlatOffset, "RAW-Offset in Flat kompensieren", 5, 297, 185),
    Check(18567, "&Rot:", 5, 311, 40),
    Check(18568, "Gr&n:", 48, 311, 40),
    Check(18569, "&Blau", 91, 311, 40),
    // Display levels.
    Label("&Untergrundkorrektur", 214, 2, 120),
    Slider(kFdOffsetBase, 214, 13, 226),
    Number(kFdOffsetBase + 1, 442, 13, 42),
    Slider(kFdOffsetRed, 214, 26, 226),
    Number(kFdOffsetRed + 1, 442, 26, 42),
    Slider(kFdOffsetGreen, 214, 39, 226),
    Number(kFdOffsetGreen + 1, 442, 39, 42),
    Label("&Pegel", 214, 51, 120),
    Slider(kFdGainBase, 214, 62, 226),
    Number(kFdGainBase + 1, 442, 62, 42),
    Slider(kFdGainRed, 214, 75, 226),
    Number(kFdGainRed + 1, 442, 75, 42),
    Slider(kFdGainGreen, 214, 88, 226),
    Number(kFdGainGreen + 1, 442, 88, 42),
    Label("Gr&adierung:", 214, 101, 44, kFdLabelGradation),
    {ControlKind::ComboBox, kFdGradation, "", DluRect(260, 101, 82, 110), kList},
    Slider(kFdGamma, 346, 101, 94),
    Number(kFdGammaEdit, 442, 101, 42),
    Label("Anwenden auf", 490, 2, 86, kFdLabelApply),
    Check(18505, "R", 490, 13, 26),
    Check(18506, "G", 518, 13, 26),
    Check(18507, "B", 546, 13, 26),
    Check(kFdJoint, "gemeinsam", 490, 26, 86),
    Check(kFdKeepHue, "Farb&ton erhalten", 490, 39, 86),
    Label("Randverdi&chtung", 490, 60, 86, kFdLabelEdge),
    Number(kFdEdge, 490, 73, 42),
    // Histogram and gradation curve.
    {ControlKind::Static, kFdHistogram, "", DluRect(214, 117, 362, 148), SS_SUNKEN},
    // Filters and the buttons.
    Check(kFdLogY, "&Log Y", 214, 270, 40),
    Check(kFdLogX, "Log X", 256, 270, 40),
    Label("Farbs&ättigung", 300, 269, 52, kFdLabelSaturation),
    Slider(kFdSaturation, 354, 270, 124),
    Number(kFdSaturation + 1, 480, 270, 36),
    Check(18575, "nicht-linear", 520, 271, 56),
    {ControlKind::Static, kFdLabelFringe, "Farbsaum-\n unterdrückung", DluRect(214, 284, 52, 18),
     0},
    Number(kFdFringe, 268, 287, 34),
    Label("Rot/Blau Minimum", 308, 286, 62, kFdLabelRedBlue),
    Number(kFdRedBlueMin, 372, 287, 34),
    Label("Rauschfilterschwelle", 412, 286, 74, kFdLabelNoise),
    Number(kFdNoise, 488, 287, 30),
    Check(kFdImmediate, "&Vorschau sofort aktualisieren", 214, 309, 112),
    {ControlKind::Button, IDOK, "&Ok", DluRect(330, 306, 38, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, kCmdApply, "&Übernehmen", DluRect(371, 306, 48, 14), kButton},
    {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(422, 306, 42, 14), kButton},
    {ControlKind::Button, kFdNeutral, "Neutral", DluRect(467, 306, 34, 14), kButton},
    {ControlKind::Button, kCmdRestore, "&Wiederherst.", DluRect(504, 306, 46, 14), kButton},
    {ControlKind::Button, kCmdHelp, "Hilfe", DluRect(553, 306, 26, 14), kButton},
};

} // namespace

// Further calls skip the registration and just return the id, so each user of the dialog may call
// this without asking whether another has done so.
int RegisterFormatDialogResources() {
  // The initialiser of a local static runs once, even when several threads arrive together. The
  // bool only gives the lambda something to initialise.
  static const bool done = [] {
    // The size must enclose the table: the rightmost control ends at 553 + 26 = 579 of 582 units
    // and the lowest at 311 + 10 = 321 of 336. Positions are in dialog units, which depend on the
    // font, so another font or size rescales the whole layout. WS_THICKFRAME lets the user resize
    // the window.
    ApplicationModule().Add(DialogSpec{kFormatDialogId,
                                       "Einstellungen für Dateiformat und Vorschau",
                                       {"MS Sans Serif", 8},
                                       {582, 336},
                                       WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
                                       kControls});
    return true;
  }();
  (void)done;
  return kFormatDialogId;
}

/*
 * Describes four dialogs as tables of controls, three for the master computations and one for
 * choosing video frames, and registers them under their ids with the application's resource
 * module. Small helpers build the labels, check boxes and number fields, and the tables place them
 * in dialog units, so the layout scales with the dialog font. RegisterMasterDialogResources must
 * run before one of these dialogs is looked up by id; repeated calls do no further work. Control
 * ids are the link to the code that fills and reads the dialogs, so a changed id must change there
 * too.
 */
#include "imagewin/mastercalc/res/master_dialog_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"
#include "ui/dialog/hdialog.h"

using namespace platform;

namespace {

constexpr std::uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr std::uint32_t kDefault = BS_DEFPUSHBUTTON | WS_TABSTOP;
// The automatic style lets the box toggle itself on a click, without code in the dialog.
constexpr std::uint32_t kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
// ES_NUMBER is left out on purpose of the value range: it admits digits only, while a weight may
// need a minus sign or a decimal separator. The text therefore has to be checked when it is read.
constexpr std::uint32_t kNumber = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr std::uint32_t kGroup = BS_GROUPBOX;
// Has no sizing border, so the fixed coordinates in the tables need no layout code.
constexpr std::uint32_t kFixed = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

// All plain labels share the id -1, so code cannot address one of them; a label that must be
// reached, such as the offset label, is written out with its own id. An "&" in a label sends the
// focus to the next control that can take it, so the matching field has to follow directly in the
// table. The height of 9 fits one line, and texts with a line break pass 18.
ControlSpec Label(const char *text, int x, int y, int w, int h = 9) {
  return {ControlKind::Static, -1, text, DluRect(x, y, w, h), 0};
}
ControlSpec Box(int id, const char *text, int x, int y, int w) {
  return {ControlKind::Button, id, text, DluRect(x, y, w, 10), kCheck};
}
ControlSpec Field(int id, int x, int y, int w = 44) {
  return {ControlKind::Edit, id, "", DluRect(x, y, w, 12), kNumber};
}

// Table order is also the tab order. Of the four pattern buttons only the first has WS_GROUP and
// WS_TABSTOP: Tab enters the set once and the arrow keys move within it. Their ids run from 18914
// to 18917 in the order GB, BG, RG, GR, so a reordering changes what an id means. The check box
// ids do not follow the table order, so a position cannot be turned into an id.
const ControlSpec kFlat[] = {
    Box(kFlatSubtractDarkId, "Mit D&unkel- bzw. Hotpixel-Abzug (ggf. Gewichtung), wie eingestellt",
        10, 8, 250),
    Label("Gewicht des vorhandenen Flats:", 20, 22, 170),
    Field(kFlatWeightId, 266, 20, 60),
    {ControlKind::Button, -1, "Bayer-Daten", DluRect(6, 36, 328, 26), kGroup},
    Box(18897, "&Debayer", 14, 47, 60),
    {ControlKind::Button, kFlatPatternGroupId, "", DluRect(120, 38, 1, 1), kHidden},
    {ControlKind::Button, 18914, "GB", DluRect(120, 47, 36, 10),
     BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
    {ControlKind::Button, 18915, "BG", DluRect(160, 47, 36, 10), BS_AUTORADIOBUTTON},
    {ControlKind::Button, 18916, "RG", DluRect(200, 47, 36, 10), BS_AUTORADIOBUTTON},
    {ControlKind::Button, 18917, "GR", DluRect(240, 47, 36, 10), BS_AUTORADIOBUTTON},
    {ControlKind::Button, -1, "Glättung und Farben", DluRect(6, 66, 328, 94), kGroup},
    Box(18898, "&Monochromes Flat erzeugen aus.", 14, 78, 130),
    Box(18893, "&Rot", 150, 78, 40),
    Box(18894, "&Grün", 194, 78, 40),
    Box(18895, "&Blau", 238, 78, 40),
    Box(18899, "M&edian-Filter", 14, 94, 80),
    Label("&Filterradius (Pixel)", 100, 95, 80),
    Field(kFlatMedianRadiusId, 182, 93, 30),
    Label("dabei über Medianwerte mitteln - Anzahl:", 14, 110, 160),
    Field(kFlatMedianCountId, 182, 108, 30),
    Box(18900, "M&ittelwert-Filter", 14, 126, 80),
    Label("Mittel-R&adius (Pixel)", 100, 127, 80),
    Field(kFlatMeanRadiusId, 182, 125, 30),
    Label("Polynom-Glättung", 226, 95, 100),
    Label("Ordnung (0 = aus):", 226, 110, 66),
    Field(kFlatPolyOrderId, 296, 108, 30),
    Label("&Kachelbreite", 226, 127, 66),
    Field(kFlatTileWidthId, 296, 125, 30),
    Box(18906, "radia&l-symmetrisch", 226, 143, 100),
    Box(18908, "Farbintensitäten anglei&chen (farbneutral, falls polychrom)", 14, 143, 208),
    {ControlKind::Button, -1, "Pixelkorrektur", DluRect(6, 164, 328, 60), kGroup},
    Box(18901, "Pixel entfernen (interpolieren), die dunkler sind als:", 14, 176, 200),
    Field(kFlatLowLimitId, 220, 175, 50),
    Label("oder heller als", 220, 192, 56),
    Field(kFlatHighLimitId, 276, 190, 50),
    Box(18909, "Limits für dunklere Farbkanäle proportional ab&senken", 14, 192, 200),
    Box(18910, "Badpi&xel-Interpolation gleich jetzt anwenden", 14, 208, 200),
    Box(18902, "", 0, 0, 1),
    {ControlKind::Button, -1, "RAW", DluRect(6, 228, 328, 44), kGroup},
    Box(18904, "Kamera- Weißabgleich", 14, 240, 90),
    Box(18905, "Auto-Black", 110, 240, 60),
    Box(18907, "Auto-Sättigung", 176, 240, 70),
    Label("Gain", 14, 256, 30),
    Field(kFlatGainId, 48, 254, 50),
    {ControlKind::Static, kFlatOffsetLabelId, "Offset \n(16 Bit)", DluRect(150, 251, 50, 18), 0},
    Field(kFlatOffsetId, 204, 254, 60),
    Box(18903, "&Nur die ausgewählten Bilder der Liste verwenden", 10, 278, 220),
    {ControlKind::Button, kFlatOkId, "&Ok", DluRect(118, 296, 60, 14), kDefault},
    {ControlKind::Button, IDCANCEL, "&Abbrechen", DluRect(194, 296, 60, 14), kButton},
    {ControlKind::Button, kCmdHelp, "&Hilfe", DluRect(270, 296, 60, 14), kButton},
};

// OK sends kDarkOkId and not IDOK, whereas Cancel uses the standard IDCANCEL; a handler that waits
// for IDOK would miss the button. A new row means moving every y below it and raising the dialog
// height in the registration by the same amount: 14 more units turn 276 into 290.
const ControlSpec kDark[] = {
    Box(18933, "&Helle Pixel (Sterne etc.) herausschneiden, wenn:", 10, 8, 220),
    Label("&Rot", 20, 24, 30),
    Field(kDarkRedLimitId, 52, 22, 50),
    Label("&Grün", 112, 24, 30),
    Field(kDarkGreenLimitId, 144, 22, 50),
    Label("&Blau", 204, 24, 30),
    Field(kDarkBlueLimitId, 236, 22, 50),
    Label("oder der Mittelwert größer ist als:", 20, 40, 150),
    Field(kDarkMeanLimitId, 236, 38, 50),
    Box(18935, "Grenzwerte auf das &Dunkelbildniveau beziehen", 20, 54, 220),
    Label("Hotpixel: Anteil der Frames (%), in denen es hell ist:", 20, 70, 210),
    Field(kDarkPercentId, 236, 68, 50),
    Label("Hotpixel: fester Wert (0 = helle Werte behalten):", 20, 86, 210),
    Field(kDarkFixedLevelId, 236, 84, 50),
    Box(18936, "&Lücken durch Interpolation schließen", 10, 102, 220),
    Label("&Temperaturkoeffizent zur Berechnung der\n    effektiven Sensortemperatur (°C)", 10, 118,
          210, 18),
    Field(kDarkCoefficientId, 236, 120, 50),
    Label("Gewicht des vorhandenen Darks:", 10, 142, 210),
    Field(kDarkWeightId, 236, 140, 50),
    {ControlKind::Button, -1, "RAW", DluRect(6, 158, 288, 60), kGroup},
    Box(18939, "&RAW-Dark erzeugen (Korrekturen sollten dazu abgeschaltet sein!)", 14, 170, 270),
    Box(18937, "Kamera- Weißabgleich", 14, 186, 90),
    Box(18938, "Auto-&Black", 110, 186, 60),
    Box(18940, "Auto-&Sättigung", 176, 186, 70),
    Label("&Gain", 14, 202, 30),
    Field(kDarkGainId, 48, 200, 50),
    {ControlKind::Static, kDarkOffsetLabelId, "Offset \n(16 Bit)", DluRect(130, 197, 50, 18), 0},
    Field(kDarkOffsetId, 184, 200, 60),
    Box(18941, "Badpi&xel-Interpolation gleich jetzt anwenden", 10, 224, 220),
    Box(18934, "&Nur die ausgewählten Bilder der Liste verwenden", 10, 238, 220),
    {ControlKind::Button, kDarkOkId, "&Ok", DluRect(78, 256, 60, 14), kDefault},
    {ControlKind::Button, IDCANCEL, "&Abbrechen", DluRect(154, 256, 60, 14), kButton},
    {ControlKind::Button, kCmdHelp, "&Hilfe", DluRect(230, 256, 60, 14), kButton},
};

// There is no weight field here, in contrast to the flat and dark tables, because StoreMaster does
// not mix a hot-pixel result by weight. Check box 18959 decides instead whether the existing dark
// is kept in the calculation. The group box comes before the controls it frames and takes no focus
// itself.
const ControlSpec kHot[] = {
    Label("&Helligkeitsschwelle für die Hotpixel-Einstufung", 10, 10, 220),
    Field(kHotThresholdId, 236, 8, 50),
    Label("&Sättigungsschwelle, ab der Hotpixel nicht mehr um die Umgebung\nreduziert werden", 10,
          26, 220, 18),
    Field(kHotSaturationId, 236, 28, 50),
    Box(18960, "&Median-Filter", 10, 50, 80),
    Box(18961, "Mi&ttelwert-Filter", 96, 50, 80),
    Label("&Filterradius (Pixel)", 180, 51, 60),
    Field(kHotRadiusId, 244, 49, 42),
    Box(18962, "&Dunkelbild zur Schwellwertberechnung abziehen", 10, 66, 220),
    Box(18959, "&Einrechnen in vorhandenes Dunkelbild (das andernfalls verloren geht)", 10, 80,
        276),
    {ControlKind::Button, -1, "RAW", DluRect(6, 96, 288, 60), kGroup},
    Box(18965, "&RAW-Hotpixelbild erzeugen (ggf. alle Korrekturen abschalten!)", 14, 108, 270),
    Box(18963, "Kamera- Weißabgleich", 14, 124, 90),
    Box(18964, "Auto-Black", 110, 124, 60),
    Box(18966, "Auto-Sättigung", 176, 124, 70),
    Label("&Gain", 14, 140, 30),
    Field(kHotGainId, 48, 138, 50),
    {ControlKind::Static, kHotOffsetLabelId, "Offset \n(16 Bit)", DluRect(130, 135, 50, 18), 0},
    Field(kHotOffsetId, 184, 138, 60),
    Box(18967, "Badpi&xel-Interpolation gleich jetzt anwenden", 10, 162, 220),
    Box(18958, "&Nur die ausgewählten Bilder der Liste verwenden", 10, 176, 220),
    {ControlKind::Button, kHotOkId, "&Ok", DluRect(78, 194, 60, 14), kDefault},
    {ControlKind::Button, IDCANCEL, "&Abbrechen", DluRect(154, 194, 60, 14), kButton},
    {ControlKind::Button, kCmdHelp, "&Hilfe", DluRect(230, 194, 60, 14), kButton},
};

// The three choices have the ids kVideoFramesGroupId + 1 to + 3, so the id minus the group id
// gives the choice: 1 for all frames, 2 for key frames, 3 for key frames without the first. A
// further choice should continue the ids and needs a taller frame, since the last row ends at 55
// and the frame at 59.
const ControlSpec kVideo[] = {
    {ControlKind::Button, kVideoFramesGroupId, "Frame-Auswahl", DluRect(7, 7, 186, 52), kGroup},
    {ControlKind::Button, kVideoFramesGroupId + 1, "&Alle Frames verwenden",
     DluRect(15, 19, 170, 10), BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
    {ControlKind::Button, kVideoFramesGroupId + 2, "Nur &Key-Frames berücksichtigen",
     DluRect(15, 32, 170, 10), BS_AUTORADIOBUTTON},
    {ControlKind::Button, kVideoFramesGroupId + 3, "Nur Key-Frames, &ersten Frame weglassen",
     DluRect(15, 45, 170, 10), BS_AUTORADIOBUTTON},
    {ControlKind::Button, IDOK, "&Ok", DluRect(40, 66, 55, 14), kDefault},
    {ControlKind::Button, IDCANCEL, "&Abbrechen", DluRect(105, 66, 55, 14), kButton},
};

} // namespace

int RegisterMasterDialogResources(int id) {
  // The initializer of a local static runs once, even when several threads call at the same time,
  // so no dialog is added twice.
  static const bool done = [] {
    ResourceModule &m = ApplicationModule();
    // The height follows from the button row: it starts at 296, is 14 high and has a margin of 6,
    // which gives 316. The other three dialogs keep the same margin, for example 66 + 14 + 6 = 86
    // for the video dialog.
    m.Add(DialogSpec{kFlatDialog, "Master-Flat erzeugen", {}, {340, 316}, kFixed, kFlat});
    m.Add(DialogSpec{kDarkDialog, "Master-Dark erzeugen", {}, {300, 276}, kFixed, kDark});
    m.Add(DialogSpec{kHotDialog, "Hotpixel-Bild berechnen", {}, {300, 214}, kFixed, kHot});
    m.Add(DialogSpec{kVideoFramesDialog, "Video-Stream öffnen:", {}, {200, 86}, kFixed, kVideo});
    return true;
  }();
  (void)done;
  // The id comes back unchanged and unchecked, so a caller can wrap the call around the id it is
  // about to open.
  return id;
}

// Templates 19100 "Bilder überlagern:", 18760/18761 "Streuungs-Clipping:", 18750
// "Bilder kombinieren:" and the sigma export rows.

#include "stack/options/res/stack_options_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"
#include "ui/dialog/hdialog.h"
#include "ui/dialog/res/auto_resources.h"

#include <array>

using namespace platform;

namespace {

constexpr std::uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr std::uint32_t kDefault = BS_DEFPUSHBUTTON | WS_TABSTOP;
constexpr std::uint32_t kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
// ES_AUTOHSCROLL lets a number longer than the field be typed. No style limits the input to
// digits; the ranges come from the edit rows that the dialog code binds to these ids.
constexpr std::uint32_t kNumber = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr std::uint32_t kFrame = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

// ---- 19100 ----

constexpr int kRight = 380, kEditW = 50;

// y is the y of the row: the text is dropped by 2 units to sit level with the 12 unit edit beside
// it. Static texts share the id -1, so a label cannot be addressed on its own at run time.
constexpr ControlSpec Label(const char *text, int x, int y, int w) {
  return {ControlKind::Static, -1, text, DluRect(x, y + 2, w, 9), 0};
}
constexpr ControlSpec Number(int id, int x, int y) {
  return {ControlKind::Edit, id, "", DluRect(x, y, kEditW, 12), kNumber};
}
// The id is derived from the option bit, so no lookup table is needed: bit 13 gives 19112 + 13 =
// 19125. The place in kOptions is free, but a wrong bit number attaches the caption to another
// option.
constexpr ControlSpec Check(int bit, const char *text, int x, int y, int w, int h = 10) {
  return {ControlKind::Button, kSoFirstCheckId + bit, text, DluRect(x, y + 1, w, h), kCheck};
}
constexpr ControlSpec Group(int y, int h, const char *text = "") {
  return {ControlKind::Button, -1, text, DluRect(4, y, 432, h), BS_GROUPBOX};
}
// index is the scale index kept in the list, not the place on the screen: "1/4" stands leftmost
// but has index 6 and id 19134 + 1 + 6 = 19141.
constexpr ControlSpec Scale(int index, const char *text, int x) {
  return {ControlKind::Button, kSoScaleGroupId + 1 + index, text, DluRect(x, 246, 34, 10),
          BS_AUTORADIOBUTTON | (index == 0 ? WS_GROUP | WS_TABSTOP : 0u)};
}

// The option bits 0 to 19 appear exactly once each, because the dialog code treats 20 consecutive
// ids from kSoFirstCheckId as check boxes. In Windows dialogs the ampersand key of a static text
// moves the focus on to the following control, so such a label has to stay directly in front of
// its edit.
const ControlSpec kOptions[] = {
    // Image area and master.
    Group(2, 72),
    Check(0, "Nur den aktuellen &Ausschnitt berechnen", 10, 10, 300),
    Check(3, "&Summenbild umfasst alle Einzelbildbereiche vollständig", 10, 23, 300),
    Check(4, "Master nur als &Vorlage verwenden", 10, 36, 200),
    Check(5, "Master mit (Summen-)Bild &kombinieren", 220, 36, 210),
    Check(10, "Bilder ge&wichtet nach ihrem Alpha-Kanal überlagern", 10, 49, 300),
    Check(9, "Summenbild in hoher Auflösung und/oder mit Gewichten e&xportieren", 10, 62, 300),
    // Selection of the frames.
    Group(76, 84),
    Check(1, "&Nur Bilder verwenden mit einer Abweichung bis zu:", 10, 84, 300),
    Number(kSoSelectLimitId, kRight, 84),
    Label("Abweichung un&ter", 22, 98, 80),
    Number(kSoBackDeviationId, 106, 98),
    Label("für Farbwerte &dunkler als", 170, 98, 150),
    Number(kSoBackIntensityId, kRight, 98),
    Check(2, "Auch nicht &markierte Bilder berücksichtigen", 10, 112, 200),
    Check(12, ".. einschließlich nicht ausge&richteter Bilder", 220, 112, 210),
    Check(11, "Nur den Bilder-&Block verwenden von / bis:", 10, 126, 300),
    Number(kSoBlockFirstId, 322, 126),
    Number(kSoBlockLastId, kRight, 126),
    Check(16, "Noch nicht ausgerichtete Bilder automatisch a&usrichten", 10, 140, 300),
    // Clipping.
    Group(162, 72),
    Check(13, "Sigma-&Clipping - zulässige Abweichung kappa (nach oben):", 10, 170, 300),
    Number(kSoKappaId, kRight, 170),
    Check(14, "Abw&eichung vom Mittel begrenzen nach oben/unten in %:", 10, 184, 300),
    Number(kSoUpperId, 322, 184),
    Number(kSoLowerId, kRight, 184),
    Check(18, "Vorhandenes Bild als Startwert &für Mittel auswählen", 22, 198, 300),
    Check(17, "Erstes Zw&ischenergebnis (noch ohne Clipping) ebenfalls anzeigen", 22, 211, 300),
    Check(19, "Re&jection-Map erstellen", 22, 224, 300),
    // Scale and resampling.
    {ControlKind::Button, kSoScaleGroupId, "", DluRect(4, 236, 432, 62), BS_GROUPBOX},
    Label("Maßstab des Summenbildes:", 10, 244, 96),
    Scale(6, "1/&4", 110),
    Scale(5, "1/&3", 150),
    Scale(4, "1/&2", 190),
    Scale(0, "&1x", 230),
    Scale(1, "2x", 270),
    Scale(7, "3x", 310),
    Scale(2, "4x", 350),
    Scale(3, "8x", 390),
    Check(7, "Interpolation\n  be&grenzen", 10, 259, 100, 18),
    Check(15, "Keine Interpo&lation", 120, 259, 100),
    Check(8, "Ba&yer-Drizzle", 230, 259, 100),
    Check(6, "Negative Zwischensummen zulassen, Offset addieren:", 10, 281, 300),
    Number(kSoZeroOffsetId, kRight, 281),
    // Level and closing.
    Label("&Pegelkorrektur nach Summation (Faktor):", 10, 302, 300),
    Number(kSoLevelGainId, kRight, 302),
    {ControlKind::Button, kSoOkId, "&Ok", DluRect(4, 322, 60, 14), kDefault},
    {ControlKind::Button, kSoHistogramId, "Abw. an&zeigen", DluRect(72, 322, 70, 14), kButton},
    {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(150, 322, 60, 14), kButton},
    {ControlKind::Button, kCmdHelp, "&Hilfe", DluRect(376, 322, 60, 14), kButton},
};

// ---- 18760 / 18761 ----

template <bool Skipped> struct DeviationControls {
  // Only this wording depends on Skipped; ids and positions are the same in both forms, so one
  // dialog function can run either.
  static constexpr const char *kIterate =
      Skipped ? "Eine weitere &Iteration auf der Basis des zuletzt berechneten Mittelwertbildes "
                "durchführen"
              : "Eine weitere &Iteration auf der Basis der gerade als Bild berechneten "
                "Mittelwerte durchführen";
  // Two id pairs must stay consecutive: kDlIterateId and kDlShowAlwaysId are read as bits 0 and 1
  // of the check word, kDlOkId and kDlShowId as the results 1 and 2, matching DeviationOk and
  // DeviationShow.
  static constexpr ControlSpec kList[] = {
      {ControlKind::Static, -1,
       "Zulässige Abweichung vom Mittel nach &oben in %:", DluRect(8, 10, 240, 9), 0},
      {ControlKind::Edit, kDlUpperId, "", DluRect(300, 8, 60, 12), kNumber},
      {ControlKind::Static, -1,
       "Zulässige Abweichung vom Mittel nach &unten in %:", DluRect(8, 26, 240, 9), 0},
      {ControlKind::Edit, kDlLowerId, "", DluRect(300, 24, 60, 12), kNumber},
      {ControlKind::Button, kDlIterateId, kIterate, DluRect(8, 44, 356, 10), kCheck},
      {ControlKind::Button, kDlShowAlwaysId, "Zwischenergebnis &automatisch immer anzeigen",
       DluRect(8, 58, 356, 10), kCheck},
      {ControlKind::Button, kDlOkId, "&Ok", DluRect(6, 76, 50, 14), kDefault},
      {ControlKind::Button, kDlShowId, "&Zwischenergebnis in einem neuem Bildfenster anzeigen",
       DluRect(62, 76, 190, 14), kButton},
      {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(258, 76, 50, 14), kButton},
      {ControlKind::Button, kCmdHelp, "&Hilfe", DluRect(314, 76, 50, 14), kButton},
  };
};

// ---- 18750 ----

const ControlSpec kCombine[] = {
    {ControlKind::Static, -1,
     "&Mindesthelligkeit im dunkleren Bild (0.04 - 256):", DluRect(8, 10, 200, 9), 0},
    {ControlKind::Edit, kCoLowId, "", DluRect(210, 8, 54, 12), kNumber},
    {ControlKind::Static, -1,
     "&Sättigungsgrenze für das hellere Bild (0.08 - 256):", DluRect(8, 26, 200, 9), 0},
    {ControlKind::Edit, kCoHighId, "", DluRect(210, 24, 54, 12), kNumber},
    {ControlKind::Static, -1, "&Verhältnis der Bild-Helligkeiten:", DluRect(8, 42, 200, 9), 0},
    {ControlKind::Edit, kCoWeightId, "", DluRect(210, 40, 54, 12), kNumber},
    {ControlKind::Button, kCoAutoId, "<     &Automatisch bestimmen", DluRect(270, 39, 110, 14),
     kButton},
    {ControlKind::Button, kCoTestImageId, "&Testbild erzeugen: Mischbereich grün anzeigen",
     DluRect(8, 58, 300, 10), kCheck},
    {ControlKind::Button, kCoOkId, "&Ok", DluRect(8, 76, 50, 14), kDefault},
    {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(64, 76, 50, 14), kButton},
    {ControlKind::Button, kCmdHelp, "&Hilfe", DluRect(330, 76, 50, 14), kButton},
};

// ---- sigma export rows ----

// One line per row: the labels run up to 60 characters.
constexpr int kSrRow = 16, kSrLabelW = 236, kSrEditX = 250, kSrWidth = 318;
// The buttons start at 7 + 7 * 16 + 6 = 125. The row count has to match the labels and edit rows
// that AskSigmaExport passes.
constexpr int kSrRows = 7, kSrButtons = 7 + kSrRows * kSrRow + 6;

// The text is empty because the captions come from kSigmaExportLabels at run time. The label ends
// at 7 + 236 = 243, clear of the edit at 250.
constexpr ControlSpec RowLabel(int i) {
  return {ControlKind::Static, kAutoLabelId + i, "", DluRect(7, 7 + i * kSrRow + 2, kSrLabelW, 9),
          SS_LEFT};
}
constexpr ControlSpec RowEdit(int i) {
  return {ControlKind::Edit, kAutoEditId + i, "", DluRect(kSrEditX, 7 + i * kSrRow, 60, 12),
          kNumber};
}
// Lies over the label of the same row, so just one of the two can be visible; kHidden makes the
// label the initial state.
constexpr ControlSpec RowCheck(int i) {
  return {ControlKind::Button, kAutoCheckId + i, "", DluRect(7, 7 + i * kSrRow + 1, kSrLabelW, 10),
          kCheck | kHidden};
}

constexpr std::array<ControlSpec, kSrRows * 3 + 3> MakeSigmaRows() {
  // The empty braces are needed: before C++20 a constexpr function could not contain an
  // uninitialised variable.
  std::array<ControlSpec, kSrRows * 3 + 3> c{};
  // Row i fills the slots 3i to 3i + 2, so the last row ends at 20 and leaves 21 to 23 for the
  // buttons.
  for (int i = 0; i < kSrRows; ++i) {
    c[3 * i] = RowLabel(i);
    c[3 * i + 1] = RowEdit(i);
    c[3 * i + 2] = RowCheck(i);
  }
  // The buttons lie symmetrically about the middle, 318 / 2 = 159: they start at 73, 134 and 195
  // with gaps of 11.
  c[kSrRows * 3] = {ControlKind::Button, IDOK, "&OK",
                    DluRect(kSrWidth / 2 - 86, kSrButtons, 50, 14), kDefault};
  c[kSrRows * 3 + 1] = {ControlKind::Button, IDCANCEL, "Abbrechen",
                        DluRect(kSrWidth / 2 - 25, kSrButtons, 50, 14), kButton};
  c[kSrRows * 3 + 2] = {ControlKind::Button, kCmdHelp, "&Hilfe",
                        DluRect(kSrWidth / 2 + 36, kSrButtons, 50, 14), kButton | kHidden};
  return c;
}
constexpr auto kSigmaRows = MakeSigmaRows();

} // namespace

int RegisterStackOptionsResources() {
  // The initialiser of a local static runs on the first call only, so the template is added once
  // however often the dialog opens. Since C++11 this also holds for simultaneous calls from
  // several threads.
  static const bool done = [] {
    ApplicationModule().Add(
        DialogSpec{kStackOptionsDialog, "Bilder überlagern:", {}, {440, 342}, kFrame, kOptions});
    return true;
  }();
  (void)done;
  return kStackOptionsDialog;
}

int RegisterDeviationResources(bool skipped) {
  // Both forms are added on the first call, whatever skipped is. The initialiser does not run
  // again, so adding just the requested form would leave the other id without a template.
  static const bool done = [] {
    ApplicationModule().Add(DialogSpec{kDeviationDialog,
                                       "Streuungs-Clipping:",
                                       {},
                                       {370, 96},
                                       kFrame,
                                       DeviationControls<false>::kList});
    ApplicationModule().Add(DialogSpec{kDeviationSkippedDialog,
                                       "Streuungs-Clipping:",
                                       {},
                                       {370, 96},
                                       kFrame,
                                       DeviationControls<true>::kList});
    return true;
  }();
  (void)done;
  return skipped ? kDeviationSkippedDialog : kDeviationDialog;
}

// Ok and the automatic button have the consecutive ids 18759 and 18760, which AskCombination reads
// as the results 1 and 2.
int RegisterCombineResources() {
  static const bool done = [] {
    ApplicationModule().Add(
        DialogSpec{kCombineDialog, "Bilder kombinieren:", {}, {388, 96}, kFrame, kCombine});
    return true;
  }();
  (void)done;
  return kCombineDialog;
}

int RegisterSigmaRowsResources() {
  static const bool done = [] {
    // The height of 125 + 21 = 146 leaves 7 units below the 14 unit buttons, the same as the top
    // margin.
    ApplicationModule().Add(
        DialogSpec{kSigmaRowsDialog, "", {}, {kSrWidth, kSrButtons + 21}, kFrame, kSigmaRows});
    return true;
  }();
  (void)done;
  return kSigmaRowsDialog;
}

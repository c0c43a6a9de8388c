/*
 * Describes the fit window's dialogs, menus and shortcut keys as constant tables, draws its icon
 * in memory and adds them all to the application's resource module under their ids.
 * RegisterFitWindowResources is the single entry point and has to run before the window asks for a
 * menu by id, as its context menu does. Menus and keys share command ids, so one handler serves a
 * command wherever it is chosen. In the captions "&" marks the mnemonic letter, and the text after
 * a tab merely displays a shortcut that the key table must provide.
 */
#include "fit/window/res/fit_window_resources.h"

#include "fit/window/fit_frame.h"
#include "fit/window/fit_plot_dialogs.h"
#include "fit/window/fit_range_dialog.h"
#include "fit/window/fit_weight_dialog.h"
#include "platform/messages.h"
#include "platform/resources.h"
#include "plot/window/diag_prn_win.h"
#include "ui/dialog/hdialog.h"
#include "ui/shell/shell_ids.h"

#include <array>
#include <cstdint>

using namespace platform;

namespace {

constexpr std::uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP;
// Enter presses this button unless the focused control takes the key itself. Each dialog table
// gives the style to one button, its Ok.
constexpr std::uint32_t kDefault = BS_DEFPUSHBUTTON | WS_TABSTOP;
// Shared by the four dialogs.
constexpr std::uint32_t kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
// WS_GROUP opens a radio group, and the buttons after it with plain kRadio belong to it. Automatic
// radio buttons clear the others of their group, so a second kFirstRadio among them would split
// the choice in two.
constexpr std::uint32_t kFirstRadio = BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP;
constexpr std::uint32_t kRadio = BS_AUTORADIOBUTTON;
// Right-aligned, but without ES_NUMBER, so the control itself also lets signs, decimal separators
// and other text through.
constexpr std::uint32_t kNumber = ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | WS_TABSTOP;
constexpr std::uint32_t kText = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
// Has no border, unlike the other edit styles, because it appears inside a cell of the grid.
constexpr std::uint32_t kCellEdit = ES_AUTOHSCROLL | ES_RIGHT | WS_TABSTOP;

// The order of the entries is the tab order. A label's mnemonic moves the focus to the next
// control that can take it, so each label has to stand directly before its edit field. The right
// edge of the group box and of the last button is 243 and the buttons end at 140; with a margin of
// 7 this gives the 250 by 147 of the template.
const ControlSpec kRangeControls[] = {
    {ControlKind::Button, kFitRangeGroupId, "Bereich für die Anzeige der Simulationsrechnung",
     DluRect(7, 6, 236, 54), BS_GROUPBOX},
    {ControlKind::Button, kFitRangeAtDataId, "Simulationswerte &exakt zu den Datenpunkten",
     DluRect(15, 18, 220, 10), kFirstRadio},
    {ControlKind::Button, kFitRangeAutoId, "Op&timiert (automatisch verteilen)",
     DluRect(15, 31, 220, 10), kRadio},
    {ControlKind::Button, kFitRangeDefineId, "&Definieren:", DluRect(15, 44, 220, 10), kRadio},
    {ControlKind::Static, -1, "&Anzahl der Punkte", DluRect(15, 68, 80, 9), 0},
    {ControlKind::Edit, kFitRangeCountId, "", DluRect(100, 66, 60, 12), kNumber},
    {ControlKind::Static, -1, "&Untergrenze", DluRect(15, 86, 80, 9), 0},
    {ControlKind::Edit, kFitRangeLowerId, "", DluRect(100, 84, 80, 12), kNumber},
    {ControlKind::Static, -1, "&Obergrenze", DluRect(15, 104, 80, 9), 0},
    {ControlKind::Edit, kFitRangeUpperId, "", DluRect(100, 102, 80, 12), kNumber},
    {ControlKind::Button, IDOK, "&Ok", DluRect(7, 126, 40, 14), kDefault},
    {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(51, 126, 44, 14), kButton},
    {ControlKind::Button, kCmdRestore, "&Wiederherstellen", DluRect(99, 126, 60, 14), kButton},
    {ControlKind::Button, kCmdApply, "&Übernehmen", DluRect(163, 126, 48, 14), kButton},
    {ControlKind::Button, kCmdHelp, "Hilfe", DluRect(215, 126, 28, 14), kButton},
};

// The grid itself is not listed; its place is kFitWeightGridRect, which ends at 7 + 92 = 99. The
// other controls therefore start at 106, and a wider grid means moving them and widening the
// template. The column ends at 302 and the buttons at 194, which with a margin of 7 gives 309 by
// 201.
const ControlSpec kWeightControls[] = {
    // The cell editor of the weights grid (the grid's id + 1); the grid places it.
    {ControlKind::Edit, kFitWeightGridId + 1, "", DluRect(7, 7, 60, 10), kCellEdit},
    {ControlKind::Button, kFitWeightGroupId, "Gewichtungsverfahren:", DluRect(106, 6, 196, 66),
     BS_GROUPBOX},
    {ControlKind::Button, kFitWeightEqualId, "&Gleichgewichtet", DluRect(114, 18, 182, 10),
     kFirstRadio},
    {ControlKind::Button, kFitWeightInverseId, "&Umgekehrt proportional zum Betrag von Y",
     DluRect(114, 31, 182, 10), kRadio},
    {ControlKind::Button, kFitWeightExpId, "Proportional zu 1 / exp (|y|)",
     DluRect(114, 44, 182, 10), kRadio},
    {ControlKind::Button, kFitWeightIndividualId, "&Einzelgewichte definieren",
     DluRect(114, 57, 182, 10), kRadio},
    {ControlKind::Button, kFitWeightFillId, "==>", DluRect(106, 78, 30, 14), kButton},
    {ControlKind::Static, -1, "Daten einfügen:", DluRect(106, 101, 62, 9), 0},
    {ControlKind::Button, kFitWeightFromClipId, "&Zwischenablage", DluRect(170, 98, 64, 14),
     kButton},
    {ControlKind::Button, kFitWeightFromSetId, "&Datensatz", DluRect(238, 98, 64, 14), kButton},
    {ControlKind::Static, -1,
     "Aus Fitdaten FX, FY und Fitgewicht FW nach:", DluRect(106, 120, 196, 9), 0},
    {ControlKind::Edit, kFitWeightFormulaId, "", DluRect(106, 132, 196, 12), kText},
    {ControlKind::Button, kFitWeightComputeId, "&Berechnen", DluRect(238, 148, 64, 14), kButton},
    {ControlKind::Button, IDOK, "&Ok", DluRect(106, 180, 44, 14), kDefault},
    {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(156, 180, 46, 14), kButton},
    {ControlKind::Button, kCmdApply, "&Übernehmen", DluRect(208, 180, 48, 14), kButton},
    {ControlKind::Button, kCmdHelp, "&Hilfe", DluRect(262, 180, 40, 14), kButton},
};

// The frame's menus: with a model (9300) and without (9301).
const MenuItemSpec kMenuWithModel[] = {
    {MF_POPUP, 0, "&Datei  "},
    {0, CM_FIT_OPEN, "Fit öffnen...\tStrg+O"},
    {0, CM_FIT_SAVE, "Fit speichern...\tStrg+S"},
    {0, CM_FIT_SAVE_AS, "Fit speichern unter..."},
    {0, CM_FIT_LOAD_MODEL, "Fitmodell &laden"},
    {0, CM_FIT_FILE_INFO, "Datei-&Info"},
    {MF_SEPARATOR},
    {MF_POPUP, 0, "&Datenbasis"},
    {0, CM_FIT_DATA_FILE, "&Aus Datei laden"},
    {0, CM_FIT_COPY_SET, "&Datensatz kopieren"},
    {0, CM_FIT_REFERENCE_SET, "Datensatz &referenzieren"},
    {kEndPopup},
    {MF_POPUP, 0, "&Exportieren"},
    {0, CM_FIT_EXPORT_MODEL, "&Fit in Datensatz exportieren"},
    {0, CM_FIT_EXPORT_DIFFERENCE, "D&ifferenz in Datensatz exportieren"},
    {0, CM_FIT_EXPORT_DATA, "&Daten in Datensatz exportieren"},
    {MF_SEPARATOR},
    {0, CM_FIT_PLOT_OBJECT, "&Plot-Objekt..."},
    {kEndPopup},
    {MF_SEPARATOR},
    {0, CM_FIT_PLOT_OPTIONS, "Plot&optionen..."},
    {0, CM_FIT_PLOT, "&Plot erstellen...\tStrg+P"},
    {0, CM_FIT_PRINT, "Drucken..."},
    {0, CM_PRINTER_SETUP, "Drucker &einrichten..."},
    {MF_SEPARATOR},
    {0, CM_EXIT, "Beenden\tAlt+F4"},
    {kEndPopup},
    {MF_POPUP, 0, "&Bearbeiten  "},
    {0, CM_FIT_CHOOSE_MODEL, "Fit&modell wählen"},
    {0, CM_FIT_PARAMETERS, "&Fitparameter...\tStrg+M"},
    {0, CM_FIT_EDIT_FUNCTION, "Fitf&unktion..."},
    {0, CM_FIT_SHOW_MODEL, "Fit&modell anzeigen"},
    {MF_SEPARATOR},
    {0, CM_FIT_WEIGHTS, "&Gewichtung..."},
    {0, CM_FIT_RANGE, "&Ausschnitt...\tStrg+A"},
    {0, CM_FIT_SIMULATION, "&Punktdichte\tStrg+U"},
    {0, CM_FIT_COMMENT, "Bes&chreibung..."},
    {MF_SEPARATOR},
    {MF_POPUP, 0, "&Kopieren"},
    {0, CM_FIT_CLIP_MODEL, "&Fitkurve"},
    {0, CM_FIT_CLIP_DIFFERENCE, "D&ifferenzwerte"},
    {0, CM_FIT_CLIP_DATA, "&Datenwerte"},
    {kEndPopup},
    {0, CM_FIT_COPY, "&Alles kopieren\tStrg+Shift+C"},
    {0, CM_FIT_PASTE, "&Einfügen"},
    {kEndPopup},
    {MF_POPUP, 0, "&Anzeige"},
    {0, CM_FIT_MODEL_CURVE, "Fit&kurve"},
    {0, CM_FIT_DIFFERENCE_CURVE, "D&ifferenzkurve"},
    {MF_SEPARATOR},
    {0, CM_FIT_SIMULATION, "&Punktdichte und Fitanzeigebereich...\tStrg+U"},
    {0, CM_FIT_LOG_X, "log (&X)"},
    {0, CM_FIT_LOG_Y, "log (&Y)"},
    {MF_SEPARATOR},
    {0, CM_FIT_RESCALE, "&Diagrammgrenzen anpassen"},
    {0, CM_FIT_EXACT_LIMITS, "Grenzen &exakt anpassen"},
    {0, CM_FIT_FIXED_LIMITS, "Grenzen &fixieren"},
    {0, CM_FIT_AUTO_LAYOUT, "&Layout automatisch"},
    {MF_SEPARATOR},
    {0, CM_FIT_AXES, "Achsen &skalieren..."},
    {0, CM_FIT_CURVES, "&Kurvendarstellung..."},
    {kEndPopup},
};
// An entry with MF_POPUP opens a submenu and kEndPopup closes the innermost open one, so the two
// must balance: "Datenbasis" is closed before "Datei" goes on. Every command here also occurs in
// the menu with a model. Saving, exporting and plotting are left out, as they need a model.
const MenuItemSpec kMenuNoModel[] = {
    {MF_POPUP, 0, "&Datei  "},
    {0, CM_FIT_OPEN, "Fit öffnen...\tStrg+O"},
    {0, CM_FIT_FILE_INFO, "Datei-&Info"},
    {MF_SEPARATOR},
    {0, CM_FIT_CHOOSE_MODEL, "Fit&modell wählen"},
    {0, CM_FIT_LOAD_MODEL, "Fitmodell &laden"},
    {MF_SEPARATOR},
    {MF_POPUP, 0, "&Datenbasis"},
    {0, CM_FIT_DATA_FILE, "&Aus Datei laden"},
    {0, CM_FIT_COPY_SET, "&Datensatz kopieren"},
    {0, CM_FIT_REFERENCE_SET, "Datensatz &referenzieren"},
    {kEndPopup},
    {MF_SEPARATOR},
    {0, CM_PRINTER_SETUP, "Drucker &einrichten..."},
    {0, CM_EXIT, "Beenden\tAlt+F4"},
    {kEndPopup},
    {MF_POPUP, 0, "&Bearbeiten"},
    {0, CM_FIT_CHOOSE_MODEL, "Fit&modell wählen"},
    {0, CM_FIT_PASTE, "&Einfügen"},
    {kEndPopup},
};

// Letters are virtual key codes and must be capitals, since a small 'c' would be the code of a
// numeric keypad key. Modifiers have to match exactly, so Ctrl+C copies the element while
// Ctrl+Shift+C copies the fit. VK_F1 + 3 is the F4 key. Changing a key here also means changing
// the text after the tab in the menus.
const AcceleratorSpec kFitKeys[] = {
    {FVIRTKEY | FCONTROL | FSHIFT, VK_F1 + 3, 11715},
    {FVIRTKEY | FCONTROL, 'C', CM_ELEMENT_COPY},
    {FVIRTKEY | FCONTROL | FSHIFT, 'C', CM_FIT_COPY},
    {FVIRTKEY | FCONTROL, 'V', CM_FIT_PASTE},
    {FVIRTKEY | FCONTROL, 'X', CM_ELEMENT_CUT},
    {FVIRTKEY | FCONTROL, 'O', CM_FIT_OPEN},
    {FVIRTKEY | FCONTROL, 'S', CM_FIT_SAVE},
    {FVIRTKEY | FCONTROL, 'U', CM_FIT_SIMULATION},
    {FVIRTKEY | FCONTROL, 'A', CM_FIT_RANGE},
    {FVIRTKEY | FCONTROL, 'M', CM_FIT_PARAMETERS},
    {FVIRTKEY | FCONTROL, 'P', CM_FIT_PLOT},
};

// The automatic style toggles the check mark on a click without help from the dialog code.
constexpr std::uint32_t kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
// LBS_NOTIFY makes the list report selection changes and double clicks to the dialog. There is no
// sort style, so entries keep the order in which they are added.
constexpr std::uint32_t kList = LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP;
// ES_WANTRETURN lets Enter start a new line in the template text; without it the key would press
// the default button.
constexpr std::uint32_t kTemplateEdit =
    ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP;
// Read-only text can still be selected, copied and scrolled. Without WS_TABSTOP the Tab key passes
// over it.
constexpr std::uint32_t kShownText = ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL |
                                     WS_BORDER;

// Both lists have their label directly before them, so its mnemonic leads into the list. The right
// list ends at 124 + 90 = 214, level with the check boxes, and a margin of 7 makes the template
// 221 wide.
const ControlSpec kPlotSelControls[] = {
    {ControlKind::Static, -1, "&Plot:", DluRect(7, 7, 110, 9), 0},
    {ControlKind::ListBox, kSelListId, "", DluRect(7, 18, 110, 70), kList},
    {ControlKind::Static, -1, "&Diagramm:", DluRect(124, 7, 90, 9), 0},
    {ControlKind::ListBox, kDiagramListId, "", DluRect(124, 18, 90, 70), kList},
    {ControlKind::Button, kFitPSelModelId, "&Fit in den Plot aufnehmen", DluRect(7, 95, 207, 10),
     kCheck},
    {ControlKind::Button, kFitPSelDataId, "D&atenkurve", DluRect(7, 108, 207, 10), kCheck},
    {ControlKind::Button, kFitPSelDifferenceId, "Differen&zkurve", DluRect(7, 121, 207, 10),
     kCheck},
    {ControlKind::Button, IDOK, "OK", DluRect(7, 140, 50, 14), kDefault},
    {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(62, 140, 50, 14), kButton},
    {ControlKind::Button, kCmdHelp, "&Hilfe", DluRect(164, 140, 50, 14), kButton},
};

// The Ok button sends kFitPOptOkId and not IDOK, so the dialog has to handle that id. Name and
// function text are empty here and have to be filled at run time. The lowest row ends at 224,
// which with a margin of 7 gives the height of 231.
const ControlSpec kPlotOptionControls[] = {
    {ControlKind::Button, kFitPOptShowId, "Parameter in Plots &anzeigen", DluRect(7, 7, 250, 10),
     kCheck},
    {ControlKind::Static, -1, "Fitmodell:", DluRect(7, 24, 60, 9), 0},
    {ControlKind::Static, kFitPOptNameId, "", DluRect(70, 24, 187, 9), 0},
    {ControlKind::Edit, kFitPOptFunctionId, "", DluRect(7, 36, 250, 36), kShownText},
    {ControlKind::Static, -1, "&Vorlage für den Parametertext:", DluRect(7, 78, 180, 9), 0},
    {ControlKind::Edit, kFitPOptTemplateId, "", DluRect(7, 89, 250, 60), kTemplateEdit},
    {ControlKind::Button, kFitPOptRowId, "Vorgabe: &Zeile", DluRect(7, 153, 80, 14), kButton},
    {ControlKind::Button, kFitPOptColumnId, "Vorgabe: &Spalte", DluRect(92, 153, 80, 14),
     kButton},
    {ControlKind::Static, -1, "Kurvenmuster:", DluRect(7, 176, 60, 9), 0},
    {ControlKind::Button, kFitPOptDataStyleId, "&Datenkurve ...", DluRect(7, 187, 80, 14),
     kButton},
    {ControlKind::Button, kFitPOptModelStyleId, "&Modellkurve ...", DluRect(92, 187, 80, 14),
     kButton},
    {ControlKind::Button, kFitPOptDifferenceStyleId, "Di&fferenzkurve ...",
     DluRect(177, 187, 80, 14), kButton},
    {ControlKind::Button, kFitPOptOkId, "&Ok", DluRect(7, 210, 50, 14), kDefault},
    {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(62, 210, 50, 14), kButton},
    {ControlKind::Button, kCmdHelp, "&Hilfe", DluRect(207, 210, 50, 14), kButton},
};

// A context menu is stored as a bar with a single popup, because FitWindow loads the bar and
// tracks its submenu 0. Without the outer entry it would find no popup and show nothing. The
// caption "Datenanzeige" is not displayed. FitWindow inserts the object menu at position 0, above
// these entries.
const MenuItemSpec kPopupNoModel[] = {
    {MF_POPUP, 0, "Datenanzeige"},
    {0, CM_FIT_CHOOSE_MODEL, "Fit&modell wählen...\tStrg+M"},
    {0, CM_FIT_OPEN, "Fit &öffnen...\tStrg+O"},
    {0, CM_FIT_PASTE, "&Einfügen"},
    {kEndPopup},
};
// Built like the popup without a model. The last two end marks close first the scaling submenu and
// then the outer popup; dropping one would leave the menu unbalanced.
const MenuItemSpec kPopupWithModel[] = {
    {MF_POPUP, 0, "Datenanzeige"},
    {0, CM_FIT_PARAMETERS, "&Fitparameter bearbeiten...\tStrg+M"},
    {0, CM_FIT_CHOOSE_MODEL, "Fit&modell wählen...\tStrg+M"},
    {0, CM_FIT_EDIT_FUNCTION, "Fitf&unktion bearbeiten..."},
    {0, CM_FIT_OPEN, "Fit &öffnen...\tStrg+O"},
    {0, CM_FIT_SAVE, "Fit &speichern...\tStrg+S"},
    {0, CM_FIT_PLOT, "&Plot erstellen...\tStrg+P"},
    {MF_SEPARATOR},
    {0, CM_FIT_MODEL_CURVE, "Fitkurve &anzeigen"},
    {0, CM_FIT_DIFFERENCE_CURVE, "&Differenzkurve anzeigen"},
    {MF_POPUP, 0, "Skalie&rung"},
    {0, CM_FIT_LOG_X, "log (&X)"},
    {0, CM_FIT_LOG_Y, "log (&Y)"},
    {MF_SEPARATOR},
    {0, CM_FIT_RESCALE, "&Grenzen anpassen"},
    {0, CM_FIT_EXACT_LIMITS, "Grenzen &exakt anpassen"},
    {0, CM_FIT_FIXED_LIMITS, "Grenzen &fixieren"},
    {0, CM_FIT_AUTO_LAYOUT, "&Layout automatisch"},
    {MF_SEPARATOR},
    {0, CM_FIT_CURVES, "&Kurvendarstellung..."},
    {kEndPopup},
    {kEndPopup},
};

// Width and height of the icon in pixels; the drawing coordinates below are written for 16.
constexpr int kSide = 16;

// A frame with scattered data points and a smooth red model curve through them.
const std::array<uint32_t, kSide * kSide> &IconPixels() {
  // Drawn on the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const std::array<uint32_t, kSide *kSide> pixels = [] {
    std::array<uint32_t, kSide * kSide> p{};
    // Rows follow one another from the top, so x = 3, y = 12 is element 12 * 16 + 3 = 195.
    auto at = [&](int x, int y) -> uint32_t & { return p[static_cast<size_t>(y * kSide + x)]; };
    // Starts at 1 and ends at 14, so the outermost ring of pixels keeps the value 0 and stays
    // transparent. The high byte FF makes the others opaque.
    for (int y = 1; y < 15; ++y)
      for (int x = 1; x < 15; ++x)
        at(x, y) = (x == 1 || x == 14 || y == 1 || y == 14) ? 0xFF606060u : 0xFFFFFFFFu;
    // One row for each column from 3 to 12. Rows count downwards, so the curve climbs from row 12
    // on the left to row 4 on the right. The loop below expects exactly ten values.
    const int curve[] = {12, 12, 11, 10, 8, 6, 5, 4, 4, 4};
    for (int i = 0; i < 10; ++i)
      at(3 + i, curve[i]) = 0xFFC00000u;
    // Each point lies one row above or below the curve in its column, so none of them covers a
    // curve pixel.
    const int points[][2] = {{4, 11}, {6, 9}, {8, 7}, {10, 3}, {12, 5}};
    for (const auto &q : points)
      at(q[0], q[1]) = 0xFF0000C0u;
    return p;
  }();
  return pixels;
}

} // namespace

void RegisterFitWindowResources() {
  // The initialiser of a local static runs once, so repeated calls add nothing twice, and a second
  // thread waits until the first is done.
  static const bool done = [] {
    ResourceModule &m = ApplicationModule();
    // The size in dialog units must enclose the control table; it does not grow when a control is
    // added.
    m.Add(DialogSpec{kFitRangeDialogId, "Fit-Bereich", {}, {250, 147}, kStyle, kRangeControls});
    m.Add(DialogSpec{
        kFitWeightDialogId, "Gewichtung der Fitdaten", {}, {309, 201}, kStyle, kWeightControls});
    // FitWindow picks its popup by comparing the frame's menu id with kFitMenuWithModel, so the
    // two menus must keep distinct ids.
    m.Add(MenuSpec{kFitMenuWithModel, kMenuWithModel});
    m.Add(MenuSpec{kFitMenuNoModel, kMenuNoModel});
    m.Add(MenuSpec{kFitPopupNoModel, kPopupNoModel});
    m.Add(MenuSpec{kFitPopupWithModel, kPopupWithModel});
    m.Add(AcceleratorTableSpec{kFitAccelerators, kFitKeys});
    m.Add(DialogSpec{kFitPSelDialogId, "Fit plotten", {}, {221, 161}, kStyle, kPlotSelControls});
    m.Add(DialogSpec{kFitPOptDialogId, "Anzeigeoptionen für Fit-Parameter", {}, {264, 231}, kStyle,
                     kPlotOptionControls});
    // The size given here has to match the pixel array, which is why both use kSide.
    m.AddIcon(ImageSpec{kFitIconId, {kSide, kSide}, IconPixels()});
    return true;
  }();
  (void)done;
}

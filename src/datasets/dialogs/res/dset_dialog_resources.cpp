/*
 * Lays out five dialogs as constant tables of control specs and adds each to the application's
 * module as a dialog template. A Register function combines one table with a title, a size and the
 * common font and frame style, and answers the template's id. The work sits in the initialiser of
 * a local static, so the first call adds the template and later calls only return the id. The
 * order of entries in a table matters, because Windows derives the Tab order, the target of label
 * shortcuts and the extent of radio groups from it.
 */
#include "datasets/dialogs/res/dset_dialog_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"
#include "ui/dialog/hdialog.h"
#include "ui/dialog/res/range_resources.h"
#include "ui/dialog/sel_dialogs.h"

using namespace platform;

namespace {

// These style bundles are shared by the tables, so a change here reaches each control that uses
// them. WS_TABSTOP puts a control in the Tab order; labels, frames and previews go without it.
constexpr std::uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr std::uint32_t kDefault = BS_DEFPUSHBUTTON | WS_TABSTOP;
// An auto check box flips itself, so its state has already changed when the click notice reaches
// the dialog.
constexpr std::uint32_t kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
// Three-state boxes: the program sets the third state, a click never does.
constexpr std::uint32_t kTriState = BS_3STATE | WS_TABSTOP;
constexpr std::uint32_t kGroup = BS_GROUPBOX;
// Lacks WS_GROUP and WS_TABSTOP because only the first button of a radio group carries them; the
// table adds them there.
constexpr std::uint32_t kRadio = BS_AUTORADIOBUTTON;
constexpr std::uint32_t kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
// LBS_NOTIFY makes the list report selection changes and double clicks to the dialog, which would
// not hear of them otherwise.
constexpr std::uint32_t kList = LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP;
// Several lines can be selected at a time, with Shift for a range and Ctrl for single lines.
constexpr std::uint32_t kMultiList = kList | LBS_EXTENDEDSEL;
// Allows a choice from the list but no free typing. The height given for such a box includes the
// opened list, which is why kSubSetBoxId is 90 units high although it takes one line when closed.
constexpr std::uint32_t kDropList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
constexpr std::uint32_t kPreview = SS_SUNKEN;
constexpr std::uint32_t kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
// Dialog units scale with the font, so another face or size would stretch or shrink all five
// layouts.
constexpr FontSpec kFont{"MS Sans Serif", 8};

// The layout leaves a margin of 7 units: the right column ends at 184 + 50 = 234 of 241, the
// bottom row at 155 + 14 = 169 of 176. A control placed beyond these edges needs a larger size in
// the register function. Letters after & should stay unique within a table, or Alt with that
// letter no longer picks one control.
const ControlSpec kDSetSel[] = {
    {ControlKind::Static, kDSetSelPromptId, "Datensätze:", DluRect(7, 6, 226, 18), 0},
    {ControlKind::ListBox, kDSetSelListId, "", DluRect(7, 27, 170, 112), kMultiList},
    {ControlKind::Static, kKeyLabelStaticId, "", DluRect(7, 141, 170, 9), 0},
    {ControlKind::Static, kDSetSelMarkLabelId, "Markieren:", DluRect(184, 27, 50, 9), 0},
    {ControlKind::Button, kDSetSelAllId, "&Alle", DluRect(184, 38, 50, 14), kButton},
    {ControlKind::Button, kDSetSelUnsavedId, "&Ungesicherte", DluRect(184, 55, 50, 14), kButton},
    {ControlKind::Button, kDSetSelNoneId, "&Keine", DluRect(184, 72, 50, 14), kButton},
    {ControlKind::Button, IDOK, "&Ok", DluRect(7, 155, 50, 14), kDefault},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(63, 155, 50, 14), kButton},
    {ControlKind::Button, kCmdHelp, "&Hilfe", DluRect(184, 155, 50, 14), kButton},
};

// For one data set: the list uses kList, without extended selection. List and key label carry the
// same ids as in kDSetSel, so code that looks them up by id can serve both dialogs.
const ControlSpec kDSetSmplSel[] = {
    {ControlKind::ListBox, kDSetSelListId, "", DluRect(7, 7, 176, 112), kList},
    {ControlKind::Static, kKeyLabelStaticId, "", DluRect(7, 121, 176, 9), 0},
    {ControlKind::Button, IDOK, "&OK", DluRect(7, 134, 50, 14), kDefault},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(63, 134, 50, 14), kButton},
};

// The list and its helpers on the left, the preview and the display options on the right.
const ControlSpec kDiagr[] = {
    {ControlKind::ListBox, kDiagrListId, "", DluRect(7, 7, 160, 124), kMultiList},
    {ControlKind::Static, kKeyLabelStaticId, "", DluRect(7, 133, 160, 9), 0},
    {ControlKind::Button, kDiagrAllId, "A&lle", DluRect(7, 145, 34, 14), kButton},
    {ControlKind::Button, kDiagrShownId, "Ange&zeigte", DluRect(43, 145, 42, 14), kButton},
    {ControlKind::Button, kDiagrMarkedId, "&Markierte", DluRect(87, 145, 39, 14), kButton},
    {ControlKind::Button, kDiagrInvertId, "&Umkehren", DluRect(128, 145, 39, 14), kButton},
    {ControlKind::Static, kDiagrPreviewId, "", DluRect(175, 7, 196, 86), kPreview},
    {ControlKind::Button, kDiagrMarkId,
     "&Ausgewählte Datensätze markieren zur Anzeige mit:", DluRect(175, 98, 196, 10), kCheck},
    {ControlKind::Button, kDiagrLineId, "&Kurve", DluRect(185, 111, 60, 10), kTriState},
    {ControlKind::Button, kDiagrSymbolId, "&Symbol", DluRect(250, 111, 60, 10), kTriState},
    {ControlKind::Button, kDiagrLabelsId, "&Datenpunktbeschriftung", DluRect(185, 123, 120, 10),
     kTriState},
    {ControlKind::Static, kDiagrColourLabelId, "&Farbe", DluRect(185, 138, 24, 9), 0},
    {ControlKind::Edit, kDiagrColourId, "", DluRect(211, 136, 30, 12), kEdit},
    {ControlKind::Button, kDiagrPaletteId, "&Palette", DluRect(245, 135, 45, 14), kButton},
    {ControlKind::Button, kDiagrOwnId, "&Eigene Einstellungen für die Datenansicht",
     DluRect(175, 155, 196, 10), kCheck},
    {ControlKind::Button, IDOK, "&Ok", DluRect(7, 172, 50, 14), kDefault},
    {ControlKind::Button, kCmdApply, "&Übernehmen", DluRect(62, 172, 50, 14), kButton},
    {ControlKind::Button, kCmdRestore, "&Rücksetzen", DluRect(117, 172, 50, 14), kButton},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(266, 172, 50, 14), kButton},
    {ControlKind::Button, kCmdHelp, "&Hilfe", DluRect(321, 172, 50, 14), kButton},
};

// The boxes for marking and copying are three-state, so they can show a mixed selection. WS_GROUP
// at "&links" begins the radio group, which "&neue Achse" joins by following it; a control with
// WS_GROUP between them would split the pair. The labels "&Farbe", "&Plot" and "&Diagramm" stand
// right before their controls, because a label's shortcut moves the focus to the next control that
// can take it. Plot and diagram lists take a single line each.
const ControlSpec kPAuswahl[] = {
    {ControlKind::ListBox, kPAuswahlListId, "", DluRect(7, 7, 160, 124), kMultiList},
    {ControlKind::Static, kKeyLabelStaticId, "", DluRect(7, 133, 160, 9), 0},
    {ControlKind::Button, kPAuswahlAllId, "All&e", DluRect(7, 145, 50, 14), kButton},
    {ControlKind::Button, kPAuswahlMarkedId, "&Markierte", DluRect(62, 145, 50, 14), kButton},
    {ControlKind::Button, kPAuswahlInvertId, "&Umkehren", DluRect(117, 145, 50, 14), kButton},
    {ControlKind::Button, kPAuswahlFileId, "Daten aus einer Datei laden", DluRect(7, 164, 160, 14),
     kButton},
    {ControlKind::Static, kPAuswahlPreviewId, "", DluRect(175, 7, 196, 80), kPreview},
    {ControlKind::Button, kPAuswahlMarkId, "&Ausgewählte Datensätze für den Plot markieren",
     DluRect(175, 91, 196, 10), kTriState},
    {ControlKind::Button, kPAuswahlCopyId, "als &Kopie", DluRect(185, 108, 55, 10), kTriState},
    {ControlKind::Button, kPAuswahlAxisGroupId, "Bezugsachse", DluRect(246, 102, 125, 23), kGroup},
    {ControlKind::Button, kPAuswahlLeftId, "&links", DluRect(253, 112, 40, 10),
     kRadio | WS_GROUP | WS_TABSTOP},
    {ControlKind::Button, kPAuswahlNewAxisId, "&neue Achse", DluRect(300, 112, 62, 10), kRadio},
    {ControlKind::Static, kPAuswahlColourLabelId, "&Farbe", DluRect(185, 131, 24, 9), 0},
    {ControlKind::Edit, kPAuswahlColourId, "", DluRect(211, 129, 30, 12), kEdit},
    {ControlKind::Button, kPAuswahlPaletteId, "<< Pale&tte", DluRect(245, 128, 45, 14), kButton},
    {ControlKind::Static, kPlotListLabelId, "Kurven hinzufügen zu &Plot:", DluRect(175, 155, 96, 9),
     0},
    {ControlKind::ListBox, kSelListId, "", DluRect(175, 165, 96, 40), kList},
    {ControlKind::Static, kDiagramListLabelId, "- in das\n  &Diagramm:", DluRect(276, 146, 95, 18),
     0},
    {ControlKind::ListBox, kDiagramListId, "", DluRect(276, 165, 95, 40), kList},
    {ControlKind::Button, IDOK, "OK", DluRect(7, 213, 50, 14), kDefault},
    {ControlKind::Button, kCmdApply, "&Übernehmen", DluRect(62, 213, 50, 14), kButton},
    {ControlKind::Button, kCmdRestore, "&Rücksetzen", DluRect(117, 213, 50, 14), kButton},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(266, 213, 50, 14), kButton},
    {ControlKind::Button, kCmdHelp, "&Hilfe", DluRect(321, 213, 50, 14), kButton},
};

// The data set and array on top, then the range edits of the range dialog.
const ControlSpec kSub[] = {
    {ControlKind::ComboBox, kSubSetBoxId, "", DluRect(7, 6, 120, 90), kDropList},
    {ControlKind::Static, kKeyLabelStaticId, "&1, &2, .., +/-", DluRect(133, 8, 80, 9), 0},
    {ControlKind::Static, kSubArrayNameId, "X-Daten", DluRect(7, 26, 50, 9), 0},
    {ControlKind::Button, kSubSwapId, "«  &X<>Y", DluRect(60, 23, 50, 14), kButton},
    {ControlKind::Button, -1, "Wertebereich", DluRect(7, 42, 266, 30), kGroup},
    {ControlKind::Static, -1, "&Untergrenze", DluRect(14, 55, 50, 8), 0},
    {ControlKind::Edit, kRangeLowerId, "", DluRect(66, 53, 65, 12), kEdit},
    {ControlKind::Static, -1, "&Obergrenze", DluRect(142, 55, 50, 8), 0},
    {ControlKind::Edit, kRangeUpperId, "", DluRect(201, 53, 65, 12), kEdit},
    {ControlKind::Button, -1, "Elemente", DluRect(7, 76, 266, 48), kGroup},
    {ControlKind::Static, -1, "&Erstes Element", DluRect(14, 89, 50, 8), 0},
    {ControlKind::Edit, kRangeFirstId, "", DluRect(66, 87, 65, 12), kEdit},
    {ControlKind::Static, -1, "&Letztes Element", DluRect(142, 89, 57, 8), 0},
    {ControlKind::Edit, kRangeLastId, "", DluRect(201, 87, 65, 12), kEdit},
    {ControlKind::Static, -1, "&Schrittweite", DluRect(14, 107, 50, 8), 0},
    {ControlKind::Edit, kRangeStepId, "", DluRect(66, 105, 65, 12), kEdit},
    {ControlKind::Button, kRangeAllId, "&Alle Elemente", DluRect(201, 104, 65, 14), kButton},
    {ControlKind::Button, IDOK, "OK", DluRect(7, 131, 62, 14), kDefault},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(73, 131, 50, 14), kButton},
    {ControlKind::Button, kCmdApply, "&Übernehmen", DluRect(127, 131, 50, 14), kButton},
    {ControlKind::Button, kSubSkipId, "&Nicht ändern", DluRect(181, 131, 50, 14), kButton},
    {ControlKind::Button, kCmdHelp, "&Hilfe", DluRect(235, 131, 38, 14), kButton},
};

} // namespace

// C++ runs this initialiser once, even if two threads make the first call together. If Add throws,
// the static stays uninitialised and the next call tries again.
int RegisterDSetSelResources() {
  static const int id = [] {
    // In order: id, title, font, size in dialog units, frame style, controls. The table has static
    // storage, so it still exists after this call, whatever the template keeps of it.
    ApplicationModule().Add(
        DialogSpec{kDSetSelDialogId, "Datensätze auswählen", kFont, {241, 176}, kStyle, kDSetSel});
    return kDSetSelDialogId;
  }();
  return id;
}

int RegisterDSetSmplSelResources() {
  static const int id = [] {
    ApplicationModule().Add(DialogSpec{
        kDSetSmplSelDialogId, "Datensatz auswählen", kFont, {190, 155}, kStyle, kDSetSmplSel});
    return kDSetSmplSelDialogId;
  }();
  return id;
}

int RegisterDiagrResources() {
  static const int id = [] {
    ApplicationModule().Add(DialogSpec{kDiagrDialogId,
                                       "Daten und Optionen für Datenansicht wählen",
                                       kFont,
                                       {378, 193},
                                       kStyle,
                                       kDiagr});
    return kDiagrDialogId;
  }();
  return id;
}

int RegisterPAuswahlResources() {
  static const int id = [] {
    // As wide as the data view's dialog, with both columns at the same positions, but 234 - 193 =
    // 41 units higher to make room for the plot and diagram lists.
    ApplicationModule().Add(DialogSpec{
        kPAuswahlDialogId, "Plotkurven auswählen", kFont, {378, 234}, kStyle, kPAuswahl});
    return kPAuswahlDialogId;
  }();
  return id;
}

int RegisterSubDialogResources() {
  static const int id = [] {
    // The buttons end at 235 + 38 = 273 of 280 across and at 131 + 14 = 145 of 152 down, the same
    // margin of 7 as in the other dialogs.
    ApplicationModule().Add(
        DialogSpec{kSubDialogId, "Datenausschnitt", kFont, {280, 152}, kStyle, kSub});
    return kSubDialogId;
  }();
  return id;
}

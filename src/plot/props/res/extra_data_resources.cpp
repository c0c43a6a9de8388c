/*
 * Lays out two dialogs, one for error bars and vector fields and one for managing the extra data
 * fields of curves, and adds each to the application's module when it is first asked for. The
 * control tables are constant; captions left empty in them have to be filled in at run time. The
 * error-bar dialog also brings a menu, which is registered in the same step as its template,
 * whereas the two dialogs are registered independently of each other.
 */
#include "plot/props/res/extra_data_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"
#include "plot/props/res/prop_resources.h"
#include "ui/dialog/hdialog.h"

using namespace platform;

namespace {

using propres::kButton;
using propres::kCheck;
using propres::kDefButton;
using propres::kField;
using propres::kFirstRadio;
// Has neither WS_GROUP nor WS_TABSTOP, so a radio with this style stays in the group opened by the
// kFirstRadio entry before it.
constexpr std::uint32_t kRadio = BS_AUTORADIOBUTTON;
// CBS_DROPDOWNLIST allows picking but no typing. The height given for such a box includes its
// opened list, which is why the curve boxes are 100 units high although the next controls start
// just below the closed field.
constexpr std::uint32_t kDropList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
constexpr ControlKind kBtn = ControlKind::Button;
constexpr ControlKind kStatic = ControlKind::Static;
constexpr ControlKind kEdit = ControlKind::Edit;

// The tab control has a single set of mode radios, value field and fetch button beneath it, not
// one set per tab, so whoever changes the tab has to reload these controls. The mode is the offset
// from the group box: 2489 + 4 = 2493 is the data field. Controls numbered -1 cannot be told apart
// by id; the "&Wert:" label has its own number so that code can reach it. The fetch button ends at
// 213 + 76 = 289, exactly where the narrow menu button begins, so the two look like one.
const ControlSpec kErrorBarControls[] = {
    {kStatic, kKeyLabelStaticId, "&1, &2, .., +/-", DluRect(7, 4, 297, 9), 0},
    {ControlKind::ComboBox, kErrorBarCurveId, "", DluRect(7, 14, 297, 100), kDropList},
    {kBtn, kErrorBarDisplayGroupId, "Darstellung:", DluRect(7, 30, 110, 46), BS_GROUPBOX},
    {kBtn, kErrorBarDisplayGroupId + 1, "&Fehlerbalken", DluRect(13, 41, 98, 10), kFirstRadio},
    {kBtn, kErrorBarDisplayGroupId + 2, "&Vektorfeld", DluRect(13, 52, 98, 10), kRadio},
    {kBtn, kErrorBarDisplayGroupId + 3, "&nicht anzeigen", DluRect(13, 63, 98, 10), kRadio},
    {kBtn, -1, "Einstellungen für alle Kurven:", DluRect(7, 80, 110, 38), BS_GROUPBOX},
    {kStatic, -1, "&Querstrich- bzw. Pfeilgröße in %", DluRect(13, 89, 98, 16), 0},
    {kEdit, kErrorBarSizeId, "", DluRect(13, 104, 40, 12), kField},
    {ControlKind::TabControl, kErrorBarTabId, "", DluRect(123, 30, 181, 15), WS_TABSTOP},
    {kBtn, kErrorBarModeGroupId, "", DluRect(127, 46, 173, 52), BS_GROUPBOX},
    {kBtn, kErrorBarModeGroupId + 1, "&Kein Beitrag in diese Richtung", DluRect(133, 48, 160, 10),
     kFirstRadio},
    {kBtn, kErrorBarModeGroupId + 2, "fester &absoluter Wert", DluRect(133, 58, 160, 10), kRadio},
    {kBtn, kErrorBarModeGroupId + 3, "fester &relativer Wert", DluRect(133, 68, 160, 10), kRadio},
    {kBtn, kErrorBarModeGroupId + 4, "&Datenfeld von Werten", DluRect(133, 78, 160, 10), kRadio},
    {kBtn, kErrorBarModeGroupId + 5, "Daten wie die &Gegenrichtung", DluRect(133, 88, 160, 10),
     kRadio},
    {kStatic, kErrorBarValueLabelId, "&Wert:", DluRect(133, 102, 40, 9), 0},
    {kEdit, kErrorBarValueId, "", DluRect(174, 100, 36, 12), kField},
    {kBtn, kErrorBarFetchId, "Datenfeld  &beschaffen", DluRect(213, 99, 76, 14), kButton},
    {kBtn, kErrorBarMenuId, "", DluRect(289, 99, 12, 14), kButton},
    {kBtn, IDOK, "&Ok", DluRect(119, 123, 44, 14), kDefButton},
    {kBtn, IDCANCEL, "Abbrechen", DluRect(165, 123, 44, 14), kButton},
    {kBtn, kCmdApply, "&Übernehmen", DluRect(211, 123, 48, 14), kButton},
    {kBtn, kCmdHelp, "&Hilfe", DluRect(261, 123, 43, 14), kButton},
};

// The commands stand between the MF_POPUP entry and kEndPopup, which makes them items of the
// nested "Datenfeld" menu; a new command belongs between the two. Their order on screen is 2482,
// 2484, 2483, so a command must be recognised by its id and not by its position.
const MenuItemSpec kErrorBarMenu[] = {
    {MF_POPUP, 0, "Datenfeld"},
    {0, kErrorBarDeleteId, "&Datenfeld löschen"},
    {0, kErrorBarCopyId, ".. &kopieren"},
    {0, kErrorBarMoveOutId, ".. &auslagern in einen Datensatz"},
    {kEndPopup},
};

// The six storage radios, 2573 to 2578, have no captions here and need their text from code, as do
// the content and source lines. X, Y and Z occur twice as separate groups, 2582-2584 for a data
// set and 2590-2592 for the clipboard. Only the first trio has mnemonics, so Alt+X is not
// ambiguous; for the same reason the two copy buttons use different letters, "k&opieren" and
// "&kopieren".
const ControlSpec kExtraControls[] = {
    {kStatic, kKeyLabelStaticId, "&1, &2, .., +/-", DluRect(7, 2, 200, 9), 0},
    {ControlKind::ComboBox, kExtraCurveId, "", DluRect(7, 7, 321, 100), kDropList},
    {kBtn, kExtraSlotGroupId, "Datenspeicher:", DluRect(7, 22, 150, 72), BS_GROUPBOX},
    {kBtn, kExtraSlotGroupId + 1, "", DluRect(13, 32, 140, 10), kFirstRadio},
    {kBtn, kExtraSlotGroupId + 2, "", DluRect(13, 42, 140, 10), kRadio},
    {kBtn, kExtraSlotGroupId + 3, "", DluRect(13, 52, 140, 10), kRadio},
    {kBtn, kExtraSlotGroupId + 4, "", DluRect(13, 62, 140, 10), kRadio},
    {kBtn, kExtraSlotGroupId + 5, "", DluRect(13, 72, 140, 10), kRadio},
    {kBtn, kExtraSlotGroupId + 6, "", DluRect(13, 82, 140, 10), kRadio},
    {kBtn, -1, "Aktueller Inhalt:", DluRect(7, 96, 150, 44), BS_GROUPBOX},
    {kStatic, kExtraContentId, "", DluRect(13, 106, 140, 9), 0},
    {kBtn, kExtraMoveOutId, "... &auslagern in einen Datensatz", DluRect(13, 116, 138, 11),
     kButton},
    {kBtn, kExtraDeleteId, "... &löschen", DluRect(13, 128, 67, 11), kButton},
    {kBtn, kExtraCopyId, "... k&opieren", DluRect(84, 128, 67, 11), kButton},

    {kBtn, kExtraSetGroupId, "Daten zuordnen", DluRect(163, 22, 165, 72), BS_GROUPBOX},
    {kBtn, kExtraMatchingId, "&Nur passende Felder anbieten", DluRect(169, 32, 150, 10), kCheck},
    {kStatic, -1, "&Datensatz:", DluRect(169, 47, 40, 9), 0},
    {kEdit, kExtraDataSetId, "", DluRect(210, 45, 30, 12), kField},
    {kBtn, kExtraSetGroupId + 1, "&X", DluRect(248, 46, 22, 10), kFirstRadio},
    {kBtn, kExtraSetGroupId + 2, "&Y", DluRect(272, 46, 22, 10), kRadio},
    {kBtn, kExtraSetGroupId + 3, "&Z", DluRect(296, 46, 22, 10), kRadio},
    {kBtn, kExtraSetCopyId, "... &kopieren", DluRect(169, 61, 74, 13), kButton},
    {kBtn, kExtraSetReferenceId, "... &referenzieren", DluRect(247, 61, 76, 13), kButton},
    {kStatic, kExtraSetSourceId, "", DluRect(169, 77, 154, 16), 0},

    {kBtn, kExtraClipGroupId, "Aus Zwischenablage", DluRect(163, 96, 165, 44), BS_GROUPBOX},
    {kBtn, kExtraClipGroupId + 1, "X", DluRect(169, 108, 22, 10), kFirstRadio},
    {kBtn, kExtraClipGroupId + 2, "Y", DluRect(193, 108, 22, 10), kRadio},
    {kBtn, kExtraClipGroupId + 3, "Z", DluRect(217, 108, 22, 10), kRadio},
    {kBtn, kExtraPasteId, "... &einfügen", DluRect(247, 106, 76, 13), kButton},
    {kStatic, kExtraClipSourceId, "", DluRect(169, 122, 154, 16), 0},

    {kBtn, IDOK, "&Schließen", DluRect(126, 143, 90, 14), kDefButton},
    {kBtn, IDCANCEL, "Abbrechen", DluRect(220, 143, 52, 14), kButton},
    {kBtn, kCmdHelp, "&Hilfe", DluRect(276, 143, 52, 14), kButton},
};

} // namespace

// Template and menu are added inside one initialiser, so after a successful first call both are
// present and later calls add nothing. Only the template's number is returned; the menu is looked
// up by its own constant.
int RegisterErrorBarResources() {
  static const bool done = [] {
    propres::AddTemplate(kErrorBarTemplateId, "Fehlerbalken", {311, 141}, kErrorBarControls);
    // The menu has the same number as the button that stands for it. This does not clash, because
    // menus and the controls of a dialog are numbered separately.
    ApplicationModule().Add(MenuSpec{kErrorBarMenuId, kErrorBarMenu});
    return true;
  }();
  (void)done;
  return kErrorBarTemplateId;
}

// Uses a static of its own, so this dialog is available only after this function has been called;
// registering the error-bar dialog does not include it.
int RegisterExtraDataResources() {
  static const bool done = [] {
    // The size follows from the table: the right-hand boxes end at 163 + 165 = 328 and the bottom
    // buttons at 143 + 14 = 157. Controls moved beyond 335 by 160 would be cut off.
    propres::AddTemplate(kExtraTemplateId, "Vektor-, Fehler- und Zusatzdatenfelder verwalten",
                         {335, 160}, kExtraControls);
    return true;
  }();
  (void)done;
  return kExtraTemplateId;
}

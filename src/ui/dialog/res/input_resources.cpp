/*
 * Registers the templates for entering a number, one text or two texts, each in a plain, a help
 * and an extra-button variant, plus a message with three buttons. Variants of a group keep the
 * same rows and differ mainly in the button row, which is centred again for each. Controls are
 * found by ids shared across the templates, so a dialog can handle the variants alike, except
 * where 1281 changes its role.
 */
#include "ui/dialog/res/input_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"

using namespace platform;

namespace {

constexpr std::uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr std::uint32_t kDefault = BS_DEFPUSHBUTTON | WS_TABSTOP;
// Without ES_AUTOHSCROLL an edit would refuse text that is wider than the field.
constexpr std::uint32_t kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
// An automatic check box toggles its own state on a click, so the dialog only has to read it.
constexpr std::uint32_t kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
// There is no sizing frame here, so the rectangles below need no rearranging at run time.
constexpr std::uint32_t kFixed = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
// Shared by all templates of this group. Dialog units are derived from the font, so another face
// or size here would scale every one of these dialogs.
constexpr FontSpec kFont{"MS Sans Serif", 8};

// Number dialogs (200 x 90): a three-line prompt, an edit or a narrower edit with a scroll bar,
// a check box; two or three buttons.
const ControlSpec kNumber[] = {
    {ControlKind::Static, kInputPromptId, "", DluRect(7, 7, 186, 26), SS_LEFT},
    {ControlKind::Edit, kInputEditId, "", DluRect(7, 38, 186, 12), kEdit | kHidden},
    {ControlKind::Edit, kInputEdit2Id, "", DluRect(7, 38, 176, 12), kEdit | kHidden},
    {ControlKind::ScrollBar, kInputScrollId, "", DluRect(183, 37, 10, 14), SBS_VERT | kHidden},
    {ControlKind::Button, kInputCheckId, "", DluRect(7, 55, 186, 10), kCheck | kHidden},
    {ControlKind::Button, IDOK, "OK", DluRect(47, 71, 50, 14), kDefault},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(103, 71, 50, 14), kButton},
};
// The wide edit and the narrow edit with its scroll bar share one row: 7 + 176 = 183 is where the
// scroll bar begins, and 183 + 10 = 193 is the wide edit's right edge. All three start hidden, so
// the dialog has to show one arrangement or the other, never both. The buttons run from 19 to 181,
// which leaves 19 units on each side of the 200.
const ControlSpec kNumberHelp[] = {
    {ControlKind::Static, kInputPromptId, "", DluRect(7, 7, 186, 26), SS_LEFT},
    {ControlKind::Edit, kInputEditId, "", DluRect(7, 38, 186, 12), kEdit | kHidden},
    {ControlKind::Edit, kInputEdit2Id, "", DluRect(7, 38, 176, 12), kEdit | kHidden},
    {ControlKind::ScrollBar, kInputScrollId, "", DluRect(183, 37, 10, 14), SBS_VERT | kHidden},
    {ControlKind::Button, kInputCheckId, "", DluRect(7, 55, 186, 10), kCheck | kHidden},
    {ControlKind::Button, IDOK, "OK", DluRect(19, 71, 50, 14), kDefault},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(75, 71, 50, 14), kButton},
    {ControlKind::Button, 1113, "&Hilfe", DluRect(131, 71, 50, 14), kButton},
};
// The extra button stands between OK and Cancel and has no caption here, so the dialog has to set
// one. At 58 units it is wider than its neighbours, and the row runs from 15 to 185.
const ControlSpec kNumberExtra[] = {
    {ControlKind::Static, kInputPromptId, "", DluRect(7, 7, 186, 26), SS_LEFT},
    {ControlKind::Edit, kInputEditId, "", DluRect(7, 38, 186, 12), kEdit | kHidden},
    {ControlKind::Edit, kInputEdit2Id, "", DluRect(7, 38, 176, 12), kEdit | kHidden},
    {ControlKind::ScrollBar, kInputScrollId, "", DluRect(183, 37, 10, 14), SBS_VERT | kHidden},
    {ControlKind::Button, kInputCheckId, "", DluRect(7, 55, 186, 10), kCheck | kHidden},
    {ControlKind::Button, IDOK, "OK", DluRect(15, 71, 50, 14), kDefault},
    {ControlKind::Button, kInputExtraId, "", DluRect(71, 71, 58, 14), kButton},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(135, 71, 50, 14), kButton},
};

// One text (240 x 68).
const ControlSpec kText[] = {
    {ControlKind::Static, kInputPromptId, "", DluRect(7, 7, 226, 9), SS_LEFT},
    {ControlKind::Edit, kInputEditId, "", DluRect(7, 18, 226, 12), kEdit},
    {ControlKind::Button, kInputCheckId, "", DluRect(7, 34, 226, 10), kCheck | kHidden},
    {ControlKind::Button, IDOK, "OK", DluRect(67, 49, 50, 14), kDefault},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(123, 49, 50, 14), kButton},
};
// Here the edit is visible from the start; only the check box waits to be shown. Its row stays
// reserved when it is hidden, so the buttons keep their place at 49.
const ControlSpec kTextHelp[] = {
    {ControlKind::Static, kInputPromptId, "", DluRect(7, 7, 226, 9), SS_LEFT},
    {ControlKind::Edit, kInputEditId, "", DluRect(7, 18, 226, 12), kEdit},
    {ControlKind::Button, kInputCheckId, "", DluRect(7, 34, 226, 10), kCheck | kHidden},
    {ControlKind::Button, IDOK, "OK", DluRect(39, 49, 50, 14), kDefault},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(95, 49, 50, 14), kButton},
    {ControlKind::Button, 1113, "&Hilfe", DluRect(151, 49, 50, 14), kButton},
};
// With the 78-unit button in the middle, the row runs from 25 to 215 and keeps the gaps of 6.
const ControlSpec kTextExtra[] = {
    {ControlKind::Static, kInputPromptId, "", DluRect(7, 7, 226, 9), SS_LEFT},
    {ControlKind::Edit, kInputEditId, "", DluRect(7, 18, 226, 12), kEdit},
    {ControlKind::Button, kInputCheckId, "", DluRect(7, 34, 226, 10), kCheck | kHidden},
    // The extra button is wide enough for texts like "&Automatischer Titel".
    {ControlKind::Button, IDOK, "OK", DluRect(25, 49, 50, 14), kDefault},
    {ControlKind::Button, kInputExtraId, "", DluRect(81, 49, 78, 14), kButton},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(165, 49, 50, 14), kButton},
};

// Two texts (240 x 96); in 1296 button 1281 is the extra button, the second label 1282.
const ControlSpec kTwoTexts[] = {
    {ControlKind::Static, kInputPromptId, "", DluRect(7, 7, 226, 9), SS_LEFT},
    {ControlKind::Edit, kInputEditId, "", DluRect(7, 18, 226, 12), kEdit},
    {ControlKind::Static, kInputExtraId, "", DluRect(7, 35, 226, 9), SS_LEFT},
    {ControlKind::Edit, kInputEdit2Id, "", DluRect(7, 46, 226, 12), kEdit},
    {ControlKind::Button, kInputCheckId, "", DluRect(7, 62, 226, 10), kCheck | kHidden},
    {ControlKind::Button, IDOK, "OK", DluRect(67, 77, 50, 14), kDefault},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(123, 77, 50, 14), kButton},
};
// The second label and edit repeat the first pair 28 units lower (7 to 35, 18 to 46), and the
// check box, the buttons and the dialog height move down by the same 28: 68 + 28 = 96. Id 1281 is
// a label here, so code that treats it as a button must first know which template is in use.
const ControlSpec kTwoTextsHelp[] = {
    {ControlKind::Static, kInputPromptId, "", DluRect(7, 7, 226, 9), SS_LEFT},
    {ControlKind::Edit, kInputEditId, "", DluRect(7, 18, 226, 12), kEdit},
    {ControlKind::Static, kInputExtraId, "", DluRect(7, 35, 226, 9), SS_LEFT},
    {ControlKind::Edit, kInputEdit2Id, "", DluRect(7, 46, 226, 12), kEdit},
    {ControlKind::Button, kInputCheckId, "", DluRect(7, 62, 226, 10), kCheck | kHidden},
    {ControlKind::Button, IDOK, "OK", DluRect(39, 77, 50, 14), kDefault},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(95, 77, 50, 14), kButton},
    {ControlKind::Button, 1113, "&Hilfe", DluRect(151, 77, 50, 14), kButton},
};
// The button takes 1281 in this variant, so the second label needs an id of its own; two controls
// with the same id could not be told apart by a lookup.
const ControlSpec kTwoTextsExtra[] = {
    {ControlKind::Static, kInputPromptId, "", DluRect(7, 7, 226, 9), SS_LEFT},
    {ControlKind::Edit, kInputEditId, "", DluRect(7, 18, 226, 12), kEdit},
    {ControlKind::Static, kInputLabel2AltId, "", DluRect(7, 35, 226, 9), SS_LEFT},
    {ControlKind::Edit, kInputEdit2Id, "", DluRect(7, 46, 226, 12), kEdit},
    {ControlKind::Button, kInputCheckId, "", DluRect(7, 62, 226, 10), kCheck | kHidden},
    {ControlKind::Button, IDOK, "OK", DluRect(35, 77, 50, 14), kDefault},
    {ControlKind::Button, kInputExtraId, "", DluRect(91, 77, 58, 14), kButton},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(155, 77, 50, 14), kButton},
};

// Message centred over a check box and three buttons: 240 x 90.
const ControlSpec kButtons[] = {
    {ControlKind::Static, kInputPromptId, "", DluRect(7, 7, 296, 42), SS_CENTER},
    {ControlKind::Button, kInputCheckId, "", DluRect(7, 54, 296, 10), kCheck},
    {ControlKind::Button, kButtonFirstId, "", DluRect(57, 70, 60, 14), kDefault},
    {ControlKind::Button, kButtonFirstId + 1, "", DluRect(125, 70, 60, 14), kButton},
    {ControlKind::Button, kButtonFirstId + 2, "", DluRect(193, 70, 60, 14), kButton},
};

} // namespace

// Adds the whole group whichever id is asked for. The id is neither checked nor changed, so the
// call can stand directly where a template id is expected and the templates exist before that id
// is used.
int RegisterInputResources(int id) {
  static const bool done = [] {
    ResourceModule &m = ApplicationModule();
    m.Add(DialogSpec{kInputNumber, "", kFont, {200, 90}, kFixed, kNumber});
    m.Add(DialogSpec{kInputNumberHelp, "", kFont, {200, 90}, kFixed, kNumberHelp});
    m.Add(DialogSpec{kInputNumberExtra, "", kFont, {200, 90}, kFixed, kNumberExtra});
    m.Add(DialogSpec{kInputText, "", kFont, {240, 68}, kFixed, kText});
    m.Add(DialogSpec{kInputTextHelp, "", kFont, {240, 68}, kFixed, kTextHelp});
    m.Add(DialogSpec{kInputTextExtra, "", kFont, {240, 68}, kFixed, kTextExtra});
    m.Add(DialogSpec{kInputTwoTexts, "", kFont, {240, 96}, kFixed, kTwoTexts});
    m.Add(DialogSpec{kInputTwoTextsHelp, "", kFont, {240, 96}, kFixed, kTwoTextsHelp});
    m.Add(DialogSpec{kInputTwoTextsExtra, "", kFont, {240, 96}, kFixed, kTwoTextsExtra});
    // The width of 310 holds the 296-unit message with 7 units on each side, and the buttons from
    // 57 to 253 leave 57 on both sides. They report 1286 to 1288 instead of IDOK or IDCANCEL.
    m.Add(DialogSpec{kButtonDialog, "", kFont, {310, 90}, kFixed, kButtons});
    return true;
  }();
  (void)done;
  return id;
}

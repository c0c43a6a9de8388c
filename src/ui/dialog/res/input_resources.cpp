#include "ui/dialog/res/input_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"

using namespace platform;

namespace {

constexpr std::uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr std::uint32_t kDefault = BS_DEFPUSHBUTTON | WS_TABSTOP;
constexpr std::uint32_t kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr std::uint32_t kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr std::uint32_t kFixed = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr FontSpec kFont{"MS Sans Serif", 8};

// Number dialogs: 200 x 90. Two buttons centred, or three.
#define NUMBER_BODY                                                                                \
  {ControlKind::Static, kInputPromptId, "", DluRect(7, 7, 186, 26), SS_LEFT},                      \
      {ControlKind::Edit, kInputEditId, "", DluRect(7, 38, 186, 12), kEdit | kHidden},             \
      {ControlKind::Edit, kInputEdit2Id, "", DluRect(7, 38, 176, 12), kEdit | kHidden},            \
      {ControlKind::ScrollBar, kInputScrollId, "", DluRect(183, 37, 10, 14), SBS_VERT | kHidden},  \
  {                                                                                                \
    ControlKind::Button, kInputCheckId, "", DluRect(7, 55, 186, 10), kCheck | kHidden              \
  }

const ControlSpec kNumber[] = {
    NUMBER_BODY,
    {ControlKind::Button, IDOK, "OK", DluRect(47, 71, 50, 14), kDefault},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(103, 71, 50, 14), kButton},
};
const ControlSpec kNumberHelp[] = {
    NUMBER_BODY,
    {ControlKind::Button, IDOK, "OK", DluRect(19, 71, 50, 14), kDefault},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(75, 71, 50, 14), kButton},
    {ControlKind::Button, 1113, "&Hilfe", DluRect(131, 71, 50, 14), kButton},
};
const ControlSpec kNumberExtra[] = {
    NUMBER_BODY,
    {ControlKind::Button, IDOK, "OK", DluRect(15, 71, 50, 14), kDefault},
    {ControlKind::Button, kInputExtraId, "", DluRect(71, 71, 58, 14), kButton},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(135, 71, 50, 14), kButton},
};
#undef NUMBER_BODY

// One text: 240 x 68.
#define TEXT_BODY                                                                                  \
  {ControlKind::Static, kInputPromptId, "", DluRect(7, 7, 226, 9), SS_LEFT},                       \
      {ControlKind::Edit, kInputEditId, "", DluRect(7, 18, 226, 12), kEdit}, {                     \
    ControlKind::Button, kInputCheckId, "", DluRect(7, 34, 226, 10), kCheck | kHidden              \
  }

const ControlSpec kText[] = {
    TEXT_BODY,
    {ControlKind::Button, IDOK, "OK", DluRect(67, 49, 50, 14), kDefault},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(123, 49, 50, 14), kButton},
};
const ControlSpec kTextHelp[] = {
    TEXT_BODY,
    {ControlKind::Button, IDOK, "OK", DluRect(39, 49, 50, 14), kDefault},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(95, 49, 50, 14), kButton},
    {ControlKind::Button, 1113, "&Hilfe", DluRect(151, 49, 50, 14), kButton},
};
const ControlSpec kTextExtra[] = {
    TEXT_BODY,
    {ControlKind::Button, IDOK, "OK", DluRect(35, 49, 50, 14), kDefault},
    {ControlKind::Button, kInputExtraId, "", DluRect(91, 49, 58, 14), kButton},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(155, 49, 50, 14), kButton},
};
#undef TEXT_BODY

// Two texts: 240 x 96.
#define TWO_TEXTS_BODY(label2)                                                                     \
  {ControlKind::Static, kInputPromptId, "", DluRect(7, 7, 226, 9), SS_LEFT},                       \
      {ControlKind::Edit, kInputEditId, "", DluRect(7, 18, 226, 12), kEdit},                       \
      {ControlKind::Static, label2, "", DluRect(7, 35, 226, 9), SS_LEFT},                          \
      {ControlKind::Edit, kInputEdit2Id, "", DluRect(7, 46, 226, 12), kEdit}, {                    \
    ControlKind::Button, kInputCheckId, "", DluRect(7, 62, 226, 10), kCheck | kHidden              \
  }

const ControlSpec kTwoTexts[] = {
    TWO_TEXTS_BODY(kInputExtraId),
    {ControlKind::Button, IDOK, "OK", DluRect(67, 77, 50, 14), kDefault},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(123, 77, 50, 14), kButton},
};
const ControlSpec kTwoTextsHelp[] = {
    TWO_TEXTS_BODY(kInputExtraId),
    {ControlKind::Button, IDOK, "OK", DluRect(39, 77, 50, 14), kDefault},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(95, 77, 50, 14), kButton},
    {ControlKind::Button, 1113, "&Hilfe", DluRect(151, 77, 50, 14), kButton},
};
const ControlSpec kTwoTextsExtra[] = {
    TWO_TEXTS_BODY(kInputLabel2AltId),
    {ControlKind::Button, IDOK, "OK", DluRect(35, 77, 50, 14), kDefault},
    {ControlKind::Button, kInputExtraId, "", DluRect(91, 77, 58, 14), kButton},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(155, 77, 50, 14), kButton},
};
#undef TWO_TEXTS_BODY

// Message centred over a check box and three buttons: 240 x 90.
const ControlSpec kButtons[] = {
    {ControlKind::Static, kInputPromptId, "", DluRect(7, 7, 226, 42), SS_CENTER},
    {ControlKind::Button, kInputCheckId, "", DluRect(7, 54, 226, 10), kCheck},
    {ControlKind::Button, kButtonFirstId, "", DluRect(22, 70, 60, 14), kDefault},
    {ControlKind::Button, kButtonFirstId + 1, "", DluRect(90, 70, 60, 14), kButton},
    {ControlKind::Button, kButtonFirstId + 2, "", DluRect(158, 70, 60, 14), kButton},
};

} // namespace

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
    m.Add(DialogSpec{kButtonDialog, "", kFont, {240, 90}, kFixed, kButtons});
    return true;
  }();
  (void)done;
  return id;
}

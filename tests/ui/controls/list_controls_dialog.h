#pragma once
// A dialog with every list, combo, radio and check-box control of the toolkit, for the headless
// tests and the picture: an index combo and two index lists fed by a generator, a radio group
// with a dependent field, a run of bit check boxes, a 16-bit check box and two string combos.

#include "platform/resources.h"
#include "ui/controls/bit_check.h"
#include "ui/controls/idx_list.h"
#include "ui/controls/radio_group.h"
#include "ui/controls/str_combo.h"
#include "ui/dialog/hdialog.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace listtest {

using namespace platform;

inline constexpr int kListsDialogId = 9320;
inline constexpr int kCombo = 1001;
inline constexpr int kList = 1003;
inline constexpr int kMultiList = 1005;
inline constexpr int kGroup = 1010; // buttons 1011-1013
inline constexpr int kWidthLabel = 1020;
inline constexpr int kWidthEdit = 1021;
inline constexpr int kFirstBit = 300; // 300-302
inline constexpr int kAutoScale = 1030;
inline constexpr int kUnit = 1041;
inline constexpr int kColour = 1051;

inline constexpr std::uint32_t kLabel = 0;
inline constexpr std::uint32_t kTab = WS_TABSTOP;

inline const ControlSpec kListsControls[] = {
    {ControlKind::Static, 1000, "&Datensatz:", DluRect(7, 9, 45, 8), kLabel},
    {ControlKind::ComboBox, kCombo, "", DluRect(55, 7, 70, 80),
     CBS_DROPDOWNLIST | WS_VSCROLL | kTab},
    {ControlKind::Static, 1002, "&Kurven:", DluRect(7, 25, 60, 8), kLabel},
    {ControlKind::ListBox, kList, "", DluRect(7, 35, 118, 50),
     LBS_NOTIFY | WS_VSCROLL | WS_BORDER | kTab},
    {ControlKind::Static, 1004, "&Mehrfachauswahl:", DluRect(7, 91, 80, 8), kLabel},
    {ControlKind::ListBox, kMultiList, "", DluRect(7, 101, 118, 50),
     LBS_NOTIFY | LBS_EXTENDEDSEL | WS_VSCROLL | WS_BORDER | kTab},
    {ControlKind::Button, kGroup, "Darstellung", DluRect(135, 5, 118, 68), BS_GROUPBOX},
    {ControlKind::Button, kGroup + 1, "&Linie", DluRect(143, 17, 100, 10),
     BS_AUTORADIOBUTTON | WS_GROUP | kTab},
    {ControlKind::Button, kGroup + 2, "&Punkte", DluRect(143, 29, 100, 10), BS_AUTORADIOBUTTON},
    {ControlKind::Button, kGroup + 3, "&Balken", DluRect(143, 41, 100, 10), BS_AUTORADIOBUTTON},
    {ControlKind::Static, kWidthLabel, "Linien&breite:", DluRect(143, 56, 50, 8),
     kLabel | WS_GROUP},
    {ControlKind::Edit, kWidthEdit, "1,5", DluRect(195, 54, 50, 12), WS_BORDER | kTab},
    {ControlKind::Button, kFirstBit, "&Achsen", DluRect(135, 80, 110, 10), BS_AUTOCHECKBOX | kTab},
    {ControlKind::Button, kFirstBit + 1, "&Gitternetz", DluRect(135, 92, 110, 10),
     BS_AUTOCHECKBOX | kTab},
    {ControlKind::Button, kFirstBit + 2, "Le&gende", DluRect(135, 104, 110, 10),
     BS_AUTO3STATE | kTab},
    {ControlKind::Button, kAutoScale, "Automatisch &skalieren", DluRect(135, 116, 110, 10),
     BS_AUTOCHECKBOX | kTab},
    {ControlKind::Static, 1040, "&Einheit:", DluRect(135, 134, 40, 8), kLabel},
    {ControlKind::ComboBox, kUnit, "", DluRect(180, 132, 73, 60),
     CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | kTab},
    {ControlKind::Static, 1050, "&Farbe:", DluRect(135, 150, 40, 8), kLabel},
    {ControlKind::ComboBox, kColour, "", DluRect(180, 148, 73, 60),
     CBS_DROPDOWNLIST | WS_VSCROLL | kTab},
    {ControlKind::Button, IDOK, "OK", DluRect(143, 176, 50, 14), BS_DEFPUSHBUTTON | kTab},
    {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(203, 176, 50, 14), BS_PUSHBUTTON | kTab},
};

inline void RegisterListsDialog() {
  static const bool done = [] {
    ApplicationModule().Add(DialogSpec{kListsDialogId,
                                       "Listen und Schalter",
                                       {},
                                       {260, 197},
                                       WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                       kListsControls});
    return true;
  }();
  (void)done;
}

inline std::string ItemText(int value) { return "Datensatz " + std::to_string(value); }

// A generator with an item for each of values (ascending); it notes the array's capacity at
// every call.
template <class Base> class ValueGenerator : public Base {
public:
  using Base::Base;
  std::vector<int> values;
  bool endless = false; // an item for every index value
  std::vector<uint64_t> capacities;

  int GenerateItem(int index) override {
    capacities.push_back(this->Capacity());
    if (!endless) {
      if (values.empty() || index > values.back())
        return -1;
      if (!std::binary_search(values.begin(), values.end(), index))
        return 0;
    }
    return this->InsertString(ItemText(index), -1) >= 0 ? 1 : -1;
  }
};

using GenCombo = ValueGenerator<IdxComboBox>;
using GenList = ValueGenerator<IdxListBox>;

inline const char *const kUnits[] = {"mm", "cm", "m", "km", nullptr};
inline const char *const kColours[] = {"Schwarz", "Rot", "Grün", "Blau", nullptr};

// What the controls are bound to; the combo takes comboKey as its initial key, the lists are
// made with the short constructor.
struct Bound {
  int comboKey = -1;
  int16_t *style = nullptr;
  uint32_t mask = 0x0B;
  uint16_t *bits = nullptr;
  uint32_t *bits32 = nullptr;
  int16_t *autoScale = nullptr;
  char *unit = nullptr;
  int unitSize = 0;
};

// The dialog; setup runs after the base's set-up (where a dialog fills its index lists).
class ListsDialog : public HDialog {
public:
  explicit ListsDialog(Window *parent, const Bound &b = {}) : HDialog(parent, Info()) {
    combo = new GenCombo(this, kCombo, b.comboKey, 0);
    list = new GenList(this, kList);
    multi = new GenList(this, kMultiList);
    radios = new RadioGroup(this, kGroup, 3, true, b.style);
    radios->AddDependentId(kWidthEdit, 0b101, kRadioDepMask);
    radios->AddDependentId(kWidthLabel, 0b101, kRadioDepMask);
    checks = b.bits32 ? new BitCheck(this, kFirstBit, b.mask, b.bits32)
                      : new BitCheck(this, kFirstBit, b.mask, b.bits);
    check16 = new V16Check(this, kAutoScale, b.autoScale);
    unitBox = new VComboBox(this, kUnit, kUnits, b.unit, b.unitSize);
    colourBox = new StrComboBox(this, kColour, kColours);
  }

  static DialogInfo Info() {
    RegisterListsDialog();
    return DialogInfo{0, kListsDialogId, nullptr, nullptr};
  }

  GenCombo *combo;
  GenList *list;
  GenList *multi;
  RadioGroup *radios;
  BitCheck *checks;
  V16Check *check16;
  VComboBox *unitBox;
  StrComboBox *colourBox;
  std::function<void()> setup;
  std::vector<Message> commands; // WM_COMMAND from controls

  std::optional<LResult> Respond(const Message &m) override {
    if (m.msg == WM_COMMAND && m.lParam != 0)
      commands.push_back(m);
    return HDialog::Respond(m);
  }
  // The notification codes that control id sent, in order.
  std::vector<int> CodesFrom(int id) const {
    std::vector<int> codes;
    for (const Message &m : commands)
      if (LowWord(m.wParam) == static_cast<unsigned>(id))
        codes.push_back(static_cast<int16_t>(HighWord(m.wParam)));
    return codes;
  }

protected:
  void SetupWindow() override {
    HDialog::SetupWindow();
    if (setup)
      setup();
  }
};

} // namespace listtest

/*
 * Supplies the apply menu and the key-list accelerator table to the application's module.
 * KeyListAcceleratorTable registers both before it loads the table, so its callers need no set-up
 * call of their own.
 */
#include "ui/dialog/res/dialog_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"

using namespace platform;

namespace {

const MenuItemSpec kApplyMenu[] = {
    {MF_POPUP, 0, "Übernehmen"},
    {0, 1111, "Aktuelle Änderungen &übernehmen"},
    {0, 1117, "Änderungen &automatisch übernehmen"},
    {kEndPopup},
};

// Entries without FVIRTKEY match the typed character, wherever the keyboard layout puts it; the
// keypad keys need virtual-key entries of their own.
const AcceleratorSpec kKeyListKeys[] = {
    {FVIRTKEY | FALT, '1', 1120},
    {FVIRTKEY | FALT, '2', 1121},
    {FVIRTKEY | FALT, '3', 1122},
    {FVIRTKEY | FALT, '4', 1123},
    {FVIRTKEY | FALT, '5', 1124},
    {FVIRTKEY | FALT, '6', 1125},
    {FVIRTKEY | FALT, '7', 1126},
    {FVIRTKEY | FALT, '8', 1127},
    {FVIRTKEY | FALT, '9', 1128},
    {FVIRTKEY | FALT, '0', 1129},
    {FALT, '-', 1130},
    {FVIRTKEY | FALT, VK_SUBTRACT, 1130},
    {FALT, '+', 1131},
    {FVIRTKEY | FALT, VK_ADD, 1131},
};

// Set only once the table has been built; asking for it does not trigger loading.
bool loaded = false;

} // namespace

void RegisterDialogResources() {
  static const bool done = [] {
    ApplicationModule().Add(MenuSpec{1116, kApplyMenu});
    ApplicationModule().Add(AcceleratorTableSpec{1135, kKeyListKeys});
    return true;
  }();
  (void)done;
}

const AcceleratorTable &KeyListAcceleratorTable() {
  RegisterDialogResources();
  static const AcceleratorTable table = AcceleratorTable::Load(1135);
  loaded = true;
  return table;
}

bool KeyListAcceleratorsLoaded() { return loaded; }

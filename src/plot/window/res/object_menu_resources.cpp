/*
 * Adds the popup menu with edit, copy, cut and delete commands to the application module, once,
 * however often the registration function is called.
 */
#include "plot/window/res/object_menu_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"

using namespace platform;

namespace {

const MenuItemSpec kObjectMenu[] = {
    {0, 6671, "&Bearbeiten\tEingabe"},
    {0, 6672, "&Kopieren\tStrg+C"},
    {0, 6673, "&Ausschneiden\tStrg+X"},
    {0, 6674, "&Löschen\tEntf"},
};

} // namespace

void RegisterObjectMenuResources() {
  static const bool done = [] {
    ApplicationModule().Add(MenuSpec{kObjectMenuId, kObjectMenu});
    return true;
  }();
  (void)done;
}

// The frame's accelerator table against the keys its menus show.

#include "app/frame/main_menu.h"
#include "support/menu_keys.h"

#include <gtest/gtest.h>

namespace {

TEST(MainKeys, EveryKeyTheMainMenuShowsRunsItsItem) {
  platform::MenuDescr bar = BuildMainMenu();
  const std::unique_ptr<platform::Menu> project = BuildProjectMenu();
  const std::set<std::string> shared =
      uitest::ExpectShownKeysRun({&bar.GetMenu(), project.get()}, MainAccelerators());
  // "Befehlsdatei &ausführen..." and "&Ausschnitt..." both show Strg+A; it opens the latter.
  EXPECT_EQ(shared, std::set<std::string>{"Strg+A"});
}

} // namespace

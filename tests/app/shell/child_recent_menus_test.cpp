// The recent-file menus of the client-area windows in the started program: the exit item of a
// child's menu brings the runs of the child's document type and those of the projects.

#include "shell_fixture.h"

#include "app/mdi/child_messages.h"
#include "app/mdi/dmdi_child.h"
#include "platform/command_enabler.h"
#include "platform/menu.h"

using namespace platform;

namespace {

// The ids of the menu's items, in order (0 for separators, -1 for submenus).
std::vector<int> Ids(const Menu &menu) {
  std::vector<int> ids;
  for (const Menu::Item &item : menu.Items())
    ids.push_back(item.id);
  return ids;
}

bool Has(const std::vector<int> &ids, int id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

class ChildRecentMenusTest : public ShellTest {};

TEST_F(ChildRecentMenusTest, ExitItemRebuildsTheTypesRunsAndAlwaysTheProjects) {
  Start();
  Brelix &c = *Client();
  c.recentFiles.Add((dir_ / "messung.txt").string().c_str());
  c.recentProjects.Add((dir_ / "abend.qpr").string().c_str());

  struct Case {
    int32_t windowId;
    bool ownRuns; // the runs of type 0 (data views, grids) before the projects'
  };
  // A data view and a grid have type 0; the project description (5101) and the kinds beyond the
  // numbered ranges have none and show the projects' lists only.
  for (const Case k : {Case{101, true}, Case{5150, true}, Case{5101, false}, Case{25400, false}}) {
    SCOPED_TRACE(k.windowId);
    auto *child = new DMDIChild(&c, "Fenster", k.windowId, nullptr);
    ASSERT_TRUE(child->Create());
    Menu menu;
    menu.AppendItem(0, 24334, "Text speichern &als...");
    menu.AppendSeparator();
    menu.AppendItem(0, 24310, "Beenden\tAlt+F4");
    CommandEnabler exit(kCmExit);
    exit.SetMenu(&menu);
    exit.Enable(false);
    // The route a menu's enablers take: the child's table answers.
    ASSERT_TRUE(RouteCommandEnable(*child, exit));
    EXPECT_TRUE(exit.IsEnabled());
    const std::vector<int> ids = Ids(menu);
    EXPECT_EQ(Has(ids, kCmRecentFileFirst), k.ownRuns);
    EXPECT_EQ(Has(ids, -1), k.ownRuns); // the folders' submenu
    EXPECT_TRUE(Has(ids, kCmRecentProjectFirst));
    EXPECT_EQ(ids.back(), kCmExit);
    // Opening the menu again gives the same items.
    ASSERT_TRUE(RouteCommandEnable(*child, exit));
    EXPECT_EQ(Ids(menu), ids);
    child->Destroy();
  }
}

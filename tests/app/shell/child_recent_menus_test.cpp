// The recent-file menus of the client-area windows in the started program: the exit item of a
// child's menu brings the runs of the child's document type and those of the projects.

#include "shell_fixture.h"

#include "app/mdi/dmdi_child.h"
#include "platform/command_enabler.h"
#include "platform/frame_popups.h"
#include "platform/menu.h"
#include "ui/shell/child_messages.h"

#include <algorithm>
#include <map>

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

TEST_F(ChildRecentMenusTest, TheFileMenuLooksTheSameEachTimeItOpens) {
  Start();
  Frame()->Show(SW_SHOWNORMAL);
  Brelix &c = *Client();
  c.recentFiles.Add((dir_ / "messung.txt").string().c_str());
  c.recentProjects.Add((dir_ / "abend.qpr").string().c_str());
  // A grid and the command window (whose bars take the frame's file menu), and the frame's bar
  // while neither is active; a person goes back and forth, the focus left where it was.
  std::vector<DMDIChild *> windows;
  for (const int32_t windowId : {5150, 5099}) {
    windows.push_back(new DMDIChild(&c, "Fenster", windowId, nullptr));
    ASSERT_TRUE(windows.back()->Create());
  }
  std::map<int, std::vector<std::string>> first;
  for (int round = 0; round < 9; ++round) {
    const int which = round % 3;
    SCOPED_TRACE(round);
    c.ActivateChild(which < 2 ? windows[static_cast<std::size_t>(which)] : nullptr);
    std::vector<std::string> texts;
    int folders = -1;
    for (const auto &item : ShowBarPopup(*Frame(), 0)) {
      if (item.text == "Ver&zeichnisse")
        folders = static_cast<int>(texts.size());
      texts.push_back(item.text);
    }
    // A person looks into the folders too.
    if (folders >= 0) {
      EXPECT_FALSE(ShowBarPopup(*Frame(), 0, {folders}).empty());
    }
    CloseBarPopups(*Frame());
    ASSERT_FALSE(texts.empty());
    // One run of folders at most (the command window's own lists may have no section yet).
    const auto folderRuns = std::count(texts.begin(), texts.end(), "Ver&zeichnisse");
    EXPECT_EQ(folderRuns, which == 1 ? std::min<std::ptrdiff_t>(folderRuns, 1) : 1);
    EXPECT_EQ(texts.back(), "Beenden\tAlt+F4");
    if (!first.count(which))
      first[which] = texts;
    EXPECT_EQ(texts, first[which]);
  }
}

TEST_F(ChildRecentMenusTest, TheProjectMenuShowsNoEmptyItem) {
  Start();
  Frame()->Show(SW_SHOWNORMAL);
  ASSERT_EQ(Frame()->GetMenu().GetSubMenu(0)->GetItemId(0), -1); // "Pro&jekt" comes first
  const auto items = ShowBarPopup(*Frame(), 0, {0});
  CloseBarPopups(*Frame());
  ASSERT_FALSE(items.empty());
  std::string last;
  for (const auto &item : items) {
    if (item.id == 0)
      continue;
    EXPECT_FALSE(item.text.empty()) << "item " << item.id;
    last = item.text;
  }
  EXPECT_EQ(last, "Projektbes&chreibung");
}

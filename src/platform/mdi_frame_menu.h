#pragma once
// A menu bar in six groups, so that a frame's bar and the bar of its active child can be merged:
// the items of the bar belong, in order, to the groups file, edit, container, object, window and
// help, each group taking as many items as its count says (items beyond the counts belong to the
// help group). Merging the child's descriptor into the frame's takes, group by group, the child's
// items when its count is above 0, nothing when it is -1, and the frame's items otherwise.
// Command items that the frame placed directly on its bar in the help group stay at the end of
// the bar whatever the child brings.

#include "platform/menu.h"

#include <array>
#include <memory>

namespace platform {

class MenuDescr {
public:
  enum Group { FileGroup, EditGroup, ContainerGroup, ObjectGroup, WindowGroup, HelpGroup };
  static constexpr int kGroups = 6;
  using Counts = std::array<int, kGroups>;

  MenuDescr() = default;
  MenuDescr(const Menu &bar, const Counts &counts) : bar_(bar), counts_(counts) {}
  // The menu resource with these counts; an empty bar when module lacks it.
  MenuDescr(const ResourceId &id, const Counts &counts,
            const ResourceModule &module = ApplicationModule());

  Menu &GetMenu() { return bar_; }
  const Menu &GetMenu() const { return bar_; }
  int GetGroupCount(int group) const { return counts_[static_cast<std::size_t>(group)]; }
  void SetGroupCount(int group, int count) { counts_[static_cast<std::size_t>(group)] = count; }
  const Counts &GetCounts() const { return counts_; }

  // The bar of this descriptor with child's groups merged in.
  Menu Merge(const MenuDescr &child) const;

private:
  // First item and number of items of each group in bar_.
  std::array<std::pair<int, int>, kGroups> Ranges() const;
  Menu bar_;
  Counts counts_{};
};

} // namespace platform

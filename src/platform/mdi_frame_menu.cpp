/*
 * Cuts a menu bar into six neighbouring runs of items and builds a merged bar out of two such
 * descriptors. Stored counts become start positions and lengths first. Merge then copies the
 * chosen run of each group into a new Menu, so neither source bar changes.
 */
#include "platform/mdi_frame_menu.h"

#include <algorithm>

namespace platform {

MenuDescr::MenuDescr(const ResourceId &id, const Counts &counts, const ResourceModule &module)
    : counts_(counts) {
  if (auto m = Menu::Load(id, module))
    bar_ = *m;
}

std::array<std::pair<int, int>, MenuDescr::kGroups> MenuDescr::Ranges() const {
  std::array<std::pair<int, int>, kGroups> ranges{};
  const int total = bar_.GetItemCount();
  int at = 0;
  for (int g = 0; g < kGroups; ++g) {
    // A count of -1 becomes an empty run, and one that is too large is cut: 5 items with counts 2,
    // -1, 9 give (0,2), (2,0), (2,3).
    const int n = std::clamp(counts_[static_cast<std::size_t>(g)], 0, total - at);
    ranges[static_cast<std::size_t>(g)] = {at, n};
    at += n;
  }
  ranges[HelpGroup].second += total - at; // what the counts leave over
  return ranges;
}

namespace {

void CopyItems(const Menu &from, int first, int count, Menu &to) {
  for (int p = first; p < first + count; ++p) {
    const Menu::Item &i = from.Items()[static_cast<std::size_t>(p)];
    if (i.popup)
      to.InsertPopup(-1, std::make_unique<Menu>(*i.popup), i.text, i.flags);
    else
      to.AppendItem(i.flags, i.id, i.text);
  }
}

} // namespace

Menu MenuDescr::Merge(const MenuDescr &child) const {
  const auto own = Ranges();
  const auto theirs = child.Ranges();
  Menu result;
  for (int g = 0; g < kGroups; ++g) {
    const auto gi = static_cast<std::size_t>(g);
    const int c = child.counts_[gi];
    if (c > 0) {
      CopyItems(child.bar_, theirs[gi].first, theirs[gi].second, result);
      // The child's help items are in by now, so the frame's plain items follow them; its popups
      // stay out.
      if (g == HelpGroup)
        for (int p = own[gi].first; p < own[gi].first + own[gi].second; ++p)
          if (!bar_.Items()[static_cast<std::size_t>(p)].popup)
            CopyItems(bar_, p, 1, result);
    } else if (c == 0) {
      CopyItems(bar_, own[gi].first, own[gi].second, result);
    }
  }
  return result;
}

} // namespace platform

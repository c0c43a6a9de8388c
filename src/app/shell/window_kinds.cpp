/*
 * Keeps a process-wide list of window kinds and finds them by name, link code or window id. The
 * lookups return null without a match, otherwise a pointer into the list, which a later
 * registration or clearing can invalidate.
 */
#include "app/shell/window_kinds.h"

#include <algorithm>

namespace {
std::vector<WindowKind> &Kinds() {
  static std::vector<WindowKind> kinds;
  return kinds;
}
} // namespace

void RegisterWindowKind(WindowKind kind) {
  auto &kinds = Kinds();
  auto it = std::find_if(kinds.begin(), kinds.end(),
                         [&](const WindowKind &k) { return k.name == kind.name; });
  // A known name is replaced in place, so it keeps its rank in the searches.
  if (it != kinds.end())
    *it = std::move(kind);
  else
    kinds.push_back(std::move(kind));
}

void ClearWindowKinds() { Kinds().clear(); }

const WindowKind *WindowKindForLink(int linkCode) {
  for (const WindowKind &k : Kinds())
    if (std::find(k.linkCodes.begin(), k.linkCodes.end(), linkCode) != k.linkCodes.end())
      return &k;
  return nullptr;
}

const WindowKind *WindowKindForId(int windowId) {
  // Both ends belong to the range; where ranges overlap, the earlier entry wins.
  for (const WindowKind &k : Kinds())
    if (windowId >= k.firstId && windowId <= k.lastId)
      return &k;
  return nullptr;
}

const WindowKind *WindowKindByName(const std::string &name) {
  for (const WindowKind &k : Kinds())
    if (k.name == name)
      return &k;
  return nullptr;
}

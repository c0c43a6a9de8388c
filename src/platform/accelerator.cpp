#include "platform/accelerator.h"

#include "platform/keyboard.h"
#include "platform/qt/runtime.h"

#include <map>

namespace platform {

AcceleratorTable AcceleratorTable::Load(const ResourceId &id, const ResourceModule &module) {
  const AcceleratorTableSpec *spec = module.FindAccelerators(id);
  return spec ? AcceleratorTable(spec->entries) : AcceleratorTable();
}

int AcceleratorTable::Match(const Message &m) const {
  const bool keyDown = m.msg == WM_KEYDOWN || m.msg == WM_SYSKEYDOWN;
  const bool character = m.msg == WM_CHAR || m.msg == WM_SYSCHAR;
  if (!keyDown && !character)
    return 0;
  // Alt shows in the message itself (bit 29), the other keys in the key state.
  const bool alt = (m.lParam & (LParam{1} << 29)) != 0 || IsKeyDown(VK_MENU);
  const bool ctrl = IsKeyDown(VK_CONTROL);
  const bool shift = IsKeyDown(VK_SHIFT);
  for (const AcceleratorSpec &e : entries_) {
    if (e.flags & FVIRTKEY) {
      if (!keyDown || e.key != static_cast<int>(m.wParam))
        continue;
      if (((e.flags & FALT) != 0) != alt || ((e.flags & FCONTROL) != 0) != ctrl ||
          ((e.flags & FSHIFT) != 0) != shift)
        continue;
      return e.command;
    }
    if (!character || e.key != static_cast<int>(m.wParam))
      continue;
    // A character entry with Alt wants WM_SYSCHAR, one without wants WM_CHAR.
    if (((e.flags & FALT) != 0) != (m.msg == WM_SYSCHAR))
      continue;
    return e.command;
  }
  return 0;
}

namespace {

std::map<Handle, const AcceleratorTable *> &Claims() {
  static std::map<Handle, const AcceleratorTable *> claims;
  return claims;
}

} // namespace

void ClaimAcceleratorKeys(Window &window, const AcceleratorTable *table) {
  if (table)
    Claims()[window.GetHandle()] = table;
  else
    Claims().erase(window.GetHandle());
}

bool IsClaimedKey(Window &window, const Message &m) {
  if (Claims().empty())
    return false;
  // The windows whose pre-translation sees the key: a dialog's keys are its own, and the active
  // MDI child's come first where the focus lies on the frame.
  for (Handle h : detail::PreTranslationChain(window, true))
    if (auto it = Claims().find(h); it != Claims().end() && it->second->Match(m))
      return true;
  return false;
}

bool AcceleratorTable::Translate(Window &target, const Message &m) const {
  const int command = Match(m);
  if (!command)
    return false;
  target.SendMessage(WM_COMMAND, CommandWParam(command, 1), 0);
  return true;
}

} // namespace platform

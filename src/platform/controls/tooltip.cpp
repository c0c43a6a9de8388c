#include "platform/controls/tooltip.h"

#include "platform/qt/window_peer.h"

#include <algorithm>

namespace platform {

ToolTip::ToolTip(Window &owner) : owner_(owner.GetHandle()) {}

bool ToolTip::AddTool(Window &tool, std::string_view text, const Rect &rect) {
  if (!Window::FromHandle(owner_) || !tool.IsWithin(Window::FromHandle(owner_)))
    return false;
  DelTool(tool);
  tools_.push_back({tool.GetHandle(), std::string(text), rect});
  Apply(tool);
  return true;
}

void ToolTip::UpdateTipText(Window &tool, std::string_view text) {
  for (Tool &t : tools_)
    if (t.window == tool.GetHandle())
      t.text = std::string(text);
  Apply(tool);
}

void ToolTip::DelTool(Window &tool) {
  const Handle h = tool.GetHandle();
  tools_.erase(
      std::remove_if(tools_.begin(), tools_.end(), [h](const Tool &t) { return t.window == h; }),
      tools_.end());
  if (tool.GetPeer())
    tool.GetPeer()->Widget()->setToolTip(QString());
}

void ToolTip::Activate(bool active) {
  active_ = active;
  for (const Tool &t : tools_)
    if (Window *w = Window::FromHandle(t.window))
      Apply(*w);
}

std::string ToolTip::GetText(const Window &tool) const {
  for (const Tool &t : tools_)
    if (t.window == tool.GetHandle())
      return t.text;
  return {};
}

void ToolTip::Apply(const Window &tool) const {
  if (!tool.GetPeer())
    return;
  tool.GetPeer()->Widget()->setToolTip(active_ ? QString::fromStdString(GetText(tool)) : QString());
}

} // namespace platform

#pragma once
// Tooltips: texts shown when the mouse rests on a tool window (or a rectangle of it).

#include "platform/window.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform {

class ToolTip {
public:
  // Tools of windows inside owner.
  explicit ToolTip(Window &owner);
  // The text shown over tool (the whole window, or rect of its client area when not empty).
  bool AddTool(Window &tool, std::string_view text, const Rect &rect = {});
  void UpdateTipText(Window &tool, std::string_view text);
  void DelTool(Window &tool);
  // Off: no tips are shown.
  void Activate(bool active);
  // The text for tool, empty when it has none.
  std::string GetText(const Window &tool) const;
  bool IsActive() const { return active_; }

private:
  void Apply(const Window &tool) const;
  struct Tool {
    Handle window;
    std::string text;
    Rect rect;
  };
  Handle owner_;
  std::vector<Tool> tools_;
  bool active_ = true;
};

} // namespace platform

#pragma once
// Tooltips: texts shown when the mouse rests on a tool: a whole window, or a rectangle of its
// client area (several such tools of one window are told apart by an id of the caller's).

#include "platform/window.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The times of a tip: the rest of the mouse before it shows, and how long it stays.
enum class TipDelay { Initial, AutoPop };

class ToolTip {
public:
  // The system's colour or time, where none was set.
  static constexpr Colour kSystemColour = 0xFFFFFFFFu;
  static constexpr int kSystemDelay = -1;

  // Tools of windows inside owner.
  explicit ToolTip(Window &owner);
  ~ToolTip();
  ToolTip(const ToolTip &) = delete;
  ToolTip &operator=(const ToolTip &) = delete;

  // The text shown over tool: the whole window, or rect of its client area when not empty.
  // A tool with the same window and id is replaced. False when tool is not inside the owner.
  bool AddTool(Window &tool, std::string_view text, const Rect &rect = {}, int id = 0);
  void UpdateTipText(Window &tool, std::string_view text, int id = 0);
  // A new rectangle for a tool (after its window's layout changed).
  void SetToolRect(Window &tool, const Rect &rect, int id = 0);
  // Every tool of the window.
  void DelTool(Window &tool);
  void DelTool(Window &tool, int id);
  // Off: no tips are shown.
  void Activate(bool active);
  // Tips wider than pixels (> 0) break into lines at blanks; a word longer than that keeps a
  // line of its own. 0: a tip is as wide as its lines.
  void SetMaxTipWidth(int pixels) { maxWidth_ = pixels < 0 ? 0 : pixels; }
  int GetMaxTipWidth() const { return maxWidth_; }
  // The background of the tips (kSystemColour: the system's tooltip colour).
  void SetTipBkColor(Colour colour) { colour_ = colour; }
  Colour GetTipBkColor() const { return colour_; }
  // Milliseconds; negative: the system's time.
  void SetDelayTime(TipDelay which, int ms);
  int GetDelayTime(TipDelay which) const;
  // The delay after which the mouse resting on tool asks for its tip, as the system applies it.
  int AppliedInitialDelay(const Window &tool) const;
  // Shows the tip of tool at client (tool's client coordinates) as a resting mouse does; false
  // when there is none there.
  bool ShowAt(Window &tool, Point client);
  void Hide();
  // The tip on screen: whether shown, its text, its background colour and the milliseconds it
  // stays when the mouse does not move.
  bool IsShown() const;
  std::string ShownText() const;
  Colour ShownColour() const;
  int ShownTime() const;
  // The tip on screen written as a PNG, for a look at it; false when none is shown.
  bool SaveShownPng(const std::string &path) const;
  // The text of a tool, empty when it has none.
  std::string GetText(const Window &tool, int id = 0) const;
  // The tip shown while the mouse rests at client (tool's client coordinates): the tool whose
  // rectangle holds the point, else the whole-window tool, broken into lines for the maximum
  // width; empty when none or not active.
  std::string TextAt(const Window &tool, Point client) const;
  bool IsActive() const { return active_; }

private:
  struct Tool {
    Handle window;
    int id;
    std::string text;
    Rect rect;
  };
  class Filter;
  class TipStyle;
  class TipLabel;
  const Tool *ToolAt(const Window &tool, Point client) const;
  void Watch(const Window &tool);
  // The initial delay on the widgets of every tool (through their style), or the system's.
  void ApplyInitialDelay();
  void Unwatch(Handle window);
  // text broken into lines no wider than the maximum width in the tip's font.
  std::string Wrapped(const std::string &text) const;

  Handle owner_;
  std::vector<Tool> tools_;
  bool active_ = true;
  int maxWidth_ = 0;
  Handle shownOn_{}; // the tool window of the tip on screen
  Colour colour_ = kSystemColour;
  int initialDelay_ = kSystemDelay;
  int autoPop_ = kSystemDelay;
  std::unique_ptr<Filter> filter_;
  std::unique_ptr<TipStyle> style_;
  std::unique_ptr<TipLabel> label_;
};

} // namespace platform

#pragma once
// Tab control: a row of tabs. A click on another tab first asks the parent with WM_NOTIFY
// TCN_SELCHANGING (a nonzero answer keeps the current tab), then changes and sends
// TCN_SELCHANGE. Selecting by program (SetSel) notifies nothing.

#include "platform/controls/control.h"

#include <string>
#include <vector>

namespace platform {

class TabControl : public Control {
public:
  TabControl(Window *parent, int id);
  TabControl(Window *parent, int id, const Rect &rect, std::uint32_t style);
  int InsertItem(int index, std::string_view caption); // the position, -1 on failure
  int AddItem(std::string_view caption) { return InsertItem(GetCount(), caption); }
  bool DeleteItem(int index);
  void DeleteAllItems();
  int GetCount() const;
  std::string GetItemText(int index) const;
  int GetSel() const;
  int SetSel(int index); // the previous selection
  // Tab index in the control's client coordinates; empty when there is no such tab.
  Rect GetItemRect(int index) const;
  // As if the user clicked tab index; false when the parent refused the change.
  bool UserSelect(int index);
  std::optional<LResult> Respond(const Message &m) override;

protected:
  std::unique_ptr<WindowPeer> MakePeer() override;

private:
  friend class TabControlPeer;
  std::vector<std::string> pending_;
  int sel_ = -1;
};

} // namespace platform

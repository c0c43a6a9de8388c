#pragma once
// The client window of an MDI frame: holds the MDI children, knows which one is active, and
// arranges them.
//
// Activation: when the active child changes (a person clicks a child, the program activates
// one, or the active one goes), the child losing it and then the child gaining it get
// WM_MDIACTIVATE with wParam = the handle of the child losing and lParam = the handle of the
// child gaining the activation (0 for none). A hidden child may be the active one (it stays
// active until another is activated).
//
// Messages the client answers: WM_MDIACTIVATE (wParam = the child to activate), WM_MDIGETACTIVE,
// WM_MDIDESTROY (wParam = the child; destroyed and deleted), WM_MDIRESTORE and WM_MDIMAXIMIZE
// (wParam = the child), WM_MDINEXT (wParam = a child or 0, lParam nonzero = the previous one),
// WM_MDICASCADE, WM_MDITILE (wParam MDITILE_VERTICAL or MDITILE_HORIZONTAL) and
// WM_MDIICONARRANGE.

#include "platform/window.h"

#include <vector>

namespace platform {

class MdiChild;

class MdiClient : public Window {
public:
  // Made without a parent; the frame (MdiFrame) takes it as its client.
  explicit MdiClient(int id = 0);

  // The active child, or nullptr.
  MdiChild *GetActiveChild() const;
  // Makes child the active one (the notices above); visible children are also brought to the
  // top. nullptr leaves no child active.
  void ActivateChild(MdiChild *child);
  // While kept (calls nest), a child shown for the first time comes on top without taking the
  // activation from the active one.
  void KeepActiveChild(bool keep) { keepActive_ += keep ? 1 : -1; }
  bool KeepsActiveChild() const { return keepActive_ > 0; }
  // The children in the order they were made.
  std::vector<MdiChild *> GetMdiChildren() const;
  // The children from the top of the stacking order downwards (hidden ones included).
  std::vector<MdiChild *> GetChildrenInZOrder() const;

  // Arrangements of the visible children that are not minimised (a maximised one is restored
  // first); minimised ones are lined up by ArrangeIcons.
  void Cascade();
  // MDITILE_VERTICAL: side by side; MDITILE_HORIZONTAL: one above the other (more windows form a
  // grid); MDITILE_SKIPDISABLED leaves disabled children where they are.
  void Tile(unsigned how);
  void ArrangeIcons();

  // The client area's own scroll bars (off unless turned on): shown as the children need them.
  // WM_HSCROLL / WM_VSCROLL with lParam 0 then move the area (line, page, SB_THUMBPOSITION with
  // the position in the high word of wParam, SB_TOP, SB_BOTTOM; SB_THUMBTRACK does nothing).
  void EnableScrollBars(bool on);
  struct ScrollInfo {
    int min = 0, max = 0, page = 0, pos = 0, trackPos = 0;
  };
  // The state of bar (SB_HORZ or SB_VERT) while it is shown; false and info untouched otherwise.
  bool GetScrollInfo(int bar, ScrollInfo &info) const;
  // Moves the area's contents by dx, dy (the children follow) and repaints at once.
  void ScrollBy(int dx, int dy);

  std::optional<LResult> Respond(const Message &m) override;

protected:
  std::unique_ptr<WindowPeer> MakePeer() override;

private:
  friend class MdiChild;
  friend class MdiChildPeer;
  friend class MdiAreaPeer;
  // Arranged children, in order from the bottom of the stacking order to the top.
  std::vector<MdiChild *> Arrangeable(bool skipDisabled) const;
  // A child goes: another one becomes active when it was the active one.
  void ChildGoing(MdiChild &child);
  // Qt made a sub-window active by itself (a person's click).
  void QtActivated(MdiChild *child);
  // Qt shows our active child as its active one; raise brings it to the top as well.
  void SyncQtActive(bool raise = false);

  Handle active_ = 0;
  int quiet_ = 0; // while nonzero, Qt's own activation changes are ours
  int keepActive_ = 0;
};

} // namespace platform

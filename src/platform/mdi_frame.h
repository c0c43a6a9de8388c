#pragma once
// The main frame of a multiple-document program: a menu bar, the MDI client as its client
// window, a status bar and dockable toolbars around the client.
//
// Menus: the bar comes from the frame's MenuDescr, merged with the active child's (see
// mdi_frame_menu.h). Opening a popup of the bar sends the frame WM_INITMENU (wParam = the bar)
// and WM_INITMENUPOPUP (wParam = the popup Menu*, lParam = its position), then runs the command
// enablers of its items; while it is open the frame gets WM_MENUSELECT (item id, flags << 16;
// lParam the menu) and (0xFFFF << 16, 0) when it closes. A chosen item and a pressed toolbar
// button post WM_COMMAND (id, lParam 0) to the frame, so the application's pre-translation and
// the command route see them.
//
// Hints: with menu hints on, WM_MENUSELECT for a command shows the hint of its string resource
// (the text before a line feed) in the status bar; a popup, a separator or the menu's closing
// clear it. Toolbar buttons show their hint while the mouse rests on them when the hint mode is
// kHintsInStatusBar.

#include "platform/mdi_frame_menu.h"
#include "platform/resources.h"
#include "platform/window.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class MdiClient;
class StatusBar;
class Toolbar;

class MdiFrame : public Window {
public:
  // client: an MdiClient made without a parent; the frame takes it as its child.
  MdiFrame(std::string_view title, MdiClient *client);
  ~MdiFrame() override;

  MdiClient *GetClient() const { return client_; }
  // The status bar among the frame's children, or nullptr. Bars still due are made first.
  StatusBar *GetStatusBar() const;
  // The toolbars among the frame's children, in the order they were made (bars still due are
  // made first).
  std::vector<Toolbar *> GetToolbars() const;
  Toolbar *GetToolbar(int id) const;

  // The frame's own bar; shown at once (merged with nothing).
  void SetMenuDescr(const MenuDescr &descr);
  const MenuDescr &GetMenuDescr() const { return descr_; }
  // Shows the frame's bar with child's groups merged in.
  void MergeMenu(const MenuDescr &child);
  // Shows the frame's bar alone.
  void RestoreMenu();
  // The bar shown now; after changing it call DrawMenuBar.
  Menu &GetMenu() { return *shown_; }
  void DrawMenuBar();
  // As when a person opens the popup at position of the bar: the messages and enablers above;
  // the popup, or nullptr when there is none there.
  Menu *OpenMenuPopup(int position);
  // As when the popup that OpenMenuPopup opened closes.
  void CloseMenuPopup();

  // Menu hints in the status bar (on by default).
  void SetMenuHints(bool on) { menuHints_ = on; }
  bool GetMenuHints() const { return menuHints_; }
  // The hint and the tooltip text of a command from its string resource: "hint\ntip"; without
  // a line feed both are the whole string.
  static std::string HintOf(int id, const ResourceModule &module = ApplicationModule());
  static std::string TipOf(int id, const ResourceModule &module = ApplicationModule());
  // Shows the hint of command id in the status bar; id 0 clears it.
  void ShowHint(int id);

  // Toolbar switches, kept for all bars of the frame.
  static constexpr int kHintsNone = 0;
  static constexpr int kHintsInStatusBar = 2;
  void SetHintMode(int mode) { hintMode_ = mode; }
  int GetHintMode() const { return hintMode_; }
  void SetTooltips(bool on);
  bool GetTooltips() const { return tooltips_; }
  void SetGrippers(bool on);
  bool GetGrippers() const { return grippers_; }
  void SetFlatStyle(bool on);
  bool GetFlatStyle() const { return flat_; }
  // Runs the command enablers of every toolbar button (what the idle time does).
  void UpdateToolbarButtons();
  // Whether a screen point lies on a docked toolbar or in one of the four docking areas along
  // the edges of the client area.
  bool IsInDockArea(Point screen) const;

  // The background colour of the client area.
  void SetBackgroundColour(Colour colour);
  // The window icon from an icon resource; false when module lacks it.
  bool SetIcon(const ResourceId &icon, const ResourceModule &module = ApplicationModule());
  // The outer rectangle the frame has when neither minimised nor maximised: as the program last
  // placed it there, or as the user last left it in that state.
  Rect GetRestoredRect() const;
  // r moved where its title bar can be reached in the free area of the screen that holds its
  // centre (of the primary screen when none does); r itself where there is no screen.
  static Rect OntoScreen(const Rect &r);

  void Destroy(int code = 0) override;

  // Makes the bars now when they are still due (see MakeBars).
  void EnsureBars();

protected:
  void SetupWindow() override;
  LResult DefaultProcessing(const Message &m) override;
  std::unique_ptr<WindowPeer> MakePeer() override;
  // Makes the frame's status bar and toolbars, once, on their first need once the frame exists:
  // before it is first shown, or when they are asked for. A bar measures its font when
  // it is made, and the font set-up is most of the cost of a start that never shows the frame.
  // The base makes none.
  virtual void MakeBars() {}

private:
  friend class MdiFramePeer;
  friend class Toolbar;
  void ShowMenu(const Menu &bar);
  void BuildMenuBar();
  void NoteHover(int id, bool on);
  std::vector<Toolbar *> ToolbarsMade() const; // without making bars still due

  MdiClient *client_;
  MenuDescr descr_;
  std::unique_ptr<Menu> shown_;
  std::vector<std::unique_ptr<Menu>> retired_; // bars a popup may still show
  int popupDepth_ = 0;
  bool rebuildPending_ = false;
  bool menuHints_ = true;
  int hintMode_ = kHintsInStatusBar;
  bool tooltips_ = true;
  bool grippers_ = true;
  bool flat_ = true;
  int idleHandler_ = 0;
  bool barsMade_ = false;
  Colour background_ = 0xABABAB;
};

// r moved as little as needed for its top edge to lie in area, with at least grip pixels of its
// width (all of it when narrower) inside: a window placed so shows a title bar that can be
// reached with the mouse.
Rect ReachableIn(const Rect &r, const Rect &area, int grip);

// The nearest frame from window up its parent chain (the window itself included), or nullptr.
MdiFrame *FindFrame(Window *window);

} // namespace platform

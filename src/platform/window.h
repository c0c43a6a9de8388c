#pragma once
// A window of the program: identity (handle, id), family (parent, children), caption,
// visibility, enabled state, rectangles, focus, timers and message dispatch.
//
// Life of a window object: from construction it has a handle and can receive sent and posted
// messages; Create builds its Qt side and runs SetupWindow; Destroy takes the window down again
// (the handle goes stale; a later Create gives a new one) while the object lives on; deleting the
// object destroys it first. A parent owns its children: deleting it deletes the child objects
// that still exist, so children are made with new (or destroyed before their parent).

#include "platform/font_description.h"
#include "platform/geometry.h"
#include "platform/messages.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class WindowPeer; // the Qt side of a window (platform/qt/window_peer.h)

class Window {
public:
  explicit Window(Window *parent = nullptr, int id = 0);
  virtual ~Window();
  Window(const Window &) = delete;
  Window &operator=(const Window &) = delete;

  // 0 after Destroy until the window is created again.
  Handle GetHandle() const { return handle_; }
  // The window with this handle; nullptr for a stale, forged or zero handle.
  static Window *FromHandle(Handle handle);

  int GetId() const { return id_; }
  void SetId(int id) { id_ = id; }
  Window *GetParent() const { return parent_; }
  // Children in the order they were made.
  const std::vector<Window *> &GetChildren() const { return children_; }
  // The first direct child with this id, or nullptr.
  Window *GetChild(int id) const;
  // Moves a window under another parent (nullptr: no parent). A window that does not exist yet
  // may go anywhere; one that exists only from one parent's client area into that of another
  // existing window, keeping its visibility (its place is the caller's to set). False otherwise
  // and when parent lies below this window.
  bool SetParent(Window *parent);
  // The ancestor without a parent (the window itself when it has none).
  Window *GetTopLevel();
  // True when this window is ancestor itself or lies below it.
  bool IsWithin(const Window *ancestor) const;

  // Builds the Qt side, runs SetupWindow, sends WM_SIZE and WM_MOVE and shows the window when
  // it is to be visible; true when the window exists afterwards. Fails when the parent has no
  // window yet.
  bool Create();
  // Takes the window and its children down: WM_DESTROY is sent to the window before its
  // children go; timers die, posted messages are dropped and the handle goes stale. Overrides
  // call the base last.
  virtual void Destroy(int code = 0);
  // Created and not destroyed.
  bool Exists() const { return exists_; }
  // The close check: every child first, then the window itself. The base asks the children.
  virtual bool CanClose();
  // Close check, then Destroy with code; true when the window was destroyed. For the main
  // window the application's close check is asked instead.
  bool CloseWindow(int code = 0);

  // Runs the message at once (re-entrant) and returns its result.
  LResult SendMessage(std::uint32_t msg, WParam wParam = 0, LParam lParam = 0);
  // Queues the message for the message loop; messages are delivered in the order posted.
  // False when the window has no handle.
  bool PostMessage(std::uint32_t msg, WParam wParam = 0, LParam lParam = 0);
  // Delivers a message: a command from a menu, accelerator or toolbar (WM_COMMAND with
  // lParam 0) at a window that routes commands goes the command route (see command_enabler.h);
  // everything else goes to Respond, for the main window then to the application's table,
  // and otherwise to DefaultProcessing.
  LResult Dispatch(const Message &m);

  // This window's response tables: the own table first, then the bases' (each override calls
  // its base class last). nullopt when no table has the message.
  virtual std::optional<LResult> Respond(const Message &m);
  // Pre-translation of a queued message (input, posted messages, timer ticks) before it is
  // delivered; the target's chain is asked from the target up to its top-level window. True
  // consumes the message.
  virtual bool PreProcessMessage(const Message &m);

  // Caption (UTF-8): a top-level window's title, otherwise the window's text.
  void SetCaption(std::string_view caption);
  std::string GetCaption() const;

  // Show commands SW_...; returns whether the window was visible before.
  bool Show(int command);
  // Visible itself and all its ancestors.
  bool IsVisible() const;
  // Shown itself, whatever its ancestors (the window system's WS_VISIBLE style bit).
  bool IsVisibleItself() const { return visible_; }
  bool IsMinimized() const;
  bool IsMaximized() const;
  // Returns whether the window was disabled before, as the system does. Sends WM_ENABLE.
  bool Enable(bool enable);
  bool IsEnabled() const { return enabled_; }

  // The outer rectangle in screen coordinates. A minimised top-level window lies at -32000.
  Rect GetWindowRect() const;
  // The client area: (0, 0, width, height).
  Rect GetClientRect() const;
  // Moves and sizes the outer rectangle, given in the parent's client coordinates (screen
  // coordinates for a top-level window).
  void MoveWindow(const Rect &rect, bool repaint = true);
  // SWP_... flags; insertAfter HWND_TOP or HWND_BOTTOM (used unless SWP_NOZORDER). First the
  // window gets WM_WINDOWPOSCHANGING with the request as a WindowPos (the caller's values and
  // flags), which the window may rewrite; what the record says then
  // takes effect.
  void SetWindowPos(int insertAfter, int x, int y, int cx, int cy, unsigned flags);
  Point ClientToScreen(Point p) const;
  Point ScreenToClient(Point p) const;

  // Gives this window the keyboard focus; WM_KILLFOCUS goes to the window that loses it and
  // WM_SETFOCUS to this one. Returns the window that had the focus.
  Window *SetFocus();
  static Window *GetFocus();
  // Brings the window's top-level window to the front and activates it, as the system's
  // foreground window; IsForeground tells whether that top-level window is the active one.
  void SetForeground();
  bool IsForeground() const;

  // Timer id of this window: WM_TIMER (wParam = id) arrives every ms milliseconds until the
  // timer is killed; setting an id again restarts it. A killed timer delivers nothing more.
  bool SetTimer(unsigned id, unsigned ms);
  bool KillTimer(unsigned id);

  // The Qt side; nullptr while the window does not exist.
  WindowPeer *GetPeer() const { return peer_.get(); }

  // The font the window's text shows in now (face, character height in pixels, styles), as
  // the widget has it; before creation the description of the font object it was given, or an
  // all-default description.
  FontDescription GetShownFont() const;

protected:
  // After the Qt side exists, before the window is first shown. The base creates the children
  // that do not exist yet; overrides call it first.
  virtual void SetupWindow();
  // What the window system does with a message no table handles: WM_CLOSE runs CloseWindow;
  // WM_HELP, WM_CONTEXTMENU and the wheel messages of a child go on to its parent;
  // WM_HSCROLL / WM_VSCROLL naming a child (lParam) go to that child's own table; everything
  // else answers 0.
  virtual LResult DefaultProcessing(const Message &m);
  // The Qt side of this kind of window; the base makes a plain widget.
  virtual std::unique_ptr<WindowPeer> MakePeer();
  // Whether a command from a menu, accelerator or toolbar is routed from the focus window up
  // to this one; by default only the application's main window routes.
  virtual bool RoutesCommands() const;
  // A window of its own on the screen even with a parent (a dialog owned by its parent): its
  // rectangle is in screen coordinates, and its parent's set-up does not create it.
  virtual bool IsTopLevelWindow() const;
  // WM_SETFONT: the font object with this handle (0: the default font) becomes the window's
  // font; before creation it is taken on when the window is made.
  void SetWindowFont(Handle font, bool redraw);

private:
  friend class WindowPeer;
  void RetireHandle();
  // Outer rectangle in the parent's client coordinates (screen when top-level).
  Rect OuterRect() const;
  // Sends WM_WINDOWPOSCHANGED for the current geometry unless flags rule out both move and size.
  void NotifyPosChanged(unsigned flags);
  // Placed inside its parent's client area.
  bool InParent() const { return parent_ && !IsTopLevelWindow(); }

  Handle handle_ = 0;
  int id_ = 0;
  Window *parent_ = nullptr;
  std::vector<Window *> children_;
  std::string caption_;
  bool exists_ = false;
  bool reflectingScroll_ = false; // a scroll notice is with a child (DefaultProcessing)
  bool visible_ = false;
  bool enabled_ = true;
  bool minimized_ = false;
  bool maximized_ = false;
  Rect rect_;       // outer rectangle in the parent's client coordinates (screen when top-level)
  Handle font_ = 0; // the font object given by WM_SETFONT
  std::unique_ptr<WindowPeer> peer_;
};

// Handle forms: a stale, forged or zero handle does nothing and answers 0 / false.
LResult SendMessage(Handle target, std::uint32_t msg, WParam wParam = 0, LParam lParam = 0);
bool PostMessage(Handle target, std::uint32_t msg, WParam wParam = 0, LParam lParam = 0);
// Ends the message loop (and every modal loop in it) once the messages posted before it are
// delivered; Application::Run returns code.
void PostQuitMessage(int code = 0);

} // namespace platform

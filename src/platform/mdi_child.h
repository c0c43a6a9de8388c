#pragma once
// A child window of an MDI client: a frame with caption, icon, the buttons to minimise,
// maximise, restore and close, and a client window that fills it.
//
// Made with the client as parent; Create shows it (unless it was hidden before) and makes it the
// active child. A rectangle set before Create (MoveWindow, in the client's coordinates) is its
// place; without one it gets the next cascade place. The close box sends WM_CLOSE (the close
// check, then Destroy). After Destroy the object deletes itself once the message in hand is
// handled, unless SetDeleteOnDestroy(false) was called.
//
// Default processing: WM_MDIACTIVATE merges the child's menu descriptor into the frame's bar when
// the child gains the activation (the frame's own bar when it has none); WM_SIZE fits the client
// window into the client area; WM_SETFOCUS passes the focus to the client window.

#include "platform/mdi_frame_menu.h"
#include "platform/window.h"

#include <memory>

namespace platform {

class MdiClient;

class MdiChild : public Window {
public:
  MdiChild(MdiClient *client, std::string_view title, int id = 0);
  ~MdiChild() override;

  MdiClient *GetClient() const;
  // The window that fills the client area (a child of this one), or nullptr.
  void SetClientWindow(Window *window);
  Window *GetClientWindow() const { return Window::FromHandle(clientWindow_); }

  // The menu descriptor merged into the frame's bar while the child is active.
  void SetMenuDescr(const MenuDescr &descr);
  const MenuDescr *GetMenuDescr() const { return descr_.get(); }

  // The caption's icon from an icon resource; false when module lacks it.
  bool SetIcon(const ResourceId &icon, const ResourceModule &module = ApplicationModule());

  // The frame's own background (behind and around the client window); false when it was that
  // colour already. Kept until the window exists.
  bool SetBackgroundColour(Colour colour);
  // kNoColour while the style's colour is used.
  Colour GetBackgroundColour() const { return background_; }
  static constexpr Colour kNoColour = 0xFFFFFFFFu;

  void SetDeleteOnDestroy(bool on) { deleteOnDestroy_ = on; }
  // Activation by the client.
  bool IsActive() const;

  void Destroy(int code = 0) override;

protected:
  void SetupWindow() override;
  LResult DefaultProcessing(const Message &m) override;
  std::unique_ptr<WindowPeer> MakePeer() override;

private:
  friend class MdiChildPeer;
  void FitClientWindow();
  void ApplyBackground();
  Handle clientWindow_ = 0;
  Colour background_ = kNoColour;
  std::unique_ptr<MenuDescr> descr_;
  bool deleteOnDestroy_ = true;
};

} // namespace platform

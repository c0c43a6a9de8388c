#pragma once
// The Qt side of the MDI frame (QMainWindow), its client (QMdiArea) and its children (a content
// widget inside a QMdiSubWindow).

#include "platform/frame_popups.h"
#include "platform/mdi_child.h"
#include "platform/mdi_client.h"
#include "platform/mdi_frame.h"
#include "platform/qt/menu_bar_qt.h"
#include "platform/qt/window_peer.h"

#include <QMainWindow>
#include <QMargins>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <vector>

class QMenu;

namespace platform {

class MdiFramePeer : public WindowPeer {
public:
  MdiFramePeer(MdiFrame &owner, QMainWindow *window);
  QMainWindow *Main() const { return static_cast<QMainWindow *>(Widget()); }
  detail::QtMenuBar &Bar() { return bar_; }
  detail::QtMenuBar *MenuBar() override { return &bar_; }
  void Show(int command) override;
  Rect OuterRect() const override;
  void SetOuterRect(const Rect &rect) override;
  // The frame's outer rectangle in its normal state (MdiFrame::GetRestoredRect).
  Rect NormalRect() const;

protected:
  bool TranslateEvent(QEvent *e) override;

private:
  bool InNormalState() const;
  QMargins FrameMargins() const;
  bool Framed() const;
  void NoteNormalRect();
  detail::QtMenuBar bar_;
  // Kept here, not taken from Qt's normal geometry: that is the client area, and for a frame
  // shown maximised at once it is where the frame was to go, before any title bar.
  Rect normal_{};
  bool normalKnown_ = false;
  bool notePending_ = false;
  bool placeDue_ = false;
  int placeTries_ = 0;
  QMargins placedWith_; // of the last place made
};

class MdiAreaPeer : public WindowPeer {
public:
  MdiAreaPeer(MdiClient &owner, QMdiArea *area);
  QMdiArea *Area() const { return static_cast<QMdiArea *>(Widget()); }
  static MdiChild *ChildOf(QMdiSubWindow *sub);

protected:
  bool TranslateEvent(QEvent *e) override;
};

class MdiChildPeer : public WindowPeer {
public:
  MdiChildPeer(MdiChild &owner, QMdiArea *area);
  ~MdiChildPeer() override;
  QMdiSubWindow *Sub() const { return sub_; }

  void SetText(const QString &text) override;
  QString Text() const override;
  void Show(int command) override;
  void SetEnabled(bool enable) override;
  Rect OuterRect() const override;
  void SetOuterRect(const Rect &rect) override;
  void Raise() override;
  void Lower() override;
  bool IsMinimized() const override;
  bool IsMaximized() const override;

private:
  class SubFilter;
  // Runs fn with the client's own activation changes marked as ours.
  template <class F> void Quietly(F &&fn);
  void NotifyGeometry(unsigned flags);
  QPointer<QMdiSubWindow> sub_;
  SubFilter *filter_;
  int settingGeometry_ = 0;
  bool shownOnce_ = false;
};

} // namespace platform

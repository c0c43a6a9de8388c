#pragma once
// The Qt side of a control: the widget, its signals turned into notifications of the control,
// context-menu and "what's this" clicks turned into WM_CONTEXTMENU and WM_HELP.

#include "platform/controls/control.h"
#include "platform/qt/window_peer.h"

#include <functional>

namespace platform::detail {

// Text of the resources ("&Datei") as Qt shows it; both use '&' for mnemonics and "&&" for '&'.
QString QTextOf(std::string_view text);
std::string Utf8Of(const QString &text);
// The letter a text marks with '&' (0 when none), lower case.
char32_t MnemonicOf(std::string_view text);

class ControlPeer : public WindowPeer {
public:
  ControlPeer(Control &owner, QWidget *widget);

  Control &OwnerControl() const { return static_cast<Control &>(Owner()); }
  // Sends a notification from a Qt signal: the control may be gone by the time it runs.
  void NotifyLater(int code);
  // Runs fn with the control (if it still exists) as a message from Qt.
  void WithControl(const std::function<void(Control &)> &fn);

protected:
  bool TranslateEvent(QEvent *e) override;
};

// The widget a parent's children are made in: the parent window's widget.
QWidget *ParentWidgetOf(const Window &w);

} // namespace platform::detail

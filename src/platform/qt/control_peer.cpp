/*
 * Joins Qt widgets to Control objects: converts text and finds its mnemonic, and turns
 * context-menu and help events into window messages. Code that calls into a control looks it up
 * again by handle inside Guarded, because the control may be gone by then. Events not handled here
 * go on to WindowPeer.
 */
#include "platform/qt/control_peer.h"

#include "platform/qt/runtime.h"

#include <QContextMenuEvent>
#include <QHelpEvent>

namespace platform::detail {

QString QTextOf(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string Utf8Of(const QString &text) { return text.toStdString(); }

char32_t MnemonicOf(std::string_view text) {
  const QString s = QTextOf(text);
  // A "&&" is skipped as a pair, so "A&&B &Copy" gives 'c'. An '&' at the very end marks nothing,
  // as the loop stops one character earlier.
  for (qsizetype i = 0; i + 1 < s.size(); ++i) {
    if (s[i] != '&')
      continue;
    if (s[i + 1] == '&') {
      ++i;
      continue;
    }
    return s.mid(i + 1, 1).toLower().toUcs4().value(0);
  }
  return 0;
}

QWidget *ParentWidgetOf(const Window &w) {
  Window *parent = w.GetParent();
  return parent && parent->GetPeer() ? parent->GetPeer()->Widget() : nullptr;
}

ControlPeer::ControlPeer(Control &owner, QWidget *widget) : WindowPeer(owner, widget) {}

void ControlPeer::WithControl(const std::function<void(Control &)> &fn) {
  const Handle h = Owner().GetHandle();
  Runtime::Get().Guarded([&] {
    if (auto *c = dynamic_cast<Control *>(Window::FromHandle(h)))
      fn(*c);
  });
}

void ControlPeer::NotifyLater(int code) {
  WithControl([code](Control &c) { c.Notify(code); });
}

bool ControlPeer::TranslateEvent(QEvent *e) {
  switch (e->type()) {
  case QEvent::ContextMenu: {
    const auto *ce = static_cast<QContextMenuEvent *>(e);
    const bool byKey = ce->reason() == QContextMenuEvent::Keyboard;
    // In WM_CONTEXTMENU the position (-1, -1) says that the keyboard asked for the menu.
    const LParam where =
        byKey ? MakeLParam(-1, -1) : MakeLParam(ce->globalPos().x(), ce->globalPos().y());
    Deliver({WM_CONTEXTMENU, static_cast<WParam>(Owner().GetHandle()), where});
    return true;
  }
  case QEvent::QueryWhatsThis:
    // Accepting tells Qt that this widget has help to offer.
    e->accept();
    return true;
  case QEvent::WhatsThis: {
    const auto *he = static_cast<QHelpEvent *>(e);
    const Handle h = Owner().GetHandle();
    HelpInfo info;
    info.contextType = HELPINFO_WINDOW;
    info.ctrlId = Owner().GetId();
    info.item = h;
    info.mousePos = {he->globalPos().x(), he->globalPos().y()};
    // info lives in this block, so a receiver must not keep its address after the message returns.
    Runtime::Get().Guarded([&] {
      if (Window *w = Window::FromHandle(h))
        w->SendMessage(WM_HELP, 0, reinterpret_cast<LParam>(&info));
    });
    return true;
  }
  default:
    return WindowPeer::TranslateEvent(e);
  }
}

} // namespace platform::detail

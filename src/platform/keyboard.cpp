#include "platform/keyboard.h"

#include "platform/frame_popups.h"
#include "platform/messages.h"
#include "platform/qt/input_filter.h"
#include "platform/qt/menu_bar_qt.h"
#include "platform/qt/runtime.h"
#include "platform/qt/window_peer.h"
#include "platform/window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>

namespace platform {

namespace {

// Modifiers of synthetic input, kept when the keys are queued (before they are delivered).
Qt::KeyboardModifiers syntheticModifiers;

// Alt alone in synthetic input: pressed, then let go with no key between (the menu mode).
enum class AltAlone { No, Pressed, Tapped };
AltAlone altAlone = AltAlone::No;
int menuKeyHeld = 0; // the letter that opened a bar's popup: its release goes nowhere

// The letter or digit after a tapped Alt: the bar of target's top-level window opens the popup
// that marks it once the keys queued before have been delivered. False without a bar.
bool QueueMenuKey(int vk, Window *target) {
  Window *top = target ? target->GetTopLevel() : nullptr;
  detail::QtMenuBar *bar = top && top->GetPeer() ? top->GetPeer()->MenuBar() : nullptr;
  if (!bar || !bar->Bar())
    return false;
  const Handle h = top->GetHandle();
  const auto letter = static_cast<char32_t>(vk >= 'A' && vk <= 'Z' ? vk - 'A' + 'a' : vk);
  QMetaObject::invokeMethod(
      bar->Bar(),
      [h, letter] {
        if (Window *w = Window::FromHandle(h))
          OpenBarPopupByMnemonic(*w, letter);
      },
      Qt::QueuedConnection);
  return true;
}

Qt::KeyboardModifier ModifierOf(int vk) {
  switch (vk) {
  case VK_SHIFT:
    return Qt::ShiftModifier;
  case VK_CONTROL:
    return Qt::ControlModifier;
  case VK_MENU:
    return Qt::AltModifier;
  default:
    return Qt::NoModifier;
  }
}

QString TextOf(int vk, Qt::KeyboardModifiers mods) {
  if (vk >= 'A' && vk <= 'Z') {
    if (mods & Qt::ControlModifier)
      return QString(QChar(vk - 'A' + 1));
    return QString(QChar(mods & Qt::ShiftModifier ? vk : vk - 'A' + 'a'));
  }
  if (vk >= '0' && vk <= '9') {
    // Shift selects the upper level of the German layout's digit row.
    static const char16_t kShifted[] = u"=!\"\u00A7$%&/()";
    return QString(QChar(mods & Qt::ShiftModifier ? kShifted[vk - '0'] : char16_t(vk)));
  }
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9)
    return QString(QChar('0' + vk - VK_NUMPAD0));
  switch (vk) {
  case VK_SPACE:
    return QStringLiteral(" ");
  case VK_RETURN:
    return QStringLiteral("\r");
  case VK_ADD:
    return QStringLiteral("+");
  case VK_OEM_PLUS:
    return mods & Qt::ShiftModifier ? QStringLiteral("*") : QStringLiteral("+");
  case VK_MULTIPLY:
    return QStringLiteral("*");
  case VK_DIVIDE:
    return QStringLiteral("/");
  case VK_SUBTRACT:
  case VK_OEM_MINUS:
    return QStringLiteral("-");
  default:
    return {};
  }
}

} // namespace

bool IsKeyDown(int vk) {
  detail::Runtime &rt = detail::Runtime::Get();
  const Qt::KeyboardModifier modifier = ModifierOf(vk);
  // The state as of the input being handled, as the key's own message saw it: a live query would
  // read a Ctrl pressed since, and a letter typed before it would become an accelerator.
  if (modifier != Qt::NoModifier && (QGuiApplication::keyboardModifiers() & modifier))
    return true;
  return rt.KeyDown(vk);
}

bool SendKeyInput(int vk, bool down, Window *target) {
  detail::Runtime &rt = detail::Runtime::Get();
  QWidget *widget = nullptr;
  if (!target) {
    // An open menu, or a menu bar in its menu mode, holds the keyboard, as the window system
    // gives it the keys.
    if (QWidget *popup = QApplication::activePopupWidget())
      widget = popup->focusWidget() ? popup->focusWidget() : popup;
    else if (QWidget *focus = QApplication::focusWidget(); detail::InMenuMode(focus))
      widget = focus;
    target = Window::GetFocus();
  }
  if (!widget)
    widget =
        target && target->GetPeer() ? target->GetPeer()->Widget() : QApplication::focusWidget();
  const int key = detail::QtKeyOf(vk);
  if (!widget || !key)
    return false;
  // As on the window system, Alt typed alone puts the menu bar of the target's top-level window
  // in its menu mode: the next key, a letter or digit, opens the bar's popup that marks it with
  // '&' and types nothing.
  if (vk == VK_MENU) {
    altAlone = down ? AltAlone::Pressed
                    : (altAlone == AltAlone::Pressed ? AltAlone::Tapped : AltAlone::No);
  } else if (down) {
    const bool menuMode = altAlone == AltAlone::Tapped && !syntheticModifiers &&
                          ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'));
    altAlone = AltAlone::No;
    if (menuMode && QueueMenuKey(vk, target)) {
      menuKeyHeld = vk;
      return true;
    }
  } else if (vk == menuKeyHeld) {
    menuKeyHeld = 0;
    return true;
  }
  // A modifier key's own event carries the state before it, as the window system reports it.
  Qt::KeyboardModifiers mods = syntheticModifiers;
  if (const Qt::KeyboardModifier m = ModifierOf(vk); m != Qt::NoModifier)
    syntheticModifiers.setFlag(m, down);
  if ((vk >= VK_NUMPAD0 && vk <= VK_DIVIDE))
    mods |= Qt::KeypadModifier;
  auto *e = new QKeyEvent(down ? QEvent::KeyPress : QEvent::KeyRelease, key, mods,
                          down ? TextOf(vk, mods) : QString());
  e->setTimestamp(rt.NextSyntheticTimestamp());
  QCoreApplication::postEvent(widget, e);
  return true;
}

int VirtualKeyOfChar(char32_t ch) {
  if (ch >= 'a' && ch <= 'z')
    return static_cast<int>('A' + (ch - 'a'));
  if ((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'))
    return static_cast<int>(ch);
  switch (ch) {
  case ' ':
    return VK_SPACE;
  case '+':
    return VK_OEM_PLUS;
  case '-':
    return VK_OEM_MINUS;
  case ',':
    return VK_OEM_COMMA;
  case '.':
    return VK_OEM_PERIOD;
  default:
    return 0;
  }
}

} // namespace platform

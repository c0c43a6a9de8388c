#include "platform/qt/input_filter.h"

#include "platform/accelerator.h"
#include "platform/dialog.h"
#include "platform/messages.h"
#include "platform/qt/menu_bar_qt.h"
#include "platform/qt/mouse_filter.h"
#include "platform/qt/runtime.h"
#include "platform/qt/window_peer.h"
#include "platform/window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#if defined(ORV_HAVE_XCB) && QT_CONFIG(xcb)
#include <xcb/xcb.h>

#include <cstdlib>
#define ORV_KEYMAP_FROM_X 1
#endif

namespace platform::detail {

namespace {

struct KeyRow {
  int qtKey;
  int vk;
};

// Keys whose code does not follow from letters, digits or function keys.
constexpr KeyRow kKeys[] = {
    {Qt::Key_Escape, VK_ESCAPE},    {Qt::Key_Tab, VK_TAB},           {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Backspace, VK_BACK},   {Qt::Key_Return, VK_RETURN},     {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Insert, VK_INSERT},    {Qt::Key_Delete, VK_DELETE},     {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_Print, VK_SNAPSHOT},   {Qt::Key_Clear, VK_CLEAR},       {Qt::Key_Home, VK_HOME},
    {Qt::Key_End, VK_END},          {Qt::Key_Left, VK_LEFT},         {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},      {Qt::Key_Down, VK_DOWN},         {Qt::Key_PageUp, VK_PRIOR},
    {Qt::Key_PageDown, VK_NEXT},    {Qt::Key_Shift, VK_SHIFT},       {Qt::Key_Control, VK_CONTROL},
    {Qt::Key_Alt, VK_MENU},         {Qt::Key_AltGr, VK_MENU},        {Qt::Key_CapsLock, VK_CAPITAL},
    {Qt::Key_NumLock, VK_NUMLOCK},  {Qt::Key_ScrollLock, VK_SCROLL}, {Qt::Key_Space, VK_SPACE},
    {Qt::Key_Help, VK_HELP},        {Qt::Key_Comma, VK_OEM_COMMA},   {Qt::Key_Udiaeresis, VK_OEM_1},
    {Qt::Key_NumberSign, VK_OEM_2}, {Qt::Key_Odiaeresis, 0xC0},      {Qt::Key_ssharp, 0xDB},
    {Qt::Key_Adiaeresis, 0xDE},
};

int KeypadKey(int key) {
  switch (key) {
  case Qt::Key_Plus:
    return VK_ADD;
  case Qt::Key_Minus:
    return VK_SUBTRACT;
  case Qt::Key_Asterisk:
    return VK_MULTIPLY;
  case Qt::Key_Slash:
    return VK_DIVIDE;
  case Qt::Key_Period:
  case Qt::Key_Comma:
    return VK_DECIMAL;
  default:
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
      return VK_NUMPAD0 + (key - Qt::Key_0);
    return 0;
  }
}

// The sign ('+' or '-') the physical key of e types at either level of its group (without and
// with Shift), read from the X server's keyboard map; 0 for other keys and where there is no X
// connection (offscreen, synthetic events).
char SignOfPhysicalKey(const QKeyEvent &e) {
#ifdef ORV_KEYMAP_FROM_X
  constexpr xcb_keysym_t kPlus = 0x2b, kMinus = 0x2d;
  const quint32 code = e.nativeScanCode();
  if (code < 8 || code > 255)
    return 0;
  auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t *c = x11 ? x11->connection() : nullptr;
  if (!c)
    return 0;
  const auto keycode = static_cast<xcb_keycode_t>(code);
  xcb_get_keyboard_mapping_reply_t *reply =
      xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, keycode, 1), nullptr);
  if (!reply)
    return 0;
  const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply);
  const int count = xcb_get_keyboard_mapping_keysyms_length(reply);
  // The core map lists group 1 (levels 1, 2), then group 2; the group is in bits 13-14.
  const int group = static_cast<int>((e.nativeModifiers() >> 13) & 3);
  int first = group < 2 ? 2 * group : 0;
  if (first + 1 >= count || (syms[first] == 0 && syms[first + 1] == 0))
    first = 0;
  char sign = 0;
  for (int i = first; i < first + 2 && i < count && !sign; ++i)
    sign = syms[i] == kPlus ? '+' : syms[i] == kMinus ? '-' : 0;
  std::free(reply);
  return sign;
#else
  (void)e;
  return 0;
#endif
}

class InputFilter : public QObject {
public:
  explicit InputFilter(QObject *parent) : QObject(parent) {}

  bool eventFilter(QObject *watched, QEvent *e) override {
    if (e->type() == QEvent::ShortcutOverride) {
      // Alt+character in a dialog is the dialog's mnemonic, not a Qt shortcut of one of its
      // widgets (those would click a button later, or miss hidden ones): claim the key so that
      // it arrives as a key press.
      auto *widget = qobject_cast<QWidget *>(watched);
      if (widget && IsAltCharacter(*static_cast<QKeyEvent *>(e)) && DialogOf(*widget)) {
        e->accept();
        return true;
      }
      // Alt in the bar's menu mode is a key of the bar's own: Qt's bar would end the mode without
      // a sign, and the letter typed next would reach the window; so Alt and a letter open the
      // letter's popup, and Esc ends the mode.
      if (widget && InMenuMode(widget) && IsAltAlone(*static_cast<QKeyEvent *>(e))) {
        e->accept();
        return true;
      }
      // A key that a window's accelerators claim is theirs before a menu bar's mnemonic.
      if (widget && ClaimedByAccelerators(*widget, *static_cast<QKeyEvent *>(e))) {
        e->accept();
        return true;
      }
      return false;
    }
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease)
      return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
      return false;
    // Qt offers a key event its receiver leaves to the parents as well; take it once, at its
    // first receiver.
    auto *key = static_cast<QKeyEvent *>(e);
    if (key == last_.event && key->timestamp() == last_.timestamp && key->key() == last_.key &&
        e->type() == last_.type && last_.receiver && widget->isAncestorOf(last_.receiver))
      return false;
    last_ = {key, key->timestamp(), key->key(), e->type(), widget};
    ForgetReleasedModifiers(*key);
    return Translate(*widget, *key);
  }

private:
  struct Seen {
    const QKeyEvent *event = nullptr;
    quint64 timestamp = 0;
    int key = 0;
    QEvent::Type type = QEvent::None;
    QPointer<QWidget> receiver;
  };
  Seen last_;

  // A modifier let go while its window was blocked by a modal one (no filter saw the release)
  // would stay held for the program, making plain keys Ctrl+ or Alt+keys: a key event that
  // shows the modifier up ends it.
  static void ForgetReleasedModifiers(const QKeyEvent &e) {
    struct Modifier {
      Qt::KeyboardModifier flag;
      int vk;
    };
    constexpr Modifier kModifiers[] = {{Qt::ShiftModifier, VK_SHIFT},
                                       {Qt::ControlModifier, VK_CONTROL},
                                       {Qt::AltModifier, VK_MENU}};
    const int vk = VirtualKeyOf(e);
    for (const Modifier &m : kModifiers)
      if (vk != m.vk && !(e.modifiers() & m.flag))
        Runtime::Get().NoteKey(m.vk, false);
  }

  static char32_t PrintableOf(const QKeyEvent &e) {
    const QString text = e.text();
    return text.isEmpty() || !text[0].isPrint() ? 0 : text.toUcs4().value(0);
  }

  static bool IsAltAlone(const QKeyEvent &e) {
    return e.key() == Qt::Key_Alt && (e.modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier;
  }

  static bool IsAltCharacter(const QKeyEvent &e) {
    return (e.modifiers() & Qt::AltModifier) && !(e.modifiers() & Qt::ControlModifier) &&
           PrintableOf(e) != 0;
  }

  // The dialog a widget lies in: the nearest dialog among its window and that window's parents.
  static Dialog *DialogOf(QWidget &widget) {
    for (Window *w = WindowPeer::WindowOf(&widget); w; w = w->GetParent())
      if (auto *d = dynamic_cast<Dialog *>(w))
        return d;
    return nullptr;
  }

  // The window a key typed at widget is aimed at; nullptr where the widget lies in a window of
  // Qt's own (an open menu, a Qt dialog) or is a menu bar in its menu mode: keys there are that
  // window's or the bar's, never an accelerator (the active child's Esc would leave the bar in
  // its menu mode, and the next Alt would end it instead of starting it).
  static Window *KeyTarget(QWidget &widget) {
    if (InMenuMode(&widget))
      return nullptr;
    return WindowPeer::ForWidget(widget.window()) ? WindowPeer::WindowOf(&widget) : nullptr;
  }

  // F1 in an open menu: the menu's owner learns that the menu waits while F1 is down, as the
  // system tells it; the program may then ask for the highlighted item's help. Unanswered, the
  // key takes Qt's way (to the menu bar's window).
  static bool MenuIdleWithF1(QWidget &widget) {
    auto *menu = qobject_cast<QMenu *>(widget.window());
    Window *owner = menu ? WindowPeer::WindowOf(menu) : nullptr;
    if (!owner)
      return false;
    Runtime &rt = Runtime::Get();
    const Handle h = owner->GetHandle();
    bool consumed = false;
    rt.Guarded([&] {
      if (Window *o = Window::FromHandle(h))
        consumed = rt.PreTranslate(*o, {WM_ENTERIDLE, static_cast<WParam>(MSGF_MENU), 0});
    });
    return consumed;
  }

  static bool ClaimedByAccelerators(QWidget &widget, const QKeyEvent &e) {
    Window *target = KeyTarget(widget);
    if (!target)
      return false;
    const bool alt = e.modifiers() & Qt::AltModifier;
    const LParam flags = alt ? (LParam{1} | (LParam{1} << 29)) : LParam{1};
    if (const int vk = VirtualKeyOf(e))
      if (IsClaimedKey(*target, {alt ? WM_SYSKEYDOWN : WM_KEYDOWN, static_cast<WParam>(vk), flags}))
        return true;
    const QString text = e.text();
    const char32_t ch = text.isEmpty() ? 0 : text.toUcs4().value(0);
    return ch &&
           IsClaimedKey(*target, {alt ? WM_SYSCHAR : WM_CHAR, static_cast<WParam>(ch), flags});
  }

  static bool Translate(QWidget &widget, const QKeyEvent &e) {
    Runtime &rt = Runtime::Get();
    const bool down = e.type() == QEvent::KeyPress;
    const int vk = VirtualKeyOf(e);
    if (vk)
      rt.NoteKey(vk, down);
    Window *target = KeyTarget(widget);
    if (!target && down && vk == VK_F1 && !(e.modifiers() & ~Qt::KeypadModifier))
      return MenuIdleWithF1(widget);
    if (!target || rt.ExceptionPending())
      return false;
    const Handle h = target->GetHandle();
    const bool alt = e.modifiers() & Qt::AltModifier;
    // Repeat count 1, the Alt context bit, previous state and transition as the system sets them.
    LParam flags = 1;
    if (alt)
      flags |= LParam{1} << 29;
    if (!down)
      flags |= LParam{3} << 30;
    else if (e.isAutoRepeat())
      flags |= LParam{1} << 30;
    bool consumed = false;
    auto offer = [&](const Message &m) {
      rt.Guarded([&] {
        if (Window *t = Window::FromHandle(h))
          consumed = rt.PreTranslate(*t, m);
      });
      if (!consumed)
        DeliverKeyToPlainWindow(widget, m);
      return consumed;
    };
    if (vk) {
      const bool sys = alt || vk == VK_MENU || vk == VK_F1 + 9; // so are Alt and F10
      const std::uint32_t msg =
          down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
      if (offer({msg, static_cast<WParam>(vk), flags}))
        return true;
    }
    if (down) {
      const char32_t ch = CharOfKey(e);
      if (ch && offer({alt ? WM_SYSCHAR : WM_CHAR, static_cast<WParam>(ch), flags}))
        return true;
    }
    // What the pre-translation left of Alt+character is the dialog's mnemonic, before the
    // focused control sees it, in every loop (the system's dialog loop included).
    if (down && IsAltCharacter(e)) {
      rt.Guarded([&] {
        if (Window *t = Window::FromHandle(h))
          for (Window *w = t; w; w = w->GetParent())
            if (auto *d = dynamic_cast<Dialog *>(w)) {
              consumed = d->HandleDialogKey(vk, PrintableOf(e), true);
              break;
            }
      });
      return consumed;
    }
    return false;
  }
};

} // namespace

int VirtualKeyOf(const QKeyEvent &e) {
  const int key = e.key();
  if (e.modifiers() & Qt::KeypadModifier)
    if (int vk = KeypadKey(key))
      return vk;
  if (key >= Qt::Key_A && key <= Qt::Key_Z)
    return 'A' + (key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9)
    return '0' + (key - Qt::Key_0);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
    return VK_F1 + (key - Qt::Key_F1);
  for (const KeyRow &row : kKeys)
    if (row.qtKey == key)
      return row.vk;
  // The '+' and '-' keys by their place, as the window system names them: Shift+'+' typing
  // '*' on a German layout is still VK_OEM_PLUS, and so is the '=' key of a US layout.
  if (const char sign = SignOfPhysicalKey(e))
    return sign == '+' ? VK_OEM_PLUS : VK_OEM_MINUS;
  if (key == Qt::Key_Plus)
    return VK_OEM_PLUS;
  if (key == Qt::Key_Minus)
    return VK_OEM_MINUS;
  if (key == Qt::Key_Period)
    return VK_OEM_PERIOD;
  return 0;
}

char32_t CharOfKey(const QKeyEvent &e) {
  const int vk = VirtualKeyOf(e);
  if (vk == VK_RETURN && (e.modifiers() & Qt::ControlModifier) &&
      !(e.modifiers() & Qt::AltModifier))
    return U'\n';
  const QString text = e.text();
  return text.isEmpty() ? 0 : text.toUcs4().value(0);
}

int QtKeyOf(int vk) {
  if (vk >= 'A' && vk <= 'Z')
    return Qt::Key_A + (vk - 'A');
  if (vk >= '0' && vk <= '9')
    return Qt::Key_0 + (vk - '0');
  if (vk >= VK_F1 && vk < VK_F1 + 24)
    return Qt::Key_F1 + (vk - VK_F1);
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9)
    return Qt::Key_0 + (vk - VK_NUMPAD0);
  switch (vk) {
  case VK_ADD:
  case VK_OEM_PLUS:
    return Qt::Key_Plus;
  case VK_SUBTRACT:
  case VK_OEM_MINUS:
    return Qt::Key_Minus;
  case VK_MULTIPLY:
    return Qt::Key_Asterisk;
  case VK_DIVIDE:
    return Qt::Key_Slash;
  case VK_DECIMAL:
  case VK_OEM_PERIOD:
    return Qt::Key_Period;
  default:
    break;
  }
  for (const KeyRow &row : kKeys)
    if (row.vk == vk)
      return row.qtKey;
  return 0;
}

void InstallInputFilter(QObject *parent) {
  QCoreApplication::instance()->installEventFilter(new InputFilter(parent));
}

} // namespace platform::detail

/*
 * Implements push buttons, check boxes, radio buttons and group boxes on top of Qt widgets. Button
 * holds the program's side (style, check state, picture id) and works without a peer; once
 * ButtonPeer exists, the widget's live state is what gets read. A user click runs from Qt's
 * clicked signal through Clicked, which stores the new state, lets AfterClick settle the radio
 * group and then sends BN_CLICKED. Program changes go the other way, from messages or the dialog
 * helpers through SetCheck to the widget, and send no BN_CLICKED.
 */
#include "platform/controls/button.h"

#include "platform/qt/control_peer.h"
#include "platform/qt/dialog_peer.h"
#include "platform/qt/painter_dc.h"
#include "platform/qt/runtime.h"
#include "platform/resources.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <type_traits>

namespace platform {

using detail::Runtime;

namespace {

// Check boxes and radio buttons whose state the program sets (not automatic) do not change
// when clicked; three-state boxes go unchecked, checked, indeterminate as on the window system.
template <class Base> class StateButton : public Base {
public:
  StateButton(QWidget *parent, unsigned type) : Base(parent), type_(type) {}

protected:
  // Qt calls this on a click before it emits clicked, so the peer already reads the new state when
  // it handles the signal. An automatic radio button is only ever set here; the others of its
  // group are cleared later by AfterClick.
  void nextCheckState() override {
    switch (type_) {
    case BS_AUTOCHECKBOX:
    case BS_AUTORADIOBUTTON:
      if (type_ == BS_AUTORADIOBUTTON)
        this->setChecked(true);
      else
        this->setChecked(!this->isChecked());
      break;
    case BS_AUTO3STATE:
      // QRadioButton has no checkState, so this branch must be discarded at compile time for that
      // base.
      if constexpr (std::is_same_v<Base, QCheckBox>) {
        const Qt::CheckState s = this->checkState();
        this->setCheckState(s == Qt::Unchecked ? Qt::Checked
                            : s == Qt::Checked ? Qt::PartiallyChecked
                                               : Qt::Unchecked);
      }
      break;
    default:
      break; // the program decides
    }
  }

private:
  unsigned type_;
};

// A push button that its parent draws.
class OwnerDrawnButton : public QPushButton {
public:
  OwnerDrawnButton(QWidget *parent, Handle owner) : QPushButton(parent), owner_(owner) {}

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    painter.setFont(font());
    detail::PainterDC dc(painter);
    // The button is kept as a handle and looked up at every paint, so a window that no longer
    // exists or has no parent simply draws nothing.
    Window *w = Window::FromHandle(owner_);
    if (!w || !w->GetParent())
      return;
    // The info and its DC live on the stack: the pointer passed in lParam is good only while the
    // parent handles WM_DRAWITEM.
    DrawItemInfo info;
    info.ctlType = ODT_BUTTON;
    info.ctlId = w->GetId();
    info.itemId = 0;
    info.itemAction = ODA_DRAWENTIRE;
    info.itemState = (isDown() ? ODS_SELECTED : 0u) | (hasFocus() ? ODS_FOCUS : 0u) |
                     (isEnabled() ? 0u : ODS_DISABLED) | (isChecked() ? ODS_CHECKED : 0u);
    info.hwndItem = owner_;
    info.dc = &dc;
    info.rcItem = {0, 0, width(), height()};
    const Handle parent = w->GetParent()->GetHandle();
    Runtime::Get().Guarded([&] {
      if (Window *p = Window::FromHandle(parent))
        p->SendMessage(WM_DRAWITEM, static_cast<WParam>(info.ctlId),
                       reinterpret_cast<LParam>(&info));
    });
  }

private:
  Handle owner_;
};

} // namespace

class ButtonPeer : public detail::ControlPeer {
public:
  ButtonPeer(Button &owner, QWidget *parent) : ControlPeer(owner, Make(owner, parent)) {
    // The casts sort out which kind of widget Make built. A group box is no QAbstractButton, so
    // button_ stays null for it, which is why the methods below test it first.
    button_ = qobject_cast<QAbstractButton *>(Widget());
    push_ = qobject_cast<QPushButton *>(Widget());
    check_ = qobject_cast<QCheckBox *>(Widget());
    group_ = qobject_cast<QGroupBox *>(Widget());
    // State set before the widget existed is brought over here.
    Apply(owner.check_);
    if (owner.picture_)
      ShowPicture(owner.picture_);
    if (button_)
      QObject::connect(button_, &QAbstractButton::clicked, button_, [this] { Clicked(); });
  }

  // Runs as an argument of the base constructor, before the peer's own members are initialised. It
  // therefore has to be static, and the button_ in it is a local variable, not the member.
  static QWidget *Make(Button &owner, QWidget *parent) {
    const unsigned type = owner.GetType();
    QAbstractButton *button_ = nullptr;
    switch (type) {
    case BS_GROUPBOX: {
      auto *group = new QGroupBox(parent);
      group->setFocusPolicy(Qt::NoFocus);
      return group;
    }
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE: {
      auto *box = new StateButton<QCheckBox>(parent, type);
      // BS_3STATE needs the third state as well: a click does not change it, but the program may
      // set it to indeterminate.
      box->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
      button_ = box;
      // A right-to-left layout puts the label to the left of the box.
      if (owner.GetStyle() & BS_LEFTTEXT)
        box->setLayoutDirection(Qt::RightToLeft);
      break;
    }
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
      auto *radio = new StateButton<QRadioButton>(parent, type);
      radio->setAutoExclusive(false); // groups follow WS_GROUP, see Button::AfterClick
      button_ = radio;
      break;
    }
    case BS_OWNERDRAW:
      button_ = new OwnerDrawnButton(parent, owner.GetHandle());
      break;
    default:
      auto *push = new QPushButton(parent);
      push->setAutoDefault(false); // the dialog presses its default button itself
      push->setDefault(type == BS_DEFPUSHBUTTON);
      button_ = push;
      break;
    }
    // Without WS_TABSTOP the button is skipped by Tab but still takes the focus when clicked.
    button_->setFocusPolicy((owner.GetStyle() & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    return button_;
  }

  // The text is always remembered, even while a picture hides it, so that ShowPicture can put it
  // back when the picture goes.
  void SetText(const QString &text) override {
    text_ = text;
    if (group_)
      group_->setTitle(text);
    else if (!ShowsPicture())
      button_->setText(text);
  }
  QString Text() const override { return group_ ? group_->title() : text_; }

  void ShowPicture(int bitmapId) {
    if (!push_)
      return;
    // Id 0 and an id without a bitmap both lead back to the text.
    const ImageSpec *bitmap = bitmapId ? ApplicationModule().FindBitmap(bitmapId) : nullptr;
    if (!bitmap) {
      push_->setIcon(QIcon());
      push_->setText(text_);
      return;
    }
    push_->setIcon(QIcon(QPixmap::fromImage(detail::QImageOf(*bitmap))));
    push_->setIconSize(QSize(bitmap->size.cx, bitmap->size.cy));
    // The text must be empty here, because ShowsPicture recognises a picture by an icon without
    // text.
    push_->setText(QString());
  }
  bool ShowsPicture() const { return push_ && !push_->icon().isNull() && push_->text().isEmpty(); }

  void Apply(int state) {
    if (!button_)
      return;
    // Blocks the widget's change signals, so a state set by the program is not announced as a
    // toggle.
    const QSignalBlocker block(button_);
    if (check_)
      check_->setCheckState(state == BST_INDETERMINATE ? Qt::PartiallyChecked
                            : state == BST_CHECKED     ? Qt::Checked
                                                       : Qt::Unchecked);
    else if (button_->isCheckable() || qobject_cast<QRadioButton *>(button_))
      button_->setChecked(state == BST_CHECKED);
  }

  int Read() const {
    // The partial state has to be tested first, since isChecked is also true for a partially
    // checked box.
    if (check_)
      return check_->checkState() == Qt::PartiallyChecked ? BST_INDETERMINATE
             : check_->isChecked()                        ? BST_CHECKED
                                                          : BST_UNCHECKED;
    if (qobject_cast<QRadioButton *>(button_))
      return button_->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    return BST_UNCHECKED;
  }

  void Click() {
    if (button_)
      button_->click();
  }
  void SetDown(bool down) {
    if (button_)
      button_->setDown(down);
  }
  void SetDefault(bool on) {
    if (push_)
      push_->setDefault(on);
  }
  void SetTabStop(bool on) {
    if (button_)
      button_->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus);
  }

protected:
  bool TranslateEvent(QEvent *e) override {
    // A button wants no arrow keys: in a dialog they move through its group (the dialog's
    // keyboard handling), not on to the next tab stop as Qt's buttons would.
    if (e->type() == QEvent::KeyPress) {
      auto *key = static_cast<QKeyEvent *>(e);
      const int k = key->key();
      // Keypad arrows carry KeypadModifier, so that one is let through; with Shift, Ctrl or Alt
      // the key is not offered to the dialog.
      if ((k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Up || k == Qt::Key_Down) &&
          !(key->modifiers() & ~Qt::KeypadModifier) && detail::OfferKeyToDialog(Owner(), *key))
        return true;
    }
    // Classes that open something on the press (a menu button) take it; every other push
    // button presses and clicks as the widget does.
    if (push_ &&
        (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease) &&
        static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
      const bool press = e->type() == QEvent::MouseButtonPress;
      bool taken = false;
      WithControl([&](Control &c) { taken = static_cast<Button &>(c).TakeMousePress(press); });
      return taken;
    }
    return ControlPeer::TranslateEvent(e);
  }

private:
  // The state is stored and the group settled before BN_CLICKED, so a handler that asks for the
  // checks sees the final ones. The handle is saved first because the button may be gone after
  // AfterClick; then nothing is sent.
  void Clicked() {
    WithControl([](Control &c) {
      auto &b = static_cast<Button &>(c);
      b.check_ = static_cast<ButtonPeer *>(b.GetPeer())->Read();
      const Handle h = b.GetHandle();
      b.AfterClick();
      if (Window::FromHandle(h))
        b.Notify(BN_CLICKED);
    });
  }

  QString text_;
  // Views of the one widget by kind: push_ and check_ point to the same object as button_, while
  // group_ is set only when button_ is null.
  QAbstractButton *button_ = nullptr;
  QPushButton *push_ = nullptr;
  QCheckBox *check_ = nullptr;
  QGroupBox *group_ = nullptr;
};

namespace {
// The cast relies on MakePeer building a ButtonPeer; callers must expect null while there is no
// peer.
ButtonPeer *PeerOf(const Button &b) { return static_cast<ButtonPeer *>(b.GetPeer()); }

// As the window system's radio buttons: one is a tab stop while it is checked, so that Tab
// enters its group at the checked button (the program's check moves the tab stop too).
void FollowCheckWithTabStop(Button &b) {
  if (!b.IsRadio())
    return;
  const bool checked = b.GetCheck() == BST_CHECKED;
  b.SetStyle(checked ? b.GetStyle() | WS_TABSTOP : b.GetStyle() & ~WS_TABSTOP);
  if (ButtonPeer *p = PeerOf(b))
    Runtime::Get().Sync([&] { p->SetTabStop(checked); });
}
} // namespace

Button::Button(Window *parent, int id) : Control(parent, id, ControlKind::Button) {}

Button::Button(Window *parent, int id, std::string_view text, const Rect &rect, std::uint32_t style)
    : Control(parent, id, ControlKind::Button, text, rect, style) {}

std::unique_ptr<WindowPeer> Button::MakePeer() {
  return std::make_unique<ButtonPeer>(*this, detail::ParentWidgetOf(*this));
}

bool Button::IsCheckable() const {
  const unsigned t = GetType();
  return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE;
}

bool Button::IsRadio() const {
  return GetType() == BS_RADIOBUTTON || GetType() == BS_AUTORADIOBUTTON;
}

bool Button::IsPushButton() const {
  const unsigned t = GetType();
  return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_OWNERDRAW;
}

int Button::GetCheck() const {
  if (ButtonPeer *p = PeerOf(*this))
    return p->Read();
  return check_;
}

// Ignored for push buttons and group boxes. Indeterminate becomes checked on a box with two
// states, so BST_INDETERMINATE on a BS_AUTOCHECKBOX stores BST_CHECKED. Setting a radio button
// does not clear the others of its group; the caller does that, as CheckRadioButton shows.
void Button::SetCheck(int state) {
  if (!IsCheckable() && !IsRadio())
    return;
  if (state == BST_INDETERMINATE && GetType() != BS_3STATE && GetType() != BS_AUTO3STATE)
    state = BST_CHECKED;
  check_ = state;
  if (ButtonPeer *p = PeerOf(*this))
    p->Apply(state);
  FollowCheckWithTabStop(*this);
}

// With a peer this is a full click, including the state change and AfterClick. Without one only
// the notification goes out and the check state stays as it is.
void Button::Click() {
  if (ButtonPeer *p = PeerOf(*this)) {
    Runtime::Get().Sync([&] { p->Click(); });
    return;
  }
  Notify(BN_CLICKED);
}

void Button::SetState(bool pushed) {
  pushed_ = pushed;
  if (ButtonPeer *p = PeerOf(*this))
    p->SetDown(pushed);
}

// The id is kept so that a peer made later shows the picture too.
void Button::SetPicture(int bitmapId) {
  picture_ = bitmapId;
  if (ButtonPeer *p = PeerOf(*this))
    Runtime::Get().Sync([&] { p->ShowPicture(bitmapId); });
}

bool Button::ShowsPicture() const {
  const ButtonPeer *p = PeerOf(*this);
  return p && p->ShowsPicture();
}

bool Button::TakeMousePress(bool) { return false; }

// Combines the check state with the pushed flag: a checked box after SetState(true) gives
// BST_CHECKED | BST_PUSHED.
int Button::GetState() const { return GetCheck() | (pushed_ ? BST_PUSHED : 0); }

// Qt's own exclusivity is off, so the group is cleared here, and only for an automatic radio
// button that is now checked.
void Button::AfterClick() {
  FollowCheckWithTabStop(*this);
  if (GetType() != BS_AUTORADIOBUTTON || GetCheck() != BST_CHECKED || !GetParent())
    return;
  const std::vector<Window *> order = ControlsInOrder(*GetParent());
  const auto self = std::find(order.begin(), order.end(), this);
  if (self == order.end())
    return;
  const auto [first, last] =
      detail::GroupAround(order, static_cast<std::size_t>(self - order.begin()));
  // The range excludes last: with a group of [3, 6) and the click on 4, controls 3 and 5 are
  // cleared. SetCheck also takes away their tab stop, leaving the checked button as the one Tab
  // reaches. Radio buttons that are not automatic are left to the program.
  for (std::size_t i = first; i < last; ++i)
    if (auto *b = dynamic_cast<Button *>(order[i]);
        b && b != this && b->GetType() == BS_AUTORADIOBUTTON)
      b->SetCheck(BST_UNCHECKED);
}

std::optional<LResult> Button::Respond(const Message &m) {
  switch (m.msg) {
  case BM_GETCHECK:
    return GetCheck();
  case BM_SETCHECK:
    SetCheck(static_cast<int>(m.wParam));
    return 0;
  case BM_GETSTATE:
    return GetState();
  case BM_SETSTATE:
    SetState(m.wParam != 0);
    return 0;
  case BM_CLICK:
    Click();
    return 0;
  case BM_SETSTYLE: {
    // Only the default look changes at run time.
    const std::uint32_t type = static_cast<std::uint32_t>(m.wParam) & BS_TYPEMASK;
    // Just the type bits are replaced and the rest of the style is kept. A request for any other
    // type changes nothing but is still answered with 0.
    if (IsPushButton() && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON)) {
      SetStyle((GetStyle() & ~BS_TYPEMASK) | type);
      if (ButtonPeer *p = PeerOf(*this))
        p->SetDefault(type == BS_DEFPUSHBUTTON);
    }
    return 0;
  }
  default:
    return Control::Respond(m);
  }
}

// False means that no button has this id; a button that cannot be checked still gives true.
bool CheckDlgButton(Window &dialog, int id, int state) {
  auto *b = dynamic_cast<Button *>(dialog.GetChild(id));
  if (!b)
    return false;
  b->SetCheck(state);
  return true;
}

// A missing button reads as unchecked.
int IsDlgButtonChecked(Window &dialog, int id) {
  auto *b = dynamic_cast<Button *>(dialog.GetChild(id));
  return b ? b->GetCheck() : BST_UNCHECKED;
}

// Both ends count: with first 10, last 12 and id 11, buttons 10 and 12 are cleared and 11 is
// checked. Ids without a button are passed over, and an id outside the range clears them all.
bool CheckRadioButton(Window &dialog, int first, int last, int id) {
  for (int i = first; i <= last; ++i)
    CheckDlgButton(dialog, i, i == id ? BST_CHECKED : BST_UNCHECKED);
  return true;
}

} // namespace platform

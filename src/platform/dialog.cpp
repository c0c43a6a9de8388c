/*
 * Builds dialogs from templates and runs them, modal or as child forms. MakePeer makes the Qt
 * window and measures the template font, the base for dialog units; SetupWindow then makes or
 * reuses the controls, and GetControlsInOrder gives the order that Tab, mnemonics, arrow keys and
 * buddies follow. Execute disables the owner, runs the loop and enables the owner again. While it
 * runs, EndDialog only marks the end and stops the loop, and Execute destroys the window
 * afterwards; executing_, ended_ and endCode_ carry this between them.
 */
#include "platform/dialog.h"

#include <algorithm>

#include "platform/application.h"
#include "platform/controls/button.h"
#include "platform/controls/combo_box.h"
#include "platform/controls/edit.h"
#include "platform/controls/list_box.h"
#include "platform/controls/range_controls.h"
#include "platform/controls/static_control.h"
#include "platform/controls/tab_control.h"
#include "platform/dc.h"
#include "platform/qt/control_peer.h"
#include "platform/qt/dialog_peer.h"
#include "platform/qt/fonts.h"
#include "platform/qt/runtime.h"
#include "platform/system_commands.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QWindow>

namespace platform {

using detail::MnemonicOf;
using detail::Runtime;

namespace {

// Static controls and group boxes count as labels: their mnemonic is passed on to a control after
// them.
bool IsLabel(const Window *w) {
  if (dynamic_cast<const Static *>(w))
    return true;
  auto *b = dynamic_cast<const Button *>(w);
  return b && b->IsGroupBox();
}

// Accepts null, so the result of a failed lookup or cast can be passed straight in.
bool Usable(const Window *w) { return w && w->Exists() && w->IsVisible() && w->IsEnabled(); }

// A mnemonic reaches visible controls and, so that a dialog can give itself shortcuts through
// them, hidden push buttons as well (Tab never stops on those: hidden widgets take no focus).
bool ReachesMnemonic(const Window *w) {
  if (Usable(w))
    return true;
  auto *b = dynamic_cast<const Button *>(w);
  return b && b->Exists() && b->IsEnabled() && b->IsPushButton();
}

// The first control in order that is a tab stop, neither hidden nor disabled.
Control *FirstTabStop(const Dialog &dialog) {
  // Looks at the style bits for hidden and disabled as well as IsEnabled, but does not ask
  // IsVisible.
  for (Window *w : dialog.GetControlsInOrder())
    if (auto *c = dynamic_cast<Control *>(w); c && (c->GetStyle() & WS_TABSTOP) &&
                                              !(c->GetStyle() & (kHidden | WS_DISABLED)) &&
                                              c->IsEnabled())
      return c;
  return nullptr;
}

// The arrow keys on a button: the next (or previous) usable control of its group, round, takes
// the focus, as in the window system's dialogs; a radio button reached so is chosen and tells the
// dialog as a click does (an automatic one checks itself and unchecks the others of its group).
bool MoveInGroup(Dialog &dialog, Window &from, bool forward) {
  const std::vector<Window *> order = dialog.GetControlsInOrder();
  const auto at = std::find(order.begin(), order.end(), &from);
  if (at == order.end())
    return false;
  std::size_t i = static_cast<std::size_t>(at - order.begin());
  // The group is the half-open range [first, last). With first 2 and last 5, going forward from 4
  // wraps to 2 and going back from 2 wraps to 4; the loop tries each other member once and never
  // comes back to the start.
  const auto [first, last] = detail::GroupAround(order, i);
  for (std::size_t step = 1; step < last - first; ++step) {
    i = forward ? (i + 1 < last ? i + 1 : first) : (i > first ? i - 1 : last - 1);
    Window *w = order[i];
    if (!Usable(w) || !w->GetPeer() || w->GetPeer()->Widget()->focusPolicy() == Qt::NoFocus)
      continue;
    // Moving the focus runs handlers that may destroy the control, so it is found again by handle
    // before it is clicked.
    const Handle h = w->GetHandle();
    w->SetFocus();
    if (auto *b = dynamic_cast<Button *>(Window::FromHandle(h));
        b && b->IsRadio() && b->GetCheck() != BST_CHECKED)
      b->Click();
    return true;
  }
  // With no other usable member the focus stays put, but the key still counts as handled.
  return true;
}

} // namespace

std::vector<Window *> ControlsInOrder(Window &parent) {
  if (auto *d = dynamic_cast<Dialog *>(&parent))
    return d->GetControlsInOrder();
  return parent.GetChildren();
}

Dialog::Dialog(Window *parent, const DialogSpec &spec)
    : Window(parent), spec_(spec), hasSpec_(true) {
  Show((spec.style & WS_VISIBLE) ? SW_SHOW : SW_HIDE);
}

// An unknown id leaves hasSpec_ false; MakePeer then returns null and Execute returns -1.
Dialog::Dialog(Window *parent, const ResourceId &id, const ResourceModule &module)
    : Window(parent) {
  if (const DialogSpec *spec = module.FindDialog(id)) {
    spec_ = *spec;
    hasSpec_ = true;
  }
  Show((spec_.style & WS_VISIBLE) ? SW_SHOW : SW_HIDE);
}

// Template controls come first, in template order, and handles that no longer name a window are
// skipped. Controls added by the program follow in child order; children that are not a Control
// are left out.
std::vector<Window *> Dialog::GetControlsInOrder() const {
  std::vector<Window *> out;
  for (Handle h : order_)
    if (Window *w = FromHandle(h))
      out.push_back(w);
  for (Window *c : GetChildren())
    if (std::find(out.begin(), out.end(), c) == out.end() && dynamic_cast<Control *>(c))
      out.push_back(c);
  return out;
}

std::unique_ptr<WindowPeer> Dialog::MakePeer() {
  if (!hasSpec_)
    return nullptr;
  Window *parent = GetParent();
  QWidget *parentWidget =
      parent && parent->GetPeer() ? parent->GetPeer()->Widget()->window() : nullptr;
  const bool sizable = (spec_.style & WS_THICKFRAME) != 0;
  // A child form is embedded in its parent: Qt::Widget takes away the window flag a QDialog starts
  // with, and no caption, owner link or centring is needed.
  if (IsChildForm()) {
    auto child = std::make_unique<detail::DialogPeer>(
        *this, parent->GetPeer() ? parent->GetPeer()->Widget() : nullptr, true);
    child->Widget()->setWindowFlags(Qt::Widget);
    if (!templateFont_)
      templateFont_ = std::make_unique<Font>(DescriptionOf(spec_.font));
    SetWindowFont(templateFont_->GetHandle(), false);
    base_ = MeasureDialogFont(spec_.font);
    // A size set before creation is kept; only an empty rectangle takes the template's size.
    if (GetWindowRect().Width() <= 0 || GetWindowRect().Height() <= 0) {
      const Size client = DialogUnitsToPixels(spec_.dlu, base_);
      MoveWindow({0, 0, client.cx, client.cy}, false);
    }
    return child;
  }
  // Not a Qt child of the owner: disabling the owner (a modal loop) must leave the dialog alone.
  auto peer = std::make_unique<detail::DialogPeer>(*this, nullptr, sizable);
  QDialog *w = peer->Widget();
  if (parentWidget) {
    // winId() forces the native window into being; before that windowHandle() may be null and
    // there would be nothing to link to the owner.
    w->winId();
    if (QWindow *own = w->windowHandle(); own && parentWidget->windowHandle())
      own->setTransientParent(parentWidget->windowHandle());
  }
  // Shown once the window exists, before its controls are made.
  if (!templateFont_)
    templateFont_ = std::make_unique<Font>(DescriptionOf(spec_.font));
  SetWindowFont(templateFont_->GetHandle(), false);
  Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
  if (spec_.style & DS_CONTEXTHELP)
    flags |= Qt::WindowContextHelpButtonHint;
  if (spec_.style & WS_MINIMIZEBOX)
    flags |= Qt::WindowMinimizeButtonHint;
  if (spec_.style & WS_MAXIMIZEBOX)
    flags |= Qt::WindowMaximizeButtonHint;
  w->setWindowFlags(flags);
  w->setSizeGripEnabled(false);
  base_ = MeasureDialogFont(spec_.font);
  // The template gives the client size; the place is the parent's centre (or the screen's).
  const Rect now = GetWindowRect();
  if (now.Width() <= 0 || now.Height() <= 0) {
    const Size client = DialogUnitsToPixels(spec_.dlu, base_);
    Rect ref{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (parent && parent->Exists() && parent->GetTopLevel()->IsVisible())
      ref = parent->GetTopLevel()->GetWindowRect();
    // Centres on the owner: with edges at 100 and 900 and a width of 300, x is (100 + 900 - 300) /
    // 2 = 350. A dialog wider than an owner at the left edge would get a negative x, which max
    // turns into 0.
    const int x = std::max((ref.left + ref.right - client.cx) / 2, 0);
    const int y = std::max((ref.top + ref.bottom - client.cy) / 2, 0);
    MoveWindow({x, y, x + client.cx, y + client.cy}, false);
  }
  // A caption set by the program before creation wins over the template's.
  if (spec_.caption && GetCaption().empty())
    SetCaption(spec_.caption);
  return peer;
}

Control *Dialog::MakeControl(const ControlSpec &spec) {
  switch (spec.kind) {
  case ControlKind::Static:
    return new Static(this, spec.id);
  case ControlKind::Edit:
    return new Edit(this, spec.id);
  case ControlKind::Button:
    // The type bits of the style choose the class; push buttons, the default one included, and
    // types not listed here become a plain Button.
    switch (spec.style & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
      return new CheckBox(this, spec.id);
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      return new RadioButton(this, spec.id);
    case BS_GROUPBOX:
      return new GroupBox(this, spec.id);
    default:
      return new Button(this, spec.id);
    }
  case ControlKind::ListBox:
    return new ListBox(this, spec.id);
  case ControlKind::ComboBox:
    return new ComboBox(this, spec.id);
  case ControlKind::ScrollBar:
    return new ScrollBar(this, spec.id);
  case ControlKind::TrackBar:
    return new TrackBar(this, spec.id);
  case ControlKind::UpDown:
    return new UpDown(this, spec.id);
  case ControlKind::ProgressBar:
    return new ProgressBar(this, spec.id);
  case ControlKind::TabControl:
    return new TabControl(this, spec.id);
  }
  return new Static(this, spec.id);
}

void Dialog::SetupWindow() {
  // The handles noted by an earlier run are dropped, as each run notes its controls anew.
  order_.clear();
  defId_ = 0;
  // A dialog run again keeps its control objects: a template line takes its object of the
  // last run (configured then) rather than getting a second one beside it.
  std::vector<Control *> taken;
  for (const ControlSpec &spec : spec_.controls) {
    Control *control = nullptr;
    for (Window *c : GetChildren()) {
      auto *candidate = dynamic_cast<Control *>(c);
      // In the first run only objects not yet configured match, which lets the program supply its
      // own object for a template id; later runs take configured ones too. The taken list keeps
      // two template lines with the same id from sharing one object.
      if (candidate && candidate->GetId() == spec.id &&
          (!candidate->IsConfigured() || setups_ > 0) && !candidate->Exists() &&
          std::find(taken.begin(), taken.end(), candidate) == taken.end()) {
        control = candidate;
        break;
      }
    }
    if (!control)
      control = MakeControl(spec);
    Rect px = MapDialogRect(spec.dlu);
    if (spec.kind == ControlKind::ComboBox && (spec.style & CBS_TYPEMASK) != CBS_SIMPLE) {
      // The template's height includes the dropped list; the field is one line high.
      px.bottom = px.top + std::min(px.Height(), MapDialogRect({0, 0, 0, 14}).bottom);
    }
    control->Configure(spec.text ? spec.text : "", px, spec.style | WS_CHILD);
    // As the window system's dialogs do: every template control gets the dialog's font.
    if (templateFont_)
      control->SendMessage(WM_SETFONT, templateFont_->GetHandle(), 0);
    taken.push_back(control);
    order_.push_back(control->GetHandle());
    // The first default push button in the template sets the default id; later ones do not replace
    // it. Id 0 stands for none.
    if (spec.kind == ControlKind::Button && (spec.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON &&
        !defId_)
      defId_ = spec.id;
  }
  // Counted after the loop, because the matching above must still see 0 throughout the first run.
  ++setups_;
  Window::SetupWindow();

  const std::vector<Window *> order = GetControlsInOrder();
  // Mnemonics of labels move to the next control; group boxes lie under the controls.
  for (std::size_t i = 0; i < order.size(); ++i) {
    // In the order static, group box, edit, the static's buddy is the edit, since labels are
    // passed over. A static with no other control after it gets no buddy.
    if (auto *label = dynamic_cast<Static *>(order[i]))
      for (std::size_t j = i + 1; j < order.size(); ++j)
        if (!IsLabel(order[j])) {
          label->SetBuddy(order[j]);
          break;
        }
    // An up-down control with UDS_AUTOBUDDY takes the control directly before it, unless it is the
    // first or already has a buddy.
    if (auto *updown = dynamic_cast<UpDown *>(order[i]);
        updown && (updown->GetStyle() & UDS_AUTOBUDDY) && i > 0 && !updown->GetBuddy())
      updown->SetBuddy(order[i - 1]);
  }
  Runtime::Get().Sync([&] {
    QWidget *previous = nullptr;
    for (Window *w : order) {
      if (!w->GetPeer())
        continue;
      QWidget *widget = w->GetPeer()->Widget();
      if (auto *b = dynamic_cast<Button *>(w); b && b->IsGroupBox())
        widget->lower();
      if (widget->focusPolicy() == Qt::NoFocus)
        continue;
      auto *c = dynamic_cast<Control *>(w);
      // Without WS_TABSTOP a control takes the focus by mouse but not by Tab. Buttons keep their
      // policy, so the arrow keys can still reach the other radio buttons of a group.
      if (c && !(c->GetStyle() & WS_TABSTOP) && !dynamic_cast<Button *>(w))
        widget->setFocusPolicy(Qt::ClickFocus);
      // Qt links the tab order in pairs, so the calls must run from front to back: first A to B,
      // then B to C.
      if (previous)
        QWidget::setTabOrder(previous, widget);
      previous = widget;
    }
  });
  // The first control with WS_TABSTOP has the focus.
  if (Control *first = FirstTabStop(*this)) {
    first->SetFocus();
    if (auto *peer = static_cast<detail::DialogPeer *>(GetPeer()))
      peer->NoteFirstFocus(first->GetHandle());
  }
}

namespace detail {

// Set-up code may hide or disable the control that was given the focus first. The focus then moves
// to the first tab stop as it is now, but only if it still rests on that control.
void SettleFirstFocus(Dialog &dialog, Handle first) {
  if (Window::GetFocus() != Window::FromHandle(first))
    return; // the set-up put the focus where it wants it
  if (Control *now = FirstTabStop(dialog); now && now->GetHandle() != first)
    now->SetFocus();
}

} // namespace detail

void Dialog::SetDefaultId(int id) {
  // The old default button must lose its style before defId_ changes, or it could no longer be
  // found. Only push buttons are restyled, so a check box with that id keeps its type.
  if (auto *old = dynamic_cast<Button *>(GetChild(defId_)); old && old->IsPushButton())
    old->SendMessage(BM_SETSTYLE, BS_PUSHBUTTON);
  defId_ = id;
  if (auto *now = dynamic_cast<Button *>(GetChild(id)); now && now->IsPushButton())
    now->SendMessage(BM_SETSTYLE, BS_DEFPUSHBUTTON);
}

// False means that the module has no such icon. The Qt icon is set only when the dialog already
// has its window.
bool Dialog::SetIcon(const ResourceId &icon, const ResourceModule &module) {
  const ImageSpec *spec = module.FindIcon(icon);
  if (!spec)
    return false;
  if (GetPeer())
    GetPeer()->Widget()->setWindowIcon(QIcon(QPixmap::fromImage(detail::QImageOf(*spec))));
  SendMessage(WM_SETICON, ICON_SMALL, 0);
  return true;
}

int Dialog::Execute() {
  if (!hasSpec_)
    return -1;
  // Without a parent the application's main window serves as owner, so it is blocked as well.
  Window *owner = GetParent() ? GetParent()->GetTopLevel() : nullptr;
  if (Application *app = Application::Current(); !owner && app)
    owner = app->GetMainWindow();
  // Stays 0 when the owner is already disabled, for instance by an outer modal dialog, so that
  // this one does not enable it too early. A handle is kept rather than a pointer because the
  // owner may be destroyed during the loop.
  const Handle disabled = owner && owner != this && owner->IsEnabled() ? owner->GetHandle() : 0;
  executing_ = true;
  ended_ = false;
  // The result when the loop stops without a call of EndDialog.
  endCode_ = IDCANCEL;
  // executing_ is cleared first so that Destroy goes straight to the window instead of trying to
  // end the loop again.
  auto finish = [&] {
    executing_ = false;
    if (Exists())
      Destroy(endCode_);
    if (Window *o = FromHandle(disabled))
      o->Enable(true);
  };
  try {
    if (Window *o = FromHandle(disabled))
      o->Enable(false);
    Show(SW_SHOW);
    // When creation fails there is no window to destroy, but the owner must still be enabled
    // before returning.
    if (!Exists() && !Create()) {
      executing_ = false;
      if (Window *o = FromHandle(disabled))
        o->Enable(true);
      return -1;
    }
    // Set-up may already have called EndDialog; the loop must not start then, as nothing would be
    // left to end it. The same is asked again after ModalBegins.
    if (!ended_ && Exists())
      Runtime::Get().ModalBegins(*this);
    if (!ended_ && Exists()) {
      auto *peer = static_cast<detail::DialogPeer *>(GetPeer());
      QDialog *widget = peer->Widget();
      // The first callback runs Qt's loop; the second ends the dialog as cancelled. It compares
      // peers first, since the window it was made for may be gone by then.
      Runtime::Get().RunSystemLoop(
          [widget, this] {
            if (!ended_)
              widget->exec();
          },
          [this, peer] {
            endCode_ = IDCANCEL;
            ended_ = true;
            if (GetPeer() == peer)
              peer->Done(IDCANCEL);
          });
    }
  } catch (...) {
    // An exception must not leave the owner disabled or the dialog on screen.
    finish();
    throw;
  }
  finish();
  return endCode_;
}

// In a modal run the window stays until Execute cleans up, so handlers still on the stack keep a
// live dialog. Outside one, the window is destroyed here. A repeated call during the run changes
// the code but does not stop the loop twice.
void Dialog::EndDialog(int code) {
  endCode_ = code;
  if (executing_) {
    if (ended_)
      return;
    ended_ = true;
    if (auto *peer = static_cast<detail::DialogPeer *>(GetPeer()))
      Runtime::Get().Sync([&] { peer->Done(code); });
    return;
  }
  Destroy(code);
}

void Dialog::Destroy(int code) {
  // Destroying a running dialog must first stop its loop, otherwise Execute would not return.
  if (executing_ && !ended_) {
    EndDialog(code);
  }
  // A dialog already gone keeps the code it ended with.
  if (Exists())
    endCode_ = code;
  Window::Destroy(code);
}

void Dialog::RequestClose(int code) {
  if (CanClose())
    EndDialog(code);
}

// OK asks CanClose and may be refused; Cancel ends the dialog without asking.
void Dialog::CmOk() { RequestClose(IDOK); }
void Dialog::CmCancel() { EndDialog(IDCANCEL); }

std::optional<LResult> Dialog::Respond(const Message &m) {
  // The low word carries the id and the high word DC_HASDEFID; 0 means that there is no default
  // button.
  if (m.msg == DM_GETDEFID)
    return defId_ ? MakeLParam(defId_, DC_HASDEFID) : 0;
  if (m.msg == DM_SETDEFID) {
    SetDefaultId(static_cast<int>(m.wParam));
    return 1;
  }
  return Window::Respond(m);
}

LResult Dialog::DefaultProcessing(const Message &m) {
  // Other notifications from the OK or Cancel button, such as a focus change, must not close the
  // dialog. An lParam of 0 marks a command without a control, as Return sends when there is no
  // usable default button.
  if (m.msg == WM_COMMAND && (HighWord(m.wParam) == BN_CLICKED || m.lParam == 0)) {
    if (LowWord(m.wParam) == IDOK) {
      CmOk();
      return 0;
    }
    if (LowWord(m.wParam) == IDCANCEL) {
      CmCancel();
      return 0;
    }
  }
  if (m.msg == WM_CLOSE) {
    // The close box counts as Cancel, as in the window system's dialogs.
    SendMessage(WM_COMMAND, CommandWParam(IDCANCEL, BN_CLICKED),
                static_cast<LParam>(GetChild(IDCANCEL) ? GetChild(IDCANCEL)->GetHandle() : 0));
    return 0;
  }
  if (m.msg == WM_SYSCOMMAND) {
    // Nobody took the caption button: the window system's own action.
    const unsigned code = static_cast<unsigned>(m.wParam) & 0xFFF0;
    // The window system uses the low four bits of the code itself, so they are masked off: 0xF032
    // becomes 0xF030, which is SC_MAXIMIZE.
    if (code == SC_MINIMIZE || code == SC_MAXIMIZE || code == SC_RESTORE) {
      Show(code == SC_MINIMIZE ? SW_MINIMIZE : code == SC_MAXIMIZE ? SW_SHOWMAXIMIZED : SW_RESTORE);
      return 0;
    }
  }
  return Window::DefaultProcessing(m);
}

// False when the dialog has no window or the code is neither minimize nor maximize; SC_RESTORE is
// not accepted.
bool PressCaptionButton(Dialog &dialog, unsigned code) {
  auto *peer = static_cast<detail::DialogPeer *>(dialog.GetPeer());
  if (!peer || (code != SC_MINIMIZE && code != SC_MAXIMIZE))
    return false;
  peer->PressCaptionButton(code);
  return true;
}

void Dialog::UpdateTrackLimits() {
  auto *peer = static_cast<detail::DialogPeer *>(GetPeer());
  if (!peer)
    return;
  MinMaxInfo info;
  // A maximum that no handler fills in reaches SetTrackLimits as zero.
  info.maxTrackSize = {0, 0};
  SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LParam>(&info));
  // The handler may have destroyed the window, so the peer is fetched again before use.
  if ((peer = static_cast<detail::DialogPeer *>(GetPeer())))
    peer->SetTrackLimits({info.minTrackSize.x, info.minTrackSize.y},
                         {info.maxTrackSize.x, info.maxTrackSize.y});
}

// Compares ch as it is; HandleDialogKey passes it in lower case. The first match in control order
// wins.
bool Dialog::Mnemonic(char32_t ch) {
  const std::vector<Window *> order = GetControlsInOrder();
  for (std::size_t i = 0; i < order.size(); ++i) {
    Window *w = order[i];
    if (!ReachesMnemonic(w) || MnemonicOf(w->GetCaption()) != ch)
      continue;
    // The focus goes to the next usable control that is not a label. Without one the key is still
    // used up, so no later control with the same letter answers.
    if (IsLabel(w)) {
      for (std::size_t j = i + 1; j < order.size(); ++j)
        if (!IsLabel(order[j]) && Usable(order[j])) {
          order[j]->SetFocus();
          return true;
        }
      return true;
    }
    if (auto *b = dynamic_cast<Button *>(w)) {
      // Check boxes and radio buttons take the focus; push buttons send their command.
      const Handle h = b->GetHandle();
      // A push button is clicked without taking the focus, which also suits hidden ones. For the
      // others the handle is checked again, as the focus change may have destroyed the button.
      if (!b->IsPushButton())
        b->SetFocus();
      if (FromHandle(h))
        b->Click();
      return true;
    }
    w->SetFocus();
    return true;
  }
  return false;
}

bool Dialog::HandleDialogKey(int vk, char32_t ch, bool alt) {
  Window *focus = GetFocus();
  // A focus in another window counts as none, so Return and F1 fall back to this dialog.
  if (focus && !focus->IsWithin(this))
    focus = nullptr;
  switch (vk) {
  case VK_ESCAPE: {
    // Sent as a command even without a Cancel button, so the dialog's handlers see it before
    // CmCancel runs.
    Window *cancel = GetChild(IDCANCEL);
    SendMessage(WM_COMMAND, CommandWParam(IDCANCEL, BN_CLICKED),
                static_cast<LParam>(cancel ? cancel->GetHandle() : 0));
    return true;
  }
  case VK_RETURN: {
    // Return presses the focused push button, else the default button. If neither can be used, the
    // command goes out with the default id, or IDOK when there is none.
    if (auto *b = dynamic_cast<Button *>(focus); b && b->IsPushButton() && Usable(b)) {
      b->Click();
      return true;
    }
    if (auto *b = dynamic_cast<Button *>(GetChild(defId_)); b && Usable(b)) {
      b->Click();
      return true;
    }
    SendMessage(WM_COMMAND, CommandWParam(defId_ ? defId_ : IDOK, BN_CLICKED), 0);
    return true;
  }
  case VK_LEFT:
  case VK_UP:
  case VK_RIGHT:
  case VK_DOWN:
    // Buttons want no arrows: these move through the focus's group.
    if (auto *b = dynamic_cast<Button *>(focus))
      return MoveInGroup(*this, *b, vk == VK_RIGHT || vk == VK_DOWN);
    return false;
  case VK_F1: {
    HelpInfo info;
    Window *target = focus ? focus : this;
    info.contextType = HELPINFO_WINDOW;
    // Id 0 tells the handler that help is wanted for the dialog itself. The structure lives on the
    // stack, so its address is good only until SendMessage returns.
    info.ctrlId = target == this ? 0 : target->GetId();
    info.item = target->GetHandle();
    const QPoint cursor = QCursor::pos();
    info.mousePos = {cursor.x(), cursor.y()};
    target->SendMessage(WM_HELP, 0, reinterpret_cast<LParam>(&info));
    return true;
  }
  default:
    break;
  }
  // With Alt a key may bring no character, so it is derived from the key code: 'F' is 70, and 70 -
  // 65 + 97 = 102 is 'f'. Digits stay as they are.
  if (!ch && alt && ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')))
    ch = static_cast<char32_t>(vk >= 'A' && vk <= 'Z' ? vk - 'A' + 'a' : vk);
  if (!ch)
    return false;
  // Without Alt a letter is a mnemonic only where the focus does not take text.
  const bool takesText = dynamic_cast<Edit *>(focus) || dynamic_cast<ComboBox *>(focus) ||
                         dynamic_cast<ListBox *>(focus);
  if (!alt && takesText)
    return false;
  // Qt lowers the letter by Unicode rules, so letters beyond ASCII match in either case too.
  return Mnemonic(QString::fromUcs4(&ch, 1).toLower().toUcs4().value(0));
}

// A result of 0 can also mean that the dialog has no control with this id.
LResult SendDlgItemMessage(Window &dialog, int id, std::uint32_t msg, WParam wParam,
                           LParam lParam) {
  Window *w = dialog.GetChild(id);
  return w ? w->SendMessage(msg, wParam, lParam) : 0;
}

bool SetDlgItemText(Window &dialog, int id, std::string_view text) {
  Window *w = dialog.GetChild(id);
  if (!w)
    return false;
  w->SetCaption(text);
  return true;
}

// A missing control and an empty text give the same result; SetDlgItemText tells them apart by
// returning false.
std::string GetDlgItemText(Window &dialog, int id) {
  Window *w = dialog.GetChild(id);
  return w ? w->GetCaption() : std::string();
}

} // namespace platform

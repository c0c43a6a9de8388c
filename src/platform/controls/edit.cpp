#include "platform/controls/edit.h"

#include "platform/dc.h"
#include "platform/keyboard.h"
#include "platform/qt/control_peer.h"
#include "platform/qt/dialog_peer.h"
#include "platform/qt/input_filter.h"
#include "platform/qt/runtime.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <climits>
#include <cstring>

namespace platform {

using detail::QTextOf;
using detail::Runtime;
using detail::Utf8Of;

class EditPeer : public detail::ControlPeer {
public:
  EditPeer(Edit &owner, QWidget *parent) : ControlPeer(owner, Make(owner, parent)) {
    line_ = qobject_cast<QLineEdit *>(Widget());
    text_ = qobject_cast<QPlainTextEdit *>(Widget());
    if (line_) {
      ApplyOwnBar();
      QObject::connect(line_, &QLineEdit::textEdited, line_, [this] { MarkUserChange(); });
      QObject::connect(line_, &QLineEdit::textChanged, line_, [this] { NotifyLater(EN_CHANGE); });
    } else {
      QObject::connect(text_, &QPlainTextEdit::textChanged, text_, [this] {
        if (!programmatic_) {
          EnforceLimit();
          MarkUserChange();
        }
        NotifyLater(EN_CHANGE);
      });
    }
  }

  static QWidget *Make(Edit &owner, QWidget *parent) {
    const std::uint32_t style = owner.GetStyle();
    Qt::Alignment align = (style & ES_RIGHT)    ? Qt::AlignRight
                          : (style & ES_CENTER) ? Qt::AlignHCenter
                                                : Qt::AlignLeft;
    if (style & ES_MULTILINE) {
      auto *text_ = new QPlainTextEdit(parent);
      text_->setTabChangesFocus(true);
      text_->setReadOnly(style & ES_READONLY);
      text_->setLineWrapMode((style & ES_AUTOHSCROLL) ? QPlainTextEdit::NoWrap
                                                      : QPlainTextEdit::WidgetWidth);
      text_->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn
                                                             : Qt::ScrollBarAlwaysOff);
      text_->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn
                                                               : Qt::ScrollBarAlwaysOff);
      text_->document()->setDocumentMargin(2);
      return text_;
    }
    auto *line_ = new QLineEdit(parent);
    line_->setAlignment(align | Qt::AlignVCenter);
    line_->setReadOnly(style & ES_READONLY);
    line_->setFrame(!owner.flat_ || (style & WS_BORDER));
    line_->setTextMargins(0, 0, 0, 0);
    if (style & ES_PASSWORD)
      line_->setEchoMode(QLineEdit::Password);
    line_->setMaxLength(std::clamp(owner.limit_, 1, 32767));
    return line_;
  }

  void SetText(const QString &text) override {
    Program([&] {
      if (line_)
        line_->setText(text);
      else
        text_->setPlainText(text);
    });
    static_cast<Edit &>(Owner()).modified_ = false;
  }
  QString Text() const override { return line_ ? line_->text() : text_->toPlainText(); }

  void Program(const std::function<void()> &fn) {
    const bool was = programmatic_;
    programmatic_ = true;
    try {
      fn();
    } catch (...) {
      programmatic_ = was;
      throw;
    }
    programmatic_ = was;
  }

  void MarkUserChange() {
    if (!programmatic_)
      static_cast<Edit &>(Owner()).modified_ = true;
  }

  void EnforceLimit() {
    const int limit = static_cast<Edit &>(Owner()).limit_;
    if (text_ && limit > 0 && text_->document()->characterCount() - 1 > limit) {
      QTextCursor c(text_->document());
      c.setPosition(limit);
      c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
      Program([&] { c.removeSelectedText(); });
    }
  }

  void SetLimit(int chars) {
    if (line_)
      line_->setMaxLength(std::clamp(chars, 1, 32767));
  }

  void Select(int start, int end) {
    const int len = static_cast<int>(Text().size());
    if (start < 0) { // the window system's "no selection": caret stays, selection goes
      start = end = Selection().second;
    }
    if (end < 0 || end > len)
      end = len;
    start = std::min(start, len);
    if (line_) {
      line_->setSelection(start, end - start);
    } else {
      QTextCursor c = text_->textCursor();
      c.setPosition(start);
      c.setPosition(end, QTextCursor::KeepAnchor);
      text_->setTextCursor(c);
    }
  }

  std::pair<int, int> Selection() const {
    if (line_) {
      if (!line_->hasSelectedText())
        return {line_->cursorPosition(), line_->cursorPosition()};
      const int s = line_->selectionStart();
      return {s, s + static_cast<int>(line_->selectedText().size())};
    }
    const QTextCursor c = text_->textCursor();
    return {c.selectionStart(), c.selectionEnd()};
  }

  void Replace(const QString &s) {
    Program([&] {
      if (line_) {
        // insert() obeys the limit as typing would.
        line_->insert(s);
      } else {
        text_->textCursor().insertText(s);
        EnforceLimit();
      }
    });
  }

  void Remove(int start, int end) {
    const int len = Length();
    start = std::clamp(start, 0, len);
    end = std::clamp(end, start, len);
    if (start == end)
      return;
    Program([&] {
      if (line_) {
        line_->setText(line_->text().remove(start, end - start));
        return;
      }
      // A cursor of its own: the widget's cursor would ask the layout of the selected text.
      QTextCursor c(text_->document());
      c.setPosition(start);
      c.setPosition(end, QTextCursor::KeepAnchor);
      c.removeSelectedText();
    });
  }

  enum class Op { Undo, Redo, Cut, Copy, Paste, Delete };
  void Operate(Op op) {
    if (line_) {
      switch (op) {
      case Op::Undo:
        line_->undo();
        break;
      case Op::Redo:
        line_->redo();
        break;
      case Op::Cut:
        line_->cut();
        break;
      case Op::Copy:
        line_->copy();
        break;
      case Op::Paste:
        line_->paste();
        break;
      case Op::Delete:
        line_->del();
        break;
      }
      return;
    }
    switch (op) {
    case Op::Undo:
      text_->undo();
      break;
    case Op::Redo:
      text_->redo();
      break;
    case Op::Cut:
      text_->cut();
      break;
    case Op::Copy:
      text_->copy();
      break;
    case Op::Paste:
      text_->paste();
      break;
    case Op::Delete:
      text_->textCursor().removeSelectedText();
      break;
    }
  }
  bool CanUndo() const {
    return line_ ? line_->isUndoAvailable() : text_->document()->isUndoAvailable();
  }

  int LineCount() const { return line_ ? 1 : text_->document()->blockCount(); }
  int Length() const {
    return line_ ? static_cast<int>(line_->text().size()) : text_->document()->characterCount() - 1;
  }
  QString Line(int n) const {
    if (line_)
      return n == 0 ? line_->text() : QString();
    const QTextBlock b = text_->document()->findBlockByNumber(n);
    return b.isValid() ? b.text() : QString();
  }

  void CaretToEnd() {
    if (line_) {
      line_->end(false);
      return;
    }
    QTextCursor c = text_->textCursor();
    c.movePosition(QTextCursor::End);
    text_->setTextCursor(c);
    text_->ensureCursorVisible();
  }

  void SetReadOnly(bool ro) { line_ ? line_->setReadOnly(ro) : text_->setReadOnly(ro); }
  bool ReadOnly() const { return line_ ? line_->isReadOnly() : text_->isReadOnly(); }

protected:
  bool TranslateEvent(QEvent *e) override {
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)
      return Key(static_cast<QKeyEvent *>(e));
    if (e->type() == QEvent::Paint && line_)
      AskTextColour();
    if (e->type() == QEvent::Resize && bar_)
      PlaceOwnBar();
    return ControlPeer::TranslateEvent(e);
  }

public:
  // The frame of a flat edit and the own scroll bar of a single-line edit, from the style.
  void ApplyStyle() {
    if (!line_)
      return;
    const auto &edit = static_cast<const Edit &>(Owner());
    line_->setFrame(!edit.flat_ || (edit.GetStyle() & WS_BORDER));
    ApplyOwnBar();
  }

  // The formatting rectangle: the text's room inside the client area.
  Rect FormatRect() const {
    if (!line_)
      return {2, 0, Widget()->width() - 2, Widget()->height()};
    const QMargins m = line_->textMargins();
    const QRect c = line_->contentsRect();
    const int lineHeight = line_->fontMetrics().height();
    // QLineEdit keeps 2 pixels on each side and centres the line vertically.
    const int left = c.left() + m.left() + 2;
    const int right = c.right() + 1 - m.right() - 2;
    const int top = std::max(c.top() + (c.height() - lineHeight) / 2, 0);
    return {left, top, std::max(right, left), top + lineHeight};
  }

  // EM_SETRECT: the text's room narrowed (or widened again) horizontally to r; the own scroll
  // bar keeps its room. A multi-line edit keeps its margins.
  void SetFormatRect(const Rect &r) {
    if (!line_)
      return;
    const Rect now = FormatRect();
    inset_.setLeft(std::max(inset_.left() + r.left - now.left, 0));
    inset_.setRight(std::max(inset_.right() + now.right - r.right, 0));
    ApplyMargins();
  }

private:
  void ApplyOwnBar() {
    const auto &edit = static_cast<const Edit &>(Owner());
    const bool wanted = (edit.GetStyle() & WS_VSCROLL) != 0;
    if (!wanted) {
      if (bar_) {
        delete bar_;
        bar_ = nullptr;
        ApplyMargins();
      }
      return;
    }
    if (!bar_) {
      bar_ = new QScrollBar(Qt::Vertical, line_);
      bar_->setRange(0, 2);
      bar_->setValue(1);
      bar_->setFocusPolicy(Qt::NoFocus);
      bar_->setCursor(Qt::ArrowCursor);
      QObject::connect(bar_, &QAbstractSlider::actionTriggered, bar_, [this](int action) {
        int code = -1;
        if (action == QAbstractSlider::SliderSingleStepSub)
          code = SB_LINEUP;
        else if (action == QAbstractSlider::SliderSingleStepAdd)
          code = SB_LINEDOWN;
        // The bar stays in the middle: only its arrows count.
        bar_->setSliderPosition(1);
        if (code >= 0)
          WithControl([code](Control &c) { c.SendMessage(WM_VSCROLL, MakeWParam(code, 0), 0); });
      });
      bar_->show();
    }
    PlaceOwnBar();
  }

  void PlaceOwnBar() {
    const auto &edit = static_cast<const Edit &>(Owner());
    const int w = std::min(GetSystemMetrics(SM_CXVSCROLL), std::max(line_->width() / 2, 1));
    const QRect c = line_->contentsRect();
    const bool left = (edit.GetExStyle() & WS_EX_LEFTSCROLLBAR) != 0;
    bar_->setGeometry(left ? c.left() : c.right() + 1 - w, c.top(), w, c.height());
    ApplyMargins();
  }

  void ApplyMargins() {
    int barLeft = 0, barRight = 0;
    if (bar_) {
      const auto &edit = static_cast<const Edit &>(Owner());
      (edit.GetExStyle() & WS_EX_LEFTSCROLLBAR ? barLeft : barRight) = bar_->width();
    }
    line_->setTextMargins(barLeft + inset_.left(), 0, barRight + inset_.right(), 0);
  }

  QMargins inset_; // from EM_SETRECT, beside the own scroll bar's room

  QScrollBar *bar_ = nullptr; // own scroll bar of a single-line edit with WS_VSCROLL

private:
  // WM_CTLCOLOREDIT to the parent before the field paints (wParam a device context, lParam the
  // edit's handle): the text colour the parent leaves in the context is the text's colour.
  void AskTextColour() {
    const Handle h = Owner().GetHandle();
    Window *parent = Owner().GetParent();
    if (!parent)
      return;
    const Colour normal = GetSysColor(COLOR_WINDOWTEXT);
    const Colour normalBack = GetSysColor(COLOR_WINDOW);
    MemoryDC dc({1, 1});
    dc.SetTextColor(normal);
    dc.SetBkColor(normalBack);
    LResult answer = 0;
    Runtime::Get().Guarded([&] {
      answer = parent->SendMessage(WM_CTLCOLOREDIT,
                                   reinterpret_cast<WParam>(static_cast<DeviceContext *>(&dc)),
                                   static_cast<LParam>(h));
    });
    const Colour asked = dc.SetTextColor(normal);
    const Colour back = dc.SetBkColor(normalBack);
    if (Window::FromHandle(h) != &Owner())
      return;
    const bool ownBack = answer != 0 && back != normalBack;
    if (!ownPalette_) {
      if (asked == normal && !ownBack)
        return;
      plain_ = line_->palette();
      ownPalette_ = true;
    }
    QPalette p = plain_;
    if (asked != normal) {
      const QColor c(RedOf(asked), GreenOf(asked), BlueOf(asked));
      // Disabled text keeps the gray of the style.
      p.setColor(QPalette::Active, QPalette::Text, c);
      p.setColor(QPalette::Inactive, QPalette::Text, c);
    }
    if (ownBack && line_->isEnabled()) {
      const QColor c(RedOf(back), GreenOf(back), BlueOf(back));
      p.setColor(QPalette::Active, QPalette::Base, c);
      p.setColor(QPalette::Inactive, QPalette::Base, c);
    }
    if (p != line_->palette())
      line_->setPalette(p);
  }

  bool ownPalette_ = false; // the parent asked for a colour of its own once
  QPalette plain_;          // the palette before that
  // The control's own table sees the key first; what it takes is swallowed.
  bool Key(QKeyEvent *e) {
    const bool down = e->type() == QEvent::KeyPress;
    const int vk = detail::VirtualKeyOf(*e);
    bool taken = false;
    const Handle h = Owner().GetHandle();
    auto offer = [&](const Message &m) {
      Runtime::Get().Guarded([&] {
        if (Window *w = Window::FromHandle(h))
          taken = w->Respond(m).has_value();
      });
      return taken;
    };
    if (vk) {
      // The key itself is the widget's to handle when the tables pass it on (Edit::Respond).
      ownKey_ = {down ? WM_KEYDOWN : WM_KEYUP, vk};
      const bool keyTaken = offer({down ? WM_KEYDOWN : WM_KEYUP, static_cast<WParam>(vk), 1});
      ownKey_ = {};
      if (keyTaken)
        return true;
    }
    if (!Window::FromHandle(h))
      return true; // the handler took the window down
    if (!down)
      return false;
    if (e->matches(QKeySequence::Paste)) {
      // The tables may paste in their own way; the edit's own table pastes the text.
      offer({WM_PASTE, 0, 0});
      return true;
    }
    if (vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE) {
      // A control that wants all keys keeps them from its dialog.
      LResult code = 0;
      Runtime::Get().Guarded([&] {
        if (Window *w = Window::FromHandle(h))
          code = w->Respond({WM_GETDLGCODE, static_cast<WParam>(vk), 0}).value_or(0);
      });
      if (code & DLGC_WANTALLKEYS) {
        // The characters these keys make, as the window system sends them.
        if (vk == VK_RETURN)
          offer({WM_CHAR, static_cast<WParam>(detail::CharOfKey(*e)), 1});
        else if (vk == VK_ESCAPE)
          offer({WM_CHAR, static_cast<WParam>(0x1B), 1});
        return true;
      }
    }
    const QString text = e->text();
    if (!text.isEmpty() && text[0].isPrint() && (e->modifiers() & Qt::AltModifier)) {
      detail::OfferKeyToDialog(Owner(), *e); // Alt+letter belongs to the dialog (mnemonics)
      return true;
    }
    if (!text.isEmpty() && text[0].isPrint() && (e->modifiers() & Qt::ControlModifier))
      return false; // Ctrl with a key types nothing, as in the window system
    if (!text.isEmpty() && text[0].isPrint()) {
      // Each character goes to the tables as WM_CHAR; the edit's own (Edit::Respond) types it.
      for (const char32_t ch : text.toUcs4())
        if (!offer({WM_CHAR, static_cast<WParam>(ch), 1}) || !Window::FromHandle(h))
          break;
      return true;
    }
    if (vk == VK_BACK) {
      offer({WM_CHAR, static_cast<WParam>('\b'), 1});
      return true;
    } else if (vk == VK_RETURN) {
      // Ctrl+Return types a line feed: a line break in a multi-line edit, never its Return.
      if (offer({WM_CHAR, static_cast<WParam>(detail::CharOfKey(*e)), 1}))
        return true;
      auto *edit = dynamic_cast<Edit *>(Window::FromHandle(h));
      // Enter in a dialog belongs to the dialog unless a multi-line edit wants it.
      if (text_ && edit && !(edit->GetStyle() & ES_WANTRETURN)) {
        detail::OfferKeyToDialog(Owner(), *e);
        return true;
      }
    }
    return false;
  }

public:
  // A key message the tables passed on: true when it is the key the widget is delivering
  // (the widget then handles it itself); the mark is used up.
  bool TakeOwnKey(std::uint32_t msg, int vk) {
    if (ownKey_.msg != msg || ownKey_.vk != vk)
      return false;
    ownKey_ = {};
    return true;
  }

  // A key message sent by the program acts on the field as the key typed would: navigation,
  // deletion, selection with Shift. Characters come only with WM_CHAR, so the event carries no
  // text. Delivered to the widget directly, past the key translation.
  void ApplyKey(int vk, bool down) {
    const int key = detail::QtKeyOf(vk);
    if (!key)
      return;
    Qt::KeyboardModifiers mods = HeldModifiers();
    if (vk >= VK_NUMPAD0 && vk <= VK_DIVIDE)
      mods |= Qt::KeypadModifier;
    Deliver(QKeyEvent(down ? QEvent::KeyPress : QEvent::KeyRelease, key, mods));
  }

  // WM_CHAR: types ch as the window system's edit would, after the character filter,
  // ES_NUMBER and the case styles; '\b' deletes backward.
  void TypeChar(char32_t ch) {
    if (ch == '\b') {
      Deliver(QKeyEvent(QEvent::KeyPress, Qt::Key_Backspace, HeldModifiers()));
      return;
    }
    if (ch == '\r' || ch == '\n') {
      Deliver(QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")));
      return;
    }
    const auto &edit = static_cast<const Edit &>(Owner());
    const std::uint32_t style = edit.GetStyle();
    if (!edit.AcceptsChar(ch) || ((style & ES_NUMBER) && !(ch >= '0' && ch <= '9')))
      return;
    QString text = QString::fromUcs4(&ch, 1);
    if (style & ES_UPPERCASE)
      text = text.toUpper();
    else if (style & ES_LOWERCASE)
      text = text.toLower();
    // An unknown key with text: the widget inserts the text as typed (selection replaced,
    // limit kept, modified flag set).
    Deliver(QKeyEvent(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text));
  }

private:
  static Qt::KeyboardModifiers HeldModifiers() {
    Qt::KeyboardModifiers mods;
    if (IsKeyDown(VK_SHIFT))
      mods |= Qt::ShiftModifier;
    if (IsKeyDown(VK_CONTROL))
      mods |= Qt::ControlModifier;
    return mods;
  }
  // Straight to the widget, past the key translation of the filters.
  void Deliver(QKeyEvent &&e) { static_cast<QObject *>(Widget())->event(&e); }

  struct KeyMark {
    std::uint32_t msg = 0;
    int vk = 0;
  };

  QLineEdit *line_ = nullptr;
  QPlainTextEdit *text_ = nullptr;
  bool programmatic_ = false;
  KeyMark ownKey_;
};

namespace {
EditPeer *PeerOf(const Edit &e) { return static_cast<EditPeer *>(e.GetPeer()); }
} // namespace

Edit::Edit(Window *parent, int id) : Control(parent, id, ControlKind::Edit) {}

Edit::Edit(Window *parent, int id, std::string_view text, const Rect &rect, std::uint32_t style)
    : Control(parent, id, ControlKind::Edit, text, rect, style) {}

std::unique_ptr<WindowPeer> Edit::MakePeer() {
  return std::make_unique<EditPeer>(*this, detail::ParentWidgetOf(*this));
}

void Edit::LimitText(int chars) {
  limit_ = chars <= 0 ? 0x7FFFFFFE : chars;
  if (EditPeer *p = PeerOf(*this))
    Runtime::Get().Sync([&] { p->SetLimit(limit_); });
}

bool Edit::IsModified() const { return modified_; }
void Edit::SetModified(bool modified) { modified_ = modified; }

void Edit::SetReadOnly(bool readOnly) {
  SetStyle(readOnly ? GetStyle() | ES_READONLY : GetStyle() & ~ES_READONLY);
  if (EditPeer *p = PeerOf(*this))
    p->SetReadOnly(readOnly);
}

bool Edit::IsReadOnly() const {
  if (EditPeer *p = PeerOf(*this))
    return p->ReadOnly();
  return GetStyle() & ES_READONLY;
}

void Edit::SetSelection(int start, int end) {
  if (EditPeer *p = PeerOf(*this))
    Runtime::Get().Sync([&] { p->Select(start, end); });
}

std::pair<int, int> Edit::GetSelection() const {
  if (EditPeer *p = PeerOf(*this))
    return p->Selection();
  return {0, 0};
}

void Edit::ReplaceSel(std::string_view text) {
  if (EditPeer *p = PeerOf(*this)) {
    Runtime::Get().Sync([&] { p->Replace(QTextOf(text)); });
    modified_ = true;
  }
}

void Edit::RemoveText(int start, int end) {
  if (EditPeer *p = PeerOf(*this)) {
    Runtime::Get().Sync([&] { p->Remove(start, end); });
    modified_ = true;
  }
}

bool Edit::CanUndo() const {
  EditPeer *p = PeerOf(*this);
  bool can = false;
  if (p)
    Runtime::Get().Sync([&] { can = p->CanUndo(); });
  return can;
}

namespace {
void Operate(Edit &edit, EditPeer::Op op) {
  if (EditPeer *p = PeerOf(edit))
    Runtime::Get().Sync([&] { p->Operate(op); });
}
} // namespace

void Edit::Undo() { Operate(*this, EditPeer::Op::Undo); }
void Edit::Redo() { Operate(*this, EditPeer::Op::Redo); }
void Edit::Cut() { Operate(*this, EditPeer::Op::Cut); }
void Edit::Copy() { Operate(*this, EditPeer::Op::Copy); }
void Edit::Paste() { SendMessage(WM_PASTE); }

void Edit::UpdateStyle() {
  if (EditPeer *p = PeerOf(*this))
    Runtime::Get().Sync([&] { p->ApplyStyle(); });
}
void Edit::DeleteSelection() { Operate(*this, EditPeer::Op::Delete); }

int Edit::GetTextLength() const {
  if (EditPeer *p = PeerOf(*this))
    return p->Length();
  return static_cast<int>(QTextOf(GetCaption()).size());
}

int Edit::GetLineCount() const {
  if (EditPeer *p = PeerOf(*this))
    return p->LineCount();
  return 1;
}

std::string Edit::GetLine(int line) const {
  if (EditPeer *p = PeerOf(*this))
    return Utf8Of(p->Line(line));
  return line == 0 ? GetCaption() : std::string();
}

void Edit::ScrollCaretToEnd() {
  if (EditPeer *p = PeerOf(*this))
    Runtime::Get().Sync([&] { p->CaretToEnd(); });
}

std::optional<LResult> Edit::Respond(const Message &m) {
  switch (m.msg) {
  case WM_KEYDOWN:
  case WM_KEYUP:
    if (EditPeer *p = PeerOf(*this)) {
      if (p->TakeOwnKey(m.msg, static_cast<int>(m.wParam)))
        return std::nullopt;
      Runtime::Get().Sync([&] { p->ApplyKey(static_cast<int>(m.wParam), m.msg == WM_KEYDOWN); });
      return 0;
    }
    return std::nullopt;
  case WM_CHAR:
    if (EditPeer *p = PeerOf(*this)) {
      const auto ch = static_cast<char32_t>(m.wParam);
      // A carriage return is typed only where a new line is wanted; elsewhere Enter belongs
      // to the dialog. A line feed (Ctrl+Return) breaks the line of any multi-line edit.
      const bool typed =
          ch == '\b' || (ch == '\r' && IsMultiLine() && (GetStyle() & ES_WANTRETURN)) ||
          (ch == '\n' && IsMultiLine()) ||
          (ch >= 0x20 && ch != 0x7F && ch < 0x110000 && !(ch >= 0xD800 && ch <= 0xDFFF));
      if (typed) {
        Runtime::Get().Sync([&] { p->TypeChar(ch); });
        return 0;
      }
    }
    return std::nullopt;
  case WM_PASTE:
    Operate(*this, EditPeer::Op::Paste);
    return 0;
  case WM_GETDLGCODE:
    return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
  case EM_GETRECT: {
    auto *r = reinterpret_cast<Rect *>(m.lParam);
    if (!r)
      return 0;
    if (EditPeer *p = PeerOf(*this))
      *r = p->FormatRect();
    else
      *r = {};
    return 0;
  }
  case EM_SETRECT:
    if (EditPeer *p = PeerOf(*this); p && m.lParam)
      Runtime::Get().Sync([&] { p->SetFormatRect(*reinterpret_cast<const Rect *>(m.lParam)); });
    return 0;
  case EM_LIMITTEXT:
    LimitText(static_cast<int>(m.wParam));
    return 0;
  case EM_GETLIMITTEXT:
    return limit_;
  case EM_GETMODIFY:
    return IsModified() ? 1 : 0;
  case EM_SETMODIFY:
    SetModified(m.wParam != 0);
    return 0;
  case EM_SETREADONLY:
    SetReadOnly(m.wParam != 0);
    return 1;
  case EM_SETSEL:
    SetSelection(static_cast<int>(static_cast<std::intptr_t>(m.wParam)),
                 static_cast<int>(m.lParam));
    return 0;
  case EM_GETSEL: {
    const auto [s, e] = GetSelection();
    if (m.wParam)
      *reinterpret_cast<unsigned *>(m.wParam) = static_cast<unsigned>(s);
    if (m.lParam)
      *reinterpret_cast<unsigned *>(m.lParam) = static_cast<unsigned>(e);
    return static_cast<LResult>(MakeLParam(s, e));
  }
  case EM_REPLACESEL:
    ReplaceSel(m.lParam ? reinterpret_cast<const char *>(m.lParam) : "");
    return 0;
  case EM_GETLINECOUNT:
    return GetLineCount();
  case EM_LINELENGTH:
    return static_cast<LResult>(QTextOf(GetLine(0)).size());
  case EM_GETLINE: {
    // lParam: buffer whose first 16 bits give its room in bytes; no terminator is written.
    auto *buffer = reinterpret_cast<char *>(m.lParam);
    if (!buffer)
      return 0;
    std::uint16_t room = 0;
    std::memcpy(&room, buffer, sizeof room);
    std::string line = GetLine(static_cast<int>(m.wParam));
    std::size_t n = std::min<std::size_t>(line.size(), room);
    while (n > 0 && n < line.size() && (static_cast<unsigned char>(line[n]) & 0xC0) == 0x80)
      --n;
    line.copy(buffer, n);
    return static_cast<LResult>(n);
  }
  default:
    return Control::Respond(m);
  }
}

} // namespace platform

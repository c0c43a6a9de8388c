/*
 * Wraps Qt's QComboBox as a combo box that speaks the window system's messages and notifications.
 * Items wait in pending_ until the peer is made; from then on the widget holds them, so the item
 * methods first ask PeerOf which store is live. Edits of the list and the selection block the
 * widget's signals, while picks and typing by the user come back through Qt signals as
 * notifications. Respond maps the CB_ messages onto the same public methods, so both routes behave
 * alike.
 */
#include "platform/controls/combo_box.h"

#include "platform/qt/control_peer.h"
#include "platform/qt/runtime.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QStyle>

#include <cstring>

namespace platform {

using detail::QTextOf;
using detail::Runtime;
using detail::Utf8Of;

namespace {
constexpr int kDataRole = Qt::UserRole + 1;

// Keeps the owner's handle, not a pointer, and records in dropped whether the list is open, which
// the dropped-state queries read.
class ComboWidget : public QComboBox {
public:
  ComboWidget(QWidget *parent, Handle owner) : QComboBox(parent), owner_(owner) {}
  bool dropped = false;
  // CBN_DROPDOWN goes out first, so items a handler fills in now are already counted when the
  // width is measured below.
  void showPopup() override {
    Tell(CBN_DROPDOWN);
    dropped = true;
    // Qt's list is as wide as the box and cuts longer items in the middle: it is made as wide
    // as its widest item instead.
    QAbstractItemView *list = view();
    // A widest item of 200 pixels with a frame of 1 gives 202; beyond the 12 visible items the
    // scroll bar's width is added too, or it would cover the text.
    int widest = list->sizeHintForColumn(0) + 2 * list->frameWidth();
    if (count() > maxVisibleItems())
      widest += list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    list->setMinimumWidth(widest);
    QComboBox::showPopup();
  }
  void hidePopup() override {
    QComboBox::hidePopup();
    // Hiding a list that is not open sends nothing. The flag drops before the notification, so a
    // handler sees the list as closed and a nested call cannot send CBN_CLOSEUP twice.
    if (dropped) {
      dropped = false;
      Tell(CBN_CLOSEUP);
    }
  }

private:
  // The control is looked up by handle at the moment of sending; if its window is gone, the cast
  // yields null and nothing is sent.
  void Tell(int code) {
    const Handle h = owner_;
    Runtime::Get().Guarded([h, code] {
      if (auto *c = dynamic_cast<Control *>(Window::FromHandle(h)))
        c->Notify(code);
    });
  }
  Handle owner_;
};
} // namespace

class ComboBoxPeer : public detail::ControlPeer {
public:
  ComboBoxPeer(ComboBox &owner, QWidget *parent)
      : ControlPeer(owner, new ComboWidget(parent, owner.GetHandle())),
        combo_(static_cast<ComboWidget *>(Widget())) {
    // CBS_SIMPLE counts as editable too; only the drop-down list has no line edit, which is why
    // lineEdit() is tested wherever it is used.
    combo_->setEditable(owner.GetType() != CBS_DROPDOWNLIST);
    // Without this, Enter in the edit field would add the typed text to the list.
    combo_->setInsertPolicy(QComboBox::NoInsert);
    combo_->setFocusPolicy((owner.GetStyle() & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    combo_->setMaxVisibleItems(12);
    if (QLineEdit *edit = combo_->lineEdit()) {
      edit->setMaxLength(owner.limit_ > 0 ? owner.limit_ : 32767);
      // textEdited fires for the user's typing but not for text set by the program.
      QObject::connect(edit, &QLineEdit::textEdited, combo_,
                       [this] { NotifyLater(CBN_EDITCHANGE); });
    }
    // activated fires only on the user's choice, even of the item already selected. The two codes
    // are queued in this order.
    QObject::connect(combo_, &QComboBox::activated, combo_, [this](int) {
      NotifyLater(CBN_SELCHANGE);
      NotifyLater(CBN_SELENDOK);
    });
  }

  ComboWidget *Combo() const { return combo_; }

  // An editable box just takes the text and keeps its current index, which GetSelIndex allows for.
  // A drop-down list selects the item equal to the text, ignoring case, or nothing when findText
  // returns -1.
  void SetText(const QString &text) override {
    const QSignalBlocker block(combo_);
    if (combo_->isEditable())
      combo_->setEditText(text);
    else
      combo_->setCurrentIndex(combo_->findText(text, Qt::MatchFixedString));
  }
  QString Text() const override { return combo_->currentText(); }

private:
  ComboWidget *combo_;
};

namespace {
// Null until the widget exists. The cast holds because MakePeer creates no other peer type.
ComboBoxPeer *PeerOf(const ComboBox &c) { return static_cast<ComboBoxPeer *>(c.GetPeer()); }
} // namespace

ComboBox::ComboBox(Window *parent, int id) : Control(parent, id, ControlKind::ComboBox) {}

ComboBox::ComboBox(Window *parent, int id, const Rect &rect, std::uint32_t style)
    : Control(parent, id, ControlKind::ComboBox, "", rect, style) {}

// Moves the waiting items into the new widget, then clears the selection Qt made on the first one.
// pending_ is emptied so that the items live in one place only.
std::unique_ptr<WindowPeer> ComboBox::MakePeer() {
  auto peer = std::make_unique<ComboBoxPeer>(*this, detail::ParentWidgetOf(*this));
  {
    const QSignalBlocker block(peer->Combo());
    for (const Item &item : pending_)
      peer->Combo()->addItem(QTextOf(item.text), QVariant::fromValue<qulonglong>(item.data));
    peer->Combo()->setCurrentIndex(-1);
  }
  pending_.clear();
  return peer;
}

// With CBS_SORT the item goes before the first one that is greater, ignoring case, so equals keep
// their order of arrival: "b" added to "A", "B", "c" gets index 2.
int ComboBox::AddString(std::string_view text, std::uintptr_t data) {
  int index = GetCount();
  if (GetStyle() & CBS_SORT) {
    const QString t = QTextOf(text);
    for (int i = 0; i < GetCount(); ++i)
      if (QString::fromStdString(GetString(i)).compare(t, Qt::CaseInsensitive) > 0) {
        index = i;
        break;
      }
  }
  return InsertString(text, index, data);
}

int ComboBox::InsertString(std::string_view text, int index, std::uintptr_t data) {
  const int count = GetCount();
  // An index out of range, -1 included, appends.
  if (index < 0 || index > count)
    index = count;
  if (ComboBoxPeer *p = PeerOf(*this)) {
    const QSignalBlocker block(p->Combo());
    const QString edit = p->Combo()->currentText();
    const int sel = p->Combo()->currentIndex();
    p->Combo()->insertItem(index, QTextOf(text), QVariant::fromValue<qulonglong>(data));
    // Qt selects the first item added to an empty box; the window system selects nothing.
    if (sel < 0) {
      p->Combo()->setCurrentIndex(-1);
      // Resetting the index clears the edit field, so text already typed there is put back.
      if (p->Combo()->isEditable())
        p->Combo()->setEditText(edit);
    }
  } else {
    pending_.insert(pending_.begin() + index, Item{std::string(text), data});
  }
  return index;
}

// Returns the number of items left, or CB_ERR for a bad index.
int ComboBox::DeleteString(int index) {
  if (index < 0 || index >= GetCount())
    return static_cast<int>(CB_ERR);
  if (ComboBoxPeer *p = PeerOf(*this)) {
    const QSignalBlocker block(p->Combo());
    p->Combo()->removeItem(index);
  } else {
    pending_.erase(pending_.begin() + index);
  }
  return GetCount();
}

void ComboBox::ClearList() {
  if (ComboBoxPeer *p = PeerOf(*this)) {
    const QSignalBlocker block(p->Combo());
    p->Combo()->clear();
  }
  pending_.clear();
}

int ComboBox::GetCount() const {
  if (ComboBoxPeer *p = PeerOf(*this))
    return p->Combo()->count();
  return static_cast<int>(pending_.size());
}

std::string ComboBox::GetString(int index) const {
  if (index < 0 || index >= GetCount())
    return {};
  if (ComboBoxPeer *p = PeerOf(*this))
    return Utf8Of(p->Combo()->itemText(index));
  return pending_[static_cast<std::size_t>(index)].text;
}

// The data sits in Qt's default user role, the one addItem, insertItem and itemData also use here;
// changing it means changing them together.
bool ComboBox::SetItemData(int index, std::uintptr_t data) {
  if (index < 0 || index >= GetCount())
    return false;
  if (ComboBoxPeer *p = PeerOf(*this))
    p->Combo()->setItemData(index, QVariant::fromValue<qulonglong>(data));
  else
    pending_[static_cast<std::size_t>(index)].data = data;
  return true;
}

std::uintptr_t ComboBox::GetItemData(int index) const {
  if (index < 0 || index >= GetCount())
    return 0;
  if (ComboBoxPeer *p = PeerOf(*this))
    return static_cast<std::uintptr_t>(p->Combo()->itemData(index).value<qulonglong>());
  return pending_[static_cast<std::size_t>(index)].data;
}

int ComboBox::FindString(int start, std::string_view prefix, bool exact) const {
  const int n = GetCount();
  const QString b = QTextOf(prefix);
  for (int k = 1; k <= n; ++k) {
    // The search starts after start and wraps round, testing start itself last: with 5 items and
    // start 3 the order is 4, 0, 1, 2, 3. A start of -1 begins at 0, and an empty list never
    // reaches the modulo.
    const int i = ((start < 0 ? -1 : start) + k) % n;
    const QString a = QString::fromStdString(GetString(i));
    if (exact ? a.compare(b, Qt::CaseInsensitive) == 0 : a.startsWith(b, Qt::CaseInsensitive))
      return i;
  }
  return static_cast<int>(CB_ERR);
}

int ComboBox::GetSelIndex() const {
  ComboBoxPeer *p = PeerOf(*this);
  if (!p)
    return -1;
  const int i = p->Combo()->currentIndex();
  // A typed text that is not the selected item's leaves no selection.
  if (i >= 0 && p->Combo()->isEditable() && p->Combo()->currentText() != p->Combo()->itemText(i))
    return -1;
  return i;
}

// Needs the widget: before it exists nothing is stored and CB_ERR comes back. Clearing with -1
// returns CB_ERR as well, so that result alone does not mean failure.
int ComboBox::SetSelIndex(int index) {
  ComboBoxPeer *p = PeerOf(*this);
  if (!p)
    return static_cast<int>(CB_ERR);
  const QSignalBlocker block(p->Combo());
  if (index < 0 || index >= GetCount()) {
    p->Combo()->setCurrentIndex(-1);
    if (p->Combo()->isEditable())
      p->Combo()->setEditText(QString());
    return static_cast<int>(CB_ERR);
  }
  p->Combo()->setCurrentIndex(index);
  return index;
}

void ComboBox::LimitText(int chars) {
  // Kept even without a widget, since the peer's constructor reads it.
  limit_ = std::max(chars, 0);
  if (ComboBoxPeer *p = PeerOf(*this))
    if (QLineEdit *e = p->Combo()->lineEdit())
      e->setMaxLength(limit_ > 0 ? limit_ : 32767);
}

void ComboBox::SetEditSel(int start, int end) {
  if (ComboBoxPeer *p = PeerOf(*this))
    if (QLineEdit *e = p->Combo()->lineEdit()) {
      const int len = static_cast<int>(e->text().size());
      if (start < 0) {
        e->deselect();
        return;
      }
      // In a text of 5 characters, (0, -1) selects all 5, while (4, 2) gives length 0 and selects
      // nothing.
      if (end < 0 || end > len)
        end = len;
      e->setSelection(start, std::max(end - start, 0));
    }
}

bool ComboBox::GetDroppedState() const {
  ComboBoxPeer *p = PeerOf(*this);
  return p && p->Combo()->dropped;
}

Rect ComboBox::GetDroppedRect() const {
  ComboBoxPeer *p = PeerOf(*this);
  if (!p || !p->Combo()->dropped)
    return {};
  const QWidget *popup = p->Combo()->view()->window();
  const QRect r(popup->mapToGlobal(QPoint(0, 0)), popup->size());
  // QRect's right() and bottom() are the last pixels inside, Rect's edges lie one past: left 100
  // and width 50 give right() 149 and an edge of 150.
  return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

// Runs through the widget's overrides, so CBN_DROPDOWN and CBN_CLOSEUP are sent here too, unlike
// for selection changes by program.
void ComboBox::ShowDropDown(bool show) {
  if (ComboBoxPeer *p = PeerOf(*this))
    Runtime::Get().Sync([&] { show ? p->Combo()->showPopup() : p->Combo()->hidePopup(); });
}

int ComboBox::GetTopIndex() const {
  ComboBoxPeer *p = PeerOf(*this);
  if (!p || !p->Combo()->dropped)
    return 0;
  int top = 0;
  Runtime::Get().Sync([&] {
    // The row under the viewport's top left corner; an empty list has none and counts as 0.
    const QModelIndex first = p->Combo()->view()->indexAt(QPoint(1, 1));
    top = first.isValid() ? first.row() : 0;
  });
  return top;
}

void ComboBox::SetTopIndex(int index) {
  ComboBoxPeer *p = PeerOf(*this);
  if (!p || index < 0 || index >= GetCount())
    return;
  Runtime::Get().Sync([&] {
    QComboBox *c = p->Combo();
    c->view()->scrollTo(c->model()->index(index, c->modelColumn()),
                        QAbstractItemView::PositionAtTop);
  });
}

void ComboBox::PickItem(int index) {
  if (index < 0 || index >= GetCount())
    return;
  SetSelIndex(index);
  // The CBN_SELCHANGE handler may destroy this control, so it is found again by handle before the
  // second notification.
  const Handle h = GetHandle();
  Notify(CBN_SELCHANGE);
  if (auto *c = dynamic_cast<ComboBox *>(FromHandle(h)))
    c->Notify(CBN_SELENDOK);
}

std::optional<LResult> ComboBox::Respond(const Message &m) {
  // The signed step keeps an index of -1 negative.
  const int w = static_cast<int>(static_cast<std::intptr_t>(m.wParam));
  const char *text = reinterpret_cast<const char *>(m.lParam);
  switch (m.msg) {
  case CB_ADDSTRING:
    return AddString(text ? text : "");
  case CB_INSERTSTRING:
    return InsertString(text ? text : "", w);
  case CB_DELETESTRING:
    return DeleteString(w);
  case CB_RESETCONTENT:
    ClearList();
    return 0;
  case CB_GETCOUNT:
    return GetCount();
  case CB_GETCURSEL:
    return GetSelIndex();
  case CB_SETCURSEL:
    return SetSelIndex(w);
  // The caller's buffer must hold the text's bytes plus the terminator, that is CB_GETLBTEXTLEN +
  // 1.
  case CB_GETLBTEXT: {
    if (w < 0 || w >= GetCount())
      return CB_ERR;
    const std::string s = GetString(w);
    if (m.lParam)
      std::memcpy(reinterpret_cast<char *>(m.lParam), s.c_str(), s.size() + 1);
    return static_cast<LResult>(s.size());
  }
  case CB_GETLBTEXTLEN:
    return w < 0 || w >= GetCount() ? CB_ERR : static_cast<LResult>(GetString(w).size());
  case CB_SETITEMDATA:
    return SetItemData(w, static_cast<std::uintptr_t>(m.lParam)) ? 0 : CB_ERR;
  case CB_GETITEMDATA:
    // The range is tested here because GetItemData's 0 is also a valid value.
    return w < 0 || w >= GetCount() ? CB_ERR : static_cast<LResult>(GetItemData(w));
  case CB_FINDSTRING:
  case CB_FINDSTRINGEXACT:
    return FindString(w, text ? text : "", m.msg == CB_FINDSTRINGEXACT);
  case CB_SELECTSTRING: {
    // Matches by prefix; without a match the selection stays as it was.
    const int i = FindString(w, text ? text : "");
    if (i >= 0)
      SetSelIndex(i);
    return i;
  }
  case CB_LIMITTEXT:
    LimitText(w);
    return 1;
  case CB_SETEDITSEL:
    // Start is the low word and end the high word, both signed: 0xFFFF0000 means 0 to -1, the
    // whole text.
    SetEditSel(static_cast<std::int16_t>(LowWord(static_cast<WParam>(m.lParam))),
               static_cast<std::int16_t>(HighWord(static_cast<WParam>(m.lParam))));
    return 1;
  case CB_GETDROPPEDSTATE:
    return GetDroppedState() ? 1 : 0;
  case CB_SHOWDROPDOWN:
    ShowDropDown(m.wParam != 0);
    return 1;
  case CB_GETTOPINDEX:
    return GetTopIndex();
  default:
    return Control::Respond(m);
  }
}

} // namespace platform

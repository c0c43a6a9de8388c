/*
 * Puts a Windows-style list box on top of a Qt list widget. Until the widget exists, rows collect
 * in pending_; MakePeer builds the widget, moves the rows into it, and from then on the widget
 * holds them, so most methods first ask PeerOf which store applies. Respond unpacks list box
 * messages into calls of these same methods. In the other direction the peer turns Qt's selection
 * signals and viewport mouse events into notifications, mouse messages and drag messages. Methods
 * that change rows or selection run inside Program, which raises program_ so that only a person's
 * changes are reported as selection changes.
 */
#include "platform/controls/list_box.h"

#include "platform/qt/control_peer.h"
#include "platform/qt/mouse_filter.h"
#include "platform/qt/painter_dc.h"
#include "platform/qt/runtime.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cstring>

namespace platform {

using detail::QTextOf;
using detail::Runtime;
using detail::Utf8Of;

namespace {

// Item role that holds the program's data value, kept as qulonglong. Writers and readers must use
// that same type, since value<qulonglong>() is how it comes back.
constexpr int kDataRole = Qt::UserRole + 1;

// Rows of the height the list asks for; owner-drawn rows painted by the parent.
class RowDelegate : public QStyledItemDelegate {
public:
  // Keeps the list's handle, not a pointer, so that each paint can look the control up and find
  // out whether it still exists.
  RowDelegate(QObject *parent, Handle list) : QStyledItemDelegate(parent), list_(list) {}
  // Starting value only: MakePeer replaces it with the measured height before the first row is
  // added.
  int height = 13;
  int extent = 0; // the horizontal extent: rows this wide scroll sideways in a narrower box
  bool ownerDrawn = false;

  // The height is forced, while the width stays the style's own unless an extent is set. With
  // extent 400 in a box 150 wide, each row asks for 400 and the view gets something to scroll
  // sideways.
  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    s.setHeight(height);
    if (extent > 0)
      s.setWidth(extent);
    return s;
  }

  // An owner-drawn row gets nothing from Qt, not even its background: the parent receives
  // WM_DRAWITEM and paints through a context that wraps the same painter. Without a list or a
  // parent the row stays unpainted.
  void paint(QPainter *painter, const QStyleOptionViewItem &option,
             const QModelIndex &index) const override {
    if (!ownerDrawn) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    auto *list = dynamic_cast<ListBox *>(Window::FromHandle(list_));
    if (!list || !list->GetParent())
      return;
    // The parent's handler may change pen, font or clipping on this painter, which Qt goes on
    // using for the next rows; the restore at the end undoes that.
    painter->save();
    detail::PainterDC dc(*painter);
    DrawItemInfo info;
    info.ctlType = ODT_LISTBOX;
    info.ctlId = list->GetId();
    info.itemId = index.row();
    info.itemAction = ODA_DRAWENTIRE;
    // Selected and focus bits follow Qt's flags directly; the disabled bit is the inverse of
    // State_Enabled.
    info.itemState = ((option.state & QStyle::State_Selected) ? ODS_SELECTED : 0u) |
                     ((option.state & QStyle::State_HasFocus) ? ODS_FOCUS : 0u) |
                     ((option.state & QStyle::State_Enabled) ? 0u : ODS_DISABLED);
    info.hwndItem = list_;
    info.dc = &dc;
    const QRect r = option.rect;
    // Right and bottom are exclusive here, whereas QRect::right() is left + width - 1. A row at
    // left 0 with width 100 gives right 100, not 99.
    info.rcItem = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    info.itemData = index.data(kDataRole).value<qulonglong>();
    // Only the handle goes into the guarded call, which looks the parent up again just before
    // sending.
    const Handle parent = list->GetParent()->GetHandle();
    Runtime::Get().Guarded([&] {
      if (Window *p = Window::FromHandle(parent))
        p->SendMessage(WM_DRAWITEM, static_cast<WParam>(info.ctlId),
                       reinterpret_cast<LParam>(&info));
    });
    painter->restore();
  }

private:
  Handle list_;
};

// The list widget with an overlay of inverted bars drawn over its rows.
class ListWidget : public QListWidget {
public:
  using QListWidget::QListWidget;
  // Bars in viewport coordinates, filled by ToggleInvertedRect. They stay where they are when the
  // rows scroll.
  std::vector<QRect> inverted;

protected:
  void paintEvent(QPaintEvent *e) override {
    // The rows must be painted first, since the bars invert the pixels already there.
    QListWidget::paintEvent(e);
    if (inverted.empty())
      return;
    QPainter p(viewport());
    // XOR with white flips every colour bit, so black becomes white and the reverse. Where two
    // bars overlap, the second flip brings the row's own pixels back.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    for (const QRect &r : inverted)
      p.fillRect(r, Qt::white);
  }
};

} // namespace

// Ties one ListBox to its Qt widget: styles are translated once in the constructor, then signals
// and filtered viewport events are turned into what the control and its parent expect.
class ListBoxPeer : public detail::ControlPeer {
public:
  ListBoxPeer(ListBox &owner, QWidget *parent)
      : ControlPeer(owner, new ListWidget(parent)), list_(static_cast<ListWidget *>(Widget())) {
    const std::uint32_t style = owner.GetStyle();
    // The order decides when several style bits are set: LBS_NOSEL wins over LBS_EXTENDEDSEL,
    // which wins over LBS_MULTIPLESEL.
    list_->setSelectionMode((style & LBS_NOSEL)         ? QAbstractItemView::NoSelection
                            : (style & LBS_EXTENDEDSEL) ? QAbstractItemView::ExtendedSelection
                            : (style & LBS_MULTIPLESEL) ? QAbstractItemView::MultiSelection
                                                        : QAbstractItemView::SingleSelection);
    // Lets the view take one row's size for all rows, which holds because the delegate gives every
    // row the same height and extent.
    list_->setUniformItemSizes(true);
    // With per-item scrolling the vertical bar's value counts rows, not pixels. GetTopIndex and
    // SetTopIndex use that value as a row index and would break in pixel mode.
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    list_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded
                                                           : Qt::ScrollBarAlwaysOff);
    list_->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded
                                                             : Qt::ScrollBarAlwaysOff);
    list_->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    delegate_ = new RowDelegate(list_, owner.GetHandle());
    delegate_->ownerDrawn = (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
    list_->setItemDelegate(delegate_);
    // Qt delivers mouse events to the viewport, not to the list widget, so the filter has to sit
    // there. Its peer pointer must be set before the first event arrives, because eventFilter uses
    // it unchecked.
    list_->viewport()->installEventFilter(&viewportFilter_);
    viewportFilter_.peer = this;
    // The list is also the connection's context object, so the handler goes away with it. Both
    // conditions are read at the time of the signal, so a later style change counts.
    QObject::connect(list_, &QListWidget::itemSelectionChanged, list_, [this] {
      if (!program_ && (OwnerControl().GetStyle() & LBS_NOTIFY))
        NotifyLater(LBN_SELCHANGE);
    });
    // Needs no program_ test: a double click comes from a person, not from the methods that change
    // the list.
    QObject::connect(list_, &QListWidget::itemDoubleClicked, list_, [this] {
      if (OwnerControl().GetStyle() & LBS_NOTIFY)
        NotifyLater(LBN_DBLCLK);
    });
  }

  ListWidget *List() const { return list_; }
  RowDelegate *Delegate() const { return delegate_; }

  // Changes by the program do not notify.
  template <class F> auto Program(F &&fn) {
    struct Guard {
      bool &flag;
      bool was;
      ~Guard() { flag = was; }
    } guard{program_, program_};
    program_ = true;
    return fn();
  }

  void SetText(const QString &) override {}
  // The text of the current row, which need not be a selected one; empty when there is no current
  // row.
  QString Text() const override {
    const QListWidgetItem *item = list_->currentItem();
    return item ? item->text() : QString();
  }

  bool dragging = false;

protected:
  // During a drag, Escape cancels it and is swallowed, so it reaches neither the list nor a
  // dialog. Loss of focus cancels too, but that event still goes on to the base class, which has
  // its own use for it.
  bool TranslateEvent(QEvent *e) override {
    if (dragging && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape) {
      EndDrag(DL_CANCELDRAG, QCursor::pos());
      return true;
    }
    if (dragging && e->type() == QEvent::FocusOut)
      EndDrag(DL_CANCELDRAG, QCursor::pos());
    return ControlPeer::TranslateEvent(e);
  }

private:
  struct ViewportFilter : QObject {
    ListBoxPeer *peer = nullptr;
    bool eventFilter(QObject *, QEvent *e) override { return peer->ViewportEvent(e); }
  };

  // Sends one DL_MESSAGE to the parent with the cursor in screen coordinates and returns its
  // answer, or 0 when there is no parent. The info lives on the stack, so it is valid only while
  // the message is handled.
  LResult SendDrag(int notification, QPoint global) {
    LResult answer = 0;
    WithControl([&](Control &c) {
      DragListInfo info{notification, c.GetHandle(), {global.x(), global.y()}};
      if (Window *p = c.GetParent())
        answer = p->SendMessage(DL_MESSAGE, static_cast<WParam>(c.GetId()),
                                reinterpret_cast<LParam>(&info));
    });
    return answer;
  }

  void EndDrag(int notification, QPoint global) {
    // Cleared before the message goes out: if the parent's handler takes the focus away, for
    // instance with a message box, the FocusOut branch must not send a second DL_CANCELDRAG.
    dragging = false;
    SendDrag(notification, global);
  }

  // The items lie on the view's viewport, which has no window of its own: its mouse messages
  // go to the list box (in the list's coordinates), as the window system gives them to the
  // control. Qt handles the event as well.
  void DeliverViewportMouse(QEvent *e) {
    const QEvent::Type t = e->type();
    auto *me = static_cast<QMouseEvent *>(e);
    // Stays 0 for the press, release or double click of a button other than the left, and then
    // nothing is sent. Moves are sent whatever buttons are down.
    std::uint32_t msg = 0;
    if (t == QEvent::MouseMove)
      msg = WM_MOUSEMOVE;
    else if (me->button() == Qt::LeftButton)
      msg = t == QEvent::MouseButtonPress     ? WM_LBUTTONDOWN
            : t == QEvent::MouseButtonRelease ? WM_LBUTTONUP
                                              : WM_LBUTTONDBLCLK;
    if (!msg)
      return;
    // Goes through global coordinates because the event's own position is relative to the
    // viewport, while the control's client area includes the frame around it.
    const QPoint at = list_->mapFromGlobal(me->globalPosition().toPoint());
    Deliver({msg, static_cast<WParam>(detail::KeyFlags(me->buttons(), me->modifiers())),
             MakeLParam(at.x(), at.y())});
  }

  // Sees each viewport event before Qt does; true swallows it, false lets the list handle it as
  // usual. Ordinary lists only pass mouse messages on, drag lists run the drag: press asks the
  // parent, moves report, release drops.
  bool ViewportEvent(QEvent *e) {
    auto *list = dynamic_cast<ListBox *>(&Owner());
    const QEvent::Type t = e->type();
    if (list && !list->IsDragList() &&
        (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease ||
         t == QEvent::MouseButtonDblClick || t == QEvent::MouseMove)) {
      DeliverViewportMouse(e);
      return false;
    }
    if (!list || !list->IsDragList())
      return false;
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
      auto *me = static_cast<QMouseEvent *>(e);
      // A right press during a drag cancels it and is swallowed, so it does not change the
      // selection either.
      if (dragging && me->button() == Qt::RightButton) {
        EndDrag(DL_CANCELDRAG, me->globalPosition().toPoint());
        return true;
      }
      if (me->button() != Qt::LeftButton)
        return false;
      // The list selects the item first, then the parent decides whether a drag begins.
      list_->viewport()->removeEventFilter(&viewportFilter_);
      // Sends the press a second time, straight to the viewport, so that the selection is up to
      // date when the parent is asked. The filter is off meanwhile, otherwise this call would come
      // back here without end.
      QCoreApplication::sendEvent(list_->viewport(), e);
      if (Window::FromHandle(Owner().GetHandle()) == &Owner()) {
        list_->viewport()->installEventFilter(&viewportFilter_);
        // The parent's nonzero answer starts the drag; with 0 the press was a plain selection and
        // later moves pass through.
        dragging = SendDrag(DL_BEGINDRAG, me->globalPosition().toPoint()) != 0;
      }
      return true;
    }
    case QEvent::MouseMove:
      if (!dragging)
        return false;
      SendDrag(DL_DRAGGING, static_cast<QMouseEvent *>(e)->globalPosition().toPoint());
      return true; // the list does not select while an item is dragged
    case QEvent::MouseButtonRelease:
      if (!dragging || static_cast<QMouseEvent *>(e)->button() != Qt::LeftButton)
        return false;
      EndDrag(DL_DROPPED, static_cast<QMouseEvent *>(e)->globalPosition().toPoint());
      // The list also gets the release, to match the press that was sent to it.
      return false;
    default:
      return false;
    }
  }

  ListWidget *list_;
  RowDelegate *delegate_ = nullptr;
  ViewportFilter viewportFilter_;
  bool program_ = false;
};

namespace {
// Null until the control's peer exists; each caller tests for that and falls back to pending_ or
// to a neutral answer.
ListBoxPeer *PeerOf(const ListBox &l) { return static_cast<ListBoxPeer *>(l.GetPeer()); }

// The item is created without an owner; the list widget takes it over when it is added or
// inserted.
QListWidgetItem *MakeItem(std::string_view text, std::uintptr_t data) {
  auto *item = new QListWidgetItem(QTextOf(text));
  item->setData(kDataRole, QVariant::fromValue<qulonglong>(data));
  return item;
}

// Compares without regard to case: the whole text when exact, otherwise only its beginning.
bool StartsWith(const std::string &text, std::string_view prefix, bool exact) {
  const QString a = QString::fromStdString(text);
  const QString b = QTextOf(prefix);
  return exact ? a.compare(b, Qt::CaseInsensitive) == 0 : a.startsWith(b, Qt::CaseInsensitive);
}
} // namespace

ListBox::ListBox(Window *parent, int id) : Control(parent, id, ControlKind::ListBox) {}

ListBox::ListBox(Window *parent, int id, const Rect &rect, std::uint32_t style)
    : Control(parent, id, ControlKind::ListBox, "", rect, style) {}

// Settles the row height, then fills the widget. A height set earlier wins over the font's height,
// and for owner-drawn lists the parent has the last word.
std::unique_ptr<WindowPeer> ListBox::MakePeer() {
  auto peer = std::make_unique<ListBoxPeer>(*this, detail::ParentWidgetOf(*this));
  QListWidget *list = peer->List();
  // Measures with the parent widget's font when there is one, and with the list's own font only
  // otherwise.
  const QFontMetrics fm(detail::ParentWidgetOf(*this) ? detail::ParentWidgetOf(*this)->font()
                                                      : list->font());
  int height = itemHeight_ > 0 ? itemHeight_ : fm.height();
  if (GetStyle() & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) {
    // The parent finds the proposed height in the info and may overwrite it; zero or less keeps
    // the proposal. It is asked once for the whole list, with LBS_OWNERDRAWVARIABLE too, so all
    // rows share one height.
    MeasureItemInfo info{ODT_LISTBOX, GetId(), 0, 0, height, 0};
    if (Window *p = GetParent())
      p->SendMessage(WM_MEASUREITEM, static_cast<WParam>(GetId()), reinterpret_cast<LParam>(&info));
    if (info.itemHeight > 0)
      height = info.itemHeight;
  }
  itemHeight_ = height;
  peer->Delegate()->height = height;
  peer->Delegate()->extent = extent_;
  // The rows go in as they stand: AddString has already put those of a sorted list in place.
  peer->Program([&] {
    for (const Item &item : pending_)
      list->addItem(MakeItem(item.text, item.data));
  });
  // From here on the widget is the only store, and rows kept here as well would be a stale second
  // copy.
  pending_.clear();
  return peer;
}

// A sorted list takes the new row before the first one that is greater, ignoring case. With
// "apple", "Cherry" present, "banana" stops at "Cherry" and gets index 1; "APPLE" also gets 1,
// after its equal. If no row is greater, or without LBS_SORT, it goes to the end.
int ListBox::AddString(std::string_view text, std::uintptr_t data) {
  int index = GetCount();
  if (GetStyle() & LBS_SORT) {
    const QString t = QTextOf(text);
    for (int i = 0; i < GetCount(); ++i)
      if (QString::fromStdString(GetString(i)).compare(t, Qt::CaseInsensitive) > 0) {
        index = i;
        break;
      }
  }
  return InsertString(text, index, data);
}

// Inserts at the given place even in an LBS_SORT list. An index below 0 or past the end appends,
// and the index really used is returned.
int ListBox::InsertString(std::string_view text, int index, std::uintptr_t data) {
  const int count = GetCount();
  if (index < 0 || index > count)
    index = count;
  if (ListBoxPeer *p = PeerOf(*this)) {
    p->Program([&] { p->List()->insertItem(index, MakeItem(text, data)); });
  } else {
    pending_.insert(pending_.begin() + index, Item{std::string(text), data});
  }
  return index;
}

// Answers the number of rows left, or LB_ERR for an index outside the list.
int ListBox::DeleteString(int index) {
  if (index < 0 || index >= GetCount())
    return static_cast<int>(LB_ERR);
  // takeItem removes the row from the widget and gives its ownership to the caller, so it has to
  // be deleted here.
  if (ListBoxPeer *p = PeerOf(*this))
    p->Program([&] { delete p->List()->takeItem(index); });
  else
    pending_.erase(pending_.begin() + index);
  return GetCount();
}

void ListBox::ClearList() {
  if (ListBoxPeer *p = PeerOf(*this))
    p->Program([&] { p->List()->clear(); });
  pending_.clear();
}

int ListBox::GetCount() const {
  if (ListBoxPeer *p = PeerOf(*this))
    return p->List()->count();
  return static_cast<int>(pending_.size());
}

std::string ListBox::GetString(int index) const {
  // The check must come first: for a bad index the widget's item() returns null, which is
  // dereferenced below.
  if (index < 0 || index >= GetCount())
    return {};
  if (ListBoxPeer *p = PeerOf(*this))
    return Utf8Of(p->List()->item(index)->text());
  return pending_[static_cast<std::size_t>(index)].text;
}

bool ListBox::SetItemData(int index, std::uintptr_t data) {
  if (index < 0 || index >= GetCount())
    return false;
  if (ListBoxPeer *p = PeerOf(*this))
    p->Program(
        [&] { p->List()->item(index)->setData(kDataRole, QVariant::fromValue<qulonglong>(data)); });
  else
    pending_[static_cast<std::size_t>(index)].data = data;
  return true;
}

// A bad index gives 0, which a caller cannot tell from a stored 0; LB_GETITEMDATA therefore checks
// the range itself.
std::uintptr_t ListBox::GetItemData(int index) const {
  if (index < 0 || index >= GetCount())
    return 0;
  if (ListBoxPeer *p = PeerOf(*this))
    return static_cast<std::uintptr_t>(p->List()->item(index)->data(kDataRole).value<qulonglong>());
  return pending_[static_cast<std::size_t>(index)].data;
}

// Searches from the row after start, wraps at the end and tries start last. With 5 rows and start
// 3 the order is 4, 0, 1, 2, 3; a negative start begins at row 0. An empty list never enters the
// loop, so there is no division by zero.
int ListBox::FindString(int start, std::string_view prefix, bool exact) const {
  const int n = GetCount();
  for (int k = 1; k <= n; ++k) {
    const int i = ((start < 0 ? -1 : start) + k) % n;
    if (StartsWith(GetString(i), prefix, exact))
      return i;
  }
  return static_cast<int>(LB_ERR);
}

int ListBox::GetSelIndex() const {
  ListBoxPeer *p = PeerOf(*this);
  if (!p || IsMultiSel())
    return -1;
  // Asks for the selected items, not the current row, because a row can be current without being
  // selected.
  const QList<QListWidgetItem *> sel = p->List()->selectedItems();
  return sel.isEmpty() ? -1 : p->List()->row(sel.front());
}

int ListBox::SetSelIndex(int index) {
  ListBoxPeer *p = PeerOf(*this);
  if (!p || IsMultiSel())
    return static_cast<int>(LB_ERR);
  // Index -1 is the request to clear the selection. Any other index outside the list clears it as
  // well, but is answered with LB_ERR.
  if (index < 0 || index >= GetCount()) {
    p->Program([&] { p->List()->clearSelection(); });
    return index == -1 ? -1 : static_cast<int>(LB_ERR);
  }
  p->Program([&] {
    p->List()->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    p->List()->scrollToItem(p->List()->item(index));
  });
  return index;
}

bool ListBox::GetSel(int index) const {
  ListBoxPeer *p = PeerOf(*this);
  return p && index >= 0 && index < GetCount() && p->List()->item(index)->isSelected();
}

// For multiple selection only. A negative index applies select to every row; a valid one changes
// that row alone.
int ListBox::SetSel(int index, bool select) {
  ListBoxPeer *p = PeerOf(*this);
  if (!p || !IsMultiSel() || index >= GetCount())
    return static_cast<int>(LB_ERR);
  p->Program([&] {
    if (index < 0) {
      for (int i = 0; i < GetCount(); ++i)
        p->List()->item(i)->setSelected(select);
    } else {
      p->List()->item(index)->setSelected(select);
      // Selecting a row also moves the caret to it. NoUpdate keeps the move from touching the
      // selection of the other rows.
      if (select)
        p->List()->setCurrentRow(index, QItemSelectionModel::NoUpdate);
    }
  });
  return 0;
}

int ListBox::SelItemRange(bool select, int first, int last) {
  if (!IsMultiSel())
    return static_cast<int>(LB_ERR);
  // Both ends are included. Raising first to 0 matters, since SetSel takes a negative index as
  // "all rows": -2 to 1 must change rows 0 and 1 only.
  for (int i = std::max(first, 0); i <= last && i < GetCount(); ++i)
    SetSel(i, select);
  return 0;
}

int ListBox::GetSelCount() const {
  ListBoxPeer *p = PeerOf(*this);
  if (!p || !IsMultiSel())
    return static_cast<int>(LB_ERR);
  return static_cast<int>(p->List()->selectedItems().size());
}

// Indexes come out in ascending order. It works for single selection too, with at most one entry,
// and is empty before the peer exists.
std::vector<int> ListBox::GetSelIndexes() const {
  std::vector<int> out;
  for (int i = 0; i < GetCount(); ++i)
    if (GetSel(i))
      out.push_back(i);
  return out;
}

int ListBox::GetCaretIndex() const {
  ListBoxPeer *p = PeerOf(*this);
  return p ? p->List()->currentRow() : -1;
}

void ListBox::SetCaretIndex(int index) {
  // Moves the current row without changing what is selected, and without a notification.
  if (ListBoxPeer *p = PeerOf(*this))
    p->Program([&] { p->List()->setCurrentRow(index, QItemSelectionModel::NoUpdate); });
}

int ListBox::GetTopIndex() const {
  ListBoxPeer *p = PeerOf(*this);
  if (!p || GetCount() == 0)
    return 0;
  return p->List()->verticalScrollBar()->value();
}

void ListBox::SetTopIndex(int index) {
  // The inner max keeps the upper bound at 0 for an empty list, as std::clamp needs bounds in
  // order. The scroll bar then limits the value further to its own maximum.
  if (ListBoxPeer *p = PeerOf(*this))
    p->List()->verticalScrollBar()->setValue(std::clamp(index, 0, std::max(GetCount() - 1, 0)));
}

int ListBox::GetItemHeight() const { return itemHeight_; }

void ListBox::SetItemHeight(int height) {
  // Heights outside 1 to 255 are ignored. One set before the peer exists is kept, and MakePeer
  // starts from it.
  if (height <= 0 || height > 255)
    return;
  itemHeight_ = height;
  if (ListBoxPeer *p = PeerOf(*this)) {
    p->Delegate()->height = height;
    // The view does not notice a changed delegate field, so it has to be told to lay out its rows
    // again.
    p->List()->doItemsLayout();
  }
}

// An empty rectangle for a bad index or before the peer exists; otherwise right and bottom are
// exclusive, as in the draw message.
Rect ListBox::GetItemRect(int index) const {
  ListBoxPeer *p = PeerOf(*this);
  if (!p || index < 0 || index >= GetCount())
    return {};
  const QRect r = p->List()->visualItemRect(p->List()->item(index));
  // Client coordinates of the list box: the viewport sits inside the frame.
  const QPoint o = p->List()->viewport()->mapTo(p->List(), r.topLeft());
  return {o.x(), o.y(), o.x() + r.width(), o.y() + r.height()};
}

// The reverse mapping of GetItemRect: client point to viewport, then to a row. A point below the
// last row gives -1.
int ListBox::ItemFromPoint(Point client) const {
  ListBoxPeer *p = PeerOf(*this);
  if (!p)
    return -1;
  const QPoint v = p->List()->viewport()->mapFrom(p->List(), QPoint(client.x, client.y));
  QListWidgetItem *item = p->List()->itemAt(v);
  return item ? p->List()->row(item) : -1;
}

void ListBox::SetHorizontalExtent(int pixels) {
  // Negative widths become 0, which means no extent. The value is stored even without a peer, and
  // MakePeer passes it on.
  extent_ = std::max(pixels, 0);
  if (ListBoxPeer *p = PeerOf(*this))
    Runtime::Get().Sync([&] {
      p->Delegate()->extent = extent_;
      p->List()->doItemsLayout();
    });
}

// Works out the target from the bar's present value and then limits it. At 40 with page step 80
// and maximum 100, a page right aims for 120 and stops at 100. Position counts only for the two
// thumb codes.
void ListBox::ScrollHorizontally(int code, int position) {
  ListBoxPeer *p = PeerOf(*this);
  if (!p)
    return;
  QScrollBar *bar = p->List()->horizontalScrollBar();
  int to = bar->value();
  switch (code) {
  case SB_LINELEFT:
    to -= bar->singleStep();
    break;
  case SB_LINERIGHT:
    to += bar->singleStep();
    break;
  // The page codes have the same values for both directions of scrolling, so "up" means left here.
  case SB_PAGEUP:
    to -= bar->pageStep();
    break;
  case SB_PAGEDOWN:
    to += bar->pageStep();
    break;
  case SB_THUMBPOSITION:
  case SB_THUMBTRACK:
    to = position;
    break;
  case SB_TOP:
    to = bar->minimum();
    break;
  case SB_BOTTOM:
    to = bar->maximum();
    break;
  default:
    // Other codes, such as the end of scrolling, leave the position alone.
    return;
  }
  Runtime::Get().Sync([&] { bar->setValue(std::clamp(to, bar->minimum(), bar->maximum())); });
}

void ListBox::RedrawItem(int index) {
  if (ListBoxPeer *p = PeerOf(*this)) {
    // An index outside the list, -1 for instance, repaints the whole viewport.
    if (index < 0 || index >= GetCount())
      p->List()->viewport()->update();
    else
      p->List()->viewport()->update(p->List()->visualItemRect(p->List()->item(index)));
  }
}

bool ListBox::MakeDragList() {
  if (IsMultiSel())
    return false; // the window system allows drag lists with single selection only
  // Only the flag changes: the viewport filter is installed for every list and asks IsDragList at
  // each event, so this works before or after the peer is made.
  dragList_ = true;
  return true;
}

// The first call with a rectangle shows the bar, a second with the same one removes it. With a
// viewport 1 pixel inside the frame, {5, 21, 105, 23} is stored as x 4, y 20, 100 by 2. A
// different rectangle adds another bar and leaves the first.
void ListBox::ToggleInvertedRect(const Rect &rect) {
  ListBoxPeer *p = PeerOf(*this);
  if (!p)
    return;
  // Client coordinates of the list box to the viewport's.
  const QPoint o = p->List()->viewport()->mapFrom(p->List(), QPoint(rect.left, rect.top));
  const QRect r(o.x(), o.y(), rect.Width(), rect.Height());
  auto &bars = p->List()->inverted;
  auto it = std::find(bars.begin(), bars.end(), r);
  if (it != bars.end())
    bars.erase(it);
  else
    bars.push_back(r);
  p->List()->viewport()->update();
}

int ListItemFromPoint(ListBox &list, Point screen) {
  return list.ItemFromPoint(list.ScreenToClient(screen));
}

// Unpacks wParam and lParam as each message defines them. Messages that are not handled here go to
// Control.
std::optional<LResult> ListBox::Respond(const Message &m) {
  // The detour through a signed type keeps negative indexes: -1 sent as wParam arrives as -1 and
  // means "append", "clear" or "from the start", depending on the message.
  const int w = static_cast<int>(static_cast<std::intptr_t>(m.wParam));
  // For many messages lParam is a number, not a pointer, so only the string messages may read
  // through this.
  const char *text = reinterpret_cast<const char *>(m.lParam);
  switch (m.msg) {
  case LB_ADDSTRING:
    return AddString(text ? text : "");
  case LB_INSERTSTRING:
    return InsertString(text ? text : "", w);
  case LB_DELETESTRING:
    return DeleteString(w);
  case LB_RESETCONTENT:
    ClearList();
    return 0;
  case LB_GETCOUNT:
    return GetCount();
  case LB_GETCURSEL:
    // With multiple selection there is no single selected row, so the caret's row is the answer.
    return IsMultiSel() ? GetCaretIndex() : GetSelIndex();
  case LB_SETCURSEL:
    return SetSelIndex(w);
  case LB_GETSEL:
    return w < 0 || w >= GetCount() ? LB_ERR : GetSel(w) ? 1 : 0;
  // Here the index is in lParam and the flag in wParam, the other way round from most list
  // messages; lParam -1 selects or clears all rows.
  case LB_SETSEL:
    return SetSel(static_cast<int>(m.lParam), m.wParam != 0);
  case LB_GETSELCOUNT:
    return GetSelCount();
  case LB_GETSELITEMS: {
    if (!IsMultiSel())
      return LB_ERR;
    const std::vector<int> sel = GetSelIndexes();
    // wParam is the number of ints the caller's buffer can hold, so no more are copied. With 5
    // rows selected and room for 3, the first 3 are written and 3 is returned.
    const std::size_t n = std::min<std::size_t>(sel.size(), m.wParam);
    if (m.lParam)
      std::copy_n(sel.begin(), n, reinterpret_cast<int *>(m.lParam));
    return static_cast<LResult>(n);
  }
  case LB_SELITEMRANGE:
    return SelItemRange(m.wParam != 0, LowWord(static_cast<WParam>(m.lParam)),
                        HighWord(static_cast<WParam>(m.lParam)));
  case LB_GETTEXT: {
    if (w < 0 || w >= GetCount())
      return LB_ERR;
    const std::string s = GetString(w);
    // Copies the closing zero too, so the buffer needs one byte more than LB_GETTEXTLEN answers.
    // Both lengths count UTF-8 bytes, not characters.
    if (m.lParam)
      std::memcpy(reinterpret_cast<char *>(m.lParam), s.c_str(), s.size() + 1);
    return static_cast<LResult>(s.size());
  }
  case LB_GETTEXTLEN:
    return w < 0 || w >= GetCount() ? LB_ERR : static_cast<LResult>(GetString(w).size());
  case LB_SETITEMDATA:
    return SetItemData(w, static_cast<std::uintptr_t>(m.lParam)) ? 0 : LB_ERR;
  case LB_GETITEMDATA:
    return w < 0 || w >= GetCount() ? LB_ERR : static_cast<LResult>(GetItemData(w));
  case LB_FINDSTRING:
  case LB_FINDSTRINGEXACT:
    return FindString(w, text ? text : "", m.msg == LB_FINDSTRINGEXACT);
  case LB_SELECTSTRING: {
    const int i = FindString(w, text ? text : "");
    if (i >= 0)
      SetSelIndex(i);
    return i;
  }
  case LB_GETTOPINDEX:
    return GetTopIndex();
  case LB_SETTOPINDEX:
    SetTopIndex(w);
    return 0;
  case LB_GETITEMHEIGHT:
    return GetItemHeight();
  case LB_SETITEMHEIGHT:
    SetItemHeight(LowWord(static_cast<WParam>(m.lParam)));
    return 0;
  case LB_GETITEMRECT:
    if (w < 0 || w >= GetCount() || !m.lParam)
      return LB_ERR;
    *reinterpret_cast<Rect *>(m.lParam) = GetItemRect(w);
    return 1;
  // The signed casts keep points left of or above the box negative: the word 0xFFFF is read as -1,
  // not 65535. The answer holds the row in its low word and 1 in the high word when no row was
  // hit; a miss in a list of 10 rows gives row 9 with 1.
  case LB_ITEMFROMPOINT: {
    const int i =
        ItemFromPoint({static_cast<std::int16_t>(LowWord(static_cast<WParam>(m.lParam))),
                       static_cast<std::int16_t>(HighWord(static_cast<WParam>(m.lParam)))});
    return i < 0 ? MakeLParam(std::max(GetCount() - 1, 0), 1) : MakeLParam(i, 0);
  }
  case LB_GETCARETINDEX:
    return GetCaretIndex();
  case LB_SETCARETINDEX:
    SetCaretIndex(w);
    return 0;
  case LB_SETHORIZONTALEXTENT:
    SetHorizontalExtent(w);
    return 0;
  case LB_GETHORIZONTALEXTENT:
    return extent_;
  case WM_HSCROLL:
    // The thumb position travels in the high word and is read as a signed 16-bit number, so it
    // reaches 32767 at most.
    ScrollHorizontally(LowWord(m.wParam), static_cast<std::int16_t>(HighWord(m.wParam)));
    return 0;
  default:
    return Control::Respond(m);
  }
}

} // namespace platform

/*
 * Runs list boxes whose entries can be dragged to another place, deleted, ticked and
 * distinguished, with a DragListData model behind them. A drag passes through BeginDrag, Dragging
 * and then Dropped or CancelDrag, which share dragSource_ and insertMark_. Moves and deletions are
 * logged in the model as from/to pairs, and IndexBeforeChanges follows that log backwards to an
 * entry's earlier index. Edits set modified_, and a model that applies automatically is then told
 * to take them over, in some cases followed by a Reload. ChkDragList adds the check boxes, the
 * colours of distinguished entries, the keys and the menu commands.
 */
#include "ui/controls/drag_list.h"

#include "platform/controls/control.h"
#include "platform/cursor.h"
#include "platform/dc.h"
#include "platform/keyboard.h"
#include "platform/menu.h"
#include "platform/mouse.h"
#include "platform/response_table.h"

#include <algorithm>

using namespace platform;

namespace {

// Passed to UpdateItem without a text, this leaves the entry as it is.
constexpr uint32_t kKeepData = 0xFFFFFFFFu;

// The four-way arrow stands for the application's own move cursor.
Cursor MoveCursor() { return LoadCursor(IDC_SIZEALL); }

int Border() { return GetSystemMetrics(SM_CXBORDER); }

} // namespace

// ---- the model ------------------------------------------------------------------------------

void DragListData::AddResult(int32_t from, int32_t to) {
  results.Reserve(results.count);
  results[results.count++] = dragresult{from, to};
}

int32_t DragListData::IndexBeforeChanges(int32_t position) const {
  // Undoes the newest change first, because each record's indexes refer to the list as it stood at
  // that moment. After the move {1, 3} turned A B C D into A C D B, position 3 goes back to 1 and
  // position 2 to 3.
  for (uint64_t k = results.count; k-- > 0;) {
    const dragresult &r = results[k];
    if (position == r.to) {
      position = r.from;
      continue;
    }
    // As unsigned, a deletion (to = -1) never lies before the position.
    if (static_cast<uint32_t>(r.to) < static_cast<uint32_t>(position))
      --position;
    // Tests the position already lowered above. For the move {3, 1}, position 3 first becomes 2
    // and then stays; testing the old value would wrongly give 3. A deletion {2, -1} takes
    // position 2 back to 3.
    if (position >= r.from)
      ++position;
  }
  return position;
}

// ---- HDragList -------------------------------------------------------------------------------

HDragList::HDragList(Window *parent, int controlId, DragListData *model)
    : ListBox(parent, controlId), flags_(model ? kDragReorder : 0), model_(model) {}

void HDragList::SetupWindow() {
  ListBox::SetupWindow();
  MakeDragList();
}

int HDragList::AddItem(std::string_view text, uint32_t data) {
  return ListBox::AddString(text, data);
}

int HDragList::InsertItem(std::string_view text, int position, uint32_t data) {
  return ListBox::InsertString(text, position, data);
}

bool HDragList::UpdateItem(const char *text, int position, uint32_t data) {
  if (position < 0 || position >= GetCount())
    return false;
  if (text) {
    // The text is changed by deleting and inserting the entry, which loses the selection if it was
    // on this row. Other rows keep their indexes, so only that case needs restoring.
    const int selected = GetSelIndex();
    DeleteString(position);
    ListBox::InsertString(text, position, data);
    if (selected == position)
      SetSelIndex(position);
  } else if (data != kKeepData) {
    SetItemData(position, data);
    RedrawItem(position);
  }
  return true;
}

void HDragList::Reload() {
  ClearList();
  // ChkDragList::DrawItem only ever widens the extent, so it has to be reset here for shorter
  // texts to count.
  SetHorizontalExtent(0);
  if (model_)
    model_->Fill(*this);
  // Cleared after Fill, since the list now shows the model's own state.
  modified_ = false;
}

void HDragList::ApplyIfAuto() {
  // For a model that does not apply automatically, modified_ stays set as the sign of pending
  // changes.
  if (modified_ && model_ && model_->AppliesAutomatically()) {
    model_->Apply(this);
    modified_ = false;
  }
}

void HDragList::ToggleDistinguished(int position, int selectPosition) {
  if (position < 0 || position >= GetCount())
    return;
  SetItemData(position, ItemData(position) ^ kDragDistinguished);
  modified_ = true;
  if (model_ && model_->AppliesAutomatically()) {
    model_->Apply(this);
    Reload();
  } else {
    RedrawItem(position);
  }
  // Comes last because Reload empties the list and with it the selection.
  SetSelIndex(selectPosition);
}

bool HDragList::CanDelete(int position) const {
  if (position < 0 || position >= GetCount())
    return false;
  const uint32_t data = ItemData(position);
  // Comparing with the whole constant demands all of its bits, so a flag that shares only some of
  // them does not protect the entry.
  if ((data & kDragMarked) && (flags_ & kDragProtectMarked) == kDragProtectMarked)
    return false;
  if ((data & kDragDistinguished) &&
      (flags_ & kDragProtectDistinguished) == kDragProtectDistinguished)
    return false;
  return true;
}

void HDragList::DeleteAt(int position) {
  DeleteString(position);
  // Logs the index the entry had at this moment, as IndexBeforeChanges expects; -1 stands for a
  // deletion.
  if (model_)
    model_->AddResult(position, -1);
  modified_ = true;
}

bool HDragList::DeleteEntries(int what) {
  bool deleted = false;
  // -1 removes every entry regardless of protection. -2 spares the marked ones, and the
  // distinguished ones if they are protected. Any other value is a single position, subject to
  // CanDelete.
  if (what == -1 || what == -2) {
    const bool keepDistinguished =
        (flags_ & kDragProtectDistinguished) == kDragProtectDistinguished;
    // Runs backwards so that a deletion does not shift the entries still to be visited.
    for (int i = GetCount() - 1; i >= 0; --i) {
      const uint32_t data = ItemData(i);
      if (what == -2 &&
          ((data & kDragMarked) || ((data & kDragDistinguished) && keepDistinguished)))
        continue;
      DeleteAt(i);
      deleted = true;
    }
  } else if (CanDelete(what)) {
    DeleteAt(what);
    deleted = true;
  }
  return deleted;
}

void HDragList::DeleteItems(int mode, int position) {
  if (!(flags_ & kDragCanDelete) || position < 0)
    return;
  LResult answer = 0;
  // Mode 0 deletes without asking. Otherwise the model decides: mode 1 is sent as the Ctrl
  // variant, modes 2 and 3 as the Shift variant. An answer of 0 stops, kDragDeletePlainly removes
  // this one entry, and any other value is handed back to the model with each question below.
  if (mode == 0)
    answer = kDragDeletePlainly;
  else if (model_)
    answer = model_->Command(*this, mode == 1 ? kDragCtrlDelete : kDragShiftDelete, position);
  if (answer == 0)
    return;
  const int selected = GetSelIndex();
  if (answer == kDragDeletePlainly) {
    if (!DeleteEntries(position))
      return;
    ApplyIfAuto();
    // The selection goes to the entry that moved up, or to the new last one: deleting position 4
    // of five entries selects min(4, 3) = 3.
    if (position == selected && GetCount() > 0) {
      SetSelIndex(std::min(position, GetCount() - 1));
      NotifySelection(true);
    }
    return;
  }
  // A text: the model is asked about every entry, from the last to the first.
  int select = selected;
  for (int i = GetCount() - 1; i >= 0; --i) {
    if (!model_ || !model_->Command(*this, static_cast<uint32_t>(i) | kDragAskDelete, answer))
      continue;
    if (!DeleteEntries(i))
      continue;
    ApplyIfAuto();
    // Follows the selected entry as those before it vanish: with 5 selected, deleting 3 and then 1
    // leaves 3. If the selected entry itself goes, its successor takes over the index.
    if (i < select)
      --select;
  }
  if (GetCount() > 0 && select >= 0) {
    SetSelIndex(std::min(select, GetCount() - 1));
    NotifySelection(true);
  }
}

void HDragList::NotifySelection(bool afterDeletion) {
  int selected = GetSelIndex();
  if (selected < 0 || !model_ || (flags_ & kDragNoSelectionNotes))
    return;
  // The model gets the address of a local variable, valid only during this call. A non-zero answer
  // asks for the mouse tracking to end, which MoveInsertMark carries out on its next call with a
  // different position.
  if (model_->Command(*this, afterDeletion ? kDragSelAfterDelete : kDragSelChanged,
                      reinterpret_cast<LResult>(&selected)))
    MoveInsertMark(-2);
}

// ---- dragging --------------------------------------------------------------------------------

void HDragList::ShowMoveCursor() {
  if (flags_ & kDragMoveCursorShown)
    return;
  SetCursor(MoveCursor());
  flags_ |= kDragMoveCursorShown;
}

bool HDragList::BeginDrag(int item, Point screen) {
  dragSource_ = item;
  // Cleared for each new drag; ShowMoveCursor sets the cursor only while this flag is off.
  flags_ &= ~kDragMoveCursorShown;
  if (item < 0 || item >= GetCount())
    return false;
  const bool inChecks = IsInCheckArea(screen);
  if (!(flags_ & kDragReorder))
    return inChecks; // such lists drag only for ticking
  // A press on a check box may turn out to be a mere tick, so the move cursor waits for Dragging.
  if (!inChecks)
    ShowMoveCursor();
  return true;
}

LResult HDragList::Dragging(int item, Point screen) {
  if (!(flags_ & kDragReorder))
    return kDragKeepCursor;
  const Point client = ScreenToClient(screen);
  const Rect r = GetClientRect();
  if (client.x < r.left || client.x >= r.right || client.y < r.top || client.y >= r.bottom) {
    // Leaving the client area hides the mark but keeps dragSource_, so the drag goes on when the
    // mouse returns.
    MoveInsertMark(-1);
    return DL_STOPCURSOR;
  }
  const int count = GetCount();
  int target;
  // With no entry under the mouse, the first row's height means the start of the list and anything
  // lower its end.
  if (item < 0)
    target = client.y < GetItemHeight() ? 0 : count;
  else
    target = item >= dragSource_ ? item + 1 : item;
  // The mark stands for a gap in front of a row. Dragging entry 1 over entry 3 marks gap 4, just
  // below entry 3; dragging 3 over 1 marks gap 1, just above entry 1.
  MoveInsertMark(std::min(target, count));
  ShowMoveCursor();
  return kDragKeepCursor;
}

void HDragList::Dropped(int item, Point screen) {
  // No mark means that the mouse was last outside the list, the drag was cancelled, or the list
  // drags only for ticking; nothing is moved then.
  if (insertMark_ < 0)
    return;
  // The mark is drawn by inversion, so it must be erased before the rows beneath it change.
  MoveInsertMark(-1);
  const Point client = ScreenToClient(screen);
  const Rect r = GetClientRect();
  const int count = GetCount();
  if (client.x >= r.left && client.x < r.right && client.y >= r.top && client.y < r.bottom &&
      count > 0 && dragSource_ >= 0 && dragSource_ < count) {
    int to = item;
    if (to < 0)
      to = client.y < GetItemHeight() ? 0 : count - 1;
    // The index applies to the list after the source has been taken out, so count - 1 is the last
    // valid place. Moving 1 to 3 in A B C D gives A C D B.
    to = std::min(to, count - 1);
    if (to != dragSource_) {
      // Text and data are fetched first, because DeleteString discards them.
      const std::string text = GetString(dragSource_);
      const uint32_t data = ItemData(dragSource_);
      DeleteString(dragSource_);
      ListBox::InsertString(text, to, data);
      SetSelIndex(to);
      modified_ = true;
      if (model_)
        model_->AddResult(dragSource_, to);
      ApplyIfAuto();
    }
  }
  dragSource_ = -1;
}

void HDragList::CancelDrag(int, Point) {
  MoveInsertMark(-1);
  dragSource_ = -1;
}

void HDragList::DrawInsertMark(int position) {
  const int h = GetItemHeight();
  const int y = h * (position - GetTopIndex());
  if (y < 0)
    return;
  // Inverting the same bar twice restores the pixels, so one method both draws and erases. With a
  // row height of 16 the bar is 160 wide and 20 / 8 + 1 = 3 high.
  ToggleInvertedRect({0, y, 10 * h, y + (h + 4) / 8 + 1});
}

void HDragList::MoveInsertMark(int position) {
  if (insertMark_ == position)
    return;
  // Erases the old bar while insertMark_ still tells where it is.
  if (insertMark_ >= 0)
    DrawInsertMark(insertMark_);
  // NotifySelection only stores -2; the button-up is sent when the next call asks for another
  // position, and that position is then dropped.
  if (insertMark_ == -2) {
    // The model asked to end the list's own mouse tracking: a button-up on the selected row,
    // which leaves the selection as it is.
    insertMark_ = -1;
    const int selected = GetSelIndex();
    const Rect row = GetItemRect(selected >= 0 ? selected : GetTopIndex());
    SendMouseInput(*this, WM_LBUTTONUP, {row.left + 1, row.top + 1});
    return;
  }
  insertMark_ = position;
  if (position >= 0)
    DrawInsertMark(position);
}

// ---- menu and drawing ------------------------------------------------------------------------

int HDragList::CommandEntry() const {
  // contextItem_ is the row the menu was opened on, or -1 below the last entry; without
  // kDragMenuAtMouse commands go to the selected entry.
  return (flags_ & kDragMenuAtMouse) ? contextItem_ : GetSelIndex();
}

void HDragList::ContextMenu(int x, int y) {
  Menu menu;
  // Needs a model, which Respond checks beforehand. The model fills the menu and names the
  // receiver of its commands: 0 for no menu at all, kDragMenuOwnerList for this list, anything
  // else is taken as a Window pointer.
  const LResult owner = model_->Command(*this, kDragFillMenu, reinterpret_cast<LResult>(&menu));
  if (!owner)
    return;
  Point at{x, y};
  int row = GetSelIndex();
  if (x == -1 && y == -1) { // from the keyboard: at the selected row
    const Rect r = GetItemRect(std::max(row, 0));
    at = ClientToScreen({r.left + 4, r.bottom});
  } else {
    // At least 1, to avoid a division by zero. With top index 3 and height 16, a click at y = 40
    // means row 3 + 2 = 5.
    const int h = std::max(GetItemHeight(), 1);
    row = GetTopIndex() + ScreenToClient(at).y / h;
  }
  contextItem_ = row < GetCount() ? row : -1;
  bool moved = false;
  if (!(flags_ & kDragMenuAtMouse) && contextItem_ >= 0 && contextItem_ != GetSelIndex()) {
    // The clicked entry is selected before the menu opens, since the commands will act on the
    // selection; the model hears of it after the menu has closed.
    SetSelIndex(contextItem_);
    moved = true;
  }
  Window *target = owner == kDragMenuOwnerList ? this : reinterpret_cast<Window *>(owner);
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, at, *target);
  if (moved)
    NotifySelection(false);
}

LResult HDragList::EvContextMenu(WParam, LParam lParam) {
  // The casts keep the sign: screens left of or above the primary one have negative coordinates,
  // and the keyboard's -1 arrives as 0xFFFF.
  ContextMenu(static_cast<std::int16_t>(LowWord(static_cast<WParam>(lParam))),
              static_cast<std::int16_t>(HighWord(static_cast<WParam>(lParam))));
  return 0;
}

FontDescription HDragList::RowFont() const {
  // Rows may be measured before the window exists; the parent's font stands in until then.
  if (Exists())
    return GetShownFont();
  return GetParent() ? GetParent()->GetShownFont() : GetShownFont();
}

void HDragList::MeasureItem(MeasureItemInfo &) {}

void HDragList::DrawItem(const DrawItemInfo &info) {
  // An empty owner-drawn list box can send item -1, for which there is no text to fetch.
  if (info.itemId < 0 || !info.dc)
    return;
  DeviceContext &dc = *info.dc;
  const bool selected = info.itemState & ODS_SELECTED;
  dc.FillRect(info.rcItem, Brush{BS_SOLID, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW)});
  dc.SetTextColor(GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  dc.SetBkMode(TRANSPARENT);
  const int x = info.rcItem.left + 2 * Border();
  dc.TabbedTextOut({x, info.rcItem.top}, GetString(info.itemId), {}, x);
  if (info.itemState & ODS_FOCUS)
    dc.DrawFocusRect(info.rcItem);
}

std::optional<LResult> HDragList::Respond(const Message &m) {
  if (m.msg == WM_CONTEXTMENU && model_)
    return EvContextMenu(m.wParam, m.lParam);
  // The list's own selection notice (it goes on to the parent as well).
  if (m.msg == WM_COMMAND && HighWord(m.wParam) == LBN_SELCHANGE &&
      m.lParam == static_cast<LParam>(GetHandle()))
    NotifySelection(false);
  return ListBox::Respond(m);
}

// ---- ChkDragList -----------------------------------------------------------------------------

ChkDragList::ChkDragList(Window *parent, int controlId, uint32_t flags, DragListData *model)
    : HDragList(parent, controlId, model) {
  // Replaces the flags set by the base constructor, so a list that is to be reordered must have
  // kDragReorder among the flags passed in.
  flags_ = model ? flags : 0;
}

bool ChkDragList::IsInCheckArea(Point screen) const {
  // checkWidth_ below 1 means a list without check boxes, where no point counts as inside.
  return checkWidth_ >= 1 && ScreenToClient(screen).x < 2 * Border() + checkWidth_;
}

void ChkDragList::ToggleMark(int position) {
  if (position < 0 || position >= GetCount())
    return;
  const uint32_t data = ItemData(position);
  if ((data & kDragMarked) && (flags_ & kDragKeepMarks))
    return;
  // With kDragOneMarked the marks behave like radio buttons: the old one is removed before the new
  // one is set.
  if (!(data & kDragMarked) && (flags_ & kDragOneMarked))
    for (int i = 0; i < GetCount(); ++i)
      if (ItemData(i) & kDragMarked) {
        SetItemData(i, ItemData(i) & ~kDragMarked);
        RedrawItem(i);
      }
  SetItemData(position, ItemData(position) ^ kDragMarked);
  modified_ = true;
  RedrawItem(position);
  ApplyIfAuto();
}

void ChkDragList::SetChecks(int position, int mode) {
  // Mode 0 clears the mark, 1 sets it and any other value flips it; a negative position applies
  // this to the whole list. Applying the change is left to the caller.
  auto change = [mode](uint32_t data) {
    return mode == 0 ? data & ~kDragMarked : mode == 1 ? data | kDragMarked : data ^ kDragMarked;
  };
  if (position < 0) {
    for (int i = 0; i < GetCount(); ++i)
      SetItemData(i, change(ItemData(i)));
    RedrawItem(-1);
  } else if (position < GetCount()) {
    SetItemData(position, change(ItemData(position)));
    RedrawItem(position);
  }
  modified_ = true;
}

int ChkDragList::ToggleDistinguished(int position) {
  // Answers the position on success, -1 when there is no such entry and -2 when the flags forbid
  // the change.
  if (position < 0 || position >= GetCount())
    return -1;
  if (!(ItemData(position) & kDragDistinguished)) {
    if ((flags_ & kDragDistinguishMarked) && !(ItemData(position) & kDragMarked))
      return -2;
    if (flags_ & kDragOneDistinguished) {
      // This entry's own bit is known to be off here, so the flip below still turns it on.
      for (int i = 0; i < GetCount(); ++i)
        SetItemData(i, ItemData(i) & ~kDragDistinguished);
      RedrawItem(-1);
    }
  } else if (flags_ & kDragKeepDistinguished) {
    return -2;
  }
  SetItemData(position, ItemData(position) ^ kDragDistinguished);
  modified_ = true;
  if (model_ && model_->AppliesAutomatically()) {
    model_->Apply(this);
    Reload();
  } else {
    RedrawItem(position);
  }
  SetSelIndex(position);
  return position;
}

void ChkDragList::Dropped(int item, Point screen) {
  // A drop on its own source inside the check boxes ticks it instead of moving it.
  if (dragSource_ >= 0 && item == dragSource_ && IsInCheckArea(screen)) {
    MoveInsertMark(-1);
    dragSource_ = -1;
    ToggleMark(item);
    return;
  }
  HDragList::Dropped(item, screen);
}

void ChkDragList::MeasureItem(MeasureItemInfo &info) {
  // A bitmap of one pixel is enough, as the context serves only to read the font's metrics.
  MemoryDC dc({1, 1});
  dc.SelectFont(RowFont());
  // The whole text height, not only the ascent: rows as high as the ascent cut off
  // underscores and descenders, and "M31_001" would read as "M31 001".
  info.itemHeight = dc.GetTextMetrics().height;
  // Three quarters of the row, rounded up: a height of 18 gives 18 - 4 = 14. The hit test and the
  // drawing both rely on this value.
  checkWidth_ = (flags_ & kDragCheckBoxes) ? info.itemHeight - info.itemHeight / 4 : 0;
}

void ChkDragList::DrawItem(const DrawItemInfo &info) {
  if (info.itemId < 0 || !info.dc)
    return;
  DeviceContext &dc = *info.dc;
  const Rect &rc = info.rcItem;
  const bool selected = info.itemState & ODS_SELECTED;
  Colour back, text;
  if (info.itemData & kDragDistinguished) {
    back = selected ? kDistinguishedSelBack : kDistinguishedBack;
    text = selected ? kDistinguishedSelText : kDistinguishedText;
  } else {
    back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    text = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  }
  dc.FillRect(rc, Brush{BS_SOLID, back});
  const int border = Border();
  int x = rc.left + 2 * border;
  if (checkWidth_ >= 1) {
    // Centres the box: a 12 pixel box in a row of 16 starts 2 pixels down.
    const int top = rc.top + (rc.Height() - checkWidth_) / 2;
    const Rect box{x, top, x + checkWidth_, top + checkWidth_};
    dc.FrameRect(box, Brush{BS_SOLID, text});
    if (info.itemData & kDragMarked) {
      const Rect in{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
      const int w = in.Width(), h = in.Height();
      const Point a{in.left, in.top + h / 2}, b{in.left + w / 3, in.bottom - 1},
          c{in.right - 1, in.top};
      // Runs along the tick and back one pixel away, which thickens it. In an inner square of 10
      // starting at (0, 0) the corners are (0, 5), (3, 9) and (9, 0).
      const Point tick[] = {a, b, c, {c.x, c.y + 1}, {b.x, b.y - 1}, {a.x, a.y - 1}, a};
      const Pen old = dc.SelectPen(Pen{PS_SOLID, 1, text});
      dc.Polyline(tick);
      dc.SelectPen(old);
    }
    x = rc.left + checkWidth_ + 4 * border;
  }
  dc.SetTextColor(text);
  dc.SetBkMode(TRANSPARENT);
  const std::string s = GetString(info.itemId);
  dc.TabbedTextOut({x, rc.top}, s, {}, x);
  const int width = dc.GetTabbedTextExtent(s, {}).cx + x + 42;
  // The extent follows the widest text drawn so far, so it grows as longer rows come into view.
  if (width > GetHorizontalExtent())
    SetHorizontalExtent(width);
  if (info.itemState & ODS_FOCUS)
    dc.DrawFocusRect(rc);
}

bool ChkDragList::RunCommand(int id) {
  if (model_) {
    // The model sees each command first. Only an answer of 0 lets the built-in handling below run;
    // kDragRefill also reloads the list.
    const LResult answer = model_->Command(*this, kDragMenuCommand, id);
    if (answer == kDragRefill)
      Reload();
    if (answer != 0)
      return true;
  }
  const int entry = CommandEntry();
  switch (id) {
  case kCmDragDistinguish:
    ToggleDistinguished(entry);
    return true;
  case kCmDragToggleMark:
    ToggleMark(entry);
    return true;
  case kCmDragMarkAll:
  case kCmDragInvertMarks:
  case kCmDragUnmarkAll:
    SetChecks(-1, id == kCmDragMarkAll ? 1 : id == kCmDragUnmarkAll ? 0 : 2);
    ApplyIfAuto();
    return true;
  case kCmDragDelete:
    DeleteItems(0, entry);
    return true;
  case kCmDragRemoveUnmarked:
  case kCmDragRemoveAll:
    // Goes straight to DeleteEntries, so neither kDragCanDelete nor the model is asked as in
    // DeleteItems.
    DeleteEntries(id == kCmDragRemoveAll ? -1 : -2);
    ApplyIfAuto();
    return true;
  case kCmDragNothing:
    return true;
  case kCmDragDeleteCtrl:
    DeleteItems(1, entry);
    return true;
  case kCmDragDeleteCtrlShift:
    DeleteItems(3, entry);
    return true;
  case kCmDragPreview:
    // The flag suppresses the selection notes, so CePreview shows the menu item checked while it
    // is off.
    flags_ ^= kDragNoSelectionNotes;
    return true;
  case kCmDragEdit:
    if (entry < 0 || entry >= GetCount())
      return true;
    SetItemData(entry, ItemData(entry));
    modified_ = true;
    if (model_ && model_->Command(*this, kDragEdited, entry) == kDragRefill)
      Reload();
    return true;
  case kCmDragDirectHelp:
    if (Window *parent = GetParent()) {
      // Sends the parent the message a help request for this control would bring, with the mouse
      // position filled in.
      HelpInfo help;
      help.contextType = HELPINFO_WINDOW;
      help.ctrlId = GetId();
      help.item = GetHandle();
      help.mousePos = GetCursorPos();
      parent->SendMessage(WM_HELP, 0, reinterpret_cast<LParam>(&help));
    }
    return true;
  default:
    return false;
  }
}

void ChkDragList::CeDelete(CommandEnabler &ce) {
  ce.Enable((flags_ & kDragMenuDelete) && CanDelete(CommandEntry()));
}

void ChkDragList::CeDeleteFile(CommandEnabler &ce) {
  ce.Enable((flags_ & kDragCanDelete) && CanDelete(CommandEntry()));
}

void ChkDragList::CePreview(CommandEnabler &ce) {
  ce.SetCheck((flags_ & kDragNoSelectionNotes) ? BST_UNCHECKED : BST_CHECKED);
}

void ChkDragList::CeOption(CommandEnabler &ce) {
  // Consecutive option ids stand for consecutive model flags from 0x10 up: the third option tests
  // 0x10 << 2 = 0x40.
  const uint32_t bit = 0x10u << (ce.GetId() - kCmDragOptionFirst);
  ce.SetCheck(model_ && (model_->flags & bit) ? BST_CHECKED : BST_UNCHECKED);
}

std::optional<LResult> ChkDragList::Respond(const Message &m) {
  static const ResponseTable<ChkDragList> table{
      OnCommandRange(kCmDragDistinguish, kCmDragEdit, &ChkDragList::CmCommand),
      OnCommand(kCmDragDirectHelp, &ChkDragList::CmCommand),
      OnCommandEnable(kCmDragDelete, &ChkDragList::CeDelete),
      OnCommandEnableRange(kCmDragDeleteCtrl, kCmDragDeleteCtrlShift, &ChkDragList::CeDeleteFile),
      OnCommandEnable(kCmDragPreview, &ChkDragList::CePreview),
      OnCommandEnableRange(kCmDragOptionFirst, kCmDragOptionLast, &ChkDragList::CeOption),
  };
  // The table comes first, so RunCommand below sees just those menu commands that have no entry in
  // it.
  if (auto r = table.Find(*this, m))
    return r;
  // Menu commands the list does not know belong to the model (the image list's path change).
  if (model_ && m.msg == WM_COMMAND && m.lParam == 0 && HighWord(m.wParam) == 0 &&
      RunCommand(LowWord(m.wParam)))
    return 0;
  if (model_ && m.msg == MSG_COMMAND_PROBE)
    return 1;
  if (m.msg == WM_COMMAND && HighWord(m.wParam) == LBN_DBLCLK &&
      m.lParam == static_cast<LParam>(GetHandle()))
    ToggleDistinguished(GetSelIndex());
  return HDragList::Respond(m);
}

bool ChkDragList::PreProcessMessage(const Message &m) {
  if (m.msg != WM_KEYDOWN)
    return HDragList::PreProcessMessage(m);
  switch (static_cast<int>(m.wParam)) {
  case VK_ESCAPE:
    // Escape is used up only while an insertion mark shows; otherwise it passes on to the base
    // class. With the mark gone, a release moves nothing unless Dragging has set it again.
    if (insertMark_ < 0)
      break;
    MoveInsertMark(-1);
    return true;
  case VK_SPACE:
    ToggleMark(GetSelIndex());
    return true;
  case VK_DELETE:
    // Control counts 1 and Shift 2, which gives the modes of DeleteItems: 0 plain, 1 with Control,
    // 2 with Shift, 3 with both.
    DeleteItems((IsKeyDown(VK_CONTROL) ? 1 : 0) + (IsKeyDown(VK_SHIFT) ? 2 : 0), GetSelIndex());
    return true;
  default:
    break;
  }
  return HDragList::PreProcessMessage(m);
}

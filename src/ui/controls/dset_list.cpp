/*
 * Fills list and combo boxes with the data sets of a host and lets the user drag the selected ones
 * onto other windows. DListBox::Fill leaves out sets that don't suit the requested kind, so it
 * records in values_ which data set each list position stands for, and the selection methods
 * translate through that table. A mouse press and the moves after it step dragState_ from pressed
 * to dragging, while FindDropTarget asks the windows under the cursor by message, passing one
 * shared record. SetBox offers only sets with at least two plot dimensions and can step through a
 * copied plot selection.
 */
#include "ui/controls/dset_list.h"

#include "base/text/text_encoding.h"
#include "datasets/model/brelix_data.h"
#include "datasets/model/data_head.h"
#include "platform/cursor.h"
#include "platform/keyboard.h"
#include "platform/messages.h"
#include "platform/mouse.h"
#include "ui/controls/data_set_host.h"
#include "ui/controls/res/drag_cursors.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace platform;

namespace {

// The data set's mark is bit 0 of its state flags.
constexpr uint32_t kMarkBit = 0x01;
// In pixels and for each axis on its own: a move by (2, 2) is still a click, one by (3, 0) starts
// the drag.
constexpr int kDragThreshold = 2;

DDataHead *ListOf(DataSetHost *client) { return client ? &client->DataSetList() : nullptr; }

// Bytes of text that fit into room without cutting a character.
std::size_t FitUtf8(const char *text, std::size_t length, std::size_t room) {
  return Utf8FitLength(std::string_view(text, length), room);
}

// With noZ set, Z is withheld from the classification, so the set counts as having no z whatever
// the array holds.
uint32_t ShapeOf(BrelixData &set) {
  return ClassifyXYZ(&set.X, &set.Y, set.noZ ? nullptr : &set.Z);
}

// Grids are judged by the 2D z bit alone. The kinds that reach default accept curves, surfaces and
// clouds; kListAnyData also takes any non-zero shape, and kListXAndY also takes sets that have
// both x and y.
bool Takes(int kind, uint32_t shape) {
  switch (kind) {
  case kListAllSets:
    return true;
  case kListGrids:
    return (shape & XyzZ2D) != 0;
  default:
    if (shape & (XyzCurve | XyzSurface | XyzCloud))
      return true;
    if (kind == kListAnyData)
      return shape != 0;
    if (kind == kListXAndY)
      return (shape & (XyzHasX | XyzHasY)) == (XyzHasX | XyzHasY);
    return false;
  }
}

} // namespace

// Created on first use and shared by every caller. FindDropTarget overwrites keys and point on
// each call, so a caller must not expect them to survive the next search.
DragDropRecord &TheDragDropRecord() {
  static DragDropRecord record;
  return record;
}

// --- labels -----------------------------------------------------------------------------------

std::string DListBox::Label(int index, bool current, uint32_t shape, bool marked, const char *name,
                            int maxChars) {
  // Index 4 as the current set, a marked curve with z, gives "5:{2D,z *} name"; an unmarked plain
  // curve that is not current gives "5 (2D) name".
  char number[16];
  std::snprintf(number, sizeof number, current ? "%d:{" : "%d (", index + 1);
  std::string text = number;
  if (shape & XyzCurve) {
    text += "2D";
    if (shape & (XyzSurface | XyzCloud))
      text += ",3D";
    else if (shape & XyzHasZ)
      text += ",z";
  } else if (shape & (XyzSurface | XyzCloud)) {
    text += "3D";
  } else if (shape & (XyzHasX | XyzHasY | XyzHasZ)) {
    // No plottable shape, only single arrays: x and z give "x,z". The comma is added only once
    // something precedes it.
    std::string arrays;
    for (auto [bit, letter] : {std::pair{XyzHasX, "x"}, {XyzHasY, "y"}, {XyzHasZ, "z"}})
      if (shape & bit)
        arrays += (arrays.empty() ? "" : ",") + std::string(letter);
    text += arrays;
  } else {
    text += "---";
  }
  if (marked)
    text += " *";
  text += current ? "} " : ") ";

  const std::size_t nameLength = name ? std::strlen(name) : 0;
  if (maxChars <= 0) {
    text.append(name ? name : "", nameLength);
    return text;
  }
  // The limit counts bytes and covers number, shape and name together. With maxChars 20, room is
  // 18: a longer label keeps at most 15 bytes and gets three dots. For maxChars 1 to 4, room is
  // below 3 and the label comes out empty.
  const std::size_t room = maxChars > 2 ? static_cast<std::size_t>(maxChars - 2) : 0;
  if (text.size() + nameLength <= room) {
    text.append(name ? name : "", nameLength);
    return text;
  }
  // The name does not fit: as much of it as leaves room for "...", cut on a character.
  text.append(name, nameLength);
  const std::size_t keep = room >= 3 ? FitUtf8(text.data(), text.size(), room - 3) : 0;
  text.resize(keep);
  if (room >= 3)
    text += "...";
  return text;
}

// --- DListBox ---------------------------------------------------------------------------------

DListBox::DListBox(Window *parent, int controlId, DataSetHost *client)
    : HListBox(parent, controlId), client_(client), iterator_(ListOf(client)) {}

// Gives the mouse back only if a press or drag of this list still holds it; a capture owned by
// another window is left alone.
DListBox::~DListBox() {
  if (dragState_ > kDragIdle && GetCapture() == this)
    ReleaseCapture();
}

// Moves iterator_, the same one Fill walks with, so it must not be called from inside that loop;
// Fill tests the mark bit on its current set instead. A negative or unknown index counts as
// unmarked.
bool DListBox::IsMarked(int index) {
  BrelixData *set = index >= 0 ? iterator_.MoveTo(static_cast<uint32_t>(index)) : nullptr;
  return set && (set->flags & kMarkBit);
}

int DListBox::Fill(int kind, int key, bool clear, bool markMarked, int maxChars) {
  const int current = client_ ? client_->ActiveDataSet() : -1;
  if (key == -1)
    key = current;
  if (clear)
    ClearList();
  const uint32_t count = iterator_.Count();
  // The loop below also stops at the size of values_, so the table has to cover all sets before it
  // starts.
  if (values_.size() < count)
    values_.assign(count, -1);

  // The entry to select is the first one shown whose data set index is at least key. With sets 0,
  // 2 and 5 shown, key 3 selects set 5 at position 2; key 7 finds none and falls back to the last
  // entry.
  int candidate = -1;
  iterator_.MoveTo(0);
  for (uint32_t i = 0; iterator_.IsValid() && i < values_.size(); iterator_.Next(), ++i) {
    BrelixData *set = iterator_.Current();
    if (!set)
      break;
    const uint32_t shape = ShapeOf(*set);
    if (!Takes(kind, shape))
      continue;
    const int index = static_cast<int>(i);
    const std::string label = Label(index, index == current, shape,
                                    markMarked && (set->flags & kMarkBit), set->comment, maxChars);
    const int position = InsertString(label, -1);
    // The list took no further entry: the user is told, and the entries added so far stay usable.
    if (position < 0) {
      ErrorBox(GetParent(), kDataSetListFull);
      break;
    }
    if (static_cast<size_t>(position) >= values_.size())
      values_.resize(static_cast<size_t>(position) + 1, -1);
    values_[static_cast<size_t>(position)] = index;
    if (candidate < 0 && index >= key)
      candidate = position;
  }
  const int n = GetCount();
  if (candidate < 0)
    candidate = n - 1;
  if (candidate >= 0)
    HListBox::SetSelIndex(candidate);
  return n;
}

// values_ can be longer than the list, as Fill never shrinks it, so the position is checked
// against GetCount too. The -1 of an empty selection passes through as -1.
int DListBox::ValueAt(int position) const {
  if (position < 0 || position >= GetCount() || static_cast<size_t>(position) >= values_.size())
    return -1;
  return values_[static_cast<size_t>(position)];
}

// With multiple selection, the first selected entry speaks for the whole selection.
int DListBox::GetValue() const {
  if (!IsMultiSel())
    return ValueAt(GetSelIndex());
  const std::vector<int> selected = GetSelIndexes();
  return selected.empty() ? -1 : ValueAt(selected.front());
}

int DListBox::GetSelValues(IndexList &values) const {
  values.Reset(0);
  if (IsMultiSel()) {
    for (int position : GetSelIndexes())
      values.Add(ValueAt(position));
  } else if (const int position = GetSelIndex(); position >= 0) {
    values.Add(ValueAt(position));
  }
  return static_cast<int>(values.count);
}

// In a single-selection list, deselecting a position that isn't the selected one changes nothing.
void DListBox::SelectAt(int position, bool select) {
  if (position < 0 || position >= GetCount())
    return; // beyond the list: nothing
  if (IsMultiSel())
    SetSel(position, select);
  else if (select)
    HListBox::SetSelIndex(position);
  else if (GetSelIndex() == position)
    HListBox::SetSelIndex(-1);
}

// Entry i is applied to list position i directly, without a look into values_. An entry needs all
// bits of mask, so a mask of 0 matches every entry. Existing selections are not cleared first.
void DListBox::SelectByEntries(PlotSelection &selection, uint32_t mask) {
  const uint32_t n = std::min<uint32_t>(selection.size, selection.Count());
  for (uint32_t i = 0; i < n; ++i)
    if ((selection.Entry(i).flags & mask) == mask)
      SelectAt(static_cast<int>(i), true);
}

void DListBox::SelectPositions(const IndexList &positions, bool select) {
  for (uint64_t i = 0; i < positions.count; ++i)
    SelectAt(positions.At(static_cast<int64_t>(i)), select);
}

// Zero and above is a position to add to the selection; -1 clears it, -2 selects everything
// (multiple selection only), -3 selects the marked sets and -4 the current one, both after
// clearing.
void DListBox::SelectSpecial(int what) {
  const int n = GetCount();
  if (what >= 0) {
    SelectAt(what, true);
    return;
  }
  switch (what) {
  case -1:
    if (IsMultiSel())
      SetSel(-1, false);
    else
      HListBox::SetSelIndex(-1);
    break;
  case -2:
    if (IsMultiSel())
      SetSel(-1, true);
    break;
  case -3:
  case -4: {
    const int current = client_ ? client_->ActiveDataSet() : -1;
    SelectSpecial(-1);
    // From the bottom up, so that in a single-selection list, where each SelectAt replaces the one
    // before, the topmost match remains: with matches at 5 and 2, position 2 stays selected.
    for (int position = n - 1; position >= 0; --position) {
      const int index = ValueAt(position);
      if (what == -3 ? IsMarked(index) : (index >= 0 && index == current))
        SelectAt(position, true);
    }
    break;
  }
  default:
    break;
  }
}

// Cancelling comes first, while the state still tells that a drag is running; once it is
// overwritten, CancelDrag would return early and the capture and drag cursor would remain.
void DListBox::EnableDrag(bool enable) {
  CancelDrag();
  dragState_ = enable ? kDragIdle : kDragDisabled;
}

void DListBox::CancelDrag() {
  if (dragState_ <= kDragIdle)
    return;
  if (dragState_ >= kDragOverTarget)
    SetCursor(LoadCursor(IDC_ARROW));
  dragState_ = kDragIdle; // first: the capture's change notice finds nothing running
  if (GetCapture() == this)
    ReleaseCapture();
}

// Kinds 1 to 6 are the answers of a drop target, mapped to evenly spaced cursor resources
// beginning at kDragCursorFirst; any other kind shows the "no" cursor.
void DListBox::ShowDragCursor(int kind) {
  if (kind >= 1 && kind <= 6) {
    RegisterDragCursors();
    SetCursor(LoadCursor(ApplicationModule(), kDragCursorFirst + kDragCursorStep * (kind - 1)));
  } else {
    SetCursor(LoadCursor(IDC_NO));
  }
}

// Presses with Shift or Ctrl start no drag, which leaves them to the list box for extending the
// selection. The row comes from the scroll position: top index 3, row height 16 and y 40 give row
// 5.
void DListBox::OnButtonDown(WParam keys, Point at) {
  CancelDrag();
  if (dragState_ == kDragDisabled || (keys & (MK_SHIFT | MK_CONTROL)))
    return;
  const int height = GetItemHeight();
  const int row = GetTopIndex() + (height > 0 ? at.y / height : 0);
  if (at.y < 0 || row >= GetCount())
    return;
  const bool onSelection = IsMultiSel() && GetSelCount() > 1 && GetSel(row);
  dragState_ = onSelection ? kDragPressedOnSelection : kDragPressed;
  pressedAt_ = at;
  SetCapture(*this);
}

void DListBox::OnMouseMove(WParam keys, Point at) {
  DragDropRecord &record = TheDragDropRecord();
  if (dragState_ == kDragPressed || dragState_ == kDragPressedOnSelection) {
    if (std::abs(at.x - pressedAt_.x) <= kDragThreshold &&
        std::abs(at.y - pressedAt_.y) <= kDragThreshold)
      return;
    if (GetCapture() != this)
      return;
    // The dragged sets are taken here, not at the press, because only by now has the list box
    // applied an ordinary press to its selection.
    GetSelValues(record.dragged);
    ShowDragCursor(1);
    dragState_ = kDragOverTarget;
    return;
  }
  // On success record.keys no longer holds the mouse keys but the target's answer from 1 to 6,
  // which serves as the cursor kind.
  if (FindDropTarget(*this, static_cast<int32_t>(keys), at)) {
    ShowDragCursor(record.keys);
    dragState_ = kDragOverTarget;
  } else {
    if (dragState_ != kDragOverNothing)
      ShowDragCursor(0);
    dragState_ = kDragOverNothing;
  }
}

LResult DListBox::OnButtonUp(const Message &m) {
  const WParam keys = m.wParam;
  const Point at = PointOfLParam(m.lParam);
  if (dragState_ == kDragPressedOnSelection) {
    // A click, not a drag, on an item of the selection: that item alone.
    const int height = GetItemHeight();
    const int row = GetTopIndex() + (height > 0 ? at.y / height : 0);
    SetSel(-1, false);
    SelectAt(row, true);
  }
  // The list box sees the release too, so its own press ends where it began.
  const LResult result = HListBox::Respond(m).value_or(0);
  if (dragState_ > kDragPressedOnSelection) {
    if (Window *target = FindDropTarget(*this, static_cast<int32_t>(keys), at)) {
      DragDropRecord &record = TheDragDropRecord();
      // The search has just put the target's answer into keys; the drop message, told from a query
      // by its wParam of 1, carries the mouse keys again.
      record.keys = static_cast<int32_t>(keys);
      target->SendMessage(kMsgDropTargetQuery, 1, reinterpret_cast<LParam>(&record));
    }
  }
  CancelDrag();
  return result;
}

std::optional<LResult> DListBox::Respond(const Message &m) {
  switch (m.msg) {
  case WM_LBUTTONDOWN:
    OnButtonDown(m.wParam, PointOfLParam(m.lParam));
    // The list box must not see this press: it would reduce the multiple selection to the pressed
    // row before it could be dragged. OnButtonUp makes up for it if no drag follows.
    if (dragState_ == kDragPressedOnSelection)
      return 0;
    break;
  case WM_MOUSEMOVE:
    // Moves are kept from the list box during a press or drag, as it would otherwise select the
    // rows the cursor passes.
    if (dragState_ > kDragIdle) {
      OnMouseMove(m.wParam, PointOfLParam(m.lParam));
      return 0;
    }
    break;
  case WM_LBUTTONUP:
    if (dragState_ > kDragIdle)
      return OnButtonUp(m);
    break;
  case WM_CAPTURECHANGED:
    // Another window took the mouse: the press or drag is over.
    if (dragState_ > kDragIdle && static_cast<Handle>(m.lParam) != GetHandle())
      CancelDrag();
    break;
  default:
    break;
  }
  return HListBox::Respond(m);
}

bool DListBox::PreProcessMessage(const Message &m) {
  if (m.msg == WM_KEYDOWN) {
    const int vk = static_cast<int>(m.wParam);
    if (vk == VK_ESCAPE && dragState_ > kDragIdle) {
      CancelDrag();
      return true;
    }
    // For these requests, wParam 2 (C) or 3 (V), lParam is the selected data set's index or -1,
    // not a pointer to the record as with 0 and 1; a receiver must look at wParam first.
    if ((vk == 'C' || vk == 'V') && IsKeyDown(VK_CONTROL) && !IsKeyDown(VK_SHIFT)) {
      if (Window *parent = GetParent())
        parent->SendMessage(kMsgDropTargetQuery, vk == 'C' ? 2 : 3,
                            static_cast<LParam>(GetValue()));
      return true;
    }
  }
  return HListBox::PreProcessMessage(m);
}

// Starts at the window under the cursor and climbs through its parents. An answer from 1 to 6
// accepts, kDropRefused ends the search, and any other answer passes the question on to the
// parent.
Window *FindDropTarget(Window &list, int32_t keys, Point clientPoint) {
  DragDropRecord &record = TheDragDropRecord();
  record.keys = keys;
  record.point = list.ClientToScreen(clientPoint);
  for (Window *w = WindowFromPoint(record.point); w; w = w->GetParent()) {
    const LResult answer =
        w->SendMessage(kMsgDropTargetQuery, 0, reinterpret_cast<LParam>(&record));
    if (answer >= 1 && answer <= 6) {
      record.keys = static_cast<int32_t>(answer);
      return w;
    }
    if (answer == kDropRefused)
      return nullptr;
  }
  return nullptr;
}

// --- SetBox -----------------------------------------------------------------------------------

SetBox::SetBox(Window *parent, int controlId, DataSetHost *client, int initialKey)
    : IdxComboBox(parent, controlId, initialKey, 0), client_(client), selection_(ListOf(client)) {}

// Answers 1 when an entry was added, 0 when the set has too few dimensions and is passed over, and
// -1 when there is no such set or the box is full. The position of selection_ is restored on every
// path, so looking at a set doesn't change which one is current there.
int SetBox::GenerateItem(int index) {
  const uint32_t savedIndex = selection_.index;
  BrelixData *savedNode = selection_.node;
  int answer = 1;
  BrelixData *set = index >= 0 ? selection_.MoveTo(static_cast<uint32_t>(index)) : nullptr;
  if (!set) {
    answer = -1;
  } else if (GetPlotDim(*set) < 2) {
    answer = 0;
  } else {
    char text[32];
    std::snprintf(text, sizeof text, "%d. Datensatz", index + 1);
    if (InsertString(text, -1) < 0) {
      ErrorBox(GetParent(), kDataSetListFull);
      answer = -1;
    }
  }
  selection_.index = savedIndex;
  selection_.node = savedNode;
  return answer;
}

// A negative key leaves selection_ at the set where it was.
void SetBox::Refill(int key) {
  Fill(static_cast<int>(selection_.Count()), key);
  if (key >= 0)
    selection_.MoveTo(static_cast<uint32_t>(key));
}

// Reads the set's dimension afresh, since the data may have changed after the box was filled, and
// puts selection_ back afterwards.
bool SetBox::SelectedIsPlottable() {
  const int value = GetValue();
  if (value < 0)
    return false;
  const uint32_t savedIndex = selection_.index;
  BrelixData *savedNode = selection_.node;
  BrelixData *set = selection_.MoveTo(static_cast<uint32_t>(value));
  const bool plottable = set && GetPlotDim(*set) >= 2;
  selection_.index = savedIndex;
  selection_.node = savedNode;
  return plottable;
}

// Takes over the other selection as a whole; SelectNextShown later walks this copy. Selected sets
// the box doesn't list are skipped, as SelectValue answers below zero for them.
void SetBox::SelectFirstShown(PlotSelection &other) {
  selection_ = other;
  for (uint32_t i = 0; i < selection_.size; ++i)
    if ((selection_.Entry(i).flags & PsSelected) && SelectValue(static_cast<int>(i)) >= 0)
      return;
}

// Continues after the box's present value, which each success moves on: with sets 1 and 4 selected
// and shown and 1 in the box, the calls return 4 and then -1. An empty box starts at 0.
int SetBox::SelectNextShown(bool fromStart) {
  const int start = fromStart ? 0 : GetValue() + 1;
  for (uint32_t i = static_cast<uint32_t>(std::max(start, 0)); i < selection_.size; ++i)
    if ((selection_.Entry(i).flags & PsSelected) && SelectValue(static_cast<int>(i)) >= 0)
      return static_cast<int>(i);
  return -1;
}

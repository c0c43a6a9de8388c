/*
 * Keeps a plot's diagrams and, in a second list of the same class, their undo steps. The plot's
 * list holds DiagramEntry nodes and the undo list UndoEntry nodes; the casts are unchecked, so
 * each method must be called on the list it is meant for. New steps pass through PushUndo, which
 * puts the newest at index 0 and trims the oldest from the end. Undo and redo exchange diagram
 * objects between the two lists without copying, so an entry's target has to follow the object
 * that stands in the plot.
 */
#include "diagram/list/diagram_list.h"

#include "base/text/text_encoding.h"
#include "diagram/diagram.h"

#include <cstring>
#include <new>
#include <string_view>
#include <utility>

int32_t DiagramList::maxUndoLevels = 10;

// Null gives an empty title; a long one is cut so that the terminating zero still fits.
void DiagramNode::SetTitle(const char *text) {
  const std::string_view s = text ? text : "";
  const size_t n = Utf8FitLength(s, kDiagramTitleRoom - 1);
  std::memcpy(title, s.data(), n);
  title[n] = 0;
}

DiagramEntry::~DiagramEntry() { delete diagram; }

// Only the snapshot is owned. The target points to a diagram held elsewhere and is null for a
// deletion.
UndoEntry::~UndoEntry() { delete snapshot; }

// ---- the plot's diagrams ----

void DiagramList::Clear() {
  while (nodes.Count() > 0)
    delete static_cast<DiagramNode *>(nodes.Remove(0));
}

int32_t DiagramList::CurrentIndex() const {
  return nodes.Count() > 0 && current >= 0 && current < Count() ? current : -1;
}

int32_t DiagramList::SetCurrent(int32_t i) {
  // -1 only asks for the current index and changes nothing.
  if (i == -1)
    return CurrentIndex();
  if (i < 0 || i >= Count())
    return -1;
  current = i;
  return i;
}

// The new entry owns the diagram from here on and deletes it with itself, unless Take hands it out
// first.
int32_t DiagramList::Insert(Diagram *diagram, const char *title, int32_t i) {
  auto *entry = new DiagramEntry;
  entry->diagram = diagram;
  entry->SetTitle(title);
  return static_cast<int32_t>(nodes.Insert(entry, i));
}

DiagramEntry *DiagramList::EntryAt(int32_t i) const {
  return static_cast<DiagramEntry *>(static_cast<DiagramNode *>(nodes.GetNode(i)));
}

Diagram *DiagramList::GetAt(int32_t i) const {
  const DiagramEntry *e = EntryAt(i);
  return e ? e->diagram : nullptr;
}

int32_t DiagramList::IndexOf(const Diagram *diagram) const {
  const ListNode *n = nodes.GetNode(0);
  for (int32_t i = 0; i < Count(); ++i, n = n->next)
    if (static_cast<const DiagramEntry *>(static_cast<const DiagramNode *>(n))->diagram == diagram)
      return i;
  return -1;
}

bool DiagramList::Move(int32_t from, int32_t to) {
  const int64_t placed = nodes.Move(from, to);
  if (placed < 0)
    return false;
  // The list may place the node elsewhere than asked, so the indices below follow the position it
  // returned.
  to = static_cast<int32_t>(placed);
  // The current and the marked index follow their diagrams.
  for (int32_t *index : {&current, &marked}) {
    // Moving 1 to 3 turns index 1 into 3, 2 into 1 and 3 into 2. An index of -1 matches no case
    // and stays.
    if (*index == from)
      *index = to;
    else if (*index > from && *index <= to)
      --*index;
    else if (*index >= to && *index < from)
      ++*index;
  }
  return true;
}

// Must run after the node has left the list, since it compares with the new count. If the current
// diagram was last, the one before it becomes current; removing the only one gives -1. Otherwise
// the diagram that moves up takes over.
void DiagramList::Removed(int32_t i) {
  if (current > i || current == Count())
    --current;
  if (marked == i)
    marked = -1;
  else if (marked > i)
    --marked;
}

Diagram *DiagramList::Take(int32_t i) {
  auto *entry = EntryAt(i);
  if (!entry)
    return nullptr;
  nodes.Remove(i);
  Removed(i);
  // Emptying the entry first keeps its destructor from deleting the diagram that goes to the
  // caller.
  Diagram *d = std::exchange(entry->diagram, nullptr);
  delete entry;
  return d;
}

void DiagramList::Delete(int32_t i) {
  if (i < 0 || i >= Count())
    return;
  delete static_cast<DiagramNode *>(nodes.Remove(i));
  Removed(i);
}

// ---- the plot's list with its undo list ----

void DiagramList::PushChange(Diagram *diagram, DiagramList &undo) {
  if (!diagram || !diagram->undoSnapshot)
    return;
  const DiagramEntry *entry = EntryAt(IndexOf(diagram));
  undo.PushChangeTitled(diagram, entry ? entry->title : "");
}

void DiagramList::PushAllChanges(DiagramList &undo) {
  for (int32_t i = 0; i < Count(); ++i) {
    DiagramEntry *entry = EntryAt(i);
    if (entry->diagram && entry->diagram->undoSnapshot)
      undo.PushChangeTitled(entry->diagram, entry->title);
  }
}

// Swaps the diagram in the plot with the snapshot of its newest matching entry. The same entry
// then serves the opposite direction, so no diagram is copied or freed. False when there is
// nothing to do or a deletion has to be undone first.
bool DiagramList::UndoRedo(int32_t index, bool redo, DiagramList &undo) {
  if (index == -1)
    index = CurrentIndex();
  DiagramEntry *entry = EntryAt(index);
  if (!entry || !entry->diagram)
    return false;
  Diagram *d = entry->diagram;
  const int32_t wanted = redo ? UndoUndone : UndoChange;
  UndoEntry *found = nullptr;
  for (int32_t i = 0; i < undo.Count() && !found; ++i) {
    UndoEntry *u = undo.UndoAt(i);
    if (u->kind == UndoDeleted) {
      if (!redo)
        return false; // a deletion is undone first, by restoring the diagram
      // Deletions do not stand in the way of a redo.
      continue;
    }
    if (u->target == d && u->kind == wanted)
      found = u;
  }
  if (!found || !entry->undoable || !found->snapshot)
    return false;
  Diagram *s = found->snapshot;
  // With D in the plot and S in the entry, S goes into the plot while the entry holds D and names
  // S as its target, which is how a later redo finds it.
  found->snapshot = d;
  found->target = s;
  // Turns a change into an undone change and back, which needs the two kinds to be opposite
  // numbers.
  found->kind = -found->kind;
  entry->diagram = s;
  char title[kDiagramTitleRoom];
  std::memcpy(title, entry->title, sizeof title);
  std::memcpy(entry->title, found->title, sizeof title);
  std::memcpy(found->title, title, sizeof title);
  return true;
}

void DiagramList::ResetUndo() {
  for (int32_t i = 0; i < Count(); ++i)
    if (Diagram *d = GetAt(i)) {
      // A snapshot still pending is dropped before the diagram takes on the present undo setting.
      d->DiscardUndoSnapshot();
      d->EnableUndo(UndoEnabled());
    }
}

// ---- the undo list ----

UndoEntry *DiagramList::UndoAt(int32_t i) const {
  return static_cast<UndoEntry *>(static_cast<DiagramNode *>(nodes.GetNode(i)));
}

void DiagramList::RemoveAndDelete(int32_t i) { delete static_cast<DiagramNode *>(nodes.Remove(i)); }

// Takes over the entry in every case and deletes it at once when undo is off.
void DiagramList::PushUndo(UndoEntry *entry) {
  if (!entry)
    return;
  if (!UndoEnabled()) {
    delete entry;
    return;
  }
  // A new change drops the redo chain of its diagram: the undone entries that lead back to
  // the object now in the plot.
  const Diagram *p = entry->target;
  while (p) {
    int32_t k = 0;
    while (k < Count() && !(UndoAt(k)->target == p && UndoAt(k)->kind == UndoUndone))
      ++k;
    if (k == Count())
      break;
    // Each undone entry's snapshot is the target of the next one in the chain. After two undos the
    // first entry found leads to the second, and both go. The pointer must be read before the
    // entry is deleted along with its snapshot.
    p = UndoAt(k)->snapshot;
    RemoveAndDelete(k);
  }
  nodes.Insert(entry, 0);
  // Once this entry is undone its snapshot is the object in the plot; the older entry of the
  // same diagram must name that one.
  if (entry->target)
    for (int32_t k = 1; k < Count(); ++k)
      if (UndoAt(k)->target == entry->target) {
        // Only the nearest older entry names this target; those behind it were already redirected
        // when later changes came in.
        UndoAt(k)->target = entry->snapshot;
        break;
      }
  TrimUndo();
}

void DiagramList::PushChangeTitled(Diagram *diagram, const char *title) {
  if (!diagram || !diagram->undoSnapshot)
    return;
  if (!UndoEnabled()) {
    // With undo off the pending snapshot is dropped, so it does not linger in the diagram.
    diagram->DiscardUndoSnapshot();
    return;
  }
  Diagram *snapshot = diagram->DetachUndoSnapshot();
  if (!snapshot)
    return; // undo is disabled for this diagram
  auto *entry = new UndoEntry;
  entry->snapshot = snapshot;
  entry->target = diagram;
  entry->kind = UndoChange;
  entry->SetTitle(title);
  PushUndo(entry);
}

// For operations that have no pending snapshot: a copy of the diagram becomes the undo step, and
// the source keeps its own object.
void DiagramList::PushCopy(const DiagramEntry *source) {
  if (!UndoEnabled() || !source || !source->diagram)
    return;
  Diagram *copy = nullptr;
  try {
    copy = new Diagram(*source->diagram, true);
  } catch (const std::bad_alloc &) {
    return; // the operation goes on without an undo step
  }
  auto *entry = new UndoEntry;
  entry->snapshot = copy;
  entry->target = source->diagram;
  entry->kind = UndoChange;
  std::memcpy(entry->title, source->title, sizeof entry->title);
  PushUndo(entry);
}

// Takes over the diagram, and deletes it immediately when undo is off, so the caller must not use
// it afterwards.
void DiagramList::PushDeleted(Diagram *diagram, const char *title, int32_t position) {
  if (!diagram)
    return;
  if (!UndoEnabled()) {
    delete diagram;
    return;
  }
  auto *entry = new UndoEntry;
  entry->snapshot = diagram;
  entry->target = nullptr;
  entry->kind = UndoDeleted;
  entry->position = position;
  entry->SetTitle(title);
  PushUndo(entry);
}

// Searches from the newest entry. Mode 0 finds the diagram's redo step, mode 1 its last change
// unless a newer deletion comes first, mode 2 the newest deletion, and mode 3 whichever of the
// last two is newer. -1 when nothing fits.
int32_t DiagramList::FindUndo(const Diagram *diagram, int mode) const {
  for (int32_t i = 0; i < Count(); ++i) {
    const UndoEntry *u = UndoAt(i);
    const bool deleted = u->kind == UndoDeleted;
    switch (mode) {
    case 0:
      if (u->target == diagram && u->kind == UndoUndone)
        return i;
      break;
    case 1:
      if (deleted)
        return -1;
      if (u->target == diagram && u->kind == UndoChange)
        return i;
      break;
    case 2:
      if (deleted)
        return i;
      break;
    case 3:
      if (deleted || (u->target == diagram && u->kind == UndoChange))
        return i;
      break;
    default:
      return -1;
    }
  }
  return -1;
}

Diagram *DiagramList::TakeUndoEntry(int32_t i) {
  UndoEntry *u = UndoAt(i);
  if (!u)
    return nullptr;
  nodes.Remove(i);
  // The snapshot passes to the caller, so it is cleared before the entry is deleted.
  Diagram *d = std::exchange(u->snapshot, nullptr);
  delete u;
  return d;
}

void DiagramList::TrimUndo() {
  // A negative limit counts as 0, which empties the list; otherwise the oldest entries at the end
  // go first.
  const int32_t limit = maxUndoLevels > 0 ? maxUndoLevels : 0;
  while (Count() > limit)
    RemoveAndDelete(Count() - 1);
}

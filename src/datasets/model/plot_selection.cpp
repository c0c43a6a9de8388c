/*
 * Keeps a flag word and a colour for each data set beside the client's list and carries them along
 * when the list is rearranged. Walks with MoveTo and Next pass through IsValid, which adds entries
 * for sets that came later. RefreshEntry takes the line, symbol, label and colour state from the
 * set's layout, while the selection, axis and reference bits live in the entry alone. Methods that
 * must keep the iterator's position save the index and end with RestoreIndex.
 */
#include "datasets/model/plot_selection.h"

#include <algorithm>

namespace {
bool LayoutDiffers(const PlotEntry &e, const BrelixData &set) {
  return bool(e.flags & PsLine) != (set.line.density >= 1) ||
         bool(e.flags & PsSymbols) != (set.symbol >= 1) ||
         bool(e.flags & PsDataLabels) != set.HasDataLabels() ||
         e.color != static_cast<uint16_t>(set.colors.colorIndex);
}
} // namespace

PlotSelection::PlotSelection(DDataHead *client) : DDtIterator(client) { Allocate(); }

PlotSelection::PlotSelection(const PlotSelection &other) : DDtIterator(other.client) {
  Assign(other);
}

void PlotSelection::Assign(const PlotSelection &other) {
  if (&other == this)
    return;
  const std::vector<PlotEntry> copy(other.entries.begin(), other.entries.begin() + other.size);
  index = other.index;
  client = other.client;
  node = other.node;
  // Allocate sizes the entries by the client taken over above, so it must follow that assignment.
  // Entries beyond other's size keep their defaults.
  Allocate();
  std::copy_n(copy.begin(), std::min<size_t>(size, copy.size()), entries.begin());
}

void PlotSelection::Allocate() {
  size = Count();
  // An empty list still gets one entry while size stays 0, which gives CurrentEntry and EntryValue
  // something to fall back on.
  entries.assign(std::max<uint32_t>(size, 1), PlotEntry{});
}

void PlotSelection::RestoreIndex(uint32_t i) {
  index = i;
  // The node belongs to the index just left; Current looks the right one up when it is next
  // needed.
  node = nullptr;
}

void PlotSelection::Grow(uint32_t newSize) {
  const uint32_t old = size;
  if (newSize <= old)
    return;
  entries.resize(newSize, PlotEntry{});
  // Set before the refresh: RefreshRange comes back through IsValid, which would otherwise call
  // Grow again without end.
  size = newSize;
  RefreshRange(old, newSize - old);
}

bool PlotSelection::IsValid() {
  const uint32_t count = Count();
  if (index >= count)
    return false;
  if (index >= size)
    Grow(count);
  return true;
}

PlotEntry *PlotSelection::CurrentEntry() { return IsValid() ? &entries[index] : &entries[0]; }

// Being const, this does not grow the entries. Flags 3 and colour 5 give 3 x 65536 + 5 = 196613.
uint32_t PlotSelection::EntryValue() const {
  const PlotEntry &e = index < size ? entries[index] : entries[0];
  return uint32_t{e.flags} << 16 | e.color;
}

void PlotSelection::SetEntryValue(uint32_t v) {
  PlotEntry *e = CurrentEntry();
  e->flags = static_cast<uint16_t>(v >> 16);
  e->color = static_cast<uint16_t>(v & 0xFFFF);
}

void PlotSelection::RefreshEntry() {
  if (!IsValid())
    return;
  const BrelixData *set = Current();
  if (!set)
    return;
  PlotEntry &e = entries[index];
  uint16_t f = e.flags & ~(PsLine | PsSymbols | PsDataLabels);
  if (set->line.density >= 1)
    f |= PsLine;
  if (set->symbol >= 1)
    f |= PsSymbols;
  if (set->HasDataLabels())
    f |= PsDataLabels;
  e.flags = f;
  e.color = static_cast<uint16_t>(set->colors.colorIndex);
}

void PlotSelection::RefreshRange(uint32_t start, uint32_t n) {
  const uint32_t saved = index;
  for (uint32_t i = start; i < start + n; ++i)
    if (MoveTo(i))
      RefreshEntry();
  RestoreIndex(saved);
}

// The walk leaves the iterator behind the last set, so a caller that needs its position must save
// it.
bool PlotSelection::SyncWithLayouts(bool check) {
  bool differs = false;
  for (BrelixData *set = MoveTo(0); set; set = Next()) {
    // The comparison has to come before RefreshEntry, which overwrites the very bits and colour it
    // looks at.
    if (check && !differs && (entries[index].flags & PsSelected))
      differs = LayoutDiffers(entries[index], *set);
    RefreshEntry();
  }
  return check && differs;
}

int PlotSelection::CountFlagged(uint16_t mask) {
  int n = 0;
  for (BrelixData *set = MoveTo(0); set; set = Next())
    if (entries[index].flags & mask)
      ++n;
  return n;
}

int PlotSelection::FirstShownPlotDim() {
  const uint32_t saved = index;
  int dim = -1;
  for (BrelixData *set = MoveTo(0); set; set = Next())
    if (entries[index].flags & PsSelected) {
      dim = GetPlotDim(*set);
      break;
    }
  RestoreIndex(saved);
  return dim;
}

void PlotSelection::SetAllFlagWords(uint16_t w) {
  for (uint32_t i = 0; i < size; ++i)
    entries[i].flags = w;
}

void PlotSelection::SetFlagOnAll(uint16_t mask, bool set) {
  for (uint32_t i = 0; i < size; ++i)
    entries[i].flags = set ? (entries[i].flags | mask) : (entries[i].flags & ~mask);
}

// For an insertion the list must already hold the new sets, because their entries are filled from
// the layouts found at from.
bool PlotSelection::Rearranged(uint32_t from, uint32_t to, uint32_t n) {
  const uint32_t saved = index;
  const bool insertion = to == DDataHead::kInsert;
  // Summed in 64 bits so that a large from + n cannot wrap and pass the size checks.
  const uint64_t end = uint64_t{from} + n;
  // An insertion always needs an entry per set: the entries behind it move up.
  if (size < end || (insertion && size < Count()))
    Grow(Count());
  if (size < end)
    return false;
  // Where each old position went; entries that stay keep their place.
  std::vector<PlotEntry> old(entries.begin(), entries.begin() + size);
  std::vector<int64_t> target(size);
  for (uint32_t i = 0; i < size; ++i)
    target[i] = i;
  bool fresh = false;
  if (insertion) {
    if (n == 0)
      return false;
    // With 5 entries after growth, from 1 and n 2, entry 1 goes to 3 and 2 to 4; entries 3 and 4
    // would leave the range and are dropped.
    for (uint32_t i = from; i < size; ++i)
      target[i] = i + uint64_t{n} < size ? int64_t{i + n} : -1;
    fresh = true;
  } else if (n > 0 && to == from) {
    // With 5 entries, from 1 and n 2, entries 1 and 2 vanish and 3 and 4 go to 1 and 2. The size
    // stays 5, with defaults in the last two places.
    for (uint32_t i = from; i < size; ++i)
      target[i] = i < end ? -1 : int64_t{i} - n;
  } else if (n == 0) {
    if (from >= size || to >= size || from == to)
      return false;
    target[from] = to;
    target[to] = from;
  } else {
    // A target inside the block or directly behind it moves nothing.
    if (to > size || to == end || (from < to && to < end))
      return false;
    // Moving from 1, n 2, to 5 sends 1 and 2 to 3 and 4, while 3 and 4 close up to 1 and 2.
    if (to > from) {
      for (uint32_t i = from; i < to; ++i)
        target[i] = i < end ? int64_t{i} + (to - end) : int64_t{i} - n;
    } else {
      for (uint32_t i = to; i < end; ++i)
        target[i] = i >= from ? int64_t{i} - (from - to) : int64_t{i} + n;
    }
  }
  bool renumbered = false;
  std::fill(entries.begin(), entries.begin() + size, PlotEntry{});
  for (uint32_t i = 0; i < size; ++i) {
    if (target[i] < 0)
      continue;
    PlotEntry e = old[i];
    if (target[i] != i && (e.flags & PsSelected)) {
      e.flags |= PsRenumbered;
      renumbered = true;
    }
    entries[target[i]] = e;
  }
  if (fresh)
    RefreshRange(from, std::min<uint64_t>(n, size - from));
  RestoreIndex(saved);
  return renumbered;
}

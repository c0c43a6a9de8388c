/*
 * Keeps array blocks by ordinal in two lists. The mode decides who keeps an item's block alive: in
 * reading mode the table does, in writing mode it stores the bare address and the block must stay
 * alive elsewhere.
 */
#include "base/datafile/xdf_share_table.h"

#include "base/array/arry.h"

void XdfShareTable::SetMode(bool writing) {
  const int wanted = writing ? 1 : -1;
  // Clear releases by the old mode, so it has to run before mode changes.
  if (wanted != mode)
    Clear();
  mode = wanted;
}

void XdfShareTable::Clear() {
  if (mode < 0)
    for (Item &item : items)
      ReleaseBlock(item.block);
  items.clear();
  for (auto &source : sources)
    ReleaseBlock(source.second.block);
  sources.clear();
  mode = 0;
}

void XdfShareTable::Add(char *block, int32_t ordinal) {
  if (!block || mode == 0)
    return;
  items.push_back({nullptr, ordinal});
  if (mode < 0)
    ShareBlock(items.back().block, block);
  else
    items.back().block = block;
}

int32_t XdfShareTable::FindBlock(const char *block) const {
  for (const Item &item : items)
    if (item.block == block)
      return item.ordinal;
  return -1;
}

char *XdfShareTable::FindOrdinal(int32_t ordinal) const {
  for (const Item &item : items)
    if (item.ordinal == ordinal)
      return item.block;
  return nullptr;
}

void XdfShareTable::AddSource(int32_t ordinal, char *block, const char *error) {
  // The first result for an ordinal stays, even if it was an error.
  if (sources.count(ordinal))
    return;
  Source &held = sources[ordinal];
  held = {nullptr, error};
  ShareBlock(held.block, block);
}

const XdfShareTable::Source *XdfShareTable::FindSource(int32_t ordinal) const {
  const auto it = sources.find(ordinal);
  // Adding further sources leaves this pointer valid; Clear ends it.
  return it == sources.end() ? nullptr : &it->second;
}

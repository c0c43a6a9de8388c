#include "base/datafile/xdf_share_table.h"

#include "base/array/arry.h"

void XdfShareTable::SetMode(bool writing) {
  const int wanted = writing ? 1 : -1;
  if (wanted != mode)
    Clear();
  mode = wanted;
}

void XdfShareTable::Clear() {
  if (mode < 0)
    for (Item &item : items)
      ReleaseBlock(item.block);
  items.clear();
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

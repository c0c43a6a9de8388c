/*
 * Puts the list's block range into dialog rows as valid 1-based numbers and writes it back
 * afterwards; the rows are bound to this object's own fields, so it has to outlive the dialog.
 */
#include "stack/imagelist/list_block_rows.h"

#include "stack/imagelist/image_list.h"

void ListBlockRows::Init(AutoEditItem *rows, const ImageList &list, bool enable) {
  const int n = list.Size();
  on = list.StackOptions != ImageList::OptionUnset && (list.StackOptions & ImageList::OptionBlock)
           ? 1
           : 0;
  first = static_cast<int32_t>(list.RangeFirst);
  last = static_cast<int32_t>(list.RangeLast);
  if (list.RangeLast == 0 || list.RangeLast > static_cast<uint32_t>(n)) {
    first = 1;
    last = n;
  }
  // Only first is reset: a stored 8 to 5 in a list of 10 shows 1 to 5.
  if (first > last)
    first = 1;
  const int32_t top = n > 0 ? n : 1;
  rows[0].InitInt(&on, 0, 1, 1);
  rows[1].InitInt(&first, 1, top, 1);
  rows[2].InitInt(&last, 1, top, 1);
  if (n < 2 || !enable)
    for (int i = 0; i < 3; ++i)
      rows[i].editId = -1;
}

void ListBlockRows::Apply(ImageList &list) const {
  if (list.Size() < 2)
    return;
  if (on)
    list.SetRange(static_cast<uint32_t>(first), static_cast<uint32_t>(last));
  else
    list.SetRange(0, 0);
}

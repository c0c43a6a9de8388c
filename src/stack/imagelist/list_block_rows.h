#pragma once
// The three rows of an option dialog that restrict an operation to a block of the image list:
// a switch and the first and last image (1-based), shared by the marking dialog of the list and
// the weights dialog of the automatic alignment.

#include "ui/dialog/auto_rows.h"

#include <cstdint>

class ImageList;

class ListBlockRows {
public:
  // Binds rows[0..2] (switch, first, last) to the list's block: the switch shows whether the
  // block option is on; a last of 0 or beyond the list, or a first beyond the last, shows
  // 1 .. entries. The rows are disabled with fewer than two entries or when enable is false.
  void Init(AutoEditItem *rows, const ImageList &list, bool enable);
  // With at least two entries: switch on sets the block (first, last), off clears it.
  void Apply(ImageList &list) const;

  int32_t on = 0;
  int32_t first = 1;
  int32_t last = 1;
};

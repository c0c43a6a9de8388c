/*
 * Turns a chosen sub-field or a pair of crop margins into what follows from it: new margins, a
 * corrected mode word, and new sizes and offsets for list entries. DescribeCropChange prepares the
 * input of AdjustEntryForCrop. Its differences are old minus new, so a margin that grows gives a
 * negative value.
 */
#include "stack/calib/crop_config.h"

#include "image/geometry/image_alignment.h"
#include "stack/imagelist/image_list_entry.h"

#include <algorithm>
#include <cmath>

CropRecord CropFromSubField(const CropRecord &old, int32_t x, int32_t width, int32_t y,
                            int32_t height, int32_t imageWidth, int32_t imageHeight) {
  CropRecord m = old;
  m.left += x;
  m.right += std::max(0, imageWidth - width - x);
  // y counts from the bottom, so the top takes what remains: image height 100, y 10 and height 60
  // add 30 here.
  m.top += std::max(0, imageHeight - height - y);
  m.bottom += y;
  return m;
}

uint16_t ModeWordAfterCrop(uint16_t mode, const CropRecord &old, const CropRecord &now) {
  // A negative odd difference also has bit 0 set, so growing and shrinking margins toggle alike.
  if (((old.top + old.bottom) - (now.top + now.bottom)) & 1)
    mode ^= 0x100;
  if ((old.bottom - now.bottom) & 1)
    mode ^= 0x40;
  if ((old.left - now.left) & 1)
    mode ^= 0x20;
  return mode;
}

CropChange DescribeCropChange(const CropRecord &old, const CropRecord &now) {
  CropChange c;
  c.dx = old.left - now.left;
  c.dy = old.bottom - now.bottom;
  c.dw = (old.left + old.right) - (now.left + now.right);
  c.dh = (old.top + old.bottom) - (now.top + now.bottom);
  c.centreMoves = (old.right - now.right) != c.dx || (old.top - now.top) != c.dy;
  return c;
}

void AdjustEntryForCrop(ImageListEntry &entry, const CropChange &change, bool adjust) {
  const int32_t oldW = entry.width, oldH = entry.height;
  const int32_t newW = std::clamp(oldW + change.dw, 1, 65535);
  const int32_t newH = std::clamp(oldH + change.dh, 1, 65535);
  entry.width = static_cast<uint16_t>(newW);
  entry.height = static_cast<uint16_t>(newH);
  ImageAlignment &a = entry.alignment;
  // Imported lists may carry a scale of 0 or worse: such entries are left where they are.
  if (!adjust || !entry.IsAligned() || a.angle == 0 || !(std::isfinite(a.scale)) || a.scale == 0 ||
      !std::isfinite(a.angle))
    return;
  const double s = a.scale;
  const double c = SnapToUnit(std::cos(a.angle)), n = SnapToUnit(std::sin(a.angle));
  // Integer halves: going from 101 to 98 pixels gives i = 50 - 49 = 1.
  const double i = oldW / 2 - newW / 2, j = oldH / 2 - newH / 2;
  a.dx = static_cast<float>(a.dx + 256.0 * (i * (c - s) - j * n) / s);
  a.dy = static_cast<float>(a.dy + 256.0 * (j * (c - s) + i * n) / s);
}

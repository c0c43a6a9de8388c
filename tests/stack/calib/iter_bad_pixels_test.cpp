/*
 * Checks how the crop stored with a bad pixel list becomes a cropped rectangle, reduced sizes and
 * changed Bayer codes. ListArray packs entries and margins into an array, SetBadPixels attaches
 * it, and SetRowCrop then works on the local Rect. Whether the list has entries decides if
 * SetRowCrop crops at once or leaves the rectangle full.
 */
#include "base/array/arry.h"
#include "stack/calib/iter_bad_pixels.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The crop rectangle as the image-file iterator keeps it: rows in stored order.
struct Rect {
  int32_t firstColumn = 0, endColumn = 0, endRow = 0, firstRow = 0, fullWidth = 0, fullHeight = 0;
  uint8_t topDown = 0;
  void SetFull(int32_t w, int32_t h, bool td) {
    fullWidth = endColumn = w;
    fullHeight = endRow = h;
    firstColumn = firstRow = 0;
    topDown = td;
  }
  // Needs SetFull first, since it reads the full size and the row order. Top and bottom swap with
  // that order: of 100 rows with top 5 and bottom 4, top-down keeps rows 5 to 95, bottom-up 4 to
  // 94.
  void SetMargins(int32_t left, int32_t right, int32_t bottom, int32_t top, int32_t) {
    firstColumn = left;
    endColumn = fullWidth - right;
    firstRow = topDown ? top : bottom;
    endRow = fullHeight - (topDown ? bottom : top);
  }
};

Arry ListArray(std::vector<BadPixelEntry> e, CropRecord crop) {
  Arry a;
  BadPixelList v;
  BadPixelList::Build(v, e.data(), static_cast<uint32_t>(e.size()), &crop, 0, a);
  return a;
}

} // namespace

TEST(ImageBadPixels, CropRectangleForBothRowOrders) {
  const Arry list = ListArray({}, CropRecord{3, 2, 5, 4}); // left, right, top, bottom
  struct Case {
    bool topDown;
    int firstRow, endRow;
  } cases[] = {{true, 5, 100 - 4}, {false, 4, 100 - 5}};
  for (const Case &c : cases) {
    ImageBadPixels bp;
    bp.SetBadPixels(&list, 0);
    Rect r;
    EXPECT_TRUE(bp.SetRowCrop(r, 60, 100, c.topDown)); // no entries: cropped at once
    EXPECT_EQ(r.firstColumn, 3);
    EXPECT_EQ(r.endColumn, 58);
    EXPECT_EQ(r.firstRow, c.firstRow) << c.topDown;
    EXPECT_EQ(r.endRow, c.endRow) << c.topDown;
    EXPECT_EQ(bp.applied, (CropRecord{3, 2, 5, 4}));
    // Left margin 3 odd, top margin 5 odd.
    EXPECT_EQ(bp.ApplyCropFromList(r, 1), 3);
    EXPECT_EQ(bp.RowCropBayerCode(2, r, 1), 1);
    EXPECT_EQ(bp.CroppedSize(0, 60, 1), 55);
    // 100 - 5 - 4 leaves 91 rows; divided by 2 and truncated, that is 45.
    EXPECT_EQ(bp.CroppedSize(1, 100, 2), 45);
  }
}

TEST(ImageBadPixels, EntriesDelayTheCrop) {
  const Arry list = ListArray({{1, 1, 7}}, CropRecord{2, 0, 0, 0});
  ImageBadPixels bp;
  bp.SetBadPixels(&list, 0x12);
  Rect r;
  // One entry is enough to hold the crop back: false is returned and the left margin of 2 is not
  // yet in the rectangle.
  EXPECT_FALSE(bp.SetRowCrop(r, 10, 10, false));
  EXPECT_EQ(r.firstColumn, 0);
  EXPECT_TRUE(bp.BayerCodeFlag());
  EXPECT_EQ(bp.ApplyCropFromList(r, 1), 0);
  // Bottom margin 0 has the parity 0: bit 1 flips for an even height parity.
  EXPECT_EQ(bp.CroppedBayerCode(0), 0x10);
  EXPECT_EQ(bp.CroppedBayerCode(1), 0x12);
  ImageBadPixels none;
  EXPECT_FALSE(none.SetRowCrop(r, 10, 10, true));
  EXPECT_FALSE(none.InterpolateLoadedImage(nullptr));
}

// Window-independent parts of the master operations: the proposed save names, scaling a flat,
// and the crop arithmetic (crop from a sub-field, Bayer bookkeeping, list entries).

#include "base/array/arr_iter.h"
#include "base/array/arry.h"
#include "image/pixels/drgb16.h"
#include "stack/calib/crop_config.h"
#include "stack/calib/master_scale.h"
#include "stack/imagelist/image_list_entry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(MasterSaveName, WeightReplacesTrailingNumberAndExtension) {
  struct Case {
    const char *name, *expected;
  } cases[] = {
      {"/x/Flat-3.tif", "/x/Flat_S20"},
      {"/x/Flat_S12.tif", "/x/Flat_S20"},
      {"/x/dark.fits", "/x/dark_S20"},
      {"/x/Dark_7", "/x/Dark_S20"},
      {"/x/run.2/dark", "/x/run.2/dark_S20"},
      {"/x/Dark12.fit", "/x/Dark_S20"},
      {"/x/S12.fit", "/x/S_S20"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(MasterSaveName(c.name, 20), c.expected) << c.name;
}

TEST(CropConfig, SubFieldBecomesTheImageArea) {
  const CropRecord m = CropFromSubField({}, 100, 400, 50, 300, 1000, 800);
  EXPECT_EQ(m, (CropRecord{100, 500, 450, 50}));
  // Within an old crop the margins add up.
  const CropRecord n = CropFromSubField({10, 20, 30, 40}, 100, 400, 50, 300, 1000, 800);
  EXPECT_EQ(n, (CropRecord{110, 520, 480, 90}));
}

TEST(CropConfig, OddChangesToggleTheBayerBits) {
  struct Case {
    CropRecord now;
    uint16_t expected;
  } cases[] = {
      {{1, 0, 0, 0}, 0x20},         // left odd: column bit
      {{0, 0, 0, 1}, 0x40 | 0x100}, // bottom odd: row bit, and the height changes by one
      {{0, 0, 1, 0}, 0x100},        // top odd: only the height
      {{2, 2, 2, 2}, 0},            // even changes keep everything
      {{1, 1, 1, 1}, 0x20 | 0x40},  // height changes by two
  };
  for (const Case &c : cases)
    EXPECT_EQ(ModeWordAfterCrop(0x10, {}, c.now), 0x10 | c.expected)
        << c.now.left << c.now.right << c.now.top << c.now.bottom;
}

TEST(CropConfig, EntriesFollowTheChange) {
  const CropChange change = DescribeCropChange({0, 0, 0, 0}, {10, 0, 0, 0});
  EXPECT_EQ(change.dx, -10);
  EXPECT_EQ(change.dw, -10);
  EXPECT_TRUE(change.centreMoves);

  ImageListEntry turned;
  turned.width = 100;
  turned.height = 80;
  turned.alignment.angle = static_cast<float>(M_PI / 2);
  turned.alignment.scale = 1.0f;
  AdjustEntryForCrop(turned, change, true);
  EXPECT_EQ(turned.width, 90);
  // I = 50 - 45 = 5, J = 0, c = 0, n = 1, s = 1: dx += 256 * (5 * -1), dy += 256 * 5.
  EXPECT_FLOAT_EQ(turned.alignment.dx, -1280.0f);
  EXPECT_FLOAT_EQ(turned.alignment.dy, 1280.0f);

  // Unturned entries keep their shift; a scale of 0 or NaN from an imported list moves nothing.
  for (const float scale : {1.0f, 0.0f, std::numeric_limits<float>::quiet_NaN()}) {
    ImageListEntry e;
    e.width = 100;
    e.height = 80;
    e.alignment.dx = 256;
    e.alignment.angle = scale == 1.0f ? 0.0f : 0.5f;
    e.alignment.scale = scale;
    AdjustEntryForCrop(e, change, true);
    EXPECT_FLOAT_EQ(e.alignment.dx, 256.0f) << scale;
  }

  // Stored sizes stay within 1 .. 65535.
  ImageListEntry small;
  small.width = 5;
  small.height = 65535;
  AdjustEntryForCrop(small, DescribeCropChange({10, 0, 0, 10}, {0, 0, 0, 0}), false);
  EXPECT_EQ(small.width, 15);
  EXPECT_EQ(small.height, 65535);
  AdjustEntryForCrop(small, DescribeCropChange({}, {40, 0, 0, 0}), false);
  EXPECT_EQ(small.width, 1);
}

} // namespace

/*
 * Checks how bitmap pixels are read at each bit depth and how a 16-bit RGB image becomes a 24-bit
 * bitmap. The first test walks an iterator over one stored row and compares the colour it yields;
 * the second converts an image, reads the bytes directly, then reads the same pixel through the
 * bitmap and image iterators to compare their 8, 16 and 32-bit scalings.
 */
#include "image/pixels/dib.h"
#include "image/pixels/image_iters.h"

#include <gtest/gtest.h>

namespace {

TEST(Dib, PixelColourByDepth) {
  struct Case {
    uint16_t bits;
    std::vector<uint8_t> row; // one stored row
    int32_t x;
    uint32_t colour;
  } cases[] = {
      {16, {0xFF, 0x7F, 0, 0}, 0, 0x001F1F1F}, // 5-5-5 values stay unscaled
      {16, {0x1F, 0x00, 0, 0}, 0, 0x001F0000}, // blue bits 0-4
      {24, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0, 0}, 1, 0x00445566},
      {32, {1, 2, 3, 0, 4, 5, 6, 0}, 1, 0x00040506},
      {8, {2, 0, 0, 0}, 0, 0x00332211},
      {4, {0x12, 0, 0, 0}, 1, 0x00332211}, // odd x: low nibble
      {4, {0x21, 0, 0, 0}, 0, 0x00332211}, // even x: high nibble
      {1, {0x40, 0, 0, 0}, 1, 0x00CCBBAA},
  };
  // Results carry red in the low byte and blue in bits 16-23, so the stored bytes 44 55 66 (B, G,
  // R) read as 0x00445566, and table entries come out with red and blue exchanged.
  for (const Case &c : cases) {
    Dib dib;
    dib.bitCount = c.bits;
    dib.width = 2;
    dib.height = 1;
    dib.bits.assign(c.row.begin(), c.row.end());
    // Table entries as stored (B | G << 8 | R << 16): 0 black, 1 AA/BB/CC, 2 11/22/33.
    dib.colours = {0, 0x00AABBCC, 0x00112233};
    DibIter it;
    ASSERT_TRUE(it.Attach(&dib));
    EXPECT_EQ(it.cursor[1].step, dib.RowBytes());
    // A single step is enough because x in the table is only 0 or 1; a case with a larger x would
    // need more steps.
    if (c.x)
      it.Next();
    EXPECT_EQ(DibPixelColor(it, dib), c.colour) << c.bits;
  }
}

TEST(Dib, RGB16ToDib24RoundsForDisplayAndKeepsRowOrder) {
  Arry image;
  CreateRGB16Image(image, 2, 2);
  Arr2DIter it;
  it.Init(&image);
  // 128 and 129 sit on either side of the rounding step between byte 0 and byte 1; 65408 must
  // reach 255 without wrapping to 0.
  dRGB16::Make(65408, 129, 128).Store(it.Seek(0, 0));
  dRGB16::Make(0, 0, 65535, 7).Store(it.Seek(1, 1));
  // Starting at 1 x 1 shows that the conversion gives the holder the image's size.
  auto holder = CreateDib24(1, 1);
  ASSERT_TRUE(RGB16ToDib24(holder, image));
  ASSERT_EQ(holder->width, 2);
  ASSERT_EQ(holder->height, 2);
  const uint8_t *bottom = holder->Row(0);
  EXPECT_EQ(bottom[0], 0);   // B 128
  EXPECT_EQ(bottom[1], 1);   // G 129
  EXPECT_EQ(bottom[2], 255); // R 65408
  const uint8_t *top = holder->Row(1);
  EXPECT_EQ(top[3], 255); // B of (1, 1)
  EXPECT_EQ(top[5], 0);

  Dib24ImageIter dibIter;
  ASSERT_TRUE(dibIter.Attach(holder.get()));
  dibIter.Seek(0, 0);
  EXPECT_EQ(dibIter.Value8(dibIter.address, 0), 255);
  // Channel 0 is red despite the blue-first storage. Wider values are shifted up, not stretched: 1
  // becomes 1 << 8 = 256 and 255 becomes 255 << 24.
  EXPECT_EQ(dibIter.Value16(dibIter.address, 1), 256);
  EXPECT_EQ(dibIter.Value32(dibIter.address, 0), 0xFF000000u);

  dRGB16ImageIter imageIter;
  imageIter.Init(&image);
  // The image iterator cuts off low bits where the conversion rounds: 65408 >> 8 = 255, while 129
  // keeps its full 16 bits.
  EXPECT_EQ(imageIter.Value8(imageIter.address, 0), 0xFF);
  EXPECT_EQ(imageIter.Value16(imageIter.address, 1), 129);
  EXPECT_EQ(imageIter.Value32(imageIter.address, 0), 65408u << 16);

  // An empty image still gives a 1 x 1 bitmap.
  ASSERT_TRUE(RGB16ToDib24(holder, Arry()));
  EXPECT_EQ(holder->width, 1);
  auto small = CreateDib24(0, -3);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->height, 1);
}

} // namespace

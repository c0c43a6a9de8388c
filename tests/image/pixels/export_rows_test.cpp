/*
 * Walks small images through the two row exporters and checks the samples of the rows they hand
 * out. The caller sets the format with Configure, gives the pixels with Attach and then calls
 * NextRow until it returns null; RowCounter follows that walk from -1 up to the number of rows.
 * One exporter reads packed 16-bit pixels, the other 32-bit channels that it clamps when the
 * output is narrower.
 */
#include "image/pixels/export_rows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// 2 x 2 image: pixel (x, y) = (100y + x, 1000 + x, 0xFF00 + y, word 3).
Arry SmallImage(uint16_t word3 = dRGB16PlainTag) {
  Arry image;
  CreateRGB16Image(image, 2, 2);
  Arr2DIter it;
  it.Init(&image);
  do {
    const uint16_t x = static_cast<uint16_t>(it.cursor[0].index);
    const uint16_t y = static_cast<uint16_t>(it.cursor[1].index);
    dRGB16::Make(static_cast<uint16_t>(100 * y + x), static_cast<uint16_t>(1000 + x),
                 static_cast<uint16_t>(0xFF00 + y), word3)
        .Store(it.address);
  } while (it.Next());
  return image;
}

template <class T> std::vector<T> Values(const uint8_t *row, size_t n) {
  // n counts elements, not bytes; copying avoids reading the byte row through a pointer to a wider
  // type.
  std::vector<T> v(n);
  std::memcpy(v.data(), row, n * sizeof(T));
  return v;
}

TEST(dRGB16ExportIter, RowsByConfiguration) {
  const Arry image = SmallImage();
  struct Case {
    int bytes;
    bool alpha, mono, reverse;
    // One byte is the high half of the word: 1000 = 0x3E8 gives 3 and the tag 0xBF8D gives 0xBF.
    // Reversed output starts with y = 1, hence red 100 and blue 0xFF01.
    std::vector<uint32_t> firstRow;
  } cases[] = {
      {2, false, false, false, {0, 1000, 0xFF00, 1, 1001, 0xFF00}},
      {2, false, false, true, {100, 1000, 0xFF01, 101, 1001, 0xFF01}},
      {1, false, false, false, {0, 3, 0xFF, 0, 3, 0xFF}},
      {2, false, true, false, {0, 1}},
      // The plain tag goes out as alpha when the caller asks for alpha.
      {2, true, false, false, {0, 1000, 0xFF00, 0xBF8D, 1, 1001, 0xFF00, 0xBF8D}},
      {1, true, true, false, {0, 0xBF, 0, 0xBF}},
      {4, false, true, false, {0, 1}}, // 32 bits only from HiRes: 16 here
  };
  for (const Case &c : cases) {
    dRGB16ExportIter it;
    it.Configure(c.bytes, c.alpha, c.mono, c.reverse);
    it.Attach(&image);
    EXPECT_EQ(it.Width(), 2);
    const uint8_t *row = it.NextRow();
    ASSERT_NE(row, nullptr);
    std::vector<uint32_t> got;
    for (size_t i = 0; i < c.firstRow.size(); ++i) {
      // Asks the iterator and not the case, because a request for 4 bytes is served with 2 here.
      if (it.BytesPerChannel() == 1)
        got.push_back(row[i]);
      else
        got.push_back(Values<uint16_t>(row, c.firstRow.size())[i]);
    }
    EXPECT_EQ(got, c.firstRow) << c.bytes << c.alpha << c.mono << c.reverse;
    EXPECT_EQ(it.Channels(), (c.mono ? 1 : 3) + (c.alpha ? 1 : 0));
    EXPECT_NE(it.NextRow(), nullptr);
    EXPECT_EQ(it.NextRow(), nullptr);
    EXPECT_EQ(it.RowCounter(), 2);
  }
}

TEST(dRGB16ExportIter, SingleReversedRowAndRestarts) {
  Arry image;
  CreateRGB16Image(image, 3, 1);
  dRGB16ExportIter it;
  it.Configure(2, false, false, true);
  it.Attach(&image);
  EXPECT_NE(it.NextRow(), nullptr);
  EXPECT_EQ(it.NextRow(), nullptr);
  EXPECT_EQ(it.RowCounter(), 1);
  // The counter stops at the row count: a further NextRow returns null without moving it.
  EXPECT_EQ(it.NextRow(), nullptr);
  EXPECT_EQ(it.RowCounter(), 1);
  // Configuring again starts over.
  it.Configure(1, false, false, false);
  EXPECT_EQ(it.RowCounter(), -1);
  // Configure keeps the attached image, so rows come again without another Attach.
  EXPECT_NE(it.NextRow(), nullptr);
  // No image: no rows, width 0.
  it.Attach(nullptr);
  EXPECT_EQ(it.Width(), 0);
  EXPECT_EQ(it.NextRow(), nullptr);
  EXPECT_EQ(it.RowCounter(), 0);
  // A one-dimensional array has no rows to hand out either.
  const Arry flat(ArrDouble, 4u);
  it.Attach(&flat);
  EXPECT_EQ(it.NextRow(), nullptr);
}

TEST(HiResExportIter, ClampsAsUnsigned) {
  std::vector<HiResPixel> pixels = {{-1, 70000, 300, 4}, {0, 65535, 256, -7}};
  HiResBuffer buffer{pixels.data(), 2, 1, 2};
  struct Case {
    int bytes;
    bool alpha, mono;
    // 64 bits hold both the unsigned 16-bit and the signed 32-bit samples. At 2 bytes -7 becomes
    // 65535, at 4 bytes it passes unchanged.
    std::vector<int64_t> row;
  } cases[] = {
      {2, false, false, {65535, 65535, 300, 0, 65535, 256}},
      {1, false, false, {255, 255, 255, 0, 255, 255}},
      {4, true, false, {-1, 70000, 300, 4, 0, 65535, 256, -7}},
      {2, true, true, {65535, 4, 0, 65535}},
  };
  for (const Case &c : cases) {
    HiResExportIter it;
    it.Configure(c.bytes, c.alpha, c.mono, false);
    it.Attach(buffer);
    const uint8_t *row = it.NextRow();
    ASSERT_NE(row, nullptr);
    std::vector<int64_t> got;
    for (size_t i = 0; i < c.row.size(); ++i) {
      if (c.bytes == 1)
        got.push_back(row[i]);
      else if (c.bytes == 2)
        got.push_back(Values<uint16_t>(row, c.row.size())[i]);
      else
        got.push_back(Values<int32_t>(row, c.row.size())[i]);
    }
    EXPECT_EQ(got, c.row) << c.bytes;
    EXPECT_EQ(it.NextRow(), nullptr);
  }
}

TEST(HiResExportIter, ReversesRows) {
  std::vector<HiResPixel> pixels = {{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}};
  HiResExportIter it;
  it.Configure(4, false, true, true);
  it.Attach(HiResBuffer{pixels.data(), 1, 3, 0});
  // The buffer's last member is 0, yet its rows are read one width, here a single pixel, apart;
  // reversed they come as 3, 2, 1.
  std::vector<int32_t> order;
  while (const uint8_t *row = it.NextRow())
    order.push_back(Values<int32_t>(row, 1)[0]);
  EXPECT_EQ(order, (std::vector<int32_t>{3, 2, 1}));
}

} // namespace

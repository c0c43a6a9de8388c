#include "image/pixels/image_iters.h"
#include "image/pixels/raw_frame.h"

#include "base/text/any_error.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(RawIter, SetRowGivesWordAndColourPerColumnParity) {
  // code, row parity -> word of the even and the odd column.
  struct Case {
    int32_t code, rowParity, even, odd;
  } cases[] = {{0, 0, 3, 2}, {0, 1, 0, 1}, {1, 0, 2, 3}, {1, 1, 1, 0},
               {2, 0, 0, 1}, {2, 1, 3, 2}, {3, 0, 1, 0}, {3, 1, 2, 3}};
  std::vector<uint16_t> none(64);
  for (const Case &c : cases) {
    RawIter it;
    it.Attach(none.data(), 4, 4, c.code, false);
    for (int32_t row : {c.rowParity, c.rowParity + 2}) {
      it.SetRow(row);
      EXPECT_EQ(it.wordOffset[0], c.even) << c.code << "/" << row;
      EXPECT_EQ(it.wordOffset[1], c.odd) << c.code << "/" << row;
      EXPECT_EQ(it.colour[0], c.even == 3 ? 1 : c.even);
      EXPECT_EQ(it.colour[1], c.odd == 3 ? 1 : c.odd);
      // The colour agrees with the code's cell at that site.
      for (int32_t x = 0; x < 2; ++x)
        EXPECT_EQ(it.colour[x], BayerSiteColour(c.code, x, row));
    }
    // The compact layout names the same colours, with no word offsets.
    CompactRawIter compact;
    compact.Attach(none.data(), 4, 4, 4, c.code, false);
    compact.SetRow(c.rowParity);
    EXPECT_EQ(compact.colour[0], c.even == 3 ? 1 : c.even);
    EXPECT_EQ(compact.wordOffset[0] | compact.wordOffset[1], 0);
  }
}

TEST(RawIter, FourWordSampleIsTheSitesWord) {
  // 2 x 2 sites, RGGB: word k of site (x, y) holds 100 x (y * 2 + x) + k.
  std::vector<uint16_t> groups(16);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x)
      for (int k = 0; k < 4; ++k)
        groups[(y * 2 + x) * 4 + k] = static_cast<uint16_t>(100 * (y * 2 + x) + k);
  RawIter it;
  it.Attach(groups.data(), 2, 2, 2, false);
  std::vector<uint16_t> seen;
  std::vector<int32_t> colours;
  ASSERT_TRUE(it.Start());
  do {
    seen.push_back(*it.Sample());
    colours.push_back(it.Colour());
  } while (it.Next());
  // Red site R word 0, green on a red row word 1, green on a blue row G2
  // (word 3), blue word 2.
  EXPECT_EQ(seen, (std::vector<uint16_t>{0, 101, 203, 302}));
  EXPECT_EQ(colours, (std::vector<int32_t>{0, 1, 1, 2}));
}

TEST(RawIter, WalksBottomUpAndTopDownSourcesFromThePictureBottom) {
  // 3 x 3 compact samples, value = 10 * stored row + column.
  std::vector<uint16_t> s(12);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      s[r * 4 + c] = static_cast<uint16_t>(10 * r + c); // pitch 4
  struct Case {
    bool topDown;
    std::vector<uint16_t> walk;
  } cases[] = {{false, {0, 1, 2, 10, 11, 12, 20, 21, 22}},
               {true, {20, 21, 22, 10, 11, 12, 0, 1, 2}}};
  for (const Case &c : cases) {
    CompactRawIter it;
    it.Attach(s.data(), 3, 3, 4, 2, c.topDown);
    std::vector<uint16_t> walk;
    ASSERT_TRUE(it.Start());
    do {
      walk.push_back(*it.Sample());
    } while (it.Next());
    EXPECT_EQ(walk, c.walk);
    // The row parity is that of the stored row, before the reversal.
    it.Start();
    EXPECT_EQ(it.row, c.topDown ? 2 : 0);
    EXPECT_EQ(it.colour[0], BayerSiteColour(2, 0, it.row));
  }
}

TEST(croppedI, MarginsFollowTheRowOrderAndKeepTheMinimum) {
  struct Case {
    int32_t w, h;
    bool topDown;
    int32_t left, right, bottom, top, minimum;
    int32_t firstColumn, endColumn, firstRow, endRow;
  } cases[] = {
      {10, 8, false, 1, 2, 3, 1, 0, 1, 8, 3, 7},   // bottom-up: first row = bottom
      {10, 8, true, 1, 2, 3, 1, 0, 1, 8, 1, 5},    // top-down: first row = top
      {10, 8, false, 4, 4, 0, 0, 4, 4, 8, 0, 8},   // 2 columns left, 4 kept from the left
      {10, 8, false, 8, 1, 0, 0, 4, 6, 10, 0, 8},  // does not fit: the last 4 columns
      {10, 8, false, 0, 0, 5, 2, 3, 0, 10, 3, 6},  // rows 5..6, deficit 2 taken below
      {10, 8, false, 0, 0, 1, 6, 3, 0, 10, 0, 4},  // deficit 2 > first row 1: from 0
      {10, 8, false, 0, 0, 0, 0, 20, 0, 10, 0, 8}, // minimum beyond the size
      // Margins larger than the source never leave it.
      {10, 8, false, 30, 0, 0, 40, 0, 10, 10, 0, 0},
      {10, 8, true, 0, 25, 50, 0, 0, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    croppedI r;
    r.SetFull(c.w, c.h, c.topDown);
    r.SetMargins(c.left, c.right, c.bottom, c.top, c.minimum);
    EXPECT_EQ(r.firstColumn, c.firstColumn) << c.left << "," << c.right;
    EXPECT_EQ(r.endColumn, c.endColumn) << c.left << "," << c.right;
    EXPECT_EQ(r.firstRow, c.firstRow) << c.bottom << "," << c.top;
    EXPECT_EQ(r.endRow, c.endRow) << c.bottom << "," << c.top;
  }
}

// The hot conversion against the plain walk through the virtual sample.
TEST(RawToRGB16, MatchesTheWalkForBothLayoutsAndRowOrders) {
  const int32_t W = 23, H = 21; // band remainder and odd crop origins
  std::vector<uint16_t> compact(static_cast<size_t>(W + 3) * H),
      four(static_cast<size_t>(W) * H * 4);
  for (size_t i = 0; i < compact.size(); ++i)
    compact[i] = static_cast<uint16_t>(i * 2654435761u >> 13);
  for (size_t i = 0; i < four.size(); ++i)
    four[i] = static_cast<uint16_t>(i * 40503u + 7);
  for (bool topDown : {false, true})
    for (int layout = 0; layout < 2; ++layout)
      for (int32_t margin : {0, 1, 3}) {
        CompactRawIter c;
        RawIter f;
        RawIter &src = layout == 0 ? static_cast<RawIter &>(c) : f;
        if (layout == 0)
          c.Attach(compact.data(), W, H, W + 3, 1, topDown);
        else
          f.Attach(four.data(), W, H, 3, topDown);
        src.SetMargins(margin, 2 * margin, margin + 1, margin, 0);
        Arry image;
        ASSERT_TRUE(RawToRGB16(src, image));
        ASSERT_EQ(image.DimSize(0), static_cast<uint32_t>(src.Width()));
        ASSERT_EQ(image.DimSize(1), static_cast<uint32_t>(src.Height()));
        dRGB16Iter out;
        out.Init(&image);
        ASSERT_TRUE(src.Start());
        int n = 0;
        do {
          const uint16_t s = *src.Sample();
          EXPECT_EQ(out.Pixel().Bits(), dRGB16::Grey(s).Bits()) << n;
          ++n;
          out.Next();
        } while (src.Next());
        EXPECT_EQ(n, src.Width() * src.Height());
        EXPECT_TRUE(out.end);
      }
  CompactRawIter empty;
  Arry image;
  empty.Attach(compact.data(), W, H, W, 2, false);
  empty.SetMargins(W, 0, 0, 0, 0);
  EXPECT_FALSE(RawToRGB16(empty, image));
}

TEST(RawFrameArray, LayoutAndConversions) {
  Arry frame;
  RawFrameArray::Create(frame, 3, 3);
  EXPECT_EQ(frame.Length(), 7u); // 32 header + 18 sample bytes, rounded up
  int32_t header[8];
  std::memcpy(header, frame.Data(), sizeof header);
  EXPECT_EQ(header[0], 8);
  EXPECT_EQ(header[1], 3);
  EXPECT_EQ(header[2], 3);

  // An int image of 16-bit samples round-trips to grey pixels; x runs along
  // each frame row.
  const uint32_t counts[2] = {3, 2};
  Arry ints(ArrInt, 2, counts);
  Arr2DIter it;
  it.Init(&ints);
  do {
    const int32_t v = 1000 * it.cursor[1].index + it.cursor[0].index;
    std::memcpy(it.address, &v, 4);
  } while (it.Next());
  ASSERT_TRUE(RawFrameArray::FromImage(frame, ints));
  int32_t w, h;
  uint16_t *s;
  ASSERT_TRUE(RawFrameArray::Parse(frame, w, h, s));
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(s[1], 1);
  EXPECT_EQ(s[3], 1000);
  Arry image;
  ASSERT_TRUE(RawFrameArray::ToRGB16(frame, image));
  it.Init(&image);
  it.Seek(2, 1);
  EXPECT_EQ(dRGB16::Load(it.address).Bits(), dRGB16::Grey(1002).Bits());

  // Unusable input is refused.
  EXPECT_FALSE(RawFrameArray::FromImage(frame, Arry(ArrDouble, 5u)));
  EXPECT_FALSE(RawFrameArray::ToRGB16(Arry(), image));
  header[2] = 100000; // more samples than the array holds
  Arry damaged(ArrDouble, 7u);
  std::memcpy(damaged.Data(), header, sizeof header);
  EXPECT_FALSE(RawFrameArray::ToRGB16(damaged, image));
}

TEST(CheckedElem2D, RankAndIndexErrors) {
  Arry image;
  CreateRGB16Image(image, 4, 3);
  char *p = CheckedElem2D(image, 3, 2);
  Arr2DIter it;
  it.Init(&image);
  EXPECT_EQ(p, it.Seek(3, 2));
  dRGB16::Grey(5).Store(p);
  EXPECT_EQ(CheckedValue2D(image, 3, 2), dRGB16::Grey(5).AsDouble());
  try {
    CheckedElem2D(Arry(ArrDouble, 4u), 0, 0);
    FAIL();
  } catch (const ArryError &e) {
    EXPECT_EQ(e.Code(), 7);
  }
  try {
    CheckedValue2D(image, 4, 0);
    FAIL();
  } catch (const ArryError &e) {
    EXPECT_EQ(e.Code(), 1);
  }
}

} // namespace

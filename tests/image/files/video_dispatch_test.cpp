// Video frames through the image-file dispatch: colour streams as they are, single-channel
// streams through the mosaic decoder.

#include "base/datafile/file_kind.h"
#include "image/decode/load_context.h"
#include "image/files/image_file_read.h"
#include "platform/avi_test_writer.h"

#include "image_files_fixture.h"

namespace {

using namespace avi_test;

TEST(VideoDispatch, GreyAndColourStreamsGiveTheSamePicture) {
  ScratchDir dir;
  const int w = 4, h = 2;
  // Grey frame, rows top-down as Y800 stores them; the colour twin is a bottom-up BGR bitmap.
  std::vector<uint8_t> grey(size_t(w) * h);
  for (size_t i = 0; i < grey.size(); ++i)
    grey[i] = static_cast<uint8_t>(20 + 30 * i);
  Video g;
  g.width = w;
  g.height = h;
  g.bitCount = 8;
  g.compression = Code("Y800");
  g.frames.push_back({grey, true});
  Video c;
  c.width = w;
  c.height = h;
  const size_t row = (size_t(w) * 3 + 3) & ~size_t(3);
  std::vector<uint8_t> bgr(row * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < 3; ++k)
        bgr[size_t(h - 1 - y) * row + 3 * x + k] = grey[size_t(y) * w + x];
  c.frames.push_back({bgr, true});
  const std::string greyName = dir.File("grey.avi"), colourName = dir.File("colour.avi");
  ASSERT_TRUE(Save(greyName, Build(g)));
  ASSERT_TRUE(Save(colourName, Build(c)));

  std::vector<int32_t> list;
  EXPECT_EQ(CountFileImages(greyName.c_str(), 1, &list), 1);
  ImageFileIter colour(nullptr, nullptr), mono(nullptr, nullptr);
  ASSERT_TRUE(LoadImageFile(colour, colourName.c_str(), 0, true, FK_AVI)) << colour.error.text;
  ASSERT_TRUE(LoadImageFile(mono, greyName.c_str(), 0, true, 1)) << mono.error.text;
  ASSERT_NE(mono.GetArray(), nullptr);
  ASSERT_NE(colour.GetArray(), nullptr);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const dRGB16 a = PixelAt(*mono.GetArray(), x, y), b = PixelAt(*colour.GetArray(), x, y);
      // Arrays keep the bitmaps' bottom-up row order.
      const int expected = grey[size_t(h - 1 - y) * w + x] << 8;
      EXPECT_EQ(b.w[0], expected) << x << "," << y;
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ(a.w[k], expected) << x << "," << y;
    }
}

} // namespace

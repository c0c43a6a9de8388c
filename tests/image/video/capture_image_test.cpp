#include "image/video/capture_image.h"

#include "base/array/arr_iter.h"
#include "image/pixels/drgb16.h"
#include "platform/video_capture.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

dRGB16 Pixel(const Arry &image, int x, int y) {
  Arr2DIter it;
  it.Init(&image);
  return dRGB16::Load(it.Seek(x, y));
}

} // namespace

TEST(CaptureImage, PixelSizes) {
  struct Case {
    const char *what;
    std::vector<uint8_t> pixel; // the same pixel twice per row, two rows (top first)
    uint16_t r, g, b;
  };
  const Case cases[] = {
      {"2 bytes, 5-5-5 pure red 0x7C00", {0x00, 0x7C}, 248 << 8, 0, 0},
      {"2 bytes, green and blue", {0xFF, 0x03}, 0, 248 << 8, 248 << 8},
      {"3 bytes B, G, R", {10, 20, 30}, 30 << 8, 20 << 8, 10 << 8},
      {"4 bytes B, G, R and an unused byte", {10, 20, 30, 99}, 30 << 8, 20 << 8, 10 << 8},
  };
  for (const Case &c : cases) {
    std::vector<uint8_t> frame;
    for (int i = 0; i < 4; ++i)
      frame.insert(frame.end(), c.pixel.begin(), c.pixel.end());
    Arry image;
    ASSERT_TRUE(CaptureFrameToImage(frame.data(), frame.size(), 2, 2, true, image)) << c.what;
    const dRGB16 p = Pixel(image, 1, 0);
    EXPECT_EQ(p.w[0], c.r) << c.what;
    EXPECT_EQ(p.w[1], c.g) << c.what;
    EXPECT_EQ(p.w[2], c.b) << c.what;
    EXPECT_EQ(p.w[3], dRGB16PlainTag) << c.what;
  }
}

TEST(CaptureImage, TopDownFramesStandUpright) {
  // 3-byte pixels, 1 x 2: the top row is red 200, the bottom row red 100.
  const uint8_t frame[] = {0, 0, 200, 0, 0, 100};
  Arry image;
  ASSERT_TRUE(CaptureFrameToImage(frame, sizeof frame, 1, 2, true, image));
  EXPECT_EQ(Pixel(image, 0, 1).w[0], 200 << 8) << "row 1 is the top row";
  ASSERT_TRUE(CaptureFrameToImage(frame, sizeof frame, 1, 2, false, image));
  EXPECT_EQ(Pixel(image, 0, 0).w[0], 200 << 8) << "bottom-up frames keep their order";
}

TEST(CaptureImage, OtherPixelSizesLeaveTheImage) {
  Arry image;
  CreateRGB16Image(image, 1, 1);
  const uint8_t eight[4] = {1, 2, 3, 4};
  EXPECT_FALSE(CaptureFrameToImage(eight, 4, 2, 2, true, image)) << "1 byte per pixel";
  EXPECT_FALSE(CaptureFrameToImage(eight, 4, 0, 2, true, image)) << "no pixels";
  uint8_t wide[40] = {};
  EXPECT_FALSE(CaptureFrameToImage(wide, 40, 2, 2, true, image)) << "10 bytes per pixel";
  EXPECT_EQ(image.DimSize(0), 1u);
}

// A frame without a device is converted as it is: the library keeps no software controls for it
// (flips, gamma) in a shared-memory store of the user's that outlives the program.
TEST(CaptureImage, YuyvIsConvertedTo24Bits) {
  const passwd *user = ::getpwuid(::geteuid());
  ASSERT_NE(user, nullptr);
  const std::string store = std::string("/dev/shm/libv4l-") + user->pw_name + "::";
  const bool storeBefore = ::access(store.c_str(), F_OK) == 0;
  // With neutral chroma every colour equals Y (ITU-R BT.601, full range).
  platform::CaptureFrame in;
  in.width = 4;
  in.height = 1;
  in.fourcc = platform::kFourCCYuyv;
  in.data = {235, 128, 235, 128, 16, 128, 16, 128};
  platform::CaptureFrame out;
  ASSERT_EQ(platform::ConvertToBgr24(in, out), 1);
  ASSERT_EQ(out.data.size(), 12u);
  EXPECT_EQ(out.fourcc, platform::kFourCCBgr24);
  for (int k = 0; k < 12; ++k)
    EXPECT_EQ(out.data[size_t(k)], k < 6 ? 235 : 16) << k;
  platform::CaptureFrame unknown = in;
  unknown.fourcc = platform::MakeFourCC('Q', 'Q', 'Q', 'Q');
  EXPECT_EQ(platform::ConvertToBgr24(unknown, out), 0);
  if (!storeBefore) { // one made by another program stays
    EXPECT_NE(::access(store.c_str(), F_OK), 0) << store;
  }
}

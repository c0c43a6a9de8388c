/*
 * Tests counting, opening and decoding of AVI frames on small videos built in memory and saved to
 * a temporary directory. Each frame's pixels depend on its number or position, so a wrong frame,
 * row order or channel order shows up in the values. One load context is passed through successive
 * calls, because it holds the open stream, the decoder and the last message, and the tests check
 * which of these survive a failure, a change of file or a release.
 */
#include "image/video/avi_frames.h"
#include "image/video/mjpeg_decompressor.h"
#include "image/video/support/mlv_writer.h"

#include "image/decode/load_context.h"
#include "platform/avi_test_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>
#include <string>
#include <vector>

namespace {

using namespace avi_test;

std::string Text(const NewStr &s) { return s.text ? s.text : ""; }

// A baseline JPEG of w x h whose top half is red and bottom half blue.
std::vector<uint8_t> JpegFrame(int w, int h) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char *mem = nullptr;
  unsigned long size = 0;
  // With a null pointer and size 0 the library allocates the buffer itself and leaves freeing it
  // to the caller.
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = JDIMENSION(w);
  c.image_height = JDIMENSION(h);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(size_t(w) * 3);
  while (c.next_scanline < c.image_height) {
    const bool top = c.next_scanline < JDIMENSION(h / 2);
    for (int x = 0; x < w; ++x) {
      row[3 * x] = top ? 250 : 0;
      row[3 * x + 1] = 0;
      row[3 * x + 2] = top ? 0 : 250;
    }
    JSAMPROW r = row.data();
    // Writing a line advances next_scanline, which is what ends the loop.
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // The pointer and size are final only after jpeg_finish_compress, and destroying the compressor
  // does not free this buffer, so it is copied and then freed here.
  std::vector<uint8_t> out(mem, mem + size);
  free(mem);
  return out;
}

// Frame k is drawn from its number, and every 25th frame starting at 0 is marked as a key frame.
Video Rgb24Video(int frames, int w = 6, int h = 4) {
  Video v;
  v.width = w;
  v.height = h;
  for (int k = 0; k < frames; ++k)
    v.frames.push_back({Rgb24Frame(w, h, k), k % 25 == 0});
  return v;
}

class AviFrames : public ::testing::Test {
protected:
  VideoTempDir dir;
  std::string Write(const std::string &name, const Video &v) {
    const std::string path = dir.Path(name);
    EXPECT_TRUE(Save(path, Build(v)));
    return path;
  }
};

TEST_F(AviFrames, CountListsKeyFrames) {
  std::vector<int32_t> list;
  EXPECT_EQ(CountAviFrames(Write("k.avi", Rgb24Video(100)).c_str(), &list), 100);
  // The list starts with the number of key frames, followed by their frame numbers.
  EXPECT_EQ(list, (std::vector<int32_t>{4, 0, 25, 50, 75}));
  EXPECT_EQ(CountAviFrames(dir.Path("missing.avi").c_str(), &list), 0);
}

TEST_F(AviFrames, FramesLoadThroughOneOpenDecoder) {
  const std::string a = Write("a.avi", Rgb24Video(3));
  const std::string b = Write("b.avi", Rgb24Video(2, 8, 2));
  ImageFileIter it(nullptr, nullptr);
  for (int k = 0; k < 3; ++k) {
    ASSERT_TRUE(LoadVideoFrame(it, a.c_str(), k)) << Text(it.error);
    EXPECT_EQ(it.source, SrcVideoFrame);
    EXPECT_EQ(it.format, ImgFmtAvi);
    EXPECT_EQ(it.channels, 3);
    EXPECT_EQ(it.width, 6);
    EXPECT_EQ(it.height, 4);
    // The cursor starts at the bottom row; the pixel is B, G, R of stored row 0.
    const auto *p = reinterpret_cast<const uint8_t *>(it.address);
    // The third byte is red, and its value 100 + k proves that frame k was read and not a
    // neighbour.
    EXPECT_EQ(p[2], 100 + k);
  }
  // Kept only to compare addresses: a further load from the same file must reuse this decoder.
  const OpenImageReader *decoder = it.aviDecoder.get();
  ASSERT_TRUE(LoadVideoFrame(it, a.c_str(), 1));
  EXPECT_EQ(it.aviDecoder.get(), decoder);
  // A failed frame read keeps the stream and the decoder.
  EXPECT_FALSE(LoadVideoFrame(it, a.c_str(), 7));
  EXPECT_EQ(Text(it.error), kAviTextCannotReadFrame);
  EXPECT_EQ(it.aviDecoder.get(), decoder);
  // Another file closes the first.
  ASSERT_TRUE(LoadVideoFrame(it, b.c_str(), 1));
  EXPECT_EQ(it.width, 8);
  EXPECT_STREQ(it.openFileName.text, b.c_str());
  it.ReleaseSource();
  EXPECT_FALSE(it.aviStream);
  EXPECT_FALSE(it.aviDecoder);
}

TEST_F(AviFrames, StreamStatesAndMessages) {
  ImageFileIter it(nullptr, nullptr);
  // No frames: opened, with its message.
  EXPECT_TRUE(OpenAviStream(Write("empty.avi", Rgb24Video(0)).c_str(), &it));
  // Success and a message go together here, so the return value alone does not tell that there are
  // frames to load.
  EXPECT_EQ(Text(it.error), kAviTextNoFrames);
  EXPECT_EQ(it.aviFrameCount, 0);
  // 8-bit frames report one channel.
  Video grey = Rgb24Video(0, 4, 2);
  grey.bitCount = 8;
  grey.compression = Code("Y800");
  // 4 x 2 pixels of one byte each give the 8 bytes.
  grey.frames.push_back({std::vector<uint8_t>(8, 50), true});
  ASSERT_TRUE(OpenAviStream(Write("grey.avi", grey).c_str(), &it));
  EXPECT_EQ(it.channels, 1);
  // Information without a decoder.
  ASSERT_TRUE(ReadVideoInfo(it, dir.Path("grey.avi").c_str()));
  EXPECT_EQ(it.width, 4);
  EXPECT_EQ(it.height, 2);
  EXPECT_FALSE(it.aviDecoder);
  // Not a video, and an unsupported codec.
  EXPECT_FALSE(OpenAviStream(dir.Path("nothing.avi").c_str(), &it));
  EXPECT_EQ(Text(it.error), kAviTextNoStream);
  Video h264 = Rgb24Video(1);
  // Only the codec code changes; the frame data is still plain RGB, so the refusal rests on the
  // code.
  h264.compression = Code("H264");
  EXPECT_FALSE(LoadVideoFrame(it, Write("h.avi", h264).c_str(), 0));
  EXPECT_EQ(Text(it.error), std::string(kAviTextCannotDecode) +
                                "\n\nDas Videoformat \"H264\" wird nicht unterstützt.");
  // Unlike a failed frame read, an unsupported codec leaves no stream open.
  EXPECT_FALSE(it.aviStream);
}

TEST_F(AviFrames, MotionJpegFramesDecodeBottomUp) {
  Video v;
  v.width = 16;
  v.height = 16;
  v.compression = Code("MJPG");
  v.frames.push_back({JpegFrame(16, 16), true});
  v.frames.push_back({{0xFF, 0xD8, 0xFF, 0xDB, 0x00}, true}); // damaged frame
  const std::string path = Write("m.avi", v);
  ImageFileIter it(nullptr, nullptr);
  ASSERT_TRUE(LoadVideoFrame(it, path.c_str(), 0)) << Text(it.error);
  // The pixels are read from 40 bytes into aviFrame, as B, G, R; a row of 16 x 3 = 48 bytes is a
  // multiple of 4 and needs no padding.
  const uint8_t *frame = it.aviFrame + 40;
  const size_t row = 16 * 3;
  // JPEG is lossy, so 250 and 0 are tested with limits instead of exact values, in the rows
  // farthest from the colour edge.
  EXPECT_GT(frame[0], 200); // bottom row: blue
  EXPECT_LT(frame[2], 40);
  EXPECT_GT(frame[row * 15 + 2], 200); // top row: red
  EXPECT_LT(frame[row * 15 + 0], 40);
  EXPECT_FALSE(LoadVideoFrame(it, path.c_str(), 1));
  EXPECT_EQ(Text(it.error), kAviTextCannotReadFrame);
}

} // namespace

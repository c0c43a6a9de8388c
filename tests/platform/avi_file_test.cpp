/*
 * Checks reading and decoding of AVI video against files built in memory, so the expected pixels
 * are known by formula or table. In the usual path Build turns a Video description into bytes, the
 * fixture writes them into its own temporary directory, AviStream opens the result and
 * AviFrameDecoder delivers frames from it as bottom-up 24-bit bitmaps. Damaged input comes from
 * altering the description or cutting the bytes before they are written. The index budget test
 * builds its file by hand and opens it in a child process with limited memory. The last test turns
 * the check round and lets ffprobe judge the writer's own output.
 */
#include "platform/avi_decompress.h"
#include "platform/avi_file.h"

#include "platform/avi_test_writer.h"
#include "support/child_limits.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The stream of the file named; the program opens its files through OpenReadStream instead.
std::unique_ptr<platform::AviStream> OpenAviFile(const char *name, uint32_t type,
                                                 platform::AviStream::OpenResult *why = nullptr) {
  // A missing file makes fopen return null, which is passed on as it is; OpenFromStdio answers it
  // with CannotOpen, as the refusal test below relies on.
  return platform::AviStream::OpenFromStdio(std::fopen(name, "rb"), type, why);
}

using namespace avi_test;

class AviFile : public ::testing::Test {
protected:
  std::string dir;
  void SetUp() override {
    // mkdtemp replaces the six X in place, so the pattern has to be a writable string and holds
    // the real directory name after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "orv_avi_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // Saving under a name used before replaces the file, so loops can reuse one name for their
  // cases. The check is an EXPECT because ASSERT macros need a function returning void.
  std::string Write(const std::string &name, const std::vector<uint8_t> &bytes) {
    const std::string path = dir + "/" + name;
    EXPECT_TRUE(Save(path, bytes));
    return path;
  }
};

Video Rgb24(int w, int h, int frames, Index index) {
  Video v;
  v.width = w;
  v.height = h;
  v.index = index;
  // Frame k carries k in its pixel values, which lets a test tell which stored frame it was given.
  // Every 25th frame is a key frame: 0, 25, 50 and 75 out of 100.
  for (int k = 0; k < frames; ++k)
    v.frames.push_back({Rgb24Frame(w, h, k), k % 25 == 0});
  return v;
}

// Pixel (x, row r counted from the bottom) of a decoded frame: B, G, R.
const uint8_t *At(const uint8_t *frame, int w, int x, int r) {
  // The pixels start behind a 40-byte bitmap header, and rows are stepped by their padded length,
  // not by 3 * w.
  return frame + 40 + platform::AviRowBytes24(w) * size_t(r) + 3 * size_t(x);
}

TEST_F(AviFile, EveryIndexFormGivesTheSameFramesAndKeyFrames) {
  struct Case {
    const char *name;
    Index index;
    bool audioFirst;
    int perRiff;
  } cases[] = {
      {"idx1", Index::Idx1, false, 0},
      {"idx1 behind audio", Index::Idx1, true, 0},
      {"OpenDML in three parts", Index::OpenDml, false, 40},
      {"no index", Index::None, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Video v = Rgb24(5, 3, 100, c.index);
    v.audioFirst = c.audioFirst;
    if (c.perRiff)
      v.framesPerRiff = c.perRiff;
    const auto bytes = Build(v);
    auto s = OpenAviFile(Write("v.avi", bytes).c_str(), platform::kStreamTypeVideo);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Length(), 100);
    EXPECT_EQ(s->Info().frame.right, 5);
    EXPECT_EQ(s->Info().frame.bottom, 3);
    // Key flags are stored in the index alone, so a file without one has nothing to compare here.
    if (c.index != Index::None) {
      EXPECT_EQ(s->FindNextKeyFrame(0), 0);
      EXPECT_EQ(s->FindNextKeyFrame(1), 25);
      // The last key frame of the 100 is 75, so a search from 76 on finds none.
      EXPECT_EQ(s->FindNextKeyFrame(76), -1);
    }
    std::string why;
    auto d = platform::AviFrameDecoder::Open(*s, &why);
    ASSERT_TRUE(d) << why;
    // In the OpenDML case the parts hold 40, 40 and 20 frames, so these three frames lie in the
    // first, second and third part.
    for (int k : {0, 41, 99}) {
      const uint8_t *f = d->GetFrame(k);
      ASSERT_TRUE(f) << k;
      // Stored rows are bottom-up and stay so: row r of the file is row r of the frame.
      EXPECT_EQ(At(f, 5, 4, 2)[0], uint8_t(40 + k));
      // Blue is 4 * 10 + k and green 2 * 20 + k at this pixel, so both give 40 + k, which is 139
      // for frame 99.
      EXPECT_EQ(At(f, 5, 4, 2)[1], uint8_t(40 + k));
      EXPECT_EQ(At(f, 5, 0, 0)[2], uint8_t(100 + k));
    }
    // The frame number one past the end gives null rather than the last frame again.
    EXPECT_EQ(d->GetFrame(100), nullptr);
  }
}

TEST_F(AviFile, DroppedFramesShowTheFrameBefore) {
  for (Index index : {Index::Idx1, Index::OpenDml, Index::None}) {
    SCOPED_TRACE(int(index));
    // Frames 0 and 3 hold data; 1, 2 and 4 are dropped; so is the first of a second video.
    Video v = Rgb24(4, 2, 5, index);
    for (int k : {1, 2, 4})
      v.frames[size_t(k)].data.clear();
    auto s = OpenAviFile(Write("drop.avi", Build(v)).c_str(), platform::kStreamTypeVideo);
    ASSERT_TRUE(s);
    // A dropped frame is a chunk of size zero and still counts towards the length.
    ASSERT_EQ(s->Length(), 5);
    auto d = platform::AviFrameDecoder::Open(*s, nullptr);
    ASSERT_TRUE(d);
    for (int k : {0, 1, 2, 3, 4}) {
      const uint8_t *f = d->GetFrame(k);
      ASSERT_TRUE(f) << k;
      // Red is 100 plus the number of the frame that supplied the pixels: 100 for frames 0 to 2,
      // 103 for frames 3 and 4.
      EXPECT_EQ(At(f, 4, 0, 0)[2], uint8_t(100 + (k < 3 ? 0 : 3))) << k;
    }
    v.frames[0].data.clear();
    s = OpenAviFile(Write("drop0.avi", Build(v)).c_str(), platform::kStreamTypeVideo);
    ASSERT_TRUE(s);
    d = platform::AviFrameDecoder::Open(*s, nullptr);
    ASSERT_TRUE(d);
    // With frame 0 emptied too, nothing before frame 3 has data, so there is no picture to repeat
    // and the result is null. Frame 4 can still fall back on frame 3.
    EXPECT_EQ(d->GetFrame(1), nullptr);
    EXPECT_TRUE(d->GetFrame(4));
  }
}

TEST_F(AviFile, PixelFormatsBecomeBottomUp24Bit) {
  const int w = 4, h = 2;
  struct Case {
    const char *name;
    uint16_t bits;
    uint32_t compression;
    int height;
    std::vector<uint8_t> data;
    std::vector<uint8_t> palette;
    uint8_t bgrTopLeft[3];
  };
  std::vector<uint8_t> palette(256 * 4, 0);
  // Palette entry 7 is B 10, G 20, R 30; the other entries stay black, so a wrong index shows up
  // at once.
  palette[4 * 7 + 0] = 10, palette[4 * 7 + 1] = 20, palette[4 * 7 + 2] = 30;
  // The marked pixel is the top left one in each case, and its place in the data shows the row
  // order. The palette and 555 cases put it at the start of the second stored row. The
  // four-character-code cases have a positive height too, yet put it in the first row, because
  // those formats are stored top-down. In the 555 case the bytes 1F 7C are 0x7C1F: red 31, green
  // 0, blue 31, widened to 255, 0, 255.
  const Case cases[] = {
      // Bottom-up 8-bit with colour table: top row is stored last.
      {"8-bit palette", 8, 0, h, {0, 0, 0, 0, 7, 0, 0, 0}, palette, {10, 20, 30}},
      // Top-down (negative height) 32-bit.
      {"32-bit top-down", 32, 0, -h, std::vector<uint8_t>(32, 0), {}, {0, 0, 0}},
      {"16-bit 555",
       16,
       0,
       h,
       {0, 0, 0, 0, 0, 0, 0, 0, 0x1F, 0x7C, 0, 0, 0, 0, 0, 0},
       {},
       {255, 0, 255}},
      {"Y800 top-down", 8, Code("Y800"), h, {77, 0, 0, 0, 0, 0, 0, 0}, {}, {77, 77, 77}},
      {"GREY", 8, Code("GREY"), h, {9, 0, 0, 0, 0, 0, 0, 0}, {}, {9, 9, 9}},
      // YUY2 grey: Y 235 is white, U = V = 128.
      {"YUY2",
       16,
       Code("YUY2"),
       h,
       {235, 128, 16, 128, 0, 128, 0, 128, 0, 128, 0, 128, 0, 128, 0, 128},
       {},
       {255, 255, 255}},
      {"UYVY",
       16,
       Code("UYVY"),
       h,
       {128, 235, 128, 16, 0, 0, 0, 0, 128, 16, 128, 16, 128, 16, 128, 16},
       {},
       {255, 255, 255}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Video v;
    v.width = w;
    v.height = c.height;
    v.bitCount = c.bits;
    v.compression = c.compression;
    v.palette = c.palette;
    v.frames.push_back({c.data, true});
    // The table gives 32 zero bytes, 4 x 2 pixels of 4 bytes. Setting the first three marks the
    // first stored pixel, which the negative height makes the top left one.
    if (std::string(c.name) == "32-bit top-down") {
      v.frames[0].data[0] = 1, v.frames[0].data[1] = 2, v.frames[0].data[2] = 3;
    }
    auto s = OpenAviFile(Write("f.avi", Build(v)).c_str(), platform::kStreamTypeVideo);
    ASSERT_TRUE(s);
    std::string why;
    auto d = platform::AviFrameDecoder::Open(*s, &why);
    ASSERT_TRUE(d) << why;
    const uint8_t *f = d->GetFrame(0);
    ASSERT_TRUE(f);
    // The decoded frame is bottom-up whatever the source order was, so the top row of the picture
    // is row h - 1.
    const uint8_t *p = At(f, w, 0, h - 1); // top-left pixel of the picture
    if (std::string(c.name) == "32-bit top-down")
      EXPECT_EQ(std::vector<uint8_t>(p, p + 3), (std::vector<uint8_t>{1, 2, 3}));
    else if (std::string(c.name) == "16-bit 555")
      EXPECT_EQ(std::vector<uint8_t>(At(f, w, 0, 1), At(f, w, 0, 1) + 3),
                std::vector<uint8_t>(c.bgrTopLeft, c.bgrTopLeft + 3));
    else
      EXPECT_EQ(std::vector<uint8_t>(p, p + 3),
                std::vector<uint8_t>(c.bgrTopLeft, c.bgrTopLeft + 3));
  }
}

TEST_F(AviFile, UnsupportedAndImpossibleFormatsAreRefused) {
  Video v = Rgb24(4, 4, 2, Index::Idx1);
  v.compression = Code("H264");
  auto s = OpenAviFile(Write("h.avi", Build(v)).c_str(), platform::kStreamTypeVideo);
  // The stream itself opens even though its format is unknown; refusing the format is the
  // decoder's part, and so is the message naming the code.
  ASSERT_TRUE(s);
  std::string why;
  EXPECT_FALSE(platform::AviFrameDecoder::Open(*s, &why));
  EXPECT_EQ(why, "Das Videoformat \"H264\" wird nicht unterstützt.");

  // A header claiming a frame far larger than the file.
  Video big = Rgb24(4, 4, 1, Index::Idx1);
  // The frame data was already made for 4 x 4 pixels and stays 48 bytes, while the header now asks
  // for 30000 x 30000, or 2.7 GB at 24 bits.
  big.width = 30000;
  big.height = 30000;
  s = OpenAviFile(Write("big.avi", Build(big)).c_str(), platform::kStreamTypeVideo);
  ASSERT_TRUE(s);
  EXPECT_FALSE(platform::AviFrameDecoder::Open(*s, &why));

  platform::AviStream::OpenResult r;
  EXPECT_FALSE(OpenAviFile((dir + "/none.avi").c_str(), platform::kStreamTypeVideo, &r));
  EXPECT_EQ(r, platform::AviStream::CannotOpen);
  // Four bytes can be opened but are too short for a RIFF header, which gives a different result
  // from a file that does not exist.
  EXPECT_FALSE(
      OpenAviFile(Write("t.avi", {'R', 'I', 'F', 'F'}).c_str(), platform::kStreamTypeVideo, &r));
  EXPECT_EQ(r, platform::AviStream::NotAvi);
}

TEST_F(AviFile, TruncatedFileKeepsItsIntactFrames) {
  for (Index index : {Index::Idx1, Index::OpenDml, Index::None}) {
    SCOPED_TRACE(int(index));
    // The tail with the index (and part of the last frame) is lost.
    auto bytes = Build(Rgb24(6, 4, 10, index));
    // A frame chunk takes 88 bytes here: 8 of header and 4 rows of 20. The idx1 chunk takes 168
    // bytes, so 32 bytes of the last frame go with it. The OpenDML index takes 112, so exactly the
    // last frame goes. Without an index two frames and part of a third are lost. That leaves 9, 9
    // and 7 whole frames.
    bytes.resize(bytes.size() - 200);
    auto s = OpenAviFile(Write("cut.avi", bytes).c_str(), platform::kStreamTypeVideo);
    ASSERT_TRUE(s);
    EXPECT_GT(s->Length(), 0);
    // The stream header still states 10 frames, so the length has to come from what is really in
    // the file.
    EXPECT_LT(s->Length(), 10);
    auto d = platform::AviFrameDecoder::Open(*s, nullptr);
    ASSERT_TRUE(d);
    for (int k = 0; k < s->Length(); ++k)
      EXPECT_TRUE(d->GetFrame(k)) << k;
  }
}

// An OpenDML file whose super index has `repeats` entries that all name one standard index
// chunk of `samples` entries (each an empty frame at the file start).
std::vector<uint8_t> SuperIndexNamingOneChunk(uint32_t repeats, uint32_t samples) {
  // Put together from the chunk helpers because Build reserves room for 16 super index entries and
  // names each of its index chunks once.
  std::vector<uint8_t> b;
  const size_t riff = Begin(b, "RIFF");
  AddId(b, "AVI ");
  const size_t hdrl = Begin(b, "LIST");
  AddId(b, "hdrl");
  const size_t strl = Begin(b, "LIST");
  AddId(b, "strl");
  const size_t strh = Begin(b, "strh");
  AddId(b, "vids");
  // With the type code before them, these zeros fill the 56 bytes of a stream header. The stated
  // length is therefore 0.
  b.resize(b.size() + 52, 0);
  End(b, strh);
  const size_t strf = Begin(b, "strf");
  // Header size 40, then a width and height of one pixel.
  for (uint32_t v : {40u, 1u, 1u})
    Add32(b, v);
  Add16(b, 1);
  Add16(b, 24);
  b.resize(b.size() + 24, 0);
  End(b, strf);
  const size_t indx = Begin(b, "indx");
  // An entry is 4 words of 32 bits, that is 16 bytes.
  Add16(b, 4);
  Add16(b, 0); // index of indexes
  Add32(b, repeats);
  AddId(b, "00db");
  b.resize(b.size() + 12, 0);
  const size_t entries = b.size();
  b.resize(b.size() + 16 * size_t(repeats), 0);
  End(b, indx);
  End(b, strl);
  End(b, hdrl);
  const size_t movi = Begin(b, "LIST");
  AddId(b, "movi");
  // Taken before Begin, which returns the position of the size field 4 bytes further on; the super
  // index has to name the start of the chunk.
  const size_t chunk = b.size();
  const size_t ix = Begin(b, "ix00");
  Add16(b, 2);
  b.push_back(0);
  b.push_back(1); // index of chunks
  Add32(b, samples);
  AddId(b, "00db");
  // The first 12 bytes are the base offset and a reserved word. The samples follow as 8 zero bytes
  // each, offset 0 and size 0.
  b.resize(b.size() + 12 + 8 * size_t(samples), 0);
  End(b, ix);
  End(b, movi);
  End(b, riff);
  // Filled in last, since the chunk's position and size are not known while the super index is
  // being written. Nothing follows the chunk, so its size, header included, runs to the end of the
  // file. The upper half of the 64-bit position stays zero.
  for (uint32_t k = 0; k < repeats; ++k) {
    Put32(b, entries + 16 * k, uint32_t(chunk));
    Put32(b, entries + 16 * k + 8, uint32_t(b.size() - chunk));
  }
  return b;
}

// The stream of bytes as an unnamed temporary file.
std::unique_ptr<platform::AviStream> OpenBytes(const std::vector<uint8_t> &bytes) {
  // A tmpfile is deleted by the system when it is closed, so this test needs no directory. It is
  // handed over positioned behind the written bytes, so the reader cannot count on starting at
  // offset 0.
  std::FILE *f = std::tmpfile();
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
    return nullptr;
  return platform::AviStream::OpenFromStdio(f, platform::kStreamTypeVideo);
}

TEST(AviFileBudget, IndexChunkNamedAgainIsReadOnce) {
  // 1000 entries naming one chunk of 100000 samples: 816 KB that once made 100 million
  // samples (2.1 GB). Each chunk counts once, so the samples stay within the file's size.
  const std::vector<uint8_t> bytes = SuperIndexNamingOneChunk(1000, 100000);
  // Reading the chunk for each of the 1000 entries would need far more than the 256 MiB allowed.
  // The limit sits on a child process so that running into it fails this test without taking the
  // test program down.
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(256u << 20), [&] {
    auto s = OpenBytes(bytes);
    return s && s->Length() == 100000;
  });
}

TEST_F(AviFile, WrittenFilesAreValidForFfprobe) {
  if (std::system("command -v ffprobe >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "ffprobe is not installed; the written AVI files are not cross-checked";
  const std::string path = Write("probe.avi", Build(Rgb24(8, 6, 30, Index::Idx1)));
  // With -count_frames ffprobe reads through the stream and counts what it decodes, so the result
  // does not rest on the length stated in the header.
  const std::string cmd = "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                          "stream=nb_read_frames,width,height -of csv=p=0 '" +
                          path + "' > '" + path + ".txt'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::FILE *f = std::fopen((path + ".txt").c_str(), "r");
  ASSERT_TRUE(f);
  char line[128] = {};
  ASSERT_TRUE(std::fgets(line, sizeof line, f));
  std::fclose(f);
  // The fields come in ffprobe's own order, width and height before the count, not in the order
  // asked for. fgets keeps the line end.
  EXPECT_EQ(std::string(line), "8,6,30\n");
}

} // namespace

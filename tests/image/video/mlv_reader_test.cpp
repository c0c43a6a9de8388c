/*
 * Tests the MLV reader on files assembled block by block, from bit unpacking up to a loaded image
 * with its description. Opening a file indexes its frames in time order; reading then unpacks or
 * decompresses one frame by its number. Open and the index's ReadFrame return null for success and
 * a message otherwise, while the load functions return a bool and put the message into the
 * context. Sample patterns that depend on the frame number show whether the right frame came back.
 * Further tests cover damaged files, continuation files and frame positions cached in an image
 * list.
 */
#include "image/video/mlv_reader.h"
#include "image/video/support/ljpeg_encoder.h"
#include "image/video/support/mlv_writer.h"

#include "base/array/arry.h"
#include "image/decode/load_context.h"
#include "image/pixels/drgb16.h"
#include "stack/imagelist/image_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Sample values depend on column, row and frame number k, wrapped to the bit depth: at 14 bits, x
// = 2, y = 1, k = 1 gives 74 + 101 + 1009 = 1184. Neighbouring k differ in every sample at 14
// bits, so mixed-up frames cannot compare equal.
std::vector<uint16_t> FrameSamples(int w, int h, int bits, int k) {
  std::vector<uint16_t> s(size_t(w) * h);
  const int top = (1 << bits) - 1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      s[size_t(y) * w + x] = uint16_t((x * 37 + y * 101 + k * 1009) % (top + 1));
  return s;
}

std::vector<uint16_t> ReadFrame(const MlvReader &r, int n) {
  // 0xEEEE is larger than any 14-bit sample, so a sample that ReadFrame leaves unwritten makes the
  // comparison fail.
  std::vector<uint16_t> out(size_t(r.Width()) * r.Height(), 0xEEEE);
  const char *error = r.Index().ReadFrame(n, out.data(), r.Width(), r.Height());
  EXPECT_EQ(error, nullptr);
  return out;
}

std::string Text(const NewStr &s) { return s.text ? s.text : ""; }

TEST(MlvUnpack, PackedDepthsGiveTheirSamples) {
  // The documented 12-bit case: words 0x1234 0x5678 0x9ABC.
  const uint8_t words[] = {0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A};
  uint16_t out[4];
  ASSERT_TRUE(MlvIndex::Unpack(words, sizeof words, 12, out, 4));
  // Each word is stored low byte first, but samples are taken from its high bits down: 0x1234
  // gives 0x123 and leaves 4, which joins 0x56 of the next word to 0x456; the remaining 0x78 and
  // the 9 of the last word give 0x789.
  EXPECT_EQ(out[0], 0x123);
  EXPECT_EQ(out[1], 0x456);
  EXPECT_EQ(out[2], 0x789);
  EXPECT_EQ(out[3], 0xABC);

  for (int bits : {10, 12, 14}) {
    SCOPED_TRACE(bits);
    // 48 samples are a multiple of 8, so at 10, 12 and 14 bits they fill whole 16-bit words and no
    // group is left incomplete.
    const auto samples = FrameSamples(16, 3, bits, bits);
    const auto packed = PackMlvSamples(samples, bits);
    std::vector<uint16_t> back(samples.size());
    ASSERT_TRUE(MlvIndex::Unpack(packed.data(), packed.size(), bits, back.data(), back.size()));
    EXPECT_EQ(back, samples);
    // Short data: whole groups only, the rest 0.
    std::vector<uint16_t> part(samples.size(), 7);
    // The 7 set beforehand must be overwritten with 0, so a short frame does not keep old buffer
    // contents.
    MlvIndex::Unpack(packed.data(), packed.size() / 2, bits, part.data(), part.size());
    EXPECT_EQ(part.back(), 0);
  }
  // 16 bits is not among the packed depths, so Unpack refuses it even though data is present.
  EXPECT_FALSE(MlvIndex::Unpack(words, sizeof words, 16, out, 4));
}

class MlvFile : public ::testing::Test {
protected:
  VideoTempDir dir;
  static constexpr int kW = 16, kH = 6;

  std::string Write(const std::string &name, MlvWriter &w) {
    const std::string path = dir.Path(name);
    EXPECT_TRUE(w.Save(path));
    return path;
  }
  // Three 14-bit frames written out of time order, with an exposure change and a null block.
  std::string Standard(const std::string &name = "clip.mlv") {
    MlvWriter w;
    w.StandardHeaders(kW, kH, 14, false);
    // Pattern k carries time k x 40000. This frame is written before the one with time 0, so frame
    // n reads back as pattern n only if the index sorts by time and not by file position.
    w.Vidf(40000, PackMlvSamples(FrameSamples(kW, kH, 14, 1), 14), 8);
    w.Null();
    w.Vidf(0, PackMlvSamples(FrameSamples(kW, kH, 14, 0), 14));
    // Lies between frame 1 at 40000 and frame 2 at 80000, so only frame 2 gets ISO 1600.
    w.Expo(60000, 1600, 5000);
    w.Vidf(80000, PackMlvSamples(FrameSamples(kW, kH, 14, 2), 14));
    return Write(name, w);
  }
};

TEST_F(MlvFile, IndexesFramesInTimeOrderAndReadsThem) {
  MlvReader r;
  ASSERT_EQ(r.Open(Standard().c_str(), 2, nullptr), nullptr);
  EXPECT_EQ(r.FrameCount(), 3);
  EXPECT_EQ(r.Width(), kW);
  EXPECT_EQ(r.Height(), kH);
  EXPECT_EQ(r.BlackLevel(), 2048);
  EXPECT_EQ(r.WhiteLevel(), 15000);
  EXPECT_EQ(r.Index().NullBlocks(), 1u);
  for (int n = 0; n < 3; ++n)
    EXPECT_EQ(ReadFrame(r, n), FrameSamples(kW, kH, 14, n)) << n;
  // The exposure in force: the record before the frame, else the first one.
  EXPECT_EQ(r.Index().ExposureOfFrame(0)->iso, 800u);
  EXPECT_EQ(r.Index().ExposureOfFrame(1)->iso, 800u);
  EXPECT_EQ(r.Index().ExposureOfFrame(2)->iso, 1600u);

  // Three frames are numbered 0 to 2, so 3 is refused, and the failed call also closes the file
  // that was open before.
  EXPECT_EQ(std::string(r.Open(Standard().c_str(), 3, nullptr)), kMlvTextNoSuchFrame);
  EXPECT_FALSE(r.IsOpen());
  EXPECT_EQ(std::string(r.Open(dir.Path("none.mlv").c_str(), 0, nullptr)), kMlvTextCannotOpen);
}

TEST_F(MlvFile, LosslessJpegFramesDecode) {
  MlvWriter w;
  w.StandardHeaders(kW, kH, 14, true);
  for (int k = 0; k < 2; ++k) {
    LjEncodeOptions o;
    // The two frames use different predictors, so the decoder has to take the predictor from each
    // stream.
    o.predictor = k == 0 ? 1 : 6;
    // Two interleaved components of half the width, as cameras write Bayer rows.
    auto stream = EncodeLosslessJpeg(FrameSamples(kW, kH, 14, k), kW / 2, kH, 2, o);
    stream.insert(stream.begin(), {0x00, 0x12}); // bytes before the start of image
    w.Vidf(uint64_t(k) * 40000, stream, 4);
  }
  MlvReader r;
  ASSERT_EQ(r.Open(Write("lj.mlv", w).c_str(), 0, nullptr), nullptr);
  ASSERT_TRUE(r.Index().Compressed());
  // Two components of width 8 interleave to 16 samples per row, so the decoded data compares
  // directly with the plain pattern.
  EXPECT_EQ(ReadFrame(r, 0), FrameSamples(kW, kH, 14, 0));
  EXPECT_EQ(ReadFrame(r, 1), FrameSamples(kW, kH, 14, 1));
}

TEST_F(MlvFile, UnknownDepthIsReported) {
  MlvWriter w;
  // The 32 bytes are exactly 8 x 2 samples of 16 bits, so the depth and not a lack of data causes
  // the message. Opening still succeeds; the depth is refused when the frame is read.
  w.Mlvi(1).Rawi(8, 2, 16, 0, 65535, 0).Vidf(0, std::vector<uint8_t>(32, 1));
  MlvReader r;
  ASSERT_EQ(r.Open(Write("d16.mlv", w).c_str(), 0, nullptr), nullptr);
  std::vector<uint16_t> out(16);
  EXPECT_STREQ(r.Index().ReadFrame(0, out.data(), 8, 2), "Frame-Format nicht bekannt");
}

TEST_F(MlvFile, ContinuationFileTakesHeadersFromTheBaseFile) {
  // Must exist before rec.M00 is opened: the continuation holds frames only and finds its size and
  // depth through the file with the same stem.
  Standard("rec.MLV");
  MlvWriter cont;
  cont.Vidf(120000, PackMlvSamples(FrameSamples(kW, kH, 14, 7), 14));
  cont.Vidf(160000, PackMlvSamples(FrameSamples(kW, kH, 14, 8), 14));
  const std::string m00 = Write("rec.M00", cont);
  MlvReader r;
  ASSERT_EQ(r.Open(m00.c_str(), 1, nullptr), nullptr);
  EXPECT_EQ(r.FrameCount(), 2); // only its own frames
  EXPECT_EQ(r.Width(), kW);
  EXPECT_EQ(ReadFrame(r, 1), FrameSamples(kW, kH, 14, 8));

  // Without the base file the format stays unknown.
  const std::string lone = Write("lone.M01", cont);
  // Opening succeeds because the frames can be indexed without headers; the missing format is
  // reported only by the load.
  ASSERT_EQ(r.Open(lone.c_str(), 0, nullptr), nullptr);
  ImageFileIter it(nullptr, nullptr);
  EXPECT_FALSE(r.LoadFrame(0, true, &it));
  EXPECT_EQ(Text(it.error), kMlvTextUnknownFormat);
}

TEST_F(MlvFile, DamageIsSkippedAndTruncatedFramesAreLeftOut) {
  MlvWriter w;
  w.StandardHeaders(kW, kH, 14, false);
  w.Vidf(0, PackMlvSamples(FrameSamples(kW, kH, 14, 0), 14));
  w.Raw(std::vector<uint8_t>(150001, 0x55));           // garbage longer than one search window
  // The size bytes read as 0x7FFFFFFF, far beyond the file, so matching letters alone must not
  // count as a block.
  w.Raw({'V', 'I', 'D', 'F', 0xFF, 0xFF, 0xFF, 0x7F}); // letters with an impossible size
  w.Vidf(40000, PackMlvSamples(FrameSamples(kW, kH, 14, 1), 14));
  // Stepping by a size of 0 would never move on, so the reader has to search for the next block
  // instead.
  w.Raw({'X', 'Y', 'Z', 'W', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}); // zero size
  w.Vidf(80000, PackMlvSamples(FrameSamples(kW, kH, 14, 2), 14));
  w.Vidf(120000, PackMlvSamples(FrameSamples(kW, kH, 14, 3), 14));
  w.Bytes().resize(w.Bytes().size() - 10); // the last frame is cut short
  MlvReader r;
  ASSERT_EQ(r.Open(Write("damaged.mlv", w).c_str(), 0, nullptr), nullptr);
  // Four frames were written. The one at time 120000 lost its last 10 bytes and is not counted,
  // while the three between the damaged stretches are all found.
  ASSERT_EQ(r.FrameCount(), 3);
  for (int n = 0; n < 3; ++n)
    EXPECT_EQ(ReadFrame(r, n), FrameSamples(kW, kH, 14, n)) << n;
}

TEST_F(MlvFile, ImpossibleFrameSizeIsRefusedWithoutAllocation) {
  MlvWriter w;
  // At 14 bits this size needs about 7.5 GB, but the block holds 64 bytes. Comparing the two
  // refuses the frame before a buffer is allocated.
  w.Mlvi(1).Rawi(65535, 65535, 14, 0, 16383, 0).Vidf(0, std::vector<uint8_t>(64, 0));
  MlvReader r;
  ASSERT_EQ(r.Open(Write("huge.mlv", w).c_str(), 0, nullptr), nullptr);
  ImageFileIter it(nullptr, nullptr);
  EXPECT_FALSE(r.LoadFrame(0, true, &it));
  EXPECT_EQ(Text(it.error), "Frame nicht gefunden!");
}

// What the load refuses before it reads, the description refuses with the same text: a frame
// its block cannot hold, and a continuation file without its base file.
TEST_F(MlvFile, DescriptionRefusesWhatTheLoadRefuses) {
  MlvWriter huge;
  huge.Mlvi(1).Rawi(65535, 65535, 14, 0, 16383, 0).Vidf(0, std::vector<uint8_t>(64, 0));
  MlvWriter cont;
  cont.Vidf(120000, PackMlvSamples(FrameSamples(kW, kH, 14, 7), 14));
  // Separate contexts keep the two messages apart, so that a text left by one call cannot pass for
  // the other's.
  for (const std::string &name : {Write("huge.mlv", huge), Write("lone.M01", cont)}) {
    ImageFileIter info(nullptr, nullptr), loaded(nullptr, nullptr);
    EXPECT_FALSE(ReadMlvInfo(info, name.c_str(), 0)) << name;
    EXPECT_FALSE(LoadMlvFrame(loaded, name.c_str(), 0, true)) << name;
    EXPECT_EQ(Text(info.error), Text(loaded.error)) << name;
  }
  // The counterpart: a readable file gets its description, so the refusals above are not simply
  // the answer to everything.
  ImageFileIter info(nullptr, nullptr);
  EXPECT_TRUE(ReadMlvInfo(info, Standard().c_str(), 2)) << Text(info.error);
  EXPECT_EQ(info.width, kW);
}

TEST_F(MlvFile, ImageListCachesFramePositions) {
  const std::string path = Standard();
  std::vector<int32_t> list;
  ASSERT_EQ(CountMlvFrames(path.c_str(), &list), 3);
  // The first entry is the length of the list itself, then come three values per frame: 1 + 3 x 3
  // = 10.
  ASSERT_EQ(list.size(), 10u);
  EXPECT_EQ(list[0], 10);

  ImageList images;
  for (int k = 0; k < 3; ++k)
    images.AppendEntry(path.c_str()).frame = k;
  MlvReader r;
  ASSERT_EQ(r.Open(path.c_str(), 0, &images), nullptr); // full scan stores the positions
  for (int k = 0; k < 3; ++k) {
    EXPECT_NE(images.Entry(k)->frameWord, 0);
    // Time, word and position of frame k start at index 1 + 3k, so frame 2 occupies entries 7, 8
    // and 9.
    EXPECT_EQ(images.Entry(k)->frameTime, list[1 + 3 * k]);
    EXPECT_EQ(images.Entry(k)->frameWord, list[2 + 3 * k]);
    EXPECT_EQ(images.Entry(k)->framePos, list[3 + 3 * k]);
  }
  // Opening again reads from the cache; a frame listed alone keeps its number.
  images.Remove(0);
  // With frame 0 removed, entry 1 of the list is frame 2. The number asked for is the frame number
  // in the file, not the index in the list.
  ASSERT_EQ(r.Open(path.c_str(), 2, &images), nullptr);
  EXPECT_EQ(ReadFrame(r, 2), FrameSamples(kW, kH, 14, 2));

  // A stale position makes the load index the file again.
  images.Entry(1)->framePos += 3;
  ASSERT_EQ(r.Open(path.c_str(), 2, &images), nullptr);
  ImageFileIter it(nullptr, nullptr);
  EXPECT_TRUE(r.LoadFrame(2, true, &it));
  EXPECT_FALSE(it.HasMessage());
  // The load also repairs the cache: entry 1 is frame 2, whose position is list[3 + 3 x 2] =
  // list[9].
  EXPECT_EQ(images.Entry(1)->framePos, list[9]);
}

TEST_F(MlvFile, LoadsIntoTheContextWithItsDescription) {
  ImageFileIter it(nullptr, nullptr);
  NewStr description;
  it.description = &description;
  const std::string path = Standard();
  ASSERT_TRUE(LoadMlvFrame(it, path.c_str(), 1, true)) << Text(it.error);
  EXPECT_EQ(it.format, 789);
  EXPECT_EQ(it.bitsPerSample, 14);
  ASSERT_TRUE(it.array);
  // Undecoded mosaic, bottom row first.
  const auto samples = FrameSamples(kW, kH, 14, 1);
  Arr2DIter a;
  a.Init(it.array);
  // Row 0 of the array is the last row of the pattern: (3, 0) corresponds to sample 5 x 16 + 3 =
  // 83, and row 5 to the first 16 samples.
  EXPECT_EQ(dRGB16::Load(a.Seek(3, 0)).w[0], samples[size_t(kH - 1) * kW + 3]);
  EXPECT_EQ(dRGB16::Load(a.Seek(5, kH - 1)).w[0], samples[5]);

  const std::string text = Text(description);
  EXPECT_NE(text.find("Bit depth: 14\r\nFilter pattern: RG/GB\r\n"), std::string::npos) << text;
  // Frame 1 at time 40000 comes before the exposure change at 60000, so the text shows the first
  // ISO value, 800.
  EXPECT_NE(text.find("Frame rate: 25.0 fps\r\nISO speed: 800\r\n"), std::string::npos);
  EXPECT_NE(text.find("Shutter speed: 1/50 s\r\n"), std::string::npos);
  EXPECT_NE(text.find("Binning: [1x1]\r\nSkipping: [3, 1]\r\n"), std::string::npos);
  // The added 0.04 is the time of this frame in seconds, 40000 microseconds after the start.
  EXPECT_NE(text.find("Date Time: 2021:07:14 22:30:05 + 0.04\r\n"), std::string::npos);
  EXPECT_NE(text.find("Camera: Canon EOS Test\r\nLens: EF 50mm\r\nFocal length: 50 mm\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("\r\nRaw Black level: 2048, Raw White level: 15000\r\n"), std::string::npos);

  // The reader stays open for further frames of the same file.
  MlvReader *open = dynamic_cast<MlvReader *>(it.mlv.get());
  ASSERT_TRUE(LoadMlvFrame(it, path.c_str(), 2, true));
  EXPECT_EQ(dynamic_cast<MlvReader *>(it.mlv.get()), open);
  EXPECT_FALSE(LoadMlvFrame(it, path.c_str(), 3, true));
}

TEST(MlvMosaic, CfaCodeFollowsTheRowCount) {
  VideoTempDir dir;
  for (int h : {4, 5}) {
    MlvWriter w;
    // Both files carry the same pattern word; only the row count differs. Images are kept bottom
    // row first, so their first row is file row 3 of 4 or row 4 of 5. These fall on different rows
    // of the two-row colour pattern, which is why the code changes with odd heights.
    w.Mlvi(1).Rawi(8, h, 12, 0, 4095, 0x02010100);
    w.Vidf(0, PackMlvSamples(std::vector<uint16_t>(size_t(8) * h, 1), 12));
    const std::string path = dir.Path("c" + std::to_string(h) + ".mlv");
    ASSERT_TRUE(w.Save(path));
    MlvReader r;
    ASSERT_EQ(r.Open(path.c_str(), 0, nullptr), nullptr);
    EXPECT_EQ(r.MosaicCode(), h % 2 ? 0 : 2);
    EXPECT_STREQ(MlvPatternText(r.MosaicCode()), h % 2 ? "GB/RG" : "RG/GB");
  }
}

} // namespace

#include "image/raw/dc_libraw.h"

#include "image/raw/support/raw_fixture.h"

#include "image/files/raw_file_hook.h"
#include "image/pixels/raw_frame.h"
#include "image/calib/bad_pixel_list.h"
#include "image/calib/temperature_scaling.h"

#include <gtest/gtest.h>

#include <random>

namespace {

constexpr uint16_t kWbOff = 0x04;

// The scaled value of a patch photosite of colour c with white balance off.
uint16_t ScaledSignal(int colour) {
  const ChannelScale k = ChannelScaleOf(65535.0 / (kPatchWhite - kPatchBlack), 16, 0);
  return static_cast<uint16_t>(uint64_t{SignalOf(colour)} * k.multiplier >> k.shift);
}

} // namespace

TEST(RawFile, FilterWordsAndMosaicCodes) {
  struct Case {
    uint32_t filters;
    int32_t colors;
    int32_t code;
  } cases[] = {{0xb4b4b4b4, 3, 2}, {0x94949494, 3, 2},  {0x16161616, 3, 1}, {0x49494949, 3, 0},
               {0x61616161, 3, 3}, {0x94949494, 4, -1}, {9, 3, -1},         {0, 1, -1}};
  for (const Case &c : cases)
    EXPECT_EQ(MosaicCodeOfFilters(c.filters, c.colors, -1), c.code) << std::hex << c.filters;
  // One row down turns R G / G B into G B / R G, one column right into G R / B G.
  EXPECT_EQ(MosaicCodeOfFilters(ShiftRawFilters(0x94949494, 1, 0), 3, -1), 0);
  EXPECT_EQ(MosaicCodeOfFilters(ShiftRawFilters(0x94949494, 0, 1), 3, -1), 3);
  EXPECT_EQ(ShiftRawFilters(ShiftRawFilters(0xb4b4b4b4, 1, 1), -1, -1), 0xb4b4b4b4u);
}

TEST(RawFile, UndecodedMosaicCodeFollowsCropParity) {
  TempDir dir;
  const std::string name = dir.File("patch.dng");
  ASSERT_TRUE(WriteSynthDng(name, PatchDng()));
  struct Case {
    CropRecord crop;
    int32_t code;
    int32_t width, height;
  } cases[] = {{{0, 0, 0, 0}, 2, 40, 30},
               {{1, 0, 0, 0}, 3, 39, 30},
               {{0, 0, 1, 0}, 0, 40, 29},
               {{3, 2, 1, 4}, 1, 35, 25}};
  for (const Case &c : cases) {
    RawLoad load(kWbOff, 0);
    Arry list;
    SetListCropRecord(c.crop, list);
    load.it->SetBadPixelData(c.crop.IsZero() ? nullptr : &list, -1);
    ASSERT_TRUE(LoadRawImage(name.c_str(), -1, 0, true, load.it.get())) << load.it->error.text;
    const ImageFileIter &it = *load.it;
    EXPECT_EQ(it.mosaicCode, c.code);
    ASSERT_EQ(OutWidth(it), c.width);
    ASSERT_EQ(OutHeight(it), c.height);
    EXPECT_EQ(it.format, 17 | 256);
    EXPECT_EQ(it.channels, 1);
    EXPECT_EQ(it.bitsPerSample, 14);
    // The top left photosite of the output is the file's site at the crop origin.
    const int colour = PatchDng().ColourAt(c.crop.left, c.crop.top);
    const Rgb p = PixelAt(it, 0, c.height - 1);
    EXPECT_EQ(p.r, p.g);
    EXPECT_NEAR(p.r, ScaledSignal(colour), 1);
  }
}

TEST(RawFile, OddActiveAreaFollowsTheSwitch) {
  TempDir dir;
  const std::string name = dir.File("odd.dng");
  SynthDng filled = PatchDng();
  const uint32_t area[4] = {1, 3, 30, 40}; // odd top and left
  std::copy(area, area + 4, filled.activeArea);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x)
      filled.At(x, y) = static_cast<uint16_t>(kPatchBlack + SignalOf(filled.ColourAt(x, y)));
  ASSERT_TRUE(WriteSynthDng(name, filled));

  // Kept: the visible image starts at the file's odd origin, whose site is red.
  RawLoad keep(kWbOff, 0, 1);
  ASSERT_TRUE(LoadRawImage(name.c_str(), -1, 0, true, keep.it.get()));
  EXPECT_TRUE(RawOddMargins());
  EXPECT_EQ(keep.it->width, 37);
  EXPECT_EQ(keep.it->height, 29);
  EXPECT_EQ(keep.it->mosaicCode, 2);
  EXPECT_NEAR(PixelAt(*keep.it, 0, 28).r, ScaledSignal(0), 1);

  // Moved to even margins: one row and one column fewer, starting on a blue site.
  RawLoad even(kWbOff, 0, 0);
  ASSERT_TRUE(LoadRawImage(name.c_str(), -1, 0, true, even.it.get()));
  EXPECT_FALSE(RawOddMargins());
  EXPECT_EQ(even.it->width, 36);
  EXPECT_EQ(even.it->height, 28);
  EXPECT_EQ(even.it->mosaicCode, 1);
  EXPECT_NEAR(PixelAt(*even.it, 0, 27).r, ScaledSignal(2), 1);
  EXPECT_NEAR(PixelAt(*even.it, 1, 27).r, ScaledSignal(1), 1);

  // The information read follows the same switch.
  RawLoad info(0, 0, 1);
  EXPECT_EQ(ReadRawInfo(name.c_str(), -1, info.it.get()), 1);
  EXPECT_EQ(info.it->height, 29);
  EXPECT_EQ(info.it->mosaicCode, 2);
}

TEST(RawFile, LevelOptionsChangeTheScale) {
  TempDir dir;
  const std::string name = dir.File("levels.dng");
  ASSERT_TRUE(WriteSynthDng(name, PatchDng()));
  struct Case {
    uint16_t options;
    double gain, zero;
    double white, black; // the levels the scale must come from
  } cases[] = {
      {kWbOff, 1.0, 0.0, 16383, 512},
      {kWbOff | 0x10, 1.0, 0.0, 512 + 65535, 512}, // white level not applied
      {kWbOff, 2.0, 0.0, 8447, 512},               // (16383 - 512) / 2 + 512
      {kWbOff, 1.0, -100.0, 16383, 412},           // zero offset lowers the black level
  };
  for (const Case &c : cases) {
    RawLoad load(c.options, 0);
    load.it->decoding.levelGain = c.gain;
    load.it->decoding.zeroOffset = c.zero;
    ASSERT_TRUE(LoadRawImage(name.c_str(), -1, 0, true, load.it.get()));
    const double scale = 65535.0 / (c.white - c.black);
    EXPECT_NEAR(load.it->gain[0], scale, 1e-4) << c.options << " " << c.gain << " " << c.zero;
    const double red = std::min(65535.0, (kPatchBlack + kRedSignal - c.black) * scale);
    EXPECT_NEAR(PixelAt(*load.it, 0, 29).r, red, red * 1e-4 + 1);
  }
}

TEST(RawFile, DarkFrameIsSubtractedOnlyAtTheImageSize) {
  TempDir dir;
  const std::string name = dir.File("dark.dng");
  ASSERT_TRUE(WriteSynthDng(name, PatchDng()));
  for (const int32_t darkWidth : {40, 38}) {
    RawDarkSet darks;
    RawFrameArray::Create(darks.scaling.rawDark, darkWidth, 30);
    int32_t w, h;
    uint16_t *samples;
    ASSERT_TRUE(RawFrameArray::Parse(darks.scaling.rawDark, w, h, samples));
    std::fill(samples, samples + w * h, uint16_t{100});
    samples[0] = 600; // bottom left of the picture
    RawLoad load(kWbOff | 0x08, 0);
    load.it->rawDarks = &darks;
    load.it->decoding.zeroOffset = -7;
    ASSERT_TRUE(LoadRawImage(name.c_str(), -1, 0, true, load.it.get()));
    const ChannelScale k = ChannelScaleOf(65535.0 / (kPatchWhite - kPatchBlack), 16, 0);
    auto scaled = [&](int v) {
      return static_cast<uint16_t>(uint64_t(v) * k.multiplier >> k.shift);
    };
    const SynthDng d = PatchDng();
    const int top = d.ColourAt(0, 0), bottom = d.ColourAt(0, 29);
    if (darkWidth == 40) {
      EXPECT_EQ(load.it->format, 17 | 128 | 256);
      // The black level stays in the data; the dark and the zero offset are taken off.
      EXPECT_NEAR(PixelAt(*load.it, 0, 29).r, scaled(kPatchBlack + SignalOf(top) - 100 + 7), 1);
      EXPECT_NEAR(PixelAt(*load.it, 0, 0).r, scaled(kPatchBlack + SignalOf(bottom) - 600 + 7), 1);
      EXPECT_NE(std::string(load.Text()).find("Raw Black level: 512 (not applied)"),
                std::string::npos);
      // The same on the four-word image that superpixels are made from.
      RawLoad cells(kWbOff | 0x08, 1);
      cells.it->rawDarks = &darks;
      cells.it->decoding.zeroOffset = -7;
      ASSERT_TRUE(LoadRawImage(name.c_str(), -1, 0, true, cells.it.get()));
      EXPECT_EQ(cells.it->format, 17 | 128 | 256);
      EXPECT_NEAR(PixelAt(*cells.it, 0, 14).r, scaled(kPatchBlack + SignalOf(top) - 100 + 7), 1);
      EXPECT_NEAR(PixelAt(*cells.it, 0, 14).b, scaled(kPatchBlack + kBlueSignal - 100 + 7), 1);
    } else {
      EXPECT_EQ(load.it->format, 17 | 256);
      const ChannelScale k2 = ChannelScaleOf(65535.0 / (kPatchWhite - kPatchBlack + 7), 16, 0);
      EXPECT_NEAR(PixelAt(*load.it, 0, 29).r,
                  uint64_t(SignalOf(top) + 7) * k2.multiplier >> k2.shift, 1);
    }
  }
}

TEST(RawFile, ZeroSamplesTakeTheMeanOfTheirColour) {
  TempDir dir;
  const std::string name = dir.File("zero.dng");
  SynthDng d = PatchDng(24, 24);
  for (int32_t y = 0; y < 24; ++y)
    for (int32_t x = 0; x < 24; ++x)
      if (d.ColourAt(x, y) == 0)
        d.At(x, y) = static_cast<uint16_t>(1000 + 10 * x + y);
  ASSERT_TRUE(WriteSynthDng(name, d));
  RawLoad load(0, 0);
  auto owned = std::make_unique<DCLibRaw>(load.it.get()); // large: on the heap
  DCLibRaw &lr = *owned;
  ASSERT_EQ(lr.OpenFile(name.c_str()), LIBRAW_SUCCESS);
  ASSERT_EQ(lr.Unpack(), LIBRAW_SUCCESS);
  lr.OutputParams().zero_is_bad = 1;
  lr.SampleAt(4, 4) = 0; // red; red neighbours at rows 2, 4, 6 and columns 2, 4, 6
  lr.SampleAt(0, 0) = 0; // corner: only four red neighbours inside
  lr.SampleAt(5, 5) = 0; // blue: all its neighbours are equal
  lr.FillZeroSamples();
  uint32_t sum = 0;
  for (int r : {2, 4, 6})
    for (int c : {2, 4, 6})
      if (r != 4 || c != 4)
        sum += 1000 + 10 * c + r;
  EXPECT_EQ(lr.SampleAt(4, 4), sum / 8);
  EXPECT_EQ(lr.SampleAt(0, 0), (1020 + 1002 + 1022) / 3);
  EXPECT_EQ(lr.SampleAt(5, 5), kPatchBlack + kBlueSignal);
}

TEST(RawFile, TemperaturePrefersTheSensor) {
  TempDir dir;
  const std::string name = dir.File("t.dng");
  ASSERT_TRUE(WriteSynthDng(name, PatchDng()));
  struct Case {
    float camera, sensor;
    int32_t expected;
  } cases[] = {{30.6f, 21.7f, 21},
               {30.6f, -1000.0f, 30},
               {-1000.0f, -5.5f, -5},
               {-1000.0f, -1000.0f, INT_MAX}};
  for (const Case &c : cases) {
    RawLoad load(0, 0);
    auto owned = std::make_unique<DCLibRaw>(load.it.get()); // large: on the heap
    DCLibRaw &lr = *owned;
    ASSERT_EQ(lr.OpenFile(name.c_str()), LIBRAW_SUCCESS);
    lr.imgdata.makernotes.common.CameraTemperature = c.camera;
    lr.imgdata.makernotes.common.SensorTemperature = c.sensor;
    lr.TakeTemperature();
    EXPECT_EQ(lr.temperature, c.expected);
  }
}

TEST(RawFile, DamagedFilesFailWithTheReadMessage) {
  TempDir dir;
  const std::string good = dir.File("good.dng");
  ASSERT_TRUE(WriteSynthDng(good, PatchDng(64, 48)));
  const std::vector<unsigned char> bytes = ReadAll(good);

  std::vector<std::pair<std::string, std::vector<unsigned char>>> files;
  files.emplace_back("empty.nef", std::vector<unsigned char>{});
  std::mt19937 rng(7);
  std::vector<unsigned char> noise(4096);
  for (auto &b : noise)
    b = static_cast<unsigned char>(rng());
  files.emplace_back("noise.cr2", noise);
  // The pixel data run past the end of the file.
  std::vector<unsigned char> truncated = bytes;
  ASSERT_TRUE(PatchTiffTag(truncated, 273, static_cast<uint32_t>(bytes.size() - 64 * 2 * 5)));
  files.emplace_back("truncated.dng", truncated);
  // A size no file of this length can hold.
  std::vector<unsigned char> huge = bytes;
  ASSERT_TRUE(PatchTiffTag(huge, 256, 60000));
  ASSERT_TRUE(PatchTiffTag(huge, 257, 60000));
  files.emplace_back("huge.dng", huge);
  // Cut in the middle: the directory behind the pixel data is gone.
  files.emplace_back("cut.dng",
                     std::vector<unsigned char>(bytes.begin(), bytes.begin() + bytes.size() / 2));

  for (const auto &[fileName, content] : files) {
    const std::string name = dir.File(fileName.c_str());
    WriteAll(name, content);
    RawLoad load(0, 0);
    EXPECT_FALSE(LoadRawImage(name.c_str(), -1, 0, true, load.it.get())) << fileName;
    ASSERT_NE(load.it->error.text, nullptr) << fileName;
    EXPECT_STREQ(load.it->error.text, "Kann RAW-Datei nicht lesen!") << fileName;
    EXPECT_EQ(load.it->source, SrcNone) << fileName;
  }
  EXPECT_EQ(CountRawImages(dir.File("noise.cr2").c_str(), -1), 0);
  EXPECT_EQ(CountRawImages(dir.File("missing.nef").c_str(), -1), 0);
  RawLoad info(0, 0);
  EXPECT_EQ(ReadRawInfo(dir.File("noise.cr2").c_str(), -1, info.it.get()), 0);
  EXPECT_EQ(CountRawImages(good.c_str(), -1), 1);
}

TEST(RawFile, DispatchHookReadsRawFiles) {
  TempDir dir;
  const std::string name = dir.File("hook.dng");
  ASSERT_TRUE(WriteSynthDng(name, PatchDng()));
  const RawFileReaderHooks old = GetRawFileReaderHooks();
  InstallRawFileReader();
  const RawFileReaderHooks &hooks = GetRawFileReaderHooks();
  ASSERT_NE(hooks.read, nullptr);
  ASSERT_NE(hooks.countFrames, nullptr);
  EXPECT_EQ(hooks.countFrames(name.c_str()), 1);
  RawLoad info(0, 0);
  EXPECT_TRUE(hooks.read(name.c_str(), -1, 0, true, info.it.get(), true));
  EXPECT_EQ(info.it->width, 40);
  EXPECT_EQ(info.it->source, SrcNone);
  RawLoad load(0, 0);
  EXPECT_TRUE(hooks.read(name.c_str(), -1, 0, false, load.it.get(), false));
  EXPECT_EQ(load.it->source, SrcDib);
  SetRawFileReaderHooks(old);
}

TEST(RawFile, ListedBadPixelsTakeTheirColoursNeighbours) {
  TempDir dir;
  const std::string name = dir.File("bad.dng");
  SynthDng d = PatchDng();
  d.At(10, 10) = 9000; // red
  d.At(11, 12) = 9;    // green
  ASSERT_TRUE(WriteSynthDng(name, d));
  BadPixelEntry entries[2] = {{10, 10, 7}, {11, 12, 7}};
  Arry list;
  BadPixelList view;
  BadPixelList::Build(view, entries, 2, nullptr, 30, list);
  for (const uint16_t choice : {0, 1}) {
    RawLoad load(kWbOff, choice);
    load.it->SetBadPixelData(&list, 2);
    ASSERT_TRUE(LoadRawImage(name.c_str(), -1, 0, true, load.it.get()));
    if (choice == 0) {
      EXPECT_NEAR(PixelAt(*load.it, 10, 29 - 10).r, ScaledSignal(0), 1);
      EXPECT_NEAR(PixelAt(*load.it, 11, 29 - 12).r, ScaledSignal(1), 1);
    } else {
      // Superpixels: the cell of the bad red site shows the patch colour.
      const Rgb p = PixelAt(*load.it, 5, 14 - 5);
      EXPECT_NEAR(p.r, ScaledSignal(0), 1);
      EXPECT_NEAR(p.g, ScaledSignal(1), 1);
    }
    EXPECT_NE(std::string(load.Text()).find("\r\nBad pixels interpolated: 2\r\n"),
              std::string::npos);
  }
  // A list of another rank is refused as the array error, which ends the load.
  const uint32_t counts[2] = {4, 4};
  Arry flat(ArrDouble, 2, counts);
  RawLoad load(kWbOff, 0);
  load.it->SetBadPixelData(&flat, 2);
  EXPECT_FALSE(LoadRawImage(name.c_str(), -1, 0, true, load.it.get()));
  EXPECT_STREQ(load.it->error.text, "Kann RAW-Datei nicht lesen!");
}

TEST(RawFile, BlackPatternFoldsIntoColourLevels) {
  TempDir dir;
  const std::string name = dir.File("pattern.dng");
  SynthDng d = PatchDng();
  d.black = {500, 510, 520, 530}; // R, G / G, B
  const uint16_t level[4] = {500, 510, 520, 530};
  for (int32_t y = 0; y < d.height; ++y)
    for (int32_t x = 0; x < d.width; ++x)
      d.At(x, y) = static_cast<uint16_t>(level[(y & 1) * 2 + (x & 1)] + SignalOf(d.ColourAt(x, y)));
  ASSERT_TRUE(WriteSynthDng(name, d));
  RawLoad load(kWbOff, 0);
  ASSERT_TRUE(LoadRawImage(name.c_str(), -1, 0, true, load.it.get()));
  // The common part of the pattern became the black level; every site lost its own level.
  EXPECT_EQ(load.it->decoding.rawBlack, 500);
  EXPECT_NE(std::string(load.Text()).find("Raw Black level: 500,"), std::string::npos);
  const ChannelScale k = ChannelScaleOf(65535.0 / (kPatchWhite - 500), 16, 0);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 2; ++x)
      EXPECT_NEAR(PixelAt(*load.it, x, 29 - y).r,
                  uint64_t{SignalOf(d.ColourAt(x, y))} * k.multiplier >> k.shift, 1)
          << x << "," << y;
}

TEST(RawFile, InsetCropMovesToEvenEdgesWhenOddMarginsAreOff) {
  TempDir dir;
  const std::string name = dir.File("inset.dng");
  ASSERT_TRUE(WriteSynthDng(name, PatchDng()));
  struct Case {
    libraw_raw_inset_crop_t in, out;
  } cases[] = {{{3, 5, 21, 15, 0}, {4, 6, 20, 14, 0}},
               {{2, 4, 21, 15, 0}, {2, 4, 21, 15, 0}},
               {{3, 1, 2, 2, 0}, {3, 1, 2, 2, 0}},
               {{65535, 65535, 0, 0, 0}, {65535, 65535, 0, 0, 0}}};
  for (const Case &c : cases) {
    RawLoad load(0, 0, 0);
    auto owned = std::make_unique<DCLibRaw>(load.it.get()); // large: on the heap
    DCLibRaw &lr = *owned;
    ASSERT_EQ(lr.OpenFile(name.c_str()), LIBRAW_SUCCESS);
    lr.imgdata.sizes.raw_inset_crop = c.in;
    lr.AdjustOddMargins();
    const libraw_raw_inset_crop_t &r = lr.imgdata.sizes.raw_inset_crop;
    EXPECT_EQ(r.cleft, c.out.cleft);
    EXPECT_EQ(r.ctop, c.out.ctop);
    EXPECT_EQ(r.cwidth, c.out.cwidth);
    EXPECT_EQ(r.cheight, c.out.cheight);
  }
}

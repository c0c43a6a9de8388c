// What the image window keeps of a loaded file's raw data: a camera raw file whose mosaic is kept,
// the same file developed while it is read, a grey FITS image; and what the stacking options
// offer for each. A raw file read with an offset keeps its level factors, so that dark and flat
// leave the offset in place as the flat's pedestal.

#include "image/calib/bad_pixel_list.h"
#include "image/decode/decode_settings.h"
#include "image/decode/load_context.h"
#include "image/files/fits_writer.h"
#include "image/pixels/bayer_code.h"
#include "image/pixels/drgb16.h"
#include "image/raw/raw_reader_install.h"
#include "imagewin/view/image_window_fixture.h"
// after the window fixture, which brings the array types the FITS helpers use
#include "image/files/fits_test_util.h"
#include "stack/calib/bad_pixel_host.h"
#include "stack/calib/corr_iter_prepare.h"
#include "stack/options/res/stack_options_resources.h"
#include "support/dialog_answer.h"
#include "support/dng_writer.h"
#include "ui/dialog/res/input_resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using namespace imagewintest;
using imagefiles_test::PixelAt;

struct Scratch {
  std::filesystem::path dir;
  Scratch() {
    std::string t = (std::filesystem::temp_directory_path() / "orv_rawflags_XXXXXX").string();
    dir = mkdtemp(t.data());
  }
  ~Scratch() { std::filesystem::remove_all(dir); }
  std::string File(const std::string &n) const { return (dir / n).string(); }
};

constexpr int kW = 64, kH = 48;

// An RGGB mosaic whose red, green and blue sites differ.
SynthDng Mosaic(int height = kH) {
  SynthDng d;
  d.Resize(kW, height, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < kW; ++x)
      d.At(x, y) = static_cast<uint16_t>(2000 + 3000 * d.ColourAt(x, y));
  return d;
}

bool WriteDng(const std::string &name) { return WriteSynthDng(name, Mosaic()); }

bool WriteGreyFits(const std::string &name) {
  return WriteFitsRGB16(name.c_str(), RampImage(kW, kH), false, FitsModeGrey, nullptr) == nullptr;
}

class RawFlagsTest : public ImageWindowTest {
protected:
  void SetUp() override {
    ImageWindowTest::SetUp();
    InstallRawFileReader();
  }
};

} // namespace

TEST_F(RawFlagsTest, LoadedImageKeepsItsRawFlagsAndTheStackingOptionsFollowThem) {
  struct Case {
    const char *name;
    const char *file;
    uint16_t decodingChoice; // 0 keeps a raw mosaic, 2 develops it (bilinear)
    uint32_t rawFlags;       // bit 0 camera raw, 1 mosaic kept, 2-3 pattern, 4 corrections apply
    bool bayer, drizzle, negativeSums;
  };
  for (const Case &c : {Case{"raw mosaic", "a.dng", 0, 0x13, true, true, false},
                        Case{"raw developed", "a.dng", 2, 0x01, false, false, true},
                        Case{"grey FITS", "a.fits", 0, 0, false, false, false}}) {
    SCOPED_TRACE(c.name);
    uitest::Prompts prompts;
    Scratch s;
    const bool dng = std::string(c.file).ends_with(".dng");
    for (const char *n : {"a", "b"}) {
      const std::string file = s.File(std::string(n) + (dng ? ".dng" : ".fits"));
      ASSERT_TRUE(dng ? WriteDng(file) : WriteGreyFits(file));
    }
    BitmapView *v = OpenEmpty();
    ASSERT_NE(v, nullptr);
    v->OwnSettings().decodingChoice = c.decodingChoice;
    ASSERT_EQ(v->OpenImage(s.File(c.file).c_str()), 0);
    ASSERT_NE(v->CurrentImage(), nullptr);

    // The pattern is the one the file flags carry for the settings.
    const uint32_t pattern = (v->FileFlags() & DsModePatternMask) >> DsModePatternShift;
    const uint32_t expected = c.rawFlags | (c.rawFlags & 2 ? pattern << 2 : 0);
    EXPECT_EQ(v->RawFlags(), expected);
    // The list entry learned its raw format from the read (the stacking job decodes by it).
    EXPECT_EQ(static_cast<uint32_t>(v->List()->MasterEntry()->alignment.format), expected);
    const uint16_t mode = v->EffectiveMode();
    EXPECT_EQ((mode & DsModeBayer) != 0, c.bayer) << std::hex << mode;
    if (c.bayer) {
      EXPECT_EQ(mode & DsModeMask, 1) << std::hex << mode; // undecoded 16-bit photosites
      EXPECT_EQ((mode & DsModePatternMask) >> DsModePatternShift, pattern) << std::hex << mode;
      EXPECT_FALSE(mode & 0x1000) << std::hex << mode; // the window's masters apply
    }

    // Ctrl+I offers what the window's image allows; the dialog is cancelled.
    v->List()->AppendEntry(s.File(dng ? "b.dng" : "b.fits").c_str());
    bool drizzle = false, negativeSums = false, asked = false;
    {
      uitest::DialogAnswer answer([&](HDialog &d, int) {
        if (!d.GetControl(kSoOkId))
          return;
        asked = true;
        drizzle = d.GetControl(kSoFirstCheckId + 8)->IsEnabled();
        negativeSums = d.GetControl(kSoFirstCheckId + 6)->IsEnabled();
        uitest::DialogAnswer::Press(d, IDCANCEL);
      });
      v->RunCommand(18252);
    }
    ASSERT_TRUE(asked);
    EXPECT_EQ(drizzle, c.drizzle);
    EXPECT_EQ(negativeSums, c.negativeSums);

    // The own image gone, nothing raw remains.
    Arry local = RampImage(kW, kH);
    prompts.AnswerMessageBox(IDOK, "Achtung: Die Bilderliste wurde deaktiviert!");
    ASSERT_TRUE(v->UseLocalImage(local, true));
    EXPECT_EQ(v->RawFlags(), 0u);
    EXPECT_FALSE(v->EffectiveMode() & DsModeBayer);
    prompts.AnswerMessageBox(IDNO, "Bildbearbeitung speichern?");
    v->Frame()->CloseWindow(0);
    uitest::Pump(5);
  }
}

TEST_F(RawFlagsTest, RawOffsetStaysAsTheFlatPedestalOfACalibratedMosaic) {
  // Black 1000, an offset of 200 raw units; the colour multipliers 2 : 1 : 1.5 give each colour
  // its own scale, so each has its own pedestal. The top-left 2 x 2 block lies at black.
  Scratch s;
  SynthDng d;
  d.Resize(kW, kH, 0);
  d.black = {1000.0f};
  d.colorMatrix = ColorMatrixForMultipliers(2, 1, 1.5);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      d.At(x, y) = x < 2 && y < 2
                       ? 1000
                       : static_cast<uint16_t>(900 + 1500 * d.ColourAt(x, y) + 37 * x + 11 * y);
  const std::string file = s.File("offset.dng");
  ASSERT_TRUE(WriteSynthDng(file, d));
  constexpr int kOffset = 200;
  // Flat colours by site: the value of the prepared flat's word 3 tells a site's colour.
  constexpr uint16_t kFlat[3] = {40000, 20000, 32000};
  constexpr uint16_t kDark = 100;

  for (const bool noPedestal : {false, true}) {
    SCOPED_TRACE(noPedestal ? "no pedestal" : "pedestal");
    uitest::Prompts prompts;
    BitmapView *v = OpenEmpty();
    ASSERT_NE(v, nullptr);
    DecodeSettings &ds = v->OwnSettings();
    ds.decodingChoice = 0;
    ds.zeroOffset = -kOffset;
    ds.flatCutoff = 0;
    // The dark is the window's (not subtracted while the raw file is read).
    ds.rawOptions =
        static_cast<uint16_t>((ds.rawOptions & ~(DsRawSubtractDark | DsRawNoFlatPedestal)) |
                              (noPedestal ? DsRawNoFlatPedestal : 0));
    ASSERT_EQ(v->OpenImage(file.c_str()), 0);
    ASSERT_NE(v->CurrentImage(), nullptr);
    ASSERT_EQ(v->RawFlags() & 3, 3u);
    Arry image;
    image.Assign(*v->CurrentImage(), 0);

    // The factors are the reader's scales: the black-level block reads as offset x factor.
    float factor[3] = {0, 0, 0};
    ASSERT_TRUE(v->RawLevelFactors(factor));
    EXPECT_NE(factor[0], factor[1]);
    EXPECT_NE(factor[1], factor[2]);
    const int32_t pedestal[3] = {static_cast<int32_t>(factor[0] * kOffset),
                                 static_cast<int32_t>(factor[1] * kOffset),
                                 static_cast<int32_t>(factor[2] * kOffset)};
    const int32_t mean = static_cast<int32_t>(kOffset * (factor[0] + factor[1] + factor[2]) / 3.0f);
    std::vector<int> atBlack;
    for (int x = 0; x < 2; ++x)
      for (int y = kH - 2; y < kH; ++y) // the file's top rows are the array's last
        atBlack.push_back(PixelAt(image, x, y).w[0]);
    std::sort(atBlack.begin(), atBlack.end());
    std::vector<int> want = {pedestal[0], pedestal[1], pedestal[1], pedestal[2]};
    std::sort(want.begin(), want.end());
    for (size_t k = 0; k < 4; ++k)
      EXPECT_NEAR(atBlack[k], want[k], 1) << k;

    ASSERT_TRUE(
        v->AssignMaster(MasterFlat, UniformImage(kW, kH, kFlat[0], kFlat[1], kFlat[2]), 0, 1));
    ASSERT_TRUE(v->AssignMaster(MasterDark, UniformImage(kW, kH, kDark, kDark, kDark), 0, 1));
    ds.options |= DsOptApplyDark | DsOptApplyFlat;

    // The window's iterator and a job's copy carry the pedestals.
    CorrIter iter;
    ASSERT_TRUE(InitCorrIter(*v, iter, true, -1));
    ASSERT_EQ(iter.mode, CorrDarkFlat);
    EXPECT_EQ(iter.meanPedestal, noPedestal ? 0 : mean);
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(iter.pedestal[c], noPedestal ? 0 : pedestal[c]) << c;
    CorrIterCopy copy;
    InitCorrIterCopy(*v, copy, -1);
    EXPECT_EQ(copy.meanPedestal, iter.meanPedestal);

    // Calibrated 2 x 2 superpixels: each photosite corrected with the mean pedestal O,
    // max(0, (int)((v - D - O) x T[F]) + O), T[F] = 20000 / F, and averaged by colour.
    Arry out;
    ASSERT_TRUE(v->CalibrateImage(image, out, -1, 2, 0, v->EffectiveMode(), false));
    const Arry &flat = v->Master(MasterFlat).image;
    const int32_t o = noPedestal ? 0 : mean;
    ASSERT_EQ(out.DimSize(0), static_cast<uint64_t>(kW / 2));
    for (int bx = 0; bx < kW / 2; ++bx)
      for (int by = 0; by < kH / 2; ++by) {
        int sum[3] = {0, 0, 0}, count[3] = {0, 0, 0};
        for (int y = 2 * by; y < 2 * by + 2; ++y)
          for (int x = 2 * bx; x < 2 * bx + 2; ++x) {
            const int f = PixelAt(flat, x, y).w[3];
            const int c = f == kFlat[0] ? 0 : f == kFlat[1] ? 1 : f == kFlat[2] ? 2 : -1;
            ASSERT_GE(c, 0) << "flat word 3 " << f;
            const float t = 20000.0f / static_cast<float>(f);
            const int val = PixelAt(image, x, y).w[0];
            const int r = std::max(0, static_cast<int>((val - kDark - o) * t) + o);
            sum[c] += r;
            ++count[c];
          }
        ASSERT_EQ(count[0], 1);
        ASSERT_EQ(count[1], 2);
        const dRGB16 p = PixelAt(out, bx, by);
        for (int c = 0; c < 3; ++c)
          EXPECT_EQ(p.w[c], sum[c] / count[c]) << bx << "," << by << " channel " << c;
      }
    prompts.AnswerMessageBox(IDNO, "Bildbearbeitung speichern?");
    v->Frame()->CloseWindow(0);
    uitest::Pump(5);
  }
}

// At factor 1 the map is shown as the window's mosaic: each of its photosites has the colour of
// the file's photosite where it lies. The file's pattern names its top row, the mode word the
// bottom row of the image: for an odd row count they are the same, for an even one they differ.
TEST_F(RawFlagsTest, BadPixelMapOfARawMosaicShowsItsPattern) {
  for (const int height : {kH - 1, kH}) {
    SCOPED_TRACE(height);
    Scratch s;
    const std::string file = s.File("a.dng");
    const SynthDng dng = Mosaic(height);
    ASSERT_TRUE(WriteSynthDng(file, dng));
    uitest::Prompts prompts;
    BitmapView *v = OpenEmpty();
    ASSERT_NE(v, nullptr);
    v->OwnSettings().decodingChoice = 0;
    ASSERT_EQ(v->OpenImage(file.c_str()), 0);
    ASSERT_EQ(v->CurrentImage()->DimSize(1), static_cast<uint64_t>(height));
    const uint16_t mode = v->EffectiveMode();
    ASSERT_TRUE(mode & DsModeBayer) << std::hex << mode;
    ASSERT_FALSE(v->OwnSettings().decodeMode & DsModeBayer); // the pattern is the image's
    BadPixelEntry entries[] = {{3, 4, 5}};
    BadPixelList list;
    BadPixelList::Build(list, entries, 1, nullptr, height, v->Master(MasterBadpixel).image);
    std::vector<platform::Window *> before = client->GetChildren();
    {
      uitest::DialogAnswer answer([&](HDialog &d, int) {
        uitest::Type(d, kInputEditId, "1");
        uitest::Click(d, IDOK);
      });
      v->RunCommand(18341);
    }
    BitmapView *map = nullptr;
    for (platform::Window *child : client->GetChildren())
      if (auto *f = dynamic_cast<BitmapFrame *>(child))
        if (f->View() && std::find(before.begin(), before.end(), child) == before.end())
          map = f->View();
    ASSERT_NE(map, nullptr);
    const Arry *shownMap = map->CurrentImage();
    ASSERT_TRUE(shownMap);
    ASSERT_EQ(shownMap->DimSize(1), static_cast<uint64_t>(height));
    const uint16_t shown = map->OwnSettings().decodeMode;
    ASSERT_TRUE(shown & DsModeBayer) << std::hex << shown;
    const int code = (shown & DsModePatternMask) >> DsModePatternShift;
    // Array row r is the picture's row height - 1 - r.
    for (int r = 0; r < height; ++r)
      for (int x = 0; x < kW; ++x)
        ASSERT_EQ(BayerSiteColour(code, x, r), dng.ColourAt(x, height - 1 - r))
            << x << "," << r << " code " << code;
  }
}

TEST_F(RawFlagsTest, MasterFitsAndBadPixelsTakeTheBayerFlagOfARawMosaic) {
  // The settings say nothing of a mosaic; the raw mosaic brings flag and pattern itself.
  struct Case {
    const char *name;
    std::function<void(BitmapView &, int pattern)> check;
  };
  const auto seek = [](const Arry &a, int x, int y) {
    Arr2DIter it;
    it.Init(&a);
    return it.Seek(x, y);
  };
  const Case cases[] = {
      {"flat one row longer is cut and prepared",
       [](BitmapView &v, int pattern) {
         const Arry &image = *v.CurrentImage();
         const uint32_t w = image.DimSize(0), h = image.DimSize(1);
         ASSERT_TRUE(v.AssignMaster(MasterFlat, UniformImage(w, h + 1, 30000, 20000, 25000), 0, 1));
         EXPECT_EQ(v.FitMasterToImage(MasterFlat), -1);
         const CalibMaster &flat = v.Master(MasterFlat);
         EXPECT_EQ(flat.image.DimSize(1), h);
         EXPECT_TRUE(flat.Has(CalibMaster::Raw));
         EXPECT_EQ(static_cast<int>(flat.flags >> CalibMaster::kPatternShift & 3), pattern);
       }},
      {"raw dark one row longer is cut",
       [](BitmapView &v, int) {
         const Arry &image = *v.CurrentImage();
         const uint32_t w = image.DimSize(0), h = image.DimSize(1);
         v.OwnSettings().rawOptions |= DsRawSubtractDark;
         ASSERT_TRUE(v.AssignMaster(MasterDark, UniformImage(w, h + 1, 100, 100, 100), 0, 1));
         EXPECT_EQ(v.FitMasterToImage(MasterDark), -1);
         const CalibMaster &dark = v.Master(MasterDark);
         EXPECT_EQ(dark.image.DimSize(1), h);
         EXPECT_TRUE(dark.Has(CalibMaster::Raw));
       }},
      {"a changed dark reads the mosaic again",
       [&seek](BitmapView &v, int) {
         const Arry &image = *v.CurrentImage();
         const dRGB16 before = PixelAt(image, 5, 6);
         dRGB16::Make(1, 1, 1).Store(seek(image, 5, 6));
         v.RefreshForMaster(MasterDark);
         EXPECT_EQ(PixelAt(*v.CurrentImage(), 5, 6).w[0], before.w[0]);
       }},
      {"a job's bad pixels and the file iterator's",
       [](BitmapView &v, int pattern) {
         BadPixelEntry entries[] = {{3, 4, 5}};
         BadPixelList list;
         BadPixelList::Build(list, entries, 1, nullptr, kH, v.Master(MasterBadpixel).image);
         CorrIterCopy copy;
         InitCorrIterCopy(v, copy, -1);
         EXPECT_EQ(copy.bayerCode, pattern);
         ImageFileIter it(&v.OwnSettings(), v.List());
         EXPECT_TRUE(SetFileIterBadPixels(v, it));
         EXPECT_EQ(it.badPixelPattern, pattern);
       }},
  };
  Scratch s;
  const std::string file = s.File("a.dng");
  ASSERT_TRUE(WriteDng(file));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    uitest::Prompts prompts;
    BitmapView *v = OpenEmpty();
    ASSERT_NE(v, nullptr);
    v->OwnSettings().decodingChoice = 0;
    ASSERT_EQ(v->OpenImage(file.c_str()), 0);
    ASSERT_EQ(v->RawFlags() & 3, 3u);
    ASSERT_FALSE(v->OwnSettings().decodeMode & DsModeBayer);
    const int pattern = BayerPatternOf(v->EffectiveMode());
    ASSERT_GE(pattern, 0);
    // An unexpected prompt throws; the other cases still run.
    try {
      c.check(*v, pattern);
    } catch (const std::exception &e) {
      ADD_FAILURE() << e.what();
    }
  }
}

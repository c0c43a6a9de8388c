// What the image window keeps of a loaded file's raw data: a camera raw file whose mosaic is kept,
// the same file developed while it is read, a grey FITS image; and what the stacking options
// offer for each.

#include "image/decode/decode_settings.h"
#include "image/files/fits_writer.h"
#include "image/raw/raw_reader_install.h"
#include "imagewin/view/image_window_fixture.h"
#include "stack/options/res/stack_options_resources.h"
#include "support/dialog_answer.h"
#include "support/dng_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using namespace imagewintest;

struct Scratch {
  std::filesystem::path dir;
  Scratch() {
    char t[] = "/tmp/orv_rawflags_XXXXXX";
    dir = mkdtemp(t);
  }
  ~Scratch() { std::filesystem::remove_all(dir); }
  std::string File(const std::string &n) const { return (dir / n).string(); }
};

constexpr int kW = 64, kH = 48;

// An RGGB mosaic whose red, green and blue sites differ.
bool WriteDng(const std::string &name) {
  SynthDng d;
  d.Resize(kW, kH, 0);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      d.At(x, y) = static_cast<uint16_t>(2000 + 3000 * d.ColourAt(x, y));
  return WriteSynthDng(name, d);
}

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

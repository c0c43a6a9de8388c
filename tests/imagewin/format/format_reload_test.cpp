// A raw image reloaded for the preview: Cancel reloads it with the window's own settings, OK
// keeps the reloaded image.

#include "image/raw/raw_reader_install.h"
#include "imagewin/format/histo_dialog.h"
#include "imagewin/format/res/format_dialog_resources.h"
#include "imagewin/view/image_window_fixture.h"
#include "support/dng_writer.h"
#include "ui/edit/typed_edit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

using namespace imagewintest;
using namespace platform;

uint16_t FirstWord(const Arry *image) {
  uint64_t v = 0;
  if (image && image->Data())
    std::memcpy(&v, image->Data(), sizeof v);
  return static_cast<uint16_t>(v);
}

class FormatReloadTest : public ImageWindowTest {
protected:
  void SetUp() override {
    ImageWindowTest::SetUp();
    InstallRawFileReader();
    char t[] = "/tmp/orv_format_reload_XXXXXX";
    dir = mkdtemp(t);
    SynthDng d;
    d.Resize(64, 48, 0);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x)
        d.At(x, y) = static_cast<uint16_t>(2000 + 3000 * d.ColourAt(x, y));
    ASSERT_TRUE(WriteSynthDng((dir / "a.dng").string(), d));
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    ImageWindowTest::TearDown();
  }
  std::filesystem::path dir;
  uitest::Prompts prompts;
};

TEST_F(FormatReloadTest, CancelAfterAReloadReadsTheImageAgain) {
  for (const bool ok : {false, true}) {
    BitmapView *v = OpenEmpty();
    ASSERT_TRUE(v);
    ASSERT_EQ(v->OpenImage((dir / "a.dng").string().c_str()), 0);
    ASSERT_TRUE(v->FileFlags() & 0x50) << "a raw file";
    const uint16_t before = FirstWord(v->CurrentImage());
    ASSERT_GT(before, 0);
    uint16_t during = 0;
    int state = -1;
    DialogAnswer answer([&](HDialog &d, int n) {
      ASSERT_EQ(n, 0);
      // A camera raw file offers its 16-bit data only as RGB or as Bayer pattern.
      EXPECT_EQ(GetDlgItemText(d, 18547), "RGB");
      EXPECT_EQ(GetDlgItemText(d, 18550), "Bayer-Pattern");
      EXPECT_FALSE(d.GetControl(18546)->IsEnabled());
      EXPECT_TRUE(d.GetControl(18550)->IsEnabled());
      auto *gain = dynamic_cast<DblEdit *>(d.GetControl(kFdRawGain));
      ASSERT_TRUE(gain);
      gain->ShowValue(2.0); // typed
      d.SendMessage(WM_COMMAND, MakeWParam(kFdRawGain, HEN_CHANGED), 0);
      state = v->PreviewState();
      during = FirstWord(v->CurrentImage());
      auto *b = dynamic_cast<Button *>(d.GetControl(ok ? IDOK : IDCANCEL));
      ASSERT_TRUE(b);
      b->Click();
    });
    v->ShowFormatDialog();
    EXPECT_EQ(state, 2) << "the raw option reloaded the image";
    EXPECT_NE(during, before);
    EXPECT_EQ(FirstWord(v->CurrentImage()), ok ? during : before)
        << (ok ? "OK keeps the reloaded image" : "Cancel reads it again");
    EXPECT_EQ(v->OwnSettings().levelGain, ok ? 2.0 : 1.0);
    v->GetParent()->Destroy(0);
    uitest::Pump();
  }
}

} // namespace

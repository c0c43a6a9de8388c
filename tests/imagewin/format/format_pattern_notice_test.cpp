// The Bayer pattern group of the format dialog on a camera raw file: its notice of a pattern that
// did not change (the check the settings put there as the dialog opens, a click already taken)
// neither reads the file again nor shows the frame anew; a new pattern does.

#include "image/raw/raw_reader_install.h"
#include "imagewin/format/res/format_dialog_resources.h"
#include "imagewin/view/image_window_fixture.h"
#include "platform/controls/button.h"
#include "support/dng_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using namespace imagewintest;
using namespace platform;

class FormatPatternNoticeTest : public ImageWindowTest {
protected:
  void SetUp() override {
    ImageWindowTest::SetUp();
    InstallRawFileReader();
    std::string t = (std::filesystem::temp_directory_path() / "orv_pattern_notice_XXXXXX").string();
    dir = mkdtemp(t.data());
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

TEST_F(FormatPatternNoticeTest, TheNoticeOfAnUnchangedPatternDoesNothing) {
  BitmapView *v = OpenEmpty();
  ASSERT_TRUE(v);
  ASSERT_EQ(v->OpenImage((dir / "a.dng").string().c_str()), 0);
  ASSERT_TRUE(v->FileFlags() & 0x50) << "a raw file";
  int clicked = -1, noticed = -1;
  DialogAnswer answer([&](HDialog &d, int) {
    uitest::Pump(); // whatever the dialog posted to itself while it was set up
    // A pattern other than the one checked, clicked: shown anew.
    Button *other = nullptr;
    for (int id = kFdBayerGroup + 1; id <= kFdBayerGroup + 4 && !other; ++id) {
      auto *b = dynamic_cast<Button *>(d.GetControl(id));
      if (b && b->IsEnabled() && IsDlgButtonChecked(d, id) != BST_CHECKED)
        other = b;
    }
    ASSERT_NE(other, nullptr) << "no pattern button to click";
    v->SetPreviewState(0);
    other->Click();
    uitest::Pump();
    clicked = v->PreviewState();
    // The group's notice of the pattern it holds now, as its own notice of the click comes.
    v->SetPreviewState(0);
    d.SendMessage(WM_COMMAND, MakeWParam(kFdBayerGroup, BN_CLICKED), 0);
    uitest::Pump();
    noticed = v->PreviewState();
    DialogAnswer::Press(d, IDCANCEL);
  });
  v->ShowFormatDialog();
  EXPECT_NE(clicked, 0) << "the new pattern was not shown";
  EXPECT_EQ(noticed, 0) << "the group's notice of the same pattern showed the frame anew";
  v->GetParent()->Destroy(0);
  uitest::Pump();
}

} // namespace

// A raw image reloaded for the preview: Cancel reloads it with the window's own settings, OK
// keeps the reloaded image.

#include "image/raw/raw_reader_install.h"
#include "imagewin/format/histo_dialog.h"
#include "imagewin/format/res/format_dialog_resources.h"
#include "imagewin/regions/region_list.h"
#include "imagewin/view/image_window_fixture.h"
#include "platform/controls/combo_box.h"
#include "support/dng_writer.h"
#include "ui/dialog/res/input_resources.h"
#include "ui/edit/typed_edit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

using namespace imagewintest;
using namespace platform;

// The copy takes eight bytes and the cast keeps the low sixteen bits, which on a little-endian
// machine are the first 16-bit word. A null image or one without data gives 0, so a result above 0
// also proves that pixels are there. The data must be at least eight bytes long.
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
    // mkdtemp writes the final name over the X characters in place, so the pattern has to be a
    // writable string and not a literal.
    std::string t = (std::filesystem::temp_directory_path() / "orv_format_reload_XXXXXX").string();
    dir = mkdtemp(t.data());
    SynthDng d;
    d.Resize(64, 48, 0);
    // Each photosite depends only on its colour: index 0 holds 2000 and index 1 holds 5000. Every
    // value is above 0, which FirstWord needs to tell a loaded image from none.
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

// Answers an input dialog with a number; the caption it had.
std::string AnswerNumber(HDialog &asked, const char *value) {
  SetDlgItemText(asked, kInputEditId, value);
  auto *b = dynamic_cast<Button *>(asked.GetControl(IDOK));
  if (b)
    b->Click();
  // The caption is read after the click, so the dialog object must still exist once OK has been
  // handled.
  return asked.GetCaption();
}

TEST_F(FormatReloadTest, CancelAfterAReloadReadsTheImageAgain) {
  // Each pass opens the file in a window of its own, first for Cancel and then for OK, so the gain
  // kept by OK cannot reach the Cancel pass.
  for (const bool ok : {false, true}) {
    BitmapView *v = OpenEmpty();
    ASSERT_TRUE(v);
    ASSERT_EQ(v->OpenImage((dir / "a.dng").string().c_str()), 0);
    ASSERT_TRUE(v->FileFlags() & 0x50) << "a raw file";
    const uint16_t before = FirstWord(v->CurrentImage());
    ASSERT_GT(before, 0);
    uint16_t during = 0;
    // An ASSERT inside the handler leaves only the handler. The start value -1 then survives and
    // fails the check for 2 after the dialog.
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
      // ShowValue alone is followed by the change notice that typing would send. SendMessage
      // returns after the handler has run, so the next two lines already see the reloaded image.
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
    // The gain of 2.0 reaches the window's own settings through OK alone; after Cancel they still
    // hold 1.0.
    EXPECT_EQ(v->OwnSettings().levelGain, ok ? 2.0 : 1.0);
    v->GetParent()->Destroy(0);
    uitest::Pump();
  }
}

// Superpixels of 4 x 4 make the raw image a quarter as wide: the sub-field and the regions
// follow by that factor once the dialog ends.
TEST_F(FormatReloadTest, AreasFollowAWidthChangedByTheDecoding) {
  BitmapView *v = OpenEmpty();
  ASSERT_TRUE(v);
  ASSERT_EQ(v->OpenImage((dir / "a.dng").string().c_str()), 0);
  ASSERT_EQ(v->ImageSize().width, 64);
  SubField area;
  // Starts and counts are multiples of 4, so the division is exact: 8 and 20 become 2 and 5, 4 and
  // 12 become 1 and 3.
  area.axis[0] = {8, 20, 1};
  area.axis[1] = {4, 12, 1};
  v->DefineSubField(0, area, true);
  ASSERT_TRUE(v->AddRegion(area));
  std::vector<std::string> asked;
  DialogAnswer answer([&](HDialog &d, int) {
    auto *combo = dynamic_cast<ComboBox *>(d.GetControl(kFdPreDecode));
    ASSERT_TRUE(combo);
    {
      // The factor, then no hot pixels.
      DialogAnswer inner(
          [&](HDialog &q, int n) { asked.push_back(AnswerNumber(q, n == 0 ? "4" : "0")); });
      // The pick itself opens both input dialogs, so the inner handler must be alive during this
      // call and gone before OK is clicked.
      combo->PickItem(1); // "NxN Superpixel"
    }
    auto *b = dynamic_cast<Button *>(d.GetControl(IDOK));
    ASSERT_TRUE(b);
    b->Click();
  });
  EXPECT_TRUE(v->ShowFormatDialog());
  EXPECT_EQ(asked.size(), 2u);
  ASSERT_EQ(v->ImageSize().width, 16) << "4 x 4 superpixels";
  const SubField *f = v->GetSubField(0);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->axis[0].start, 2);
  EXPECT_EQ(f->axis[0].count, 5u);
  EXPECT_EQ(f->axis[1].start, 1);
  EXPECT_EQ(f->axis[1].count, 3u);
  SubField region;
  ASSERT_TRUE(regions::GetRegion(v->RegionList(), 0, region));
  EXPECT_EQ(region.axis[0].start, 2);
  EXPECT_EQ(region.axis[1].count, 3u);
  v->GetParent()->Destroy(0);
  uitest::Pump();
}

// Switching "&Monochrom" with superpixels of 3 x 3 and a hot-pixel count above 1 asks the
// count again, now out of the 9 photosites of a binning block; a count of 1 is not asked.
TEST_F(FormatReloadTest, MonochromeAsksTheHotPixelCountAgain) {
  for (const int count : {2, 1}) {
    BitmapView *v = OpenEmpty();
    ASSERT_TRUE(v);
    ASSERT_EQ(v->OpenImage((dir / "a.dng").string().c_str()), 0);
    std::vector<std::string> asked;
    uint16_t choice = 0;
    DialogAnswer answer([&](HDialog &d, int) {
      auto *h = dynamic_cast<HistoDialog *>(&d);
      ASSERT_TRUE(h);
      // The count sits above the low seven bits: 2 gives 2 * 128 + 6 = 262 and 1 gives 134.
      // ShowSettings then brings the changed settings into the controls before the click.
      h->Working().decodingChoice = static_cast<uint16_t>(count * 128 + 6); // factor 3
      h->ShowSettings();
      auto *mono = dynamic_cast<Button *>(d.GetControl(kFdMonochrome));
      ASSERT_TRUE(mono);
      {
        DialogAnswer inner([&](HDialog &q, int) { asked.push_back(AnswerNumber(q, "7")); });
        mono->Click();
      }
      // Read before the Cancel click, while the dialog still holds its working settings.
      choice = h->Working().decodingChoice;
      auto *b = dynamic_cast<Button *>(d.GetControl(IDCANCEL));
      ASSERT_TRUE(b);
      b->Click();
    });
    v->ShowFormatDialog();
    if (count > 1) {
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_EQ(asked[0], "NxN Binning");
      // Only the count part changes, from 2 to 7, which makes 902; the low part 6 stays.
      EXPECT_EQ(choice, 7 * 128 + 6) << "7 of 9 is allowed for a monochrome block";
    } else {
      EXPECT_TRUE(asked.empty());
      EXPECT_EQ(choice, 128 + 6);
    }
    v->GetParent()->Destroy(0);
    uitest::Pump();
  }
}

} // namespace

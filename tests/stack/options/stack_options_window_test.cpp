// Ctrl+I in an image window and "Bilder addieren" of the interactive alignment: the options
// dialog is enabled by what the window holds, and cancelling it starts nothing.

#include "image/decode/decode_settings.h"
#include "image/files/image_writers.h"
#include "imagewin/manualalign/res/align_dialog_resources.h"
#include "imagewin/view/image_window_fixture.h"
#include "stack/imagelist/image_list.h"
#include "stack/options/res/stack_options_resources.h"

#include <filesystem>
#include <string>

namespace {

using namespace imagewintest;

class StackOptionsWindowTest : public ImageWindowTest {
protected:
  // Opens a window with an image and gives its list the entries, the first as master. Returns null
  // when the window could not be opened, so callers assert on it before use.
  BitmapView *WithList(int entries) {
    BitmapView *v = OpenWith(RampImage(80, 60));
    if (!v)
      return nullptr;
    for (int i = 0; i < entries; ++i)
      v->List()->AppendEntry(("/f" + std::to_string(i) + ".fits").c_str());
    v->List()->master = 0;
    return v;
  }
};

} // namespace

TEST_F(StackOptionsWindowTest, DialogFollowsTheWindowAndCancelStartsNothing) {
  uitest::Prompts prompts;
  BitmapView *v = WithList(3);
  ASSERT_NE(v, nullptr);
  // Half of each axis of the 80 x 60 image. An active sub-field is what makes the first check box
  // choosable.
  SubField quarter;
  quarter.axis[0] = {0, 40, 1};
  quarter.axis[1] = {0, 30, 1};
  v->DefineSubField(2, quarter, true);
  ASSERT_TRUE(v->HasActiveSubField());
  v->OwnSettings().options |= DsOptKeepNegative;
  // Each starts as the opposite of what is expected, so the test fails if the dialog never came up
  // to set them.
  bool subField = false, zeroOffset = true, negative = false;
  std::string caption;
  {
    DialogAnswer answer([&](HDialog &d, int) {
      caption = d.GetCaption();
      subField = d.GetControl(kSoFirstCheckId)->IsEnabled();
      zeroOffset = d.GetControl(kSoZeroOffsetId)->IsEnabled();
      // The check boxes are numbered by option bit, so adding 6 reaches the one for negative sums,
      // fed here by the flag set in the window's own settings.
      negative = IsDlgButtonChecked(d, kSoFirstCheckId + 6) != 0;
      uitest::Click(d, IDCANCEL);
    });
    v->RunCommand(18252);
    EXPECT_EQ(answer.answered, 1);
  }
  EXPECT_EQ(caption, "Bilder überlagern:");
  EXPECT_TRUE(subField);
  EXPECT_FALSE(zeroOffset); // not a decoded raw image
  EXPECT_TRUE(negative);
  EXPECT_EQ(v->CurrentStackJob(), nullptr);
  // Cancel must not even store the defaults that the dialog showed: the list's word stays unset.
  EXPECT_EQ(v->List()->StackOptions, ImageList::OptionUnset);
  EXPECT_TRUE(v->OwnSettings().options & DsOptKeepNegative);
}

TEST_F(StackOptionsWindowTest, OnlyTheMasterOpensNoDialog) {
  uitest::Prompts prompts;
  BitmapView *v = WithList(1);
  ASSERT_NE(v, nullptr);
  // No dialog is expected, but the answerer is in place so that one appearing by mistake is
  // cancelled and counted instead of waiting for a user.
  DialogAnswer answer([](HDialog &d, int) { uitest::Click(d, IDCANCEL); });
  v->RunCommand(18252);
  EXPECT_EQ(answer.answered, 0);
}

TEST_F(StackOptionsWindowTest, AddingFromTheInteractiveAlignmentOpensTheOptions) {
  uitest::Prompts prompts;
  // mkdtemp replaces the X characters in place, so the pattern has to be a writable string.
  std::string pattern = (std::filesystem::temp_directory_path() / "orv_stackopts_XXXXXX").string();
  const std::filesystem::path dir = mkdtemp(pattern.data());
  BitmapView *v = OpenEmpty();
  ASSERT_NE(v, nullptr);
  PlainSettings(v->OwnSettings());
  for (int i = 0; i < 2; ++i) {
    const std::string path = (dir / ("f" + std::to_string(i) + ".png")).string();
    // The writer returns null on success and an error otherwise. Real files are needed here
    // because the list is started below.
    ASSERT_EQ(WritePng(path.c_str(), RampImage(80, 60), true, false, false), nullptr);
    v->List()->AppendEntry(path.c_str());
  }
  v->StartList();
  SubField box;
  box.axis[0] = {10, 40, 1};
  box.axis[1] = {10, 30, 1};
  v->DefineSubField(0, box, true);
  std::vector<std::string> captions;
  {
    // The first dialog is the interactive alignment, left through its add button; the options
    // dialog that follows is cancelled, so no stack job may exist afterwards.
    DialogAnswer answer([&](HDialog &d, int n) {
      captions.push_back(d.GetCaption());
      uitest::Click(d, n == 0 ? kAlAddImages : IDCANCEL);
    });
    v->AlignManually();
  }
  // Removed ahead of the assertion below, which would leave the test at once if it failed.
  std::filesystem::remove_all(dir);
  ASSERT_EQ(captions.size(), 2u);
  EXPECT_EQ(captions[1], "Bilder überlagern:");
  EXPECT_EQ(v->CurrentStackJob(), nullptr);
}

// Ctrl+I in an image window: the options dialog is enabled by what the window holds, and
// cancelling it starts nothing.

#include "image/decode/decode_settings.h"
#include "imagewin/view/image_window_fixture.h"
#include "stack/imagelist/image_list.h"
#include "stack/options/res/stack_options_resources.h"

namespace {

using namespace imagewintest;

class StackOptionsWindowTest : public ImageWindowTest {
protected:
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
  SubField quarter;
  quarter.axis[0] = {0, 40, 1};
  quarter.axis[1] = {0, 30, 1};
  v->DefineSubField(2, quarter, true);
  ASSERT_TRUE(v->HasActiveSubField());
  v->OwnSettings().options |= DsOptKeepNegative;
  bool subField = false, zeroOffset = true, negative = false;
  std::string caption;
  {
    DialogAnswer answer([&](HDialog &d, int) {
      caption = d.GetCaption();
      subField = d.GetControl(kSoFirstCheckId)->IsEnabled();
      zeroOffset = d.GetControl(kSoZeroOffsetId)->IsEnabled();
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
  EXPECT_EQ(v->List()->StackOptions, ImageList::OptionUnset);
  EXPECT_TRUE(v->OwnSettings().options & DsOptKeepNegative);
}

TEST_F(StackOptionsWindowTest, OnlyTheMasterOpensNoDialog) {
  uitest::Prompts prompts;
  BitmapView *v = WithList(1);
  ASSERT_NE(v, nullptr);
  DialogAnswer answer([](HDialog &d, int) { uitest::Click(d, IDCANCEL); });
  v->RunCommand(18252);
  EXPECT_EQ(answer.answered, 0);
}

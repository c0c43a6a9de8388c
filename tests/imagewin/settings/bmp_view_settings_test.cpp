// Section "BmpView": defaults on a first start, the flat folder's fallback, the save mask, the
// menu-type switch and program-wide values that only new windows take.

#include "image/files/image_writers.h"
#include "imagewin/view/image_window_fixture.h"
#include "platform/settings_store.h"
#include "ui/settings/open_settings_key.h"
#include "ui/support/ui_fixture.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace imagewintest;

// Drives image windows against a settings store in the scratch folder and compares what a window
// holds with what the store contains. The fixture answers the frame's request for a settings key,
// so the windows and the test helpers work on the same section. A window takes its values when it
// opens, so tests prepare entries before OpenEmpty(). Deleting the section afterwards shows what a
// later command, save or close writes by itself. The pixel-info, FITS-flip and raw-compatibility
// options are static and outlive a window, so tests have to set or restore them.
constexpr const char *kKey = "Software\\Qantrel\\Orvalis\\BmpView";

class BmpViewSettingsTest : public ImageWindowTest {
protected:
  // The base set-up has to run first, because the handler is hung on its frame.
  void SetUp() override {
    ImageWindowTest::SetUp();
    // The main frame hands out the settings sections, as the program's frame does.
    frame->onMessage = [](const Message &m) -> std::optional<LResult> {
      // The key object travels back as a pointer cast to the message result; for other messages
      // nullopt says that this handler has no answer.
      if (m.msg == WM_SETTINGS_KEY)
        return reinterpret_cast<LResult>(NewSettingsKeyFor(m.wParam, m.lParam));
      return std::nullopt;
    };
    storeHolder = std::make_unique<platform::SettingsStore>();
    // A fatal assertion leaves SetUp here, so the DeleteKey below cannot reach settings outside
    // the scratch folder.
    ASSERT_EQ(platform::SettingsStore::ConfigDir(), ScratchSettingsDir());
    Store().DeleteKey(kKey);
  }
  // An empty optional means the value is absent, which tests must tell apart from a stored 0.
  std::optional<uint32_t> Dword(const char *name) { return Store().ReadDword(kKey, name); }
  std::optional<std::string> Text(const char *name) { return Store().ReadString(kKey, name); }

  platform::SettingsStore &Store() { return *storeHolder; }
  std::unique_ptr<platform::SettingsStore> storeHolder;
};

TEST_F(BmpViewSettingsTest, FirstStartGivesReducedMenusQuality85AndTooltipAlways) {
  // Starts from 1 so that the 0 expected below has to come from opening a window without a stored
  // value, not from a leftover.
  BitmapView::SetPixelInfoOption(1);
  BitmapView *v = OpenEmpty();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->Frame()->menuType, 1);
  EXPECT_EQ(v->JpegQuality(), 85);
  EXPECT_EQ(BitmapView::PixelInfoOption(), 0);
  EXPECT_EQ(v->AutoApplyList(), 0);
}

// "Bilder auswählen" starts in the recent folder of a new window and remembers the folder of
// the images chosen, for the next window and the next start.
TEST_F(BmpViewSettingsTest, ImageDialogsStartInTheRecentFolder) {
  const ScratchFolder recent, lights;
  const std::string image = lights.path + "/IMG_0001.PNG";
  ASSERT_EQ(WritePng(image.c_str(), RampImage(9, 5), true, false, false), nullptr);
  Store().CreateKey(kKey);
  Store().WriteString(kKey, "RcntDir", recent.path.c_str());
  uitest::Prompts prompts;
  BitmapView *first = OpenEmpty();
  ASSERT_NE(first, nullptr);
  prompts.AnswerOpenFile(platform::FileDialogResult{lights.path, {"IMG_0001.PNG"}, 1});
  ASSERT_TRUE(first->SelectImages());
  EXPECT_EQ(prompts.Records().back().file.initialDir, recent.path);
  EXPECT_EQ(Text("RcntDir"), lights.path);

  BitmapView *next = OpenEmpty();
  ASSERT_NE(next, nullptr);
  // nullopt stands for a cancelled dialog. SelectImages() then returns false, but the folder
  // offered is still recorded and can be checked.
  prompts.AnswerOpenFile(std::nullopt);
  EXPECT_FALSE(next->SelectImages());
  EXPECT_EQ(prompts.Records().back().file.initialDir, lights.path);
}

TEST_F(BmpViewSettingsTest, StoredValuesAreReadAndFlatDirOverridesCorrDir) {
  Store().CreateKey(kKey);
  Store().WriteString(kKey, "CorrDir", "/data/corr");
  Store().WriteDword(kKey, "JPGQuality", 40);
  Store().WriteDword(kKey, "MenuType", 0);
  BitmapView *a = OpenEmpty();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->CorrectionFolder().InitialDir(), "/data/corr");
  EXPECT_EQ(a->FlatFolder().InitialDir(), "/data/corr");
  EXPECT_EQ(a->JpegQuality(), 40);
  EXPECT_EQ(a->Frame()->menuType, 0);

  // Only now does the flat folder have its own entry, so the next window no longer falls back to
  // CorrDir.
  Store().WriteString(kKey, "FlatDir", "/data/flat");
  BitmapView *b = OpenEmpty();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->CorrectionFolder().InitialDir(), "/data/corr");
  EXPECT_EQ(b->FlatFolder().InitialDir(), "/data/flat");
}

TEST_F(BmpViewSettingsTest, SaveMaskWritesOnlyItsValues) {
  BitmapView *v = OpenEmpty();
  ASSERT_NE(v, nullptr);
  Store().DeleteKey(kKey);
  v->SetJpegQuality(33);
  v->CorrectionFolder().Set("/x/corr/dark.fits", 0x01);
  v->FlatFolder().Set("/x/flat/flat.fits", 0x01);
  struct Case {
    int mask;
    const char *written;
    const char *notWritten;
  };
  // Each row names a value its mask bit must write and one it must leave alone: mask 8 writes
  // JPGQuality but not AutoApplyList, which mask 16 writes in the next row.
  const Case cases[] = {
      {8, "JPGQuality", "AutoApplyList"},
      {16, "AutoApplyList", "CorrDir"},
      {4, "CorrDir", "FlatDir"},
      {32, "FlatDir", "FITSFlip"},
      {256, "FITSCompression", "PixelInfo"},
      {128, "PixelInfo", "LibRawOddCompatibility"},
  };
  for (const Case &c : cases) {
    // Emptying the section for each row ties every value found to this mask alone.
    Store().DeleteKey(kKey);
    v->SaveSettings(c.mask);
    EXPECT_TRUE(Store().TypeOf(kKey, c.written).has_value()) << c.mask;
    EXPECT_FALSE(Store().TypeOf(kKey, c.notWritten).has_value()) << c.mask;
  }
  Store().DeleteKey(kKey);
  // Bits combine: 8 | 4 | 32 = 44 saves three values in one call. The folders are stored without
  // the file name, so /x/corr/dark.fits becomes /x/corr.
  v->SaveSettings(8 | 4 | 32);
  EXPECT_EQ(Dword("JPGQuality"), 33u);
  EXPECT_EQ(Text("CorrDir"), "/x/corr");
  EXPECT_EQ(Text("FlatDir"), "/x/flat");
}

TEST_F(BmpViewSettingsTest, MenuSwitchWritesEachChangeAndTwiceReturns) {
  BitmapView *v = OpenEmpty();
  ASSERT_NE(v, nullptr);
  BitmapFrame *f = v->Frame();
  ASSERT_EQ(f->menuType, 1);
  platform::CommandEnabler e(17921);
  f->CeMenuType(e);
  EXPECT_EQ(e.GetCheck(), BST_CHECKED);

  f->CmMenuType();
  EXPECT_EQ(f->menuType, 0);
  // The command itself stores the value; neither SaveSettings() nor closing the window is needed.
  EXPECT_EQ(Dword("MenuType"), 0u);
  f->CeMenuType(e);
  EXPECT_EQ(e.GetCheck(), BST_UNCHECKED);

  f->CmMenuType();
  EXPECT_EQ(f->menuType, 1);
  EXPECT_EQ(Dword("MenuType"), 1u);
}

// The option is in the file as soon as the command returns: a program killed right after
// keeps it.
TEST_F(BmpViewSettingsTest, PixelInfoOptionIsWrittenWhenTicked) {
  BitmapView *v = OpenEmpty();
  ASSERT_NE(v, nullptr);
  // Reads the file directly rather than through the store, so a value held only in memory would
  // fail.
  const auto fileText = [] {
    std::ifstream in(platform::SettingsStore::FileOf(platform::SettingsHive::CurrentUser),
                     std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  // Opening the window without a stored value left the option at 0, so the first command gives 1
  // and the second 0.
  for (const char *written : {"PixelInfo=dword:1", "PixelInfo=dword:0"}) {
    v->SendMessage(WM_COMMAND, kCmPixelInfoShift, 0);
    const std::string text = fileText();
    const std::size_t section = text.find("[BmpView]\n");
    ASSERT_NE(section, std::string::npos) << text;
    // The line breaks on both sides demand a whole line, so dword:1 cannot match the start of
    // dword:10.
    EXPECT_NE(text.find(std::string("\n") + written + "\n", section), std::string::npos) << text;
  }
  EXPECT_EQ(BitmapView::PixelInfoOption(), 0);
}

TEST_F(BmpViewSettingsTest, FitsFlipAndRawCompatibilityReachOnlyNewWindows) {
  BitmapView *old = OpenEmpty();
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->List()->fitsFlip, 0);
  BitmapView::FitsFlipSetting() = 1;
  BitmapView::RawCompatibilitySetting() = 1;
  // The new values are stored as well, since the next window reads the section when it opens.
  old->SaveSettings(256 | 64);

  BitmapView *fresh = OpenEmpty();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->List()->fitsFlip, 1);
  EXPECT_EQ(fresh->List()->rawSizeCompat, 1);
  EXPECT_EQ(old->List()->fitsFlip, 0);
  EXPECT_EQ(old->List()->rawSizeCompat, 0);

  // Restores the static values and their stored copies, as the statics would carry over into later
  // tests in the same process.
  BitmapView::FitsFlipSetting() = 0;
  BitmapView::RawCompatibilitySetting() = 0;
  old->SaveSettings(256 | 64);
}

TEST_F(BmpViewSettingsTest, JpegQualityDialogStoresAChangedValueOnly) {
  BitmapView *v = OpenEmpty();
  ASSERT_NE(v, nullptr);
  std::string caption;
  const char *typed = "60";
  DialogAnswer answer([&](HDialog &d, int) {
    caption = d.GetCaption();
    uitest::Type(d, 1276, typed);
    uitest::Click(d, IDOK);
  });
  v->CmJpegQuality();
  EXPECT_EQ(caption, "JPEG-Qualität");
  EXPECT_EQ(v->JpegQuality(), 60);
  EXPECT_EQ(Dword("JPGQuality"), 60u);

  // With the entry gone, a second confirmation of 60 would make it reappear if unchanged values
  // were written.
  Store().DeleteKey(kKey);
  v->CmJpegQuality(); // the same value again: nothing written
  EXPECT_FALSE(Dword("JPGQuality").has_value());
}

TEST_F(BmpViewSettingsTest, ClosingTheWindowWritesTheSection) {
  BitmapView *v = OpenEmpty();
  ASSERT_NE(v, nullptr);
  v->SetJpegQuality(71);
  // Removed after the change, so the 71 found below can only come from closing.
  Store().DeleteKey(kKey);
  v->Frame()->CloseWindow();
  // Lets pending messages run before the store is read.
  uitest::Pump();
  EXPECT_EQ(Dword("JPGQuality"), 71u);
  // This test never changes PixelInfo, so finding it shows that closing writes more than the
  // changed value.
  EXPECT_EQ(Dword("PixelInfo"), 0u);
}

} // namespace

// FITS files gzip packed whole ("m31.fits.gz") open by their FITS extension's link on the roads
// of the main window: named on the command line and dropped on the client, as plain FITS files do
// (an image window with the frame, no data import); and chosen from an image window's recent
// files.

#include "app/shell/shell_fixture.h"
#include "imagewin/frame/bitmap_frame.h"
#include "imagewin/view/bitmap_view.h"
#include "imagewin/view/image_window_fixture.h"
#include "platform/drop.h"
#include "support/packed_fits.h"
#include "ui/files/recent_lists.h"
#include "ui/shell/child_messages.h"
#include "ui/support/ui_fixture.h"

#include <set>

namespace {

std::vector<BitmapView *> ImageViewsOf(Brelix &client) {
  std::vector<BitmapView *> views;
  for (platform::Window *w : client.GetChildren())
    if (auto *f = dynamic_cast<BitmapFrame *>(w))
      views.push_back(f->View());
  return views;
}

class PackedFitsLinksTest : public ShellTest {
protected:
  // Packed frames of 12 x 7, and the links a first start copies for FITS files.
  std::vector<std::string> WriteFrames(std::initializer_list<const char *> names) {
    std::vector<std::string> paths;
    for (const char *n : names) {
      paths.push_back((dir_ / n).string());
      EXPECT_TRUE(WritePackedFits(paths.back(), imagewintest::RampImage(12, 7)));
    }
    return paths;
  }
  static void LinkFitsNames() {
    platform::SettingsStore store;
    ASSERT_TRUE(store.CreateKey(Key("Links")));
    for (const char *ext : {"fits", "fit", "fts"})
      ASSERT_TRUE(store.WriteDword(Key("Links"), ext, 80));
  }
  static void ExpectFrameShown(BitmapView *v) {
    ASSERT_NE(v->CurrentImage(), nullptr);
    EXPECT_EQ(v->CurrentImage()->DimSize(0), 12u);
    EXPECT_EQ(v->CurrentImage()->DimSize(1), 7u);
  }
};

TEST_F(PackedFitsLinksTest, CommandLineOpensThemInOneImageWindowsList) {
  const std::vector<std::string> names = WriteFrames({"m31.fits.gz", "m32.FIT.gz", "m33.fts.GZ"});
  Start(names);
  RegisterImageWindowKind();
  LinkFitsNames();
  uitest::Prompts prompts; // no box, no import dialog: each would fail the test
  EXPECT_EQ(Client()->OpenFilesByExtension(-1), 0);
  const std::vector<BitmapView *> views = ImageViewsOf(*Client());
  ASSERT_EQ(views.size(), 1u);
  ASSERT_EQ(views[0]->List()->Size(), 3);
  EXPECT_EQ(views[0]->List()->Entry(2)->name, names[2]);
  ExpectFrameShown(views[0]);
  UnregisterWindowKind(WindowKind::Image);
}

TEST_F(PackedFitsLinksTest, DroppedOnTheMainWindowTheyOpenAnImageWindow) {
  const std::vector<std::string> names = WriteFrames({"m31.fits.gz", "m32.fit.gz"});
  Start();
  Frame()->Show(platform::SW_SHOW);
  uitest::Pump(); // the start-up step first, without files
  RegisterImageWindowKind();
  LinkFitsNames();
  uitest::Prompts prompts;
  for (const std::string &name : names) {
    SCOPED_TRACE(name);
    std::set<platform::Window *> before(Client()->GetChildren().begin(),
                                        Client()->GetChildren().end());
    ASSERT_TRUE(platform::DropFilesOn(*Client(), {name}, platform::Point{30, 40}));
    BitmapView *made = nullptr;
    EXPECT_TRUE(uitest::PumpUntil([&] {
      for (BitmapView *v : ImageViewsOf(*Client()))
        if (!before.count(v->Frame()))
          made = v;
      return made != nullptr;
    }));
    ASSERT_NE(made, nullptr);
    ExpectFrameShown(made);
    EXPECT_EQ(made->List()->Entry(0)->name, name);
  }
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
  UnregisterWindowKind(WindowKind::Image);
}

TEST_F(PackedFitsLinksTest, ChosenFromAnImageWindowsRecentFiles) {
  constexpr int kImageRecentGroup = 6;
  const std::vector<std::string> names = WriteFrames({"m31.fits.gz"});
  Start();
  RegisterImageWindowKind();
  const WindowKindEntry *kind = FindWindowKind(WindowKind::Image);
  ASSERT_TRUE(kind && kind->create);
  auto *frame = static_cast<BitmapFrame *>(kind->create(*Client()));
  uitest::Pump();
  ASSERT_TRUE(frame && frame->View());
  RecentLists::Instance().Add(kImageRecentGroup, names[0].c_str());
  ASSERT_TRUE(RecentLists::Instance().FileMenu(kImageRecentGroup).Has(0));
  uitest::Prompts prompts;
  // The list's first entry, as its menu item sends it.
  frame->View()->SendMessage(kMsgOpenRecent, static_cast<platform::WParam>(kImageRecentGroup << 8),
                             0);
  ExpectFrameShown(frame->View());
  EXPECT_EQ(frame->View()->List()->Entry(0)->name, names[0]);
  UnregisterWindowKind(WindowKind::Image);
}

} // namespace

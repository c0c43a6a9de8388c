// Image files given at start: with link code 80 they share the file list of one image window,
// with code 70 each opens a window of its own.

#include "app/shell/shell_fixture.h"
#include "image/files/image_writers.h"
#include "imagewin/frame/bitmap_frame.h"
#include "imagewin/view/bitmap_view.h"
#include "imagewin/view/image_window_fixture.h"

namespace {

std::vector<BitmapView *> ImageViews(Brelix &client) {
  std::vector<BitmapView *> views;
  for (platform::Window *w : client.GetChildren())
    if (auto *f = dynamic_cast<BitmapFrame *>(w))
      views.push_back(f->View());
  return views;
}

TEST_F(ShellTest, StartupImagesOfCode80ShareOneWindowsList) {
  for (const uint32_t code : {80u, 70u}) {
    SCOPED_TRACE(code);
    std::vector<std::string> names;
    for (const char *n : {"a.png", "b.png", "c.png"}) {
      names.push_back((dir_ / n).string());
      ASSERT_EQ(WritePng(names.back().c_str(), imagewintest::RampImage(8, 6), true, false, false),
                nullptr);
    }
    Start(names);
    RegisterImageWindowKind();
    platform::SettingsStore store;
    ASSERT_TRUE(store.CreateKey(Key("Links")));
    ASSERT_TRUE(store.WriteDword(Key("Links"), "png", code));
    EXPECT_EQ(Client()->OpenFilesByExtension(-1), 0);
    const std::vector<BitmapView *> views = ImageViews(*Client());
    if (code == 80) {
      ASSERT_EQ(views.size(), 1u);
      ASSERT_EQ(views[0]->List()->Size(), 3);
      EXPECT_EQ(views[0]->List()->Entry(2)->name, names[2]);
      EXPECT_EQ(views[0]->List()->master, 0);
      ASSERT_NE(views[0]->CurrentImage(), nullptr);
    } else {
      ASSERT_EQ(views.size(), 3u);
      for (BitmapView *v : views)
        EXPECT_EQ(v->List()->Size(), 1);
    }
    UnregisterWindowKind(WindowKind::Image);
    app_.reset();
  }
}

} // namespace

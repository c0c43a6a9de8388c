// Image files given at start: with link code 80 they share the file list of one image window,
// with code 70 each opens a window of its own.

#include "app/shell/shell_fixture.h"
#include "image/files/image_writers.h"
#include "imagewin/frame/bitmap_frame.h"
#include "imagewin/view/bitmap_view.h"
#include "imagewin/view/image_window_fixture.h"
#include "platform/drop.h"
#include "ui/support/ui_fixture.h"

#include <fstream>
#include <set>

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

// Files dropped on the client open where they were dropped: image windows (codes 70 and 80) and
// plots (40) with their top left corner at the drop point, after the main window came to the
// front. Dropped beside the client area they open at their usual place.
TEST_F(ShellTest, DroppedFilesOpenAtTheDropPointWithTheMainWindowInFront) {
  const std::string png = (dir_ / "a.png").string();
  ASSERT_EQ(WritePng(png.c_str(), imagewintest::RampImage(8, 6), true, false, false), nullptr);
  const std::string plot = (dir_ / "kurve.qgm").string();
  std::ofstream(plot) << "x";
  Start();
  Frame()->Show(platform::SW_SHOW);
  uitest::Pump(); // the start-up step first, without files
  RegisterImageWindowKind();
  platform::SettingsStore store;
  ASSERT_TRUE(store.CreateKey(Key("Links")));
  uitest::Prompts prompts;
  struct Case {
    const char *ext;
    uint32_t code;
    const std::string &file;
    platform::Point at;
    bool placed;
  };
  const Case cases[] = {
      {"png", 70, png, {130, 90}, true},  {"png", 80, png, {40, 150}, true},
      {"qgm", 40, plot, {200, 60}, true}, {"png", 70, png, {-5, 20}, false},
      {"qgm", 40, plot, {20, -5}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.ext) + " " + std::to_string(c.code) + " at " +
                 std::to_string(c.at.x) + ", " + std::to_string(c.at.y));
    ASSERT_TRUE(store.WriteDword(Key("Links"), c.ext, c.code));
    std::set<platform::Window *> before(Client()->GetChildren().begin(),
                                        Client()->GetChildren().end());
    if (c.code == 40)
      prompts.AnswerMessageBox(platform::IDOK, "Dateiende"); // the plot reports the damage
    ASSERT_TRUE(platform::DropFilesOn(*Client(), {c.file}, c.at));
    EXPECT_TRUE(uitest::PumpUntil([&] { return Frame()->IsForeground(); }, 5000));
    platform::Window *made = nullptr;
    for (platform::Window *w : Client()->GetChildren())
      if (!before.count(w) && dynamic_cast<DMDIChild *>(w))
        made = w;
    ASSERT_NE(made, nullptr);
    const platform::Rect r = made->GetWindowRect();
    const platform::Point at = Client()->ClientToScreen(c.at);
    if (c.placed) {
      EXPECT_EQ(r.left, at.x);
      EXPECT_EQ(r.top, at.y);
    } else {
      EXPECT_FALSE(r.left == at.x && r.top == at.y);
    }
  }
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
  UnregisterWindowKind(WindowKind::Image);
}

} // namespace

// The picture check a person makes: run with --gtest_also_run_disabled_tests (under xvfb-run
// for the real look); the question before an unsaved project is replaced, with its check box
// for windows that can be saved one by one, is written to ORV_PROJECT_CLOSE_PNG (default
// project_close.png in the current folder).

#include "project_fixture.h"

#include "platform/dc.h"

#include <cstdlib>

using namespace projtest;
using namespace platform;

TEST_F(ProjectTest, DISABLED_PictureOfTheClosingQuestion) {
  Brelix &c = *Client();
  auto *w = new NoteWindow(&c, &c.windowIds.fit, "Notiz");
  ASSERT_TRUE(w->CreateShown(200, 150, 0));
  bool written = false;
  DialogAnswer answer([&](HDialog &d) {
    Pump();
    const Rect r = d.GetClientRect();
    MemoryDC dc({r.Width(), r.Height()});
    if (RenderWindow(d, dc)) {
      const char *path = std::getenv("ORV_PROJECT_CLOSE_PNG");
      written = dc.SavePng(path ? path : "project_close.png");
    }
    d.SendMessage(WM_COMMAND, 1288, 0);
  });
  EXPECT_FALSE(c.OpenProject("", false));
  ASSERT_EQ(answer.captions.size(), 1u);
  EXPECT_EQ(answer.captions[0], "Orvalis Projektverwaltung");
  EXPECT_TRUE(written);
}

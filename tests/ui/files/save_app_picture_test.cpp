// The picture check a person makes: run with --gtest_also_run_disabled_tests (under xvfb-run
// for the real look); the two save questions are written to ORV_SAVEAPP_NUMBER_PNG and
// ORV_SAVEAPP_APPEND_PNG (default save_app_15450.png and save_app_15451.png).

#include "ui/files/save_app_dialog.h"

#include "platform/dc.h"
#include "ui/support/ui_fixture.h"

#include <cstdlib>
#include <string>

namespace {

using namespace platform;

TEST(SaveAppPicture, DISABLED_WritesBothQuestions) {
  struct Case {
    uint32_t word;
    const char *variable;
    const char *fallback;
  } cases[] = {{6, "ORV_SAVEAPP_NUMBER_PNG", "save_app_15450.png"},
               {3, "ORV_SAVEAPP_APPEND_PNG", "save_app_15451.png"}};
  for (const Case &c : cases) {
    uint32_t word = c.word;
    SaveAppDialog dialog(nullptr, word, "/home/astro/Nacht 12/M31_Summe.fits");
    ASSERT_TRUE(dialog.Create());
    dialog.Show(SW_SHOW);
    uitest::Pump(20);
    const Rect r = dialog.GetClientRect();
    MemoryDC dc({r.Width(), r.Height()});
    ASSERT_TRUE(RenderWindow(dialog, dc));
    const char *path = std::getenv(c.variable);
    EXPECT_TRUE(dc.SavePng(path ? path : c.fallback));
    dialog.Destroy(IDCANCEL);
  }
}

} // namespace

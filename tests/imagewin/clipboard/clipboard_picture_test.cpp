// The picture checks a person makes: run with --gtest_also_run_disabled_tests under xvfb-run;
// the two option dialogs of pasting into an image go to ORV_CLIP_PNG_DIR (default the current
// folder) as mix_planes_dialog.png and hue_intensity_dialog.png.

#include "imagewin/clipboard/image_clipboard.h"

#include "platform/dc.h"
#include "support/dialog_answer.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using namespace platform;

// Writes the dialog that asks, then cancels it.
uitest::DialogAnswer Snapshot(const char *name, bool &written) {
  return uitest::DialogAnswer([name, &written](HDialog &d) {
    if (written)
      return;
    uitest::Pump(20);
    const Rect r = d.GetWindowRect();
    MemoryDC dc({r.Width(), r.Height()});
    written = RenderWindow(d, dc);
    const char *dir = std::getenv("ORV_CLIP_PNG_DIR");
    EXPECT_TRUE(dc.SavePng(std::string(dir ? dir : ".") + "/" + name));
    d.PostMessage(WM_COMMAND, IDCANCEL, 0);
  });
}

TEST(ClipboardPicture, DISABLED_MixPlanesAndHueIntensityDialogs) {
  bool mixed = false, combined = false;
  {
    uitest::DialogAnswer answer = Snapshot("mix_planes_dialog.png", mixed);
    PlaneMix mix;
    EXPECT_FALSE(AskPlaneMix(nullptr, mix));
  }
  {
    uitest::DialogAnswer answer = Snapshot("hue_intensity_dialog.png", combined);
    HueIntensity h{0x1 | 0x8 | 0x10, 1.5};
    EXPECT_FALSE(AskHueIntensity(nullptr, h));
  }
  EXPECT_TRUE(mixed);
  EXPECT_TRUE(combined);
}

} // namespace

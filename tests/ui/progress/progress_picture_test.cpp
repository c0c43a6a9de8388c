// The picture check a person makes: run with --gtest_also_run_disabled_tests (under xvfb-run
// for the real look); a paused job dialog with its log is written to ORV_JOB_PNG (default
// job_dialog.png in the current folder).

#include "ui/progress/progress_dialog.h"

#include "platform/dc.h"
#include "ui/support/ui_fixture.h"

#include <cstdlib>
#include <string>

namespace {

using namespace platform;

TEST(ProgressPicture, DISABLED_WritesAJobDialogWithItsLog) {
  struct Job : ProgressLogDialog {
    Job() : ProgressLogDialog(nullptr, 0, "Bilder ausrichten") {
      SetFormat("%%d von %d Bildern ausgerichtet", 24);
      SetRange(0, 24);
    }
    int32_t Step() override {
      ++n;
      Log(("Bild " + std::to_string(n) + ": 143 Sterne, Versatz (3.2, -1.7)\r\n").c_str());
      return n < 9 ? n : -3;
    }
    int n = 0;
  } job;
  ASSERT_TRUE(job.Create());
  ASSERT_TRUE(uitest::PumpUntil([&] { return job.n == 9 && job.GetRunningState() == 0; }));
  uitest::Pump(20);
  const Rect r = job.GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});
  ASSERT_TRUE(RenderWindow(job, dc));
  const char *path = std::getenv("ORV_JOB_PNG");
  EXPECT_TRUE(dc.SavePng(path ? path : "job_dialog.png"));
  job.Destroy(IDCANCEL);
}

} // namespace

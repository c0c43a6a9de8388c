// The picture check a person makes: run with --gtest_also_run_disabled_tests (under xvfb-run for
// the real look). The running job dialog of an addition is written as a PNG whose name starts
// with ORV_STACK_PNG (default "stack" in the current folder): the first pass of a sigma run and,
// after the pass end, the second pass.

#include "../align/align_fixture.h"

#include "imagewin/frame/bitmap_frame.h"
#include "platform/dc.h"
#include "stack/job/stack_job.h"
#include "stack/options/res/stack_options_resources.h"

#include <cstdlib>

namespace {

using namespace aligntest;

std::string PicturePath(const std::string &what) {
  const char *prefix = std::getenv("ORV_STACK_PNG");
  return std::string(prefix ? prefix : "stack") + "_" + what + ".png";
}

void Save(Window &w, const std::string &what) {
  const Rect r = w.GetClientRect();
  MemoryDC dc({std::max(r.Width(), 1), std::max(r.Height(), 1)});
  ASSERT_TRUE(RenderWindow(w, dc));
  EXPECT_TRUE(dc.SavePng(PicturePath(what).c_str())) << what;
}

class StackPicture : public ImageWindowTest {};

} // namespace

TEST_F(StackPicture, DISABLED_WritesTheJobDialog) {
  uitest::Prompts prompts;
  Scratch scratch;
  const auto names = WriteFrames(scratch, std::vector<Injected>(40), 400, 300);
  BitmapView *v = OpenEmpty();
  ASSERT_NE(v, nullptr);
  for (const std::string &n : names)
    v->List()->AppendEntry(n.c_str());
  v->StartList();
  for (int i = 1; i < v->List()->Size(); ++i) {
    v->List()->Entry(i)->mismatch = 1;
    v->List()->Entry(i)->SetMarked(true);
  }
  v->List()->StackOptions = 0x2080; // sigma clipping
  Paint(*v);
  {
    // The options dialog accepted as it stands.
    DialogAnswer answer([](HDialog &d, int) {
      if (d.GetControl(kSoOkId))
        uitest::Click(d, kSoOkId);
    });
    v->RunCommand(18252);
  }
  BitmapView *result = nullptr;
  for (Window *c : client->GetChildren())
    if (auto *f = dynamic_cast<BitmapFrame *>(c); f && f->View() && f->View() != v)
      result = f->View();
  ASSERT_NE(result, nullptr);
  StackProgressDialog *d = result->RunningStackDialog();
  ASSERT_NE(d, nullptr);
  // Paused after a few frames, so that the picture shows the pause state's buttons.
  ASSERT_TRUE(
      uitest::PumpUntil([&] { return result->CurrentStackJob()->accumulator.frames >= 5; }));
  d->SendMessage(WM_COMMAND, CommandWParam(IDOK), 0);
  ASSERT_TRUE(uitest::PumpUntil([&] { return d->GetRunningState() == 0; }));
  uitest::Pump(10);
  Save(*d, "job_paused");
  d->SendMessage(WM_COMMAND, CommandWParam(IDOK), 0);
  uitest::Pump(3);
  Save(*d, "job_running");
  ASSERT_TRUE(uitest::PumpUntil([&] { return result->RunningStackDialog() == nullptr; }));
}

// The picture check a person makes: run with --gtest_also_run_disabled_tests (under xvfb-run for
// the real look). Every dialog of the automatic alignment is written as a PNG whose name starts
// with ORV_ALIGN_PNG (default "align" in the current folder): the alignment dialog in its plain,
// find-stars and template forms, the weights and resize dialogs, the list's marking dialogs and
// the running job with its log.

#include "align_fixture.h"

#include "platform/dc.h"
#include "stack/job/align_job.h"

#include <cstdlib>

namespace {

using namespace aligntest;

std::string PicturePath(const std::string &what) {
  const char *prefix = std::getenv("ORV_ALIGN_PNG");
  return std::string(prefix ? prefix : "align") + "_" + what + ".png";
}

void Save(Window &w, const std::string &what) {
  uitest::Pump(10);
  const Rect r = w.GetClientRect();
  MemoryDC dc({std::max(r.Width(), 1), std::max(r.Height(), 1)});
  ASSERT_TRUE(RenderWindow(w, dc));
  EXPECT_TRUE(dc.SavePng(PicturePath(what).c_str())) << what;
}

class AlignPicture : public FramesWindowTest {
protected:
  BitmapView *WithFrames(Scratch &scratch, size_t frames = 12) {
    BitmapView *v = FramesWindowTest::WithFrames(
        scratch, std::vector<Injected>(TwelveFrames().begin(),
                                       TwelveFrames().begin() + std::min<size_t>(frames, 12)));
    if (v)
      Paint(*v);
    return v;
  }
  // Confirms the alignment dialog; saves the result's dialog as what, then closes it.
  static std::function<void(HDialog &, int)> SavingTheResult(const std::string &what,
                                                              bool &shown) {
    return [what, &shown](HDialog &d, int) {
      if (dynamic_cast<AutoMatchDialog *>(&d)) {
        uitest::Click(d, kAmOkId);
      } else if (dynamic_cast<CmntDialog *>(&d)) {
        Save(d, what);
        shown = true;
        uitest::Click(d, IDOK);
      }
    };
  }
  // Saves the first dialog a command shows, then cancels it.
  void SaveFirstDialog(BitmapView &v, int id, const std::string &what) {
    DialogAnswer answer([&](HDialog &d, int n) {
      if (n == 0)
        Save(d, what);
      uitest::Click(d, IDCANCEL);
    });
    v.RunCommand(id);
  }
};

} // namespace

TEST_F(AlignPicture, DISABLED_WritesTheAlignmentDialogs) {
  uitest::Prompts prompts;
  Scratch scratch;
  BitmapView *v = WithFrames(scratch);
  ASSERT_NE(v, nullptr);
  v->DistortionTemplate() = Arry();
  struct Form {
    int mode;
    const char *what;
  } forms[] = {{0, "19300_plain"},
               {AutoMatchFindStars, "19300_find_stars"},
               {AutoMatchTemplate | AutoMatchTemplateUndistort, "19300_template"}};
  for (const Form &f : forms) {
    DialogAnswer answer([&](HDialog &d, int) {
      Save(d, f.what);
      uitest::Click(d, IDCANCEL);
    });
    v->AutoMatch(true, f.mode, nullptr);
  }
  SaveFirstDialog(*v, 18255, "weights");
  SaveFirstDialog(*v, 18254, "resize");
  SaveFirstDialog(*v, 18163, "mark_by_mismatch");
  SaveFirstDialog(*v, 18164, "mark_by_shift");
  SaveFirstDialog(*v, 18148, "remove_by_mismatch");
  SaveFirstDialog(*v, 18147, "remove_range");
}

TEST_F(AlignPicture, DISABLED_WritesTheRunningJobWithItsLog) {
  uitest::Prompts prompts;
  Scratch scratch;
  BitmapView *v = WithFrames(scratch);
  ASSERT_NE(v, nullptr);
  bool logShown = false;
  DialogAnswer answer(SavingTheResult("result_log", logShown));
  v->RunCommand(18250);
  AlignProgressDialog *job = v->RunningAlignJob();
  ASSERT_NE(job, nullptr);
  ASSERT_TRUE(uitest::PumpUntil([&] { return job->AlignedCount() >= 7; }));
  job->ResumeOrPause();
  ASSERT_TRUE(uitest::PumpUntil([&] { return job->GetRunningState() == 0; }));
  Save(*job, "job");
  job->ResumeOrPause();
  ASSERT_TRUE(uitest::PumpUntil([&] { return logShown; }, 60000));
}

// The result of the master and seven frames: eight lines.
TEST_F(AlignPicture, DISABLED_WritesTheResultOfEightLines) {
  uitest::Prompts prompts;
  Scratch scratch;
  BitmapView *v = WithFrames(scratch, 7);
  ASSERT_NE(v, nullptr);
  bool logShown = false;
  DialogAnswer answer(SavingTheResult("result_eight_lines", logShown));
  v->RunCommand(18250);
  ASSERT_TRUE(uitest::PumpUntil([&] { return logShown; }, 60000));
}

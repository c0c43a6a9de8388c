// The job that reads the frames of a master computation, and the frame choice of video streams.

#include "imagewin/mastercalc/master_test_support.h"
#include "imagewin/view/image_window_fixture.h"

#include "imagewin/mastercalc/corr_progress_dialog.h"
#include "imagewin/mastercalc/master_dialogs.h"
#include "imagewin/mastercalc/res/master_dialog_resources.h"
#include "imagewin/mastercalc/video_frames.h"
#include "stack/accum/work_image.h"
#include "stack/imagelist/image_list.h"
#include "ui/dialog/modal_script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

using namespace imagewintest;
using namespace platform;

namespace {

// Checks which frames a master computation sums up and how its option dialogs turn clicks into
// settings. The job tests write small uniform FITS files, hand the list and a WorkImage to
// CorrProgressDialog through a MasterAccumulation, drive the job by Step or RunModal and then read
// the sums back from the work image. The dialog tests set up a DialogAnswer before the call that
// opens the dialog, because the handler must be in place when the dialog comes up.
// RawComputationChoice outlives a single dialog run, so the test that changes it sets it to -1 at
// the end.
class MasterJobTest : public ImageWindowTest {};

// Every pixel of the 4 by 3 picture gets the same value, so a sum can be checked at any one
// position. A t of -300 lies below absolute zero and stands for a frame without a temperature.
std::string Frame(const mastertest::Scratch &s, const char *name, uint16_t value, double t) {
  mastertest::WriteGreyFits(
      s.File(name), 4, 3, [value](int, int) { return value; }, t);
  return s.File(name);
}

} // namespace

TEST_F(MasterJobTest, SelectedListEntriesOnlyAndTheMasterAlways) {
  mastertest::Scratch s;
  ImageList list;
  list.AppendEntry(Frame(s, "a.fits", 100, 20).c_str()); // the master, unmarked
  list.AppendEntry(Frame(s, "b.fits", 200, 26).c_str()).SetMarked(true);
  list.AppendEntry(s.File("missing.fits").c_str()); // unmarked: never read
  list.AppendEntry(Frame(s, "c.fits", 300, -300).c_str()).SetMarked(true);
  // The index of a.fits, which is the only reason this unmarked entry is added.
  list.master = 0;
  list.active = 1;
  WorkImage wi;
  MasterAccumulation request;
  request.list = &list;
  request.work = &wi;
  // With this selection the marks decide: b.fits and c.fits are read and missing.fits is passed
  // over.
  request.selection = 3;
  request.coefficient = 6;
  uitest::Prompts prompts; // no file box may come
  CorrProgressDialog job(frame, request);
  std::vector<int32_t> steps;
  // The size check ends the loop if the job never returns -1, so a failure shows up as a wrong
  // list instead of a hang.
  for (int r = 0; (r = job.Step()) != -1 && steps.size() < 10;)
    steps.push_back(r);
  // Step returns the number of frames added so far, not the entry's position. The second 2 is the
  // skipped missing.fits, which uses up a step without raising the count.
  EXPECT_EQ(steps, (std::vector<int32_t>{1, 2, 2, 3}));
  EXPECT_EQ(job.Added(), 3);
  EXPECT_EQ(wi.frames, 3u);
  EXPECT_EQ(wi.At(1, 1).r, 600);
  // The mean is taken over 2^(t/6), not over the degrees. Relative to 20, the frames at 20 and 26
  // weigh 1 and 2, their mean is 1.5, and 6 * log2(1.5) + 20 gives about 23.51.
  EXPECT_NEAR(job.MeanTemperature(), 6 * std::log2(1.5) + 20, 1e-9); // c.fits has none
}

TEST_F(MasterJobTest, UnreadableFilePausesWithTheFileBox) {
  mastertest::Scratch s;
  ::DroppedFiles files;
  { std::ofstream(s.File("notes.txt")) << "kein Bild"; }
  // The unreadable file stands between two good ones, so the test also shows that the job carries
  // on after it.
  const std::vector<std::string> names = {Frame(s, "a.fits", 100, -300), s.File("notes.txt"),
                                          Frame(s, "b.fits", 300, -300)};
  files.AddNames(names);
  WorkImage wi;
  MasterAccumulation request;
  request.list = &files;
  request.work = &wi;
  uitest::Prompts prompts;
  prompts.AnswerMessageBox(IDOK, "notes.txt");
  CorrProgressDialog job(frame, request);
  EXPECT_EQ(job.Step(), 1);
  // The failed file gives -3 instead of a count. The next Step goes on to b.fits and returns 2, so
  // notes.txt is neither counted nor tried again.
  EXPECT_EQ(job.Step(), -3);
  EXPECT_EQ(job.Step(), 2);
  EXPECT_EQ(job.Step(), -1);
  EXPECT_EQ(wi.At(0, 0).r, 400);
  // No frame had a temperature, and -274 is the value that reports this.
  EXPECT_EQ(job.MeanTemperature(), -274.0);
}

TEST_F(MasterJobTest, RunModallyUntilAllFramesAreAdded) {
  mastertest::Scratch s;
  ::DroppedFiles files;
  files.AddNames({Frame(s, "a.fits", 100, -300), Frame(s, "b.fits", 300, -300)});
  WorkImage wi;
  MasterAccumulation request;
  request.list = &files;
  request.work = &wi;
  CorrProgressDialog job(frame, request);
  // Here the dialog makes the steps itself, and IDOK means it reached the end of the list without
  // being cancelled.
  EXPECT_EQ(job.RunModal(), IDOK);
  EXPECT_EQ(wi.frames, 2u);
}

TEST_F(MasterJobTest, VideoFrameChoice) {
  // The radio buttons have ids counted from the group id, so group + 3 is the third one and yields
  // result 2. Without a click on a radio button, OK returns the preset, and Cancel gives -1
  // whatever the preset was.
  struct Case {
    int preset, options, click;
    int result;
    bool thirdEnabled;
  } cases[] = {
      {-1, 1, kVideoFramesGroupId + 3, 2, true},
      {1, 0, IDOK, 1, false},
      {0, 1, IDCANCEL, -1, true},
  };
  for (const Case &c : cases) {
    // Filled inside the handler, because the control can only be asked while the dialog is open.
    bool third = false;
    DialogAnswer answer([&](HDialog &d, int) {
      third = d.GetControl(kVideoFramesGroupId + 3)->IsEnabled();
      if (c.click != IDOK && c.click != IDCANCEL) {
        static_cast<Button *>(d.GetControl(c.click))->Click();
        uitest::Click(d, IDOK);
      } else {
        uitest::Click(d, c.click);
      }
    });
    EXPECT_EQ(ChooseVideoFrames(frame, c.preset, c.options), c.result) << c.preset;
    EXPECT_EQ(third, c.thirdEnabled) << c.preset;
  }
}

TEST_F(MasterJobTest, DarkOptionsForcePercentAndRefuseOpenLimits) {
  DarkMasterOptions o;
  o.bits = DarkCutOut;
  MasterDialogRun run;
  run.singleFrame = true; // a single frame: the percentage is forced to 100
  run.bayerMode = false;
  uitest::Prompts prompts;
  prompts.AnswerMessageBox(IDOK, "Weder das Pixel-Limit");
  // The handler is expected to run twice: OK with open limits brings the message box and then the
  // dialog again, and the second OK goes through with the limits typed in.
  DialogAnswer answer([&](HDialog &d, int n) {
    // Any colour limit left open lets only the mean test act.
    if (n == 1)
      for (int id : {kDarkRedLimitId, kDarkGreenLimitId, kDarkBlueLimitId})
        uitest::Type(d, id, "100");
    uitest::Click(d, kDarkOkId);
  });
  EXPECT_EQ(RunDarkDialog(frame, o, run), 1);
  EXPECT_EQ(answer.answered, 2);
  EXPECT_EQ(o.percent, 100);
  EXPECT_EQ(o.limit[0], 100);
}

TEST_F(MasterJobTest, BayerFlatQuestionOnlyWithFilters) {
  // Both passes must end with the same results. Only the pass with the median filter expects the
  // question, and it answers yes to keep the Bayer pattern.
  for (const bool filter : {false, true}) {
    FlatMasterOptions o;
    if (filter)
      o.bits |= FlatMedian;
    MasterDialogRun run;
    run.bayerMode = true;
    run.debayerFlag = false;
    run.imageHeight = 4;
    run.pattern = 1;
    uitest::Prompts prompts;
    if (filter)
      prompts.AnswerMessageBox(IDYES, "Bayer-Flat erzeugen");
    DialogAnswer answer([&](HDialog &d, int) { uitest::Click(d, kFlatOkId); });
    // Set to another value in each pass, so the 1 expected below must come from this dialog run
    // and not from the pass before.
    RawComputationChoice() = 0;
    EXPECT_EQ(RunFlatDialog(frame, o, run), 1);
    EXPECT_TRUE(run.keptBayer);
    EXPECT_EQ(run.pattern, 1); // back from the radio's row order
    EXPECT_EQ(RawComputationChoice(), 1);
    // The options hold the radio's row, 3, while run.pattern holds the pattern's own number, 1.
    // The two numberings must not be mixed up.
    EXPECT_EQ(o.pattern, 3);
  }
  RawComputationChoice() = -1;
}

// Pictures of the dialogs, looked at by a person: ORV_MASTER_DIALOGS_PNG is the path prefix.
TEST_F(MasterJobTest, DISABLED_Pictures) {
  // The DISABLED_ prefix keeps GoogleTest from running this unless disabled tests are asked for.
  // Without the variable the files go to the working directory under master_dialog.
  const char *prefix = std::getenv("ORV_MASTER_DIALOGS_PNG");
  const std::string base = prefix ? prefix : "master_dialog";
  int written = 0;
  auto picture = [&](const std::string &name) {
    // The name is captured by copy because the returned handler outlives the parameter. The
    // counter and the path prefix belong to the test body and can stay references.
    return [&, name](HDialog &d, int) {
      uitest::Pump(20);
      const Rect r = d.GetClientRect();
      MemoryDC dc({r.Width(), r.Height()});
      RenderWindow(d, dc);
      written += dc.SavePng((base + "_" + name + ".png").c_str()) ? 1 : 0;
      // Cancel ends the modal call, so the test can go on to the next dialog.
      uitest::Click(d, IDCANCEL);
    };
  };
  MasterDialogRun run;
  run.caps = 0x1F;
  run.selection = 4;
  run.bayerMode = true;
  run.darkFits = true;
  run.slotHasImage = true;
  run.coefficient = 6;
  {
    DialogAnswer a(picture("18880"));
    FlatMasterOptions o;
    RunFlatDialog(frame, o, run);
  }
  {
    DialogAnswer a(picture("18920"));
    DarkMasterOptions o;
    RunDarkDialog(frame, o, run);
  }
  run.caps = 0x25;
  {
    DialogAnswer a(picture("18950"));
    HotMasterOptions o;
    RunHotDialog(frame, o, run);
  }
  {
    DialogAnswer a(picture("18770"));
    ChooseVideoFrames(frame, 1, 1);
  }
  {
    // A single file is written and its name is listed 500 times.
    mastertest::Scratch s;
    ::DroppedFiles files;
    // Enough frames that the job still runs when the picture is taken.
    files.AddNames(std::vector<std::string>(500, Frame(s, "a.fits", 100, -300)));
    WorkImage wi;
    MasterAccumulation request;
    request.list = &files;
    request.work = &wi;
    CorrProgressDialog job(frame, request);
    DialogAnswer a([&](HDialog &d, int) {
      auto &p = static_cast<ProgressDialog &>(d);
      p.ResumeOrPause(); // paused, so the picture shows the job's buttons
      // Messages are pumped until the running state is 0, because a picture taken straight after
      // the pause request could still show the running job.
      uitest::PumpUntil([&] { return p.GetRunningState() == 0; }, 2000);
      uitest::Pump(20);
      const Rect r = d.GetClientRect();
      MemoryDC dc({r.Width(), r.Height()});
      RenderWindow(d, dc);
      written += dc.SavePng((base + "_1392.png").c_str()) ? 1 : 0;
      uitest::Click(d, IDCANCEL);
    });
    job.RunModal();
  }
  // Four pictures come from the shared handler and one from the progress dialog; a failed save
  // leaves the count short.
  EXPECT_EQ(written, 5);
}

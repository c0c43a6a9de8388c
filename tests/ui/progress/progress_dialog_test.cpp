/*
 * Checks the progress dialogs, from a plain bar that a loop moves forward to jobs that the dialog
 * drives itself. A job overrides Step, and its return value steers the dialog: 0 or more goes on,
 * -1 ends with IDOK, -2 cancels and -3 pauses. Steps run from a timer, so the tests pump messages
 * until the dialog reaches the wanted state. The log dialogs add text that a step writes and that
 * moves into an edit box before the next step.
 */
#include "ui/progress/progress_dialog.h"

#include "base/text/any_error.h"
#include "platform/controls/edit.h"
#include "support/test_window.h"
#include "ui/support/ui_fixture.h"

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace platform;
using namespace uitest;
using platform::test::TestWindow;

// The scale is the maximum divided by 65536, rounded up and at least 1. For 1000000 that is 16,
// and the bar ends at 1000000 / 16 = 62500. A maximum of 0 still gives the bar a range of 1.
TEST(SimpleProgressDialog, RangeScalesToSixteenBits) {
  struct Case {
    int64_t max;
    int scale, barMax;
  } cases[] = {{65536, 1, 65536}, {65537, 2, 32768}, {0, 1, 1}, {1000000, 16, 62500}};
  for (const Case &c : cases) {
    SimpleProgressDialog progress(nullptr);
    progress.SetRange(0, c.max);
    EXPECT_EQ(progress.GetScale(), c.scale) << c.max;
    EXPECT_EQ(progress.GetBar()->GetRangeMin(), 0);
    EXPECT_EQ(progress.GetBar()->GetRangeMax(), c.barMax) << c.max;
  }
}

TEST(SimpleProgressDialog, StatusTextAndCancel) {
  SimpleProgressDialog progress(nullptr, 0, "Interpolieren");
  // The result code also tells the dialog's state: -1 before there is a window, -3 while it is
  // open, then the code it was closed with.
  EXPECT_EQ(progress.GetResultCode(), -1);
  progress.SetPos(3); // creates the window
  EXPECT_TRUE(progress.Exists());
  EXPECT_EQ(progress.GetResultCode(), -3);
  SetDlgItemText(progress, kProgressTextId, "vorher");
  progress.SetPos(4); // no template: the text stays
  EXPECT_EQ(GetDlgItemText(progress, kProgressTextId), "vorher");

  // The text is formatted twice. SetFormat fills in 480 and turns %%d into %d, which each new
  // position then fills.
  progress.SetFormat("%%d von %d Bildzeilen berechnet", 480);
  progress.SetRange(0, 480);
  progress.SetPos(17);
  EXPECT_EQ(GetDlgItemText(progress, kProgressTextId), "17 von 480 Bildzeilen berechnet");
  // Update takes a distance, not a position: 17 + 3 = 20.
  progress.Update(3);
  EXPECT_EQ(progress.GetBar()->GetPosition(), 20);
  EXPECT_EQ(GetDlgItemText(progress, kProgressTextId), "20 von 480 Bildzeilen berechnet");
  EXPECT_FALSE(progress.Aborted());

  // Cancel closes the window; the loop sees it as aborted.
  progress.PostMessage(WM_COMMAND, CommandWParam(IDCANCEL, BN_CLICKED),
                       static_cast<LParam>(progress.GetControl(IDCANCEL)->GetHandle()));
  // The click was posted, so it is still in the queue here. No separate pump runs, so the progress
  // calls themselves have to process it.
  progress.Update(1);
  EXPECT_TRUE(progress.UpdateProcessedMessages());
  EXPECT_TRUE(progress.Aborted());
  EXPECT_EQ(progress.GetResultCode(), IDCANCEL);
}

// A job whose steps answer from a script (then -1), counting what the dialog does.
class ScriptedJob : public ProgressDialog {
public:
  ScriptedJob(Window *parent, std::vector<std::function<int32_t()>> steps)
      : ProgressDialog(parent, 0, "Testjob"), steps_(std::move(steps)) {
    SetRange(0, 100);
  }
  int stepsRun = 0;
  int rearmed = 0;
  std::vector<int64_t> positions;

  // The base returns 1 when another step is to follow and 0 when the job stops, so the sum counts
  // the steps that were followed by another.
  int RunStep() override {
    const int r = ProgressDialog::RunStep();
    rearmed += r;
    return r;
  }
  void SetPos(int64_t pos) override {
    positions.push_back(pos);
    ProgressDialog::SetPos(pos);
  }

protected:
  int32_t Step() override {
    // Counted before the step runs, so a step that throws is counted as well.
    const std::size_t i = static_cast<std::size_t>(stepsRun++);
    return i < steps_.size() ? steps_[i]() : -1;
  }

private:
  std::vector<std::function<int32_t()>> steps_;
};

std::function<int32_t()> Ret(int32_t r) {
  return [r] { return r; };
}

// The first step moves the bar to 5. The second returns 0, which goes on without calling SetPos,
// so only one position is recorded. The third ends the job, and the owner is told once that the
// dialog is gone.
TEST(ProgressDialog, StepsDriveTheJobToItsEnd) {
  TestWindow owner;
  ASSERT_TRUE(owner.Create());
  ScriptedJob job(&owner, {Ret(5), Ret(0), Ret(-1)});
  ASSERT_TRUE(job.Create());
  ASSERT_TRUE(PumpUntil([&] { return !job.Exists(); }));
  EXPECT_EQ(job.stepsRun, 3);
  EXPECT_EQ(job.positions, std::vector<int64_t>{5});
  EXPECT_EQ(job.rearmed, 2);
  EXPECT_EQ(job.GetResultCode(), IDOK);
  EXPECT_EQ(owner.Count(kMsgDialogGone), 1);
}

// A failing second step closes the dialog with IDCANCEL, and the third step never runs. AnyError
// shows its own text, while out_of_range gets the same text as bad_alloc. A step that returns -2
// cancels without a box.
TEST(ProgressDialog, FailingStepsShowOneBoxAndCancel) {
  struct Case {
    std::function<int32_t()> step;
    std::string text;
  } cases[] = {
      {[]() -> int32_t { throw std::bad_alloc(); }, "Nicht genügend Speicher verfügbar!"},
      {[]() -> int32_t { throw AnyError("Bild 3 hat eine andere Größe!"); },
       "Bild 3 hat eine andere Größe!"},
      {[]() -> int32_t { throw std::out_of_range("index"); }, "Nicht genügend Speicher verfügbar!"},
      {Ret(-2), ""},
  };
  for (const Case &c : cases) {
    Prompts prompts;
    if (!c.text.empty())
      prompts.AnswerMessageBox(IDOK, c.text);
    ScriptedJob job(nullptr, {Ret(1), c.step, Ret(0)});
    ASSERT_TRUE(job.Create());
    ASSERT_TRUE(PumpUntil([&] { return !job.Exists(); }));
    EXPECT_EQ(job.stepsRun, 2);
    EXPECT_EQ(job.GetResultCode(), IDCANCEL);
    EXPECT_EQ(job.GetRunningState(), 0);
    ASSERT_EQ(prompts.Records().size(), c.text.empty() ? 0u : 1u);
    if (!c.text.empty()) {
      EXPECT_EQ(prompts.Records()[0].caption, "Fehler bei der Berechnung:");
    }
  }
}

TEST(ProgressDialog, PauseResumeAndCancelWhilePaused) {
  int count = 0;
  // All 50 copies share one count by reference. Its growing values are positions, so the job goes
  // on until the test stops it.
  auto step = [&]() -> int32_t { return ++count; };
  ScriptedJob job(nullptr, std::vector<std::function<int32_t()>>(50, step));
  ASSERT_TRUE(job.Create());
  ASSERT_TRUE(PumpUntil([&] { return count >= 3; }));
  EXPECT_FALSE(job.GetControl(IDCANCEL)->IsEnabled());
  EXPECT_FALSE(job.GetControl(kProgressFinishId)->IsEnabled());
  // "&Pause": the step in progress completes, then nothing more runs.
  job.SendMessage(WM_COMMAND, CommandWParam(IDOK, BN_CLICKED), 0);
  // -1 means that a pause is asked for but not yet reached; 0 means that the job stands still.
  EXPECT_EQ(job.GetRunningState(), -1);
  ASSERT_TRUE(PumpUntil([&] { return job.GetRunningState() == 0; }));
  const int paused = count;
  // Pumping on shows that no timer is left that would start another step.
  Pump(20);
  EXPECT_EQ(count, paused);
  EXPECT_EQ(GetDlgItemText(job, IDOK), "&Fortsetzen");
  EXPECT_TRUE(job.GetControl(IDCANCEL)->IsEnabled());
  EXPECT_TRUE(job.GetControl(kProgressFinishId)->IsEnabled());
  // "&Fortsetzen" runs the next step at once.
  job.SendMessage(WM_COMMAND, CommandWParam(IDOK, BN_CLICKED), 0);
  // SendMessage returns only after the click is handled, so the step has run without any pumping.
  EXPECT_EQ(count, paused + 1);
  EXPECT_EQ(GetDlgItemText(job, IDOK), "&Pause");
  // Cancel while running only asks for a pause.
  job.SendMessage(WM_COMMAND, CommandWParam(IDCANCEL, BN_CLICKED), 0);
  ASSERT_TRUE(PumpUntil([&] { return job.GetRunningState() == 0; }));
  EXPECT_TRUE(job.Exists());
  // Cancel while paused closes.
  job.SendMessage(WM_COMMAND, CommandWParam(IDCANCEL, BN_CLICKED), 0);
  EXPECT_FALSE(job.Exists());
  EXPECT_EQ(job.GetResultCode(), IDCANCEL);
}

// Returning -3 pauses the job from inside a step. The finish button then closes with IDOK,
// although the third step has not run.
TEST(ProgressDialog, StepAskingForAPauseLetsTheUserFinish) {
  ScriptedJob job(nullptr, {Ret(1), Ret(-3), Ret(0)});
  ASSERT_TRUE(job.Create());
  ASSERT_TRUE(PumpUntil([&] { return job.stepsRun == 2; }));
  Pump(10);
  EXPECT_TRUE(job.Exists());
  EXPECT_EQ(job.stepsRun, 2);
  EXPECT_EQ(GetDlgItemText(job, IDOK), "&Fortsetzen");
  job.SendMessage(WM_COMMAND, CommandWParam(kProgressFinishId, BN_CLICKED), 0);
  EXPECT_FALSE(job.Exists());
  EXPECT_EQ(job.GetResultCode(), IDOK);
}

// Each step waits for the 1 ms timer, so this job runs for about two minutes.
constexpr int32_t kSteps = 100000;
// kSteps is the length of the range, not the number of Step calls: 100000 / 50 makes 2000 calls.
constexpr int32_t kStride = 50;

TEST(ProgressDialog, LongJobKeepsOtherTimersFiring) {
  // Another window's timer keeps firing between the steps of a long job.
  TestWindow other;
  int ticks = 0;
  other.onMessage = [&](TestWindow &, const Message &m) -> std::optional<LResult> {
    if (m.msg == WM_TIMER)
      ++ticks;
    return std::nullopt;
  };
  ASSERT_TRUE(other.Create());
  ASSERT_TRUE(other.SetTimer(7, 2));
  struct LongJob : ProgressDialog {
    // The counter is passed and kept by reference, so Step sees the ticks that arrive while the
    // job runs.
    explicit LongJob(const int &ticks) : ProgressDialog(nullptr, 0, "Langer Job"), ticks_(ticks) {
      SetFormat("%%d von %d Schritten", kSteps);
      SetRange(0, kSteps);
    }
    // 2000 steps over a range that needs scaling: each step waits for the 1 ms timer.
    int32_t Step() override {
      // This is met only because 50000 is a multiple of the stride; with another stride
      // ticksAtHalf could stay 0.
      if (done == kSteps / 2)
        ticksAtHalf = ticks_;
      done += kStride;
      return done < kSteps ? done : -1;
    }
    int32_t done = 0;
    int ticksAtHalf = 0;
    const int &ticks_;
  } job(ticks);
  ASSERT_TRUE(job.Create());
  ASSERT_TRUE(PumpUntil([&] { return !job.Exists(); }, 60000));
  other.KillTimer(7);
  EXPECT_EQ(job.done, kSteps);
  EXPECT_EQ(job.GetResultCode(), IDOK);
  // The last call returns -1 instead of a position, so the bar stays at 99950. The scale for
  // 100000 is 2, which puts it at 49975.
  EXPECT_EQ(job.GetBar()->GetPosition(), (kSteps - kStride) / job.GetScale()); // the last step
  EXPECT_GT(job.ticksAtHalf, 10);
  // Ticks must arrive in both halves, so a timer that fires early and then starves would fail
  // here.
  EXPECT_GT(ticks, job.ticksAtHalf);
}

// SetLogPos(0) selects the mode in which the box shows only the end of the log.
TEST(ProgressLogDialog, WindowModeShowsTheLastCharacters) {
  struct Job : ProgressLogDialog {
    Job() : ProgressLogDialog(nullptr) { SetLogPos(0); }
    int32_t Step() override {
      Log(std::string(12000, 'x').append("ende").c_str());
      return steps++ < 1 ? 0 : -3;
    }
    int steps = 0;
  } job;
  ASSERT_TRUE(job.Create());
  ASSERT_TRUE(PumpUntil([&] { return job.steps == 2; }));
  // The log moves into the box before each step: 24008 characters before the second.
  const std::string shown = job.GetControl(kProgressLogId)->GetCaption();
  EXPECT_EQ(shown.size(), 5000u);
  EXPECT_EQ(shown.substr(shown.size() - 4), "ende");
  // Each step logs 12004 characters. The box shows the last 5000 of the first step's text, so it
  // starts at 12004 - 5000 = 7004.
  EXPECT_EQ(job.GetLogPos(), 7004);
  NewStr taken;
  EXPECT_TRUE(job.TakeLog(taken));
  // TakeLog hands over the whole log, 2 * 12004 characters, not just the part shown, and then
  // starts again from empty.
  EXPECT_EQ(taken.Length(), 24008u);
  EXPECT_EQ(job.GetLogPos(), 0);
  EXPECT_STREQ(job.GetLogText(), "");
  // A paused job stays open, so the test has to close it.
  job.Destroy(IDCANCEL);
}

// Without SetLogPos the box gathers the whole text. TakeLog then returns what is in the box, and
// the log of the last step stays behind.
TEST(ProgressLogDialog, AppendModeAndTakeLog) {
  struct Job : ProgressLogDialog {
    Job() : ProgressLogDialog(nullptr) {}
    int32_t Step() override {
      Log(std::string(100, 'a' + steps).c_str());
      // The first three calls return 0 and the fourth returns -3, so the letters run from a to d.
      return ++steps < 4 ? 0 : -3;
    }
    int steps = 0;
  } job;
  NewStr out;
  EXPECT_FALSE(job.TakeLog(out)); // empty box
  ASSERT_TRUE(job.Create());
  ASSERT_TRUE(PumpUntil([&] { return job.GetRunningState() == 0 && job.steps == 4; }));
  // Three logs were moved (before steps 2, 3 and 4); the fourth waits for the next tick.
  EXPECT_TRUE(job.TakeLog(out));
  EXPECT_EQ(std::string(out.text),
            std::string(100, 'a') + std::string(100, 'b') + std::string(100, 'c'));
  EXPECT_STREQ(job.GetLogText(), std::string(100, 'd').c_str());
  job.Destroy(IDCANCEL);
}

} // namespace

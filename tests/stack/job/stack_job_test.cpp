// The stacking job without image windows: which entries a run takes and in what order, the
// option refusals, the drizzle weight decision, and whole runs of the job dialog over small FITS
// frames answered by a recording result window (passes, the master, unreadable frames, windows
// that go away during the run).

#include "image/files/fits_writer.h"
#include "image/pixels/drgb16.h"
#include "imagewin/view/image_window_fixture.h"
#include "platform/application.h"
#include "platform/dialog.h"
#include "stack/imagelist/image_list_entry.h"
#include "stack/job/stack_job.h"
#include "stack/job/stack_option_checks.h"
#include "support/test_window.h"
#include "ui/progress/res/progress_resources.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Owns a fresh folder for one test and deletes it with its contents on destruction, so a path from
// File() is good only while the Scratch lives.
struct Scratch {
  std::filesystem::path dir;
  Scratch() {
    std::string t = (std::filesystem::temp_directory_path() / "orv_stackjob_XXXXXX").string();
    // mkdtemp replaces the six X characters in the buffer it is given, which is why the pattern
    // sits in a modifiable string and not in a literal.
    dir = mkdtemp(t.data());
  }
  ~Scratch() { std::filesystem::remove_all(dir); }
  std::string File(const std::string &n) const { return (dir / n).string(); }
};

// The frames written here and the sums MakeJob allocates share this size, and the pixels the tests
// look at, such as (30, 20), must stay inside it.
constexpr int32_t kW = 40, kH = 30;

// A grey frame of value v with one bright pixel (x, y) of value spike (0: none).
Arry GreyFrame(uint16_t v, int32_t x = -1, int32_t y = -1, uint16_t spike = 0) {
  Arry a;
  CreateRGB16Image(a, kW, kH);
  Arr2DIter it;
  it.Init(&a);
  for (int32_t j = 0; j < kH; ++j)
    for (int32_t i = 0; i < kW; ++i) {
      // The cursor steps are byte distances, one per column and one per row, so the address is
      // built on a char pointer. With the default x and y of -1 no pixel matches and the frame
      // stays uniform.
      char *p = it.address + i * it.cursor[0].step + j * it.cursor[1].step;
      dRGB16::Grey(i == x && j == y ? spike : v).Store(p);
    }
  return a;
}

// A failed write is reported as a test failure but does not stop the test; the path comes back
// either way.
std::string WriteFrame(const Scratch &s, const std::string &name, const Arry &image) {
  const std::string path = s.File(name);
  EXPECT_EQ(WriteFitsRGB16(path.c_str(), image, false, FitsModeGrey, nullptr), nullptr);
  return path;
}

// An entry that counts as aligned (a tiny mismatch) without moving the frame.
void Align(ImageListEntry &e) { e.mismatch = 1; }

} // namespace

// Each case runs the same six entries through counting and list building under other option bits.
// CountImages and BuildList may differ: with the master as template, five images are counted but
// four go into the private list, and masterIndex is -1.
TEST(StackJob, TakesTheEntriesOfTheRuleInListOrder) {
  // 0 master, 1 marked, 2 unmarked, 3 marked but unaligned, 4 and 5 marked.
  ImageList list;
  for (int i = 0; i < 6; ++i) {
    ImageListEntry &e = list.AppendEntry(("f" + std::to_string(i)).c_str());
    e.SetMarked(i != 2);
    if (i != 0 && i != 2 && i != 3)
      Align(e);
  }
  list.master = 0;
  struct Case {
    const char *what;
    uint16_t options;
    uint32_t first, last; // block (0, 0: none)
    // The block 3 to 5 has an exclusive end: it takes f3 and f4. The master lies outside it and is
    // appended last, so two images are counted, three entries are built and the master sits at
    // private index 2.
    int images, unaligned, privateCount, privateMaster;
    std::vector<std::string> order;
  } cases[] = {
      {"marked", 0x80, 0, 0, 5, 2, 5, 0, {"f0", "f1", "f3", "f4", "f5"}},
      {"unmarked but unaligned", 0x84, 0, 0, 5, 2, 5, 0, {"f0", "f1", "f3", "f4", "f5"}},
      {"unmarked and unaligned", 0x1084, 0, 0, 6, 2, 6, 0, {"f0", "f1", "f2", "f3", "f4", "f5"}},
      {"master as template", 0x90, 0, 0, 5, 2, 4, -1, {"f1", "f3", "f4", "f5"}},
      {"block without the master", 0x880, 3, 5, 2, 2, 3, 2, {"f3", "f4", "f0"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A copy for each case keeps the options and the range of one case out of the next. It is
    // declared before the job, which holds a pointer to it, and so outlives it.
    ImageList source = list;
    source.StackOptions = c.options;
    if (c.first)
      source.SetRange(c.first, c.last);
    StackJob job(nullptr, &source);
    job.SetMaster(source.MasterEntry(), false);
    EXPECT_EQ(job.CountImages(), c.images);
    EXPECT_EQ(job.CountUnaligned(), c.unaligned);
    EXPECT_EQ(job.BuildList(), c.privateCount);
    ASSERT_EQ(job.list, &job.privateList);
    EXPECT_EQ(job.masterIndex, c.privateMaster);
    EXPECT_EQ(job.privateList.master, c.privateMaster);
    std::vector<std::string> order;
    for (int i = 0; i < job.privateList.Size(); ++i) {
      // The origin is the position in the private list, not in the source: in the block case f3
      // has origin 0 although it was entry 3.
      EXPECT_EQ(job.privateList.Entry(i)->origin, i);
      order.push_back(job.privateList.Entry(i)->name);
    }
    EXPECT_EQ(order, c.order);
    // The range has done its work once the entries are picked; left active on the private list it
    // would restrict the shorter list a second time.
    EXPECT_FALSE(job.privateList.IsRangeActive());
  }
}

// The messages of all conflicts are joined in a fixed order, so one call can report several. The
// option word is passed by reference and may be changed by the check, which is why each case also
// states the word expected afterwards.
TEST(StackJob, RefusesCombinationsInOrder) {
  const std::string template5 =
      "Das Master-Bild kann nicht zugleich als Vorlage und zur Kombination verwendet werden!\n\n";
  const std::string alpha =
      "Das Master-Bild enthält keinen Alpha-Layer für die Option 'Gewichtung nach "
      "Alpha-Kanal'!\n\n";
  const std::string area =
      "Die Optionen 'Ausschnitt' und 'Vollständiger Bildbereich' sind nicht kombinierbar!\n\n";
  const std::string autoAlign = "Für die gewichtete Addition und die Bildkombination kann nicht "
                                "automatisch ausgerichtet werden!\n\n";
  const std::string clipWeighted =
      "Sigma-Clipping und 'Abweichung vom Mittel begrenzen' sind für die gewichtete Addition und "
      "die Bildkombination nicht verfügbar!\n\n";
  const std::string clipBoth =
      "'Sigma-Clipping' und 'Abweichung vom Mittel begrenzen' sind nicht kombinierbar!\n\n";
  const std::string drizzle = "'Bayer-Drizzle' und Verkleinerung sind nicht kombinierbar!\n\n";
  struct Case {
    const char *what;
    uint32_t options;
    // In brace order: whether a sub-field can be chosen, whether automatic alignment can be
    // chosen, whether the master has alpha weights, and the scale of the sum.
    StackOptionFacts facts;
    std::string expected;
    uint32_t after;
  } cases[] = {
      {"plain", 0x10080, {true, true, false, 1.0}, "", 0x10080},
      {"template and combine", 0x30, {}, template5, 0x30},
      {"alpha without weights", 0x400, {}, alpha, 0x400},
      {"alpha with weights", 0x400, {false, false, true, 1.0}, "", 0x400},
      {"sub-field and total size", 0x9, {true, false, false, 1.0}, area, 0x9},
      {"sub-field not choosable", 0x9, {false, false, false, 1.0}, "", 0x8},
      {"unset word, no sub-field", 0xFFFF, {false, false, true, 1.0}, template5, 0x80},
      {"auto alignment with combination", 0x10020, {false, true, false, 1.0}, autoAlign, 0x10020},
      {"auto alignment not choosable", 0x10020, {false, false, false, 1.0}, "", 0x10020},
      {"sigma with alpha", 0x2400, {false, false, true, 1.0}, clipWeighted, 0x2400},
      {"sigma and deviation", 0x6000, {}, clipBoth, 0x6000},
      {"drizzle with 1/2", 0x100, {false, false, false, 0.5}, drizzle, 0x100},
      {"drizzle with 1/4", 0x100, {false, false, false, 0.25}, drizzle, 0x100},
      {"drizzle at 1x", 0x100, {false, false, false, 1.0}, "", 0x100},
      {"all in order",
       0x16539,
       {true, true, false, 1.0 / 3},
       template5 + area + autoAlign + clipWeighted + clipBoth + drizzle,
       0x16539},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Two cases change this copy. 0x9 without a choosable sub-field loses bit 0x1 and becomes 0x8,
    // so the area conflict vanishes. 0xFFFF still earns the template message but ends as 0x80, and
    // no clipping message follows although both clipping bits were set.
    uint32_t options = c.options;
    EXPECT_EQ(StackOptionProblems(options, c.facts), c.expected);
    EXPECT_EQ(options, c.after);
  }
}

// The answer depends on how many frames are pure shifts against those that must be interpolated.
// For 10 shifts and 1 rotated frame the master makes 11 pure shifts, fewer than 16, so channel
// weights are needed.
TEST(StackJob, DrizzleNeedsChannelWeightsWhenInterpolatedFramesDominate) {
  struct Case {
    int shifts, rotated;
    double scale;
    int expected;
  } cases[] = {
      {20, 3, 1.0, 0}, // 21 pure shifts with the master: i >= 16, 8 i >= j
      {10, 1, 1.0, 1}, // i < 16
      {15, 0, 1.0, 0}, // no interpolated frame
      {20, 3, 2.0, 1}, // a scaled sum always
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.shifts) + " shifts, " + std::to_string(c.rotated) + " rotated");
    ImageList list;
    list.AppendEntry("master").SetMarked(true);
    list.master = 0;
    for (int k = 0; k < c.shifts + c.rotated; ++k) {
      ImageListEntry &e = list.AppendEntry("f");
      e.SetMarked(true);
      // Shifts are in 1/256 pixel, so multiples of 256 move a frame by whole pixels and need no
      // interpolation. The angle set below turns the frames from index c.shifts on into
      // interpolated ones.
      e.alignment.dx = 256.0f * (k + 1);
      if (k >= c.shifts)
        e.alignment.angle = 0.01f;
    }
    list.StackOptions = 0x180;
    StackJob job(nullptr, &list);
    // The scale is set directly because the decision needs no allocated sums.
    job.accumulator.scale = c.scale;
    EXPECT_EQ(job.DrizzleNeedsChannelWeights(list.StackOptions), c.expected);
  }
  // A frame that must be shrunk below 95 % answers 2.
  ImageList list;
  list.AppendEntry("master").SetMarked(true);
  list.master = 0;
  ImageListEntry &e = list.AppendEntry("small");
  e.SetMarked(true);
  e.alignment.scale = 0.9f;
  list.StackOptions = 0x180;
  StackJob job(nullptr, &list);
  EXPECT_EQ(job.DrizzleNeedsChannelWeights(list.StackOptions), 2);
}

// The total shown is at least two and grows with the pass: the zero-based pass 0 reads as 1 of 2,
// pass 3 as 4 of 4. Without a rejection pass the caption has no count.
TEST(StackJob, PassCaptionNamesThePass) {
  ImageList list;
  StackJob job(nullptr, &list);
  EXPECT_EQ(job.PassCaption(), "Bildaddition wird ausgeführt:");
  job.rejection.pass = 0;
  EXPECT_EQ(job.PassCaption(), "Bildaddition wird ausgeführt (Durchgang 1 von 2):");
  job.rejection.pass = 3;
  EXPECT_EQ(job.PassCaption(), "Bildaddition wird ausgeführt (Durchgang 4 von 4):");
}

namespace {

// A result window that answers the pass ends as the test says and records the end code.
class StackRun : public ::testing::Test {
protected:
  void SetUp() override {
    result = std::make_unique<test::TestWindow>();
    source = std::make_unique<test::TestWindow>();
    // The dialog needs a window to be made in (the main window in the program).
    ASSERT_TRUE(result->Create());
    // Only the job's message is handled; the empty optional leaves others to the window's usual
    // handling. Pass ends and skips need an answer, while any other code is taken as the end of
    // the run and stored.
    result->onMessage = [this](test::TestWindow &, const Message &m) -> std::optional<LResult> {
      if (m.msg != kMsgStackJob)
        return std::nullopt;
      const int w = static_cast<int>(static_cast<intptr_t>(m.wParam));
      if (w == StackMsgPassEnd || w == StackMsgSkipRest) {
        passEnds.push_back(w);
        // The code is recorded before the callback runs, so passEnds.size() inside onPassEnd
        // already counts the current call. Without a callback the answer 0 asks for no further
        // pass and the run ends.
        return onPassEnd ? onPassEnd(w) : 0;
      }
      endCode = w;
      return 0;
    };
  }
  // Delivers what is still queued while the fixture's members exist; they are destroyed only after
  // TearDown.
  void TearDown() override { uitest::Pump(); }

  // A job over the frames, master first (list entry 0), all marked and aligned.
  std::unique_ptr<StackJob> MakeJob(const std::vector<std::string> &names, uint16_t options) {
    // Starting from an empty list lets a test call this repeatedly. The job keeps a pointer to
    // this member, so a job made earlier must be gone before the next call.
    list = ImageList();
    for (const std::string &n : names) {
      ImageListEntry &e = list.AppendEntry(n.c_str());
      e.SetMarked(true);
      Align(e);
    }
    list.master = 0;
    list.StackOptions = options;
    auto job = std::make_unique<StackJob>(nullptr, &list);
    // The master, the marks and the options have to be in place before BuildList, which picks the
    // private entries from them.
    job->SetMaster(list.MasterEntry(), false);
    job->sourceWindow = source->GetHandle();
    job->BuildList();
    job->accumulator.Allocate(kW, kH, 1.0);
    job->accumulator.includeEdges = 1;
    return job;
  }
  // Starts the job and opens its dialog, then returns while the run is still going; the frames are
  // added as the test pumps messages. The dialog deletes itself when it closes, so the returned
  // pointer may be used only while Running() is true.
  StackProgressDialog *Run(StackJob &job, const Arry &master) {
    job.Start(master, false);
    auto *d = new StackProgressDialog(result.get(), &job);
    d->SetDeleteOnClose(true);
    EXPECT_TRUE(d->Create());
    dialog = d->GetHandle();
    return d;
  }
  // Looks the dialog up by handle, because the pointer from Run dangles once the dialog has
  // closed.
  bool Running() const { return Window::FromHandle(dialog) != nullptr; }

  std::unique_ptr<test::TestWindow> result, source;
  ImageList list;
  Handle dialog = 0;
  std::vector<int> passEnds;
  std::function<LResult(int)> onPassEnd;
  // Zero stands for no end code yet, so a test that runs several jobs must reset it before each.
  int endCode = 0;
};

} // namespace

TEST_F(StackRun, AddsEveryFrameOnceAndPostsTheEnd) {
  uitest::Prompts prompts;
  Scratch s;
  std::vector<std::string> names;
  // The mean is (1000 + 2000 + 3000 + 6000) / 4 = 3000, the value checked after Normalize. A
  // master added twice would shift it to 2600.
  const uint16_t values[] = {1000, 2000, 3000, 6000};
  for (int k = 0; k < 4; ++k)
    names.push_back(WriteFrame(s, "f" + std::to_string(k) + ".fits", GreyFrame(values[k])));
  auto job = MakeJob(names, 0x80);
  const Arry master = GreyFrame(values[0]);
  StackProgressDialog *d = Run(*job, master);
  EXPECT_EQ(d->TotalCount(), 4);
  ASSERT_TRUE(uitest::PumpUntil([&] { return !Running(); }, 10000));
  EXPECT_EQ(passEnds, std::vector<int>{StackMsgPassEnd});
  // The end code is posted and can arrive after the dialog has gone, so it needs a wait of its
  // own.
  ASSERT_TRUE(uitest::PumpUntil([&] { return endCode != 0; }, 2000));
  EXPECT_EQ(endCode, StackEndFinished);
  EXPECT_EQ(job->accumulator.frames, 4u);
  job->accumulator.Normalize(0, 1.0);
  EXPECT_NEAR(job->accumulator.At(10, 10).r, 3000.0, 1.0);
  for (int i = 0; i < job->privateList.Size(); ++i)
    EXPECT_TRUE(job->privateList.Entry(i)->flags & ImageListEntry::FlagAdded) << i;
}

TEST_F(StackRun, SigmaClippingRunsTwoPassesAndAddsTheMasterInEach) {
  uitest::Prompts prompts;
  Scratch s;
  std::vector<std::string> names;
  // The values run from 1000 to 1150 and stay within about 1.6 standard deviations of their mean.
  // A lone spike among 16 frames lies about 3.8 deviations off the mean it raises itself, beyond
  // the factor 2.5; with only a few frames it could not get that far.
  for (int k = 0; k < 16; ++k) {
    const auto v = static_cast<uint16_t>(1000 + 10 * k);
    names.push_back(WriteFrame(s, "f" + std::to_string(k) + ".fits",
                               k == 5 ? GreyFrame(v, 7, 9, 60000) : GreyFrame(v)));
  }
  auto job = MakeJob(names, 0x2080);
  // Attached after MakeJob has allocated the sums and before Run starts adding.
  job->rejection.Attach(2, &job->accumulator, false);
  job->rejection.SetSigmaFactor(2.5f);
  std::vector<std::string> captions;
  StackJob *j = job.get();
  onPassEnd = [&](int) -> LResult {
    // Read before StartNextPass, which moves the pass number the caption is made from.
    captions.push_back(Window::FromHandle(dialog)->GetCaption());
    if (j->rejection.pass == 0) {
      j->rejection.FinishPass();
      j->rejection.StartNextPass();
      return StackAnswerNextPass;
    }
    j->rejection.FinishPass();
    return 0;
  };
  Run(*job, GreyFrame(1000));
  ASSERT_TRUE(uitest::PumpUntil([&] { return !Running(); }, 10000));
  ASSERT_EQ(passEnds.size(), 2u);
  EXPECT_EQ(captions[0], "Bildaddition wird ausgeführt (Durchgang 1 von 2):");
  EXPECT_EQ(captions[1], "Bildaddition wird ausgeführt (Durchgang 2 von 2):");
  // The spike of frame 5 is rejected, the other pixels keep all sixteen frames; the frames are
  // grey, so their clipping sums hold one channel.
  WorkImage &w = job->accumulator;
  ASSERT_TRUE(w.greyClip);
  EXPECT_FALSE(w.clip);
  // Sums are stored row by row, so pixel (7, 9) is at 9 * width + 7, where GreyFrame put the
  // spike.
  const HiResGreySum &spike = w.greyClip[size_t(9) * w.Width() + 7];
  const HiResGreySum &plain = w.greyClip[size_t(20) * w.Width() + 30];
  // Each accepted frame adds a weight of 256: 16 frames give 4096, and the spike pixel, short of
  // one frame, 3840.
  EXPECT_EQ(plain.weight, 16u * 256);
  EXPECT_EQ(spike.weight, 15u * 256);
  // After clipping, this field of the private entry holds the frame's rejection figure, so it must
  // be above zero for the frame with the spike.
  EXPECT_GT(job->privateList.Entry(5)->alignment.transform.sy, 0);
}

TEST_F(StackRun, UnreadableFramePausesWithTheFileBoxAndContinues) {
  uitest::Prompts prompts;
  Scratch s;
  // The path gone.fits is named but never written, so opening it fails in the middle of the run.
  std::vector<std::string> names = {WriteFrame(s, "f0.fits", GreyFrame(1000)), s.File("gone.fits"),
                                    WriteFrame(s, "f2.fits", GreyFrame(3000))};
  auto job = MakeJob(names, 0x80);
  prompts.AnswerMessageBox(IDOK, "gone.fits");
  StackProgressDialog *d = Run(*job, GreyFrame(1000));
  ASSERT_TRUE(uitest::PumpUntil([&] { return prompts.PendingAnswers() == 0; }, 10000));
  // The box has been answered at this point, but the job still needs some message handling to
  // settle into its paused state.
  uitest::Pump(20);
  ASSERT_TRUE(Running());
  EXPECT_EQ(d->GetRunningState(), 0);                 // paused
  d->SendMessage(WM_COMMAND, CommandWParam(IDOK), 0); // "&Fortsetzen"
  ASSERT_TRUE(uitest::PumpUntil([&] { return !Running(); }, 10000));
  // The master and f2 are counted; the unreadable frame adds nothing and keeps its added flag
  // clear.
  EXPECT_EQ(job->accumulator.frames, 2u);
  EXPECT_FALSE(job->privateList.Entry(1)->flags & ImageListEntry::FlagAdded);
}

TEST_F(StackRun, GoneWindowsEndTheRunAsCancelled) {
  // The source window must go last: source.reset() leaves the pointer empty, and MakeJob in a
  // further round would call through it.
  for (const bool sourceGoes : {false, true}) {
    SCOPED_TRACE(sourceGoes ? "source window" : "result window");
    uitest::Prompts prompts;
    Scratch s;
    std::vector<std::string> names;
    for (int k = 0; k < 40; ++k)
      names.push_back(WriteFrame(s, "f" + std::to_string(k) + ".fits", GreyFrame(1000)));
    auto job = MakeJob(names, 0x80);
    endCode = 0;
    Run(*job, GreyFrame(1000));
    // Some frames must be in before the window goes, and enough of the 40 left that the run cannot
    // have finished by itself.
    ASSERT_TRUE(uitest::PumpUntil([&] { return job->accumulator.frames >= 3; }, 10000));
    if (sourceGoes) {
      source.reset();
      ASSERT_TRUE(uitest::PumpUntil([&] { return !Running(); }, 5000));
    } else {
      // What a closing result window does before it goes.
      EndStackJobsOf(result->GetHandle());
      // Checked without pumping: EndStackJobsOf has to close the dialog before it returns, as the
      // result window is about to go. A vanished source window is noticed only while messages are
      // handled.
      EXPECT_FALSE(Running());
    }
    ASSERT_TRUE(uitest::PumpUntil([&] { return endCode != 0; }, 2000));
    EXPECT_EQ(endCode, StackEndCancelled);
    EXPECT_TRUE(passEnds.empty());
    EXPECT_LT(job->accumulator.frames, 40u);
  }
}

TEST_F(StackRun, DeviationLimitPassesCanBeSkippedFromTheSecondPass) {
  uitest::Prompts prompts;
  Scratch s;
  std::vector<std::string> names;
  for (int k = 0; k < 30; ++k)
    names.push_back(WriteFrame(s, "f" + std::to_string(k) + ".fits", GreyFrame(1000)));
  auto job = MakeJob(names, 0x4080);
  job->rejection.Attach(0, &job->accumulator, false);
  job->rejection.SetDeviationLimits(0.1f, -1.0f);
  StackJob *j = job.get();
  std::vector<std::string> labels;
  // Three calls are expected: the end of pass one, the skip in pass two and the end of pass three.
  // Only a pass that ran to its end is finished; the skipped one goes straight to StartNextPass.
  // The third call answers 0 and ends the run.
  onPassEnd = [&](int w) -> LResult {
    labels.push_back(GetDlgItemText(*Window::FromHandle(dialog), kProgressFinishId));
    if (w == StackMsgPassEnd)
      j->rejection.FinishPass();
    if (passEnds.size() == 3)
      return 0;
    j->rejection.StartNextPass();
    return StackAnswerNextPass;
  };
  StackProgressDialog *d = Run(*job, GreyFrame(1000));
  // In the first pass the button only finishes.
  ASSERT_TRUE(uitest::PumpUntil([&] { return passEnds.size() == 1; }, 10000));
  // Waits until the second pass is under way, since skipping is offered only from there on.
  ASSERT_TRUE(uitest::PumpUntil([&] { return j->accumulator.frames > 5; }, 10000));
  d->SendMessage(WM_COMMAND, CommandWParam(IDOK), 0); // pause
  ASSERT_TRUE(uitest::PumpUntil([&] { return d->GetRunningState() == 0; }, 5000));
  EXPECT_EQ(GetDlgItemText(*d, kProgressFinishId), "&Überspringen");
  EXPECT_EQ(d->GetCaption(), "Bildaddition wird ausgeführt (Durchgang 2 von 2):");
  d->SendMessage(WM_COMMAND, CommandWParam(kProgressFinishId), 0);
  // SendMessage returns after the click has been handled, so the skip has already reached
  // onPassEnd and the next caption is set. The button also lifts the pause: no further click is
  // needed for the run to end.
  ASSERT_EQ(passEnds.size(), 2u);
  EXPECT_EQ(passEnds[1], StackMsgSkipRest);
  EXPECT_EQ(d->GetCaption(), "Bildaddition wird ausgeführt (Durchgang 3 von 3):");
  ASSERT_TRUE(uitest::PumpUntil([&] { return !Running(); }, 10000));
  EXPECT_EQ(passEnds, (std::vector<int>{StackMsgPassEnd, StackMsgSkipRest, StackMsgPassEnd}));
  EXPECT_EQ(labels[0], "&Beenden");
  ASSERT_TRUE(uitest::PumpUntil([&] { return endCode != 0; }, 2000));
  EXPECT_EQ(endCode, StackEndFinished);
}

// Option 0x400 weights by alpha, which these grey frames lack, so the job asks for a fixed weight.
// Cancelling that question ends the whole run as cancelled.
TEST_F(StackRun, FramesWithoutWeightsAskForAFixedOne) {
  for (const bool confirm : {false, true}) {
    SCOPED_TRACE(confirm ? "confirmed" : "refused");
    uitest::Prompts prompts;
    Scratch s;
    std::vector<std::string> names;
    for (int k = 0; k < 3; ++k)
      names.push_back(WriteFrame(s, "f" + std::to_string(k) + ".fits", GreyFrame(1000)));
    auto job = MakeJob(names, 0x480);
    endCode = 0;
    std::vector<std::string> captions;
    // Answers each dialog while it is open, by typing 7 and confirming or by cancelling; it must
    // exist before Run so that no question is left waiting.
    imagewintest::DialogAnswer answer([&](HDialog &d, int) {
      captions.push_back(d.GetCaption());
      if (confirm)
        SetDlgItemText(d, 1276, "7");
      uitest::Click(d, confirm ? IDOK : IDCANCEL);
    });
    Run(*job, GreyFrame(1000));
    ASSERT_TRUE(uitest::PumpUntil([&] { return !Running(); }, 10000));
    ASSERT_TRUE(uitest::PumpUntil([&] { return endCode != 0; }, 2000));
    ASSERT_FALSE(captions.empty());
    // The first question concerns f1.fits, the first frame after the master.
    EXPECT_NE(captions[0].find("f1.fits"), std::string::npos) << captions[0];
    // Refused: the run ends without a message.
    EXPECT_EQ(endCode, confirm ? StackEndFinished : StackEndCancelled);
    if (confirm) {
      // The weight is read through the class, not the job, so it is shared by later jobs in this
      // process.
      EXPECT_EQ(StackJob::FixedWeight(), 7);
      EXPECT_EQ(job->accumulator.weightShift, 8u);
    }
    EXPECT_TRUE(prompts.Records().empty());
  }
}

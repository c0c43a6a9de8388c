// The alignment job in its dialog: which entries it takes, the log lines, read errors answered
// with Abort, Retry or Ignore, and the log that reaches the window however the job ends. A test
// window stands for the image window and answers message 1241.

#include "stack/job/align_job.h"

#include "align/stars/synthetic_field.h"
#include "image/decode/load_context.h"
#include "image/files/fits_writer.h"
#include "image/geometry/poly_transform.h"
#include "platform/messages.h"
#include "stack/imagelist/image_list_entry.h"
#include "stack/job/frame_read_ahead.h"
#include "support/test_window.h"
#include "ui/support/ui_fixture.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace platform;

// Gives each test its own directory. Declared before the window and the list, it is destroyed
// after them, so files go only once the test is done with them.
struct Scratch {
  std::filesystem::path dir;
  Scratch() {
    // mkdtemp replaces the six X in place, so the pattern has to sit in a writable string.
    std::string t = (std::filesystem::temp_directory_path() / "orv_alignjob_XXXXXX").string();
    dir = mkdtemp(t.data());
  }
  ~Scratch() { std::filesystem::remove_all(dir); }
  std::string File(const std::string &n) const { return (dir / n).string(); }
};

// The image window's part: answers 1241 with `answer`, keeps what the job handed over.
struct FakeWindow : test::TestWindow {
  // Decides after each frame whether the job goes on; it is set before the start.
  LResult answer = AlignAnswerDone;
  std::vector<int> frames;             // entry index of every frame handed over
  std::vector<int> sizes;              // its width
  std::vector<bool> found;             // whether its stars came searched
  // Filled only when a frame came along, so it can be shorter than `frames`.
  std::vector<bool> rows;              // whether its rows lay contiguous
  std::vector<StarList> stars;         // searched ahead, else searched here as the window would
  std::vector<std::string> transforms; // with `master`: the stored records of the matches
  const StarList *master = nullptr;
  std::string log; // the log of 1242
  int logs = 0;
  int masterStats = 0;
  bool destroyAtFirstFrame = false;
  FakeWindow() {
    onMessage = [this](TestWindow &, const Message &m) -> std::optional<LResult> {
      if (m.msg == kMsgAlignJob && m.wParam == AlignMsgFrame) {
        // The job comes as a pointer in lParam. Whatever a test checks is copied out here, because
        // it looks at it after the job has ended.
        auto *job = reinterpret_cast<AlignJob *>(m.lParam);
        frames.push_back(job->index);
        int32_t w = 0, h = 0;
        // A size that cannot be had is kept as 0, so `sizes` stays parallel to `frames`.
        sizes.push_back(job->FrameSize(w, h) ? w : 0);
        found.push_back(job->FoundStars() != nullptr);
        const Arry *f = job->CurrentFrame();
        // A smaller stride in dimension 0 than in dimension 1 means that neighbours in a row lie
        // closer in memory than neighbours in a column.
        if (f)
          rows.push_back(f->Dim(0).stride < f->Dim(1).stride);
        if (f || job->FoundStars()) {
          StarList l;
          // Detect works with the settings in the list's header, so they go in before the search;
          // stars that came with the job replace the whole list.
          l.header = job->settings.detect;
          if (job->FoundStars())
            l = *job->FoundStars();
          else
            l.Detect(*f, static_cast<int32_t>(job->decode.decodeMode) | job->settings.result.format,
                     nullptr, 0);
          stars.push_back(l);
          if (master) {
            // Settings and master are copied for each match, so nothing the match writes carries
            // over to the job or to the next frame.
            AlignSettings s = job->settings;
            StarList m = *master;
            const char *message = l.MatchToMaster(m, s);
            std::string record(PolyTransform::kRecordSize, '\0');
            s.result.transform.Store(reinterpret_cast<unsigned char *>(record.data()));
            // A null message means the match succeeded. Otherwise the text is kept in place of the
            // record, and its length gives the failure away.
            transforms.push_back(message ? message : record);
          }
        }
        // The job has already put the entry header into this line; the retry test looks for header
        // and "ok" together.
        job->logLine.AppendFormat("%s", "ok");
        return answer;
      }
      if (m.msg == kMsgAlignJob && m.wParam == AlignMsgMasterStats) {
        ++masterStats;
        return LResult{AlignAnswerDone};
      }
      if (m.msg == kMsgAlignResult) {
        // The receiver owns the log text and deletes it after copying; a null pointer or null text
        // counts as an empty log.
        auto *text = reinterpret_cast<NewStr *>(m.lParam);
        log = text && text->text ? text->text : "";
        ++logs;
        delete text;
        return 1;
      }
      return std::nullopt;
    };
    // The handler is in place before the window exists, so messages sent during creation reach it
    // too.
    Create();
  }
};

// The dialog deletes itself on closing, which leaves `dialog` dangling. Finished therefore asks by
// handle and does not touch the pointer.
struct JobRun {
  AlignProgressDialog *dialog;
  Handle handle;
  bool Finished() const { return Window::FromHandle(handle) == nullptr; }
};

// Runs the job in a dialog of its own. The jobs given here come from new and are not deleted by
// the tests; the header test, with its job on the stack, passes false to the dialog instead.
JobRun Start(FakeWindow &window, AlignJob *job) {
  auto *dialog = new AlignProgressDialog(&window, job, true);
  dialog->SetDeleteOnClose(true);
  EXPECT_TRUE(dialog->Create());
  return {dialog, dialog->GetHandle()};
}

// The width tells frames apart in the checks: a 48 pixel wide file must come back as size 48.
std::string WriteFrame(const Scratch &s, const std::string &name, int w, int h = 40, int n = 5,
                       uint32_t seed = 3) {
  const std::string path = s.File(name);
  const Arry image = synth::Render(w, h, synth::RandomStars(n, w, h, seed, 4));
  // The writer returns null on success.
  EXPECT_EQ(WriteFitsRGB16(path.c_str(), image, false, FitsModeGrey, nullptr), nullptr);
  return path;
}

} // namespace

TEST(AlignJob, NothingSelectedEndsAtTheFirstStepWithTheLog) {
  uitest::Prompts prompts;
  FakeWindow window;
  ImageList list;
  // These names are list entries only, with no file behind them. All are marked and marked ones
  // are skipped, so no frame is left to hand over.
  for (const char *n : {"/m.fits", "/a.fits", "/b.fits"})
    list.AppendEntry(n).SetMarked(true);
  list.SetMasterIndex(0);
  auto *job = new AlignJob(nullptr, list);
  job->selectMode = AlignJob::SelectSkipMarked;
  const JobRun run = Start(window, job);
  // The closing of the dialog and the arrival of the log are waited for together, so the test does
  // not depend on which comes first.
  ASSERT_TRUE(uitest::PumpUntil([&] { return run.Finished() && window.logs == 1; }));
  EXPECT_EQ(window.log, "Kein Bild erfüllt die Auswahlkriterien!");
  EXPECT_TRUE(window.frames.empty());
  EXPECT_EQ(window.masterStats, 1);
}

TEST(AlignJob, RetryReadsTheSameFileAgainAndIgnoreGoesOn) {
  // In the step, and with frames read ahead on workers.
  for (const int ahead : {0, 3}) {
    Scratch scratch;
    uitest::Prompts prompts;
    FakeWindow window;
    ImageList list;
    // This file is never written. It is not missed because the reference stars are set below, so
    // only missing.fits raises a box.
    list.AppendEntry(scratch.File("master.fits").c_str());
    list.AppendEntry(scratch.File("missing.fits").c_str());
    list.AppendEntry(WriteFrame(scratch, "good.fits", 48).c_str()).frame = 0;
    list.SetMasterIndex(0);
    auto *job = new AlignJob(nullptr, list);
    job->SetReadAhead(ahead, size_t{1} << 30);
    // Two stars are enough to stand for an analysed master; their number returns in the log as
    // "MASTER (2)".
    job->reference.SetStars({StarRec{}, StarRec{}}, 2, 2);
    // The answers are used in this order: the first failure is retried, the second read fails as
    // well and is ignored.
    prompts.AnswerMessageBox(IDRETRY, "missing.fits:\n\n");
    prompts.AnswerMessageBox(IDIGNORE, "missing.fits:\n\n");
    const JobRun run = Start(window, job);
    ASSERT_TRUE(uitest::PumpUntil([&] { return run.Finished() && window.logs == 1; }));
    ASSERT_EQ(prompts.Records().size(), 2u);
    EXPECT_EQ(prompts.Records()[0].caption, "Fehler beim Lesen von:");
    // The low four bits of a message box type select the buttons; the others hold icon and further
    // flags.
    EXPECT_EQ(prompts.Records()[0].type & 0xF, MB_ABORTRETRYIGNORE);
    // Only entry 2 arrives: 0 is the master and 1 was ignored.
    EXPECT_EQ(window.frames, std::vector<int>{2});
    EXPECT_EQ(window.sizes, std::vector<int>{48});
    // The master line, the missing file twice, then the frame.
    const std::string &log = window.log;
    // rfind with start 0 can match only at the beginning, so this tests a prefix.
    EXPECT_EQ(log.rfind("1: master.fits: < MASTER (2) >, ", 0), 0u) << log;
    size_t at = 0;
    int missing = 0;
    while ((at = log.find("\r\n2: missing.fits: ", at)) != std::string::npos) {
      ++missing;
      // Steps off the match just found; otherwise find would return the same place for ever.
      ++at;
    }
    EXPECT_EQ(missing, 2) << log;
    EXPECT_NE(log.find("\r\n3: good.fits: ok\r\n"), std::string::npos) << log;
    // Stars come along only when a worker has read the frame ahead.
    EXPECT_EQ(window.found, std::vector<bool>{ahead > 0});
  }
}

TEST(AlignJob, FramesSearchedOnWorkersHaveTheStarsAndTransformsOfTheStepsSearch) {
  // In the step a frame is searched in the reader's own layout; read ahead, every frame (the
  // first as well) is searched on a worker, a grey one either as a grey plane or, with grey
  // planes off, as a dRGB16 frame with its rows contiguous. Stars and transforms must not
  // differ by a bit. The frames are the master's stars shifted.
  Scratch scratch;
  const std::vector<synth::Star> field = synth::RandomStars(40, 320, 240, 1, 12);
  ImageList list;
  for (int k = 0; k <= 4; ++k) {
    std::vector<synth::Star> shifted = field;
    for (synth::Star &star : shifted) {
      // The shifts are partly fractions of a pixel: frame 1 moves by 1.25 and -0.5, frame 4 by 5
      // and -2. Entry 0 stays unshifted and is the master.
      star.x += 1.25 * k;
      star.y -= 0.5 * k;
    }
    const std::string path = scratch.File("f" + std::to_string(k) + ".fits");
    ASSERT_EQ(WriteFitsRGB16(path.c_str(), synth::Render(320, 240, shifted), false, FitsModeGrey,
                             nullptr),
              nullptr);
    list.AppendEntry(path.c_str());
  }
  list.SetMasterIndex(0);
  AlignSettings settings;
  settings.detect.threshold = 3;
  StarList master;
  {
    // The block ends the iterator before the jobs open the same file.
    ImageFileIter it(nullptr, nullptr);
    ASSERT_TRUE(LoadFrameFile(it, list.Entry(0)->name.c_str(), 0));
    // The settings must be in the header before Detect runs. More than ten stars are demanded so
    // that the matches have enough to work with.
    master.header = settings.detect;
    ASSERT_GT(master.Detect(*it.GetArray(), settings.result.format, nullptr, 0), 10);
  }
  struct Mode {
    const char *what;
    int ahead;
    bool planes;
  } modes[] = {{"in the step", 0, true},
               {"ahead as dRGB16 frames", 3, false},
               {"ahead as grey planes", 3, true}};
  std::vector<StarList> stars[3];
  std::vector<std::string> transforms[3];
  for (int m = 0; m < 3; ++m) {
    const Mode &mode = modes[m];
    // This switch is static and outlasts the job, so it is set anew for each mode.
    ImageFileIter::UseGreyPlanes(mode.planes);
    uitest::Prompts prompts;
    FakeWindow window;
    window.master = &master;
    auto *job = new AlignJob(nullptr, list);
    job->SetReadAhead(mode.ahead, size_t{1} << 30);
    job->settings = settings;
    // All three modes get the same master list, so a difference can only come from how the frames
    // were read and searched.
    job->reference = master;
    const JobRun run = Start(window, job);
    // The result is kept and checked only after the switch is back on: a failing ASSERT leaves the
    // test at once and would pass the changed setting on to later tests.
    const bool finished = uitest::PumpUntil([&] { return run.Finished() && window.logs == 1; });
    ImageFileIter::UseGreyPlanes(true);
    ASSERT_TRUE(finished) << mode.what;
    EXPECT_EQ(window.frames, (std::vector<int>{1, 2, 3, 4})) << mode.what;
    EXPECT_EQ(window.sizes, std::vector<int>(4, 320)) << mode.what;
    EXPECT_EQ(window.found, std::vector<bool>(4, mode.ahead > 0)) << mode.what;
    // A grey plane is searched and dropped on the worker: no frame reaches the window.
    if (mode.ahead == 0 || !mode.planes)
      EXPECT_EQ(window.rows, std::vector<bool>(4, mode.ahead > 0)) << mode.what;
    else
      EXPECT_TRUE(window.rows.empty()) << mode.what;
    // The window ends with this turn of the loop, so its results are copied out.
    stars[m] = window.stars;
    transforms[m] = window.transforms;
  }
  // Mode 0, searched in the step, is the standard for the other two.
  for (int m = 1; m < 3; ++m) {
    ASSERT_EQ(stars[m].size(), 4u) << modes[m].what;
    EXPECT_EQ(transforms[m], transforms[0]) << modes[m].what;
    for (size_t f = 0; f < 4; ++f) {
      const StarList &a = stars[0][f], &b = stars[m][f];
      EXPECT_GT(a.Count(), 10) << f;
      // An ASSERT, because the loop below indexes both lists up to the count of the first.
      ASSERT_EQ(a.Count(), b.Count()) << modes[m].what << " frame " << f;
      for (int32_t i = 0; i < a.Count(); ++i)
        EXPECT_EQ(std::memcmp(&a[i], &b[i], sizeof(StarRec)), 0)
            << modes[m].what << " frame " << f << " star " << i;
      EXPECT_EQ(a.meanFwhm, b.meanFwhm) << modes[m].what;
    }
  }
  // The matches succeeded (a message is shorter than a record) and moved the frames.
  ASSERT_EQ(transforms[0].size(), 4u);
  for (const std::string &t : transforms[0])
    EXPECT_EQ(t.size(), size_t{PolyTransform::kRecordSize}) << t;
  // Shifts of 1.25 and 5 pixels must give different records; otherwise equal transforms in all
  // modes would prove little.
  EXPECT_NE(transforms[0][0], transforms[0][3]);
}

TEST(AlignJob, AbortAndTheWindowsAnswersEndTheJobButTheLogArrives) {
  Scratch scratch;
  const std::string good = WriteFrame(scratch, "good.fits", 40);
  // `frames` counts what reaches the window before the end. After an abort at the missing file it
  // is 0; when the window itself stops the job it is 1, although a second good frame is waiting.
  struct Case {
    const char *what;
    bool missingFirst;
    LResult answer;
    size_t frames;
  } cases[] = {
      {"Abort on a read error", true, AlignAnswerDone, 0},
      {"the window answers 16", false, AlignAnswerAbort, 1},
      {"the window answers 0", false, AlignAnswerStop, 1},
  };
  for (const Case &c : cases) {
    uitest::Prompts prompts;
    FakeWindow window;
    window.answer = c.answer;
    ImageList list;
    list.AppendEntry(good.c_str());
    // The missing file comes straight after the master, so the read error occurs before any frame
    // can be handed over.
    if (c.missingFirst)
      list.AppendEntry(scratch.File("gone.fits").c_str());
    list.AppendEntry(good.c_str()).frame = 0;
    list.AppendEntry(good.c_str());
    list.SetMasterIndex(0);
    // Only this case expects a box.
    if (c.missingFirst)
      prompts.AnswerMessageBox(IDABORT, "gone.fits");
    const JobRun run = Start(window, new AlignJob(nullptr, list));
    ASSERT_TRUE(uitest::PumpUntil([&] { return run.Finished() && window.logs == 1; })) << c.what;
    EXPECT_EQ(window.frames.size(), c.frames) << c.what;
    // Even a job that was cut short delivers the master's line.
    EXPECT_NE(window.log.find("MASTER"), std::string::npos) << c.what;
  }
}

TEST(AlignJob, AClosedWindowFinishesTheJob) {
  Scratch scratch;
  const std::string good = WriteFrame(scratch, "good.fits", 40);
  uitest::Prompts prompts;
  auto *window = new FakeWindow;
  ImageList list;
  for (int i = 0; i < 3; ++i)
    list.AppendEntry(good.c_str());
  list.SetMasterIndex(0);
  auto *job = new AlignJob(nullptr, list);
  // The dialog is built while its window still exists, but created only after the window is gone.
  auto *dialog = new AlignProgressDialog(window, job, true);
  dialog->SetDeleteOnClose(true);
  // Taken before the delete, so the check below need not touch the freed object.
  const Handle windowHandle = window->GetHandle();
  delete window;
  EXPECT_EQ(Window::FromHandle(windowHandle), nullptr);
  ASSERT_TRUE(dialog->Create());
  const Handle h = dialog->GetHandle();
  // Only the dialog's end is awaited, as no window is left to receive a log.
  ASSERT_TRUE(uitest::PumpUntil([&] { return Window::FromHandle(h) == nullptr; }));
}

TEST(AlignJob, EntryHeaderNamesPositionFileAndFrame) {
  FakeWindow window;
  ImageList list;
  list.AppendEntry("/data/night/m.fits");
  ImageListEntry &e = list.AppendEntry("C:\\raw\\v.avi");
  e.frame = 3;
  AlignJob job(nullptr, list);
  AlignProgressDialog dialog(&window, &job, false);
  // The number shown is the index passed in plus one, 6 giving 7, whatever the entry's place in
  // the list. The folder is cut off at backslashes as well as slashes, and a chosen frame is
  // added.
  dialog.LogEntryHeader(*job.list->Entry(1), 6);
  EXPECT_STREQ(job.logLine.text, "7: v.avi, 3: ");
  // The second header replaces the first in the line, and without a chosen frame that part is left
  // out.
  dialog.LogEntryHeader(*job.list->Entry(0), 0);
  EXPECT_STREQ(job.logLine.text, "1: m.fits: ");
}

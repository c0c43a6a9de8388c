// The automatic alignment as a user runs it: command 18250 opens the dialog, OK analyses the
// master, the job aligns every frame of the list within 0.02 pixel of the injected transform and
// the log reaches the window as "Ausrichtungs-Ergebnis".

#include "align_fixture.h"

#include "platform/command_enabler.h"
#include "platform/dc.h"
#include "platform/keyboard.h"
#include "stack/job/align_job.h"
#include "ui/edit/txt_edit.h"

namespace {

using namespace aligntest;

// The tests drive an image window with a list of frames through its menu commands, its keyboard or
// direct calls, and a DialogAnswer handler replies to each dialog as it opens. Once the settings
// dialog is accepted, the alignment goes on while the test pumps messages, so results are read
// after a PumpUntil on text that the result dialog's handler collects. Prompts, handlers and
// settings have to be in place before the command runs. The frames carry known injected
// transforms, which gives the measured alignments something exact to be compared with.
class AutoAlignTest : public FramesWindowTest {};

// Answers the alignment dialog with OK and keeps the text of the result dialog.
struct Answers {
  // Empty until the result dialog has been answered, which is what the tests wait for. Clear it
  // before another run, or that wait ends at once on the old text.
  std::string log;
  int dialogs = 0;
  // The returned handler keeps a pointer to this object, so the Answers must outlive the
  // DialogAnswer built from it. Declaring it first, as the tests do, gives that order of
  // destruction.
  std::function<void(HDialog &, int)> script() {
    return [this](HDialog &d, int) {
      if (dynamic_cast<AutoMatchDialog *>(&d)) {
        ++dialogs;
        uitest::Click(d, kAmOkId);
      } else if (auto *c = dynamic_cast<CmntDialog *>(&d)) {
        // The text is taken before the click on OK, because that click ends the dialog that owns
        // the field.
        log = c->Field(0) ? c->Field(0)->GetText() : "";
        uitest::Click(d, IDOK);
      }
    };
  }
};

} // namespace

TEST_F(AutoAlignTest, TwelveFramesAreAlignedWithinAFiftiethOfAPixel) {
  uitest::Prompts prompts;
  Scratch scratch;
  const int W = 800, H = 600;
  const auto &truth = TwelveFrames();
  BitmapView *v = WithFrames(scratch, truth);
  ASSERT_NE(v, nullptr);
  ASSERT_NE(v->CurrentImage(), nullptr);
  Paint(*v);

  Answers answers;
  DialogAnswer answer(answers.script());
  // The settings dialog has been answered by the time this returns, so its count is checked
  // straight away. The result text comes later and needs the pumping below.
  v->RunCommand(18250);
  ASSERT_EQ(answers.dialogs, 1);
  EXPECT_GT(v->MasterStars().Count(), 60);
  ASSERT_TRUE(uitest::PumpUntil([&] { return !answers.log.empty(); }, 60000));

  ImageList &list = *v->List();
  // The injected transforms leave out the master, which is entry 0, so truth[k] belongs to entry k
  // + 1.
  for (size_t k = 0; k < truth.size(); ++k) {
    const ImageListEntry &e = *list.Entry(static_cast<int>(k + 1));
    EXPECT_TRUE(e.flags & ImageListEntry::FlagIdentified) << k;
    EXPECT_EQ(e.width, W);
    EXPECT_LT(RmsError(e, truth[k], W, H), 0.02) << "frame " << k + 1;
    EXPECT_TRUE(e.IsMarked()) << k;
  }
  // One line per frame after the master's, each with its rating and selection mark.
  const std::string &log = answers.log;
  // A search from the back that starts at position 0 can match nowhere else, which makes this a
  // prefix test. The log counts positions from 1 and the file names from 0, so the master reads
  // "1: frame0.fits".
  EXPECT_EQ(log.rfind("1: frame0.fits: < MASTER (", 0), 0u) << log;
  for (size_t k = 1; k <= truth.size(); ++k) {
    const std::string head = std::to_string(k + 1) + ": frame" + std::to_string(k) + ".fits: ";
    // The line break in front ties the match to the start of a line. For k = 1 the text sought is
    // "2: frame1.fits: ".
    const size_t at = log.find("\n" + head);
    ASSERT_NE(at, std::string::npos) << head << "\n" << log;
    EXPECT_NE(log.find(" matches, sigma=", at), std::string::npos);
    EXPECT_NE(log.find("[+] ", at), std::string::npos);
  }
  // A second run skips the marked, aligned frames.
  answers.log.clear();
  v->RunCommand(18250);
  ASSERT_TRUE(uitest::PumpUntil([&] { return !answers.log.empty(); }, 20000));
  EXPECT_NE(answers.log.find("Kein Bild erfüllt die Auswahlkriterien!"), std::string::npos);
}

// The result of a master and seven frames: its eight lines show whole, none wrapped or cut.
TEST_F(AutoAlignTest, TheResultShowsEightLinesWhole) {
  uitest::Prompts prompts;
  Scratch scratch;
  // Seven injected frames plus the master give the eight lines expected below.
  BitmapView *v =
      WithFrames(scratch, std::vector<Injected>(TwelveFrames().begin(), TwelveFrames().begin() + 7));
  ASSERT_NE(v, nullptr);
  Paint(*v);
  std::vector<std::string> lines;
  int textWidth = 0, lineHeight = 0;
  Rect shown;
  DialogAnswer answer([&](HDialog &d, int) {
    if (dynamic_cast<AutoMatchDialog *>(&d))
      uitest::Click(d, kAmOkId);
    auto *c = dynamic_cast<CmntDialog *>(&d);
    if (!c)
      return;
    uitest::Pump(5);
    Window &edit = *c->Field(0);
    // Only text is measured here, so the size of the bitmap does not matter. The font does: it
    // must be the one the edit shows, or the widths say nothing about wrapping.
    MemoryDC dc({8, 8});
    dc.SelectFont(edit.GetShownFont());
    lineHeight = dc.GetTextExtent("M").cy;
    const std::string text = c->Field(0)->GetText();
    // Splits at either line-end character. A CR LF pair leaves an empty piece between its two
    // characters, which the length test drops, and a last line without a line end stops at the end
    // of the text.
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find_first_of("\r\n", at);
      if (end == std::string::npos)
        end = text.size();
      if (end > at) {
        lines.push_back(text.substr(at, end - at));
        textWidth = std::max(textWidth, dc.GetTextExtent(lines.back()).cx);
      }
      at = end + 1;
    }
    // Taken before OK closes the dialog, as the edit cannot be asked afterwards.
    shown = edit.GetClientRect();
    uitest::Click(d, IDOK);
  });
  v->RunCommand(18250);
  ASSERT_TRUE(uitest::PumpUntil([&] { return !lines.empty(); }, 60000));
  ASSERT_EQ(lines.size(), 8u);
  // Room for the vertical scroll bar and the edit's margins.
  EXPECT_LE(textWidth + 24, shown.Width()) << lines[1];
  // Each line is allowed a quarter more than the measured height, plus 8 pixels in all: a height
  // of 16 asks for 8 * 16 * 5 / 4 + 8 = 168.
  EXPECT_LE(8 * lineHeight * 5 / 4 + 8, shown.Height());
}

TEST_F(AutoAlignTest, CommandsNeedAnImageAndAFrameBesidesTheMaster) {
  uitest::Prompts prompts;
  BitmapView *v = OpenWith(RampImage(40, 30));
  ASSERT_NE(v, nullptr);
  // Asks for the state as the menu would, routed from the frame with the focus on the view, and
  // with a fresh enabler for each command.
  const auto enabled = [&](int id) {
    v->SetFocus();
    CommandEnabler e(id);
    RouteCommandEnable(*v->Frame(), e);
    return e.IsEnabled();
  };
  // The files need not exist, since the command state depends on the entries. With the master
  // alone there is nothing to align.
  v->List()->AppendEntry("/nowhere/m.fits");
  v->List()->SetMasterIndex(0);
  for (int id : {18250, 18251, 18252})
    EXPECT_FALSE(enabled(id)) << id;
  // Nothing starts: no dialog, no prompt.
  v->AlignAutomatically();
  v->List()->AppendEntry("/nowhere/a.fits");
  for (int id : {18250, 18251, 18252})
    EXPECT_TRUE(enabled(id)) << id;
  // Ctrl+A opens the alignment dialog.
  int shown = 0;
  DialogAnswer answer([&](HDialog &d, int) {
    shown += dynamic_cast<AutoMatchDialog *>(&d) != nullptr;
    uitest::Click(d, IDCANCEL);
  });
  v->SetFocus();
  // Control goes down before A and comes up after it, so that A arrives as the shortcut and no key
  // stays pressed for later tests.
  SendKeyInput(VK_CONTROL, true);
  SendKeyInput('A', true);
  SendKeyInput('A', false);
  SendKeyInput(VK_CONTROL, false);
  uitest::Pump();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(v->RunningAlignJob(), nullptr);
}

TEST_F(AutoAlignTest, TemplateAlignmentUndistortsTheMasterWhenAsked) {
  uitest::Prompts prompts;
  BitmapView *v = OpenWith(RampImage(40, 30));
  ASSERT_NE(v, nullptr);
  for (const char *n : {"/nowhere/m.fits", "/nowhere/a.fits"})
    v->List()->AppendEntry(n);
  v->List()->SetMasterIndex(0);
  PolyTransform terms;
  terms.order = PolyTransform::KindDistortion;
  // One small nonzero term is enough to tell this template from an empty one.
  terms.cx[3] = 1e-6;
  terms.DistortionToArray(v->DistortionTemplate());
  v->AutoAlignSettings().options |= AlignSettings::OptUndistortMaster;
  // Queued before the job starts. The frame's file does not exist, so the job asks about it, and
  // Abort brings the job to its end.
  prompts.AnswerMessageBox(IDABORT, "/nowhere/a.fits");
  v->AlignWithTemplate(true);
  AlignProgressDialog *job = v->RunningAlignJob();
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(job->Job()->distortionTemplate.Rank(), 2);
  // The correction must show in the window's own list as well as in the list the job works on.
  EXPECT_EQ(v->List()->MasterEntry()->alignment.transform.order, PolyTransform::KindDistortion);
  EXPECT_EQ(job->Job()->list->MasterEntry()->alignment.transform.order,
            PolyTransform::KindDistortion);
  // The handle is kept because the dialog is destroyed while the test waits. Looking it up again
  // never touches the dead object.
  const Handle h = job->GetHandle();
  ASSERT_TRUE(uitest::PumpUntil([&] { return Window::FromHandle(h) == nullptr; }));
}

TEST_F(AutoAlignTest, ReadingAheadOnWorkersGivesTheSerialResults) {
  uitest::Prompts prompts;
  Scratch scratch;
  const int W = 400, H = 300;
  const auto names = WriteFrames(scratch, TwelveFrames(), W, H, 90);
  std::vector<std::vector<unsigned char>> headers[2];
  std::string logs[2];
  for (int run = 0; run < 2; ++run) {
    BitmapView *v = OpenEmpty();
    ASSERT_NE(v, nullptr);
    for (const std::string &n : names)
      v->List()->AppendEntry(n.c_str());
    v->StartList();
    FieldSettings(v->AutoAlignSettings());
    // Run 0 reads without any frames ahead and is the reference, run 1 reads up to five ahead.
    v->SetAlignReadAhead(run == 0 ? 0 : 5);
    Paint(*v);
    Answers answers;
    DialogAnswer answer(answers.script());
    v->RunCommand(18250);
    ASSERT_TRUE(uitest::PumpUntil([&] { return !answers.log.empty(); }, 60000));
    logs[run] = answers.log;
    for (int i = 0; i < v->List()->Size(); ++i) {
      // The buffer starts as zeros, so bytes that StoreHeader might leave alone cannot make the
      // two runs differ.
      std::vector<unsigned char> bytes(ImageListEntry::kHeaderSize);
      v->List()->Entry(i)->StoreHeader(bytes.data());
      headers[run].push_back(bytes);
    }
    // Index 12 is the last of the twelve frames behind the master.
    EXPECT_TRUE(v->List()->Entry(12)->IsAligned());
  }
  EXPECT_EQ(logs[0], logs[1]);
  EXPECT_TRUE(headers[0] == headers[1]);
}

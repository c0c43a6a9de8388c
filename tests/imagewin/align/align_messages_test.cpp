// The window's answers to the alignment job's messages: a frame matched and stored into the
// entry the job names, the question when that entry moved and is there twice, entries and
// statistics taken over, and the null objects.

#include "align_fixture.h"

#include "base/text/new_str.h"
#include "platform/keyboard.h"
#include "stack/job/align_job.h"

namespace {

using namespace aligntest;

class AlignMessagesTest : public ImageWindowTest {};

} // namespace

TEST_F(AlignMessagesTest, MovedDuplicateEntryIsStoredOnlyWhenConfirmed) {
  const int W = 400, H = 300;
  const auto field = synth::RandomStars(80, W, H, 9, 20);
  const Injected shift{6.5, -3.25, 0.2};
  const Arry frame = synth::Render(
      W, H, synth::MapStars(field, W, H, W, H, [&](double &x, double &y) { shift.Map(x, y); }));
  struct Case {
    int answer;
    int result;
    bool stored;
  } cases[] = {{IDNO, AlignAnswerDone, false}, {IDYES, AlignAnswerDone, true}};
  for (const Case &c : cases) {
    uitest::Prompts prompts;
    BitmapView *v = OpenWith(synth::Render(W, H, field));
    ASSERT_NE(v, nullptr);
    FieldSettings(v->AutoAlignSettings());
    ImageList &list = *v->List();
    list.AppendEntry("/x/m.fits");
    list.AppendEntry("/x/a.fits");
    list.AppendEntry("/x/a.fits");
    list.SetMasterIndex(0);
    ASSERT_GT(v->AnalyseMaster(&v->AutoAlignSettings(), nullptr, nullptr, true, 2), 20);
    AlignJob job(&v->OwnSettings(), list);
    job.reference = v->MasterStars();
    job.settings = v->AutoAlignSettings();
    job.frame.Assign(frame, Arry::CopyShare);
    job.index = 1;
    // The window's entry moved: its list-order number is not the job's any more.
    list.Entry(1)->origin = 7;
    prompts.AnswerMessageBox(c.answer, "/x/a.fits:\n\nDieser Eintrag befindet sich nicht mehr");
    EXPECT_EQ(v->SendMessage(kMsgAlignJob, AlignMsgFrame, reinterpret_cast<LParam>(&job)),
              c.result);
    EXPECT_EQ(prompts.Records().at(0).caption, "Fehler beim Ausrichten von:");
    EXPECT_EQ(list.Entry(1)->IsAligned(), c.stored);
    EXPECT_FALSE(list.Entry(2)->IsAligned());
    if (c.stored) {
      EXPECT_LT(RmsError(*list.Entry(1), shift, W, H), 0.05);
      EXPECT_NE(std::string(job.logLine.text).find("[+] "), std::string::npos);
    }
  }
}

TEST_F(AlignMessagesTest, EntriesAndStatisticsAreTakenOverOnlyWhereTheyBelong) {
  uitest::Prompts prompts;
  BitmapView *v = OpenWith(RampImage(20, 10));
  ASSERT_NE(v, nullptr);
  ImageList &list = *v->List();
  list.AppendEntry("/x/m.fits");
  list.AppendEntry("/x/a.fits");
  list.AppendEntry("/x/b.fits").mismatch = 300;
  ImageList other(list);
  for (int i = 1; i < 3; ++i) {
    ImageListEntry &e = *other.Entry(i);
    e.alignment.dx = 999;
    e.mismatch = 77;
    e.starCount = 42;
    e.flags |= ImageListEntry::FlagIdentified | ImageListEntry::FlagMarked;
  }
  for (int i = 1; i < 3; ++i)
    EXPECT_EQ(v->SendMessage(kMsgAlignJob, AlignMsgEntry, reinterpret_cast<LParam>(other.Entry(i))),
              AlignAnswerDone);
  // The unaligned entry takes everything, the one with a mismatch keeps its own.
  EXPECT_EQ(list.Entry(1)->alignment.dx, 999);
  EXPECT_EQ(list.Entry(1)->starCount, 42);
  EXPECT_TRUE(list.Entry(1)->IsMarked());
  EXPECT_TRUE(list.Entry(1)->flags & ImageListEntry::FlagIdentified);
  EXPECT_EQ(list.Entry(2)->mismatch, 300);
  EXPECT_EQ(list.Entry(2)->alignment.dx, 0);
  EXPECT_EQ(list.Entry(2)->starCount, 0);
  // Statistics alone: type 2 and 1242 type 1.
  v->SendMessage(kMsgAlignJob, AlignMsgMasterStats, reinterpret_cast<LParam>(other.Entry(2)));
  EXPECT_EQ(list.Entry(2)->starCount, 42);
  EXPECT_EQ(list.Entry(2)->alignment.dx, 0);
  other.Entry(2)->starCount = 43;
  EXPECT_EQ(v->SendMessage(kMsgAlignResult, 1, reinterpret_cast<LParam>(other.Entry(2))), 1);
  EXPECT_EQ(list.Entry(2)->starCount, 43);

  // Null objects: 0 for the job's types, 1 for "is a log wanted".
  for (int type = 0; type <= 3; ++type)
    EXPECT_EQ(v->SendMessage(kMsgAlignJob, type, 0), 0) << type;
  EXPECT_EQ(v->SendMessage(kMsgAlignResult, 0, 0), 1);
  // The record's first pointer is set to the window's own list.
  ImageList *handed = nullptr;
  EXPECT_EQ(v->SendMessage(kMsgAlignJob, AlignMsgHandList, reinterpret_cast<LParam>(&handed)),
            AlignAnswerDone);
  EXPECT_EQ(handed, &list);
}

// The log "Ausrichtungs-Ergebnis" is for reading: Return in its text presses OK (Ctrl+Return
// would break a line there), and the text stays as it came.
TEST_F(AlignMessagesTest, ReturnInTheLogPressesOk) {
  BitmapView *v = OpenEmpty();
  ASSERT_NE(v, nullptr);
  const std::string text = "1: m.fits: < MASTER\r\n2: a.fits: 42 matches";
  std::string caption, shown;
  int code = -1;
  DialogAnswer answer([&](HDialog &d, int) {
    caption = d.GetCaption();
    auto *c = dynamic_cast<CmntDialog *>(&d);
    if (!c || !c->Field(0)) {
      DialogAnswer::Press(d, IDCANCEL);
      return;
    }
    c->Field(0)->SetFocus();
    SendKeyInput(VK_RETURN, true);
    SendKeyInput(VK_RETURN, false);
    uitest::Pump(5);
    shown = c->Field(0)->GetText();
    code = d.GetEndCode();
    if (code != IDOK)
      DialogAnswer::Press(d, IDCANCEL); // it has no Cancel button
  });
  EXPECT_EQ(v->SendMessage(kMsgAlignResult, 0, reinterpret_cast<LParam>(new NewStr(text.c_str()))),
            1);
  EXPECT_EQ(caption, "Ausrichtungs-Ergebnis");
  EXPECT_EQ(code, IDOK);
  EXPECT_EQ(shown, "1: m.fits: < MASTER\n2: a.fits: 42 matches"); // no line added
}

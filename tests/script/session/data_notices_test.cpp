// Data-change notices of the session: the client hears of a changed data-set list, the owner of
// each changed bound set; they go out after a run and before every dialog.

#include "base/array/arry.h"
#include "datasets/model/data_head.h"
#include "platform/application.h"
#include "platform/scripted_prompter.h"
#include "script/script_context.h"
#include "script/script_test_util.h"
#include "script/session/script_session.h"
#include "support/test_window.h"

namespace {

constexpr uint32_t kDataNotice = platform::WM_USER + 120;

class DataNoticeTest : public ScriptTest {
protected:
  void SetUp() override {
    ScriptTest::SetUp();
    ASSERT_NE(list.InsertNew(0, 2), nullptr);
    Arry y(ArrDouble, 3u);
    list.GetAt(1)->Y.Swap(y);
    env.SetDataList(&list);
    for (auto &s : sets) {
      Arry fresh(ArrDouble, 2u);
      s.Y.Swap(fresh);
    }
    env.BindSets(2, sets, 3, nullptr);
    ASSERT_TRUE(client.Create());
    ASSERT_TRUE(owner.Create());
    session.SetNotifyTargets(client.GetHandle(), owner.GetHandle());
    session.SetOutput([](std::string_view) {});
  }
  // Notices that arrived, as lParam values, after delivering what was posted.
  static std::vector<platform::LParam> Notices(platform::test::TestWindow &w) {
    platform::Application::Current()->PumpWaitingMessages();
    std::vector<platform::LParam> seen;
    for (const auto &m : w.received)
      if (m.msg == kDataNotice) {
        EXPECT_EQ(m.wParam, 8u);
        seen.push_back(m.lParam);
      }
    w.received.clear();
    return seen;
  }
  DDataHead list;
  d2DSet sets[2];
  ScriptEnv env;
  ScriptSession session{&env};
  platform::test::TestWindow client, owner;
};

TEST_F(DataNoticeTest, ChangedSetsAreReportedAfterTheRun) {
  session.RunText("V1 = 3");
  EXPECT_TRUE(Notices(client).empty());
  EXPECT_TRUE(Notices(owner).empty());

  session.RunText("AY2 = 7");
  EXPECT_TRUE(Notices(client).empty()); // the client's list itself did not change
  EXPECT_EQ(Notices(owner), (std::vector<platform::LParam>{1}));

  session.RunText("Y2 = 0");
  EXPECT_EQ(Notices(client), (std::vector<platform::LParam>{-2}));
  EXPECT_TRUE(Notices(owner).empty());
}

TEST_F(DataNoticeTest, ADialogSendsTheNoticesFirst) {
  auto &prompter = static_cast<platform::ScriptedPrompter &>(platform::GetPrompter());
  prompter.AnswerMessageBox(platform::IDOK, "Hallo");
  prompter.AnswerText("4");
  session.RunText("AY1 = 5\nMSGBOX(\"Hallo\")\nINPUT(V1)");
  // Before the box, before the input and after the run.
  EXPECT_EQ(Notices(owner), (std::vector<platform::LParam>{0, 0, 0}));
  EXPECT_EQ(Value("V1"), 4);
}

TEST_F(DataNoticeTest, NoTargetsNoNotices) {
  session.SetNotifyTargets(0, 0);
  session.RunText("AY1 = 5\nY2 = 1");
  EXPECT_TRUE(Notices(client).empty());
  EXPECT_TRUE(Notices(owner).empty());
}

} // namespace

// The modal-dialog driver of the tests: a listed dialog gets its controls set and its button
// pressed; a dialog nobody expected, or an expected one that never comes, fails the test.

#include "support/dialog_answer.h"
#include "ui/dialog/test_dialog.h"
#include "ui/progress/progress_dialog.h"

#include <gtest/gtest-spi.h>

#include <string>

namespace {

using namespace platform;
using namespace uitest;

// The failures reported while f runs, as one text.
template <class F> std::string FailuresOf(F f) {
  ::testing::TestPartResultArray results;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    f();
  }
  std::string text;
  for (int i = 0; i < results.size(); ++i)
    text += std::string(results.GetTestPartResult(i).message()) + "\n";
  return text;
}

TEST(DialogAnswer, SetsTheListedControlsAndPressesTheButton) {
  TestDialog dialog(nullptr, TestInfo());
  std::string typed;
  dialog.onMessage = [&](const Message &m) -> std::optional<LResult> {
    if (m.msg == WM_COMMAND && LowWord(m.wParam) == IDOK)
      typed = dialog.GetControl(kEdit)->GetCaption();
    return std::nullopt;
  };
  DialogAnswer answer({DialogStep{"Testdia", {{kEdit, "42"}}, {}, IDOK}});
  EXPECT_EQ(dialog.RunModal(), IDOK);
  EXPECT_EQ(typed, "42");
  EXPECT_EQ(answer.captions, std::vector<std::string>{"Testdialog"});
}

// A job done in its first step ends long before the driver's timer ticks: the script gets its
// dialog all the same, once, while it is there.
TEST(DialogAnswer, ScriptGetsAQuickJobsDialogOnce) {
  class OneStep : public ProgressDialog {
  public:
    OneStep() : ProgressDialog(nullptr, 0, "Ein Schritt") {}

  protected:
    int32_t Step() override { return -1; }
  };
  OneStep job;
  std::vector<bool> there;
  DialogAnswer answer([&](HDialog &d) { there.push_back(d.Exists()); });
  EXPECT_EQ(job.RunModal(), IDOK);
  EXPECT_EQ(answer.captions, std::vector<std::string>{"Ein Schritt"});
  EXPECT_EQ(there, std::vector<bool>{true});
}

TEST(DialogAnswer, UnexpectedOrMissingDialogsFail) {
  int code = 0;
  const std::string failures = FailuresOf([&] {
    TestDialog dialog(nullptr, TestInfo());
    DialogAnswer answer({DialogStep{"Bilder überlagern:", {}, {}, IDOK}});
    code = dialog.RunModal();
  });
  EXPECT_EQ(code, IDCANCEL);
  EXPECT_NE(failures.find("unexpected dialog \"Testdialog\", expected \"Bilder überlagern:\""),
            std::string::npos)
      << failures;
  EXPECT_NE(failures.find("\"Bilder überlagern:\" was expected but never came"), std::string::npos)
      << failures;
}

TEST(DialogAnswer, ADisabledControlIsNotChanged) {
  TestDialog dialog(nullptr, TestInfo());
  dialog.setupLayout = [&] { dialog.GetControl(kEdit)->Enable(false); };
  const std::string failures = FailuresOf([&] {
    DialogAnswer answer({DialogStep{"Testdialog", {{kEdit, "42"}}, {}, IDOK}});
    EXPECT_EQ(dialog.RunModal(), IDOK);
  });
  EXPECT_NE(failures.find("disabled edit 1001"), std::string::npos) << failures;
}

} // namespace

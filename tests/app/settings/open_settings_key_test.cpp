/*
 * Checks how a window gets a settings key by message: the application's main window is asked
 * first, then the window itself, and null comes back if neither answers. Test windows count the
 * messages they receive and can be given a handler that answers with a new key.
 */
#include "ui/settings/open_settings_key.h"

#include "platform/application.h"
#include "platform/settings_fixture.h"
#include "support/test_window.h"
#include "ui/settings/settings_key.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;
using platform::test::TestWindow;

namespace {

class OpenSettingsKeyTest : public settingstest::SettingsStoreTest {
protected:
  void TearDown() override {
    // The main window was a local of the test body and is gone by now, so the application must not
    // keep its pointer.
    platform::Application::Current()->SetMainWindow(nullptr);
    SettingsStoreTest::TearDown();
  }
  static void AnswerWithKeys(TestWindow &w) {
    w.onMessage = [](TestWindow &, const platform::Message &m) -> std::optional<platform::LResult> {
      if (m.msg != WM_SETTINGS_KEY)
        return std::nullopt;
      // The new key travels as a plain number in the message result. The caller of OpenSettingsKey
      // owns it, hence the unique_ptr in the tests.
      return reinterpret_cast<platform::LResult>(NewSettingsKeyFor(m.wParam, m.lParam));
    };
  }
};

TEST_F(OpenSettingsKeyTest, MainWindowAnswersWithAKeyOfTheSection) {
  TestWindow frame, child;
  AnswerWithKeys(frame);
  platform::Application::Current()->SetMainWindow(&frame);

  std::unique_ptr<SettingsKey> key(OpenSettingsKey(&child, "Client", "MRU%dFile"));
  ASSERT_TRUE(key);
  // The pattern "MRU%dFile" with 2 gives the name MRU2File, which the second key, opened without a
  // pattern, reads below.
  EXPECT_TRUE(key->WriteStringF(key->NamePattern(), 2, "a.xdf"));
  EXPECT_EQ(child.Count(WM_SETTINGS_KEY), 0);

  char text[32];
  std::unique_ptr<SettingsKey> again(OpenSettingsKey(&child, "Client"));
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->ReadString("MRU2File", text, sizeof text, ""));
  EXPECT_STREQ(text, "a.xdf");
}

TEST_F(OpenSettingsKeyTest, FallsBackToTheWindowItselfAndElseGivesNull) {
  TestWindow frame, child;
  platform::Application::Current()->SetMainWindow(&frame); // answers nothing
  EXPECT_EQ(OpenSettingsKey(&child, "Cmd"), nullptr);
  EXPECT_EQ(frame.Count(WM_SETTINGS_KEY), 1);
  EXPECT_EQ(child.Count(WM_SETTINGS_KEY), 1);

  AnswerWithKeys(child);
  std::unique_ptr<SettingsKey> key(OpenSettingsKey(&child, "Cmd"));
  EXPECT_TRUE(key);
}

} // namespace

/*
 * Edits the two mouse thresholds of DiagWindow through their modal dialogs and checks that they
 * are stored under the PlotWin key, read back after a reset and replaced by 10 when out of range.
 * The Ask calls return only after their dialog closes, so a helper window's timer must be running
 * beforehand to answer from inside. Each case starts with a ConfigDir, which gives it a fresh
 * settings folder and has the thresholds read anew.
 */
#include "plot/draw/diag_window.h"

#include "platform/controls/button.h"
#include "platform/controls/edit.h"
#include "platform/settings_store.h"
#include "plot/draw/support/draw_fixture.h"
#include "support/test_window.h"
#include "ui/dialog/hdialog.h"
#include "ui/dialog/res/input_resources.h"
#include "ui/settings/settings_key.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace platform;

// Answers the next modal number dialog from a timer: types text and presses OK (or Cancel
// for an empty text); records the dialog's caption and prompt.
struct DialogAnswer {
  // Must be constructed before the Ask call. The handler captures this, so the object has to stay
  // in place while the timer runs.
  explicit DialogAnswer(std::string text) : text_(std::move(text)) {
    timer_.onMessage = [this](test::TestWindow &, const Message &m) -> std::optional<LResult> {
      if (m.msg != WM_TIMER)
        return std::nullopt;
      Window *focus = Window::GetFocus();
      // The focus is expected on a control inside the dialog, hence the step to its parent. Until
      // that is so, the tick does nothing and the next one tries again.
      auto *dialog = focus ? dynamic_cast<HDialog *>(focus->GetParent()) : nullptr;
      if (!dialog)
        return 0;
      // Stopped before the click, so one object answers one dialog only.
      timer_.KillTimer(1);
      caption = dialog->GetCaption();
      help = dialog->GetHelpContext();
      if (auto *prompt = dialog->GetControl(kInputPromptId))
        this->prompt = prompt->GetCaption();
      if (text_.empty()) {
        dynamic_cast<Button *>(dialog->GetControl(IDCANCEL))->Click();
        return 0;
      }
      auto *edit = dynamic_cast<Edit *>(dialog->GetControl(kInputEditId));
      // Selects the whole preset number, so the typed text replaces it instead of being added to
      // it.
      edit->SetSelection(0, -1);
      edit->ReplaceSel(text_.c_str());
      dynamic_cast<Button *>(dialog->GetControl(IDOK))->Click();
      return 0;
    };
    timer_.Create();
    timer_.SetTimer(1, 20);
  }
  ~DialogAnswer() { timer_.Destroy(); }
  std::string caption, prompt;
  int32_t help = 0;

private:
  std::string text_;
  test::TestWindow timer_;
};

int StoredInt(const char *name) {
  // A missing entry reads as -1, which tells "not written" from a stored value.
  SettingsKey key(kSettingsRoot, "PlotWin", true);
  return key.ReadInt(name, -1);
}

TEST(MouseThresholds, TheDialogsEditAndStoreBothValues) {
  drawtest::ConfigDir config;
  DiagWindow w(nullptr, "Test");
  ASSERT_TRUE(w.Create());
  EXPECT_EQ(DiagWindow::CaptureRange(), 10);
  {
    DialogAnswer answer("25");
    EXPECT_TRUE(w.AskCaptureRange());
    EXPECT_EQ(answer.caption, "Fangbereich einstellen");
    EXPECT_EQ(answer.prompt, "Breite des Fangbereichs in Pixeln:");
    EXPECT_EQ(answer.help, 6678);
  }
  EXPECT_EQ(DiagWindow::CaptureRange(), 25);
  EXPECT_EQ(StoredInt("CaptureRange"), 25);
  EXPECT_EQ(StoredInt("HitTolerance"), -1); // its default, unchanged: not written
  {
    DialogAnswer answer("4");
    EXPECT_TRUE(w.AskHitTolerance());
    EXPECT_EQ(answer.caption, "Selektionstoleranz einstellen");
    EXPECT_EQ(answer.prompt, "Abstandstoleranz für das Markieren mit der Maus in Pixeln:");
    EXPECT_EQ(answer.help, 6679);
  }
  EXPECT_EQ(DiagWindow::HitTolerance(), 4);
  EXPECT_EQ(StoredInt("HitTolerance"), 4);
  {
    DialogAnswer answer(""); // cancelled: nothing changes
    EXPECT_FALSE(w.AskHitTolerance());
  }
  EXPECT_EQ(DiagWindow::HitTolerance(), 4);
  // A new program run reads what was stored.
  DiagWindow::ResetMouseThresholds();
  DiagWindow other(nullptr, "Other");
  EXPECT_EQ(DiagWindow::CaptureRange(), 25);
  EXPECT_EQ(DiagWindow::HitTolerance(), 4);
  w.Destroy();
}

TEST(MouseThresholds, StoredValuesOutsideTheDialogsRangesCountAsTen) {
  // The lower limits differ: 0 is kept as a capture range but not as a hit tolerance, whose
  // smallest value is 1. The upper limit is 100 for both, so 100 stays and 101 becomes 10.
  struct Case {
    int capture, hit, expectCapture, expectHit;
  } cases[] = {{0, 1, 0, 1}, {-1, 0, 10, 10}, {101, 101, 10, 10}, {100, 100, 100, 100}};
  for (const Case &c : cases) {
    drawtest::ConfigDir config;
    {
      SettingsKey key(kSettingsRoot, "PlotWin", true);
      key.WriteInt("CaptureRange", c.capture);
      key.WriteInt("HitTolerance", c.hit);
    }
    DiagWindow w(nullptr, "Test");
    EXPECT_EQ(DiagWindow::CaptureRange(), c.expectCapture) << c.capture;
    EXPECT_EQ(DiagWindow::HitTolerance(), c.expectHit) << c.hit;
  }
}

} // namespace

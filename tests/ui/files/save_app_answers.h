#pragma once
// Answers the save questions (SaveAppDialog) that open while it lives, in order, by pressing
// the buttons given; its window is the owner to give the FName. A question beyond the script
// fails the test and is cancelled.

#include "platform/controls/button.h"
#include "platform/messages.h"
#include "support/test_window.h"
#include "ui/files/save_app_dialog.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace uitest {

class SaveAppAnswers {
public:
  struct Seen {
    int templateId;
    std::string caption;
  };

  explicit SaveAppAnswers(std::vector<int> buttons = {})
      : buttons_(buttons.begin(), buttons.end()) {
    owner.Create();
    owner.onMessage = [this](platform::test::TestWindow &self,
                             const platform::Message &m) -> std::optional<platform::LResult> {
      if (m.msg != platform::WM_TIMER)
        return std::nullopt;
      for (platform::Window *child : self.GetChildren()) {
        auto *dialog = dynamic_cast<SaveAppDialog *>(child);
        if (!dialog || !dialog->Exists() || !dialog->IsExecuting() ||
            dialog->GetHandle() == answered_)
          continue;
        answered_ = dialog->GetHandle();
        seen.push_back({dialog->GetTemplate().id.number, dialog->GetCaption()});
        int button = platform::IDCANCEL;
        if (buttons_.empty()) {
          ADD_FAILURE() << "unexpected save question " << dialog->GetCaption();
        } else {
          button = buttons_.front();
          buttons_.pop_front();
        }
        static_cast<platform::Button *>(dialog->GetControl(button))->Click();
      }
      return 0;
    };
    owner.SetTimer(1, 5);
  }
  ~SaveAppAnswers() {
    owner.KillTimer(1);
    owner.Destroy();
    EXPECT_TRUE(buttons_.empty()) << buttons_.size() << " save questions were not asked";
  }
  void Add(int button) { buttons_.push_back(button); }

  platform::test::TestWindow owner;
  std::vector<Seen> seen;

private:
  std::deque<int> buttons_;
  platform::Handle answered_ = 0;
};

} // namespace uitest

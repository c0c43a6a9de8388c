#pragma once
// Answers the modal dialogs a command opens, from a timer that ticks inside their modal loops.
// Two forms: a script that gets every dialog taking the focus, or a list of expected modal
// dialogs, each recognised by its caption, its controls set by id and one button pressed; a modal
// dialog the list does not expect fails the test and is cancelled. Job dialogs (progress dialogs)
// run on their own: the list passes them over; the script gets each modal one once, from a
// message posted as its loop begins (a quick job ends before any tick), and no modeless one. A
// modal loop that shows no dialog for two seconds (and runs no job) is ended, so a test cannot
// hang.

#include "platform/application.h"
#include "platform/controls/button.h"
#include "platform/controls/edit.h"
#include "platform/messages.h"
#include "support/test_window.h"
#include "ui/dialog/hdialog.h"
#include "ui/progress/progress_dialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace uitest {

// One expected modal dialog.
struct DialogStep {
  std::string caption;                            // the caption begins with this
  std::vector<std::pair<int, std::string>> texts; // edit id, text typed into it
  std::vector<std::pair<int, bool>> checks;       // check box or radio button id, state wanted
  int button = platform::IDOK;                    // pressed last
};

class DialogAnswer : public platform::test::TestWindow {
public:
  explicit DialogAnswer(std::function<void(HDialog &, int)> script) : script_(std::move(script)) {
    Start();
  }
  explicit DialogAnswer(std::function<void(HDialog &)> script)
      : script_([s = std::move(script)](HDialog &d, int) { s(d); }) {
    Start();
  }
  explicit DialogAnswer(std::vector<DialogStep> steps) : steps_(steps.begin(), steps.end()) {
    stepsOnly_ = true;
    Start();
  }
  ~DialogAnswer() override {
    if (modalHandler_)
      platform::Application::Current()->RemoveModalHandler(modalHandler_);
    for (const DialogStep &s : steps_)
      ADD_FAILURE() << "the dialog \"" << s.caption << "\" was expected but never came";
  }

  // Sets the controls of d as a person would and presses the step's button.
  static void Answer(HDialog &d, const DialogStep &step) {
    for (const auto &[id, text] : step.texts) {
      auto *e = dynamic_cast<platform::Edit *>(d.GetControl(id));
      if (!e || !e->IsEnabled()) {
        ADD_FAILURE() << (e ? "disabled" : "no") << " edit " << id << " in \"" << d.GetCaption()
                      << "\"";
        continue;
      }
      e->SetSelection(0, -1);
      e->ReplaceSel(text);
    }
    for (const auto &[id, on] : step.checks) {
      auto *b = dynamic_cast<platform::Button *>(d.GetControl(id));
      if (!b) {
        ADD_FAILURE() << "no button " << id << " in \"" << d.GetCaption() << "\"";
        continue;
      }
      if ((b->GetCheck() == platform::BST_CHECKED) == on)
        continue;
      // A person cannot change a disabled control.
      if (!b->IsEnabled())
        ADD_FAILURE() << "disabled button " << id << " in \"" << d.GetCaption() << "\"";
      else
        b->Click();
    }
    Press(d, step.button);
  }
  // Presses the button with this id (IDOK and IDCANCEL also without a control, like the keys).
  static void Press(HDialog &d, int id) {
    if (auto *b = dynamic_cast<platform::Button *>(d.GetControl(id)))
      b->Click();
    else
      d.SendMessage(platform::WM_COMMAND, platform::CommandWParam(id, platform::BN_CLICKED), 0);
  }

  int answered = 0;
  std::vector<std::string> captions; // of every dialog answered, in order

private:
  static constexpr std::uint32_t kJobBegun = platform::WM_USER + 778;

  void Start() {
    onMessage = [this](platform::test::TestWindow &,
                       const platform::Message &m) -> std::optional<platform::LResult> {
      if (m.msg == platform::WM_TIMER)
        Tick();
      else if (m.msg == kJobBegun)
        JobBegun(static_cast<platform::Handle>(m.wParam));
      else
        return std::nullopt;
      return 0;
    };
    Create();
    SetTimer(1, 20);
    if (!stepsOnly_)
      modalHandler_ =
          platform::Application::Current()->AddModalHandler([this](platform::Window &w) {
            if (auto *d = dynamic_cast<HDialog *>(&w); d && IsJob(d))
              PostMessage(kJobBegun, d->GetHandle());
          });
  }

  static bool IsModal(const HDialog &d) { return d.IsExecuting() || d.InOwnModalLoop(); }
  static bool IsJob(HDialog *d) { return dynamic_cast<SimpleProgressDialog *>(d) != nullptr; }

  // The dialog that has the focus; without one (a display that has not activated it) the
  // newest modal dialog below the main window.
  static HDialog *Current(bool modalOnly) {
    for (platform::Window *w = platform::Window::GetFocus(); w; w = w->GetParent())
      if (auto *d = dynamic_cast<HDialog *>(w); d && !IsJob(d) && (!modalOnly || IsModal(*d)))
        return d;
    return NewestModal(false);
  }

  // The newest modal dialog below the main window: a job dialog or another one.
  static HDialog *NewestModal(bool job) {
    HDialog *found = nullptr;
    std::function<void(platform::Window *)> walk = [&](platform::Window *w) {
      for (platform::Window *c : w->GetChildren()) {
        if (auto *d = dynamic_cast<HDialog *>(c);
            d && d->Exists() && IsModal(*d) && IsJob(d) == job)
          found = d;
        walk(c);
      }
    };
    if (platform::Window *main = platform::Application::Current()->GetMainWindow())
      walk(main);
    return found;
  }

  void Tick() {
    platform::Application *app = platform::Application::Current();
    HDialog *d = Current(stepsOnly_);
    if (d && d->GetHandle() != last_) {
      last_ = d->GetHandle();
      answeredAt_ = std::chrono::steady_clock::now();
      idle_ = 0;
      captions.push_back(d->GetCaption());
      const int n = answered++;
      if (!stepsOnly_) {
        script_(*d, n);
      } else if (steps_.empty() || d->GetCaption().rfind(steps_.front().caption, 0) != 0) {
        ADD_FAILURE() << "unexpected dialog \"" << d->GetCaption() << "\""
                      << (steps_.empty() ? std::string()
                                         : ", expected \"" + steps_.front().caption + "\"");
        Press(*d, platform::IDCANCEL);
      } else {
        const DialogStep step = std::move(steps_.front());
        steps_.pop_front();
        Answer(*d, step);
      }
    } else if (d && IsModal(*d)) {
      // A script that failed before it pressed a button would leave the test hanging in the
      // dialog's loop: end the dialog, so that the failure is reported. A job it started may
      // keep it open for as long as the job runs.
      const auto now = std::chrono::steady_clock::now();
      if (NewestModal(true)) {
        answeredAt_ = now;
      } else if (now - answeredAt_ > kStuck) {
        ADD_FAILURE() << "the dialog \"" << d->GetCaption() << "\" stayed open after its answer";
        answeredAt_ = now;
        Press(*d, platform::IDCANCEL);
      }
    } else if (!d && app->ModalDepth() > 0 && !NewestModal(true) && ++idle_ > 100) {
      app->EndModalLoop(platform::IDCANCEL);
    }
  }

  // A job's dialog whose loop has begun. It is still there: this message was posted behind the
  // job's start and before any step could post its end.
  void JobBegun(platform::Handle job) {
    auto *d = dynamic_cast<HDialog *>(platform::Window::FromHandle(job));
    if (!d || !d->Exists())
      return;
    captions.push_back(d->GetCaption());
    script_(*d, answered++);
  }

  std::function<void(HDialog &, int)> script_;
  std::deque<DialogStep> steps_;
  bool stepsOnly_ = false;
  static constexpr std::chrono::seconds kStuck{120};
  platform::Handle last_ = 0;
  std::chrono::steady_clock::time_point answeredAt_;
  int idle_ = 0;
  int modalHandler_ = 0;
};

} // namespace uitest

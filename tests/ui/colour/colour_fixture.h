/*
 * Builds the window tree for the colour tests and takes it down again. SetUp creates the frame and
 * makes it the application's main window, the owner keeps each WM_COMMAND for later checks, and
 * Hint reads what the status bar shows.
 */
#pragma once
// A frame with a status bar and a plain window in it that owns the colour popups and buttons of
// a test and records the commands it gets.

#include "platform/application.h"
#include "platform/mdi_client.h"
#include "platform/mdi_frame.h"
#include "platform/status_bar.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace colourtest {

struct Command {
  int id;
  int code;
  platform::LParam lParam;
};

class OwnerWindow : public platform::Window {
public:
  using platform::Window::Window;
  std::optional<platform::LResult> Respond(const platform::Message &m) override {
    // The low word of wParam is the control's id, the high word its notification code. The message
    // still goes on to the base class.
    if (m.msg == platform::WM_COMMAND)
      commands.push_back({static_cast<int>(platform::LowWord(m.wParam)),
                          static_cast<int>(platform::HighWord(m.wParam)), m.lParam});
    return platform::Window::Respond(m);
  }
  // Not cleared between steps, so sizes count up over a whole test.
  std::vector<Command> commands;
};

class ColourFrameTest : public ::testing::Test {
protected:
  void SetUp() override {
    app_ = platform::Application::Current();
    previousMain_ = app_->GetMainWindow();
    frame = new platform::MdiFrame("Orvalis", new platform::MdiClient);
    status = new platform::StatusBar(frame);
    owner = new OwnerWindow(frame, 77);
    owner->MoveWindow({300, 150, 600, 350});
    frame->MoveWindow({0, 0, 700, 500});
    app_->SetMainWindow(frame);
    ASSERT_TRUE(frame->Create());
    frame->Show(platform::SW_SHOW);
    uitest::Pump();
  }
  void TearDown() override {
    // Must come before the delete, or the application would keep a pointer to a dead frame.
    app_->SetMainWindow(previousMain_);
    delete frame;
    uitest::Pump();
  }
  const std::string &Hint() const { return status->GetHintText(); }

  uitest::Prompts prompts;
  platform::Application *app_ = nullptr;
  platform::Window *previousMain_ = nullptr;
  platform::MdiFrame *frame = nullptr;
  platform::StatusBar *status = nullptr;
  OwnerWindow *owner = nullptr;
};

} // namespace colourtest

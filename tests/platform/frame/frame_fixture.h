/*
 * Drives real platform windows and lets a test check which messages reached them. A recording
 * window logs a message before anything answers it, then asks its handler and, without an answer
 * there, its base class. SetUp builds and shows the frame, a test adds children with MakeChild and
 * pumps so that waiting messages arrive, and TearDown hands the main window back before deleting
 * the frame.
 */
#pragma once
// A main frame with its client, status bar and two toolbars, and recording windows for the
// frame's tests.

#include "platform/application.h"
#include "platform/mdi_child.h"
#include "platform/mdi_client.h"
#include "platform/mdi_frame.h"
#include "platform/status_bar.h"
#include "platform/toolbar.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace platform::test {

// Records what it receives (but the enabler and probe queries) and answers through onMessage.
template <class Base> class Recording : public Base {
public:
  using Base::Base;
  using Handler = std::function<std::optional<LResult>(const Message &)>;

  std::optional<LResult> Respond(const Message &m) override {
    if (m.msg != MSG_COMMAND_PROBE && m.msg != MSG_COMMAND_ENABLE)
      received.push_back(m);
    // Only an empty optional falls through to Base; a handler that returns 0 has answered, and the
    // message ends here.
    if (onMessage)
      if (auto r = onMessage(m))
        return r;
    return Base::Respond(m);
  }
  std::vector<Message> Of(std::uint32_t msg) const {
    std::vector<Message> list;
    for (const Message &m : received)
      if (m.msg == msg)
        list.push_back(m);
    return list;
  }
  using Base::DefaultProcessing;

  std::vector<Message> received;
  Handler onMessage;
};

using RecordingChild = Recording<MdiChild>;
using RecordingFrame = Recording<MdiFrame>;
using RecordingView = Recording<Window>;

inline constexpr int kStatusGadget = 0;

class FrameTest : public ::testing::Test {
protected:
  void SetUp() override {
    app_ = Application::Current();
    previousMain_ = app_->GetMainWindow();
    frame = new RecordingFrame("Orvalis", new MdiClient);
    status = new StatusBar(frame);
    status->AddTextGadget(kStatusGadget, 12);
    general = new Toolbar(frame, 0, "Anwendungen");
    specific = new Toolbar(frame, 1, "Datenansicht");
    frame->MoveWindow({0, 0, 900, 700});
    app_->SetMainWindow(frame);
    ASSERT_TRUE(frame->Create());
    frame->Show(SW_SHOW);
    Pump();
  }
  void TearDown() override {
    // Goes first, so that the application does not keep a pointer to the deleted frame.
    app_->SetMainWindow(previousMain_);
    // The only delete here: client, bars and children are created under the frame and must not be
    // deleted separately.
    delete frame;
    Pump();
  }
  void Pump() {
    for (int i = 0; i < 5; ++i)
      app_->PumpWaitingMessages();
  }
  MdiClient &Client() { return *frame->GetClient(); }
  // A child at a place of its own, with a view filling it.
  RecordingChild *MakeChild(const char *title, int id = 0) {
    auto *c = new RecordingChild(&Client(), title, id);
    auto *view = new RecordingView(c, 1);
    c->SetClientWindow(view);
    c->MoveWindow({10, 10, 310, 210});
    EXPECT_TRUE(c->Create());
    return c;
  }
  // The cast is unchecked, so c must have a RecordingView as its client window, as the children
  // from MakeChild do.
  static RecordingView *ViewOf(MdiChild *c) {
    return static_cast<RecordingView *>(c->GetClientWindow());
  }

  Application *app_ = nullptr;
  Window *previousMain_ = nullptr;
  RecordingFrame *frame = nullptr;
  StatusBar *status = nullptr;
  Toolbar *general = nullptr;
  Toolbar *specific = nullptr;
};

} // namespace platform::test

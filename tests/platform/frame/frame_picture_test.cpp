// The picture check a person makes: run with --gtest_also_run_disabled_tests (under xvfb-run for
// the real look); the main frame with its toolbars, status bar and three MDI children is written
// to ORV_FRAME_PNG (default frame_demo.png in the current folder).

#include "platform/dc.h"
#include "platform/frame/frame_fixture.h"

#include <cstdlib>

namespace platform {
namespace {

using namespace test;

// A 16 x 16 button picture: a frame in one colour around a field of another.
std::vector<std::uint32_t> ButtonPixels(std::uint32_t edge, std::uint32_t fill) {
  std::vector<std::uint32_t> px(16 * 16, 0x00000000);
  for (int y = 1; y < 15; ++y)
    for (int x = 1; x < 15; ++x)
      px[static_cast<std::size_t>(y * 16 + x)] =
          (x == 1 || x == 14 || y == 1 || y == 14) ? edge : fill;
  return px;
}

TEST(FramePicture, DISABLED_WritesTheFrameWithToolbarsStatusBarAndChildren) {
  Application &app = *Application::Current();
  static const std::uint32_t colours[][2] = {{0xFF203060, 0xFF6080E0}, {0xFF604020, 0xFFE0B060},
                                             {0xFF206030, 0xFF70D080}, {0xFF602040, 0xFFE070A0},
                                             {0xFF404040, 0xFFC0C0C0}, {0xFF205060, 0xFF60C0E0}};
  static std::vector<std::vector<std::uint32_t>> pixels;
  const int commands[] = {7493, 7192, 7492, 7496, 7187, 11701};
  for (int i = 0; i < 6; ++i) {
    pixels.push_back(ButtonPixels(colours[i][0], colours[i][1]));
    ApplicationModule().AddBitmap({11100 + i, {16, 16}, pixels.back()});
    GadgetRegistry::Get().Add({GadgetKind::BitmapButton, commands[i], 11100 + i, {}, {}, 0, {}});
  }
  GadgetRegistry::Get().Add({GadgetKind::Combo, 7197, 0, {}, {}, 120, {}});

  auto *frame = new RecordingFrame("Orvalis", new MdiClient);
  auto *status = new StatusBar(frame);
  status->AddTextGadget(0, 12);
  auto *general = new Toolbar(frame, 0, "Anwendungen");
  auto *specific = new Toolbar(frame, 1, "Datenansicht");
  frame->MoveWindow({0, 0, 900, 640});
  Menu bar;
  for (const char *t : {"&Datei", "&Bearbeiten", "&Ansicht", "&Fenster", "&Hilfe"}) {
    auto popup = std::make_unique<Menu>();
    popup->AppendItem(0, 100, "&Eintrag");
    bar.AppendPopup(std::move(popup), t);
  }
  frame->SetMenuDescr(MenuDescr(bar, {1, 1, 1, 0, 1, 1}));
  // Every command has a handler, so the buttons show enabled.
  frame->onMessage = [](const Message &m) -> std::optional<LResult> {
    if (m.msg == MSG_COMMAND_PROBE)
      return 1;
    return std::nullopt;
  };
  Window *previous = app.GetMainWindow();
  app.SetMainWindow(frame);
  ASSERT_TRUE(frame->Create());
  general->SetLayout({7493, 0, 7192, 7492, 7496, 0, 7187, 11701});
  specific->SetLayout({7493, 7192, 0, 7197});
  frame->Show(SW_SHOW);
  status->SetText("Bereit");
  status->SetGadgetText(0, "20303");
  for (const char *title : {"Bild 1 - M42.fits", "Plot 1", "Daten 101"}) {
    auto *c = new RecordingChild(frame->GetClient(), title);
    auto *view = new RecordingView(c, 1);
    c->SetClientWindow(view);
    ASSERT_TRUE(c->Create());
  }
  frame->GetClient()->Cascade();
  for (int i = 0; i < 20; ++i)
    app.PumpWaitingMessages();
  const Rect r = frame->GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});
  ASSERT_TRUE(RenderWindow(*frame, dc));
  const char *path = std::getenv("ORV_FRAME_PNG");
  EXPECT_TRUE(dc.SavePng(path ? path : "frame_demo.png"));
  if (const char *wait = std::getenv("ORV_FRAME_WAIT_MS")) {
    // Leaves the frame on the screen for a screenshot of the whole display.
    bool done = false;
    frame->SetTimer(1, static_cast<unsigned>(std::atoi(wait)));
    frame->onMessage = [&](const Message &m) -> std::optional<LResult> {
      if (m.msg == WM_TIMER)
        done = true;
      return std::nullopt;
    };
    while (!done)
      app.PumpWaitingMessages();
  }
  app.SetMainWindow(previous);
  delete frame;
}

} // namespace
} // namespace platform

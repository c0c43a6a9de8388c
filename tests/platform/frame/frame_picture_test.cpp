// The picture check a person makes: run with --gtest_also_run_disabled_tests (under xvfb-run for
// the real look); the main frame with its toolbars, status bar and three MDI children is written
// to ORV_FRAME_PNG (default frame_demo.png in the current folder).

#include "platform/dc.h"
#include "platform/frame/frame_fixture.h"
#include "platform/paint.h"

#include <cstdlib>

namespace platform {
namespace {

using namespace test;

// A 16 x 16 button picture: a frame in one colour around a field of another.
std::vector<std::uint32_t> ButtonPixels(std::uint32_t edge, std::uint32_t fill) {
  // The zero pixels remain as a margin one pixel wide, since only x and y from 1 to 14 are
  // painted. Pixel (1, 5) lands at index 5 * 16 + 1 = 81 and, with x at 1, gets the edge colour.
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
  // Static storage keeps the pixel buffers for the rest of the run. Growing the outer vector moves
  // the inner ones, so a buffer already passed to AddBitmap keeps its address.
  static std::vector<std::vector<std::uint32_t>> pixels;
  const int commands[] = {7493, 7192, 7492, 7496, 7187, 11701};
  // The index ties colour pair, command and bitmap id together: i = 2 gives command 7492 the
  // bitmap 11102. Both arrays need an entry for each i, in matching order.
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
  // The numbers count the popups per menu group in bar order: Datei, Bearbeiten and Ansicht one
  // each, none in the fourth group, then Fenster and Hilfe. They add up to the five popups
  // appended above.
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
  int kind = 0;
  for (const char *title : {"Bild 1 - M42.fits", "Plot 1", "Daten 101"}) {
    auto *c = new RecordingChild(frame->GetClient(), title);
    auto *view = new RecordingView(c, 1);
    // kind is captured by value, so a view keeps the number it was made with while the counter
    // moves on to the next child.
    view->onMessage = [view, kind](const Message &m) -> std::optional<LResult> {
      PaintDC *dc = m.msg == WM_PAINT ? PaintDCOf(m) : nullptr;
      if (!dc)
        return std::nullopt;
      const Rect r = view->GetClientRect();
      if (kind == 0) { // a star field
        dc->FillRect(r, Brush{BS_SOLID, 0x201010});
        dc->SelectPen(Pen{PS_NULL, 0, 0});
        dc->SelectBrush(Brush{BS_SOLID, 0xF0F0FF});
        for (int i = 0; i < 60; ++i) {
          // Fixed multipliers scatter the points the same way on every run. At a width of 300, i =
          // 4 gives x = 388 % 300 = 88; max keeps the divisor above zero when the view has no
          // width.
          const int x = (i * 97) % std::max(r.Width(), 1);
          const int y = (i * 53) % std::max(r.Height(), 1);
          const int d = 2 + i % 4;
          dc->Ellipse({x, y, x + d, y + d});
        }
      } else if (kind == 1) { // a curve in a diagram
        dc->FillRect(r, Brush{BS_SOLID, 0xFFFFFF});
        dc->SelectPen(Pen{PS_SOLID, 1, 0x000000});
        dc->SelectBrush(Brush{BS_NULL, 0});
        const Rect box{40, 20, r.right - 20, r.bottom - 30};
        dc->Rectangle(box);
        dc->SelectPen(Pen{PS_SOLID, 2, 0xC00000});
        std::vector<Point> curve;
        for (int x = box.left; x < box.right; x += 4) {
          const double t = static_cast<double>(x - box.left) / std::max(box.Width(), 1);
          // A parabola rising towards 0.9 of the box height. With a height of 200, t = 0.5 gives
          // 200 * 0.25 * 0.9 = 45, so the point lies 47 above the bottom edge.
          curve.push_back({x, box.bottom - static_cast<int>(box.Height() * t * t * 0.9) - 2});
        }
        dc->Polyline(curve);
        dc->TextOut({box.left, box.bottom + 6}, "Zeit / s");
      } else { // a table
        dc->FillRect(r, Brush{BS_SOLID, 0xFFFFFF});
        dc->SelectPen(Pen{PS_SOLID, 1, 0xC0C0C0});
        for (int row = 0; row < 12; ++row) {
          dc->MoveTo({0, row * 20});
          dc->LineTo({r.right, row * 20});
          // Row 5 reads "6.  1.25": to_string writes 1.250000 and substr keeps four characters,
          // which fits as the values stay below 10.
          dc->TextOut({6, row * 20 + 3},
                      std::to_string(row + 1) + ".  " + std::to_string(row * 0.25).substr(0, 4));
        }
      }
      // Zero counts as an answer, so the paint message does not go on to the base class after the
      // drawing.
      return 0;
    };
    c->SetClientWindow(view);
    ASSERT_TRUE(c->Create());
    ++kind;
  }
  frame->GetClient()->Tile(MDITILE_VERTICAL);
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
    // Only the timer message sets done; pumping keeps the frame handling its messages in the
    // meantime.
    while (!done)
      app.PumpWaitingMessages();
  }
  // The application must let go of the frame before it is deleted.
  app.SetMainWindow(previous);
  delete frame;
}

} // namespace
} // namespace platform

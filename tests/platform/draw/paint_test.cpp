// Window painting: WM_ERASEBKGND and WM_PAINT with a device context on the window, and the
// overlay of what is drawn outside painting.

#include "platform/application.h"
#include "platform/paint.h"
#include "support/test_window.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using test::TestWindow;

constexpr Colour kRed = MakeColour(255, 0, 0);
constexpr Colour kWhite = MakeColour(255, 255, 255);

// A 100 by 60 window that erases to white, paints one red rectangle and counts both messages, so
// tests can tell the two layers apart by colour.
struct PaintedWindow {
  PaintedWindow() {
    // The handler captures this, so the object must stay where it was built. It is set before
    // Create so that no early message is missed.
    window.onMessage = [this](TestWindow &, const Message &m) -> std::optional<LResult> {
      if (m.msg == WM_ERASEBKGND) {
        ++erases;
        if (PaintDC *dc = PaintDCOf(m))
          dc->FillRect(dc->GetWindow().GetClientRect(), Brush{BS_SOLID, kWhite});
        return 1;
      }
      if (m.msg != WM_PAINT)
        return std::nullopt;
      // Counted before the context is looked up, so a WM_PAINT without one still shows in the
      // count.
      ++paints;
      PaintDC *dc = PaintDCOf(m);
      if (!dc)
        return 0;
      lastRect = dc->GetPaintRect();
      dc->FillRect({10, 10, 30, 20}, Brush{BS_SOLID, kRed});
      return 0;
    };
    window.MoveWindow({0, 0, 100, 60});
    EXPECT_TRUE(window.Create());
    window.Show(SW_SHOW);
  }
  ~PaintedWindow() { window.Destroy(); }

  // Renders the window afresh into a bitmap of its own size, so the call itself can raise the
  // paint and erase counts.
  Colour PixelAt(Point p) {
    MemoryDC dc({100, 60});
    EXPECT_TRUE(RenderWindow(window, dc));
    return dc.GetPixel(p);
  }

  TestWindow window;
  int paints = 0;
  int erases = 0;
  Rect lastRect;
};

TEST(Paint, PaintMessageDrawsOnTheWindowAfterTheErase) {
  PaintedWindow w;
  EXPECT_EQ(w.PixelAt({15, 15}), kRed);
  EXPECT_EQ(w.PixelAt({35, 15}), kWhite);
  EXPECT_EQ(w.PixelAt({30, 15}), kWhite); // right edge excluded
  EXPECT_GT(w.paints, 0);
  EXPECT_GT(w.erases, 0);
  EXPECT_EQ(w.lastRect, (Rect{0, 0, 100, 60}));
}

TEST(Paint, PaintSentByTheProgramCarriesNoContext) {
  PaintedWindow w;
  const int before = w.paints;
  w.window.SendMessage(WM_PAINT, 12345, 0); // a forged pointer is not taken
  EXPECT_EQ(w.paints, before + 1);
}

TEST(Paint, InvalidateAndUpdatePaintAgain) {
  PaintedWindow w;
  // Renders once first, so that the initial painting is not mistaken for the repaint.
  w.PixelAt({0, 0});
  const int before = w.paints;
  ASSERT_TRUE(InvalidateRect(w.window, nullptr, true));
  UpdateWindow(w.window);
  Application::Current()->PumpWaitingMessages();
  EXPECT_GT(w.paints, before);
}

TEST(Paint, InvertingOverlayDrawnTwiceGoes) {
  PaintedWindow w;
  {
    // The block ends the context's life before the overlay is counted.
    OverlayDC dc(w.window);
    dc.InvertRect({40, 30, 60, 50});
  }
  EXPECT_EQ(OverlaySize(w.window), 1u);
  EXPECT_EQ(w.PixelAt({50, 40}), MakeColour(0, 0, 0)); // white inverted
  EXPECT_EQ(w.PixelAt({15, 15}), kRed);                // painting underneath stays
  {
    OverlayDC dc(w.window);
    dc.InvertRect({40, 30, 60, 50});
  }
  // The second, identical inversion cancels the first, and the entry is removed rather than a
  // second one kept.
  EXPECT_EQ(OverlaySize(w.window), 0u);
  EXPECT_EQ(w.PixelAt({50, 40}), kWhite);
}

TEST(Paint, XorRubberBandTogglesAndCopiedDrawingLastsUntilInvalidated) {
  PaintedWindow w;
  auto band = [&] {
    OverlayDC dc(w.window);
    dc.SetROP2(R2_NOT);
    // Without a fill, R2_NOT inverts just the outline, so (5, 30) on the left edge turns black and
    // the second call turns it back.
    dc.SelectBrush(Brush{BS_NULL});
    dc.Rectangle({5, 5, 80, 50});
  };
  band();
  EXPECT_EQ(w.PixelAt({5, 30}), MakeColour(0, 0, 0));
  band();
  EXPECT_EQ(w.PixelAt({5, 30}), kWhite);
  {
    OverlayDC dc(w.window);
    // A copied pixel cannot cancel itself as an inversion does, so it stays until the window is
    // invalidated.
    dc.SetPixel({70, 5}, kRed);
  }
  EXPECT_EQ(w.PixelAt({70, 5}), kRed);
  InvalidateRect(w.window);
  // The overlay is already empty here, before anything is rendered again.
  EXPECT_EQ(OverlaySize(w.window), 0u);
  EXPECT_EQ(w.PixelAt({70, 5}), kWhite);
}

} // namespace
} // namespace platform

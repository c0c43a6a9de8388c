/*
 * Draws the plot frame's 16 by 16 icon in code and adds it to the application's resources. Static
 * locals make both the drawing and the registration happen once, however many frames ask for them.
 */
#include "app/plotframe/res/plot_frame_resources.h"

#include "app/plotframe/plot_frame.h"
#include "platform/resources.h"

#include <array>
#include <cstdint>

using namespace platform;

namespace {

constexpr int kSide = 16;

// A white sheet with a frame, two axes and a rising curve, drawn once.
const std::array<uint32_t, kSide * kSide> &IconPixels() {
  static const std::array<uint32_t, kSide *kSide> pixels = [] {
    std::array<uint32_t, kSide * kSide> p{};
    // Pixels are stored row by row from the top, so x 3, y 12 is element 195. The outermost rows
    // and columns stay 0.
    auto at = [&](int x, int y) -> uint32_t & { return p[static_cast<size_t>(y * kSide + x)]; };
    for (int y = 1; y < 15; ++y)
      for (int x = 1; x < 15; ++x)
        at(x, y) = (x == 1 || x == 14 || y == 1 || y == 14) ? 0xFF606060u : 0xFFFFFFFFu;
    for (int i = 3; i < 13; ++i) {
      at(3, i) = 0xFF000000u;  // y axis
      at(i, 12) = 0xFF000000u; // x axis
    }
    // One y value for each x from 4 to 12; y grows downwards, so going from 11 to 4 makes the
    // curve rise.
    const int curve[] = {11, 11, 10, 9, 8, 6, 5, 4, 4};
    for (int i = 0; i < 9; ++i)
      at(4 + i, curve[i]) = 0xFFC00000u;
    return p;
  }();
  return pixels;
}

} // namespace

void RegisterPlotFrameResources() {
  static const bool done = [] {
    ApplicationModule().AddIcon(ImageSpec{kPlotFrameIconId, {kSide, kSide}, IconPixels()});
    return true;
  }();
  (void)done;
}

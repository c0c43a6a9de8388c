#include "datasets/grid/res/grid_cursors.h"

#include "datasets/grid/grid_parts.h"
#include "platform/resources.h"

#include <array>
#include <cstdint>
#include <vector>

using namespace platform;

namespace {

constexpr int kSide = 32;
constexpr int kCentre = 15;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

using Image = std::vector<uint32_t>; // row by row from the top, transparent = 0

void Put(Image &image, int x, int y, uint32_t colour, bool across) {
  // The vertical form is the horizontal one mirrored at the diagonal.
  if (!across)
    std::swap(x, y);
  if (x >= 0 && x < kSide && y >= 0 && y < kSide)
    image[static_cast<size_t>(y) * kSide + x] = colour;
}

// A double arrow along x through the centre with a bar across it, outlined in white.
Image SizingCursor(bool across) {
  Image image(static_cast<size_t>(kSide) * kSide, 0);
  const int left = kCentre - 10, right = kCentre + 10;
  auto black = [&](int x, int y) { Put(image, x, y, kBlack, across); };
  auto white = [&](int x, int y) {
    const size_t at =
        across ? static_cast<size_t>(y) * kSide + x : static_cast<size_t>(x) * kSide + y;
    if (x >= 0 && x < kSide && y >= 0 && y < kSide && image[at] == 0)
      Put(image, x, y, kWhite, across);
  };
  // Shaft, arrow heads and the bar.
  for (int x = left; x <= right; ++x)
    black(x, kCentre);
  for (int d = 1; d <= 4; ++d)
    for (int y = kCentre - d; y <= kCentre + d; ++y) {
      black(left + d, y);
      black(right - d, y);
    }
  for (int y = kCentre - 8; y <= kCentre + 8; ++y) {
    black(kCentre - 1, y);
    black(kCentre + 1, y);
  }
  // A white outline keeps the cursor visible on dark ground.
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const size_t at =
          across ? static_cast<size_t>(y) * kSide + x : static_cast<size_t>(x) * kSide + y;
      if (image[at] != kBlack)
        continue;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          white(x + dx, y + dy);
    }
  return image;
}

} // namespace

void RegisterGridCursors() {
  static const bool done = [] {
    // Kept for the program's run: the module refers to the pixels.
    static std::array<Image, 2> images = {SizingCursor(true), SizingCursor(false)};
    ResourceModule &m = ApplicationModule();
    m.AddCursor(CursorSpec{kColumnSizeCursor, {kSide, kSide}, images[0], {kCentre, kCentre}});
    m.AddCursor(CursorSpec{kRowSizeCursor, {kSide, kSide}, images[1], {kCentre, kCentre}});
    return true;
  }();
  (void)done;
}

Cursor LoadGridCursor(int id) {
  if (id != kColumnSizeCursor && id != kRowSizeCursor)
    return LoadCursor(IDC_ARROW);
  RegisterGridCursors();
  return LoadCursor(ApplicationModule(), id);
}

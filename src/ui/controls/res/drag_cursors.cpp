#include "ui/controls/res/drag_cursors.h"

#include "platform/resources.h"

#include <array>
#include <cstdint>
#include <vector>

using namespace platform;

namespace {

constexpr int kSide = 32;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// The pointer: 'X' outline, '.' fill, from the hot spot at the top left.
constexpr std::array<const char *, 17> kArrow = {
    "X",        "XX",       "X.X",       "X..X",       "X...X",       "X....X",
    "X.....X",  "X......X", "X.......X", "X........X", "X.....XXXXX", "X..X..X",
    "X.X X..X", "XX  X..X", "X    X..X", "     X..X",  "      XX",
};

using Image = std::vector<uint32_t>; // row by row from the top, transparent = 0

void Put(Image &image, int x, int y, uint32_t colour) {
  if (x >= 0 && x < kSide && y >= 0 && y < kSide)
    image[static_cast<size_t>(y) * kSide + x] = colour;
}

void DrawArrow(Image &image) {
  for (int y = 0; y < static_cast<int>(kArrow.size()); ++y)
    for (int x = 0; kArrow[y][x]; ++x) {
      if (kArrow[y][x] == 'X')
        Put(image, x, y, kBlack);
      else if (kArrow[y][x] == '.')
        Put(image, x, y, kWhite);
    }
}

// A sheet at the lower right with lines rows of data.
void DrawSheet(Image &image, int lines) {
  const int left = 14, top = 15, right = 28, bottom = 30;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x)
      Put(image, x, y, (x == left || x == right || y == top || y == bottom) ? kBlack : kWhite);
  for (int i = 0; i < lines; ++i)
    for (int x = left + 3; x <= right - 3; ++x)
      Put(image, x, top + 3 + 2 * i, kBlack);
}

// An up-and-down arrow at the lower right.
void DrawDoubleArrow(Image &image) {
  const int cx = 22, top = 14, bottom = 30;
  for (int y = top; y <= bottom; ++y) {
    Put(image, cx, y, kBlack);
    Put(image, cx - 1, y, kWhite);
    Put(image, cx + 1, y, kWhite);
  }
  for (int d = 1; d <= 4; ++d)
    for (int x = cx - d; x <= cx + d; ++x) {
      Put(image, x, top + d, kBlack);
      Put(image, x, bottom - d, kBlack);
    }
}

} // namespace

void RegisterDragCursors() {
  static const bool done = [] {
    // Kept for the program's run: the module refers to the pixels.
    static std::array<Image, 7> images;
    ResourceModule &m = ApplicationModule();
    for (int k = 1; k <= 7; ++k) {
      Image &image = images[static_cast<size_t>(k - 1)];
      image.assign(static_cast<size_t>(kSide) * kSide, 0);
      DrawArrow(image);
      if (k <= 6)
        DrawSheet(image, k);
      else
        DrawDoubleArrow(image);
      const int id = k <= 6 ? kDragCursorFirst + kDragCursorStep * (k - 1) : kMoveItemCursor;
      m.AddCursor(CursorSpec{id, {kSide, kSide}, image, {0, 0}});
    }
    return true;
  }();
  (void)done;
}

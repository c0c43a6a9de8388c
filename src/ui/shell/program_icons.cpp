#include "ui/shell/program_icons.h"

#include "platform/resources.h"
#include "ui/shell/shell_ids.h"

#include <array>
#include <cmath>
#include <cstdint>

using namespace platform;

namespace {

constexpr int kSide = 32;

// A dark blue round sky with a bright star and a few faint ones, drawn once.
const std::array<uint32_t, kSide * kSide> &IconPixels() {
  static const std::array<uint32_t, kSide *kSide> pixels = [] {
    std::array<uint32_t, kSide * kSide> p{};
    auto at = [&](int x, int y) -> uint32_t & { return p[static_cast<size_t>(y * kSide + x)]; };
    const double c = (kSide - 1) / 2.0;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        const double r = std::hypot(x - c, y - c);
        if (r <= 15.5) {
          // Lighter towards the lower left, like a sky over the horizon.
          const int lift = static_cast<int>(40.0 * (x - y + kSide) / (2.0 * kSide));
          at(x, y) = 0xFF000000u | static_cast<uint32_t>(0x10 + lift / 2) << 16 |
                     static_cast<uint32_t>(0x20 + lift / 2) << 8 |
                     static_cast<uint32_t>(0x60 + lift);
        }
        if (r > 14.5 && r <= 15.5)
          at(x, y) = 0xFF8090C0u; // rim
      }
    // The bright star: a cross with a glowing core.
    const int sx = 19, sy = 12;
    for (int d = -6; d <= 6; ++d) {
      const uint32_t v = std::abs(d) <= 2 ? 0xFFFFF0C0u : 0xFFC0B070u;
      at(sx + d, sy) = v;
      at(sx, sy + d) = v;
    }
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        at(sx + dx, sy + dy) = 0xFFFFFFFFu;
    const int faint[][2] = {{8, 9}, {11, 21}, {23, 24}, {7, 16}, {16, 26}, {25, 18}, {13, 6}};
    for (const auto &xy : faint)
      at(xy[0], xy[1]) = 0xFFE0E8FFu;
    return p;
  }();
  return pixels;
}

} // namespace

void RegisterProgramIcons() {
  static const bool done = [] {
    ResourceModule &m = ApplicationModule();
    // One picture serves both: the small uses scale it down.
    m.AddIcon(ImageSpec{kLargeIconId, {kSide, kSide}, IconPixels()});
    m.AddIcon(ImageSpec{kSmallIconId, {kSide, kSide}, IconPixels()});
    return true;
  }();
  (void)done;
}

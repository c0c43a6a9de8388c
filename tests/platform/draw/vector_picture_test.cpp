// Pictures drawn from shapes: colours land where the shapes are, the grid scales to the size,
// and a malformed text gives no picture instead of a half-drawn one.

#include "platform/resources.h"
#include "platform/vector_picture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace platform {
namespace {

std::uint32_t At(const std::vector<std::uint32_t> &px, int size, int x, int y) {
  return px[static_cast<std::size_t>(y * size + x)];
}

TEST(VectorPicture, ShapesLandWhereTheGridPutsThemAtEverySize) {
  struct Case {
    const char *what;
    const char *text;
    int size;
    int x, y;            // a pixel, in the picture's own pixels
    std::uint32_t pixel; // expected there
  };
  const Case cases[] = {
      {"filled rectangle", "fFF0000 s- R4 4 8 8 0;", 24, 8, 8, 0xFFFF0000},
      {"outside it", "fFF0000 s- R4 4 8 8 0;", 24, 14, 8, 0},
      {"scaled to 48", "fFF0000 s- R4 4 8 8 0;", 48, 22, 22, 0xFFFF0000},
      {"scaled, outside", "fFF0000 s- R4 4 8 8 0;", 48, 26, 22, 0},
      {"ring has a hole", "f- s00FF00 w2 E12 12 8 8;", 24, 12, 12, 0},
      {"ring's line", "f- s00FF00 w2 E12 12 8 8;", 24, 12, 4, 0xFF00FF00},
      {"style holds until changed", "f0000FF s- R0 0 6 6 0; R18 18 6 6 0;", 24, 20, 20, 0xFF0000FF},
      {"later shapes cover earlier", "f0000FF s- R0 0 24 24 0; fFFFFFF R8 8 8 8 0;", 24, 12, 12,
       0xFFFFFFFF},
      {"closed path", "fFFFF00 s- M2 2 H22 V22 H2 Z;", 24, 12, 12, 0xFFFFFF00},
      {"thick line", "s000000 w4 M0 12 H24;", 24, 12, 12, 0xFF000000},
      {"arc", "s000000 w2 A12 12 8 0 180;", 24, 12, 4, 0xFF000000},
      {"arc leaves the other half", "s000000 w2 A12 12 8 0 180;", 24, 12, 20, 0},
  };
  for (const Case &c : cases) {
    const std::vector<std::uint32_t> px = RenderVectorPicture(c.text, c.size);
    ASSERT_EQ(px.size(), static_cast<std::size_t>(c.size * c.size)) << c.what;
    EXPECT_EQ(At(px, c.size, c.x, c.y), c.pixel) << c.what;
  }
}

TEST(VectorPicture, MalformedTextsGiveNoPicture) {
  const char *texts[] = {"M1",           "R1 2 3 4", "fXYZ123 R0 0 1 1 0;", "f12 R0 0 1 1 0;",
                         "w0 M0 0 L1 1", "K1 2;",    "s- M0 0 L5",          "E1 2 3",
                         "C1 2 3 4 5",   "A1 2 3 4"};
  for (const char *t : texts)
    EXPECT_TRUE(RenderVectorPicture(t, 24).empty()) << t;
  EXPECT_TRUE(RenderVectorPicture("R0 0 1 1 0;", 0).empty());
  EXPECT_EQ(RenderVectorPicture("", 16).size(), 256u); // nothing drawn is a clear picture
}

// A module's drawn bitmap: the same pixels as drawing the shapes, kept after the first lookup;
// malformed shapes leave no bitmap, and a plain bitmap added later takes the id over.
TEST(VectorPicture, ModuleDrawsItsBitmapsOnFirstLookup) {
  ResourceModule module;
  const char *shapes = "fFF0000 s- R4 4 8 8 0;";
  module.AddVectorBitmap(7, 16, shapes);
  module.AddVectorBitmap(8, 16, "R1 2 3 4");
  const ImageSpec *first = module.FindBitmap(7);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->size, (Size{16, 16}));
  const std::vector<std::uint32_t> drawn = RenderVectorPicture(shapes, 16);
  EXPECT_TRUE(std::equal(first->pixels.begin(), first->pixels.end(), drawn.begin(), drawn.end()));
  EXPECT_EQ(module.FindBitmap(7), first);
  EXPECT_EQ(module.FindBitmap(8), nullptr);
  EXPECT_EQ(module.FindBitmap(9), nullptr);
  const std::uint32_t plain[1] = {0xFF00FF00};
  module.AddBitmap({7, {1, 1}, plain});
  ASSERT_NE(module.FindBitmap(7), nullptr);
  EXPECT_EQ(module.FindBitmap(7)->size, (Size{1, 1}));
}

} // namespace
} // namespace platform

/*
 * Paints a 16 x 16 picture in the middle of a push button. At each WM_PAINT the button takes the
 * shape string of its glyph, has it rendered to ARGB pixels, blends these over the present button
 * face colour and copies the result to the device context. Nothing is cached, so a changed system
 * colour or enabled state shows at the next paint. Other messages go on to the base Button.
 */
#include "datasets/dialogs/manage/zuws_glyphs.h"

#include "platform/dc.h"
#include "platform/dc_objects.h"
#include "platform/vector_picture.h"

#include <algorithm>
#include <vector>

using namespace platform;

namespace {

constexpr int kSize = 16;

// Shapes in the 24 x 24 grid of the vector pictures: a window with a curve, a sheet with a
// curve, a grid of cells.
const char *Shapes(ZuwsGlyph g) {
  switch (g) {
  case ZuwsGlyph::View:
    return "fFFFFFF s3C5A8C w1.5 R1.5 3.5 21 18 1; f4A86D0 s- R2 4 20 3.5 0.5;"
           "s2E8B57 w2 f- M5 17 L10 11 L14 14 L19 8;";
  case ZuwsGlyph::Plot:
    return "fFFFFFF s5A5A5A w1.5 M4.5 1.5 H15 L19.5 6 V22.5 H4.5 Z;"
           "s3C3C3C w1.2 f- M7.5 8 V19.5 H17.5; sC03030 w2 M8.5 18 Q11 8 13 13 Q15 17 17 10;";
  case ZuwsGlyph::Grid:
    return "fFFFFFF s5A6A5A w1.5 R2.5 3.5 19 17 0.5; fD8E8DC s- R3 4 18 4 0;"
           "s5A6A5A w1.2 M2.5 8.5 H21.5 M2.5 13.5 H21.5 M2.5 18 H21.5 M9 3.5 V20.5 M15 3.5 "
           "V20.5;";
  }
  return "";
}

// The picture blended over the face colour, as a bottom-up 32-bit bitmap.
std::vector<std::uint8_t> Blended(ZuwsGlyph g, Colour face, bool enabled) {
  const std::vector<std::uint32_t> argb = RenderVectorPicture(Shapes(g), kSize);
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(kSize) * kSize * 4);
  const int fr = RedOf(face), fg = GreenOf(face), fb = BlueOf(face);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // An empty rendering counts as fully transparent pixels, which leaves the plain face colour.
      const std::uint32_t p = argb.empty() ? 0 : argb[static_cast<std::size_t>(y) * kSize + x];
      int a = static_cast<int>(p >> 24);
      int r = (p >> 16) & 0xFF, gr = (p >> 8) & 0xFF, b = p & 0xFF;
      // Disabled pictures lose their hue and move two thirds of the way to grey 160: black (0)
      // becomes 106, white (255) becomes 191. Alpha stays as it is.
      if (!enabled) {
        const int grey = (r + gr + b) / 3;
        r = gr = b = (grey + 2 * 160) / 3;
      }
      // Row 0 of the picture is the last row of the bitmap: the pixel at x 0, y 0 goes to byte 15
      // * 16 * 4 = 960.
      std::uint8_t *o = &bits[(static_cast<std::size_t>(kSize - 1 - y) * kSize + x) * 4];
      // Bytes are stored blue, green, red. The two weights add up to 255, so no channel can leave
      // 0 to 255.
      o[0] = static_cast<std::uint8_t>((b * a + fb * (255 - a)) / 255);
      o[1] = static_cast<std::uint8_t>((gr * a + fg * (255 - a)) / 255);
      o[2] = static_cast<std::uint8_t>((r * a + fr * (255 - a)) / 255);
      o[3] = 0;
    }
  return bits;
}

} // namespace

std::optional<LResult> ZuwsGlyphButton::Respond(const Message &m) {
  if (m.msg == WM_PAINT) {
    if (auto *dc = reinterpret_cast<DeviceContext *>(m.wParam)) {
      const std::vector<std::uint8_t> bits =
          Blended(glyph_, GetSysColor(COLOR_BTNFACE), IsEnabled());
      Dib dib;
      dib.width = kSize;
      dib.height = kSize;
      dib.bitCount = 32;
      dib.bits = bits;
      const Rect r = GetClientRect();
      // The picture moves one pixel right and down while the button is pressed.
      const int shift = (GetState() & BST_PUSHED) ? 1 : 0;
      const int x = (r.Width() - kSize) / 2 + shift, y = (r.Height() - kSize) / 2 + shift;
      dc->StretchDIBits({x, y, x + kSize, y + kSize}, {0, 0, kSize, kSize}, dib);
    }
    return 0;
  }
  return Button::Respond(m);
}

/*
 * Supplies the German captions and the two drop-down glyphs of the colour controls, and paints a
 * glyph onto a device context. Drawing registers the resources first, so it works without an
 * earlier call to RegisterColourResources. It then finds the image by id, copies it pixel by pixel
 * into a temporary bitmap with light gray exchanged for the current button face colour, and puts
 * that bitmap out unscaled.
 */
#include "ui/colour/res/colour_resources.h"

#include "platform/dc.h"
#include "platform/resources.h"

#include <array>
#include <cstdint>

using namespace platform;

namespace {

constexpr StringSpec kStrings[] = {
    {1250, "Standardfarbe"},
    {1251, "Standardfarbe für diese Einstellung wählen"},
    {1252, "Standardfarbe wählen"},
    {1253, "Keine Farbe (unsichtbar)"},
    {1254, "Das Objekt wird nicht gezeichnet, wenn ihm keine Farbe zugewiesen wird"},
    {1255, "Dem Objekt keine Farbe zuweisen"},
    {1256, "   Andere Farbe"},
    {1257, "Beliebige Farbe aus der Palette auswählen"},
    {1258, "Farbe aus der Palette"},
    {1259, "Farben bearbeiten"},
    {1260, "Eintrag des ausgewählten Farbwertes in der Palette bearbeiten"},
    {1261, "Farbwert in der Palette bearbeiten"},
    {1262, "Keine eigene Farbe"},
    {1263, "Das Objekt wird in der Hintergrundfarbe gezeichnet, wenn ihm diese Farbe zugewiesen "
           "wird"},
    {1264, "Dem Objekt die Hintergrundfarbe zuweisen"},
    {1265, "Transparent"},
    {1266, "Das Objekt wird transparent gezeichnet, wenn ihm diese Farbe zugewiesen wird"},
    {1267, "Das Objekt transparent zeichnen"},
};

// DrawDropGlyph looks for this gray by its own literal 0xC0C0C0; a change to one without the other
// would leave the background unmapped.
constexpr std::uint32_t G = 0xFFC0C0C0; // light gray
constexpr std::uint32_t K = 0xFF000000; // black
constexpr std::uint32_t D = 0xFF808080; // dark gray

// Rows run from the top, five pixels each, so pixel (x, y) is entry y * 5 + x: entry 7 is x = 2 in
// row 1.
constexpr std::array<std::uint32_t, 15> kGlyph = {K, K, K, K, K, //
                                                  G, K, K, K, G, //
                                                  G, G, K, G, G};
constexpr std::array<std::uint32_t, 15> kGlyphDisabled = {D, D, D, D, D, //
                                                          G, D, D, D, G, //
                                                          G, G, D, G, G};

} // namespace

void RegisterColourResources() {
  // The initialiser of a local static runs at the first call only, so repeated calls do not add
  // the same ids again.
  static const bool done = [] {
    ResourceModule &m = ApplicationModule();
    m.Add(kStrings);
    m.AddBitmap(ImageSpec{kBmpDropGlyph, {5, 3}, kGlyph});
    m.AddBitmap(ImageSpec{kBmpDropGlyphDisabled, {5, 3}, kGlyphDisabled});
    return true;
  }();
  (void)done;
}

void DrawDropGlyph(DeviceContext &dc, Point p, bool enabled) {
  RegisterColourResources();
  const ImageSpec *image =
      ApplicationModule().FindBitmap(enabled ? kBmpDropGlyph : kBmpDropGlyphDisabled);
  if (!image)
    return;
  const int w = image->size.cx;
  const int h = image->size.cy;
  const Colour face = GetSysColor(COLOR_3DFACE);
  // Puts the channels in the order of the glyph pixels: red 0xF0, green 0xE8 and blue 0xD8 give
  // 0xF0E8D8.
  const std::uint32_t faceRgb = (static_cast<std::uint32_t>(RedOf(face)) << 16) |
                                (static_cast<std::uint32_t>(GreenOf(face)) << 8) |
                                static_cast<std::uint32_t>(BlueOf(face));
  DibSection bits(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The top byte is cut off first; otherwise 0xFFC0C0C0 would never equal 0xC0C0C0.
      const std::uint32_t px = image->pixels[static_cast<std::size_t>(y * w + x)] & 0xFFFFFFu;
      bits.Row(y)[x] = px == 0xC0C0C0u ? faceRgb : px;
    }
  dc.StretchDIBits({p.x, p.y, p.x + w, p.y + h}, {0, 0, w, h}, bits.AsDib());
}

// Metafiles: what is recorded plays back as drawn directly, exports as well-formed SVG and goes
// to the clipboard.

#include "platform/clipboard.h"
#include "platform/metafile.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace platform {
namespace {

// A scene with every kind of call.
void Scene(DeviceContext &dc) {
  dc.FillRect({0, 0, 160, 120}, Brush{BS_SOLID, MakeColour(240, 240, 220)});
  // This is the scene's one dashed pen, and the SVG test's search for stroke-dasharray depends on
  // it.
  dc.SelectPen({PS_DASH, 1, MakeColour(0, 0, 128)});
  dc.MoveTo({5, 5});
  dc.LineTo({150, 5});
  // This pen stays selected for the polygon, ellipse, rounded rectangle and arc below.
  dc.SelectPen({PS_SOLID, 3, MakeColour(0, 128, 0)});
  dc.SelectBrush(HatchBrush(HS_DIAGCROSS, MakeColour(200, 0, 0)));
  const std::array<Point, 4> quad{{{10, 20}, {60, 15}, {50, 60}, {15, 50}}};
  dc.Polygon(quad);
  dc.SelectBrush(Brush{BS_SOLID, MakeColour(255, 255, 0)});
  dc.Ellipse({70, 15, 110, 45});
  dc.RoundRect({115, 15, 155, 45}, {10, 10});
  // The two points are the right and left ends of the ellipse's middle line, so in GDI's default
  // counterclockwise direction this draws the upper half.
  dc.Arc({70, 50, 110, 90}, {110, 70}, {70, 70});
  // The mapping and the clip set below would distort or cut everything drawn afterwards, so they
  // are kept between this save and RestoreDC.
  const int saved = dc.SaveDC();
  // The mode comes before the extents because GDI ignores extents under MM_TEXT.
  dc.SetMapMode(MM_ANISOTROPIC);
  dc.SetWindowExt({100, 100});
  // 100 logical units become 40 pixels and the negative height turns y upwards: logical (0, 0)
  // lands at (115, 90) and (80, 80) at (147, 58). The fill to 100 would reach (155, 50), so the
  // clip visibly cuts it.
  dc.SetViewportExt({40, -40});
  dc.SetViewportOrg({115, 90});
  dc.IntersectClipRect({0, 0, 80, 80});
  dc.FillRect({0, 0, 100, 100}, PatternBrush({0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}, 0,
                                             MakeColour(255, 255, 255)));
  dc.RestoreDC(saved);
  FontDescription f;
  f.face = "Arial";
  f.height = -14;
  // Escapement counts tenths of a degree, so 300 tilts the text by 30 degrees.
  f.escapement = 300;
  dc.SelectFont(f);
  dc.SetTextColor(MakeColour(0, 0, 200));
  dc.SetBkMode(TRANSPARENT);
  // The text holds the characters XML must escape; the SVG test looks for their escaped form.
  dc.TextOut({10, 110}, "Flux <& \"Orion\">");
  f.escapement = 0;
  dc.SelectFont(f);
  Rect box{10, 65, 65, 100};
  dc.DrawText("Zwei Zeilen\nText", box, DT_LEFT);
  const int stops[] = {30};
  // Tab stops count from the origin 100, so "b" starts at x = 130.
  dc.TabbedTextOut({100, 100}, "a\tb", stops, 100);
  // Bytes run blue, green, red, unused: one blue pixel and one red, stretched to 20 by 20.
  const std::uint8_t bits[] = {255, 0, 0, 0, 0, 255, 0, 0};
  Dib dib;
  dib.width = 2;
  dib.height = 1;
  dib.bitCount = 32;
  dib.bits = bits;
  dc.StretchDIBits({140, 100, 160, 120}, {0, 0, 2, 1}, dib);
  Rect edge{0, 0, 160, 120};
  dc.DrawEdge(edge, EDGE_RAISED, BF_RECT);
}

// Tags open and close in order, attributes are quoted, entities are known.
bool WellFormed(const std::string &xml, std::string &why) {
  // Names of the elements still open, innermost last.
  std::vector<std::string> open;
  std::size_t i = 0;
  while ((i = xml.find('<', i)) != std::string::npos) {
    // The first '>' ends the tag, so one inside an attribute value has to be written as an entity.
    const std::size_t end = xml.find('>', i);
    if (end == std::string::npos)
      return why = "unclosed tag", false;
    std::string tag = xml.substr(i + 1, end - i - 1);
    i = end + 1;
    if (tag.starts_with("?") || tag.starts_with("!"))
      continue;
    int quotes = 0;
    for (char c : tag)
      quotes += c == '"';
    if (quotes % 2)
      return why = "unbalanced quotes in <" + tag + ">", false;
    if (tag.starts_with("/")) {
      // The empty check must come first, since back() needs an element. For "</g>" the tag is "/g"
      // and "g" must be the innermost open name.
      if (open.empty() || open.back() != tag.substr(1))
        return why = "mismatched </" + tag.substr(1) + ">", false;
      open.pop_back();
      continue;
    }
    const bool selfClosing = tag.ends_with("/");
    // Cuts off attributes: "g id=..." gives "g". Without a space or slash the whole tag is the
    // name.
    const std::string name = tag.substr(0, tag.find_first_of(" /"));
    if (!selfClosing)
      open.push_back(name);
  }
  if (!open.empty())
    return why = "left open: " + open.back(), false;
  for (std::size_t a = 0; (a = xml.find('&', a)) != std::string::npos; ++a) {
    // Six characters are enough for "&quot;", the longest entity accepted. Other references,
    // numeric ones included, count as bare ampersands.
    const std::string rest = xml.substr(a, 6);
    if (!rest.starts_with("&amp;") && !rest.starts_with("&lt;") && !rest.starts_with("&gt;") &&
        !rest.starts_with("&quot;"))
      return why = "bare ampersand", false;
  }
  return true;
}

TEST(Metafile, PlaybackEqualsDirectDrawing) {
  MemoryDC direct({160, 120});
  Scene(direct);
  MetafileDC recorder({160, 120});
  Scene(recorder);
  const Metafile meta = recorder.Close();
  // Scene makes 28 drawing and state calls, so the bound does not demand exactly one record for
  // each.
  EXPECT_GT(meta.Records().size(), 20u);
  MemoryDC played({160, 120});
  // Scene leaves the text colour at (0, 0, 200). SetTextColor returns the previous colour, so the
  // last check would see that value if Play left its state behind.
  meta.Play(played);
  int differing = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x)
      differing += direct.GetPixel({x, y}) != played.GetPixel({x, y});
  EXPECT_EQ(differing, 0);
  // Playing leaves the target's state alone.
  EXPECT_EQ(played.SetTextColor(0), 0u);
}

TEST(Metafile, MeasuresLikeTheScreen) {
  MetafileDC recorder({100, 100});
  MemoryDC screen({100, 100});
  FontDescription f;
  f.face = "Arial";
  f.height = -18;
  recorder.SelectFont(f);
  screen.SelectFont(f);
  EXPECT_EQ(recorder.GetTextExtent("Messwert"), screen.GetTextExtent("Messwert"));
  EXPECT_EQ(recorder.GetDeviceCaps(TECHNOLOGY), DT_METAFILE);
  // With TA_UPDATECP, TextOut ignores its point and starts at the current position, then moves it
  // by the text's width. The recorder has to keep that position itself.
  recorder.SetTextAlign(TA_UPDATECP);
  recorder.MoveTo({10, 10});
  recorder.TextOut({0, 0}, "ab");
  EXPECT_EQ(recorder.GetCurrentPosition().x, 10 + screen.GetTextExtent("ab").cx);
}

TEST(Metafile, SvgExportIsWellFormedAndCarriesTheShapes) {
  MetafileDC recorder({160, 120});
  Scene(recorder);
  const std::string svg = recorder.Close().ToSvg();
  std::string why;
  EXPECT_TRUE(WellFormed(svg, why)) << why;
  EXPECT_TRUE(svg.starts_with("<?xml"));
  EXPECT_NE(svg.find("width=\"160\" height=\"120\""), std::string::npos);
  EXPECT_NE(svg.find("<text"), std::string::npos);
  EXPECT_NE(svg.find("Flux &lt;&amp; &quot;Orion&quot;&gt;"), std::string::npos);
  // Scene asks for Arial; the export has to name this substitute.
  EXPECT_NE(svg.find("Liberation Sans"), std::string::npos);
  EXPECT_NE(svg.find("<image"), std::string::npos);
  EXPECT_NE(svg.find("clip-path"), std::string::npos);
  EXPECT_NE(svg.find("stroke-dasharray"), std::string::npos);
}

TEST(Metafile, GoesToTheClipboardAsSvg) {
  Clipboard &clip = Clipboard::Get();
  // Set before the first Open so the test does not depend on the desktop's clipboard.
  clip.UseInProcessStore(true);
  MetafileDC recorder({50, 50});
  recorder.Rectangle({5, 5, 45, 45});
  const Metafile meta = recorder.Close();
  EXPECT_FALSE(meta.SetToClipboard()); // not open
  ASSERT_TRUE(clip.Open());
  clip.Empty();
  EXPECT_TRUE(meta.SetToClipboard());
  clip.Close();
  // Opened anew so that the data is shown to outlast the session that stored it.
  ASSERT_TRUE(clip.Open());
  const auto bytes = clip.GetData(CF_ENHMETAFILE);
  clip.Close();
  ASSERT_TRUE(bytes.has_value());
  // The clipboard holds the SVG text byte for byte under the metafile format, which also requires
  // ToSvg to give the same text on each call.
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), meta.ToSvg());
}

} // namespace
} // namespace platform

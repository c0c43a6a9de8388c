/*
 * Draws single page texts with no diagram involved and reads the recorded metafile back. Each Draw
 * returns whether anything was drawn and can hand back the text's box in page coordinates, which
 * is checked after the pass is closed.
 */
#include "diagram/richtext/page_text.h"

#include "platform/metafile.h"
#include "plot/draw/diag_window.h"
#include "plot/draw/support/draw_fixture.h"

#include <gtest/gtest.h>

#include <string>

TEST(PageText, DrawsWithoutADiagramOfThePlot) {
  DiagWindow w(nullptr, "Seite");
  platform::MetafileDC dc({600, 400});
  ASSERT_TRUE(drawtest::BeginPass(w, dc, 600, 400));
  PageRect box, greek;
  {
    PageText corner(w);
    corner.style.align = TextAlignEnd;
    EXPECT_TRUE(corner.Draw("messung.qgm", 0.98, 0.02, &box));
    corner.style.align = TextAlignStart;
    EXPECT_TRUE(corner.Draw("\\ga\\^2\\v", 0.1, 0.5, &greek));
    // With this colour nothing is drawn: Draw returns false, and the text must not turn up in the
    // metafile either.
    corner.style.color = -5;
    EXPECT_FALSE(corner.Draw("unsichtbar", 0.1, 0.5));
  }
  w.Flush();
  drawtest::EndPass(w);
  const platform::Metafile m = dc.Close();
  std::string texts;
  for (const auto &r : drawtest::Of(m, platform::MetaOp::TextOut))
    texts += r.text + "|";
  // Every run is followed by a bar in the joined string, so a name cut into two runs would not be
  // found.
  EXPECT_NE(texts.find("messung.qgm"), std::string::npos);
  EXPECT_NE(texts.find("\xC3\xA1"), std::string::npos); // alpha, in the Greek character set
  EXPECT_EQ(texts.find("unsichtbar"), std::string::npos);
  // Aligned at its end: the box ends at the anchor.
  EXPECT_NEAR(box.x1, 0.98, 0.01);
  EXPECT_GT(box.Width(), 0.05);
  EXPECT_GT(greek.Height(), 0);
}

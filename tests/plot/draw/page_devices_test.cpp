// The test page on the three kinds of output, checked with outside tools: the PDF printout with
// poppler (pdfinfo, pdftoppm), the SVG metafile with libxml2's xmllint and librsvg's
// rsvg-convert against the picture drawn in memory. Tests skip when a tool is missing.

#include "platform/metafile.h"
#include "platform/printer.h"
#include "plot/draw/diag_window.h"
#include "plot/draw/support/draw_fixture.h"
#include "plot/draw/support/gray_image.h"
#include "plot/draw/support/test_page.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace platform;
using namespace drawtest;
namespace fs = std::filesystem;

class TestPagePrintout : public Printout {
public:
  explicit TestPagePrintout(DiagWindow &w) : Printout("Testseite"), w_(w) {}
  void PrintPage(DeviceContext &dc, int, const Rect &rect) override {
    w_.SetOutputDC(&dc);
    mapped = w_.MapPage(rect);
    drawtest::DrawTestPage(w_);
    drawtest::EndPass(w_);
  }
  bool mapped = false;

private:
  DiagWindow &w_;
};

class PageDevices : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "orv-page-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path dir;
};

TEST_F(PageDevices, ThePdfPrintoutPlacesThePageOnTheWholeSheet) {
  if (!Have("/usr/bin/pdfinfo") || !Have("/usr/bin/pdftoppm"))
    GTEST_SKIP() << "poppler-utils are not installed";
  const std::string pdf = (dir / "page.pdf").string();
  Printer printer;
  PrintSettings &s = printer.Settings();
  s.outputFile = pdf;
  s.orientation = DMORIENT_LANDSCAPE;
  s.paperSize = {2100, 2970};
  s.deviceMargins = {50, 50, 50, 50};
  s.resolution = 300;
  DiagWindow w(nullptr, "Test");
  TestPagePrintout printout(w);
  ASSERT_TRUE(printer.Print(nullptr, printout, false)) << printer.GetError();
  EXPECT_TRUE(printout.mapped);
  // For a look at the printout: ORV_PAGE_PDF names where to keep a copy.
  if (const char *keep = std::getenv("ORV_PAGE_PDF"))
    fs::copy_file(pdf, keep, fs::copy_options::overwrite_existing);

  std::string info;
  ASSERT_EQ(RunTool("/usr/bin/pdfinfo '" + pdf + "'", &info), 0) << info;
  int pages = 0;
  const auto count = info.find("Pages:");
  ASSERT_NE(count, std::string::npos) << info;
  ASSERT_EQ(std::sscanf(info.c_str() + count, "Pages: %d", &pages), 1) << info;
  EXPECT_EQ(pages, 1);
  double pw = 0, ph = 0;
  const auto at = info.find("Page size:");
  ASSERT_NE(at, std::string::npos) << info;
  ASSERT_EQ(std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &pw, &ph), 2) << info;
  EXPECT_EQ(std::lround(pw), 842);
  EXPECT_EQ(std::lround(ph), 595);

  const std::string base = (dir / "page").string();
  ASSERT_EQ(RunTool("/usr/bin/pdftoppm -r 100 -png -singlefile '" + pdf + "' '" + base + "'"), 0);
  const Gray g = ReadPngGray(base + ".png");
  ASSERT_GT(g.width, 1100);
  const double px = 100 / 25.4; // pixels per millimetre
  // The frame's left edge 29.7 mm from the sheet's left, its bottom edge 21 mm from the bottom.
  const int midY = g.height / 2, midX = g.width / 2;
  const double left = DarkCentre(g, true, midY, 0, static_cast<int>(60 * px));
  const double bottom =
      DarkCentre(g, false, midX - 30, static_cast<int>(g.height - 40 * px), g.height - 1);
  EXPECT_NEAR(left, 29.7 * px, 1.0);
  EXPECT_NEAR(g.height - 1 - bottom, 21 * px, 1.0);
  const double right = DarkCentre(g, true, midY, static_cast<int>(g.width - 60 * px), g.width - 1);
  EXPECT_NEAR(g.width - 1 - right, 29.7 * px, 1.0);
}

TEST_F(PageDevices, TheSvgMetafileMatchesThePictureInMemory) {
  if (!Have("/usr/bin/xmllint") || !Have("/usr/bin/rsvg-convert"))
    GTEST_SKIP() << "libxml2-utils or librsvg2-bin are not installed";
  const int W = 891, H = 630;
  DiagWindow w(nullptr, "Test");
  MemoryDC memory({W, H});
  MetafileDC meta({W, H});
  for (DeviceContext *dc :
       {static_cast<DeviceContext *>(&memory), static_cast<DeviceContext *>(&meta)}) {
    ASSERT_TRUE(drawtest::BeginPass(w, *dc, W, H));
    drawtest::DrawTestPage(w);
    drawtest::EndPass(w);
  }
  const std::string svg = (dir / "page.svg").string(), png = (dir / "page.png").string();
  ASSERT_TRUE(meta.Close().SaveSvg(svg));
  std::string out;
  EXPECT_EQ(RunTool("/usr/bin/xmllint --noout '" + svg + "'", &out), 0) << out;
  ASSERT_EQ(RunTool("/usr/bin/rsvg-convert -b white -o '" + png + "' '" + svg + "'", &out), 0)
      << out;
  const Gray r = ReadPngGray(png);
  ASSERT_EQ(r.width, W);
  ASSERT_EQ(r.height, H);
  const Gray m = GrayOf(memory);

  // Every drawn pixel of one picture has a drawn pixel of the other within one pixel, outside
  // the texts (fonts are rasterised differently); faint edge shades of smoothing do not count.
  auto inText = [&](int x, int y) {
    const double px = static_cast<double>(x) / W, py = 1 - static_cast<double>(y) / H;
    return px >= drawtest::kTextArea[0] && px <= drawtest::kTextArea[2] &&
           py >= drawtest::kTextArea[1] && py <= drawtest::kTextArea[3];
  };
  auto darkNear = [](const Gray &g, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (g.At(x + dx, y + dy) < 250)
          return true;
    return false;
  };
  int dark = 0, missing = 0, extra = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (inText(x, y))
        continue;
      if (m.At(x, y) < 230) {
        ++dark;
        missing += !darkNear(r, x, y);
      }
      if (r.At(x, y) < 230)
        extra += !darkNear(m, x, y);
    }
  EXPECT_GT(dark, 3000);
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(extra, 0);
}

} // namespace

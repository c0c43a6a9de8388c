// A whole diagram on the three kinds of output, checked with outside tools: the SVG metafile
// with xmllint and rsvg-convert against the picture drawn in memory, and the PDF printout with
// pdfinfo and pdftoppm. Tests skip when a tool is missing. The disabled picture test keeps all
// three for a look: ORV_DIAGRAM_OUTPUTS names the folder (default: the current one).

#include "diagram/diagram.h"
#include "diagram/support/full_diagram.h"
#include "platform/metafile.h"
#include "platform/printer.h"
#include "plot/draw/diag_window.h"
#include "plot/draw/support/draw_fixture.h"
#include "plot/draw/support/gray_image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using namespace platform;
namespace fs = std::filesystem;

constexpr int kW = 900, kH = 640;

void PaintOn(Diagram &d, DeviceContext &dc, const Rect &area) {
  DiagWindow w(nullptr, "Diagramm");
  w.SetOutputDC(&dc);
  ASSERT_TRUE(w.MapPage(area));
  const DrawError &e = d.Paint(&w, 0, 0);
  EXPECT_EQ(e.severity, DrawErrNone) << e.Text();
  drawtest::EndPass(w);
  d.window = nullptr;
}

class DiagramPrintout : public Printout {
public:
  explicit DiagramPrintout(Diagram &d) : Printout("Diagramm"), d_(d) {}
  void PrintPage(DeviceContext &dc, int, const Rect &rect) override { PaintOn(d_, dc, rect); }

private:
  Diagram &d_;
};

// Prints the diagram into a PDF file; its page count from pdfinfo.
int PrintPdf(Diagram &d, const std::string &pdf, std::string &info) {
  Printer printer;
  PrintSettings &s = printer.Settings();
  s.outputFile = pdf;
  s.orientation = DMORIENT_LANDSCAPE;
  s.paperSize = {2100, 2970};
  s.deviceMargins = {50, 50, 50, 50};
  s.resolution = 300;
  DiagramPrintout printout(d);
  if (!printer.Print(nullptr, printout, false)) {
    info = printer.GetError();
    return -1;
  }
  if (drawtest::RunTool("/usr/bin/pdfinfo '" + pdf + "'", &info) != 0)
    return -1;
  int pages = 0;
  const auto at = info.find("Pages:");
  if (at == std::string::npos || std::sscanf(info.c_str() + at, "Pages: %d", &pages) != 1)
    return -1;
  return pages;
}

class DiagramOutputs : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "orv-diagram-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path dir;
  drawtest::ConfigDir config;
};

TEST_F(DiagramOutputs, TheSvgMetafileMatchesThePictureInMemory) {
  if (!drawtest::Have("/usr/bin/xmllint") || !drawtest::Have("/usr/bin/rsvg-convert"))
    GTEST_SKIP() << "libxml2-utils or librsvg2-bin are not installed";
  auto d = plotfile::FullDiagram();
  MemoryDC memory({kW, kH});
  memory.FillRect({0, 0, kW, kH}, Brush{BS_SOLID, 0xFFFFFF});
  MetafileDC meta({kW, kH});
  PaintOn(*d, memory, {0, 0, kW, kH});
  PaintOn(*d, meta, {0, 0, kW, kH});
  const std::string svg = (dir / "diagram.svg").string(), png = (dir / "diagram.png").string();
  ASSERT_TRUE(meta.Close().SaveSvg(svg));
  std::string out;
  EXPECT_EQ(drawtest::RunTool("/usr/bin/xmllint --noout '" + svg + "'", &out), 0) << out;
  ASSERT_EQ(
      drawtest::RunTool("/usr/bin/rsvg-convert -b white -o '" + png + "' '" + svg + "'", &out), 0)
      << out;
  const drawtest::Gray r = drawtest::ReadPngGray(png);
  ASSERT_EQ(r.width, kW);
  ASSERT_EQ(r.height, kH);
  const drawtest::Gray m = drawtest::GrayOf(memory);
  // Drawn pixels of one picture without a drawn pixel of the other within one pixel: at most a
  // few, at the edges of glyphs that the two renderers may shape differently.
  int dark = 0, missing = 0, extra = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      if (m.At(x, y) < 200) {
        ++dark;
        missing += !drawtest::DarkNear(r, x, y);
      }
      if (r.At(x, y) < 200)
        extra += !drawtest::DarkNear(m, x, y);
    }
  EXPECT_GT(dark, 20000);
  EXPECT_LE(missing, dark / 1000) << missing << " of " << dark;
  EXPECT_LE(extra, dark / 1000) << extra << " of " << dark;
}

TEST_F(DiagramOutputs, ThePdfPrintoutHoldsTheDiagramOnOnePage) {
  if (!drawtest::Have("/usr/bin/pdfinfo") || !drawtest::Have("/usr/bin/pdftoppm"))
    GTEST_SKIP() << "poppler-utils are not installed";
  auto d = plotfile::FullDiagram();
  const std::string pdf = (dir / "diagram.pdf").string();
  std::string info;
  ASSERT_EQ(PrintPdf(*d, pdf, info), 1) << info;
  const std::string base = (dir / "diagram").string();
  ASSERT_EQ(
      drawtest::RunTool("/usr/bin/pdftoppm -r 50 -png -singlefile '" + pdf + "' '" + base + "'"),
      0);
  const drawtest::Gray g = drawtest::ReadPngGray(base + ".png");
  ASSERT_GT(g.width, g.height); // landscape
  // The frame's shadow, texts and curves leave plenty of drawn pixels over the sheet.
  int dark = 0;
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x)
      dark += g.At(x, y) < 128;
  EXPECT_GT(dark, g.width * g.height / 100);
}

TEST_F(DiagramOutputs, DISABLED_WritesThePictureAsPngSvgAndPdf) {
  const char *folder = std::getenv("ORV_DIAGRAM_OUTPUTS");
  const fs::path keep = folder ? fs::path(folder) : fs::current_path();
  auto d = plotfile::FullDiagram();
  MemoryDC memory({kW, kH});
  memory.FillRect({0, 0, kW, kH}, Brush{BS_SOLID, 0xFFFFFF});
  PaintOn(*d, memory, {0, 0, kW, kH});
  EXPECT_TRUE(memory.SavePng((keep / "diagram_outputs.png").string()));
  MetafileDC meta({kW, kH});
  PaintOn(*d, meta, {0, 0, kW, kH});
  EXPECT_TRUE(meta.Close().SaveSvg((keep / "diagram_outputs.svg").string()));
  std::string info;
  if (drawtest::Have("/usr/bin/pdfinfo")) {
    EXPECT_EQ(PrintPdf(*d, (keep / "diagram_outputs.pdf").string(), info), 1) << info;
  }
}

} // namespace

// A lit 3-D surface through the SVG metafile, checked with outside tools: xmllint finds the file
// well formed and rsvg-convert draws it like the picture painted in memory. Skips when a tool is
// missing.

#include "diagram/diagram.h"

#include "diagram/axis/axis.h"
#include "diagram/support/plot_file.h"
#include "platform/dc.h"
#include "platform/metafile.h"
#include "plot/draw/diag_window.h"
#include "plot/draw/support/draw_fixture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace platform;
namespace fs = std::filesystem;

bool Have(const char *tool) { return ::access(tool, X_OK) == 0; }

int RunTool(const std::string &command, std::string &out) {
  FILE *p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p)
    return -1;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, p))
    out.append(buffer, n);
  const int status = ::pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Red, green and blue of every pixel, row by row.
std::vector<unsigned char> ReadPngRgb(const std::string &path, int &width, int &height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::vector<unsigned char> pixels;
  if (!png_image_begin_read_from_file(&image, path.c_str()))
    return pixels;
  image.format = PNG_FORMAT_RGB;
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  pixels.resize(PNG_IMAGE_SIZE(image));
  png_color white{255, 255, 255};
  if (!png_image_finish_read(&image, &white, pixels.data(), 0, nullptr))
    pixels.clear();
  return pixels;
}

// A lit surface without texts (fonts are rasterised differently by the two renderers).
void Surface(Diagram &d) {
  plotfile::AddAxes(d, 1);
  for (int k = 0; k < 3; ++k) {
    Axis *a = d.GetAxis(k, 0);
    a->SetLimits(0, 1);
    a->lineFlags |= AxisNoLine;
  }
  const int n = 9; // cells wide enough for their outlines to stay a small share
  auto *x = new Arry(ArrDouble, static_cast<uint32_t>(n));
  auto *y = new Arry(ArrDouble, static_cast<uint32_t>(n));
  const uint32_t counts[2] = {n, n};
  auto *z = new Arry(ArrDouble, 2, counts);
  auto *px = reinterpret_cast<double *>(x->FirstElementPtr());
  auto *py = reinterpret_cast<double *>(y->FirstElementPtr());
  for (int i = 0; i < n; ++i)
    px[i] = py[i] = i / (n - 1.0);
  auto *pz = reinterpret_cast<double *>(z->FirstElementPtr());
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      pz[i * n + j] =
          0.3 +
          0.5 * std::exp(-((px[i] - 0.5) * (px[i] - 0.5) + (py[j] - 0.5) * (py[j] - 0.5)) / 0.05);
  Curve *c = d.AddCurveFromArrays(x, y, z, 1, true, false);
  c->lineMode3D = 3;
  c->opaque = 1;
  c->upperSide = 0x40A0E0;
  c->lighting = 60;
  c->symbol = 0;
}

} // namespace

TEST(Curve3DSvg, LitSurfaceMatchesThePictureInMemory) {
  if (!Have("/usr/bin/xmllint") || !Have("/usr/bin/rsvg-convert"))
    GTEST_SKIP() << "libxml2-utils or librsvg2-bin are not installed";
  const int W = 600, H = 450;
  Diagram d(Diag3D);
  Surface(d);
  DiagWindow w(nullptr, "Test");
  MemoryDC memory({W, H});
  memory.FillRect({0, 0, W, H}, Brush{BS_SOLID, 0xFFFFFF});
  MetafileDC meta({W, H});
  for (DeviceContext *dc :
       {static_cast<DeviceContext *>(&memory), static_cast<DeviceContext *>(&meta)}) {
    ASSERT_TRUE(drawtest::BeginPass(w, *dc, W, H));
    const DrawError &e = d.Paint(&w, 0, 0);
    EXPECT_EQ(e.severity, DrawErrNone) << e.Text();
    drawtest::EndPass(w);
  }
  const fs::path dir = fs::temp_directory_path() / ("orv-svg3d-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string svg = (dir / "surface.svg").string(), png = (dir / "surface.png").string();
  ASSERT_TRUE(meta.Close().SaveSvg(svg));
  std::string out;
  EXPECT_EQ(RunTool("/usr/bin/xmllint --noout '" + svg + "'", out), 0) << out;
  ASSERT_EQ(RunTool("/usr/bin/rsvg-convert -b white -o '" + png + "' '" + svg + "'", out), 0)
      << out;
  int rw = 0, rh = 0;
  const std::vector<unsigned char> r = ReadPngRgb(png, rw, rh);
  fs::remove_all(dir);
  ASSERT_EQ(rw, W);
  ASSERT_EQ(rh, H);
  // The same colours in the same places, block by block: one renderer smooths the cells'
  // outlines over two pixels, the other draws them crisp, which moves a block's mean colour a
  // little; a cell missing or filled in another colour moves it far more.
  constexpr int kBlock = 12;
  int coloured = 0, differing = 0;
  for (int by = 0; by + kBlock <= H; by += kBlock)
    for (int bx = 0; bx + kBlock <= W; bx += kBlock) {
      long sa[3] = {0, 0, 0}, sb[3] = {0, 0, 0};
      for (int yy = by; yy < by + kBlock; ++yy)
        for (int xx = bx; xx < bx + kBlock; ++xx) {
          const Colour m = memory.GetPixel({xx, yy});
          const unsigned char *p = &r[(static_cast<size_t>(yy) * W + xx) * 3];
          sa[0] += m & 0xFF, sa[1] += (m >> 8) & 0xFF, sa[2] += (m >> 16) & 0xFF;
          sb[0] += p[0], sb[1] += p[1], sb[2] += p[2];
        }
      const long n = kBlock * kBlock;
      if (sa[0] + sa[1] + sa[2] > 3 * 250 * n)
        continue; // paper only
      ++coloured;
      differing +=
          (std::labs(sa[0] - sb[0]) + std::labs(sa[1] - sb[1]) + std::labs(sa[2] - sb[2])) / n > 60;
    }
  EXPECT_GT(coloured, 200);
  EXPECT_LE(differing, coloured / 50) << "blocks of " << coloured;
}

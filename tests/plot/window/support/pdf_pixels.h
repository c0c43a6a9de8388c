#pragma once
// Printed pages as pixels: poppler's tools render a PDF into a grey picture the tests measure.

#include "plot/draw/support/gray_image.h"

#include <cstdio>
#include <string>

namespace wintest {

inline bool HavePoppler() {
  return drawtest::Have("/usr/bin/pdfinfo") && drawtest::Have("/usr/bin/pdftoppm");
}

inline std::string PdfInfo(const std::string &pdf) {
  std::string out;
  drawtest::RunTool("/usr/bin/pdfinfo '" + pdf + "'", &out);
  return out;
}

// Page 1 of pdf at dpi; empty when it could not be made.
inline drawtest::Gray RenderPdf(const std::string &pdf, int dpi) {
  const std::string base = pdf + "-page";
  drawtest::RunTool("/usr/bin/pdftoppm -r " + std::to_string(dpi) + " -png -singlefile '" + pdf +
                    "' '" + base + "'");
  drawtest::Gray g = drawtest::ReadPngGray(base + ".png");
  std::remove((base + ".png").c_str());
  return g;
}

// The column in [x0, x1) with the most dark pixels in rows [y0, y1), and the row likewise: a
// frame line; -1 when there is none. Pixels below dark count.
inline int DarkestColumn(const drawtest::Gray &g, int x0, int x1, int y0, int y1, int dark = 128) {
  int best = -1, count = 0;
  for (int x = x0; x < x1; ++x) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      n += g.At(x, y) < dark;
    if (n > count)
      count = n, best = x;
  }
  return best;
}

inline int DarkestRow(const drawtest::Gray &g, int y0, int y1, int x0, int x1, int dark = 128) {
  int best = -1, count = 0;
  for (int y = y0; y < y1; ++y) {
    int n = 0;
    for (int x = x0; x < x1; ++x)
      n += g.At(x, y) < dark;
    if (n > count)
      count = n, best = y;
  }
  return best;
}

} // namespace wintest

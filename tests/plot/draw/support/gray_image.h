#pragma once
// Pictures as grey pixels for the checks against outside tools: running a tool, reading its
// PNG, and a memory picture in the same form.

#include "platform/dc.h"

#include <png.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace drawtest {

inline bool Have(const char *tool) { return ::access(tool, X_OK) == 0; }

// The tool's standard output and exit status.
inline int RunTool(const std::string &command, std::string *out = nullptr) {
  FILE *p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p)
    return -1;
  char buffer[4096];
  std::string text;
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, p))
    text.append(buffer, n);
  const int status = ::pclose(p);
  if (out)
    *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Gray {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;
  int At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
      return 255;
    return pixels[static_cast<std::size_t>(y) * width + x];
  }
};

inline Gray ReadPngGray(const std::string &path) {
  Gray g;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str()))
    return g;
  image.format = PNG_FORMAT_GRAY;
  g.width = static_cast<int>(image.width);
  g.height = static_cast<int>(image.height);
  g.pixels.resize(PNG_IMAGE_SIZE(image));
  // White where the picture is transparent.
  png_color background{255, 255, 255};
  if (!png_image_finish_read(&image, &background, g.pixels.data(), 0, nullptr))
    g = {};
  return g;
}

inline Gray GrayOf(const platform::MemoryDC &dc) {
  Gray g;
  const platform::Size s = dc.GetSize();
  g.width = s.cx;
  g.height = s.cy;
  g.pixels.resize(static_cast<std::size_t>(s.cx) * s.cy);
  for (int y = 0; y < s.cy; ++y)
    for (int x = 0; x < s.cx; ++x) {
      const platform::Colour c = dc.GetPixel({x, y});
      g.pixels[static_cast<std::size_t>(y) * s.cx + x] = static_cast<unsigned char>(
          (platform::RedOf(c) * 30 + platform::GreenOf(c) * 59 + platform::BlueOf(c) * 11) / 100);
    }
  return g;
}

// The darkness-weighted centre of the pixels along a line of the picture within [from, to].
inline double DarkCentre(const Gray &g, bool alongX, int fixed, int from, int to) {
  double sum = 0, weight = 0;
  for (int i = from; i <= to; ++i) {
    const int d = 255 - (alongX ? g.At(i, fixed) : g.At(fixed, i));
    if (d > 40) {
      sum += d * i;
      weight += d;
    }
  }
  return weight > 0 ? sum / weight : -1;
}

// Whether a pixel within one pixel of (x, y) is drawn (darker than the faint edge shades of
// smoothing).
inline bool DarkNear(const Gray &g, int x, int y) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (g.At(x + dx, y + dy) < 250)
        return true;
  return false;
}

} // namespace drawtest

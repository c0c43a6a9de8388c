#pragma once
// Frames for the master-computation tests: 16-bit grey (or colour) FITS files with a sensor temperature,
// written with cfitsio into a scratch folder.

#include <fitsio.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <stdlib.h>

namespace mastertest {

struct Scratch {
  std::filesystem::path dir;
  Scratch() {
    std::string t = (std::filesystem::temp_directory_path() / "orv_mastercalc_XXXXXX").string();
    dir = mkdtemp(t.data());
  }
  ~Scratch() { std::filesystem::remove_all(dir); }
  std::string File(const std::string &n) const { return (dir / n).string(); }
};

// A w x h frame of `layers` layers (1 grey, 3 colour), value(layer, x, y) with y counted from the
// first stored row; temperature below -273 writes no CCD-TEMP.
inline bool WriteFitsLayers(const std::string &name, int w, int h, int layers,
                            const std::function<uint16_t(int, int, int)> &value,
                            double temperature) {
  fitsfile *f = nullptr;
  int status = 0;
  const std::string create = "!" + name;
  fits_create_file(&f, create.c_str(), &status);
  long axes[3] = {w, h, layers};
  fits_create_img(f, USHORT_IMG, layers > 1 ? 3 : 2, axes, &status);
  if (temperature > -273)
    fits_update_key(f, TDOUBLE, "CCD-TEMP", &temperature, "sensor temperature", &status);
  std::vector<uint16_t> pixels(static_cast<size_t>(w) * h * layers);
  for (int c = 0; c < layers; ++c)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        pixels[(static_cast<size_t>(c) * h + y) * w + x] = value(c, x, y);
  fits_write_img(f, TUSHORT, 1, static_cast<LONGLONG>(pixels.size()), pixels.data(), &status);
  fits_close_file(f, &status);
  return status == 0;
}

// A w x h grey frame, value(x, y).
inline bool WriteGreyFits(const std::string &name, int w, int h,
                          const std::function<uint16_t(int, int)> &value, double temperature) {
  return WriteFitsLayers(
      name, w, h, 1, [&](int, int x, int y) { return value(x, y); }, temperature);
}

// n frames name0.fits ... with value(i, x, y) and temperature(i).
inline std::vector<std::string> WriteFrames(const Scratch &s, const std::string &stem, int n, int w,
                                            int h,
                                            const std::function<uint16_t(int, int, int)> &value,
                                            const std::function<double(int)> &temperature) {
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) {
    const std::string name = stem + std::to_string(i) + ".fits";
    WriteGreyFits(
        s.File(name), w, h, [&](int x, int y) { return value(i, x, y); }, temperature(i));
    names.push_back(name);
  }
  return names;
}

} // namespace mastertest

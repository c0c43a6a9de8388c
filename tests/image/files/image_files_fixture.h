#pragma once
// Helpers of the image file tests: a scratch folder, synthetic dRGB16 images and pixel access.

#include "base/array/arr_iter.h"
#include "base/array/arry.h"
#include "image/pixels/drgb16.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class ScratchDir {
public:
  ScratchDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "imgfiles_test_XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~ScratchDir() { std::filesystem::remove_all(path_); }
  std::string File(const std::string &name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

inline dRGB16 PixelAt(const Arry &a, int x, int y) {
  Arr2DIter it;
  it.Init(&a);
  return dRGB16::Load(it.Seek(x, y));
}

inline void SetPixel(Arry &a, int x, int y, const dRGB16 &p) {
  Arr2DIter it;
  it.Init(&a);
  p.Store(it.Seek(x, y));
}

// A w x h image whose pixel (x, y) is (x * 1000 + 7, y * 1000 + 11, x + y + 300, word3).
inline Arry Pattern(int w, int h, uint16_t word3 = dRGB16PlainTag) {
  Arry a;
  CreateRGB16Image(a, w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      SetPixel(a, x, y,
               dRGB16::Make(static_cast<uint16_t>(x * 1000 + 7),
                            static_cast<uint16_t>(y * 1000 + 11),
                            static_cast<uint16_t>(x + y + 300),
                            word3 == 1 ? static_cast<uint16_t>(x * 100 + y) : word3));
  return a;
}

inline void WriteBytes(const std::string &name, const std::vector<unsigned char> &bytes) {
  std::ofstream(name, std::ios::binary)
      .write(reinterpret_cast<const char *>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<unsigned char> ReadBytes(const std::string &name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The output of a command, empty when it cannot run.
inline std::string RunCommand(const std::string &command) {
  std::string out;
  if (FILE *p = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p))
      out += buffer;
    pclose(p);
  }
  return out;
}

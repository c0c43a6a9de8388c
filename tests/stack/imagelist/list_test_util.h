#pragma once
// Helpers of the image-list tests: a temporary folder, little-endian byte builders, a frame
// counter and a frame-mode answer given by the test.

#include "stack/imagelist/image_list.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

class ListTempDir {
public:
  ListTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvlistXXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~ListTempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string File(const std::string &name) const { return (path / name).string(); }
  // Creates a small file and returns its path.
  std::string Touch(const std::string &name, const std::string &content = "x") const {
    std::ofstream(File(name), std::ios::binary) << content;
    return File(name);
  }

  std::filesystem::path path;
};

inline std::vector<unsigned char> ReadFileBytes(const std::string &name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string ReadFileText(const std::string &name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Little-endian byte builder for expected layouts.
struct LeBytes {
  std::vector<unsigned char> b;
  LeBytes &u8(uint32_t v) {
    b.push_back(static_cast<unsigned char>(v));
    return *this;
  }
  LeBytes &u16(uint32_t v) { return u8(v).u8(v >> 8); }
  LeBytes &u32(uint32_t v) { return u16(v).u16(v >> 16); }
  LeBytes &i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
  LeBytes &f32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return u32(u);
  }
  LeBytes &f64(double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    return u32(static_cast<uint32_t>(u)).u32(static_cast<uint32_t>(u >> 32));
  }
  LeBytes &str(const std::string &s) {
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  LeBytes &zeros(size_t n) {
    b.insert(b.end(), n, 0);
    return *this;
  }
  LeBytes &append(const std::vector<unsigned char> &v) {
    b.insert(b.end(), v.begin(), v.end());
    return *this;
  }
};

inline uint32_t LeU32(const unsigned char *p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline float LeF32(const unsigned char *p) {
  const uint32_t u = LeU32(p);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// A frame counter answering from a table by file name (0 for unknown files), counting calls.
class TableFrameCounter : public ImageFrameCounter {
public:
  struct Answer {
    int n = 0;
    std::vector<int32_t> frames;
  };
  int CountFileImages(const char *path, std::vector<int32_t> &frames) override {
    ++calls;
    asked.push_back(path);
    auto it = table.find(path);
    if (it == table.end())
      return 0;
    frames = it->second.frames;
    return it->second.n;
  }
  std::map<std::string, Answer> table;
  int calls = 0;
  std::vector<std::string> asked;
};

// A window that answers the frame-mode question with a fixed answer.
class FixedFrameModeView : public ImageListView {
public:
  explicit FixedFrameModeView(int a) : answer(a) {}
  int AskVideoFrameMode(int, bool offerSkip) override {
    ++asked;
    lastOfferSkip = offerSkip;
    return answer;
  }
  int answer;
  int asked = 0;
  bool lastOfferSkip = false;
};

// A list of n entries named f0.png ... at the default header, origin = index.
inline void FillList(ImageList &list, int n, const std::string &folder = "/data/") {
  for (int i = 0; i < n; ++i)
    list.AppendEntry((folder + "f" + std::to_string(i) + ".png").c_str());
}

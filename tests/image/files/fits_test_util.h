#pragma once
// Helpers of the FITS and TIFF tests: temporary files, dRGB16 test images, FITS files made with
// CFITSIO directly, and the checkers of the system (fitsverify, fitscopy, identify).

#include "base/array/arry.h"
#include "image/decode/load_context.h"
#include "image/files/fits_file_bytes.h"
#include "image/files/fits_reader.h"
#include "image/files/fits_tile_check.h"
#include "image/files/image_file_texts.h"
#include "image/files/support/fits_cards.h"
#include "image/pixels/drgb16.h"
#include "support/made_once.h"

#include <fitsio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <malloc.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace imagefiles_test {

// A folder of this test process's own, removed when the process ends normally.
inline const std::filesystem::path &TempDir() {
  struct Dir {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("orv_files_" + std::to_string(static_cast<long>(getpid())));
    ~Dir() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Dir dir;
  return dir.path;
}

inline std::string TempPath(const std::string &name) {
  const auto &dir = TempDir();
  std::filesystem::create_directories(dir);
  const auto p = dir / name;
  std::filesystem::remove(p);
  return p.string();
}

// The header check at offset over the file name, opened as the reader opens it.
inline bool HeaderSafeInFile(const std::string &name, uint64_t offset) {
  FitsFileBytes bytes;
  return bytes.Open(name.c_str()) && HeaderIsSafeToParse(bytes, offset);
}

// The held file's bytes read through a test's own function while in scope (what a network or
// user-space file system may answer).
struct PositionedReadScope {
  explicit PositionedReadScope(FitsFileBytes::PositionedRead read)
      : previous(FitsFileBytes::SetPositionedReadForTest(read)) {}
  ~PositionedReadScope() { FitsFileBytes::SetPositionedReadForTest(previous); }
  PositionedReadScope(const PositionedReadScope &) = delete;
  PositionedReadScope &operator=(const PositionedReadScope &) = delete;
  FitsFileBytes::PositionedRead previous;
};

// Whether it holds the message of a load the memory cannot take: needMB MB at least (the load
// holds more than its picture), and roomMB MB at most there.
inline bool SaysNoRoom(const ImageFileIter &it, unsigned long long needMB,
                       unsigned long long roomMB) {
  unsigned long long need = 0, room = 0;
  if (!it.error.text || std::sscanf(it.error.text, kImgTextNoMemoryForImage, &need, &room) != 2)
    return false;
  char text[256];
  std::snprintf(text, sizeof text, kImgTextNoMemoryForImage, need, room);
  return std::strcmp(text, it.error.text) == 0 && need >= needMB && room <= roomMB;
}

inline bool HaveTool(const char *tool) {
  const std::string probe = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(probe.c_str()) == 0;
}

inline int RunQuiet(const std::string &command) {
  return std::system((command + " >/dev/null 2>&1").c_str());
}

inline std::string RunOutput(const std::string &command) {
  std::string out;
  if (FILE *p = popen(command.c_str(), "r")) {
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p))
      out.append(buf, n);
    pclose(p);
  }
  return out;
}

// A w x h image whose words follow f(x, y, word) (word 3 only when alpha is wanted).
template <class F> Arry MakeImage(int w, int h, F f, bool alpha = false) {
  Arry image;
  CreateRGB16Image(image, static_cast<uint32_t>(w), static_cast<uint32_t>(h));
  Arr2DIter it;
  it.Init(&image);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const dRGB16 p =
          dRGB16::Make(f(x, y, 0), f(x, y, 1), f(x, y, 2), alpha ? f(x, y, 3) : dRGB16PlainTag);
      p.Store(it.Seek(x, y));
    }
  return image;
}

inline dRGB16 PixelAt(const Arry &image, int x, int y) {
  Arr2DIter it;
  it.Init(&image);
  return dRGB16::Load(it.Seek(x, y));
}

// Whether two pictures hold the same elements.
inline bool SameImage(const Arry &a, const Arry &b) {
  if (a.Type() != b.Type() || a.DimSize(0) != b.DimSize(0) || a.DimSize(1) != b.DimSize(1))
    return false;
  Arr2DIter ia, ib;
  ia.Init(&a);
  ib.Init(&b);
  for (int y = 0; y < static_cast<int>(a.DimSize(1)); ++y)
    for (int x = 0; x < static_cast<int>(a.DimSize(0)); ++x)
      if (std::memcmp(ia.Seek(x, y), ib.Seek(x, y), a.ElementSize()) != 0)
        return false;
  return true;
}

inline uint16_t Pattern(int x, int y, int w) {
  return static_cast<uint16_t>((x * 131 + y * 977 + w * 7) & 0xFFFF);
}

// A FITS file of one image HDU (after an empty primary HDU when extension is set) with the
// given BITPIX, axes and keywords; the data are values(k) for element k. With a compression type
// the image is tile-compressed in tiles of the given size (the library's default without), float
// data quantised as the library does by default, or kept whole when lossless is set.
struct FitsSpec {
  int bitpix = 16;
  std::vector<long> axes;
  std::vector<std::pair<std::string, std::string>> strings{};
  std::vector<std::pair<std::string, double>> numbers{};
  bool extension = false;
  int compression = 0;
  std::vector<long> tile{};
  bool lossless = false;
  int quantize = 0;        // the library's quantising method when set (SUBTRACTIVE_DITHER_1 unless)
  int ditherSeed = 0;      // ZDITHER0 when set
  float quantizeLevel = 0; // the library's quantise level when set (negative: the step itself)
  float hcompressScale = 0; // HCOMPRESS's scale when set (lossy above 1)
  bool hcompressSmooth = false;
};

template <class V> void WriteFitsFile(const std::string &name, const FitsSpec &spec, V values) {
  fitsfile *f = nullptr;
  int st = 0;
  ASSERT_EQ(fits_create_diskfile(&f, name.c_str(), &st), 0);
  if (spec.extension)
    fits_create_img(f, SHORT_IMG, 0, nullptr, &st);
  if (spec.compression) {
    fits_set_compression_type(f, spec.compression, &st);
    if (!spec.tile.empty())
      fits_set_tile_dim(f, static_cast<int>(spec.tile.size()), const_cast<long *>(spec.tile.data()),
                        &st);
    if (spec.lossless)
      fits_set_quantize_level(f, 0.0f, &st);
    else if (spec.quantizeLevel != 0)
      fits_set_quantize_level(f, spec.quantizeLevel, &st);
    if (spec.quantize)
      fits_set_quantize_method(f, spec.quantize, &st);
    if (spec.ditherSeed)
      fits_set_dither_seed(f, spec.ditherSeed, &st);
    if (spec.hcompressScale != 0)
      fits_set_hcomp_scale(f, spec.hcompressScale, &st);
    if (spec.hcompressSmooth)
      fits_set_hcomp_smooth(f, 1, &st);
  }
  std::vector<long> axes = spec.axes;
  fits_create_img(f, spec.bitpix, static_cast<int>(axes.size()), axes.data(), &st);
  for (const auto &[k, v] : spec.strings)
    fits_update_key_str(f, k.c_str(), v.c_str(), nullptr, &st);
  for (const auto &[k, v] : spec.numbers) {
    double d = v;
    fits_update_key(f, TDOUBLE, k.c_str(), &d, nullptr, &st);
  }
  long long n = 1;
  for (long a : axes)
    n *= a;
  std::vector<double> data(static_cast<size_t>(n));
  for (long long k = 0; k < n; ++k)
    data[static_cast<size_t>(k)] = values(k);
  // Raw values as stored: no scaling while writing.
  fits_set_bscale(f, 1.0, 0.0, &st);
  if (spec.compression) {
    // The library takes a compressed image's values only in the image's own type. Undefined
    // values are flagged as a compressing tool flags them, or quantised tiles would lose them.
    const auto write = [&](auto type, int code) {
      std::vector<decltype(type)> values(data.size());
      for (size_t k = 0; k < data.size(); ++k)
        values[k] = spec.bitpix > 0 ? static_cast<decltype(type)>(std::lround(data[k]))
                                    : static_cast<decltype(type)>(data[k]);
      decltype(type) flag = spec.bitpix > 0 ? 0 : static_cast<decltype(type)>(-9.11912e-36);
      for (auto &v : values)
        if (v != v)
          v = flag;
      fits_write_imgnull(f, code, 1, n, values.data(), spec.bitpix > 0 ? nullptr : &flag, &st);
    };
    switch (spec.bitpix) {
    case BYTE_IMG:
      write((unsigned char)0, TBYTE);
      break;
    case SHORT_IMG:
      write(short(0), TSHORT);
      break;
    case LONG_IMG:
      write(int(0), TINT);
      break;
    case FLOAT_IMG:
      write(0.0f, TFLOAT);
      break;
    default:
      write(0.0, TDOUBLE);
    }
  } else {
    fits_write_img(f, TDOUBLE, 1, n, data.data(), &st);
  }
  fits_close_file(f, &st);
  ASSERT_EQ(st, 0);
}

// The raw elements of the first image HDU holding data, through CFITSIO with its own scaling;
// with `undefined`, undefined ones are read as that value.
inline std::vector<double> ReadAllElements(const std::string &name, std::vector<long> &axes,
                                           double *undefined = nullptr) {
  fitsfile *f = nullptr;
  int st = 0, naxis = 0, bitpix = 0, type = 0;
  std::vector<double> out;
  if (fits_open_diskfile(&f, name.c_str(), READONLY, &st))
    return out;
  for (int hdu = 1; !st; ++hdu) {
    fits_movabs_hdu(f, hdu, &type, &st);
    long naxes[3] = {0, 0, 0};
    fits_get_img_param(f, 3, &bitpix, &naxis, naxes, &st);
    if (!st && naxis > 0) {
      axes.assign(naxes, naxes + naxis);
      long long n = 1;
      for (long a : axes)
        n *= a;
      out.resize(static_cast<size_t>(n));
      int anyNull = 0;
      fits_read_img(f, TDOUBLE, 1, n, undefined, out.data(), &anyNull, &st);
      break;
    }
  }
  fits_close_file(f, &st);
  return out;
}

// Values as the library reads them from the reader's own handle, as V with the scale set.
template <class V>
std::vector<V> LibraryValues(FitsReader &reader, LONGLONG first, LONGLONG n, int code) {
  std::vector<V> out(static_cast<size_t>(n));
  V undefined = std::numeric_limits<V>::quiet_NaN();
  int st = 0, anyNull = 0;
  fits_read_img(reader.file, code, first, n, &undefined, out.data(), &anyNull, &st);
  EXPECT_EQ(st, 0);
  return out;
}

// The same bits (a zero's sign too), or both undefined; a failure names the first value apart
// and how many are.
template <class V> bool SameValues(const std::vector<V> &a, const std::vector<V> &b) {
  if (a.size() != b.size()) {
    ADD_FAILURE() << a.size() << " values against " << b.size();
    return false;
  }
  size_t first = a.size(), apart = 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (!(std::memcmp(&a[i], &b[i], sizeof(V)) == 0 || (a[i] != a[i] && b[i] != b[i]))) {
      first = std::min(first, i);
      ++apart;
    }
  if (apart == 0)
    return true;
  ADD_FAILURE() << apart << " of " << a.size() << " values differ, the first " << first << ": "
                << a[first] << " against " << b[first];
  return false;
}

// The files of a test whose checks run in limited children (testlimits::MadeOnce), each written
// in a process of its own.
class FilesWrittenOnce : public testlimits::MadeOnce {
public:
  // WriteFitsFile in a process of its own, so that the writing leaves the reading's peak
  // unraised; nothing where the test's own run has written the file. The library's compressor
  // takes and frees its state for each tile: the writer keeps what it freed, as giving it back
  // to the system for every tile took most of a large frame's seconds.
  template <class V> bool Write(const std::string &path, const FitsSpec &spec, V values) const {
    if (!Makes())
      return true;
    const pid_t writer = fork();
    if (writer == 0) {
      mallopt(M_TRIM_THRESHOLD, 1 << 30);
      WriteFitsFile(path, spec, values);
      std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = -1;
    return writer > 0 && waitpid(writer, &status, 0) == writer && status == 0;
  }
};

inline std::string KeyString(const std::string &name, const char *key) {
  fitsfile *f = nullptr;
  int st = 0, type = 0;
  char value[FLEN_VALUE] = "";
  fits_open_diskfile(&f, name.c_str(), READONLY, &st);
  // The keywords of a compressed image live in the extension.
  int hdus = 0;
  fits_get_num_hdus(f, &hdus, &st);
  fits_movabs_hdu(f, hdus, &type, &st);
  if (fits_read_key(f, TSTRING, key, value, nullptr, &st))
    value[0] = 0;
  int ignored = 0;
  fits_close_file(f, &ignored);
  return st ? std::string() : std::string(value);
}

} // namespace imagefiles_test

// Damaged FITS files read the same way every time in one process, and a failed read leaves no
// pixels behind.

#include "image/decode/load_context.h"
#include "image/files/fits_reader.h"
#include "image/files/image_file_read.h"

#include "base/datafile/file_kind.h"
#include "fits_test_util.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace imagefiles_test;

namespace {

constexpr long kW = 40, kH = 30;

// Stored samples of a grey frame, about half of which the reader's conversion to unsigned
// 16 bits overflows: negative for both types, beyond 65535 for floats too.
double OverflowingSample(long long k, int bitpix) {
  if (k % 2)
    return double((k * 37) % 1000);
  return bitpix < 0 && k % 4 == 0 ? 1.0e7 + double(k) : -1000.0 - double(k);
}

// The words of every pixel of the context's image, or empty without one.
std::vector<uint16_t> Words(const ImageFileIter &it) {
  std::vector<uint16_t> out;
  if (!it.array)
    return out;
  for (int y = 0; y < int(it.array->DimSize(1)); ++y)
    for (int x = 0; x < int(it.array->DimSize(0)); ++x)
      for (uint16_t w : PixelAt(*it.array, x, y).w)
        out.push_back(w);
  return out;
}

void ExpectFailed(const ImageFileIter &it, const std::string &what) {
  EXPECT_STREQ(it.error.text, kFitsReadError) << what;
  EXPECT_EQ(it.severity, -1) << what;
  EXPECT_EQ(it.source, SrcNone) << what;
  EXPECT_EQ(it.array, nullptr) << what;
}

// The kinds of frame each test reads: the 16-bit ones take the reader's own path of stored
// words when the file is whole.
struct Kind {
  const char *what;
  int bitpix;
  double bzero;
};
constexpr Kind kKinds[] = {
    {"float", -32, 0}, {"16-bit, BZERO 0", 16, 0}, {"16-bit, BZERO 32768", 16, 32768}};

} // namespace

TEST(FitsRepeatRead, FileCutInsideItsDataUnitFailsEveryTime) {
  // The last of the samples are not in the file. The library fails to load their record; where
  // its conversion of the values it did not read then overflows, the overflow hid the failure.
  // Reads of a sound file of the same kind between the damaged ones leave overflowing values
  // where that conversion looks. BZERO 0 clips negative samples, 32768 flips the sign.
  for (const Kind &c : kKinds) {
    const std::string sound = TempPath("repeat_sound.fits");
    const std::string cut = TempPath("repeat_cut.fits");
    const std::vector<std::pair<std::string, double>> keys = {{"BZERO", c.bzero}};
    for (const std::string &name : {sound, cut})
      WriteFitsFile(name, {c.bitpix, {kW, kH}, {}, c.bzero ? keys : decltype(keys){}},
                    [&](long long k) { return OverflowingSample(k, c.bitpix); });
    std::filesystem::resize_file(cut, 2880 + kW * kH * (std::abs(c.bitpix) / 8) - 100);

    std::vector<uint16_t> first;
    ImageFileIter kept(nullptr, nullptr); // one context across all loads, as a window's
    for (int round = 0; round < 4; ++round) {
      const std::string what = std::string(c.what) + ", read " + std::to_string(round);
      {
        FitsReader reader;
        ASSERT_EQ(reader.Open(sound.c_str()), 1) << what;
        ImageFileIter it(nullptr, nullptr);
        ASSERT_TRUE(reader.ReadFrame(0, true, it)) << what;
        if (round == 0)
          first = Words(it);
        EXPECT_FALSE(first.empty()) << what;
        EXPECT_EQ(Words(it), first) << what;
      }
      {
        FitsReader reader;
        ASSERT_EQ(reader.Open(cut.c_str()), 1) << what;
        for (int again = 0; again < 2; ++again) {
          ImageFileIter it(nullptr, nullptr);
          EXPECT_FALSE(reader.ReadFrame(0, true, it)) << what;
          ExpectFailed(it, what + " through the reader, " + std::to_string(again));
        }
      }
      {
        ImageFileIter it(nullptr, nullptr);
        EXPECT_FALSE(LoadImageFile(it, cut.c_str(), 0, true, 1)) << what;
        ExpectFailed(it, what + " loaded");
      }
      ASSERT_TRUE(LoadImageFile(kept, sound.c_str(), 0, true, 1)) << what;
      for (int again = 0; again < 2; ++again) { // the second read takes the context's reader
        EXPECT_FALSE(LoadImageFile(kept, cut.c_str(), 0, true, 1)) << what;
        ExpectFailed(kept, what + " loaded into a kept context, " + std::to_string(again));
      }
    }
  }
}

TEST(FitsRepeatRead, FileWithoutTheLastPaddingReadsAsAWholeOne) {
  // Some writers leave out the padding of the last record. All samples are there: the frame
  // reads as the padded file does, every time.
  const long w = 601, h = 400;
  for (const Kind &c : kKinds) {
    const std::string whole = TempPath("padded.fits");
    const std::string bare = TempPath("unpadded.fits");
    const std::vector<std::pair<std::string, double>> keys = {{"BZERO", c.bzero}};
    for (const std::string &name : {whole, bare})
      WriteFitsFile(name, {c.bitpix, {w, h}, {}, c.bzero ? keys : decltype(keys){}},
                    [&](long long k) { return double((k * 37) % 5000); });
    const long data = w * h * (std::abs(c.bitpix) / 8);
    ASSERT_NE(data % 2880, 0) << c.what;
    std::filesystem::resize_file(bare, 2880 + data);
    ImageFileIter padded(nullptr, nullptr);
    ASSERT_TRUE(LoadImageFile(padded, whole.c_str(), 0, true, 1)) << c.what;
    ASSERT_EQ(padded.error.text, nullptr) << c.what;
    for (int round = 0; round < 3; ++round) {
      ImageFileIter it(nullptr, nullptr);
      EXPECT_TRUE(LoadImageFile(it, bare.c_str(), 0, true, 1)) << c.what;
      EXPECT_EQ(it.error.text, nullptr) << c.what << ", read " << round;
      EXPECT_EQ(Words(it), Words(padded)) << c.what << ", read " << round;
    }
  }
}

TEST(FitsRepeatRead, FileCutAfterItWasOpenedFailsEveryTime) {
  // The file shrinks under an open reader, as one still being written can: the library fails
  // to load the record cut short but takes it as loaded, so the reader must not read through
  // that state again.
  const std::string name = TempPath("repeat_shrunk.fits");
  const std::vector<std::pair<std::string, double>> keys = {{"BZERO", 32768}};
  WriteFitsFile(name, {16, {kW, kH}, {}, keys}, [](long long k) { return double(k % 1000); });
  FitsReader reader;
  ASSERT_EQ(reader.Open(name.c_str()), 1);
  std::filesystem::resize_file(name, 2880 + kW * kH * 2 + 100);
  for (int again = 0; again < 3; ++again) {
    ImageFileIter it(nullptr, nullptr);
    EXPECT_FALSE(reader.ReadFrame(0, true, it)) << again;
    ExpectFailed(it, "read " + std::to_string(again));
  }
}

TEST(FitsRepeatRead, FailedGreyReadLeavesNoPixels) {
  // Gzip tiles of one row: the stream of stored row 290, in a later band than the first, is
  // damaged inside, which only its decompression finds. The image made for the earlier bands is
  // dropped, with a context of its own and with one that held a sound image of the same size.
  const long w = 41, h = 301;
  const std::string name = TempPath("gzip_bad_tile.fits");
  const std::string sound = TempPath("gzip_sound.fits");
  for (const std::string &file : {name, sound}) {
    fitsfile *f = nullptr;
    int st = 0;
    ASSERT_EQ(fits_create_diskfile(&f, file.c_str(), &st), 0);
    long tile[2] = {w, 1}, axes[2] = {w, h};
    fits_set_compression_type(f, GZIP_1, &st);
    fits_set_tile_dim(f, 2, tile, &st);
    fits_create_img(f, SHORT_IMG, 2, axes, &st);
    std::vector<short> data(static_cast<size_t>(w * h));
    for (long k = 0; k < w * h; ++k)
      data[static_cast<size_t>(k)] = static_cast<short>((k * 7919) % 30000);
    fits_write_img(f, TSHORT, 1, w * h, data.data(), &st);
    fits_close_file(f, &st);
    ASSERT_EQ(st, 0);
  }
  {
    fitsfile *f = nullptr;
    int st = 0, type = 0;
    fits_open_diskfile(&f, name.c_str(), READONLY, &st);
    fits_movabs_hdu(f, 2, &type, &st);
    LONGLONG headStart = 0, dataStart = 0, dataEnd = 0, length = 0, offset = 0;
    long rowBytes = 0, rows = 0;
    fits_get_hduaddrll(f, &headStart, &dataStart, &dataEnd, &st);
    fits_read_key(f, TLONG, "NAXIS1", &rowBytes, nullptr, &st);
    fits_read_key(f, TLONG, "NAXIS2", &rows, nullptr, &st);
    fits_read_descriptll(f, 1, 291, &length, &offset, &st);
    fits_close_file(f, &st);
    ASSERT_EQ(st, 0);
    ASSERT_GT(length, 20);
    std::fstream io(name, std::ios::in | std::ios::out | std::ios::binary);
    io.seekp(static_cast<std::streamoff>(dataStart + rowBytes * rows + offset + 10));
    io.write(std::string(static_cast<size_t>(length - 20), '\xFF').data(), length - 20);
    ASSERT_TRUE(io.good());
  }
  for (int bayerCode : {-1, 1}) {
    const std::string what = "Bayer code " + std::to_string(bayerCode);
    FitsReader reader;
    ASSERT_EQ(reader.Open(name.c_str()), 1) << what;
    for (int again = 0; again < 3; ++again) {
      ImageFileIter it(nullptr, nullptr);
      it.bayerCode = bayerCode;
      EXPECT_FALSE(reader.ReadFrame(0, true, it)) << what;
      ExpectFailed(it, what + ", read " + std::to_string(again));
    }
    ImageFileIter kept(nullptr, nullptr);
    kept.bayerCode = bayerCode;
    for (int again = 0; again < 3; ++again) {
      ASSERT_TRUE(LoadImageFile(kept, sound.c_str(), 0, true, 1)) << what;
      EXPECT_FALSE(LoadImageFile(kept, name.c_str(), 0, true, 1)) << what;
      ExpectFailed(kept, what + ", loaded " + std::to_string(again));
    }
  }
}

TEST(FitsRepeatRead, FileReplacedUnderItsNameIsReadAfresh) {
  // A context keeps the file open for its further frames; a file put in its place, by a rename
  // over the name or written again where it lies (same size, new time), is read afresh. The
  // temperature tells the versions apart in the header alone.
  const std::string name = TempPath("replaced.fits");
  const std::string next = TempPath("replacement.fits");
  auto write = [](const std::string &file, int version) {
    const std::vector<std::pair<std::string, double>> keys = {{"BZERO", 32768},
                                                              {"CCD-TEMP", -10.0 * version}};
    WriteFitsFile(file, {16, {kW, kH}, {}, keys},
                  [version](long long k) { return double((k * 7 + version * 1000) % 30000); });
  };
  write(name, 1);
  ImageFileIter kept(nullptr, nullptr);
  ASSERT_TRUE(LoadImageFile(kept, name.c_str(), 0, true, FK_BINARY));
  std::vector<uint16_t> before = Words(kept);
  ASSERT_FALSE(before.empty());
  // The kept context reads the version now in place: its header and the pixels a context of
  // its own reads.
  auto expectVersion = [&](int version) {
    SCOPED_TRACE(version);
    ASSERT_TRUE(ReadImageFileInfo(kept, name.c_str(), 0, FK_BINARY));
    EXPECT_DOUBLE_EQ(kept.temperature, -10.0 * version);
    ASSERT_TRUE(LoadImageFile(kept, name.c_str(), 0, true, FK_BINARY));
    ImageFileIter own(nullptr, nullptr);
    ASSERT_TRUE(LoadImageFile(own, name.c_str(), 0, true, FK_BINARY));
    const std::vector<uint16_t> now = Words(kept);
    EXPECT_NE(now, before);
    EXPECT_EQ(now, Words(own));
    before = now;
  };

  // Renamed over the name.
  write(next, 2);
  std::filesystem::rename(next, name);
  expectVersion(2);

  // The same inode written again with bytes of the same length, its time moved by a
  // nanosecond.
  struct stat old {};
  ASSERT_EQ(stat(name.c_str(), &old), 0);
  write(next, 3);
  {
    std::ifstream in(next, std::ios::binary);
    std::fstream out(name, std::ios::binary | std::ios::in | std::ios::out);
    out << in.rdbuf();
  }
  std::filesystem::remove(next);
  const timespec times[2] = {old.st_atim, {old.st_mtim.tv_sec, old.st_mtim.tv_nsec ^ 1}};
  ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
  struct stat now {};
  ASSERT_EQ(stat(name.c_str(), &now), 0);
  ASSERT_EQ(now.st_ino, old.st_ino);
  ASSERT_EQ(now.st_size, old.st_size);
  expectVersion(3);
}

// The memory a FITS load takes, counted whole: the picture, the samples and the decoded tiles
// together, and for a whole file packed with gzip the images it unpacks to beside the load. What
// does not fit in the memory the process can obtain, under its limits or its control group's, is
// refused with the sizes before it is taken; sound frames of real sizes load.

#include "base/array/memory_room.h"
#include "base/datafile/file_kind.h"
#include "image/files/fits_reader.h"
#include "image/files/image_file_read.h"
#include "image/files/image_file_texts.h"

#include "fits_test_util.h"
#include "support/child_limits.h"

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace imagefiles_test;

namespace {

constexpr size_t kMiB = size_t{1} << 20;

// A constant 16-bit frame of side x side in HCOMPRESS tiles of tileRows rows, written by the
// library as fpack writes it.
std::string ConstantHcompress(long side, long tileRows, const std::string &to) {
  fitsfile *f = nullptr;
  int st = 0;
  std::remove(to.c_str());
  fits_create_diskfile(&f, to.c_str(), &st);
  fits_create_img(f, SHORT_IMG, 0, nullptr, &st);
  fits_set_compression_type(f, HCOMPRESS_1, &st);
  long tile[] = {side, tileRows}, axes[] = {side, side};
  fits_set_tile_dim(f, 2, tile, &st);
  fits_create_img(f, SHORT_IMG, 2, axes, &st);
  std::vector<short> rows(static_cast<size_t>(side) * 100, 1000);
  for (long y = 0; y < side && !st; y += 100) {
    const long n = std::min(100L, side - y);
    fits_write_img(f, TSHORT, y * side + 1, n * side, rows.data(), &st);
  }
  fits_close_file(f, &st);
  EXPECT_EQ(st, 0) << to;
  return to;
}

// A light of a 24-MP camera, 6000 x 4000 16-bit samples of noise over a sky, in Rice rows.
std::string RiceLight(const std::string &to) {
  WriteFitsFile(to, {.bitpix = 16, .axes = {6000, 4000}, .extension = true, .compression = RICE_1},
                [](long long k) { return 1200.0 + static_cast<double>((k * 2654435761u) % 97); });
  return to;
}

// The picture of a frame of w x h as the load gives it.
bool LoadsAs(const std::string &name, long w, long h) {
  // The description's reader, which keeps the file open, is let go before the load.
  std::string described_;
  bool described = false;
  {
    ImageFileIter info(nullptr, nullptr);
    described = ReadImageFileInfo(info, name.c_str(), 0, FK_BINARY);
    described_ = info.error.text ? info.error.text : "fine";
  }
  ImageFileIter loaded(nullptr, nullptr);
  const Arry *a =
      LoadImageFile(loaded, name.c_str(), 0, true, FK_BINARY) ? loaded.GetArray() : nullptr;
  const bool ok = described && a && a->DimSize(0) == w && a->DimSize(1) == h;
  if (!ok)
    std::fprintf(stderr, "%s: described: %s; loaded: %s\n", name.c_str(), described_.c_str(),
                 loaded.error.text ? loaded.error.text : "fine");
  return ok;
}

// Whether the description and the load of the file are refused for want of memory, both with
// needMB MB needed at least and roomMB MB there at most, taking less than `most` bytes to tell.
bool RefusedForRoom(const std::string &name, unsigned long long needMB, unsigned long long roomMB,
                    size_t most = 64 * kMiB) {
  const size_t before = testlimits::PeakResidentBytes();
  ImageFileIter info(nullptr, nullptr), loaded(nullptr, nullptr);
  const bool described = ReadImageFileInfo(info, name.c_str(), 0, FK_BINARY);
  const bool read = LoadImageFile(loaded, name.c_str(), 0, true, FK_BINARY);
  const size_t took = testlimits::PeakResidentBytes() - before;
  const bool ok = !described && !read && SaysNoRoom(info, needMB, roomMB) &&
                  SaysNoRoom(loaded, needMB, roomMB) && took < most;
  if (!ok)
    std::fprintf(stderr, "%s: described: %s; loaded: %s; took %zu MB\n", name.c_str(),
                 info.error.text ? info.error.text : "fine",
                 loaded.error.text ? loaded.error.text : "fine", took / kMiB);
  return ok;
}

// The frames made once for the tests below: constant frames of one HCOMPRESS tile, 8000 and 10000
// pixels square (488 and 763 MB of picture), and a 24-MP light.
struct Frames {
  std::string sound, large, light;
};

const Frames &MadeFrames() {
  static const Frames frames = [] {
    Frames f;
    f.sound = ConstantHcompress(8000, 8000, TempPath("memory_sound_8000.fits"));
    f.large = ConstantHcompress(10000, 10000, TempPath("memory_large_10000.fits"));
    f.light = RiceLight(TempPath("memory_light_24mp.fits"));
    return f;
  }();
  return frames;
}

// Control-group files of a group "box" with a limit and a usage, as a process in it sees them.
class FakeGroup {
public:
  FakeGroup(uint64_t limit, uint64_t usage) : root_(TempPath("memory_group")) {
    std::filesystem::remove_all(root_);
    Write("/proc/self/cgroup", "0::/box\n");
    Write("/sys/fs/cgroup/box/memory.max", std::to_string(limit) + "\n");
    Write("/sys/fs/cgroup/box/memory.current", std::to_string(usage) + "\n");
    Write("/sys/fs/cgroup/box/memory.stat", "anon 1\ninactive_file 0\n");
    SetControlGroupRootForTest(root_);
  }
  ~FakeGroup() {
    SetControlGroupRootForTest("");
    std::filesystem::remove_all(root_);
  }

private:
  void Write(const std::string &path, const std::string &text) {
    const std::filesystem::path file = root_ + path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }
  std::string root_;
};

// A whole FITS file packed with gzip (level 1, as gzip -1 packs): a primary header, then for each
// of `frames` an image extension of side x side 16-bit zeros, of which only `written` are there.
std::string GzipZeroFrames(const std::string &to, int frames, long side, int written) {
  gzFile out = gzopen(to.c_str(), "wb1");
  EXPECT_NE(out, nullptr);
  const auto put = [&](const std::string &bytes) {
    gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size()));
  };
  put(FitsHeader({"SIMPLE  =                    T", FitsCard("BITPIX", 16), FitsCard("NAXIS", 0),
                  "EXTEND  =                    T"}));
  const uint64_t data = (static_cast<uint64_t>(side) * side * 2 + 2879) / 2880 * 2880;
  const std::string zeros(1 << 20, '\0');
  for (int k = 0; k < frames; ++k) {
    put(FitsHeader({"XTENSION= 'IMAGE   '", FitsCard("BITPIX", 16), FitsCard("NAXIS", 2),
                    FitsCard("NAXIS1", side), FitsCard("NAXIS2", side), FitsCard("PCOUNT", 0),
                    FitsCard("GCOUNT", 1)}));
    if (k >= written)
      continue;
    for (uint64_t left = data; left > 0;) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(left, zeros.size()));
      put(zeros.substr(0, n));
      left -= n;
    }
  }
  gzclose(out);
  return to;
}

} // namespace

TEST(FitsLoadMemory, WhatALoadHoldsTogetherMustFitUnderTheProcesssLimit) {
#ifdef ORV_TEST_UNDER_ASAN
  GTEST_SKIP() << "no address-space limit under AddressSanitizer";
#else
  // Where the process may grow by 1 GB, a frame of one HCOMPRESS tile of 10000 pixels square is
  // refused at once, described and loaded, on either road of its tile: its picture alone (763 MB)
  // would fit, but with the tile decoded whole the load holds more than there is. Where it may
  // grow by 2 GB, a frame of 8000 pixels square of the same kind and a 24-MP light load.
  const Frames &f = MadeFrames();
  const bool decodeTiles = FitsReader::decodeTiles;
  EXPECT_IN_LIMITED_CHILD(testlimits::MemoryAndTime(size_t{1} << 30, 60, 300), ([&] {
                            RereadMemoryLimits();
                            bool ok = true;
                            for (const bool own : {true, false}) {
                              FitsReader::decodeTiles = own;
                              ok = RefusedForRoom(f.large, 1024, 1024) && ok;
                            }
                            FitsReader::decodeTiles = decodeTiles;
                            return ok;
                          }));
  EXPECT_IN_LIMITED_CHILD(testlimits::MemoryAndTime(size_t{2} << 30, 120, 300), ([&] {
                            RereadMemoryLimits();
                            bool ok = true;
                            for (const bool own : {true, false}) {
                              FitsReader::decodeTiles = own;
                              ok = LoadsAs(f.sound, 8000, 8000) && ok;
                            }
                            FitsReader::decodeTiles = decodeTiles;
                            return LoadsAs(f.light, 6000, 4000) && ok;
                          }));
#endif
}

TEST(FitsLoadMemory, AControlGroupsLimitBoundsTheLoad) {
  // The process in a group of 1 GB that uses 100 MB: the group's files, shown to the program,
  // bound the load where no limit of the process does (the child's own limit of 3 GB is only a
  // guard); the 10000-pixel frame is refused with the group's room, the 8000-pixel one loads.
  const Frames &f = MadeFrames();
  EXPECT_IN_LIMITED_CHILD(testlimits::MemoryAndTime(size_t{3} << 30, 120, 300), ([&] {
                            FakeGroup group(uint64_t{1} << 30, uint64_t{100} << 20);
                            const bool refused = RefusedForRoom(f.large, 1024, 924);
                            return LoadsAs(f.sound, 8000, 8000) && refused;
                          }));
  // Outside the group again, the same frame loads.
  EXPECT_TRUE(LoadsAs(f.large, 10000, 10000));
}

TEST(FitsLoadMemory, GzipImagesBeyondTheMemoryAreRefusedBeforeTheyAreUnpacked) {
#ifdef ORV_TEST_UNDER_ASAN
  GTEST_SKIP() << "no address-space limit under AddressSanitizer";
#else
  // Where the process may grow by 1 GB: a file of 30 frames of 4000 pixels square (960 MB of
  // zeros; about 1 MB packed) unpacks to more than there is beside the load of a frame, and a file
  // of 760 KB declaring a frame of 20000 pixels square loads into more: both are refused with the
  // sizes, having unpacked no more than their bound up front (64 times their bytes). A file that declares 3
  // frames of 6000 pixels square and holds the first alone is cut: refused as such once its
  // stream has been read, its frames not unpacked. The same 30 frames where 2 GB can be obtained,
  // and 6 of them under 1 GB, load.
  const std::string many = GzipZeroFrames(TempPath("memory_many.fits.gz"), 30, 4000, 30);
  const std::string few = GzipZeroFrames(TempPath("memory_few.fits.gz"), 6, 4000, 6);
  const std::string claim = GzipZeroFrames(TempPath("memory_claim.fits.gz"), 1, 20000, 0);
  {
    // The claim's frame is there in part: 760 MB of its 763.
    gzFile out = gzopen(claim.c_str(), "ab1");
    const std::string zeros(1 << 20, '\0');
    for (int mb = 0; mb < 760; ++mb)
      gzwrite(out, zeros.data(), static_cast<unsigned>(zeros.size()));
    gzclose(out);
  }
  const std::string cut = GzipZeroFrames(TempPath("memory_cut.fits.gz"), 3, 6000, 1);
  EXPECT_IN_LIMITED_CHILD(
      testlimits::MemoryAndTime(size_t{1} << 30, 60, 300), ([&] {
        RereadMemoryLimits();
        bool ok = RefusedForRoom(many, 1024, 1024, 320 * kMiB) &&
                  RefusedForRoom(claim, 1024, 1024, 320 * kMiB);
        const size_t before = testlimits::PeakResidentBytes();
        ImageFileIter loaded(nullptr, nullptr);
        if (LoadImageFile(loaded, cut.c_str(), 0, true, FK_BINARY) || !loaded.error.text ||
            std::string(loaded.error.text) != kImgTextFitsCannotOpen ||
            testlimits::PeakResidentBytes() - before > 160 * kMiB) {
          std::fprintf(stderr, "cut: %s\n", loaded.error.text ? loaded.error.text : "loaded");
          ok = false;
        }
        return LoadsAs(few, 4000, 4000) && ok;
      }));
  EXPECT_IN_LIMITED_CHILD(testlimits::MemoryAndTime(size_t{2} << 30, 60, 300), ([&] {
                            RereadMemoryLimits();
                            return LoadsAs(many, 4000, 4000);
                          }));
  for (const std::string &name : {many, few, claim, cut})
    std::remove(name.c_str());
#endif
}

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
#include "fits_tile_check_util.h"
#include "support/child_limits.h"
#include "support/memory_group.h"

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace imagefiles_test;

namespace {

constexpr size_t kMiB = size_t{1} << 20;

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

// The frames made once for the tests below: constant frames of one HCOMPRESS tile, 8000, 10000 and
// 20000 pixels square (488, 763 and 3052 MB of picture; a few kilobytes each, as the library packs
// a constant tile whatever its size), and a 24-MP light.
struct Frames {
  std::string sound, large, huge, light;
};

const Frames &MadeFrames() {
  static const Frames frames = [] {
    Frames f;
    f.sound = ConstantClaim(HCOMPRESS_1, 1000, 8000, TempPath("memory_sound_8000.fits"));
    f.large = ConstantClaim(HCOMPRESS_1, 1000, 10000, TempPath("memory_large_10000.fits"));
    f.huge = ConstantClaim(HCOMPRESS_1, 1000, 20000, TempPath("memory_huge_20000.fits"));
    f.light = RiceLight(TempPath("memory_light_24mp.fits"));
    return f;
  }();
  return frames;
}

// `bytes` as one gzip member, packed as gzip -9 packs.
std::string GzipMember(const std::string &bytes) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef *>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// A whole FITS file packed with gzip, a member for each HDU as gzip packs files written one after
// the other (its members are packed once and repeated, so that gigabytes cost a moment): a primary
// header, then for each of `frames` an image extension of side x side 16-bit zeros, of which only
// `written` are there, and then `zeroMB` MB of zeros.
std::string GzipZeroFrames(const std::string &to, int frames, long side, int written,
                           int zeroMB = 0) {
  std::ofstream out(to, std::ios::binary);
  const std::string header =
      FitsHeader({"XTENSION= 'IMAGE   '", FitsCard("BITPIX", 16), FitsCard("NAXIS", 2),
                  FitsCard("NAXIS1", side), FitsCard("NAXIS2", side), FitsCard("PCOUNT", 0),
                  FitsCard("GCOUNT", 1)});
  const uint64_t data = (static_cast<uint64_t>(side) * side * 2 + 2879) / 2880 * 2880;
  out << GzipMember(FitsHeader({"SIMPLE  =                    T", FitsCard("BITPIX", 16),
                                FitsCard("NAXIS", 0), "EXTEND  =                    T"}));
  const std::string whole = written > 0 ? GzipMember(header + std::string(data, '\0')) : "";
  const std::string alone = GzipMember(header);
  for (int k = 0; k < frames; ++k)
    out << (k < written ? whole : alone);
  const std::string megabyte = GzipMember(std::string(size_t{1} << 20, '\0'));
  for (int mb = 0; mb < zeroMB; ++mb)
    out << megabyte;
  EXPECT_TRUE(out.good()) << to;
  return to;
}

} // namespace

TEST(FitsLoadMemory, WhatALoadHoldsTogetherMustFitUnderTheProcesssLimit) {
#ifdef ORV_TEST_UNDER_ASAN
  GTEST_SKIP() << "no address-space limit under AddressSanitizer";
#else
  // Where the process may grow by 1 GB, a frame of one HCOMPRESS tile of 10000 pixels square is
  // refused at once, described and loaded, on either road of its tile: its picture alone (763 MB)
  // would fit, but with the tile decoded whole the load holds more than there is. So is one of
  // 20000 pixels square (a file of 8640 bytes) where it may grow by 4 GB: 3052 MB of picture and
  // at least 1526 of tile. Where it may grow by 2 GB, a frame of 8000 pixels square of the same
  // kind and a 24-MP light load.
  const Frames &f = MadeFrames();
  const bool decodeTiles = FitsReader::decodeTiles;
  ASSERT_LT(ReadBytes(f.huge).size(), 10000u);
  EXPECT_IN_LIMITED_CHILD(testlimits::MemoryAndTime(size_t{4} << 30, 30, 300), ([&] {
                            bool ok = true;
                            for (const bool own : {true, false}) {
                              FitsReader::decodeTiles = own;
                              ok = RefusedForRoom(f.huge, 3052 + 1526, 4096) && ok;
                            }
                            FitsReader::decodeTiles = decodeTiles;
                            return ok;
                          }));
  EXPECT_IN_LIMITED_CHILD(testlimits::MemoryAndTime(size_t{1} << 30, 60, 300), ([&] {
                            bool ok = true;
                            for (const bool own : {true, false}) {
                              FitsReader::decodeTiles = own;
                              ok = RefusedForRoom(f.large, 1024, 1024) && ok;
                            }
                            FitsReader::decodeTiles = decodeTiles;
                            return ok;
                          }));
  EXPECT_IN_LIMITED_CHILD(testlimits::MemoryAndTime(size_t{2} << 30, 120, 300), ([&] {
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
                            testlimits::MemoryGroup group(uint64_t{1} << 30, uint64_t{100} << 20);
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
  // sizes, having unpacked no more than their bound up front (64 times their bytes). A file
  // that declares 3 frames of 6000 pixels square and holds the first alone is cut: refused as such
  // once its stream has been read, its frames not unpacked. The same 30 frames where 2 GB can be
  // obtained, and 6 of them under 1 GB, load; there a file of 6 MB declaring 50 frames of 8000
  // pixels square (6400 MB) is refused having unpacked no more than its bound up front. Made in the
  // test alone, not again in each child.
  const testlimits::MadeOnce made;
  const auto make = [&](const char *name, int frames, long side, int written, int zeroMB = 0) {
    return made.Make(name, [&](const std::string &path) {
      GzipZeroFrames(path, frames, side, written, zeroMB);
    });
  };
  const std::string many = make("memory_many.fits.gz", 30, 4000, 30);
  const std::string few = make("memory_few.fits.gz", 6, 4000, 6);
  // The claim's frame is there in part: 760 MB of its 763.
  const std::string claim = make("memory_claim.fits.gz", 1, 20000, 0, 760);
  const std::string cut = make("memory_cut.fits.gz", 3, 6000, 1);
  const std::string fifty = make("memory_fifty.fits.gz", 50, 8000, 50);
  ASSERT_LT(ReadBytes(fifty).size(), 8000000u);
  EXPECT_IN_LIMITED_CHILD(
      testlimits::MemoryAndTime(size_t{1} << 30, 60, 300), ([&] {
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
  EXPECT_IN_LIMITED_CHILD(
      testlimits::MemoryAndTime(size_t{2} << 30, 60, 300),
      ([&] { return RefusedForRoom(fifty, 2048, 2048, 512 * kMiB) && LoadsAs(many, 4000, 4000); }));
#endif
}

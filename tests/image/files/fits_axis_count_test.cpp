// Headers whose axis count the FITS library cannot hold: they must be refused before the
// library parses them, at every entry that opens a FITS file by name, and without losing the
// files with a few extra axes of length 1 that writers do produce.

#include "base/datafile/file_kind.h"
#include "image/files/fits_reader.h"
#include "image/files/fits_tile_check.h"
#include "image/files/image_file_read.h"
#include "image/files/image_file_texts.h"

#include "fits_test_util.h"
#include "support/child_limits.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace imagefiles_test;

namespace {

void Write(const std::string &name, const std::string &bytes, bool gzip) {
  if (!gzip) {
    std::ofstream(name, std::ios::binary) << bytes;
    return;
  }
  gzFile out = gzopen(name.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size()));
  gzclose(out);
}

// Lengths made of the bytes that the library, overrun, would take as a pointer.
constexpr long long kHostile = 0x41414141;

} // namespace

TEST(FitsAxisCount, AxisCountsBeyondTheLibrarysTableAreRefusedAtEveryEntry) {
  const std::string empty = FitsImageHeader(false, {});
  struct Case {
    const char *what;
    std::string bytes;
    bool gzip;
    int32_t opened; // FitsReader::Open's answer
  };
  const Case cases[] = {
      {"primary, 104 axes", FitsImageHeader(false, FitsAxes(104, kHostile)), false, -1},
      {"primary, 100 axes", FitsImageHeader(false, FitsAxes(100, 2)) + FitsData(4), false, -1},
      {"primary, 999 axes", FitsImageHeader(false, FitsAxes(999, kHostile)), false, -1},
      {"primary, 104 axes, whole file gzip", FitsImageHeader(false, FitsAxes(104, kHostile)), true,
       -1},
      {"extension, 104 axes", empty + FitsImageHeader(true, FitsAxes(104, kHostile)), false, 0},
      {"extension, 100 axes", empty + FitsImageHeader(true, FitsAxes(100, 2)) + FitsData(4), false,
       0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = TempPath("axes.fits");
    Write(name, c.bytes, c.gzip);
    EXPECT_FALSE(HeaderSafeInFile(name, c.opened < 0 ? 0 : 2880));
    const char *refusal = c.opened < 0 ? kImgTextFitsCannotOpen : kImgTextFitsNoImage;
    // Each in a child: the library, handed such a header, ends the process.
    EXPECT_IN_LIMITED_CHILD(testlimits::Memory(256u << 20), [&] {
      FitsReader reader;
      if (reader.Open(name.c_str()) != c.opened || CountFitsFrames(name.c_str()) != 0)
        return false;
      std::vector<int32_t> frames;
      if (CountFileImages(name.c_str(), FK_BINARY, &frames) != 0)
        return false;
      ImageFileIter info(nullptr, nullptr);
      if (ReadImageFileInfo(info, name.c_str(), 0, FK_BINARY) ||
          std::strcmp(info.error.text ? info.error.text : "", refusal) != 0)
        return false;
      ImageFileIter load(nullptr, nullptr);
      return !LoadImageFile(load, name.c_str(), 0, true, FK_BINARY) &&
             std::strcmp(load.error.text ? load.error.text : "", refusal) == 0;
    });
  }
}

TEST(FitsAxisCount, ExtraAxesOfLengthOneStillRead) {
  const std::string empty = FitsImageHeader(false, {});
  struct Case {
    const char *what;
    std::string bytes;
  };
  const Case cases[] = {
      {"primary, 4 axes", FitsImageHeader(false, FitsAxes(4, 3)) + FitsData(9)},
      {"primary, 99 axes", FitsImageHeader(false, FitsAxes(99, 3)) + FitsData(9)},
      {"extension, 99 axes", empty + FitsImageHeader(true, FitsAxes(99, 3)) + FitsData(9)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = TempPath("axes_ok.fits");
    Write(name, c.bytes, false);
    EXPECT_EQ(CountFitsFrames(name.c_str()), 1);
    ImageFileIter it(nullptr, nullptr);
    ASSERT_TRUE(LoadImageFile(it, name.c_str(), 0, true, FK_BINARY)) << it.error.text;
    int32_t w = 0, h = 0;
    it.SourceSize(w, h);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 3);
  }
}

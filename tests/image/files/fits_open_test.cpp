// How the FITS reader opens a file: once, checking the header it then hands to the library as
// that very file (never a name the library could extend to a compressed sibling), whole files
// compressed with gzip unpacked within a bound, and header cards read as the library reads them.

#include "base/array/large_buffer.h"
#include "base/datafile/file_kind.h"
#include "image/files/fits_reader.h"
#include "image/files/fits_tile_check.h"
#include "image/files/fits_writer.h"
#include "image/files/image_file_read.h"
#include "image/files/image_file_texts.h"

#include "fits_test_util.h"
#include "support/child_limits.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace imagefiles_test;

namespace {

std::string ReadAll(const std::string &name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string &name, const std::string &bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

// The bytes, then `zeros` zero bytes, as one gzip stream (level 1: quick on long runs).
void WriteGzip(const std::string &name, const std::string &bytes, size_t zeros = 0) {
  gzFile out = gzopen(name.c_str(), "wb1");
  ASSERT_NE(out, nullptr);
  gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size()));
  const std::string chunk(1 << 20, '\0');
  for (size_t left = zeros; left > 0;) {
    const size_t n = std::min(left, chunk.size());
    gzwrite(out, chunk.data(), static_cast<unsigned>(n));
    left -= n;
  }
  gzclose(out);
}

// A header the library, handed it, dies on at once (the axis table it overruns holds pointers).
std::string CrashingHeader() { return FitsImageHeader(false, FitsAxes(104, 0x41414141)); }

std::string ErrorOf(const ImageFileIter &it) { return it.error.text ? it.error.text : ""; }

// Every pixel of two loaded images alike.
bool SamePixels(ImageFileIter &a, ImageFileIter &b) {
  Arry *x = a.GetArray(), *y = b.GetArray();
  int32_t w = 0, h = 0, w2 = 0, h2 = 0;
  a.SourceSize(w, h);
  b.SourceSize(w2, h2);
  if (!x || !y || w != w2 || h != h2 || w == 0)
    return false;
  for (int yy = 0; yy < h; ++yy)
    for (int xx = 0; xx < w; ++xx)
      if (PixelAt(*x, xx, yy).Bits() != PixelAt(*y, xx, yy).Bits())
        return false;
  return true;
}

// Writes bytes over the start of the file, in place (same file, same size).
bool Overwrite(const std::string &name, const std::string &bytes) {
  const int fd = open(name.c_str(), O_WRONLY | O_CLOEXEC);
  const bool ok =
      fd >= 0 && pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
  if (fd >= 0)
    close(fd);
  return ok;
}

// A primary image of 5 x 4 behind a header of four records, and an image extension of 6 x 5
// behind a header of some hundred records: reading the extension's header cycles the library's
// record buffers, so a move back to the primary header reads it from the file again.
void WriteTwoImagesLongSecondHeader(const std::string &name) {
  fitsfile *f = nullptr;
  int st = 0;
  long first[2] = {5, 4}, second[2] = {6, 5};
  std::vector<unsigned short> pixels(30);
  for (size_t k = 0; k < pixels.size(); ++k)
    pixels[k] = static_cast<unsigned short>(100 * k);
  fits_create_diskfile(&f, name.c_str(), &st);
  fits_create_img(f, USHORT_IMG, 2, first, &st);
  for (int k = 0; k < 120; ++k)
    fits_write_comment(f, "a shorter history", &st);
  fits_write_img(f, TUSHORT, 1, 20, pixels.data(), &st);
  fits_create_img(f, USHORT_IMG, 2, second, &st);
  for (int k = 0; k < 3000; ++k)
    fits_write_comment(f, "a long history", &st);
  fits_write_img(f, TUSHORT, 1, 30, pixels.data(), &st);
  fits_close_file(f, &st);
  ASSERT_EQ(st, 0);
}

int32_t LoadedWidth(ImageFileIter &it) {
  int32_t w = 0, h = 0;
  it.SourceSize(w, h);
  return w;
}

// The empty primary header and an extension header of the cards, as a file.
std::string ExtensionFile(const std::vector<std::string> &cards) {
  return FitsImageHeader(false, {}) + FitsHeader(cards);
}

// The first read of a whole record at `at` is answered with `bytes` (maybe none) and then the end
// of the file, as a network or user-space file system may answer; every other read as the file.
struct ShortAnswer {
  ShortAnswer(uint64_t at_ = 0, std::string bytes_ = {}) : at(at_), bytes(std::move(bytes_)) {}
  uint64_t at;
  std::string bytes;
  int state = 0; // 0 not yet asked, 1 answered in part, 2 answered
};
ShortAnswer shortAnswer;

ssize_t AnswerShortOnce(int fd, void *out, size_t n, off_t offset) {
  ShortAnswer &s = shortAnswer;
  if (s.state == 0 && static_cast<uint64_t>(offset) == s.at && n >= 2880) {
    const size_t k = std::min(n, s.bytes.size());
    std::memcpy(out, s.bytes.data(), k);
    s.state = k > 0 ? 1 : 2;
    return static_cast<ssize_t>(k);
  }
  if (s.state == 1) {
    s.state = 2;
    return 0;
  }
  return pread(fd, out, n, offset);
}

} // namespace

TEST(FitsOpen, MissingNameBesideCompressedSiblingsIsNotOpened) {
  // The library, handed a name that does not exist, opens these siblings instead.
  for (const char *suffix : {".gz", ".Z", ".z", "-z", "-gz"}) {
    SCOPED_TRACE(suffix);
    const std::string name = TempPath("missing.fits");
    const std::string sibling = name + suffix;
    WriteGzip(sibling, CrashingHeader());
    EXPECT_IN_LIMITED_CHILD(testlimits::Memory(256u << 20), [&] {
      FitsReader reader;
      if (reader.Open(name.c_str()) != -1 || CountFitsFrames(name.c_str()) != 0)
        return false;
      std::vector<int32_t> frames;
      if (CountFileImages(name.c_str(), FK_FITS, &frames) != 0)
        return false;
      ImageFileIter info(nullptr, nullptr);
      if (ReadImageFileInfo(info, name.c_str(), 0, FK_FITS) ||
          ErrorOf(info) != kImgTextFitsCannotOpen)
        return false;
      ImageFileIter load(nullptr, nullptr);
      return !LoadImageFile(load, name.c_str(), 0, true, FK_FITS) &&
             ErrorOf(load) == kImgTextFitsCannotOpen;
    });
    std::remove(sibling.c_str());
  }
}

TEST(FitsOpen, TheFileOpenedIsTheFileRead) {
  // A frame removed after it was opened (as while the read-ahead loads it) is still read from
  // what was opened, and a crafted sibling that appears meanwhile is never looked at.
  const std::string name = TempPath("removed.fits");
  WriteFitsFile(name, {16, {6, 5}, {}, {}}, [](long long k) { return double(k); });
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(256u << 20), [&] {
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    FitsReader reader;
    if (fd < 0 || reader.Open(name.c_str()) != 1 || unlink(name.c_str()) != 0)
      return false;
    WriteGzip(name + ".gz", CrashingHeader());
    ImageFileIter it(nullptr, nullptr);
    int32_t w = 0;
    int32_t h = 0;
    reader.ReadFrame(0, true, it);
    it.SourceSize(w, h);
    return w == 6 && h == 5 && CountFitsFrames(name.c_str(), fd) == 1 &&
           CountFitsFrames(name.c_str()) == 0;
  });
}

TEST(FitsOpen, KeptReaderMovingBackNeverParsesARewrittenHeader) {
  // The file's head is rewritten in place with a header the library dies on, its time put back:
  // the kept reader takes the file for the one it opened and moves back to the first header,
  // which the library then reads again. What it reads there is no longer what was checked: a
  // read error, as is the file opened afresh (its new header is refused).
  const std::string name = TempPath("rewritten.fits");
  WriteTwoImagesLongSecondHeader(name);
  // 104 axes of length 1: header and data take the first HDU's place, so the library moves there
  // without complaint (and overruns its axis table).
  const std::string hostile = FitsImageHeader(false, FitsAxes(104, 1)) + FitsData(1);
  ASSERT_EQ(ReadAll(name).substr(0, hostile.size()).find("XTENSION"), std::string::npos);
  EXPECT_IN_LIMITED_CHILD(testlimits::MemoryAndTime(256u << 20, 30, 60), [&] {
    ImageFileIter it(nullptr, nullptr);
    if (!LoadImageFile(it, name.c_str(), 1, true, FK_BINARY) || LoadedWidth(it) != 6)
      return false;
    struct stat before {};
    if (stat(name.c_str(), &before) != 0 || !Overwrite(name, hostile))
      return false;
    timespec times[2];
    times[0] = before.st_atim;
    times[1] = before.st_mtim;
    if (utimensat(AT_FDCWD, name.c_str(), times, 0) != 0)
      return false;
    ImageFileIter fresh(nullptr, nullptr);
    return !LoadImageFile(it, name.c_str(), 0, true, FK_BINARY) && ErrorOf(it) == kFitsReadError &&
           !LoadImageFile(fresh, name.c_str(), 0, true, FK_BINARY) &&
           ErrorOf(fresh) == kImgTextFitsCannotOpen;
  });
}

TEST(FitsOpen, HeadRewrittenWhileFilesAreReadNeverReachesTheLibraryUnchecked) {
  // One thread turns the file's head back and forth between its own header and one the library
  // dies on, in place, while the other loads its frames again and again: whatever a check saw is
  // what the library parses.
  const std::string name = TempPath("flipping.fits");
  WriteTwoImagesLongSecondHeader(name);
  const std::string hostile = CrashingHeader();
  const std::string own = ReadAll(name).substr(0, hostile.size());
  EXPECT_IN_LIMITED_CHILD(testlimits::MemoryAndTime(512u << 20, 60, 60), [&] {
    std::atomic<bool> done{false};
    std::thread flipper([&] {
      for (bool turn = false; !done; turn = !turn)
        Overwrite(name, turn ? hostile : own);
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int loaded = 0;
    for (int k = 0; k < 20000 && std::chrono::steady_clock::now() < until; ++k) {
      ImageFileIter it(nullptr, nullptr);
      loaded += LoadImageFile(it, name.c_str(), k & 1, true, FK_BINARY) ? 1 : 0;
      loaded += LoadImageFile(it, name.c_str(), 0, true, FK_BINARY) ? 1 : 0;
    }
    done = true;
    flipper.join();
    return Overwrite(name, own) && loaded >= 0;
  });
  ImageFileIter it(nullptr, nullptr);
  EXPECT_TRUE(LoadImageFile(it, name.c_str(), 1, true, FK_BINARY));
  EXPECT_EQ(LoadedWidth(it), 6);
}

TEST(FitsOpen, AHeadReadShortForItsCheckIsNotGivenToTheLibrary) {
  // The check's read of a header comes back empty or short (with a sound header in it), the
  // library's a moment later whole, with a header it dies on. Nothing the check did not see may
  // reach the library: the file is refused, or the walk ends before that header.
  const std::string sound =
      FitsHeader({"SIMPLE  =                    T", FitsCard("BITPIX", 16), FitsCard("NAXIS", 2),
                  FitsCard("NAXIS1", 4), FitsCard("NAXIS2", 4)});
  const std::string soundExtension = FitsHeader(
      {"XTENSION= 'IMAGE   '", FitsCard("BITPIX", 16), FitsCard("NAXIS", 2), FitsCard("NAXIS1", 4),
       FitsCard("NAXIS2", 4), FitsCard("PCOUNT", 0), FitsCard("GCOUNT", 1)});
  struct Case {
    const char *what;
    std::string file;
    uint64_t at;
    std::string answer;
  };
  const Case cases[] = {
      {"the head read empty", CrashingHeader(), 0, ""},
      {"the head read short", CrashingHeader(), 0, sound.substr(0, 6 * 80)},
      {"an extension's head read short",
       FitsImageHeader(false, {}) + FitsImageHeader(true, FitsAxes(104, 1)) + FitsData(1), 2880,
       soundExtension.substr(0, 8 * 80)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = TempPath("short_read.fits");
    WriteAll(name, c.file);
    EXPECT_IN_LIMITED_CHILD(testlimits::MemoryAndTime(256u << 20, 30, 60), [&] {
      const PositionedReadScope answered(AnswerShortOnce);
      shortAnswer = ShortAnswer(c.at, c.answer);
      ImageFileIter load(nullptr, nullptr);
      const bool loaded = LoadImageFile(load, name.c_str(), 0, true, FK_BINARY);
      shortAnswer = ShortAnswer(c.at, c.answer);
      FitsReader reader;
      return !loaded && !ErrorOf(load).empty() && reader.Open(name.c_str()) <= 0;
    });
  }
}

TEST(FitsOpen, GzipOfPartRecordsIsCompletedWithZeros) {
  // The library reads whole records: a stream that unpacks to a part record (a 3 x 2 x 4 float
  // cube without the padding of its data) must be given as whole records, completed with zeros,
  // and read as the padded file is.
  const std::string plain = TempPath("cube32.fits");
  WriteFitsFile(plain, {-32, {3, 2, 4}, {}, {}}, [](long long k) { return double(k) / 24; });
  const std::string whole = ReadAll(plain);
  ASSERT_EQ(whole.size(), 5760u);
  const std::string packed = TempPath("cube32_packed.fits");
  WriteGzip(packed, whole.substr(0, 2880 + 3 * 2 * 4 * 4));

  FitsFileBytes bytes;
  ASSERT_TRUE(bytes.Open(packed.c_str()));
  ASSERT_TRUE(bytes.Unpacked());
  EXPECT_EQ(bytes.Size(), 2976u);
  ASSERT_EQ(bytes.LibrarySize(), 5760u);
  std::string memory(5760 + 10, 'x');
  ASSERT_EQ(bytes.LibraryRead(0, memory.data(), memory.size()), 5760u);
  EXPECT_EQ(memory.substr(0, 2976), whole.substr(0, 2976));
  EXPECT_EQ(memory.substr(2976, 5760 - 2976), std::string(5760 - 2976, '\0'));
  EXPECT_EQ(bytes.LibraryRead(5760, memory.data(), 10), 0u);

  ImageFileIter a(nullptr, nullptr), b(nullptr, nullptr);
  ASSERT_TRUE(LoadImageFile(a, plain.c_str(), 0, true, FK_BINARY)) << ErrorOf(a);
  ASSERT_TRUE(LoadImageFile(b, packed.c_str(), 0, true, FK_BINARY)) << ErrorOf(b);
  EXPECT_TRUE(SamePixels(a, b));
}

TEST(FitsOpen, GzipFilesReachTheLibraryThroughOurBoundedReads) {
  // Unpacked bytes go to the library as a file's do, through our driver: in a memory file of its
  // own the library took records it made up past the end for part of the file, and read them
  // back from past the buffer. A file whose header puts its data past its end reads the same
  // every time (where the library reads past the end, it finds zeros).
  const std::string plain = std::string(ORV_TEST_DATA_DIR) + "/fits/header_past_its_data.fits";
  const std::string packed = TempPath("header_past_its_data.fits");
  WriteGzip(packed, ReadAll(plain));
  FitsReader reader;
  ASSERT_GE(reader.Open(packed.c_str()), 1);
  ASSERT_NE(reader.file, nullptr);
  EXPECT_EQ(std::string(reader.file->Fptr->filename).rfind("orvheld://", 0), 0u)
      << reader.file->Fptr->filename;
  reader.Close();

  for (const std::string &name : {plain, packed}) {
    SCOPED_TRACE(name);
    ImageFileIter a(nullptr, nullptr), b(nullptr, nullptr);
    const bool read = LoadImageFile(a, name.c_str(), 0, true, FK_BINARY);
    // Memory the second read may get, filled with other bytes first.
    for (size_t n = 8; n <= (size_t{1} << 16); n *= 2) {
      LargeVector<uint16_t> dirty(n, 0x5A5A);
      volatile uint16_t sink = dirty[n / 2];
      (void)sink;
    }
    EXPECT_EQ(LoadImageFile(b, name.c_str(), 0, true, FK_BINARY), read);
    EXPECT_EQ(ErrorOf(b), ErrorOf(a));
    if (read) {
      EXPECT_TRUE(SamePixels(a, b));
    }
  }
}

TEST(FitsOpen, WholeFileGzipIsRead) {
  // Written by our own writer, then compressed whole.
  const Arry image = MakeImage(7, 5, [](int x, int y, int word) {
    return static_cast<uint16_t>(Pattern(x, y, 7) + 1000 * word);
  });
  const std::string plain = TempPath("plain.fits");
  const FitsWriteOptions options;
  ASSERT_EQ(WriteFitsRGB16(plain.c_str(), image, false, FitsModeColour, "gzip", &options), nullptr);
  ImageFileIter a(nullptr, nullptr);
  ASSERT_TRUE(LoadImageFile(a, plain.c_str(), 0, true, FK_BINARY)) << ErrorOf(a);
  // Also under the name gzip gives it.
  for (const char *name : {"packed.fits", "packed.fits.gz"}) {
    SCOPED_TRACE(name);
    const std::string packed = TempPath(name);
    WriteGzip(packed, ReadAll(plain));
    std::vector<int32_t> frames;
    EXPECT_EQ(CountFileImages(packed.c_str(), FK_BINARY, &frames), -1);
    ImageFileIter b(nullptr, nullptr);
    ASSERT_TRUE(LoadImageFile(b, packed.c_str(), 0, true, FK_BINARY)) << ErrorOf(b);
    EXPECT_TRUE(SamePixels(a, b));
  }

  // Frames of an extension after an empty primary HDU: each header inside the stream is checked
  // before the library moves to it.
  const std::string cube = TempPath("cube.fits");
  WriteFitsFile(cube, {16, {4, 3, 6}, {}, {}, true}, [](long long k) { return double(k); });
  WriteGzip(cube, ReadAll(cube));
  EXPECT_EQ(CountFitsFrames(cube.c_str()), 2);
  FitsReader reader;
  ASSERT_EQ(reader.Open(cube.c_str()), 2);
  ImageFileIter it(nullptr, nullptr);
  reader.ReadFrame(1, true, it);
  int32_t w = 0, h = 0;
  it.SourceSize(w, h);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 3);
}

TEST(FitsOpen, HostileGzipIsRefusedWithinItsBound) {
  const std::string good = TempPath("good.fits");
  WriteFitsFile(good, {16, {16, 16}, {}, {}}, [](long long k) { return double(k); });
  const std::string name = TempPath("hostile.fits");
  WriteGzip(name, ReadAll(good));
  const std::string stream = ReadAll(name);
  struct Case {
    const char *what;
    std::string bytes; // empty: a bomb written by the case itself
  };
  std::string badCrc = stream;
  badCrc[badCrc.size() - 6] ^= 0x55;
  const Case cases[] = {
      {"unpacks far beyond its size", ""},
      {"cut in the middle", stream.substr(0, stream.size() / 2)},
      {"check sum wrong", badCrc},
      {"no deflate data after the magic", std::string("\x1f\x8b\x08\x00garbage", 12)},
  };
  EXPECT_LE(FitsFileBytes::GzipUnpackBound(1000), uint64_t{65} << 20);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.bytes.empty()) // a header of a small frame over 128 MB of zeros: about 130 KB
      WriteGzip(name, FitsImageHeader(false, {16, 16}), size_t{128} << 20);
    else
      WriteAll(name, c.bytes);
    EXPECT_IN_LIMITED_CHILD(testlimits::Memory(160u << 20), [&] {
      FitsReader reader;
      ImageFileIter load(nullptr, nullptr);
      return reader.Open(name.c_str()) == -1 &&
             !LoadImageFile(load, name.c_str(), 0, true, FK_BINARY) &&
             ErrorOf(load) == kImgTextFitsCannotOpen;
    });
  }
}

TEST(FitsOpen, GzipOfAFrameBeyondTheUpFrontBoundIsReadAsItsHeaderDeclares) {
  // A zero frame of 72 MB, its whole file packed by gzip, packs more than 64:1: beyond what the
  // stream's bytes allow up front, its unpacking is bounded by the frame its header declares
  // (plausible for the stream and the memory the process can obtain), and it reads as the plain file. A stream
  // that does not hold the frame its header declares (noise shorter than the frame), and one
  // running on past it (zeros), are refused without taking the memory claimed.
  constexpr long kSide = 3000;
  const std::string plain = TempPath("zeros_f64.fits"), packed = TempPath("zeros_f64_packed.fits");
  WriteFitsFile(plain, {.bitpix = -64, .axes = {kSide, kSide}}, [](long long) { return 0.0; });
  WriteGzip(packed, ReadAll(plain));
  ASSERT_LT(std::filesystem::file_size(packed) * 64, std::filesystem::file_size(plain));
  {
    ImageFileIter info(nullptr, nullptr), a(nullptr, nullptr), b(nullptr, nullptr);
    EXPECT_TRUE(ReadImageFileInfo(info, packed.c_str(), 0, FK_BINARY)) << ErrorOf(info);
    ASSERT_TRUE(LoadImageFile(a, plain.c_str(), 0, true, FK_BINARY)) << ErrorOf(a);
    ASSERT_TRUE(LoadImageFile(b, packed.c_str(), 0, true, FK_BINARY)) << ErrorOf(b);
    EXPECT_TRUE(SamePixels(a, b));
  }
  std::remove(plain.c_str());
  // Ten such layers declared (720 MB): their noise takes what deflate needs at least for them,
  // but holds 1 MB; or zeros 100 MB past the frame.
  const std::string header =
      FitsHeader({"SIMPLE  =                    T", FitsCard("BITPIX", -64), FitsCard("NAXIS", 3),
                  FitsCard("NAXIS1", kSide), FitsCard("NAXIS2", kSide), FitsCard("NAXIS3", 10)});
  std::string noise(size_t{1} << 20, '\0');
  for (size_t k = 0; k < noise.size(); ++k)
    noise[k] = static_cast<char>((k * 2654435761u) >> 13);
  const std::string name = TempPath("claim.fits");
  for (const bool zeros : {false, true}) {
    SCOPED_TRACE(zeros ? "zeros past the frame" : "noise short of the frame");
    if (zeros)
      WriteGzip(name, FitsImageHeader(false, {kSide, kSide}), size_t{172} << 20);
    else
      WriteGzip(name, header + noise);
    EXPECT_IN_LIMITED_CHILD(testlimits::Memory(256u << 20), [&] {
      ImageFileIter info(nullptr, nullptr);
      ImageFileIter load(nullptr, nullptr);
      return !ReadImageFileInfo(info, name.c_str(), 0, FK_BINARY) &&
             !LoadImageFile(load, name.c_str(), 0, true, FK_BINARY);
    });
  }
}

TEST(FitsOpen, GzipOfAFrameBeyondHalfTheMemoryThereIsIsRefusedUnpacked) {
  // A zero frame of 200 MB packed into 200 KB, where the process can obtain 256 MB: unpacked
  // whole, it would leave its load nothing. It is refused once what may be unpacked up front is,
  // without unpacking the frame its header declares.
  const std::string name = TempPath("zeros_beyond.fits");
  WriteGzip(name,
            FitsHeader({"SIMPLE  =                    T", FitsCard("BITPIX", -64),
                        FitsCard("NAXIS", 2), FitsCard("NAXIS1", 5000), FitsCard("NAXIS2", 5000)}),
            size_t{200} << 20);
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(256u << 20), [&] {
    const size_t before = testlimits::PeakResidentBytes();
    ImageFileIter load(nullptr, nullptr);
    return !LoadImageFile(load, name.c_str(), 0, true, FK_BINARY) && SaysNoRoom(load, 256, 256) &&
           testlimits::PeakResidentBytes() - before < (100u << 20);
  });
}

TEST(FitsOpen, GzipGoingOnBeyondItsImageUnpacksNoMoreThanHalfTheMemoryUpFront) {
  // A frame of 64 x 64 bytes, then 200 MB that pack about ten to one: its packed bytes would allow
  // more than a gigabyte up front. Where the process can obtain 256 MB, no more than half of that
  // is unpacked before the stream is found to go on beyond its image, and refused.
  const std::string name = TempPath("beyond_its_image.fits.gz");
  {
    gzFile out = gzopen(name.c_str(), "wb1");
    ASSERT_NE(out, nullptr);
    const std::string frame = FitsImageHeader(false, {64, 64}) + FitsData(64 * 64);
    gzwrite(out, frame.data(), static_cast<unsigned>(frame.size()));
    std::string chunk(size_t{1} << 20, '\0');
    uint32_t state = 12345;
    for (size_t k = 0; k < chunk.size(); k += 16)
      chunk[k] = static_cast<char>((state = state * 1664525u + 1013904223u) >> 24);
    for (int mb = 0; mb < 200; ++mb)
      gzwrite(out, chunk.data(), static_cast<unsigned>(chunk.size()));
    gzclose(out);
  }
  ASSERT_GT(std::filesystem::file_size(name) * 64, size_t{1} << 30);
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(256u << 20), [&] {
    const size_t before = testlimits::PeakResidentBytes();
    ImageFileIter load(nullptr, nullptr);
    return !LoadImageFile(load, name.c_str(), 0, true, FK_BINARY) &&
           testlimits::PeakResidentBytes() - before < (160u << 20);
  });
}

TEST(FitsHeaderCheck, CardsAreReadAsTheLibraryReadsThem) {
  const auto card = [](const char *key, long long v) { return FitsCard(key, v); };
  struct Case {
    const char *what;
    std::vector<std::string> cards;
    bool safe;
  };
  const std::vector<std::string> table = {card("BITPIX", 8), card("NAXIS", 2),  card("NAXIS1", 8),
                                          card("NAXIS2", 1), card("PCOUNT", 0), card("GCOUNT", 1)};
  auto tableWith = [&](const std::string &first, const std::string &eighth) {
    std::vector<std::string> cards = {first};
    cards.insert(cards.end(), table.begin(), table.end());
    cards.push_back(eighth);
    return cards;
  };
  const Case cases[] = {
      // The library finds the value after the first '=' when columns 9-10 are not "= ": it
      // takes this for a binary table and allocates by its TFIELDS.
      {"table type after '=' in column 10",
       tableWith("XTENSION ='BINTABLE'", "TFIELDS  =            100000000"), false},
      {"table type as a bare word",
       tableWith("XTENSION= BINTABLE", "TFIELDS  =            100000000"), false},
      {"TFIELDS written without blanks", tableWith("XTENSION= 'BINTABLE'", "TFIELDS=100000000"),
       false},
      {"a sound table", tableWith("XTENSION= 'BINTABLE'", card("TFIELDS", 1)), true},
      // Clean values the library reads wherever their '=' stands.
      {"image extension with '=' in other columns",
       {"XTENSION= 'IMAGE   '", "BITPIX =                   16", "NAXIS=    2", "NAXIS1  =    4",
        "NAXIS2 = 4", "PCOUNT   =  0", "GCOUNT=   1"},
       true},
      {"a structure count hidden behind HIERARCH",
       {"XTENSION= 'IMAGE   '", card("BITPIX", 8), card("NAXIS", 0), card("PCOUNT", 0),
        card("GCOUNT", 1), "HIERARCH GCOUNT = -5"},
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = TempPath("cards.fits");
    WriteAll(name, ExtensionFile(c.cards));
    EXPECT_EQ(HeaderSafeInFile(name, 2880), c.safe);
  }
}

TEST(FitsHeaderCheck, RepeatedTileCardsCostNoMemoryOfTheirOwn) {
  // 60 000 pairs of ZNAME1/ZVAL1 (9.6 MB of header): the check keeps a bounded number of cards,
  // so a few megabytes beyond the process suffice, far less than the header itself.
  std::vector<std::string> cards = {
      "XTENSION= 'BINTABLE'", FitsCard("BITPIX", 8),   FitsCard("NAXIS", 2),
      FitsCard("NAXIS1", 8),  FitsCard("NAXIS2", 1),   FitsCard("PCOUNT", 0),
      FitsCard("GCOUNT", 1),  FitsCard("TFIELDS", 1),  "ZIMAGE  =                    T",
      "ZCMPTYPE= 'RICE_1  '", FitsCard("ZBITPIX", 16), FitsCard("ZNAXIS", 1),
      FitsCard("ZNAXIS1", 4), FitsCard("ZTILE1", 4)};
  for (int k = 0; k < 60000; ++k) {
    cards.push_back("ZNAME1  = 'BLOCKSIZE'");
    cards.push_back(FitsCard("ZVAL1", 32));
  }
  const std::string name = TempPath("zname_pairs.fits");
  WriteAll(name, ExtensionFile(cards));
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(6u << 20),
                          [&] { return HeaderSafeInFile(name, 2880); });
  // One bad value among them still counts.
  cards[cards.size() / 2] = FitsCard("ZVAL1", 0);
  WriteAll(name, ExtensionFile(cards));
  EXPECT_FALSE(HeaderSafeInFile(name, 2880));
}

TEST(FitsOpen, BlankPixelsReadAlikeInEveryTileLayout) {
  // Samples are read with a null value of 0, which checks none: a pixel holding BLANK reads as
  // stored in a plain file, and so in every compressed copy, whether its tiles are decoded here
  // (Rice rows, gzip of any shape) or by the library (Rice rectangles; negative values make that
  // read clip them itself).
  constexpr long w = 40, h = 30;
  const auto value = [](long long k) {
    return k % 37 == 5 ? 900.0 : k % 41 == 2 ? -50.0 : 1000.0 + (k * 7) % 500;
  };
  const std::string plain = TempPath("blank_plain.fits");
  WriteFitsFile(plain, {.bitpix = 16, .axes = {w, h}, .numbers = {{"BLANK", 900}}}, value);
  ImageFileIter a(nullptr, nullptr);
  ASSERT_TRUE(LoadImageFile(a, plain.c_str(), 0, true, FK_BINARY)) << ErrorOf(a);
  int blanks = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      blanks += PixelAt(*a.GetArray(), x, y).w[0] == 900 ? 1 : 0;
  ASSERT_EQ(blanks, (w * h + 31) / 37);
  const std::pair<int, std::vector<long>> layouts[] = {
      {RICE_1, {w, 1}}, {GZIP_1, {1, h}}, {GZIP_2, {7, 5}}, {RICE_1, {16, 8}}};
  for (const auto &[compression, tile] : layouts) {
    SCOPED_TRACE(std::to_string(compression) + ": " + std::to_string(tile[0]) + " x " +
                 std::to_string(tile[1]));
    const std::string packed = TempPath("blank_packed.fits");
    WriteFitsFile(packed,
                  {.bitpix = 16,
                   .axes = {w, h},
                   .numbers = {{"BLANK", 900}},
                   .compression = compression,
                   .tile = tile},
                  value);
    ImageFileIter b(nullptr, nullptr);
    ASSERT_TRUE(LoadImageFile(b, packed.c_str(), 0, true, FK_BINARY)) << ErrorOf(b);
    EXPECT_TRUE(SamePixels(a, b));
  }
}

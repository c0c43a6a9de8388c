// Hostile and extreme files against the readers' memory budgets: each check runs in a child
// process under an address-space limit, small hostile inputs are made here, and valid files that
// compress extremely well must still load under a limit that allows their decoded picture.

#include "image/decode/load_context.h"
#include "image/files/fits_reader.h"
#include "image/files/fits_tile_check.h"
#include "image/files/image_file_read.h"
#include "image/files/image_file_texts.h"
#include "image/files/jpeg_reader.h"
#include "image/files/png_reader.h"
#include "image/files/reader_support.h"
#include "image/files/tiff_reader.h"

#include "image_files_fixture.h"
#include "support/child_limits.h"
#include "support/made_once.h"

#include <fitsio.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

bool ErrorIs(const ImageFileIter &it, const char *text) {
  return it.error.text && std::strcmp(it.error.text, text) == 0;
}

void PutBe32(Bytes &b, uint32_t v) {
  for (int k = 3; k >= 0; --k)
    b.push_back(static_cast<unsigned char>(v >> (8 * k)));
}

void PngChunk(Bytes &b, const char *type, const Bytes &data) {
  PutBe32(b, static_cast<uint32_t>(data.size()));
  const size_t start = b.size();
  b.insert(b.end(), type, type + 4);
  b.insert(b.end(), data.begin(), data.end());
  PutBe32(b,
          static_cast<uint32_t>(crc32(0, b.data() + start, static_cast<uInt>(b.size() - start))));
}

// An 8-bit grey PNG of w x h whose IDAT holds the first `coded` zero rows at zlib level `level`
// (a stream ending there), after `padding` bytes of ancillary chunks.
Bytes GreyPng(uint32_t w, uint32_t h, uint32_t coded, int level, size_t padding) {
  Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes ihdr;
  PutBe32(ihdr, w);
  PutBe32(ihdr, h);
  ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});
  PngChunk(b, "IHDR", ihdr);
  for (; padding > 0; padding -= std::min<size_t>(padding, 60000))
    PngChunk(b, "teXt", Bytes(std::min<size_t>(padding, 60000), 'x'));
  if (coded > 0) {
    const Bytes raw(size_t(coded) * (w + 1), 0); // filter byte 0 and zero samples
    Bytes z(compressBound(static_cast<uLong>(raw.size())));
    uLongf n = static_cast<uLongf>(z.size());
    compress2(z.data(), &n, raw.data(), static_cast<uLong>(raw.size()), level);
    z.resize(n);
    PngChunk(b, "IDAT", z);
  }
  PngChunk(b, "IEND", {});
  return b;
}

// The first deflate block of a GreyPng without padding made one of the reserved type.
Bytes BadBlockType(Bytes png) {
  constexpr size_t kFirstBlock = 8 + 25 + 8 + 2; // signature, IHDR, IDAT head, zlib head
  png[kFirstBlock] |= 0x06;
  return png;
}

// A flat picture, complete, as libpng writes it at its best compression: every byte of the
// rows is `value` (black grey by default).
void WriteFlatPng(const std::string &name, uint32_t w, uint32_t h, int depth = 8,
                  int type = PNG_COLOR_TYPE_GRAY, int interlace = PNG_INTERLACE_NONE,
                  png_byte value = 0) {
  FILE *f = std::fopen(name.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, depth, type, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 9);
  png_set_compression_strategy(png, Z_RLE); // as small as the default strategy, much faster
  png_set_filter(png, 0, PNG_FILTER_NONE);
  png_write_info(png, info);
  const int passes = png_set_interlace_handling(png);
  std::vector<png_byte> row(png_get_rowbytes(png, info), value);
  for (int pass = 0; pass < passes; ++pass)
    for (uint32_t y = 0; y < h; ++y)
      png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

// A black grey JPEG as libjpeg writes it with its smallest coding.
Bytes BlackJpeg(int w, int h, bool progressive) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char *buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = 1;
  c.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&c);
  c.optimize_coding = TRUE;
  if (progressive)
    jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(w), 0);
  JSAMPROW rows[1] = {row.data()};
  for (int y = 0; y < h; ++y)
    jpeg_write_scanlines(&c, rows, 1);
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

size_t FindMarker(const Bytes &b, unsigned char marker) {
  for (size_t k = 2; k + 1 < b.size(); ++k)
    if (b[k] == 0xFF && b[k + 1] == marker)
      return k;
  return b.size();
}

void WriteTiff(const std::string &name, uint32_t w, uint32_t h, uint16_t bits) {
  TIFF *tif = TIFFOpen(name.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t{1});
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  TIFFSetField(tif, TIFFTAG_ZIPQUALITY, 9);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 256u);
  std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(tif)), 0);
  for (uint32_t y = 0; y < h; ++y)
    TIFFWriteScanline(tif, row.data(), y, 0);
  TIFFClose(tif);
}

// The zstd-coded data of a 16-bit grey block of w x h samples, value(x, y) each: one strip of
// that width and height, and equally one tile of that size.
Bytes ZstdBlock(uint32_t w, uint32_t h, uint16_t (*value)(uint32_t, uint32_t),
                const std::string &scratch) {
  TIFF *tif = TIFFOpen(scratch.c_str(), "w");
  if (!tif)
    return {};
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t{16});
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t{1});
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ZSTD);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
  std::vector<uint16_t> samples(size_t(w) * h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      samples[size_t(y) * w + x] = value(x, y);
  TIFFWriteEncodedStrip(tif, 0, samples.data(), static_cast<tmsize_t>(samples.size() * 2));
  TIFFClose(tif);
  tif = TIFFOpen(scratch.c_str(), "r");
  if (!tif)
    return {};
  Bytes blob(static_cast<size_t>(TIFFGetStrileByteCount(tif, 0)));
  if (TIFFReadRawStrip(tif, 0, blob.data(), static_cast<tmsize_t>(blob.size())) !=
      static_cast<tmsize_t>(blob.size()))
    blob.clear();
  TIFFClose(tif);
  return blob;
}

// A zstd 16-bit grey TIFF of w x h whose tiles of block x block pixels (or strips of block
// rows), at least two, all name the one blob.
Bytes SharedBlobTiff(uint32_t w, uint32_t h, uint32_t block, bool tiled, const Bytes &blob) {
  const uint32_t n =
      tiled ? ((w + block - 1) / block) * ((h + block - 1) / block) : (h + block - 1) / block;
  Bytes b = {'I', 'I', 42, 0};
  auto u16 = [&](uint16_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); };
  auto u32 = [&](uint32_t v) {
    for (int k = 0; k < 4; ++k)
      b.push_back(static_cast<unsigned char>(v >> (8 * k)));
  };
  const uint32_t blobAt = 8, offsetsAt = blobAt + uint32_t(blob.size());
  const uint32_t countsAt = offsetsAt + 4 * n, ifdAt = countsAt + 4 * n;
  u32(ifdAt);
  b.insert(b.end(), blob.begin(), blob.end());
  for (uint32_t i = 0; i < n; ++i)
    u32(blobAt);
  for (uint32_t i = 0; i < n; ++i)
    u32(uint32_t(blob.size()));
  struct Entry {
    uint16_t tag, type;
    uint32_t count, value;
  };
  std::vector<Entry> entries = {{256, 4, 1, w},  {257, 4, 1, h},
                                {258, 3, 1, 16}, {259, 3, 1, COMPRESSION_ZSTD},
                                {262, 3, 1, 1},  {277, 3, 1, 1}};
  if (tiled)
    entries.insert(
        entries.end(),
        {{322, 4, 1, block}, {323, 4, 1, block}, {324, 4, n, offsetsAt}, {325, 4, n, countsAt}});
  else
    entries.insert(entries.end(),
                   {{273, 4, n, offsetsAt}, {278, 4, 1, block}, {279, 4, n, countsAt}});
  std::sort(entries.begin(), entries.end(),
            [](const Entry &a, const Entry &c) { return a.tag < c.tag; });
  u16(static_cast<uint16_t>(entries.size()));
  for (const Entry &e : entries) {
    u16(e.tag);
    u16(e.type);
    u32(e.count);
    if (e.type == 3 && e.count == 1) {
      u16(static_cast<uint16_t>(e.value));
      u16(0);
    } else {
      u32(e.value);
    }
  }
  u32(0);
  return b;
}

// A GZIP tile-compressed 16-bit FITS image of zeros in tiles of 256 rows.
void WriteCompressedFits(const std::string &name, long w, long h) {
  fitsfile *f = nullptr;
  int st = 0;
  ASSERT_EQ(fits_create_diskfile(&f, name.c_str(), &st), 0);
  fits_set_compression_type(f, GZIP_1, &st);
  long tile[2] = {w, std::min(h, 256L)};
  fits_set_tile_dim(f, 2, tile, &st);
  long axes[2] = {w, h};
  fits_create_img(f, USHORT_IMG, 2, axes, &st);
  std::vector<uint16_t> zeros(static_cast<size_t>(w * h), 0);
  fits_write_img(f, TUSHORT, 1, w * h, zeros.data(), &st);
  fits_close_file(f, &st);
  ASSERT_EQ(st, 0);
}

// Replaces the value of header card `key` (columns 11 to 30) in the file's bytes; the old value.
long SetCard(Bytes &b, const char *key, long value) {
  const std::string k = std::string(key) + std::string(8 - std::strlen(key), ' ') + "= ";
  for (size_t at = 0; at + 80 <= b.size(); at += 80)
    if (std::memcmp(b.data() + at, k.data(), 10) == 0) {
      const long old =
          std::strtol(std::string(b.begin() + at + 10, b.begin() + at + 30).c_str(), nullptr, 10);
      char field[21];
      std::snprintf(field, sizeof field, "%20ld", value);
      std::memcpy(b.data() + at + 10, field, 20);
      return old;
    }
  ADD_FAILURE() << "no card " << key;
  return 0;
}

} // namespace

TEST(ReaderBudget, PngPaddingAndCutStreamsAllocateNoPicture) {
  ScratchDir dir;
  const Bytes half = GreyPng(12000, 12000, 6000, 1, 0);
  struct Case {
    const char *what;
    Bytes bytes;
    const char *error;
  } cases[] = {
      // 1 MB of text chunks, then the data of one row of a 10000 x 10000 picture.
      {"padding", GreyPng(10000, 10000, 1, 9, 1 << 20), kImgTextNoImageOrDamaged},
      // Enough compressed data to be plausible, but the stream ends after half of the rows.
      {"cut", half, kImgTextPngCannotRead},
      // The same with its first deflate block of the reserved type.
      {"damaged", BadBlockType(half), kImgTextPngCannotRead},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = dir.File(std::string(c.what) + ".png");
    WriteBytes(name, c.bytes);
    EXPECT_IN_LIMITED_CHILD(testlimits::Memory(128u << 20), [&] {
      ImageFileIter it(nullptr, nullptr);
      return LoadPng(it, name.c_str(), -1, true) == ReaderFailed && ErrorIs(it, c.error) &&
             it.source == SrcNone;
    });
  }
}

// Ancillary chunks that declare almost 2 GiB in a file of 49 bytes: the library would allocate
// and clear the declared size before it finds the file ends. The address space lets it, so the
// check is what the child really touched.
TEST(ReaderBudget, PngChunkDeclaringGigabytesIsSkippedFromItsHeader) {
  ScratchDir dir;
  for (const char *type : {"tEXt", "zTXt", "iTXt", "sPLT", "pCAL", "sCAL"}) {
    SCOPED_TRACE(type);
    Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes ihdr;
    PutBe32(ihdr, 1);
    PutBe32(ihdr, 1);
    ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});
    PngChunk(b, "IHDR", ihdr);
    PutBe32(b, 0x7FFFFFFF);
    b.insert(b.end(), type, type + 4);
    b.insert(b.end(), 8, 'x');
    ASSERT_EQ(b.size(), 49u);
    const std::string name = dir.File(std::string(type) + ".png");
    WriteBytes(name, b);
    EXPECT_IN_LIMITED_CHILD(testlimits::MemoryRunsOutAt(size_t{3} << 30), [&] {
      const size_t before = testlimits::PeakResidentBytes();
      ImageFileIter info(nullptr, nullptr);
      ImageFileIter it(nullptr, nullptr);
      const bool refused =
          !ReadPngInfo(info, name.c_str(), -1) && ErrorIs(info, kImgTextPngCannotRead) &&
          LoadPng(it, name.c_str(), -1, true) == ReaderFailed && ErrorIs(it, kImgTextPngCannotRead);
      return refused && testlimits::PeakResidentBytes() - before < (64u << 20);
    });
  }

  // Text chunks of a sound file are passed over; its transparency still becomes alpha.
  Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes ihdr;
  PutBe32(ihdr, 2);
  PutBe32(ihdr, 1);
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0}); // 8-bit RGB
  PngChunk(b, "IHDR", ihdr);
  const char text[] = "Comment\0two pixels";
  PngChunk(b, "tEXt", Bytes(text, text + sizeof text - 1));
  PngChunk(b, "tRNS", {0, 10, 0, 20, 0, 30}); // the first pixel is transparent
  const Bytes row = {0, 10, 20, 30, 200, 100, 50};
  Bytes z(compressBound(static_cast<uLong>(row.size())));
  uLongf n = static_cast<uLongf>(z.size());
  ASSERT_EQ(compress2(z.data(), &n, row.data(), static_cast<uLong>(row.size()), 9), Z_OK);
  z.resize(n);
  PngChunk(b, "IDAT", z);
  PngChunk(b, "IEND", {});
  const std::string name = dir.File("sound.png");
  WriteBytes(name, b);
  ImageFileIter it(nullptr, nullptr);
  ASSERT_NE(LoadPng(it, name.c_str(), -1, true), ReaderFailed);
  EXPECT_EQ(it.hasAlpha, 1);
  const Arry &a = *it.GetArray();
  EXPECT_EQ(PixelAt(a, 0, 0).w[0], Widen8(10));
  EXPECT_EQ(PixelAt(a, 0, 0).w[3], 0);
  EXPECT_EQ(PixelAt(a, 1, 0).w[1], Widen8(100));
  EXPECT_EQ(PixelAt(a, 1, 0).w[3], 255);
}

TEST(ReaderBudget, HighlyCompressedValidPngLoads) {
  ScratchDir dir;
  const std::string name = dir.File("black.png");
  WriteFlatPng(name, 12000, 12000); // about 140 KB
  ASSERT_LT(ReadBytes(name).size(), 200000u);
  // The picture (1.15 GB of 8-byte pixels) and two 16-bit sample buffers of 288 MB fit; a
  // second picture would not.
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(1800u << 20), [&] {
    ImageFileIter it(nullptr, nullptr);
    return LoadPng(it, name.c_str(), -1, true) == ReaderDone && it.GetArray() &&
           it.GetArray()->DimSize(0) == 12000 && it.GetArray()->DimSize(1) == 12000 &&
           PixelAt(*it.GetArray(), 300, 6000).w[0] == 0;
  });
}

// Pictures too large for their data to be allocated up front, in the stored layouts the reader
// decodes differently, load with their samples.
TEST(ReaderBudget, HighlyCompressedLayoutsLoadTheirSamples) {
  ScratchDir dir;
  struct Case {
    const char *what;
    int depth, type, interlace;
    png_byte byte;  // every byte of the stored rows
    uint16_t level; // of every pixel read
  } cases[] = {
      {"grey 16", 16, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, 0x5A, 0x5A5A},
      {"grey 2", 2, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, 0x55, Widen8(1)},
      {"grey alpha 16", 16, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_INTERLACE_NONE, 0x5A, 0x5A5A},
      {"grey interlaced", 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_ADAM7, 0x5A, Widen8(0x5A)},
      {"colour 8", 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, 0x5A, Widen8(0x5A)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = dir.File("flat.png");
    WriteFlatPng(name, 4000, 3000, c.depth, c.type, c.interlace, c.byte);
    ASSERT_LT(ReadBytes(name).size(), 400000u);
    ImageFileIter it(nullptr, nullptr);
    ASSERT_NE(LoadPng(it, name.c_str(), -1, true), ReaderFailed);
    ASSERT_NE(it.GetArray(), nullptr);
    const Arry &a = *it.GetArray();
    ASSERT_EQ(a.DimSize(0), 4000u);
    ASSERT_EQ(a.DimSize(1), 3000u);
    for (const auto &[x, y] : {std::pair{0, 0}, {3999, 2999}, {1234, 1777}})
      EXPECT_EQ(PixelAt(a, x, y).w[1], c.level) << x << "," << y;
  }
}

// A 16 x 16 JPEG whose header claims 10000 x 11682 pixels, its scans behind 128 KB of comments.
Bytes CommentPaddedJpeg() {
  Bytes b = BlackJpeg(16, 16, false);
  const size_t sof = FindMarker(b, 0xC0);
  EXPECT_LT(sof + 8, b.size());
  if (sof + 8 >= b.size())
    return b;
  b[sof + 5] = 11682 >> 8; // height
  b[sof + 6] = 11682 & 0xFF;
  b[sof + 7] = 10000 >> 8; // width
  b[sof + 8] = 10000 & 0xFF;
  Bytes comments;
  for (int k = 0; k < 2; ++k) {
    comments.insert(comments.end(), {0xFF, 0xFE, 0xFF, 0xFF});
    comments.insert(comments.end(), 65533, ' ');
  }
  b.insert(b.begin() + static_cast<long>(FindMarker(b, 0xDA)), comments.begin(), comments.end());
  return b;
}

TEST(ReaderBudget, JpegCommentPaddingIsNoImageData) {
  ScratchDir dir;
  const std::string name = dir.File("padded.jpg");
  WriteBytes(name, CommentPaddedJpeg());
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(256u << 20), [&] {
    ImageFileIter it(nullptr, nullptr);
    return LoadJpeg(it, name.c_str(), -1, true) == ReaderFailed &&
           ErrorIs(it, kImgTextNoImageOrDamaged) && it.source == SrcNone;
  });
}

TEST(ReaderBudget, HighlyCompressedValidJpegLoads) {
  ScratchDir dir;
  for (const bool progressive : {false, true}) {
    SCOPED_TRACE(progressive ? "progressive" : "baseline");
    const std::string name = dir.File(progressive ? "p.jpg" : "b.jpg");
    WriteBytes(name, BlackJpeg(4096, 4096, progressive));
    EXPECT_IN_LIMITED_CHILD(testlimits::Memory(512u << 20), [&] {
      ImageFileIter it(nullptr, nullptr);
      return LoadJpeg(it, name.c_str(), -1, true) == ReaderDone && it.GetArray() &&
             it.GetArray()->DimSize(0) == 4096 && it.GetArray()->DimSize(1) == 4096 &&
             PixelAt(*it.GetArray(), 100, 4000).w[0] < 0x400;
    });
  }
}

// The image list's description of a picture refuses what its load refuses, with the load's
// text, and describes the highly compressed pictures the load takes.
TEST(ReaderBudget, DescriptionRefusesWhatTheLoadRefuses) {
  // Each limited child runs the test again up to its check: the pictures are made once.
  const testlimits::MadeOnce files;
  const std::string flat =
      files.Make("flat.png", [](const std::string &p) { WriteFlatPng(p, 12000, 12000); });
  const std::string black = files.Make(
      "black.jpg", [](const std::string &p) { WriteBytes(p, BlackJpeg(4096, 4096, false)); });
  for (const std::string &name : {flat, black}) {
    SCOPED_TRACE(name);
    EXPECT_IN_LIMITED_CHILD(testlimits::Memory(256u << 20), [&] {
      ImageFileIter it(nullptr, nullptr);
      return ReadImageFileInfo(it, name.c_str(), 0, 1) && it.width == it.height && it.width >= 4096;
    });
  }
  Bytes half; // made for the cut and the damaged picture
  const auto halfPng = [&] {
    if (half.empty())
      half = GreyPng(12000, 12000, 6000, 1, 0);
    return half;
  };
  const struct Case {
    const char *what;
    std::function<Bytes()> bytes;
  } cases[] = {
      {"padding.png", [] { return GreyPng(10000, 10000, 1, 9, 1 << 20); }},
      {"cut.png", halfPng},
      {"damaged.png", [&] { return BadBlockType(halfPng()); }},
      {"padded.jpg", CommentPaddedJpeg},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name =
        files.Make(c.what, [&](const std::string &p) { WriteBytes(p, c.bytes()); });
    EXPECT_IN_LIMITED_CHILD(testlimits::Memory(256u << 20), [&] {
      ImageFileIter info(nullptr, nullptr);
      const bool described = ReadImageFileInfo(info, name.c_str(), 0, 1);
      ImageFileIter loaded(nullptr, nullptr);
      const bool load = LoadImageFile(loaded, name.c_str(), 0, true, 1);
      return !described && !load && info.error.text && ErrorIs(loaded, info.error.text);
    });
  }
}

TEST(ReaderBudget, TiffDataMustFillThePictureBeforeItIsAllocated) {
  ScratchDir dir;
  // A 1-bit deflate TIFF claiming 8000 x 6000 pixels from one strip of 100 KB that is no
  // deflate stream: plausible at one bit a pixel, about 700 MB once decoded.
  const std::string hostile = dir.File("bits.tif");
  {
    TIFF *tif = TIFFOpen(hostile.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 8000u);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 6000u);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t{1});
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t{1});
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 6000u);
    std::vector<uint8_t> junk(100000, 0);
    TIFFWriteRawStrip(tif, 0, junk.data(), static_cast<tmsize_t>(junk.size()));
    TIFFClose(tif);
  }
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(256u << 20), [&] {
    ImageFileIter it(nullptr, nullptr);
    return ReadTiffImage(hostile.c_str(), -1, true, &it, false) == -1 &&
           ErrorIs(it, kTiffReadError) && it.source == SrcNone;
  });

  // Valid files of zeros that deflate compresses about a thousand times load: 16 bits through
  // the direct reading, 1 bit through the RGBA interface.
  struct Case {
    uint32_t w, h;
    uint16_t bits;
  } cases[] = {{6000, 6000, 16}, {4000, 4000, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bits);
    const std::string name = dir.File("zeros" + std::to_string(c.bits) + ".tif");
    WriteTiff(name, c.w, c.h, c.bits);
    EXPECT_IN_LIMITED_CHILD(testlimits::Memory(512u << 20), [&] {
      ImageFileIter it(nullptr, nullptr);
      return ReadTiffImage(name.c_str(), -1, true, &it, false) == 1 && it.GetArray() &&
             it.GetArray()->DimSize(0) == c.w && it.GetArray()->DimSize(1) == c.h &&
             PixelAt(*it.GetArray(), 5, 7).w[0] == 0;
    });
  }
}

// Strips or tiles that all name one compressed blob: decoding each of them proves nothing about
// the bytes the file holds, so the picture is bounded by that one blob.
TEST(ReaderBudget, TiffStripsAndTilesSharingOneBlobCountItOnce) {
  ScratchDir dir;
  // 16 tiles or strips of 16 MB each, all zeros from one blob of a few hundred bytes, claiming
  // 16384 x 16384 pixels: gigabytes once allocated.
  const Bytes zeros = ZstdBlock(
      4096, 4096, [](uint32_t, uint32_t) { return uint16_t{0}; }, dir.File("z.tif"));
  ASSERT_FALSE(zeros.empty());
  ASSERT_LT(zeros.size(), 4096u);
  for (const bool tiled : {true, false}) {
    SCOPED_TRACE(tiled ? "tiles" : "strips");
    const std::string name = dir.File(tiled ? "tiles.tif" : "strips.tif");
    WriteBytes(name, SharedBlobTiff(16384, 16384, 4096, tiled, zeros));
    EXPECT_IN_LIMITED_CHILD(testlimits::Memory(256u << 20), [&] {
      ImageFileIter it(nullptr, nullptr);
      return ReadTiffImage(name.c_str(), -1, true, &it, false) == -1 &&
             ErrorIs(it, kTiffReadError) && it.source == SrcNone;
    });
  }

  // Small pictures of one blob repeated stay readable: every block shows the blob's samples.
  const auto value = [](uint32_t x, uint32_t y) { return static_cast<uint16_t>(x * 300 + y * 7); };
  const Bytes pattern = ZstdBlock(16, 16, value, dir.File("p.tif"));
  const Bytes rows = ZstdBlock(64, 16, value, dir.File("r.tif"));
  for (const bool tiled : {true, false}) {
    SCOPED_TRACE(tiled ? "tiles" : "strips");
    const std::string name = dir.File(tiled ? "small-tiles.tif" : "small-strips.tif");
    WriteBytes(name, SharedBlobTiff(64, 48, 16, tiled, tiled ? pattern : rows));
    ImageFileIter it(nullptr, nullptr);
    ASSERT_EQ(ReadTiffImage(name.c_str(), -1, true, &it, false), 1);
    ASSERT_NE(it.GetArray(), nullptr);
    int wrong = 0;
    for (int y = 0; y < 48; ++y) // bottom-up: the file's first row is the last
      for (int x = 0; x < 64; ++x)
        if (PixelAt(*it.GetArray(), x, y).w[0] !=
                value(tiled ? x % 16 : x, static_cast<uint32_t>(47 - y) % 16) &&
            ++wrong <= 3)
          ADD_FAILURE() << "pixel " << x << ", " << y;
    EXPECT_EQ(wrong, 0);
  }
}

TEST(ReaderBudget, GzipTileClaimingMoreThanItsPixelsIsRefused) {
  // The library sizes a gzip tile's buffer by the stream's trailer; one claiming 4 GB for a tile
  // of 100 x 100 pixels is refused before it decompresses anything.
  ScratchDir dir;
  const std::string good = dir.File("gzip.fits");
  WriteCompressedFits(good, 100, 100);
  const auto sound = [](const std::string &name, LONGLONG *trailerAt) {
    fitsfile *f = nullptr;
    int st = 0, type = 0;
    fits_open_diskfile(&f, name.c_str(), READONLY, &st);
    fits_movabs_hdu(f, 2, &type, &st);
    if (trailerAt) {
      LONGLONG head = 0, data = 0, end = 0, length = 0, offset = 0, heap = 0;
      fits_get_hduaddrll(f, &head, &data, &end, &st);
      fits_read_key_lnglng(f, "THEAP", &heap, nullptr, &st);
      if (st == KEY_NO_EXIST) {
        st = 0;
        LONGLONG rowBytes = 0, rows = 0;
        fits_read_key_lnglng(f, "NAXIS1", &rowBytes, nullptr, &st);
        fits_read_key_lnglng(f, "NAXIS2", &rows, nullptr, &st);
        heap = rowBytes * rows;
      }
      fits_read_descriptll(f, f->Fptr->cn_compressed, 1, &length, &offset, &st);
      *trailerAt = data + heap + offset + length - 4;
    }
    FitsFileBytes held;
    const bool ok = st == 0 && held.Open(name.c_str()) && CompressedTilesAreSound(f, held);
    fits_close_file(f, &st);
    return ok;
  };
  LONGLONG at = 0;
  ASSERT_TRUE(sound(good, &at));
  Bytes b = ReadBytes(good);
  ASSERT_LT(static_cast<size_t>(at) + 4, b.size());
  EXPECT_EQ(b[size_t(at)] | b[size_t(at) + 1] << 8, 100 * 100 * 2); // the true length
  std::fill(b.begin() + at, b.begin() + at + 4, 0xFF);
  const std::string claim = dir.File("claim.fits");
  WriteBytes(claim, b);
  EXPECT_FALSE(sound(claim, nullptr));
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(256u << 20), [&] {
    ImageFileIter it(nullptr, nullptr);
    return !LoadImageFile(it, claim.c_str(), 0, true, 1) && ErrorIs(it, kFitsReadError);
  });
}

TEST(ReaderBudget, CompressedFitsMustDecodeBeforeThePictureIsAllocated) {
  ScratchDir dir;
  // A valid file of zeros that deflate compresses several hundred times loads.
  const std::string zeros = dir.File("zeros.fits");
  WriteCompressedFits(zeros, 3000, 3000);
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(512u << 20), [&] {
    ImageFileIter it(nullptr, nullptr);
    return LoadImageFile(it, zeros.c_str(), 0, true, 1) && it.GetArray() &&
           it.GetArray()->DimSize(0) == 3000 && PixelAt(*it.GetArray(), 9, 9).w[0] == 0;
  });

  // A 100 x 100 image in one tile made to claim 20000 x 20000 pixels in tiles of a row, with a
  // table row for each tile and 800 KB of heap padding, so that the claim looks compressible;
  // the tiles' data are not there.
  const std::string small = dir.File("small.fits");
  WriteCompressedFits(small, 100, 100);
  Bytes b = ReadBytes(small);
  size_t end = 2880;
  while (end + 80 <= b.size() && std::memcmp(b.data() + end, "END     ", 8) != 0)
    end += 80;
  const size_t data = (end / 2880 + 1) * 2880;
  SetCard(b, "ZNAXIS1", 20000);
  SetCard(b, "ZNAXIS2", 20000);
  SetCard(b, "ZTILE1", 20000);
  SetCard(b, "ZTILE2", 1);
  const long rowBytes = SetCard(b, "NAXIS1", 8);
  const long rows = SetCard(b, "NAXIS2", 20000);
  const long heap = SetCard(b, "PCOUNT", 0);
  ASSERT_EQ(rowBytes, 8);
  ASSERT_EQ(rows, 1);
  SetCard(b, "PCOUNT", heap + 806400);
  Bytes claim(b.begin(), b.begin() + static_cast<long>(data + 8));
  claim.insert(claim.end(), 19999 * 8, 0);
  claim.insert(claim.end(), b.begin() + static_cast<long>(data + 8),
               b.begin() + static_cast<long>(data + 8 + heap));
  claim.insert(claim.end(), 806400 + (2880 - (20000 * 8 + heap) % 2880) % 2880, 0);
  b = claim;
  const std::string hostile = dir.File("claims.fits");
  WriteBytes(hostile, b);
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(256u << 20), [&] {
    ImageFileIter it(nullptr, nullptr);
    return !LoadImageFile(it, hostile.c_str(), 0, true, 1) && ErrorIs(it, kFitsReadError);
  });

  // The same claim in one tile of 20000 x 20000 pixels: the library would allocate the whole
  // tile (3.2 GB) to decompress it, so the tile's size alone refuses the file.
  Bytes one = ReadBytes(small);
  SetCard(one, "ZNAXIS1", 20000);
  SetCard(one, "ZNAXIS2", 20000);
  SetCard(one, "ZTILE1", 20000);
  SetCard(one, "ZTILE2", 20000);
  const std::string wholeTile = dir.File("tile.fits");
  WriteBytes(wholeTile, one);
  {
    fitsfile *f = nullptr;
    int st = 0, type = 0;
    ASSERT_EQ(fits_open_diskfile(&f, wholeTile.c_str(), READONLY, &st), 0);
    fits_movabs_hdu(f, 2, &type, &st);
    EXPECT_EQ(CompressedTilePixels(f), 400000000u); // not the sizes set for writing
    fits_close_file(f, &st);
  }
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(256u << 20), [&] {
    ImageFileIter it(nullptr, nullptr);
    return !LoadImageFile(it, wholeTile.c_str(), 0, true, 1) && ErrorIs(it, kFitsReadError);
  });
}

TEST(ReaderBudget, ByteRangesCountEachByteOnce) {
  struct Case {
    const char *what;
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    uint64_t bytes;
    bool shared;
  };
  const Case cases[] = {
      {"none", {}, 0, false},
      {"in order, touching", {{0, 10}, {10, 25}, {25, 30}}, 30, false},
      {"in order, with gaps and empty ones", {{5, 10}, {20, 20}, {40, 50}}, 15, false},
      {"out of order, touching", {{10, 20}, {0, 10}, {20, 30}}, 30, false},
      {"overlapping", {{0, 10}, {5, 15}}, 15, true},
      {"nested", {{0, 100}, {10, 20}, {150, 160}}, 110, true},
      {"the same range again and again", {{7, 9}, {7, 9}, {7, 9}, {7, 9}}, 2, true},
      {"out of order, then overlapping the first", {{50, 60}, {0, 10}, {55, 70}}, 30, true},
  };
  for (const Case &c : cases) {
    ByteRangeCover cover;
    for (const auto &[from, to] : c.ranges)
      cover.Add(from, to);
    EXPECT_EQ(cover.Bytes(), c.bytes) << c.what;
    EXPECT_EQ(cover.Shared(), c.shared) << c.what;
  }
  // Ranges added after a count go on from there.
  ByteRangeCover cover;
  cover.Add(10, 20);
  cover.Add(0, 5);
  EXPECT_EQ(cover.Bytes(), 15u);
  cover.Add(20, 30);
  cover.Add(25, 26);
  EXPECT_EQ(cover.Bytes(), 25u);
  EXPECT_TRUE(cover.Shared());
}

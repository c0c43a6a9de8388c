#include "base/datafile/file_kind.h"
#include "base/datafile/xdf_file.h"
#include "image/decode/load_context.h"
#include "image/files/bmp_file.h"
#include "image/files/camera_files.h"
#include "image/files/image_file_read.h"
#include "image/files/image_file_texts.h"
#include "image/files/image_save.h"
#include "image/files/image_writers.h"
#include "image/files/raw_file_hook.h"
#include "image/files/xdf_image.h"
#include "image/pixels/image_iters.h"

#include "image_files_fixture.h"

#include <zlib.h>

namespace {

std::vector<unsigned char> Bytes(const char *text, size_t n = 0) {
  std::vector<unsigned char> v(text, text + (n ? n : std::strlen(text)));
  v.resize(std::max<size_t>(v.size(), 128), ' ');
  return v;
}

TEST(ImageFileDispatch, DetectsKindByFirstBytesThenExtension) {
  ScratchDir dir;
  const std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0};
  const std::vector<unsigned char> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 0, 0};
  std::vector<unsigned char> binary(200, 0x01);
  struct Case {
    const char *file;
    std::vector<unsigned char> bytes;
    int kind;
  } cases[] = {
      {"a.dat", png, FK_PNG},                    // signature wins over the extension
      {"a.tif", jpeg, FK_JPEG},                  // likewise
      {"a.png", Bytes("BM\x36\x00", 4), FK_BMP}, // "BM" and no text: a bitmap
      {"a.bin", Bytes("Andor Technology Multi-Channel File\n"), FK_ANDOR},
      {"a.txt", Bytes("#TSG Lock-In data consisting of 2 lines with 3 columns\n"), FK_LOCKIN},
      {"a.fits", Bytes("SIMPLE  =                    T"), FK_FITS},
      {"a.tif", binary, FK_TIFF}, // unknown bytes: the extension decides
      {"a.TIFF", binary, FK_TIFF},
      {"a.avi", binary, FK_AVI},
      {"a.mlv", binary, FK_MLV},
      {"a.fts", binary, FK_FITS},
      {"a.cr2", binary, FK_BINARY}, // left to the raw reader
  };
  for (const Case &c : cases) {
    const std::string name = dir.File(c.file);
    WriteBytes(name, c.bytes);
    EXPECT_EQ(DetectImageFileKind(name.c_str(), nullptr), c.kind) << c.file;
  }
  // Sensor frames are told by their exact size.
  const std::string dump = dir.File("frame.raw");
  WriteBytes(dump, std::vector<unsigned char>(kSensorDumpBinnedSize, 0x01));
  EXPECT_EQ(DetectImageFileKind(dump.c_str(), nullptr), FK_SENSOR_DUMP);
  EXPECT_EQ(DetectImageFileKind(dir.File("missing.png").c_str(), nullptr), 0);
}

TEST(ImageFileDispatch, FailuresGiveTheirMessages) {
  ScratchDir dir;
  ImageFileIter it(nullptr, nullptr);
  EXPECT_FALSE(LoadImageFile(it, dir.File("missing.png").c_str(), 0, true, 1));
  EXPECT_STREQ(it.error.text, kImgTextCannotOpen);
  EXPECT_EQ(it.severity, -1);

  // A file no reader knows goes to the raw reader: refused while none is registered, and
  // reported as not openable when the registered one fails.
  const std::string raw = dir.File("x.cr2");
  WriteBytes(raw, std::vector<unsigned char>(300, 0x01));
  EXPECT_FALSE(LoadImageFile(it, raw.c_str(), 0, true, 1));
  EXPECT_STREQ(it.error.text, kImgTextRawNotSupported);
  RawFileReaderHooks hooks;
  hooks.read = [](const char *, int fd, int, bool, ImageFileIter *, bool) {
    if (fd > 0)
      close(fd);
    return false;
  };
  const RawFileReaderHooks old = SetRawFileReaderHooks(hooks);
  EXPECT_FALSE(LoadImageFile(it, raw.c_str(), 0, true, 1));
  EXPECT_STREQ(it.error.text, kImgTextRawFailed);

  // A reader that leaves an image beside an error has loaded nothing; beside a warning it has.
  struct Case {
    const char *what;
    int outcome; // 0 fails, 1 succeeds with an error, 2 succeeds with a warning
    bool loaded;
    const char *message;
  } cases[] = {{"failed", 0, false, kImgTextRawFailed},
               {"error", 1, false, "Rohdaten beschädigt"},
               {"warning", 2, true, "Zeilen fehlen"}};
  static int outcome;
  hooks.read = [](const char *, int fd, int, bool, ImageFileIter *r, bool) {
    if (fd > 0)
      close(fd);
    r->TakeArray(new Arry(Pattern(6, 4)));
    r->SetError(outcome == 1 ? "Rohdaten beschädigt" : nullptr);
    if (outcome == 2)
      r->SetWarningOnce("Zeilen fehlen");
    return outcome != 0;
  };
  SetRawFileReaderHooks(hooks);
  for (const Case &c : cases) {
    outcome = c.outcome;
    ImageFileIter read(nullptr, nullptr);
    EXPECT_EQ(LoadImageFile(read, raw.c_str(), 0, true, 1), c.loaded) << c.what;
    EXPECT_STREQ(read.error.text, c.message) << c.what;
  }
  SetRawFileReaderHooks(old);
}

// A valid small file of each kind, then the same file truncated, damaged and claiming a huge
// size: every load fails or warns with the reader's message, never crashes.
TEST(ImageFileDispatch, TruncatedCorruptAndOversizedFilesAreRefused) {
  ScratchDir dir;
  const Arry image = Pattern(40, 30);
  const std::string png = dir.File("v.png"), jpg = dir.File("v.jpg"), bmp = dir.File("v.bmp");
  ASSERT_EQ(WritePng(png.c_str(), image, true, false, false), nullptr);
  dRGB16ImageIter iter;
  iter.Init(&image);
  ASSERT_EQ(WriteJpeg(jpg.c_str(), iter, 90), nullptr);
  std::unique_ptr<Dib> dib;
  ASSERT_TRUE(RGB16ToDib24(dib, image));
  ASSERT_EQ(WriteDibFile(bmp.c_str(), *dib), nullptr);

  struct Case {
    std::string file;
    const char *ext;
    std::vector<const char *> messages; // any of these
  } cases[] = {
      {png, "png", {kImgTextPngCannotRead, kImgTextNoImageOrDamaged}},
      {jpg, "jpg", {kImgTextJpegCannotRead, kImgTextNoImageOrDamaged}},
      {bmp, "bmp", {kImgTextRawFailed, kImgTextCannotOpen}},
  };
  for (const Case &c : cases) {
    const std::vector<unsigned char> good = ReadBytes(c.file);
    struct Variant {
      const char *what;
      std::vector<unsigned char> bytes;
    };
    std::vector<Variant> variants;
    variants.push_back({"truncated", {good.begin(), good.begin() + good.size() / 3}});
    std::vector<unsigned char> damaged = good;
    for (size_t i = 20; i < damaged.size(); i += 7)
      damaged[i] ^= 0x5A;
    variants.push_back({"damaged", damaged});
    // 16 bytes that claim 100000 x 100000 pixels.
    std::vector<unsigned char> huge;
    if (std::string(c.ext) == "png") {
      huge = {0x89, 'P', 'N', 'G',  0x0D, 0x0A, 0x1A, 0x0A, 0,    0, 0, 13, 'I', 'H', 'D',
              'R',  0,   1,   0x86, 0xA0, 0,    1,    0x86, 0xA0, 8, 2, 0,  0,   0};
      const uLong crc = crc32(0, huge.data() + 12, 17);
      for (int k = 3; k >= 0; --k)
        huge.push_back(static_cast<unsigned char>(crc >> (8 * k)));
      // An empty IDAT lets the header be read completely.
      const unsigned char idat[] = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E};
      huge.insert(huge.end(), idat, idat + sizeof idat);
    } else if (std::string(c.ext) == "jpg")
      huge = {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0x86, 0xA0, 0x86, 0xA0, 1, 1, 0x11, 0, 0xFF};
    else
      huge = {'B', 'M',  0,    0, 0, 0,    0,    0, 0, 0, 54, 0,  0, 0, 40, 0, 0,
              0,   0xA0, 0x86, 1, 0, 0xA0, 0x86, 1, 0, 1, 0,  24, 0, 0, 0,  0, 0};
    variants.push_back({"oversized", huge});
    if (std::string(c.ext) == "bmp") {
      // Row bytes times rows beyond 64 bits must not wrap into a small number.
      std::vector<unsigned char> wrap = huge;
      for (int k : {18, 19, 20, 22, 23, 24})
        wrap[k] = 0xFF;
      wrap[21] = wrap[25] = 0x7F;
      variants.push_back({"overflowing", wrap});
    }
    for (const Variant &v : variants) {
      const std::string name = dir.File(std::string("bad.") + c.ext);
      WriteBytes(name, v.bytes);
      for (bool array16 : {true, false}) {
        ImageFileIter it(nullptr, nullptr);
        const bool ok = LoadImageFile(it, name.c_str(), 0, array16, 1);
        SCOPED_TRACE(std::string(c.ext) + " " + v.what);
        ASSERT_TRUE(it.HasMessage()) << "no message";
        bool known = false;
        for (const char *m : c.messages)
          known = known || std::strcmp(it.error.text, m) == 0;
        EXPECT_TRUE(known) << it.error.text;
        if (std::string(v.what) == "oversized" && std::string(c.ext) == "png") {
          EXPECT_STREQ(it.error.text, kImgTextNoImageOrDamaged); // refused by the size bound
        }
        if (ok) { // only a damaged stream the library could finish may give a picture, warned
          EXPECT_EQ(it.severity, std::string(c.ext) == "jpg" ? 0 : -1);
        }
      }
    }
  }
}

TEST(ImageFileDispatch, XdfFieldsAreCountedAndLoadedByOrdinal) {
  ScratchDir dir;
  const std::string name = dir.File("two.xdf");
  {
    XtdDataFile file;
    ASSERT_EQ(file.Create(name.c_str(), 0, "t"), nullptr);
    const Arry a = Pattern(3, 2), b = Pattern(5, 4, 1);
    Arry line(ArrDouble, 7u);
    ASSERT_EQ(file.WriteArray(line, false, 0), nullptr);
    ASSERT_EQ(file.WriteArray(a, false, kXdfImageAux), nullptr);
    ASSERT_EQ(file.WriteArray(b, false, kXdfImageAlphaAux), nullptr);
    ASSERT_EQ(file.Close(true), nullptr);
  }
  std::vector<int32_t> list;
  EXPECT_EQ(CountFileImages(name.c_str(), 1, &list), 2);
  EXPECT_EQ(list, (std::vector<int32_t>{2, 1, 2}));
  ImageFileIter it(nullptr, nullptr);
  ASSERT_TRUE(ReadImageFileInfo(it, name.c_str(), 2, 1));
  EXPECT_EQ(it.format, ImgFmtXdfField);
  EXPECT_EQ(it.width, 5);
  EXPECT_EQ(it.hasAlpha, 1);
  EXPECT_FALSE(ReadImageFileInfo(it, name.c_str(), 0, 1));
  EXPECT_STREQ(it.error.text, kImgTextNot2D);
  ASSERT_TRUE(LoadImageFile(it, name.c_str(), 2, true, 1));
  EXPECT_EQ(PixelAt(*it.GetArray(), 4, 3).Bits(), PixelAt(Pattern(5, 4, 1), 4, 3).Bits());
  EXPECT_FALSE(LoadImageFile(it, name.c_str(), 0, true, 1));
  EXPECT_STREQ(it.error.text, kImgTextCannotRead2D);
}

// A picture number past the one picture of a PNG, JPEG, BMP or TIFF file is refused in both
// operations with the words for a single-picture file; a FITS file past its images keeps its own.
TEST(ImageFileDispatch, PictureNumberPastTheFileIsRefusedWithItsFormatsWords) {
  ScratchDir dir;
  const Arry image = Pattern(6, 4);
  struct Case {
    const char *file;
    int type;
    const char *refusal;
  } cases[] = {{"a.png", ImgSavePng16, kImgTextOnlyOneImage},
               {"a.jpg", ImgSaveJpeg, kImgTextOnlyOneImage},
               {"a.bmp", ImgSaveBmp, kImgTextOnlyOneImage},
               {"a.tif", ImgSaveTiff16, kImgTextOnlyOneImage},
               {"a.fits", ImgSaveFits, kImgTextFitsNoImage}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    const std::string name = dir.File(c.file);
    ASSERT_EQ(SaveImageFile(c.type, name.c_str(), image, false, 90, 0, nullptr), nullptr);
    ImageFileIter info(nullptr, nullptr), load(nullptr, nullptr);
    EXPECT_TRUE(ReadImageFileInfo(info, name.c_str(), 0, 1)) << info.error.text;
    EXPECT_TRUE(LoadImageFile(load, name.c_str(), 0, true, 1)) << load.error.text;
    ImageFileIter pastInfo(nullptr, nullptr), pastLoad(nullptr, nullptr);
    EXPECT_FALSE(ReadImageFileInfo(pastInfo, name.c_str(), 1, 1));
    EXPECT_STREQ(pastInfo.error.text, c.refusal);
    EXPECT_FALSE(LoadImageFile(pastLoad, name.c_str(), 1, true, 1));
    EXPECT_STREQ(pastLoad.error.text, c.refusal);
    EXPECT_EQ(pastLoad.source, SrcNone);
  }
}

} // namespace

// The image window's answers to command-file requests, asked directly of the view as the main
// client hands them on: information, view settings, pixels in and out, new images, ranges and
// painted stars.

#include "imagewin/view/image_window_fixture.h"
#include "script/image_request_records.h"
#include "support/child_limits.h"

#include "align/stars/synthetic_field.h"
#include "base/text/new_str.h"
#include "image/files/image_file_texts.h"
#include "image/files/image_save.h"
#include "image/pixels/bayer_code.h"
#include "image/pixels/drgb16.h"

#include <fitsio.h>
#include <tiffio.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace imagewintest;

ClientRequest Request(int32_t code, int64_t first = 0, int64_t second = 0) {
  ClientRequest r;
  r.kind = 7;
  r.code = code;
  r.a.word = 20302; // the window number as the client receives it
  r.b.word = first;
  r.c.word = second;
  return r;
}

int64_t Ptr(const void *p) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(p)); }

dRGB16 Pixel(const Arry &image, int x, int y) {
  Arr2DIter it;
  it.Init(const_cast<Arry *>(&image));
  return dRGB16::Load(it.Seek(x, y));
}

class ScriptRequests : public ImageWindowTest {
protected:
  // GETINFO: the number, or "" and the text when the window wrote one.
  double Info(BitmapView &v, int t, int i, std::string *text = nullptr) {
    NewStr s;
    double tiv[3] = {double(t), double(i), 0};
    ClientRequest r = Request(1016, Ptr(&s), Ptr(tiv));
    v.AnswerRequest(r);
    EXPECT_EQ(r.code, 1);
    if (text)
      *text = s.text ? s.text : "<none>";
    return tiv[2];
  }
  int32_t SetData(BitmapView &v, int64_t first, int32_t flags, const char *text = nullptr) {
    SetDataRecord rec{flags, text};
    ClientRequest r = Request(1034, first, Ptr(&rec));
    v.AnswerRequest(r);
    return r.code;
  }
  int32_t GetData(BitmapView &v, Arry &out, int32_t flags, int32_t n = 0) {
    int32_t fn[2] = {flags, n};
    ClientRequest r = Request(1035, Ptr(&out), Ptr(fn));
    v.AnswerRequest(r);
    return r.code;
  }
  int32_t Range(BitmapView &v, int32_t n, int32_t mode, uint32_t given, double x, double w,
                double y, double h) {
    RangeRecord rec{20302, n, given, mode};
    double xywh[4] = {x, w, y, h};
    ClientRequest r = Request(1045, Ptr(&rec), Ptr(xywh));
    v.AnswerRequest(r);
    return r.code;
  }
  uitest::Prompts prompts;
};

TEST_F(ScriptRequests, CodesTheWindowDoesNotAnswerGiveZeroAndNoWindow) {
  BitmapView *v = OpenWith(RampImage(10, 8));
  ASSERT_NE(v, nullptr);
  for (int32_t code : {1018, 1019, 1020, 1024, 1026, 1036, 1037, 1044, 9999}) {
    ClientRequest r = Request(code);
    v->AnswerRequest(r);
    EXPECT_EQ(r.code, 0) << code;
    EXPECT_EQ(r.a.word, 0) << code;
  }
}

TEST_F(ScriptRequests, InformationTexts) {
  BitmapView *v = OpenWith(RampImage(10, 8)); // even height
  ASSERT_NE(v, nullptr);
  v->OwnSettings().decodeMode = static_cast<uint16_t>(1 | DsModeBayer | (1 << DsModePatternShift));
  std::string text;
  EXPECT_EQ(Info(*v, 15, 0), 1);
  EXPECT_EQ(Info(*v, 13, 0), 3); // stored 1, seen from the upper left of an even height: 1 + 2
  Info(*v, 14, 0, &text);
  EXPECT_EQ(text, "GR/BG");
  // An empty comment: type 1 gives the generated description, type 2 the empty comment.
  Info(*v, 2, 0, &text);
  EXPECT_EQ(text, "");
  Info(*v, 1, 0, &text);
  EXPECT_EQ(text, v->DefaultDescription());
  EXPECT_EQ(std::string(v->History().text ? v->History().text : ""), "");
  EXPECT_EQ(Info(*v, 39, 5), -1);
  EXPECT_EQ(Info(*v, 54, 0), 0);  // no current list entry
  EXPECT_EQ(Info(*v, 54, -1), 0); // no dark master
  EXPECT_EQ(Info(*v, 51, 0), 10);
  EXPECT_EQ(Info(*v, 52, 0), 8);
  EXPECT_EQ(Info(*v, 99, 0), 0);
  // Column and row parities of the colour cells (A = {0,1,1,0}, B = {1,1,0,0}, code 1).
  const double parities[8] = {1, 0, 0, 1, 1, 1, 0, 0};
  for (int t = 16; t < 24; ++t)
    EXPECT_EQ(Info(*v, t, 0), parities[t - 16]) << t;
}

TEST_F(ScriptRequests, AreasOfAWindowWithoutImageAreZeros) {
  BitmapView *v = OpenEmpty();
  ASSERT_NE(v, nullptr);
  Arry areas;
  double tiv[3] = {10, 0, 0};
  ClientRequest r = Request(1016, Ptr(&areas), Ptr(tiv));
  v->AnswerRequest(r);
  ASSERT_EQ(areas.Count(), 24u);
  const double *a = reinterpret_cast<const double *>(areas.Data());
  for (int k = 0; k < 8; ++k)
    EXPECT_EQ(a[k], 0) << k;
  EXPECT_EQ(tiv[2], 1);
}

TEST_F(ScriptRequests, ViewZoomIsClamped) {
  BitmapView *v = OpenWith(RampImage(10, 8));
  ASSERT_NE(v, nullptr);
  struct Case {
    uint32_t sent;
    uint16_t zoom;
  } cases[] = {{65536000u, 32768}, {66u, 2}, {131072u, 512}};
  for (const Case &c : cases) {
    int32_t values[5] = {-1, -1, -1, -1, static_cast<int32_t>(c.sent)};
    ClientRequest r = Request(1030, Ptr(values));
    v->AnswerRequest(r);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(v->Zoom(), c.zoom) << c.sent;
  }
}

TEST_F(ScriptRequests, NumbersFillTheSubFieldOrTheWholeImage) {
  BitmapView *v = OpenWith(RampImage(10, 8));
  ASSERT_NE(v, nullptr);
  const double grey = dRGB16::Make(7, 8, 9).AsDouble();
  EXPECT_EQ(SetData(*v, Ptr(&grey), ImgDataNumber | ImgDataSubField), 1);
  EXPECT_EQ(Pixel(*v->CurrentImage(), 9, 7).w[0], 7); // no sub-field: the whole image

  SubField s;
  s.axis[0] = {2, 3, 1};
  s.axis[1] = {1, 2, 1};
  v->DefineSubField(0, s, true);
  const double other = dRGB16::Make(1, 2, 3).AsDouble();
  EXPECT_EQ(SetData(*v, Ptr(&other), ImgDataNumber | ImgDataSubField), 1);
  const Arry &image = *v->CurrentImage();
  EXPECT_EQ(Pixel(image, 2, 1).w[0], 1);
  EXPECT_EQ(Pixel(image, 4, 2).w[2], 3);
  EXPECT_EQ(Pixel(image, 5, 2).w[0], 7);
  EXPECT_EQ(Pixel(image, 2, 3).w[0], 7);
  // Only a redraw: nothing else changes, the answer is 0.
  EXPECT_EQ(SetData(*v, Ptr(&grey), ImgDataNumber | ImgDataRedraw), 0);
  EXPECT_EQ(Pixel(image, 2, 1).w[0], 1);
}

TEST_F(ScriptRequests, StoredPixelsAreSharedOnRequestAndOutliveTheImage) {
  BitmapView *v = OpenWith(RampImage(10, 8));
  ASSERT_NE(v, nullptr);
  Arry copy, shared;
  ASSERT_EQ(GetData(*v, copy, ImgDataStored | ImgDataWhole), 1);
  ASSERT_EQ(GetData(*v, shared, ImgDataShare | ImgDataStored | ImgDataWhole), 1);
  Arr2DIter it;
  it.Init(&shared);
  dRGB16::Make(11, 12, 13).Store(it.Seek(3, 4));
  EXPECT_EQ(Pixel(*v->CurrentImage(), 3, 4).w[0], 11);
  EXPECT_EQ(Pixel(copy, 3, 4).w[0], Ramp(3, 4).w[0]);
  // The window drops its image; the shared array keeps the data.
  EXPECT_EQ(SetData(*v, 0, 0), 1);
  EXPECT_EQ(v->CurrentImage(), nullptr);
  EXPECT_EQ(Pixel(shared, 3, 4).w[1], 12);
}

TEST_F(ScriptRequests, DataSetsAndMastersFromArrays) {
  Arry field = RampImage(6, 4);
  dataSetZ = &field;
  BitmapView *v = OpenWith(RampImage(10, 8));
  ASSERT_NE(v, nullptr);
  // A data set's image field copied in as the own image (answer 0), or shown (complemented).
  ClientRequest r = Request(1033, 0, 0);
  v->AnswerRequest(r);
  EXPECT_EQ(r.code, 0);
  ASSERT_NE(v->CurrentImage(), nullptr);
  EXPECT_EQ(v->CurrentImage()->DimSize(0), 6u);
  EXPECT_EQ(v->DataSetNumber(), -1); // copied, not linked
  r = Request(1033, 0, ~int64_t{0});
  v->AnswerRequest(r);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(v->DataSetNumber(), 0);

  // An array becomes the dark master with its text; a number is no master and deletes nothing.
  Arry dark = RampImage(6, 4);
  EXPECT_EQ(SetData(*v, Ptr(&dark), 1, "Dunkel"), 1);
  EXPECT_TRUE(v->Master(MasterDark).HasImage());
  EXPECT_STREQ(v->Master(MasterDark).description.text, "Dunkel");
  const double grey = 1.0;
  EXPECT_EQ(SetData(*v, Ptr(&grey), 1 | ImgDataNumber), 0);
  EXPECT_TRUE(v->Master(MasterDark).HasImage());
  Arry back;
  ASSERT_EQ(GetData(*v, back, ImgDataStored | ImgDataWhole | 1), 1);
  EXPECT_EQ(Pixel(back, 5, 3).w[0], Ramp(5, 3).w[0]);
  // No array deletes the master unless 0x800 keeps it.
  EXPECT_EQ(SetData(*v, 0, 1 | ImgDataNoDelete), 1);
  EXPECT_TRUE(v->Master(MasterDark).HasImage());
  EXPECT_EQ(SetData(*v, 0, 1), 1);
  EXPECT_FALSE(v->Master(MasterDark).HasImage());
  dataSetZ = nullptr;
}

TEST_F(ScriptRequests, ChannelSelectionGivesWordsOrLuminance) {
  BitmapView *v = OpenWith(RampImage(10, 8));
  ASSERT_NE(v, nullptr);
  Arry green, lum;
  ASSERT_EQ(GetData(*v, green, ImgDataStored | ImgDataWhole | (2 << 6)), 1);
  ASSERT_EQ(GetData(*v, lum, ImgDataStored | ImgDataWhole | (5 << 6)), 1);
  const dRGB16 p = Ramp(6, 5);
  const int32_t index[2] = {6, 5};
  EXPECT_EQ(*reinterpret_cast<const double *>(green.ElementPtr(index, 1)), p.w[1]);
  EXPECT_NEAR(*reinterpret_cast<const double *>(lum.ElementPtr(index, 1)),
              0.299 * p.w[0] + 0.58699 * p.w[1] + 0.114 * p.w[2], 1e-9);
  // Stored Bayer words: colour cell 1 of pattern 0 starts at column 0, row 1, and is compact.
  v->OwnSettings().decodeMode = static_cast<uint16_t>(1 | DsModeBayer);
  Arry cell;
  ASSERT_EQ(GetData(*v, cell, ImgDataStored | ImgDataWhole | (1 << 6)), 1);
  ASSERT_EQ(cell.DimSize(0), 5u);
  ASSERT_EQ(cell.DimSize(1), 4u);
  const int32_t at[2] = {1, 1};
  EXPECT_EQ(*reinterpret_cast<const double *>(cell.ElementPtr(at, 1)), Ramp(2, 3).w[0]);
  // A master the window does not hold gives 0 and leaves the array empty.
  Arry dark;
  EXPECT_EQ(GetData(*v, dark, ImgDataStored | 1), 0);
  EXPECT_EQ(dark.Data(), nullptr);
}

TEST_F(ScriptRequests, MosaicsAreDecodedOnRequestThenCountAsColour) {
  // A flat colour as an RGGB mosaic: red 1000 at (0, 0), green 2000, blue 3000.
  constexpr int kCode = 2, W = 12, H = 10;
  const uint16_t colour[3] = {1000, 2000, 3000};
  Arry mosaic;
  CreateRGB16Image(mosaic, W, H);
  Arr2DIter it;
  it.Init(&mosaic);
  for (int x = 0; x < W; ++x)
    for (int y = 0; y < H; ++y)
      dRGB16::Make(colour[BayerSiteColour(kCode, x, y)], 0, 0).Store(it.Seek(x, y));
  Arry flat;
  flat.CopyFrom(mosaic, 0);
  BitmapView *v = OpenWith(std::move(mosaic));
  ASSERT_NE(v, nullptr);
  v->OwnSettings().decodeMode = static_cast<uint16_t>(1 | DsModeBayer | (kCode << 5));
  ASSERT_EQ(SetData(*v, Ptr(&flat), 2), 1);
  // Sub-field 1 from the odd column 1 and odd row 1: its own cell starts with another colour.
  SubField odd;
  odd.axis[0] = {1, 8, 1};
  odd.axis[1] = {1, 6, 1};
  v->DefineSubField(1, odd, true);
  ASSERT_NE(v->SubFieldRange(), nullptr);
  ASSERT_EQ(v->SubFieldRange()[1].start, 1);

  const uint32_t stored = ImgDataStored | ImgDataDemosaic;
  struct Case {
    const char *what;
    uint32_t flags;
    uint32_t w, h;
    int x, y;        // a pixel away from the edges
    double words[3]; // its words; a selection gives a number in the first
  } cases[] = {
      {"whole image", stored | ImgDataWhole, W, H, 5, 5, {1000, 2000, 3000}},
      {"sub-field from odd origin", stored, 8, 6, 3, 2, {1000, 2000, 3000}},
      {"red of the decoded colour at full size",
       stored | ImgDataWhole | (1 << 6),
       W,
       H,
       4,
       4,
       {1000}},
      {"without decoding a compact red cell",
       ImgDataStored | ImgDataWhole | (1 << 6),
       W / 2,
       H / 2,
       2,
       2,
       {1000}},
      {"the flat master is never a mosaic", stored | ImgDataWhole | 2, W, H, 1, 1, {3000, 0, 0}},
  };
  for (const Case &c : cases) {
    Arry out;
    ASSERT_EQ(GetData(*v, out, c.flags), 1) << c.what;
    ASSERT_EQ(out.DimSize(0), c.w) << c.what;
    ASSERT_EQ(out.DimSize(1), c.h) << c.what;
    const int32_t at[2] = {c.x, c.y};
    if (c.flags & (7 << 6)) {
      EXPECT_EQ(*reinterpret_cast<const double *>(out.ElementPtr(at, 1)), c.words[0]) << c.what;
      continue;
    }
    const dRGB16 p = Pixel(out, c.x, c.y);
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(p.w[k], c.words[k]) << c.what << ", word " << k;
  }
}

TEST_F(ScriptRequests, DimFillsWithTheMissingValueOrKeepsThePixels) {
  BitmapView *v = OpenWith(RampImage(10, 8));
  ASSERT_NE(v, nullptr);
  double plain[4] = {6, 5, dRGB16Fill, 0};
  ClientRequest r = Request(1038, Ptr(plain));
  v->AnswerRequest(r);
  EXPECT_EQ(r.code, 0);
  const Arry *image = v->CurrentImage();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->DimSize(0), 6u);
  EXPECT_EQ(image->DimSize(1), 5u);
  EXPECT_EQ(Pixel(*image, 5, 4).Bits(), dRGB16FillBits);

  const double grey = dRGB16::Grey(500).AsDouble();
  ASSERT_EQ(SetData(*v, Ptr(&grey), ImgDataNumber), 1);
  double keep[4] = {8, 3, 0, 1};
  r = Request(1038, Ptr(keep));
  v->AnswerRequest(r);
  image = v->CurrentImage();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->DimSize(0), 8u);
  EXPECT_EQ(Pixel(*image, 5, 2).w[0], 500);
}

TEST_F(ScriptRequests, ADimThatCannotBeAllocatedKeepsTheImage) {
#if defined(ORV_TEST_UNDER_ASAN)
  GTEST_SKIP() << "the sanitizer's allocator gives the memory instead of failing";
#endif
  BitmapView *v = OpenWith(RampImage(10, 8));
  ASSERT_NE(v, nullptr);
  // 1e9 pixels exceed what an array may hold; 2e8 pixels exceed the child's memory.
  const auto keepsImage = [&] {
    prompts.AnswerMessageBox(IDOK, "Unzulässige Arraygröße");
    prompts.AnswerMessageBox(IDOK, "Nicht ausreichend Speicher verfügbar!");
    for (const double size : {25000.0, 5000.0}) {
      double huge[4] = {40000, size, 0, 0};
      ClientRequest r = Request(1038, Ptr(huge));
      v->AnswerRequest(r);
      const Arry *image = v->CurrentImage();
      if (r.code != 0 || !image || image->DimSize(0) != 10 || Pixel(*image, 3, 4).w[0] != 1800)
        return false;
    }
    return true;
  };
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(512u << 20), keepsImage);
}

TEST_F(ScriptRequests, RangesCountRowsFromTheLowerEdge) {
  BitmapView *v = OpenWith(RampImage(1000, 1000));
  ASSERT_NE(v, nullptr);
  struct Case {
    const char *what;
    uint32_t given;
    double x, w, y, h;
    int32_t start[2];
    uint32_t count[2];
  } cases[] = {
      {"on the lower edge", 0x1E, 100, 50, 0, 100, {100, 0}, {50, 100}},
      {"upper edge 10 below the top", 0x1E, 100, 50, -10, 100, {100, 890}, {50, 100}},
      {"lower edge 20 above the bottom", 0x1E, 100, 50, 20, 100, {100, 20}, {50, 100}},
      {"right edge 10 left of the right", 0x1E, -10, 50, 0, 100, {940, 0}, {50, 100}},
      {"start before the edge", 0x1E, -10, 2000, 0, 100, {0, 0}, {1000, 100}},
      {"size cut at the far edge", 0x1E, 900, 500, 0, 100, {900, 0}, {100, 100}},
  };
  for (const Case &c : cases) {
    Range(*v, 1, 0, c.given, c.x, c.w, c.y, c.h);
    const SubField *s = v->GetSubField(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->axis[0].start, c.start[0]) << c.what;
    EXPECT_EQ(s->axis[1].start, c.start[1]) << c.what;
    EXPECT_EQ(s->axis[0].count, c.count[0]) << c.what;
    EXPECT_EQ(s->axis[1].count, c.count[1]) << c.what;
  }
  // Mode 1 makes it current; a negative number leaves none.
  Range(*v, 1, 1, 1, 0, 0, 0, 0);
  EXPECT_EQ(v->ActiveSubFieldIndex(), 0);
  Range(*v, -1, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(v->ActiveSubFieldIndex(), -1);
}

TEST_F(ScriptRequests, PaintedStarsCountAndSaturate) {
  BitmapView *v = OpenWith(RampImage(40, 30));
  ASSERT_NE(v, nullptr);
  const uint32_t counts[2] = {2, 17};
  Arry table(ArrDouble, 2, counts);
  table.SetZero();
  double *t = reinterpret_cast<double *>(table.Data());
  t[0] = 20; // x, y from the bottom, red peak, red FWHM
  t[1] = 15;
  t[2] = 70000;
  t[3] = 2;
  t[17] = std::nan("");
  double q[5] = {1, 2, -3, 0, 1};
  ClientRequest r = Request(1041, Ptr(&table), Ptr(q));
  v->AnswerRequest(r);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(q[0], 1);
  EXPECT_EQ(Pixel(*v->CurrentImage(), 20, 15).w[0], 65535);
}

TEST_F(ScriptRequests, StarSearchCanUseTheWindowsSettings) {
  BitmapView *v = OpenWith(synth::Render(120, 90, synth::RandomStars(10, 120, 90, 3, 12)));
  ASSERT_NE(v, nullptr);
  v->AutoAlignSettings().detect.maxStars = 2;
  const auto rows = [&](double p1) {
    double p[11] = {0, p1, 1000000, 1, 5, 1, 0, 2, 0, 0.5, 0};
    Arry table;
    ClientRequest r = Request(1040, Ptr(&table), Ptr(p));
    v->AnswerRequest(r);
    EXPECT_EQ(r.code, 0);
    return table.Rank() == 2 ? static_cast<int>(table.Count() / 17) : -1;
  };
  EXPECT_EQ(rows(64), 2); // bit 6: the window's settings unchanged
  EXPECT_GT(rows(0), 2);  // the script's maximum
}

TEST_F(ScriptRequests, StarSearchStatus) {
  BitmapView *empty = OpenEmpty();
  ASSERT_NE(empty, nullptr);
  double p[11] = {0, 0, 1000000, 1, 5, 1, 0, 2, 0, 0.5, 0};
  Arry table;
  ClientRequest r = Request(1040, Ptr(&table), Ptr(p));
  empty->AnswerRequest(r);
  EXPECT_EQ(r.code, 2); // no image
  Arry black;
  CreateRGB16Image(black, 30, 20);
  BitmapView *v = OpenWith(std::move(black));
  ASSERT_NE(v, nullptr);
  r = Request(1040, Ptr(&table), Ptr(p));
  v->AnswerRequest(r);
  EXPECT_EQ(r.code, 3); // no star
}

} // namespace

namespace {

struct Scratch {
  std::filesystem::path dir;
  Scratch() {
    std::string t = (std::filesystem::temp_directory_path() / "orv_openimg_XXXXXX").string();
    dir = ::mkdtemp(t.data());
  }
  ~Scratch() { std::filesystem::remove_all(dir); }
  std::string File(const std::string &n) const { return (dir / n).string(); }
};

// A TIFF of `pages` grey 8-bit pages, page p filled with 40 (p + 1).
bool WriteTiffPages(const std::string &name, int w, int h, int pages) {
  TIFF *tif = TIFFOpen(name.c_str(), "w");
  if (!tif)
    return false;
  std::vector<uint8_t> row(static_cast<size_t>(w));
  for (int p = 0; p < pages; ++p) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    std::fill(row.begin(), row.end(), static_cast<uint8_t>(40 * (p + 1)));
    for (int y = 0; y < h; ++y)
      TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0);
    TIFFWriteDirectory(tif);
  }
  TIFFClose(tif);
  return true;
}

// A FITS file of two RGB frames (one cube of six layers); layer l holds 1000 (l + 1).
bool WriteTwoFrameFits(const std::string &name, long w, long h) {
  fitsfile *f = nullptr;
  int st = 0;
  long axes[3] = {w, h, 6};
  fits_create_diskfile(&f, name.c_str(), &st);
  fits_create_img(f, USHORT_IMG, 3, axes, &st);
  std::vector<uint16_t> data(static_cast<size_t>(w * h * 6));
  for (size_t k = 0; k < data.size(); ++k)
    data[k] = static_cast<uint16_t>(1000 * (k / static_cast<size_t>(w * h) + 1));
  fits_write_img(f, TUSHORT, 1, static_cast<LONGLONG>(data.size()), data.data(), &st);
  fits_close_file(f, &st);
  return st == 0;
}

} // namespace

// OPENIMG(file, n): picture n of the file, answered 1. Where the reader of the format takes only
// the first picture (PNG, JPEG, BMP, every page of a TIFF), a later number answers 0 with the
// message of a single-picture file (a FITS frame beyond the file's count keeps the FITS words),
// and shows nothing: never picture 1 instead.
TEST_F(ScriptRequests, OpenImageOfAPictureBeyondTheFileAnswersZero) {
  Scratch s;
  const int w = 12, h = 8;
  const Arry ramp = RampImage(w, h);
  struct Format {
    const char *file;
    int type; // SaveImageFile's; 0 written here
  };
  for (const Format f : {Format{"bild.png", ImgSavePng16}, Format{"bild.jpg", ImgSaveJpeg},
                         Format{"bild.bmp", ImgSaveBmp}, Format{"bild.tif", ImgSaveTiff16}})
    ASSERT_EQ(SaveImageFile(f.type, s.File(f.file).c_str(), ramp, false, 90, 0, nullptr), nullptr)
        << f.file;
  ASSERT_TRUE(WriteTiffPages(s.File("seiten.tif"), w, h, 3));
  ASSERT_TRUE(WriteTwoFrameFits(s.File("zwei.fits"), w, h));
  struct Case {
    const char *file;
    int n;
    int answer;
    int red; // the shown picture's red word at (0, 0); -1 not checked
  };
  const Case cases[] = {
      {"bild.png", 1, 1, -1},  {"bild.png", 2, 0, -1},   {"bild.jpg", 1, 1, -1},
      {"bild.jpg", 2, 0, -1},  {"bild.bmp", 1, 1, -1},   {"bild.bmp", 2, 0, -1},
      {"bild.tif", 1, 1, -1},  {"bild.tif", 2, 0, -1},   {"seiten.tif", 1, 1, 40 << 8},
      {"seiten.tif", 2, 0, -1}, {"seiten.tif", 3, 0, -1}, {"zwei.fits", 1, 1, 1000},
      {"zwei.fits", 2, 1, 4000}, {"zwei.fits", 3, 0, -1},
  };
  for (const Case &c : cases) {
    const std::string what = std::string(c.file) + " n=" + std::to_string(c.n);
    BitmapView *v = OpenEmpty();
    ASSERT_NE(v, nullptr);
    const bool fits = std::string(c.file).ends_with(".fits");
    if (c.answer == 0)
      prompts.AnswerMessageBox(IDOK, fits ? kImgTextFitsNoImage : kImgTextOnlyOneImage);
    const std::string name = s.File(c.file);
    const int32_t pair[2] = {c.n, 0};
    ClientRequest r = Request(1021, Ptr(name.c_str()), Ptr(pair));
    v->AnswerRequest(r);
    EXPECT_EQ(r.code, c.answer) << what;
    EXPECT_EQ(prompts.PendingAnswers(), 0u) << what;
    const Arry *shown = v->CurrentImageConst();
    if (c.answer == 0) {
      EXPECT_EQ(shown, nullptr) << what;
      continue;
    }
    ASSERT_NE(shown, nullptr) << what;
    EXPECT_EQ(shown->DimSize(0), uint32_t(w)) << what;
    if (c.red >= 0) {
      EXPECT_EQ(Pixel(*shown, 0, 0).w[0], c.red) << what;
    }
  }
}

// The image clipboard: the paste arithmetic and its history texts by table, and the image
// window's copy and paste through the program's clipboard; under xvfb-run the exchange of PNG
// bitmaps with another program (xclip).

#include "imagewin/clipboard/image_clipboard.h"

#include "base/array/arr_iter.h"
#include "base/datafile/clip_formats.h"
#include "base/datafile/clipboard_file.h"
#include "imagewin/frame/bitmap_frame.h"
#include "imagewin/regions/region_list.h"
#include "imagewin/view/image_window_fixture.h"
#include "platform/bitmap_decode.h"
#include "platform/clipboard.h"
#include "platform/command_enabler.h"
#include "support/run_capturing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

using namespace platform;
using imagewintest::ImageWindowTest;

// These tests cover pasting into an image from the arithmetic up to the exchange with another
// program. The first ones call the pixel functions directly and compare values and history texts;
// the later ones copy through one window, paste into the same or another window and read single
// pixels back. The window tests share the program's one clipboard object, which the fixture
// switches to a store inside the process and back again. What a test copied therefore stays on the
// clipboard for its later pastes until the next copy.
TEST(PasteArithmetic, ChannelsAndHistory) {
  // Sums stop at 65535 and differences at 0 instead of wrapping round. The mean cuts the fraction:
  // (1 + 2) / 2 = 1. The product is divided by 65536, so 32768 x 2 gives 1, and two full values
  // give 65534, not 65535.
  struct Case {
    int mode;
    uint16_t t, s, expected;
    const char *history;
  } cases[] = {
      {PasteAdd, 40000, 40000, 65535, "Q addiert"},
      {PasteAdd, 1, 2, 3, "Q addiert"},
      {PasteSubtract, 40000, 50000, 0, "Q subtrahiert"},
      {PasteSubtract, 50000, 40000, 10000, "Q subtrahiert"},
      {PasteMinimum, 7, 9, 7, "Minimum mit Q gebildet"},
      {PasteMaximum, 7, 9, 9, "Maximum mit Q gebildet"},
      {PasteMean, 1, 2, 1, "Mittelwert mit Q gebildet"},
      {PasteMean, 65535, 65535, 65535, "Mittelwert mit Q gebildet"},
      {PasteProduct, 65535, 65535, 65534, "Mit Q multipliziert"},
      {PasteProduct, 32768, 2, 1, "Mit Q multipliziert"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(PasteArithmetic(c.mode, c.t, c.s), c.expected) << c.mode << " " << c.t << " " << c.s;
    EXPECT_EQ(PasteArithmeticHistory(c.mode, "Q"), c.history);
  }
}

TEST(PasteArithmetic, SourceNames) {
  EXPECT_EQ(ClipSourceName(nullptr), "Zwischenablage");
  EXPECT_EQ(ClipSourceName(""), "Zwischenablage");
  // A name is set in braces on lines of its own. Lines after the first are indented by a tab, and
  // a line break at the end is dropped so that no empty line appears before the closing brace.
  // Null and the empty string both fall back to the general word.
  EXPECT_EQ(ClipSourceName("Bild"), "{\r\nBild\r\n}");
  EXPECT_EQ(ClipSourceName("Bild\r\nZeile"), "{\r\nBild\r\n\tZeile\r\n}");
  EXPECT_EQ(ClipSourceName("Bild\r\n"), "{\r\nBild\r\n}");
}

TEST(PasteArithmetic, MixingIntoAPlane) {
  // Red, green, blue and the weight channel, in this order.
  const uint16_t clip[4] = {1000, 2000, 3000, 4};
  struct Case {
    // The fields are the plane to change, counted from 1 for red to 4 for the weight, the factor
    // for the target's old value, and the factors for red, green, blue and weight of the
    // clipboard.
    PlaneMix mix;
    uint16_t target;
    bool weights;
    // The sum of factor times value, limited to 0 to 65535. With target factor 1 and weights on,
    // 500 + 1000 = 1500; halved green and blue give 1000 + 1500 = 2500; the weight 4 times 2.5
    // gives 10.
    uint16_t expected;
  } cases[] = {
      {{2, 0, 1, 0, 0, 0}, 500, false, 1000},   // red into green
      {{2, 1, 1, 0, 0, 0}, 500, false, 1000},   // the target counts only with weights
      {{2, 1, 1, 0, 0, 0}, 500, true, 1500},    // ... and then it does
      {{1, 0, 0, 0.5, 0.5, 0}, 0, false, 2500}, // green and blue halved
      {{3, 0, -1, 0, 0, 0}, 9, false, 0},       // negative: 0
      {{4, 0, 100, 0, 0, 0}, 0, false, 65535},  // limited
      {{1, 0, 0, 0, 0, 2.5}, 0, false, 10},     // the weight channel
  };
  for (const Case &c : cases)
    EXPECT_EQ(MixedPlaneValue(c.mix, clip, c.target, c.weights), c.expected)
        << c.mix.plane << " " << c.mix.target << " " << c.weights;
  EXPECT_EQ(PlaneMixHistory({2, 0, 1, 0, 0, 0}, "Q"),
            "Grün eingefügt (zu RGBA,E = 1|0|0|0|0) aus Q");
}

TEST(PasteArithmetic, HueAndIntensity) {
  // Intensity from the red plane alone, level corrected: aR = 1/3 / (1/3) = 1.
  const HueIntensity redOnly{0x1 | 0x10, 0};
  // The clipboard's red of 10000 is the new intensity and the window supplies the hue. Its grey of
  // 30000 is scaled by 10000 / 30000; the clipboard's green and blue of 50000 must not count.
  const uint16_t window[4] = {30000, 30000, 30000, 7}, clip[4] = {10000, 50000, 50000, 9};
  uint16_t out[4];
  CombineHueIntensityPixel(redOnly, PasteIntensity, window, clip, out);
  EXPECT_EQ(out[0], 10000);
  EXPECT_EQ(out[1], 10000);
  EXPECT_EQ(out[2], 10000);
  EXPECT_EQ(out[3], 7) << "the weight stays the window's";
  EXPECT_EQ(HueIntensityHistory(redOnly, PasteIntensity, "Q"),
            "\r\nFarbton kombiniert mit Intensität (aus Farbe: R, Pegel x 3.000) aus { Q\r\n}\n\r");
  // Hue: the colours of the clipboard at the window's intensity (all planes, equal weights).
  const HueIntensity all{0x7, 0};
  const uint16_t grey[4] = {20000, 20000, 20000, 1}, red[4] = {60000, 0, 0, 1};
  CombineHueIntensityPixel(all, PasteHue, grey, red, out);
  // The red pixel's mean is 60000 / 3 = 20000, equal to the window's intensity, so the factor is 1
  // and the colour passes unchanged.
  EXPECT_EQ(out[0], 60000);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(HueIntensityHistory(all, PasteHue, "Q"),
            "\r\nIntensität kombiniert mit Farbton aus { Q\r\n}\n\r");
  // Weighted, two planes; saturation weakening of a grey-less intensity pixel gives 0.
  EXPECT_EQ(HueIntensityHistory({0x3 | 0x8, 0}, PasteHue, "Q"),
            "\r\nIntensität (aus Farben R, G, gewichtet) kombiniert mit Farbton aus { Q\r\n}\n\r");
  CombineHueIntensityPixel({0x7 | 0x80, 0}, PasteIntensity, grey, red, out);
  EXPECT_EQ(out[0], 0);
  // An offset of -1 takes 256 from every colour before scaling.
  CombineHueIntensityPixel({0x7, -1}, PasteIntensity, grey, grey, out);
  // Each colour drops to 19744 and is then scaled by 20000 / 19744. The formula is repeated here
  // because the product of doubles may end just under 20000 and the cast cuts the fraction.
  EXPECT_EQ(out[0], static_cast<uint16_t>((20000 - 256) * (20000.0 / (20000 - 256))));
}

Arry Solid(int w, int h, dRGB16 p) {
  Arry a;
  CreateRGB16Image(a, w, h);
  Arr2DIter it;
  it.Init(&a);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p.Store(it.Seek(x, y));
  return a;
}

dRGB16 PixelAt(const Arry &a, int x, int y) {
  Arry view;
  view.Assign(a, Arry::CopyShare);
  Arr2DIter it;
  it.Init(&view);
  return dRGB16::Load(it.Seek(x, y));
}

// Keeps the tests apart from the desktop's clipboard. The switch is undone in TearDown because the
// clipboard object outlives each test.
class ImageClipboard : public ImageWindowTest {
protected:
  void SetUp() override {
    ImageWindowTest::SetUp();
    Clipboard::Get().UseInProcessStore(true);
  }
  void TearDown() override {
    Clipboard::Get().UseInProcessStore(false);
    ImageWindowTest::TearDown();
  }
  uitest::Prompts prompts;
};

TEST_F(ImageClipboard, MixAddAndWrongSize) {
  BitmapView *v = OpenWith(imagewintest::RampImage(8, 6));
  ASSERT_NE(v, nullptr);
  // Three clearly different colours, so the checks show which clipboard plane ended up where.
  ASSERT_TRUE(v->CopyArray(Solid(8, 6, dRGB16::Make(40000, 100, 65535)), "Quelle"));
  {
    // The answers choose plane 2, green, with factor 0 for its old value and factor 1 for the
    // clipboard's red.
    uitest::DialogAnswer answer(std::vector<uitest::DialogStep>{
        {"Farbebenen mischen", {{1221, "2"}, {1222, "0"}, {1223, "1"}}, {}, IDOK}});
    EXPECT_TRUE(v->PasteInto(PasteMixPlane));
  }
  const Arry *image = v->CurrentImage();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(PixelAt(*image, 3, 2).w[1], 40000) << "red of the clipboard in green";
  EXPECT_EQ(PixelAt(*image, 3, 2).w[0], imagewintest::Ramp(3, 2).w[0]) << "red stays";
  const std::string history = v->History().text ? v->History().text : "";
  EXPECT_NE(history.find("Grün eingefügt (zu RGBA,E = 1|0|0|0|0) aus {\r\nQuelle\r\n}"),
            std::string::npos)
      << history;

  // Adds the same clipboard contents to the image as already changed by the mixing.
  EXPECT_TRUE(v->PasteInto(PasteAdd));
  // Fetched again, since the paste may have put another image in place of the one the old pointer
  // named.
  image = v->CurrentImage();
  // 7 x 600 + 40000 = 44200, still below the limit; blue with 32768 + 65535 is above it.
  EXPECT_EQ(PixelAt(*image, 7, 0).w[0], std::min(7 * 600 + 40000, 65535));
  EXPECT_EQ(PixelAt(*image, 7, 0).w[2], 65535) << "0x8000 + 65535 is limited";
  EXPECT_NE(std::string(v->History().text).find("Quelle\r\n} addiert"), std::string::npos);

  // A 3 x 3 source does not fit the 8 x 6 image: the box appears and the paste reports failure.
  ASSERT_TRUE(v->CopyArray(Solid(3, 3, dRGB16::Grey(1)), nullptr));
  prompts.AnswerMessageBox(IDOK, "nicht die passende Größe");
  EXPECT_FALSE(v->PasteInto(PasteAdd));
}

TEST_F(ImageClipboard, PasteIntoTheOnlyDefinedSubFieldWithoutACurrentOne) {
  BitmapView *v = OpenWith(imagewintest::RampImage(8, 6));
  ASSERT_NE(v, nullptr);
  // Command 18236 must be offered as soon as some sub-field is defined, even if none is the
  // current one.
  const auto enabled = [&] {
    CommandEnabler e(18236);
    v->SendMessage(MSG_COMMAND_ENABLE, 0, reinterpret_cast<LParam>(&e));
    return e.IsEnabled();
  };
  EXPECT_FALSE(enabled());
  SubField area;
  area.Reset();
  // Start 2 and length 3 in x, start 1 and length 2 in y: columns 2 to 4 and rows 1 to 2, exactly
  // the size of the piece copied below.
  area.axis[0] = {2, 3};
  area.axis[1] = {1, 2};
  v->DefineSubField(0, area, false);
  ASSERT_EQ(v->ActiveSubFieldIndex(), -1);
  EXPECT_TRUE(enabled());
  ASSERT_TRUE(v->CopyArray(Solid(3, 2, dRGB16::Make(7, 8, 9)), "Stück"));
  EXPECT_TRUE(v->PasteInto(PasteIntoSubField));
  const Arry *image = v->CurrentImage();
  ASSERT_NE(image, nullptr);
  // The image keeps its own size of 8, so the piece was set in and did not replace it.
  ASSERT_EQ(image->DimSize(0), 8u);
  // The first and the last corner of the area, then the pixel just left of it.
  EXPECT_EQ(PixelAt(*image, 2, 1).w[0], 7);
  EXPECT_EQ(PixelAt(*image, 4, 2).w[2], 9);
  EXPECT_EQ(PixelAt(*image, 1, 1).w[0], imagewintest::Ramp(1, 1).w[0]) << "outside stays";
}

TEST_F(ImageClipboard, ARegionTableOrAnImage) {
  BitmapView *v = OpenWith(imagewintest::RampImage(8, 6));
  ASSERT_NE(v, nullptr);
  // Three rows of four numbers. With only positive values the array is taken as a region table,
  // one region per row.
  const uint32_t counts[2] = {4, 3};
  Arry table(ArrDouble, 2, counts);
  auto *d = reinterpret_cast<double *>(table.Data());
  for (int i = 0; i < 12; ++i)
    d[i] = 1 + i;
  ASSERT_TRUE(v->CopyArray(table, nullptr));
  EXPECT_TRUE(v->Paste(-1));
  EXPECT_EQ(regions::RegionCount(v->RegionList()), 3u);
  // Element 5 is the second number of the second row. One negative value is enough to rule out a
  // region table, so the same array is pasted as a 4 x 3 image. The pointer still leads into the
  // test's own array, so it has to be copied again to take effect.
  d[5] = -1;
  ASSERT_TRUE(v->CopyArray(table, nullptr));
  EXPECT_TRUE(v->Paste(-1));
  ASSERT_NE(v->CurrentImage(), nullptr);
  EXPECT_EQ(v->CurrentImage()->DimSize(0), 4u) << "pasted as an image";
  EXPECT_EQ(v->CurrentImage()->DimSize(1), 3u);
}

TEST_F(ImageClipboard, SixteenBitDataAndTheWholeEditRoundTrip) {
  BitmapView *v = OpenWith(imagewintest::RampImage(8, 6));
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(v->ScriptCopy(3)); // COPY option 3: the raw image as 16-bit data
  // This image is only 2 x 2, so the pixel at (5,4) can come from the clipboard alone.
  BitmapView *w = OpenWith(Solid(2, 2, dRGB16::Grey(5)));
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->Paste(-1));
  ASSERT_NE(w->CurrentImage(), nullptr);
  EXPECT_EQ(PixelAt(*w->CurrentImage(), 5, 4).w[0], imagewintest::Ramp(5, 4).w[0]);
  EXPECT_EQ(PixelAt(*w->CurrentImage(), 5, 4).w[1], imagewintest::Ramp(5, 4).w[1]);

  EXPECT_TRUE(w->CopyToClipboard(18190)); // the whole edit, with the pasted image as its own
  BitmapView *x = OpenWith(Solid(2, 2, dRGB16::Grey(5)));
  ASSERT_NE(x, nullptr);
  // Naming the format picks the image out of the copied edit; -1 above leaves the choice to the
  // paste.
  EXPECT_TRUE(x->Paste(CLIP_BITMAP_VIEW)); // the image alone
  ASSERT_NE(x->CurrentImage(), nullptr);
  EXPECT_EQ(x->CurrentImage()->DimSize(0), 8u);
  EXPECT_EQ(PixelAt(*x->CurrentImage(), 2, 3).w[1], imagewintest::Ramp(2, 3).w[1]);
}

// The evaluations of the image list: the menu commands and the COPY options 36..40 put a data
// set named after the evaluation and the window; an empty list copies nothing.
TEST_F(ImageClipboard, EvaluationsOfTheImageList) {
  BitmapView *v = OpenWith(imagewintest::RampImage(8, 6));
  ASSERT_NE(v, nullptr);
  // Pastes the data set and returns its y values, which are in the second array; the x values are
  // not looked at. On an error the result is empty.
  const auto pasted = [v](std::string &name) {
    Arry *arrays[3] = {};
    // Room for 80 characters and the closing zero, which is why the expected names are cut to 80
    // below.
    char text[81] = {};
    const char *error = PasteDataSetArrays(v, arrays, ArrDouble, text);
    // The arrays come back as plain pointers that the caller must free. Taking them over at once
    // frees them on every way out, and a null pointer does no harm.
    std::unique_ptr<Arry> own[3] = {std::unique_ptr<Arry>(arrays[0]),
                                    std::unique_ptr<Arry>(arrays[1]),
                                    std::unique_ptr<Arry>(arrays[2])};
    name = text;
    std::vector<double> y;
    if (!error && own[1])
      for (uint32_t i = 0; i < own[1]->Length(); ++i)
        y.push_back(reinterpret_cast<const double *>(own[1]->Data())[i]);
    return y;
  };
  ASSERT_TRUE(v->CopyArray(Solid(2, 2, dRGB16::Grey(5)), "vorher"));
  EXPECT_FALSE(v->ScriptCopy(36)) << "no rows, nothing copied";
  // The image copied before is not a data set, and the refused evaluation must not have added one.
  EXPECT_FALSE(Clipboard::Get().IsFormatAvailable(GetClipFormat(CLIP_DATASET)));

  ImageList &list = *v->List();
  // The files do not exist; these evaluations need only the alignment stored in the list. Shifts
  // are kept in 1/256 pixel, so 512 is 2 pixels and -128 is half a pixel.
  list.AppendEntry("/gibt/es/nicht/a.fit").alignment.dx = 512;
  list.AppendEntry("/gibt/es/nicht/b.fit").alignment.dy = -128;
  const std::string caption = v->Frame() ? v->Frame()->GetCaption() : std::string();
  struct Case {
    int option; // COPY option, else the menu command
    int command;
    const char *title;
    // The value expected for the second list entry. Its dy of -128 gives -(-128) / 256 = 0.5, and
    // its dx was never set, so the x correction is 0.
    double second;
  };
  const Case cases[] = {
      {36, 0, "X-Positionskorrektur", 0},
      {37, 0, "Y-Positionskorrektur", 0.5},
      {-1, 18201, "Y-Positionskorrektur", 0.5},
      {40, 0, "Abweichung vom Master", 0},
      {-1, 18214, "Sterndrift", 0},
  };
  for (const Case &c : cases) {
    // Script options and menu commands must lead to the same data set; only the script call
    // reports success, so the menu's work is judged by what it put on the clipboard.
    if (c.option >= 0)
      EXPECT_TRUE(v->ScriptCopy(c.option)) << c.title;
    else
      v->SendMessage(WM_COMMAND, static_cast<WParam>(c.command), 0);
    std::string name;
    const std::vector<double> y = pasted(name);
    EXPECT_EQ(name, (std::string(c.title) + ", " + caption).substr(0, 80)) << c.option;
    // One point for each of the two list entries, which also makes the access to y[1] below valid.
    ASSERT_EQ(y.size(), 2u) << c.title;
    EXPECT_EQ(y[1], c.second) << c.title;
  }
  EXPECT_TRUE(v->ScriptCopy(36));
  std::string name;
  const std::vector<double> x = pasted(name);
  ASSERT_FALSE(x.empty());
  EXPECT_EQ(x[0], -2.0) << "the shift is undone: -dx / 256";
}

// With an X display and xclip (skipped otherwise): a PNG put by another program pastes as the
// same pixels, and a raw bitmap copied by the program reads back the same.
//   xvfb-run -a env -u QT_QPA_PLATFORM build/tests/imagewin_tests
//     --gtest_also_run_disabled_tests --gtest_filter='ImageClipboard.DISABLED_*'
TEST_F(ImageClipboard, DISABLED_PngBitmapsWithAnotherProgram) {
  const char *qpa = std::getenv("QT_QPA_PLATFORM");
  // The exchange needs the real X clipboard, so a Qt platform other than xcb is ruled out, as is a
  // machine where the shell cannot find xclip.
  if (!std::getenv("DISPLAY") || (qpa && std::string(qpa) != "xcb") ||
      std::system("command -v xclip >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "needs an X display without QT_QPA_PLATFORM, and xclip";
  // Undoes the fixture's switch, since xclip cannot see a store inside this process.
  Clipboard::Get().UseInProcessStore(false);
  const std::string in = (std::filesystem::temp_directory_path() / "orv_clip_in.png").string();
  MemoryDC dc({5, 4});
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x)
      dc.SetPixel({x, y}, MakeColour(40 * x, 60 * y, 200));
  ASSERT_TRUE(dc.SavePng(in));
  // The test takes the single character 1 as the sign that the program could not be run properly.
  ASSERT_NE(
      testrun::RunCapturing({"xclip", "-i", "-selection", "clipboard", "-t", "image/png", in}),
      "\x01");
  // The other program's offer arrives through the event loop, so the test pumps messages for up to
  // 5 seconds.
  ASSERT_TRUE(
      uitest::PumpUntil([] { return Clipboard::Get().IsFormatAvailable(CF_BITMAP); }, 5000));
  BitmapView *v = OpenWith(Solid(2, 2, dRGB16::Grey(5)));
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(v->Paste(-1));
  const Arry *image = v->CurrentImage();
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->DimSize(0), 5u);
  ASSERT_EQ(image->DimSize(1), 4u);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      // Image rows count from the bottom; bitmap rows from the top.
      const dRGB16 p = PixelAt(*image, x, 3 - y);
      // An 8-bit colour sits in the high byte of the 16-bit word, so the low byte is shifted out
      // before comparing.
      EXPECT_EQ(p.w[0] >> 8, 40 * x) << x << "," << y;
      EXPECT_EQ(p.w[1] >> 8, 60 * y) << x << "," << y;
      EXPECT_EQ(p.w[2] >> 8, 200) << x << "," << y;
    }

  ASSERT_TRUE(v->CopyToClipboard(18195)); // the raw image as a bitmap
  const std::string png =
      testrun::RunCapturing({"xclip", "-o", "-selection", "clipboard", "-t", "image/png"});
  ASSERT_NE(png, "\x01");
  // The span only points into the string, which must stay alive while the picture is decoded.
  const DibSection back = DecodeBitmap(std::span<const std::uint8_t>(
      reinterpret_cast<const std::uint8_t *>(png.data()), png.size()));
  ASSERT_EQ(back.Width(), 5);
  ASSERT_EQ(back.Height(), 4);
  // Both pictures count rows from the top, so no row is turned round here. Equal pixels show that
  // the flips of paste and copy cancel out.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(back.GetPixel(x, y), MakeColour(40 * x, 60 * y, 200)) << x << "," << y;
}

} // namespace

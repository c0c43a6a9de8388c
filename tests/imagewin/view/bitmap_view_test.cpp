// The image window: made through its kind, painted 1:1, zoomed, fitted and scrolled, on own
// images, a data set's field and Bayer data.

#include "imagewin/view/image_window_fixture.h"
#include "imagewin/zoom/view_zoom.h"
#include "platform/command_enabler.h"

#include <cstring>

namespace {

using namespace imagewintest;

constexpr Colour kGrey = 0x404040;

// The view pixel at (vx, vy) shows the image pixel at (x, y from the bottom).
::testing::AssertionResult Shows(Painted &dc, Point view, const dRGB16 &pixel) {
  const Colour got = dc.GetPixel(view);
  const Colour want = ImageWindowTest::Expected(pixel);
  if (got == want)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "view (" << view.x << ", " << view.y << "): " << std::hex
                                       << got << " instead of " << want;
}

int Check(BitmapView &v, int id) {
  CommandEnabler e(id);
  v.SendMessage(MSG_COMMAND_ENABLE, 0, reinterpret_cast<LParam>(&e));
  return e.GetCheck().value_or(-1);
}

void Command(BitmapView &v, int id) { v.SendMessage(WM_COMMAND, static_cast<WParam>(id), 0); }

TEST_F(ImageWindowTest, KindMakesAFramedViewShowingTheBackground) {
  BitmapView *v = OpenEmpty();
  ASSERT_TRUE(v && v->Exists());
  BitmapFrame *f = v->Frame();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->GetClientWindow(), v);
  EXPECT_GE(f->GetWindowId(), 20302);
  EXPECT_LE(f->GetWindowId(), 25301);
  EXPECT_EQ(f->GetCaption(), "Bild " + std::to_string(f->GetWindowId() - 20302));
  EXPECT_EQ(v->RequestedClientSize().cx, 640);
  EXPECT_EQ(v->RequestedClientSize().cy, 480);
  Painted dc = Paint(*v);
  EXPECT_EQ(dc.GetPixel({5, 5}), kGrey);
  EXPECT_EQ(dc.GetPixel({200, 150}), kGrey);
  EXPECT_EQ(v->DisplayDib(), nullptr);
}

TEST_F(ImageWindowTest, PaintsOneToOneFromTheTopLeftWithADarkGreyMargin) {
  BitmapView *v = OpenWith(RampImage(60, 40));
  ASSERT_TRUE(v);
  EXPECT_EQ(v->Zoom(), 256);
  ASSERT_TRUE(v->DisplayDib());
  Painted dc = Paint(*v);
  // The image's top row (y 39 from the bottom) is the window's first row.
  for (Point p : {Point{0, 0}, Point{59, 0}, Point{0, 39}, Point{30, 20}, Point{59, 39}})
    EXPECT_TRUE(Shows(dc, p, Ramp(p.x, 39 - p.y)));
  EXPECT_EQ(dc.GetPixel({60, 5}), kGrey);
  EXPECT_EQ(dc.GetPixel({5, 40}), kGrey);
  EXPECT_EQ(dc.GetPixel({300, 300}), kGrey);
}

TEST_F(ImageWindowTest, ZoomCommandsStepAndZoomToWindowFillsTheView) {
  BitmapView *v = OpenWith(RampImage(60, 40));
  ASSERT_TRUE(v);
  Command(*v, kCmZoomIn);
  EXPECT_EQ(v->Zoom(), 320);
  EXPECT_EQ(v->DisplayWidth(), 75);
  EXPECT_EQ(v->DisplayHeight(), 50);
  Painted big = Paint(*v);
  EXPECT_TRUE(Shows(big, {74, 49}, Ramp(59, 0)));
  EXPECT_TRUE(Shows(big, {0, 0}, Ramp(0, 39)));
  EXPECT_EQ(big.GetPixel({76, 10}), kGrey);
  Command(*v, kCmZoomOut);
  Command(*v, kCmZoomOut);
  EXPECT_EQ(v->Zoom(), 192);
  Painted small = Paint(*v);
  EXPECT_EQ(small.GetPixel({46, 10}), kGrey);
  EXPECT_NE(small.GetPixel({44, 10}), kGrey);

  // Zoom to the window: the whole bitmap fills the view, whatever its aspect ratio.
  Command(*v, kCmZoomToWindow);
  EXPECT_EQ(Check(*v, kCmZoomToWindow), BST_CHECKED);
  Painted fill = Paint(*v);
  const Rect r = v->ViewRect();
  EXPECT_TRUE(Shows(fill, {r.right - 1, r.bottom - 1}, Ramp(59, 0)));
  EXPECT_TRUE(Shows(fill, {0, 0}, Ramp(0, 39)));
  EXPECT_DOUBLE_EQ(v->ScaleX(), r.Width() / 60.0);
  EXPECT_DOUBLE_EQ(v->ScaleY(), r.Height() / 40.0);
  // The two window-size toggles exclude each other.
  Command(*v, kCmFitWindowToImage);
  EXPECT_EQ(Check(*v, kCmFitWindowToImage), BST_CHECKED);
  EXPECT_EQ(Check(*v, kCmZoomToWindow), BST_UNCHECKED);
  Command(*v, kCmZoomToWindow);
  EXPECT_EQ(Check(*v, kCmFitWindowToImage), BST_UNCHECKED);
}

TEST_F(ImageWindowTest, FitsALargeImageThenScrollsAtOneToOne) {
  BitmapView *v = OpenEmpty();
  ASSERT_TRUE(v);
  PlainSettings(v->OwnSettings());
  Arry image;
  CreateRGB16Image(image, 2000, 1500);
  Arr2DIter it;
  it.Init(&image);
  auto pixel = [](int x, int y) {
    dRGB16 p;
    p.w[0] = static_cast<uint16_t>(x * 32);
    p.w[1] = static_cast<uint16_t>(y * 40);
    p.w[2] = static_cast<uint16_t>((x + y) * 20);
    return p;
  };
  for (int y = 0; y < 1500; ++y)
    for (int x = 0; x < 2000; ++x)
      pixel(x, y).Store(it.Seek(x, y));
  v->SetImage(std::move(image));
  Paint(*v);
  // First display with "fit the window to the picture": the zoom steps down until the picture
  // fits the client area, and the frame fits the picture.
  EXPECT_LT(v->Zoom(), 256);
  const Rect area = client->GetClientRect();
  EXPECT_LE(v->DisplayWidth(), area.Width());
  EXPECT_LE(v->DisplayHeight(), area.Height());
  EXPECT_EQ(v->Zoom(), viewzoom::FitZoom(256, 2000.0 / v->DisplayWidth() * 0.999));

  // Esc without a mouse mode returns to 1:1; the picture is then larger than the view.
  Command(*v, kCmEndMouseMode);
  EXPECT_EQ(v->Zoom(), 256);
  Painted top = Paint(*v);
  EXPECT_TRUE(Shows(top, {0, 0}, pixel(0, 1499)));
  Command(*v, kCmScrollFirst + 13); // to the right end
  Command(*v, kCmScrollFirst + 15); // to the bottom
  const Rect r = v->ViewRect();
  EXPECT_EQ(v->ScrollPosition().x, 2000 - r.Width());
  EXPECT_EQ(v->ScrollPosition().y, 1500 - r.Height());
  Painted end = Paint(*v);
  EXPECT_TRUE(Shows(end, {r.right - 1, r.bottom - 1}, pixel(1999, 0)));
  // While the window fits itself to the picture a line is two pixels, else one.
  Command(*v, kCmScrollFirst + 2);
  EXPECT_EQ(v->ScrollPosition().x, 2000 - r.Width() - 2);
  Command(*v, kCmFitWindowToImage);
  Command(*v, kCmScrollFirst + 2);
  EXPECT_EQ(v->ScrollPosition().x, 2000 - r.Width() - 3);
}

// New windows open at the client's cascade places; fitted to large pictures, and as windows of
// results, they move back as far as needed to lie inside the client area.
TEST_F(ImageWindowTest, NewWindowsLieInsideTheClientArea) {
  const Rect area = client->GetClientRect();
  const Point origin = client->ClientToScreen({0, 0});
  const auto inside = [&](BitmapView &v, const char *what, int n) {
    uitest::Pump();
    const Rect r = v.Frame()->GetWindowRect();
    EXPECT_GE(r.left - origin.x, 0) << what << n;
    EXPECT_GE(r.top - origin.y, 0) << what << n;
    EXPECT_LE(r.right - origin.x, area.Width()) << what << n;
    EXPECT_LE(r.bottom - origin.y, area.Height()) << what << n;
  };
  BitmapView *last = nullptr;
  for (int n = 0; n < 6; ++n) {
    last = OpenWith(RampImage(area.Width() - 40, area.Height() - 60), true);
    ASSERT_NE(last, nullptr);
    inside(*last, "opened ", n);
  }
  for (int n = 0; n < 3; ++n) {
    Arry result = RampImage(area.Width() - 20, area.Height() - 90);
    BitmapView *shown = last->DeliverResult(result, "Ergebnis", true, true, false);
    ASSERT_NE(shown, nullptr);
    Paint(*shown);
    inside(*shown, "result ", n);
  }
}

TEST_F(ImageWindowTest, ChannelCommandsShowOneChannelWithTheirChecks) {
  BitmapView *v = OpenWith(RampImage(60, 40));
  ASSERT_TRUE(v);
  Command(*v, kCmChannelRed);
  EXPECT_EQ(Check(*v, kCmChannelRed), BST_CHECKED);
  EXPECT_EQ(Check(*v, kCmChannelsAll), BST_UNCHECKED);
  Painted red = Paint(*v);
  EXPECT_EQ(red.GetPixel({50, 0}), MakeColour(Ramp(50, 39).w[0] >> 8, 0, 0));
  EXPECT_TRUE(v->Frame()->StateQuery(-1)); // modified
  Command(*v, kCmChannelsAll);
  EXPECT_EQ(Check(*v, kCmChannelsAll), BST_CHECKED);
  EXPECT_EQ(Check(*v, kCmChannelRed), BST_UNCHECKED);
  Painted all = Paint(*v);
  EXPECT_TRUE(Shows(all, {50, 0}, Ramp(50, 39)));
}

TEST_F(ImageWindowTest, ShowsADataSetsGreyFieldAndItsSize) {
  const uint32_t counts[2] = {50, 30};
  Arry z(ArrDouble, 2, counts);
  Arr2DIter it;
  it.Init(&z);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 50; ++x) {
      const double g = x * 5.0;
      std::memcpy(it.Seek(x, y), &g, 8);
    }
  dataSetZ = &z;
  BitmapFrame *f = NewImageWindow(*client, 0, nullptr, false);
  ASSERT_TRUE(f);
  BitmapView *v = f->View();
  EXPECT_EQ(v->RequestedClientSize().cx, 50);
  EXPECT_EQ(v->RequestedClientSize().cy, 30);
  EXPECT_EQ(v->CurrentImage()->DimSize(0), 50u);
  // The values up to 255 are taken as 8.8 grey.
  EXPECT_EQ(v->OwnSettings().decodeMode & 7, 2);
  DecodeSettings &s = v->OwnSettings();
  PlainSettings(s, 2);
  v->Refresh();
  Painted dc = Paint(*v);
  EXPECT_EQ(dc.GetPixel({10, 0}), MakeColour(50, 50, 50));
  EXPECT_EQ(dc.GetPixel({49, 29}), MakeColour(245, 245, 245));
  // The window has fitted itself to the picture.
  EXPECT_EQ(v->ViewRect().Width(), 50);
  EXPECT_EQ(v->ViewRect().Height(), 30);
  // Moving data sets in the client moves the link along.
  IndexMove move;
  move.from = 0;
  move.to = 3;
  move.count = 1;
  v->SendMessage(WM_USER + 121, 17, reinterpret_cast<LParam>(&move));
  EXPECT_EQ(v->DataSetNumber(), MapMovedIndex(0, move));
  EXPECT_NE(v->DataSetNumber(), 0);
  EXPECT_EQ(f->GetCaption(), "Bild " + std::to_string(f->GetWindowId() - 20302) + ": Datensatz " +
                                 std::to_string(v->DataSetNumber() + 1));
}

TEST_F(ImageWindowTest, LargeDataSetAsksForACappedClientArea) {
  const uint32_t counts[2] = {3000, 2000};
  Arry z(ArrDouble, 2, counts);
  dataSetZ = &z;
  BitmapView view(client, 0, nullptr, 0);
  EXPECT_EQ(view.RequestedClientSize().cx, 1024);
  EXPECT_EQ(view.RequestedClientSize().cy, 768);
}

TEST_F(ImageWindowTest, BayerMosaicShowsEachSiteInItsColour) {
  Arry image;
  CreateRGB16Image(image, 8, 6);
  Arr2DIter it;
  it.Init(&image);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      dRGB16 p;
      p.w[0] = 0x8000;
      p.w[1] = p.w[2] = 0;
      p.Store(it.Seek(x, y));
    }
  BitmapView *v = OpenWith(std::move(image));
  ASSERT_TRUE(v);
  DecodeSettings &s = v->OwnSettings();
  PlainSettings(s, 1 | DsModeBayer); // pattern code 0, "Debayer" off
  v->Refresh();
  Painted dc = Paint(*v);
  // Image row 0 is the window's row 5. Code 0: green where column and row have the same
  // parity, else red on odd rows and blue on even ones.
  EXPECT_EQ(dc.GetPixel({0, 5}), MakeColour(0, 0x80, 0));
  EXPECT_EQ(dc.GetPixel({1, 5}), MakeColour(0, 0, 0x80));
  EXPECT_EQ(dc.GetPixel({0, 4}), MakeColour(0x80, 0, 0));
  EXPECT_EQ(dc.GetPixel({1, 4}), MakeColour(0, 0x80, 0));
}

} // namespace

namespace {

TEST_F(ImageWindowTest, OnePixelImageAndExtremeZoomsStayInBounds) {
  BitmapView *v = OpenWith(RampImage(1, 1));
  ASSERT_TRUE(v);
  Painted one = Paint(*v);
  EXPECT_TRUE(Shows(one, {0, 0}, Ramp(0, 0)));
  EXPECT_EQ(one.GetPixel({1, 0}), kGrey);
  for (int i = 0; i < 40; ++i)
    Command(*v, kCmZoomIn);
  EXPECT_EQ(v->Zoom(), 32768);
  Painted big = Paint(*v);
  EXPECT_TRUE(Shows(big, {100, 100}, Ramp(0, 0)));
  Command(*v, kCmScrollFirst + 13);
  Command(*v, kCmScrollFirst + 15);
  Paint(*v);
  for (int i = 0; i < 80; ++i)
    Command(*v, kCmZoomOut);
  EXPECT_EQ(v->Zoom(), 3); // the smallest step
  Painted tiny = Paint(*v);
  EXPECT_EQ(tiny.GetPixel({5, 5}), kGrey);
  // Marks and pixel information on a picture of one pixel.
  Drag(*v, {0, 0}, {30, 30});
  SendMouseInput(*v, WM_MOUSEMOVE, {3, 3}, MK_SHIFT);
  EXPECT_EQ(BitmapView::PixelInfoText().rfind("Pixel 0, 0:", 0), 0u);
  Paint(*v);
}

TEST_F(ImageWindowTest, DataSetWithoutAFieldShowsNothing) {
  const uint32_t counts[1] = {10};
  Arry line(ArrDouble, 1, counts);
  dataSetZ = &line;
  // The window says so and stays empty.
  uitest::Prompts prompts;
  prompts.AnswerMessageBox(IDOK, "Der ausgewählte Datensatz kann nicht als Bitmap angezeigt "
                                 "werden!");
  BitmapFrame *f = NewImageWindow(*client, 0, nullptr, false);
  ASSERT_TRUE(f);
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
  BitmapView *v = f->View();
  EXPECT_EQ(v->CurrentImage(), nullptr);
  EXPECT_EQ(v->RequestedClientSize().cx, 640);
  Painted dc = Paint(*v);
  EXPECT_EQ(dc.GetPixel({5, 5}), kGrey);
  Drag(*v, {5, 5}, {50, 50});
  EXPECT_FALSE(v->IsSubFieldDefined(2));
}

} // namespace

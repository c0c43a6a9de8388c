// A step of the background brush renders and repaints only the disc's rectangle (clipped to the
// image and the sub-field), and the picture it leaves equals a whole render: at several zooms,
// scrolled, fitted to the window, in a sub-field, at the image's corners and on an interpolated
// mosaic, whose colours reach one pixel beyond the photosites changed.
//
// The first step, which makes the Dark master and switches its subtraction on, does the same
// where the fresh black dark changes no pixel outside the disc, and renders the whole picture
// where it could (a level offset above 0 with negative sums, a grey image's offset with them, an
// intensity scale) or where the image is read again (a mosaic of the window's own): the picture
// equals a whole render either way.

#include "imagewin/postproc/stray_light.h"
#include "imagewin/view/image_window_fixture.h"
#include "platform/shown_window.h"
#include "stack/accum/frame_prep.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace imagewintest;

constexpr int kW = 160, kH = 120;

// A grey sky of about 2000 with a gentle slope and a little noise, so that neighbours differ.
Arry Sky() {
  Arry a;
  CreateRGB16Image(a, kW, kH);
  PixelGrid g;
  g.Init(&a);
  for (int x = 0; x < kW; ++x)
    for (int y = 0; y < kH; ++y) {
      auto *p = reinterpret_cast<uint16_t *>(g.At(x, y));
      p[0] = p[1] = p[2] = uint16_t(1500 + 9 * x + 5 * y + (x * 7 + y * 13) % 11 * 40);
    }
  return a;
}

// A bitmap box in pixels of the shown picture: columns l <= x < r, rows (from the bottom)
// b <= y < t. Empty when l >= r.
struct Box {
  int l = 0, b = 0, r = 0, t = 0;
  bool Empty() const { return l >= r || b >= t; }
  bool Holds(int x, int y) const { return x >= l && x < r && y >= b && y < t; }
  void Include(int x, int y) {
    if (Empty()) {
      *this = {x, y, x + 1, y + 1};
      return;
    }
    l = std::min(l, x), b = std::min(b, y), r = std::max(r, x + 1), t = std::max(t, y + 1);
  }
};

using Bits = std::vector<uint8_t>;

Bits Copy(const ::Dib &d) { return Bits(d.bits.begin(), d.bits.end()); }

// Every pixel of the display bitmap set to one colour that a grey picture never shows.
void Poison(const BitmapView &v) {
  auto &d = const_cast<::Dib &>(*v.DisplayDib());
  for (int y = 0; y < d.height; ++y)
    for (int x = 0; x < d.width; ++x) {
      uint8_t *p = d.Row(y) + 3 * x;
      p[0] = 1, p[1] = 254, p[2] = 1;
    }
}
bool Poisoned(const uint8_t *p) { return p[0] == 1 && p[1] == 254 && p[2] == 1; }

// The box of the bitmap rendered since it was poisoned.
Box Rendered(const ::Dib &d) {
  Box box;
  for (int y = 0; y < d.height; ++y)
    for (int x = 0; x < d.width; ++x)
      if (!Poisoned(d.Row(y) + 3 * x))
        box.Include(x, y);
  return box;
}

void ExpectBox(const Box &got, const Box &want) {
  EXPECT_EQ(got.l, want.l);
  EXPECT_EQ(got.b, want.b);
  EXPECT_EQ(got.r, want.r);
  EXPECT_EQ(got.t, want.t);
}

// The picture a partial render leaves: its part, and the bitmap from before around it.
Bits LeftPicture(const ::Dib &d, const Bits &before, const Box &rendered) {
  Bits left = Copy(d);
  for (int y = 0; y < d.height; ++y)
    for (int x = 0; x < d.width; ++x)
      if (!rendered.Holds(x, y))
        std::memcpy(left.data() + (d.Row(y) - d.bits.data()) + 3 * x,
                    before.data() + (d.Row(y) - d.bits.data()) + 3 * x, 3);
  return left;
}

struct Case {
  const char *what;
  uint16_t zoom; // 0: fitted to the window
  platform::Point scroll;
  bool subField; // sub-field (40, 30) 60 x 50, current
  bool mosaic;   // an interpolated Bayer mosaic
  platform::Point at;
  int radius;
};

class BrushRedrawTest : public ImageWindowTest {
protected:
  // A window of 330 x 260 that keeps its size whatever it shows.
  BitmapView *OpenFixed() {
    BitmapView *v = OpenEmpty();
    if (v) {
      v->SetViewFlags(kViewFitWindow, true);
      v->Frame()->MoveWindow({0, 0, 330, 260});
    }
    return v;
  }
};

// The sky above with stars of 65000 on a grid, away from the brush.
Arry StarrySky() {
  Arry a = Sky();
  PixelGrid g;
  g.Init(&a);
  for (int x = 5; x < kW; x += 37)
    for (int y = 7; y < kH; y += 29) {
      auto *p = reinterpret_cast<uint16_t *>(g.At(x, y));
      p[0] = p[1] = p[2] = 65000;
    }
  return a;
}

// The same sky as grey 8.8 values.
Arry GreySky() {
  const Arry rgb = StarrySky();
  PixelGrid from;
  from.Init(&rgb);
  const uint32_t counts[2] = {kW, kH};
  Arry a(ArrDouble, 2, counts);
  PixelGrid to;
  to.Init(&a);
  for (int x = 0; x < kW; ++x)
    for (int y = 0; y < kH; ++y) {
      const double v = reinterpret_cast<const uint16_t *>(from.At(x, y))[0] / 256.0;
      std::memcpy(to.At(x, y), &v, 8);
    }
  return a;
}

struct FirstCase {
  const char *what;
  bool negativeSums;
  int16_t offset;
  double gain;
  bool grey, mosaic;
  double intensityScale;
  bool discAlone; // the rest of the picture cannot change: only the disc is rendered
};

} // namespace

TEST_F(BrushRedrawTest, AStepRedrawsTheDiscAloneAndLeavesTheWholeRendersPicture) {
  const Case cases[] = {
      {"zoom 1", 256, {0, 0}, false, false, {60, 50}, 5},
      {"zoom 2 at the lower left corner", 512, {0, 1000}, false, false, {0, 0}, 6},
      {"zoom 1/2 at the upper right corner", 128, {0, 0}, false, false, {kW - 1, kH - 1}, 4},
      {"zoom 3, scrolled", 768, {70, 40}, false, false, {50, 80}, 3},
      {"fitted to the window", 0, {0, 0}, false, false, {80, 60}, 3},
      {"sub-field, the disc over its corner", 256, {0, 0}, true, false, {1, 48}, 5},
      {"interpolated mosaic", 256, {0, 0}, false, true, {30, 31}, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    uitest::Prompts prompts;
    BitmapView *v = OpenFixed();
    ASSERT_NE(v, nullptr);
    PlainSettings(v->OwnSettings());
    if (c.mosaic) {
      v->OwnSettings().decodeMode |= DsModeBayer;
      v->OwnSettings().options |= 0x20;
    }
    v->SetImage(Sky());
    if (c.subField) {
      SubField s;
      s.Reset();
      s.axis[0].start = 40;
      s.axis[0].count = 60;
      s.axis[1].start = 30;
      s.axis[1].count = 50;
      v->DefineSubField(0, s, true);
    }
    if (c.zoom)
      v->ApplyZoom(c.zoom);
    else
      v->SetViewFlags(kViewZoomToWindow, false);
    Paint(*v);
    v->ScrollTo(c.scroll.x, c.scroll.y);
    if (c.scroll.x) {
      EXPECT_GT(v->ScrollPosition().x, 0);
    }
    if (c.scroll.y) {
      EXPECT_GT(v->ScrollPosition().y, 0);
    }
    BitmapView::BrushSettings() = ManualBackgroundSettings{20, {4, 4, 4}, c.radius, 0};
    v->SetMouseMode(32);
    // The first stroke switches the dark subtraction on: a whole render.
    v->BrushStroke({c.at.x + 20 < kW / 2 ? c.at.x + 20 : c.at.x - 20, c.at.y});
    Paint(*v);
    ASSERT_NE(v->DisplayDib(), nullptr);
    const ::Dib &dib = *v->DisplayDib();
    const int w = dib.width, h = dib.height;

    // What the step renders: the bitmap poisoned before it keeps the poison elsewhere.
    const Bits before = Copy(dib);
    Poison(*v);
    v->BrushStroke(c.at);
    EXPECT_EQ(v->DisplayState(), 0);
    const Box rendered = Rendered(dib);
    // The disc widened by the pixel an interpolation reads, within the shown picture.
    const Box disc{std::max(c.at.x - c.radius - 1, 0), std::max(c.at.y - c.radius - 1, 0),
                   std::min(c.at.x + c.radius + 2, w), std::min(c.at.y + c.radius + 2, h)};
    ExpectBox(rendered, disc);
    const Bits left = LeftPicture(dib, before, rendered);
    std::copy(left.begin(), left.end(), const_cast<::Dib &>(dib).bits.begin());
    uitest::Pump();
    const Rect client = v->GetClientRect();
    MemoryDC shownAfterStep({client.Width(), client.Height()});
    ASSERT_TRUE(CopyShownWindow(*v, shownAfterStep));

    // A whole render and paint give the same bitmap and the same screen.
    v->RequestRedraw(true);
    uitest::Pump();
    ASSERT_NE(v->DisplayDib(), nullptr);
    const Bits whole = Copy(*v->DisplayDib());
    EXPECT_TRUE(whole == left);
    EXPECT_TRUE(whole != before); // the step changed something
    MemoryDC shownWhole({client.Width(), client.Height()});
    ASSERT_TRUE(CopyShownWindow(*v, shownWhole));
    int differing = 0;
    for (int y = 0; y < client.Height(); ++y)
      for (int x = 0; x < client.Width(); ++x)
        differing += shownAfterStep.GetPixel({x, y}) != shownWhole.GetPixel({x, y});
    EXPECT_EQ(differing, 0);

    // What the step repaints: the poison shows only there.
    v->BrushStroke(c.at);
    Poison(*v);
    uitest::Pump();
    MemoryDC shownPoison({client.Width(), client.Height()});
    ASSERT_TRUE(CopyShownWindow(*v, shownPoison));
    const Colour poison = MakeColour(1, 254, 1);
    int left0 = client.Width(), top0 = client.Height(), right0 = 0, bottom0 = 0;
    for (int y = 0; y < client.Height(); ++y)
      for (int x = 0; x < client.Width(); ++x)
        if (shownPoison.GetPixel({x, y}) == poison) {
          left0 = std::min(left0, x), top0 = std::min(top0, y);
          right0 = std::max(right0, x + 1), bottom0 = std::max(bottom0, y + 1);
        }
    const bool fitted = c.zoom == 0;
    const Rect view = v->ViewRect();
    const double sx = fitted ? double(view.Width()) / w : c.zoom / 256.0;
    const double sy = fitted ? double(view.Height()) / h : c.zoom / 256.0;
    const int scrollX = fitted ? 0 : v->ScrollPosition().x;
    const int scrollY = fitted ? 0 : v->ScrollPosition().y;
    // The disc on the screen (its rows counted from the top), and the slack of the widened part
    // and the smoothed stretch.
    const double slack = 2 + 2 * std::ceil(std::max(sx, sy));
    const double dl = disc.l * sx - scrollX, dr = disc.r * sx - scrollX;
    const double dt = (h - disc.t) * sy - scrollY, db = (h - disc.b) * sy - scrollY;
    ASSERT_LT(left0, right0) << "nothing repainted";
    EXPECT_GE(left0, dl - slack);
    EXPECT_LE(right0, dr + slack);
    EXPECT_GE(top0, dt - slack);
    EXPECT_LE(bottom0, db + slack);
    // ... and the disc's centre among it.
    const double cx = (c.at.x + 0.5) * sx - scrollX, cy = (h - c.at.y - 0.5) * sy - scrollY;
    EXPECT_TRUE(cx >= left0 && cx < right0 && cy >= top0 && cy < bottom0);
    v->RequestRedraw(true);
    v->Frame()->StateQuery(0);
    v->Frame()->PostMessage(WM_CLOSE, 0, 0);
    uitest::Pump();
  }
}

TEST_F(BrushRedrawTest, FirstStepRendersTheDiscAloneWhereTheFreshDarkChangesNothingElse) {
  const FirstCase cases[] = {
      {"plain", false, 0, 1, false, false, 1, true},
      {"negative sums", true, 0, 1, false, false, 1, true},
      {"negative sums, black level below 0", true, -300, 2, false, false, 1, true},
      {"negative sums, level offset above 0, gain below 1", true, 3000, 0.5, false, false, 1,
       false},
      {"grey 8.8 without negative sums", false, -256, 1, true, false, 1, true},
      {"grey 8.8, negative sums, black level", true, -256, 1, true, false, 1, false},
      {"interpolated mosaic, read again", true, 0, 1, false, true, 1, false},
      {"intensity scale 1.3", false, 0, 1, false, false, 1.3, false},
  };
  const platform::Point at{60, 50};
  const int radius = 5;
  for (const FirstCase &c : cases) {
    SCOPED_TRACE(c.what);
    uitest::Prompts prompts;
    BitmapView *v = OpenFixed();
    ASSERT_NE(v, nullptr);
    DecodeSettings &s = v->OwnSettings();
    PlainSettings(s, c.grey ? 2 : 1);
    if (c.negativeSums)
      s.options |= DsOptKeepNegative;
    s.baseOffset = c.offset;
    s.baseGain = c.gain;
    if (c.mosaic) {
      s.decodeMode |= DsModeBayer;
      s.options |= 0x20;
    }
    v->SetImage(c.grey ? GreySky() : StarrySky(), c.intensityScale);
    v->ApplyZoom(256);
    Paint(*v);
    ASSERT_NE(v->DisplayDib(), nullptr);
    const ::Dib &dib = *v->DisplayDib();
    const int w = dib.width, h = dib.height;
    ASSERT_EQ(w, kW);
    const Bits before = Copy(dib);

    BitmapView::BrushSettings() = ManualBackgroundSettings{20, {4, 4, 4}, radius, 0};
    v->SetMouseMode(32);
    Poison(*v);
    v->BrushStroke(at);
    Paint(*v);
    ASSERT_NE(v->DisplayDib(), nullptr);
    ASSERT_EQ(v->DisplayDib(), &dib);
    EXPECT_TRUE(v->OwnSettings().options & DsOptApplyDark);
    EXPECT_EQ(v->MouseMode(), 33);
    const Box rendered = Rendered(dib);
    ExpectBox(rendered, c.discAlone ? Box{at.x - radius - 1, at.y - radius - 1, at.x + radius + 2,
                                          at.y + radius + 2}
                                    : Box{0, 0, w, h});
    const Bits left = LeftPicture(dib, before, rendered);

    v->RequestRedraw(true);
    uitest::Pump();
    ASSERT_NE(v->DisplayDib(), nullptr);
    const Bits whole = Copy(*v->DisplayDib());
    EXPECT_TRUE(whole == left);
    if (!c.grey) { // the brush reads a grey image's doubles as words: it may leave them alone
      EXPECT_TRUE(whole != before);
    }
    v->Frame()->StateQuery(0);
    v->Frame()->PostMessage(WM_CLOSE, 0, 0);
    uitest::Pump();
  }
}

// The mouse in the image window, by synthetic input: marking and moving areas, the region list,
// pixel information and the events reported to scripts.

#include "imagewin/regions/region_list.h"
#include "imagewin/view/image_window_fixture.h"
#include "platform/clipboard.h"
#include "platform/mouse.h"

#include <cstdio>

namespace {

using namespace imagewintest;

void Command(BitmapView &v, int id) { v.SendMessage(WM_COMMAND, static_cast<WParam>(id), 0); }

struct Area {
  int64_t x, w, y, h;
};

Area AreaOf(const SubField &s) {
  return {s.axis[0].start, s.axis[0].count, s.axis[1].start, s.axis[1].count};
}

void ExpectArea(const SubField &s, Area want) {
  const Area a = AreaOf(s);
  EXPECT_EQ(a.x, want.x);
  EXPECT_EQ(a.w, want.w);
  EXPECT_EQ(a.y, want.y);
  EXPECT_EQ(a.h, want.h);
}

TEST_F(ImageWindowTest, PlainDragShowsSubFieldThreeAndCtrlDragOutlinesSubFieldTwo) {
  BitmapView *v = OpenWith(RampImage(120, 80));
  ASSERT_TRUE(v);
  // Screen rows 10..29 are image rows 69..50 (rows count from the bottom).
  Drag(*v, {10, 10}, {40, 30});
  EXPECT_EQ(v->ActiveSubFieldIndex(), 2);
  ExpectArea(*v->GetSubField(2), {10, 30, 50, 20});
  Painted shown = Paint(*v);
  ASSERT_TRUE(v->DisplayDib());
  EXPECT_EQ(v->DisplayDib()->width, 30);
  EXPECT_EQ(v->DisplayDib()->height, 20);
  EXPECT_EQ(shown.GetPixel({0, 0}), Expected(Ramp(10, 69)));
  EXPECT_EQ(shown.GetPixel({29, 19}), Expected(Ramp(39, 50)));
  EXPECT_EQ(shown.GetPixel({31, 5}), 0x404040u);

  // Choosing the shown sub-field again shows the whole image.
  Command(*v, kCmShowSubField1 + 2);
  EXPECT_EQ(v->ActiveSubFieldIndex(), -1);
  Paint(*v);
  EXPECT_EQ(v->DisplayDib()->width, 120);

  // Ctrl: sub-field 2, only outlined; its frame lies on the edge pixels of the area.
  Drag(*v, {20, 20}, {60, 50}, MK_CONTROL);
  EXPECT_EQ(v->ActiveSubFieldIndex(), -1);
  ExpectArea(*v->GetSubField(1), {20, 40, 30, 30});
  Rect r;
  ASSERT_TRUE(v->AreaScreenRect(*v->GetSubField(1), r));
  EXPECT_EQ(r.left, 20);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.right, 60);
  EXPECT_EQ(r.bottom, 50);
  Painted marked = Paint(*v);
  int changed = 0;
  for (int x = 20; x < 60; ++x)
    changed += marked.GetPixel({x, 20}) != Expected(Ramp(x, 79 - 20));
  EXPECT_GT(changed, 10); // the dotted frame
  EXPECT_EQ(marked.GetPixel({30, 30}), Expected(Ramp(30, 49)));
}

TEST_F(ImageWindowTest, DraggingAnEdgeMovesItAndCtrlClickDeletes) {
  BitmapView *v = OpenWith(RampImage(120, 80));
  ASSERT_TRUE(v);
  Drag(*v, {20, 20}, {60, 50}, MK_CONTROL);
  ASSERT_TRUE(v->IsSubFieldDefined(1));
  // The right edge follows the pointer; the other edges stay.
  Drag(*v, {60, 35}, {80, 40});
  ExpectArea(*v->GetSubField(1), {20, 60, 30, 30});
  EXPECT_EQ(v->ActiveSubFieldIndex(), -1);
  // A click with Ctrl on its edge deletes it; a plain click changes nothing.
  Drag(*v, {50, 50}, {50, 50});
  EXPECT_TRUE(v->IsSubFieldDefined(1));
  Drag(*v, {80, 35}, {80, 35}, MK_CONTROL);
  EXPECT_FALSE(v->IsSubFieldDefined(1));
}

TEST_F(ImageWindowTest, RegionListModeAddsRegionsAndEdgesMoveThem) {
  BitmapView *v = OpenWith(RampImage(120, 80));
  ASSERT_TRUE(v);
  Command(*v, kCmExtendRegionList);
  EXPECT_EQ(v->MouseMode(), kMouseRegionList);
  Drag(*v, {20, 20}, {50, 40});
  Drag(*v, {70, 10}, {100, 30});
  EXPECT_EQ(v->MouseMode(), kMouseRegionList); // re-armed
  auto regions = regions::ReadRegions(v->RegionList());
  ASSERT_EQ(regions.size(), 2u);
  EXPECT_EQ(regions[0], (regions::Region{20, 30, 40, 20}));
  EXPECT_EQ(regions[1], (regions::Region{70, 30, 50, 20}));
  // Ctrl-click on a region's edge deletes it.
  Drag(*v, {100, 20}, {100, 20}, MK_CONTROL);
  ASSERT_EQ(regions::RegionCount(v->RegionList()), 1u);
  // Esc ends the mode; then a drag on the left edge moves that edge.
  Command(*v, kCmEndMouseMode);
  EXPECT_EQ(v->MouseMode(), kMouseNone);
  Drag(*v, {20, 30}, {5, 30});
  regions = regions::ReadRegions(v->RegionList());
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_EQ(regions[0], (regions::Region{5, 45, 40, 20}));
  EXPECT_FALSE(v->IsSubFieldDefined(2)); // the drag moved the region, not a new sub-field
}

TEST_F(ImageWindowTest, PixelInformationFollowsTheKeys) {
  BitmapView *v = OpenWith(RampImage(120, 80));
  ASSERT_TRUE(v);
  BitmapView::SetPixelInfoOption(1);
  const dRGB16 p = Ramp(5, 74);
  const int r = p.w[0] >> 8, g = p.w[1] >> 8, b = p.w[2] >> 8;
  char want[200];
  SendMouseInput(*v, WM_MOUSEMOVE, {5, 5}, MK_SHIFT);
  std::snprintf(want, sizeof want, "5 : 74 (%d,%d,%d)", r, g, b);
  EXPECT_EQ(v->CoordinateText(), want);
  std::snprintf(want, sizeof want,
                "Pixel 5, 74:\r\n R, G, B = %d, %d, %d\r\n RawRGB: 0x%x, 0x%x, 0x%x", r, g, b,
                p.w[0], p.w[1], p.w[2]);
  EXPECT_EQ(BitmapView::PixelInfoText(), want);
  // Ctrl shows the raw words; without Shift the tooltip text is not rebuilt.
  SendMouseInput(*v, WM_MOUSEMOVE, {6, 5}, MK_CONTROL);
  std::snprintf(want, sizeof want, "6 : 74 (0x%x,%x,%x)", Ramp(6, 74).w[0], Ramp(6, 74).w[1],
                Ramp(6, 74).w[2]);
  EXPECT_EQ(v->CoordinateText(), want);
  EXPECT_EQ(BitmapView::PixelInfoText().rfind("Pixel 5, 74:", 0), 0u);
  // With the option 0 Shift hides it and a plain move shows it.
  BitmapView::SetPixelInfoOption(0);
  SendMouseInput(*v, WM_MOUSEMOVE, {7, 5});
  EXPECT_EQ(BitmapView::PixelInfoText().rfind("Pixel 7, 74:", 0), 0u);
  BitmapView::SetPixelInfoOption(1);
  // Mode 34: a click copies the text.
  Command(*v, kCmPixelInfoCopy);
  EXPECT_EQ(v->MouseMode(), kMousePixelInfoCopy);
  Drag(*v, {8, 5}, {8, 5});
  EXPECT_EQ(v->MouseMode(), kMouseNone);
  ASSERT_TRUE(Clipboard::Get().Open());
  const auto text = Clipboard::Get().GetText();
  Clipboard::Get().Close();
  ASSERT_TRUE(text);
  EXPECT_EQ(text->rfind("Pixel 8, 74:", 0), 0u);
}

TEST_F(ImageWindowTest, ScriptsHearOfChangedPositionsButtonsAndKeysOnly) {
  BitmapView *v = OpenWith(RampImage(120, 80));
  ASSERT_TRUE(v);
  auto events = [&] {
    int n = 0;
    for (const Message &m : client->received)
      n += m.msg == WM_CLIENT_REQUEST && m.wParam == kRequestEvent;
    return n;
  };
  client->received.clear();
  SendMouseInput(*v, WM_MOUSEMOVE, {5, 5});
  SendMouseInput(*v, WM_MOUSEMOVE, {5, 5});
  EXPECT_EQ(events(), 1);
  SendMouseInput(*v, WM_MOUSEMOVE, {5, 5}, MK_SHIFT);
  EXPECT_EQ(events(), 2);
  SendMouseInput(*v, WM_MOUSEMOVE, {6, 5}, MK_SHIFT);
  EXPECT_EQ(events(), 3);
  const std::vector<double> &e = v->LastScriptEvent();
  ASSERT_EQ(e.size(), 12u);
  EXPECT_EQ(e[1], v->Frame()->GetWindowId());
  EXPECT_EQ(e[2], 'A');
  EXPECT_EQ(e[5], 2 + 16);
  EXPECT_EQ(e[6], 6);
  EXPECT_EQ(e[7], 74);
  EXPECT_EQ(e[8], 5);
  // A drag: B, moves with the button and the drag flag, C with flag 6.
  Drag(*v, {10, 10}, {30, 20});
  EXPECT_EQ(v->LastScriptEvent()[2], 'C');
  EXPECT_EQ(v->LastScriptEvent()[5], 6);
}

TEST_F(ImageWindowTest, PixelInformationShowsWeightsAndActiveCorrections) {
  Arry image = RampImage(40, 30);
  Arr2DIter it;
  it.Init(&image);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      dRGB16 p = Ramp(x, y);
      p.w[3] = 77; // a weight
      p.Store(it.Seek(x, y));
    }
  BitmapView *v = OpenWith(std::move(image));
  ASSERT_TRUE(v);
  EXPECT_TRUE(v->HasWeights());
  BitmapView::SetPixelInfoOption(1);
  const dRGB16 p = Ramp(5, 24);
  const int r = p.w[0] >> 8, g = p.w[1] >> 8, b = p.w[2] >> 8;
  char want[300];
  SendMouseInput(*v, WM_MOUSEMOVE, {5, 5}, MK_SHIFT);
  std::snprintf(want, sizeof want, "5 : 24 (%d,%d,%d, 77)", r, g, b);
  EXPECT_EQ(v->CoordinateText(), want);
  std::snprintf(want, sizeof want, "\r\n R, G, B, W = %d, %d, %d, 77", r, g, b);
  EXPECT_NE(BitmapView::PixelInfoText().find(want), std::string::npos)
      << BitmapView::PixelInfoText();

  // A dark of 0x800 in every channel is subtracted: the calibrated values follow.
  CalibMaster &dark = v->Master(MasterDark);
  CreateRGB16Image(dark.image, 40, 30);
  Arr2DIter d;
  d.Init(&dark.image);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      dRGB16 q;
      q.w[0] = q.w[1] = q.w[2] = 0x800;
      q.Store(d.Seek(x, y));
    }
  v->OwnSettings().options |= DsOptApplyDark;
  v->Refresh();
  Paint(*v);
  SendMouseInput(*v, WM_MOUSEMOVE, {6, 5}, MK_SHIFT);
  const dRGB16 q = Ramp(6, 24);
  const auto sub = [](unsigned v) { return v > 0x800 ? v - 0x800 : 0u; };
  std::snprintf(want, sizeof want, "\r\n Dark: 0x800\r\n cal.Raw: 0x%x, 0x%x, 0x%x", sub(q.w[0]),
                sub(q.w[1]), sub(q.w[2]));
  EXPECT_NE(BitmapView::PixelInfoText().find(want), std::string::npos)
      << BitmapView::PixelInfoText();
}

// A raw dark (an undecoded mosaic) is named so in the tooltip, with one value; a developed
// dark with its three channels.
TEST_F(ImageWindowTest, PixelInformationNamesARawDark) {
  struct Case {
    const char *what;
    uint16_t r, g, b;
    uint32_t flags;
    const char *line;
  };
  const Case cases[] = {
      {"raw", 0x800, 0x800, 0x800, CalibMaster::Raw | CalibMaster::RawConfirmed,
       "\r\n RawDark: 0x800\r\n"},
      {"developed", 0x800, 0x900, 0xA00, 0, "\r\n Dark: 0x800, 0x900, 0xa00\r\n"},
  };
  BitmapView::SetPixelInfoOption(1);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A grey Bayer mosaic.
    BitmapView *v = OpenWith(UniformImage(40, 30, 0x3000, 0x3000, 0x3000));
    ASSERT_TRUE(v);
    v->OwnSettings().decodeMode = 1 | DsModeBayer;
    CalibMaster &dark = v->Master(MasterDark);
    dark.image = UniformImage(40, 30, c.r, c.g, c.b);
    dark.flags = c.flags;
    v->OwnSettings().options |= DsOptApplyDark;
    v->Refresh();
    Paint(*v);
    SendMouseInput(*v, WM_MOUSEMOVE, {6, 5}, MK_SHIFT);
    const std::string &text = BitmapView::PixelInfoText();
    EXPECT_NE(text.find(c.line), std::string::npos) << text;
    EXPECT_EQ(text.find(c.flags ? " Dark:" : "RawDark"), std::string::npos) << text;
    v->Frame()->StateQuery(0);
    v->Frame()->CloseWindow();
    uitest::Pump();
  }
}

TEST_F(ImageWindowTest, WithAnImageListMarksChooseSubFieldOneThreeOrAsk) {
  BitmapView *v = OpenWith(RampImage(2000, 1500));
  ASSERT_TRUE(v);
  v->ApplyZoom(64); // 1:4: a screen pixel is four image pixels
  Paint(*v);
  v->List()->active = 1;
  // 1200 x 800 image pixels while sub-field 1 is undefined: sub-field 1, nothing asked.
  Drag(*v, {10, 10}, {310, 210});
  ASSERT_TRUE(v->IsSubFieldDefined(0));
  EXPECT_EQ(v->GetSubField(0)->axis[0].count, 1200u);
  EXPECT_EQ(v->ActiveSubFieldIndex(), -1);
  // Now sub-field 1 exists: the user picks "2. Ausschnitt".
  std::vector<std::string> captions;
  DialogAnswer answer([&](HDialog &d, int) {
    captions.push_back(d.GetCaption());
    uitest::Click(d, 1287);
  });
  Drag(*v, {20, 20}, {120, 120});
  ASSERT_EQ(captions.size(), 1u);
  EXPECT_EQ(captions[0], "Ausschnitt wählen:");
  ASSERT_TRUE(v->IsSubFieldDefined(1));
  EXPECT_EQ(v->GetSubField(1)->axis[0].count, 400u);
  // Over 1536 pixels: sub-field 3, shown.
  Drag(*v, {0, 0}, {420, 300});
  EXPECT_EQ(captions.size(), 1u);
  EXPECT_EQ(v->ActiveSubFieldIndex(), 2);
  EXPECT_EQ(v->GetSubField(2)->axis[0].count, 1680u);
}

TEST_F(ImageWindowTest, CtrlWheelZoomsAndTheWheelScrolls) {
  BitmapView *v = OpenWith(RampImage(2000, 1500));
  ASSERT_TRUE(v);
  SendWheelInput(*v, {10, 10}, 120, MK_CONTROL);
  EXPECT_EQ(v->Zoom(), 320);
  SendWheelInput(*v, {10, 10}, -120, MK_CONTROL);
  EXPECT_EQ(v->Zoom(), 256);
  Paint(*v);
  SendWheelInput(*v, {10, 10}, -120);
  EXPECT_GT(v->ScrollPosition().y, 0);
  const int down = v->ScrollPosition().y;
  SendWheelInput(*v, {10, 10}, -120, MK_SHIFT);
  EXPECT_EQ(v->ScrollPosition().y, down * 11);
}

} // namespace

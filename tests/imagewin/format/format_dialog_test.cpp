// The format and preview dialog on a real image window: live preview and pending updates,
// Cancel and OK, the gradation combo, the stretch range from the histogram, point drags, and
// the histogram against ImageMagick's count of the same display bitmap.

#include "base/datafile/clip_formats.h"
#include "base/datafile/curve_data.h"
#include "diagram/curve.h"
#include "diagram/diagram.h"
#include "image/files/image_writers.h"
#include "image/pixels/dib.h"
#include "image/pixels/drgb16.h"
#include "imagewin/format/histo_dialog.h"
#include "imagewin/format/res/format_dialog_resources.h"
#include "imagewin/view/image_window_fixture.h"
#include "platform/clipboard.h"
#include "platform/controls/combo_box.h"
#include "platform/controls/range_controls.h"
#include "platform/help.h"
#include "platform/keyboard.h"
#include "plot/control/histo_control.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace {

using namespace imagewintest;
using namespace platform;

class FormatDialogTest : public ImageWindowTest {
protected:
  BitmapView *Window() {
    BitmapView *v = OpenWith(RampImage(64, 40));
    if (v)
      v->UpdateDisplay();
    return v;
  }
  // Moves a slider as the user drags its thumb.
  static void MoveSlider(HDialog &d, int id, int position) {
    auto *s = dynamic_cast<TrackBar *>(d.GetControl(id));
    ASSERT_TRUE(s) << id;
    s->UserMove(SB_THUMBPOSITION, position);
  }
  static void Click(HDialog &d, int id) {
    auto *b = dynamic_cast<Button *>(d.GetControl(id));
    ASSERT_TRUE(b) << id;
    b->Click();
  }
  uitest::Prompts prompts;
};

TEST_F(FormatDialogTest, CancelRestoresAndOkKeeps) {
  for (const bool ok : {false, true}) {
    BitmapView *v = Window();
    ASSERT_TRUE(v);
    bool previewed = false;
    DialogAnswer answer([&](HDialog &d, int n) {
      ASSERT_EQ(n, 0);
      MoveSlider(d, kFdGainBase, 300); // base gain 3.0
      previewed = v->PreviewState() == 1 && v->ActiveSettings().baseGain == 3.0 &&
                  &v->ActiveSettings() == &FormatWorkingCopy();
      Click(d, ok ? IDOK : IDCANCEL);
    });
    EXPECT_EQ(v->ShowFormatDialog(), ok);
    EXPECT_TRUE(previewed) << "the slider shows at once";
    EXPECT_EQ(v->PreviewState(), 0);
    EXPECT_EQ(&v->ActiveSettings(), &v->OwnSettings()) << "the window points at its own settings";
    EXPECT_EQ(v->OwnSettings().baseGain, ok ? 3.0 : 1.0) << (ok ? "OK keeps" : "Cancel restores");
    v->UpdateDisplay();
    // What the window shows follows: three times the red ramp at x = 5 (3000 of 65535 -> 9000).
    const ::Dib *dib = v->DisplayDib();
    ASSERT_TRUE(dib);
    const uint8_t red = dib->Row(0)[5 * 3 + 2];
    EXPECT_EQ(red, ok ? 35 : 11) << ok;
  }
}

TEST_F(FormatDialogTest, PendingUpdatesWaitForTheImmediateBox) {
  BitmapView *v = Window();
  ASSERT_TRUE(v);
  DecodeSettings &work = FormatWorkingCopy();
  work = v->OwnSettings();
  HistoDialog d(*v, work);
  ASSERT_TRUE(d.Create());
  Click(d, kFdImmediate); // off
  MoveSlider(d, kFdOffsetBase, -4000);
  EXPECT_EQ(work.baseOffset, -4000);
  EXPECT_EQ(d.PendingFlags(), kPreviewRender);
  EXPECT_EQ(v->PreviewState(), 0) << "the image does not change";
  EXPECT_EQ(&v->ActiveSettings(), &v->OwnSettings());
  Click(d, kFdImmediate); // on: everything pending at once
  EXPECT_EQ(d.PendingFlags(), 0);
  EXPECT_EQ(v->PreviewState(), 1);
  EXPECT_EQ(v->ActiveSettings().baseOffset, -4000);
  // Apply makes the working copy the window's own without closing.
  Click(d, kCmdApply);
  EXPECT_EQ(v->OwnSettings().baseOffset, -4000);
  EXPECT_EQ(v->PreviewState(), 0);
  d.Destroy(IDCANCEL);
  v->UsePreviewSettings(nullptr);
}

TEST_F(FormatDialogTest, CancelledFreeCurveLeavesTheCombo) {
  BitmapView *v = Window();
  ASSERT_TRUE(v);
  DecodeSettings &work = FormatWorkingCopy();
  work = v->OwnSettings(); // linear, no points
  HistoDialog d(*v, work);
  ASSERT_TRUE(d.Create());
  auto *combo = dynamic_cast<ComboBox *>(d.GetControl(kFdGradation));
  ASSERT_TRUE(combo);
  EXPECT_EQ(combo->GetSelIndex(), 0) << "Linear is listed first";
  {
    DialogAnswer answer([](HDialog &asked, int) {
      EXPECT_EQ(asked.GetCaption(), "Freie Gradationskurve neu anlegen");
      auto *b = dynamic_cast<Button *>(asked.GetControl(IDCANCEL));
      ASSERT_TRUE(b);
      b->Click();
    });
    combo->PickItem(4); // "frei definiert"
  }
  EXPECT_EQ(combo->GetSelIndex(), 0);
  EXPECT_EQ(work.gradationType, GradLinear);
  // Accepted with 5 points: the free kind and its points.
  {
    DialogAnswer answer([](HDialog &asked, int) {
      SetDlgItemText(asked, 1276, "5");
      SetDlgItemText(asked, 1277, "5");
      auto *b = dynamic_cast<Button *>(asked.GetControl(IDOK));
      ASSERT_TRUE(b);
      b->Click();
    });
    combo->PickItem(4);
  }
  EXPECT_EQ(work.gradationType, GradFreeLinear);
  EXPECT_EQ(GradationPoints::Of(work).Count(), 5);
  // The diagram follows once the window has rendered.
  EXPECT_TRUE(uitest::PumpUntil([&] { return d.Histogram()->PointCurve() >= 1; }, 2000))
      << "the points are shown as a curve";
  d.Destroy(IDCANCEL);
  v->UsePreviewSettings(nullptr);
}

TEST_F(FormatDialogTest, RubberBandStretchesAndPointDragsRestoreOnCancel) {
  BitmapView *v = Window();
  ASSERT_TRUE(v);
  DecodeSettings &work = FormatWorkingCopy();
  work = v->OwnSettings();
  work.edgeCompression = 4;
  HistoDialog d(*v, work);
  ASSERT_TRUE(d.Create());
  const double band[2] = {64, 128};
  d.SendMessage(kMsgHistoStretch, 0, reinterpret_cast<LParam>(band));
  EXPECT_EQ(work.rangeLow, 16448);
  EXPECT_EQ(work.rangeHigh, 32896);
  d.SendMessage(kMsgHistoStretch, 0, reinterpret_cast<LParam>(band));
  EXPECT_EQ(work.rangeLow, 20576) << "16448 x 16449 / 65536 + 16448: relative to the range";
  // The stretch marker: an unseen point whose horizontal error bar spans the range, with its
  // end labels at half height.
  d.UpdateDiagram();
  const Diagram *dg = d.Histogram()->CurrentDiagram();
  ASSERT_TRUE(dg);
  const Curve *marker = dg->GetCurve(dg->curveCount - 1);
  ASSERT_TRUE(marker && marker->data);
  EXPECT_EQ(marker->color, 6);
  EXPECT_EQ(marker->pattern, -1);
  ASSERT_TRUE(marker->data->HasArray(0) && marker->data->HasArray(1));
  EXPECT_DOUBLE_EQ(reinterpret_cast<const double *>(marker->data->arrays[0]->Data())[0],
                   (20576.0 + work.rangeHigh) / 512);
  EXPECT_DOUBLE_EQ(reinterpret_cast<const double *>(marker->data->arrays[1]->Data())[0], 66666);
  for (int side = 0; side < 2; ++side) {
    EXPECT_EQ(marker->channels[side].mode, ChannelAbsolute);
    EXPECT_DOUBLE_EQ(marker->channels[side].value, 255.0 * (work.rangeHigh - 20576) / 65535 / 2);
  }
  std::string low, high;
  marker->GetText(0, low);
  marker->GetText(1, high);
  EXPECT_EQ(low, "\\+\\+\\a(2)>");
  EXPECT_EQ(high, "\\+\\+<");
  EXPECT_DOUBLE_EQ(marker->texts[0].x, 20576.0 / 65535);
  EXPECT_DOUBLE_EQ(marker->texts[1].x, work.rangeHigh / 65535.0);
  EXPECT_DOUBLE_EQ(marker->texts[1].y, 0.5);
  // Edge compression 1 makes stretching useless: the user is told.
  work.edgeCompression = 1;
  prompts.AnswerMessageBox(IDOK, "Randverdichtung 1");
  d.SendMessage(kMsgHistoStretch, 1, reinterpret_cast<LParam>(band));
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
  // A drag of the middle of three points with Ctrl past its right neighbour deletes it; the
  // cancel command restores the points taken at the start.
  GradationPoints p;
  p.x = {0.1, 0.4, 0.6};
  p.y = {0.1, 0.4, 0.6};
  p.StoreInto(work);
  work.SetFreeCurveMode(1);
  d.SendMessage(kMsgHistoMovePoint, static_cast<WParam>(kHistoDragStart), 0);
  const double move[3] = {0.8, 0.7, double(MK_CONTROL)};
  EXPECT_EQ(d.SendMessage(kMsgHistoMovePoint, 1, reinterpret_cast<LParam>(move)), 1);
  EXPECT_EQ(GradationPoints::Of(work).Count(), 2);
  d.SendMessage(kMsgHistoMovePoint, static_cast<WParam>(kHistoDragCancel), 0);
  EXPECT_EQ(GradationPoints::Of(work).x, p.x);
  d.Destroy(IDCANCEL);
  v->UsePreviewSettings(nullptr);
}

// The display bitmap as 8-bit PNG.
bool WriteDisplayPng(const ::Dib &dib, const std::string &name) {
  Arry image;
  CreateRGB16Image(image, dib.width, dib.height);
  Arr2DIter it;
  it.Init(&image);
  for (int y = 0; y < dib.height; ++y)
    for (int x = 0; x < dib.width; ++x) {
      const uint8_t *px = dib.Row(dib.height - 1 - y) + 3 * x;
      dRGB16 p;
      p.w[0] = static_cast<uint16_t>(px[2] * 257);
      p.w[1] = static_cast<uint16_t>(px[1] * 257);
      p.w[2] = static_cast<uint16_t>(px[0] * 257);
      p.Store(it.Seek(x, y));
    }
  return WritePng(name.c_str(), image, false, false, false) == nullptr;
}

TEST_F(FormatDialogTest, HistogramMatchesImageMagicksCount) {
  if (std::system("convert -version >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "ImageMagick is not installed";
  BitmapView *v = Window();
  ASSERT_TRUE(v);
  DecodeSettings &work = FormatWorkingCopy();
  work = v->OwnSettings();
  work.gamma = 1.7;
  work.gradationType = GradGamma;
  HistoDialog d(*v, work);
  ASSERT_TRUE(d.Create());
  d.Preview(kPreviewRender);
  uitest::PumpUntil([&] { return v->DisplayState() == 0; }, 2000);
  d.UpdateDiagram();
  const ::Dib *dib = v->DisplayDib();
  ASSERT_TRUE(dib);
  std::string dir = (std::filesystem::temp_directory_path() / "orv_histo_XXXXXX").string();
  ASSERT_TRUE(mkdtemp(dir.data()));
  const std::string png = std::string(dir) + "/display.png";
  ASSERT_TRUE(WriteDisplayPng(*dib, png));
  const std::string cmd = "convert " + png + " -format %c histogram:info:-";
  FILE *out = popen(cmd.c_str(), "r");
  ASSERT_TRUE(out);
  // Lines "   count: (  r,  g,  b) ..." summed per channel value.
  std::array<double, 256> red{}, green{}, blue{};
  char line[512];
  while (std::fgets(line, sizeof line, out)) {
    unsigned long count;
    unsigned r, g, b;
    if (std::sscanf(line, " %lu: (%u,%u,%u", &count, &r, &g, &b) == 4 && r < 256 && g < 256 &&
        b < 256) {
      red[r] += count;
      green[g] += count;
      blue[b] += count;
    }
  }
  pclose(out);
  std::filesystem::remove_all(dir);
  const DisplayHistograms &h = d.Histograms();
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(h.red[i], red[i]) << "red " << i;
    ASSERT_EQ(h.green[i], green[i]) << "green " << i;
    ASSERT_EQ(h.blue[i], blue[i]) << "blue " << i;
  }
  d.Destroy(IDCANCEL);
  v->UsePreviewSettings(nullptr);
}

} // namespace

namespace {

// The control driven by the mouse: a support point dragged up with the left button, the cancel
// command restoring it, and a rubber band over the histogram stretching the range.
TEST_F(FormatDialogTest, MouseDragsPointsAndStretchesByRubberBand) {
  BitmapView *v = Window();
  ASSERT_TRUE(v);
  DecodeSettings &work = FormatWorkingCopy();
  work = v->OwnSettings();
  work.displayFlags &= ~0x4001; // linear axes
  work.edgeCompression = 4;
  GradationPoints p;
  p.x = {0.1, 0.5, 0.9};
  p.y = {0.1, 0.5, 0.9};
  p.StoreInto(work);
  work.SetFreeCurveMode(1);
  HistoDialog d(*v, work);
  ASSERT_TRUE(d.Create());
  d.Show(SW_SHOW);
  HistoControl &h = *d.Histogram();
  ASSERT_TRUE(uitest::PumpUntil([&] { return h.PointCurve() >= 1 && h.Mapped(); }, 3000));
  Point at, above;
  ASSERT_TRUE(h.DevicePoint(0.5, 0.5, at));
  ASSERT_TRUE(h.DevicePoint(0.5, 0.7, above));
  SendMouseInput(h, WM_LBUTTONDOWN, at, MK_LBUTTON);
  EXPECT_TRUE(h.Dragging());
  SendMouseInput(h, WM_MOUSEMOVE, above, MK_LBUTTON);
  EXPECT_NEAR(GradationPoints::Of(work).y[1], 0.7, 0.02) << "the point follows the mouse";
  d.SendMessage(WM_COMMAND, kFdEndAction, 0); // Esc: the drag ends, the points come back
  EXPECT_FALSE(h.Dragging());
  EXPECT_DOUBLE_EQ(GradationPoints::Of(work).y[1], 0.5);
  // Without a free curve the rubber band over X values 64..128 stretches the range.
  work.SetFreeCurveMode(0);
  d.Preview(kPreviewRender);
  ASSERT_TRUE(uitest::PumpUntil([&] { return h.PointCurve() < 0 && h.Mapped(); }, 3000));
  Point from, to;
  ASSERT_TRUE(h.DevicePoint(64 / 255.0, 0.8, from)); // the histogram's X axis spans 0..255
  ASSERT_TRUE(h.DevicePoint(128 / 255.0, 0.3, to));
  SendMouseInput(h, WM_LBUTTONDOWN, from, MK_LBUTTON);
  SendMouseInput(h, WM_MOUSEMOVE, {(from.x + to.x) / 2, (from.y + to.y) / 2}, MK_LBUTTON);
  SendMouseInput(h, WM_MOUSEMOVE, to, MK_LBUTTON);
  SendMouseInput(h, WM_LBUTTONUP, to, 0);
  EXPECT_NEAR(work.rangeLow, 16448, 400);
  EXPECT_NEAR(work.rangeHigh, 32896, 400);
  d.Destroy(IDCANCEL);
  v->UsePreviewSettings(nullptr);
}

} // namespace

namespace {

// Opened with Strg+E, its Help button and F1 open its page (F1 at the focused field's row) and a
// right click on a field or its label opens the field's pop-up, as in every dialog.
TEST_F(FormatDialogTest, HelpButtonF1AndRightClickOpenItsTopics) {
  BitmapView *v = Window();
  ASSERT_TRUE(v);
  RecordingHelpSink sink;
  HelpSink *previous = SetHelpSink(&sink);
  DialogAnswer answer([&](HDialog &d, int) {
    Click(d, kCmdHelp);
    d.GetControl(kFdDark)->SetFocus();
    SendKeyInput(VK_F1, true);
    SendKeyInput(VK_F1, false);
    uitest::Pump();
    d.SendMessage(WM_CONTEXTMENU, static_cast<WParam>(d.GetControl(kFdHotPixel)->GetHandle()), 0);
    Click(d, IDCANCEL);
  });
  v->SendMessage(WM_COMMAND, kCmFormatDialog, 0);
  SetHelpSink(previous);
  const std::vector<HelpRequest> &r = sink.Requests();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].command, HELP_CONTEXT);
  EXPECT_EQ(r[0].context, uint32_t(kFormatDialogHelp));
  EXPECT_EQ(r[1].command, HELP_CONTEXT);
  EXPECT_EQ(r[1].context, uint32_t(kFormatDialogHelp));
  EXPECT_EQ(r[1].place, 28407u) << "the row of the dark subtraction";
  EXPECT_EQ(r[2].command, HELP_CONTEXTMENU);
  EXPECT_EQ(r[2].TableContext(), 28408) << "the pop-up of the hot-pixel limit";
}

TEST_F(FormatDialogTest, BiasBoxAsksBeforeTheMasterGoes) {
  BitmapView *v = Window();
  ASSERT_TRUE(v);
  v->Master(MasterBias).image = RampImage(64, 40);
  DecodeSettings &work = FormatWorkingCopy();
  work = v->OwnSettings();
  HistoDialog d(*v, work);
  ASSERT_TRUE(d.Create());
  EXPECT_EQ(IsDlgButtonChecked(d, kFdBias), BST_CHECKED) << "the box shows the master";
  for (const int answer : {IDNO, IDYES}) {
    prompts.AnswerMessageBox(answer, "Soll das Bias-Frame aus dem Speicher entfernt werden?");
    Click(d, kFdBias);
    EXPECT_EQ(prompts.PendingAnswers(), 0u);
    const bool kept = answer == IDNO;
    EXPECT_EQ(v->Master(MasterBias).HasImage(), kept);
    EXPECT_EQ(IsDlgButtonChecked(d, kFdBias), kept ? BST_CHECKED : BST_UNCHECKED);
  }
  d.Destroy(IDCANCEL);
  v->UsePreviewSettings(nullptr);
}

TEST_F(FormatDialogTest, BayerImagesShowNoZeroBins) {
  for (const bool bayer : {false, true}) {
    BitmapView *v = Window();
    ASSERT_TRUE(v);
    DecodeSettings &work = FormatWorkingCopy();
    work = v->OwnSettings();
    HistoDialog d(*v, work);
    ASSERT_TRUE(d.Create());
    if (bayer)
      work.decodeMode |= DsModeBayer;
    d.UpdateDiagram();
    ASSERT_TRUE(uitest::PumpUntil([&] { return v->DisplayState() == 0; }, 2000));
    d.UpdateDiagram();
    EXPECT_EQ(d.Histograms().red[0] > 0, !bayer) << "the ramp starts with red 0";
    d.Destroy(IDCANCEL);
  }
}

} // namespace

namespace {

// The curve menu's copy and paste: the free curve travels as a data set and comes back into the
// working copy as the free kind, shown at once; a clipboard without a data set is refused.
TEST_F(FormatDialogTest, GradationCurveThroughTheClipboard) {
  Clipboard::Get().UseInProcessStore(true);
  BitmapView *v = Window();
  ASSERT_TRUE(v);
  DecodeSettings &work = FormatWorkingCopy();
  work = v->OwnSettings();
  GradationPoints p;
  p.x = {0.1, 0.5, 0.9};
  p.y = {0.2, 0.7, 0.8};
  p.StoreInto(work);
  work.SetFreeCurveMode(2);
  HistoDialog d(*v, work);
  ASSERT_TRUE(d.Create());
  d.SendMessage(WM_COMMAND, 18699, 0);
  EXPECT_TRUE(Clipboard::Get().IsFormatAvailable(GetClipFormat(CLIP_DATASET)));
  work.SetFreeCurveMode(0);
  work.SetGradationType(GradGamma);
  d.ShowSettings();
  d.SendMessage(WM_COMMAND, 18700, 0);
  EXPECT_EQ(GradationPoints::Of(work).x, p.x);
  EXPECT_EQ(GradationPoints::Of(work).y, p.y);
  EXPECT_TRUE(work.UsesFreeCurve());
  auto *combo = dynamic_cast<ComboBox *>(d.GetControl(kFdGradation));
  ASSERT_TRUE(combo);
  EXPECT_EQ(GradationIndexToKind(combo->GetSelIndex()), work.gradationType) << "the combo follows";
  EXPECT_EQ(v->PreviewState(), 1) << "shown at once";
  // An array on the clipboard is no gradation curve: the working copy stays.
  ASSERT_TRUE(v->CopyArray(RampImage(4, 4), nullptr));
  work.SetFreeCurveMode(0);
  prompts.AnswerMessageBox(IDOK, "Die Zwischenablage enthält keine Gradationskurve!");
  d.SendMessage(WM_COMMAND, 18700, 0);
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
  EXPECT_FALSE(work.UsesFreeCurve());
  d.Destroy(IDCANCEL);
  v->UsePreviewSettings(nullptr);
  Clipboard::Get().UseInProcessStore(false);
}

// A click on a format button holds even when a refresh of the controls, queued before it, is
// handled before the group's notice of the click.
TEST_F(FormatDialogTest, AFormatClickHoldsThroughARefreshQueuedBeforeIt) {
  BitmapView *v = Window();
  ASSERT_TRUE(v);
  ASSERT_FALSE(v->OwnSettings().decodeMode & DsModeBayer);
  bool patternEnabled = false;
  DialogAnswer answer([&](HDialog &d, int) {
    uitest::Pump();
    platform::Window *hue = d.GetControl(kFdKeepHue);
    auto *bayer = dynamic_cast<Button *>(d.GetControl(18550)); // "Bayer-Pattern, 16 Bit"
    ASSERT_TRUE(hue && bayer && bayer->IsEnabled());
    d.PostMessage(WM_COMMAND, MakeWParam(kFdKeepHue, BN_CLICKED), hue->GetHandle());
    bayer->Click();
    uitest::Pump();
    patternEnabled = d.GetControl(18537)->IsEnabled();
    DialogAnswer::Press(d, IDOK);
  });
  EXPECT_TRUE(v->ShowFormatDialog());
  EXPECT_TRUE(patternEnabled);
  EXPECT_TRUE(v->OwnSettings().decodeMode & DsModeBayer) << "the click was lost";
}

} // namespace

// A plot frame holding a real plot window: the project slots come from the window's own state,
// and what the frame saves reads back into a fresh plot window. The picture check (run with
// --gtest_also_run_disabled_tests, under xvfb-run for the real look) writes the main frame with
// the plot frame to ORV_PLOT_FRAME_PNG (default plot_frame.png).

#include "app/plotframe/plot_frame.h"

#include "app/client/client_fixture.h"
#include "app/mdi/window_ids.h"
#include "base/datafile/xdf_mem_file.h"
#include "diagram/diagram.h"
#include "diagram/plot_settings.h"
#include "platform/dc.h"
#include "plot/window/framed_plot_window.h"
#include "plot/window/support/window_fixture.h"
#include "ui/files/fname.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

using namespace platform;

class PlotFrameWindowTest : public ClientTest {
protected:
  void SetUp() override {
    ClientTest::SetUp();
    Start();
  }
  PlotFrame *Open(FramedPlotWindow *window, int width = 300, int height = 200) {
    auto *frame = new PlotFrame(Client(), "Plot 1", *window, &counter);
    EXPECT_TRUE(frame->CreateShown(width, height, 0));
    return frame;
  }
  drawtest::ConfigDir config;
  int32_t counter = WindowIdBase(15302);
};

TEST_F(PlotFrameWindowTest, SavesThePlotWindowsDiagramsAndReadsThemBack) {
  auto *plot = new FramedPlotWindow("Messreihe");
  Diagram *first = wintest::LineDiagram("Spektrum");
  wintest::AddLine(*first, 4, "Referenz");
  plot->AddDiagram(first, 1, "Diagramm eins", -1);
  plot->AddDiagram(wintest::LineDiagram("Residuen"), 1, "Diagramm zwei", -1);
  plot->SetTitle("Nacht 12");
  plot->SetPageSize(250, 180);
  plot->SetNumberChars(true, false);
  plot->PlotFileName().Set("/daten/plots/spektrum.qgm", 0);
  plot->SetHasFile(true);
  PlotFrame *frame = Open(plot);
  plot->SetStateWord(0x5B);
  plot->SetModified(true);

  uint16_t version[2] = {};
  int32_t extra[1] = {};
  frame->GetSaveInfo(version, extra, 1);
  EXPECT_EQ(version[0] | (version[1] << 16), 0x10001);
  EXPECT_EQ(extra[0], 0x5B);
  // A saved project holds the plot: the window's changed mark goes.
  EXPECT_TRUE(frame->StateQuery(-4));
  EXPECT_FALSE(plot->IsModified());

  XtdMemFile f;
  ASSERT_EQ(f.CreateImage(0x50726A01, "Projekt"), nullptr);
  ASSERT_EQ(frame->SaveData(f), nullptr);
  ASSERT_EQ(f.Close(true), nullptr);

  // The plot window reads its records back, then the plot file's name that follows them.
  XtdMemFile in;
  ASSERT_EQ(in.OpenImage(f.Image(), f.Size()), nullptr);
  in.SetCurrentEntry(static_cast<uint32_t>(in.FindEntry(0, XDF_PLOT)));
  FramedPlotWindow back("Zurück");
  ASSERT_EQ(back.LoadFromXdf(in, 0), nullptr);
  bool flag = false;
  ASSERT_EQ(back.PlotFileName().ReadFrom(0, in, flag), nullptr);
  back.SetHasFile(flag);
  back.SetStateWord(static_cast<uint32_t>(extra[0]));

  EXPECT_STREQ(back.Title(), "Nacht 12");
  EXPECT_EQ(back.PageWidth(), 250);
  EXPECT_EQ(back.PageHeight(), 180);
  EXPECT_EQ(back.DecimalChar(), ',');
  EXPECT_EQ(back.MultiplyChar(), static_cast<signed char>(0xD7));
  EXPECT_EQ(back.DisplayBits(), 0x5B);
  bool backFlag = false;
  EXPECT_STREQ(back.PlotFile(backFlag).Text(), "/daten/plots/spektrum.qgm");
  EXPECT_TRUE(backFlag);
  const DiagramList &got = back.Diagrams();
  ASSERT_EQ(got.Count(), 2);
  EXPECT_STREQ(got.EntryAt(0)->title, "Diagramm eins");
  EXPECT_STREQ(got.EntryAt(1)->title, "Diagramm zwei");
  EXPECT_STREQ(got.GetAt(0)->title, "Spektrum");
  EXPECT_STREQ(got.GetAt(1)->title, "Residuen");
  ASSERT_EQ(got.GetAt(0)->curveCount, 2);
  EXPECT_STREQ(got.GetAt(0)->GetCurve(1)->legend, "Referenz");
  // The same settings record comes out again.
  const PlotSettings again = back.PageSettings();
  const PlotSettings before = plot->PageSettings();
  EXPECT_EQ(std::memcmp(&again.font, &before.font, sizeof before.font), 0);
  EXPECT_EQ(again.paperColor, before.paperColor);
}

TEST_F(PlotFrameWindowTest, DISABLED_WritesAPlotFrameWithATwoDimensionalDiagram) {
  Frame()->MoveWindow({0, 0, 900, 640});
  Frame()->Show(SW_SHOW);
  auto *plot = new FramedPlotWindow("Messreihe");
  Diagram *d = wintest::LineDiagram("Kennlinie");
  d->legendShown = 1;
  std::strcpy(d->legendTitle, "Legende");
  wintest::AddLine(*d, 4, "Referenz")->SetSymbol(3, 150);
  d->SetPosition(0.12, 0.14);
  d->SetSize(0.6, 0.62, 0);
  d->AutoScaleAll(1);
  plot->AddDiagram(d, 1, nullptr, -1);
  PlotFrame *frame = Open(plot, 640, 460);
  frame->Show(SW_SHOWMAXIMIZED);
  uitest::Pump(30);

  const Rect r = Frame()->GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});
  ASSERT_TRUE(RenderWindow(*Frame(), dc));
  const char *path = std::getenv("ORV_PLOT_FRAME_PNG");
  EXPECT_TRUE(dc.SavePng(path ? path : "plot_frame.png"));
}

} // namespace

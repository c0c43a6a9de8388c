// The plot frame over a stand-in plot window: its menu with the project popup first, its
// project slots (version, display bits, plot settings, diagrams, plot file name), the mark a
// saved project clears, and the save-settings message passed on to the plot window.

#include "app/plotframe/plot_frame.h"

#include "app/client/client_fixture.h"
#include "app/mdi/window_ids.h"
#include "base/datafile/xdf_file.h"
#include "base/datafile/xdf_mem_file.h"
#include "base/text/new_str.h"
#include "diagram/diagram.h"
#include "diagram/plot_settings.h"
#include "platform/mdi_frame_menu.h"
#include "platform/resources.h"
#include "plot/window/res/object_menu_resources.h"
#include "ui/files/fname.h"
#include "ui/shell/shell_ids.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using namespace platform;

// Stands in for the plot window: records what reaches it and writes a plot of two diagrams.
class StandInPlot : public test::Recording<Window>, public PlotFrameView {
public:
  StandInPlot() : Recording<Window>(nullptr, 1) {
    std::strcpy(settings.comment, "Messreihe");
    std::strcpy(first.title, "Spektrum");
    std::strcpy(second.title, "Residuen");
    file.Set("/daten/plots/spektrum.qgm", 0);
  }
  Window &ViewWindow() override { return *this; }
  void ClearChanged() override { changed = false; }
  int32_t DisplayBits() override { return 0x5B; }
  const char *WritePlot(xdfile &f) override {
    if (failure)
      return failure;
    if (const char *e = f.WritePlotSettings(settings, 2, kPlotFileKind))
      return e;
    if (const char *e = f.WriteDiagram(first, DiagKindPlot, "Diagramm eins"))
      return e;
    return f.WriteDiagram(second, DiagKindPlot, "Diagramm zwei");
  }
  const FName &PlotFile(bool &flag) override {
    flag = true;
    return file;
  }

  bool changed = true;
  const char *failure = nullptr;
  PlotSettings settings;
  Diagram first{2};
  Diagram second{2};
  FName file;
};

// The plot window's menu 6800 as it will be: a file popup and the edit popups.
const MenuItemSpec kStandInMenu[] = {
    {MF_POPUP, 0, "&Datei"},
    {0, 6811, "&Neuer Plot"},
    {kEndPopup},
    {MF_POPUP, 0, "&Bearbeiten"},
    {0, 6830, "&Rückgängig\tStrg+Z"},
    {kEndPopup},
    {MF_POPUP, 0, "&Ploteinstellungen"},
    {0, 6912, "Sch&riftart...\tStrg+R"},
    {kEndPopup},
};

// The stand-in takes the place of the program's menu 6800 in the one resource module of the
// process for the test only: later tests (the help's menu check) read the real one.
class PlotFrameTest : public ClientTest {
protected:
  void SetUp() override {
    ClientTest::SetUp();
    RegisterPlotMenuResources();
    realMenu = *ApplicationModule().FindMenu(kPlotMenuId);
    ApplicationModule().Add(MenuSpec{kPlotMenuId, kStandInMenu});
    Start();
  }
  void TearDown() override {
    ApplicationModule().Add(realMenu);
    ClientTest::TearDown();
  }
  PlotFrame *Open() {
    view = new StandInPlot;
    auto *frame = new PlotFrame(Client(), "Plot 1", *view, &counter);
    EXPECT_TRUE(frame->CreateShown(300, 200, 0));
    return frame;
  }
  int32_t counter = WindowIdBase(15302);
  StandInPlot *view = nullptr;
  MenuSpec realMenu;
};

TEST_F(PlotFrameTest, MenuBeginsWithTheProjectPopup) {
  PlotFrame *frame = Open();
  EXPECT_GE(frame->GetWindowId(), 15302);
  EXPECT_LE(frame->GetWindowId(), 20301);
  EXPECT_EQ(frame->GetId(), kPlotMenuId);
  EXPECT_NE(ApplicationModule().FindIcon(kPlotFrameIconId), nullptr);
  const MenuDescr *descr = frame->GetMenuDescr();
  ASSERT_NE(descr, nullptr);
  EXPECT_EQ(descr->GetCounts(), (MenuDescr::Counts{1, 5, 1, -1, 0, 0}));
  Menu *file = descr->GetMenu().GetSubMenu(0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Items().front().text, "Pro&jekt\tAlt-P");
  EXPECT_NE(file->Items().front().popup, nullptr);
  EXPECT_EQ(file->Items()[1].id, 6811);
  // The rest of the bar stays the plot window's.
  ASSERT_NE(descr->GetMenu().GetSubMenu(1), nullptr);
  EXPECT_EQ(descr->GetMenu().GetSubMenu(1)->Items().front().id, 6830);
}

TEST_F(PlotFrameTest, SaveInfoIsVersion65537WithTheDisplayBits) {
  PlotFrame *frame = Open();
  uint16_t version[2] = {};
  int32_t extra[11] = {};
  frame->GetSaveInfo(version, extra, 11);
  EXPECT_EQ(version[0] | (version[1] << 16), 0x10001);
  EXPECT_EQ(extra[0], 0x5B);
  EXPECT_EQ(extra[1], 0);
}

TEST_F(PlotFrameTest, SavingTheProjectMarksThePlotUnchanged) {
  PlotFrame *frame = Open();
  ASSERT_TRUE(frame->StateQuery(-3));
  EXPECT_TRUE(frame->StateQuery(-4));
  EXPECT_FALSE(view->changed);
  EXPECT_FALSE(frame->StateQuery(-3));
  EXPECT_TRUE(frame->StateQuery(-5));
}

TEST_F(PlotFrameTest, SaveSettingsReachThePlotWindowThroughItsFrame) {
  Open();
  view->received.clear();
  Frame()->SendMessage(WM_SAVE_SETTINGS, 0, 0);
  const auto got = view->Of(WM_SAVE_SETTINGS);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].wParam, 0u);
  EXPECT_EQ(got[0].lParam, 0);
}

TEST_F(PlotFrameTest, SaveDataWritesSettingsDiagramsAndThePlotFileName) {
  PlotFrame *frame = Open();
  XtdMemFile f;
  ASSERT_EQ(f.CreateImage(0x50726A01, "Projekt"), nullptr);
  ASSERT_EQ(frame->SaveData(f), nullptr);
  ASSERT_EQ(f.Close(true), nullptr);

  XtdMemFile in;
  ASSERT_EQ(in.OpenImage(f.Image(), f.Size()), nullptr);
  PlotSettings settings;
  uint16_t diagrams[2] = {};
  ASSERT_EQ(in.ReadPlotSettings(0, settings, diagrams), nullptr);
  EXPECT_EQ(diagrams[0], 2);
  EXPECT_STREQ(settings.comment, "Messreihe");
  EXPECT_EQ(in.GetEntryAux(0, XDF_PLOT), kPlotFileKind);
  const char *titles[] = {"Diagramm eins", "Diagramm zwei"};
  const char *diagramTitles[] = {"Spektrum", "Residuen"};
  for (int i = 0; i < 2; ++i) {
    Diagram d(2);
    char text[81] = {};
    ASSERT_EQ(in.ReadDiagram(i, d, 255, text, false), nullptr) << i;
    EXPECT_STREQ(text, titles[i]);
    EXPECT_STREQ(d.title, diagramTitles[i]);
    EXPECT_EQ(in.GetEntryAux(i, XDF_DIAGRAM), DiagKindPlot);
  }
  NewStr name;
  bool flag = false;
  ASSERT_EQ(in.ReadFileNameEntry(0, name, flag), nullptr);
  EXPECT_STREQ(name.text, "/daten/plots/spektrum.qgm");
  EXPECT_TRUE(flag);
}

TEST_F(PlotFrameTest, SaveDataStopsAtThePlotsError) {
  PlotFrame *frame = Open();
  view->failure = "Schreibfehler";
  XtdMemFile f;
  ASSERT_EQ(f.CreateImage(0x50726A01, "Projekt"), nullptr);
  EXPECT_STREQ(frame->SaveData(f), "Schreibfehler");
  EXPECT_EQ(f.CountEntries(XDF_STRING), 0u) << "no file name after the error";
}

} // namespace

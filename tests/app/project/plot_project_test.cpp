// A plot window in a project: its record and entries as the tables give them, and the window
// back after reopening, with its diagrams, curves over the client's data sets, view, place and
// plot file name. The picture check (run with --gtest_also_run_disabled_tests, under xvfb-run for
// the real look) writes the reopened window to ORV_PLOT_PROJECT_PNG (default plot_project.png).

#include "project_fixture.h"

#include "app/plotframe/plot_frame.h"
#include "base/array/arry.h"
#include "base/datafile/xdf_mem_file.h"
#include "diagram/diagram.h"
#include "diagram/list/diagram_list.h"
#include "diagram/plot_settings.h"
#include "diagram/support/plot_file.h"
#include "platform/dc.h"
#include "plot/window/framed_plot_window.h"
#include "ui/shell/child_messages.h"

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace projtest;
using namespace platform;

namespace {

Arry Doubles(uint32_t n, double first) {
  Arry a(ArrDouble, n);
  a.FillLinear(first, first + n - 1);
  return a;
}

class PlotProjectTest : public ProjectTest {
protected:
  // A plot of two diagrams: the first with curves over data sets 1 and 2 (the first of them
  // with error bars) and one curve of its own, the second a 3-D diagram.
  PlotFrame *OpenPlot() {
    Brelix &c = *Client();
    c.EnsureDataSets(3);
    c.DataSet(1)->X = Doubles(4, 0);
    c.DataSet(1)->Y = Doubles(4, 10);
    c.DataSet(2)->X = Doubles(3, 1);
    c.DataSet(2)->Y = Doubles(3, -2);
    auto first = std::make_unique<Diagram>(2);
    plotfile::AddAxes(*first, 2);
    std::strcpy(first->title, "Messung");
    Curve *a = first->AddCurveFromDataSet(*c.DataSet(1), 1, 1, true, false);
    EXPECT_NE(a, nullptr);
    a->SetChannelArray(3, plotfile::Values({0.5, 0.5, 1, 1}), true);
    a->SetLegendText("Reihe 1", 0);
    EXPECT_NE(first->AddCurveFromDataSet(*c.DataSet(2), 2, 2, true, false), nullptr);
    first->AddCurveFromArrays(plotfile::Values({0, 1}), plotfile::Values({3, 4}), nullptr, 1, true,
                              false);
    first->AutoScaleAll(1);
    first->SetPosition(0.1, 0.56);
    first->SetSize(0.8, 0.36, 0);

    plot = new FramedPlotWindow("");
    auto *frame = new PlotFrame(&c, "Plot 1", *plot, &c.windowIds.plot);
    EXPECT_TRUE(frame->CreateShown(320, 240, 1));
    plot->AddDiagram(first.release(), 1, "Rohdaten", -1);
    std::unique_ptr<Diagram> second = plotfile::MakeDiagram3D();
    second->SetPosition(0.3, 0.08);
    second->SetSize(0.4, 0.34, 0);
    plot->AddDiagram(second.release(), 1, "Fläche", -1);
    plot->SetTitle("Nacht vom 3. März");
    plot->SetPageSize(250, 180);
    plot->SetStateWord(0x4D);
    plot->PlotFileName().Set("/daten/plots/nacht.qgm", 0);
    plot->SetHasFile(true);
    plot->SetModified(true);
    return frame;
  }
  // The plot's records as a project holds them (curves over data sets by number).
  static std::vector<unsigned char> Records(PlotWindow &w) {
    XtdMemFile f;
    EXPECT_EQ(f.CreateImage(kProjectStamp, "Projekt"), nullptr);
    EXPECT_EQ(w.WritePlot(f), nullptr);
    EXPECT_EQ(f.Close(true), nullptr);
    return {f.Image(), f.Image() + f.Size()};
  }
  Rect PlaceOf(DMDIChild &w) {
    const Rect s = w.GetWindowRect();
    const Point p = Client()->ScreenToClient({s.left, s.top});
    return {p.x, p.y, p.x + s.Width(), p.y + s.Height()};
  }
  FramedPlotWindow *plot = nullptr;
};

TEST_F(PlotProjectTest, APlotWindowIsWrittenAsItsRecordAndItsPlot) {
  PlotFrame *frame = OpenPlot();
  const std::string file = PathOf("plot.qpr");
  ASSERT_TRUE(Client()->SaveProject(file.c_str(), 0));
  EXPECT_FALSE(plot->IsModified()) << "the project holds the plot now";

  const auto dir = Directory(file);
  size_t at = 0;
  while (at < dir.size() && dir[at].first != XDF_APP_VIEW)
    ++at;
  ASSERT_LT(at + 2, dir.size());
  EXPECT_EQ(dir[at], std::make_pair(33, 1));
  EXPECT_EQ(dir[at + 1], std::make_pair(21, 27728));
  EXPECT_EQ(dir[at + 2], std::make_pair(15, 12612));
  // Then the diagrams' parts; only curves of their own carry arrays (one in each diagram), and
  // the plot file's name ends the window's entries.
  size_t end = at + 3, sets = 0, diagrams = 1;
  for (; end < dir.size() && dir[end].first != XDF_STRING; ++end) {
    sets += dir[end].first == XDF_DATASET;
    diagrams += dir[end].first == XDF_DIAGRAM;
  }
  EXPECT_EQ(sets, 2u);
  EXPECT_EQ(diagrams, 2u);
  ASSERT_LT(end + 1, dir.size());
  EXPECT_EQ(dir[end], std::make_pair(1, int{kXdfFileNameAux + 1}));
  EXPECT_EQ(dir[end + 1].first, XDF_CMD_VARIABLE);

  // The window record, assembled from the table.
  unsigned char r[88] = {};
  PutU16(r, 26113);
  PutU16(r + 4, 1);
  PutU16(r + 6, static_cast<uint16_t>(frame->GetWindowId() - 15302));
  const Rect place = PlaceOf(*frame);
  PutU32(r + 8, static_cast<uint32_t>(place.left));
  PutU32(r + 12, static_cast<uint32_t>(place.top));
  PutU32(r + 16, 320);
  PutU32(r + 20, 240);
  PutU32(r + 24, 0x56CF0000);
  PutU16(r + 32, 1);
  PutU16(r + 34, 1);
  PutU32(r + 40, 0x4D);
  PutU32(r + 84, frame->GetLayerWord());
  const auto record = EntryBytes(file, static_cast<uint32_t>(at), 88);
  ASSERT_EQ(record.size(), 88u);
  for (int k = 0; k < 88; ++k)
    EXPECT_EQ(record[static_cast<size_t>(k)], r[k]) << "record byte " << k;
  // The settings announce two diagrams, the first being the file's first diagram object.
  const auto settings = EntryBytes(file, static_cast<uint32_t>(at + 1), kPlotSettingsHeaderSize);
  ASSERT_EQ(settings.size(), kPlotSettingsHeaderSize);
  EXPECT_EQ(GetU16(settings.data()), kPlotSettingsTag);
  EXPECT_EQ(GetU16(settings.data() + 4), 2);
  EXPECT_EQ(GetU16(settings.data() + 6), 0);
}

TEST_F(PlotProjectTest, AReopenedProjectGivesThePlotWindowBack) {
  Brelix &c = *Client();
  PlotFrame *frame = OpenPlot();
  const int32_t id = frame->GetWindowId();
  const Rect place = PlaceOf(*frame);
  const uint32_t layerWord = frame->GetLayerWord();
  const std::vector<unsigned char> records = Records(*plot);
  const std::string file = PathOf("plot.qpr");
  ASSERT_TRUE(c.SaveProject(file.c_str(), 0));
  ASSERT_TRUE(c.OpenProject("", false));
  ASSERT_EQ(c.FindChildOfKinds(1u << 1, 0), nullptr);

  ASSERT_TRUE(c.OpenProject(file.c_str(), false));
  auto *back = dynamic_cast<PlotFrame *>(c.FindChildOfKinds(1u << 1, 0));
  ASSERT_NE(back, nullptr);
  auto *w = dynamic_cast<FramedPlotWindow *>(&back->View());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(back->GetWindowId(), id);
  EXPECT_EQ(PlaceOf(*back), place);
  EXPECT_EQ(back->GetLayerWord() & 0xFFFF, layerWord & 0xFFFF);
  EXPECT_EQ(w->GetStateWord(), 0x4Du);
  EXPECT_STREQ(w->Title(), "Nacht vom 3. März");
  EXPECT_EQ(w->PageWidth(), 250);
  // The name comes back; the plot no longer counts as that file's content.
  EXPECT_STREQ(w->PlotFileName().Text(), "/daten/plots/nacht.qgm");
  EXPECT_FALSE(w->HasFile());
  EXPECT_FALSE(c.HasUnsavedData());

  // Diagrams, axes, curves and layout: the same records come out again.
  ASSERT_EQ(w->Diagrams().Count(), 2);
  EXPECT_EQ(Records(*w), records);
  // Curves over data sets show the client's data sets again, error bars kept.
  Diagram *d = w->Diagrams().GetAt(0);
  ASSERT_EQ(d->curveCount, 3);
  for (int k = 0; k < 2; ++k) {
    Curve *curve = d->GetCurve(k);
    const BrelixData *set = c.DataSet(k + 1);
    EXPECT_EQ(curve->DataSetIndex(), k + 1);
    ASSERT_NE(curve->Arrays()[1], nullptr) << k;
    EXPECT_EQ(curve->Arrays()[1]->Data(), set->Y.Data()) << k;
    EXPECT_EQ(curve->Arrays()[0]->Data(), set->X.Data()) << k;
  }
  ASSERT_NE(d->GetCurve(0)->channels[3].array, nullptr);
  EXPECT_EQ(d->GetCurve(0)->channels[3].array->Count(), 4u);
}

TEST_F(PlotProjectTest, ADataSetThatGoesTakesItsCurvesAndTheOthersFollowTheirNumbers) {
  Brelix &c = *Client();
  OpenPlot();
  const int32_t depth = DiagramList::MaxUndoLevels();
  DiagramList::SetMaxUndoLevels(5);
  ASSERT_TRUE(plot->SetCurrentDiagram(0, -1));
  // A snapshot for undo shares the curves' data.
  ASSERT_NE(plot->BeginChangeCurrent(), nullptr);
  const auto inUse = [&](int index) {
    return plot->SendMessage(kMsgDataSetNotice, 15, reinterpret_cast<LParam>(c.DataSet(index)));
  };
  EXPECT_EQ(inUse(1), 1);
  EXPECT_EQ(inUse(0), 0);
  BrelixData *second = c.DataSet(2);
  plot->SetModified(false);
  ASSERT_TRUE(c.DeleteDataSets(1, 1));
  ASSERT_EQ(c.DataSet(1), second);
  EXPECT_TRUE(plot->IsModified());
  Diagram *d = plot->Diagrams().GetAt(0);
  ASSERT_EQ(d->curveCount, 2);
  EXPECT_EQ(d->GetCurve(0)->DataSetIndex(), 1);
  EXPECT_EQ(d->GetCurve(0)->Arrays()[0], &second->X);
  EXPECT_EQ(d->GetCurve(1)->DataSetIndex(), -1);
  // Undone, the diagram holds no curve of the set that went either.
  ASSERT_TRUE(plot->Undo());
  d = plot->Diagrams().GetAt(0);
  ASSERT_EQ(d->curveCount, 2);
  EXPECT_EQ(d->GetCurve(0)->DataSetIndex(), 1);
  EXPECT_EQ(d->GetCurve(0)->Arrays()[0], &second->X);
  DiagramList::SetMaxUndoLevels(depth);
}

TEST_F(PlotProjectTest, ADamagedDiagramEndsTheLoadKeepingThePlotAsFarAsRead) {
  Brelix &c = *Client();
  OpenPlot();
  const std::string file = PathOf("plot.qpr");
  ASSERT_TRUE(c.SaveProject(file.c_str(), 0));
  uint32_t second = 0;
  {
    XtdDataFile xdf;
    ASSERT_EQ(xdf.Open(file.c_str(), true), nullptr);
    const int32_t at = xdf.FindEntry(1, XDF_DIAGRAM);
    ASSERT_GT(at, 0);
    second = static_cast<uint32_t>(at);
    ASSERT_GE(xdf.Seek(xdf.Entry(second).offset), 0);
    const unsigned char tag[2] = {0x34, 0x12};
    ASSERT_EQ(xdf.WriteCode(tag, sizeof tag), 0);
    xdf.Close(false);
  }
  ASSERT_TRUE(c.OpenProject("", false));
  Prompts().AnswerMessageBox(IDOK, "Diagrammformat nicht bekannt");
  EXPECT_FALSE(c.OpenProject(file.c_str(), false));
  EXPECT_FALSE(c.ProjectLoaded());
  auto *back = dynamic_cast<PlotFrame *>(c.FindChildOfKinds(1u << 1, 0));
  ASSERT_NE(back, nullptr);
  auto *w = dynamic_cast<FramedPlotWindow *>(&back->View());
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->Diagrams().Count(), 1);
  EXPECT_STREQ(w->Diagrams().EntryAt(0)->title, "Rohdaten");
  // What was read draws the client's data sets.
  EXPECT_TRUE(w->Diagrams().GetAt(0)->GetCurve(1)->IsValid());
  EXPECT_EQ(w->Diagrams().GetAt(0)->GetCurve(1)->Arrays()[0], &c.DataSet(2)->X);
}

TEST_F(PlotProjectTest, DISABLED_WritesTheReopenedPlotWindow) {
  Brelix &c = *Client();
  Frame()->MoveWindow({0, 0, 900, 640});
  Frame()->Show(SW_SHOW);
  OpenPlot();
  plot->SetStateWord(0x08);
  const std::string file = PathOf("bild.qpr");
  ASSERT_TRUE(c.SaveProject(file.c_str(), 0));
  ASSERT_TRUE(c.OpenProject("", false));
  ASSERT_TRUE(c.OpenProject(file.c_str(), false));
  auto *back = dynamic_cast<PlotFrame *>(c.FindChildOfKinds(1u << 1, 0));
  ASSERT_NE(back, nullptr);
  back->Show(SW_SHOWMAXIMIZED);
  for (int i = 0; i < 6; ++i)
    Pump();

  const Rect r = Frame()->GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});
  ASSERT_TRUE(RenderWindow(*Frame(), dc));
  const char *path = std::getenv("ORV_PLOT_PROJECT_PNG");
  EXPECT_TRUE(dc.SavePng(path ? path : "plot_project.png"));
}

} // namespace

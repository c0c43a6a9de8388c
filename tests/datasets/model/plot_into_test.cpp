// Plots made from a data-set selection in the started program: new plots and diagrams, curves
// with their axis groups, references and names, the plot's description, the target checks with
// their messages, and the size of new plot frames.

#include "app/client/client_fixture.h"
#include "datasets/dialogs/dialogs_fixture.h"
#include "datasets/dialogs/res/dset_dialog_resources.h"

#include "base/array/arry.h"
#include "datasets/model/plot_selection.h"
#include "diagram/axis/axis.h"
#include "diagram/diagram.h"
#include "diagram/palette/color_palette.h"
#include "platform/dc.h"
#include "platform/paint.h"
#include "plot/window/framed_plot_window.h"
#include "support/dialog_answer.h"
#include "ui/support/ui_fixture.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace platform;
using uitest::DialogAnswer;
using uitest::DialogStep;

namespace {

constexpr char kNewDiagram[] = "Diagramm erzeugen";
constexpr int k2D = 1406, k3D = 1407;

Arry Line(std::vector<double> v) {
  Arry a(ArrDouble, static_cast<uint32_t>(v.size()));
  std::copy(v.begin(), v.end(), reinterpret_cast<double *>(a.FirstElementPtr()));
  return a;
}

class PlotIntoTest : public ClientTest {
protected:
  void SetUp() override {
    ClientTest::SetUp();
    Start();
    Client()->EnsureDataSets(9);
    for (int i = 0; i < 9; ++i) {
      BrelixData &s = *Client()->DataSet(i);
      s.X = Line({0, 1, 2, 3});
      s.Y = Line({1.0 * i, 2.0 + i, 1.5 * i, 4});
      Client()->SetDataSetComment(i, ("Messung " + std::to_string(i + 1)).c_str());
    }
  }
  // A 3-D data set: a 3 x 2 grid.
  void MakeGrid(int i) {
    BrelixData &s = *Client()->DataSet(i);
    s.X = Line({0, 1, 2});
    s.Y = Line({0, 1});
    const uint32_t counts[2] = {3, 2};
    s.Z = Arry(ArrDouble, 2, counts);
    s.noZ = false;
  }
  PlotSelection Choose(const std::vector<std::pair<int, uint16_t>> &sets) {
    PlotSelection s(&Client()->dataSets);
    for (auto [i, flags] : sets) {
      s.Entry(static_cast<uint32_t>(i)).flags = flags;
      s.Entry(static_cast<uint32_t>(i)).color = static_cast<uint16_t>(i + 3);
    }
    return s;
  }
  PlotWindow *PlotOf(int32_t number) {
    DMDIChild *frame = Client()->FindChildById(number);
    return frame ? dynamic_cast<PlotWindow *>(frame->GetClientWindow()) : nullptr;
  }
  uitest::Prompts prompts;
};

constexpr uint16_t kLeft = PsSelected | PsLeftAxis;
constexpr uint16_t kOwn = PsSelected;

TEST_F(PlotIntoTest, TwoSetsMakeANewPlotWithCurvesAxesAndDescription) {
  PlotSelection sel = Choose({{0, kLeft}, {3, kOwn | PsReference}});
  ColorPalette palette;
  palette.colors[4] = 0x123456;
  int32_t target[2] = {0, 0};
  Window *made = nullptr;
  {
    DialogAnswer answer({DialogStep{kNewDiagram, {}, {{k2D, true}}, IDOK}});
    made = sel.PlotInto(target, Client(), &palette, PlotCurves);
  }
  auto *plot = dynamic_cast<PlotWindow *>(made);
  ASSERT_NE(plot, nullptr);
  EXPECT_EQ(PlotOf(target[0]), plot);
  EXPECT_EQ(target[1], 1);
  ASSERT_EQ(plot->Diagrams().Count(), 1);
  Diagram &d = *plot->Diagrams().GetAt(0);
  ASSERT_EQ(d.curveCount, 2);
  const Curve &first = *d.GetCurve(0), &second = *d.GetCurve(1);
  // The first shares group 0 and copies; the second gets group 1 (the counter starts at 1
  // because a chosen set shares the first group) and refers to data set 4.
  EXPECT_EQ(first.groupMask, 1);
  EXPECT_EQ(second.groupMask, 2);
  EXPECT_EQ(first.DataSetIndex(), -1);
  EXPECT_EQ(second.DataSetIndex(), 3);
  EXPECT_STREQ(first.legend, "Messung 1");
  EXPECT_STREQ(second.legend, "Messung 4");
  EXPECT_STREQ(second.texts[0].text, "\\{Messung 4");
  EXPECT_EQ(first.color, 3);
  EXPECT_EQ(second.color, 6);
  const Axis *y2 = d.GetAxis(1, 1);
  ASSERT_NE(y2, nullptr);
  EXPECT_GE(y2->type, AXIS_LINEAR);
  EXPECT_EQ(y2->link, 0);
  EXPECT_EQ(plot->Palette().colors[4], 0x123456u);
  EXPECT_STREQ(plot->Title(), ": D1, D4");
  EXPECT_EQ(plot->GetParent()->GetCaption(), ": D1, D4");
  // The copy owns arrays of its own; the reference uses the set's.
  EXPECT_NE(first.data->arrays[1], &Client()->DataSet(0)->Y);
  EXPECT_TRUE(first.data->IsOwned(1));
  EXPECT_EQ(second.data->arrays[1], &Client()->DataSet(3)->Y);
}

TEST_F(PlotIntoTest, TheDescriptionListsRunsAndOneSetGivesItsName) {
  int32_t target[2] = {0, 0};
  PlotSelection runs = Choose({{3, kLeft}, {4, kLeft}, {5, kLeft}, {6, kLeft}, {8, kLeft}});
  {
    DialogAnswer answer({DialogStep{kNewDiagram, {}, {}, IDOK}});
    auto *plot = dynamic_cast<PlotWindow *>(runs.PlotInto(target, Client(), nullptr, PlotCurves));
    ASSERT_NE(plot, nullptr);
    EXPECT_STREQ(plot->Title(), ": D4 - D7, D9");
  }
  PlotSelection one = Choose({{2, kLeft}});
  target[0] = target[1] = 0;
  {
    DialogAnswer answer({DialogStep{kNewDiagram, {}, {}, IDOK}});
    auto *plot = dynamic_cast<PlotWindow *>(one.PlotInto(target, Client(), nullptr, PlotCurves));
    ASSERT_NE(plot, nullptr);
    EXPECT_STREQ(plot->Title(), ": Messung 3");
  }
}

TEST_F(PlotIntoTest, DataSetListRunsAndItsLimit) {
  struct Case {
    std::vector<int32_t> numbers;
    const char *text;
  };
  const Case cases[] = {
      {{1, 2, 3, 5}, "D1 - D3, D5"}, {{1, 2}, "D1, D2"}, {{4, 5, 6, 7, 9}, "D4 - D7, D9"},
      {{7}, "D7"},                   {{}, ""},           {{1, 2, 4, 5, 6, 8, 9}, "D1, D2, D4 - D6, D8, D9"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(DataSetNumberList(c.numbers), c.text);
  // Every other set up to 999: items stop once the text has reached 190 characters.
  std::vector<int32_t> odd;
  for (int32_t n = 1; n < 1000; n += 2)
    odd.push_back(n);
  const std::string text = DataSetNumberList(odd);
  EXPECT_GE(text.size(), 190u);
  const size_t last = text.rfind(", ");
  ASSERT_NE(last, std::string::npos);
  EXPECT_LT(last, 190u) << text;
  // The last item is whole: the list up to it gives the same text.
  const int n = std::stoi(text.substr(last + 3));
  EXPECT_EQ(text.substr(last + 2, 1), "D");
  EXPECT_EQ(DataSetNumberList(std::vector<int32_t>(odd.begin(), odd.begin() + (n + 1) / 2)), text);
  EXPECT_EQ(text.compare(0, 10, "D1, D3, D5"), 0);
}

TEST_F(PlotIntoTest, IntoAnExistingPlotANewDiagramOrTheChosenOne) {
  int32_t target[2] = {0, 0};
  PlotSelection two = Choose({{0, kLeft}, {1, kLeft}});
  {
    DialogAnswer answer({DialogStep{kNewDiagram, {}, {}, IDOK}});
    ASSERT_NE(two.PlotInto(target, Client(), nullptr, PlotCurves), nullptr);
  }
  const int32_t number = target[0];
  PlotWindow *plot = PlotOf(number);
  ASSERT_NE(plot, nullptr);
  // Diagram 0 of the plot: a new diagram appended, its number answered.
  target[1] = 0;
  {
    DialogAnswer answer({DialogStep{kNewDiagram, {}, {}, IDOK}});
    EXPECT_EQ(two.PlotInto(target, Client(), nullptr, PlotCurves), plot);
  }
  EXPECT_EQ(target[0], number);
  EXPECT_EQ(target[1], 2);
  ASSERT_EQ(plot->Diagrams().Count(), 2);
  EXPECT_EQ(plot->Diagrams().GetAt(1)->curveCount, 2);
  // Into diagram 1: no dialog, the curves join it (group counter from its groups).
  PlotSelection own = Choose({{2, kOwn}});
  target[1] = 1;
  const int groups = plot->Diagrams().GetAt(0)->GroupCount();
  EXPECT_EQ(own.PlotInto(target, Client(), nullptr, PlotCurves), plot);
  EXPECT_EQ(target[1], 1);
  const Diagram &first = *plot->Diagrams().GetAt(0);
  ASSERT_EQ(first.curveCount, 3);
  EXPECT_EQ(first.GetCurve(2)->groupMask, 1 << groups);
  // Nothing chosen for an existing plot: nothing at all.
  PlotSelection none = Choose({});
  EXPECT_EQ(none.PlotInto(target, Client(), nullptr, PlotCurves), nullptr);
  EXPECT_EQ(plot->Diagrams().Count(), 2);
}

// "Daten aus einer Datei laden": the file's data become curves of the target, read directly.
TEST_F(PlotIntoTest, FileModeReadsADataFileIntoTheTarget) {
  std::ofstream(dir_ / "werte.txt", std::ios::binary) << "0 1\n1 3\n2 5\n";
  PlotSelection none = Choose({});
  const auto load = [&](int32_t target[2]) {
    prompts.AnswerOpenFile(FileDialogResult{dir_.string(), {"werte.txt"}});
    DialogAnswer ok([](HDialog &d) { DialogAnswer::Press(d, IDOK); }); // the text import's
    return none.PlotInto(target, Client(), nullptr, PlotFromFile);
  };
  int32_t target[2] = {0, 0};
  Window *made = load(target);
  PlotWindow *plot = PlotOf(target[0]);
  ASSERT_NE(plot, nullptr);
  EXPECT_EQ(made, plot);
  EXPECT_EQ(target[1], 1);
  ASSERT_EQ(plot->Diagrams().Count(), 1);
  const Diagram &d = *plot->Diagrams().GetAt(0);
  ASSERT_EQ(d.curveCount, 1);
  const Arry *y = d.GetCurve(0)->GetDataArray(1);
  ASSERT_NE(y, nullptr);
  ASSERT_EQ(y->Count(), 3u);
  EXPECT_EQ(reinterpret_cast<const double *>(y->FirstElementPtr())[2], 5);
  // Into the chosen diagram of that plot.
  EXPECT_EQ(load(target), plot);
  EXPECT_EQ(target[1], 1);
  EXPECT_EQ(plot->Diagrams().Count(), 1);
  EXPECT_EQ(d.curveCount, 2);
  // Diagram 0: a new one, which the target then names.
  target[1] = 0;
  EXPECT_EQ(load(target), plot);
  EXPECT_EQ(plot->Diagrams().Count(), 2);
  EXPECT_EQ(target[1], 2);
  for (const auto &r : prompts.Records())
    EXPECT_EQ(r.text.find("nicht geöffnet"), std::string::npos) << r.text;
}

TEST_F(PlotIntoTest, TheDimensionQuestionDecidesBetweenANewDiagramAndTheTarget) {
  MakeGrid(5);
  int32_t target[2] = {0, 0};
  PlotSelection flat = Choose({{0, kLeft}});
  {
    DialogAnswer answer({DialogStep{kNewDiagram, {}, {}, IDOK}});
    ASSERT_NE(flat.PlotInto(target, Client(), nullptr, PlotCurves), nullptr);
  }
  PlotWindow *plot = PlotOf(target[0]);
  PlotSelection grid = Choose({{5, kLeft}});
  const std::string question = "Die Dimensionalität des Zieldiagramms passt nicht zu den "
                               "Daten!\nSoll ein neues Diagramm erzeugt werden?";
  // Yes: a new (3-D) diagram in the target plot.
  prompts.AnswerMessageBox(IDYES, question);
  target[1] = 1;
  {
    DialogAnswer answer({DialogStep{kNewDiagram, {}, {{k3D, true}}, IDOK}});
    EXPECT_EQ(grid.PlotInto(target, Client(), nullptr, PlotCurves), plot);
  }
  EXPECT_EQ(target[1], 2);
  ASSERT_EQ(plot->Diagrams().Count(), 2);
  EXPECT_EQ(plot->Diagrams().GetAt(1)->type, Diag3D);
  // No: the 2-D diagram takes the grid anyway.
  prompts.AnswerMessageBox(IDNO, question);
  target[1] = 1;
  EXPECT_EQ(grid.PlotInto(target, Client(), nullptr, PlotCurves), plot);
  EXPECT_EQ(target[1], 1);
  EXPECT_EQ(plot->Diagrams().GetAt(0)->curveCount, 2);
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
}

TEST_F(PlotIntoTest, MissingTargetsAreReportedAndMadeNew) {
  int32_t target[2] = {15399, 3};
  PlotSelection two = Choose({{0, kLeft}, {1, kLeft}});
  prompts.AnswerMessageBox(IDOK, "Ziel-Plot nicht gefunden - es wird ein neuer Plot erzeugt!");
  {
    DialogAnswer answer({DialogStep{kNewDiagram, {}, {}, IDOK}});
    ASSERT_NE(two.PlotInto(target, Client(), nullptr, PlotCurves), nullptr);
  }
  EXPECT_NE(target[0], 15399);
  EXPECT_EQ(target[1], 1);
  PlotWindow *plot = PlotOf(target[0]);
  ASSERT_NE(plot, nullptr);
  target[1] = 7;
  prompts.AnswerMessageBox(IDOK,
                           "Ziel-Diagramm nicht gefunden - es wird ein neues Diagramm erzeugt!");
  {
    DialogAnswer answer({DialogStep{kNewDiagram, {}, {}, IDOK}});
    EXPECT_EQ(two.PlotInto(target, Client(), nullptr, PlotCurves), plot);
  }
  EXPECT_EQ(target[1], 2);
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
}

TEST_F(PlotIntoTest, CancelNothingChosenAndFileMode) {
  const size_t before = ChildIds().size();
  int32_t target[2] = {0, 0};
  PlotSelection two = Choose({{0, kLeft}, {1, kLeft}});
  {
    DialogAnswer answer({DialogStep{kNewDiagram, {}, {}, IDCANCEL}});
    EXPECT_EQ(two.PlotInto(target, Client(), nullptr, PlotCurves), nullptr);
  }
  EXPECT_EQ(ChildIds().size(), before);
  EXPECT_EQ(target[0], 0);
  // Nothing chosen for a new plot: an empty plot window, no dialog.
  PlotSelection none = Choose({});
  auto *empty = dynamic_cast<PlotWindow *>(none.PlotInto(target, Client(), nullptr, PlotCurves));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->Diagrams().Count(), 0);
  EXPECT_EQ(target[1], 0);
  EXPECT_STREQ(empty->Title(), "");
  // File mode with the file choice cancelled: the plot made for it goes again.
  prompts.AnswerOpenFile(std::nullopt);
  int32_t fileTarget[2] = {0, 0};
  EXPECT_EQ(two.PlotInto(fileTarget, Client(), nullptr, PlotFromFile), nullptr);
  uitest::Pump(5);
  EXPECT_EQ(ChildIds().size(), before + 1);
  EXPECT_EQ(fileTarget[0], 0);
}

TEST_F(PlotIntoTest, CommandPlotFromSelectionMakesThePlotOfTheMarkedSets) {
  const size_t before = ChildIds().size();
  {
    DialogAnswer answer([](HDialog &d, int n) {
      if (n == 0) {
        EXPECT_EQ(d.GetCaption(), "Plotkurven auswählen");
        dstest::SelectLines(d, kPAuswahlListId, {1, 2});
        uitest::Click(d, kPAuswahlMarkId);
        // Posted: the plot asks for its diagram in a dialog of its own.
        d.PostMessage(WM_COMMAND, CommandWParam(IDOK), 0);
      } else {
        EXPECT_EQ(d.GetCaption(), kNewDiagram);
        uitest::Click(d, IDOK);
      }
    });
    Client()->SendMessage(WM_COMMAND, CommandWParam(7496), 0);
    EXPECT_EQ(answer.answered, 2);
  }
  const std::vector<int32_t> ids = ChildIds();
  ASSERT_EQ(ids.size(), before + 1);
  PlotWindow *plot = PlotOf(ids.back());
  ASSERT_NE(plot, nullptr);
  ASSERT_EQ(plot->Diagrams().Count(), 1);
  EXPECT_EQ(plot->Diagrams().GetAt(0)->curveCount, 2);
  EXPECT_STREQ(plot->Title(), ": D2, D3");
}

// The picture check a person makes: run with --gtest_also_run_disabled_tests under xvfb-run.
// The program's window with the new plot frame of two data sets (the second on an axis of its
// own) goes to ORV_PLOT_INTO_PNG (default plot_into.png).
TEST_F(PlotIntoTest, DISABLED_PictureOfANewPlotFromTwoDataSets) {
  Frame()->MoveWindow({0, 0, 900, 640});
  Frame()->Show(SW_SHOW);
  BrelixData &a = *Client()->DataSet(0), &b = *Client()->DataSet(1);
  std::vector<double> x, y1, y2;
  for (int i = 0; i <= 40; ++i) {
    x.push_back(i * 0.25);
    y1.push_back(std::sin(i * 0.25) * 2 + 3);
    y2.push_back(100 + 40 * std::cos(i * 0.18));
  }
  a.X = Line(x), a.Y = Line(y1), b.X = Line(x), b.Y = Line(y2);
  Client()->SetDataSetComment(0, "Temperatur Spiegel");
  Client()->SetDataSetComment(1, "Luftfeuchte");
  b.symbol = 5;
  PlotSelection sel = Choose({{0, kLeft}, {1, kOwn}});
  sel.Entry(0).color = 2;
  sel.Entry(1).color = 4;
  int32_t target[2] = {0, 0};
  Window *plot = nullptr;
  {
    DialogAnswer answer({DialogStep{kNewDiagram, {}, {{k2D, true}}, IDOK}});
    plot = sel.PlotInto(target, Client(), &Client()->palette, PlotCurves);
  }
  ASSERT_NE(plot, nullptr);
  if (auto *d = dynamic_cast<PlotWindow *>(plot)->Diagrams().GetAt(0))
    d->legendShown = 1;
  InvalidateRect(*plot, nullptr, true);
  uitest::Pump(30);
  const Rect r = Frame()->GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});
  ASSERT_TRUE(RenderWindow(*Frame(), dc));
  const char *path = std::getenv("ORV_PLOT_INTO_PNG");
  EXPECT_TRUE(dc.SavePng(path ? path : "plot_into.png"));
}

TEST(PlotFrameSize, FollowsThePageAspectWithinItsLimits) {
  struct Case {
    double w, h;
    int cx, cy;
  };
  const Case cases[] = {
      {297, 210, 609, 452}, // A4 across
      {210, 297, 308, 450}, // A4 upright
      {100, 100, 436, 450}, // square: the tall rule
      {900, 100, 609, 213}, // aspect limited to 3
      {10, 1000, 150, 450}, // aspect limited to 1/3, width raised to 150
      {0, 0, 436, 450},     // no page: square
  };
  for (const Case &c : cases)
    EXPECT_EQ(PlotFrameSize(c.w, c.h), (platform::Size{c.cx, c.cy})) << c.w << " x " << c.h;
}

} // namespace

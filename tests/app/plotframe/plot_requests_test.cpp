// The plot windows' answers to the command language (client request 13, sub-kind 4), sent to
// a real plot frame of the started program: the response table as rows, then wild numbers.

#include "app/client/client_fixture.h"

#include "support/dialog_answer.h"
#include "ui/support/ui_fixture.h"

#include "app/mdi/window_kinds.h"
#include "base/text/new_str.h"
#include "datasets/model/brelix_data.h"
#include "diagram/axis/axis.h"
#include "diagram/diagram.h"
#include "plot/window/framed_plot_window.h"
#include "plot/window/plot_requests.h"
#include "ui/dialog/client_request.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr int32_t kSubPlot = 4;

double At(const Arry *a, int i) { return reinterpret_cast<const double *>(a->FirstElementPtr())[i]; }
void Put(Arry &a, int i, double v) { reinterpret_cast<double *>(a.FirstElementPtr())[i] = v; }

class PlotRequestTest : public ClientTest {
protected:
  void SetUp() override {
    ClientTest::SetUp();
    Start();
    DMDIChild *frame = FindWindowKind(WindowKind::Plot)->create(*Client());
    ASSERT_NE(frame, nullptr);
    id = frame->GetWindowId();
    plot = dynamic_cast<PlotWindow *>(frame->GetClientWindow());
    ASSERT_NE(plot, nullptr);
  }
  // Request code with slots A and B to the test's plot (or window number to); the result.
  int32_t Ask(int32_t code, int64_t a = 0, int64_t b = 0, int32_t to = 0) {
    ClientRequest r;
    r.kind = kSubPlot;
    r.code = code;
    r.a.SetInt(to ? to : id);
    r.b.word = a;
    r.c.word = b;
    last = r;
    EXPECT_EQ(Client()->SendMessage(WM_CLIENT_REQUEST, kRequestScript, reinterpret_cast<LParam>(&r)),
              kRequestHandled);
    last = r;
    return r.code;
  }
  int64_t Ptr(const void *p) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(p)); }
  // A 2-D diagram with n curves of two points, current.
  Diagram &WithCurves(int n) {
    auto *d = new Diagram(Diag2D);
    for (int i = 0; i < n; ++i) {
      Arry x(ArrDouble, 2u), y(ArrDouble, 2u);
      Put(x, 0, 0);
      Put(x, 1, 1);
      Put(y, 0, i);
      Put(y, 1, i + 1);
      d->AddCurveFromArrays(new Arry(x, ArrDouble, 0), new Arry(y, ArrDouble, 0), nullptr, 1,
                            true, false);
    }
    plot->SetCurrentDiagram(plot->AddDiagram(d, 1, nullptr, -1), -1);
    return *d;
  }
  int32_t id = 0;
  PlotWindow *plot = nullptr;
  ClientRequest last;
};

TEST_F(PlotRequestTest, WindowRequestsAnswerAsTheTableSays) {
  // 17: mode 1 answers a number and opens nothing; mode 2 opens an empty plot; others unchanged.
  const size_t windows = ChildIds().size();
  EXPECT_EQ(Ask(kPlotReqNew, 3, 1), 15305);
  EXPECT_EQ(Ask(kPlotReqNew, INT32_MAX, 1), 0) << "a number past the range does not overflow";
  EXPECT_EQ(Ask(kPlotReqNew, 0, 9), kPlotReqNew);
  EXPECT_EQ(ChildIds().size(), windows);
  const int32_t made = Ask(kPlotReqNew, 0, 2);
  EXPECT_GT(made, id);
  EXPECT_EQ(ChildIds().size(), windows + 1);

  // Changed mark: 1013 answers the old one, 1027 reads it.
  plot->SetModified(false);
  EXPECT_EQ(Ask(kPlotReqSetModified, 5), 0);
  EXPECT_EQ(Ask(kPlotReqIsModified), 1);
  EXPECT_EQ(Ask(kPlotReqSetModified, 0), 1);
  EXPECT_EQ(Ask(kPlotReqIsModified), 0);

  // The description takes 80 bytes, cut before a character that does not fit.
  std::string longText(79, 'a');
  longText += "äbc";
  Ask(kPlotReqSetDescription, Ptr(longText.c_str()));
  NewStr text;
  Ask(kPlotReqGetDescription, Ptr(&text));
  EXPECT_EQ(std::string(text.text), std::string(79, 'a'));

  // Windows that are not plots, and missing ones, answer 0 and clear the window slot.
  EXPECT_EQ(Ask(kPlotReqIsModified, 0, 0, 5099), 0);
  EXPECT_EQ(last.a.word, 0);
  // Codes that are not plot codes answer 0.
  EXPECT_EQ(Ask(1022), 0);
  EXPECT_EQ(Ask(1043), 0);
}

// GETFILENAME and SETFILENAME: the plot file name with the has-file flag as the answer; setting
// the name (empty too) does not bind the plot to it.
TEST_F(PlotRequestTest, FileNameIsReadAndSet) {
  const auto name = [&] {
    return std::string(reinterpret_cast<const char *>(static_cast<intptr_t>(last.a.word)));
  };
  EXPECT_EQ(Ask(kPlotReqGetFileName), 0);
  EXPECT_EQ(name(), "");
  const std::string file = "messung.qgm";
  EXPECT_EQ(Ask(kPlotReqSetFileName, Ptr(file.c_str())), 1);
  EXPECT_EQ(Ask(kPlotReqGetFileName), 0) << "naming does not bind the plot to the file";
  EXPECT_EQ(name(), file);
  plot->SetHasFile(true);
  EXPECT_EQ(Ask(kPlotReqGetFileName), 1);
  EXPECT_EQ(Ask(kPlotReqSetFileName, Ptr("")), 1);
  Ask(kPlotReqGetFileName);
  EXPECT_EQ(name(), "");
  EXPECT_EQ(Ask(kPlotReqSetFileName, 0), 1) << "no text clears the name too";
  EXPECT_EQ(Ask(kPlotReqGetFileName, 0, 0, 5099), 0);
  EXPECT_EQ(last.a.word, 0);
}

TEST_F(PlotRequestTest, RedrawSwitchRepaintsOnlyWhatWasMissedUnlessAskedNotTo) {
  WithCurves(1);
  int32_t s[8] = {0, 1, -1, -1, 300, -1};
  EXPECT_EQ(Ask(kPlotReqRedraw, 0), 1);
  Ask(kPlotReqLineStyle, Ptr(s));
  EXPECT_TRUE(plot->RedrawOff());
  EXPECT_EQ(Ask(kPlotReqRedraw, 2), 0);
  EXPECT_FALSE(plot->RedrawOff());
  EXPECT_FALSE(plot->TakeMissedRedraw()) << "mode 2 forgets the missed redraw";
  EXPECT_EQ(Ask(kPlotReqRedraw, 1), 1);
}

TEST_F(PlotRequestTest, DiagramAndCurveRequests) {
  Diagram &d = WithCurves(4);
  Arry x(ArrDouble, 3u), y(ArrDouble, 3u);
  for (int i = 0; i < 3; ++i) {
    Put(x, i, i);
    Put(y, i, 10 * i);
  }
  int32_t s[8] = {};
  CurveSource arrays;
  arrays.x = &x;
  arrays.y = &y;
  EXPECT_EQ(Ask(kPlotReqAddCurve, Ptr(s), Ptr(&arrays)), 5);
  ASSERT_EQ(d.curveCount, 5);
  EXPECT_EQ(At(d.GetCurve(4)->Arrays()[1], 2), 20);
  EXPECT_NE(d.GetCurve(4)->Arrays()[1], &y) << "the curve owns a copy";

  // A data set's curve takes its name.
  ASSERT_TRUE(Client()->EnsureDataSets(0));
  BrelixData &set = *Client()->DataSet(0);
  set.X.Assign(x, 0);
  set.Y.Assign(y, 0);
  Client()->SetDataSetComment(0, "Messung");
  CurveSource fromSet;
  fromSet.marker = CurveSource::kDataSet;
  fromSet.index = 0;
  EXPECT_EQ(Ask(kPlotReqAddCurve, Ptr(s), Ptr(&fromSet)), 6);
  EXPECT_STREQ(d.GetCurve(5)->legend, "Messung");
  EXPECT_EQ(d.GetCurve(5)->DataSetIndex(), 0);
  fromSet.index = 7;
  EXPECT_EQ(Ask(kPlotReqAddCurve, Ptr(s), Ptr(&fromSet)), 0) << "no such data set";

  // 1050 line style: -1 keeps a value.
  int32_t style[6] = {1, 2, 3, -1, 250, -1};
  const int16_t density = d.GetCurve(1)->density;
  EXPECT_EQ(Ask(kPlotReqLineStyle, Ptr(style)), 1);
  EXPECT_EQ(d.GetCurve(1)->pattern, 3);
  EXPECT_EQ(d.GetCurve(1)->density, density);
  EXPECT_EQ(d.GetCurve(1)->lineWidth, 250);

  // 1051: attributes in the order 3, 0, 1, 2; -1 unsets (-5), -2 keeps; a query answers -1 for
  // an unset one.
  int32_t colours[7] = {1, 1, 7, 0x111111, -1, -2, 0x222222};
  const int32_t lowerSide = d.GetCurve(0)->lowerSide;
  EXPECT_EQ(Ask(kPlotReqColours, Ptr(colours)), 1);
  const Curve &c0 = *d.GetCurve(0);
  EXPECT_EQ(c0.color, 7);
  EXPECT_EQ(c0.border, 0x111111);
  EXPECT_EQ(c0.upperSide, -5);
  EXPECT_EQ(c0.lowerSide, lowerSide);
  EXPECT_EQ(c0.lowerLines, 0x222222);
  int32_t query[7] = {1, 1};
  EXPECT_EQ(Ask(kPlotReqColours, Ptr(query), 1), 1);
  EXPECT_EQ(query[2], 7);
  EXPECT_EQ(query[3], 0x111111);
  EXPECT_EQ(query[4], -1);
  EXPECT_EQ(query[6], 0x222222);

  // 1054: codes 1-17 are stored plus 3, others as given; negative keeps, size only positive.
  struct SymbolCase {
    int32_t code, size;
    int16_t symbol, symbolSize;
  } symbols[] = {{1, 0, 4, 100}, {17, 150, 20, 150}, {18, -3, 18, 150}, {-1, 40, 18, 40},
                 {0, 0, 0, 40}};
  for (const SymbolCase &k : symbols) {
    int32_t rec[4] = {1, 3, k.code, k.size};
    EXPECT_EQ(Ask(kPlotReqSymbol, Ptr(rec)), 1);
    EXPECT_EQ(d.GetCurve(2)->symbol, k.symbol) << k.code;
    EXPECT_EQ(d.GetCurve(2)->symbolSize, k.symbolSize) << k.code;
  }

  // 1055: a text becomes the legend line and switches the legend on; an empty one fails.
  int32_t legend[3] = {1, 2, -1};
  EXPECT_EQ(Ask(kPlotReqLegend, Ptr(legend), Ptr("Reihe B")), 1);
  EXPECT_STREQ(d.GetCurve(1)->legend, "Reihe B");
  EXPECT_EQ(d.legendShown, 1);
  EXPECT_EQ(Ask(kPlotReqLegend, Ptr(legend), Ptr("")), 0);
  legend[2] = 0;
  EXPECT_EQ(Ask(kPlotReqLegend, Ptr(legend)), 1);
  EXPECT_EQ(d.legendShown, 0);

  // 1058: channel 1 of curve 5 into the array; channel 3 does not exist; bit 4 sets.
  Arry got;
  int32_t channel[3] = {1, 5, 1};
  EXPECT_EQ(Ask(kPlotReqChannel, Ptr(channel), Ptr(&got)), 1);
  EXPECT_EQ(got.Count(), 3u);
  EXPECT_EQ(At(&got, 1), 10);
  channel[2] = 3;
  EXPECT_EQ(Ask(kPlotReqChannel, Ptr(channel), Ptr(&got)), 0);
  channel[2] = 16 | 1;
  Arry twice(ArrDouble, 3u);
  for (int i = 0; i < 3; ++i)
    Put(twice, i, 2 * i);
  EXPECT_EQ(Ask(kPlotReqChannel, Ptr(channel), Ptr(&twice)), 1);
  EXPECT_EQ(At(d.GetCurve(4)->Arrays()[1], 2), 4);

  // 1060: the current diagram's number and the curve's; 0 for a missing curve.
  int32_t sel[2] = {0, 0};
  EXPECT_EQ(Ask(kPlotReqSelection, Ptr(sel)), 1);
  EXPECT_EQ(sel[0], 1);
  EXPECT_EQ(sel[1], 1);
  EXPECT_EQ(last.a.Ptr<PlotWindow>(), plot);
  int32_t missing[2] = {1, 99};
  EXPECT_EQ(Ask(kPlotReqSelection, Ptr(missing)), 1);
  EXPECT_EQ(missing[1], 0);
}

// A data set takes over the layout of a plot's curve (the data sets' request 1057).
TEST_F(PlotRequestTest, ADataSetTakesTheLayoutOfAPlotCurve) {
  Diagram &d = WithCurves(2);
  d.GetCurve(1)->symbolSize = 321;
  d.GetCurve(1)->lineWidth = 77;
  ASSERT_TRUE(Client()->EnsureDataSets(1));
  BrelixData &set = *Client()->DataSet(1);
  const auto fromPlot = [&](std::array<int32_t, 3> record) {
    ClientRequest r;
    r.kind = 8;
    r.code = 1057;
    r.a.word = 1;
    r.c.word = Ptr(record.data());
    Client()->SendMessage(WM_CLIENT_REQUEST, kRequestScript, reinterpret_cast<LParam>(&r));
    return r.code;
  };
  EXPECT_EQ(fromPlot({id, 1, 2}), 1);
  EXPECT_EQ(set.symbolSize, 321);
  EXPECT_EQ(set.line.width, 77);
  EXPECT_EQ(fromPlot({id, 1, 9}), 0) << "no such curve";
  EXPECT_EQ(fromPlot({id, 4, 1}), 0) << "no such diagram";
  EXPECT_EQ(fromPlot({id + 1, 1, 1}), 0) << "no such window";
  EXPECT_EQ(set.symbolSize, 321);
}

// ADDTOPLOT reaches the data set (sub-kind 8, service 1036), which asks the plot to add it.
TEST_F(PlotRequestTest, AddToPlotPutsADataSetIntoAPlot) {
  ASSERT_TRUE(Client()->EnsureDataSets(2));
  Arry x(ArrDouble, 3u), y(ArrDouble, 3u);
  for (int i = 0; i < 3; ++i) {
    Put(x, i, i);
    Put(y, i, 10 * i + 5);
  }
  Client()->DataSet(1)->X.Assign(x, 0);
  Client()->DataSet(1)->Y.Assign(y, 0);
  const auto addToPlot = [&](int set, int32_t plotNumber, int32_t diagram, int32_t curve) {
    ClientRequest r;
    r.kind = 8;
    r.code = kPlotReqAddToPlot;
    r.a.word = set;
    r.b.SetInt(plotNumber);
    r.c.SetInt(diagram * 256 + (curve & 255));
    EXPECT_EQ(Client()->SendMessage(WM_CLIENT_REQUEST, kRequestScript, reinterpret_cast<LParam>(&r)),
              kRequestHandled);
    return r.code;
  };
  // Without a plot: a new plot window with a diagram scaled to the set, drawing it by reference.
  const int32_t made = addToPlot(1, 0, -1, -1);
  ASSERT_GT(made, id);
  DMDIChild *frame = Client()->FindChildById(made);
  auto *fresh = frame ? dynamic_cast<PlotWindow *>(frame->GetClientWindow()) : nullptr;
  ASSERT_NE(fresh, nullptr);
  ASSERT_EQ(fresh->Diagrams().Count(), 1);
  Diagram &first = *fresh->Diagrams().GetAt(0);
  ASSERT_EQ(first.curveCount, 1);
  EXPECT_EQ(first.GetCurve(0)->DataSetIndex(), 1);
  const Axis *yAxis = first.GetAxisById(1);
  ASSERT_NE(yAxis, nullptr);
  EXPECT_LE(std::min(yAxis->min, yAxis->max), 5);
  EXPECT_GE(std::max(yAxis->min, yAxis->max), 25);

  struct Case {
    const char *what;
    int set;
    int32_t plot, diagram, curve;
    bool added;
    int32_t diagrams, curvesOfCurrent;
  };
  const Case cases[] = {
      {"the empty plot gets a diagram", 1, id, 0, 0, true, 1, 1},
      {"the current diagram, a new curve", 1, id, -1, -1, true, 1, 2},
      {"curve 1 takes the data anew", 1, id, 1, 1, true, 1, 2},
      {"a diagram past the last is made", 1, id, 5, 255, true, 2, 1},
      {"no such plot", 1, id + 77, -1, -1, false, 2, 1},
      {"a window that is no plot", 1, 5099, -1, -1, false, 2, 1},
      {"a data set without data", 0, id, -1, -1, false, 2, 1},
      {"no such data set", 9, id, -1, -1, false, 2, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(addToPlot(c.set, c.plot, c.diagram, c.curve), c.added ? id : 0);
    EXPECT_EQ(plot->Diagrams().Count(), c.diagrams);
    ASSERT_NE(plot->CurrentDiagram(), nullptr);
    EXPECT_EQ(plot->CurrentDiagram()->curveCount, c.curvesOfCurrent);
  }
  // The fit's plots hand arrays; the curve owns copies of them.
  CurveSource arrays;
  arrays.x = &x;
  arrays.y = &y;
  EXPECT_EQ(AddToPlot(*Client(), id, 2 * 256 + 255, arrays), id);
  Diagram &second = *plot->Diagrams().GetAt(1);
  ASSERT_EQ(second.curveCount, 2);
  EXPECT_EQ(At(second.GetCurve(1)->Arrays()[1], 2), 25);
  EXPECT_NE(second.GetCurve(1)->Arrays()[1], &y);
}

TEST_F(PlotRequestTest, DiagramGeometryTextsAndDeletions) {
  Diagram &d = WithCurves(4);
  const double x = d.x;
  double geometry[6] = {-1000000, 0.3, 0.5, 0.4, -2000000, 0.2};
  int32_t s[2] = {0, 0};
  EXPECT_EQ(Ask(kPlotReqGeometry, Ptr(s), Ptr(geometry)), 0);
  EXPECT_EQ(d.x, x);
  EXPECT_EQ(d.y, 0.3);
  EXPECT_EQ(d.width, 0.5);
  EXPECT_EQ(d.height, 0.4);
  EXPECT_EQ(d.depth, 0.2);

  const char *texts[2] = {"Titel", nullptr};
  std::strcpy(d.caption, "bleibt");
  Ask(kPlotReqTexts, Ptr(s), Ptr(texts));
  EXPECT_STREQ(d.title, "Titel");
  EXPECT_STREQ(d.caption, "bleibt");

  struct DeleteCase {
    int32_t s0, s1, result, diagrams, curves;
  } cases[] = {
      {2, 5, 0, 1, 4},  // a diagram that does not exist
      {1, 5, 0, 1, 4},  // a curve past the end
      {1, 4, 1, 1, 3},  // curve 4
      {-7, 0, 1, 1, 2}, // a negative diagram is diagram 1; curve 0 is curve 1
      {1, -1, 1, 1, 0}, // all curves
      {-2, -2, 0, 1, 0},
      {0, -2, 1, 0, 0}, // the current diagram
  };
  for (const DeleteCase &k : cases) {
    int32_t rec[2] = {k.s0, k.s1};
    EXPECT_EQ(Ask(kPlotReqDelete, Ptr(rec)), k.result) << k.s0 << "/" << k.s1;
    EXPECT_EQ(plot->Diagrams().Count(), k.diagrams) << k.s0 << "/" << k.s1;
    if (plot->Diagrams().Count()) {
      EXPECT_EQ(d.curveCount, k.curves) << k.s0 << "/" << k.s1;
    }
  }
  WithCurves(1);
  WithCurves(2);
  int32_t clear[2] = {-1, -2};
  EXPECT_EQ(Ask(kPlotReqDelete, Ptr(clear)), 1);
  EXPECT_EQ(plot->Diagrams().Count(), 0);

  // 1061 from the settings appends a diagram and answers the count.
  EXPECT_EQ(Ask(kPlotReqAddDiagram, 2, kDiagramFromProfile), 1);
  EXPECT_EQ(Ask(kPlotReqAddDiagram, 3, kDiagramFromProfile), 2);
  EXPECT_EQ(plot->Diagrams().GetAt(1)->type, Diag3D);
}

TEST_F(PlotRequestTest, AxisRequests) {
  Diagram &d = WithCurves(2);
  struct Case {
    const char *what;
    int32_t axis, bits, code;
    double min, max, step;
    const char *format;
    int32_t result;
  } cases[] = {
      {"limits and ticks", 0, 2 | 4 | 8, 0, 2, 12, 2.5, "", 1},
      {"type", 1, 1, 3, 0, 0, 0, "", 1},
      {"format", 0, 16, 0, 0, 0, 0, "%.2f", 1},
      {"rejected format", 0, 16, 0, 0, 0, 0, "%q%q%q", 0},
      {"group auto-scaling", -1, 0, 0, 0, 0, 0, "", 1},
      {"all groups, wild", INT32_MIN, 0, 0, 0, 0, 0, "", 1},
      {"link to a missing axis", 0, 1, -10 - 50, 0, 0, 0, "", 0},
      {"link far out", 0, 1, INT32_MIN, 0, 0, 0, "", 0},
      {"unknown axis code", 0, 1, -5, 0, 0, 0, "", 0},
      {"Z in a 2-D diagram", 2, 2 | 4, 0, 1, 2, 0, "", 0},
      {"group far out", INT32_MAX, 2, 0, 1, 2, 0, "", 0},
      {"huge step count", 0, 2 | 4 | 8, 0, 0, 1e300, 1e-300, "", 1},
  };
  for (const Case &c : cases) {
    int32_t s[4] = {1, c.axis, c.bits, c.code};
    AxisRequestValues v;
    v.min = c.min;
    v.max = c.max;
    v.step = c.step;
    v.format = c.format;
    EXPECT_EQ(Ask(kPlotReqAxis, Ptr(s), Ptr(&v)), c.result) << c.what;
    if (std::string(c.what) == "limits and ticks") {
      const Axis *a = d.GetAxisById(0);
      ASSERT_NE(a, nullptr);
      EXPECT_DOUBLE_EQ(a->min, 2);
      EXPECT_DOUBLE_EQ(a->max, 12);
      EXPECT_DOUBLE_EQ(a->step, 2.5);
    }
  }
  EXPECT_EQ(d.GetAxisById(1)->TypeCode(), 3);
  EXPECT_STREQ(d.GetAxisById(0)->freeFormat, "%.2f");
  // 1046: the title of an existing axis; a missing one answers 0.
  int32_t title[2] = {0, 1};
  EXPECT_EQ(Ask(kPlotReqAxisTitle, Ptr(title), Ptr("Zeit / s")), 1);
  EXPECT_STREQ(d.GetAxisById(1)->title, "Zeit / s");
  title[1] = 40;
  EXPECT_EQ(Ask(kPlotReqAxisTitle, Ptr(title), Ptr("x")), 0);
  // Deleting the Y axis, then linking a new one.
  int32_t del[4] = {0, 1, 1, -3};
  AxisRequestValues none;
  EXPECT_EQ(Ask(kPlotReqAxis, Ptr(del), Ptr(&none)), 1);
  EXPECT_EQ(d.GetAxisById(1), nullptr);
}

TEST_F(PlotRequestTest, WildSelectionNumbersStayInside) {
  WithCurves(2);
  const int32_t wild[] = {INT32_MIN, -1, 0, 1, 2, 3, INT32_MAX};
  double geometry[6] = {};
  for (int32_t a : wild)
    for (int32_t b : wild) {
      for (int32_t code = kPlotReqAddCurve; code <= kPlotReqAddDiagram; ++code) {
        if (code == kPlotReqDelete || code == kPlotReqAddDiagram || code == kPlotReqAddCurve ||
            code == kPlotReqAxis || code == kPlotReqStyles || code == kPlotReqSetData)
          continue;
        int32_t s[8] = {a, b, b, a, b, a, b, a};
        Arry array;
        const int64_t second = code == kPlotReqGeometry ? Ptr(geometry)
                               : code == kPlotReqChannel ? Ptr(&array)
                                                         : 0;
        Ask(code, Ptr(s), second);
      }
      int32_t source[3] = {a, b, a};
      int32_t s[2] = {1, 1};
      Ask(kPlotReqStyles, Ptr(s), Ptr(source));
    }
  EXPECT_EQ(plot->Diagrams().Count(), 1);
  EXPECT_EQ(plot->Diagrams().GetAt(0)->curveCount, 2);
}

// Built by requests, saved as a plot file, opened again by request 17 as PLOT(name) does and
// loaded into the first plot by request 1017: the axis limits and the curve's data come back.
TEST_F(PlotRequestTest, APlotBuiltByRequestsComesBackFromItsFile) {
  int32_t s[4] = {0, 0};
  EXPECT_EQ(Ask(kPlotReqAddDiagram, 2, kDiagramFromProfile), 1);
  Arry x(ArrDouble, 3u), y(ArrDouble, 3u);
  for (int i = 0; i < 3; ++i) {
    Put(x, i, i);
    Put(y, i, i * i);
  }
  CurveSource arrays;
  arrays.x = &x;
  arrays.y = &y;
  EXPECT_EQ(Ask(kPlotReqAddCurve, Ptr(s), Ptr(&arrays)), 1);
  int32_t axis[4] = {0, 0, 2 | 4, 0};
  AxisRequestValues limits;
  limits.min = -1;
  limits.max = 7;
  EXPECT_EQ(Ask(kPlotReqAxis, Ptr(axis), Ptr(&limits)), 1);

  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "orv_plotreq";
  std::filesystem::create_directories(dir);
  std::filesystem::remove(dir / "anfrage.qgm");
  {
    uitest::Prompts prompts;
    prompts.AnswerSaveFile(FileDialogResult{dir.string(), {"anfrage.qgm"}});
    uitest::DialogAnswer ok([](HDialog &d) { uitest::DialogAnswer::Press(d, IDOK); });
    ASSERT_TRUE(plot->SavePlot());
  }
  const std::string file = (dir / "anfrage.qgm").string();
  const int32_t opened = Ask(kPlotReqNew, Ptr(file.c_str()), 0);
  ASSERT_GT(opened, id);
  auto *again = dynamic_cast<PlotWindow *>(Client()->FindChildById(opened)->GetClientWindow());
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(again->Diagrams().Count(), 1);
  const Diagram &d = *again->Diagrams().GetAt(0);
  ASSERT_NE(d.GetAxisById(0), nullptr);
  EXPECT_EQ(d.GetAxisById(0)->min, -1);
  EXPECT_EQ(d.GetAxisById(0)->max, 7);
  ASSERT_EQ(d.curveCount, 1);
  EXPECT_EQ(At(d.GetCurve(0)->Arrays()[1], 2), 4);

  int32_t clear[2] = {-1, -2};
  Ask(kPlotReqDelete, Ptr(clear));
  plot->SetModified(false);
  EXPECT_EQ(Ask(kPlotReqLoad, Ptr(file.c_str()), 1), 1);
  EXPECT_EQ(plot->Diagrams().Count(), 1);
  std::filesystem::remove_all(dir);
}

} // namespace

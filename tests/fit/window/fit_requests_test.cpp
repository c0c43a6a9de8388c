// Command-file requests to fit windows in the started program, sent to the main client as the
// command window sends them (request 13, sub-kind 5): the answers of each code, and that refused
// requests answer 0 and leave the fit as it was.

#include "fit/window/fit_requests.h"

#include "app/client/client_fixture.h"
#include "base/array/arry.h"
#include "base/text/new_str.h"
#include "fit/dialogs/fit_dialog.h"
#include "fit/models/fit_model.h"
#include "fit/window/fit_frame.h"
#include "fit/window/fit_values.h"
#include "fit/window/fit_window.h"
#include "platform/controls/edit.h"
#include "plot/draw/support/draw_fixture.h"
#include "ui/dialog/client_request.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace platform;

constexpr int32_t kSubFit = 5;
constexpr int kPolynomId = 1, kBoltzmannId = 2, kLorentzPeaksId = 6;

Arry Plane(uint32_t nx, uint32_t ny) {
  const uint32_t counts[2] = {nx, ny};
  return Arry(ArrDouble, 2, counts);
}

Arry Doubles(const std::vector<double> &v) {
  Arry a(ArrDouble, static_cast<uint32_t>(v.size()));
  for (uint32_t i = 0; i < v.size(); ++i)
    ViewValue(a, i) = v[i];
  return a;
}

int64_t Ptr(const void *p) { return reinterpret_cast<int64_t>(p); }

double Parabola(double x) { return 0.5 * x * x - 3 * x + 1; }
double Sigmoid(double x) { return 0.2 + 1.5 / (1 + std::exp((x - 3) / 0.8)); }

class FitRequestTest : public ClientTest {
protected:
  void SetUp() override {
    ClientTest::SetUp();
    Start();
  }
  // Data set 0 gets n points of X = i / 4 and Y = f(X), and a fit window opens on it.
  FitFrame *OpenFitOn(uint32_t n, double (*f)(double)) {
    EXPECT_TRUE(Client()->EnsureDataSets(1));
    BrelixData *set = Client()->DataSet(0);
    set->X = Arry(ArrDouble, n);
    set->Y = Arry(ArrDouble, n);
    for (uint32_t i = 0; i < n; ++i) {
      ViewValue(set->X, i) = i / 4.0;
      ViewValue(set->Y, i) = f(i / 4.0);
    }
    Client()->SetActiveDataSet(0);
    const int32_t id = Send(0, kFitReqNew, 0, 2);
    uitest::Pump();
    return dynamic_cast<FitFrame *>(Client()->FindChildById(id));
  }
  // Sends code to window id as the command window does; the answer. The record stays in last.
  int32_t Send(int32_t id, int32_t code, int64_t a = 0, int64_t b = 0) {
    last = ClientRequest{};
    last.kind = kSubFit;
    last.code = code;
    last.a.word = id;
    last.b.word = a;
    last.c.word = b;
    EXPECT_EQ(Client()->SendMessage(WM_CLIENT_REQUEST, kRequestScript, Ptr(&last)),
              kRequestHandled);
    return last.code;
  }
  int32_t SetModel(FitFrame &f, int32_t id, int64_t b = 0) {
    return Send(f.GetWindowId(), kFitReqSetModel, id, b);
  }
  // The polynomial of order 2 with the parameters of Parabola; the parameter count.
  int32_t SetParabolaModel(FitFrame &f) {
    if (SetModel(f, kPolynomId, 2) != 1)
      return 0;
    const double c[3] = {1, -3, 0.5};
    for (int i = 0; i < 3; ++i)
      Send(f.GetWindowId(), kFitReqSetParam, i + 1, Ptr(&c[i]));
    return Send(f.GetWindowId(), kFitReqParamCount);
  }
  std::string TextOf(int32_t id, int32_t code, int64_t a = 0) {
    Send(id, code, a);
    const char *text = last.a.Ptr<const char>();
    return text ? text : "(none)";
  }
  std::vector<double> Values(const FitFrame &f) {
    const FitModel *m = f.Model();
    return m ? std::vector<double>(m->Values(), m->Values() + m->ParameterCount())
             : std::vector<double>();
  }
  ClientRequest last;
  drawtest::ConfigDir config;
};

TEST_F(FitRequestTest, TheClientMakesNumbersAndFindsFitWindows) {
  const size_t before = ChildIds().size();
  // B = 1 numbers a fit window without making one.
  EXPECT_EQ(Send(0, kFitReqNew, 5, 1), 10307);
  EXPECT_EQ(Send(0, kFitReqNew, 2147483647, 1), 0);
  EXPECT_EQ(Send(0, kFitReqNew, 0, 7), 0);
  EXPECT_EQ(ChildIds().size(), before);
  const int32_t id = Send(0, kFitReqNew, 0, 2);
  EXPECT_GE(id, 10302);
  EXPECT_LE(id, 15301);
  EXPECT_EQ(ChildIds().size(), before + 1);
  EXPECT_EQ(Send(id, kFitReqParamCount), 0);
  // A window that is no fit: 0 and the target word cleared; no window: 0.
  ProbeChild *probe = Open(15302, "Plot");
  EXPECT_EQ(Send(15302, kFitReqParamCount), 0);
  EXPECT_EQ(last.a.word, 0);
  EXPECT_EQ(Send(10302 + 4000, kFitReqParamCount), 0);
  EXPECT_EQ(Send(id, 999), 0);
  probe->Destroy();
}

// Without a model every parameter request answers 0 and changes nothing.
TEST_F(FitRequestTest, WithoutAModelNothingIsValid) {
  FitFrame *f = OpenFitOn(20, Parabola);
  ASSERT_NE(f, nullptr);
  const int32_t id = f->GetWindowId();
  double value = 7;
  FitIterateRecord run;
  NewStr text("x");
  EXPECT_EQ(Send(id, kFitReqParamCount), 0);
  EXPECT_EQ(Send(id, kFitReqGetParam, 1, Ptr(&value)), 0);
  EXPECT_EQ(Send(id, kFitReqSetParam, 1, Ptr(&value)), 0);
  EXPECT_EQ(Send(id, kFitReqParamText, 0, Ptr(&text)), 0);
  EXPECT_STREQ(text.text, "");
  EXPECT_EQ(Send(id, kFitReqIterate, Ptr(&run), Ptr(&value)), 0);
  EXPECT_EQ(Send(id, kFitReqUndo), 0);
  EXPECT_EQ(TextOf(id, kFitReqModelName), "(none)");
  EXPECT_EQ(TextOf(id, kFitReqEquation), "(none)");
  EXPECT_EQ(Send(id, kFitReqChiSquare, Ptr(&value)), 0);
  EXPECT_EQ(value, -1);
  value = -1;
  Send(id, kFitReqModelId, Ptr(&value));
  EXPECT_EQ(value, -1);
  EXPECT_EQ(f->Model(), nullptr);
}

// Parameter numbers are 1-based in the low 12 bits; higher bits other than 13-15 are ignored.
TEST_F(FitRequestTest, ParameterNumbersAndTheirFlags) {
  FitFrame *f = OpenFitOn(20, Parabola);
  ASSERT_NE(f, nullptr);
  const int32_t id = f->GetWindowId();
  ASSERT_EQ(SetModel(*f, kPolynomId, 2), 1);
  ASSERT_EQ(Send(id, kFitReqParamCount), 3);
  const std::vector<double> start = Values(*f);
  struct Get {
    int32_t number;
    int32_t answer;
  };
  for (const Get &g : {Get{0, 0}, Get{4, 0}, Get{-1, 0}, Get{3, 1}, Get{0x10000 + 2, 1},
                       Get{0x1000 + 1, 1}, Get{INT32_MIN + 3, 1}}) {
    double out = -99;
    EXPECT_EQ(Send(id, kFitReqGetParam, g.number, Ptr(&out)), g.answer) << g.number;
    const int32_t i = (g.number & 0xFFF) - 1;
    EXPECT_EQ(out, g.answer ? start[i] : -99) << g.number;
    EXPECT_EQ(TextOf(id, kFitReqParamName, g.number),
              g.answer ? f->Model()->ParameterName(i) : "(none)")
        << g.number;
  }
  // Setting: value, free flag, both, neither; invalid numbers change nothing.
  const double v = 2.5;
  struct Set {
    int32_t argument;
    int32_t answer;
    double value1; // parameter 2 afterwards
    int16_t free1; // its flag afterwards
  };
  const Set sets[] = {
      {2, 1, 2.5, 1},                                        // value, freed
      {2 + kFitParamFixed, 1, 2.5, 0},                       // value, fixed
      {2 + kFitParamNoValue + kFitParamKeepFree, 1, 2.5, 0}, // nothing but the refresh
      {2 + kFitParamNoValue, 1, 2.5, 1},                     // freed only
      {0 + kFitParamFixed, 0, 2.5, 1},
      {4, 0, 2.5, 1},
      {0x7FFF0000 + 2 + kFitParamKeepFree, 1, 2.5, 1},
  };
  for (const Set &s : sets) {
    EXPECT_EQ(Send(id, kFitReqSetParam, s.argument, Ptr(&v)), s.answer) << s.argument;
    EXPECT_EQ(f->Model()->Values()[1], s.value1) << s.argument;
    EXPECT_EQ(f->Model()->Mask()[1] != 0, s.free1 != 0) << s.argument;
  }
  // A value without its address is refused.
  EXPECT_EQ(Send(id, kFitReqSetParam, 1, 0), 0);
  EXPECT_EQ(f->Model()->Values()[0], start[0]);
}

// GETPARSTR of one parameter: its piece of the label template, filled as the label fills it.
TEST_F(FitRequestTest, TheTextOfOneParameterIsItsFilledTemplatePiece) {
  FitFrame *f = OpenFitOn(20, Parabola);
  ASSERT_NE(f, nullptr);
  const int32_t id = f->GetWindowId();
  const auto text = [&](int32_t i, int32_t answer) {
    NewStr out("(unchanged)");
    EXPECT_EQ(Send(id, kFitReqParamText, i, Ptr(&out)), answer) << i;
    return std::string(out.text ? out.text : "");
  };
  ASSERT_EQ(SetParabolaModel(*f), 3);
  EXPECT_EQ(text(1, 1), "a\\_0\\. = 1");
  EXPECT_EQ(text(2, 1), "a\\_1\\. = -3");
  EXPECT_EQ(text(0, 1), "a\\_0\\. = 1\\na\\_1\\. = -3\\na\\_2\\. = 0.5");
  EXPECT_EQ(text(4, 0), "");
  // A template with a value format, and one without a placeholder for parameter 2.
  ASSERT_EQ(Send(id, kFitReqSetTemplate, Ptr("$1 = %1(.2f); $3")), 1);
  EXPECT_EQ(text(1, 1), f->Model()->ParameterName(0) + std::string(" = 1.00"));
  EXPECT_EQ(text(2, 1), "");
  // The default line of a catalogue pattern names the parameter.
  ASSERT_EQ(SetModel(*f, kBoltzmannId), 1);
  const double w = 0.125;
  ASSERT_EQ(Send(id, kFitReqSetParam, 2, Ptr(&w)), 1);
  EXPECT_EQ(text(2, 1), f->Model()->ParameterName(1) + std::string(" = 0.125"));
  EXPECT_EQ(text(3, 1).substr(0, 9), "x\\_0\\. = ");
}

TEST_F(FitRequestTest, ModelsByNumberAndByFormula) {
  FitFrame *f = OpenFitOn(20, Parabola);
  ASSERT_NE(f, nullptr);
  const int32_t id = f->GetWindowId();
  ASSERT_EQ(SetModel(*f, kLorentzPeaksId, 2), 1);
  EXPECT_EQ(TextOf(id, kFitReqModelName), "Lorentz-Peaks mit Basislinie");
  EXPECT_STREQ(f->Comment(), "Lorentz-Peaks mit Basislinie");
  const int32_t count = f->Model()->ParameterCount();
  // Refused: an order outside the catalogue's range, unknown ids, a formula that does not
  // compile, no formula. The old model stays.
  struct Refused {
    int32_t id;
    int64_t b;
  };
  const std::string broken = "Var a=1;\r\ny = a*(x;";
  for (const Refused &r :
       {Refused{kLorentzPeaksId, 0}, Refused{kLorentzPeaksId, 10}, Refused{999, 0}, Refused{-2, 0},
        Refused{-1, Ptr(broken.c_str())}, Refused{-1, 0}}) {
    EXPECT_EQ(SetModel(*f, r.id, r.b), 0) << r.id << " " << r.b;
    ASSERT_NE(f->Model(), nullptr);
    EXPECT_EQ(f->Model()->ModelId(), kLorentzPeaksId);
    EXPECT_EQ(f->Model()->ParameterCount(), count);
  }
  // A formula; the comment that named the old model names the new one.
  const std::string formula = "Var a=1, b=2;\r\ny = a*x + b;";
  ASSERT_EQ(SetModel(*f, -1, Ptr(formula.c_str())), 1);
  EXPECT_EQ(Send(id, kFitReqParamCount), 2);
  EXPECT_EQ(TextOf(id, kFitReqEquation), formula);
  EXPECT_EQ(TextOf(id, kFitReqModelName), "Benutzerdefinierte Funktion");
  EXPECT_STREQ(f->Comment(), "Benutzerdefinierte Funktion");
  double model = 0;
  Send(id, kFitReqModelId, Ptr(&model));
  EXPECT_EQ(model, 15);
  // A comment of the user's own stays.
  Send(id, kFitReqSetComment, Ptr("Messreihe 3"));
  ASSERT_EQ(SetModel(*f, kBoltzmannId), 1);
  EXPECT_STREQ(f->Comment(), "Messreihe 3");
  NewStr comment;
  Send(id, kFitReqGetComment, Ptr(&comment));
  EXPECT_STREQ(comment.text, "Messreihe 3");
}

// A fit run by a command file shows its fitted curve, as a run from the parameter dialog does;
// a run without a model shows nothing.
TEST_F(FitRequestTest, AFitRunByACommandFileShowsTheFittedCurve) {
  FitFrame *f = OpenFitOn(40, Parabola);
  ASSERT_NE(f, nullptr);
  const int32_t id = f->GetWindowId();
  const double resolution = 1e-10;
  FitIterateRecord run;
  run.iterations = 50;
  run.report = 0;
  EXPECT_EQ(Send(id, kFitReqIterate, Ptr(&run), Ptr(&resolution)), 0);
  EXPECT_FALSE(f->ModelShown());
  ASSERT_EQ(SetModel(*f, kPolynomId, 2), 1);
  ASSERT_FALSE(f->ModelShown());
  ASSERT_EQ(f->ParameterDialog(), nullptr);
  EXPECT_EQ(Send(id, kFitReqIterate, Ptr(&run), Ptr(&resolution)), -1); // a linear model
  uitest::Pump();
  EXPECT_TRUE(f->ModelShown());
  EXPECT_EQ(f->Window().SlotState(kFitSlotModel), SlotShown);
  // The curve is the fitted one: on the data's range it follows the data.
  const Arry &x = f->ModelX(), &y = f->ModelY();
  ASSERT_GT(x.Count(), 0u);
  ASSERT_EQ(y.Count(), x.Count());
  for (uint32_t i = 0; i < x.Count(); ++i)
    EXPECT_NEAR(ViewValue(y, i), Parabola(ViewValue(x, i)), 1e-9) << i;
}

// Request 2018 sets the model's iterations per run also without a parameter dialog, so a run
// of 0 iterations does that many; huge and negative counts stay within the dialog's range.
TEST_F(FitRequestTest, TheIterationCountReachesTheModel) {
  FitFrame *f = OpenFitOn(40, Sigmoid);
  ASSERT_NE(f, nullptr);
  const int32_t id = f->GetWindowId();
  ASSERT_EQ(SetModel(*f, kBoltzmannId), 1);
  ASSERT_EQ(f->ParameterDialog(), nullptr);
  struct Case {
    int32_t n, stored;
  };
  for (const Case &c : {Case{7, 7}, Case{-5, 1}, Case{INT32_MAX, 9999}, Case{2, 2}}) {
    EXPECT_EQ(Send(id, kFitReqIterCount, c.n), 0) << c.n;
    EXPECT_EQ(f->Model()->iterationsPerRun, c.stored) << c.n;
  }
  // Far from the data, two steps do not converge: the run reports both.
  const double resolution = 1e-12;
  FitIterateRecord run;
  run.iterations = 0;
  run.report = 0;
  EXPECT_EQ(Send(id, kFitReqIterate, Ptr(&run), Ptr(&resolution)), 2);
  // Undo goes back to the values before that run.
  const std::vector<double> fitted = Values(*f);
  EXPECT_EQ(Send(id, kFitReqUndo), 1);
  EXPECT_NE(Values(*f), fitted);
  EXPECT_EQ(Send(id, kFitReqUndo), 0);
  EXPECT_EQ(Send(id, kFitReqIterate, 0, Ptr(&resolution)), 0);
}

// Simulation grids: only a 1-D array with elements replaces the grid; counts beyond the
// dialog's range and missing bounds are refused.
TEST_F(FitRequestTest, SimulationGridsAndTheirRefusals) {
  FitFrame *f = OpenFitOn(20, Parabola);
  ASSERT_NE(f, nullptr);
  const int32_t id = f->GetWindowId();
  ASSERT_EQ(SetParabolaModel(*f), 3);
  uitest::Pump();
  const uint32_t points = f->ModelX().Count();
  const int32_t mode = f->Block().simulationMode;
  Arry empty, plane = Plane(2, 3), complex(ArrComplex, 3u);
  const Arry grid = Doubles({0, 1, 2, 4, 8});
  struct Case {
    const char *what;
    int32_t code;
    int64_t a, b;
  };
  const double bounds[2] = {-1, 1};
  const Case refused[] = {
      {"no array", kFitReqSimGrid, 0, 0},
      {"empty array", kFitReqSimGrid, Ptr(&empty), 0},
      {"2-D array", kFitReqSimGrid, Ptr(&plane), 0},
      {"complex array", kFitReqSimGrid, Ptr(&complex), 0},
      {"huge count", kFitReqSimPoints, INT32_MAX, 0},
      {"huge count in bounds", kFitReqSimRange, 0x20000000, Ptr(bounds)},
      {"no bounds", kFitReqSimRange, 10, 0},
  };
  for (const Case &c : refused) {
    EXPECT_EQ(Send(id, c.code, c.a, c.b), 0) << c.what;
    EXPECT_EQ(f->ModelX().Count(), points) << c.what;
    EXPECT_EQ(f->Block().simulationMode, mode) << c.what;
  }
  // GETSIM reads the model curve of a new grid at once, without CALCSIM and before the
  // window's posted recompute ran; the answer says whether the curve is shown and current.
  const auto simulated = [&](int32_t answer, const char *what) {
    Arry x, y;
    Send(id, kFitReqGetSim, Ptr(&x), 0);
    EXPECT_EQ(Send(id, kFitReqGetSim, Ptr(&y), 1), answer) << what;
    ASSERT_EQ(y.Count(), x.Count()) << what;
    for (uint32_t i = 0; i < x.Count(); ++i)
      EXPECT_NEAR(ViewValue(y, i), Parabola(ViewValue(x, i)), 1e-12) << what << " at " << i;
  };
  const int32_t show[3] = {1, -1, -1};
  Send(id, kFitReqView, Ptr(show));
  ASSERT_TRUE(f->ModelShown());
  ASSERT_EQ(Send(id, kFitReqSimGrid, Ptr(&grid)), 1);
  EXPECT_EQ(f->Block().simulationMode, 5);
  ASSERT_EQ(f->ModelX().Count(), 5u);
  EXPECT_EQ(ViewValue(f->ModelX(), 4), 8);
  simulated(1, "grid");
  ASSERT_EQ(Send(id, kFitReqSimRange, 11, Ptr(bounds)), 1);
  EXPECT_EQ(f->ModelX().Count(), 11u);
  EXPECT_DOUBLE_EQ(ViewValue(f->ModelX(), 10), 1);
  simulated(1, "range");
  ASSERT_EQ(Send(id, kFitReqSimPoints, 3), 1);
  EXPECT_DOUBLE_EQ(ViewValue(f->ModelX(), 2), 19 / 4.0);
  simulated(1, "points");
  // With the model curve hidden the values are current too; the answer says it is not shown.
  const int32_t hide[3] = {0, -1, -1};
  Send(id, kFitReqView, Ptr(hide));
  ASSERT_FALSE(f->ModelShown());
  EXPECT_EQ(Send(id, kFitReqSimAtData), 1);
  EXPECT_EQ(f->ModelX().Count(), 20u);
  simulated(0, "at the data");
  EXPECT_EQ(Send(id, kFitReqSimAuto), 1);
  simulated(0, "automatic");
  Arry y;
  // Other codes of the sim family: a wrong selector answers 0.
  EXPECT_EQ(Send(id, kFitReqGetSim, Ptr(&y), 2), 0);
}

TEST_F(FitRequestTest, ModelValuesAtGivenX) {
  FitFrame *f = OpenFitOn(20, Parabola);
  ASSERT_NE(f, nullptr);
  const int32_t id = f->GetWindowId();
  ASSERT_EQ(SetParabolaModel(*f), 3);
  const Arry x = Doubles({0, 2, 4});
  Arry out = Doubles({9});
  ASSERT_EQ(Send(id, kFitReqCalcSim, Ptr(&x), Ptr(&out)), 1);
  ASSERT_EQ(out.Count(), 3u);
  EXPECT_DOUBLE_EQ(ViewValue(out, 2), Parabola(4));
  // X the model cannot take empties the output and answers 0.
  Arry complex(ArrComplex, 2u);
  EXPECT_EQ(Send(id, kFitReqCalcSim, Ptr(&complex), Ptr(&out)), 0);
  EXPECT_EQ(out.Data(), nullptr);
}

TEST_F(FitRequestTest, WeightsMustFitTheData) {
  FitFrame *f = OpenFitOn(20, Parabola);
  ASSERT_NE(f, nullptr);
  const int32_t id = f->GetWindowId();
  ASSERT_EQ(SetModel(*f, kPolynomId, 2), 1);
  Arry shortWeights(ArrDouble, 19u), plane = Plane(20, 2), empty;
  for (const Arry *w : {&shortWeights, &plane, &empty, static_cast<Arry *>(nullptr)}) {
    EXPECT_EQ(Send(id, kFitReqWeights, Ptr(w)), 0);
    EXPECT_EQ(f->Block().weightMode, FitWeightNone);
  }
  EXPECT_EQ(Send(id, kFitReqWeightMode, 3), 0);
  EXPECT_EQ(Send(id, kFitReqWeightMode, INT32_MAX), 0);
  EXPECT_EQ(f->Block().weightMode, FitWeightNone);
  EXPECT_EQ(Send(id, kFitReqWeightMode, 1), 1);
  EXPECT_EQ(f->Block().weightMode, FitWeightInverse);
  Arry weights(ArrDouble, 20u);
  EXPECT_EQ(Send(id, kFitReqWeights, Ptr(&weights)), 1);
  EXPECT_EQ(f->Block().weightMode, FitWeightIndividual);
  EXPECT_EQ(Send(id, kFitReqWeightMode, -4), 1);
  EXPECT_EQ(f->Block().weightMode, FitWeightNone);
}

TEST_F(FitRequestTest, DataRangesOfTheFirstDimension) {
  FitFrame *f = OpenFitOn(20, Parabola);
  ASSERT_NE(f, nullptr);
  const int32_t id = f->GetWindowId();
  struct Case {
    const char *what;
    FitSubRange range;
    int32_t dim;
    int32_t answer;
    uint32_t count;
    double first;
  };
  const Case cases[] = {
      {"absolute", {4, 10, 1, 0}, 0, 1, 10, 1.0},
      {"relative to it", {2, 3, 2, 1}, 0, 1, 3, 1.5},
      {"step 0", {0, 5, 0, 0}, 0, 0, 3, 1.5},
      {"dimension 1", {0, 5, 1, 0}, 1, 0, 3, 1.5},
      {"negative dimension", {0, 5, 1, 0}, -1, 0, 3, 1.5},
      // As SUB on an array: a negative count runs to the end, a start beyond the end keeps the
      // last point.
      {"negative count", {0, -7, 1, 0}, 0, 1, 20, 0.0},
      {"beyond the data", {50, 5, 1, 0}, 0, 1, 1, 4.75},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Send(id, kFitReqSubRange, Ptr(&c.range), c.dim), c.answer) << c.what;
    ASSERT_EQ(f->DataX().Count(), c.count) << c.what;
    EXPECT_EQ(f->DataY().Count(), c.count) << c.what;
    EXPECT_DOUBLE_EQ(ViewValue(f->DataX(), 0), c.first) << c.what;
  }
  EXPECT_EQ(Send(id, kFitReqSubRange, 0, 0), 0);
  EXPECT_EQ(Send(id, kFitReqSubState, 0, 0), 1);
  EXPECT_EQ(Send(id, kFitReqSubState, 0, 1), 0);
  // UNSUB without a dimension (-1) resets the only one.
  EXPECT_EQ(Send(id, kFitReqSubState, 1, -1), 1);
  EXPECT_EQ(f->DataX().Count(), 20u);
  EXPECT_EQ(Send(id, kFitReqSubState, 0, -1), 0);
}

TEST_F(FitRequestTest, DataCommentAndModifiedFlag) {
  FitFrame *f = OpenFitOn(20, Parabola);
  ASSERT_NE(f, nullptr);
  const int32_t id = f->GetWindowId();
  // Data from arrays: only 1-D X and Y of one length.
  const Arry x = Doubles({1, 2, 3}), y = Doubles({4, 5, 6}), shorter = Doubles({1, 2});
  EXPECT_EQ(Send(id, kFitReqSetData, Ptr(&x), Ptr(&shorter)), 0);
  EXPECT_EQ(Send(id, kFitReqSetData, Ptr(&x), 0), 0);
  EXPECT_EQ(f->DataX().Count(), 20u);
  EXPECT_EQ(Send(id, kFitReqSetData, Ptr(&x), Ptr(&y)), 1);
  EXPECT_EQ(f->DataKind(), FitDataOwn);
  Arry got;
  Send(id, kFitReqGetData, Ptr(&got), 1);
  ASSERT_EQ(got.Count(), 3u);
  EXPECT_EQ(ViewValue(got, 2), 6);
  EXPECT_EQ(Send(id, kFitReqGetData, Ptr(&got), -1), 0);
  // From a data set, referenced (B < 0) with the set's index.
  EXPECT_EQ(Send(id, kFitReqSetDataSet, Ptr(Client()->DataSet(0)), ~0), 1);
  EXPECT_EQ(f->DataKind(), FitDataReference);
  EXPECT_EQ(f->Block().dataSetIndex, 0);
  EXPECT_EQ(f->DataX().Count(), 20u);
  // The modified flag: the answer is the flag before.
  Send(id, kFitReqSetModified, 1);
  EXPECT_EQ(Send(id, kFitReqSetModified, 0), 1);
  EXPECT_EQ(Send(id, kFitReqIsModified), 0);
  EXPECT_EQ(Send(id, kFitReqSetModified, 5), 0);
  EXPECT_EQ(Send(id, kFitReqIsModified), 1);
}

// With the parameter dialog open (request 1030), requests take its edits first, and 2018 answers
// the count its edit showed; a model chosen meanwhile keeps the dialog's count out of the old one.
TEST_F(FitRequestTest, AnOpenParameterDialogIsAppliedFirst) {
  FitFrame *f = OpenFitOn(20, Parabola);
  ASSERT_NE(f, nullptr);
  const int32_t id = f->GetWindowId();
  ASSERT_EQ(SetModel(*f, kPolynomId, 2), 1);
  const int32_t open[3] = {1, -1, 1};
  Send(id, kFitReqView, Ptr(open));
  ASSERT_TRUE(f->ParameterDialogOpen());
  EXPECT_TRUE(f->ModelShown());
  auto &edit = dynamic_cast<Edit &>(*f->ParameterDialog()->GetControl(9640));
  edit.SetCaption("0,5");
  edit.SetModified(true);
  double value = 0;
  EXPECT_EQ(Send(id, kFitReqGetParam, 1, Ptr(&value)), 1);
  EXPECT_EQ(value, 0.5);
  EXPECT_EQ(Send(id, kFitReqIterCount, 12), 3);
  EXPECT_EQ(Send(id, kFitReqIterCount, 5), 12);
  EXPECT_EQ(f->Model()->iterationsPerRun, 5);
  const int32_t close[3] = {-1, -1, 0};
  Send(id, kFitReqView, Ptr(close));
  EXPECT_FALSE(f->ParameterDialogOpen());
  ASSERT_EQ(SetModel(*f, kBoltzmannId), 1);
  EXPECT_EQ(Send(id, kFitReqIterCount, 8), 5);
  EXPECT_EQ(f->Model()->iterationsPerRun, 8);
}

} // namespace

// Fit windows opened in the started program: the data they take from the client's data sets,
// the automatic simulation grid, the caption, the model and difference curves, the data range,
// the weights and the two dialogs of the simulation range and the weights.

#include "fit/window/fit_frame.h"

#include "app/client/client_fixture.h"
#include "base/array/arry.h"
#include "base/datafile/xdf_file.h"
#include "base/datafile/xdf_mem_file.h"
#include "base/text/text_encoding.h"
#include "diagram/axis/axis.h"
#include "diagram/curve.h"
#include "diagram/curve_layout_records.h"
#include "exchange/spreadsheet/range_marking.h"
#include "exchange/text/text_import.h"
#include "fit/models/fit_model.h"
#include "fit/models/fit_model_catalogue.h"
#include "fit/window/fit_range_dialog.h"
#include "fit/window/fit_sub_dialog.h"
#include "fit/window/fit_values.h"
#include "fit/window/fit_weight_dialog.h"
#include "fit/window/fit_window.h"
#include "platform/frame_popups.h"
#include "platform/menu.h"
#include "plot/draw/support/draw_fixture.h"
#include "support/dialog_answer.h"
#include "support/office.h"
#include "ui/dialog/res/input_resources.h"
#include "ui/shell/shell_ids.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace platform;

constexpr int kPolynomId = 1;

// The result is a view, not a copy. The caption test passes the temporary `file + ".txt"`, which
// is fine because the view is turned into a std::string within the same full expression, before
// the temporary dies.
std::string_view Utf8Head(const std::string &s, size_t chars) { return Utf8HeadChars(s, chars); }

// Counts the UTF-8 characters by skipping continuation bytes, which have the bit pattern 10xxxxxx.
// "Ü" is stored as C3 9C: C3 & C0 gives C0 and counts, 9C & C0 gives 80 and does not, so the two
// bytes make one character. The loop reads unsigned char so that bytes above 7F do not turn
// negative.
size_t Chars(const std::string &s) {
  size_t n = 0;
  for (unsigned char c : s)
    n += (c & 0xC0) != 0x80;
  return n;
}

// Fills n doubles with f(0) to f(n - 1). The cast of the raw storage holds because the array is
// created with the element type ArrDouble; another type there would make the loop write past or
// across its elements.
Arry Ramp(uint32_t n, double (*f)(double)) {
  Arry a(ArrDouble, n);
  double *p = reinterpret_cast<double *>(a.Data());
  for (uint32_t i = 0; i < n; ++i)
    p[i] = f(i);
  return a;
}

double Index(double i) { return i; }
// The coefficients match SetPolynomial(f, 1, -3, 0.5), so that model reproduces these data without
// a residual at the points themselves. Square(4) is 8 - 12 + 1 = -3 and Square(5) is 12.5 - 15 + 1
// = -1.5. Change one of the two places and the curve and export tests fail.
double Square(double i) { return 0.5 * i * i - 3 * i + 1; }
// Used as X function it gives 1 to n instead of 0 to n - 1, which keeps 0 out of the data where a
// logarithmic axis is used.
double Positive(double i) { return 1 + i; }

// Each test gets its own started client. The usual path is to fill a data set, open the fit window
// by its menu command, perhaps set a model, and then read the frame's arrays, block and slots.
// Work that waits in the message queue is done in uitest::Pump(), so checks that depend on it must
// come after a pump.
class FitWindowTest : public ClientTest {
protected:
  void SetUp() override {
    ClientTest::SetUp();
    Start();
  }
  // Data set index gets n points of X = i and Y = f(i).
  void FillSet(int index, uint32_t n, double (*f)(double) = Square, double (*x)(double) = Index) {
    // Asks for index + 1 sets because index counts from 0. The arrays are then replaced directly,
    // which tells no window about it: a test that wants an open fit to see them calls
    // DataSetChanged or ChooseDataSet afterwards. A failing assertion here leaves the helper, not
    // the calling test.
    ASSERT_TRUE(Client()->EnsureDataSets(index + 1));
    BrelixData *set = Client()->DataSet(index);
    set->X = Ramp(n, x);
    set->Y = Ramp(n, f);
  }
  // Returns null unless the command adds exactly one child window and the active child is a
  // FitFrame. Counting the children first keeps a fit window that was already open from being
  // taken for the new one, so callers must check for null before they use the result.
  FitFrame *OpenFit() {
    const size_t before = ChildIds().size();
    Client()->RunCommand(7495);
    uitest::Pump();
    if (ChildIds().size() != before + 1)
      return nullptr;
    return dynamic_cast<FitFrame *>(Client()->GetActiveChild());
  }
  // A polynomial model of order 2 (three parameters) set on the frame.
  void SetPolynomial(FitFrame &f, double a, double b, double c) {
    auto model = std::make_unique<FitModel>(FitModelCatalogue::Find(kPolynomId));
    // The defaults are loaded a second time because the order decides how many parameters there
    // are: order 2 needs three. If the first load fails the order stays unset, and the count check
    // below stops the helper.
    if (model->LoadDefaults()) {
      model->SetOrder(2);
      model->LoadDefaults();
    }
    // Must hold before the writes below, which go to Values()[0] to Values()[2] without a check of
    // their own. The values are the constant, linear and quadratic coefficients, in this order.
    ASSERT_EQ(model->ParameterCount(), 3);
    model->Values()[0] = a;
    model->Values()[1] = b;
    model->Values()[2] = c;
    // The frame takes ownership here, so the local pointer is empty afterwards and the parameters
    // have to be set before this call.
    f.SetModel(std::move(model), true);
  }
  drawtest::ConfigDir config;
};

// An idle fit window costs nothing: its paint neither repeats itself nor reports a change.
TEST_F(FitWindowTest, AnIdleFitWindowStaysUnchanged) {
  FillSet(0, 30);
  Client()->SetActiveDataSet(0);
  FitFrame *f = OpenFit();
  ASSERT_NE(f, nullptr);
  SetPolynomial(*f, 1, -3, 0.5);
  FitWindow &w = f->Window();
  Frame()->Show(SW_SHOWNORMAL); // paints come only to what is on the screen
  // The predicate never becomes true, so PumpUntil handles messages for the whole time given and
  // cannot return early.
  const auto idle = [](int ms) { uitest::PumpUntil([] { return false; }, ms); };
  idle(300); // the first automatic layout may ask for one more paint
  // Cleared after the first wait, so that changes made while the window settles do not count.
  // Whatever sets the flag again in the next 500 ms comes from the idle window itself.
  w.SetChanged(false);
  idle(500);
  EXPECT_FALSE(w.Changed());
  EXPECT_FALSE(w.OutputStopped());
}

// A fit on a referenced set reads it again when it changes and names it anew when renamed;
// a change of another set leaves it alone.
TEST_F(FitWindowTest, AReferencedSetIsReadAgainWhenItChangesAndFollowedWhenRenamed) {
  FillSet(0, 30);
  FillSet(1, 5);
  Client()->SetDataSetComment(0, "Messung");
  Client()->SetActiveDataSet(0);
  FitFrame *f = OpenFit();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->DataKind(), FitDataReference);
  ASSERT_EQ(f->DataX().Count(), 30u);
  // Set 2 goes from 5 to 8 points and is reported as changed, yet the fit refers to set 1 and must
  // keep its 30 points. The counts all differ, so a fit that read the wrong set would show it at
  // once.
  FillSet(1, 8, Positive);
  Client()->DataSetChanged(1, false);
  uitest::Pump();
  EXPECT_EQ(f->DataX().Count(), 30u);
  FillSet(0, 12, Positive);
  Client()->DataSetChanged(0, false);
  uitest::Pump();
  ASSERT_EQ(f->DataX().Count(), 12u);
  EXPECT_DOUBLE_EQ(ViewValue(f->DataY(), 4), Positive(4));
  // A new name alone, with no DataSetChanged, has to reach the caption. The data are not touched
  // by this step.
  Client()->SetDataSetComment(0, "Neue Messung");
  uitest::Pump();
  EXPECT_EQ(f->GetCaption(), "Kurvenfit 1: (D1, Neue Messung)");
}

// No set is chosen beforehand, so the window must take the client's current one, the first. The
// new window holds a reference to the set, has the short menu without a model and shows the data
// curve straight away.
TEST_F(FitWindowTest, TheMenuCommandOpensAFitWindowOnTheCurrentDataSet) {
  FillSet(0, 30);
  Client()->SetDataSetComment(0, "Messung");
  FitFrame *f = OpenFit();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetWindowId(), 10303);
  EXPECT_EQ(std::string(f->Window().Title()), "Kurvenfit 1");
  EXPECT_EQ(f->GetCaption(), "Kurvenfit 1: (D1, Messung)");
  EXPECT_EQ(f->DataKind(), FitDataReference);
  EXPECT_EQ(f->MenuId(), kFitMenuNoModel);
  EXPECT_EQ(f->DataX().Count(), 30u);
  EXPECT_DOUBLE_EQ(ViewValue(f->DataY(), 4), Square(4));
  // The data curve is in the diagram; model and difference wait for a model.
  EXPECT_EQ(f->Window().SlotState(kFitSlotData), SlotShown);
  EXPECT_EQ(f->Window().SlotState(kFitSlotModel), SlotHeld);
  // The data are a copy: changing the set does not change the fit until it is read again.
  ViewValue(Client()->DataSet(0)->Y, 4) = 99;
  EXPECT_DOUBLE_EQ(ViewValue(f->DataY(), 4), Square(4));
  // kFitOwnSet reads the set the fit already belongs to once more, and true keeps it as a
  // reference. ChooseDataSet returns null when it accepts the call and a message text when it
  // refuses.
  ASSERT_EQ(f->ChooseDataSet(kFitOwnSet, true), nullptr);
  EXPECT_DOUBLE_EQ(ViewValue(f->DataY(), 4), 99);
}

TEST_F(FitWindowTest, ASetThatIsNoCurveGivesTheDefaultDataOrIsRefused) {
  ASSERT_TRUE(Client()->EnsureDataSets(2));
  BrelixData *set = Client()->DataSet(0);
  const uint32_t counts[2] = {3, 4};
  set->X = Arry(ArrDouble, 1u);
  // Y becomes a field of 3 by 4 values while X has a single point, so the two cannot form a curve.
  // Opening the window still succeeds: it starts with two points of its own, the second at (1, 1).
  set->Y = Arry(ArrDouble, 2, counts);
  FitFrame *f = OpenFit();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->DataKind(), FitDataOwn);
  ASSERT_EQ(f->DataX().Count(), 2u);
  EXPECT_EQ(ViewValue(f->DataX(), 1), 1);
  EXPECT_EQ(ViewValue(f->DataY(), 1), 1);
  // A positive mode is the number of points of a defined grid, which is why 10 here goes with ten
  // points in ModelX. The automatic modes are told apart by the kSim constants.
  EXPECT_EQ(f->Block().simulationMode, 10);
  EXPECT_EQ(f->ModelX().Count(), 10u);
  EXPECT_EQ(f->GetCaption(), "Kurvenfit 1: ");

  // With data in the window, a copy of an unsuitable set is refused and the data stay.
  FillSet(1, 20);
  ASSERT_EQ(f->ChooseDataSet(1, false), nullptr);
  EXPECT_EQ(f->DataKind(), FitDataCopy);
  EXPECT_TRUE(f->Block().displayFlags & kFitDataIsCopy);
  // False as second argument asks for a copy instead of a reference. The refusal must leave
  // everything from the copy of set 2 in place: its 20 points as well as the data kind.
  EXPECT_STREQ(f->ChooseDataSet(0, false), "Der Datensatz ist nicht für Fits geeignet!");
  EXPECT_EQ(f->DataX().Count(), 20u);
  EXPECT_EQ(f->DataKind(), FitDataCopy);
}

TEST_F(FitWindowTest, ARereadReferenceThatNoLongerFitsKeepsItsDataAsOwnData) {
  FillSet(0, 120);
  FitFrame *f = OpenFit();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Block().simulationMode, kSimAutoAtData);
  const uint32_t counts[2] = {3, 4};
  Client()->DataSet(0)->Y = Arry(ArrDouble, 2, counts);
  // Unlike a refused copy, rereading a reference whose set has become a field returns no message.
  // The fit gives up the reference instead and goes on with the 120 points it read before, now as
  // its own data, and the grid mode stays as it was.
  ASSERT_EQ(f->ChooseDataSet(kFitOwnSet, true), nullptr);
  EXPECT_EQ(f->DataKind(), FitDataOwn);
  EXPECT_EQ(f->DataX().Count(), 120u);
  EXPECT_EQ(f->Block().simulationMode, kSimAutoAtData);
}

TEST_F(FitWindowTest, TheAutomaticGridFollowsTheNumberOfDataPoints) {
  // The cases sit on both sides of each limit. Below 50 points the grid has 50 evenly spaced
  // points, from 50 to 200 it uses the data points themselves, and above 200 it has 200 evenly
  // spaced points. So 49 and 50 points both give a grid of 50, but in different modes.
  struct Case {
    uint32_t points;
    int32_t mode;
    uint32_t grid;
  } cases[] = {{10, kSimAuto, 50},         {49, kSimAuto, 50},         {50, kSimAutoAtData, 50},
               {100, kSimAutoAtData, 100}, {200, kSimAutoAtData, 200}, {201, kSimAuto, 200},
               {1000, kSimAuto, 200}};
  FillSet(0, 10);
  FitFrame *f = OpenFit();
  ASSERT_NE(f, nullptr);
  for (const Case &c : cases) {
    // X runs from 1 to the number of points, so the bounds of the simulation must come out as 1
    // and c.points. The same window is used for all cases, which also shows that the mode switches
    // back and forth.
    FillSet(0, c.points, Square, Positive);
    ASSERT_EQ(f->ChooseDataSet(0, true), nullptr);
    SCOPED_TRACE(c.points);
    EXPECT_EQ(f->Block().simulationMode, c.mode);
    ASSERT_EQ(f->ModelX().Count(), c.grid);
    EXPECT_EQ(f->Block().simulationLower, 1);
    EXPECT_EQ(f->Block().simulationUpper, c.points);
    EXPECT_DOUBLE_EQ(ViewValue(f->ModelX(), 0), 1);
    EXPECT_DOUBLE_EQ(ViewValue(f->ModelX(), c.grid - 1), c.points);
    // At the data points the grid shares the data; otherwise it is evenly spaced.
    EXPECT_EQ(f->ModelX().SameData(f->DataX()), c.mode == kSimAutoAtData);
    if (c.mode == kSimAuto) {
      // The step is the X span divided by the number of intervals. For 10 data points and 50 grid
      // points this is 9 / 49, about 0.184; for 201 data points it is 200 / 199, about 1.005.
      EXPECT_NEAR(ViewValue(f->ModelX(), 1) - ViewValue(f->ModelX(), 0),
                  (c.points - 1.0) / (c.grid - 1), 1e-9);
    }
  }
}

TEST_F(FitWindowTest, ALogarithmicXAxisSpacesADefinedGridEvenlyInTheLogarithm) {
  FillSet(0, 20, Square, Positive);
  FitFrame *f = OpenFit();
  ASSERT_NE(f, nullptr);
  Axis *x = f->Window().GetDiagram().GetAxisById(0);
  ASSERT_NE(x, nullptr);
  ASSERT_TRUE(f->Window().ToggleLogAxis(0));
  ASSERT_TRUE(x->IsLog());
  f->Block().simulationLower = 1;
  f->Block().simulationUpper = 1000;
  // The bounds come from the block and have to be set before this call; the argument is the number
  // of points. From 1 to 1000 are three decades in nine steps, so each point is 10^(1/3) times the
  // one before: point 3 is 10, point 6 is 100 and point 9 is 1000.
  ASSERT_TRUE(f->BuildSimulationGrid(10));
  ASSERT_EQ(f->ModelX().Count(), 10u);
  // The tolerance grows with the expected value, because the points span three decades and a fixed
  // one would be too strict at the top or too loose at the bottom.
  for (uint32_t i = 0; i < 10; ++i)
    EXPECT_NEAR(ViewValue(f->ModelX(), i), std::pow(10.0, i / 3.0), 1e-9 * std::pow(10.0, i / 3.0));
  // A lower bound of 0 gives a linear grid.
  f->Block().simulationLower = 0;
  // The axis is still logarithmic, but 0 has no logarithm. Eleven points from 0 to 1000 make ten
  // steps of 100, so point 1 lies at 100.
  ASSERT_TRUE(f->BuildSimulationGrid(11));
  EXPECT_DOUBLE_EQ(ViewValue(f->ModelX(), 1), 100);
  EXPECT_DOUBLE_EQ(ViewValue(f->ModelX(), 10), 1000);
}

TEST_F(FitWindowTest, TheCaptionNeverExceeds170Characters) {
  FillSet(0, 30);
  FitFrame *f = OpenFit();
  ASSERT_NE(f, nullptr);
  f->SetComment("Kalibrierung");
  EXPECT_EQ(f->GetCaption(), "Kurvenfit 1: (D1) - Kalibrierung");
  f->SetComment("");
  EXPECT_EQ(f->GetCaption(), "Kurvenfit 1: (D1)");

  // Lengths count characters: the umlauts of the comment are one character each.
  const std::string title(79, 'T'), comment = "Übergänge " + std::string(60, 'x');
  const std::string name36(36, 'N'), name76(76, 'M'), file(200, 'F');
  // In the first case title, description and separators take 79 + 7 + 36 + 4 = 126 characters; 39
  // of the comment and "..." bring the caption to 168. In the second, 79 + 7 + 76 + 1 = 163 leave
  // no useful room, so the comment goes completely. In the third, "Kurvenfit 1: " has 13
  // characters, and 13 + 152 + 3 is 168 again. The folder of the file does not appear.
  struct Case {
    const char *what;
    std::string setName;
    bool dataFile;
    std::string expected;
  } cases[] = {
      {"the comment is cut", name36, false,
       title + ": (D1, " + name36 + ") - " + std::string(Utf8Head(comment, 39)) + "..."},
      {"only the description", name76, false, title + ": (D1, " + name76 + ")"},
      {"the file name part, cut", "", true,
       "Kurvenfit 1: " + std::string(Utf8Head(file + ".txt", 152)) + "..."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Client()->SetDataSetComment(0, c.setName.c_str());
    if (c.dataFile) {
      // The file name and the data kind are set first and the comment last, since SetComment
      // brings the caption up to date, as the checks at the top of this test show. The caption
      // read below then contains all the changes.
      f->DataFile().Set(("/daten/messungen/" + file + ".txt").c_str(), 0);
      f->SetDataKind(FitDataFile);
      f->Window().SetTitle("Kurvenfit 1");
      f->SetComment("");
    } else {
      f->Window().SetTitle(title.c_str());
      f->SetComment(comment.c_str());
    }
    const std::string caption = f->GetCaption();
    EXPECT_EQ(caption, c.expected);
    EXPECT_LE(Chars(caption), 170u);
  }
  // An empty title reads "KurvenFit".
  f->Window().SetTitle("");
  f->UpdateCaption();
  // Compares the 11 characters of the replacement title with its separator; the file name of the
  // last case still follows them.
  EXPECT_EQ(f->GetCaption().substr(0, 11), "KurvenFit: ");
}

TEST_F(FitWindowTest, TheModelAndDifferenceCurvesAreComputedOnTheGrid) {
  FillSet(0, 20);
  FitFrame *f = OpenFit();
  ASSERT_NE(f, nullptr);
  SetPolynomial(*f, 1, -3, 0.5);
  EXPECT_EQ(f->MenuId(), kFitMenuWithModel);
  f->ShowModelCurve();
  f->ToggleDifferenceCurve();
  // The curves are looked at after the pump, when the work started by the two switches has been
  // done. A guard of 0 then means that no recompute is running any more.
  uitest::Pump();
  EXPECT_TRUE(f->CurvesAttached());
  EXPECT_EQ(f->RecomputeGuard(), 0u);
  EXPECT_EQ(f->Window().SlotState(kFitSlotModel), SlotShown);
  EXPECT_EQ(f->Window().SlotState(kFitSlotDifference), SlotShown);
  ASSERT_EQ(f->ModelX().Count(), 50u);
  // Steps of 7 reach indices 0, 7 and so on up to 49, so both ends of the grid are among the
  // checked points.
  for (uint32_t i = 0; i < 50; i += 7) {
    const double x = ViewValue(f->ModelX(), i);
    EXPECT_NEAR(ViewValue(f->ModelY(), i), Square(x), 1e-9) << x;
  }
  // The differences are interpolated from the grid: the model matches the data closely.
  ASSERT_EQ(f->DifferenceY().Count(), 20u);
  // The grid has 50 points over X = 0 to 19, so h = 19 / 49, about 0.388. The second derivative of
  // the parabola is 1, and linear interpolation is off by at most h^2 / 8, about 0.0188. The limit
  // of 0.019 lies just above this, so a coarser grid would fail here.
  for (uint32_t i = 0; i < 20; ++i)
    EXPECT_NEAR(ViewValue(f->DifferenceY(), i), 0, 0.019) << i; // h^2/8 of the parabola
  // The parameter text sits on the model curve.
  std::string text;
  f->Window().SlotCurve(kFitSlotModel)->GetText(0, text);
  EXPECT_FALSE(text.empty());

  // Deleting the data curve is refused; deleting the model curve switches both fit curves off.
  EXPECT_FALSE(f->Window().MayRemoveCurve(1, kFitSlotData));
  // The answer is false although the request has an effect: the frame switches the curves off
  // itself and keeps their slots as held, so that they can be shown again. Removing the curve from
  // the diagram as well would take away the slot the frame still uses.
  EXPECT_FALSE(f->Window().MayRemoveCurve(1, kFitSlotModel));
  EXPECT_FALSE(f->ModelShown());
  EXPECT_FALSE(f->DifferenceShown());
  EXPECT_EQ(f->Window().SlotState(kFitSlotModel), SlotHeld);
  EXPECT_EQ(f->Window().SlotState(kFitSlotDifference), SlotHeld);
  EXPECT_EQ(f->Window().SlotState(kFitSlotData), SlotShown);
  EXPECT_TRUE(f->Window().MayRemoveCurve(1, 4));
}

TEST_F(FitWindowTest, ARecomputeAskedForDuringARecomputeRunsOnceMore) {
  FillSet(0, 20);
  FitFrame *f = OpenFit();
  ASSERT_NE(f, nullptr);
  SetPolynomial(*f, 0, 0, 1);
  f->ShowModelCurve();
  uitest::Pump();
  // A message box of the modelling pumps messages: each box asks for another pass while the
  // first runs. Without a model every pass fails and keeps the pending bits.
  struct Boxes : uitest::Prompts {
    int MessageBox(Window *, std::string_view, std::string_view caption, unsigned) override {
      EXPECT_EQ(caption, "Fehler bei der Modellierung!");
      // Just the first box asks for more work, otherwise the passes would never end. The inner
      // Recompute raises the guard from 1 to 2 as a note for the running pass, which starts again
      // when it is done; that second pass brings up the second box.
      if (++count == 1) {
        frame->PendingWork() |= kFitModelStale;
        frame->Recompute();
        EXPECT_EQ(frame->RecomputeGuard(), 2u);
      }
      return IDOK;
    }
    FitFrame *frame = nullptr;
    int count = 0;
  } prompts;
  prompts.frame = f;
  int &boxes = prompts.count;
  f->ClearModel();
  // Assigned, not or-ed, so that the stale model is the one piece of work pending and the number
  // of boxes depends on nothing else. ClearModel comes before it because a pass without a model is
  // certain to fail.
  f->PendingWork() = kFitModelStale;
  f->Recompute();
  EXPECT_EQ(boxes, 2) << "exactly one more pass";
  EXPECT_EQ(f->RecomputeGuard(), 0u);
  EXPECT_TRUE(f->PendingWork() & kFitModelStale);
  EXPECT_FALSE(f->CurvesAttached());
}

TEST_F(FitWindowTest, WeightsAreComputedFromTheData) {
  // Y runs from -3 to 4, so negative values and, at index 3, a zero are covered. The inverse
  // weight uses the absolute value, 1/2 for Y = -2, and gives 100 for Y = 0 where the division has
  // no result.
  FillSet(0, 8, [](double i) { return i - 3; });
  FitFrame *f = OpenFit();
  ASSERT_NE(f, nullptr);
  struct Case {
    int mode;
    double (*weight)(double y);
  } cases[] = {
      {FitWeightInverse, [](double y) { return y == 0 ? 100.0 : 1 / std::fabs(y); }},
      {FitWeightExp, [](double y) { return std::exp(-std::fabs(y)); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(f->SetWeightMode(c.mode), 1);
    EXPECT_EQ(f->InvalidFlags(), kFitCheckDue);
    ASSERT_EQ(f->UpdateWeights(), nullptr);
    // The sign of weightMode tells the state: positive means chosen but still to be computed,
    // negative means that the weights belong to the current data. SetWeightMode leaves it to
    // UpdateWeights to do the work and turn the sign.
    EXPECT_EQ(f->Block().weightMode, -c.mode) << "computed and current";
    ASSERT_EQ(f->Weights().Count(), 8u);
    for (uint32_t i = 0; i < 8; ++i)
      EXPECT_DOUBLE_EQ(ViewValue(f->Weights(), i), c.weight(i - 3.0));
  }
  // The last case was the exponential method, and Y is 0 at index 3, so the weight there is
  // exactly 1.
  EXPECT_EQ(ViewValue(f->Weights(), 3), std::exp(0.0));
  EXPECT_EQ(f->SetWeightMode(3), 0);
  // A negative argument is not taken as a mode that is already computed. It switches the weighting
  // off, returns 1 as an accepted change and empties the weights, while the refused mode 3 above
  // returns 0.
  EXPECT_EQ(f->SetWeightMode(-2), 1);
  EXPECT_EQ(f->Block().weightMode, 0);
  EXPECT_EQ(f->Weights().Count(), 0u);
}

TEST_F(FitWindowTest, IndividualWeightsOfARestrictedRangeLeaveOneOutside) {
  FillSet(0, 100);
  FitFrame *f = OpenFit();
  ASSERT_NE(f, nullptr);
  // Both arrays must get the same range, 10 records from record 10 on, or X and Y would no longer
  // pair up. The full 100 records remain behind it.
  f->DataX().SetRangeDim(10, 10, 1, 0);
  f->DataY().SetRangeDim(10, 10, 1, 0);
  Arry w = Ramp(10, [](double i) { return 2 + i; });
  EXPECT_EQ(f->SetIndividualWeights(w), 1);
  EXPECT_EQ(f->Block().weightMode, FitWeightIndividual);
  // Opens all records over the same storage, past the range, because the values outside it are
  // what this test is about. Record 10 takes the first weight, 2, and record 19 the last, 11,
  // hence i - 8; the other 90 records hold 1, the neutral weight.
  Arry full(f->Weights(), ArrDouble, Arry::CopyAllRecords | Arry::CopyShare);
  ASSERT_EQ(full.Count(), 100u);
  for (uint32_t i = 0; i < 100; ++i)
    EXPECT_EQ(ViewValue(full, i), i >= 10 && i < 20 ? i - 8.0 : 1.0) << i;
  EXPECT_EQ(f->UpdateWeights(), nullptr);
  EXPECT_EQ(f->Block().weightMode, -FitWeightIndividual);
  // Weights that no longer fit the data switch the weighting off.
  f->Block().weightMode = FitWeightIndividual;
  f->DataY().SetRangeDim(0, 50, 1, 0);
  EXPECT_STREQ(f->UpdateWeights(),
               "Die Fit-Gewichte passen nicht zu den Daten! Die Gewichtung wurde abgeschaltet!");
  EXPECT_EQ(f->Block().weightMode, 0);
}

TEST_F(FitWindowTest, TheRangeDialogSetsTheGrid) {
  FillSet(0, 20);
  FitFrame *f = OpenFit();
  ASSERT_NE(f, nullptr);
  {
    // "&Definieren:" with a count of 0 is refused by the count's range; 25 points then pass.
    uitest::Prompts prompts;
    prompts.AnswerMessageBox(IDOK, "");
    uitest::DialogAnswer answer([&](HDialog &d, int round) {
      if (round == 0) {
        CheckDlgButton(d, kFitRangeAutoId, BST_UNCHECKED);
        CheckDlgButton(d, kFitRangeDefineId, BST_CHECKED);
        // CheckDlgButton changes the mark without sending a command, as in Windows. The message is
        // sent by hand so that the dialog reacts to the choice as it does to a click.
        d.SendMessage(WM_COMMAND, kFitRangeDefineId, 0);
        SetDlgItemText(d, kFitRangeCountId, "0");
        SetDlgItemText(d, kFitRangeLowerId, "2");
        SetDlgItemText(d, kFitRangeUpperId, "8");
        d.SendMessage(WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(d.Exists()) << "a count of 0 keeps the dialog open";
        // The same dialog is still open, so the correction is made in it and OK is sent again.
        // With 25 points from 2 to 8 the step is 6 / 24 = 0.25.
        SetDlgItemText(d, kFitRangeCountId, "25");
        d.SendMessage(WM_COMMAND, IDOK, 0);
      }
    });
    f->SimulationRangeDialog();
  }
  EXPECT_EQ(f->Block().simulationMode, 25);
  ASSERT_EQ(f->ModelX().Count(), 25u);
  EXPECT_DOUBLE_EQ(ViewValue(f->ModelX(), 0), 2);
  EXPECT_DOUBLE_EQ(ViewValue(f->ModelX(), 24), 8);
  EXPECT_TRUE(f->GetState() & DMDIChild::Modified);
  {
    uitest::DialogAnswer answer({uitest::DialogStep{
        "Fit-Bereich", {}, {{kFitRangeDefineId, false}, {kFitRangeAtDataId, true}}, IDOK}});
    // The second run leaves the defined grid for the data points. The grid then shares the storage
    // of DataX instead of holding equal values of its own.
    f->SimulationRangeDialog();
  }
  EXPECT_EQ(f->Block().simulationMode, kSimAtData);
  EXPECT_TRUE(f->ModelX().SameData(f->DataX()));
}

TEST_F(FitWindowTest, TheDataRangeDialogRestrictsBothArraysOnOk) {
  FillSet(0, 40);
  FitFrame *f = OpenFit();
  ASSERT_NE(f, nullptr);
  const double range[2] = {5, 14};
  f->OpenRangeDialog(range, 0);
  FitSubDialog *d = f->RangeDialog();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->Exists());
  EXPECT_EQ(d->GetCaption(), "Ausschnitt (Kurvenfit 1)");
  // Shown, not applied before OK.
  EXPECT_EQ(f->DataX().Count(), 40u);
  // The dialog stays open beside the window, so it is answered by a message instead of a prepared
  // answer. Both ends count: 5 to 14 are 10 points. That is fewer than 50, so the automatic grid
  // puts 50 points between 5 and 14.
  d->SendMessage(WM_COMMAND, IDOK, 0);
  uitest::Pump();
  EXPECT_EQ(f->DataX().Count(), 10u);
  EXPECT_EQ(f->DataY().Count(), 10u);
  EXPECT_EQ(ViewValue(f->DataX(), 0), 5);
  EXPECT_EQ(ViewValue(f->DataY(), 0), Square(5));
  EXPECT_EQ(f->ModelX().Count(), 50u) << "the grid follows the range";
  EXPECT_DOUBLE_EQ(ViewValue(f->ModelX(), 49), 14);
}

TEST_F(FitWindowTest, TheWeightsDialogTakesAMethodOrIndividualWeights) {
  FillSet(0, 6, [](double i) { return i - 2; });
  FitFrame *f = OpenFit();
  ASSERT_NE(f, nullptr);
  SetPolynomial(*f, 0, 0, 1);
  {
    uitest::DialogAnswer answer(
        {uitest::DialogStep{"Gewichtung der Fitdaten",
                            {},
                            {{kFitWeightEqualId, false}, {kFitWeightInverseId, true}},
                            IDOK}});
    f->WeightsDialog();
  }
  EXPECT_EQ(f->Block().weightMode, FitWeightInverse);
  {
    // Individual weights by the formula over FX, FY and FW.
    uitest::DialogAnswer answer([&](HDialog &d, int round) {
      if (round != 0)
        return;
      auto &w = dynamic_cast<FitWeightDialog &>(d);
      EXPECT_EQ(w.Method(), FitWeightInverse) << "the computed mode opens as its method";
      CheckDlgButton(d, kFitWeightInverseId, BST_UNCHECKED);
      CheckDlgButton(d, kFitWeightIndividualId, BST_CHECKED);
      d.SendMessage(WM_COMMAND, kFitWeightIndividualId, 0);
      SetDlgItemText(d, kFitWeightFormulaId, "FX*2+1");
      // The formula is computed by its own button before OK is sent. FX stands for the X values,
      // here 0 to 5, which gives the weights 1, 3, 5, 7, 9 and 11.
      d.SendMessage(WM_COMMAND, kFitWeightComputeId, 0);
      d.SendMessage(WM_COMMAND, IDOK, 0);
    });
    f->WeightsDialog();
  }
  // The formula is read through the class, without a window, so it is not kept in a single frame.
  EXPECT_EQ(FitFrame::WeightFormula(), "FX*2+1");
  ASSERT_EQ(f->Block().weightMode, FitWeightIndividual);
  ASSERT_EQ(f->Weights().Count(), 6u);
  for (uint32_t i = 0; i < 6; ++i)
    EXPECT_DOUBLE_EQ(ViewValue(f->Weights(), i), 2.0 * i + 1);
}

TEST_F(FitWindowTest, CurvesAreExportedIntoDataSets) {
  FillSet(0, 20);
  FitFrame *f = OpenFit();
  ASSERT_NE(f, nullptr);
  SetPolynomial(*f, 1, -3, 0.5);
  // Stands in for the question where to export to and answers with index 1, the second data set.
  // Both exports below therefore write to the same set, the second over the first.
  Client()->services.chooseTransferTarget = [](int, int, int32_t *) { return 1; };
  uitest::Prompts prompts;
  // The model curve is hidden: it is computed for the export.
  ASSERT_TRUE(f->ExportCurve(1, false));
  BrelixData *set = Client()->DataSet(1);
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->X.Count(), 50u);
  EXPECT_NEAR(ViewValue(set->Y, 10), Square(ViewValue(set->X, 10)), 1e-9);
  EXPECT_NE(std::string(set->comment).find("="), std::string::npos) << set->comment;
  // The differences have one value for each of the 20 data points, unlike the model curve with its
  // 50 grid points. Their size is bounded by the interpolation, about 0.0188, as in the test of
  // the curves.
  ASSERT_TRUE(f->ExportCurve(2, false)) << set->comment;
  ASSERT_EQ(Client()->DataSet(1)->Y.Count(), 20u);
  EXPECT_NEAR(ViewValue(Client()->DataSet(1)->Y, 3), 0, 0.019);
  // Without a model nothing is exported.
  f->ClearModel();
  EXPECT_FALSE(f->ExportCurve(1, false));
}

} // namespace

namespace {

TEST_F(FitWindowTest, AReferenceFollowsItsDataSetWhenTheSetsAreRenumbered) {
  FillSet(0, 10);
  FillSet(2, 12);
  Client()->SetDataSetComment(2, "Probe");
  ASSERT_TRUE(Client()->SetActiveDataSet(2));
  FitFrame *f = OpenFit();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetCaption(), "Kurvenfit 1: (D3, Probe)");
  // The arguments are the first set, the target and the number of sets. The fit must follow its
  // set from index 2 to 0, not stay with the position, and the caption counts from 1: D3 becomes
  // D1.
  ASSERT_TRUE(Client()->MoveDataSets(2, 0, 1)); // set 3 moves to the front
  uitest::Pump();
  EXPECT_EQ(f->Block().dataSetIndex, 0);
  EXPECT_EQ(f->GetCaption(), "Kurvenfit 1: (D1, Probe)");
}

TEST_F(FitWindowTest, SettingsKeepTheStylesOfTheThreeCurves) {
  FillSet(0, 10);
  FitFrame *f = OpenFit();
  ASSERT_NE(f, nullptr);
  // The defaults on the slots: data as symbols 4, model and differences as lines.
  EXPECT_EQ(f->Window().SlotCurve(kFitSlotData)->symbol, 4);
  EXPECT_EQ(f->Window().SlotCurve(kFitSlotDifference)->color, 3);
  DataLabelSettings labels;
  labels.interval = 5;
  f->Window().SlotCurve(kFitSlotModel)->SetDataLabels(labels);
  f->Window().SlotCurve(kFitSlotModel)->SetColor(7);
  f->SendMessage(WM_SAVE_SETTINGS, 0, 0);
  struct Case {
    const char *name;
    // An empty optional stands for an entry that must be missing from the settings, which differs
    // from one written with the value 0.
    std::optional<uint32_t> value;
  } cases[] = {
      // The defaults, read as missing and unchanged, are not written.
      {"PC0Color", std::nullopt},  {"PC0Symbol", std::nullopt},
      {"PC0Dens", std::nullopt},   {"PC1Color", 7u},
      {"PC1LblDir", 30u},          {"PC2Style", std::nullopt},
      {"PC0LblIvl", std::nullopt}, {"PC0LblDir", std::nullopt},
      {"PC2LblDir", std::nullopt},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Dword("Fit", c.name), c.value) << c.name;
  // A new window reads them back.
  FitFrame *g = OpenFit();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->Window().SlotCurve(kFitSlotModel)->color, 7);
  ASSERT_NE(g->Window().SlotCurve(kFitSlotModel)->GetDataLabels(), nullptr);
  EXPECT_EQ(g->Window().SlotCurve(kFitSlotModel)->GetDataLabels()->interval, 5);
  EXPECT_EQ(g->Window().SlotCurve(kFitSlotData)->GetDataLabels(), nullptr);
}

} // namespace

namespace {

TEST_F(FitWindowTest, AContainerWithSeveralDataSetsAsksWhichToRead) {
  FillSet(0, 10);
  FitFrame *f = OpenFit();
  ASSERT_NE(f, nullptr);
  XtdMemFile file;
  ASSERT_EQ(file.CreateImage(0x50726A01, "Daten"), nullptr);
  // The three sets differ in length, so the number of points read shows which of them was chosen.
  for (uint32_t n : {5u, 7u, 9u}) {
    Arry x = Ramp(n, Index), y = Ramp(n, Square);
    const Arry *arrays[2] = {&x, &y};
    ASSERT_EQ(file.WriteDataSet(arrays, 2, false, ("Reihe " + std::to_string(n)).c_str(), 0),
              nullptr);
  }
  ASSERT_EQ(file.Close(true), nullptr);
  XtdMemFile in;
  ASSERT_EQ(in.OpenImage(file.Image(), file.Size()), nullptr);
  {
    // The question is preset with 1; the second set is chosen.
    uitest::DialogAnswer answer([&](HDialog &d, int round) {
      if (round != 0)
        return;
      EXPECT_EQ(d.GetCaption(), "Datensatzauswahl");
      EXPECT_EQ(GetDlgItemText(d, kInputEditId), "1");
      SetDlgItemText(d, kInputEditId, "2");
      d.SendMessage(WM_COMMAND, IDOK, 0);
    });
    // An index of -1 brings up the question, whose answer counts from 1: "2" is the set with 7
    // points. An index given directly counts from 0, so 2 in the later call means the third set,
    // with 9 points, and no dialog appears.
    ASSERT_EQ(f->ReadDataEntry(in, 2, -1), nullptr);
  }
  EXPECT_EQ(f->DataX().Count(), 7u);
  EXPECT_EQ(f->DataKind(), FitDataFile);
  EXPECT_STREQ(f->Comment(), "Reihe 7");
  // A named index reads without asking; a container without pairs has none to offer.
  ASSERT_EQ(f->ReadDataEntry(in, 2, 2), nullptr);
  EXPECT_EQ(f->DataX().Count(), 9u);
  EXPECT_STREQ(f->ReadDataEntry(in, 3, -1), "Die Datei enthält keine geeigneten Datensätze!");
  EXPECT_EQ(f->DataX().Count(), 9u);
}

} // namespace

namespace {

TEST_F(FitWindowTest, TheContextMenuDependsOnTheModel) {
  FillSet(0, 20);
  FitFrame *f = OpenFit();
  ASSERT_NE(f, nullptr);
  std::vector<std::string> firstItems;
  // Records the first entry of each menu and returns 0, so that no command is run. The handler
  // refers to a local vector, so the previous one is put back before the first assertion that
  // could leave the test.
  const PopupMenuHandler previous = SetPopupMenuHandler([&](PopupMenuSession &s) {
    firstItems.push_back(s.GetMenu().GetItemCount() ? s.GetMenu().GetText(0, MF_BYPOSITION) : "");
    return 0;
  });
  // Both coordinates are -1, which in Windows marks a context menu asked for by the keyboard, not
  // at a mouse position.
  f->Window().SendMessage(WM_CONTEXTMENU, 0, static_cast<LParam>(0xFFFFFFFF));
  SetPolynomial(*f, 0, 0, 1);
  f->Window().SendMessage(WM_CONTEXTMENU, 0, static_cast<LParam>(0xFFFFFFFF));
  SetPopupMenuHandler(previous);
  ASSERT_EQ(firstItems.size(), 2u);
  EXPECT_EQ(firstItems[0], "Fit&modell wählen...\tStrg+M");
  EXPECT_EQ(firstItems[1], "&Fitparameter bearbeiten...\tStrg+M");
}

} // namespace

namespace {

// Collects the ids from all levels of a menu. An entry with a submenu is entered instead of
// recorded, and ids of 0 or below, such as those of separators, are left out. A menu that cannot
// be loaded gives an empty set, so the comparison fails without a crash.
std::set<int> CommandIds(int menu) {
  std::set<int> ids;
  std::function<void(const Menu &)> walk = [&](const Menu &m) {
    for (const Menu::Item &i : m.Items()) {
      if (i.popup)
        walk(*i.popup);
      else if (i.id > 0)
        ids.insert(i.id);
    }
  };
  if (auto m = Menu::Load(menu))
    walk(*m);
  return ids;
}

std::vector<std::string> BarTexts(Menu &bar) {
  std::vector<std::string> texts;
  for (int p = 0; p < bar.GetItemCount(); ++p)
    texts.push_back(bar.GetText(p, MF_BYPOSITION));
  return texts;
}

// Compares the whole text, including the trailing blanks: "&Bearbeiten" and "&Bearbeiten  " are
// different entries, and the menu test relies on this to tell the two bars apart.
bool Has(const std::vector<std::string> &texts, const char *text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Menu 9300 holds every command of the fit window's command list, menu 9301 the few that need
// no model; the main frame shows the menu of the active fit window.
TEST_F(FitWindowTest, TheFrameMenusHoldTheFitCommands) {
  const std::set<int> withModel = CommandIds(kFitMenuWithModel);
  // Checks presence alone, so further commands in this menu do not matter. The short menu below is
  // compared as a whole set, where one additional command would fail.
  for (int id :
       {9311, 9312, 9313,  9314,  9315, 9316, 9318, 9319, 9320, 9322, 9323, 9324, 9325, 9330,
        9331, 9350, 11714, 24310, 9358, 9359, 9360, 9361, 9362, 9364, 9366, 9367, 9370, 9371,
        9372, 9373, 9374,  9377,  9378, 9379, 9380, 9381, 9382, 9383, 9384, 9385})
    EXPECT_EQ(withModel.count(id), 1u) << id;
  EXPECT_EQ(CommandIds(kFitMenuNoModel),
            (std::set<int>{9311, 9314, 9315, 9316, 9318, 9319, 9320, 11714, 24310, 9381}));

  FillSet(0, 20);
  FitFrame *f = OpenFit();
  ASSERT_NE(f, nullptr);
  std::vector<std::string> bar = BarTexts(Frame()->GetMenu());
  EXPECT_TRUE(Has(bar, "&Datei  "));
  EXPECT_TRUE(Has(bar, "&Bearbeiten"));
  // "&Anzeige" is padded with blanks to the bar's right edge.
  const auto anzeigeAt = [](const std::vector<std::string> &texts) {
    // Looks for the beginning of the text because the number of padding blanks is not fixed. The
    // result is bar.size() when the entry is missing, which is what the check without a model
    // expects.
    return std::find_if(texts.begin(), texts.end(),
                        [](const std::string &t) { return t.rfind("&Anzeige", 0) == 0; }) -
           texts.begin();
  };
  EXPECT_EQ(anzeigeAt(bar), static_cast<std::ptrdiff_t>(bar.size()));
  SetPolynomial(*f, 0, 0, 1);
  uitest::Pump();
  bar = BarTexts(Frame()->GetMenu());
  EXPECT_TRUE(Has(bar, "&Bearbeiten  "));
  const auto anzeige = anzeigeAt(bar);
  ASSERT_LT(anzeige, static_cast<std::ptrdiff_t>(bar.size()));
  // The popup is opened through the frame, and the entries are taken as shown, with their enabled
  // state and text. It is closed again before the assertions, so that a failing one does not leave
  // it open.
  const std::vector<ShownMenuItem> items = ShowBarPopup(*Frame(), static_cast<int>(anzeige));
  CloseBarPopups(*Frame());
  const auto item = [&](int id) {
    for (const ShownMenuItem &i : items)
      if (i.id == id)
        return std::optional<ShownMenuItem>(i);
    return std::optional<ShownMenuItem>();
  };
  ASSERT_TRUE(item(CM_FIT_RESCALE));
  EXPECT_TRUE(item(CM_FIT_RESCALE)->enabled);
  EXPECT_EQ(item(CM_FIT_SIMULATION)->text, "&Punktdichte und Fitanzeigebereich...\tStrg+U");
}

// "Aus Datei laden": the file's kind decides; text files give one series, other layouts, sheets
// and unknown files are refused with the fit's data kept.
TEST_F(FitWindowTest, DataFilesAreReadByTheirKind) {
  FillSet(0, 20);
  FitFrame *f = OpenFit();
  ASSERT_NE(f, nullptr);
  f->ImportOptions().flags |= TextNoDialog; // the options as they stand
  const std::filesystem::path dir = config.Path();
  // Bytes 0, 7, 14 and so on, cut to eight bits, are neither text nor a real workbook. The same
  // content goes into the .xls and the .bin file, and the different messages show that the file
  // name's ending has a part in the choice.
  std::string binary(300, '\0');
  for (size_t i = 0; i < binary.size(); ++i)
    binary[i] = static_cast<char>(i * 7);
  struct Case {
    const char *what;
    const char *file;
    std::string content;
    int32_t layout;
    // Null means that the file must be read, and x and y are then compared. Otherwise it is the
    // text expected in the message box, and x and y stay empty. In the case of free order the file
    // holds only Y, and X becomes the index from 0.
    const char *error;
    std::vector<double> x, y;
  };
  const Case cases[] = {
      {"two columns",
       "zwei.txt",
       "1 10\n2 20\n3 30\n",
       TextColumns,
       nullptr,
       {1, 2, 3},
       {10, 20, 30}},
      {"two rows",
       "reihen.txt",
       "1 2 3 4\n5 6 7 8\n",
       TextRows,
       nullptr,
       {1, 2, 3, 4},
       {5, 6, 7, 8}},
      {"one series in free order",
       "frei.txt",
       "5 6 7\n8\n",
       TextFree,
       nullptr,
       {0, 1, 2, 3},
       {5, 6, 7, 8}},
      {"a matrix",
       "matrix.txt",
       "0 1 2\n1 3 4\n2 5 6\n",
       TextMatrixXY,
       "Das gewählte Dateiformat kann hier nicht verarbeitet werden!",
       {},
       {}},
      {"a spreadsheet",
       "tabelle.xls",
       binary,
       TextColumns,
       "Kann Excel oder OpenOffice/Calc nicht aktivieren!",
       {},
       {}},
      {"an unknown binary file",
       "daten.bin",
       binary,
       TextColumns,
       "Kann Dateiformat nicht erkennen!",
       {},
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = (dir / c.file).string();
    std::ofstream(path, std::ios::binary) << c.content;
    f->ImportOptions().layout = c.layout;
    const std::vector<double> before = {ViewValue(f->DataY(), 0)};
    uitest::Prompts prompts;
    if (c.error)
      prompts.AnswerMessageBox(IDOK, c.error);
    EXPECT_EQ(f->LoadDataFile(path.c_str(), -1), c.error == nullptr);
    if (c.error) {
      // The cases build on each other: after the series in free order the first Y is 5, and the
      // three refused files must leave it so.
      EXPECT_EQ(ViewValue(f->DataY(), 0), before[0]);
      continue;
    }
    std::vector<double> x, y;
    for (uint32_t i = 0; i < f->DataX().Count(); ++i) {
      x.push_back(ViewValue(f->DataX(), i));
      y.push_back(ViewValue(f->DataY(), i));
    }
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(f->DataKind(), FitDataFile);
    EXPECT_STREQ(f->DataFile().Text(), path.c_str());
  }
  // Options given with the file (a command file's request) replace the window's.
  TextImportOptions given;
  given.layout = TextFree;
  given.flags = TextNoDialog;
  f->ImportOptions().layout = TextColumns;
  // The window's layout is set to columns just before, so the 4 points can come only from the
  // options given. They also remain in the window afterwards, as the check of its layout shows.
  ASSERT_TRUE(f->ReadTextData((dir / "frei.txt").c_str(), &given));
  EXPECT_EQ(f->DataX().Count(), 4u);
  EXPECT_EQ(f->ImportOptions().layout, TextFree);
  EXPECT_STREQ(f->Comment(), "");
  // An xdf file gives its data set with its name.
  const std::string xdf = (dir / "reihe.xdf").string();
  {
    // Written and closed within its own block, so the file is complete on disk before the fit
    // window opens it.
    XtdDataFile file;
    ASSERT_EQ(file.Create(xdf.c_str(), 0, "Daten"), nullptr);
    Arry x = Ramp(6, Index), y = Ramp(6, Positive);
    const Arry *arrays[2] = {&x, &y};
    ASSERT_EQ(file.WriteDataSet(arrays, 2, false, "Messreihe", 0), nullptr);
    ASSERT_EQ(file.Close(true), nullptr);
  }
  ASSERT_TRUE(f->LoadDataFile(xdf.c_str(), -1));
  EXPECT_EQ(f->DataX().Count(), 6u);
  EXPECT_EQ(ViewValue(f->DataY(), 5), 6);
  EXPECT_STREQ(f->Comment(), "Messreihe");
  // A file that is not there.
  uitest::Prompts prompts;
  prompts.AnswerMessageBox(IDOK, "fehlt.txt");
  EXPECT_FALSE(f->LoadDataFile((dir / "fehlt.txt").c_str(), -1));
  EXPECT_EQ(f->DataX().Count(), 6u);
}

// Ranges marked in a workbook (made by openpyxl) through the real office become the fit data:
// two columns at once, or a row as X and a second row as Y; the sheet's name becomes the
// comment. Data of two dimensions are refused.
TEST_F(FitWindowTest, RangesMarkedInAWorkbookBecomeTheFitData) {
  if (const std::string why = officetest::OfficeMissing(); !why.empty())
    GTEST_SKIP() << why;
  // The bridge is found in the program's system folder, which is the test's own here.
  const std::filesystem::path source =
      std::filesystem::path(ORV_TEST_DATA_DIR).parent_path().parent_path() / "share/orvalis";
  std::filesystem::copy_file(source / "calc_bridge.py", dir_ / "system" / "calc_bridge.py");
  const std::string book = (config.Path() / "reihen.xlsx").string();
  // Row 1 holds the headings and rows 2 to 5 the two columns, so A2:B5 leaves the headings out.
  // The empty append makes row 6 blank, which puts the three number rows at 7, 8 and 9, the rows
  // the later ranges name.
  ASSERT_EQ(officetest::RunPython(R"(
import sys, openpyxl
book = openpyxl.Workbook()
sheet = book.active
sheet.title = "Eichung"
for row in (["t", "U"], [0.5, 2.25], [1, 3], [1.5, 4.5], [2, 7]):
    sheet.append(row)
sheet.append([])
sheet.append([10, 20, 30])
sheet.append([-1, -2, -3])
sheet.append([5, 6, 7])
book.save(sys.argv[1])
print("ok")
)",
                                  {book}),
            "ok\n");
  FillSet(0, 20);
  FitFrame *f = OpenFit();
  ASSERT_NE(f, nullptr);
  const auto data = [f] {
    std::vector<double> x, y;
    for (uint32_t i = 0; i < f->DataX().Count(); ++i) {
      x.push_back(ViewValue(f->DataX(), i));
      y.push_back(ViewValue(f->DataY(), i));
    }
    return std::make_pair(x, y);
  };
  MarkingPrompts marking;
  marking.ranges = {"A2:B5"};
  marking.AnswerMessageBox(IDOK, "markieren");
  ASSERT_TRUE(f->LoadDataFile(book.c_str(), -1));
  EXPECT_EQ(data().first, (std::vector<double>{0.5, 1, 1.5, 2}));
  EXPECT_EQ(data().second, (std::vector<double>{2.25, 3, 4.5, 7}));
  EXPECT_EQ(f->DataKind(), FitDataFile);
  EXPECT_STREQ(f->Comment(), "Eichung");

  // A row, then a second one after "Weitere Werte".
  marking.ranges = {"A7:C7", "A8:C8"};
  marking.AnswerMessageBox(IDOK, "markieren");
  marking.AnswerMessageBox(IDYES, "Weitere Werte");
  marking.AnswerMessageBox(IDOK, "markieren");
  marking.AnswerMessageBox(IDNO, "Weitere Werte");
  ASSERT_TRUE(f->LoadDataFile(book.c_str(), -1));
  EXPECT_EQ(data().first, (std::vector<double>{10, 20, 30}));
  EXPECT_EQ(data().second, (std::vector<double>{-1, -2, -3}));

  // An area of three rows is a field, not fit data: the old data stay.
  marking.ranges = {"A7:C9"};
  marking.AnswerMessageBox(IDOK, "markieren");
  marking.AnswerMessageBox(IDOK, "Der Datensatz ist nicht für Fits geeignet!");
  EXPECT_FALSE(f->LoadDataFile(book.c_str(), -1));
  EXPECT_EQ(data().first, (std::vector<double>{10, 20, 30}));
  // Shows that each prepared answer was used, so every expected box really came, including the
  // refusal of the area of three rows.
  EXPECT_EQ(marking.PendingAnswers(), 0u);
}

} // namespace

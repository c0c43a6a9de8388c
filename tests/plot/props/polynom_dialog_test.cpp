/*
 * Drives the polynomial dialog through scripted sessions and checks its working copy against what
 * reaches the curve. PolyPlot supplies one curve that is an exact parabola without a polynomial
 * and one that already has one, so fitting, storing and refusing can be told apart. The sessions
 * read controls and Working() while the dialog is open, and the curve, the owner's codes and undo
 * after it has closed. Switching to another curve stores the current one, and a refused input
 * keeps the dialog where it is. A last test compares the fit with Octave when that is installed.
 */
#include "plot/props/polynom_dialog.h"

#include "datasets/grid/dbl_grid.h"
#include "diagram/diagram.h"
#include "platform/controls/list_box.h"
#include "plot/props/res/polynom_resources.h"
#include "plot/props/support/modal_answer.h"
#include "plot/props/support/prop_fixture.h"
#include "plot/window/support/window_fixture.h"
#include "script/builtins/octave_run.h"
#include "ui/dialog/modal_script.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace platform;
using plottest::PropPlot;
using uitest::Click;
using uitest::Type;

Arry *ToArry(const std::vector<double> &v) {
  auto *a = new Arry(ArrDouble, static_cast<uint32_t>(v.size()));
  // The elements are written directly as doubles, which is valid only because the array was
  // created as ArrDouble with exactly this many elements.
  std::copy(v.begin(), v.end(), reinterpret_cast<double *>(a->FirstElementPtr()));
  return a;
}

// A 2-D plot whose first curve runs from x = -10 to 20 in 31 points, without polynomial; the
// second has a parabola.
struct PolyPlot : PropPlot {
  PolyPlot() : PropPlot(1) {
    Diagram &d = At(0);
    plotfile::AddAxes(d, 1);
    std::vector<double> x, y;
    for (int i = 0; i <= 30; ++i) {
      x.push_back(i - 10.0);
      // The points lie exactly on 0.5 x^2 - 3 x + 2 with x = i - 10. An order 2 fit must therefore
      // return 2, -3 and 0.5, lowest power first, without any residual.
      y.push_back(0.5 * (i - 10.0) * (i - 10.0) - 3 * (i - 10.0) + 2);
    }
    d.AddCurveFromArrays(ToArry(x), ToArry(y), nullptr, 1, true, false);
    Curve *second = wintest::AddLine(d, 3, "Fit");
    second->polyOrder = 1;
    second->polyMode = PolyMax;
    // Recognizable coefficients, so that a test can see whether a failed fit has overwritten them.
    second->polyCoeff[0] = 1, second->polyCoeff[1] = 2;
  }
};

// The grid has one row per coefficient: order 2 gives three rows in 2-D.
int GridRows(HDialog &d) { return dynamic_cast<DblGrid *>(d.GetControl(kPolyGridId))->RowCount(); }

int Mode(HDialog &d) {
  // The eight radio buttons have consecutive ids after the group's, so a button's offset is the
  // mode number. -1 means that none is checked.
  for (int i = 0; i < 8; ++i)
    if (dynamic_cast<Button *>(d.GetControl(kPolyModeGroupId + 1 + i))->GetCheck() == BST_CHECKED)
      return i;
  return -1;
}

double Shown(HDialog &d, int id) { return std::stod(GetDlgItemText(d, id)); }

using Scripted = uitest::Scripted<PolynomDialog>;

TEST(PolynomDialog, ACurveWithoutPolynomialShowsOrderTwoAndProposedRanges) {
  uitest::Prompts prompts;
  PolyPlot plot;
  Scripted dialog(&plot.owner, &plot.At(0), 0, "Polynom - Plot, Diagramm 1");
  std::string order;
  int rows = 0, rowsAfter = 0, modeAfter = -1;
  double fitLow = 0, fitHigh = 0, displayLow = 0, displayHigh = 0;
  PolynomialSettings after;
  dialog.Run([&](PolynomDialog &p) {
    order = GetDlgItemText(p, kPolyOrderId);
    rows = GridRows(p);
    fitLow = Shown(p, kPolyFitLowId), fitHigh = Shown(p, kPolyFitHighId);
    displayLow = p.Working().display[0], displayHigh = p.Working().display[1];
    EXPECT_EQ(p.Working().coefficients[0], 0) << "coefficients cleared";
    Type(p, kPolyOrderId, "4");
    // The grid and the mode follow the order field through messages, so these must be processed
    // before the rows are read.
    uitest::Pump();
    rowsAfter = GridRows(p);
    modeAfter = Mode(p);
    after = p.Working();
    Click(p, IDCANCEL);
  });
  EXPECT_EQ(order, "2");
  EXPECT_EQ(rows, 3);
  // -10 .. 20 widens outward: -10.01 .. 20.02; the display range by 30 / 90 either side.
  EXPECT_NEAR(fitLow, -10.01, 1e-9);
  // The fit limits move outward by a thousandth of their own value, so 20 becomes 20.02, and no
  // end point is lost to rounding. The display range instead grows by a share of the span of 30.
  EXPECT_NEAR(fitHigh, 20.02, 1e-9);
  EXPECT_NEAR(displayLow, -10 - 1.0 / 3, 1e-12);
  EXPECT_NEAR(displayHigh, 20 + 1.0 / 3, 1e-12);
  EXPECT_EQ(rowsAfter, 5);
  EXPECT_EQ(after.coefficients[3], 0);
  EXPECT_EQ(after.coefficients[4], 0);
  EXPECT_EQ(modeAfter, PolyOverlay) << "a higher order shows the polynomial";
  // -1 is the order of a curve that has no polynomial.
  EXPECT_EQ(plot.At(0).GetCurve(0)->polyOrder, -1) << "cancel stores nothing";
}

TEST(PolynomDialog, ComputesStoresAndSwitchesTheModeOn) {
  uitest::Prompts prompts;
  PolyPlot plot;
  Diagram &d = plot.At(0);
  PolynomDialog dialog(&plot.owner, &d, 0, nullptr);
  int modeAfter = -1;
  bool densityBefore = true, boxEnabled = false, densityAfter = false;
  // The answer is installed before the dialog runs, because RunPlotPropertyDialog returns only
  // after the dialog has closed.
  plottest::ModalAnswer<PolynomDialog> answer(plot.owner, [&](PolynomDialog &p) {
    densityBefore = p.GetControl(kPolyDensityId)->IsEnabled();
    boxEnabled = p.GetControl(kPolyStyleLikeCurveId)->IsEnabled();
    Click(p, kPolyStyleLikeCurveId); // an own density
    densityAfter = p.GetControl(kPolyDensityId)->IsEnabled();
    // Computing needs no mode chosen beforehand: as the curve showed no polynomial, the fit turns
    // the overlay on.
    Click(p, kPolyComputeId);
    modeAfter = Mode(p);
    Click(p, kPolyPatternedId); // patterned: the code turns positive
    Type(p, kPolyPointDensityId, "500");
    Click(p, IDOK);
  });
  EXPECT_EQ(RunPlotPropertyDialog(dialog, plot.list, plot.undo), IDOK);
  const Curve &c = *d.GetCurve(0);
  EXPECT_EQ(modeAfter, PolyOverlay);
  EXPECT_EQ(c.polyOrder, 2);
  EXPECT_EQ(c.polyMode, PolyOverlay);
  EXPECT_NEAR(c.polyCoeff[0], 2, 1e-9);
  EXPECT_NEAR(c.polyCoeff[1], -3, 1e-9);
  EXPECT_NEAR(c.polyCoeff[2], 0.5, 1e-9);
  EXPECT_NEAR(c.polyFit[0], -10.01, 1e-9);
  EXPECT_EQ(c.polyPattern, 1111);
  EXPECT_FALSE(densityBefore) << "the curve's style: no density of its own";
  EXPECT_TRUE(boxEnabled);
  EXPECT_TRUE(densityAfter);
  EXPECT_EQ(c.polyDensity, 20);
  // The point density belongs to the diagram, while polyDensity of the curve is the density of its
  // line style. Typing 500 therefore leaves the curve's 20 alone.
  EXPECT_EQ(d.polyDensity, 500);
  EXPECT_EQ(plot.owner.codes, (std::vector<int>{ChangePolynomial}));
  EXPECT_EQ(plot.undo.Count(), 1);
  plottest::ExpectRecordsSurvive(d);
}

TEST(PolynomDialog, FitErrorsAndBadInputKeepTheCurve) {
  uitest::Prompts prompts;
  PolyPlot plot;
  Diagram &d = plot.At(0);
  Scripted dialog(&plot.owner, &d, 1, nullptr);
  double kept = 0;
  int stayed = -1;
  // The answers are used up in the order they are queued: first the failed fit, then the refused
  // pattern. Order 5 has six coefficients, which three points cannot determine.
  prompts.AnswerMessageBox(IDOK, "Fehler"); // three points for order 5
  prompts.AnswerMessageBox(IDOK, "Ungültige Eingabe");
  dialog.Run([&](PolynomDialog &p) {
    Type(p, kPolyOrderId, "5");
    Click(p, kPolyComputeId);
    kept = p.Working().coefficients[1];
    // The bad pattern is noticed at the curve switch, because switching stores first. The store
    // fails, so the list must go back to index 1.
    Type(p, kPolyPatternId, "0");
    auto *list = dynamic_cast<ListBox *>(p.GetControl(kPolyCurveListId));
    list->SetSelIndex(0);
    p.SendMessage(WM_COMMAND, static_cast<WParam>(LBN_SELCHANGE << 16 | kPolyCurveListId),
                  static_cast<LParam>(list->GetHandle()));
    stayed = list->GetSelIndex();
    Click(p, IDCANCEL);
  });
  ASSERT_EQ(prompts.Records().size(), 2u);
  EXPECT_EQ(prompts.Records()[0].caption, "Fehler:");
  EXPECT_DOUBLE_EQ(kept, 2) << "the working copy keeps its coefficients";
  EXPECT_EQ(stayed, 1) << "a refused input keeps the curve";
  // The typed order 5 was never stored, so the curve keeps order 1 and its mode.
  EXPECT_EQ(d.GetCurve(1)->polyOrder, 1);
  EXPECT_EQ(d.GetCurve(1)->polyMode, PolyMax);
  EXPECT_TRUE(plot.owner.codes.empty());
}

TEST(PolynomDialog, SwitchingCurvesStoresAndAStoreOfTheWrongDimensionFails) {
  uitest::Prompts prompts;
  PropPlot plot(1);
  Diagram &d = plot.At(0);
  plotfile::AddAxes(d, 1);
  wintest::AddLine(d, 2, "eins");
  // 3-D data cut at a support point: a 2-D polynomial in this 2-D diagram.
  Curve *cut = d.AddCurveFromArrays(plotfile::Values({0, 1, 2}), plotfile::Values({0, 1}),
                                    plotfile::Grid(3, 2), 1, true, false);
  // The section mode decides the dimension of the polynomial: with 0 the curve is a 2-D cut that
  // takes orders up to 10.
  cut->sectionMode = 0;
  Scripted dialog(&plot.owner, &d, 0, nullptr);
  int maxOrder = 0;
  prompts.AnswerMessageBox(IDOK, kPolyDimensionMismatch);
  dialog.Run([&](PolynomDialog &p) {
    Type(p, kPolyOrderId, "3");
    auto *list = dynamic_cast<ListBox *>(p.GetControl(kPolyCurveListId));
    list->SetSelIndex(1);
    p.SendMessage(WM_COMMAND, static_cast<WParam>(LBN_SELCHANGE << 16 | kPolyCurveListId),
                  static_cast<LParam>(list->GetHandle()));
    maxOrder = p.Working().MaxOrder();
    // The working copy is still two-dimensional while the curve now needs a 3-D polynomial.
    // Storing would put coefficients of the wrong kind into the curve, so OK has to refuse with
    // the message queued above.
    cut->sectionMode = -2; // the curve changed under the dialog: now a 3-D polynomial
    Click(p, IDOK);        // refused
    Click(p, IDCANCEL);
  });
  EXPECT_EQ(d.GetCurve(0)->polyOrder, 3) << "stored at the switch";
  EXPECT_EQ(maxOrder, 10);
  EXPECT_EQ(cut->polyOrder, -1);
  EXPECT_TRUE(plot.owner.codes.empty());
}

TEST(PolynomDialog, AThreeDimensionalPolynomialTakesOrdersUpToThree) {
  uitest::Prompts prompts;
  PropPlot plot(1, Diag3D);
  Diagram &d = plot.At(0);
  plotfile::AddAxes(d, 1);
  d.AddCurveFromArrays(plotfile::Values({0, 1, 2, 3}), plotfile::Values({0, 1, 2}),
                       plotfile::Grid(4, 3), 1, true, false);
  Scripted dialog(&plot.owner, &d, 0, nullptr);
  int rows = 0;
  std::string group, fitRow;
  prompts.AnswerMessageBox(IDOK, "Ungültige Eingabe");
  dialog.Run([&](PolynomDialog &p) {
    group = GetDlgItemText(p, kPolyRangeGroupId);
    fitRow = GetDlgItemText(p, kPolyFitRowId);
    Type(p, kPolyOrderId, "3");
    uitest::Pump();
    rows = GridRows(p);
    Type(p, kPolyOrderId, "4");
    Click(p, IDOK); // refused
    Click(p, IDCANCEL);
  });
  EXPECT_EQ(group, "Fitbereich des 3D-Polynoms");
  EXPECT_EQ(fitRow, "&X:");
  // In two variables an order n has (n + 1)(n + 2) / 2 coefficients, one for each x^i y^k with i +
  // k up to n. Order 3 gives 4 * 5 / 2 = 10.
  EXPECT_EQ(rows, 10);
  EXPECT_EQ(d.GetCurve(0)->polyOrder, -1);
}

TEST(PolynomDialog, AModeTheListLacksIsWrittenBackUnchanged) {
  uitest::Prompts prompts;
  PolyPlot plot;
  Diagram &d = plot.At(0);
  // The radio buttons cover modes 0 to 7, so 9 has no button.
  d.GetCurve(1)->polyMode = 9;
  Scripted dialog(&plot.owner, &d, 1, nullptr);
  int shown = 0;
  dialog.Run([&](PolynomDialog &p) {
    shown = Mode(p);
    Click(p, IDOK);
  });
  EXPECT_EQ(shown, PolyReplace) << "the nearest choice";
  // OK without touching the mode must not replace the stored value by the button that merely
  // stands in for it.
  EXPECT_EQ(d.GetCurve(1)->polyMode, 9);
  EXPECT_EQ(plot.owner.codes, (std::vector<int>{ChangePolynomial}));
}

// "&Berechnen" against Octave: polyfit for the 2-D orders 0-10, a least-squares solve over the
// monomials x^i y^k (the evaluator's order: k outer, i inner) for the 3-D orders 0-3.
TEST(PolynomDialogOctave, ComputeMatchesOctave) {
  if (!HaveOctave())
    GTEST_SKIP() << "octave-cli is not installed";
  uitest::Prompts prompts;
  std::vector<double> x, y, sx, sy, sz;
  for (int i = 0; i < 25; ++i) {
    // t runs evenly from -1.5 to 2. The curve is no polynomial, so every order leaves a residual
    // and the least-squares solution itself is compared.
    const double t = -1.5 + 3.5 * i / 24;
    x.push_back(t);
    y.push_back(std::sin(2 * t) + 0.3 * t * t * t - 0.7 + 0.05 * std::cos(7 * t));
  }
  for (int i = 0; i < 30; ++i) {
    // Scattered points and not a grid. Thirty of them are enough for the ten coefficients of order
    // 3.
    const double u = std::sin(i * 1.7) * 2, v = std::cos(i * 0.9) * 1.5 + 0.2 * i / 30;
    sx.push_back(u);
    sy.push_back(v);
    sz.push_back(std::exp(0.3 * u) - v * v * 0.5 + u * v + 0.1 * std::sin(3 * i));
  }
  auto vec = [](const std::vector<double> &v) {
    std::ostringstream o;
    // 17 significant digits carry a double through text unchanged, so Octave fits exactly the same
    // numbers.
    o.precision(17);
    o << "[";
    for (double e : v)
      o << e << " ";
    o << "]";
    return o.str();
  };
  std::ostringstream script;
  // The leading "1;" makes Octave read the text as a script and not as a function file. polyfit
  // returns the highest power first, so fliplr brings its result into the dialog's order. The
  // quotes after sx, sy and sz make them columns for the matrix A.
  script << "1;\nx = " << vec(x) << ";\ny = " << vec(y) << ";\nsx = " << vec(sx)
         << "';\nsy = " << vec(sy) << "';\nsz = " << vec(sz) << "';\n"
         << "warning('off', 'all');\n"
         << "for n = 0:10\n  c = fliplr(polyfit(x, y, n));\n"
         << "  printf('@%d', n); printf(' %.17g', c); printf('\\n');\nend\n"
         << "for n = 0:3\n  A = [];\n  for k = 0:n\n    for i = 0:n-k\n"
         << "      A = [A, sx.^i .* sy.^k];\n    end\n  end\n  c = A \\ sz;\n"
         << "  printf('@%d', 100 + n); printf(' %.17g', c); printf('\\n');\nend\n";
  const std::map<int, OctaveResult> reference = RunOctave(script.str());
  // Orders 0 to 10 give eleven results under the keys 0 to 10, and the 3-D orders give four under
  // 100 to 103.
  ASSERT_EQ(reference.size(), 15u) << "octave gave no results";

  auto check = [&](PropPlot &plot, int first, int last, int key0) {
    Scripted dialog(&plot.owner, &plot.At(0), 0, nullptr);
    dialog.Run([&](PolynomDialog &p) {
      // The limits are set far outside the data so that no point is left out of the fit, since
      // Octave uses all of them.
      Type(p, kPolyFitLowId, "-100");
      Type(p, kPolyFitHighId, "100");
      Type(p, kPolyDisplayLowId, "-100");
      Type(p, kPolyDisplayHighId, "100");
      for (int n = first; n <= last; ++n) {
        Type(p, kPolyOrderId, std::to_string(n).c_str());
        Click(p, kPolyComputeId);
        const PolynomialSettings &w = p.Working();
        const std::vector<double> &want = reference.at(key0 + n).values;
        // The count is checked first, so the loop below cannot run past either set of
        // coefficients.
        ASSERT_EQ(static_cast<int>(want.size()), w.CoefficientCount()) << "order " << n;
        // Coefficients of one fit can differ widely in size. The tolerance is therefore relative
        // to the largest of them and not to each one, which would be too strict for those near
        // zero.
        double scale = 0;
        for (double v : want)
          scale = std::max(scale, std::fabs(v));
        for (size_t i = 0; i < want.size(); ++i)
          EXPECT_NEAR(w.coefficients[i], want[i], 1e-9 * scale)
              << "order " << n << ", coefficient " << i;
      }
      Click(p, IDCANCEL);
    });
  };
  PropPlot flat(1);
  flat.At(0).AddCurveFromArrays(ToArry(x), ToArry(y), nullptr, 1, true, false);
  check(flat, 0, 10, 0);
  PropPlot space(1, Diag3D);
  // Three arrays of equal length make a cloud of points in space, which matches the
  // one-row-per-point matrix built in the script.
  space.At(0).AddCurveFromArrays(ToArry(sx), ToArry(sy), ToArry(sz), 1, true, false);
  check(space, 0, 3, 100);
}

} // namespace

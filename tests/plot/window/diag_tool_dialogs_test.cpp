// The modeless property dialogs of a single-diagram window: opened from the element they
// belong to, brought forward and re-targeted, reloaded by change notices, forgotten when they
// go, hidden and shown with the frame.

#include "diagram/diagram.h"
#include "platform/controls/control.h"
#include "platform/dc.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/paint.h"
#include "plot/props/axis_dialog.h"
#include "plot/props/curve_dialog.h"
#include "plot/props/layout_dialogs.h"
#include "plot/props/legend_dialog.h"
#include "plot/props/polynom_dialog.h"
#include "plot/props/res/layout_resources.h"
#include "plot/props/res/legend_resources.h"
#include "plot/window/diag_prn_win.h"
#include "plot/window/support/window_fixture.h"
#include "ui/dialog/modal_script.h"
#include "ui/shell/child_messages.h"
#include "ui/shell/packed_window_pos.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace platform;
using uitest::Click;
using uitest::Type;

// A created and painted window with two curves and a shown legend. The prompts are declared before
// the window and so outlive it.
class ToolDialogs : public ::testing::Test {
protected:
  // The size is set before creation and the window painted at the end, because later tests convert
  // page positions and hit-test the painted diagram.
  void SetUp() override {
    Diagram &d = w.GetDiagram();
    wintest::AddLine(d, 2, "Erste");
    wintest::AddLine(d, 3, "Zweite");
    d.legendShown = 1;
    w.SetWindowPos(0, 0, 0, 600, 424, SWP_NOZORDER);
    ASSERT_TRUE(w.Create());
    w.SetOutputStopped(false);
    w.Show(SW_SHOW);
    InvalidateRect(w, nullptr, true);
    UpdateWindow(w);
    uitest::Pump();
  }
  // Destroys the window while the prompts still exist, so a message box raised on the way out
  // would still meet them.
  void TearDown() override { w.Destroy(); }
  // Fills the reference directly without asking the diagram, so kind and index are not checked
  // here. Tests that need a reference made by the diagram itself call MakeRef.
  ElementRef Ref(int32_t kind, uint32_t index, uint32_t sub = 0) {
    ElementRef r;
    r.Init(kind, index, sub);
    return r;
  }
  std::string Shown(HDialog &d, int id) { return GetDlgItemText(d, id); }

  uitest::Prompts prompts;
  DiagPrnWin w{nullptr, "Datensatz 1"};
};

// The Show functions have two uses: with false they only look up the dialog and may answer null,
// with true they open it or, when it is open, select the given entry in it. The lookups here show
// which dialog OpenElementDialog has chosen.
TEST_F(ToolDialogs, TheHitElementChoosesTheDialogAndASecondOpeningSelectsInTheSameDialog) {
  ASSERT_TRUE(w.OpenElementDialog(Ref(ElemDiagram, 0)));
  LageDialog *layout = w.ShowLayoutDialog(false);
  ASSERT_NE(layout, nullptr);
  EXPECT_TRUE(layout->Exists());
  EXPECT_EQ(layout->GetCaption(), "Diagrammlayout (Datensatz 1)");
  EXPECT_FALSE(layout->GetControl(kLagePickerId)->IsEnabled()) << "no picker";

  ASSERT_TRUE(w.OpenElementDialog(Ref(ElemPolynomial, 1)));
  PolynomDialog *poly = w.ShowPolynomDialog(false, 1);
  ASSERT_NE(poly, nullptr);
  EXPECT_EQ(poly->GetCaption(), "Polynom (Datensatz 1)");
  // The index of the element reference is the curve's index, so the dialog starts on the second
  // curve.
  EXPECT_EQ(poly->ShownCurve(), w.GetDiagram().GetCurve(1));
  EXPECT_EQ(w.ShowPolynomDialog(true, 0), poly) << "the same dialog";
  EXPECT_EQ(poly->ShownCurve(), w.GetDiagram().GetCurve(0));

  // Legend line 1 is the second curve's entry.
  ASSERT_TRUE(w.OpenElementDialog(Ref(ElemLegend, 1)));
  LegendeDialog *legend = w.ShowLegendDialog(false, 1);
  ASSERT_NE(legend, nullptr);
  EXPECT_EQ(legend->GetCaption(), "Legende (Datensatz 1)");
  EXPECT_EQ(legend->ShownCurve(), w.GetDiagram().GetCurve(1));
  EXPECT_EQ(w.ShowLegendDialog(true, 0), legend);
  EXPECT_EQ(legend->ShownCurve(), w.GetDiagram().GetCurve(0));

  // Texts, titles and captions have no dialog here.
  for (int32_t kind : {ElemCurveText, ElemTitle, ElemCaption})
    EXPECT_FALSE(w.OpenElementDialog(Ref(kind, 0))) << kind;
  // Opening by reference refuses silently; the message about a missing dialog belongs to the edit
  // command, which a later test covers.
  EXPECT_TRUE(prompts.Records().empty());
}

// The kind of element decides both the dialog and its page: an axis title leads to page 1 of the
// axes dialog, a curve to page 0 of the style dialog and a colour reference to page 3. Hitting
// another element of the same dialog keeps the object and changes its selection.
TEST_F(ToolDialogs, AxisAndCurveStyleDialogsOpenOnTheHitElementAndAreRetargeted) {
  Diagram &d = w.GetDiagram();
  // An axis label opens the axes dialog on its labels page; a second axis only selects.
  ASSERT_TRUE(w.OpenElementDialog(Ref(ElemAxisTitle, 1)));
  AchsenDialog *axes = w.ShowAxisDialog(false, -2, false);
  ASSERT_NE(axes, nullptr);
  EXPECT_TRUE(axes->Exists());
  EXPECT_EQ(axes->GetCaption(), "Achsenteilung (Datensatz 1)");
  EXPECT_EQ(axes->CurrentAxisId(), 1);
  EXPECT_EQ(axes->CurrentPage(), 1);
  // The reference names axis 0 while the dialog stands on axis 1, so the change of selection is
  // visible.
  ASSERT_TRUE(w.OpenElementDialog(Ref(ElemAxis, 0)));
  EXPECT_EQ(w.ShowAxisDialog(false, -2, false), axes) << "the same dialog";
  EXPECT_EQ(axes->CurrentAxisId(), 0);
  EXPECT_EQ(w.ShowAxisDialog(true, -1, false), axes);
  EXPECT_EQ(axes->CurrentAxisId(), 0) << "no selection keeps the axis";

  ASSERT_TRUE(w.OpenElementDialog(Ref(ElemCurve, 1)));
  KurvenDialog *curves = w.ShowCurveDialog(false, -1, 0);
  ASSERT_NE(curves, nullptr);
  EXPECT_TRUE(curves->Exists());
  // Finding the text at position 0 means that the caption starts with it; the curve's own entry
  // follows.
  EXPECT_EQ(curves->GetCaption().rfind("Symbole und Kurven-Stile (Datensatz 1) - ", 0), 0u)
      << curves->GetCaption();
  EXPECT_EQ(curves->EditedCurve(), d.GetCurve(1));
  EXPECT_EQ(curves->CurrentPage(), 0);
  EXPECT_EQ(w.ShowCurveDialog(true, 0, 0), curves);
  EXPECT_EQ(curves->EditedCurve(), d.GetCurve(0));
  w.NotifyChanged(ChangeRefreshDialog | ChangeCurve);
  EXPECT_EQ(curves->EditedCurve(), d.GetCurve(0)) << "a refresh keeps the curve";
  // The part kept begins with the closing bracket, so the expected caption below is joined without
  // one: "(Datensatz 5" + ") - ...".
  const std::string entry = curves->GetCaption().substr(curves->GetCaption().find(") - "));
  w.SetTitle("Datensatz 5");
  w.RefreshToolDialogs();
  EXPECT_EQ(curves->GetCaption(), "Symbole und Kurven-Stile (Datensatz 5" + entry);
  EXPECT_EQ(axes->GetCaption(), "Achsenteilung (Datensatz 5)");

  // Destroyed, both are forgotten; a colour reference opens the colour-coding page.
  axes->Destroy(0);
  curves->Destroy(0);
  EXPECT_EQ(w.ShowAxisDialog(false, -2, false), nullptr);
  EXPECT_EQ(w.ShowCurveDialog(false, -1, 0), nullptr);
  ASSERT_TRUE(w.OpenElementDialog(Ref(ElemColorRef, 1)));
  KurvenDialog *coding = w.ShowCurveDialog(false, -1, 0);
  ASSERT_NE(coding, nullptr);
  EXPECT_EQ(coding->EditedCurve(), d.GetCurve(1));
  EXPECT_EQ(coding->CurrentPage(), 3);
  EXPECT_TRUE(prompts.Records().empty());
}

// A notice reloads a dialog only if it carries the refresh bit together with the bit of that
// dialog's kind. Both changes are written straight into the diagram, so the open dialogs keep
// showing the old values until such a notice comes.
TEST_F(ToolDialogs, ChangeNoticesReloadTheDialogOfTheirKindOnly) {
  LageDialog *layout = w.ShowLayoutDialog(true);
  LegendeDialog *legend = w.ShowLegendDialog(true, 1);
  ASSERT_TRUE(layout && legend);
  Diagram &d = w.GetDiagram();
  d.x = 0.125;
  std::strcpy(d.legendTitle, "Neu");
  w.NotifyChanged(ChangeLayout); // without the refresh bit: nothing reloads
  EXPECT_NE(std::stod(Shown(*layout, kLageXId)), 0.125);
  w.NotifyChanged(ChangeRefreshDialog | ChangeLayout);
  EXPECT_DOUBLE_EQ(std::stod(Shown(*layout, kLageXId)), 0.125);
  EXPECT_EQ(Shown(*legend, kLegendTitleId), "") << "the legend is another kind";
  // Still the second curve, the entry it was opened with, because the layout notice did not touch
  // the legend dialog.
  EXPECT_EQ(legend->ShownCurve(), d.GetCurve(1));
  w.NotifyChanged(ChangeRefreshDialog | ChangeLegend);
  EXPECT_EQ(Shown(*legend, kLegendTitleId), "Neu");
  // The notice names no entry, so the reloaded legend dialog falls back from the second curve to
  // the first.
  EXPECT_EQ(legend->ShownCurve(), d.GetCurve(0)) << "reloaded without an entry";

  EXPECT_FALSE(w.Flags() & DiagFixedLimits);
  // Limits changed by hand set the fixed flag, which keeps a hand-made range from being treated as
  // an automatic one.
  w.NotifyChanged(ChangeRefreshDialog | ChangeAxis | ChangeLimitsByHand);
  EXPECT_TRUE(w.Flags() & DiagFixedLimits);
}

// Drives the dialog through its controls, as a user would, and reads the result from the window's
// diagram. Apply leaves the dialog open.
TEST_F(ToolDialogs, ApplyStoresIntoTheWindowsDiagramAndRefreshingTakesTheNewCaption) {
  LageDialog *layout = w.ShowLayoutDialog(true);
  ASSERT_NE(layout, nullptr);
  // Reset first, so that the changed mark seen afterwards comes from Apply.
  w.SetChanged(false);
  Type(*layout, kLageXId, "0.2");
  Click(*layout, kCmdApply);
  EXPECT_DOUBLE_EQ(w.GetDiagram().x, 0.2);
  EXPECT_TRUE(w.Changed());
  EXPECT_TRUE(layout->Exists());

  w.SetTitle("Datensatz 7");
  w.RefreshToolDialogs();
  EXPECT_EQ(layout->GetCaption(), "Diagrammlayout (Datensatz 7)");
}

// Closing and destroying differ: a closed dialog loses its window but stays referenced and can be
// opened again, while a destroyed layout or polynomial dialog is dropped from the window. The
// legend dialog stays referenced in both cases.
TEST_F(ToolDialogs, ClosedDialogsComeBackAndDestroyedOnesAreForgottenExceptTheLegend) {
  LageDialog *layout = w.ShowLayoutDialog(true);
  LegendeDialog *legend = w.ShowLegendDialog(true, -2);
  PolynomDialog *poly = w.ShowPolynomDialog(true, 0);
  ASSERT_TRUE(layout && legend && poly);

  // "Abbrechen" closes the window; the object stays and its window comes back.
  Click(*layout, IDCANCEL);
  // Lets messages still queued by the closing be handled before the state is read.
  uitest::Pump();
  EXPECT_FALSE(layout->Exists());
  // Changed while the dialog has no window, so the caption checked below shows that reopening
  // takes the current title.
  w.SetTitle("Datensatz 2");
  EXPECT_EQ(w.ShowLayoutDialog(false), layout) << "a closed dialog stays referenced";
  EXPECT_EQ(w.ShowLayoutDialog(true), layout);
  EXPECT_TRUE(layout->Exists());
  EXPECT_EQ(layout->GetCaption(), "Diagrammlayout (Datensatz 2)");

  // Destroyed outright: the layout and polynomial dialogs are forgotten, the legend stays.
  layout->Destroy(0);
  poly->Destroy(0);
  legend->Destroy(0);
  EXPECT_EQ(w.ShowLayoutDialog(false), nullptr);
  EXPECT_EQ(w.ShowPolynomDialog(false, 0), nullptr);
  EXPECT_EQ(w.ShowLegendDialog(false, -2), legend);
  // The same object gets a new window, unlike the layout dialog, whose lookup has just answered
  // null.
  EXPECT_EQ(w.ShowLegendDialog(true, -2), legend);
  EXPECT_TRUE(legend->Exists());
  // Only asks that a working dialog comes back; whether the object sits at the old address is left
  // open.
  LageDialog *again = w.ShowLayoutDialog(true);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->Exists());
}

// The frame reports its state through kMsgNotifyShow with a show command as parameter. Hiding and
// the three ways of minimising must hide the dialogs alike.
TEST_F(ToolDialogs, TheFrameHidesAndShowsTheOpenDialogsWithoutTakingTheFocus) {
  HDialog *dialogs[] = {w.ShowLayoutDialog(true), w.ShowPolynomDialog(true, 0),
                        w.ShowAxisDialog(true, 0, false), w.ShowCurveDialog(true, 0, 0)};
  for (HDialog *d : dialogs)
    ASSERT_NE(d, nullptr);
  for (int command : {SW_HIDE, SW_SHOWMINIMIZED, SW_MINIMIZE, SW_SHOWMINNOACTIVE}) {
    w.SendMessage(kMsgNotifyShow, static_cast<WParam>(command), 0);
    for (HDialog *d : dialogs)
      EXPECT_FALSE(d->IsVisible()) << command << " " << d->GetCaption();
    // Shown again within the loop, so the next hiding command starts from visible dialogs and is
    // tested by itself.
    w.SendMessage(kMsgNotifyShow, SW_SHOWNORMAL, 0);
    for (HDialog *d : dialogs)
      EXPECT_TRUE(d->IsVisible()) << command << " " << d->GetCaption();
  }
}

// The edit command, the Return key and a double click lead to the same dialogs but differ when an
// element has none: the command shows a message, Return stays silent and the double click
// rescales.
TEST_F(ToolDialogs, EditCommandReturnKeyAndDoubleClickOpenTheMarkedElementsDialog) {
  // The command on an element without a dialog says so.
  ASSERT_TRUE(w.MarkElement(Ref(ElemTitle, 0), false));
  // The only answer queued in this test. The count of records stays at 1 to the end, which proves
  // that neither Return nor the later edit command raised a second box.
  prompts.AnswerMessageBox(IDOK, kNoElementDialog);
  w.SendMessage(WM_COMMAND, CM_ELEMENT_EDIT, 0);
  EXPECT_EQ(prompts.Records().size(), 1u);
  // Return on it goes to the normal key handling and opens nothing.
  w.SendMessage(WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(w.ShowLayoutDialog(false), nullptr);

  ElementRef legendRef;
  w.GetDiagram().MakeRef(&legendRef, ElemLegend, 0, 0);
  ASSERT_TRUE(w.MarkElement(legendRef, false));
  w.SendMessage(WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_NE(w.ShowLegendDialog(false, -2), nullptr);

  ElementRef diagramRef;
  w.GetDiagram().MakeRef(&diagramRef, ElemDiagram, 0, 0);
  ASSERT_TRUE(w.MarkElement(diagramRef, false));
  w.SendMessage(WM_COMMAND, CM_ELEMENT_EDIT, 0);
  EXPECT_NE(w.ShowLayoutDialog(false), nullptr);
  EXPECT_EQ(prompts.Records().size(), 1u);

  // A double click on the free data area rescales and clears the fixed limits.
  const Diagram &d = w.GetDiagram();
  const PageRect area = d.DataAreaRect();
  Point p;
  // A point 5 % of the width in from x0 and 5 % of the height in from y1, near a corner of the
  // data area. The hit test below makes sure that no curve or other element lies there.
  ASSERT_TRUE(w.PageToDevice(area.x0 + 0.05 * (area.x1 - area.x0),
                             area.y1 - 0.05 * (area.y1 - area.y0), p));
  ElementRef under;
  w.HitTest(p, &under, 0);
  ASSERT_EQ(under.kind, ElemDataArea);
  // The flag is set and the range made far too wide, so both effects of the double click can be
  // seen: the flag goes and the maximum falls below 100.
  w.ModifyFlags(DiagFixedLimits, true);
  w.GetDiagram().GetAxis(0, 0)->SetRange(-100, 100, 0);
  ASSERT_TRUE(SendMouseInput(w, WM_LBUTTONDBLCLK, p, MK_LBUTTON));
  EXPECT_FALSE(w.Flags() & DiagFixedLimits);
  EXPECT_LT(w.GetDiagram().GetAxis(0, 0)->max, 100) << "rescaled to the curves";
  EXPECT_EQ(w.ShowPolynomDialog(false, 0), nullptr);
}

// The title has no dialog of its own, so a double click on it acts like one on the free area. The
// legend has one, so there the dialog opens and the limits stay as they are.
TEST_F(ToolDialogs, ADoubleClickOnTheTitleRescalesAndOnTheLegendOpensItsDialog) {
  Diagram &d = w.GetDiagram();
  std::strcpy(d.title, "Titel");
  // The title was written directly into the diagram; marking the layout dirty makes the next
  // painting compute its rectangle, which is used below.
  d.layoutDirty = true;
  InvalidateRect(w, nullptr, true);
  UpdateWindow(w);
  uitest::Pump();
  // Turns the middle of a page rectangle into a device point, the form that mouse input and the
  // hit test take.
  const auto centre = [&](const PageRect &r) {
    Point p;
    EXPECT_TRUE(w.PageToDevice((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2, p));
    return p;
  };
  ElementRef under;
  const Point title = centre(d.titleRect);
  w.HitTest(title, &under, 0);
  ASSERT_EQ(under.kind, ElemTitle);
  w.ModifyFlags(DiagFixedLimits, true);
  d.GetAxis(1, 0)->SetRange(-100, 100, 0);
  ASSERT_TRUE(SendMouseInput(w, WM_LBUTTONDBLCLK, title, MK_LBUTTON));
  EXPECT_FALSE(w.Flags() & DiagFixedLimits);
  EXPECT_LT(d.GetAxis(1, 0)->max, 100);
  EXPECT_EQ(w.ShowLayoutDialog(false), nullptr);
  EXPECT_EQ(w.ShowLegendDialog(false, -2), nullptr);

  PageRect legend;
  ASSERT_TRUE(d.LegendRect(legend));
  const Point inLegend = centre(legend);
  w.HitTest(inLegend, &under, 0);
  ASSERT_EQ(under.kind, ElemLegend);
  // Set again, as the double click on the title has cleared it; it must survive the one on the
  // legend.
  w.ModifyFlags(DiagFixedLimits, true);
  ASSERT_TRUE(SendMouseInput(w, WM_LBUTTONDBLCLK, inLegend, MK_LBUTTON));
  LegendeDialog *dialog = w.ShowLegendDialog(false, -2);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->Exists());
  EXPECT_TRUE(w.Flags() & DiagFixedLimits) << "a dialog opened: no rescaling";
}

// Positions are stored in a fixed order: curve styles, layout, legend, axes, polynomial. A dialog
// that is closed or was never opened gives kNoWindowPos, and reopening skips such a place, so one
// array serves for saving and restoring.
TEST_F(ToolDialogs, PositionsAreSavedInTheirOrderAndOnlyOpenDialogsComeBackThere) {
  LageDialog *layout = w.ShowLayoutDialog(true);
  PolynomDialog *poly = w.ShowPolynomDialog(true, 0);
  LegendeDialog *legend = w.ShowLegendDialog(true, -2);
  AchsenDialog *axes = w.ShowAxisDialog(true, 1, false);
  ASSERT_TRUE(layout && poly && legend && axes);
  Click(*legend, IDCANCEL); // closed: no position
  uitest::Pump();
  PlaceWindowAt(*layout, 100, 120, nullptr);
  PlaceWindowAt(*poly, 300, 40, nullptr);
  PlaceWindowAt(*axes, 220, 90, nullptr);
  // Filled with 1 so that an untouched place can be recognised: there are five dialogs, so the
  // sixth element must keep its 1.
  uint32_t saved[6] = {1, 1, 1, 1, 1, 1};
  ASSERT_EQ(w.GetToolDialogPositions(saved, 6), 5);
  EXPECT_EQ(saved[0], kNoWindowPos) << "curve styles";
  EXPECT_EQ(saved[1], PackPos(100, 120)) << "layout";
  EXPECT_EQ(saved[2], kNoWindowPos) << "legend";
  EXPECT_EQ(saved[3], PackPos(220, 90)) << "axes";
  EXPECT_EQ(saved[4], PackPos(300, 40)) << "polynomial";
  EXPECT_EQ(saved[5], 1u);
  uint32_t two[2] = {};
  // A shorter array gets only as many places as it has, and the answer is the number written.
  EXPECT_EQ(w.GetToolDialogPositions(two, 2), 2);
  KurvenDialog *curves = w.ShowCurveDialog(true, 1, 0);
  ASSERT_NE(curves, nullptr);
  PlaceWindowAt(*curves, 60, 70, nullptr);
  // With a count of 1 only the first place is written, and that is the curve style dialog opened
  // just before.
  ASSERT_EQ(w.GetToolDialogPositions(two, 1), 1);
  EXPECT_EQ(two[0], PackPos(60, 70)) << "curve styles";

  DiagPrnWin other(nullptr, "Datensatz 4");
  wintest::AddLine(other.GetDiagram(), 2, "Kurve");
  ASSERT_TRUE(other.Create());
  // Place 1 is the layout dialog; the other four are empty and must open nothing.
  const uint32_t onlyLayout[5] = {kNoWindowPos, PackPos(150, 60), kNoWindowPos, kNoWindowPos,
                                  kNoWindowPos};
  other.ReopenToolDialogs(onlyLayout, 5);
  LageDialog *reopened = other.ShowLayoutDialog(false);
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(reopened->GetWindowRect().left, 150);
  EXPECT_EQ(reopened->GetWindowRect().top, 60);
  EXPECT_EQ(other.ShowLegendDialog(false, -2), nullptr);
  EXPECT_EQ(other.ShowPolynomDialog(false, 0), nullptr);
  EXPECT_EQ(other.ShowAxisDialog(false, -2, false), nullptr);
  EXPECT_EQ(other.ShowCurveDialog(false, -1, 0), nullptr);
  // The axes and curve-style places open on the first axis and curve.
  const uint32_t axesAndCurves[4] = {PackPos(40, 50), kNoWindowPos, kNoWindowPos,
                                     PackPos(260, 30)};
  // Passing four places leaves the polynomial dialog, the fifth, out. Place 0 is the curve styles
  // and place 3 the axes.
  other.ReopenToolDialogs(axesAndCurves, 4);
  KurvenDialog *reopenedCurves = other.ShowCurveDialog(false, -1, 0);
  AchsenDialog *reopenedAxes = other.ShowAxisDialog(false, -2, false);
  ASSERT_TRUE(reopenedCurves && reopenedAxes);
  EXPECT_EQ(reopenedCurves->GetWindowRect().left, 40);
  EXPECT_EQ(reopenedCurves->GetWindowRect().top, 50);
  EXPECT_EQ(reopenedCurves->EditedCurve(), other.GetDiagram().GetCurve(0));
  EXPECT_EQ(reopenedAxes->GetWindowRect().left, 260);
  EXPECT_EQ(reopenedAxes->GetWindowRect().top, 30);
  EXPECT_EQ(reopenedAxes->CurrentAxisId(), 0);
  // The fixture's TearDown destroys only its own window, so this one is destroyed here.
  other.Destroy();
}

// Placing a dialog limits the position so that it can still be grabbed: an eighth of its width
// stays on the screen at the left and right, the top never goes above 0 and the caption stays
// above the lower edge. With a width of 400, the smallest left position is 50 - 400 = -350.
TEST_F(ToolDialogs, APlacedDialogStaysReachable) {
  LageDialog *layout = w.ShowLayoutDialog(true);
  ASSERT_NE(layout, nullptr);
  const int width = layout->GetWindowRect().Width();
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  // The distance from the window's top to its client area, which is the caption with the frame
  // above it.
  const int caption = layout->ClientToScreen({0, 0}).y - layout->GetWindowRect().top;
  struct Case {
    const char *what;
    int x, y, wantX, wantY;
  };
  // The second case lies exactly on the left limit and must not be moved. On a screen 1920 wide, a
  // dialog of 400 sent too far right ends at 1920 - 50 = 1870.
  const Case cases[] = {
      {"far left: an eighth stays", -500 - width, 20, width / 8 - width, 20},
      {"just visible", width / 8 - width, 30, width / 8 - width, 30},
      {"far right", screenWidth + 10, 40, screenWidth - width / 8, 40},
      {"above the top", 50, -30, 50, 0},
      {"below the bottom", 50, screenHeight + 5, 50, screenHeight - caption},
  };
  for (const Case &c : cases) {
    PlaceWindowAt(*layout, c.x, c.y, nullptr);
    EXPECT_EQ(layout->GetWindowRect().left, c.wantX) << c.what;
    EXPECT_EQ(layout->GetWindowRect().top, c.wantY) << c.what;
  }
  const Rect before = layout->GetWindowRect();
  // The empty position is no place to go to: the dialog stays where the last case has put it.
  PlaceWindowAtPackedPos(*layout, kNoWindowPos, nullptr);
  EXPECT_EQ(layout->GetWindowRect().left, before.left);
  EXPECT_EQ(layout->GetWindowRect().Width(), width) << "the size stays";
}

// Runs both ways of going: deleting the window object while it still has its window and dialogs,
// and destroying the window first. In the second case the lookups must answer null while the
// object is still alive.
TEST(ToolDialogsLifetime, AWindowGoingWithItsDialogsOpenTakesThemAlong) {
  uitest::Prompts prompts;
  for (bool destroyFirst : {false, true}) {
    auto w = std::make_unique<DiagPrnWin>(nullptr, "Datensatz 3");
    wintest::AddLine(w->GetDiagram(), 2, "Kurve");
    ASSERT_TRUE(w->Create());
    ASSERT_NE(w->ShowLayoutDialog(true), nullptr);
    ASSERT_NE(w->ShowLegendDialog(true, -2), nullptr);
    ASSERT_NE(w->ShowPolynomDialog(true, 0), nullptr);
    ASSERT_NE(w->ShowAxisDialog(true, 0, false), nullptr);
    ASSERT_NE(w->ShowCurveDialog(true, 0, 0), nullptr);
    if (destroyFirst) {
      w->Destroy();
      EXPECT_EQ(w->ShowLayoutDialog(false), nullptr) << "forgotten with the window";
      EXPECT_EQ(w->ShowAxisDialog(false, -2, false), nullptr);
      EXPECT_EQ(w->ShowCurveDialog(false, -1, 0), nullptr);
    }
    w.reset();
    // Handles messages that are still queued after the object is gone, so that a late one reaching
    // a dialog or its former owner would show up here.
    uitest::Pump();
  }
}

} // namespace

/*
 * Exercises DiagPrnWin, a window holding one diagram, from axis requests and menu state through
 * printing, copying into a plot and mouse dragging. The axis tests share a fixture whose parent
 * window counts change notices; the others build their own window, with any scripted prompts and
 * main window declared before it so that these outlive it. Modal questions are answered in
 * advance: a test queues the answer and then makes the call that asks. The mouse tests need a
 * fixed order: create, show, allow output, auto-scale and paint, and then turn page positions into
 * device points.
 */
#include "plot/window/diag_prn_win.h"

#include "base/datafile/clip_formats.h"
#include "diagram/axis/axis.h"
#include "diagram/axis/axis_group.h"
#include "platform/clipboard.h"
#include "platform/command_enabler.h"
#include "platform/controls/control.h"
#include "platform/menu.h"
#include "platform/mouse.h"
#include "platform/paint.h"
#include "plot/draw/drag_tracker.h"
#include "plot/props/support/modal_answer.h"
#include "plot/window/plot_window.h"
#include "plot/window/support/pdf_pixels.h"
#include "plot/window/support/window_fixture.h"
#include "ui/dialog/button_dialog.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

using namespace platform;

// A data window's diagram: axes in three groups, one curve of each group.
class AxisRequestTest : public ::testing::Test {
protected:
  // Axis ids run in threes, id = 3 * group + kind, so the ids 0 to 8 cover the three groups. The
  // range -50 to 50 is far wider than the curves, which makes a later auto-scale visible as a
  // maximum below 50.
  void SetUp() override {
    // Returning nullopt leaves the message unanswered by the hook; the parent still counts it,
    // which is what Notices() reads.
    parent.onMessage = [](test::TestWindow &, const Message &) { return std::nullopt; };
    w = std::make_unique<DiagPrnWin>(&parent, "Daten");
    Diagram &d = w->GetDiagram();
    // Starts at group 1, since a new window's diagram already has its axes of group 0.
    for (int g = 1; g < 3; ++g)
      for (int k = 0; k < 2; ++k) {
        AxisSpecRange spec;
        spec.Init(k, g);
        d.AddAxisCopy(spec);
      }
    for (int g = 0; g < 3; ++g) {
      Curve *c = wintest::AddLine(d, 2, "Kurve");
      // Bit g of the mask ties the curve to group g, giving 1, 2 and 4, so that each group has
      // data of its own to scale to.
      c->groupMask = static_cast<int16_t>(1 << g);
    }
    for (int id = 0; id < 9; ++id)
      if (Axis *a = d.GetAxisById(id))
        a->SetRange(-50, 50, 0);
  }
  int Notices() { return parent.Count(kMsgContentsChanged); }
  // The axis must exist, as the pointer is not checked.
  double Max(int id) { return w->GetDiagram().GetAxisById(id)->max; }

  // Declared before the window, so it is destroyed after it and the window's parent pointer stays
  // valid to the end.
  test::TestWindow parent;
  std::unique_ptr<DiagPrnWin> w;
};

// A negative id is read as a negated group mask: -5 stands for 5, binary 101, which scales groups
// 0 and 2 and leaves group 1 alone. The two scaled groups still cause a single notice.
TEST_F(AxisRequestTest, NegativeIdsAutoScaleTheGroupsOfTheirBits) {
  EXPECT_EQ(w->ExecAxisRequest({-5, 0, 0}, {}), 1);
  EXPECT_LT(Max(1), 50); // group 0
  EXPECT_EQ(Max(4), 50); // group 1 untouched
  EXPECT_LT(Max(7), 50); // group 2
  EXPECT_EQ(Notices(), 1);
  // Any bit pattern is a mask, the sign bit too: no crash, groups beyond the diagram ignored.
  EXPECT_EQ(w->ExecAxisRequest({INT32_MIN, 0, 0}, {}), 1);
}

// The third number of the request is a command when it is negative. From -10 downwards it links to
// axis -10 - command, so -13 means axis 3 and -40 means axis 30. The axis stores the target id
// plus one, which keeps 0 free for "not linked"; that is why the link reads 4.
TEST_F(AxisRequestTest, AxisCommandsLinkUnlinkFixAndDelete) {
  EXPECT_EQ(w->ExecAxisRequest({0, 1, -13}, {}), 1);
  EXPECT_EQ(w->GetDiagram().GetAxisById(0)->link, 4);
  // Taken after the first link, so that repeating the command can be shown to succeed without
  // another notice.
  const int notices = Notices();
  EXPECT_EQ(w->ExecAxisRequest({0, 1, -13}, {}), 1); // already linked: no change
  EXPECT_EQ(Notices(), notices);
  EXPECT_EQ(w->ExecAxisRequest({0, 1, -9}, {}), 1);
  EXPECT_EQ(w->GetDiagram().GetAxisById(0)->link, 0);
  EXPECT_EQ(w->ExecAxisRequest({0, 1, -9}, {}), 0);  // no link to remove
  EXPECT_EQ(w->ExecAxisRequest({0, 1, -40}, {}), 0); // no axis 30
  EXPECT_EQ(w->ExecAxisRequest({0, 1, -7}, {}), 0);
  // Command -4 fixes the limits and -5 releases them; both act on the window's flags and not on
  // axis 0 alone.
  EXPECT_EQ(w->ExecAxisRequest({0, 1, -4}, {}), 1);
  EXPECT_TRUE(w->Flags() & DiagFixedLimits);
  EXPECT_EQ(w->ExecAxisRequest({0, 1, -5}, {}), 1);
  EXPECT_FALSE(w->Flags() & DiagFixedLimits);
  // Command -3 deletes the axis. Asking again answers 0 because axis 7 is then gone.
  EXPECT_EQ(w->ExecAxisRequest({7, 1, -3}, {}), 1);
  EXPECT_EQ(w->GetDiagram().GetAxisById(7), nullptr);
  EXPECT_EQ(w->ExecAxisRequest({7, 1, -3}, {}), 0);
}

// The second number of the request selects the values to take over: 2 the minimum, 4 the maximum,
// 8 the step and 0x10 the label format. A value whose bit is missing is ignored, so the minimum of
// 0 passed with mask 4 leaves -50 in place.
TEST_F(AxisRequestTest, LimitsStepsAndLabelFormats) {
  // Equal minimum and maximum fit the axis to its data; the step stays as given.
  EXPECT_EQ(w->ExecAxisRequest({1, 2 | 4 | 8, 0}, {2, 2, 0.5, {}}), 1);
  const Axis *y = w->GetDiagram().GetAxisById(1);
  EXPECT_LE(y->min, 0.2);
  EXPECT_GE(y->max, 0.8);
  EXPECT_LT(y->max, 50);
  EXPECT_DOUBLE_EQ(y->step, 0.5);
  EXPECT_TRUE(w->Flags() & DiagFixedLimits);

  // Only a maximum: the minimum stays.
  w->ModifyFlags(DiagFixedLimits, false);
  EXPECT_EQ(w->ExecAxisRequest({0, 4, 0}, {0, 20, 0, {}}), 1);
  // Read again after axis 9 has been added, so the test relies on an axis keeping its address when
  // another one joins the diagram.
  const Axis *x = w->GetDiagram().GetAxisById(0);
  EXPECT_DOUBLE_EQ(x->min, -50);
  EXPECT_DOUBLE_EQ(x->max, 20);
  EXPECT_TRUE(w->Flags() & DiagFixedLimits);

  // A missing axis is made from the defaults of its kind and group.
  EXPECT_EQ(w->GetDiagram().GetAxisById(9), nullptr);
  // Id 9 is kind 0 of group 3, a group that SetUp did not fill.
  EXPECT_EQ(w->ExecAxisRequest({9, 2 | 4, 0}, {1, 3, 0, {}}), 1);
  ASSERT_NE(w->GetDiagram().GetAxisById(9), nullptr);
  EXPECT_DOUBLE_EQ(w->GetDiagram().GetAxisById(9)->max, 3);

  // Label formats: an invalid one answers 0 and notifies nothing.
  const int notices = Notices();
  EXPECT_EQ(w->ExecAxisRequest({0, 0x10, 0}, {0, 0, 0, "%(((("}), 0);
  EXPECT_EQ(Notices(), notices);
  EXPECT_EQ(w->ExecAxisRequest({0, 0x10, 0}, {0, 0, 0, ""}), 1);
  EXPECT_EQ(x->freeFormatOn, 0);
  EXPECT_TRUE(w->SetAxisTitle(0, "Zeit / s"));
  EXPECT_STREQ(x->title, "Zeit / s");
  EXPECT_FALSE(w->SetAxisTitle(29, "x"));
}

// Menu state and flags must agree. Automatic layout is the inverse of DiagFixedLayout, so its
// check mark is set while the flag is clear; the other two check marks follow their flags
// directly.
TEST_F(AxisRequestTest, SwitchesAndLogarithmicAxes) {
  CommandEnabler layout(7237), exact(7216), fixed(7217);
  w->CeAutoLayout(layout);
  EXPECT_EQ(layout.GetCheck(), BST_CHECKED);
  w->ModifyFlags(DiagFixedLayout, true);
  w->CeAutoLayout(layout);
  EXPECT_EQ(layout.GetCheck(), BST_UNCHECKED);
  const int notices = Notices();
  w->ToggleAutoLayout(); // fixed -> automatic repaints
  EXPECT_FALSE(w->Flags() & DiagFixedLayout);
  EXPECT_EQ(Notices(), notices + 1);
  w->ToggleFixedLimits();
  w->CeFixedLimits(fixed);
  EXPECT_EQ(fixed.GetCheck(), BST_CHECKED);
  w->ToggleExactLimits();
  w->CeExactLimits(exact);
  EXPECT_EQ(exact.GetCheck(), BST_CHECKED);
  // ModifyFlags answers the flags as they were before the change, so DiagExactLimits is still in
  // the result although this call clears it.
  EXPECT_EQ(w->ModifyFlags(DiagExactLimits, false), DiagFixedLimits | DiagExactLimits | 8u);

  // Log toggles: X of the first group, then back.
  w->SetOutputStopped(false);
  EXPECT_TRUE(w->ToggleLogAxis(0));
  EXPECT_GT(w->GetDiagram().GetAxis(0, 0)->type, AXIS_LINEAR);
  CommandEnabler log(0);
  w->LogAxisChecked(0, log);
  EXPECT_TRUE(log.IsEnabled());
  EXPECT_EQ(log.GetCheck(), BST_CHECKED);
  EXPECT_TRUE(w->ToggleLogAxis(0));
  EXPECT_EQ(w->GetDiagram().GetAxis(0, 0)->type, AXIS_LINEAR);
  EXPECT_EQ(w->GetAxisTypeCode(2, 0), -2);
  w->SetOutputStopped(true);
  // Reuses the enabler that was enabled above, so the window has to disable it actively; leaving
  // it untouched would fail.
  w->LogAxisChecked(0, log);
  EXPECT_FALSE(log.IsEnabled());
}

// Works without a created window: the diagram, its type and its layout are usable from
// construction on. Only the page mapping needs a device, and a memory DC supplies that.
TEST(DiagPrnWindow, TypesLayoutAndTheCopyIntoAPlot) {
  DiagPrnWin w(nullptr, "Daten");
  EXPECT_EQ(w.Flags(), DiagAutoLegend);
  EXPECT_EQ(w.AspectMode(), 1);
  EXPECT_NE(w.GetDiagram().GetAxis(1, 0), nullptr);
  w.GetDiagram().legendShown = 1;
  // Set to 0 so that the 1 expected below can only come from SetDiagramType.
  w.GetDiagram().reserved52 = 0; // as a diagram read from a file may hold it
  w.SetDiagramType(Diag3D);
  EXPECT_EQ(w.GetDiagram().type, Diag3D);
  EXPECT_EQ(w.GetDiagram().reserved52, 1);
  EXPECT_NE(w.GetDiagram().GetAxis(2, 0), nullptr);
  EXPECT_EQ(w.GetDiagram().legendShown, 1); // the legend survives
  w.SetDiagramType(Diag2D);
  wintest::AddLine(w.GetDiagram(), 2, "a");

  // The page's own proportions: a copy keeps its place, moved in by 0.025.
  MemoryDC dc({297, 210});
  w.SetOutputDC(&dc);
  ASSERT_TRUE(w.MapPage({0, 0, 297, 210}));
  // The DC is a local object, so the window is made to let go of it once the mapping has been
  // taken.
  w.SetOutputDC(nullptr);
  Diagram &d = w.GetDiagram();
  d.SetPosition(0.1, 0.2);
  d.SetSize(0.6, 0.5, 0);
  PlotWindow plot(nullptr, "Plot");
  // The copy is inset by 0.025 on each side: x becomes 0.1 + 0.025 = 0.125 and the width 0.6 - 2 *
  // 0.025 = 0.55. The vertical values follow the same rule, 0.225 and 0.45.
  Diagram *copy = w.CopyDiagramToWindow(plot, true);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(plot.Diagrams().Count(), 1);
  EXPECT_NEAR(copy->x, 0.125, 1e-9);
  EXPECT_NEAR(copy->y, 0.225, 1e-9);
  EXPECT_NEAR(copy->width, 0.55, 1e-9);
  EXPECT_NEAR(copy->height, 0.45, 1e-9);
  EXPECT_EQ(copy->curveCount, 1);

  // The default layout of a data window.
  w.DefaultLayout(d, 10, 15);
  LogFont f;
  w.GetBaseFont(f, 2);
  EXPECT_EQ(f.height, 100);
  // The left edge is 20 / 297 + 0.04, about 0.107. The width is whatever remains up to 0.95, about
  // 0.843, so the right edge stays at 0.95 wherever the left one falls.
  EXPECT_NEAR(d.x, 20.0 / 297 + 0.04, 1e-9);
  EXPECT_NEAR(d.width, 0.95 - d.x, 1e-9);
}

// The popup for the marked element exists only while something is marked, so the first call, made
// on a fresh window, answers null.
TEST(DiagPrnWindow, ObjectPopupAndClosingDuringAPrint) {
  drawtest::ConfigDir config;
  uitest::Prompts prompts;
  DiagPrnWin w(nullptr, "Daten");
  std::string name;
  EXPECT_EQ(w.BuildObjectMenu(name), nullptr);
  w.SetWindowPos(0, 0, 0, 400, 300, SWP_NOZORDER);
  ASSERT_TRUE(w.Create());
  w.GetDiagram().legendShown = 1;
  ElementRef legend;
  w.GetDiagram().MakeRef(&legend, ElemLegend, 0, 0);
  ASSERT_TRUE(w.MarkElement(legend, false));
  Menu *menu = w.BuildObjectMenu(name);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(name, "Legende");
  ASSERT_EQ(menu->GetItemCount(), 4);
  EXPECT_EQ(menu->GetText(0, MF_BYPOSITION), "&Bearbeiten\tEingabe");
  EXPECT_EQ(menu->GetItemId(3), CM_ELEMENT_DELETE);
  Menu bar;
  bar.AppendItem(0, 1, "Datei");
  // Inserted at position 0, so the popup takes the place of "Datei" and pushes it to the right.
  ASSERT_TRUE(w.InsertObjectMenu(bar, 0));
  EXPECT_EQ(bar.GetText(0, MF_BYPOSITION), "Legende");

  // Merged at the end of a menu each time it opens: the earlier popup goes first.
  Menu edit;
  edit.AppendItem(0, 7201, "A");
  edit.AppendItem(0, 7203, "B");
  CommandEnabler anchor(7203);
  anchor.SetMenu(&edit);
  // Two commands, a separator and the popup make 4 entries. The second round must give 4 again; if
  // the earlier popup and separator stayed, the menu would grow each time it opens.
  for (int round = 0; round < 2; ++round) {
    w.MergeObjectMenu(anchor, -1, kSubMenuByPosition | kSubMenuSeparatorBefore);
    ASSERT_EQ(edit.GetItemCount(), 4) << round;
    EXPECT_NE(edit.GetSubMenu(3), nullptr);
    EXPECT_EQ(edit.GetText(3, MF_BYPOSITION), "Legende");
  }

  CommandEnabler cut(CM_ELEMENT_CUT);
  // The enabler's address travels in the message, and the window answers by changing the object,
  // so it must live until SendMessage returns.
  w.SendMessage(MSG_COMMAND_ENABLE, 0, reinterpret_cast<LParam>(&cut));
  EXPECT_TRUE(cut.IsEnabled());

  w.SetPrinting(true);
  // Answering no keeps the print running and therefore refuses the close. After SetPrinting(false)
  // the window may close and no further answer is queued.
  prompts.AnswerMessageBox(IDNO, "Laufenden Ausdruck abbrechen?");
  EXPECT_FALSE(w.CanClose());
  EXPECT_EQ(prompts.Records().back().caption, "Applikationsdrucker");
  w.SetPrinting(false);
  EXPECT_TRUE(w.CanClose());
  w.Destroy();
}

// Prints to a PDF, renders it and measures the frame in pixels. The window is never created; the
// shape of its last mapped page stands in for the screen.
TEST(DiagPrnWindow, PrintsTheDataAreaAtTwentyEightAndTwentyMillimetresOnA4Landscape) {
  if (!wintest::HavePoppler())
    GTEST_SKIP() << "pdfinfo / pdftoppm missing";
  drawtest::ConfigDir config;
  uitest::Prompts prompts;
  wintest::MainWindow main;
  const std::string pdf = wintest::TempPath("orv_diagprn.pdf");
  main.PrintTo(pdf);
  DiagPrnWin w(nullptr, "Daten");
  wintest::AddLine(w.GetDiagram(), 2, "Messung");
  w.SetOutputStopped(false);
  ASSERT_TRUE(w.AutoScale(false));
  // The screen's shape decides the orientation.
  MemoryDC screen({600, 400});
  w.SetOutputDC(&screen);
  ASSERT_TRUE(w.MapPage({0, 0, 600, 400}));
  w.SetOutputDC(nullptr);
  PrintSettings answer = main.printer->Settings();
  answer.orientation = DMORIENT_LANDSCAPE;
  // Must be queued before PrintDiagram, which asks for the print setup before it prints.
  prompts.AnswerPrintSetup(answer);
  ASSERT_TRUE(w.PrintDiagram());
  EXPECT_FALSE(w.Printing());

  const std::string info = wintest::PdfInfo(pdf);
  // A4 landscape in points: 297 / 25.4 * 72 is about 842 and 210 / 25.4 * 72 about 595.
  EXPECT_NE(info.find("842 x 595 pts"), std::string::npos) << info;
  const size_t pages = info.find("Pages:");
  ASSERT_NE(pages, std::string::npos) << info;
  // Skips the six characters of "Pages:"; atoi passes over the blanks that follow.
  EXPECT_EQ(std::atoi(info.c_str() + pages + 6), 1) << info;
  const drawtest::Gray g = wintest::RenderPdf(pdf, 100);
  ASSERT_GT(g.width, 0);
  // The frame's left line: the column in the left third with the most dark pixels across the
  // middle rows; its bottom line likewise among the lower rows.
  const int left = wintest::DarkestColumn(g, 0, g.width / 3, g.height / 4, g.height * 3 / 4);
  const int bottom =
      wintest::DarkestRow(g, g.height * 2 / 3, g.height, g.width / 4, g.width * 3 / 4);
  // The page was rendered at 100 dots per inch, about 3.94 pixels per millimetre. The left edge is
  // thus expected near column 110 and the bottom edge near 79 pixels; the tolerance of 1.5 pixels
  // is about 0.4 mm.
  const double pxPerMm = 100 / 25.4;
  EXPECT_NEAR(left, 28 * pxPerMm, 1.5) << "left edge";
  // Rows count from the top, so the distance to the lower page edge is taken from the last row,
  // height - 1.
  EXPECT_NEAR(g.height - 1 - bottom, 20 * pxPerMm, 1.5) << "bottom edge";
  std::remove(pdf.c_str());
}

// No main window is set up here, and so no printer. That no answer is left pending proves that the
// message box really appeared.
TEST(DiagPrnWindow, WithoutAPrinterPrintingSaysSo) {
  uitest::Prompts prompts;
  DiagPrnWin w(nullptr, "Daten");
  prompts.AnswerMessageBox(IDOK, "Kann Drucker nicht ansprechen!");
  EXPECT_FALSE(w.PrintDiagram());
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
}

// Plot number 0 stands for a new plot. FindTargetPlot resets both numbers when plot 7 is missing,
// while ResolveTargetPlot goes on to name diagram 1, the first one of the plot to come.
TEST(DiagPrnWindow, AMissingTargetPlotBecomesANewOne) {
  uitest::Prompts prompts;
  DiagPrnWin w(nullptr, "Fit");
  PlotTarget target{7, 3};
  prompts.AnswerMessageBox(IDOK, "Ziel-Plot nicht gefunden - es wird ein neuer Plot erzeugt!");
  EXPECT_EQ(w.FindTargetPlot(target), nullptr);
  EXPECT_EQ(target.plot, 0);
  EXPECT_EQ(target.diagram, 0);
  PlotTarget current{7, 0};
  w.ResolveTargetPlot(current); // no plot window: a new plot, its first diagram
  EXPECT_EQ(current.plot, 0);
  EXPECT_EQ(current.diagram, 1);
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
}

TEST(DiagPrnWindow, PrintModeIsTheButtonPressed) {
  DiagPrnWin w(nullptr, "Daten");
  ASSERT_TRUE(w.Create());
  const struct {
    int button;
    int result;
  } cases[] = {{1286, 1}, {1287, 2}, {1288, 0}};
  for (const auto &c : cases) {
    // Has to exist before AskPrintMode, which returns only after a button has been pressed; the
    // lambda presses it while the dialog is open.
    plottest::ModalAnswer<ButtonDialog> answer(w, [&](ButtonDialog &d) {
      EXPECT_EQ(d.GetCaption(), "Datendiagramm drucken");
      d.SendMessage(WM_COMMAND, c.button, 0);
    });
    EXPECT_EQ(w.AskPrintMode(), c.result) << c.button;
    // Makes sure the dialog was shown, since a result of 0 alone could not tell.
    EXPECT_TRUE(answer.Answered());
  }
  w.Destroy();
}

// Follows one legend through marking, dragging, copying and pasting. The first click only marks
// it; a second press on the marked legend starts the drag.
TEST(DiagPrnWindow, MarksDragsCopiesAndPastesWithoutUndo) {
  drawtest::ConfigDir config;
  uitest::Prompts prompts;
  // Keeps the copies inside the process, away from the user's clipboard; it is switched back at
  // the end because the clipboard object is shared.
  Clipboard::Get().UseInProcessStore(true);
  DiagPrnWin w(nullptr, "Daten");
  Diagram &d = w.GetDiagram();
  wintest::AddLine(d, 2, "Messung");
  d.legendShown = 1;
  w.SetWindowPos(0, 0, 0, 600, 424, SWP_NOZORDER);
  ASSERT_TRUE(w.Create());
  w.Show(SW_SHOW);
  w.SetFocus();
  w.SetOutputStopped(false);
  ASSERT_TRUE(w.AutoScale(false));
  // The legend's rectangle and the page mapping are asked for below, so the window is painted
  // first.
  InvalidateRect(w, nullptr, true);
  UpdateWindow(w);
  uitest::Pump();
  ASSERT_TRUE(SendMouseInput(w, WM_MOUSEMOVE, {1, 1}, 0));
  Point at;
  PageRect legend;
  ASSERT_TRUE(d.LegendRect(legend));
  ASSERT_TRUE(w.PageToDevice((legend.x0 + legend.x1) / 2, (legend.y0 + legend.y1) / 2, at));
  ASSERT_TRUE(SendMouseInput(w, WM_LBUTTONDOWN, at, MK_LBUTTON));
  ASSERT_TRUE(SendMouseInput(w, WM_LBUTTONUP, at, 0));
  ElementRef r;
  ASSERT_TRUE(w.MarkedElement(r));
  EXPECT_EQ(r.kind, ElemLegend);
  const double x0 = d.legendX;
  ASSERT_TRUE(SendMouseInput(w, WM_LBUTTONDOWN, at, MK_LBUTTON));
  ASSERT_TRUE(SendMouseInput(w, WM_MOUSEMOVE, {at.x - 50, at.y}, MK_LBUTTON));
  ASSERT_TRUE(SendMouseInput(w, WM_LBUTTONUP, {at.x - 50, at.y}, 0));
  EXPECT_LT(d.legendX, x0);
  EXPECT_EQ(d.undoSnapshot, Diagram::UndoDisabled()); // a data window keeps no undo

  // Copy with the legend marked, change the heading, paste it back through the commands.
  std::strcpy(d.legendTitle, "Vorher");
  w.SendMessage(WM_COMMAND, CM_ELEMENT_COPY, 0);
  EXPECT_EQ(FindClipFormat(), CLIP_LEGEND);
  // Changed after the copy, so that the old heading can only return through the clipboard.
  std::strcpy(d.legendTitle, "Nachher");
  CommandEnabler paste(CM_ELEMENT_PASTE);
  w.SendMessage(MSG_COMMAND_ENABLE, 0, reinterpret_cast<LParam>(&paste));
  EXPECT_TRUE(paste.IsEnabled());
  w.SendMessage(WM_COMMAND, CM_ELEMENT_PASTE, 0);
  EXPECT_STREQ(d.legendTitle, "Vorher");
  // Nothing marked: the whole diagram goes; a data window does not paste a curve.
  w.UnmarkIf(&d, 0, -1);
  w.SendMessage(WM_COMMAND, CM_ELEMENT_COPY, 0);
  EXPECT_EQ(FindClipFormat(), CLIP_DIAGRAM);
  ElementRef curve;
  d.MakeRef(&curve, ElemCurve, 0, 0);
  ASSERT_TRUE(w.MarkElement(curve, false));
  w.SendMessage(WM_COMMAND, CM_ELEMENT_COPY, 0);
  EXPECT_EQ(FindClipFormat(), CLIP_CURVE);
  // The enabler was enabled for the legend above, so this shows the window disabling it for a
  // marked curve.
  w.SendMessage(MSG_COMMAND_ENABLE, 0, reinterpret_cast<LParam>(&paste));
  EXPECT_FALSE(paste.IsEnabled());
  w.Tracker().Reset();
  w.Destroy();
  Clipboard::Get().UseInProcessStore(false);
}

// While the left button drags, the status bar names the keys of the action.
TEST(DiagPrnWindow, DraggingShowsItsHints) {
  drawtest::ConfigDir config;
  wintest::MainWindow main{false};
  DiagPrnWin w(nullptr, "Daten");
  Diagram &d = w.GetDiagram();
  wintest::AddLine(d, 2, "Messung");
  d.legendShown = 1;
  w.SetWindowPos(0, 0, 0, 600, 424, SWP_NOZORDER);
  ASSERT_TRUE(w.Create());
  w.Show(SW_SHOW);
  w.SetFocus();
  w.SetOutputStopped(false);
  ASSERT_TRUE(w.AutoScale(false));
  InvalidateRect(w, nullptr, true);
  UpdateWindow(w);
  uitest::Pump();
  ASSERT_TRUE(SendMouseInput(w, WM_MOUSEMOVE, {1, 1}, 0));
  const std::string band = "Bereich wählen (Shift: verschieben, Strg: 3D-Bereich) / Übernehmen "
                           "(Shift: ohne Anpassung, Strg: Ausschnitt)";
  Point from, to;
  // Beside the diagram: nothing there to mark.
  ASSERT_TRUE(w.PageToDevice(0.01, 0.02, from));
  ASSERT_TRUE(w.PageToDevice(0.05, 0.06, to));
  // The press meets no element, so the move that follows draws a selection band and shows the
  // band's hint.
  ASSERT_TRUE(SendMouseInput(w, WM_LBUTTONDOWN, from, MK_LBUTTON));
  ASSERT_TRUE(SendMouseInput(w, WM_MOUSEMOVE, to, MK_LBUTTON));
  EXPECT_TRUE(main.ShowedStatus(band)) << ::testing::PrintToString(main.statusTexts);
  ASSERT_TRUE(SendMouseInput(w, WM_LBUTTONUP, to, 0));
  EXPECT_EQ(main.statusTexts.back(), "") << "the hint goes at the release";

  // Without the button, a move over the data area shows its axis values.
  Point inside;
  ASSERT_TRUE(w.PageToDevice(d.x + d.width / 2, d.y + d.effHeight / 2, inside));
  ASSERT_TRUE(SendMouseInput(w, WM_MOUSEMOVE, inside, 0));
  EXPECT_NE(main.statusTexts.back().find(" : "), std::string::npos) << main.statusTexts.back();
  EXPECT_EQ(w.LastMouseState().size(), 17u);

  // A marked element moved by the mouse.
  main.statusTexts.clear();
  Point at;
  PageRect legend;
  ASSERT_TRUE(d.LegendRect(legend));
  ASSERT_TRUE(w.PageToDevice((legend.x0 + legend.x1) / 2, (legend.y0 + legend.y1) / 2, at));
  ASSERT_TRUE(SendMouseInput(w, WM_LBUTTONDOWN, at, MK_LBUTTON));
  ASSERT_TRUE(SendMouseInput(w, WM_LBUTTONUP, at, 0));
  // The click before has marked the legend, so this press takes hold of it instead of starting a
  // band.
  ASSERT_TRUE(SendMouseInput(w, WM_LBUTTONDOWN, at, MK_LBUTTON));
  ASSERT_TRUE(SendMouseInput(w, WM_MOUSEMOVE, {at.x - 40, at.y}, MK_LBUTTON));
  EXPECT_TRUE(main.ShowedStatus("Ausrichten unterdrücken mit Strg-Taste"));
  EXPECT_FALSE(main.ShowedStatus(band));
  ASSERT_TRUE(SendMouseInput(w, WM_LBUTTONUP, {at.x - 40, at.y}, 0));
  w.Tracker().Reset();
  w.Destroy();
}

} // namespace

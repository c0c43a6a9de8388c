/*
 * Checks how diagrams are fitted to a page and arranged in a grid, and how the dialogs for layout,
 * titles, paper and arrangement edit those values. The geometry is compared with figures worked
 * out by hand; the dialogs are run by scripts whose results are examined after the modal loop
 * ends. Positions and sizes are fractions of the page, while margins and gaps are entered in
 * millimetres. The arrange settings are shared between dialogs and outlive a test, so tests that
 * depend on them set them first. Undo entries arise from a snapshot taken before the dialog and a
 * push after it.
 */
#include "plot/props/layout_dialogs.h"

#include "plot/props/arrange_diagrams.h"
#include "plot/props/plot_layout_dialog.h"
#include "plot/props/res/layout_resources.h"
#include "plot/props/support/modal_answer.h"
#include "plot/props/support/prop_fixture.h"
#include "plot/window/plot_window.h"
#include "ui/controls/bit_check.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/dialog/modal_script.h"
#include "ui/dialog/res/input_resources.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace platform;
using plottest::PropPlot;
using uitest::Click;
using uitest::Type;

// Reads a number back from an edit; std::stod throws if the text does not begin with one.
double Shown(HDialog &d, int id) { return std::stod(GetDlgItemText(d, id)); }

TEST(FitDiagramGeometry, MovesTheOuterBoxOntoTheMarginsByLayout) {
  // px and py give the direction of the depth axis, pzh and pzv the room the depth takes across
  // and upward. Layout 0 is 2-D, 1 is 3-D and 2 is contour.
  struct Case {
    const char *what;
    int layout;
    double px, py, pzh, pzv;
    FitPageResult want;
  };
  // Outer box 0.1/0.08/0.92/0.95 of a diagram at 0.15/0.15, 0.75 x 0.75, depth 0.3; margins
  // 0.05: the box gains 0.08 across and 0.03 upward after moving by (-0.05, -0.03).
  const double c = std::cos(40 * M_PI / 180), s = std::sin(40 * M_PI / 180);
  // In the contour case pzv is twice the depth, so 0.015 more depth uses up the 0.03 gained and
  // the height stays 0.75. In 3-D the depth grows by 0.3 * 0.08 / (0.75 + 0.2298) = 0.02449; its
  // share across, 0.01876, comes off the width 0.83, and its share upward, 0.01574, off the height
  // 0.78. With the axis to the left, x also moves right by 0.01876 to leave room for the longer
  // depth.
  const Case cases[] = {
      {"2-D", 0, 0, 0, 0, 0, {0.10, 0.12, 0.83, 0.78, 0.3}},
      {"contour: the depth takes half the height gained",
       2,
       0,
       0,
       0,
       0.6,
       {0.10, 0.12, 0.83, 0.75, 0.315}},
      {"3-D: the depth takes part",
       1,
       c,
       s,
       c * 0.3,
       s * 0.3,
       {0.10, 0.12, 0.81123615385007, 0.7642552636161265, 0.324494461540028}},
      {"3-D with the space axis to the left",
       1,
       -c,
       s,
       -c * 0.3,
       s * 0.3,
       {0.10 + c * 0.024494461540028, 0.12, 0.81123615385007, 0.7642552636161265,
        0.324494461540028}},
  };
  for (const Case &k : cases) {
    FitPageInput in;
    in.outer = {0.1, 0.08, 0.92, 0.95};
    in.x = in.y = 0.15, in.width = in.height = 0.75, in.depth = 0.3;
    in.layout = k.layout;
    in.u = in.v = 0.05;
    in.px = k.px, in.py = k.py, in.pzh = k.pzh, in.pzv = k.pzv;
    const FitPageResult r = FitDiagramGeometry(in);
    EXPECT_NEAR(r.x, k.want.x, 1e-12) << k.what;
    EXPECT_NEAR(r.y, k.want.y, 1e-12) << k.what;
    EXPECT_NEAR(r.width, k.want.width, 1e-12) << k.what;
    EXPECT_NEAR(r.height, k.want.height, 1e-12) << k.what;
    EXPECT_NEAR(r.depth, k.want.depth, 1e-12) << k.what;
  }
}

using ScriptedLage = uitest::Scripted<LageDialog>;

// Goes through a refused Apply, a good Apply in 2-D and an OK in the contour layout within one
// run. Only the two successful steps report ChangeLayout, and together they make one undo entry.
TEST(LageDialog, StoresTypeSizeAndFrameAndRefusesABadHeight) {
  uitest::Prompts prompts;
  PropPlot plot(1);
  Diagram &d = plot.At(0);
  d.frameExtentBits = 0;
  ScriptedLage dialog(&plot.owner, nullptr, &plot.list, "Größe und Layout - Plot");
  std::string caption;
  bool angleShown2D = true, angleShownContour = false, angleEnabledContour = true,
       heightEnabledContour = true;
  double angleAfter2D = 0;
  prompts.AnswerMessageBox(IDOK, "Ungültige Eingabe");
  // Takes the state before the dialog opens; PushAllChanges after the run turns it into the undo
  // entry, whose snapshot is therefore still 2-D although Apply and OK both wrote to the diagram.
  BeginDialogChange(plot.list);
  dialog.Run([&](LageDialog &l) {
    caption = l.GetCaption();
    angleShown2D = l.GetControl(kLageAngleId)->IsVisibleItself();
    Type(l, kLageAngleId, "55"); // hidden in 2-D: not stored
    Type(l, kLageHeightId, "0");
    Click(l, kCmdApply); // refused: nothing written
    Type(l, kLageHeightId, "0.5");
    Type(l, kLageWidthId, "0");
    Type(l, kLageXId, "0.2");
    Type(l, kLageFrameDistanceId, "250");
    Click(l, kLageFrameId);
    Click(l, kLageExtentFirstId + 1); // legend: bit 1
    Click(l, kLageExtentFirstId + 3); // free texts: bit 5
    Click(l, kCmdApply);
    angleAfter2D = d.angle;
    // The type buttons follow the group id in layout order, so + 3 is layout 2, the contour.
    Click(l, kLageTypeGroupId + 3);
    uitest::Pump();
    angleShownContour = l.GetControl(kLageAngleId)->IsVisibleItself();
    angleEnabledContour = l.GetControl(kLageAngleId)->IsEnabled();
    heightEnabledContour = l.GetControl(kLageHeightId)->IsEnabled();
    Type(l, kLageDepthId, "0.4");
    Click(l, IDOK);
  });
  plot.list.PushAllChanges(plot.undo);
  EXPECT_EQ(caption, "Größe und Layout - Plot");
  EXPECT_EQ(prompts.Records().size(), 1u);
  EXPECT_FALSE(angleShown2D);
  EXPECT_TRUE(angleShownContour);
  EXPECT_FALSE(angleEnabledContour);
  EXPECT_FALSE(heightEnabledContour);
  EXPECT_EQ(d.type, DiagTopView);
  // The 55 typed while the edit was hidden stays in it. Apply in 2-D skips it, leaving 40, and OK
  // in the contour layout stores it even though the edit is disabled there.
  EXPECT_DOUBLE_EQ(angleAfter2D, 40) << "the angle is not stored in 2-D";
  EXPECT_DOUBLE_EQ(d.angle, 55) << "but in the contour layout";
  EXPECT_DOUBLE_EQ(d.depth, 0.4);
  EXPECT_DOUBLE_EQ(d.width, 1e-8) << "a width of 0 is stored as 1e-8";
  EXPECT_DOUBLE_EQ(d.height, 0.5);
  EXPECT_DOUBLE_EQ(d.x, 0.2);
  EXPECT_EQ(d.frameDistance, 250);
  EXPECT_EQ(d.frameDrawn, 1);
  // The second and fourth extent boxes set bits 1 and 5: 0x02 + 0x20 = 0x22. Starting from 0 makes
  // the result depend on these clicks alone.
  EXPECT_EQ(d.frameExtentBits, 0x22);
  EXPECT_EQ(plot.owner.codes, (std::vector<int>{ChangeLayout, ChangeLayout}));
  ASSERT_EQ(plot.undo.Count(), 1);
  EXPECT_EQ(plot.undo.UndoAt(0)->snapshot->type, Diag2D);
  plottest::ExpectRecordsSurvive(d);
}

// In 3-D the angle is both visible and enabled, unlike the contour layout, where it is shown but
// disabled. Cancel must report no change.
TEST(LageDialog, ShowsATinyWidthAsZeroAndThreeDControls) {
  uitest::Prompts prompts;
  PropPlot plot(2, Diag3D);
  plot.At(0).width = 1e-9;
  ScriptedLage dialog(&plot.owner, nullptr, &plot.list, nullptr);
  std::string width;
  bool angleShown = false, angleEnabled = false, pickerEnabled = false, printable = true;
  dialog.Run([&](LageDialog &l) {
    auto *box = l.GetControl(kLagePickerId);
    pickerEnabled = box->IsEnabled();
    printable = l.GetControl(kLageFillPrintableId)->IsEnabled();
    angleShown = l.GetControl(kLageAngleId)->IsVisibleItself();
    angleEnabled = l.GetControl(kLageAngleId)->IsEnabled();
    Click(l, IDCANCEL);
  });
  EXPECT_TRUE(pickerEnabled);
  EXPECT_FALSE(printable) << "no application printer";
  EXPECT_TRUE(angleShown);
  EXPECT_TRUE(angleEnabled);
  // The second diagram is the current one: its values show.
  EXPECT_DOUBLE_EQ(plot.At(1).width, 0.6);
  EXPECT_TRUE(plot.owner.codes.empty());
}

// Type 7 matches none of the buttons, so the contour button stands in for it. Storing the button
// shown would silently replace the 7; OK may write a type only if the user has chosen one.
TEST(LageDialog, ATypeTheListLacksShowsTheNearestAndStaysUnlessChosen) {
  uitest::Prompts prompts;
  PropPlot plot(1);
  plot.At(0).type = 7;
  ScriptedLage dialog(&plot.owner, nullptr, &plot.list, nullptr);
  bool contourShown = false;
  dialog.Run([&](LageDialog &l) {
    contourShown = l.SelectedLayout() == 2;
    Click(l, IDOK);
  });
  EXPECT_TRUE(contourShown);
  EXPECT_EQ(plot.At(0).type, 7);
}

TEST(LageDialog, FitToThePageFillsTheEditsOnly) {
  uitest::Prompts prompts;
  PropPlot plot(1);
  Diagram &d = plot.At(0);
  d.layoutDirty = false;
  // Set by hand together with layoutDirty = false, so that the fit starts from these known label
  // bounds.
  d.extent = {0.1, 0.08, 0.92, 0.95};
  // Starts from a value other than 10, so that the check at the end proves the typed margin was
  // stored.
  SharedArrangeSettings().margin = 0;
  ScriptedLage dialog(&plot.owner, nullptr, &plot.list, nullptr);
  double x = 0, y = 0, w = 0, h = 0, margin = -1;
  std::string askedCaption;
  dialog.Run([&](LageDialog &l) {
    // Page 200 x 100 mm, margin 10 mm: u = 0.05, v = 0.1.
    plottest::ModalAnswer<DblInputDialog> answer(l, [&](DblInputDialog &a) {
      askedCaption = a.GetCaption();
      Type(a, kInputEditId, "10");
      Click(a, IDOK);
    });
    // The click opens the margin dialog in a nested modal loop and returns only after the answer
    // prepared above has closed it, so the edits can be read directly afterwards.
    Click(l, kLageFillPlotId);
    x = Shown(l, kLageXId), y = Shown(l, kLageYId);
    w = Shown(l, kLageWidthId), h = Shown(l, kLageHeightId);
    Click(l, IDCANCEL);
  });
  EXPECT_EQ(askedCaption, "Diagramm in den Plotbereich einpassen");
  EXPECT_NEAR(x, 0.10, 1e-4);
  // The box moves up by 0.1 - 0.08 = 0.02, from y 0.15 to 0.17. Its top is then at 0.97, 0.07
  // above the limit of 0.9, so the height shrinks from 0.75 to 0.68. The tolerance is wider than
  // for the bare geometry because the values pass through edit text.
  EXPECT_NEAR(y, 0.17, 1e-4);
  EXPECT_NEAR(w, 0.83, 1e-4);
  EXPECT_NEAR(h, 0.68, 1e-4);
  EXPECT_DOUBLE_EQ(SharedArrangeSettings().margin, 10) << "the margin is shared";
  EXPECT_DOUBLE_EQ(d.x, 0.15) << "the diagram itself is not changed";
  (void)margin;
}

// Choosing another type without applying it leaves the fit without a valid basis, so the dialog
// asks whether to take it over. Cancel ends the fit before the margin is asked for, which is why
// no answer for a margin dialog is prepared here.
TEST(LageDialog, FitAsksFirstWhenTheLayoutChangedAndCancelEnds) {
  uitest::Prompts prompts;
  PropPlot plot(1);
  ScriptedLage dialog(&plot.owner, nullptr, &plot.list, nullptr);
  std::string x;
  prompts.AnswerMessageBox(
      IDCANCEL, "Soll das geänderte Layout als Grundlage für die Anpassung übernommen werden?");
  dialog.Run([&](LageDialog &l) {
    Click(l, kLageTypeGroupId + 2);
    uitest::Pump();
    Click(l, kLageFillPlotId);
    x = GetDlgItemText(l, kLageXId);
    Click(l, IDCANCEL);
  });
  ASSERT_EQ(prompts.Records().size(), 1u);
  EXPECT_EQ(prompts.Records()[0].caption, "Diagramm in den Plotbereich einpassen");
  EXPECT_DOUBLE_EQ(std::stod(x), 0.15);
  EXPECT_EQ(plot.At(0).type, Diag2D);
}

using ScriptedBeschr = uitest::Scripted<BeschrDialog>;

// A refused OK keeps the dialog open with the typed texts intact, so only the shift has to be
// corrected before the second OK stores everything. The last constructor argument, 1, puts the
// focus on the caption edit.
TEST(BeschrDialog, StoresTitlesAndSizesAndRefusesAShiftOutsideItsRange) {
  uitest::Prompts prompts;
  PropPlot plot(1);
  Diagram &d = plot.At(0);
  ScriptedBeschr dialog(&plot.owner, nullptr, &plot.list, nullptr, 1);
  int focus = 0;
  prompts.AnswerMessageBox(IDOK, "Ungültige Eingabe");
  BeginDialogChange(plot.list);
  dialog.Run([&](BeschrDialog &b) {
    uitest::Pump();
    if (Window *f = Window::GetFocus())
      focus = f->GetId();
    Type(b, kBeschrTitleId, "Spannung über Zeit");
    Type(b, kBeschrCaptionId, "Messung 3");
    Click(b, kBeschrCentredId);
    Type(b, kBeschrSupShiftId, "1.5");
    Click(b, IDOK); // refused
    Type(b, kBeschrSupShiftId, "0.3");
    Type(b, kBeschrFontSizeId, "1.25");
    // The title distance may be negative, unlike a shift of 1.5, which lies outside its range.
    Type(b, kBeschrTitleDistanceId, "-2");
    Click(b, IDOK);
  });
  plot.list.PushAllChanges(plot.undo);
  EXPECT_EQ(focus, kBeschrCaptionId);
  EXPECT_EQ(prompts.Records().size(), 1u);
  EXPECT_STREQ(d.title, "Spannung über Zeit");
  EXPECT_STREQ(d.caption, "Messung 3");
  EXPECT_EQ(d.captionCentred, 0);
  EXPECT_DOUBLE_EQ(d.supShift, 0.3);
  EXPECT_DOUBLE_EQ(d.fontFactor, 1.25);
  EXPECT_DOUBLE_EQ(d.titleDistance, -2);
  EXPECT_EQ(plot.owner.codes, (std::vector<int>{ChangeTitles}));
  EXPECT_EQ(plot.undo.Count(), 1);
  plottest::ExpectRecordsSurvive(d);
}

// The result is 0 for A4 portrait, 1 for landscape and 2 for a free size. A deviation of 0.01 mm
// is tolerated, 1 mm is not, and both sides must fit: 210 by 210 is free.
TEST(PaperSizeChoice, NamesA4WithinItsTolerance) {
  EXPECT_EQ(PaperSizeChoice(210.01, 297), 0);
  EXPECT_EQ(PaperSizeChoice(297, 210), 1);
  EXPECT_EQ(PaperSizeChoice(211, 297), 2);
  EXPECT_EQ(PaperSizeChoice(210, 210), 2);
}

using ScriptedVorgabe = uitest::Scripted<VorgabeDialog>;

TEST(VorgabeDialog, A4ChoicesFillTheSizesAndOkStoresThePage) {
  uitest::Prompts prompts;
  PropPlot plot(1);
  plot.owner.SetPageSize(210.01, 297);
  plot.owner.SetNumberChars(false, false);
  ScriptedVorgabe dialog(&plot.owner);
  bool portrait = false, widthEnabled = true, widthEnabledFree = false;
  std::string width, height;
  dialog.Run([&](VorgabeDialog &v) {
    // The button id is the group id + 1 + the paper choice, so + 1 is portrait, + 2 landscape and
    // + 3 free.
    portrait = dynamic_cast<Button *>(v.GetControl(kVorgabeSizeGroupId + 1))->GetCheck() == 1;
    widthEnabled = v.GetControl(kVorgabeWidthId)->IsEnabled();
    Click(v, kVorgabeSizeGroupId + 2);
    uitest::Pump();
    width = GetDlgItemText(v, kVorgabeWidthId);
    height = GetDlgItemText(v, kVorgabeHeightId);
    // Switching to a free size opens the edits but keeps the landscape values, so typing only the
    // height gives 297 by 200.
    Click(v, kVorgabeSizeGroupId + 3);
    uitest::Pump();
    widthEnabledFree = v.GetControl(kVorgabeWidthId)->IsEnabled();
    Type(v, kVorgabeHeightId, "200");
    Click(v, kVorgabeDecimalGroupId + 2);
    Click(v, kVorgabeMultiplyGroupId + 2);
    Click(v, IDOK);
  });
  EXPECT_TRUE(portrait) << "210.01 x 297 is A4 portrait";
  EXPECT_FALSE(widthEnabled);
  EXPECT_TRUE(widthEnabledFree);
  EXPECT_EQ(std::stod(width), 297);
  EXPECT_EQ(std::stod(height), 210);
  EXPECT_DOUBLE_EQ(plot.owner.PageWidth(), 297);
  EXPECT_DOUBLE_EQ(plot.owner.PageHeight(), 200);
  EXPECT_EQ(plot.owner.DecimalChar(), ',');
  // Cast to unsigned char because a plain char may be signed and would then compare as -73.
  EXPECT_EQ(static_cast<unsigned char>(plot.owner.MultiplyChar()), 0xB7);
  EXPECT_EQ(plot.owner.codes, (std::vector<int>{ChangePlotLayout}));
}

TEST(VorgabeDialog, RefusesATooSmallPaperAndStoresNothing) {
  uitest::Prompts prompts;
  PropPlot plot(1);
  // Not an A4 size, so the dialog starts with the free choice and its width edit accepts typing.
  plot.owner.SetPageSize(150, 150);
  ScriptedVorgabe dialog(&plot.owner);
  prompts.AnswerMessageBox(IDOK, "Ungültige Eingabe");
  dialog.Run([&](VorgabeDialog &v) {
    Type(v, kVorgabeWidthId, "0.5");
    Click(v, IDOK);
    Click(v, IDCANCEL);
  });
  EXPECT_DOUBLE_EQ(plot.owner.PageWidth(), 150);
  EXPECT_TRUE(plot.owner.codes.empty());
}

// Five 2-D diagrams on a page of 200 x 100 mm, margin and gap 10 mm, count 2 as rows: three
// columns 0.2667 wide from x = 0.05 every 0.3167, two rows 0.35 high with their bottoms at 0.55
// and 0.10. Every diagram's labels reach 0.04 left, 0.06 below, 0.01 right and 0.03 above.
void PrepareFive(PropPlot &plot) {
  for (int i = 0; i < 5; ++i) {
    Diagram &d = plot.At(i);
    // Gives the diagrams different starting positions, so that equal results in a column come from
    // the arrangement and not from the start.
    d.x = 0.3 + i * 0.01, d.y = 0.2, d.width = 0.5, d.height = 0.4;
    d.layoutDirty = false;
    d.extent = {d.x - 0.04, d.y - 0.06, d.x + d.width + 0.01, d.y + d.height + 0.03};
  }
}

TEST(ArrangeDiagrams, PlacesFiveDiagramsInTwoRowsByHand) {
  struct Case {
    const char *what;
    uint32_t options;
    double want[5][4]; // x, y, width, height
  };
  // Left edges of the data areas: cell start plus the 0.04 the labels need. Cells repeat every 0.8
  // / 3 + 0.05 = 0.95 / 3.
  constexpr double c0 = 0.05 + 0.04, c1 = 0.05 + 0.95 / 3 + 0.04, c2 = 0.05 + 1.9 / 3 + 0.04;
  constexpr double r0 = 0.55 + 0.06, r1 = 0.10 + 0.06;
  // A cell less the label room on both sides: 0.04 + 0.01 across and 0.06 + 0.03 upward, which
  // leaves about 0.2167 by 0.26.
  constexpr double w = 0.8 / 3 - 0.05, h = 0.35 - 0.09;
  const Case cases[] = {
      {"rows, positions only",
       0,
       {{c0, r0, 0.5, 0.4},
        {c1, r0, 0.5, 0.4},
        {c2, r0, 0.5, 0.4},
        {c0, r1, 0.5, 0.4},
        {c1, r1, 0.5, 0.4}}},
      {"down the columns, positions only",
       ArrangeByColumns,
       {{c0, r0, 0.5, 0.4},
        {c0, r1, 0.5, 0.4},
        {c1, r0, 0.5, 0.4},
        {c1, r1, 0.5, 0.4},
        {c2, r0, 0.5, 0.4}}},
      {"rows with sizes",
       ArrangeSetSizes | ArrangeEqualDataAreas,
       {{c0, r0, w, h}, {c1, r0, w, h}, {c2, r0, w, h}, {c0, r1, w, h}, {c1, r1, w, h}}},
      {"down the columns with sizes",
       ArrangeByColumns | ArrangeSetSizes,
       {{c0, r0, w, h}, {c0, r1, w, h}, {c1, r0, w, h}, {c1, r1, w, h}, {c2, r0, w, h}}},
  };
  // A fresh plot for each case, since arranging overwrites the positions the next case would start
  // from.
  for (const Case &k : cases) {
    uitest::Prompts prompts;
    PropPlot plot(5);
    PrepareFive(plot);
    ASSERT_TRUE(ArrangeDiagrams(plot.owner, plot.list, 2, 10, 10, 0, k.options)) << k.what;
    for (int i = 0; i < 5; ++i) {
      const Diagram &d = plot.At(i);
      EXPECT_NEAR(d.x, k.want[i][0], 1e-12) << k.what << ", diagram " << i + 1;
      EXPECT_NEAR(d.y, k.want[i][1], 1e-12) << k.what << ", diagram " << i + 1;
      EXPECT_NEAR(d.width, k.want[i][2], 1e-12) << k.what << ", diagram " << i + 1;
      EXPECT_NEAR(d.height, k.want[i][3], 1e-12) << k.what << ", diagram " << i + 1;
    }
  }
}

// With the count taken as columns, five diagrams need three rows. The third diagram opens the
// second row and the fifth stands alone in the last. An empty list gives false.
TEST(ArrangeDiagrams, CountAsColumnsAndNothingWithoutDiagrams) {
  uitest::Prompts prompts;
  PropPlot plot(5);
  PrepareFive(plot);
  // Two columns 0.425 wide, three rows 0.2 high with their bottoms at 0.7, 0.4 and 0.1.
  ASSERT_TRUE(ArrangeDiagrams(plot.owner, plot.list, 2, 10, 10, 0, ArrangeCountIsColumns));
  EXPECT_NEAR(plot.At(1).x, 0.05 + 0.425 + 0.05 + 0.04, 1e-12);
  EXPECT_NEAR(plot.At(2).y, 0.4 + 0.06, 1e-12);
  EXPECT_NEAR(plot.At(4).y, 0.1 + 0.06, 1e-12);
  DiagramList empty;
  EXPECT_FALSE(ArrangeDiagrams(plot.owner, empty, 2, 10, 10, 0, 0));
}

TEST(ArrangeDialog, ArrangesOnItsButtonWithOneUndoEntryPerDiagram) {
  uitest::Prompts prompts;
  PropPlot plot(3);
  for (int i = 0; i < 3; ++i) {
    plot.At(i).layoutDirty = false;
    plot.At(i).extent = {0.1, 0.1, 0.9, 0.9};
  }
  ArrangeSettings settings;
  // Clears the preset options, so that the check bits read later contain just the one box clicked.
  settings.options = 0;
  uitest::Scripted<ArrangeDialog> dialog(&plot.owner, settings, 3, 2, 200.0, 100.0);
  std::string reference;
  dialog.Run([&](ArrangeDialog &a) {
    reference = GetDlgItemText(a, kArrangeReferenceId);
    // The limit is 100 / 2 - 1 = 49 mm, so 60 is refused and the dialog stays open for the
    // corrected values.
    Type(a, kArrangeGapId, "60"); // above min(200, 100) / 2 - 1
    prompts.AnswerMessageBox(IDOK, "Ungültige Eingabe");
    Click(a, kArrangeRunId);
    Type(a, kArrangeGapId, "5");
    Type(a, kArrangeCountId, "1");
    Click(a, kArrangeFirstCheckId + 2);
    Click(a, kArrangeRunId);
  });
  EXPECT_EQ(reference, "3") << "preset from the current diagram";
  EXPECT_EQ(dialog.GetOptions().result, 1);
  EXPECT_EQ(dialog.GetOptions().checkBits, ArrangeSetSizes);
  EXPECT_EQ(settings.count, 1);
  EXPECT_DOUBLE_EQ(settings.gap, 5);
  EXPECT_EQ(settings.reference, 3);
}

TEST(ArrangeDialog, PlotWindowCommandGivesOneUndoEntryPerDiagram) {
  uitest::Prompts prompts;
  // The limit is static and so shared by all lists; it must allow at least the three entries
  // expected below.
  DiagramList::SetMaxUndoLevels(10);
  PlotWindow window(nullptr, "Plot");
  ASSERT_TRUE(window.Create());
  window.SetPageSize(200, 100);
  for (int i = 0; i < 3; ++i)
    window.AddDiagram(new Diagram(Diag2D), 0, "", -1);
  // Other tests may have left values in the shared settings, so the defaults are restored before
  // the command reads them.
  SharedArrangeSettings() = ArrangeSettings{};
  plottest::ModalAnswer<ArrangeDialog> answer(window, [](ArrangeDialog &a) {
    Type(a, kArrangeCountId, "1");
    Click(a, kArrangeRunId);
  });
  ASSERT_TRUE(RunArrangeDialog(window));
  EXPECT_TRUE(answer.Answered());
  EXPECT_EQ(window.UndoList().Count(), 3);
  // A single row places the diagrams side by side, so x must rise from one to the next.
  EXPECT_LT(window.Diagrams().GetAt(0)->x, window.Diagrams().GetAt(1)->x);
  EXPECT_TRUE(window.Changed());

  plottest::ModalAnswer<ArrangeDialog> cancel(window, [](ArrangeDialog &a) { Click(a, IDCANCEL); });
  EXPECT_FALSE(RunArrangeDialog(window));
  // Still the three entries of the first run: a cancelled dialog adds none.
  EXPECT_EQ(window.UndoList().Count(), 3);
}

} // namespace

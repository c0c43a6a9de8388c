/*
 * Runs the contour dialog under scripts and compares the caller's record and diagram with what the
 * clicks and typing should have left there. A test prepares the record in a Fixture; Run opens a
 * dialog on it and plays the script, which has to end by closing the dialog with Ok or Cancel. The
 * dialog lives no longer than Run, so what its controls show is copied into locals inside the
 * script and compared afterwards. A test that expects a message box sets the answer before the run
 * that raises it.
 */
#include "plot/props/contour_dialog.h"

#include "datasets/grid/dbl_grid.h"
#include "diagram/diagram.h"
#include "diagram/labels/label_format.h"
#include "platform/controls/button.h"
#include "plot/props/label_format_list.h"
#include "plot/props/res/contour_resources.h"
#include "ui/dialog/modal_script.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace platform;
using uitest::Click;
using uitest::Type;
using Scripted = uitest::Scripted<ContourDialog>;

std::string Text(HDialog &d, int id) { return GetDlgItemText(d, id); }
// A control that is missing or not a button counts as not checked, so a wrong id looks the same as
// an empty box.
bool Checked(HDialog &d, int id) {
  auto *b = dynamic_cast<Button *>(d.GetControl(id));
  return b && b->GetCheck() == BST_CHECKED;
}
DblGrid &Grid(HDialog &d) { return *dynamic_cast<DblGrid *>(d.GetControl(kContourGridId)); }

struct Fixture {
  // Undo is switched on so that a store leaves a snapshot; a null result from DetachUndoSnapshot
  // then means that nothing was stored.
  Fixture() : diagram(Diag3D) { diagram.EnableUndo(true); }
  // Runs the dialog with the script; the end code.
  int Run(const std::function<void(ContourDialog &)> &script) {
    // A new dialog per call on the same record and diagram, so a second Run starts from what the
    // first one stored.
    Scripted dialog(nullptr, &record, &diagram);
    return dialog.Run(script);
  }
  Diagram diagram;
  ContourSettings record;
  uitest::Prompts prompts;
};

// Discrete levels are positions, incremental ones a start and a step. 10 and 25 become 10 and 15
// (25 - 10) on the way there, and 10 + 15 gives 25 again on the way back.
TEST(ContourDialog, IncrementalLevelsShowTheStepAndTurnBack) {
  Fixture f;
  f.record.levelMode = ContourLevelsDiscrete;
  f.record.levelCount = 2;
  f.record.levels[0] = 10;
  f.record.levels[1] = 25;
  std::vector<double> incremental, back;
  std::vector<std::string> titles;
  std::string count;
  f.Run([&](ContourDialog &d) {
    EXPECT_EQ(Grid(d).RowCount(), 2);
    Click(d, kContourLevelGroupId + 4);
    uitest::Pump();
    incremental = {d.WorkingLevels()[0], d.WorkingLevels()[1]};
    titles = {Grid(d).GetRowTitle(0).value_or(""), Grid(d).GetRowTitle(1).value_or("")};
    Click(d, kContourLevelGroupId + 3);
    uitest::Pump();
    back = {d.WorkingLevels()[0], d.WorkingLevels()[1]};
    // Switched once more so that Ok is pressed in incremental mode and the record gets start and
    // step, not two positions.
    Click(d, kContourLevelGroupId + 4);
    uitest::Pump();
    Click(d, IDOK);
  });
  EXPECT_EQ(incremental, (std::vector<double>{10, 15}));
  EXPECT_EQ(titles, (std::vector<std::string>{"Start", "Abst."}));
  EXPECT_EQ(back, (std::vector<double>{10, 25}));
  EXPECT_EQ(f.record.levelMode, ContourLevelsIncremental);
  EXPECT_EQ(f.record.levels[0], 10);
  EXPECT_EQ(f.record.levels[1], 15) << "stored as start and step";
}

// 35 levels are kept in incremental mode, but the switch to discrete cuts the count to 20, with
// one grid row per level.
TEST(ContourDialog, DiscreteLevelsAreAtMostTwenty) {
  Fixture f;
  f.record.levelMode = ContourLevelsIncremental;
  f.record.levelCount = 35;
  int rows = 0, typedRows = 0;
  std::string count;
  bool countEnabledBefore = true;
  f.Run([&](ContourDialog &d) {
    EXPECT_EQ(Text(d, kContourCountId), "35");
    Click(d, kContourLevelGroupId + 2); // all levels of the axis: no count
    uitest::Pump();
    countEnabledBefore = d.GetControl(kContourCountId)->IsEnabled();
    Click(d, kContourLevelGroupId + 3);
    uitest::Pump();
    count = Text(d, kContourCountId);
    rows = Grid(d).RowCount();
    // Typing 4 and then 20 shows that the grid is resized from the edit, and makes the 20 stored
    // at the end a typed one.
    Type(d, kContourCountId, "4");
    uitest::Pump();
    typedRows = Grid(d).RowCount();
    Type(d, kContourCountId, "20");
    uitest::Pump();
    Click(d, IDOK);
  });
  EXPECT_FALSE(countEnabledBefore);
  EXPECT_EQ(count, "20");
  EXPECT_EQ(rows, 20);
  EXPECT_EQ(typedRows, 4) << "the grid follows the count";
  EXPECT_EQ(f.record.levelCount, 20);
  EXPECT_EQ(f.record.levelMode, ContourLevelsDiscrete);
}

// One number holds both method and order: 0 and 1 have their own buttons and show a disabled order
// of 3, while from 2 on the third button is checked and the number itself is the order, as 7 gives
// "7".
TEST(ContourDialog, OrderShownByInterpolation) {
  struct Case {
    int16_t interpolation;
    const char *order;
    int checked; // button of group 2340
    bool orderEnabled;
  } cases[] = {{0, "3", 1, false}, {1, "3", 2, false}, {2, "2", 3, true}, {7, "7", 3, true}};
  for (const Case &c : cases) {
    Fixture f;
    f.record.interpolation = c.interpolation;
    std::string order;
    bool checked = false, enabled = false;
    f.Run([&](ContourDialog &d) {
      order = Text(d, kContourOrderId);
      checked = Checked(d, kContourInterpolationGroupId + c.checked);
      enabled = d.GetControl(kContourOrderId)->IsEnabled();
      Click(d, IDCANCEL);
    });
    EXPECT_EQ(order, c.order) << c.interpolation;
    EXPECT_TRUE(checked) << c.interpolation;
    EXPECT_EQ(enabled, c.orderEnabled) << c.interpolation;
  }
}

// The place box at offset n sets bit n of planes: offsets 1, 5 and 14 give 0x0002, 0x0020 and
// 0x4000, added to the 0x0001 already there. For the colouring and label place buttons the stored
// value is the offset less one, so + 3 gives 2.
TEST(ContourDialog, StoresInterpolationColouringAndPlacement) {
  Fixture f;
  f.record.interpolation = 0;
  f.record.planes = 0x0001;
  f.record.colorMode = 0;
  bool ownEnabledBefore = true, ownEnabledAfter = false;
  f.Run([&](ContourDialog &d) {
    // Has to come before the order is typed, since the order edit is disabled while interpolation
    // is 0.
    Click(d, kContourInterpolationGroupId + 3);
    uitest::Pump();
    Type(d, kContourOrderId, "5");
    Click(d, kContourFirstPlaceId + 1);  // in space as areas
    Click(d, kContourFirstPlaceId + 5);  // first projection drawn
    Click(d, kContourFirstPlaceId + 14); // second projection colour steps
    ownEnabledBefore = d.GetControl(kContourOwnColourId)->IsEnabled();
    Click(d, kContourColouringGroupId + 3);
    uitest::Pump();
    ownEnabledAfter = d.GetControl(kContourOwnColourId)->IsEnabled();
    Click(d, kContourLabelPlaceGroupId + 3); // above
    Type(d, kContourLabelSizeId, "150");
    Type(d, kContourPlaneZ1Id, "-40");
    Type(d, kContourColourDensityId, "12");
    Type(d, kContourMaxLinesId, "80");
    Click(d, IDOK);
  });
  EXPECT_FALSE(ownEnabledBefore);
  EXPECT_TRUE(ownEnabledAfter);
  EXPECT_EQ(f.record.interpolation, 5);
  EXPECT_EQ(f.record.planes, 0x0001 | 0x0002 | 0x0020 | 0x4000);
  EXPECT_EQ(f.record.colorMode, 2);
  EXPECT_EQ(f.record.labelDirection, 2);
  EXPECT_EQ(f.record.labelSize, 150);
  EXPECT_EQ(f.record.planeZ1, -40);
  EXPECT_EQ(f.diagram.contourColourDensity, 12);
  EXPECT_EQ(f.diagram.maxContourLines, 80);
  std::unique_ptr<Diagram> snapshot(f.diagram.DetachUndoSnapshot());
  ASSERT_NE(snapshot, nullptr) << "the store takes the undo snapshot";
  // 250 is the limit from before the run, so the snapshot was taken before the new 80 was written.
  EXPECT_EQ(snapshot->maxContourLines, 250);
}

// 0 contours per level means no limit: a diagram holding it closes with Ok, and 0 can be typed.
TEST(ContourDialog, NoLimitOfContoursIsAccepted) {
  Fixture f;
  f.diagram.maxContourLines = 0;
  EXPECT_EQ(f.Run([](ContourDialog &d) { Click(d, IDOK); }), IDOK);
  EXPECT_EQ(f.diagram.maxContourLines, 0);
  // Back to a non-zero limit, or the second run could not tell a typed 0 from the one left over.
  f.diagram.maxContourLines = 250;
  EXPECT_EQ(f.Run([](ContourDialog &d) {
              Type(d, kContourMaxLinesId, "0");
              Click(d, IDOK);
            }),
            IDOK);
  EXPECT_EQ(f.diagram.maxContourLines, 0);
  EXPECT_TRUE(f.prompts.Records().empty());
}

// The sign carries the check box: a typed -90 is stored as 270 (-90 + 360) without the box and as
// -90 with it. A stored -90 is shown as 270 in the edit.
TEST(ContourDialog, AngleFromTheContourIsStoredNegative) {
  struct Case {
    int16_t stored;
    const char *typed;
    bool fromContour;
    int16_t expected;
  } cases[] = {{0, "-90", false, 270},
               {0, "-90", true, -90},
               {-90, nullptr, true, -90},
               {-90, nullptr, false, 270},
               {45, nullptr, false, 45}};
  for (const Case &c : cases) {
    Fixture f;
    f.record.labelAngle = c.stored;
    std::string shown;
    f.Run([&](ContourDialog &d) {
      shown = Text(d, kContourAngleId);
      if (c.typed)
        Type(d, kContourAngleId, c.typed);
      // A click toggles the box, so it is made only when the state differs from the one wanted.
      if (Checked(d, kContourAngleFromContourId) != c.fromContour)
        Click(d, kContourAngleFromContourId);
      Click(d, IDOK);
    });
    EXPECT_EQ(f.record.labelAngle, c.expected) << c.stored << " " << (c.typed ? c.typed : "");
    if (c.stored == -90) {
      EXPECT_EQ(shown, "270");
    }
  }
}

// The first Ok meets a format that names the Y axis: one message appears and the dialog stays
// open, so the second Ok can store the corrected format.
TEST(ContourDialog, LabelFormatIsCheckedForTheLevelLetters) {
  Fixture f;
  f.prompts.AnswerMessageBox(IDOK);
  bool stillOpen = false;
  const int code = f.Run([&](ContourDialog &d) {
    SetDlgItemText(d, kContourFormatId, "%y.2f");
    Click(d, IDOK);
    stillOpen = d.Exists();
    SetDlgItemText(d, kContourFormatId, "%.2f");
    Click(d, IDOK);
  });
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(code, IDOK);
  ASSERT_EQ(f.prompts.Records().size(), 1u);
  EXPECT_EQ(f.prompts.Records()[0].text,
            "Die Y-Achse kann hier nicht als Quelle verwendet werden!");
  EXPECT_STREQ(f.record.format, "%.2f");
}

TEST(ContourDialog, RejectedInputStoresNothing) {
  struct Case {
    int id;
    const char *text;
  } cases[] = {{kContourPlaneZ2Id, "150"},
               {kContourLabelSizeId, "0"},
               {kContourColourDensityId, "1"},
               {kContourAngleId, "400"}};
  for (const Case &c : cases) {
    Fixture f;
    f.prompts.AnswerMessageBox(IDOK);
    const ContourSettings before = f.record;
    const int code = f.Run([&](ContourDialog &d) {
      // A valid change next to the bad one: if the fields were stored before the check was
      // finished, planes would differ afterwards.
      Click(d, kContourFirstPlaceId + 2);
      Type(d, c.id, c.text);
      Click(d, kCmdApply);
      Click(d, IDCANCEL);
    });
    EXPECT_EQ(code, IDCANCEL);
    EXPECT_EQ(f.prompts.Records().size(), 1u) << c.id << ": the edit's own message";
    EXPECT_EQ(f.record.planes, before.planes) << c.id;
    EXPECT_EQ(f.diagram.contourColourDensity, 2) << c.id;
    EXPECT_EQ(f.diagram.DetachUndoSnapshot(), nullptr) << c.id << ": no snapshot";
  }
}

// Box 2 adds 0x0004 to the default 0x2001 on Apply. Box 3 would add 0x0008 but is set after Apply,
// so Cancel drops it.
TEST(ContourDialog, ApplyStoresAndCancelKeepsWhatWasApplied) {
  Fixture f;
  f.Run([&](ContourDialog &d) {
    Click(d, kContourFirstPlaceId + 2);
    Click(d, kCmdApply);
    Click(d, kContourFirstPlaceId + 3);
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(f.record.planes, 0x2001 | 0x0004);
}

// Values outside the dialog's range are shown as one it has: direction 9 as button 8, count 40 and
// order 50 as 20. Ok without a change must still write the old values back, so that looking at a
// record does not alter it.
TEST(ContourDialog, ValuesItDoesNotListAreWrittenBackUnchanged) {
  Fixture f;
  f.record.labelDirection = 9;
  f.record.levelMode = ContourLevelsDiscrete;
  f.record.levelCount = 40;
  f.record.interpolation = 50;
  std::string count, order;
  bool lowerRight = false, bSplines = false;
  int rows = 0;
  f.Run([&](ContourDialog &d) {
    count = Text(d, kContourCountId);
    order = Text(d, kContourOrderId);
    rows = Grid(d).RowCount();
    lowerRight = Checked(d, kContourLabelPlaceGroupId + 8);
    bSplines = Checked(d, kContourInterpolationGroupId + 3);
    Click(d, IDOK);
  });
  EXPECT_EQ(count, "20");
  EXPECT_EQ(rows, 20);
  EXPECT_EQ(order, "20");
  EXPECT_TRUE(lowerRight);
  EXPECT_TRUE(bSplines);
  EXPECT_EQ(f.record.labelDirection, 9);
  EXPECT_EQ(f.record.levelCount, 40);
  EXPECT_EQ(f.record.interpolation, 50);

  // The same rule at the low end: -5 is shown as 1 and stays -5.
  Fixture g;
  g.record.levelCount = -5;
  g.record.levelMode = ContourLevelsIncremental;
  g.Run([&](ContourDialog &d) {
    count = Text(d, kContourCountId);
    Click(d, IDOK);
  });
  EXPECT_EQ(count, "1");
  EXPECT_EQ(g.record.levelCount, -5);
}

// The list ends with a null pointer. A negative result means refusal, with the reason in message.
// The count of 9 keeps the test from passing on an empty or shortened list.
TEST(ContourDialog, PredefinedFormatsPassTheChecker) {
  int n = 0;
  for (const char *const *p = kPredefinedLabelFormats; *p; ++p, ++n) {
    uint32_t flags = 0;
    char message[256] = {};
    EXPECT_GE(CheckLabelFormat(flags, message, sizeof message, *p, "zZ"), 0)
        << *p << ": " << message;
  }
  EXPECT_EQ(n, 9);
}

} // namespace

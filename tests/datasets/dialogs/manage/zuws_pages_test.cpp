// The management dialog's pages: re-dimensioning and its refusal, 3D to 2D, the comment, the
// array transfers by mode, the commands on the source, the preview's curve switches and the grid.

#include "zuws_fixture.h"

#include "support/dialog_answer.h"

#include "datasets/grid/dset_grid.h"
#include "datasets/grid/grid_parts.h"
#include "datasets/model/plot_selection.h"
#include "app/mdi/dmdi_child.h"
#include "app/mdi/window_ids.h"
#include "platform/controls/button.h"
#include "plot/control/diag_control.h"
#include "ui/colour/color_pick_button.h"
#include "ui/colour/color_picker.h"
#include "ui/controls/dset_list.h"
#include "ui/controls/radio_group.h"
#include "ui/edit/hedit.h"
#include "ui/edit/typed_edit.h"

#include <cstring>

using namespace platform;

namespace {

// Picks the source by its set index, not by its line, then sends the notification that a user's
// click would cause. If the set is not listed, the selection stays as it was and the notification
// still goes out.
void SelectSource(ZuwsDialog *d, int set) {
  DListBox *list = d->SourceList();
  for (int i = 0; i < list->GetCount(); ++i)
    if (list->ValueAt(i) == set)
      list->SetSelIndex(i);
  d->SendMessage(WM_COMMAND, CommandWParam(kZuwsSourceList, LBN_SELCHANGE),
                 static_cast<LParam>(list->GetHandle()));
}

TEST_F(ZuwsTest, DimensionsByForm) {
  struct Case {
    const char *what;
    int form;
    uint32_t nx, ny;
    std::vector<double> x, y; // expected
    uint32_t zCount;
  };
  // Each round starts with three X and two Y values. An array whose length already fits is kept
  // and the other is replaced by zeros: length 3 keeps X and clears Y, length 2 clears X and keeps
  // {7, 8}. The surface of 2 x 4 gets 2 * 4 = 8 elements in Z.
  const Case cases[] = {
      {"2D keeps an X of that length and zeroes Y", 0, 3, 0, {1, 2, 3}, {0, 0, 0}, 0},
      {"2D of another length keeps a Y of that length", 0, 2, 0, {0, 0}, {7, 8}, 0},
      {"3D line", 1, 3, 0, {1, 2, 3}, {0, 0, 0}, 3},
      {"surface", 2, 2, 4, {0, 0}, {0, 0, 0, 0}, 8},
  };
  ZuwsDialog *d = Open(kZuwsPageLayout, 0);
  ASSERT_NE(d, nullptr);
  for (const Case &c : cases) {
    // Apply changed the arrays in the round before, so X, Y and the modified flag are put back
    // before each case.
    BrelixData *set = Client()->DataSet(0);
    set->X = Values({1, 2, 3});
    set->Y = Values({7, 8});
    set->SetFlags(true, DsModified);
    d->SelectDataSet(0, true);
    // The form buttons' ids follow the group's id: form 0 is kZuwsForm + 1, form 2 is kZuwsForm +
    // 3.
    Control<Button>(d, kZuwsForm + 1 + c.form)->Click();
    uitest::Pump();
    EXPECT_EQ(d->Form(), c.form) << c.what;
    Control<ASTEdit>(d, kZuwsXLength)->ShowValue(c.nx);
    // Only a surface has a Y length of its own; for the other forms one length serves all arrays.
    if (c.form == 2)
      Control<ASTEdit>(d, kZuwsYLength)->ShowValue(c.ny);
    Click(d, kZuwsApply);
    EXPECT_EQ(Read(set->X), c.x) << c.what;
    EXPECT_EQ(Read(set->Y), c.y) << c.what;
    EXPECT_EQ(set->Z.Count(), c.zCount) << c.what;
    if (c.form == 2) {
      EXPECT_EQ(set->Z.Rank(), 2) << c.what;
    }
    EXPECT_FALSE(set->flags & DsModified) << c.what;
    EXPECT_FALSE(d->GetControl(kZuwsUnsaved)->IsVisible()) << c.what;
  }
  EXPECT_EQ(prompts.Records().size(), 0u);
}

TEST_F(ZuwsTest, TooLargeASurfaceIsRefusedWithTheLimits) {
  ZuwsDialog *d = Open(kZuwsPageLayout, 0);
  ASSERT_NE(d, nullptr);
  Control<Button>(d, kZuwsForm + 3)->Click();
  uitest::Pump();
  // 100000 x 10000 makes 1000000000 elements, above the limit of 536870911. The message keeps one
  // of the two lengths and divides the limit by it, rounding down: 536870911 / 100000 gives 5368
  // and 536870911 / 10000 gives 53687.
  Control<ASTEdit>(d, kZuwsXLength)->ShowValue(100000);
  Control<ASTEdit>(d, kZuwsYLength)->ShowValue(10000);
  prompts.AnswerMessageBox(IDOK, "Die maximale Zahl von Elementen eines Arrays beträgt "
                                 "536870911:\n   z.B. 100000 x 5368  oder  53687 x 10000.");
  Click(d, kZuwsApply);
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
  ASSERT_FALSE(prompts.Records().empty());
  EXPECT_EQ(prompts.Records().back().caption, kZuwsErrorCaption);
  // The refusal comes before any change to the set: X still has its three old values, and the
  // focus goes to a dimension field for another try.
  EXPECT_EQ(Read(Client()->DataSet(0)->X), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(Window::GetFocus(), d->GetControl(kZuwsZFirst));
}

TEST_F(ZuwsTest, GridOfOneColumnOrRowBecomesACurveNamedByItsConstant) {
  struct Case {
    const char *what;
    std::vector<double> x, y;
    uint32_t z0, z1;
    std::vector<double> wantX;
    const char *suffix;
  };
  // The axis with several values becomes the curve's X and Z becomes its Y. In the 4 x 1 case X
  // stays as it is; in the 1 x 3 case the old Y {5, 6, 7} moves into X. The single value of the
  // other axis would be lost, so it goes into the comment.
  const Case cases[] = {
      {"one column", {1, 2, 3, 4}, {2.5}, 4, 1, {1, 2, 3, 4}, "Gitter, X=2.5"},
      {"one row", {0.5}, {5, 6, 7}, 1, 3, {5, 6, 7}, "Gitter, Y=0.5"},
  };
  ZuwsDialog *d = Open(kZuwsPageLayout, 1);
  ASSERT_NE(d, nullptr);
  for (const Case &c : cases) {
    BrelixData *set = Client()->DataSet(1);
    set->SetComment("Gitter");
    set->X = Values(c.x);
    set->Y = Values(c.y);
    const uint32_t counts[2] = {c.z0, c.z1};
    set->Z = Arry(ArrDouble, 2, counts);
    // Z counts up from 10, so a wrong order or a skipped element shows in the resulting Y.
    for (uint32_t i = 0; i < c.z0 * c.z1; ++i)
      reinterpret_cast<double *>(set->Z.Data())[i] = 10 + i;
    set->noZ = 0;
    // Set 1 was changed behind the dialog's back while it was current. Going to set 0 and back
    // makes the dialog take in the new shape, on which the state of the 2D button depends.
    d->SelectDataSet(0, true);
    d->SelectDataSet(1, true);
    EXPECT_TRUE(d->GetControl(kZuwsTo2D)->IsEnabled()) << c.what;
    Click(d, kZuwsTo2D);
    EXPECT_EQ(Read(set->X), c.wantX) << c.what;
    std::vector<double> z;
    for (uint32_t i = 0; i < c.z0 * c.z1; ++i)
      z.push_back(10 + i);
    EXPECT_EQ(Read(set->Y), z) << c.what;
    EXPECT_EQ(set->Z.Count(), 0u) << c.what;
    EXPECT_STREQ(set->comment, c.suffix) << c.what;
  }
}

TEST_F(ZuwsTest, CommentIsStoredWhenTheFieldIsLeft) {
  ZuwsDialog *d = Open(kZuwsPageLayout, 2);
  ASSERT_NE(d, nullptr);
  auto *edit = Control<HEdit>(d, kZuwsComment);
  edit->SetFocus();
  edit->SetText("Kalibrierung");
  // Text set in code does not count as typed, so the field is marked as changed by hand.
  edit->SetModified(true);
  // Cleared first, so that the flag found below must come from storing the comment.
  Client()->SetDataSetModified(2, false);
  d->GetControl(kZuwsSetList)->SetFocus(); // leaving the field
  uitest::Pump();
  EXPECT_STREQ(Client()->DataSet(2)->comment, "Kalibrierung");
  EXPECT_TRUE(Client()->DataSet(2)->flags & DsModified);
  uitest::Pump();
  EXPECT_EQ(d->GetCaption(), "Datensatz 3: Kalibrierung");
}

TEST_F(ZuwsTest, ArrayTransfersFollowTheCopyMode) {
  ZuwsDialog *d = Open(kZuwsPageEdit, 0);
  ASSERT_NE(d, nullptr);
  SelectSource(d, 2);
  EXPECT_FALSE(d->GetControl(kZuwsZFromZ)->IsEnabled()); // the source has no Z
  EXPECT_TRUE(d->GetControl(kZuwsXFromY)->IsEnabled());
  // "Ref": the current set's X shares the source's Y.
  Control<RadioGroup>(d, kZuwsCopyMode)->Select(2, false);
  Click(d, kZuwsXFromY);
  BrelixData *target = Client()->DataSet(0), *source = Client()->DataSet(2);
  EXPECT_EQ(Read(target->X), (std::vector<double>{30, 20, 30}));
  // Writing through the source and reading through the target tells a shared array from a copy
  // with equal values.
  reinterpret_cast<double *>(source->Y.Data())[1] = 99;
  EXPECT_EQ(Read(target->X)[1], 99);
  d->SelectPage(kFirstMnemonicId + kZuwsPageLayout);
  EXPECT_EQ(Text(d, kZuwsElements), "Elemente (Referenz)");
  // "Sub": a copy of its own.
  d->SelectPage(kFirstMnemonicId + kZuwsPageEdit);
  SelectSource(d, 1);
  Control<RadioGroup>(d, kZuwsCopyMode)->Select(1, false);
  Click(d, kZuwsYFromX);
  // The reverse check: the source's X changes, yet the target's Y keeps {1, 2, 3}.
  reinterpret_cast<double *>(Client()->DataSet(1)->X.Data())[0] = -1;
  EXPECT_EQ(Read(target->Y), (std::vector<double>{1, 2, 3}));
  // "<-->" exchanges the sets.
  SelectSource(d, 1);
  Click(d, kZuwsSwapSets);
  // Fetched again by index after the swap. The first Y value 20 identifies the former set 1.
  EXPECT_EQ(Read(Client()->DataSet(0)->Y), (std::vector<double>{20, 20, 30}));
}

TEST_F(ZuwsTest, MathAndFilterCommandsActOnTheSource) {
  ZuwsDialog *d = Open(kZuwsPageEdit, 0);
  ASSERT_NE(d, nullptr);
  // Source and current set differ, so that the results show which of the two a command works on.
  SelectSource(d, 1);
  d->SendMessage(WM_COMMAND, CommandWParam(7149, 0), 0); // reverse the order
  uitest::Pump();
  EXPECT_EQ(Read(Client()->DataSet(1)->X), (std::vector<double>{3, 2, 1}));
  EXPECT_EQ(Read(Client()->DataSet(0)->X), (std::vector<double>{1, 2, 3}));
  // The smoothing enablers judge the source.
  CommandEnabler ce(7131);
  // The enabler's address travels in the message parameter and the dialog fills in the state.
  // SendMessage returns only after that, so a local object is enough.
  d->SendMessage(MSG_COMMAND_ENABLE, 0, reinterpret_cast<LParam>(&ce));
  EXPECT_TRUE(ce.IsEnabled());
  // The current set 0 still has its curve, so only a look at the emptied source can switch the
  // command off.
  Client()->DataSet(1)->Reset();
  CommandEnabler none(7131);
  d->SendMessage(MSG_COMMAND_ENABLE, 0, reinterpret_cast<LParam>(&none));
  EXPECT_FALSE(none.IsEnabled());
}

TEST_F(ZuwsTest, PreviewShowsTheSetAndItsCurveSwitches) {
  ZuwsDialog *d = Open(kZuwsPageGraphics, 1);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->Preview()->Diagrams().Count(), 1);
  BrelixData *set = Client()->DataSet(1);
  auto *line = Control<CheckBox>(d, kZuwsLine);
  EXPECT_EQ(line->GetCheck() == BST_CHECKED, set->line.density > 0);
  // The sign of the density is the on/off switch and its size survives: 5 becomes -5 when the line
  // is switched off and 5 again when switched on. The test therefore works from either state.
  const int16_t density = set->line.density;
  // The fixture's Click only sends the notification and does not toggle the box, so the new state
  // is set first.
  line->SetCheck(line->GetCheck() == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
  Click(d, kZuwsLine);
  EXPECT_EQ(set->line.density, -density);
  // "Fi&x" keeps the diagram and only exchanges the curve.
  Control<CheckBox>(d, kZuwsFix)->SetCheck(BST_CHECKED);
  // Kept as a pointer: the same address after the change of set shows that the diagram was not
  // rebuilt.
  Diagram *kept = d->Preview()->Diagrams().GetAt(0);
  d->SelectDataSet(2, true);
  ASSERT_EQ(d->Preview()->Diagrams().Count(), 1);
  EXPECT_EQ(d->Preview()->Diagrams().GetAt(0), kept);
  // Other pages clear it.
  d->SelectPage(kFirstMnemonicId + kZuwsPageInput);
  EXPECT_EQ(d->Preview()->Diagrams().Count(), 0);
}

TEST_F(ZuwsTest, GridEditsTheCurrentSetOnlyOnItsPage) {
  ZuwsDialog *d = Open(kZuwsPageInput, 1);
  ASSERT_NE(d, nullptr);
  DSetGrid *grid = d->Grid();
  // One column each for X and Y, and a row for each of the three elements.
  EXPECT_EQ(grid->GridColumns(), 2);
  EXPECT_EQ(grid->GridRows(), 3);
  EXPECT_TRUE(grid->IsVisible());
  ASSERT_NE(grid->ColumnHeader(), nullptr);
  EXPECT_TRUE(grid->ColumnHeader()->IsVisible());
  d->SelectPage(kFirstMnemonicId + kZuwsPageLayout);
  EXPECT_FALSE(grid->IsVisible());
  // Its headers are the dialog's windows: they must not lie over the other pages.
  EXPECT_FALSE(grid->ColumnHeader()->IsVisible());
  EXPECT_FALSE(grid->RowHeader()->IsVisible());
  EXPECT_EQ(grid->PresentCount(), 0);
}

TEST_F(ZuwsTest, ColourPickedBecomesTheLayoutsIndexAndTheClientsPalette) {
  ZuwsDialog *d = Open(kZuwsPageGraphics, 0);
  ASSERT_NE(d, nullptr);
  auto *picker = Control<ColorIndexPicker>(d, kZuwsColour);
  picker->SetIndex(4);
  d->SendMessage(WM_COMMAND, CommandWParam(kZuwsColour, CPN_COLORCHANGED),
                 static_cast<LParam>(picker->GetHandle()));
  uitest::Pump();
  // The picker counts from 0 and the layout from 1, so picker index 4 is stored as 5 and shown as
  // 4 again.
  EXPECT_EQ(Client()->DataSet(0)->colors.colorIndex, 5);
  EXPECT_EQ(picker->GetIndex(), 4); // shown again from the layout after the refresh
}

TEST_F(ZuwsTest, PlotGlyphPlotsOnlyTheSelectedPlottableSet) {
  ZuwsDialog *d = Open(kZuwsPageLayout, 1);
  ASSERT_NE(d, nullptr);
  std::vector<std::pair<int, PlotEntry>> chosen;
  // Takes the place of the real plot making and records the selected entries. They are copied, so
  // that they can be examined after the click, and null reports that no plot was made.
  d->SetPlotMaker([&](PlotSelection &selection, Window *) -> DMDIChild * {
    for (uint32_t i = 0; i < selection.size; ++i)
      if (selection.Entry(i).flags & PsSelected)
        chosen.emplace_back(static_cast<int>(i), selection.Entry(i));
    return nullptr;
  });
  Client()->DataSet(1)->colors.colorIndex = 6;
  Click(d, kZuwsPlotGlyph);
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].first, 1);
  EXPECT_EQ(chosen[0].second.color, 6);
  EXPECT_FALSE(chosen[0].second.flags & PsReference); // a copy without Ctrl
  // A set without a drawable shape only beeps.
  chosen.clear();
  Client()->DataSet(2)->Reset();
  d->SelectDataSet(2, true);
  Click(d, kZuwsPlotGlyph);
  EXPECT_TRUE(chosen.empty());
  EXPECT_TRUE(prompts.Records().empty());
}

TEST_F(ZuwsTest, PlotGlyphMakesANewPlotOfTheSet) {
  ZuwsDialog *d = Open(kZuwsPageLayout, 1);
  ASSERT_NE(d, nullptr);
  // Counts only the MDI children whose window id says plot, so that the placeholder and other
  // kinds of child windows do not disturb the comparison.
  const auto plots = [&] {
    int n = 0;
    for (platform::MdiChild *c : Client()->GetMdiChildren())
      if (auto *w = dynamic_cast<DMDIChild *>(c); w && WindowKindOfId(w->GetWindowId()) ==
                                                           WindowKind::Plot)
        ++n;
    return n;
  };
  const int before = plots();
  {
    // No plot maker is set here, so the real dialog comes up. The answer has to be alive while the
    // click runs, and the block ends it before the windows are counted.
    uitest::DialogAnswer answer({uitest::DialogStep{"Diagramm erzeugen", {}, {}, IDOK}});
    Click(d, kZuwsPlotGlyph);
  }
  uitest::Pump();
  EXPECT_EQ(plots(), before + 1);
  EXPECT_TRUE(prompts.Records().empty());
}

} // namespace

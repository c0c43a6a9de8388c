// Edits with check boxes, scroll bars and multiplicative steps.

#include "ui/edit/edit_test_dialog.h"

#include "ui/support/ui_fixture.h"

#include <cmath>
#include <limits>

namespace {

using namespace platform;
using namespace edittest;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class Companions : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dialog.Create());
    dialog.Show(SW_SHOW);
    uitest::Pump();
  }
  void TearDown() override { dialog.Destroy(0); }
  bool Box(int editId) { return IsDlgButtonChecked(dialog, editId + 1) == BST_CHECKED; }

  uitest::Prompts prompts;
  EditDialog dialog;
};

TEST_F(Companions, CheckBoxTravelsInTheSignOfTheValue) {
  S16ChkEdit &e = *dialog.s16Chk;
  EXPECT_EQ(e.Value(), -1); // own value -1, box off
  EXPECT_FALSE(Box(kS16Chk));
  // The typed magnitude and the box give the value.
  e.SetValue(5);
  EXPECT_TRUE(Box(kS16Chk));
  EXPECT_TRUE(e.Commit());
  EXPECT_EQ(e.Value(), 5);
  CheckDlgButton(dialog, kS16Chk + 1, BST_UNCHECKED); // a click changes only the box
  EXPECT_EQ(e.Value(), 5);
  EXPECT_TRUE(e.Commit());
  EXPECT_EQ(e.Value(), -5);
  EXPECT_EQ(e.GetText(), "5");
  e.ShowValue(-5);
  EXPECT_FALSE(Box(kS16Chk));
  EXPECT_EQ(e.GetText(), "5");
  // A typed negative number with the box on gives a negative value.
  e.SetText("-3");
  CheckDlgButton(dialog, kS16Chk + 1, BST_CHECKED);
  EXPECT_EQ(e.ParseText(), -3);
  // Zero shows the box on; inverted, off.
  e.SetValue(0);
  EXPECT_TRUE(Box(kS16Chk));
  e.SetInverted();
  EXPECT_FALSE(Box(kS16Chk));
  e.SetValue(-7);
  EXPECT_TRUE(Box(kS16Chk)); // inverted: checked means negative
  EXPECT_EQ(e.ParseText(), -7);
  // Signs of the double member: NaN is negative, -0.0 is not.
  struct Case {
    double v;
    bool box;
    const char *shown;
  } cases[] = {{kNaN, false, "+NAN"}, {-kNaN, false, "+NAN"}, {-0.0, true, "0"},
               {kInf, true, "+INF"},  {-kInf, false, "+INF"}, {-2.5, false, "2.5"}};
  DblChkEdit &d = *dialog.dblChk;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.shown);
    d.SetValue(c.v);
    EXPECT_EQ(Box(kDblChk), c.box);
    EXPECT_EQ(d.GetText(), c.shown);
  }
  // Checks use the typed magnitude: infinity is beyond the range, NaN refused.
  d.SetValue(-kInf);
  prompts.AnswerMessageBox(IDOK, "(Größter erlaubter Wert ist 1.7977e+308)");
  EXPECT_FALSE(d.Commit());
  d.SetValue(-2.5);
  EXPECT_TRUE(d.Commit());
  EXPECT_EQ(*d.Value(), -2.5);
  // The 32-bit member at its bottom: the magnitude does not fit, and no sign flip overflows.
  S32ChkEdit &s = *dialog.s32Chk;
  s.SetValue(INT32_MIN);
  EXPECT_EQ(s.GetText(), "2147483648");
  EXPECT_FALSE(Box(kS32Chk));
  EXPECT_EQ(s.ParseText(), -2147483647);
  s.SetText("-2147483648");
  EXPECT_EQ(s.ParseText(), 2147483647); // -(-2^31) with the box off, clamped
  s.SetText("");
  s.SetBoundValue(-12);
  EXPECT_EQ(s.ParseText(), -12); // nothing typed: the variable's magnitude with the box
}

TEST_F(Companions, AutoCheckTurnsTheBoxOnWhenSteppedOrTypedInto) {
  S16ChkEdit &e = *dialog.s16Chk;
  e.SetAutoCheck();
  e.SetValue(-5);
  EXPECT_FALSE(Box(kS16Chk));
  e.SendMessage(WM_VSCROLL, SB_LINEUP, 0);
  EXPECT_TRUE(Box(kS16Chk));
  EXPECT_EQ(e.Value(), 6); // continued from the positive value
  // Typing and leaving turns it on; without auto-check it stays off.
  e.ShowClean(-5);
  e.SetFocus();
  e.SetText("7");
  e.MarkModified();
  dialog.intEdit->SetFocus();
  EXPECT_TRUE(Box(kS16Chk));
  EXPECT_TRUE(e.Commit());
  EXPECT_EQ(e.Value(), 7);
  S32ChkEdit &s = *dialog.s32Chk;
  s.SetValue(-5);
  s.SendMessage(WM_VSCROLL, SB_LINEUP, 0);
  EXPECT_FALSE(Box(kS32Chk));
  EXPECT_EQ(s.Value(), -4);
}

TEST_F(Companions, EnablingAndVisibilityTakeTheCompanionsAlong) {
  dialog.s16Chk->Enable(false);
  EXPECT_FALSE(dialog.GetControl(kS16Chk + 1)->IsEnabled());
  dialog.s16Chk->Enable(true);
  EXPECT_TRUE(dialog.GetControl(kS16Chk + 1)->IsEnabled());
  IntEditScrl &e = *dialog.intScrl;
  e.SetVisible(false);
  EXPECT_FALSE(e.IsEnabled());
  EXPECT_FALSE(e.IsVisible());
  EXPECT_FALSE(e.scrollBar->IsEnabled());
  EXPECT_FALSE(e.scrollBar->IsVisible());
  dialog.dblScrl->SetVisible(false);
  EXPECT_FALSE(dialog.dblScrl->scrollBar->IsVisible());
  e.SetVisible(true);
  EXPECT_TRUE(e.scrollBar->IsEnabled());
  EXPECT_TRUE(e.scrollBar->IsVisible());
  // The scroll bar's arrows step its own edit only.
  dialog.dblScrl->SetVisible(true);
  dialog.dblScrl->scrollBar->UserScroll(SB_LINEDOWN);
  EXPECT_EQ(*dialog.dblScrl->Value(), 0);
  EXPECT_EQ(e.Value(), 10);
}

TEST_F(Companions, MultiplicativeStepsTakeTheirBaseFromThePowerEdit) {
  // Without power edit or base variable a step multiplies by 1.
  DblEditSFac lone(&dialog, 0, 0, nullptr);
  lone.SetValue(3);
  EXPECT_EQ(lone.StepValue(1, 1), 3);
  // With a base variable of 2: up doubles, down halves, Shift x1024, Ctrl 2^0.1; not limited.
  double base = 2;
  lone.baseVariable = &base;
  lone.SetRange(0, 4);
  struct Case {
    int direction;
    double factor, expected;
  } cases[] = {{1, 1, 6}, {-1, 1, 1.5}, {10, 1, 6}, {1, 10, 3072}, {1, 0.1, 3 * std::pow(2, 0.1)}};
  for (const Case &c : cases) {
    EXPECT_DOUBLE_EQ(lone.StepValue(c.direction, c.factor), c.expected);
    EXPECT_DOUBLE_EQ(lone.lastFactor, c.expected / 3);
  }
  // Ctrl+Page Up still jumps to the maximum.
  lone.Step(10, 0);
  EXPECT_EQ(*lone.Value(), 4);
  // Base 0 gives what the power gives, shown as such.
  base = 0;
  lone.Step(-1, 1);
  EXPECT_EQ(*lone.Value(), kInf);
  // The power edit of the dialog: its pending text is committed first.
  DblEditSPwr &p = *dialog.pwr;
  DblEditSFac &f = *dialog.fac;
  p.SetValue(2);
  f.SetValue(1);
  f.scrollBar->UserScroll(SB_LINEUP);
  EXPECT_EQ(*f.Value(), 2);
  p.SetText("4");
  p.MarkModified();
  f.scrollBar->UserScroll(SB_LINEUP);
  EXPECT_EQ(*f.Value(), 8);
  EXPECT_FALSE(p.IsModified());
  p.SetText("4*");
  p.MarkModified();
  prompts.AnswerMessageBox(IDOK);
  f.Step(-1, 1); // the box, then the last good base
  EXPECT_EQ(*f.Value(), 2);
}

TEST_F(Companions, PowerStepsRaiseAndTakeRootsWithinTheRange) {
  DblEditSPwr &p = *dialog.pwr;
  struct Case {
    double from;
    int direction;
    double factor, expected;
  } cases[] = {
      {2, 1, 1, 4},     {4, 1, 1, 16},  {2, 1, 0.1, std::pow(2, 1.414)},
      {2, 1, 10, 16},   {16, -1, 1, 4}, {1, -1, 1, 1},
      {16, -10, 10, 2},
  };
  for (const Case &c : cases) {
    p.SetValueRange(c.from, DblEdit::kMin, DblEdit::kMax);
    EXPECT_DOUBLE_EQ(p.StepValue(c.direction, c.factor), c.expected) << c.from;
  }
  p.SetValueRange(4, 3, 100);
  EXPECT_EQ(p.StepValue(-1, 1), 3);
  p.SetValue(16);
  EXPECT_EQ(p.StepValue(1, 1), 100);
  p.SetValue(-2); // a negative base gives what the power function gives
  EXPECT_TRUE(std::isnan(p.StepValue(-1, 0.1)));
}

} // namespace

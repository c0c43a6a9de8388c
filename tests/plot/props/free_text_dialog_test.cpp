/*
 * Runs the free-text dialog against a plot with two curves and checks what reaches the curves, the
 * diagram, the undo list and the owner's change codes. The dialog shows the texts of one curve at
 * a time, so switching curves stores the shown texts first and can be refused just like OK.
 * Scripts must be in place before the modal loop starts, and so must the answers to expected
 * message boxes.
 */
#include "plot/props/free_text_dialog.h"

#include "diagram/diagram.h"
#include "platform/controls/button.h"
#include "platform/controls/list_box.h"
#include "plot/props/res/free_text_resources.h"
#include "plot/props/support/modal_answer.h"
#include "plot/props/support/prop_fixture.h"
#include "plot/window/support/window_fixture.h"
#include "ui/colour/color_pick_button.h"
#include "ui/dialog/modal_script.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace platform;
using plottest::PropPlot;
using uitest::Click;
using uitest::Type;

// The second curve differs from the first in text, placing and chaining, so a test can tell
// whether the controls were reloaded after a curve change. Its text 1 is fixed and its text 3
// continues text 2.
struct TextPlot : PropPlot {
  TextPlot() : PropPlot(1) {
    Diagram &d = At(0);
    plotfile::AddAxes(d, 1);
    wintest::AddLine(d, 2, "Messung");
    Curve *second = wintest::AddLine(d, 3, "Fit");
    std::strcpy(second->texts[0].text, "Maximum");
    second->SetTextAbsolute(0, true);
    second->SetTextChained(2, true);
  }
};

// Selecting alone does not tell the dialog, so the LBN_SELCHANGE command follows. The dialog may
// refuse the change and move the selection back, so callers must not assume that the position
// given here is the one shown afterwards.
void ChooseCurve(HDialog &d, int position) {
  auto *list = dynamic_cast<ListBox *>(d.GetControl(kTexteCurveListId));
  ASSERT_NE(list, nullptr);
  list->SetSelIndex(position);
  d.SendMessage(WM_COMMAND, static_cast<WParam>(LBN_SELCHANGE << 16 | kTexteCurveListId),
                static_cast<LParam>(list->GetHandle()));
}

// The id must belong to a Button, as the result of the cast is used directly.
bool Checked(HDialog &d, int id) {
  return dynamic_cast<Button *>(d.GetControl(id))->GetCheck() == BST_CHECKED;
}

TEST(TexteDialog, StoresTextsPlacesAndChainsOfEachCurve) {
  uitest::Prompts prompts;
  TextPlot plot;
  Diagram &d = plot.At(0);
  TexteDialog dialog(&plot.owner, &d, 0, 0, "Freie Texte - Plot, Diagramm 1");
  bool relative1 = false, relative2 = true, chained3 = false;
  std::string text1;
  plottest::ModalAnswer<TexteDialog> answer(plot.owner, [&](TexteDialog &t) {
    Type(t, kTexteTextFirstId + 1, "U = 5 V");
    Type(t, kTexteXFirstId + 1, "0.4");
    Type(t, kTexteYFirstId + 1, "-0.25");
    Click(t, kTexteRelativeFirstId + 1); // text 2 fixed
    // The chained boxes begin with text 2, since text 1 has nothing to continue: box 0 belongs to
    // text index 1 and box 1 to text index 2.
    Click(t, kTexteChainedFirstId);      // text 2 continues text 1
    ChooseCurve(t, 1);                   // the first curve's texts are stored now
    relative1 = Checked(t, kTexteRelativeFirstId);
    relative2 = Checked(t, kTexteRelativeFirstId + 1);
    chained3 = Checked(t, kTexteChainedFirstId + 1);
    text1 = GetDlgItemText(t, kTexteTextFirstId);
    Type(t, kTexteTextFirstId + 2, "Ende");
    Click(t, IDOK);
  });
  EXPECT_EQ(RunPlotPropertyDialog(dialog, plot.list, plot.undo), IDOK);
  const Curve &first = *d.GetCurve(0), &second = *d.GetCurve(1);
  EXPECT_STREQ(first.texts[1].text, "U = 5 V");
  EXPECT_DOUBLE_EQ(first.texts[1].x, 0.4);
  EXPECT_DOUBLE_EQ(first.texts[1].y, -0.25);
  // Bit i marks text i as fixed and bit 8 + i as chained. Text index 1 got both, hence bits 1 and
  // 9.
  EXPECT_EQ(first.textFlags, (1 << 1) | (1 << 9));
  EXPECT_FALSE(relative1) << "the second curve's text 1 is fixed";
  EXPECT_TRUE(relative2);
  EXPECT_TRUE(chained3);
  EXPECT_EQ(text1, "Maximum");
  EXPECT_STREQ(second.texts[2].text, "Ende");
  // Bit 0 and bit 10 come from the fixture and must survive the reload and the OK.
  EXPECT_EQ(second.textFlags, 1 | (1 << 10));
  // Edits to two curves in one run are reported once and make one undo entry.
  EXPECT_EQ(plot.owner.codes, (std::vector<int>{ChangeFreeTexts}));
  EXPECT_EQ(plot.undo.Count(), 1);
  plottest::ExpectRecordsSurvive(d);
}

TEST(TexteDialog, RefusesAPositionBeyond10000AndKeepsTheCurve) {
  uitest::Prompts prompts;
  TextPlot plot;
  Diagram &d = plot.At(0);
  uitest::Scripted<TexteDialog> dialog(&plot.owner, &d, 1, -1, nullptr);
  bool stayed = false;
  // One answer for each refusal: the first for the curve change, the second for OK.
  prompts.AnswerMessageBox(IDOK, "Ungültige Eingabe");
  prompts.AnswerMessageBox(IDOK, "Ungültige Eingabe");
  dialog.Run([&](TexteDialog &t) {
    Type(t, kTexteXFirstId + 2, "10000.5");
    Type(t, kTexteTextFirstId, "neu");
    ChooseCurve(t, 0); // refused: the list stays on the second curve
    // ChooseCurve has already moved the selection to 0, so index 1 here shows that the dialog put
    // it back to match the curve it still displays.
    stayed = t.ShownCurve() == d.GetCurve(1) &&
             dynamic_cast<ListBox *>(t.GetControl(kTexteCurveListId))->GetSelIndex() == 1;
    Click(t, IDOK); // refused as well
    Click(t, IDCANCEL);
  });
  EXPECT_TRUE(stayed);
  EXPECT_EQ(prompts.Records().size(), 2u);
  // The new text was valid by itself, but one bad position keeps the whole set of texts from being
  // stored.
  EXPECT_STREQ(d.GetCurve(1)->texts[0].text, "Maximum");
  EXPECT_DOUBLE_EQ(d.GetCurve(1)->texts[2].x, 0.05);
  EXPECT_TRUE(plot.owner.codes.empty());
}

TEST(TexteDialog, FocusOnTheRequestedTextAndAColourUnchecksCurveColours) {
  uitest::Prompts prompts;
  TextPlot plot;
  Diagram &d = plot.At(0);
  uitest::Scripted<TexteDialog> dialog(&plot.owner, &d, 0, 5, nullptr);
  int focus = 0;
  bool before = false;
  dialog.Run([&](TexteDialog &t) {
    // Handles the pending messages first, so that the focus is read after it has settled.
    uitest::Pump();
    if (Window *f = Window::GetFocus())
      focus = f->GetId();
    before = Checked(t, kTexteInCurveColourId);
    auto *colour = dynamic_cast<ColorPickControl *>(t.GetControl(kTexteColourId));
    // The colour is set from code, so the script also sends the notification that makes the dialog
    // clear the curve-colour box.
    colour->SetColour(0x0000FF);
    t.SendMessage(WM_COMMAND, static_cast<WParam>(CPN_COLORCHANGED << 16 | kTexteColourId),
                  static_cast<LParam>(colour->GetHandle()));
    Click(t, IDOK);
  });
  EXPECT_EQ(focus, kTexteTextFirstId + 2) << "text index limited to 2: \"Text 3:\"";
  EXPECT_TRUE(before);
  EXPECT_EQ(d.freeTextInCurveColour, 0);
  EXPECT_EQ(d.freeTextColour, 0x0000FF);
}

// With no curve to write to, OK still closes with IDOK, but the typed position is dropped: no undo
// snapshot is taken and no change is reported.
TEST(TexteDialog, WithoutCurvesOkChangesNothing) {
  uitest::Prompts prompts;
  PropPlot plot(1);
  uitest::Scripted<TexteDialog> dialog(&plot.owner, &plot.At(0), 0, 0, nullptr);
  const int code = dialog.Run([&](TexteDialog &t) {
    Type(t, kTexteXFirstId, "3");
    Click(t, IDOK);
  });
  EXPECT_EQ(code, IDOK);
  EXPECT_EQ(plot.At(0).undoSnapshot, nullptr);
  EXPECT_TRUE(plot.owner.codes.empty());
}

} // namespace

/*
 * Checks the legend dialog and the box its preview draws, from pure geometry up to whole dialog
 * sessions. LegendPreviewBox is tested on hand-set layout numbers, the dialog on LegendPlot, whose
 * curves differ in having a polynomial and a legend text. Scripted sessions run the dialog modally
 * with the plot list, type and click inside the callback, and compare diagram, owner codes and
 * undo afterwards. Other tests create the dialog modelessly on a single diagram, which must
 * outlive it, and destroy it by hand. Expected message boxes are queued before a session starts.
 */
#include "plot/props/legend_dialog.h"

#include "diagram/diagram.h"
#include "platform/controls/list_box.h"
#include "platform/dc.h"
#include "plot/props/res/legend_resources.h"
#include "plot/props/support/prop_fixture.h"
#include "plot/window/support/window_fixture.h"
#include "ui/dialog/modal_script.h"
#include "ui/edit/hedit.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace platform;
using plottest::PropPlot;
using uitest::Click;
using uitest::Type;

// A diagram laid out by hand: data area 0.75 wide and 0.5 high, characters 0.01 wide, lines
// 0.02 high.
void LayOut(Diagram &d) {
  // These measures are normally the result of computing a layout. Without them LegendPreviewBox
  // returns false and the dialog's preview stays empty, so tests call this to make a diagram count
  // as laid out without painting it.
  d.width = 0.75;
  d.effHeight = 0.5;
  d.charWidth = 0.01;
  d.lineHeight = 0.02;
  d.lineSpacing = 1;
}

TEST(LegendPreviewBox, GuessesAnUnmeasuredLegendAndAnchorsByTheFlags) {
  Diagram d(Diag2D);
  PageRect box;
  EXPECT_FALSE(LegendPreviewBox(d, 0.1, 0.9, 0, 6, 100, box)) << "layout never computed";
  // The width is 15 + 6 + 1.25 + 0.75 = 23 characters of 0.01, so 0.23 on the page, and the height
  // is 0.03. Dividing by the data area's 0.75 and 0.5 turns both into fractions of that area, the
  // unit of the box unless LegendInPage is set.
  LayOut(d);
  // No curves: one line; width 15 characters + (6 + 1.25 + 0.75) characters.
  const double w = 0.23 / 0.75, h = 0.03 / 0.5;
  struct Case {
    const char *what;
    double x, y;
    uint16_t flags, symbols, size;
    PageRect want;
  };
  // The last case has size 200, so characters are 0.02 wide. Its width of 0.33 is 16.5 of them:
  // dropping the symbol area removes more than the 6 symbol characters, since the gaps shrink too.
  // Its height doubles from 0.03 to 0.06.
  const Case cases[] = {
      {"right and down from the anchor", 0.1, 0.9, 0, 6, 100, {0.1, 0.9 - h, 0.1 + w, 0.9}},
      {"leftwards: ends at x", 0.9, 0.9, LegendLeftwards, 6, 100, {0.9 - w, 0.9 - h, 0.9, 0.9}},
      {"upwards", 0.1, 0.2, LegendUpwards, 6, 100, {0.1, 0.2, 0.1 + w, 0.2 + h}},
      {"in the page: not divided", 0.1, 0.9, LegendInPage, 6, 100, {0.1, 0.87, 0.33, 0.9}},
      {"no symbol area, double size",
       0.0,
       1.0,
       0,
       0,
       200,
       {0.0, 1.0 - 0.06 / 0.5, 0.33 / 0.75, 1.0}},
  };
  for (const Case &k : cases) {
    ASSERT_TRUE(LegendPreviewBox(d, k.x, k.y, k.flags, k.symbols, k.size, box));
    EXPECT_NEAR(box.x0, k.want.x0, 1e-12) << k.what;
    EXPECT_NEAR(box.y0, k.want.y0, 1e-12) << k.what;
    EXPECT_NEAR(box.x1, k.want.x1, 1e-12) << k.what;
    EXPECT_NEAR(box.y1, k.want.y1, 1e-12) << k.what;
  }
}

// A plot of one diagram with three curves, the second with a polynomial.
struct LegendPlot : PropPlot {
  LegendPlot() : PropPlot(1) {
    Diagram &d = At(0);
    plotfile::AddAxes(d, 1);
    wintest::AddLine(d, 2, "Messung");
    wintest::AddLine(d, 3, "Fit")->polyOrder = 2;
    std::strcpy(d.GetCurve(1)->text2, "Polynom");
    wintest::AddLine(d, 4, "");
  }
};

// Selects a curve as a user would. The selection is set first because the handler reads it from
// the list, then the notification is sent by hand, with LBN_SELCHANGE in the high word and the
// control id in the low word.
void ChooseCurve(HDialog &d, int position) {
  auto *list = dynamic_cast<ListBox *>(d.GetControl(kLegendCurveListId));
  ASSERT_NE(list, nullptr);
  list->SetSelIndex(position);
  d.SendMessage(WM_COMMAND, static_cast<WParam>(LBN_SELCHANGE << 16 | kLegendCurveListId),
                static_cast<LParam>(list->GetHandle()));
}

using Scripted = uitest::Scripted<LegendeDialog>;

TEST(LegendeDialog, TypingATitleShowsTheLegendUnlessTheUserSaysOtherwise) {
  uitest::Prompts prompts;
  LegendPlot plot;
  Diagram &d = plot.At(0);
  Scripted dialog(&plot.owner, nullptr, &plot.list, -1, "Legende - Plot");
  bool checkedByTyping = false;
  dialog.Run([&](LegendeDialog &l) {
    Type(l, kLegendTitleId, "Messreihe");
    // The text change is reported explicitly, because checking the box hangs on this notification
    // and not on the later store.
    l.SendMessage(WM_COMMAND, static_cast<WParam>(HEN_TEXTCHANGED << 16 | kLegendTitleId), 0);
    checkedByTyping =
        dynamic_cast<Button *>(l.GetControl(kLegendShownId))->GetCheck() == BST_CHECKED;
    Click(l, kLegendShownId); // the user's own choice: off
    // Typing a second title must not check the box again: once the user has clicked it, the
    // automatic choice is over. That is why legendShown ends as 0 although a title is stored.
    Type(l, kLegendTitleId, "Messreihe 2");
    l.SendMessage(WM_COMMAND, static_cast<WParam>(HEN_TEXTCHANGED << 16 | kLegendTitleId), 0);
    Click(l, IDOK);
  });
  EXPECT_TRUE(checkedByTyping);
  EXPECT_EQ(d.legendShown, 0);
  EXPECT_STREQ(d.legendTitle, "Messreihe 2");
  EXPECT_EQ(plot.owner.codes, (std::vector<int>{ChangeLegend}));
  plottest::ExpectRecordsSurvive(d);
}

TEST(LegendeDialog, SwitchingCurvesStoresTheEntryAtOnceAndCancelKeepsIt) {
  uitest::Prompts prompts;
  LegendPlot plot;
  Diagram &d = plot.At(0);
  Scripted dialog(&plot.owner, nullptr, &plot.list, -1, nullptr);
  std::string label, polyText, polyAfter;
  bool polyEnabledFirst = true, polyEnabledSecond = false;
  int focusAfterFirstSwitch = 0;
  // The undo step is opened before the dialog runs and pushed after it ends. The entries written
  // at each curve switch therefore land in one undo step even though the dialog is cancelled.
  BeginDialogChange(plot.list);
  dialog.Run([&](LegendeDialog &l) {
    label = GetDlgItemText(l, kLegendEntryLabelId);
    polyEnabledFirst = l.GetControl(kLegendPolyEntryId)->IsEnabled();
    Type(l, kLegendEntryId, "Spannung");
    // The focus is moved away from the entry first, so finding it there after the switch proves
    // that the switch moved it.
    l.GetControl(IDOK)->SetFocus();
    ChooseCurve(l, 1);
    Window *focus = Window::GetFocus();
    focusAfterFirstSwitch = focus ? focus->GetId() : 0;
    polyEnabledSecond = l.GetControl(kLegendPolyEntryId)->IsEnabled();
    polyText = GetDlgItemText(l, kLegendPolyEntryId);
    Type(l, kLegendPolyEntryId, "Ausgleich");
    ChooseCurve(l, 2);
    polyAfter = GetDlgItemText(l, kLegendPolyEntryId);
    Click(l, IDCANCEL);
  });
  plot.list.PushAllChanges(plot.undo);
  EXPECT_EQ(label, "&Eintrag zu Kurve 1:");
  EXPECT_FALSE(polyEnabledFirst) << "a curve without polynomial";
  EXPECT_TRUE(polyEnabledSecond);
  EXPECT_EQ(polyText, "Polynom");
  EXPECT_EQ(polyAfter, "") << "cleared for a curve without polynomial";
  EXPECT_EQ(focusAfterFirstSwitch, kLegendEntryId) << "already the first switch focuses the entry";
  EXPECT_STREQ(d.GetCurve(0)->legend, "Spannung") << "stored at the switch, cancel keeps it";
  EXPECT_STREQ(d.GetCurve(1)->text2, "Ausgleich");
  // Cancel reports no change code to the owner, although two texts were already stored by the
  // switches.
  EXPECT_TRUE(plot.owner.codes.empty());
  ASSERT_EQ(plot.undo.Count(), 1);
  ASSERT_TRUE(plot.list.UndoRedo(0, false, plot.undo));
  // The diagram is read through the list and not through d, so the check also holds if undo puts
  // another object in that place.
  EXPECT_STREQ(plot.list.GetAt(0)->GetCurve(0)->legend, "Messung") << "undo takes it back";
}

TEST(LegendeDialog, LineRequestsChooseTheCurveAndTheFocus) {
  uitest::Prompts prompts;
  LegendPlot plot;
  Diagram &d = plot.At(0);
  std::strcpy(d.legendTitle, "Titel");
  // The lines of the title, then of each entry, as the diagram counts them.
  int firstCurveLine = -1, polyLine = -1;
  // LegendEntryAt gives a curve's number counted from 1 for its entry lines and the negative
  // number for its polynomial's lines, so 2 and -2 both belong to GetCurve(1). The limit of 40
  // ends the scan if no such line turns up.
  for (int line = 0; line < 40 && polyLine < 0; ++line) {
    const int owner = d.LegendEntryAt(line);
    if (owner == 2 && firstCurveLine < 0)
      firstCurveLine = line;
    if (owner == -2)
      polyLine = line;
  }
  ASSERT_GE(firstCurveLine, 0);
  struct Case {
    const char *what;
    // A request of 0 or more is a line of the legend. From -10 downwards it names a curve by
    // index, so -12 is curve 2 and -11 is curve 1. Other negative values, such as -3, ask for
    // nothing and show the first curve.
    int request;
    int curve;
    int focus; // 0: not moved
  };
  const Case cases[] = {
      {"curve by number", -12, 2, 0},
      {"none: the first curve", -3, 0, 0},
      {"a curve's entry line", firstCurveLine, 1, kLegendEntryId},
      {"the title line", 0, 0, kLegendTitleId},
  };
  for (const Case &k : cases) {
    LegendeDialog dialog(&plot.owner, &d, nullptr, k.request, "Legende (Datensatz 1)");
    ASSERT_TRUE(dialog.Create());
    dialog.Show(SW_SHOW);
    // OK takes the focus after creation, and the requested field must still have it after the
    // pump. The dialog thus has to fulfil the request from the message loop and not only while it
    // is being created.
    dialog.GetControl(IDOK)->SetFocus();
    uitest::Pump(10);
    EXPECT_EQ(dialog.ShownCurve(), d.GetCurve(k.curve)) << k.what;
    EXPECT_EQ(GetDlgItemText(dialog, kLegendEntryLabelId), "&Datensatzkommentar:") << k.what;
    if (k.focus) {
      ASSERT_NE(Window::GetFocus(), nullptr) << k.what;
      EXPECT_EQ(Window::GetFocus()->GetId(), k.focus) << k.what;
    }
    dialog.Destroy();
  }
  LegendeDialog dialog(&plot.owner, &d, nullptr, -1, nullptr);
  ASSERT_TRUE(dialog.Create());
  dialog.SelectLine(-11);
  EXPECT_EQ(dialog.ShownCurve(), d.GetCurve(1)) << "a new request from the window";
  // The text is changed behind the dialog's back, so the edit field can show it only if
  // RefreshEntry reads the curve again.
  std::strcpy(d.GetCurve(1)->legend, "Kommentar neu");
  dialog.RefreshEntry(0, d.GetCurve(1));
  EXPECT_EQ(GetDlgItemText(dialog, kLegendEntryId), "Kommentar neu");
  dialog.Destroy();
}

TEST(LegendeDialog, RefusesAPositionOutsideItsRange) {
  uitest::Prompts prompts;
  LegendPlot plot;
  Scripted dialog(&plot.owner, nullptr, &plot.list, -1, nullptr);
  prompts.AnswerMessageBox(IDOK, "Ungültige Eingabe");
  dialog.Run([&](LegendeDialog &l) {
    Type(l, kLegendXId, "2000");
    // A valid title goes in beside the bad position to show that a refused apply stores nothing at
    // all, not just that it skips the bad field.
    Type(l, kLegendTitleId, "neu");
    Click(l, kCmdApply);
    // The refused apply leaves the dialog open, so the session needs this cancel to end.
    Click(l, IDCANCEL);
  });
  EXPECT_DOUBLE_EQ(plot.At(0).legendX, 0.1);
  EXPECT_STREQ(plot.At(0).legendTitle, "");
  EXPECT_TRUE(plot.owner.codes.empty());
}

TEST(LegendeDialog, PreviewMatchesThePaintedLegendAndPlacesByClick) {
  uitest::Prompts prompts;
  LegendPlot plot;
  Diagram &d = plot.At(0);
  d.legendShown = 1;
  d.legendX = 0.6, d.legendY = 0.8;
  std::strcpy(d.legendTitle, "Messreihe");
  MemoryDC dc({800, 400});
  plot.owner.SetOutputDC(&dc);
  ASSERT_TRUE(plot.owner.MapPage({0, 0, 800, 400}));
  // Painting computes the legend's real rectangle, which the preview has to match. It comes before
  // the dialog is created, so the preview finds a finished layout at once.
  d.Paint(&plot.owner, 0, 0);
  PageRect painted;
  ASSERT_TRUE(d.LegendRect(painted));
  LegendeDialog dialog(&plot.owner, &d, nullptr, -1, nullptr);
  ASSERT_TRUE(dialog.Create());
  const PageRect box = dialog.Preview().Box();
  // The preview's box is in fractions of the data area, while LegendRect is in page units. Scaling
  // by width and effHeight and adding the diagram's origin makes the two comparable in device
  // pixels.
  auto pixel = [&](double fx, double fy) {
    Point p;
    EXPECT_TRUE(plot.owner.PageToDevice(d.x + fx * d.width, d.y + fy * d.effHeight, p));
    return p;
  };
  Point a, b;
  ASSERT_TRUE(plot.owner.PageToDevice(painted.x0, painted.y0, a));
  ASSERT_TRUE(plot.owner.PageToDevice(painted.x1, painted.y1, b));
  const Point p0 = pixel(box.x0, box.y0), p1 = pixel(box.x1, box.y1);
  EXPECT_NEAR(p0.x, a.x, 2);
  EXPECT_NEAR(p0.y, a.y, 2);
  EXPECT_NEAR(p1.x, b.x, 2);
  EXPECT_NEAR(p1.y, b.y, 2);
  plot.owner.ReleaseObjects();
  plot.owner.SetOutputDC(nullptr);

  // A click at a quarter of the width and height puts the upper left corner there.
  Window *preview = dialog.GetControl(kLegendPreviewId);
  const Rect r = preview->GetClientRect();
  // Client coordinates grow downwards and legend positions upwards, so a click a quarter down from
  // the top gives y = 1 - 0.25 = 0.75.
  preview->SendMessage(WM_LBUTTONDOWN, 0, MakeLParam(r.Width() / 4, r.Height() / 4));
  EXPECT_NEAR(std::stod(GetDlgItemText(dialog, kLegendXId)), 0.25, 0.02);
  EXPECT_NEAR(std::stod(GetDlgItemText(dialog, kLegendYId)), 0.75, 0.02);
  EXPECT_NEAR(dialog.Preview().Box().x0, 0.25, 0.02);
  EXPECT_DOUBLE_EQ(d.legendX, 0.6) << "stored only by the dialog's store";
  dialog.Destroy();
}

TEST(LegendeDialog, WaitsForTheLayoutAndRetries) {
  uitest::Prompts prompts;
  PropPlot plot(1);
  Diagram &d = plot.At(0);
  LegendeDialog dialog(&plot.owner, &d, nullptr, -1, nullptr);
  ASSERT_TRUE(dialog.Create());
  EXPECT_EQ(dialog.Preview().Box().Width(), 0) << "not laid out yet";
  // Nobody tells the dialog that the layout now exists. Only messages are pumped, so the box can
  // appear only if the dialog looks again by itself.
  LayOut(d);
  EXPECT_TRUE(uitest::PumpUntil([&] { return dialog.Preview().Box().Width() > 0; }, 3000));
  dialog.Destroy();
}

} // namespace

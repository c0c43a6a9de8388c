// Marking, moving, copying, pasting and deleting elements of the current diagram, driven through
// a plot window on the screen.

#include "base/array/arry.h"
#include "base/datafile/clip_formats.h"
#include "base/datafile/clipboard_file.h"
#include "base/datafile/le_bytes.h"
#include "diagram/axis/axis.h"
#include "diagram/diagram.h"
#include "platform/clipboard.h"
#include "platform/controls/control.h"
#include "platform/keyboard.h"
#include "platform/menu.h"
#include "platform/mouse.h"
#include "platform/paint.h"
#include "plot/draw/drag_tracker.h"
#include "plot/window/legend_record.h"
#include "plot/window/plot_window.h"
#include "plot/window/support/window_fixture.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace platform;

// Shows a plot window with one line diagram whose legend is on. d is a plain pointer to that
// diagram, and Undo or Paste may put another object in its place, so the tests fetch
// w.CurrentDiagram() after a successful one.
class ElementTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Keeps the tests away from the desktop's clipboard, whose content would change their results.
    Clipboard::Get().UseInProcessStore(true);
    DiagramList::SetMaxUndoLevels(10);
    d = wintest::LineDiagram("Titel");
    d->legendShown = 1;
    std::strcpy(d->legendTitle, "Legende");
    w.AddDiagram(d, 1, nullptr, -1);
    w.SetWindowPos(0, 0, 0, 600, 424, SWP_NOZORDER);
    ASSERT_TRUE(w.Create());
    w.Show(SW_SHOW);
    w.SetFocus();
    Repaint();
    Send(WM_MOUSEMOVE, {1, 1});
  }
  void TearDown() override {
    // The window is destroyed first, so whatever it does with the clipboard while closing still
    // reaches the in-process store.
    w.Destroy();
    Clipboard::Get().UseInProcessStore(false);
  }
  // InvalidateRect marks the whole window, UpdateWindow paints it at once and Pump handles the
  // messages still queued.
  void Repaint() {
    InvalidateRect(w, nullptr, true);
    UpdateWindow(w);
    uitest::Pump();
  }
  // A failed ASSERT leaves just this helper; the calling test is marked as failed but runs on.
  void Send(std::uint32_t msg, Point p, unsigned keys = 0) {
    ASSERT_TRUE(SendMouseInput(w, msg, p, keys));
  }
  // Page coordinates go in and window pixels come out, ready for Send.
  Point Centre(const PageRect &r) {
    Point p;
    EXPECT_TRUE(w.PageToDevice((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2, p));
    return p;
  }
  void Click(Point p) {
    Send(WM_LBUTTONDOWN, p, MK_LBUTTON);
    Send(WM_LBUTTONUP, p);
  }
  // Gives 0 when nothing is marked, so a test can compare one number in both cases.
  int32_t MarkedKind() {
    ElementRef r;
    return w.MarkedElement(r) ? r.kind : 0;
  }
  void MarkLegend() {
    ElementRef r;
    d->MakeRef(&r, ElemLegend, 0, 0);
    ASSERT_TRUE(w.MarkElement(r, true));
  }
  // Puts a private block of the kind with size payload bytes and a text.
  void PutBlock(int kind, std::vector<unsigned char> payload, const char *text) {
    // The clipboard calls report success with a null pointer, hence the comparisons with nullptr
    // here and in the tests.
    ASSERT_EQ(PutClipboardBlock(&w, payload.data(), payload.size(), text, kind), nullptr);
  }

  // config and prompts are declared before the window, so they are there when it is built and
  // outlive it.
  drawtest::ConfigDir config;
  uitest::Prompts prompts;
  PlotWindow w{nullptr, "Elemente"};
  Diagram *d = nullptr;
};

TEST_F(ElementTest, ClickMarksDragMovesWithUndoAndKeysStepFinely) {
  PageRect legend;
  d->LegendRect(legend);
  // An empty rectangle would make the click below land beside the legend.
  ASSERT_GT(legend.Width(), 0);
  const Point at = Centre(legend);
  Click(at);
  EXPECT_EQ(MarkedKind(), ElemLegend);
  std::string name;
  EXPECT_TRUE(w.MarkedElementName(name, 80, 0));
  EXPECT_EQ(name, "Legende");

  // Dragging the marked legend moves it; the move is one undo step.
  const double x0 = d->legendX, y0 = d->legendY;
  // The legend is already marked by the click above, so this press starts a drag instead of a
  // first marking.
  Send(WM_LBUTTONDOWN, at, MK_LBUTTON);
  Send(WM_MOUSEMOVE, {at.x + 40, at.y + 30}, MK_LBUTTON);
  Send(WM_LBUTTONUP, {at.x + 40, at.y + 30});
  EXPECT_EQ(w.LastDragResult(), kDragMoved);
  Diagram *moved = w.CurrentDiagram();
  EXPECT_NE(moved->legendX, x0);
  // Pixels count downwards and page coordinates upwards, so 30 pixels down make legendY smaller.
  EXPECT_LT(moved->legendY, y0);
  EXPECT_EQ(MarkedKind(), ElemLegend);
  EXPECT_EQ(w.UndoText(), "Rückgängig");
  ASSERT_TRUE(w.Undo());
  EXPECT_DOUBLE_EQ(w.CurrentDiagram()->legendX, x0);
  EXPECT_DOUBLE_EQ(w.CurrentDiagram()->legendY, y0);
  // Undo may have replaced the diagram, and MarkLegend below works through d.
  d = w.CurrentDiagram();

  // Arrow keys: a fortieth of the page, with Ctrl a tenth of that.
  Repaint();
  MarkLegend();
  const double before = d->legendX;
  EXPECT_TRUE(w.MoveMarkedByKey(VK_RIGHT, true, false));
  const double small = d->legendX - before;
  EXPECT_TRUE(w.MoveMarkedByKey(VK_LEFT, false, false));
  // The step to the left starts at before + small, so taking the new position from that gives the
  // length of the large step.
  const double large = before + small - d->legendX;
  EXPECT_GT(small, 0);
  EXPECT_NEAR(large / small, 10, 1e-6);
  // A key that is not an arrow is reported as not handled.
  EXPECT_FALSE(w.MoveMarkedByKey('A', false, false));
}

TEST_F(ElementTest, LegendCopyPasteAndTextIntoTheMarkedElement) {
  MarkLegend();
  ASSERT_EQ(w.CopyToClipboard(), nullptr);
  EXPECT_EQ(FindClipFormat(), CLIP_LEGEND);
  unsigned char record[kLegendRecordSize];
  // Reads the raw record back, to check the stored title and position apart from the paste.
  ASSERT_EQ(GetClipboardBlock(&w, record, sizeof record, nullptr, CLIP_LEGEND), nullptr);
  LegendSettings copied;
  ReadLegendRecord(record, copied);
  EXPECT_STREQ(copied.title, "Legende");
  EXPECT_DOUBLE_EQ(copied.x, d->legendX);

  // Title and position are changed after the copy, so the paste has something to bring back.
  std::strcpy(d->legendTitle, "Anders");
  d->legendX = 0.3;
  EXPECT_TRUE(w.CanPaste());
  ASSERT_TRUE(w.Paste(true));
  EXPECT_STREQ(w.CurrentDiagram()->legendTitle, "Legende");
  EXPECT_DOUBLE_EQ(w.CurrentDiagram()->legendX, copied.x);
  EXPECT_EQ(MarkedKind(), ElemLegend);

  // Plain text into the marked legend: its heading, line breaks as the rich-text code.
  ASSERT_EQ(PutClipboardText(&w, "Neue\r\nÜberschrift", true), nullptr);
  ASSERT_TRUE(w.Paste(true));
  // The line break arrives as two characters, a backslash and an n, not as a newline.
  EXPECT_STREQ(w.CurrentDiagram()->legendTitle, "Neue\\nÜberschrift");

  // Text into a marked curve with two texts (0 and 2; 1 may continue text 0) replaces the
  // second.
  d = w.CurrentDiagram();
  Curve *c = d->GetCurve(0);
  c->SetTextString(0, "eins");
  c->SetTextString(2, "zwei");
  ElementRef curve;
  d->MakeRef(&curve, ElemCurve, 0, 0);
  // The curve as a whole is marked, not one of its texts, so the paste itself has to choose the
  // text to replace.
  ASSERT_TRUE(w.MarkElement(curve, false));
  ASSERT_EQ(PutClipboardText(&w, "drei", true), nullptr);
  ASSERT_TRUE(w.Paste(true));
  std::string t;
  w.CurrentDiagram()->GetCurve(0)->GetText(0, t);
  EXPECT_EQ(t, "eins");
  w.CurrentDiagram()->GetCurve(0)->GetText(2, t);
  EXPECT_EQ(t, "drei");
  // Text 1 must stay empty: a paste that simply took the next number after 0 would show up here.
  w.CurrentDiagram()->GetCurve(0)->GetText(1, t);
  EXPECT_EQ(t, "");
  ElementRef r;
  ASSERT_TRUE(w.MarkedElement(r));
  // The mark moves from the curve to the text that was replaced, with sub holding its number, 2.
  EXPECT_EQ(r.kind, ElemCurveText);
  EXPECT_EQ(r.sub, 2u);
}

TEST_F(ElementTest, BlocksOfAnotherSizeThanTheirRecordChangeNothing) {
  // The sizes miss their records on both sides, shorter and longer. Reading a full record out of a
  // short block would run past its end, so the size has to be checked before anything is taken
  // over.
  struct Case {
    int kind;
    size_t size;
    const char *what;
  } cases[] = {
      {CLIP_LEGEND, kLegendRecordSize - 1, "short legend"},
      {CLIP_LEGEND, kLegendRecordSize + 8, "long legend"},
      {CLIP_AXIS, Axis::kRecordSize - 2, "short axis"},
      {CLIP_CURVE_TEXT, 12, "short curve-text position"},
  };
  for (const Case &c : cases) {
    MarkLegend();
    // A curve-text position needs a marked curve. Text 0 is filled, so an accepted paste would
    // show up in text 2, which is checked below.
    if (c.kind == CLIP_CURVE_TEXT) {
      d = w.CurrentDiagram();
      d->GetCurve(0)->SetTextString(0, "alt");
      ElementRef curve;
      d->MakeRef(&curve, ElemCurve, 0, 0);
      ASSERT_TRUE(w.MarkElement(curve, false));
    } else if (c.kind == CLIP_AXIS) {
      // The axis case runs with nothing marked, so the legend marked above does not take part in
      // the paste.
      w.UnmarkIf(w.CurrentDiagram(), 0, -1);
    }
    PutBlock(c.kind, std::vector<unsigned char>(c.size, 0x41), "Text");
    const int32_t axes = w.CurrentDiagram()->CountAxes(true);
    // A copy of the title, not a pointer, since a comparison with the diagram's own buffer would
    // hold whatever happened to it.
    const std::string legend = w.CurrentDiagram()->legendTitle;
    const int undo = w.UndoList().Count();
    // Queued anew in each round with the expected message; the count of pending answers after the
    // loop shows that each box really came up.
    prompts.AnswerMessageBox(IDOK, "Fehler beim Zugriff auf die Zwischenablage!");
    EXPECT_FALSE(w.Paste(true)) << c.what;
    EXPECT_EQ(prompts.Records().back().caption, "Fehler beim Einfügen") << c.what;
    EXPECT_EQ(w.CurrentDiagram()->CountAxes(true), axes) << c.what;
    EXPECT_EQ(w.CurrentDiagram()->legendTitle, legend) << c.what;
    EXPECT_EQ(w.UndoList().Count(), undo) << c.what;
    std::string t;
    w.CurrentDiagram()->GetCurve(0)->GetText(2, t);
    EXPECT_EQ(t, "") << c.what;
  }
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
}

TEST_F(ElementTest, AnAxisNamedYGoesIntoTheGroupAfterTheLastYAxis) {
  // Y axes in groups 0 to 2.
  for (int g = 1; g < 3; ++g) {
    AxisSpecRange spec;
    // Direction 1 is Y; together with the Y axis the diagram already has, groups 0, 1 and 2 are
    // then taken.
    spec.Init(1, g);
    d->AddAxisCopy(spec);
  }
  Axis source;
  // The name begins with Y, and that decides the direction in which the axis is pasted.
  source.SetName("Y-Spannung");
  source.SetTitle("Spannung / V");
  std::vector<unsigned char> record(Axis::kRecordSize);
  source.WriteRecord(record.data());
  PutBlock(CLIP_AXIS, record, nullptr);
  // Without a mark the axis is added as a new one.
  w.UnmarkIf(d, 0, -1);
  EXPECT_TRUE(w.CanPaste());
  ASSERT_TRUE(w.Paste(true));
  const Axis *pasted = w.CurrentDiagram()->GetAxis(1, 3);
  ASSERT_NE(pasted, nullptr);
  EXPECT_STREQ(pasted->title, "Spannung / V");
  ElementRef r;
  ASSERT_TRUE(w.MarkedElement(r));
  EXPECT_EQ(r.kind, ElemAxis);
  // The index counts three directions per group: group 3 and direction 1 give 3 * 3 + 1 = 10.
  EXPECT_EQ(r.index, 10u);

  // Copying the marked axis puts its 548-byte record on the clipboard.
  ASSERT_EQ(w.CopyToClipboard(), nullptr);
  unsigned char back[Axis::kRecordSize];
  ASSERT_EQ(GetClipboardBlock(&w, back, sizeof back, nullptr, CLIP_AXIS), nullptr);
  Axis copy;
  copy.ReadRecord(back);
  EXPECT_STREQ(copy.title, "Spannung / V");
}

TEST_F(ElementTest, DeleteAsksAndNothingMarkedCopiesNothing) {
  // With nothing marked there is no question, so no answer is queued, and the copy in the next
  // line reports no error.
  EXPECT_FALSE(w.AskDeleteMarked());
  EXPECT_EQ(w.CopyToClipboard(), nullptr);
  MarkLegend();
  prompts.AnswerMessageBox(IDNO, "Markiertes Objekt löschen?");
  EXPECT_FALSE(w.AskDeleteMarked());
  EXPECT_EQ(prompts.Records().back().caption, "Elemente");
  ElementRef curve;
  d->MakeRef(&curve, ElemCurve, 0, 0);
  ASSERT_TRUE(w.MarkElement(curve, false));
  // The question depends on what is marked: a curve is called a data set, the legend above an
  // object.
  prompts.AnswerMessageBox(IDYES, "Markierten Datensatz löschen?");
  ASSERT_TRUE(w.AskDeleteMarked());
  // AskDeleteMarked only puts the question; the deletion is this separate call.
  ASSERT_TRUE(w.DeleteMarked());
  EXPECT_EQ(w.CurrentDiagram()->curveCount, 0);
  EXPECT_EQ(MarkedKind(), 0);
  // The deletion is an undo step.
  ASSERT_TRUE(w.Undo());
  EXPECT_EQ(w.CurrentDiagram()->curveCount, 1);
}

TEST_F(ElementTest, ACurveGoesAndComesBackThroughTheClipboard) {
  ElementRef curve;
  d->MakeRef(&curve, ElemCurve, 0, 0);
  ASSERT_TRUE(w.MarkElement(curve, false));
  ASSERT_EQ(w.CopyToClipboard(), nullptr);
  EXPECT_EQ(FindClipFormat(), CLIP_CURVE);
  // The mark is dropped first, so the mark found at the end must come from the paste.
  w.UnmarkIf(d, 0, -1);
  ASSERT_TRUE(w.Paste(true));
  EXPECT_EQ(w.CurrentDiagram()->curveCount, 2);
  EXPECT_STREQ(w.CurrentDiagram()->GetCurve(1)->legend, "Messung");
  ElementRef r;
  ASSERT_TRUE(w.MarkedElement(r));
  EXPECT_EQ(r.kind, ElemCurve);
  EXPECT_EQ(r.index, 1u);
}

// A grid pasted into a top view shows the contour map, as a dropped one does: no surface lines,
// the projection planes as coloured areas.
TEST_F(ElementTest, AGridPastedIntoATopViewShowsContours) {
  const int32_t top = w.AddDiagram(new Diagram(DiagTopView), 1, nullptr, -1);
  // The paste goes to the current diagram, so the new top view has to be made current first.
  ASSERT_TRUE(w.SetCurrentDiagram(top, 0));
  // The counts must match the axis arrays: two nodes in X and three in Y.
  const uint32_t counts[2] = {2, 3};
  Arry x(ArrDouble, 2u), y(ArrDouble, 3u), z(ArrDouble, 2, counts);
  x.FillLinear(0, 1);
  y.FillLinear(0, 1);
  z.FillLinear(1, 0.5);
  {
    // The clip object ends with this block, before Paste reads the clipboard.
    XtdClipbdFile clip;
    const Arry *arrays[3] = {&x, &y, &z};
    ASSERT_EQ(clip.WriteDataSet(arrays, 3, false, "Fläche", 0), nullptr);
    ASSERT_EQ(clip.PutOnClipboard(&w, nullptr, CLIP_DATASET), nullptr);
  }
  ASSERT_TRUE(w.Paste(true));
  const Diagram &shown = *w.CurrentDiagram();
  ASSERT_EQ(shown.type, DiagTopView);
  ASSERT_EQ(shown.curveCount, 1);
  const Curve &g = *shown.GetCurve(0);
  ASSERT_NE(g.contour, nullptr);
  EXPECT_EQ(g.contour->planes, 0x2C00);
  EXPECT_EQ(g.lineMode3D, 0);
  EXPECT_STREQ(g.legend, "Fläche");
}

TEST_F(ElementTest, ReadOutOfTheMarkedCurvesNearestPoint) {
  Menu menu;
  EXPECT_EQ(w.AddReadoutItem(menu, {10, 10}), 0); // nothing marked
  ElementRef curve;
  d->MakeRef(&curve, ElemCurve, 0, 0);
  ASSERT_TRUE(w.MarkElement(curve, false));
  Curve *c = d->GetCurve(0);
  double px = 0, py = 0;
  // The data point goes from axis fractions to page coordinates and then to pixels. The menu is
  // asked one pixel to the right of it, so the nearest point has to be searched for.
  d->ToPage(d->DataToFraction(0, c, 0.5, -1), d->DataToFraction(1, c, 0.8, -1), 0, px, py);
  Point at;
  ASSERT_TRUE(w.PageToDevice(px, py, at));
  ASSERT_EQ(w.AddReadoutItem(menu, {at.x + 1, at.y}), 2);
  // The number in brackets is the point's index from 0, so [1] is the second point.
  EXPECT_EQ(menu.GetText(0, MF_BYPOSITION), "[1]: x=0.5, y=0.8");
  EXPECT_EQ(menu.GetItemId(0), 6680);
  EXPECT_EQ(menu.GetText(1, MF_BYPOSITION), "... Koordinaten kopieren");
  // CopyReadout is given no position; it copies the point that AddReadoutItem found last.
  ASSERT_EQ(w.CopyReadout(), nullptr);
  ASSERT_TRUE(Clipboard::Get().Open());
  // The copied text has the bare values with a tab between them, without index or names.
  EXPECT_EQ(Clipboard::Get().GetText(), "0.5\t0.8");
  Clipboard::Get().Close();
}

TEST_F(ElementTest, ReadOutShowsTheColourChannelValue) {
  Curve *c = d->GetCurve(0);
  c->colorSource = 12; // the last extra channel holds the colours
  ElementRef curve;
  d->MakeRef(&curve, ElemCurve, 0, 0);
  ASSERT_TRUE(w.MarkElement(curve, false));
  // The point read out has index 1, so the second entry of each list counts. A positive number is
  // shown as it is, and a negative one as an RGB value in hexadecimal without its sign.
  struct Case {
    std::vector<double> colours;
    const char *text;
  } cases[] = {
      {{1, 5, 2}, "[1]: x=0.5, y=0.8, Farbe=5"},
      {{1, -0x12AB34, 2}, "[1]: x=0.5, y=0.8, Farbe=12AB34"}, // an RGB colour
      {{1, 0, 2}, "[1]: x=0.5, y=0.8, Farbe=(keine)"},
      {{1, std::nan(""), 2}, "[1]: x=0.5, y=0.8, Farbe=(keine)"},
      {{1}, "[1]: x=0.5, y=0.8, Farbe=(keine)"}, // the point lies beyond the channel
  };
  // Worked out once for all cases, since the colours do not move the point.
  double px = 0, py = 0;
  d->ToPage(d->DataToFraction(0, c, 0.5, -1), d->DataToFraction(1, c, 0.8, -1), 0, px, py);
  Point at;
  ASSERT_TRUE(w.PageToDevice(px, py, at));
  for (const Case &k : cases) {
    auto *colours = new Arry(ArrDouble, static_cast<uint32_t>(k.colours.size()));
    std::copy(k.colours.begin(), k.colours.end(),
              reinterpret_cast<double *>(colours->FirstElementPtr()));
    c->SetChannelArray(5, colours, true);
    Menu menu;
    ASSERT_EQ(w.AddReadoutItem(menu, {at.x + 1, at.y}), 2) << k.text;
    EXPECT_EQ(menu.GetText(0, MF_BYPOSITION), k.text);
  }
  // The colour stays out of the copied values.
  ASSERT_EQ(w.CopyReadout(), nullptr);
  ASSERT_TRUE(Clipboard::Get().Open());
  EXPECT_EQ(Clipboard::Get().GetText(), "0.5\t0.8");
  Clipboard::Get().Close();
  // A channel of another rank than the data shows no colour.
  const uint32_t counts[2] = {3, 1};
  auto *grid = new Arry(ArrDouble, 2, counts);
  grid->FillLinear(1, 3);
  c->SetChannelArray(5, grid, true);
  Menu menu;
  ASSERT_EQ(w.AddReadoutItem(menu, {at.x + 1, at.y}), 2);
  EXPECT_EQ(menu.GetText(0, MF_BYPOSITION), "[1]: x=0.5, y=0.8");
}

TEST_F(ElementTest, ReadOutOfAGridCutNamesTheSliceAndItsValues) {
  // Z over X at the nodes Y = 0 and Y = 1; memory runs along Y first.
  const uint32_t counts[2] = {3, 2};
  auto *z = new Arry(ArrDouble, 2, counts);
  {
    auto *p = reinterpret_cast<double *>(z->FirstElementPtr());
    // The values run in pairs per X node: 0.1 and 0.2, then 0.3 and 0.4, then 0.5 and 0.6. X node
    // 1 and Y node 1 lie at place 1 * 2 + 1 = 3, counted from 0, which is 0.4.
    for (double v : {0.1, 0.2, 0.3, 0.4, 0.5, 0.6})
      *p++ = v;
  }
  Curve *g = d->AddCurveFromArrays(plotfile::Values({0, 0.5, 1}), plotfile::Values({0, 1}), z, 1,
                                   true, false);
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->kind, 3);
  g->color = 3;
  g->SetSection(1, 0.5); // the cut at the second node
  ElementRef curve;
  // Index 1, because the fixture's line is curve 0.
  d->MakeRef(&curve, ElemCurve, 1, 0);
  ASSERT_TRUE(w.MarkElement(curve, false));
  Repaint();
  double px = 0, py = 0;
  // The cut is drawn as Z over X, so the Z value 0.4 is put through the vertical direction.
  d->ToPage(d->DataToFraction(0, g, 0.5, -1), d->DataToFraction(1, g, 0.4, -1), 0, px, py);
  Point at;
  ASSERT_TRUE(w.PageToDevice(px, py, at));
  Menu menu;
  ASSERT_EQ(w.AddReadoutItem(menu, {at.x + 1, at.y}), 2);
  // Both node numbers appear, X then Y. y=1 is the coordinate of the slice and not the height at
  // which the point is drawn.
  EXPECT_EQ(menu.GetText(0, MF_BYPOSITION), "[1, 1]: x=0.5, y=1, z=0.4");
  ASSERT_EQ(w.CopyReadout(), nullptr);
  ASSERT_TRUE(Clipboard::Get().Open());
  EXPECT_EQ(Clipboard::Get().GetText(), "0.5\t1\t0.4");
  Clipboard::Get().Close();
}

TEST_F(ElementTest, ACurveShownAsItsPolynomialIsCopiedAsADataSet) {
  Curve *c = d->GetCurve(0);
  c->polyOrder = 1;
  // The line is 0.2 + 0.4x, shown from 0 to 1, so it runs from 0.2 to 0.6.
  c->polyCoeff[0] = 0.2;
  c->polyCoeff[1] = 0.4;
  c->polyDisplay[0] = 0;
  c->polyDisplay[1] = 1;
  c->polyMode = 2;
  ElementRef curve;
  d->MakeRef(&curve, ElemCurve, 0, 0);
  ASSERT_TRUE(w.MarkElement(curve, false));
  ASSERT_EQ(w.CopyToClipboard(), nullptr);
  // A plain curve is copied as CLIP_CURVE; in this mode the points of the polynomial are copied
  // instead.
  EXPECT_EQ(FindClipFormat(), CLIP_DATASET);
  XtdClipbdFile clip(&w, CLIP_DATASET);
  ASSERT_TRUE(clip.Holds());
  // Starts with null pointers, so a place the reading leaves unfilled can still be passed to
  // delete at the end.
  Arry *arrays[3] = {};
  char name[81] = {};
  ASSERT_EQ(clip.ReadDataSetArrays(0, arrays, -3, ArrDouble, name, nullptr), nullptr);
  EXPECT_STREQ(name, "Polynomfit an Kurve");
  ASSERT_NE(arrays[0], nullptr);
  ASSERT_NE(arrays[1], nullptr);
  const double *x = reinterpret_cast<const double *>(arrays[0]->FirstElementPtr());
  const double *y = reinterpret_cast<const double *>(arrays[1]->FirstElementPtr());
  // Two points would be enough for a straight line; more of them show that the polynomial was
  // sampled.
  ASSERT_GT(arrays[0]->Count(), 2u);
  EXPECT_NEAR(y[0], 0.2 + 0.4 * x[0], 1e-9);
  for (Arry *a : arrays)
    delete a;
}

} // namespace

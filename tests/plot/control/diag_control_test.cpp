/*
 * Exercises DiagControl, a child window that takes the place of a template control in a dialog and
 * draws a list of diagrams. Apart from the help test, the tests set up a ConfigDir and then a
 * Host, which builds the dialog with its control; they add, preview or load diagrams, paint, and
 * check indices, scales, axis limits, errors or the number of screen passes. The mouse tests paint
 * before they convert page positions to pixels, since that needs a layout. Diagrams given to
 * AddDiagram are left to the control and not deleted here.
 */
#include "plot/control/diag_control.h"

#include "base/array/dset_views.h"
#include "base/datafile/xdf_file.h"
#include "diagram/axis/axis.h"
#include "diagram/curve.h"
#include "diagram/diagram.h"
#include "platform/dc.h"
#include "platform/dialog.h"
#include "platform/menu.h"
#include "platform/mouse.h"
#include "platform/paint.h"
#include "plot/draw/support/draw_fixture.h"
#include "plot/props/new_diagram.h"
#include "support/test_window.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

using namespace platform;
using drawtest::ConfigDir;

constexpr int kPreviewId = 31601, kSecondId = 31602;

// Both objects are static because callers keep a reference to the result. t has to come first, as
// spec is made from it.
const DialogSpec &ControlTemplate() {
  static DialogTemplate t = [] {
    DialogTemplate d("Vorschau", {330, 160}, WS_POPUP | WS_CAPTION | WS_SYSMENU);
    d.Add(ControlKind::Static, kPreviewId, "", DluRect(7, 7, 155, 120), SS_BLACKFRAME);
    d.Add(ControlKind::Static, kSecondId, "", DluRect(168, 7, 155, 120), SS_BLACKFRAME);
    d.Add(ControlKind::Button, IDOK, "&Ok", DluRect(7, 138, 50, 14), BS_DEFPUSHBUTTON);
    return d;
  }();
  static DialogSpec spec = t.Spec();
  return spec;
}

// A dialog with one diagram control (two with second).
struct Host {
  // The controls are made before dialog.Create() and carry the ids of template controls; that is
  // how they find their place when the dialog comes up.
  explicit Host(bool second = false) : dialog(nullptr, ControlTemplate()) {
    control = new DiagControl(&dialog, kPreviewId);
    if (second)
      other = new DiagControl(&dialog, kSecondId);
    // ASSERT_TRUE returns from the function and cannot be used in a constructor, so a failed
    // Create is recorded and the test runs on.
    EXPECT_TRUE(dialog.Create());
    dialog.Show(SW_SHOW);
    uitest::Pump();
  }
  ~Host() { dialog.Destroy(); }
  // Runs what is pending; the number of screen passes the control made.
  int Paint() {
    // ScreenPasses keeps counting over the life of the control, so the passes of this call are a
    // difference.
    const int before = control->ScreenPasses();
    uitest::Pump(5);
    return control->ScreenPasses() - before;
  }
  // Paints the control now, so that its diagrams are laid out.
  void Draw() { UpdateWindow(*control); }
  Dialog dialog;
  // Borrowed pointers: the dialog owns its child windows and deletes them. other stays null unless
  // Host(true) is used.
  DiagControl *control;
  DiagControl *other = nullptr;
};

// Places a 2-D diagram, 0.25 wide and 0.6 high, at x and 0.2 on the page. Axis ids are 3 * group +
// k, so the first group has 0 and 1, the second 3 and 4. The four start with link 0 and limits 0
// to 10, so a test can tell which group was changed.
Diagram *TwoGroupDiagram(double x) {
  Diagram *d =
      NewDiagramFromProfile(Diag2D, NewDiagramStandard, static_cast<SettingsKey *>(nullptr));
  d->GetAxisById(4)->link = 0;
  d->SetPosition(x, 0.2);
  d->SetSize(0.25, 0.6, 0);
  for (int g = 0; g < 2; ++g)
    for (int k = 0; k < 2; ++k) {
      Axis *a = d->GetAxisById(3 * g + k);
      a->link = 0;
      a->SetLimits(0, 10);
    }
  return d;
}

// With zRows 0 the set has n pairs of X and Y and is marked noZ. Otherwise Y takes its length from
// zCols, and n should equal zRows: 4, 4, 3 gives 4 X values, 3 Y values and a Z of 4 by 3. noZ is
// set but not cleared here, so pass a fresh set.
void FillSet(d2DSet &set, int n, int zRows, int zCols) {
  const uint32_t xn[1] = {uint32_t(n)};
  set.X.Create(ArrDouble, 1, xn);
  set.X.FillLinear(0, 1);
  const uint32_t yn[1] = {uint32_t(zCols ? zCols : n)};
  set.Y.Create(ArrDouble, 1, yn);
  set.Y.FillLinear(-1, 1);
  if (zRows) {
    const uint32_t zn[2] = {uint32_t(zRows), uint32_t(zCols)};
    set.Z.Create(ArrDouble, 2, zn);
    set.Z.FillLinear(0, 5);
  } else {
    set.noZ = 1;
  }
}

TEST(DiagControl, TakesThePlaceOfItsTemplateControl) {
  ConfigDir dir;
  Host h;
  const Rect expected = h.dialog.MapDialogRect(DluRect(7, 7, 155, 120));
  const Rect client = h.control->GetClientRect();
  EXPECT_EQ(client.Width(), expected.Width());
  EXPECT_EQ(client.Height(), expected.Height());
  EXPECT_EQ(h.dialog.GetControl(kPreviewId), h.control);
  // The template control and its replacement share one id, so GetControl alone does not show what
  // became of the former. IsVisibleItself asks for the window's own state, whatever its parent's
  // is.
  for (Window *c : h.dialog.GetChildren())
    if (c != h.control && c->GetId() == kPreviewId) {
      EXPECT_FALSE(c->IsVisibleItself()) << "the template control stays hidden";
    }
  EXPECT_TRUE(h.control->IsVisible());
  LogFont font;
  h.control->GetBaseFont(font, 2);
  EXPECT_EQ(font.height, 180);
}

TEST(DiagControl, LabelModesDecideRepaintsAndPlaceholders) {
  ConfigDir dir;
  Host h;
  // The diagrams start at 0.05, 0.37 and 0.69 and are 0.25 wide, so they stand side by side
  // without overlapping.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(h.control->AddDiagram(TwoGroupDiagram(0.05 + 0.32 * i), 1, "", -1), i);
  EXPECT_EQ(h.control->Diagrams().CurrentIndex(), 0);
  EXPECT_EQ(h.control->CurrentDiagram(), h.control->Diagrams().GetAt(0));
  h.Paint();
  EXPECT_EQ(h.Paint(), 0) << "a paint leaves nothing pending";

  // LastPlaceholders holds one-based numbers, highest first. With index 1 current, mode 1 draws
  // diagram 2 and leaves 3 and 1 as placeholders.
  h.control->SetLabelMode(1);
  ASSERT_TRUE(h.control->SetCurrentDiagram(1, false));
  EXPECT_EQ(h.Paint(), 1);
  EXPECT_EQ(h.control->LastPlaceholders(), (std::vector<int>{3, 1}));

  // In mode 0 nothing is a placeholder. The change of the current diagram limits the next paint to
  // that diagram, and this paint lifts the limit again.
  h.control->SetLabelMode(0);
  ASSERT_TRUE(h.control->SetCurrentDiagram(2, false));
  EXPECT_TRUE(h.control->CurrentOnly());
  EXPECT_EQ(h.Paint(), 1);
  EXPECT_FALSE(h.control->CurrentOnly());
  EXPECT_TRUE(h.control->LastPlaceholders().empty());

  // In mode -1 the current diagram is a placeholder too, so changing it alters nothing on the
  // screen. Passing true as the second argument forces the pass all the same.
  h.control->SetLabelMode(-1);
  ASSERT_TRUE(h.control->SetCurrentDiagram(0, false));
  EXPECT_EQ(h.Paint(), 0) << "all placeholders: nothing to redraw";
  ASSERT_TRUE(h.control->SetCurrentDiagram(1, true));
  EXPECT_EQ(h.Paint(), 1);
  EXPECT_EQ(h.control->LastPlaceholders(), (std::vector<int>{3, 2, 1}));

  // Three diagrams have the indices 0 to 2; a refused index leaves the current one as it was.
  EXPECT_FALSE(h.control->SetCurrentDiagram(3, true));
  EXPECT_EQ(h.control->Diagrams().CurrentIndex(), 1);
}

TEST(DiagControl, ZoomFillsThePageWithTheCurrentDiagram) {
  ConfigDir dir;
  Host h;
  Diagram *d = TwoGroupDiagram(0.3);
  d->SetSize(0.2, 0.2, 0);
  h.control->AddDiagram(d, 1, "", -1);
  h.Draw();
  const double plain = h.control->ScaleX();
  h.control->SetZoomToCurrent(true);
  // Marks the layout as out of date, so the next Draw has to measure first; the Draw after it
  // finds a current layout and uses the larger share of the page.
  d->layoutDirty = true;
  h.Draw();
  PageRect first;
  ASSERT_TRUE(d->DrawnExtent(first));
  const double measured = h.control->ScaleX();
  h.Draw();
  PageRect second;
  ASSERT_TRUE(d->DrawnExtent(second));
  const double drawn = h.control->ScaleX();
  // A layout measured first gives 0.9 of the page, a current one 0.95.
  const double span1 = std::max(first.Width(), first.Height());
  const double span2 = std::max(second.Width(), second.Height());
  // The scale should grow by the page share over the longer side, within 2 percent. For a longer
  // side of 0.3 that is 0.9 / 0.3 = 3 times the plain scale, then 0.95 / 0.3, about 3.17.
  EXPECT_NEAR(measured / plain, 0.9 / span1, 0.02 * measured / plain);
  EXPECT_NEAR(drawn / plain, 0.95 / span2, 0.02 * drawn / plain);
  EXPECT_GT(drawn, 2 * plain);
}

TEST(DiagControl, RubberBandZoomsTheGroupOfTheKeys) {
  ConfigDir dir;
  struct Case {
    // With two groups, Shift, Ctrl or both choose the second and no key the first. With a single
    // group, Shift has no second one to choose and zooms group 0.
    int groups;
    unsigned keys;
    int zoomed; // group whose axes change
  } cases[] = {
      {2, 0, 0},        {2, MK_SHIFT, 1}, {2, MK_CONTROL, 1}, {2, MK_SHIFT | MK_CONTROL, 1},
      {1, MK_SHIFT, 0},
  };
  for (const Case &c : cases) {
    // A new Host for each case, so that the limits start at 0 to 10 again.
    Host h;
    Diagram *d = TwoGroupDiagram(0.2);
    d->SetSize(0.6, 0.6, 0);
    if (c.groups == 1)
      d->DeleteAxisGroup(1);
    h.control->AddDiagram(d, 1, "", -1);
    h.Draw();
    Point a, b;
    // The diagram covers 0.2 to 0.8 both ways, so this band lies well inside it and the zoomed
    // limits must fall strictly between 0 and 10.
    ASSERT_TRUE(h.control->PageToDevice(0.35, 0.35, a));
    ASSERT_TRUE(h.control->PageToDevice(0.6, 0.7, b));
    // The keys count when the button goes up (held while moving, Shift moves the band).
    SendMouseInput(*h.control, WM_LBUTTONDOWN, a, MK_LBUTTON);
    SendMouseInput(*h.control, WM_MOUSEMOVE, b, MK_LBUTTON);
    SendMouseInput(*h.control, WM_LBUTTONUP, b, c.keys);
    for (int g = 0; g < c.groups; ++g) {
      const Axis *x = d->GetAxisById(3 * g);
      if (g == c.zoomed) {
        EXPECT_GT(x->min, 0) << c.keys << " group " << g;
        EXPECT_LT(x->max, 10) << c.keys << " group " << g;
      } else {
        EXPECT_EQ(x->min, 0) << c.keys << " group " << g;
        EXPECT_EQ(x->max, 10) << c.keys << " group " << g;
      }
    }
  }
  // A band outside every diagram changes nothing.
  Host h;
  Diagram *d = TwoGroupDiagram(0.2);
  h.control->AddDiagram(d, 1, "", -1);
  h.Draw();
  Point a, b;
  // The diagram spans 0.2 to 0.45 across and 0.2 to 0.8 down the page; this band misses it in both
  // directions.
  ASSERT_TRUE(h.control->PageToDevice(0.6, 0.05, a));
  ASSERT_TRUE(h.control->PageToDevice(0.9, 0.12, b));
  SendMouseInput(*h.control, WM_LBUTTONDOWN, a, MK_LBUTTON);
  SendMouseInput(*h.control, WM_MOUSEMOVE, b, MK_LBUTTON);
  SendMouseInput(*h.control, WM_LBUTTONUP, b, 0);
  EXPECT_EQ(d->GetAxisById(0)->min, 0);
  EXPECT_EQ(d->GetAxisById(0)->max, 10);
  EXPECT_FALSE(h.control->Changed());
}

TEST(DiagControl, ClickAndDoubleClickChooseTheDiagram) {
  ConfigDir dir;
  Host h;
  h.control->AddDiagram(TwoGroupDiagram(0.05), 1, "", -1);
  h.control->AddDiagram(TwoGroupDiagram(0.6), 1, "", -1);
  h.Draw();
  Point p;
  // The diagrams cover 0.05 to 0.3 and 0.6 to 0.85 across, so 0.7 hits the second and 0.15,
  // further down, the first.
  ASSERT_TRUE(h.control->PageToDevice(0.7, 0.5, p));
  SendMouseInput(*h.control, WM_LBUTTONDOWN, p, MK_LBUTTON);
  SendMouseInput(*h.control, WM_LBUTTONUP, p, 0);
  EXPECT_EQ(h.control->Diagrams().CurrentIndex(), 1);
  ElementRef marked;
  ASSERT_TRUE(h.control->MarkedElement(marked));
  EXPECT_EQ(marked.kind, ElemDiagram);
  Menu menu;
  EXPECT_TRUE(h.control->AppendCopyItem(menu, true));
  // With true, another item goes in ahead of the copy item, which is why that one is at index 1.
  // When no element is marked, neither is added, as the empty menu at the end shows.
  ASSERT_EQ(menu.GetItemCount(), 2);
  EXPECT_EQ(menu.GetItemId(1), kCmCopyElement);

  // A double click on the other diagram makes it current and scales its axes to the data.
  Diagram *first = h.control->Diagrams().GetAt(0);
  auto *x = new Arry(ArrDouble, 3), *y = new Arry(ArrDouble, 3);
  x->FillLinear(100, 200);
  y->FillLinear(-5, 5);
  first->AddCurveFromArrays(x, y, nullptr, 1, true, false);
  h.control->CancelMouseAction(2);
  EXPECT_FALSE(h.control->MarkedElement(marked));
  ASSERT_TRUE(h.control->PageToDevice(0.15, 0.5, p));
  SendMouseInput(*h.control, WM_LBUTTONDBLCLK, p, MK_LBUTTON);
  EXPECT_EQ(h.control->Diagrams().CurrentIndex(), 0);
  EXPECT_LE(first->GetAxisById(0)->min, 100);
  // The axis began at 0 to 10, so it is the maximum that proves the scaling to the data.
  EXPECT_GE(first->GetAxisById(0)->max, 200);
  Menu none;
  EXPECT_FALSE(h.control->AppendCopyItem(none, true));
  EXPECT_EQ(none.GetItemCount(), 0);
}

TEST(DiagControl, PreviewsDataSetsByTheirShape) {
  ConfigDir dir;
  struct Case {
    int n, zRows, zCols;
    int type; // 0: nothing
    // Compared for the 2-D case alone; the 3-D row leaves them at 0.
    double width, height;
  } cases[] = {
      {5, 0, 0, Diag2D, 0.88, 0.86},
      {4, 4, 3, Diag3D, 0, 0},
  };
  for (const Case &c : cases) {
    Host h;
    d2DSet set;
    FillSet(set, c.n, c.zRows, c.zCols);
    Diagram *d = h.control->PreviewDataSet(set, nullptr, "Messung");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->type, c.type);
    EXPECT_EQ(d->curveCount, 1);
    EXPECT_EQ(d->legendShown, 1);
    EXPECT_DOUBLE_EQ(d->x, 0.1);
    EXPECT_DOUBLE_EQ(d->y, 0.07);
    if (c.type == Diag2D) {
      EXPECT_DOUBLE_EQ(d->width, c.width);
      EXPECT_DOUBLE_EQ(d->height, c.height);
      EXPECT_DOUBLE_EQ(d->GetAxisById(0)->tickOutside, -0.03);
    } else {
      EXPECT_DOUBLE_EQ(d->GetAxisById(5)->tickOutside, -0.03);
    }
    EXPECT_EQ(h.control->Diagrams().Count(), 1);
    EXPECT_EQ(h.control->CurrentDiagram(), d);
    EXPECT_EQ(d->undoSnapshot, Diagram::UndoDisabled());
  }
  // A set without data gives null and must not leave an empty diagram in the list.
  Host h;
  d2DSet empty;
  empty.noZ = 1;
  EXPECT_EQ(h.control->PreviewDataSet(empty, nullptr, ""), nullptr);
  EXPECT_EQ(h.control->Diagrams().Count(), 0);
}

TEST(DiagControl, HigherPointLimitRepaints) {
  ConfigDir dir;
  Host h;
  h.control->AddDiagram(TwoGroupDiagram(0.2), 1, "", -1);
  h.Paint();
  struct Step {
    int32_t n;
    // Lowering the limit to 500 needs no pass, going back up to 1000 does. 0 repaints like a
    // raise, although the number is smaller. The diagram takes the new limit either way.
    int passes;
  } steps[] = {{1000, 0}, {500, 0}, {1000, 1}, {0, 1}};
  for (const Step &s : steps) {
    h.control->SetMaxPoints(s.n);
    EXPECT_EQ(h.Paint(), s.passes) << s.n;
    EXPECT_EQ(h.control->Diagrams().GetAt(0)->maxPoints, s.n);
  }
}

// Diagram 2 of a control whose curve cannot be drawn: without axes (a problem), or with data
// the painter refuses (a failure).
std::string PaintBroken(Host &h, bool failure, std::string *caption) {
  h.control->AddDiagram(TwoGroupDiagram(0.05), 1, "", -1);
  Diagram *broken = failure ? TwoGroupDiagram(0.6) : new Diagram(Diag2D);
  broken->SetPosition(0.6, 0.2);
  const uint32_t n[1] = {3};
  auto *x = new Arry(failure ? ArrComplex : ArrDouble, 1, n), *y = new Arry(ArrDouble, 3);
  y->FillLinear(0, 1);
  broken->AddCurveFromArrays(x, y, nullptr, 1, true, false);
  h.control->AddDiagram(broken, 1, "", -1);
  MemoryDC dc({400, 300});
  std::string text;
  // With caption and text passed in, the errors come back to the caller and no message box opens;
  // the single record counted later depends on that.
  h.control->PaintDiagrams(dc, {0, 0, 400, 300}, false, caption, &text);
  return text;
}

TEST(DiagControl, DrawingErrorsAreCollectedOverTheDiagrams) {
  ConfigDir dir;
  for (bool failure : {false, true}) {
    // Set up before the Host, so that it is in place for any message box a paint opens. The answer
    // is registered for the text of the memory pass, so the screen pass has to report the same
    // words.
    uitest::Prompts prompts;
    Host h;
    std::string caption;
    const std::string text = PaintBroken(h, failure, &caption);
    EXPECT_FALSE(text.empty()) << failure;
    EXPECT_EQ(caption, failure ? "Abbruch nach Fehler beim Zeichnen von Diagramm 2!"
                               : "Fehler bei der Datenanzeige:");
    // On the screen it is reported once, not at every repaint.
    prompts.AnswerMessageBox(IDOK, text);
    h.Draw();
    h.Draw();
    ASSERT_EQ(prompts.Records().size(), 1u);
    EXPECT_EQ(prompts.Records()[0].caption, caption);
    EXPECT_EQ(prompts.Records()[0].icon, failure ? MB_ICONERROR : MB_ICONWARNING);
  }
}

TEST(DiagControl, LoadsDiagramsUntilAReadFails) {
  ConfigDir dir;
  const std::string name = (dir.Path() / "zwei.qgm").string();
  {
    // The block ends the writing file object before the same file is opened for reading. These
    // file calls return null on success.
    xdfile f;
    ASSERT_EQ(f.Create(name.c_str(), 0, "Zwei"), nullptr);
    for (int i = 0; i < 2; ++i) {
      std::unique_ptr<Diagram> d(TwoGroupDiagram(0.1 * (i + 1)));
      ASSERT_EQ(f.WriteDiagram(*d, DiagKindPlot, i ? "Zweites" : "Erstes"), nullptr);
    }
    f.Close(true);
  }
  Host h;
  h.control->SetMaxPoints(300);
  xdfile f;
  ASSERT_EQ(f.Open(name.c_str(), false), nullptr);
  // A last index below the first is an empty range: no error and nothing loaded.
  EXPECT_EQ(h.control->LoadDiagrams(f, 0, -1), nullptr);
  EXPECT_EQ(h.control->Diagrams().Count(), 0);
  // Entry 1 loads and entry 2 fails. The error is returned, but what was read before it stays,
  // with the point limit set before loading.
  EXPECT_NE(h.control->LoadDiagrams(f, 1, 2), nullptr) << "the third entry is missing";
  ASSERT_EQ(h.control->Diagrams().Count(), 1);
  EXPECT_STREQ(h.control->Diagrams().EntryAt(0)->title, "Zweites");
  EXPECT_EQ(h.control->Diagrams().GetAt(0)->maxPoints, 300);
  EXPECT_EQ(h.control->Diagrams().CurrentIndex(), 0);
  h.control->Clear();
  EXPECT_EQ(h.control->Diagrams().Count(), 0);
  EXPECT_EQ(h.control->CurrentDiagram(), nullptr);
}

TEST(DiagControl, DirectHelpAsksTheDialog) {
  test::TestWindow parent;
  int ctrlId = 0;
  Handle item = 0;
  // The HelpInfo is reached through a pointer in the message, so the handler copies the fields
  // instead of keeping the pointer. The values are checked right after DirectHelp, so the message
  // has to be sent, not posted. Neither window has been created; the handle is valid from
  // construction on.
  parent.onMessage = [&](test::TestWindow &, const Message &m) -> std::optional<LResult> {
    if (m.msg == WM_HELP) {
      const auto *info = reinterpret_cast<const HelpInfo *>(m.lParam);
      ctrlId = info->ctrlId;
      item = info->item;
      return 1;
    }
    return std::nullopt;
  };
  auto *control = new DiagControl(&parent, 4711);
  control->DirectHelp();
  EXPECT_EQ(ctrlId, 4711);
  EXPECT_EQ(item, control->GetHandle());
}

// The picture check a person makes: run with --gtest_also_run_disabled_tests under xvfb-run; a
// dialog whose two diagram controls preview a 2-D and a 3-D data set is written to
// ORV_DIAG_CONTROL_PNG (default diag_control.png).
TEST(DiagControlPicture, DISABLED_WritesTwoPreviews) {
  ConfigDir dir;
  uitest::Prompts prompts;
  Host h(true);
  d2DSet flat, surface;
  FillSet(flat, 40, 0, 0);
  for (int i = 0; i < 40; ++i)
    *reinterpret_cast<double *>(flat.Y.Data() + 8 * i) = std::sin(i / 4.0);
  FillSet(surface, 12, 12, 10);
  double *z = reinterpret_cast<double *>(surface.Z.Data());
  // Z is stored row by row with 10 columns, matching the 12 by 10 given to FillSet: row 2, column
  // 3 is element 23.
  for (int i = 0; i < 12; ++i)
    for (int j = 0; j < 10; ++j)
      z[i * 10 + j] = std::cos(i / 3.0) * std::sin(j / 3.0);
  ASSERT_NE(h.control->PreviewDataSet(flat, nullptr, "Sinus"), nullptr);
  ASSERT_NE(h.other->PreviewDataSet(surface, nullptr, "Fläche"), nullptr);
  h.dialog.Show(SW_SHOW);
  uitest::Pump(20);
  const Rect r = h.dialog.GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});
  ASSERT_TRUE(RenderWindow(h.dialog, dc));
  const char *path = std::getenv("ORV_DIAG_CONTROL_PNG");
  EXPECT_TRUE(dc.SavePng(path ? path : "diag_control.png"));
}

} // namespace

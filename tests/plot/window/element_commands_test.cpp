// The plot window's element commands and mouse actions, driven through a window on the screen:
// the element's dialog, delete with and without question and undo, the whole-plot copy and
// paste with its title, marking from lists, group zoom by a dragged rectangle, the click that
// makes another diagram current.

#include "base/datafile/clip_formats.h"
#include "base/datafile/clipboard_file.h"
#include "diagram/axis/axis.h"
#include "diagram/curve.h"
#include "diagram/diagram.h"
#include "platform/clipboard.h"
#include "platform/controls/control.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/paint.h"
#include "plot/window/diag_prn_win.h"
#include "plot/window/plot_commands.h"
#include "plot/window/plot_window.h"
#include "plot/window/support/window_fixture.h"
#include "support/dialog_answer.h"
#include "ui/dialog/list_sel_dialog.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace platform;

class ElementCommands : public ::testing::Test {
protected:
  void SetUp() override {
    Clipboard::Get().UseInProcessStore(true);
    Clipboard::Get().Open();
    Clipboard::Get().Empty();
    Clipboard::Get().Close();
    levels_ = DiagramList::MaxUndoLevels();
    DiagramList::SetMaxUndoLevels(10);
    d = wintest::LineDiagram("Titel");
    d->legendShown = 1;
    w.AddDiagram(d, 1, nullptr, -1);
    w.SetWindowPos(0, 0, 0, 600, 424, SWP_NOZORDER);
    ASSERT_TRUE(w.Create());
    w.Show(SW_SHOW);
    w.SetFocus();
    Repaint();
    // The click that focuses a window does nothing else: move first.
    ASSERT_TRUE(SendMouseInput(w, WM_MOUSEMOVE, {1, 1}, 0));
  }
  void TearDown() override {
    w.Destroy();
    DiagramList::SetMaxUndoLevels(levels_);
    Clipboard::Get().UseInProcessStore(false);
  }
  void Repaint() {
    InvalidateRect(w, nullptr, true);
    UpdateWindow(w);
    uitest::Pump();
  }
  void Command(int id) { w.SendMessage(WM_COMMAND, static_cast<WParam>(id), 0); }
  void Mark(int32_t kind, uint32_t index, uint32_t sub = 0) {
    ElementRef r;
    ASSERT_TRUE(w.CurrentDiagram()->MakeRef(&r, kind, index, sub));
    ASSERT_TRUE(w.MarkElement(r, false));
  }
  int32_t MarkedKind() {
    ElementRef r;
    return w.MarkedElement(r) ? r.kind : 0;
  }
  Point PagePoint(double x, double y) {
    Point p;
    EXPECT_TRUE(w.PageToDevice(x, y, p));
    return p;
  }
  void Drag(Point from, Point to, unsigned keys) {
    ASSERT_TRUE(SendMouseInput(w, WM_LBUTTONDOWN, from, MK_LBUTTON | keys));
    ASSERT_TRUE(SendMouseInput(w, WM_MOUSEMOVE, to, MK_LBUTTON | keys));
    ASSERT_TRUE(SendMouseInput(w, WM_LBUTTONUP, to, keys));
  }

  uitest::Prompts prompts;
  wintest::MainWindow main{false};
  PlotWindow w{nullptr, "Versuch"};
  Diagram *d = nullptr;
  int32_t levels_ = 0;
};

// The caption of the modal dialog a call opens (cancelled at once); empty when none opened.
std::string DialogOf(const std::function<void()> &call) {
  std::string caption;
  uitest::DialogAnswer answer([&](HDialog &dialog) {
    caption = dialog.GetCaption();
    uitest::DialogAnswer::Press(dialog, IDCANCEL);
  });
  call();
  return caption;
}

// The plot window's rubber band names only its own keys in the status bar.
TEST_F(ElementCommands, RubberBandShowsItsHint) {
  ASSERT_TRUE(SendMouseInput(w, WM_LBUTTONDOWN, PagePoint(0.4, 0.4), MK_LBUTTON));
  ASSERT_TRUE(SendMouseInput(w, WM_MOUSEMOVE, PagePoint(0.5, 0.5), MK_LBUTTON));
  EXPECT_TRUE(main.ShowedStatus("Bereich wählen (Shift: verschieben | Strg: 3D-Bereich)"));
  ASSERT_TRUE(SendMouseInput(w, WM_LBUTTONUP, PagePoint(0.5, 0.5), 0));
  EXPECT_EQ(main.statusTexts.back(), "") << "the hint goes at the release";
}

// Moving over the data area shows the axis values in the status bar and publishes the mouse
// state to the command language.
TEST_F(ElementCommands, MovesShowTheCoordinates) {
  double fx = 0, fy = 0;
  const Point p = PagePoint(d->x + d->width / 2, d->y + d->effHeight / 2);
  main.statusTexts.clear();
  ASSERT_TRUE(SendMouseInput(w, WM_MOUSEMOVE, p, 0));
  ASSERT_FALSE(main.statusTexts.empty());
  EXPECT_NE(main.statusTexts.back().find(" : "), std::string::npos) << main.statusTexts.back();
  ASSERT_EQ(w.LastMouseState().size(), 17u);
  d->FromPage(d->x + d->width / 2, d->y + d->effHeight / 2, fx, fy);
  EXPECT_NEAR(w.LastMouseState()[6], fx, 0.01);
  EXPECT_NEAR(w.LastMouseState()[7], fy, 0.01);
  // When the pointer leaves the window its coordinates leave the status bar.
  ASSERT_TRUE(SendMouseMessageInput(w, WM_MOUSELEAVE, p));
  ASSERT_FALSE(main.statusTexts.empty());
  EXPECT_EQ(main.statusTexts.back(), "");
}

TEST_F(ElementCommands, EditOpensTheElementsDialogAndEnterFallsThroughForOthers) {
  struct Case {
    int32_t kind;
    uint32_t index;
    const char *caption; // the dialog's caption begins so
  };
  const Case cases[] = {
      {ElemLegend, 0, "Legende - "},          {ElemTitle, 0, "Beschriftung - "},
      {ElemAxis, 1, "Achsenlayout - "},       {ElemAxisTitle, 0, "Achsenlayout - "},
      {ElemCurve, 0, "Kurvendarstellung - "}, {ElemDiagram, 0, "Größe und Layout - "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.caption);
    Mark(c.kind, c.index);
    EXPECT_EQ(DialogOf([&] { Command(CM_ELEMENT_EDIT); }).rfind(c.caption, 0), 0u);
  }
  // Enter on a marked legend and a double click on the title open their dialogs too.
  Mark(ElemLegend, 0);
  EXPECT_EQ(DialogOf([&] { w.SendMessage(WM_KEYDOWN, VK_RETURN, 0); }).rfind("Legende - ", 0), 0u);
  const PageRect &title = d->titleRect;
  const Point p = PagePoint((title.x0 + title.x1) / 2, (title.y0 + title.y1) / 2);
  EXPECT_EQ(DialogOf([&] {
              ASSERT_TRUE(SendMouseInput(w, WM_LBUTTONDBLCLK, p, MK_LBUTTON));
            }).rfind("Beschriftung - ", 0),
            0u);
  // An element without a dialog of its own: the command says so.
  ElementRef none;
  none.Init(ElemAll, 0, 0);
  EXPECT_FALSE(w.EditElement(none));
}

TEST_F(ElementCommands, DeleteKeyAsksForCurvesAndTheMenuDoesNotAndUndoRestoresALabel) {
  // An axis label goes at once, after an undo snapshot.
  std::strcpy(d->GetAxis(0, 0)->title, "Zeit");
  Mark(ElemAxisTitle, 0);
  Command(CM_ELEMENT_DELETE);
  EXPECT_STREQ(d->GetAxis(0, 0)->title, "");
  ASSERT_TRUE(w.Undo());
  EXPECT_STREQ(w.CurrentDiagram()->GetAxis(0, 0)->title, "Zeit");

  // The Delete key asks for a curve; No keeps it.
  Mark(ElemCurve, 0);
  prompts.AnswerMessageBox(IDNO, "Markierten Datensatz löschen?");
  w.SendMessage(WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(w.CurrentDiagram()->curveCount, 1);
  // The menu command does not ask.
  Command(CM_ELEMENT_DELETE);
  EXPECT_EQ(w.CurrentDiagram()->curveCount, 0);
  EXPECT_EQ(prompts.PendingAnswers(), 0u);

  // A marked diagram goes to the undo list.
  Mark(ElemDiagram, 0);
  Command(CM_ELEMENT_DELETE);
  EXPECT_EQ(w.Diagrams().Count(), 0);
  ASSERT_TRUE(w.Undo());
  EXPECT_EQ(w.Diagrams().Count(), 1);
}

TEST_F(ElementCommands, WholePlotCopyPastesIntoAnotherWindowWithItsTitleRebuilt) {
  struct Case {
    const char *former, *pasted, *expected;
  };
  const Case cases[] = {
      {"Plot 5", "Plot 3: Messung", "Plot 5: Messung"},
      {"Versuch", "Plot 3: Messung", "Messung"},
      {"Plot 12 alt", "Plot 3 :: neu", "Plot 12 :: neu"},
      {"Versuch", "Spektrum", "Spektrum"},
      {"Versuch", "Plot 3", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(PlotWindow::PastedPlotTitle(c.former, c.pasted), c.expected) << c.pasted;

  w.SetTitle("Plot 3: Messung");
  w.AddDiagram(wintest::LineDiagram("Zweites"), 1, "Kommentar", -1);
  Command(CM_COPY_PLOT);
  ASSERT_EQ(FindClipFormat(), CLIP_PLOT);

  PlotWindow other(nullptr, "Plot 5");
  ASSERT_TRUE(other.Create());
  EXPECT_TRUE(other.Paste(true));
  EXPECT_STREQ(other.Title(), "Plot 5: Messung");
  ASSERT_EQ(other.Diagrams().Count(), 2);
  EXPECT_STREQ(other.Diagrams().EntryAt(1)->title, "Kommentar");
  EXPECT_TRUE(other.IsModified());
  other.Destroy();
}

TEST_F(ElementCommands, PasteOfADiagramMarksItAndAnEmptyClipboardFailsLoudlyOnlyWhenAsked) {
  EXPECT_FALSE(w.Paste(false));
  EXPECT_TRUE(prompts.Records().empty());
  prompts.AnswerMessageBox(IDOK, "Fehler beim Zugriff auf die Zwischenablage!");
  Command(CM_ELEMENT_PASTE);
  EXPECT_EQ(prompts.Records().back().caption, "Fehler beim Einfügen");

  XtdClipbdFile clip;
  const std::unique_ptr<Diagram> copy(wintest::LineDiagram("Kopie"));
  ASSERT_EQ(clip.WriteDiagram(*copy, 0, "aus der Ablage"), nullptr);
  ASSERT_EQ(clip.PutOnClipboard(&w, nullptr, CLIP_DIAGRAM), nullptr);
  ASSERT_TRUE(w.Paste(true));
  ASSERT_EQ(w.Diagrams().Count(), 2);
  EXPECT_EQ(w.CurrentIndex(), 1);
  EXPECT_STREQ(w.CurrentDiagram()->title, "Kopie");
  EXPECT_EQ(MarkedKind(), ElemDiagram);
}

TEST_F(ElementCommands, MarkFromListsMarksTheChosenDiagramCurveAndAxis) {
  w.AddDiagram(wintest::LineDiagram("Zweites"), 1, nullptr, -1);
  wintest::AddLine(*d, 3, "Zweite Kurve");
  struct Case {
    int id;
    int pick; // list position chosen
    int32_t kind;
    uint32_t index;
  };
  const Case cases[] = {
      {CM_MARK_DIAGRAM, 0, ElemDiagram, 0},
      {CM_MARK_CURVE, 1, ElemCurve, 1},
      {CM_MARK_AXIS, 1, ElemAxis, 1},
  };
  for (const Case &c : cases) {
    std::string caption;
    uitest::DialogAnswer answer([&](HDialog &dialog) {
      caption = dialog.GetCaption();
      auto *list = dynamic_cast<ListSelDialog &>(dialog).GetList();
      list->SetSelIndex(c.pick);
      uitest::DialogAnswer::Press(dialog, IDOK);
    });
    Command(c.id);
    ElementRef r;
    ASSERT_TRUE(w.MarkedElement(r)) << c.id;
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.index, c.index) << caption;
    if (c.id == CM_MARK_DIAGRAM) {
      EXPECT_EQ(w.CurrentIndex(), 0);
      EXPECT_EQ(caption.rfind("Diagrammauswahl : ", 0), 0u);
    }
  }
}

class ZoomGroups : public ElementCommands {
protected:
  // A diagram of two axis groups, every curve in group curveGroup.
  void TwoGroups(int curveGroup) {
    w.RemoveDiagram(0, false);
    d = new Diagram(Diag2D);
    plotfile::AddAxes(*d, 2);
    for (int k = 0; k < 2; ++k)
      d->GetAxis(k, 1)->link = 0;
    wintest::AddLine(*d, 2, "Messung")->groupMask = static_cast<int16_t>(1 << (curveGroup - 1));
    w.AddDiagram(d, 1, nullptr, -1);
    d->AutoScaleAll(1);
    for (int g = 0; g < 2; ++g)
      for (int k = 0; k < 2; ++k)
        d->GetAxis(k, g)->SetRange(0, 1, 5);
    Repaint();
  }
  double Span(int kind, int group) {
    const Axis *a = d->GetAxis(kind, group);
    return a->max - a->min;
  }
  void DragInside(unsigned keys) {
    const PageRect &area = d->dataArea;
    const double wd = area.x1 - area.x0, ht = area.y1 - area.y0;
    Drag(PagePoint(area.x0 + 0.3 * wd, area.y0 + 0.3 * ht),
         PagePoint(area.x0 + 0.6 * wd, area.y0 + 0.6 * ht), keys);
  }
};

TEST_F(ZoomGroups, CtrlZoomsTheSecondGroupAndOneGroupInUseIsTakenWithoutAsking) {
  struct Case {
    const char *what;
    int curveGroup;
    unsigned keys;
    int zoomed; // 0-based group whose axes shrink
  };
  const Case cases[] = {
      {"Ctrl, curves in group 1", 1, MK_CONTROL, 1},
      {"no key, curves in group 2", 2, 0, 1},
      {"no key, curves in group 1", 1, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TwoGroups(c.curveGroup);
    DragInside(c.keys);
    EXPECT_TRUE(prompts.Records().empty());
    for (int g = 0; g < 2; ++g)
      for (int k = 0; k < 2; ++k)
        if (g == c.zoomed)
          EXPECT_LT(Span(k, g), 0.6) << "group " << g << " axis " << k;
        else
          EXPECT_DOUBLE_EQ(Span(k, g), 1.0) << "group " << g << " axis " << k;
    // One undo step brings the old scaling back.
    ASSERT_TRUE(w.Undo());
    d = w.CurrentDiagram();
    EXPECT_DOUBLE_EQ(Span(0, c.zoomed), 1.0);
  }
}

TEST_F(ElementCommands, ClickInAnotherDiagramMakesItCurrentAndMarksIt) {
  d->SetSize(0.35, 0.35, 0);
  d->SetPosition(0.1, 0.1);
  Diagram *right = wintest::LineDiagram("Rechts");
  right->SetSize(0.35, 0.35, 0);
  right->SetPosition(0.6, 0.6);
  w.AddDiagram(right, 1, nullptr, -1);
  w.SetCurrentDiagram(0, 1);
  Repaint();
  ASSERT_TRUE(right->BoxContains(0.8, 0.8));
  const Point p = PagePoint(0.8, 0.8);
  EXPECT_EQ(w.DiagramAt(p, 0), 1);
  EXPECT_EQ(w.DiagramAt(p, -1), -1);
  ASSERT_TRUE(SendMouseInput(w, WM_LBUTTONDOWN, p, MK_LBUTTON));
  ASSERT_TRUE(SendMouseInput(w, WM_LBUTTONUP, p, 0));
  EXPECT_EQ(w.CurrentIndex(), 1);
  EXPECT_EQ(MarkedKind(), ElemDiagram);

  // A hint still shown from an arrow-key move does not swallow the next click.
  w.SetCurrentDiagram(0, 1);
  Mark(ElemTitle, 0);
  w.SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
  ASSERT_EQ(main.statusTexts.back(), "Verschieben: Fein mit Strg-, ausrichten mit Shift-Taste");
  ASSERT_TRUE(SendMouseInput(w, WM_LBUTTONDOWN, p, MK_LBUTTON));
  ASSERT_TRUE(SendMouseInput(w, WM_LBUTTONUP, p, 0));
  EXPECT_EQ(w.CurrentIndex(), 1);
  EXPECT_EQ(MarkedKind(), ElemDiagram);
  EXPECT_EQ(main.statusTexts.back(), "") << "the hint goes at the release";
}

} // namespace

// The data view in the started program: opening, titles, the automatic diagram type, the
// client's notices, requests of the command language, drawing errors after the paint, and its
// menu commands with their enablers.

#include "datasets/view/data_frame.h"
#include "datasets/view/data_window.h"
#include "datasets/view/res/data_view_resources.h"

#include "app/client/import_request.h"
#include "app/client/target_dialog.h"
#include "app/client/xdf_object_record.h"
#include "app/mdi/child_query.h"
#include "base/datafile/xdf_entry_type.h"
#include "base/datafile/xdf_file.h"
#include "datasets/dialogs/brelix_sub_dialog.h"
#include "datasets/dialogs/manage/zuws_dialog.h"
#include "datasets/dialogs/manage/zuws_manager.h"
#include "diagram/axis/axis.h"
#include "platform/command_enabler.h"
#include "platform/controls/control.h"
#include "platform/dc.h"
#include "platform/menu.h"
#include "platform/paint.h"
#include "plot/props/axis_dialog.h"
#include "plot/props/curve_dialog.h"
#include "plot/props/layout_dialogs.h"
#include "plot/props/legend_dialog.h"
#include "plot/props/polynom_dialog.h"
#include "support/dialog_answer.h"
#include "ui/controls/dset_list.h"
#include "ui/controls/idx_list.h"
#include "ui/dialog/client_request.h"
#include "ui/shell/child_messages.h"
#include "ui/support/ui_fixture.h"
#include "view_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace platform;
using projtest::Prompts;

class DataViewTest : public DataViewFixture {
protected:
  // The title belongs to the frame around the view, not to the view's own window.
  static std::string Caption(DataWindow &v) { return v.GetParent()->GetCaption(); }
  int ViewCount() { return static_cast<int>(Views().size()); }
  // Asks the view as a menu would, by sending it an enabler for the command. The check state is
  // optional: -1 in check means that the view set none.
  static bool Enabled(DataWindow &v, int id, int *check = nullptr) {
    CommandEnabler ce(id);
    v.SendMessage(MSG_COMMAND_ENABLE, static_cast<WParam>(id), reinterpret_cast<LParam>(&ce));
    if (check)
      *check = ce.GetCheck().value_or(-1);
    return ce.IsEnabled();
  }
  static void Paint(DataWindow &v) {
    const Rect r = v.GetClientRect();
    // A memory surface of at least 10 by 10 pixels stands in for the screen, so the view can be
    // drawn even while its client area is empty.
    MemoryDC dc({std::max(r.right, 10), std::max(r.bottom, 10)});
    RenderWindow(v, dc);
    // Drawing errors are reported after the paint, so the queue must run before a test counts the
    // boxes.
    uitest::Pump();
  }
};

namespace {

// A view that counts the paints the window system asks for.
class CountingView : public DataWindow {
public:
  using DataWindow::DataWindow;
  // Counts first and then lets the view handle the message as usual, so the counting does not
  // change how it paints.
  std::optional<LResult> Respond(const Message &m) override {
    if (m.msg == WM_PAINT && PaintDCOf(m))
      ++paints;
    return DataWindow::Respond(m);
  }
  int paints = 0;
};

// The condition never holds, so messages are handled for the full time instead of the thread
// merely sleeping.
void Idle(int ms) {
  uitest::PumpUntil([] { return false; }, ms);
}

// Writes an xdf file holding one data set (x = 0..n-1, y = y0..y0+n-1) and returns the set's
// entry, -1 when the file could not be written or read back.
int32_t WriteOneSetXdf(const std::string &file, unsigned n, double y0, const char *comment) {
  {
    // The inner block ends the writer's life before the same file is opened again for reading.
    XtdDataFile f;
    if (f.Create(file.c_str(), 0, "Test"))
      return -1;
    Arry x(ArrDouble, n), y(ArrDouble, n);
    // Both ends are included: n = 5 and y0 = 10 give x = 0..4 and y = 10..14.
    x.FillLinear(0, n - 1.0);
    y.FillLinear(y0, y0 + n - 1.0);
    const Arry *set[2] = {&x, &y};
    if (f.WriteDataSet(set, 2, false, comment, 0))
      return -1;
  }
  XtdDataFile f;
  if (f.Open(file.c_str(), false))
    return -1;
  // The search starts at directory index 0, so it finds the one set written above.
  return f.FindEntryFrom(XDF_DATASET, 0);
}

} // namespace

TEST_F(DataViewTest, AnIdleViewPaintsNoMore) {
  Brelix &c = *Client();
  // The view below is built from the DsMarked flag, so exactly the first two sets carry it and all
  // others lose it.
  for (uint32_t i = 0; i < c.DataSetCount(); ++i)
    c.DataSet(static_cast<int>(i))->SetFlags(i < 2, DsMarked);
  // The view and its frame are put together by hand, since the fixture's Open gives a plain
  // DataWindow that counts nothing.
  auto *view = new CountingView(nullptr, "Datenansicht ", c, DsMarked);
  auto *frame = new DataFrame(c, *view, 0);
  frame->InitMenu();
  ASSERT_TRUE(frame->CreateShown(500, 400, c.CurrentLayerIndex()));
  Frame()->Show(SW_SHOWNORMAL); // paints come only to what is on the screen
  ASSERT_TRUE(uitest::PumpUntil([view] { return view->paints > 0; }, 5000));
  EXPECT_FALSE(view->OutputStopped());
  Idle(300); // the first automatic layout may ask for one more
  // The count after settling is the reference: a view that invalidates itself while painting would
  // go on counting and fail the comparison after the next 500 ms.
  const int settled = view->paints;
  EXPECT_LE(settled, 3);
  Idle(500);
  EXPECT_EQ(view->paints, settled);
  // A change paints again and then rests.
  view->Invalidate(true);
  Idle(300);
  // One invalidation must cause at least one paint and may cause a second, but no endless series.
  EXPECT_GT(view->paints, settled);
  EXPECT_LE(view->paints, settled + 2);
}

TEST_F(DataViewTest, TheMenuCommandOpensAnEmptyViewThatAsksForDataSets) {
  // The empty view opens its selection dialog at once; all lines and OK show them all.
  bool asked = false;
  // The answer runs inside the dialog's message handling and only notes whether the caption fits;
  // the check itself follows once the view is up.
  uitest::DialogAnswer answer([&asked](HDialog &d) {
    asked = d.GetCaption() == "Daten und Optionen für Datenansicht wählen";
    d.SendMessage(WM_COMMAND, CommandWParam(17033), 0);
    d.SendMessage(WM_COMMAND, CommandWParam(IDOK), 0);
  });
  ASSERT_TRUE(Client()->RunCommand(7492));
  // The dialog need not be open yet when RunCommand returns, so messages are pumped until it was
  // answered, for 5 seconds at the most.
  uitest::PumpUntil([&asked] { return asked; }, 5000);
  uitest::Pump();
  ASSERT_EQ(ViewCount(), 1);
  DMDIChild *frame = nullptr;
  // The loop keeps the last child it visits, which is clear here because the test has opened a
  // single window.
  Client()->ForEachChild([&frame](DMDIChild &w) { frame = &w; });
  ASSERT_NE(frame, nullptr);
  EXPECT_GE(frame->GetWindowId(), 100);
  EXPECT_LE(frame->GetWindowId(), 5098);
  DataWindow &v = static_cast<DataFrame *>(frame)->View();
  EXPECT_TRUE(asked);
  EXPECT_EQ(Caption(v), "Datenansicht D1 - D6");
  // The shown sets include the grid D6, and one grid is enough to make the automatic type 3-D.
  EXPECT_EQ(v.GetDiagram().type, Diag3D);
  EXPECT_TRUE(Enabled(v, kCmViewPrint));
  // Nothing shown: nothing to print.
  v.SelectDataSets(nullptr, 0, 1012);
  EXPECT_EQ(v.GetDiagram().curveCount, 0);
  EXPECT_FALSE(Enabled(v, kCmViewPrint));
  // The client's request 3 shows one set: a new view, then the same view again.
  for (int round = 0; round < 2; ++round) {
    ClientRequest r;
    r.kind = 2;
    // The request lives on the stack, which works because SendMessage returns only after it was
    // handled.
    Client()->SendMessage(WM_CLIENT_REQUEST, kRequestShowDataSet, reinterpret_cast<LParam>(&r));
    uitest::Pump();
    EXPECT_EQ(ViewCount(), 2) << round;
  }
}

TEST_F(DataViewTest, CaptionsListTheShownSets) {
  // The line break inside the comment must vanish in the caption, giving "Messreihe".
  Client()->DataSet(1)->SetComment("Mess\r\nreihe");
  // Three or more neighbouring sets are joined to a range, two are listed singly: {0, 1, 2, 4}
  // gives "D1 - D3, D5", {3, 4} gives "D4, D5". A single set adds its comment. In a template %s
  // takes the list and %% becomes one percent sign; a template without %s is used as it stands.
  struct Case {
    std::vector<int> shown;
    const char *title; // null: automatic
    std::string caption;
  } cases[] = {
      {{0, 1, 2, 4}, nullptr, "Datenansicht D1 - D3, D5"},
      {{3, 4}, nullptr, "Datenansicht D4, D5"},
      {{0, 1, 3, 4}, nullptr, "Datenansicht D1, D2, D4, D5"},
      {{1}, nullptr, "Datenansicht D2: Messreihe"},
      {{0, 1, 2}, "Vorher %s (100%%) nachher", "Vorher D1 - D3 (100%) nachher"},
      {{0, 1}, "Fester Titel", "Fester Titel"},
  };
  for (const Case &k : cases) {
    DataWindow &v = Open(k.shown);
    if (k.title)
      v.SetUserTitle(k.title);
    EXPECT_EQ(Caption(v), k.caption);
    v.GetParent()->CloseWindow();
    uitest::Pump();
  }
  // Back to the automatic title.
  DataWindow &v = Open({2});
  v.SetUserTitle("X %s");
  EXPECT_EQ(Caption(v), "X D3");
  // An empty template does not give an empty caption: it clears the user title flag and brings the
  // automatic title back.
  v.SetUserTitle("");
  EXPECT_EQ(Caption(v), "Datenansicht D3");
  EXPECT_FALSE(v.Flags() & ViewUserTitle);
}

TEST_F(DataViewTest, LongTemplatesAreCutAndOnlyTheirTextIsCopied) {
  DataWindow &v = Open({0});
  const std::string longTitle(120, 'a');
  v.SetUserTitle(longTitle.c_str());
  // Of the 120 characters 79 are kept, and the caption is made from this cut template.
  EXPECT_EQ(std::string(v.TitleTemplate()), std::string(79, 'a'));
  EXPECT_EQ(Caption(v), std::string(79, 'a'));
}

TEST_F(DataViewTest, TheTypeFollowsTheShownDataUnlessLimitsAreFixed) {
  DataWindow &v = Open({0});
  ASSERT_EQ(v.GetDiagram().type, Diag2D);
  const int32_t grid[] = {5};
  // Code 1010 adds the listed sets to those shown and 1011 takes them away; the result is the
  // number of sets accepted, here the grid alone.
  EXPECT_EQ(v.SelectDataSets(grid, 1, 1010), 1);
  EXPECT_EQ(v.GetDiagram().type, Diag3D);
  EXPECT_EQ(v.GetDiagram().curveCount, 2);
  EXPECT_EQ(Caption(v), "Datenansicht D1, D6");
  // Without the grid only a curve is left, so the automatic type falls back to 2-D.
  v.SelectDataSets(grid, 1, 1011);
  EXPECT_EQ(v.GetDiagram().type, Diag2D);
  EXPECT_EQ(v.GetDiagram().curveCount, 1);
  // Fixed limits keep the type.
  v.ModifyFlags(DiagFixedLimits, true);
  v.SelectDataSets(grid, 1, 1010);
  EXPECT_EQ(v.GetDiagram().type, Diag2D);
  // A fixed type command: contour plot, the grid without its lines.
  v.ModifyFlags(DiagFixedLimits, false);
  // The grid is still selected from the step before, so the contour plot has two curves, and curve
  // 1 is the grid.
  Command(v, ViewTypeContour);
  EXPECT_EQ(v.GetDiagram().type, DiagTopView);
  int check = 0;
  // The check marks follow the chosen command, not the diagram: after an explicit type the
  // automatic entry loses its mark.
  Enabled(v, ViewTypeContour, &check);
  EXPECT_EQ(check, BST_CHECKED);
  Enabled(v, ViewTypeAuto, &check);
  EXPECT_EQ(check, BST_UNCHECKED);
  ASSERT_EQ(v.GetDiagram().curveCount, 2);
  EXPECT_EQ(v.GetDiagram().GetCurve(1)->lineMode3D, 0);
}

TEST_F(DataViewTest, SetsThatCannotBeDrawnNeverStayShown) {
  DataWindow &v = Open({0});
  // Set 6 exists but cannot be drawn, 99 lies beyond the sets and -1 is no index; none of them is
  // counted, hence the 0.
  const int32_t list[] = {6, 99, -1};
  EXPECT_EQ(v.SelectDataSets(list, 3, 1010), 0);
  v.Selection().MoveTo(6);
  // The flag is set directly, past the checks of SelectDataSets; Rebuild must find and clear it.
  v.Selection().CurrentEntry()->flags |= PsSelected;
  v.Rebuild();
  // The position is set again, so the check does not depend on where Rebuild left the selection.
  v.Selection().MoveTo(6);
  EXPECT_FALSE(v.Selection().CurrentEntry()->flags & PsSelected);
  EXPECT_EQ(v.GetDiagram().curveCount, 1);
  // Showing exactly the listed sets.
  const int32_t two[] = {2, 3};
  EXPECT_EQ(v.SelectDataSets(two, 2, 1012), 2);
  EXPECT_EQ(Caption(v), "Datenansicht D3, D4");
}

TEST_F(DataViewTest, TheViewFollowsTheClientsNotices) {
  Brelix &c = *Client();
  DataWindow &v = Open({1, 2});
  // Renumbering: a set inserted before them moves them up.
  ASSERT_TRUE(c.InsertDataSets(0, 1));
  EXPECT_EQ(Caption(v), "Datenansicht D3, D4");
  EXPECT_EQ(v.GetDiagram().curveCount, 2);
  // The palette of the client, without own settings.
  ColorPalette p = c.palette;
  p.colors[3] = 0x123456;
  // The view has no settings of its own, so it takes over each palette the client hands out.
  c.SetClientPalette(p);
  EXPECT_EQ(v.Palette().colors[3], 0x123456u);
  // A comment change renames the legend entry.
  c.SetDataSetComment(2, "Neu");
  EXPECT_STREQ(v.GetDiagram().GetCurve(0)->legend, "Neu");
  // A layout change restyles the curve.
  c.DataSet(3)->ShowSymbols(true);
  c.DataSet(3)->colors.colorIndex = 7;
  // Writing into the set's layout reaches no view by itself; this call passes the change on.
  c.SelectDataSetInViews(3);
  EXPECT_GT(v.GetDiagram().GetCurve(1)->symbol, 0);
  EXPECT_EQ(v.GetDiagram().GetCurve(1)->color, 7);
  // Notice 5 finds the view that shows the marked sets.
  for (uint32_t i = 0; i < c.DataSetCount(); ++i)
    c.DataSet(static_cast<int>(i))->SetFlags(i == 2 || i == 3, DsMarked);
  // The search gives the frame, not the view inside it, and needs the marked sets to match those
  // shown: one more marked set and it finds nothing.
  EXPECT_EQ(c.FindDataViewShowing(DsMarked, 0), v.GetParent());
  c.DataSet(4)->SetFlags(true, DsMarked);
  EXPECT_EQ(c.FindDataViewShowing(DsMarked, 0), nullptr);
}

TEST_F(DataViewTest, DeletedSetsAreNeverDrawnFromFreedArrays) {
  Brelix &c = *Client();
  const int last = static_cast<int>(c.DataSetCount()) - 1;
  // The last set becomes a plain curve of two points that can be drawn. Being last, its deletion
  // renumbers no other set, so the caption must end as D1.
  viewtest::Fill(c.DataSet(last)->X, {1, 2});
  viewtest::Fill(c.DataSet(last)->Y, {1, 2});
  c.DataSet(last)->noZ = 1;
  DataWindow &v = Open({0, last});
  ASSERT_EQ(v.GetDiagram().curveCount, 2);
  ASSERT_TRUE(c.DeleteDataSets(last, 1));
  // The view is painted straight after the deletion; a curve that still pointed to the deleted
  // arrays would be read here.
  Paint(v);
  EXPECT_EQ(v.GetDiagram().curveCount, 1);
  EXPECT_EQ(Caption(v), "Datenansicht D1");
}

TEST_F(DataViewTest, DrawingProblemsAreShownOnceAfterThePaint) {
  DataWindow &v = Open({0, 1});
  // Without a Y axis the curves lack their reference axis: a problem, not a failure.
  v.GetDiagram().DeleteAxis(1);
  v.ModifyFlags(DiagFixedLayout, true);
  // One answer is queued for three paints: the box may appear after the first of them and must
  // stay away after the others.
  Prompts().AnswerMessageBox(IDOK, "");
  Paint(v);
  Paint(v);
  Paint(v);
  EXPECT_EQ(v.ShownErrorBoxes(), 1);
  EXPECT_FALSE(v.OutputStopped());
  // The next rebuild may warn again, once.
  v.Rebuild();
  Prompts().AnswerMessageBox(IDOK, "");
  Paint(v);
  Paint(v);
  EXPECT_EQ(v.ShownErrorBoxes(), 2);
}

TEST_F(DataViewTest, ASetWithoutValidValuesLeavesTheViewDrawing) {
  // "asin (Y)" on values beyond 1 leaves nothing to draw of a set: the view draws the rest and
  // says nothing of array sizes; alone, the set leaves the axes.
  Brelix &c = *Client();
  for (std::vector<int> shown : {std::vector<int>{0, 1}, std::vector<int>{1}}) {
    // The command below overwrites Y with NaN, so the second round needs its values again. All
    // four lie above 1, which gives the "4 von 4" in the message.
    viewtest::Fill(c.DataSet(1)->Y, {2, 3, 4, 5});
    DataWindow &v = Open(shown);
    Prompts().AnswerMessageBox(IDOK, "4 von 4 Werten in Y liegen außerhalb von [-1, 1], dem "
                                     "Definitionsbereich von asin: diese Werte sind jetzt "
                                     "ungültig (NaN).");
    // The command works on the active set, which must therefore be set 1, the one just filled.
    c.SetActiveDataSet(1);
    ASSERT_TRUE(c.RunCommand(7358));
    uitest::Pump();
    Paint(v);
    Paint(v);
    EXPECT_FALSE(v.OutputStopped()) << shown.size();
    EXPECT_EQ(v.ShownErrorBoxes(), 0) << shown.size();
    // No answer left over proves that the message about the invalid values did appear.
    EXPECT_EQ(Prompts().PendingAnswers(), 0u);
    v.GetParent()->CloseWindow();
    uitest::Pump();
  }
}

TEST_F(DataViewTest, RequestsOfTheCommandLanguage) {
  Brelix &c = *Client();
  DataWindow &v = Open({0});
  // Requests name the view by the id of its frame.
  const int32_t id = static_cast<DMDIChild *>(v.GetParent())->GetWindowId();
  // Builds one request and returns it after handling, as the answer overwrites the code: the
  // selection and title requests give the window id, the axis requests 1, and a failure 0. The
  // words b and cc carry a count or a pointer, depending on the code.
  auto request = [&c](int32_t code, int32_t window, int64_t b, int64_t cc) {
    ClientRequest r;
    r.kind = 3;
    r.code = code;
    r.a.SetInt(window);
    r.b.word = b;
    r.c.word = cc;
    DataViewRequest(c, r);
    return r;
  };
  const int32_t sets[] = {1, 2};
  // For the selection codes b is the number of sets and cc points to the list, so the calls with a
  // count of 1 use only the first entry, set 1.
  EXPECT_EQ(request(1010, id, 2, reinterpret_cast<int64_t>(sets)).code, id);
  EXPECT_EQ(Caption(v), "Datenansicht D1 - D3");
  EXPECT_EQ(request(1011, id, 1, reinterpret_cast<int64_t>(sets)).code, id);
  EXPECT_EQ(Caption(v), "Datenansicht D1, D3");
  EXPECT_EQ(request(1012, id, 1, reinterpret_cast<int64_t>(sets)).code, id);
  EXPECT_EQ(Caption(v), "Datenansicht D2");
  EXPECT_EQ(request(1015, id, reinterpret_cast<int64_t>("Titel %s"), 0).code, id);
  EXPECT_EQ(Caption(v), "Titel D2");
  NewStr text;
  // The request returns the template as it was set, with %s still in it, not the finished caption.
  EXPECT_EQ(request(1014, id, reinterpret_cast<int64_t>(&text), 0).code, id);
  EXPECT_STREQ(text.text, "Titel %s");
  const int32_t axis = 0;
  EXPECT_EQ(
      request(1046, id, reinterpret_cast<int64_t>(&axis), reinterpret_cast<int64_t>("Zeit")).code,
      1);
  // An axis id that the diagram does not have is answered with 0.
  const int32_t noAxis = 40;
  EXPECT_EQ(
      request(1046, id, reinterpret_cast<int64_t>(&noAxis), reinterpret_cast<int64_t>("Zeit")).code,
      0);
  AxisRequest limits;
  limits.axisId = 0;
  limits.flags = 2 | 4;
  AxisRequestValues values;
  values.min = -10;
  values.max = 10;
  EXPECT_EQ(
      request(1045, id, reinterpret_cast<int64_t>(&limits), reinterpret_cast<int64_t>(&values))
          .code,
      1);
  // Setting limits by request also fixes them, as the menu command does.
  EXPECT_TRUE(v.Flags() & DiagFixedLimits);
  EXPECT_EQ(request(1013, id, 0, 0).code, 0);
  // No window has this id; the last check of the test does the same with the id of a view just
  // closed.
  EXPECT_EQ(request(1010, 4999, 2, reinterpret_cast<int64_t>(sets)).code, 0);
  v.GetParent()->CloseWindow();
  uitest::Pump();
  EXPECT_EQ(request(1014, id, reinterpret_cast<int64_t>(&text), 0).code, 0);
}

TEST_F(DataViewTest, MenuCommandsAndTheirEnablers) {
  DataWindow &v = Open({0, 1});
  EXPECT_TRUE(Enabled(v, kCmViewPrint));
  int check = -1;
  // Layout, limits, legend.
  Enabled(v, kCmViewAutoLayout, &check);
  EXPECT_EQ(check, BST_CHECKED);
  Command(v, kCmViewAutoLayout);
  Enabled(v, kCmViewAutoLayout, &check);
  EXPECT_EQ(check, BST_UNCHECKED);
  Command(v, kCmViewFixLimits);
  Enabled(v, kCmViewFixLimits, &check);
  EXPECT_EQ(check, BST_CHECKED);
  Command(v, kCmViewExactLimits);
  Enabled(v, kCmViewExactLimits, &check);
  EXPECT_EQ(check, BST_CHECKED);
  EXPECT_TRUE(v.GetDiagram().legendShown); // automatic legend with two curves
  // Switching the legend by hand also ends its automatic mode, so later changes of the curve count
  // do not bring it back.
  Command(v, kCmViewLegend);
  EXPECT_FALSE(v.GetDiagram().legendShown);
  EXPECT_FALSE(v.Flags() & DiagAutoLegend);
  Enabled(v, kCmViewLegend, &check);
  EXPECT_EQ(check, BST_UNCHECKED);
  // Logarithmic axes.
  Command(v, kCmViewLogX + 1);
  // The offset from kCmViewLogX is the axis: 0 for X, 1 for Y, 2 for Z.
  Enabled(v, kCmViewLogX + 1, &check);
  EXPECT_EQ(check, BST_CHECKED);
  EXPECT_FALSE(Enabled(v, kCmViewLogX + 2)); // no Z axis in 2-D
  // Entry flags need a marked curve.
  Enabled(v, kCmViewLine, &check);
  EXPECT_EQ(check, BST_UNCHECKED);
  ElementRef curve;
  curve.Init(ElemCurve, 1, 0);
  ASSERT_TRUE(v.MarkElement(curve, false));
  // The starting state is read instead of assumed, so the checks below hold whether or not the set
  // is drawn with a line.
  const bool line = Client()->DataSet(1)->line.density >= 1;
  Enabled(v, kCmViewLine, &check);
  EXPECT_EQ(check, line ? BST_CHECKED : BST_UNCHECKED);
  Command(v, kCmViewLine);
  EXPECT_EQ(Client()->DataSet(1)->line.density >= 1, !line); // written into the set's layout
  Enabled(v, kCmViewLine, &check);
  EXPECT_EQ(check, line ? BST_UNCHECKED : BST_CHECKED);
  // Own settings: the view's entries alone.
  Command(v, kCmViewOwnSettings);
  EXPECT_TRUE(v.Flags() & ViewOwnSettings);
  // The curve is marked again, so the next command has its target whatever the switch to own
  // settings did to the mark.
  ASSERT_TRUE(v.MarkElement(curve, false));
  Command(v, kCmViewSymbols);
  v.Selection().MoveTo(1);
  const bool symbols = v.Selection().CurrentEntry()->flags & PsSymbols;
  // The symbols were switched in the view's entry only, so it now differs from the set's layout,
  // unlike the line above.
  EXPECT_NE(symbols, Client()->DataSet(1)->symbol >= 1);
  // Giving up own settings discards them and therefore asks first; only with Yes does the flag go.
  Prompts().AnswerMessageBox(IDYES, "Alle lokalen Einstellungen zur Kurvendarstellung "
                                    "überschreiben?");
  Command(v, kCmViewOwnSettings);
  EXPECT_FALSE(v.Flags() & ViewOwnSettings);
  // Deleting the marked curve hides its set; the diagram marked hides all.
  ASSERT_TRUE(v.MarkElement(curve, false));
  EXPECT_TRUE(Enabled(v, kCmViewDelete));
  Command(v, kCmViewDelete);
  EXPECT_EQ(Caption(v), "Datenansicht D1");
  ElementRef diagram;
  diagram.Init(ElemDiagram, 0, 0);
  ASSERT_TRUE(v.MarkElement(diagram, false));
  Command(v, kCmViewDelete);
  EXPECT_EQ(v.GetDiagram().curveCount, 0);
  // With no curve left the view stops its output. Commands that need a drawing are disabled, while
  // the palette can still be reset.
  EXPECT_TRUE(v.OutputStopped());
  EXPECT_FALSE(Enabled(v, kCmViewPrint));
  EXPECT_FALSE(Enabled(v, kCmViewLogX));
  EXPECT_TRUE(Enabled(v, kCmViewResetPalette));
}

// Help for the active window: the view's topic, the next one while an element is marked.
TEST_F(DataViewTest, HelpOpensTheViewsTopicOrThatOfTheMarkedElement) {
  DataWindow &v = Open({0, 1});
  // Collects the help requests instead of opening help, so it must exist before the first command.
  uitest::HelpCapture help;
  Command(v, kCmViewHelp);
  ElementRef curve;
  curve.Init(ElemCurve, 1, 0);
  ASSERT_TRUE(v.MarkElement(curve, false));
  Command(v, kCmViewHelp);
  ElementRef diagram;
  diagram.Init(ElemDiagram, 0, 0);
  ASSERT_TRUE(v.MarkElement(diagram, false));
  Command(v, kCmViewHelp);
  std::vector<uint32_t> topics;
  for (const platform::HelpRequest &r : help.sink.Requests())
    topics.push_back(r.context);
  // One request per command in their order: no mark, a marked curve, the marked diagram. The kind
  // of the marked element makes no difference.
  EXPECT_EQ(topics, (std::vector<uint32_t>{7685, 7686, 7686}));
}

TEST_F(DataViewTest, PropertyCommandsOpenTheViewsModelessDialogs) {
  DataWindow &v = Open({0});
  const std::string source = v.CaptionSource();
  Command(v, kCmViewLayoutDialog);
  Command(v, kCmViewLayoutDialog + 1);
  Command(v, kCmViewLayoutDialog + 2);
  Command(v, kCmViewLayoutDialog + 3);
  Command(v, kCmViewPolynomialDialog);
  // With false these calls only fetch the dialogs opened by the commands above and create none, so
  // a missing one shows up as null.
  const HDialog *dialogs[] = {v.ShowLayoutDialog(false), v.ShowAxisDialog(false, -2, false),
                              v.ShowCurveDialog(false, -1, 0), v.ShowLegendDialog(false, -2),
                              v.ShowPolynomDialog(false, 0)};
  const char *captions[] = {"Diagrammlayout (", "Achsenteilung (", "Symbole und Kurven-Stile (",
                            "Legende (", "Polynom ("};
  for (int i = 0; i < 5; ++i) {
    ASSERT_NE(dialogs[i], nullptr) << captions[i];
    EXPECT_TRUE(dialogs[i]->Exists()) << captions[i];
    // rfind with position 0 tests for a prefix: the caption must begin with the dialog's name and
    // the view's title source in brackets, and may go on after that.
    EXPECT_EQ(dialogs[i]->GetCaption().rfind(captions[i] + source + ")", 0), 0u)
        << dialogs[i]->GetCaption();
  }
  // A second command brings the same dialog forward.
  Command(v, kCmViewLayoutDialog + 1);
  // The same pointer as before shows that the dialog was reused and not built a second time.
  EXPECT_EQ(v.ShowAxisDialog(false, -2, false), dialogs[1]);
  EXPECT_TRUE(Prompts().Records().empty());
}

TEST_F(DataViewTest, TheCurveMenuLinesOpenTheManagementDialogOnTheMarkedSet) {
  DataWindow &v = Open({0, 1});
  ElementRef curve;
  curve.Init(ElemCurve, 1, 0);
  ASSERT_TRUE(v.MarkElement(curve, false));
  Command(v, kCmViewReadout);
  ZuwsDialog *d = OpenManagementDialog(*Client());
  ASSERT_NE(d, nullptr);
  // The dialog opens on the set of the marked curve; the command decides the page, 3 for the
  // readout and 0 for the comment.
  EXPECT_EQ(d->Current(), 1);
  EXPECT_EQ(d->ShownPage(), 3);
  ASSERT_TRUE(v.MarkElement(curve, false));
  Command(v, kCmViewComment);
  // The dialog is still the one fetched above: the second command only turns its page.
  EXPECT_EQ(d->ShownPage(), 0);
  d->CloseModeless(IDCANCEL);
}

TEST_F(DataViewTest, DroppedDataSets) {
  DataWindow &v = Open({0});
  DragDropRecord record;
  // Set 2 can be drawn and set 6 cannot, so the record covers a drop that succeeds in part.
  record.dragged.Add(2);
  record.dragged.Add(6);
  // WParam 0 only asks whether the view would take the sets, so the caption must not change yet.
  EXPECT_EQ(v.SendMessage(kMsgDropTargetQuery, 0, reinterpret_cast<LParam>(&record)), 2);
  EXPECT_EQ(Caption(v), "Datenansicht D1");
  EXPECT_EQ(v.SendMessage(kMsgDropTargetQuery, 5, reinterpret_cast<LParam>(&record)), kDropRefused);
  Prompts().AnswerMessageBox(IDOK, "Nicht alle übergebenen Datensätze sind in Datenansichten "
                                   "darstellbar!");
  // WParam 1 carries out the drop. It shows what can be drawn, reports the rest and still answers
  // 1, as does the drop below of which nothing can be shown.
  EXPECT_EQ(v.SendMessage(kMsgDropTargetQuery, 1, reinterpret_cast<LParam>(&record)), 1);
  EXPECT_EQ(Caption(v), "Datenansicht D1, D3");
  DragDropRecord none;
  none.dragged.Add(6);
  Prompts().AnswerMessageBox(IDOK, "Der oder die übergebenen Datensätze sind nicht in "
                                   "Datenansichten darstellbar!");
  EXPECT_EQ(v.SendMessage(kMsgDropTargetQuery, 1, reinterpret_cast<LParam>(&none)), 1);
  // Dropped on the client: a new view for the sets.
  EXPECT_EQ(Client()->SendMessage(kMsgDropTargetQuery, 0, reinterpret_cast<LParam>(&record)), 1);
  EXPECT_EQ(Client()->SendMessage(kMsgDropTargetQuery, 1, reinterpret_cast<LParam>(&record)), 1);
  uitest::Pump();
  EXPECT_EQ(ViewCount(), 2);
  // With Ctrl the dropped sets become a new plot instead.
  record.keys = MK_CONTROL;
  EXPECT_EQ(Client()->SendMessage(kMsgDropTargetQuery, 0, reinterpret_cast<LParam>(&record)), 4);
  {
    // Each dialog that opens is simply confirmed; the answer must be in place before the drop,
    // which raises it.
    uitest::DialogAnswer answer([](HDialog &d) { d.SendMessage(WM_COMMAND, CommandWParam(IDOK)); });
    EXPECT_EQ(Client()->SendMessage(kMsgDropTargetQuery, 1, reinterpret_cast<LParam>(&record)), 1);
    uitest::Pump();
  }
  int plots = 0;
  // The comparison counts as 0 or 1, so the sum is the number of plot windows among all children.
  Client()->ForEachChild(
      [&plots](DMDIChild &w) { plots += WindowKindOfId(w.GetWindowId()) == WindowKind::Plot; });
  EXPECT_EQ(plots, 1);
  EXPECT_EQ(ViewCount(), 2);
}

TEST_F(DataViewTest, ShiftDragSetsExactLimitsAndCtrlDragOpensTheSubrangeDialog) {
  Frame()->Show(SW_SHOW);
  DataWindow &v = Open({0});
  v.GetParent()->MoveWindow({0, 0, 500, 400});
  Paint(v);
  Diagram &d = v.GetDiagram();
  // Drags from one point to another, both given as fractions of the diagram's width and height, so
  // 1.1 lies just outside the far edge. The keys are passed with the release alone, so that is
  // where Shift or Ctrl must be evaluated.
  auto band = [&](double fx0, double fy0, double fx1, double fy1, unsigned keys) {
    Point a, b;
    ASSERT_TRUE(v.PageToDevice(d.x + fx0 * d.width, d.y + fy0 * d.height, a));
    ASSERT_TRUE(v.PageToDevice(d.x + fx1 * d.width, d.y + fy1 * d.height, b));
    SendMouseInput(v, WM_LBUTTONDOWN, a, MK_LBUTTON);
    SendMouseInput(v, WM_MOUSEMOVE, b, MK_LBUTTON);
    SendMouseInput(v, WM_LBUTTONUP, b, keys);
    uitest::Pump();
  };
  // The click that brings the focus only focuses.
  v.SetFocus();
  uitest::Pump();
  SendMouseInput(v, WM_LBUTTONDOWN, {2, 2}, MK_LBUTTON);
  SendMouseInput(v, WM_LBUTTONUP, {2, 2}, 0);
  // A press in the data area marks it: the band starts beside the diagram.
  const Axis *x = d.GetAxis(0, 0);
  const double x0 = x->min, span = x->max - x->min;
  // The band runs from right to left; the limits must still come out in ascending order, 0.25 of
  // the old span first.
  band(1.1, 1.1, 0.25, 0.3, MK_SHIFT);
  ASSERT_TRUE(v.Flags() & DiagFixedLimits) << v.LastDragResult();
  const double lo = x->min, hi = x->max;
  // The tolerance of 2 percent of the span allows for rounding the band to whole pixels.
  EXPECT_NEAR(lo, x0 + 0.25 * span, 0.02 * span); // exactly the band, not rounded
  EXPECT_NEAR(hi, x0 + 1.1 * span, 0.02 * span);
  // Ctrl in a 2-D view with one curve: the subrange dialog in mode 1 for the shown set.
  band(1.1, 1.1, 0.25, 0.3, MK_CONTROL);
  BrelixSubDialog *sub = Client()->SubrangeDialog();
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->Mode(), 1);
  EXPECT_TRUE(sub->GetCaption().rfind("Ausschnitt", 0) == 0) << sub->GetCaption();
  EXPECT_DOUBLE_EQ(x->min, lo); // the view did not zoom
  sub->CloseWindow();
  uitest::Pump();
}

TEST_F(DataViewTest, PastedDataSetObjectsAndTheConversionIntoAPlot) {
  DataWindow &v = Open({0, 1});
  // A data set on the clipboard is refused with its message.
  ASSERT_TRUE(Client()->CopyDataSetToClipboard(2));
  Prompts().AnswerMessageBox(IDOK, "Datenansichten können nur Datensatz-Objekte darstellen!");
  v.Paste();
  // The conversion leaves a plot with the view's curves and closes the view.
  const int before = ViewCount();
  Command(v, kCmViewToPlot);
  uitest::Pump();
  EXPECT_EQ(ViewCount(), before - 1);
  int plots = 0;
  Client()->ForEachChild([&plots](DMDIChild &w) {
    plots += WindowKindOfId(w.GetWindowId()) == WindowKind::Plot;
    if (WindowKindOfId(w.GetWindowId()) == WindowKind::Plot) {
      EXPECT_EQ(w.GetCaption().rfind("Plot von Datenansicht D1, D2", 0), 0u) << w.GetCaption();
    }
  });
  EXPECT_EQ(plots, 1);
}

TEST_F(DataViewTest, NewlyLoadedSetsAreShownAndLargeOnesOfferedFirst) {
  Brelix &c = *Client();
  // Gives set 4 new arrays of the wanted length and makes it the only set flagged as newly loaded,
  // as if a file had just been read.
  auto load = [&c](uint32_t points) {
    BrelixData &s = *c.DataSet(4);
    s.X = Arry(ArrDouble, points);
    s.Y = Arry(ArrDouble, points);
    s.X.FillLinear(0, points - 1.0);
    s.Y.FillLinear(0, 1);
    for (uint32_t i = 0; i < c.DataSetCount(); ++i)
      c.DataSet(static_cast<int>(i))->SetFlags(i == 4, DsNewlyLoaded);
  };
  load(40000);
  c.ShowLoadedDataSets(2);
  EXPECT_EQ(ViewCount(), 1);
  // Showing the sets uses the flag up, so each further round has to set it again.
  EXPECT_FALSE(c.DataSet(4)->flags & DsNewlyLoaded);
  // A view that shows them already is brought forward.
  load(40000);
  c.ShowLoadedDataSets(2);
  EXPECT_EQ(ViewCount(), 1);
  // More points ask first; No with option 1 still shows them.
  load(60000);
  // A second flagged set keeps the open view, which shows set 4 alone, from counting as a match;
  // otherwise the question would not come.
  c.DataSet(3)->SetFlags(true, DsNewlyLoaded);
  Prompts().AnswerMessageBox(IDNO, "Sollen die geladenen Daten in einer neuen Datenansicht "
                                   "dargestellt werden?");
  c.ShowLoadedDataSets(2);
  EXPECT_EQ(ViewCount(), 1);
  c.DataSet(3)->SetFlags(true, DsNewlyLoaded);
  c.DataSet(4)->SetFlags(true, DsNewlyLoaded);
  Prompts().AnswerMessageBox(IDNO, "Sollen die geladenen Daten in einer neuen Datenansicht "
                                   "dargestellt werden?");
  // Option 3 contains bit 1 (3 = 2 + 1), so the answer No still leads to a second view, unlike
  // option 2 above.
  c.ShowLoadedDataSets(3);
  EXPECT_EQ(ViewCount(), 2);
}

TEST_F(DataViewTest, ADataSetLoadedFromAFileIsShownInANewView) {
  const std::string file = PathOf("laden.xdf");
  const int32_t entry = WriteOneSetXdf(file, 5, 10, "Messung");
  ASSERT_GE(entry, 0);
  Brelix &c = *Client();
  c.importOptions = kImportOverwrite;
  // The loaded set comes into set 4 (asked), the one view opened shows it alone.
  uitest::DialogAnswer answer([](HDialog &d) {
    // The cast fails for a dialog of another kind, and its caption is then printed; ASSERT is
    // possible here because the lambda returns nothing.
    auto *target = dynamic_cast<TargetDialog *>(&d);
    ASSERT_TRUE(target) << d.GetCaption();
    // List values count from 0, so 3 is the set shown as D4.
    target->GetList()->SelectValue(3);
    d.SendMessage(WM_COMMAND, IDOK, 0);
  });
  // The record only points to the file name, so the string must live until the last message that
  // uses the record.
  XdfObjectRecord record{kObjectFileXdf, entry, file.c_str()};
  c.SendMessage(kMsgOpenXdfObject, 0, reinterpret_cast<LParam>(&record));
  uitest::Pump();
  // The counter shows that the target dialog came up once for this load; the repeated load below
  // asks again and makes it 2.
  EXPECT_EQ(answer.answered, 1);
  ASSERT_EQ(ViewCount(), 1);
  EXPECT_EQ(Caption(*Views()[0]), "Datenansicht D4: Messung");
  EXPECT_EQ(c.DataSet(3)->Y.Count(), 5u);
  EXPECT_FALSE(c.DataSet(3)->flags & DsNewlyLoaded);
  // Loaded again into the same set: the view that shows it comes forward, no second one opens.
  c.SendMessage(kMsgOpenXdfObject, 0, reinterpret_cast<LParam>(&record));
  uitest::Pump();
  EXPECT_EQ(answer.answered, 2);
  EXPECT_EQ(ViewCount(), 1);
  EXPECT_FALSE(c.DataSet(3)->flags & DsNewlyLoaded);
}

TEST_F(DataViewTest, LoadingAnotherSetLeavesAnOpenViewDrawing) {
  // The view the first load opened goes on drawing while a second load fills another set; the
  // view of a set being refilled rests until it is rebuilt.
  const std::string file = PathOf("zweite.xdf");
  const int32_t entry = WriteOneSetXdf(file, 3, 5, "Zweite");
  ASSERT_GE(entry, 0);
  Brelix &c = *Client();
  c.importOptions = kImportOverwrite;
  DataWindow &first = Open({0});
  // This view shows set 3 before the load replaces its data, while the other view's set is left
  // alone.
  DataWindow &refilled = Open({3});
  uitest::DialogAnswer answer([](HDialog &d) {
    auto *target = dynamic_cast<TargetDialog *>(&d);
    ASSERT_TRUE(target) << d.GetCaption();
    target->GetList()->SelectValue(3);
    d.SendMessage(WM_COMMAND, IDOK, 0);
  });
  XdfObjectRecord record{kObjectFileXdf, entry, file.c_str()};
  c.SendMessage(kMsgOpenXdfObject, 0, reinterpret_cast<LParam>(&record));
  uitest::Pump();
  ASSERT_EQ(answer.answered, 1);
  // Both views must draw one curve again: the untouched one without a break, the refilled one
  // after its rebuild.
  for (DataWindow *v : {&first, &refilled}) {
    Paint(*v);
    EXPECT_FALSE(v->OutputStopped()) << Caption(*v);
    EXPECT_EQ(v->GetDiagram().curveCount, 1) << Caption(*v);
  }
  EXPECT_EQ(Caption(refilled), "Datenansicht D4: Zweite");
}

TEST_F(DataViewTest, TheContextMenuCarriesTheMarkedCurvesItems) {
  Client()->DataSet(1)->SetComment("Reihe B");
  DataWindow &v = Open({0, 1});
  Paint(v);
  ElementRef curve;
  curve.Init(ElemCurve, 1, 0);
  ASSERT_TRUE(v.MarkElement(curve, false));
  std::vector<int> top;
  std::vector<int> object;
  int checked = 0;
  // The handler takes the place of the real popup menu, which would wait for a user. It copies the
  // ids while the menu exists and returns 0, so no command follows.
  const PopupMenuHandler previous = SetPopupMenuHandler([&](PopupMenuSession &s) {
    Menu &m = s.GetMenu();
    for (int i = 0; i < m.GetItemCount(); ++i)
      top.push_back(m.GetItemId(i));
    // The first entry can be a submenu; its items belong to the marked element and are collected
    // apart from the top level.
    if (Menu *sub = m.GetSubMenu(0))
      for (int i = 0; i < sub->GetItemCount(); ++i)
        object.push_back(sub->GetItemId(i));
    checked = (m.GetState(ViewTypeAuto, MF_BYCOMMAND) & MF_CHECKED) != 0;
    return 0;
  });
  v.ShowContextMenu({10, 10});
  // The handler refers to local variables of this test, so it must be replaced before they go out
  // of scope.
  SetPopupMenuHandler(previous);
  ASSERT_FALSE(top.empty());
  EXPECT_EQ(top[0], -1); // the curve's popup first
  auto has = [&object](int id) {
    return std::find(object.begin(), object.end(), id) != object.end();
  };
  for (int id : {kCmViewCopyCurve, kCmViewCopy, kCmViewLine, kCmViewSymbols, kCmViewDataLabels,
                 kCmViewOwnSettings, kCmViewComment})
    EXPECT_TRUE(has(id)) << id;
  EXPECT_LT(std::find(object.begin(), object.end(), kCmViewCopyCurve),
            std::find(object.begin(), object.end(), kCmViewCopy));
  EXPECT_TRUE(checked);
  EXPECT_NE(std::find(top.begin(), top.end(), kCmViewSelect), top.end());
}

TEST_F(DataViewTest, TheTitleCommandAsksForATemplate) {
  DataWindow &v = Open({0, 2});
  {
    // The step names the dialog by its caption, fills control 1276 and presses OK; its block keeps
    // it from answering the next title dialog.
    uitest::DialogAnswer answer({{"Titel für Datenansicht", {{1276, "Lauf %s"}}, {}, IDOK}});
    Command(v, kCmViewTitle);
  }
  EXPECT_EQ(Caption(v), "Lauf D1, D3");
  int check = 0;
  Enabled(v, kCmViewTitle, &check);
  EXPECT_EQ(check, BST_CHECKED);
  {
    // An empty text gives the automatic title back.
    uitest::DialogAnswer answer({{"Titel für Datenansicht", {{1276, ""}}, {}, IDOK}});
    Command(v, kCmViewTitle);
  }
  EXPECT_EQ(Caption(v), "Datenansicht D1, D3");
  Enabled(v, kCmViewTitle, &check);
  EXPECT_EQ(check, BST_UNCHECKED);
  // The extra button gives the automatic title back whatever was typed; Cancel keeps the title.
  v.SetUserTitle("Lauf %s");
  {
    uitest::DialogAnswer answer({{"Titel für Datenansicht", {{1276, "Nicht übernommen"}}, {}, IDCANCEL}});
    Command(v, kCmViewTitle);
  }
  EXPECT_EQ(Caption(v), "Lauf D1, D3");
  std::string button;
  {
    uitest::DialogAnswer answer([&](HDialog &d) {
      // The button's text is read while the dialog is open, since its controls are gone once it
      // has been answered.
      button = GetDlgItemText(d, 1281);
      uitest::DialogAnswer::Answer(d, {"Titel für Datenansicht", {{1276, "Nicht übernommen"}}, {}, 1281});
    });
    Command(v, kCmViewTitle);
  }
  EXPECT_EQ(button, "&Automatischer Titel");
  // The typed text is dropped and the title is automatic again, so the menu entry loses its check
  // mark too.
  EXPECT_EQ(Caption(v), "Datenansicht D1, D3");
  Enabled(v, kCmViewTitle, &check);
  EXPECT_EQ(check, BST_UNCHECKED);
}

TEST_F(DataViewTest, ChangedDataOfAMarkedSetRescalesTheAxes) {
  Brelix &c = *Client();
  DataWindow &v = Open({0});
  const double before = v.GetDiagram().GetAxis(1, 0)->max;
  // The values are written straight into the array, so the view learns of the change only through
  // the notice sent below.
  viewtest::Fill(c.DataSet(0)->Y, {100, 300, 200, 500});
  // The notice concerns marked sets, so the changed one has to carry the flag.
  c.DataSet(0)->SetFlags(true, DsMarked);
  ChildQuery q{kNoticeSelection};
  c.QueryChildren(q);
  EXPECT_GE(v.GetDiagram().GetAxis(1, 0)->max, 500);
  EXPECT_GT(v.GetDiagram().GetAxis(1, 0)->max, before);
  // Fixed limits stay.
  v.ModifyFlags(DiagFixedLimits, true);
  viewtest::Fill(c.DataSet(0)->Y, {1000, 3000, 2000, 5000});
  c.QueryChildren(q);
  // The data now reach 5000, but the axis keeps the end it had for 500, because the same notice
  // leaves fixed limits alone.
  EXPECT_LT(v.GetDiagram().GetAxis(1, 0)->max, 5000);
}

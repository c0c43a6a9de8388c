// The data of a plot's curves in the started program: data editors and their requests, data
// from data sets (transfer statuses, the gap rule), data-set notices, and the curve list's
// template rules and styles for all curves.

#include "app/client/client_fixture.h"

#include "app/mdi/window_kinds.h"
#include "base/datafile/curve_data.h"
#include "datasets/grid/grid_dialog.h"
#include "datasets/model/brelix_data.h"
#include "diagram/axis/axis.h"
#include "diagram/diagram.h"
#include "platform/controls/button.h"
#include "plot/window/curve_sort.h"
#include "plot/window/plot_window.h"
#include "support/dialog_answer.h"
#include "ui/controls/dset_list.h"
#include "ui/controls/idx_list.h"
#include "ui/dialog/client_request.h"
#include "ui/dialog/list_sel_dialog.h"
#include "ui/shell/child_messages.h"
#include "ui/support/ui_fixture.h"

#include <cstring>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Reads element i as a double with no check of type or length, so the array must have been made
// with ArrDouble and hold more than i elements.
double At(const Arry *a, int i) { return reinterpret_cast<const double *>(a->FirstElementPtr())[i]; }

// A double array of the values.
Arry *Values(std::initializer_list<double> v) {
  // The array is allocated here and the caller takes charge of it: the tests either hold it in a
  // unique_ptr or hand it on to a new curve.
  auto *a = new Arry(ArrDouble, static_cast<uint32_t>(v.size()));
  std::copy(v.begin(), v.end(), reinterpret_cast<double *>(a->FirstElementPtr()));
  return a;
}

// Each test starts with a running client and one plot window whose current diagram d is 2-D and
// has no curves. Curves come from OwnCurve, with arrays of their own, or from data sets filled by
// Set.
class CurveDataTest : public ClientTest {
protected:
  void SetUp() override {
    ClientTest::SetUp();
    Start();
    DMDIChild *frame = FindWindowKind(WindowKind::Plot)->create(*Client());
    // A fatal failure here leaves SetUp at once, and GoogleTest then skips the test body, so the
    // tests can use plot and d without checking them.
    ASSERT_NE(frame, nullptr);
    plot = dynamic_cast<PlotWindow *>(frame->GetClientWindow());
    ASSERT_NE(plot, nullptr);
    d = new Diagram(Diag2D);
    plot->SetCurrentDiagram(plot->AddDiagram(d, 1, nullptr, -1), -1);
  }
  // X is the index of each value: {5, 6} gives the points (0, 5) and (1, 6).
  Curve *OwnCurve(std::initializer_list<double> y) {
    std::vector<double> xs;
    for (size_t i = 0; i < y.size(); ++i)
      xs.push_back(static_cast<double>(i));
    auto *x = new Arry(ArrDouble, static_cast<uint32_t>(xs.size()));
    std::copy(xs.begin(), xs.end(), reinterpret_cast<double *>(x->FirstElementPtr()));
    return d->AddCurveFromArrays(x, Values(y), nullptr, 1, true, false);
  }
  // Data set index with X and Y of n points (and a 2 x n Z when asked).
  BrelixData &Set(int index, int n, bool z = false) {
    // The ASSERT macros return without a value and would not compile in a function returning a
    // reference, so a failure is only recorded here and the next line runs regardless.
    EXPECT_TRUE(Client()->EnsureDataSets(index));
    BrelixData &s = *Client()->DataSet(index);
    // Four points are prepared and then cut to the first n, so n may be at most 4. With n = 3, X
    // is 0, 1, 2 and Y is 5, 6, 7, the numbers later checks rely on.
    std::unique_ptr<Arry> x(Values({0, 1, 2, 3})), y(Values({5, 6, 7, 8}));
    x->SetRangeDim(0, n, 1, 0);
    y->SetRangeDim(0, n, 1, 0);
    s.X.Assign(*x, 0);
    s.Y.Assign(*y, 0);
    // Without z the set's Z and noZ stay as they were, so calling this again for a set that
    // already has a grid does not make it flat.
    if (z) {
      const uint32_t counts[2] = {static_cast<uint32_t>(n), static_cast<uint32_t>(n)};
      Arry grid(ArrDouble, 2, counts);
      grid.FillLinear(0, 1);
      s.Z.Assign(grid, 0);
      s.noZ = 0;
    }
    return s;
  }
  // The answer comes back in the param field of the record, not as the message's result. The
  // record is passed by reference so that a test can also read the arrays the window put into it.
  int32_t EditorRequest(int code, GridTransfer &r) {
    plot->SendMessage(kMsgGridOwner, static_cast<WParam>(code), reinterpret_cast<LParam>(&r));
    return r.param;
  }
  PlotWindow *plot = nullptr;
  Diagram *d = nullptr;
};

TEST_F(CurveDataTest, EditorRequestsAnswerAsSpecified) {
  Curve *own = OwnCurve({1, 2, 3});
  BrelixData &set = Set(2, 3);
  Curve *tied = d->AddCurveFromDataSet(set, 2, 1, true, false);
  // The curves' indices follow the order of adding: own is curve 0 and tied is curve 1, which is
  // how EditCurveData addresses them below.
  ASSERT_TRUE(own && tied);
  plot->EditCurveData(0, 0);
  auto *editor = dynamic_cast<GridDialog *>(static_cast<Window *>(own->editor));
  ASSERT_NE(editor, nullptr);
  // A curve over a data set the client can show opens the set there, not an editor.
  uitest::Prompts prompts;
  plot->EditCurveData(0, 1);
  EXPECT_EQ(tied->editor, nullptr);
  EXPECT_TRUE(prompts.Records().empty());
  // EditCurveData opened no editor for this curve, so one is made and attached by hand. Without it
  // the requests of an editor whose curve lies over a data set could not be tried.
  auto *tiedEditor = new GridDialog(plot, "Kurve 2", kMsgGridOwner, nullptr, nullptr, nullptr);
  ASSERT_TRUE(tiedEditor->Create());
  tied->editor = static_cast<Window *>(tiedEditor);

  std::unique_ptr<Arry> x(Values({0, 1, 2})), y(Values({9, 8, 7}));
  const uint32_t counts[2] = {3, 3};
  Arry z(ArrDouble, 2, counts);
  z.FillLinear(0, 1);
  // This dialog is never attached to a curve, so the plot finds no owner for its request and
  // answers -2.
  GridDialog stranger(nullptr, "Fremd", kMsgGridOwner, nullptr, nullptr, nullptr);
  // The rows run in order on the same two curves. The last one detaches the editor from its curve,
  // so a row that needs that link has to stand before it.
  struct Case {
    const char *what;
    GridDialog *editor;
    int code;
    Arry *z;
    int32_t result;
  } cases[] = {
      {"arrays", editor, 1, nullptr, 100},
      {"unknown code", editor, 7, nullptr, -1},
      {"no such editor", &stranger, 1, nullptr, -2},
      {"new data of its kind", editor, 0, nullptr, 0},
      {"3-D data for a curve of a data set", tiedEditor, 0, &z, -3},
      {"new data into the data set", tiedEditor, 0, nullptr, 2},
      {"the editor goes", editor, 2, nullptr, 0},
  };
  for (const Case &c : cases) {
    GridTransfer r{c.editor, 0, x.get(), y.get(), c.z};
    EXPECT_EQ(EditorRequest(c.code, r), c.result) << c.what;
    // The stranger's row also uses code 1, hence the test of the result as well. On success r.a no
    // longer holds the x sent along but points at the curve's own X array.
    if (c.code == 1 && c.result == 100) {
      EXPECT_EQ(r.a, own->Arrays()[0]) << c.what;
    }
  }
  EXPECT_EQ(At(own->Arrays()[1], 0), 9) << "the editor's data were taken";
  EXPECT_EQ(own->Kind(), 2);
  EXPECT_EQ(own->editor, nullptr);
  EXPECT_EQ(tied->Kind(), 2) << "refused 3-D data leave the curve as it was";
  EXPECT_EQ(At(&set.Y, 2), 7) << "the data set received the editor's data";
  EXPECT_EQ(plot->CloseCurveEditors(-1, -1, false), true);
  EXPECT_EQ(tied->editor, nullptr);
  // Code 2 only cleared the curve's pointer. CloseCurveEditors therefore no longer reaches this
  // dialog, and the test has to delete it.
  delete editor;
}

TEST_F(CurveDataTest, TransferStatusesAndShapes) {
  Curve *c = OwnCurve({1, 2});
  // A text that starts with \{ is replaced by the name of the transferred data, giving "\{Messung"
  // below, while a text without that start is kept.
  std::strcpy(c->texts[0].text, "\\{alt}");
  std::unique_ptr<Arry> x(Values({0, 1, 2})), y(Values({3, 4, 5}));
  const uint32_t counts[2] = {3, 3};
  Arry z(ArrDouble, 2, counts);
  // All rows work on the same curve. A refused status returns its message and leaves the kind at
  // 2; 0x100 gives a 2-D curve and 0x200 a 3-D one. 0x4000 is refused alone but accepted together
  // with 0x400, as 3-D data.
  struct Case {
    int32_t status;
    const char *error; // null: taken
    int kind;
  } cases[] = {
      {-1, "Datensatz nicht verfügbar!", 2},  {-2, "Datensatz nicht verfügbar!", 2},
      {-4, "Datensatz nicht verfügbar!", 2},  {0x4000, "Die Daten haben eine ungegeignete Form!", 2},
      {0x100, nullptr, 2},                    {0x200, nullptr, 3},
      {0x400 | 0x4000, nullptr, 3},
  };
  for (const Case &k : cases) {
    TransferRequest t;
    // Every row offers X, Y and Z alike, so the status alone decides whether the curve takes the
    // data and whether it becomes 2-D or 3-D.
    t.source = k.status;
    t.field = 5;
    t.X = x.get();
    t.Y = y.get();
    t.Z = &z;
    t.name = "Messung";
    const char *error = plot->TakeTransferData(*c, t, true);
    EXPECT_STREQ(error, k.error) << k.status;
    EXPECT_EQ(c->Kind(), k.kind) << k.status;
  }
  EXPECT_EQ(c->DataSetIndex(), 5);
  EXPECT_STREQ(c->legend, "Messung");
  EXPECT_STREQ(c->texts[0].text, "\\{Messung");
  std::strcpy(c->texts[0].text, "Eigener Text");
  TransferRequest t;
  t.source = 0x100;
  t.X = x.get();
  t.Y = y.get();
  t.name = "Neu";
  EXPECT_EQ(plot->TakeTransferData(*c, t, false), nullptr);
  EXPECT_STREQ(c->texts[0].text, "Eigener Text") << "a text of its own stays";
  EXPECT_EQ(c->DataSetIndex(), -1) << "copies refer to no data set";
}

// Data sets dragged from a data-set list: the list's query and drop messages (1215).
TEST_F(CurveDataTest, DroppedDataSetsBecomeCurves) {
  BrelixData &flat = Set(2, 3);
  Set(3, 3, true);
  Client()->SetDataSetComment(2, "Messung");
  // The symbol is set in the set's layout so that the dropped curve can show below that it took
  // over the layout.
  flat.Layout().symbol = 7;
  ASSERT_TRUE(Client()->EnsureDataSets(5)); // 4 and 5 stay empty
  uitest::Prompts prompts;
  // Sends one message of the drag with a fresh record. Phase 0 only asks and phase 1, the default,
  // drops; the point is given in screen coordinates.
  const auto drop = [&](PlotWindow &w, std::vector<int> sets, int32_t keys, WParam phase = 1) {
    DragDropRecord record;
    for (int i : sets)
      record.dragged.Add(i);
    record.keys = keys;
    record.point = w.ClientToScreen({5, 5});
    return w.SendMessage(kMsgDropTargetQuery, phase, reinterpret_cast<LParam>(&record));
  };
  // The query: 3 (copy) with Ctrl, else 2 (reference); other phases refuse.
  EXPECT_EQ(drop(*plot, {2}, 0, 0), 2);
  EXPECT_EQ(drop(*plot, {2}, MK_CONTROL, 0), 3);
  EXPECT_EQ(drop(*plot, {2}, 0, 4), kDropRefused);
  // The queries above must not have added anything, since the curve indices below count from an
  // empty diagram.
  ASSERT_EQ(d->curveCount, 0);

  // Without Ctrl the curve draws the set itself, in its layout, named after it.
  EXPECT_EQ(drop(*plot, {2}, 0), 1);
  ASSERT_EQ(d->curveCount, 1);
  EXPECT_EQ(d->GetCurve(0)->DataSetIndex(), 2);
  // The addresses are compared, not the values: the curve draws the set's own Y array. The copy
  // made with Ctrl has another array with equal values, such as 7 at index 2.
  EXPECT_EQ(d->GetCurve(0)->Arrays()[1], &flat.Y);
  EXPECT_STREQ(d->GetCurve(0)->legend, "Messung");
  EXPECT_EQ(d->GetCurve(0)->symbol, 7);
  // With Ctrl a copy.
  EXPECT_EQ(drop(*plot, {2}, MK_CONTROL), 1);
  ASSERT_EQ(d->curveCount, 2);
  EXPECT_EQ(d->GetCurve(1)->DataSetIndex(), -1);
  EXPECT_NE(d->GetCurve(1)->Arrays()[1], &flat.Y);
  EXPECT_EQ(At(d->GetCurve(1)->Arrays()[1], 2), 7);

  // Sets without data count as failures, each count with its message.
  struct Case {
    std::vector<int> sets;
    int curvesAdded;
    const char *message;
  };
  const Case cases[] = {
      {{4}, 0, "Der übergebene Datensatz ist nicht in Diagrammen darstellbar!"},
      {{4, 5}, 0, "Die übergebenen Datensätze sind nicht in Diagrammen darstellbar!"},
      {{4, 2}, 1, "Nicht alle übergebenen Datensätze sind in Diagrammen darstellbar!"},
  };
  for (const Case &c : cases) {
    const int32_t before = d->curveCount;
    // The answer has to be registered before the drop, because the message box opens while
    // SendMessage is still running.
    prompts.AnswerMessageBox(IDOK, c.message);
    // The drop is answered with 1 even when no curve came of it; failures show only in the message
    // and the curve count.
    EXPECT_EQ(drop(*plot, c.sets, 0), 1);
    EXPECT_EQ(d->curveCount, before + c.curvesAdded);
  }

  // Two sets on an empty plot: one diagram from the settings, scaled to them.
  DMDIChild *frame = FindWindowKind(WindowKind::Plot)->create(*Client());
  auto *empty = frame ? dynamic_cast<PlotWindow *>(frame->GetClientWindow()) : nullptr;
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(drop(*empty, {2, 2}, 0), 1);
  ASSERT_EQ(empty->Diagrams().Count(), 1);
  Diagram &made = *empty->Diagrams().GetAt(0);
  EXPECT_EQ(made.curveCount, 2);
  const Axis *y = made.GetAxisById(1);
  ASSERT_NE(y, nullptr);
  // The axis may run in either direction, so its lower and upper ends are taken with min and max.
  // They must enclose the set's Y values, 5 to 7.
  EXPECT_LE(std::min(y->min, y->max), 5);
  EXPECT_GE(std::max(y->min, y->max), 7);
  // A 3-D set first makes a 3-D diagram.
  DMDIChild *other = FindWindowKind(WindowKind::Plot)->create(*Client());
  auto *second = other ? dynamic_cast<PlotWindow *>(other->GetClientWindow()) : nullptr;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(drop(*second, {3}, 0), 1);
  ASSERT_EQ(second->Diagrams().Count(), 1);
  EXPECT_NE(second->Diagrams().GetAt(0)->type, Diag2D);
}

TEST_F(CurveDataTest, ReplacingKeepsTheGapBetweenFormerDataSets) {
  // Sets 0 to 14 are all filled so that the highest target, 14, has data to take.
  for (int i = 0; i <= 14; ++i)
    Set(i, 3);
  d->AddCurveFromDataSet(*Client()->DataSet(3), 3, 1, true, false);
  d->AddCurveFromDataSet(*Client()->DataSet(7), 7, 1, true, false);
  std::vector<int> asked;
  // Replaces the question for the target set: it notes the flags of each call and answers 10. The
  // curves came from sets 3 and 7, so the gap of 4 puts the second one at 10 + 4 = 14.
  Client()->services.chooseTransferTarget = [&](int preset, int flags, int32_t *) {
    asked.push_back(flags);
    (void)preset;
    return 10;
  };
  // Has to exist before the command opens its dialog. Selecting index -1 marks every entry of the
  // list, so both curves are replaced.
  uitest::DialogAnswer answer([](HDialog &h) {
    auto &dialog = dynamic_cast<ListSelDialog &>(h);
    dialog.GetList()->SetSel(-1, true);
    dialog.GetControlAs<Button>(IDOK)->Click();
  });
  plot->CmReplaceFromDataSet(true);
  EXPECT_EQ(asked, (std::vector<int>{4})) << "one question, with the non-consecutive choice";
  EXPECT_EQ(d->GetCurve(0)->DataSetIndex(), 10);
  EXPECT_EQ(d->GetCurve(1)->DataSetIndex(), 14);
}

TEST_F(CurveDataTest, ExportingCurvesFillsConsecutiveDataSetsAfterOneQuestion) {
  OwnCurve({1, 2});
  OwnCurve({3, 4});
  Curve *third = OwnCurve({5, 6});
  std::strcpy(third->legend, "Dritte");
  int questions = 0;
  // The single answer 4 is the first target; the three curves then go to sets 4, 5 and 6.
  Client()->services.chooseTransferTarget = [&](int, int, int32_t *) {
    ++questions;
    return 4;
  };
  uitest::DialogAnswer answer([](HDialog &h) {
    auto &dialog = dynamic_cast<ListSelDialog &>(h);
    dialog.GetList()->SetSel(-1, true);
    dialog.GetControlAs<Button>(IDOK)->Click();
  });
  plot->CmStoreInDataSets(true);
  EXPECT_EQ(questions, 1);
  for (int i = 0; i < 3; ++i) {
    const BrelixData *set = Client()->DataSet(4 + i);
    ASSERT_NE(set, nullptr) << i;
    // The second Y values of the curves are 2, 4 and 6, which is 2 * i + 2 for curve i.
    EXPECT_EQ(At(&set->Y, 1), 2 * i + 2) << i;
    EXPECT_EQ(d->GetCurve(i)->DataSetIndex(), 4 + i) << "moved out: the curve refers to it";
  }
  EXPECT_STREQ(Client()->DataSet(6)->comment, "Dritte");
}

TEST_F(CurveDataTest, DataSetNoticesFollowTheSets) {
  BrelixData &flat = Set(1, 3);
  BrelixData &gone = Set(2, 3);
  Curve *a = d->AddCurveFromDataSet(flat, 1, 1, true, false);
  d->AddCurveFromDataSet(gone, 2, 1, true, false);
  // Notice 15 asks whether the plot uses the set: 1 for a set with a curve here, 0 for set 0,
  // which no curve draws.
  EXPECT_EQ(plot->DataSetChanged(15, reinterpret_cast<LParam>(&gone)), 1);
  EXPECT_EQ(plot->DataSetChanged(15, reinterpret_cast<LParam>(Client()->DataSet(0))), 0);
  // 8: the set became three-dimensional, the curve follows its shape.
  Set(1, 3, true);
  EXPECT_EQ(plot->DataSetChanged(8, reinterpret_cast<LParam>(&flat)), 0);
  EXPECT_EQ(a->Kind(), 3);
  // 14: the set goes, and its curve with it.
  EXPECT_EQ(plot->DataSetChanged(14, reinterpret_cast<LParam>(&gone)), 0);
  ASSERT_EQ(d->curveCount, 1);
  // 17: the sets were renumbered.
  IndexMove move;
  move.from = 1;
  move.to = 4;
  move.count = 1;
  plot->DataSetChanged(17, reinterpret_cast<LParam>(&move));
  // The expected index is worked out with MapMovedIndex, so the curve has to follow the same
  // renumbering rule as the rest of the program.
  EXPECT_EQ(a->DataSetIndex(), MapMovedIndex(1, move));
  // 8 with data that can no longer be drawn deletes the curve.
  flat.X.Clear();
  flat.Y.Clear();
  flat.Z.Clear();
  plot->DataSetChanged(8, reinterpret_cast<LParam>(&flat));
  // The curve behind a is deleted by now, so only the count may be checked and a must not be used
  // any more.
  EXPECT_EQ(d->curveCount, 0);
}

TEST_F(CurveDataTest, TemplateRulesStepTheTemplate) {
  OwnCurve({1, 2});
  ASSERT_TRUE(d->SetTemplateFromCurve(0));
  Curve &t = *d->curveTemplate;
  t.color = 15;
  t.pattern = 11;
  t.density = 30;
  t.lineWidth = 200;
  plot->SetTemplateRules(1 | 8 | 16);
  // Each row is the state after one more step, starting from colour 15, density 30 and width 200.
  // Colour goes from 16 back to 1, density from 45 to 5 and width from 250 to 100.
  struct Step {
    int16_t color, density;
    uint16_t width;
  } steps[] = {{16, 45, 250}, {1, 5, 100}, {2, 7, 150}, {3, 10, 200}};
  for (const Step &s : steps) {
    plot->AdvanceTemplate(*d);
    EXPECT_EQ(t.color, s.color);
    EXPECT_EQ(t.density, s.density);
    EXPECT_EQ(t.lineWidth, s.width);
  }
  // The colour of the lower lines follows the template's colour, now 3: that palette entry scaled
  // by 0.625.
  EXPECT_EQ(static_cast<uint32_t>(t.lowerLines),
            ScaleColor(static_cast<uint32_t>(plot->PaletteColor(3)), 0.625));
  // Applied to three curves: three successive colours and widths; the groups stay the curves'.
  OwnCurve({3, 4});
  OwnCurve({5, 6});
  d->GetCurve(2)->groupMask = 4;
  plot->SetTemplateRules(1 | 16);
  IndexList chosen;
  for (int i = 0; i < 3; ++i)
    chosen.Add(i);
  // A curve gets the template as it stands, and the template steps afterwards. It begins at colour
  // 3 and width 200, so the curves get colours 3, 4, 5 and widths 200, 250, 100.
  EXPECT_EQ(plot->ApplyTemplateTo(chosen), 3);
  EXPECT_EQ(d->GetCurve(0)->color, 3);
  EXPECT_EQ(d->GetCurve(1)->color, 4);
  EXPECT_EQ(d->GetCurve(2)->color, 5);
  EXPECT_EQ(d->GetCurve(1)->lineWidth, 250);
  EXPECT_EQ(d->GetCurve(2)->lineWidth, 100);
  EXPECT_EQ(d->GetCurve(2)->groupMask, 4);
}

TEST_F(CurveDataTest, NewCurvesStylesForAllAndTheirOrder) {
  Curve *first = plot->NewCurve(0, false, -1);
  Curve *second = plot->NewCurve(0, false, -1);
  ASSERT_TRUE(first && second);
  // The X values of a new curve begin 0.02 after those of the one before, and its points lie 1
  // apart.
  EXPECT_DOUBLE_EQ(At(second->Arrays()[0], 0), At(first->Arrays()[0], 0) + 0.02);
  EXPECT_DOUBLE_EQ(At(second->Arrays()[0], 1), At(second->Arrays()[0], 0) + 1);
  Curve *copy = plot->NewCurve(2, true, 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->data, first->data) << "a referencing copy shares the data";
  ASSERT_EQ(d->curveCount, 3);

  // Symbols are switched off by a negative sign, so -7 comes back as 7, while 0 becomes 14 when
  // switched on. Filling turns 3 into 13 and opening reverses it; 12 and 21 stay. Sizes are scaled
  // in percent and kept within 1 and 32767: 5 at 10 % gives 1, and 30000 at 200 % would be 60000.
  struct Case {
    int command;
    int16_t symbol, size, value;
    int16_t symbolAfter, sizeAfter;
  } cases[] = {
      {CM_ALL_SYMBOLS_ON, -7, 50, 0, 7, 50},     {CM_ALL_SYMBOLS_ON, 0, 50, 0, 14, 50},
      {CM_ALL_SYMBOLS_OFF, 7, 50, 0, -7, 50},    {CM_ALL_SYMBOL_SIZE, 3, 5, 10, 3, 1},
      {CM_ALL_SYMBOL_SIZE, 3, 30000, 200, 3, 32767},
      {CM_ALL_SYMBOLS_FILLED, 3, 5, 0, 13, 5},   {CM_ALL_SYMBOLS_FILLED, 12, 5, 0, 12, 5},
      {CM_ALL_SYMBOLS_OPEN, 13, 5, 0, 3, 5},     {CM_ALL_SYMBOLS_OPEN, 21, 5, 0, 21, 5},
  };
  for (const Case &c : cases) {
    // Symbol and size are set anew for each row, so no row depends on the result of the one
    // before.
    first->symbol = c.symbol;
    first->symbolSize = c.size;
    plot->SetStyleForAll(c.command, c.value);
    EXPECT_EQ(first->symbol, c.symbolAfter) << c.command << " " << c.symbol;
    EXPECT_EQ(first->symbolSize, c.sizeAfter) << c.command << " " << c.symbol;
  }
  plot->SetStyleForAll(CM_ALL_EDGE_COLOUR, 0x123456);
  EXPECT_EQ(second->border, 0x123456);

  // Moving the third curve to the top of the list draws it first.
  CurveSort sort(d, plot);
  HDragList list(nullptr, kListSelListId, &sort);
  EXPECT_FALSE(sort.Apply(&list)) << "no move, no change";
  // Records a move from place 2 to place 0; the diagram changes only in Apply, giving the order
  // copy, first, second.
  sort.AddResult(2, 0);
  EXPECT_TRUE(sort.Apply(&list));
  EXPECT_EQ(d->GetCurve(0), copy);
  EXPECT_EQ(d->GetCurve(1), first);
  // Apply uses up the recorded moves, so a further call would not carry them out again.
  EXPECT_EQ(sort.results.count, 0u);
}

} // namespace

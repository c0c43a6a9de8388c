/*
 * Exercises the script calls that narrow, slice, search, cut and refill arrays, first on plain
 * variables, then on fit handles and data sets. Object notation changes the variable itself, and
 * UNSUB and UNSLICE bring the hidden part back. Fit handles keep no data here: their calls become
 * requests to a callback, which a stub records and answers. For data sets the calls act on X, Y
 * and Z together, so the tests need a script environment that knows the data list.
 */
#include "builtin_test_util.h"

#include "datasets/model/brelix_data.h"
#include "datasets/model/data_head.h"
#include "script/script_context.h"
#include "script/script_operators.h"
#include "script/script_request.h"
#include "script/statements/statement_builtins.h"

#include <cmath>
#include <cstring>

namespace {

class Views : public BuiltinTest {
protected:
  // Object-notation calls run as statements; their result is read back.
  double Obj(const std::string &call) {
    // Each call overwrites RR, so the value is read back at once.
    EXPECT_EQ(Run("RR = " + call), 0) << call << ": " << LastScriptMessage();
    return Value("RR");
  }
};
using Counts_ = std::vector<uint32_t>;

TEST_F(Views, SubRangesShareTheData) {
  MakeArrayVar("A", {10});
  RunOk("B = SUB(A, 2, 3)");
  EXPECT_EQ(Values("B"), (V{2, 3, 4}));
  // A count of -1 runs to the end: from 2 in steps of 2 this gives 2, 4, 6, 8.
  RunOk("B = SUB(A, 2, -1, 2)");
  EXPECT_EQ(Values("B"), (V{2, 4, 6, 8}));
  EXPECT_EQ(Obj("A.ISSUB()"), 0);
  // The marker 100 shows up again below, when A is narrowed to the elements around index 2.
  RunOk("A[2] = 100");
  RunFails("B = SUB(A, 2, 3, 0)", "Ungültige Schrittweite!");
  RunFails("B = SUB(A, 2, 3, 1, 1)", "Ungültige Dimensionsangabe!");

  // Object notation narrows A itself; relative ranges lie within the current view.
  RunOk("A.SUB(1, 6)");
  EXPECT_EQ(Obj("A.ISSUB()"), 1);
  // The last argument makes the range relative. The view holds elements 1 to 6, so start 1 with
  // count 2 means elements 2 and 3, which are 100 and 3.
  RunOk("A.SUB(1, 2, 1, 0, 1)");
  EXPECT_EQ(Values("A"), (V{100, 3}));
  RunOk("A.UNSUB()");
  EXPECT_EQ(Obj("A.ISSUB()"), 0);
  EXPECT_EQ(Values("A").size(), 10u);

  // Template form: the ranges of another array.
  MakeArrayVar("M", {3, 4});
  MakeArrayVar("T", {3, 4});
  // The fourth argument is the dimension: T keeps columns 1 and 2 of every row, and M read through
  // T's ranges yields 1, 2, then 5, 6, then 9, 10.
  RunOk("T.SUB(1, 2, 1, 1)");
  RunOk("B = SUB(M, T)");
  EXPECT_EQ(Values("B"), (V{1, 2, 5, 6, 9, 10}));
  EXPECT_EQ(Obj("T.ISSUB(0)"), 0);
  EXPECT_EQ(Obj("T.ISSUB(1)"), 1);
  RunFails("N = T.ISSUB(2)", "Ungültige Dimensionsangabe!");
  // A has one dimension and M two, so its ranges cannot serve as a template.
  RunFails("B = SUB(M, A)", "Ungültige Dimensionsangabe!");
}

TEST_F(Views, SlicesCollapseADimension) {
  MakeArrayVar("M", {3, 4});
  RunOk("B = SLICE(M, 0, 1)");
  EXPECT_EQ(Counts("B"), (Counts_{4}));
  EXPECT_EQ(Values("B"), (V{4, 5, 6, 7}));
  // Fixing dimension 1 at 2 takes column 2 out of the rows starting with 0, 4 and 8, hence 2, 6,
  // 10.
  RunOk("B = XSECT(M, 1, 2)");
  EXPECT_EQ(Values("B"), (V{2, 6, 10}));
  RunOk("M.SLICE(1, 3)");
  EXPECT_EQ(Counts("M"), (Counts_{3}));
  RunOk("M.UNSLICE()");
  EXPECT_EQ(Counts("M"), (Counts_{3, 4}));
  EXPECT_NE(Run("B = SLICE(VECTOR(1, 2), 0, 0)"), 0); // rank 1 cannot be collapsed
  EXPECT_NE(Run("B = SLICE(M, 0, 7)"), 0);
}

TEST_F(Views, ClassesFindAndSelect) {
  // The argument selects a class of values: 0 finds the 0/0 entry here and does not match 1 or 2.
  EXPECT_EQ(Obj("VECTOR(1, 0/0).HAS(0)"), 1);
  EXPECT_EQ(Obj("VECTOR(1, 2).HAS(0)"), 0);
  EXPECT_EQ(Obj("VECTOR(1, 2).HAS(10)"), 1);
  RunOk("N = -3");
  EXPECT_EQ(Obj("N.HAS(9)"), 1);
  RunFails("N = VECTOR(1).HAS(14)", "Ungültiger Wertebereich!");
  RunOk("A = INDICES(VECTOR(0, 5, 0), 6)");
  EXPECT_EQ(Values("A"), (V{0, 2}));
  RunOk("A = TRUEIDX(VECTOR(0, 5, 0, 2))");
  EXPECT_EQ(Values("A"), (V{1, 3}));
  RunOk("A = VALIDIDX(VECTOR(1/0, 5, 0/0, 2))");
  EXPECT_EQ(Values("A"), (V{1, 3}));
  // Object notation: the array becomes the index list, the result is the count.
  RunOk("A = VECTOR(3, 0, 3)");
  // Selector 12 picks both 3s and skips the 0. The REPLACE case with 5, 1, 5 below shows that it
  // also passes over a smaller nonzero value.
  RunOk("N = A.INDICES(12)");
  EXPECT_EQ(Value("N"), 2);
  EXPECT_EQ(Values("A"), (V{0, 2}));
  // With a source the object receives its indices, even a plain number variable.
  RunOk("N = 0");
  RunOk("I = 0");
  RunOk("N = I.TRUEIDX(VECTOR(0, 1, 1))");
  EXPECT_EQ(Value("N"), 2);
  EXPECT_EQ(Values("I"), (V{1, 2}));
  // The object keeps its element type, whatever type the index list has in call notation.
  EXPECT_EQ(SvArrayPtr(Slot("A"))->Type(), ArrDouble);
  EXPECT_EQ(SvArrayPtr(Slot("I"))->Type(), ArrDouble);
  MakeArrayVar("F", {4}, ArrFloat);
  // F holds 0, 1, 2, 3, so three elements are nonzero and their indices 1, 2, 3 replace the
  // values.
  EXPECT_EQ(Obj("F.TRUEIDX()"), 3);
  EXPECT_EQ(SvArrayPtr(Slot("F"))->Type(), ArrFloat);
  EXPECT_EQ(Values("F"), (V{1, 2, 3}));
  RunFails("A = TRUEIDX(A, A)", "OO-Notation erwartet!");
  MakeArrayVar("M", {2, 2});
  EXPECT_NE(Run("A = INDICES(M, 1)"), 0);
}

TEST_F(Views, IndexFillsRampsAndValues) {
  MakeArrayVar("M", {2, 3});
  // Each element gets its position along dimension 1. Call notation leaves M itself alone.
  RunOk("B = INDEX(M, 1)");
  EXPECT_EQ(Values("B"), (V{0, 1, 2, 0, 1, 2}));
  EXPECT_EQ(Values("M"), (V{0, 1, 2, 3, 4, 5}));
  // With a value list, the position along dimension 0 picks the entry: row 0 is filled with 7, row
  // 1 with 9.
  RunOk("M.INDEX(0, VECTOR(7, 9))");
  EXPECT_EQ(Values("M"), (V{7, 7, 7, 9, 9, 9}));
  // Within a narrowed view only the visible part changes and the view is kept.
  MakeArrayVar("A", {5});
  RunOk("A.SUB(1, 3)");
  RunOk("A.INDEX()");
  EXPECT_EQ(Values("A"), (V{0, 1, 2}));
  RunOk("A.UNSUB()");
  EXPECT_EQ(Values("A"), (V{0, 0, 1, 2, 4}));
  RunFails("B = INDEX(M, 0, VECTOR(1, 2, 3))", "Das Indexfeld muss die gleiche Größe haben!");
}

TEST_F(Views, CutAndReplace) {
  // Without a replacement value a gap takes the mean of its neighbours, the same for the whole
  // run: between 1 and 4 both entries become 2.5. At an edge the single neighbour is used. The
  // results are read from A in every case, so the call form REPLACE(A, 6, -1) is expected to
  // change A too.
  const struct {
    const char *setup, *line;
    V expected;
  } cases[] = {
      {"A = VECTOR(1, 0/0, 3)", "A.CUT(0)", {1, 3}},
      {"A = VECTOR(0/0, 0/0)", "A.CUT(0)", {}},
      {"A = VECTOR(1, 0/0, 0/0, 4)", "A.REPLACE(0)", {1, 2.5, 2.5, 4}},
      {"A = VECTOR(0/0, 2)", "A.REPLACE(0)", {2, 2}},
      {"A = VECTOR(2, 1/0)", "A.REPLACE(2)", {2, 2}},
      {"A = VECTOR(1, 0, 3)", "B = REPLACE(A, 6, -1)", {1, -1, 3}},
      {"A = VECTOR(5, 1, 5)", "A.REPLACE(12, 0)", {0, 1, 0}},
  };
  for (const auto &c : cases) {
    RunOk(c.setup);
    RunOk(c.line);
    // Cutting every element leaves either no data or a count of zero; both are accepted.
    if (c.expected.empty())
      EXPECT_FALSE(SvArrayPtr(Slot("A"))->Data() && SvArrayPtr(Slot("A"))->Count()) << c.line;
    else
      EXPECT_EQ(Values("A"), c.expected) << c.line;
  }
  // Runs follow storage order across rows; integer arrays keep their gaps.
  MakeArrayVar("M", {2, 2});
  // In storage order M is 0, gap, gap, 3, so the run crosses the row boundary and both gaps become
  // 1.5.
  RunOk("M[0, 1] = 0/0, M[1, 0] = 0/0");
  RunOk("M.REPLACE(0)");
  EXPECT_EQ(Values("M"), (V{0, 1.5, 1.5, 3}));
  MakeArrayVar("I", {3}, ArrInt);
  RunOk("I.REPLACE(6)");
  EXPECT_EQ(Values("I"), (V{0, 1, 2}));
  // Number variables need a value.
  RunOk("N = 0");
  RunOk("N.REPLACE(6, 9)");
  EXPECT_EQ(Value("N"), 9);
  RunFails("REPLACE(A, 6, 1, 2)", "Zu viele Parameter!");
  RunFails("REPLACE(3, 6, 1)", "Dieser Befehl kann auf diesen Datentyp nicht angewendet werden!");
  RunFails("A.CUT(20)", "Ungültiger Wertebereich!");
}

TEST_F(Views, ReplaceKeepsTheTextForm) {
  RegisterStatementBuiltins();
  // The statement built-ins install the text operators for good; later tests expect none.
  struct Restore {
    ~Restore() { SetScriptTextOperator(nullptr); }
  } restore;
  RunOk("A = VECTOR(0, 1)");
  RunOk("A.REPLACE(6, 5)");
  EXPECT_EQ(Values("A"), (V{5, 1}));
  // With texts REPLACE still substitutes: "abc" becomes "axyc", four characters.
  RunOk("N = LEN(REPLACE(\"abc\", \"b\", \"xy\"))");
  EXPECT_EQ(Value("N"), 4);
}

// The fit window's side of the sub-range requests.
struct FitWindowStub {
  std::vector<ScriptRequest> seen;
  int32_t range[4] = {};
  static int32_t Answer(void *user, ScriptRequest &q) {
    auto *self = static_cast<FitWindowStub *>(user);
    // The request is recorded before its code is overwritten with the answer, so the tests see
    // what was asked.
    self->seen.push_back(q);
    // The second field is only an address, so the four values are copied while the request is
    // being answered.
    if (q.code == 2023)
      std::memcpy(self->range, reinterpret_cast<const void *>(q.second), sizeof self->range);
    // Answers 1 just for code 2024 with a zero second field, which is what F.ISSUB() relies on
    // below.
    q.code = q.code == 2024 && q.second == 0 ? 1 : 0;
    return 0;
  }
};

TEST_F(Views, FitHandlesAskTheFitWindow) {
  SvMakeHandle(Slot("F"), 7, SvFitHandle);
  FitWindowStub stub;
  const auto run = [&](const char *line) {
    return RunScriptLine(line, nullptr, FitWindowStub::Answer, &stub, false);
  };
  ASSERT_EQ(run("F.SUB(2, 5, 1, 0, 1)"), 0) << LastScriptMessage();
  ASSERT_EQ(stub.seen.size(), 1u);
  EXPECT_EQ(stub.seen[0].kind, ReqFit);
  EXPECT_EQ(stub.seen[0].third, 0);
  // Start, count, step and the relative flag travel in the range; the dimension 0 goes separately
  // in the third field.
  EXPECT_EQ((std::vector<int32_t>(stub.range, stub.range + 4)), (std::vector<int32_t>{2, 5, 1, 1}));
  ASSERT_EQ(run("N = F.ISSUB()"), 0) << LastScriptMessage();
  EXPECT_EQ(Value("N"), 1);
  // Without a dimension argument -1 is sent.
  EXPECT_EQ(stub.seen[1].third, -1);
  ASSERT_EQ(run("F.UNSUB(0)"), 0) << LastScriptMessage();
  EXPECT_EQ(stub.seen[2].second, 1);
  EXPECT_EQ(stub.seen[2].third, 0);
  // Without a command window there is nobody to ask.
  EXPECT_NE(Run("F.UNSUB()"), 0);
}

// Fixture with a one-set data list. The environment points to that list, and D is a handle to its
// first set, so lines have to go through RunIn to reach the set.
class ViewSets : public BuiltinTest {
protected:
  DDataHead list;
  ScriptEnv env;
  BrelixData *set = nullptr;
  void SetUp() override {
    BuiltinTest::SetUp();
    set = list.InsertNew(0, 1);
    env.SetDataList(&list);
    SvSetDataSetHandle(Slot("D"), 0);
  }
  // Builds a double array of the given shape and swaps it into a; v must hold exactly as many
  // values as the counts multiply to.
  static void Fill(Arry &a, std::initializer_list<uint32_t> counts, std::vector<double> v) {
    Arry n(ArrDouble, static_cast<int>(counts.size()), counts.begin());
    std::copy(v.begin(), v.end(), reinterpret_cast<double *>(n.FirstElementPtr()));
    a.Swap(n);
  }
  // Reads the visible elements as doubles through a converted copy, or an empty list when the
  // array has no data.
  static V Of(const Arry &a) {
    if (!a.Data())
      return {};
    Arry d(a, ArrDouble, 0);
    const double *p = reinterpret_cast<const double *>(d.FirstElementPtr());
    return V(p, p + d.Count());
  }
  int32_t RunIn(const std::string &line) {
    return RunScriptLine(line.c_str(), &env, nullptr, nullptr, false);
  }
};

TEST_F(ViewSets, ListsNarrowAndCut) {
  Fill(set->X, {4}, {1, 2, 3, 4});
  Fill(set->Y, {4}, {10, 0, 30, 40});
  EXPECT_NE(RunIn("N = SUB(D, 1, 2)"), 0);
  EXPECT_STREQ(LastScriptMessage(), "Hier ist nur OO-Notation möglich!");
  ASSERT_EQ(RunIn("D.SUB(1, 2)"), 0) << LastScriptMessage();
  EXPECT_EQ(Of(set->X), (V{2, 3}));
  EXPECT_EQ(Of(set->Y), (V{0, 30}));
  ASSERT_EQ(RunIn("N = D.ISSUB()"), 0);
  double d = 0;
  EXPECT_EQ(EvalTextExpression("N", &env, &d, 0), nullptr);
  EXPECT_EQ(d, 1);
  ASSERT_EQ(RunIn("D.UNSUB()"), 0);
  EXPECT_EQ(Of(set->X).size(), 4u);
  // The zero in Y at index 1 removes the whole point, so X loses its 2 as well.
  ASSERT_EQ(RunIn("D.CUT(6)"), 0) << LastScriptMessage();
  EXPECT_EQ(Of(set->X), (V{1, 3, 4}));
  EXPECT_EQ(Of(set->Y), (V{10, 30, 40}));
  EXPECT_TRUE(set->flags & DsChanged);
}

TEST_F(ViewSets, GridSliceAndUnslice) {
  Fill(set->X, {4}, {0, 1, 2, 3});
  Fill(set->Y, {3}, {10, 20, 30});
  Fill(set->Z, {4, 3}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  // Row 3 of the grid becomes a curve: X takes the old Y axis and Y the row 9, 10, 11. Z holds the
  // old X axis meanwhile, and UNSLICE puts all three back.
  ASSERT_EQ(RunIn("D.SLICE(0, 3)"), 0) << LastScriptMessage();
  EXPECT_EQ(Of(set->X), (V{10, 20, 30}));
  EXPECT_EQ(Of(set->Y), (V{9, 10, 11}));
  EXPECT_EQ(Of(set->Z), (V{0, 1, 2, 3}));
  ASSERT_EQ(RunIn("D.UNSLICE()"), 0) << LastScriptMessage();
  EXPECT_EQ(Of(set->X), (V{0, 1, 2, 3}));
  EXPECT_EQ(Of(set->Y), (V{10, 20, 30}));
  EXPECT_EQ(set->Z.Rank(), 2);
  // Cutting a grid coordinate removes its slab of Z.
  Fill(set->X, {4}, {0, 0, 2, 3});
  // X is zero at the first two positions, so rows 0 and 1 of Z go and the values 6 to 11 remain.
  ASSERT_EQ(RunIn("D.CUT(6)"), 0) << LastScriptMessage();
  EXPECT_EQ(Of(set->X), (V{2, 3}));
  EXPECT_EQ(Of(set->Z), (V{6, 7, 8, 9, 10, 11}));
}

} // namespace

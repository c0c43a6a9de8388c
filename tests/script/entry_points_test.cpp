// Entry points, the environment of data sets and bound columns, requests and handles.

#include "script_test_util.h"

#include "base/array/dset_views.h"
#include "base/text/new_str.h"
#include "datasets/model/brelix_data.h"
#include "datasets/model/data_head.h"
#include "script/script_request.h"
#include "support/child_limits.h"

#include <string>
#include <vector>

namespace {

using EntryPoints = ScriptTest;

struct Callback {
  std::vector<ScriptRequest> requests;
  std::vector<std::string> messages;
  int32_t windowKindAnswer = 1; // plot
  bool refuseAll = false;

  static int32_t Answer(void *data, ScriptRequest &r) {
    auto *self = static_cast<Callback *>(data);
    self->requests.push_back(r);
    if (self->refuseAll) {
      r.kind = -1;
      r.code = -1;
      return 0;
    }
    if (r.kind == ReqMessage)
      self->messages.emplace_back(reinterpret_cast<const char *>(r.first));
    if (r.kind == ReqDataView && r.code == 18)
      r.code = self->windowKindAnswer;
    return 1;
  }
  int32_t Run(const char *line) { return RunScriptLine(line, nullptr, Answer, this, false); }
};

TEST_F(EntryPoints, MessagesGoThroughTheCallbackOnly) {
  Callback cb;
  EXPECT_EQ(cb.Run("1 2"), ScriptSyntaxError);
  ASSERT_EQ(cb.messages.size(), 1u);
  EXPECT_EQ(cb.messages[0], "\nSyntaxfehler:  1 2...   <<--  Operator erwartet");
  EXPECT_EQ(cb.Run("V0 = 1"), 0);
  EXPECT_EQ(cb.messages.size(), 1u);
  // A callback that declines the message itself causes no error.
  cb.refuseAll = true;
  EXPECT_EQ(cb.Run("5 = 1"), ScriptMathError);
  EXPECT_EQ(Run("1 2"), ScriptSyntaxError); // no callback: nothing is sent
}

TEST_F(EntryPoints, HandlesAndWindowRequests) {
  Callback cb;
  ASSERT_EQ(cb.Run("HANDLE HW"), 0);
  ASSERT_EQ(cb.Run("HW.SET(20400)"), 0) << LastScriptMessage();
  ASSERT_EQ(cb.requests.size(), 1u);
  EXPECT_EQ(cb.requests[0].kind, ReqDataView);
  EXPECT_EQ(cb.requests[0].first, -1);
  EXPECT_EQ(cb.requests[0].second, 20400);
  EXPECT_EQ(Slot("HW").kind, HandlePlot);
  EXPECT_EQ(SvHandleWindow(Slot("HW")), 20400);
  // Handle to handle keeps the variable; numbers need SET.
  ASSERT_EQ(cb.Run("HANDLE GW = HW"), 0) << LastScriptMessage();
  EXPECT_EQ(Slot("GW").kind, HandlePlot);
  EXPECT_EQ(cb.Run("GW = 5"), ScriptMathError);
  EXPECT_STREQ(LastScriptMessage(),
               "Handles können andere Variablentypen nur mit Set() bzs. DS() zugewiesen werden!");
  ASSERT_EQ(cb.Run("VAR N = 1"), 0);
  EXPECT_EQ(cb.Run("N = GW"), ScriptMathError);
  EXPECT_STREQ(LastScriptMessage(),
               "Handles können nicht in anderen Variablentypen gespeichert werden!");
  cb.windowKindAnswer = 9;
  EXPECT_EQ(cb.Run("GW.SET(3)"), ScriptMathError);
  EXPECT_STREQ(LastScriptMessage(), "Kein gültiges Fenster-Id!");
  // Without a callback a request is not allowed; a declined one is not available.
  EXPECT_EQ(Run("HW.SET(3)"), ScriptOtherError);
  EXPECT_STREQ(LastScriptMessage(), "Diese Funktion ist hier nicht erlaubt!");
  cb.refuseAll = true;
  EXPECT_EQ(cb.Run("HW.SET(3)"), ScriptOtherError);
  EXPECT_STREQ(LastScriptMessage(), "Dieser Befehl ist im aktuellen Kontext nicht verfügbar!");
  // A fit request refuses an image handle before anything is sent.
  ScriptValue image{};
  SvMakeHandle(image, 20302, HandleImage);
  ScriptRequest r;
  EXPECT_THROW(FitRequest(r, image, 1, 0, 0), MathError);
  EXPECT_TRUE(WindowRequest(r, image, 16));
  EXPECT_EQ(r.kind, ReqImage);
  EXPECT_THROW(WindowRequest(r, image, 2), MathError);
}

TEST_F(EntryPoints, HandleTablesAndTypeCodes) {
  EXPECT_EQ(HandleKindOfWindowAnswer(-1), HandleDataSet);
  EXPECT_EQ(HandleKindOfWindowAnswer(4), HandleImage);
  EXPECT_EQ(HandleKindOfWindowAnswer(5), HandleUndefined);
  EXPECT_EQ(HandleKindOfWindowAnswer(-2), HandleUndefined);
  EXPECT_EQ(WindowAnswerOfHandleKind(HandleDataSet), 0);
  EXPECT_EQ(WindowAnswerOfHandleKind(HandlePlot), 2);
  EXPECT_EQ(WindowAnswerOfHandleKind(HandleUndefined), 6);
  EXPECT_EQ(WindowAnswerOfHandleKind(SvNumber), 7);
  ScriptValue v{};
  SvSetMissing(v);
  EXPECT_EQ(SvTypeCode(v), 0);
  v.SetUndefinedHandle(0, 0);
  EXPECT_EQ(SvTypeCode(v), 0);
  SvSetDataSetHandle(v, 2);
  EXPECT_EQ(SvTypeCode(v), 32);
  NewStr text;
  DescribeHandle(v, text);
  EXPECT_STREQ(text.text, "Datensatz 3");
  SvSetDataSetHandle(v, -1);
  DescribeHandle(v, text);
  EXPECT_STREQ(text.text, "Datensatz (ungültig)");
  SvMakeHandle(v, 7, HandleFit);
  EXPECT_EQ(SvTypeCode(v), 50);
  EXPECT_EQ(SvHandleId(v), 7);
  // Data-set numbers are 1-based and rounded.
  EXPECT_EQ(SvDataSetIndex(SvMakeNumber(2.5), 0), 2);
  EXPECT_EQ(SvDataSetIndex(SvMakeNumber(0), 0), -1);
  EXPECT_THROW(SvDataSetIndex(SvMakeNumber(1), -1), MathError);
}

TEST_F(EntryPoints, ExpressionTextsIntoNumbersAndArrays) {
  MakeArrayVar("W", {2});
  double d = 0;
  EXPECT_EQ(EvalTextExpression("  =2*PI", nullptr, &d, 0), nullptr);
  EXPECT_EQ(d, 6.283185307179586);
  d = 3;
  EXPECT_STREQ(EvalTextExpression("W", nullptr, &d, 0),
               "Das Ergebnis ist kein skalarer Zahlenwert!");
  EXPECT_EQ(d, 3); // not written on failure
  EXPECT_STREQ(EvalTextExpression("1 +", nullptr, &d, 0),
               "\nSyntaxfehler:  1 +...   <<--  Unbekanntes Symbol");
  EXPECT_STREQ(EvalTextExpression("-INF", nullptr, &d, 0), nullptr);
  // A negative mode reads only the first characters and refuses text literals.
  EXPECT_EQ(EvalTextExpression("12+5", nullptr, &d, -2), nullptr);
  EXPECT_EQ(d, 12);
  EXPECT_STREQ(EvalTextExpression("\"a\"", nullptr, &d, -3),
               "\nSyntaxfehler:  \"a\"...   <<--  Unbekanntes Zeichen");
  // Array targets: a copy, a broadcast into existing data, a spread scalar.
  Arry empty;
  EXPECT_EQ(EvalTextExpression("W + 1", nullptr, &empty, 1), nullptr);
  EXPECT_EQ(empty.Count(), 2u);
  const uint32_t counts[2] = {3, 2};
  Arry grid(ArrDouble, 2, counts);
  EXPECT_EQ(EvalTextExpression("W + 1", nullptr, &grid, 1), nullptr);
  int32_t at[2] = {2, 1};
  EXPECT_EQ(*reinterpret_cast<double *>(grid.ElementPtr(at, 1)), 2);
  Arry three(ArrDouble, 3u);
  EXPECT_STREQ(EvalTextExpression("W", nullptr, &three, 1),
               "Hier wird ein Feld geeigneter Größe oder ein Zahlenwert erwartet!");
  EXPECT_EQ(EvalTextExpression("4", nullptr, &grid, 1), nullptr);
  EXPECT_EQ(*reinterpret_cast<double *>(grid.ElementPtr(at, 1)), 4);
  Arry none;
  EXPECT_EQ(EvalTextExpression("5", nullptr, &none, 1), nullptr);
  EXPECT_EQ(none.Count(), 1u);
}

TEST_F(EntryPoints, ExpressionTextsHaveNoSideEffects) {
  RunOk("VAR A = 1");
  double d;
  for (const char *text : {"ASSIGN(A, 5)", "A.SET(3)", "V0.ASSIGN(2)", "EXIT"}) {
    EXPECT_STREQ(EvalTextExpression(text, nullptr, &d, 0), "Diese Funktion ist hier nicht erlaubt!")
        << text;
  }
  EXPECT_STREQ(EvalTextExpression("VAR B", nullptr, &d, 0),
               "\nSyntaxfehler:  VAR B...   <<--  Unbekanntes Symbol");
  EXPECT_EQ(Value("A"), 1);
  EXPECT_EQ(SymbolTable::Find("B", symtab::kUis, symtab::kUie), 0);
}

TEST_F(EntryPoints, BoundColumnsAreVariables) {
  d2DSet sets[3];
  for (auto &s : sets)
    for (Arry *a : {&s.X, &s.Y, &s.Z}) {
      Arry fresh(ArrDouble, 2u);
      a->Swap(fresh);
      a->FillLinear(1, 2);
    }
  ScriptEnv env;
  env.BindSets(2, sets, 3, nullptr);
  double d = 0;
  EXPECT_EQ(EvalTextExpression("AX1[0] + AY1[1] + AZ2[1]", &env, &d, 0), nullptr);
  EXPECT_EQ(d, 5);
  EXPECT_EQ(RunScriptLine("AY2 = AX1 * 3", &env, nullptr, nullptr, false), 0);
  EXPECT_EQ(*reinterpret_cast<double *>(sets[1].Y.FirstElementPtr()), 3);
  EXPECT_TRUE(env.IsSetChanged(1));
  EXPECT_FALSE(env.IsSetChanged(0));
  // Three sets of three columns offer only six; names given hide the functions X, Y, Z.
  env.BindSets(3, sets, 3, nullptr);
  EXPECT_NE(EvalTextExpression("AX3[0]", &env, &d, 0), nullptr);
  const char *names[] = {"X", "y", "Z"};
  env.BindSets(1, sets, 3, names);
  EXPECT_EQ(EvalTextExpression("X[1] + Y[0] * 10", &env, &d, 0), nullptr);
  EXPECT_EQ(d, 12);
  // Outside the environment the names are gone again.
  EXPECT_NE(EvalTextExpression("AX1[0]", nullptr, &d, 0), nullptr);
}

TEST_F(EntryPoints, DataSetsOfTheClientList) {
  DDataHead list;
  BrelixData *first = list.InsertNew(0, 2);
  ASSERT_NE(first, nullptr);
  BrelixData *second = list.GetAt(1);
  Arry y(ArrDouble, 3u);
  y.FillLinear(1, 3);
  second->Y.Swap(y);
  ScriptEnv env;
  env.SetDataList(&list);
  double d = 0;
  EXPECT_EQ(EvalTextExpression("Y2[2]", &env, &d, 0), nullptr);
  EXPECT_EQ(d, 3);
  EXPECT_STREQ(EvalTextExpression("Y3[0]", &env, &d, 0), "Ungültiger Datensatzindex!");
  EXPECT_STREQ(EvalTextExpression("Y3[0]", nullptr, &d, 0),
               "In diesem Kontext kann nicht auf Datensätze zugegriffen werden!");
  EXPECT_EQ(RunScriptLine("Y2 = 0", &env, nullptr, nullptr, false), 0);
  EXPECT_TRUE(second->flags & DsChanged);
  EXPECT_FALSE(first->flags & DsChanged);
  env.ResetChanged();
  EXPECT_FALSE(second->flags & DsChanged);
  EXPECT_FALSE(env.Changed());
}

TEST_F(EntryPoints, RepeatedStatementsAreParsedOnce) {
  RunOk("VAR S = 0, I = 0");
  MakeArrayVar("A", {4});
  const uint64_t before = ScriptParseCount();
  for (int i = 0; i < 4; ++i)
    RunOk("S += A[I] * 2, I += 1");
  EXPECT_EQ(ScriptParseCount() - before, 1u);
  EXPECT_EQ(Value("S"), 12);
  // A declaration is parsed (and so takes effect) on every run; so is the next statement
  // after the table changed.
  RunOk("VAR T = 1");
  RunOk("VAR T = 1");
  EXPECT_EQ(ScriptParseCount() - before, 3u);
  RunOk("S += A[I - 1] * 2, I += 1");
  EXPECT_EQ(ScriptParseCount() - before, 4u);
}

} // namespace

// Expression texts come from files and pastes: array storage beyond 10^7 elements and more than
// 10^6 evaluated nodes end them with a message, quickly and without the memory; typed
// statements keep no such limit.
TEST_F(EntryPoints, ExpressionTextsHaveACostLimit) {
  double d = 0;
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(200u << 20), [] {
    double d = 0;
    const char *error = EvalTextExpression("ARRSUM(MATRIX(500000000,1))", nullptr, &d, 0);
    return error &&
           std::string(error) == "Der Ausdruck braucht zu viel Speicher und wurde abgebrochen!";
  });
  EXPECT_EQ(EvalTextExpression("ARRSUM(MATRIX(2000,2000) + 1)", nullptr, &d, 0), nullptr);
  // A balanced sum of 2^19 ones: a million nodes, nineteen deep.
  std::string ones = "1";
  for (int k = 0; k < 19; ++k)
    ones = "(" + ones + "+" + ones + ")";
  const char *error = EvalTextExpression(ones.c_str(), nullptr, &d, 0);
  EXPECT_STREQ(error, "Der Ausdruck braucht zu viele Rechenschritte und wurde abgebrochen!");
  RunOk("VAR S = ARRSUM(MATRIX(11000000,1))"); // typed: no limit
}

// Built-ins that loop inside one node charge those loops: from a file each of these ends with
// the steps message before it starts (each would run for seconds to hours); typed, the same
// work runs as before.
TEST_F(EntryPoints, BuiltInsChargeTheirInnerLoops) {
  const auto allEnd = [] {
    const std::string big = "MATRIX(150000, 1)", line = "XSECT(" + big + ", 1, 0)";
    const std::string nanTable = "VECTOR(0, " + line + " / 0, 1)";
    const std::string costly[] = {
        "ARRSUM(FILTER(" + big + ", " + big + ", 0))",
        "ARRSUM(FILTER(" + big + ", " + big + ", 2))",
        "ARRSUM(POLY(" + big + ", " + big + "))",
        "ARRSUM(POLY(MATRIX(3000, 1), MATRIX(3000, 1), MATRIX(100, 1)))",
        "ARRSUM(FITPOLY(" + big + ", " + big + ", 2000))",
        "ARRSUM(MEAN(" + line + ", 60000, 3))",
        "ARRSUM(MEDIAN(MATRIX(1000, XSECT(MATRIX(1000000, 1), 1, 0)), 400))",
        "ARRSUM(IPOL(" + nanTable + ", " + nanTable + ", " + line + " + 0.5))",
    };
    bool all = true;
    for (const std::string &e : costly) {
      double d = 0;
      const char *error = EvalTextExpression(e.c_str(), nullptr, &d, 0);
      const bool ended =
          error && std::string(error).find("zu viele Rechenschritte") != std::string::npos;
      if (!ended)
        std::fprintf(stderr, "not ended: %.60s -> %s\n", e.c_str(), error ? error : "(value)");
      all = all && ended;
    }
    return all;
  };
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(200u << 20), allEnd);
  // Within the budget the built-ins answer as always.
  double d = 0;
  EXPECT_EQ(
      EvalTextExpression("ARRSUM(FILTER(MATRIX(1000, 1), MATRIX(50, 1) + 1, 0))", nullptr, &d, 0),
      nullptr);
  RunOk("VAR S = ARRSUM(FILTER(MATRIX(30000, 1) + 1, MATRIX(30000, 1) + 1, 0))"); // typed
  EXPECT_GT(Value("S"), 0);
}

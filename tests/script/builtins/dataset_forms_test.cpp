// Data-set forms of dimensioning, references, the dimension count and the histograms, run
// against a stand-in for the client that keeps the data-set list.

#include "builtin_test_util.h"

#include "datasets/model/brelix_data.h"
#include "datasets/model/data_head.h"
#include "script/script_context.h"
#include "script/script_request.h"

#include <vector>

namespace {

// Answers the data-set requests as the client does: kind 9 code 0 creates the set (and any
// missing sets before it), code 1 drops its data; kind 10 mode 4 makes the target use the
// source's columns.
struct ClientStub {
  // Belongs to the fixture, which must set it before the first script line runs, as Answer follows
  // it without a check.
  DDataHead *list = nullptr;
  std::vector<ScriptRequest> seen; // all but the error messages

  static int32_t Answer(void *data, ScriptRequest &r) {
    auto *self = static_cast<ClientStub *>(data);
    DDataHead &list = *self->list;
    // Error messages are acknowledged without being recorded, so the tests can expect an empty
    // list after a failing line.
    if (r.kind == ReqMessage)
      return 1;
    // Recorded before the answer overwrites code, so the tests see the request as the script sent
    // it.
    self->seen.push_back(r);
    if (r.kind == ReqDataSet && r.code == 0) {
      const auto index = static_cast<uint32_t>(r.first);
      // Fills the gap up to the wanted index: for index 2 in a list of one, 2 + 1 - 1 = 2 sets are
      // appended. An existing set is left alone.
      if (index >= list.count)
        list.InsertNew(list.count, index + 1 - list.count);
      r.code = static_cast<int32_t>(index);
    } else if (r.kind == ReqDataSet && r.code == 1) {
      list.GetAt(static_cast<uint32_t>(r.first))->Clear();
      r.code = static_cast<int32_t>(r.first);
    } else if (r.kind == ReqDataSetCopy && r.third == 4) {
      const BrelixData *source = list.GetAt(static_cast<uint32_t>(r.second));
      // Sharing instead of copying is what lets a test compare the data pointers of the two sets.
      list.GetAt(static_cast<uint32_t>(r.first))
          ->SetArrays(&source->X, &source->Y, &source->Z, Arry::CopyShare);
      r.code = 0;
    } else {
      // Marks a request that the stub does not know, so that it cannot pass for an answered one.
      r.kind = -1;
      r.code = -1;
    }
    return 1;
  }
};

// Runs lines with a data-set list of its own, which starts with one set. D names that set and EE
// one beyond the end, so both the present and the missing case are at hand.
class DataSetForms : public BuiltinTest {
protected:
  DDataHead list;
  ScriptEnv env;
  ClientStub client;
  BrelixData *set = nullptr;

  void SetUp() override {
    BuiltinTest::SetUp();
    set = list.InsertNew(0, 1);
    env.SetDataList(&list);
    client.list = &list;
    SvSetDataSetHandle(Slot("D"), 0);  // data set 1, present
    SvSetDataSetHandle(Slot("EE"), 2); // data set 3, not yet there
  }
  // Replaces a column by a new array of the given shape. The values are copied unchecked, so there
  // must not be more of them than the product of the counts.
  static void Fill(Arry &a, std::initializer_list<uint32_t> counts, std::vector<double> v) {
    Arry n(ArrDouble, static_cast<int>(counts.size()), counts.begin());
    std::copy(v.begin(), v.end(), reinterpret_cast<double *>(n.FirstElementPtr()));
    a.Swap(n);
  }
  static V Of(const Arry &a) {
    if (!a.Data())
      return {};
    Arry d(a, ArrDouble, 0);
    const double *p = reinterpret_cast<const double *>(d.FirstElementPtr());
    return V(p, p + d.Count());
  }
  // The result has one entry per dimension, so comparing it checks the rank as well as the sizes.
  static std::vector<uint32_t> CountsOf(const Arry &a) {
    uint32_t c[Arry::MaxRank];
    const int n = a.GetCounts(c);
    return std::vector<uint32_t>(c, c + n);
  }
  // Unlike the plain RunOk, this gives the script the data-set list and the stub that answers its
  // requests.
  int32_t RunIn(const std::string &line) {
    return RunScriptLine(line.c_str(), &env, ClientStub::Answer, &client, false);
  }
  void RunInOk(const std::string &line) {
    ASSERT_EQ(RunIn(line), 0) << line << ": " << LastScriptMessage();
  }
  void RunInFails(const std::string &line, const char *message) {
    EXPECT_NE(RunIn(line), 0) << line;
    EXPECT_STREQ(LastScriptMessage(), message) << line;
  }
  double EvalIn(const std::string &expression) {
    // An unlikely start value, so that an expression that stores nothing does not pass as 0.
    double d = -12345;
    const char *error = EvalTextExpression(expression.c_str(), &env, &d, 0);
    EXPECT_EQ(error, nullptr) << expression << ": " << (error ? error : "");
    return d;
  }
};

using Counts_ = std::vector<uint32_t>;

TEST_F(DataSetForms, DimGivesListsAndGridsOfZeros) {
  // Old values of another length show that DIM replaces the columns and does not just resize them.
  Fill(set->X, {2}, {7, 8});
  Fill(set->Y, {2}, {9, 9});
  RunInOk("DIM(D, 4, 5)");
  EXPECT_EQ(Of(set->X), V(4, 0));
  EXPECT_EQ(Of(set->Y), V(5, 0));
  // The first size is the length of X and the second that of Y; Z gets one element for each pair.
  EXPECT_EQ(CountsOf(set->Z), (Counts_{4, 5}));
  EXPECT_EQ(Of(set->Z), V(20, 0));
  EXPECT_TRUE(set->flags & DsChanged);
  EXPECT_TRUE(client.seen.empty()); // an existing set needs no request

  // One size: a list, the former grid is gone.
  RunInOk("D.DIM(3)");
  EXPECT_EQ(Of(set->X), V(3, 0));
  EXPECT_EQ(Of(set->Y), V(3, 0));
  EXPECT_FALSE(set->Z.Data());
  // An array of sizes means the same as separate size arguments.
  RunInOk("DIM(D, VECTOR(2, 3))");
  EXPECT_EQ(CountsOf(set->Z), (Counts_{2, 3}));

  RunInFails("DIM(D, 1, 2, 3)", "Datensätze können nur 2D oder 3D dimensioniert werden!");
  // The number of sizes has to be checked before the missing set is requested, or this line would
  // leave new empty sets behind.
  RunInFails("DIM(EE, 1, 2, 3)", "Datensätze können nur 2D oder 3D dimensioniert werden!");
  EXPECT_EQ(list.count, 1u); // bad sizes create nothing
  EXPECT_EQ(CountsOf(set->Z), (Counts_{2, 3}));
}

TEST_F(DataSetForms, DimCreatesAndEmptiesThroughTheClient) {
  RunInOk("DIM(EE, 2)");
  ASSERT_EQ(client.seen.size(), 1u);
  EXPECT_EQ(client.seen[0].kind, ReqDataSet);
  EXPECT_EQ(client.seen[0].first, 2);
  EXPECT_EQ(client.seen[0].code, 0);
  // Set 3 was wanted with only one present, so set 2 came into being as well.
  ASSERT_EQ(list.count, 3u);
  EXPECT_EQ(Of(list.GetAt(2)->X), V(2, 0));
  EXPECT_TRUE(list.GetAt(2)->flags & DsChanged);

  Fill(set->X, {2}, {1, 2});
  Fill(set->Y, {2}, {3, 4});
  // No size and a size of 0 both mean emptying, which is left to the client as request code 1.
  for (const char *line : {"DIM(D)", "DIM(D, 0)"}) {
    client.seen.clear();
    RunInOk(line);
    ASSERT_EQ(client.seen.size(), 1u) << line;
    EXPECT_EQ(client.seen[0].kind, ReqDataSet) << line;
    EXPECT_EQ(client.seen[0].first, 0) << line;
    EXPECT_EQ(client.seen[0].code, 1) << line;
    EXPECT_FALSE(set->X.Data()) << line;
    // Gives the next pass something to drop again; otherwise its check for missing data would hold
    // from the start.
    Fill(set->X, {1}, {1});
  }
  // Emptying a set that does not exist asks nothing.
  SvSetDataSetHandle(Slot("F"), 7);
  client.seen.clear();
  RunInOk("DIM(F)");
  EXPECT_TRUE(client.seen.empty());
  EXPECT_EQ(list.count, 3u);
}

TEST_F(DataSetForms, ReferSharesTheSourceColumns) {
  Fill(set->X, {3}, {1, 2, 3});
  Fill(set->Y, {3}, {4, 5, 6});
  RunInOk("EE.REFER(D)");
  ASSERT_EQ(client.seen.size(), 2u);
  EXPECT_EQ(client.seen[0].kind, ReqDataSet); // the missing target is created first
  EXPECT_EQ(client.seen[0].code, 0);
  EXPECT_EQ(client.seen[1].kind, ReqDataSetCopy);
  EXPECT_EQ(client.seen[1].first, 2);
  EXPECT_EQ(client.seen[1].second, 0);
  EXPECT_EQ(client.seen[1].third, 4);
  BrelixData *target = list.GetAt(2);
  ASSERT_NE(target, nullptr);
  // Equal pointers prove that the columns are shared; equal values would also fit a copy.
  EXPECT_EQ(target->X.Data(), set->X.Data());
  EXPECT_EQ(Of(target->Y), (V{4, 5, 6}));
  EXPECT_TRUE(target->flags & DsChanged);

  client.seen.clear();
  // Index 5 lies beyond the three sets that now exist, which makes F a missing source.
  SvSetDataSetHandle(Slot("F"), 5);
  const struct {
    const char *line;
    const char *message;
  } failures[] = {
      {"D.REFER(D)", "Datensätze können sich nicht selbst referenzieren!"},
      {"EE.REFER(D, 3)", "Zu viele Parameter!"},
      {"EE.REFER(VECTOR(1, 2))", "Datensatzindex erwartet"},
      {"EE.REFER(F)", "Ungültiger Datensatzindex!"},
      {"EE.REFER()", "Datenquelle fehlt!"},
  };
  for (const auto &f : failures)
    RunInFails(f.line, f.message);
  // Each bad call must be refused before it reaches the client, so that no target is created or
  // changed for it.
  EXPECT_TRUE(client.seen.empty());
  EXPECT_EQ(list.count, 3u);
}

TEST_F(DataSetForms, DimsOfDataSets) {
  // Makes six sets in all, leaving index 6 as the missing one in the loop.
  list.InsertNew(1, 5);
  const auto at = [&](uint32_t i) { return list.GetAt(i); };
  Fill(at(0)->X, {5}, {1, 2, 3, 4, 5});
  Fill(at(0)->Y, {5}, {1, 2, 3, 4, 5});
  Fill(at(1)->X, {4}, {0, 1, 2, 3});
  Fill(at(1)->Y, {3}, {0, 1, 2});
  Fill(at(1)->Z, {4, 3}, V(12, 1));
  Fill(at(2)->X, {3}, {0, 1, 2});
  Fill(at(2)->Y, {3}, {0, 1, 2});
  Fill(at(2)->Z, {3}, {0, 1, 2});
  Fill(at(3)->X, {3}, {0, 1, 2});
  Fill(at(3)->Y, {4}, {0, 1, 2, 3});
  Fill(at(4)->X, {4}, {0, 1, 2, 3}); // a grid whose Z does not match
  Fill(at(4)->Y, {3}, {0, 1, 2});
  Fill(at(4)->Z, {3, 4}, V(12, 1));
  // Set 6 has no columns; set 7 does not exist.
  const double expected[] = {2, 3, 3, 0, 0, -1, -2};
  for (int i = 0; i < 7; ++i) {
    SvSetDataSetHandle(Slot("F"), i);
    EXPECT_EQ(EvalIn("DIMS(F)"), expected[i]) << "set " << i + 1;
  }
  RunInOk("N = D.DIMS()");
  EXPECT_EQ(EvalIn("N"), 2);
}

TEST_F(DataSetForms, HistogramFillsTheDataSet) {
  // Starts with a grid, so that the test can see the histogram remove it.
  Fill(set->Z, {2, 2}, {1, 2, 3, 4});
  // Width 1 gives four intervals starting at 0, 1, 2 and 3 with one value in each; the result is
  // the number of intervals.
  RunInOk("N = D.HISTOGRAM(VECTOR(0, 1, 2, 3), 1)");
  EXPECT_EQ(EvalIn("N"), 4);
  EXPECT_EQ(Of(set->X), (V{0, 1, 2, 3}));
  EXPECT_EQ(Of(set->Y), (V{1, 1, 1, 1}));
  EXPECT_FALSE(set->Z.Data()); // a curve now
  EXPECT_TRUE(set->flags & DsChanged);
  // The boundary form gives the boundaries as X.
  RunInOk("N = D.DISTRIB(VECTOR(0, 0.5, 2.5, 3, 4), VECTOR(0, 1, 2, 3))");
  EXPECT_EQ(EvalIn("N"), 4);
  EXPECT_EQ(Of(set->X), (V{0, 1, 2, 3}));
  // 0 and 0.5 share the first interval, and nothing lies between 1 and 2.
  EXPECT_EQ(Of(set->Y), (V{2, 0, 1, 1}));

  // A failing call leaves the set alone.
  RunInFails("D.HISTOGRAM(VECTOR(1, 2), 1, 4)", "Ungültiger Farb-Index");
  EXPECT_EQ(Of(set->Y), (V{2, 0, 1, 1}));
  MakeArrayVar("A", {3});
  RunInFails("A.HISTOGRAM(VECTOR(1, 2), 1)",
             "Dieser Befehl kann auf diesen Datentyp nicht angewendet werden!");
  // Unlike DIM, a histogram does not create its missing target, so the list still has one set
  // afterwards.
  RunInFails("EE.HISTOGRAM(VECTOR(1, 2), 1)", "Ungültiger Datensatzindex!");
  EXPECT_EQ(list.count, 1u);
}

TEST_F(DataSetForms, Histogram2DFillsTheGrid) {
  RunInOk("X = VECTOR(0.5, 1.5, 0.5, 5)");
  RunInOk("Y = VECTOR(0.5, 0.5, 1.5, 0.5)");
  // The vector gives start, end and width: 0 to 2 in steps of 1 makes two x intervals.
  RunInOk("N = D.HISTOGRAM2D(X, Y, VECTOR(0, 2, 1), 1)");
  EXPECT_EQ(EvalIn("N"), 4);
  EXPECT_EQ(Of(set->X), (V{0, 1}));
  EXPECT_EQ(Of(set->Y), (V{0.5, 1.5})); // a width starts at the data minimum
  EXPECT_EQ(CountsOf(set->Z), (Counts_{2, 2}));
  // The first index is x. The point at x = 5 lies beyond the end and is counted in the last
  // interval, next to the one at 1.5, which gives the 2.
  EXPECT_EQ(Of(set->Z), (V{1, 1, 2, 0}));
  EXPECT_TRUE(set->flags & DsChanged);
  EXPECT_EQ(EvalIn("DIMS(D)"), 3);
  // Different interval counts per axis: an mx x my grid.
  RunInOk("N = D.DISTRIB2D(X, Y, VECTOR(0, 6, 1), VECTOR(0, 2, 2), -1, 1)");
  EXPECT_EQ(EvalIn("N"), 6);
  EXPECT_EQ(CountsOf(set->Z), (Counts_{6, 1}));
  EXPECT_EQ(Of(set->Z), (V{2, 1, 0, 0, 0, 1}));
  RunInFails("D.HISTOGRAM2D(X, VECTOR(1), 1)",
             "Die Datenfelder müssen die gleiche Elementezahl haben.");
}

} // namespace

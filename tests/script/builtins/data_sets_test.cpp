// The data-set functions against the real main client: handles, the list operations, columns as
// array views and the geometry of a set.

#include "app/shell/shell_fixture.h"
#include "builtin_test_util.h"

#include "app/cmdwin/cmd_forward.h"
#include "datasets/model/brelix_data.h"
#include "platform/scripted_prompter.h"
#include "script/driver_run.h"
#include "script/script_context.h"
#include "script/script_request.h"

#include <cmath>
#include <string>

namespace {

// Runs script lines against a started shell. Data-set requests go through Forward to the client,
// and the tests then check both the script variables and the client's own list.
class DataSetFunctions : public ShellTest {
protected:
  ScriptEnv env;
  Brelix *client = nullptr;

  void SetUp() override {
    ShellTest::SetUp();
    Start();
    client = Client();
    // The symbol table is shared by all tests, so it is emptied before the variables are added and
    // again in TearDown.
    SymbolTable::ClearAll();
    for (const char *name : {"A", "N", "P"})
      SymbolTable::FindOrAddVariable(name, SvNumberRef);
    // The argument is the highest index needed, so three sets exist when a test begins.
    ASSERT_TRUE(client->EnsureDataSets(2));
    env.SetDataList(&client->dataSets);
    RunOk("HANDLE HD");
  }
  void TearDown() override {
    SymbolTable::ClearAll();
    ShellTest::TearDown();
  }
  // Passes a script request on to the client passed in as data. A kind that has no forwarded
  // sub-code is marked with -1 in both fields, and nothing is sent.
  static int32_t Forward(void *data, ScriptRequest &r) {
    const int32_t sub = ForwardedSubCode(r.kind);
    if (sub < 0) {
      r.kind = -1;
      r.code = -1;
      return -1;
    }
    // The client's answer goes back in the request as well as in the return value.
    r.code = ForwardToClient(static_cast<Brelix *>(data), nullptr, sub, r);
    return r.code;
  }
  int32_t Run(const std::string &line) {
    return RunScriptLine(line.c_str(), &env, Forward, client, false);
  }
  void RunOk(const std::string &line) {
    ASSERT_EQ(Run(line), 0) << line << ": " << LastScriptMessage();
  }
  void RunFails(const std::string &line, const char *message) {
    EXPECT_NE(Run(line), 0) << line;
    EXPECT_STREQ(LastScriptMessage(), message) << line;
  }
  static const ScriptValue &Var(const char *name) {
    // The name must already be in the table, since the result of the search is used as an index
    // without a check.
    return SymbolTable::At(SymbolTable::Find(name, symtab::kUis, symtab::kUie)).value;
  }
  static double Number(const char *name) { return SvLoad(Var(name).payload); }
  // Handles count from 0, scripts from 1: DS(1) is index 0, and -1 is an empty handle.
  int HandleIndex(const char *name) {
    EXPECT_EQ(Var(name).kind, SvDataSetHandle) << name;
    return SvHandleDataSet(Var(name));
  }
  // The set must exist, as the pointer is followed without a check.
  BrelixData &Set(int i) { return *client->DataSet(i); }
  static std::vector<double> Of(const Arry &a) {
    if (!a.Data())
      return {};
    // Works on a copy converted to doubles, so the column in the set keeps its type and contents.
    Arry d(a, ArrDouble, 0);
    const double *p = reinterpret_cast<const double *>(d.FirstElementPtr());
    return std::vector<double>(p, p + d.Count());
  }
  int Count() { return static_cast<int>(client->DataSetCount()); }
};

using V = std::vector<double>;

TEST_F(DataSetFunctions, HandlesAndTheList) {
  RunOk("HD.SET(DS(1))");
  EXPECT_EQ(HandleIndex("HD"), 0);
  RunFails("HD.SET(DS(0))", "Ungültiger Datensatzindex!");
  RunOk("HD.SET(DS())");
  EXPECT_EQ(HandleIndex("HD"), -1);
  RunOk("HD.SET(DS(7))"); // need not exist
  // Naming set 7 did not create it.
  EXPECT_EQ(Count(), 3);

  // CREATE appends after the three sets, one or a count of them.
  RunOk("HD.SET(CREATE())");
  EXPECT_EQ(HandleIndex("HD"), 3);
  RunOk("HD.SET(CREATE(, 2))");
  // The handle gets the first of the two new sets, index 4 of 4 and 5.
  EXPECT_EQ(HandleIndex("HD"), 4);
  EXPECT_EQ(Count(), 6);
  RunFails("HD.SET(CREATE(, 0))", "Ungültige Anzahl von Datensätzen!");
  RunOk("HD.SET(CREATE(DS(9)))"); // ensured up to set 9
  EXPECT_EQ(Count(), 9);
  RunOk("HD.SET(DS())");
  RunOk("HD.CREATE()"); // the handle variable takes the new set
  EXPECT_EQ(HandleIndex("HD"), 9);

  // REMOVE beyond the list answers 1 and changes nothing; of a set deletes it.
  RunOk("N = DS(50).REMOVE()");
  EXPECT_EQ(Number("N"), 1);
  EXPECT_EQ(Count(), 10);
  // Takes out sets 9 and 10, so ten sets become eight; the answer is 1, not the number removed.
  RunOk("N = DS(9).REMOVE(2)");
  EXPECT_EQ(Number("N"), 1);
  EXPECT_EQ(Count(), 8);
  RunFails("N = DS(1).REMOVE(1, 2)", "Zu viele Parameter!");

  // MOVETO and the active set.
  client->SetDataSetComment(0, "erster");
  // The target position is counted before the set is taken out: moved in front of set 3, the
  // former first set ends up as the second, index 1.
  RunOk("N = DS(1).MOVETO(3)");
  EXPECT_EQ(Number("N"), 1);
  EXPECT_STREQ(Set(1).comment, "erster");
  RunFails("N = DS(40).MOVETO(1)", "Ungültiger Datensatzindex!");
  RunOk("HD.SET(DS(3).SETACTIVE())");
  EXPECT_EQ(client->ActiveDataSet(), 2);
  // Points the handle elsewhere first, so that index 2 can only come from GETACTIVE.
  RunOk("HD.SET(DS(1))");
  RunOk("HD.GETACTIVE()");
  EXPECT_EQ(HandleIndex("HD"), 2);
  RunOk("P = \"eins\"");
  RunFails("P.GETACTIVE()", "Datensatzindex erwartet");
  // A list far beyond memory is refused by the client, which says so.
  platform::ScriptedPrompter prompts;
  // The message box has to be answered here, because the refusal is shown by the client. The
  // script line itself still succeeds, with an empty handle and an unchanged list.
  prompts.AnswerMessageBox(platform::IDOK, "Zu viele Datensätze!");
  RunOk("HD.SET(CREATE(, 2000000))");
  EXPECT_EQ(HandleIndex("HD"), -1);
  EXPECT_EQ(Count(), 8);
}

TEST_F(DataSetFunctions, ColumnsAreViewsOfTheSet) {
  RunOk("HD.SET(DS(2))");
  RunOk("DIM(HD, 3)");
  RunOk("A = X(HD)");
  // Writing to an element of X(HD) changes the set's own column and marks the set as changed.
  RunOk("X(HD)[1] = 5");
  EXPECT_EQ(Of(Set(1).X), (V{0, 5, 0}));
  EXPECT_TRUE(Set(1).flags & DsChanged);
  RunOk("HD.Y()[2] = 7");
  // Column 1 is Y, so this fills the first element of the column written just above.
  RunOk("HD.ARRAY(1)[0] = 1");
  EXPECT_EQ(Of(Set(1).Y), (V{1, 0, 7}));
  RunFails("A = HD.ARRAY(3)", "Ungültige Spalte: 0 (X), 1 (Y) oder 2 (Z) erwartet!");
  RunFails("A = Z(DS(30))", "Ungültiger Datensatzindex!");
  RunOk("N = EXCHXY(HD)");
  EXPECT_EQ(Of(Set(1).X), (V{1, 0, 7}));
  EXPECT_EQ(Of(Set(1).Y), (V{0, 5, 0}));
}

TEST_F(DataSetFunctions, GridsListsAndTriangulations) {
  BrelixData &d = Set(0);
  d.X = Arry(ArrDouble, 4);
  d.Y = Arry(ArrDouble, 4);
  d.Z = Arry(ArrDouble, 4);
  d.noZ = 0;
  // Z follows 1 + 2x + 3y, which makes every value tell where it belongs. The points run through x
  // first.
  const double pts[4][3] = {{0, 0, 1}, {1, 0, 3}, {0, 1, 4}, {1, 1, 6}};
  for (int i = 0; i < 4; ++i) {
    reinterpret_cast<double *>(d.X.Data())[i] = pts[i][0];
    reinterpret_cast<double *>(d.Y.Data())[i] = pts[i][1];
    reinterpret_cast<double *>(d.Z.Data())[i] = pts[i][2];
  }
  RunOk("HD.SET(DS(1))");
  RunOk("N = MAKELINE(HD)"); // a list: no grid
  EXPECT_EQ(Number("N"), 0);
  RunOk("HD.SET(MAKEGRID(HD))");
  EXPECT_EQ(d.Z.Rank(), 2);
  // In the grid x is the first index, so the values are reordered from 1, 3, 4, 6: x = 0 gives 1
  // and 4, x = 1 gives 3 and 6.
  EXPECT_EQ(Of(d.Z), (V{1, 4, 3, 6}));
  RunFails("HD.SET(RASTERIZE(HD, , , , 3))", "Ungültiger Optionsparameter!");
  // Set 2 is still empty, so as a target it offers no grid, and as a source below it offers no
  // points.
  RunFails("HD.SET(RASTERIZE(DS(2)))", "Der Zieldatensatz hat keine geeignete Form!");
  RunFails("HD.SET(MAKEGRID(DS(2), 1))", "2D- oder 3D-Koordinatenliste erwartet!");
  RunOk("N = MAKELINE(HD)");
  // This time there was a grid to undo, hence 1 instead of 0.
  EXPECT_EQ(Number("N"), 1);
  EXPECT_EQ(d.Z.Rank(), 1);
  // Rasterized by triangles onto a grid chosen from the points.
  RunOk("HD.SET(RASTERIZE(DS(2), DS(1), 0, 0, 2))");
  EXPECT_EQ(Set(1).Z.Rank(), 2);
  RunOk("HD.SET(TRIANGULATE(DS(3), DS(1)))");
  // The square gives five edges, its four sides and one diagonal. Each takes two points and a
  // separator, except that none follows the last: 5 * 3 - 1 = 14.
  EXPECT_EQ(Set(2).X.Count(), 5u * 3u - 1u);
  // The third entry is the separator after the first edge; NaN breaks the line there.
  EXPECT_TRUE(std::isnan(Of(Set(2).Z)[2]));
}

// A whole command file through the headless driver: a set created, filled by its columns, made a
// grid and a list again, rasterized and triangulated into new sets, activated, moved, removed.
TEST(DataSetCommandFile, CreatesFillsGridsRasterizesAndRemoves) {
  const DriverRun run = RunDriverLines("HANDLE HD\nHANDLE HG\nVAR N = 0\nHD.SET(CREATE())\n"
                                       "HD.DIM(4)\nX(HD)[1] = 1\nX(HD)[3] = 1\nY(HD)[2] = 1\n"
                                       "Y(HD)[3] = 1\nHD.ARRAY(2) = VECTOR(1, 3, 4, 6)\n"
                                       "MAKEGRID(HD)\nPRINT(Z(HD))\n. |\n"
                                       "N = HD.MAKELINE()\nPRINT(N)\n. |\n"
                                       "HG.SET(CREATE(, 2))\nRASTERIZE(HG, HD, 0, 0, 2)\n"
                                       "PRINT(SHAPE(Z(HG)))\n. |\nTRIANGULATE(DS(6), HD)\n"
                                       "EXCHXY(HG)\nHG.SETACTIVE()\nHG.SET(DS(1))\n"
                                       "HG.GETACTIVE()\nN = HG.MOVETO(1)\n"
                                       "N = DS(4).REMOVE(3)\nPRINT(N)\n. |\n");
  // The bars part the four printed results: the grid with one row per x, the 1 from MAKELINE, the
  // shape 2 x 2 of the rasterized set, and the 1 from REMOVE.
  EXPECT_EQ(run.output, "1  4  \n3  6   |1 |2  2   |1 |");
  EXPECT_EQ(run.status, 0);
}

} // namespace

// Data-set forms of the handle functions on the road to the real main client: the requests
// travel as request 13 with the sub-kinds the command window uses.

#include "app/shell/shell_fixture.h"
#include "builtin_test_util.h"

#include "datasets/model/brelix_data.h"
#include "script/script_context.h"
#include "script/script_request.h"
#include "ui/dialog/client_request.h"

#include <string>

namespace {

// Pairs a script environment with the shell's client, so a script line can change a data set and
// the test can check the client's own copy.
class ScriptClientRoad : public ShellTest {
protected:
  ScriptEnv env;

  // The command window's forwarding: kinds 9, 10 and 11-16 as sub-kinds 0, 1 and 3-8.
  static int32_t Forward(void *data, ScriptRequest &r) {
    // Stays -1 for a kind without a sub-kind. Kind 9 gives 0, kind 11 gives 3 and kind 16 gives 8;
    // sub-kind 2 is not produced here.
    int32_t sub = -1;
    if (r.kind == 9 || r.kind == 10)
      sub = r.kind - 9;
    else if (r.kind >= 11 && r.kind <= 16)
      sub = r.kind - 8;
    if (sub < 0) {
      r.kind = -1;
      r.code = -1;
      return -1;
    }
    ClientRequest c;
    c.kind = sub;
    c.code = r.code;
    c.a.word = r.first;
    c.b.word = r.second;
    c.c.word = r.third;
    auto *client = static_cast<Brelix *>(data);
    const bool handled =
        client->SendMessage(WM_CLIENT_REQUEST, kRequestScript,
                            reinterpret_cast<platform::LParam>(&c)) == kRequestHandled;
    // The client works on the local ClientRequest, so its answers reach the script only through
    // this copy back.
    r.first = c.a.word;
    r.second = c.b.word;
    r.third = c.c.word;
    // An unhandled message yields 0, whatever code the request was sent with.
    r.code = handled ? c.code : 0;
    return r.code;
  }
  // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
  void RunOk(const std::string &line) {
    ASSERT_EQ(RunScriptLine(line.c_str(), &env, Forward, Client(), false), 0)
        << line << ": " << LastScriptMessage();
  }
  static const ScriptValue &Var(const char *name) {
    return SymbolTable::At(SymbolTable::Find(name, symtab::kUis, symtab::kUie)).value;
  }
  // A missing text is read as an empty one, because a std::string must not be built from a null
  // pointer.
  static std::string Text(const char *name) {
    NewStr s;
    SvTextOf(Var(name), s);
    return s.text ? s.text : "";
  }
  // Reads the payload as a number without looking at the kind, so the variable must hold a number.
  static double Number(const char *name) { return SvLoad(Var(name).payload); }
};

TEST_F(ScriptClientRoad, CommentsMarksAndNamesOfDataSets) {
  Start();
  // The symbol table is shared by the whole process, so it is emptied before the test and again at
  // its end.
  SymbolTable::ClearAll();
  for (const char *name : {"D", "T", "N"})
    SymbolTable::FindOrAddVariable(name, SvNumberRef);
  // Data set 1 must exist before the environment gets the list and D is made a handle to it.
  ASSERT_TRUE(Client()->EnsureDataSets(1));
  env.SetDataList(&Client()->dataSets);
  RunOk("HANDLE HD");
  // D was declared as a number; from here on it is a handle to data set 1, which the method calls
  // below rely on.
  SvSetDataSetHandle(SymbolTable::At(SymbolTable::Find("D", symtab::kUis, symtab::kUie)).value, 1);

  RunOk("N = D.SETCMNT(\"Spektrum\")");
  EXPECT_EQ(Number("N"), 1);
  EXPECT_STREQ(Client()->dataSets.GetAt(1)->comment, "Spektrum");
  RunOk("T = D.GETCMNT()");
  EXPECT_EQ(Text("T"), "Spektrum");

  // Marks and then unmarks the data set, so both answers of ISDIRTY are seen and a constant result
  // would fail.
  RunOk("N = D.SETDIRTY(1)");
  RunOk("N = D.ISDIRTY()");
  EXPECT_EQ(Number("N"), 1);
  RunOk("N = D.SETDIRTY(0)");
  RunOk("N = D.ISDIRTY()");
  EXPECT_EQ(Number("N"), 0);

  RunOk("N = D.SETFILENAME(\"/daten/spektrum.xdf\")");
  EXPECT_EQ(Number("N"), 1);
  RunOk("T = D.GETFILENAME()");
  EXPECT_EQ(Text("T"), "/daten/spektrum.xdf");

  // The search finds the data set by the comment set above. A name without a match is no script
  // error: the line still runs and HD becomes an undefined handle.
  RunOk("HD = FIND(0, \"Spektrum\")");
  EXPECT_EQ(Var("HD").kind, SvDataSetHandle);
  EXPECT_EQ(SvHandleDataSet(Var("HD")), 1);
  RunOk("HD = FIND(0, \"gibt es nicht\")");
  EXPECT_EQ(Var("HD").kind, SvUndefHandle);
  SymbolTable::ClearAll();
}

} // namespace

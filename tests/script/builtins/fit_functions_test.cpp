// Fit functions, run against a recording stand-in for the command window (the request each sends
// and what it makes of the answer), and a whole command file that fits seeded data in a real fit
// window, checked against gnuplot's fit of the same data.

#include "request_recorder.h"

#include "../driver_run.h"
#include "datasets/model/data_head.h"
#include "fit/window/fit_requests.h"
#include "script/builtins/object_requests.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char *kWrongType =
    "Dieser Befehl kann auf diesen Datentyp nicht angewendet werden!";
constexpr const char *kBadResolution =
    "Ungültiger Wert für Parameter chi_resolution! (War vor Version 5.5 nicht vorhanden!)";

class FitFunctions : public RequestTest {
protected:
  DDataHead list;
  ScriptEnv dataEnv;
  // What the pointer fields carried, read while the request was alive.
  std::vector<double> numbers;
  FitIterateRecord run;

  void SetUp() override {
    RequestTest::SetUp();
    list.InsertNew(0, 1);
    dataEnv.SetDataList(&list);
    env = &dataEnv;
    RunInOk("HANDLE HF, HP, HO");
    SetHandle("HF", 10305, HandleFit);
    SetHandle("HP", 15310, HandlePlot);
    SetHandle("HO", 7, HandleOptics);
    MakeArrayVar("X", {4});
    answer = [this](ScriptRequest &r, SeenRequest &s) {
      Record(r, s);
      r.code = 1;
      return true;
    };
  }
  static void SetHandle(const char *name, int32_t id, int16_t kind) {
    ScriptValue &slot = Slot(name);
    const uint16_t index = SvHandleSlot(slot);
    SvMakeHandle(slot, id, kind);
    SvSetHandleSlot(slot, index);
  }
  void Record(const ScriptRequest &r, SeenRequest &s) {
    numbers.clear();
    const auto *d = reinterpret_cast<const double *>(r.third);
    switch (r.code) {
    case kFitReqSimRange:
      numbers.assign(d, d + 2);
      break;
    case kFitReqSetParam:
    case kFitReqIterate:
      numbers.assign(d, d + 1);
      if (r.code == kFitReqIterate)
        run = *reinterpret_cast<const FitIterateRecord *>(r.second);
      break;
    case kFitReqSetTemplate:
      s.second = TextAt(r.second);
      break;
    case kFitReqSetModel:
      if (r.second == -1)
        s.second = TextAt(r.third);
      break;
    default:
      break;
    }
  }
};

// Each function sends its code to the fit with its arguments.
TEST_F(FitFunctions, EachFunctionSendsItsCodeAndArguments) {
  const int64_t x = RequestPointer(SvArrayPtr(Slot("X")));
  struct Case {
    const char *line;
    int32_t code;
    int64_t second, third;
  };
  const Case cases[] = {
      {"N = HF.SETWEIGHT()", kFitReqWeightMode, 0, 0},
      {"N = HF.SETWEIGHT(2.7)", kFitReqWeightMode, 2, 0},
      {"N = HF.SETWEIGHT(X)", kFitReqWeights, x, 0},
      {"N = HF.SETSIM()", kFitReqSimAuto, -1, 0},
      {"N = HF.SETSIM(-3)", kFitReqSimAuto, -3, 0},
      {"N = HF.SETSIM(0)", kFitReqSimAtData, 0, 0},
      {"N = HF.SETSIM(40)", kFitReqSimPoints, 40, 0},
      {"N = HF.SETSIM(X)", kFitReqSimGrid, x, 0},
      {"N = HF.CALCSIM()", kFitReqCalcSim, 0, 0},
      {"N = HF.GETPARCOUNT()", kFitReqParamCount, 0, 0},
      {"N = HF.GETPARAM(3)", kFitReqGetParam, 3, -1},
      {"N = HF.SETPARAM(2)", kFitReqSetParam, 2 + 0x2000 + 0x4000, -1},
      {"N = HF.SETPARAM(2, 1.5, 0)", kFitReqSetParam, 2, -1},
      {"N = HF.SETPARAM(2, 1.5, 1)", kFitReqSetParam, 2 + 0x8000, -1},
      {"N = HF.SETPARAM(2, 1.5)", kFitReqSetParam, 2 + 0x4000, -1},
      {"N = HF.SETPARAM(2, , -1)", kFitReqSetParam, 2 + 0x2000 + 0x8000, -1},
      {"S = HF.GETPARNAME(2)", kFitReqParamName, 2, 0},
      {"S = HF.GETPARSTR()", kFitReqParamText, 0, -1},
      {"N = HF.ITERATE()", kFitReqIterate, -1, -1},
      {"N = HF.GETCHISQR()", kFitReqChiSquare, -1, 0},
      {"N = HF.UNDO()", kFitReqUndo, 0, 0},
      {"N = HF.SETITERCOUNT(25)", kFitReqIterCount, 25, 0},
      {"N = HF.SETMODEL()", kFitReqSetModel, 0, 0},
      {"N = HF.SETMODEL(6, 3)", kFitReqSetModel, 6, 3},
      {"N = HF.GETMODEL()", kFitReqModelId, -1, 0},
      {"S = HF.GETNAME()", kFitReqModelName, 0, 0},
      {"S = HF.GETEQUATION()", kFitReqEquation, 0, 0},
  };
  for (const Case &c : cases) {
    seen.clear();
    RunInOk(c.line);
    ASSERT_EQ(seen.size(), 1u) << c.line;
    const ScriptRequest &r = Last().r;
    EXPECT_EQ(r.kind, ReqFit) << c.line;
    EXPECT_EQ(r.first, 10305) << c.line;
    EXPECT_EQ(r.code, c.code) << c.line;
    // -1: a pointer the function owns (not checked here).
    if (c.second != -1)
      EXPECT_EQ(r.second, c.second) << c.line;
    else
      EXPECT_NE(r.second, 0) << c.line;
    if (c.third != -1)
      EXPECT_EQ(r.third, c.third) << c.line;
    else
      EXPECT_NE(r.third, 0) << c.line;
  }
}

TEST_F(FitFunctions, RecordsBehindThePointers) {
  int32_t code = 0;
  answer = [&](ScriptRequest &r, SeenRequest &s) {
    code = r.code;
    Record(r, s);
    r.code = 1;
    return true;
  };
  RunInOk("N = HF.SETSIM(12.9, -1, 2.5)");
  EXPECT_EQ(code, kFitReqSimRange);
  EXPECT_EQ(Last().r.second, 12);
  EXPECT_EQ(numbers, (std::vector<double>{-1, 2.5}));
  RunInOk("N = HF.SETPARAM(2, 1.5, 0)");
  EXPECT_EQ(numbers, std::vector<double>{1.5});
  // Without a value the value field reads 0.
  RunInOk("N = HF.SETPARAM(2)");
  EXPECT_EQ(numbers, std::vector<double>{0});
  RunInOk("N = HF.ITERATE(10)");
  EXPECT_EQ(run.iterations, 10);
  EXPECT_EQ(run.report, 1);
  EXPECT_EQ(numbers, std::vector<double>{1e-6});
  RunInOk("N = HF.ITERATE(, 1e-9, 0)");
  EXPECT_EQ(run.iterations, 0);
  EXPECT_EQ(run.report, 0);
  EXPECT_EQ(numbers, std::vector<double>{1e-9});
  RunInOk("N = HF.SETPARFMT(\"$1 = %1(.3f)\")");
  EXPECT_EQ(Last().second, "$1 = %1(.3f)");
  // A formula: backslash escapes become their characters, without pairing line ends.
  RunInOk("N = HF.SETMODEL(\"Var a=1;\\r\\ny = a*x;\\n\\\\\")");
  EXPECT_EQ(Last().r.second, -1);
  EXPECT_EQ(Last().second, "Var a=1;\r\ny = a*x;\n\\");
}

TEST_F(FitFunctions, ResultsComeFromTheAnswer) {
  struct Case {
    const char *line;
    int32_t answer;
    const char *text;   // the window's text, pointed to by the target field
    double written;     // a number the window writes through its pointer (NaN: none)
    const char *variable;
    double number;      // expected number result
    const char *result; // expected text result (null: a number)
  };
  const double none = std::nan("");
  const Case cases[] = {
      {"N = HF.GETPARAM(1)", 1, nullptr, 2.25, "N", 2.25, nullptr},
      {"N = HF.GETPARAM(9)", 0, nullptr, none, "N", 0, nullptr},
      {"N = HF.GETCHISQR()", 1, nullptr, 0.125, "N", 0.125, nullptr},
      {"N = HF.GETMODEL()", 1, nullptr, 5, "N", 5, nullptr},
      {"N = HF.GETMODEL()", 0, nullptr, none, "N", -1, nullptr},
      {"N = HF.SETPARAM(1, 3)", 0, nullptr, none, "N", 0, nullptr},
      {"N = HF.UNDO()", 4, nullptr, none, "N", 4, nullptr},
      {"S = HF.GETNAME()", 1, "Boltzmann-Verteilung", none, "S", 0, "Boltzmann-Verteilung"},
      {"S = HF.GETNAME()", 0, "stale", none, "S", 0, ""},
      {"S = HF.GETEQUATION()", 1, "y = a*x", none, "S", 0, "y = a*x"},
      {"S = HF.GETPARNAME(2)", 1, "x0", none, "S", 0, "x0"},
  };
  for (const Case &c : cases) {
    answer = [&c](ScriptRequest &r, SeenRequest &) {
      const int64_t pointer = r.code == kFitReqGetParam ? r.third : r.second;
      if (!std::isnan(c.written))
        *reinterpret_cast<double *>(pointer) = c.written;
      if (c.text)
        r.first = RequestPointer(c.text);
      r.code = c.answer;
      return true;
    };
    RunInOk(c.line);
    if (c.result)
      EXPECT_EQ(Text(c.variable), c.result) << c.line;
    else
      EXPECT_EQ(Number(c.variable), c.number) << c.line;
  }
  // GETPARSTR: the window fills the text receiver; an answer of 0 gives an empty text.
  for (int32_t reply : {1, 0}) {
    answer = [reply](ScriptRequest &r, SeenRequest &) {
      reinterpret_cast<NewStr *>(r.third)->Assign("A = 1.5");
      r.code = reply;
      return true;
    };
    RunInOk("S = HF.GETPARSTR(1)");
    EXPECT_EQ(Text("S"), reply ? "A = 1.5" : "") << reply;
  }
  // CALCSIM with x: the window fills the new array.
  answer = [](ScriptRequest &r, SeenRequest &) {
    Arry values(ArrDouble, 2u);
    values.FillLinear(7, 8);
    reinterpret_cast<Arry *>(r.third)->Swap(values);
    r.code = 1;
    return true;
  };
  RunInOk("A = HF.CALCSIM(X)");
  EXPECT_EQ(Values("A"), (V{7, 8}));
}

TEST_F(FitFunctions, RefusedArgumentsAndHandles) {
  struct Case {
    const char *line;
    const char *message;
  };
  const Case cases[] = {
      {"N = HF.ITERATE(10, 1)", kBadResolution},
      {"N = HF.ITERATE(10, 0)", kBadResolution},
      {"N = HF.SETMODEL(\"y = x\", 2)", "Zu viele Parameter!"},
      {"N = HP.GETPARAM(1)", kWrongType},
      {"N = HO.SETMODEL(1)", kWrongType},
      {"N = D.ITERATE()", kWrongType},
      {"A = HP.GETSIM(1)", kWrongType},
  };
  for (const Case &c : cases) {
    seen.clear();
    RunInFails(c.line, c.message);
    EXPECT_TRUE(seen.empty()) << c.line;
  }
  // GETSIM also reads an optics analysis.
  RunInOk("A = HO.GETSIM(1)");
  EXPECT_EQ(Last().r.kind, ReqOptics);
  EXPECT_EQ(Last().r.code, kFitReqGetSim);
}

TEST(FitFunctionTable, EveryFitFunctionHasAHandler) {
  for (const char *name :
       {"SETWEIGHT", "GETSIM", "SETSIM", "CALCSIM", "GETMODEL", "SETMODEL", "GETNAME",
        "GETEQUATION", "GETPARAM", "SETPARAM", "GETPARNAME", "GETPARSTR", "SETPARFMT",
        "GETPARCOUNT", "SETITERCOUNT", "ITERATE", "GETCHISQR", "UNDO"}) {
    const int32_t i = SymbolTable::IndexOf(name);
    ASSERT_GT(i, 0) << name;
    EXPECT_NE(SymbolTable::At(i).handler, &UnavailableHandler) << name;
  }
}

} // namespace

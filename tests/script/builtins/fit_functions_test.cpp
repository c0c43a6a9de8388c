// Fit functions, run against a recording stand-in for the command window (the request each sends
// and what it makes of the answer), and whole command files that fit seeded data in a real fit
// window, checked against gnuplot's fit of the same data, and the certified linear problems of
// NIST by FITPOLY and in fit windows.

#include "request_recorder.h"

#include "../driver_run.h"
#include "datasets/model/data_head.h"
#include "fit/fit_test_util.h"
#include "fit/gnuplot_run.h"
#include "fit/models/fit_model_catalogue.h"
#include "fit/nist_problem.h"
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

// Fixture whose default answer records what a request points to and then reports success with 1.
// Tests that need another reply replace the answer, and call Record themselves if they still want
// the pointed-to values.
class FitFunctions : public RequestTest {
protected:
  // Data list with one entry, which the script environment is given so that commands run with a
  // data set present.
  DDataHead list;
  ScriptEnv dataEnv;
  // What the pointer fields carried, read while the request was alive.
  std::vector<double> numbers;
  // Copy of the iteration record from the latest ITERATE request; other requests leave it
  // unchanged.
  FitIterateRecord run;

  // The base setup comes first because env is then redirected to the environment that knows the
  // data list. The HANDLE line must run before SetHandle, which fills slots that have to be
  // declared already. The three handles differ in kind, so tests can tell a fit window from a plot
  // and an optics analysis.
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
      // Record has to run before the reply is stored: the request code and the reply share the
      // field r.code, and Record chooses what to read by that code.
      Record(r, s);
      r.code = 1;
      return true;
    };
  }
  // Copies the data behind the pointer fields while the request is alive. Which field is a pointer
  // depends on the code, so an unlisted code is left alone; following its fields could treat a
  // plain number as an address.
  void Record(const ScriptRequest &r, SeenRequest &s) {
    // Clearing first keeps a request that carries no numbers from showing those of the request
    // before it.
    numbers.clear();
    // Only a cast at this point. The pointer is followed just in the cases whose third field holds
    // an address, since elsewhere it can be a number such as the 3 of SETMODEL(6, 3).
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
      // A second field of -1 marks a formula, with its text behind the third field. With a
      // catalogue model both fields are plain numbers and there is no text to read.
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
  // An array argument travels as the address of the script variable's own array, so the expected
  // value can be taken up front. The cases assign only N and S, so X stays in place.
  const int64_t x = RequestPointer(SvArrayPtr(Slot("X")));
  struct Case {
    const char *line;
    int32_t code;
    int64_t second, third;
  };
  // SETPARAM packs its options above the parameter number: 0x2000 means no value was given, 0x4000
  // that the fixed flag was left out, 0x8000 that the flag is set, by -1 as well as by 1.
  // SETPARAM(2) thus sends 0x6002 and SETPARAM(2, , -1) sends 0xA002. SETSIM picks its code by
  // argument: none or negative for automatic, 0 for the data points, positive for a count, an
  // array for a grid.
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
    // Dropping earlier requests makes the size check below count only what this line sent, so a
    // call that sends nothing or sends twice is caught.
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
  // The point count is cut to 12, not rounded to 13, and goes in the second field; the range
  // limits travel as two doubles behind the third.
  RunInOk("N = HF.SETSIM(12.9, -1, 2.5)");
  EXPECT_EQ(code, kFitReqSimRange);
  EXPECT_EQ(Last().r.second, 12);
  EXPECT_EQ(numbers, (std::vector<double>{-1, 2.5}));
  RunInOk("N = HF.SETPARAM(2, 1.5, 0)");
  EXPECT_EQ(numbers, std::vector<double>{1.5});
  // Without a value the value field reads 0.
  RunInOk("N = HF.SETPARAM(2)");
  EXPECT_EQ(numbers, std::vector<double>{0});
  // With only a count given, the resolution defaults to 1e-6 and the report flag to 1. The call
  // after it leaves out the count, which then arrives as 0.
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
    const char *text; // the window's text, pointed to by the target field
    double written;   // a number the window writes through its pointer (NaN: none)
    const char *variable;
    double number;      // expected number result
    const char *result; // expected text result (null: a number)
  };
  const double none = std::nan("");
  // A reply of 0 means failure and each function turns it into its own result: GETPARAM gives 0,
  // GETMODEL -1, and GETNAME an empty text even though the window left "stale" behind. UNDO passes
  // the reply itself on, hence the 4.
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
      // GETPARAM already uses the second field for the parameter number, so its result pointer
      // sits in the third. Chi-square and the model number are written through the second.
      const int64_t pointer = r.code == kFitReqGetParam ? r.third : r.second;
      if (!std::isnan(c.written))
        *reinterpret_cast<double *>(pointer) = c.written;
      // The first field carries the window number on the way out and the address of the text on
      // the way back. The texts are literals, so the address stays valid after the answer returns.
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
      // The receiver is filled for both replies, so the empty result for 0 shows that the function
      // goes by the reply and not by what the text holds.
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
    // Swapping hands the two values 7 and 8 to the caller's array, while the local array takes the
    // old contents with it when it is destroyed.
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
  // A resolution of 1 or 0 is refused, and a formula takes no second argument. The remaining lines
  // call fit functions on handles of another kind or on something that is no fit. Each refusal
  // must come before any request is sent, which the empty list checks.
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
    // The test stops here if the name is not found, so that At is not asked for an entry that does
    // not exist.
    ASSERT_GT(i, 0) << name;
    EXPECT_NE(SymbolTable::At(i).handler, &UnavailableHandler) << name;
  }
}

// ---- a whole command file in the program ----

std::string Numbers(const std::vector<double> &v) {
  // Seventeen significant digits bring each double back unchanged when the script parses it, so
  // the program and gnuplot fit the same numbers. The longest such number has 24 characters, which
  // fits the buffer together with the separator.
  std::string out;
  char number[40];
  for (double x : v) {
    std::snprintf(number, sizeof number, "%s%.17g", out.empty() ? "" : ", ", x);
    out += number;
  }
  return out;
}

// The printed values after " @name=" markers, up to the next marker.
std::map<std::string, std::string> Marked(const std::string &output) {
  std::map<std::string, std::string> out;
  for (size_t at = output.find(" @"); at != std::string::npos;) {
    // The key ends at the first equals sign after the marker, so a value may hold further ones, as
    // the printed equations do. A value containing a blank followed by @ would be cut there.
    const size_t eq = output.find('=', at);
    const size_t next = output.find(" @", eq);
    out[output.substr(at + 2, eq - at - 2)] =
        output.substr(eq + 1, next == std::string::npos ? std::string::npos : next - eq - 1);
    at = next;
  }
  return out;
}

// A missing marker gives NaN rather than 0, so a tolerance check on it fails instead of passing by
// chance for a value near 0.
double NumberOf(const std::map<std::string, std::string> &m, const std::string &key) {
  const auto it = m.find(key);
  return it == m.end() ? std::nan("") : std::strtod(it->second.c_str(), nullptr);
}

// A command file makes a data set from seeded data, fits it in a fit window with a catalogue
// model (weighted) and with a formula whose last parameter SETPARAM fixes, and reads the results;
// gnuplot fits the same data from the same starts. The texts are the model's, the undo returns
// to the values before the last run, and the fit is saved and plotted.
TEST(FitCommandFile, FitsAgreeWithGnuplotAndTheTextsAreExact) {
  if (std::system("command -v gnuplot >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "gnuplot is not on PATH";
  const std::vector<double> x = fittest::Linspace(-4, 4, 60);
  std::vector<double> y, w;
  uint32_t seed = 4711;
  for (double v : x) {
    // A falling step from about 1.7 to about 0.2, centred at 0.3 with width 0.8, plus small noise.
    // The starting values used later are off these numbers, so both programs have to move to reach
    // the minimum.
    y.push_back(0.2 + 1.5 / (1 + std::exp((v - 0.3) / 0.8)) + 0.05 * fittest::SeededNoise(seed));
    w.push_back(0.5 + 2.0 * (0.5 + fittest::SeededNoise(seed)));
  }
  // The process id in the file names keeps test runs going on at the same time from overwriting
  // each other's files.
  const std::string tag = std::to_string(::getpid());
  const auto temp = std::filesystem::temp_directory_path();
  const std::string data = (temp / ("orv_fitfile_" + tag + ".dat")).string();
  const std::string saved = (temp / ("orv_fitfile_" + tag + ".fmo")).string();
  {
    std::ofstream out(data);
    char line[128];
    for (size_t i = 0; i < x.size(); ++i) {
      // gnuplot takes a standard deviation in the third column and divides the residual by it, so
      // the script's weight w becomes 1/w. With w = 2 a residual of 0.1 adds (0.1/0.5)^2 = 0.04 to
      // chi-square, which means the weight counts squared.
      std::snprintf(line, sizeof line, "%.17g %.17g %.17g\n", x[i], y[i], 1.0 / w[i]);
      out << line;
    }
  }
  // The doubled backslash leaves the two characters \n in the script line. SETMODEL turns them
  // into a line break, so the command itself stays on one line.
  const std::string formula = "Var a=0.1, b=1, xm=0.1, w=0.8;\\ny = a + b/(1 + exp((x - xm)/w));";
  // The four parameters and chi-square after markers with the suffix.
  const auto params = [](const std::string &suffix) {
    std::string out;
    for (int i = 1; i <= 4; ++i)
      out += "PRINT(\" @p" + std::to_string(i) + suffix + "=\")\nPRINT(F.GETPARAM(" +
             std::to_string(i) + "))\n";
    return out + "PRINT(\" @chi" + suffix + "=\")\nPRINT(F.GETCHISQR())\n";
  };
  // Four runs with a very small resolution, matched by four fit commands in gnuplot, so that
  // neither result hangs on where a single run stopped.
  const std::string iterate = "N = F.ITERATE(1000, 1e-15, 1)\nN = F.ITERATE(1000, 1e-15, 1)\n"
                              "N = F.ITERATE(1000, 1e-15, 1)\nN = F.ITERATE(1000, 1e-15, 1)\n";
  // The data set is filled and made active before FIT(), which is where the fit window gets its
  // data. PREC(17) prints parameters with enough digits to compare them. Every result follows a
  // marker with its own key, and the suffix b keeps the second fit's values apart from the
  // first's.
  const std::string file =
      "VAR XX, YY, WW, GG, N\nHANDLE HD, F, P, PH\nPREC(17)\n"
      "XX = VECTOR(" +
      Numbers(x) + ")\nYY = VECTOR(" + Numbers(y) +
      ")\n"
      "WW = VECTOR(" +
      Numbers(w) +
      ")\n"
      "HD.SET(CREATE())\nHD.ARRAY(0) = XX\nHD.ARRAY(1) = YY\nHD.SETACTIVE()\nF = FIT()\n"
      "PRINT(\" @number=\")\nPRINT(F.SETMODEL(2))\n"
      "PRINT(\" @name=\")\nPRINT(F.GETNAME())\nPRINT(\" @equation=\")\n"
      "PRINT(F.GETEQUATION())\nPRINT(\" @weights=\")\nPRINT(F.SETWEIGHT(WW))\n"
      "GG = VECTOR(-4, -1, 0, 0.5, 4)\nPRINT(\" @grid=\")\nPRINT(F.SETSIM(GG))\n"
      "PRINT(\" @gridx=\")\nPRINT(F.GETSIM(0))\n"
      "N = F.SETPARAM(1, 0.1)\nN = F.SETPARAM(2, 1)\nN = F.SETPARAM(3, 0.1)\n"
      "N = F.SETPARAM(4, 1)\n" +
      iterate + params("") + "PRINT(\" @formula=\")\nPRINT(F.SETMODEL(\"" + formula +
      "\"))\n"
      "PRINT(\" @equation2=\")\nPRINT(F.GETEQUATION())\n"
      "PRINT(\" @fixed=\")\nPRINT(F.SETPARAM(4, 0.8, 1))\n"
      "PRINT(\" @before=\")\nPRINT(F.GETPARAM(1))\nPRINT(\" \")\nPRINT(F.GETPARAM(2))\n"
      "PRINT(\" @step=\")\nPRINT(F.ITERATE(1))\n"
      "PRINT(\" @undo=\")\nPRINT(F.UNDO())\n"
      "PRINT(\" @after=\")\nPRINT(F.GETPARAM(1))\nPRINT(\" \")\nPRINT(F.GETPARAM(2))\n" +
      iterate + params("b") +
      "PRINT(\" @format=\")\nPRINT(F.SETPARFMT(\"$1 = %1(.3f); $4 = %4\"))\n"
      "PRINT(\" @parstr=\")\nPRINT(F.GETPARSTR())\n"
      "PRINT(\" @parstr4=\")\nPRINT(F.GETPARSTR(4))\n"
      "PRINT(\" @range=\")\nPRINT(F.SETSIM(40, -4, 4))\n"
      "PRINT(\" @saved=\")\nPRINT(F.SAVEAS(\"" +
      saved +
      "\", 1, 0))\n"
      "P = PLOT()\nPH = F.ADDTOPLOT(P, 1, 3)\nPRINT(\" @plot=\")\nPRINT(PH.ISVALID())\n"
      "PH.SELECT(1, 1)\nPRINT(\" @datacurve=\")\nPRINT(SHAPE(PH.GETDATA(1)))\n"
      "PH.SELECT(1, 2)\nPRINT(\" @modelcurve=\")\nPRINT(SHAPE(PH.GETDATA(1)))\n"
      "PRINT(\" @end=\")\n";
  const DriverRun run = RunDriverLines(file);
  EXPECT_EQ(run.status, 0) << run.output;
  const auto m = Marked(run.output);

  const std::string via = "fit f(x) '" + data + "' using 1:2:3 yerror via p1, p2, p3, p4\n";
  // The formula fit is held against an unweighted one, with columns 1:2 only, although the script
  // does not switch its weights off: setting the formula is expected to leave none in force.
  // Leaving q4 out of the via list keeps it at 0.8, as SETPARAM does with W.
  const std::string via2 = "fit g(x) '" + data + "' using 1:2 via q1, q2, q3\n";
  const auto ref = RunGnuplot(
      "set fit quiet\nset fit logfile '/dev/null'\nset fit limit 1e-15\nset fit maxiter 5000\n"
      "p1 = 0.1\np2 = 1\np3 = 0.1\np4 = 1\nf(x) = p1 + p2/(1 + exp((x - p3)/p4))\n" +
      via + via + via + via +
      "print sprintf('@1 %.17g %.17g %.17g %.17g %.17g', p1, p2, p3, p4, FIT_WSSR)\n"
      "q1 = 0.1\nq2 = 1\nq3 = 0.1\nq4 = 0.8\ng(x) = q1 + q2/(1 + exp((x - q3)/q4))\n" +
      via2 + via2 + via2 + via2 +
      "print sprintf('@2 %.17g %.17g %.17g %.17g %.17g', q1, q2, q3, q4, FIT_WSSR)\n");
  // Removed before the first assertion that can end the test, so a gnuplot failure does not leave
  // the data file behind.
  std::remove(data.c_str());
  ASSERT_EQ(ref.size(), 2u);

  EXPECT_EQ(m.at("number"), "1");
  EXPECT_EQ(m.at("name"), "Boltzmann-Verteilung");
  EXPECT_EQ(m.at("equation"), FitModelCatalogue::Find(2)->formula);
  EXPECT_EQ(m.at("weights"), "1");
  EXPECT_EQ(m.at("grid"), "1");
  EXPECT_EQ(m.at("gridx"), "-4  -1  0  0.5  4  ");
  // The second fit keeps the formula's fixed W of 0.8, as gnuplot's does.
  for (const auto &[k, values] : ref) {
    ASSERT_EQ(values.size(), 5u);
    const std::string chiKey = k == 1 ? "chi" : "chib";
    for (int i = 0; i < 4; ++i) {
      const std::string key = "p" + std::to_string(i + 1) + (k == 1 ? "" : "b");
      const double ours = NumberOf(m, key);
      // The tolerance is absolute for values up to 1 and relative above: 1e-5 for 0.3, but 1.5e-5
      // for 1.5.
      EXPECT_NEAR(ours, values[i], 1e-5 * std::max(1.0, std::fabs(values[i])))
          << "fit " << k << " parameter " << i + 1;
    }
    EXPECT_NEAR(NumberOf(m, chiKey), values[4], 1e-5 * values[4]) << "fit " << k;
  }
  EXPECT_EQ(m.at("formula"), "1");
  EXPECT_EQ(m.at("equation2"), "Var a=0.1, b=1, xm=0.1, w=0.8;\ny = a + b/(1 + exp((x - xm)/w));");
  EXPECT_EQ(m.at("fixed"), "1");
  // These are the starting values in the formula's Var line; 0.1 shows its nearest double because
  // of the 17 digits.
  EXPECT_EQ(m.at("before"), "0.10000000000000001 1");
  EXPECT_NE(m.at("step"), "0");
  EXPECT_EQ(m.at("undo"), "1");
  EXPECT_EQ(m.at("after"), m.at("before"));
  EXPECT_EQ(m.at("p4b"), "0.80000000000000004");
  char text[64];
  // In the format $1 stands for the parameter's name and %1 for its value, with an optional number
  // format in brackets. The expected text uses the fitted a, whose digits are not known
  // beforehand.
  std::snprintf(text, sizeof text, "a = %.3f; w = 0.8", NumberOf(m, "p1b"));
  EXPECT_EQ(m.at("format"), "1");
  EXPECT_EQ(m.at("parstr"), text);
  // Asking for parameter 4 gives only the part of the format after the semicolon, with its leading
  // blank.
  EXPECT_EQ(m.at("parstr4"), " w = 0.8");
  EXPECT_EQ(m.at("range"), "1");
  EXPECT_EQ(m.at("saved"), "1");
  EXPECT_TRUE(std::filesystem::exists(saved));
  std::filesystem::remove(saved);
  // The new plot holds the data curve and the model curve on the grid of 40 points.
  EXPECT_EQ(m.at("plot"), "1");
  EXPECT_EQ(std::atoi(m.at("datacurve").c_str()), 60);
  EXPECT_EQ(std::atoi(m.at("modelcurve").c_str()), 40);
  EXPECT_EQ(m.count("end"), 1u);
}

// Every certified linear problem as a user's command file fits it: FITPOLY (which always fits
// the constant term, so not the two problems without one) and a fit window with the polynomial
// model, the constant fixed at 0 where the problem has none.
TEST(FitCommandFile, CertifiedLinearProblemsByFitpolyAndThePolynomialModel) {
  std::vector<fittest::NistLinear> problems;
  // All problems go into one command file, so the program starts once. Each gets its own data set
  // and fit window, and the problem's name in the markers keeps the results apart.
  std::string file = "VAR XX, YY, CP, N\nHANDLE HD, F\nPREC(17)\n";
  for (const char *name : fittest::kNistLinearNames) {
    problems.push_back(fittest::LoadNistLinear(name));
    const fittest::NistLinear &p = problems.back();
    const std::string degree = std::to_string(p.degree());
    file += "XX = VECTOR(" + Numbers(p.x) + ")\nYY = VECTOR(" + Numbers(p.y) + ")\n";
    if (p.intercept)
      file +=
          "CP = FITPOLY(XX, YY, " + degree + ")\nPRINT(\" @" + p.name + ".poly=\")\nPRINT(CP)\n";
    file += "HD.SET(CREATE())\nHD.ARRAY(0) = XX\nHD.ARRAY(1) = YY\nHD.SETACTIVE()\nF = FIT()\n"
            "N = F.SETMODEL(1, " +
            degree + ")\n";
    if (!p.intercept)
      file += "N = F.SETPARAM(1, 0, 1)\n";
    // The polynomial is linear in its parameters, so one iteration is requested and has to reach
    // the minimum by itself.
    file += "N = F.ITERATE(1, 1e-10, 0)\n";
    // Parameter k + 1 holds the coefficient of x to the power k, so the constant is parameter 1
    // and is printed as a0 even where it is fixed.
    for (int k = 0; k <= p.degree(); ++k)
      file += "PRINT(\" @" + p.name + ".a" + std::to_string(k) + "=\")\nPRINT(F.GETPARAM(" +
              std::to_string(k + 1) + "))\n";
    file += "PRINT(\" @" + p.name + ".chi=\")\nPRINT(F.GETCHISQR())\n";
  }
  file += "PRINT(\" @end=\")\n";
  const DriverRun run = RunDriverLines(file);
  EXPECT_EQ(run.status, 0) << run.output;
  const auto m = Marked(run.output);
  EXPECT_EQ(m.count("end"), 1u) << run.output;

  for (const fittest::NistLinear &p : problems) {
    // Without a constant the certified list starts at the coefficient of x, so its element 0
    // belongs to the marker a1.
    const size_t first = p.intercept ? 0 : 1;
    // The fit window: its parameters and its chi-square.
    for (size_t k = 0; k < p.certified.size(); ++k) {
      const std::string key = p.name + ".a" + std::to_string(first + k);
      // A log relative error of 7 means a relative deviation of 1e-7, about seven matching digits.
      EXPECT_GE(fittest::LogRelativeError(NumberOf(m, key), p.certified[k]), 7.0)
          << key << " = " << (m.count(key) ? m.at(key) : "missing");
    }
    if (!p.intercept) {
      EXPECT_EQ(NumberOf(m, p.name + ".a0"), 0.0) << p.name;
    }
    EXPECT_GE(fittest::LogRelativeError(NumberOf(m, p.name + ".chi"), p.residualSum), 7.0)
        << p.name << " chi-square " << NumberOf(m, p.name + ".chi");
    if (!p.intercept)
      continue;
    // FITPOLY: the coefficients, and the residual sum they leave (in long double).
    const std::string key = p.name + ".poly";
    ASSERT_EQ(m.count(key), 1u) << key;
    std::istringstream printed(m.at(key));
    std::vector<double> c;
    for (double v; printed >> v;)
      c.push_back(v);
    // The counts have to match before the loop below uses the same index for both lists.
    ASSERT_EQ(c.size(), p.certified.size()) << key << " = " << m.at(key);
    for (size_t k = 0; k < c.size(); ++k)
      EXPECT_GE(fittest::LogRelativeError(c[k], p.certified[k]), 7.0)
          << key << " B" << k << " = " << c[k];
    // The residuals are small differences of large numbers, so summing in double could add
    // rounding errors of its own to those of the coefficients under test.
    long double sum = 0;
    for (size_t i = 0; i < p.x.size(); ++i) {
      long double value = 0;
      // Horner's scheme from the highest power down: for coefficients 1, 2, 3 and x = 2 it goes 3,
      // 8, 17. Testing before the decrement lets the unsigned index reach 0 and stop without
      // wrapping.
      for (size_t k = c.size(); k-- > 0;)
        value = value * p.x[i] + c[k];
      sum += (p.y[i] - value) * (p.y[i] - value);
    }
    EXPECT_GE(fittest::LogRelativeError(static_cast<double>(sum), p.residualSum), 7.0)
        << key << " residual sum " << static_cast<double>(sum);
  }
}

} // namespace

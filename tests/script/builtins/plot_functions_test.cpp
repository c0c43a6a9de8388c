// Plot functions, run against a recording stand-in for the command window (the records each
// sends), and a whole command file run by the headless driver with the main client.

#include "request_recorder.h"

#include "../driver_run.h"
#include "base/datafile/xdf_file.h"
#include "datasets/model/brelix_data.h"
#include "datasets/model/data_head.h"
#include "diagram/axis/axis.h"
#include "diagram/diagram.h"
#include "plot/window/plot_requests.h"
#include "script/image_request_records.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Script lines run here against handle variables of different kinds. Their window ids differ (20,
// 21, 30, 40, 50), so the first field of a recorded request tells which handle it was sent for.
class PlotFunctions : public RequestTest {
protected:
  DDataHead list;
  ScriptEnv dataEnv;

  // The order matters: env must point at dataEnv before the first RunInOk, because RunIn passes
  // env on, and the HANDLE line must run before SetHandle looks the names up. D then refers to
  // data set 0, and X and Y are arrays of three elements.
  void SetUp() override {
    RequestTest::SetUp();
    list.InsertNew(0, 1);
    dataEnv.SetDataList(&list);
    env = &dataEnv;
    RunInOk("HANDLE HP, HQ, HI, HF, HW");
    SetHandle("HP", 20, HandlePlot);
    SetHandle("HQ", 21, HandlePlot);
    SetHandle("HI", 30, HandleImage);
    SetHandle("HF", 40, HandleFit);
    SetHandle("HW", 50, HandleDataView);
    SvSetDataSetHandle(Slot("D"), 0);
    MakeArrayVar("X", {3});
    MakeArrayVar("Y", {3});
  }
  // The slot index is read before SvMakeHandle writes the value and is put back afterwards, so the
  // variable keeps its own handle slot while it takes on the new window id and kind.
  static void SetHandle(const char *name, int32_t id, int16_t kind) {
    ScriptValue &slot = Slot(name);
    const uint16_t index = SvHandleSlot(slot);
    SvMakeHandle(slot, id, kind);
    SvSetHandleSlot(slot, index);
  }
  // Answers every request with code, keeping n int32 of the second field.
  void AnswerAll(int32_t code, int n = 0) {
    // code and n are captured by value because the lambda is stored in answer and runs long after
    // AnswerAll has returned.
    answer = [code, n](ScriptRequest &r, SeenRequest &s) {
      // With n = 0 the second field is never followed. That is needed where it holds a plain
      // number, such as the window id 20 that ADDTOPLOT sends.
      if (n && r.second) {
        const auto *v = reinterpret_cast<const int32_t *>(r.second);
        s.ints.assign(v, v + n);
      }
      r.code = code;
      return true;
    };
  }
};

TEST_F(PlotFunctions, EveryPlotFunctionHasAHandler) {
  // The answer 1 stands for success throughout, so a line can fail only in the script layer
  // itself. The values assigned to N, HQ and A are not looked at.
  AnswerAll(1);
  for (const char *line :
       {"N = HP.GETSEL()", "HQ = D.ADDTOPLOT(HP)", "N = HP.SETAXIS(0)", "N = HP.SETAXISTEXT(0, \"a\")",
        "N = HP.SETCURVESTYLE()", "N = HP.SETSYMBOL()", "N = HP.SETCURVECOLOR()",
        "N = HP.SETCOLORCODING()", "N = HP.SETCOLORREF(1)", "N = HP.SETSTYLES(D)",
        "N = HP.SETLEGEND()", "N = HP.ADDDIAG()", "N = HP.ADDCURVE(D)", "N = HP.SETDIAGTEXT()",
        "N = HP.SETDIAGLAYOUT()", "A = HP.GETDATA()", "N = HP.SETDATA(D)"})
    RunInOk(line);
}

TEST_F(PlotFunctions, AddedDiagramsAndCurvesBecomeTheHandlesSelection) {
  // Diagrams are answered with 3 and everything else with 2, so the handle's diagram and curve
  // cannot be mixed up without a failing check.
  answer = [](ScriptRequest &r, SeenRequest &s) {
    const auto *v = reinterpret_cast<const int32_t *>(r.second);
    // The code field names the request on entry and carries the answer on return, so both tests on
    // it must come before the assignment below.
    if (r.code == kPlotReqAddCurve && v)
      s.ints.assign(v, v + 2);
    if (r.code == kPlotReqAddDiagram)
      s.second = r.first == 0 ? "" : TextAt(r.second);
    r.code = r.code == kPlotReqAddDiagram ? 3 : 2;
    return true;
  };
  RunInOk("N = HP.ADDDIAG()");
  EXPECT_EQ(Last().r.kind, ReqPlot);
  // Without a file name the second field is 0, and the third says that the diagram comes from the
  // profile.
  EXPECT_EQ(Last().r.second, 0);
  EXPECT_EQ(Last().r.third, kDiagramFromProfile);
  // The answer goes into HP itself, not only into N, which is what lets the next ADDCURVE find its
  // diagram.
  EXPECT_EQ(SvHandleDiagram(Slot("HP")), 3);
  RunInOk("N = HP.ADDCURVE(X, Y)");
  // 3 is the diagram stored by the ADDDIAG before; 0 says that no curve is selected yet.
  EXPECT_EQ(Last().ints, (std::vector<int32_t>{3, 0}));
  EXPECT_EQ(SvHandleCurve(Slot("HP")), 2);
  EXPECT_EQ(Number("N"), 2);
  // A plot file gets ".qgm"; its x is sent with -1 as the least.
  RunInOk("N = HP.ADDDIAG(\"vorlage\", -7)");
  EXPECT_EQ(Last().second, "vorlage.qgm");
  EXPECT_EQ(Last().r.third, -1);
  RunInOk("N = HP.ADDDIAG(\"v.dat\", 2)");
  // A name that already has an extension is kept as it is, and 2 is passed on unchanged, where -7
  // above was raised to -1.
  EXPECT_EQ(Last().second, "v.dat");
  EXPECT_EQ(Last().r.third, 2);
}

// A curve source is either a data set (marker -1) or single arrays (marker 0), and the position of
// the group parameter depends on which: third for a data set, fifth for arrays.
TEST_F(PlotFunctions, CurveSourcesAndTheirFailures) {
  const CurveSource *sent = nullptr;
  CurveSource copy;
  answer = [&](ScriptRequest &r, SeenRequest &) {
    sent = reinterpret_cast<const CurveSource *>(r.third);
    // The record is copied while the request is being answered; the checks run after the script
    // line has ended, when the pointer may no longer be valid.
    copy = *sent;
    r.code = 1;
    return true;
  };
  RunInOk("N = HP.ADDCURVE(D, 0, 3)");
  EXPECT_EQ(copy.marker, -1);
  EXPECT_EQ(copy.index, 0);
  EXPECT_EQ(copy.reference, 0);
  EXPECT_EQ(copy.group, 3);
  RunInOk("N = HP.ADDCURVE(X, Y, , , 2)");
  EXPECT_EQ(copy.marker, 0);
  // The record points at the array data of the script variable X itself, so this compares
  // addresses and not values.
  EXPECT_EQ(copy.x, SvArrayPtr(Slot("X")));
  // The parameter left empty between Y and the group arrives as a null pointer.
  EXPECT_EQ(copy.z, nullptr);
  EXPECT_EQ(copy.group, 2);
  RunInOk("N = HP.SETDATA(1, 0)");
  EXPECT_EQ(Last().r.code, kPlotReqSetData);
  // A plain number as the first parameter is taken as a data set as well, hence the marker -1
  // again.
  EXPECT_EQ(copy.marker, -1);
  EXPECT_EQ(copy.reference, 0);
  // Emptied here so that the last check of the test proves that the refused lines sent no request
  // at all.
  seen.clear();
  RunInFails("N = HP.ADDCURVE(D, 1, 1, 1)", "Zu viele Parameter!");
  // The fourth parameter asks for a reference, which is refused for arrays, while the empty one in
  // the call with group 2 above was accepted.
  RunInFails("N = HP.ADDCURVE(X, Y, , 1)",
             "Einzelfelder können von Kurven derzeit nicht referenziert werden!");
  RunInFails("N = HI.ADDCURVE(X, Y)",
             "Dieser Befehl kann auf diesen Datentyp nicht angewendet werden!");
  RunInFails("N = HP.SETDATA(D, 1, X)", "Zu viele Parameter!");
  EXPECT_TRUE(seen.empty());
}

// SELECT stores diagram 2 and curve 4 in HP, and these lead the records below. Axis records are
// the exception: their second value is the axis number. Parameters left out appear as -1 for
// styles and -2 for colours.
TEST_F(PlotFunctions, StyleRecordsCarryTheSelectionAndTheirDefaults) {
  AnswerAll(1, 8);
  RunInOk("HP.SELECT(2, 4)");
  // Colours outside 0 to 16 wrap by 16: 20 becomes 4 and -3 becomes 13, while 0 and 16 stay. Axis
  // and colour reference records mark the given parameters by bits: SETAXIS(3.7, 2, 0, 10, , "%g")
  // cuts the axis to 3 and sets 1, 2, 4 and 16, the empty fifth parameter leaving out 8. A legend
  // sends 1 for a nonzero number, 0 for none and -1 for a text.
  struct Case {
    const char *line;
    int32_t code;
    // The leading values only; what follows them in the recorded ints is not compared.
    std::vector<int32_t> record;
  } cases[] = {
      {"N = HP.SETCURVESTYLE(1)", kPlotReqLineStyle, {2, 4, 1, -1, -1, -1}},
      {"N = HP.SETSYMBOL(7)", kPlotReqSymbol, {2, 4, 7, 0}},
      {"N = HP.SETCURVECOLOR(20)", kPlotReqColours, {2, 4, 4, -2, -2, -2, -2}},
      {"N = HP.SETCURVECOLOR(16, 5)", kPlotReqColours, {2, 4, 16, 5, -2, -2, -2}},
      {"N = HP.SETCURVECOLOR(0)", kPlotReqColours, {2, 4, 0, -2, -2, -2, -2}},
      {"N = HP.SETCURVECOLOR(-3)", kPlotReqColours, {2, 4, 13, -2, -2, -2, -2}},
      {"N = HP.SETCOLORCODING(3)", kPlotReqColourCoding, {2, 4, 3, -1, -2, -2, INT32_MAX, -1}},
      {"N = HP.SETCOLORREF(, 0.5, , 2)", kPlotReqColourRef, {2, 4, 2 | 8}},
      {"N = HP.SETLEGEND(5)", kPlotReqLegend, {2, 4, 1}},
      {"N = HP.SETLEGEND()", kPlotReqLegend, {2, 4, 0}},
      {"N = HP.SETLEGEND(\"Reihe\")", kPlotReqLegend, {2, 4, -1}},
      {"N = HP.SETAXIS(3.7, 2, 0, 10, , \"%g\")", kPlotReqAxis, {2, 3, 1 | 2 | 4 | 16, 2}},
      {"N = HP.SETAXIS(-3)", kPlotReqAxis, {2, -3, 0, 0}},
  };
  for (const Case &c : cases) {
    seen.clear();
    RunInOk(c.line);
    // This must stop the test, since Last() on an empty list would be undefined behaviour.
    ASSERT_EQ(seen.size(), 1u) << c.line;
    EXPECT_EQ(Last().r.kind, ReqPlot) << c.line;
    EXPECT_EQ(Last().r.first, 20) << c.line;
    // The recorder copies the request before it is answered, so the request's own code is still
    // here and not the answer 1.
    EXPECT_EQ(Last().r.code, c.code) << c.line;
    const std::vector<int32_t> head(Last().ints.begin(), Last().ints.begin() + c.record.size());
    EXPECT_EQ(head, c.record) << c.line;
  }
  // A data set takes the style requests itself, without a selection of its own.
  RunInOk("N = D.SETSYMBOL(3, 80)");
  // The request kind changes with the object, and the first field is then the data set's index,
  // here 0, instead of a window id.
  EXPECT_EQ(Last().r.kind, ReqDataSetObject);
  EXPECT_EQ(Last().r.first, 0);
  EXPECT_EQ(std::vector<int32_t>(Last().ints.begin(), Last().ints.begin() + 4),
            (std::vector<int32_t>{0, 0, 3, 80}));
  RunInOk("N = D.SETLEGEND(\"Kommentar\")");
  // A legend text for a data set goes out under another code than the one for plots, and a number
  // in its place is refused.
  EXPECT_EQ(Last().r.code, 1015);
  RunInFails("N = D.SETLEGEND(1)", "Dieser Befehl kann auf diesen Datentyp nicht angewendet werden!");
  // A negative axis number addresses a group of axes. It is accepted alone, as SETAXIS(-3) above
  // shows, but not with limits.
  RunInFails("N = HP.SETAXIS(-1, 0, 5)",
             "Zu Achsengruppen kann kein weiterer Parameter angegeben werden!");
  RunInFails("N = HP.SETCURVECOLOR(HQ, 3)",
             "Nach einem Handle als Farbquelle sind keine weiteren Angaben erlaubt!");
}

// The first request reads the colours of the source handle's curve, and the second writes them to
// the target. The third field tells them apart: 1 for reading, 0 for writing.
TEST_F(PlotFunctions, ColourFromAnotherCurveTakesTwoRequests) {
  answer = [](ScriptRequest &r, SeenRequest &s) {
    auto *v = reinterpret_cast<int32_t *>(r.second);
    // Only the reading request is filled in, with 12 to 16 in places 2 to 6. If these turn up in
    // the second request, they were carried over from the first.
    if (r.third == 1)
      for (int i = 2; i < 7; ++i)
        v[i] = 10 + i;
    s.ints.assign(v, v + 7);
    r.code = 1;
    return true;
  };
  RunInOk("HQ.SELECT(1, 3)");
  RunInOk("N = HP.SETCURVECOLOR(HQ)");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].r.first, 21);
  // The source request carries HQ's selected curve, 3.
  EXPECT_EQ(seen[0].ints[1], 3);
  EXPECT_EQ(seen[1].r.first, 20);
  EXPECT_EQ(seen[1].r.third, 0);
  // The colours are HQ's, but the selection in front is HP's own, which is still 0, 0.
  EXPECT_EQ(seen[1].ints, (std::vector<int32_t>{0, 0, 12, 13, 14, 15, 16}));
}

TEST_F(PlotFunctions, GetSelAsksOnlyForTheFirstTwoValues) {
  answer = [](ScriptRequest &r, SeenRequest &) {
    auto *v = reinterpret_cast<int32_t *>(r.second);
    // An unset diagram is answered with 4, as a plot would name its current one; a diagram already
    // chosen is left alone.
    v[0] = v[0] == 0 ? 4 : v[0];
    v[1] = 6;
    r.code = 1;
    return true;
  };
  // Index 1 gives the diagram 4. No index or a negative one gives the curve 6. Index 0 gives 1,
  // and index 3 gives 0 without a request being sent.
  struct Case {
    const char *line;
    double value;
    size_t requests;
  } cases[] = {{"N = HP.GETSEL(1)", 4, 1}, {"N = HP.GETSEL()", 6, 1}, {"N = HP.GETSEL(-5)", 6, 1},
               {"N = HP.GETSEL(0)", 1, 1}, {"N = HP.GETSEL(3)", 0, 0}};
  for (const Case &c : cases) {
    seen.clear();
    RunInOk(c.line);
    EXPECT_EQ(Number("N"), c.value) << c.line;
    EXPECT_EQ(seen.size(), c.requests) << c.line;
  }
  RunInFails("N = HF.GETSEL()", "Dieser Befehl kann auf diesen Datentyp nicht angewendet werden!");
}

// The same script function sends differently built requests to images and fits, so the answer
// below copies each record out by its kind and code before the request ends.
TEST_F(PlotFunctions, ImageAndFitFormsSendTheirRecords) {
  std::vector<int32_t> pair;
  RangeRecord range{};
  double numbers[4] = {};
  SetDataRecord data{};
  double number = 0;
  answer = [&](ScriptRequest &r, SeenRequest &) {
    // The kind has to be tested along with the code: for an image the third field points to two
    // numbers, but a fit sends its number in the field itself, and following 3 as a pointer would
    // crash.
    if (r.kind == ReqImage && r.code == 1035)
      pair.assign(reinterpret_cast<int32_t *>(r.third), reinterpret_cast<int32_t *>(r.third) + 2);
    if (r.kind == ReqImage && r.code == 1045) {
      range = *reinterpret_cast<RangeRecord *>(r.second);
      std::memcpy(numbers, reinterpret_cast<double *>(r.third), sizeof numbers);
    }
    if (r.kind == ReqImage && r.code == 1034) {
      data = *reinterpret_cast<SetDataRecord *>(r.third);
      // The second field is read as a double only if the flags say that it points to a number.
      if (data.flags & ImgDataNumber)
        number = *reinterpret_cast<double *>(r.second);
    }
    r.code = 1;
    return true;
  };
  RunInOk("A = HI.GETDATA(2, 5)");
  EXPECT_EQ(pair, (std::vector<int32_t>{2, 5}));
  RunInOk("A = HF.GETDATA(3)");
  EXPECT_EQ(Last().r.kind, ReqFit);
  EXPECT_EQ(Last().r.code, 1035);
  EXPECT_EQ(Last().r.third, 3);
  RunInOk("N = HI.SETAXIS(1, 2, 10, 20, 30, 40)");
  EXPECT_EQ(range.n, 1);
  EXPECT_EQ(range.mode, 2);
  // Five bits for the five parameters after the first, all given here.
  EXPECT_EQ(range.given, 0x1Fu);
  // The third limit is sent with its sign reversed, 30 as -30, while the fourth keeps its sign.
  EXPECT_EQ(numbers[2], -30);
  EXPECT_EQ(numbers[3], 40);
  RunInOk("N = HI.SETDATA(2.5, 4, \"neu\")");
  // The second parameter, 4, arrives with 65536 added to it.
  EXPECT_EQ(data.flags, 4 + 65536);
  EXPECT_EQ(number, 2.5);
  RunInOk("N = HI.SETDATA(D)");
  EXPECT_EQ(Last().r.code, 1033);
  // A data set given without a second parameter sends all bits set; the explicit 0 in the fit call
  // below arrives as 0.
  EXPECT_EQ(Last().r.third, ~int64_t{0});
  RunInOk("N = HF.SETDATA(D, 0)");
  EXPECT_EQ(Last().r.kind, ReqFit);
  EXPECT_EQ(Last().r.third, 0);
  RunInOk("N = HF.SETDATA(X, Y)");
  EXPECT_EQ(Last().r.code, 1034);
  EXPECT_EQ(Last().r.second, reinterpret_cast<int64_t>(SvArrayPtr(Slot("X"))));
  seen.clear();
  RunInFails("A = HF.GETDATA(1, 2)", "Zu viele Parameter!");
  RunInFails("A = HW.GETDATA()", "Dieser Befehl kann auf diesen Datentyp nicht angewendet werden!");
  RunInFails("N = HI.SETAXIS(-1, 0, 5)", "Ausschnitt deaktivieren: Kein weiterer Parameter erlaubt!");
  RunInFails("N = HF.SETDATA(X, Y, X)", "Zu viele Parameter!");
  RunInFails("N = HW.SETDATA(X)", "Dieser Befehl kann auf diesen Datentyp nicht angewendet werden!");
  EXPECT_TRUE(seen.empty());
}

// The symbol table lets the plot functions be called in object notation only.
TEST_F(PlotFunctions, CallFormIsRefused) {
  // With an answer ready for whatever is sent, a failing line can only have been refused by the
  // script layer.
  AnswerAll(1);
  for (const char *line : {"N = ADDDIAG(HP, 2)", "N = GETSEL(HP)", "N = ADDCURVE(HP, X, Y)"})
    EXPECT_NE(RunIn(line), 0) << line;
  EXPECT_TRUE(seen.empty());
}

TEST_F(PlotFunctions, AddToPlotPacksDiagramAndCurve) {
  // The answer is the id of the plot window, which HQ must hold afterwards.
  AnswerAll(15310);
  RunInOk("HQ = D.ADDTOPLOT(HP, 2, 300)");
  EXPECT_EQ(Last().r.kind, ReqDataSetObject);
  EXPECT_EQ(Last().r.code, kPlotReqAddToPlot);
  EXPECT_EQ(Last().r.second, 20);
  // Diagram and curve share one number, with the curve cut to its low byte: 300 & 255 = 44, so 2 *
  // 256 + 44 = 556.
  EXPECT_EQ(Last().r.third, 2 * 256 + (300 & 255));
  EXPECT_EQ(SvHandleWindow(Slot("HQ")), 15310);
  RunInOk("HQ = HW.ADDTOPLOT()");
  EXPECT_EQ(Last().r.second, 0);
  // Left out, both count as -1: -256 plus the low byte 255 gives -1. The plot id is then 0.
  EXPECT_EQ(Last().r.third, -1 * 256 + 255);
}

// A whole command file in the program: it builds a plot through its functions and reads the
// selection and the curve's data back.
TEST(PlotCommandFile, BuildsAPlotAndReadsItBack) {
  // FILL spreads XX evenly from 0 to 1, so the squares read back by GETDATA are 0, 0.0625, 0.25,
  // 0.5625 and 1.
  const DriverRun run = RunDriverLines(
      "VAR XX, YY, AA\n"
      "HANDLE P\n"
      "XX = VECTOR(0, 0, 0, 0, 0)\n"
      "FILL(XX, 0, 1)\n"
      "YY = XX * XX\n"
      "P = PLOT()\n"
      "PRINT(\" diagram=\")\n"
      "PRINT(P.ADDDIAG(2))\n"
      "PRINT(\" curve=\")\n"
      "PRINT(P.ADDCURVE(XX, YY))\n"
      "PRINT(\" limits=\")\n"
      "PRINT(P.SETAXIS(0, 0, 0, 8, 2, \"%.1f\"))\n"
      "PRINT(\" type=\")\n"
      "PRINT(P.SETAXIS(1, 3))\n"
      "PRINT(\" badformat=\")\n"
      "PRINT(P.SETAXIS(1, , , , , \"%q%q\"))\n"
      "PRINT(\" axistext=\")\n"
      "PRINT(P.SETAXISTEXT(0, \"Zeit\"))\n"
      "PRINT(\" texts=\")\n"
      "PRINT(P.SETDIAGTEXT(\"Titel\", \"Untertitel\"))\n"
      "PRINT(\" legend=\")\n"
      "PRINT(P.SETLEGEND(\"Quadrat\"))\n"
      "PRINT(\" sel=\")\n"
      "PRINT(P.GETSEL(1))\n"
      "PRINT(\"/\")\n"
      "PRINT(P.GETSEL(2))\n"
      "AA = P.GETDATA(1)\n"
      "PRINT(\" data=\")\n"
      "PRINT(AA)\n"
      "PRINT(\" second=\")\n"
      "PRINT(P.ADDDIAG(3))\n"
      "PRINT(\" sel=\")\n"
      "PRINT(P.GETSEL(1))\n"
      "PRINT(\" nocurve=\")\n"
      "PRINT(P.GETSEL(2))\n");
  EXPECT_EQ(run.status, 0) << run.output;
  // The unusable format "%q%q" is answered with 0 and the run goes on. Adding a second diagram
  // selects it and clears the curve, hence sel=2 and nocurve=0.
  EXPECT_EQ(run.output, " diagram=1 curve=1 limits=1 type=1 badformat=0 axistext=1 texts=0 "
                        "legend=1 sel=1/1 data=0  0.0625  0.25  0.5625  1   second=2 sel=2 "
                        "nocurve=0");
}

// Every plot function in the program, on plots and on data sets where they take one: each is
// answered (no "nicht verfügbar", no prompt), ADDTOPLOT included.
TEST(PlotCommandFile, EveryPlotFunctionIsAnsweredByTheProgram) {
  const DriverRun run = RunDriverLines(
      "VAR XX, YY, N\n"
      "HANDLE P, PQ, HD\n"
      "XX = VECTOR(0, 0, 0, 0, 0)\n"
      "FILL(XX, 0, 1)\n"
      "YY = XX * XX\n"
      "X1 = XX\n"
      "Y1 = YY\n"
      "HD = DS(1)\n"
      "PQ = HD.ADDTOPLOT()\n"
      "PRINT(\" q=\")\n"
      "PRINT(PQ.GETSEL(1))\n"
      "P = PLOT()\n"
      "N = P.ADDDIAG(2)\n"
      "PRINT(\" curve=\")\n"
      "PRINT(P.ADDCURVE(HD))\n"
      "PRINT(\" style=\")\n"
      "PRINT(P.SETCURVESTYLE(1, 2, 3, 4))\n"
      "PRINT(\" dstyle=\")\n"
      "PRINT(HD.SETCURVESTYLE(1, 2, 3, 4))\n"
      "PRINT(\" sym=\")\n"
      "PRINT(P.SETSYMBOL(3, 120))\n"
      "PRINT(\" dsym=\")\n"
      "PRINT(HD.SETSYMBOL(3, 120))\n"
      "PRINT(\" col=\")\n"
      "PRINT(P.SETCURVECOLOR(20))\n"
      "PRINT(\" dcol=\")\n"
      "PRINT(HD.SETCURVECOLOR(3))\n"
      "PRINT(\" dcoding=\")\n"
      "PRINT(HD.SETCOLORCODING(1))\n"
      "PRINT(\" dref=\")\n"
      "PRINT(HD.SETCOLORREF(1, 2, 3, 4, 5))\n"
      "PRINT(\" colfrom=\")\n"
      "PRINT(P.SETCURVECOLOR(HD))\n"
      "PRINT(\" coding=\")\n"
      "PRINT(P.SETCOLORCODING())\n"
      "PRINT(\" ref=\")\n"
      "PRINT(P.SETCOLORREF(1, 2, 3, 4, 5))\n"
      "PRINT(\" styles=\")\n"
      "PRINT(P.SETSTYLES(HD))\n"
      "PRINT(\" dstyles=\")\n"
      "PRINT(HD.SETSTYLES(P))\n"
      "PRINT(\" layout=\")\n"
      "PRINT(P.SETDIAGLAYOUT(0.1, 0.1, 0.5, 0.5))\n"
      "PRINT(\" data=\")\n"
      "PRINT(P.SETDATA(XX, XX))\n"
      "PRINT(\" dlegend=\")\n"
      "PRINT(HD.SETLEGEND(\"Name\"))\n"
      "PRINT(\" add=\")\n"
      "PQ = HD.ADDTOPLOT(P, 1, 1)\n"
      "PRINT(PQ.GETSEL(1))\n"  );
  EXPECT_EQ(run.status, 0) << run.output;
  // The layout call answers 0 where the others answer 1; the comparison holds it to that value.
  EXPECT_EQ(run.output, " q=1 curve=1 style=1 dstyle=1 sym=1 dsym=1 col=1 dcol=1 dcoding=1 "
                        "dref=1 colfrom=1 coding=1 ref=1 styles=1 dstyles=1 layout=0 data=1 "
                        "dlegend=1 add=1");
}

// The file name of a plot, of a fit without a model and of a data set, set and read back by a
// command file: each answers 1 for a stored name.
TEST(PlotCommandFile, FileNameIsSetAndReadBack) {
  const DriverRun run = RunDriverLines("HANDLE P, F, D\n"
                                       "P = PLOT()\n"
                                       "PRINT(\"[\" + P.GETFILENAME() + \"] \")\n"
                                       "PRINT(P.SETFILENAME(\"messung.qgm\"))\n"
                                       "PRINT(\" [\" + P.GETFILENAME() + \"]\")\n"
                                       "F = FIT()\n"
                                       "PRINT(\" \")\n"
                                       "PRINT(F.SETFILENAME(\"modell.fmo\"))\n"
                                       "PRINT(\" [\" + F.GETFILENAME() + \"] \")\n"
                                       "D = DS(1)\n"
                                       "PRINT(D.SETFILENAME(\"reihe.xdf\"))\n"
                                       "PRINT(\" [\" + D.GETFILENAME() + \"]\")\n");
  EXPECT_EQ(run.status, 0) << run.output;
  // The first pair of brackets is empty because a new plot has no file name yet.
  EXPECT_EQ(run.output, "[] 1 [messung.qgm] 1 [modell.fmo] 1 [reihe.xdf]");
}

// The plot a command file built, saved through the plot's menu command with scripted answers,
// opens again with PLOT(name) in another run, reads back the same and saves to the same bytes.
TEST(PlotCommandFile, ASavedPlotOpensAgainAndSavesTheSameBytes) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // files.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("orv_plot_save_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string first = (dir / "kurve.qgm").string(), again = (dir / "wieder.qgm").string();
  // Both command files end with these lines, so one expected text serves the built plot and the
  // reopened one.
  const std::string readBack = "PRINT(\" sel=\")\n"
                               "PRINT(P.GETSEL(1))\n"
                               "PRINT(\"/\")\n"
                               "PRINT(P.GETSEL(2))\n"
                               "PRINT(\" data=\")\n"
                               "PRINT(P.GETDATA(1))\n"
                               "PRINT(\" saved=\")\n"
                               "PRINT(P.SAVE())\n";
  const auto run = [&](const std::string &name, const std::string &lines,
                       const std::string &saveAs) {
    const std::string file = (dir / name).string();
    // The stream is a temporary that closes at the end of this statement, so the command file is
    // complete on disk before the driver opens it.
    std::ofstream(file, std::ios::binary) << lines;
    // 6813 "Plot speichern...": the file dialog, then the comment dialog's OK.
    return RunDriver(file, "--answer=save:" + saveAs + " --answer=dialog:1 --command=6813");
  };
  const DriverRun built = run("baue.qcm",
                              "VAR XX, YY, N\n"
                              "HANDLE P\n"
                              "XX = VECTOR(0, 0, 0, 0, 0)\n"
                              "FILL(XX, 0, 1)\n"
                              "YY = XX * XX\n"
                              "P = PLOT()\n"
                              "N = P.ADDDIAG(2)\n"
                              "N = P.ADDCURVE(XX, YY)\n"
                              "N = P.SETAXIS(0, 0, 0, 8, 2, \"%.1f\")\n"
                              "N = P.SETAXISTEXT(0, \"Zeit\")\n"
                              "N = P.SETDIAGTEXT(\"Titel\", \"Untertitel\")\n"
                              "N = P.SETLEGEND(\"Quadrat\")\n" +
                                  readBack,
                              first);
  const std::string expected = " sel=1/1 data=0  0.0625  0.25  0.5625  1   saved=0";
  EXPECT_EQ(built.status, 0) << built.output;
  EXPECT_EQ(built.output, expected);
  ASSERT_TRUE(std::filesystem::exists(first));
  {
    // The axis record holds the limits set.
    xdfile file;
    // Open and ReadDiagram return a null pointer on success, so nullptr is the good result here.
    ASSERT_EQ(file.Open(first.c_str(), false), nullptr);
    Diagram d;
    ASSERT_EQ(file.ReadDiagram(0, d, 255, nullptr, false), nullptr);
    file.Close(false);
    const Axis *x = d.GetAxisById(0);
    ASSERT_NE(x, nullptr);
    // The smaller and the larger value are compared, so the check holds whichever way round the
    // axis stores its limits 0 and 8.
    EXPECT_EQ(std::min(x->min, x->max), 0);
    EXPECT_EQ(std::max(x->min, x->max), 8);
    EXPECT_STREQ(d.title, "Titel");
  }
  const DriverRun opened =
      run("oeffne.qcm", "HANDLE P\nP = PLOT(\"" + first + "\")\n" + readBack, again);
  EXPECT_EQ(opened.status, 0) << opened.output;
  EXPECT_EQ(opened.output, expected);
  const auto bytes = [](const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // Two missing or empty files would compare as equal, so the first must be shown to have content.
  EXPECT_FALSE(bytes(first).empty());
  // Compared inside EXPECT_TRUE so that a difference prints the short message and not the binary
  // contents of both files.
  EXPECT_TRUE(bytes(first) == bytes(again)) << "the plot saved again differs";
  // An answer that no prompt takes fails the run.
  const DriverRun unused = RunDriver((dir / "baue.qcm").string(), "--answer=box:1");
  EXPECT_EQ(unused.status, 1);
  std::filesystem::remove_all(dir);
}

} // namespace

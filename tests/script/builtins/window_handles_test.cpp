// Window and object handle functions, run against a recording stand-in for the command window.

#include "request_recorder.h"

#include "datasets/model/brelix_data.h"
#include "datasets/model/data_head.h"
#include "script/builtins/colour_channels.h"

#include <cstring>

namespace {

// Gives the tests one handle of each window kind with its own id, plus a present and an absent
// data set. A test sets answer to play the command window, runs lines with the RunIn calls, and
// then inspects seen or Last(), which keep each request as it was sent, before the answer changed
// it.
class WindowHandles : public RequestTest {
protected:
  DDataHead list;
  ScriptEnv dataEnv;

  void SetUp() override {
    RequestTest::SetUp();
    list.InsertNew(0, 1);
    dataEnv.SetDataList(&list);
    env = &dataEnv;
    // HU is declared but never given a window, so it stands for an empty handle in the tests
    // below.
    RunInOk("HANDLE HH, HP, HI, HF, HW, HU");
    SetHandle("HP", 20, HandlePlot);
    SetHandle("HI", 30, HandleImage);
    SetHandle("HF", 40, HandleFit);
    SetHandle("HW", 50, HandleDataView);
    SvSetDataSetHandle(Slot("D"), 0);  // data set 1, present
    SvSetDataSetHandle(Slot("EE"), 2); // data set 3, not there
  }
  // The slot index kept in the value is read before the new handle is made and written back
  // afterwards, so that the variable's handle still carries it.
  static void SetHandle(const char *name, int32_t id, int16_t kind) {
    ScriptValue &slot = Slot(name);
    const uint16_t index = SvHandleSlot(slot);
    SvMakeHandle(slot, id, kind);
    SvSetHandleSlot(slot, index);
  }
  static int32_t TypeOf(const char *name) { return SvTypeCode(Slot(name)); }
  static int32_t IdOf(const char *name) { return SvHandleId(Slot(name)); }
  // Answers every request with code; records the n int32 values the second field of a request
  // with code pointsTo points to.
  void AnswerAll(int32_t code, int n = 0, int32_t pointsTo = 0) {
    // Captures by value because the function is called long after AnswerAll has returned.
    answer = [code, n, pointsTo](ScriptRequest &r, SeenRequest &s) {
      // The values must be copied before the code is overwritten below, since the comparison needs
      // the code that was sent. With n = 0 nothing is read.
      if (n && r.code == pointsTo) {
        const auto *v = reinterpret_cast<const int32_t *>(r.second);
        s.ints.assign(v, v + n);
      }
      r.code = code;
      return true;
    };
  }
};

// The third field tells how to read the second: 2 for no argument, 1 for a number, 0 for a text, 3
// for a data set and 4 for an array. The code in the answer becomes the id of the new handle.
TEST_F(WindowHandles, NewHandlesAskTheirKindWithAMode) {
  MakeArrayVar("M", {2, 3});
  struct Case {
    const char *line;
    int32_t kind;
    int64_t mode;
    int32_t type; // GETTYPE of the handle
  } cases[] = {
      {"HH = PLOT()", ReqPlot, 2, 49},      {"HH = PLOT(2)", ReqPlot, 1, 49},
      {"HH = PLOT(\"a\")", ReqPlot, 0, 49}, {"HH = FIT()", ReqFit, 2, 50},
      {"HH = OPTICS(3)", ReqOptics, 1, 51}, {"HH = IMAGE(EE)", ReqImage, 3, 52},
      {"HH = IMAGE(M)", ReqImage, 4, 52},
  };
  answer = [](ScriptRequest &r, SeenRequest &s) {
    // Only in mode 0 is the second field the address of a text.
    if (r.third == 0)
      s.second = TextAt(r.second);
    r.code = 7;
    return true;
  };
  for (const Case &c : cases) {
    // Emptied for each case, so that a size of 1 proves the line sent exactly one request.
    seen.clear();
    RunInOk(c.line);
    ASSERT_EQ(seen.size(), 1u) << c.line;
    const ScriptRequest &r = Last().r;
    EXPECT_EQ(r.kind, c.kind) << c.line;
    EXPECT_EQ(r.code, 17);
    EXPECT_EQ(r.first, 0) << c.line;
    EXPECT_EQ(r.third, c.mode) << c.line;
    EXPECT_EQ(TypeOf("HH"), c.type) << c.line;
    EXPECT_EQ(IdOf("HH"), 7) << c.line;
  }
  RunInOk("HH = PLOT(2)");
  EXPECT_EQ(Last().r.second, 2);
  RunInOk("HH = IMAGE(EE)");
  EXPECT_EQ(Last().r.second, 2); // the data set's index
  RunInOk("HH = PLOT(\"Spektrum.qgm\")");
  EXPECT_EQ(Last().second, "Spektrum.qgm");
  // The array needs two dimensions to serve as an image.
  RunInFails("HH = IMAGE(VECTOR(1, 2))",
             "Diese Funktion benötigt ein zweidimensionales Array als Parameter!");
}

TEST_F(WindowHandles, RequestsCommonToAllWindowsGoToTheWindowId) {
  answer = [](ScriptRequest &r, SeenRequest &s) {
    // Only these two codes carry a text address in the second field; reading other values as an
    // address would be invalid.
    s.second = r.code == 1003 || r.code == 1004 ? TextAt(r.second) : "";
    r.code = 1;
    return true;
  };
  // A second of -1 marks a field that holds an address; it is not compared, and the text it points
  // to is checked instead. Positions lose their fraction towards zero: 10.7 and -20.2 go out as 10
  // and -20. SETCOLOR without a value sends 0xFFFFFF.
  struct Case {
    const char *line;
    int32_t id, code;
    int64_t second, third;
    const char *text;
  } cases[] = {
      {"V1 = HP.CLOSE()", 20, 1001, 0, 0, ""},
      {"V1 = HI.SETTITLE(\"Neu\")", 30, 1003, -1, 0, "Neu"},
      {"V1 = HF.SHOW(3)", 40, 1005, 3, 0, ""},
      {"V1 = HW.SETPOS(10.7, -20.2)", 50, 1006, 10, -20, ""},
      {"V1 = HP.SETSIZE(300, 200)", 20, 1007, 300, 200, ""},
      {"V1 = HP.SHOWTOOLTIP()", 20, 1004, 0, 0, ""},
      {"V1 = HP.SHOWTOOLTIP(\"Tipp\", 2)", 20, 1004, -1, 2, "Tipp"},
      {"V1 = HP.SETCOLOR()", 20, 1008, 0xFFFFFF, 0, ""},
      {"V1 = HI.SETCOLOR(255)", 30, 1008, 255, 0, ""},
  };
  for (const Case &c : cases) {
    seen.clear();
    RunInOk(c.line);
    ASSERT_EQ(seen.size(), 1u) << c.line;
    const ScriptRequest &r = Last().r;
    // Plot, image and fit handles use this kind as well; the window is told apart by its id alone.
    EXPECT_EQ(r.kind, ReqDataView) << c.line;
    EXPECT_EQ(r.code, c.code) << c.line;
    EXPECT_EQ(r.first, c.id) << c.line;
    if (c.second >= 0) {
      EXPECT_EQ(r.second, c.second) << c.line;
    }
    EXPECT_EQ(r.third, c.third) << c.line;
    EXPECT_EQ(Last().second, c.text) << c.line;
    EXPECT_EQ(Number("V1"), 1) << c.line;
  }

  // Static, because the answer passes only the address and the text is read after the function has
  // returned.
  static const char title[] = "Fenster 1";
  answer = [](ScriptRequest &r, SeenRequest &) {
    r.first = reinterpret_cast<int64_t>(title);
    return true;
  };
  RunInOk("T = HP.GETTITLE()");
  EXPECT_EQ(Text("T"), "Fenster 1");
  AnswerAll(0); // no text in the answer
  RunInOk("T = HP.GETTITLE()");
  EXPECT_EQ(Text("T"), "");

  // Emptied here so that the last check can prove the refused calls sent nothing.
  seen.clear();
  RunInFails("V1 = D.CLOSE()", "Dieser Befehl kann auf Datensätze nicht angewendet werden!");
  RunInFails("V1 = HU.SHOW(1)", "Dieser Befehl kann auf diesen Datentyp nicht angewendet werden!");
  RunInFails("V1 = HP.SETCOLOR(1, 2)", "Zu viele Parameter!");
  EXPECT_TRUE(seen.empty());
}

TEST_F(WindowHandles, ViewSendsImageValuesWithTheZoomInFixedPoint) {
  AnswerAll(1, 5, 1030);
  // The zoom is sent times 65536: 0.5 gives 32768 and 2 gives 131072. As 0 means no zoom was
  // given, an explicit 0 or a tiny value is raised to 1. A zoom of 1e6 would exceed 32 bits and
  // goes out as -1. Left-out positions are -1 too.
  struct Case {
    const char *line;
    std::vector<int32_t> values;
  } cases[] = {
      {"V1 = HI.VIEW(1, 2, 3, 4, 0.5)", {1, 2, 3, 4, 32768}},
      // Without a zoom 0 goes, which keeps the window's zoom.
      {"V1 = HI.VIEW(1)", {1, -1, -1, -1, 0}},
      {"V1 = HI.VIEW(, , , , 0.000001)", {-1, -1, -1, -1, 1}},
      {"V1 = HI.VIEW(, , , , 0)", {-1, -1, -1, -1, 1}},
      {"V1 = HI.VIEW(, , , , 1e6)", {-1, -1, -1, -1, -1}},
      {"V1 = VIEW(HI, 0, 0, 0, 2, 2)", {0, 0, 0, 2, 131072}},
  };
  for (const Case &c : cases) {
    seen.clear();
    RunInOk(c.line);
    ASSERT_EQ(seen.size(), 1u) << c.line;
    EXPECT_EQ(Last().r.kind, ReqImage) << c.line;
    EXPECT_EQ(Last().r.first, 30);
    EXPECT_EQ(Last().r.code, 1030);
    EXPECT_EQ(Last().ints, c.values) << c.line;
  }
  // A fit window gets three values, so only three may be read from the address.
  AnswerAll(1, 3, 1030);
  RunInOk("V1 = HF.VIEW(5, 6)");
  EXPECT_EQ(Last().r.kind, ReqFit);
  EXPECT_EQ(Last().ints, (std::vector<int32_t>{5, 6, -1}));
  RunInFails("V1 = HF.VIEW(1, 2, 3, 4)", "Zu viele Parameter!");
  RunInFails("V1 = HI.VIEW(1, 2, 3, 4, 5, 6)", "Zu viele Parameter!");
}

TEST_F(WindowHandles, DataViewsTakeListsOfDataSets) {
  answer = [](ScriptRequest &r, SeenRequest &s) {
    const auto *v = reinterpret_cast<const int32_t *>(r.third);
    // An empty list may come without an address; ints then stays empty.
    if (v)
      s.ints.assign(v, v + r.second);
    // Code 17 asks for a new view and gets 9 as its id; other requests just succeed with 1.
    r.code = r.code == 17 ? 9 : 1;
    return true;
  };
  // Numbers count from 1 and are sent as indices from 0, while a handle already holds its index: 1
  // becomes 0, EE stays 2, and 4 and 5 become 3 and 4.
  RunInOk("HH = VIEW(1, EE, VECTOR(4, 5))");
  EXPECT_EQ(Last().r.kind, ReqDataView);
  EXPECT_EQ(Last().r.first, 0);
  EXPECT_EQ(Last().r.code, 17);
  EXPECT_EQ(Last().ints, (std::vector<int32_t>{0, 2, 3, 4}));
  EXPECT_EQ(TypeOf("HH"), 48);
  EXPECT_EQ(IdOf("HH"), 9);
  RunInOk("HH = VIEW()");
  EXPECT_TRUE(Last().ints.empty());

  // With a view handle as its first argument, VIEW addresses that window with code 1012 instead of
  // opening a new one.
  const struct {
    const char *line;
    int32_t code;
  } cases[] = {{"V1 = HW.ADD(2)", 1010}, {"V1 = HW.REMOVE(2)", 1011}, {"V1 = VIEW(HW, 2)", 1012}};
  for (const auto &c : cases) {
    RunInOk(c.line);
    EXPECT_EQ(Last().r.code, c.code) << c.line;
    EXPECT_EQ(Last().r.first, 50) << c.line;
    EXPECT_EQ(Last().ints, (std::vector<int32_t>{1})) << c.line;
    EXPECT_EQ(Number("V1"), 1) << c.line;
  }
  RunInFails("V1 = HW.ADD()", "Zu wenige Parameter!");
  RunInFails("V1 = HP.ADD(1)", "Dieser Befehl kann auf diesen Datentyp nicht angewendet werden!");
}

TEST_F(WindowHandles, SelectionTravelsWithThePlotHandle) {
  AnswerAll(1, 2, 1047);
  // Stores diagram 2 and curve 3 in the handle itself, where the REMOVE calls below pick them up.
  RunInOk("HP.SELECT(2, 3)");
  EXPECT_TRUE(seen.empty()); // no value: nothing sent
  RunInOk("V1 = HP.REMOVE()");
  EXPECT_EQ(Last().r.kind, ReqPlot);
  EXPECT_EQ(Last().r.code, 1047);
  EXPECT_EQ(Last().ints, (std::vector<int32_t>{2, 3}));
  // An argument replaces the stored choice for this call only: 5 is sent with the stored curve 3,
  // and the next call sends diagram 2 again.
  RunInOk("V1 = HP.REMOVE(5)");
  EXPECT_EQ(Last().ints, (std::vector<int32_t>{5, 3}));
  RunInOk("V1 = HP.REMOVE(, 4)");
  EXPECT_EQ(Last().ints, (std::vector<int32_t>{2, 4}));
  RunInFails("V1 = HP.REMOVE(1, 2, 3)", "Zu viele Parameter!");

  // -1 keeps the diagram; a value goes to the window.
  RunInOk("HP.SELECT(-1, 4, 7)");
  EXPECT_EQ(Last().r.code, 1037);
  EXPECT_EQ(Last().r.second, 7);
  EXPECT_EQ(SvHandleDiagram(Slot("HP")), 2);
  EXPECT_EQ(SvHandleCurve(Slot("HP")), 4);
  RunInOk("HW.SELECT(3)");
  EXPECT_EQ(SvHandleDiagram(Slot("HW")), 3);
  RunInFails("HW.SELECT(1, 2)", "Zu viele Parameter!");
  RunInFails("V1.SELECT(1)", "Dieser Befehl kann auf diesen Datentyp nicht angewendet werden!");

  // The data-set form deletes only what exists.
  seen.clear();
  // Set 3 does not exist, so the call reports success without asking the window.
  RunInOk("V1 = EE.REMOVE()");
  EXPECT_EQ(Number("V1"), 1);
  EXPECT_TRUE(seen.empty());
  RunInOk("V1 = D.REMOVE(2)");
  EXPECT_EQ(Last().r.kind, ReqDataSet);
  EXPECT_EQ(Last().r.code, 2);
  EXPECT_EQ(Last().r.second, 2);
}

TEST_F(WindowHandles, FindPacksKindAndKeys) {
  // The answer packs the window kind into the bits from 24 up and the id below them. Kind 1 with
  // id 42 makes a handle of type 49.
  int32_t reply = (1 << 24) | 42; // a plot, window 42
  // Captured by reference, so each new value of reply below takes effect without setting the
  // function again.
  answer = [&reply](ScriptRequest &r, SeenRequest &s) {
    // The second field is either a small window number or the address of a text; a value above
    // 0xFFFF is taken as an address.
    if (r.second > 0xFFFF)
      s.second = TextAt(r.second);
    r.code = reply;
    return true;
  };
  RunInOk("HH = FIND(2, 3)");
  EXPECT_EQ(Last().r.kind, ReqDataView);
  EXPECT_EQ(Last().r.code, 18);
  EXPECT_EQ(Last().r.first, 1);  // plots
  EXPECT_EQ(Last().r.second, 2); // window numbers count from 1
  EXPECT_EQ(TypeOf("HH"), 49);
  EXPECT_EQ(IdOf("HH"), 42);

  RunInOk("HH = FIND(, \"Spektrum\")");
  // Both searches by text in this test have the 0x100 bit in the first field, whereas FIND(2, 3)
  // sends a plain 1.
  EXPECT_EQ(Last().r.first, 0x300);
  EXPECT_EQ(Last().second, "Spektrum");

  // With no kind bits set the answer is the index of a data set, and the handle gets type 32.
  reply = 3;
  RunInOk("HH = FIND(0, 4)");
  EXPECT_EQ(Last().r.kind, ReqDataSetObject);
  EXPECT_EQ(Last().r.first, 0);
  EXPECT_EQ(Last().r.second, 4);
  EXPECT_EQ(TypeOf("HH"), 32);
  EXPECT_EQ(IdOf("HH"), 3);

  // The object's kind; the object takes what was found.
  reply = (4 << 24) | 31;
  RunInOk("HI.FIND(\"Mond\", 2)");
  EXPECT_EQ(Last().r.first, 4 | 0x100);
  EXPECT_EQ(Last().r.third, 2);
  EXPECT_EQ(IdOf("HI"), 31);

  // A negative answer means nothing was found, and HH loses its earlier handle and has type 0.
  reply = -1;
  RunInOk("HH = FIND(1, \"nichts\")");
  EXPECT_EQ(TypeOf("HH"), 0);
  RunInFails("HH = FIND(7, 1)", "Ungültiger Handle-Typ!");
}

TEST_F(WindowHandles, IsValidByKindOfValue) {
  int32_t alive = 1;
  // Code 1000 asks whether a window is still there; other requests, such as the one from PLOT, get
  // 5 as an id.
  answer = [&alive](ScriptRequest &r, SeenRequest &) {
    r.code = r.code == 1000 ? alive : 5;
    return true;
  };
  MakeArrayVar("A", {2});
  RunInOk("HH = PLOT(2)"); // no check that plot 2 exists
  // D and EE differ only in whether their set is in the list. Numbers are judged by value, so 1/0
  // is not valid, and neither is the empty handle HU.
  const struct {
    const char *line;
    double value;
  } cases[] = {{"V1 = ISVALID(HH)", 1}, {"V1 = ISVALID(D)", 1},   {"V1 = ISVALID(EE)", 0},
               {"V1 = ISVALID(A)", 1},  {"V1 = ISVALID(1.5)", 1}, {"V1 = ISVALID(1/0)", 0},
               {"V1 = ISVALID(HU)", 0}};
  for (const auto &c : cases) {
    RunInOk(c.line);
    EXPECT_EQ(Number("V1"), c.value) << c.line;
  }
  // The handle in HH is unchanged; the result turns to 0 because the window is asked again on each
  // call.
  alive = 0;
  RunInOk("V1 = ISVALID(HH)");
  EXPECT_EQ(Number("V1"), 0);
  RunInFails("V1 = ISVALID(\"x\")",
             "Dieser Befehl kann auf diesen Datentyp nicht angewendet werden!");
}

TEST_F(WindowHandles, CommentsFileNamesAndChangedMarks) {
  static const char fileName[] = "/daten/messung.xdf";
  answer = [](ScriptRequest &r, SeenRequest &s) {
    switch (r.code) {
    case 1014:
      // For this code the second field is the address of the caller's string, which the answer
      // fills in place.
      reinterpret_cast<NewStr *>(r.second)->Assign("Notiz");
      break;
    case 1015:
    case 1032:
      s.second = TextAt(r.second);
      r.code = 1;
      break;
    case 1027:
      r.code = 4; // a flag bit
      break;
    case 1031:
      r.first = reinterpret_cast<int64_t>(fileName);
      break;
    default:
      r.code = 1;
    }
    return true;
  };
  RunInOk("T = D.GETCMNT()");
  EXPECT_EQ(Text("T"), "Notiz");
  EXPECT_EQ(Last().r.kind, ReqDataSetObject);
  EXPECT_EQ(Last().r.first, 0);
  RunInOk("V1 = HP.SETCMNT(\"Kalibrierung\")");
  EXPECT_EQ(Last().r.kind, ReqPlot);
  EXPECT_EQ(Last().second, "Kalibrierung");
  RunInOk("V1 = HP.ISDIRTY()");
  // The flag bit 4 in the answer is reduced to 1 for the script.
  EXPECT_EQ(Number("V1"), 1);
  RunInOk("V1 = D.SETDIRTY()");
  EXPECT_EQ(Last().r.code, 1013);
  // SETDIRTY without an argument sets the mark.
  EXPECT_EQ(Last().r.second, 1);
  RunInOk("T = D.GETFILENAME(2)");
  EXPECT_EQ(Text("T"), fileName);
  EXPECT_EQ(Last().r.third, 2);
  RunInOk("V1 = HI.SETFILENAME(\"bild.qim\")");
  EXPECT_EQ(Last().second, "bild.qim");

  // A missing data set is ensured only for SETCMNT.
  seen.clear();
  RunInFails("T = EE.GETCMNT()", "Ungültiger Datensatzindex!");
  EXPECT_TRUE(seen.empty());
  RunInOk("V1 = EE.SETCMNT(\"neu\")");
  // SETCMNT sends a request for the set itself before the one with the comment.
  EXPECT_EQ(seen.front().r.kind, ReqDataSet); // ensure first
  EXPECT_EQ(seen.front().r.code, 0);
}

TEST_F(WindowHandles, SetColorOnColourArrays) {
  RunOk("CC = 0");
  RunOk("CC.SETCOLOR(0, 255)");
  EXPECT_EQ(Values("CC"), (V{255}));
  // Channel 1 lies 8 bits up, so 1 adds 256 to the 255 kept in channel 0, giving 511.
  RunOk("CC.SETCOLOR(1, 1)");
  EXPECT_EQ(Values("CC"), (V{511}));
  // The old 511 is dropped along with its shape; 1 and 2 land 16 bits up as 65536 and 131072.
  RunOk("CC.SETCOLOR(2, VECTOR(1, 2))"); // another shape: the values' shape
  EXPECT_EQ(Values("CC"), (V{65536, 131072}));
  RunFails("CC.SETCOLOR(4, 0)", "Ungültiger Farbindex!");

  RunOk("S = 0");
  RunOk("S.SETCOLOR16(0, 500)");
  ColorValue16 c = ColorValue16::FromNumber(Values("S")[0]);
  EXPECT_EQ(c.Channel(0), 500);
  EXPECT_EQ(c.Channel(3), 49037); // a new 16-bit colour
  // Changing channel 3 has to keep the 500 set in channel 0 before.
  RunOk("S.SETCOLOR16(3, 7)");
  c = ColorValue16::FromNumber(Values("S")[0]);
  EXPECT_EQ(c.Channel(0), 500);
  EXPECT_EQ(c.Channel(3), 7);
  RunFails("S.SETCOLOR16(1, 2, 3)", "Zu viele Parameter!");
}

TEST_F(WindowHandles, NeedTheCommandWindowAndAnAnswer) {
  // Two different refusals: RunFails has no command window at all, while RunInFails has one that
  // gives no answer because this test sets none.
  RunFails("HH = PLOT()", "Diese Funktion ist hier nicht erlaubt!");
  RunInFails("HH = PLOT()", "Dieser Befehl ist im aktuellen Kontext nicht verfügbar!");
  RunInFails("V1 = HP.CLOSE()", "Dieser Befehl ist im aktuellen Kontext nicht verfügbar!");
}

TEST_F(WindowHandles, GetInfoDescribesTheHandle) {
  answer = [](ScriptRequest &r, SeenRequest &) {
    // Only the describing request gets a number, 2; the 0 for other requests makes the plot count
    // as invalid in its text.
    r.code = r.kind == ReqDescribe ? 2 : 0;
    return true;
  };
  RunInOk("T = D.GETINFO()");
  // The number comes from the handle's index 0 plus 1, not from the 2 in the answer.
  EXPECT_EQ(Text("T"), "Datensatz 1");
  RunInOk("T = HP.GETINFO()");
  EXPECT_EQ(Text("T"), "Plot 2 (ungültig)");
}

} // namespace

// COPY and PASTE against a stand-in for the command window that keeps a clipboard of its own.

#include "request_recorder.h"

#include "script/builtins/builtin_util.h"

#include <memory>

namespace {

// Answers the script's requests in place of the window. Copy requests fill the members below and
// paste requests read them, so a test can either copy and inspect them or set them and paste.
class Clipboard : public RequestTest {
protected:
  std::string clipText;
  std::unique_ptr<Arry> clipArray;
  double copiedNumber = 0;
  // The code returned for requests other than 33 and 34; a test sets it to 0 to play a window that
  // refuses.
  int32_t windowAnswer = 1;

  void SetUp() override {
    RequestTest::SetUp();
    RunInOk("HANDLE HP, HI, HJ, HU");
    SetHandle("HP", 20, HandlePlot);
    SetHandle("HI", 30, HandleImage);
    SetHandle("HJ", 31, HandleImage);
    answer = [this](ScriptRequest &r, SeenRequest &s) { return Answer(r, s); };
  }
  static void SetHandle(const char *name, int32_t id, int16_t kind) {
    ScriptValue &slot = Slot(name);
    // The variable's slot index is saved before the handle is made and put back afterwards, so the
    // variable keeps it.
    const uint16_t index = SvHandleSlot(slot);
    SvMakeHandle(slot, id, kind);
    SvSetHandleSlot(slot, index);
  }
  // Request 33 keeps what was copied, 34 hands it back as the window does (text first when the
  // target takes text or no array is there).
  bool Answer(ScriptRequest &r, SeenRequest &s) {
    if (r.kind == 33) {
      // In a request 33, first tells the form: 0 is a text in second, 2 an array in second, and 3
      // a number in second with its text in third.
      if (r.first == 0 || r.first == 3)
        clipText = TextAt(r.first == 0 ? r.second : r.third);
      if (r.first == 3)
        copiedNumber = *reinterpret_cast<const double *>(r.second);
      // Keeps a copy converted to doubles, so the test can read it after the script's own array is
      // gone.
      if (r.first == 2)
        clipArray = std::make_unique<Arry>(*reinterpret_cast<const Arry *>(r.second), ArrDouble, 0);
      r.code = 1;
      return true;
    }
    if (r.kind == 34) {
      // Bit 1 of first asks for text and bit 4 for an array. Text also goes out when no array is
      // held, even if only bit 4 was set. The code tells the asker which came: 8 for text, 4 for
      // an array, 0 for neither.
      if (!clipArray || (r.first & 1)) {
        reinterpret_cast<NewStr *>(r.third)->Assign(clipText.c_str());
        r.code = 8;
      } else if (r.first & 4) {
        *reinterpret_cast<Arry **>(r.second) = new Arry(*clipArray, ArrDouble, 0);
        r.code = 4;
      } else {
        r.code = 0;
      }
      return true;
    }
    s.second = "";
    r.code = windowAnswer;
    return true;
  }
};

TEST_F(Clipboard, CopyOfValues) {
  RunInOk("V1 = COPY(1.5)");
  EXPECT_EQ(Last().r.first, 3);
  EXPECT_EQ(clipText, "1.5");
  EXPECT_EQ(copiedNumber, 1.5);
  EXPECT_EQ(Number("V1"), 1);
  RunInOk("COPY(1/3)");
  // The text form is rounded to a limited number of digits, while the double itself travels beside
  // it in second.
  EXPECT_EQ(clipText, "0.3333333333333");
  RunInOk("COPY(\"Text\")");
  EXPECT_EQ(Last().r.first, 0);
  EXPECT_EQ(clipText, "Text");
  MakeArrayVar("A", {2, 3});
  RunInOk("COPY(A)");
  EXPECT_EQ(Last().r.first, 2);
  ASSERT_TRUE(clipArray);
  EXPECT_EQ(clipArray->Count(), 6u);

  RunInFails("COPY(1, 2)", "Zu viele Parameter!");
  // HU was declared as a handle but never given a window, so there is nothing to copy.
  RunInFails("COPY(HU)", "Dieser Datentyp kann nicht kopiert werden!");
}

TEST_F(Clipboard, CopyOfWindowsWithImageOptions) {
  RunInOk("V1 = COPY(HP)");
  EXPECT_EQ(Last().r.kind, ReqPlot);
  EXPECT_EQ(Last().r.code, 1028);
  // The image option travels in third: a plain number as it is, an image handle as its id, here 31
  // for HJ. A number of 101 is refused, and a plot takes no option at all.
  RunInOk("V1 = HI.COPY(50)");
  EXPECT_EQ(Last().r.kind, ReqImage);
  EXPECT_EQ(Last().r.third, 50);
  RunInOk("V1 = HI.COPY(HJ)");
  EXPECT_EQ(Last().r.third, 31);
  RunInFails("V1 = HI.COPY(101)", "Ungültige Copy-Option!");
  RunInFails("V1 = HP.COPY(5)", "Zu viele Parameter!");
}

// The columns of the text become the first index. "1 2" over "3 4" is therefore stored as 1, 3, 2,
// 4, and a short last row is filled up with 0.
TEST_F(Clipboard, PasteOfTextIntoArraysNumbersAndTexts) {
  struct Case {
    const char *what;
    const char *text;
    std::vector<double> values;
    std::vector<uint32_t> counts;
  } cases[] = {
      {"two rows of two", "1 2\n3 4\n", {1, 3, 2, 4}, {2, 2}},
      {"one per line", "1\n2\n3", {1, 2, 3}, {3}},
      {"header and decimal comma", "Zeit;Wert\n1,5;2,5\r\n3,5;4,5", {1.5, 3.5, 2.5, 4.5}, {2, 2}},
      {"short last row padded", "1\t2\t3\n4", {1, 4, 2, 0, 3, 0}, {3, 2}},
      {"dates and times", "1.1.1900 12:00\n6:00", {1.5, 0.25}, {2}},
  };
  for (const Case &c : cases) {
    clipText = c.text;
    // Starts from a one-element array each time, so the expected counts can only come from the
    // paste and not from the case before.
    MakeArrayVar("A", {1});
    RunInOk("V1 = A.PASTE()");
    EXPECT_EQ(Number("V1"), 1) << c.what;
    EXPECT_EQ(Counts("A"), c.counts) << c.what;
    EXPECT_EQ(Values("A"), c.values) << c.what;
  }
  // The shape is MATRIX's.
  clipText = "1 2\n3 4\n";
  RunInOk("A.PASTE()");
  RunInOk("B = MATRIX(2, 1, 2, 3, 4)");
  EXPECT_EQ(Values("A"), Values("B"));

  clipText = "42";
  RunInOk("V2.PASTE()");
  EXPECT_EQ(Number("V2"), 42);
  RunInOk("T = \"alt\"");
  // T already holds a text, so it takes the clipboard whole and does not pick out the numbers at
  // its start.
  clipText = "1 2 neu";
  RunInOk("T.PASTE()");
  EXPECT_EQ(Text("T"), "1 2 neu");

  // No numbers: a variable takes the text, an element stays.
  clipText = "keine Zahlen";
  MakeArrayVar("A", {3});
  RunInOk("V1 = A[1].PASTE()");
  EXPECT_EQ(Number("V1"), 0);
  EXPECT_EQ(Values("A"), (V{0, 1, 2}));
  RunInOk("V1 = A.PASTE()");
  EXPECT_EQ(Text("A"), "keine Zahlen");
  clipText = "7,5";
  MakeArrayVar("A", {3});
  // Pasting into an element changes that element alone: 7,5 is read with a decimal comma and the
  // neighbours 0 and 2 stay.
  RunInOk("A[1].PASTE()");
  EXPECT_EQ(Values("A"), (V{0, 7.5, 2}));
}

TEST_F(Clipboard, PasteOfArraysAndIntoWindows) {
  clipArray = std::make_unique<Arry>(ArrDouble, 3u);
  for (uint32_t i = 0; i < 3; ++i)
    DoublesOf(*clipArray)[i] = 10.0 + i;
  // The 2 x 2 target does not limit the paste; A takes over all three values of the held array.
  MakeArrayVar("A", {2, 2});
  RunInOk("V1 = A.PASTE()");
  EXPECT_EQ(Values("A"), (V{10, 11, 12}));
  EXPECT_EQ(Last().r.first, 4);
  RunInOk("V1 = V3.PASTE()");
  EXPECT_EQ(Values("V3"), (V{10, 11, 12}));

  windowAnswer = 1;
  RunInOk("V1 = HP.PASTE()");
  EXPECT_EQ(Last().r.code, 1029);
  EXPECT_EQ(Number("V1"), 49); // the plot's type code
  // A window that answers 0 makes PASTE return 0 instead of the type code, without a script error.
  windowAnswer = 0;
  RunInOk("V1 = HP.PASTE()");
  EXPECT_EQ(Number("V1"), 0);
  RunInFails("PASTE(5)", "In diesen Datentyp kann nicht eingefügt werden!");
  RunInFails("HU.PASTE()", "In diesen Datentyp kann nicht eingefügt werden!");
}

} // namespace

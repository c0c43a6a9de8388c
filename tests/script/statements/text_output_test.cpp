// Output, format, text, file-name and date functions.

#include "base/text/new_str.h"
#include "script/script_test_util.h"
#include "script/session/script_session.h"

#include <cmath>

namespace {

class FunctionTest : public ScriptTest {
protected:
  void SetUp() override {
    ScriptTest::SetUp();
    session.SetOutput([this](std::string_view s) { out.append(s); });
    RunScriptLine("PREC(6)", nullptr, ScriptSession::RequestCallback, &session, false);
  }
  // Output of one statement run in the session.
  std::string Printed(const std::string &line) {
    out.clear();
    const int32_t r =
        RunScriptLine(line.c_str(), nullptr, ScriptSession::RequestCallback, &session, false);
    EXPECT_EQ(r, 0) << line << ": " << LastScriptMessage();
    return out;
  }
  // Text an expression gives (assigned to a variable, then read back).
  std::string Text(const std::string &expression) {
    RunOk("V7 = " + expression);
    NewStr s;
    SvTextOf(Slot("V7"), s);
    return s.text ? s.text : "";
  }
  ScriptSession session;
  std::string out;
};

TEST_F(FunctionTest, PrintPrecision) {
  EXPECT_EQ(Printed("PRINT(1/3)"), "0.333333");
  Printed("PREC(-2)");
  EXPECT_EQ(Printed("PRINT(1/3)"), "0.33");
  Printed("PREC(0)");
  EXPECT_EQ(Printed("PRINT(1/3)"), "0.333333");
}

TEST_F(FunctionTest, PrintTexts) {
  EXPECT_EQ(Printed("PRINT(\"a\\nb\", 1)"), "a\\nb");
  EXPECT_EQ(Printed("PRINT(\"a\\nb\")"), "a\r\nb");
  EXPECT_EQ(Printed("PRINT(\"a\\r\\nb\")"), "a\r\nb");
  EXPECT_EQ(Run("V4 = PRINT(1)"), -3); // no callback outside a session
}

TEST_F(FunctionTest, FormatConversions) {
  EXPECT_EQ(Text("FORMAT(2.5)"), "2.5");
  EXPECT_EQ(Text("FORMAT(\"%i|\", 5.9)"), "5|");
  EXPECT_EQ(Text("FORMAT(\"%5.2f %s\", 3.14159, \"pi\")"), " 3.14 pi");
  EXPECT_EQ(Run("V7 = FORMAT(\"%d\", 1)"), -1);
  EXPECT_STREQ(LastScriptMessage(), "Ungültiges Format-Zeichen!");
  EXPECT_EQ(Run("V7 = FORMAT(\"%g %g\", 1)"), -1);
  EXPECT_STREQ(LastScriptMessage(), "Weiterer Parameter erwartet!");
}

TEST_F(FunctionTest, Substrings) {
  EXPECT_EQ(Text("RIGHT(\"abcdef\", -2)"), "cdef");
  EXPECT_EQ(Text("LEFT(\"abcdef\", -2)"), "abcd");
  EXPECT_EQ(Text("MID(\"abcdef\", -3, 2)"), "de");
  EXPECT_EQ(Value("INSTR(\"abcabc\", -1, \"bc\")"), 4);
  EXPECT_EQ(Value("INSTR(\"abcabc\", -3, \"bc\")"), 1);
  EXPECT_EQ(Value("INSTR(\"abcabc\", 7, \"bc\")"), -1);
  EXPECT_EQ(Value("LEN(\"abc\")"), 3);
}

TEST_F(FunctionTest, ConversionsAndCodes) {
  EXPECT_EQ(Value("CODE(\"A\")"), 65);
  EXPECT_EQ(Text("CHR(65)"), "A");
  EXPECT_EQ(Text("TRIM(\"  a b  \")"), "a b");
  EXPECT_EQ(Text("SUBST(\"1.5.2\", \".\", \",\")"), "1,5,2");
  EXPECT_EQ(Text("SUBST(\"aB\", 1)"), "AB");
  EXPECT_EQ(Run("V7 = SUBST(\"a\", \"..\", \",\")"), -1);
  EXPECT_STREQ(LastScriptMessage(), "Nur einzelne Zeichen können ersetzt werden!");
  EXPECT_EQ(Value("VALUE(\"12.5abc\")"), 12.5);
}

TEST_F(FunctionTest, FileNameParts) {
  const std::string path = "\"C:\\data\\a.b.txt\"";
  const struct {
    int parts;
    const char *expected;
  } cases[] = {{3, "a.b.txt"},    {2, "a.b"},           {1, "txt"},
               {4, "C:\\data\\"}, {6, "C:\\data\\a.b"}, {0, ""}};
  for (const auto &c : cases)
    EXPECT_EQ(Text("FILENAME(" + path + ", " + std::to_string(c.parts) + ")"), c.expected)
        << c.parts;
  EXPECT_EQ(Text("FILENAME(" + path + ", 7, \"/\")"), "C:/data/a.b.txt");
}

TEST_F(FunctionTest, DatesAndTimes) {
  EXPECT_EQ(Value("DATE(2000, 1, 1)"), 36525);
  EXPECT_NEAR(Value("TIME(12, 30)"), 12.5 / 24, 1e-12);
  EXPECT_EQ(Value("TIME(2.75)"), 0.75);
  EXPECT_EQ(Value("DATE(36525.7)"), 36525);
}

TEST_F(FunctionTest, FileSelection) {
  EXPECT_EQ(Printed("PRINT(SELECTFILES(\"a\", \"b\"))"), "2");
  EXPECT_EQ(Printed("PRINT(SELECTEDFILE(2))"), "b");
  EXPECT_EQ(Printed("PRINT(SELECTEDCOUNT())"), "2");
  EXPECT_EQ(Printed("PRINT(LEN(SELECTEDFILE(3)))"), "0");
}

TEST_F(FunctionTest, QueriesAndEval) {
  EXPECT_EQ(Value("GETVERSION()"), 5.57);
  EXPECT_EQ(Value("GETVERSION(1)"), 0);
  RunOk("V8 = EVAL(\"V9 = 4\")");
  EXPECT_EQ(Value("V9"), 4);
  EXPECT_EQ(Value("V8"), 0);
  RunOk("V8 = EVAL(\"V9 = (\")");
  EXPECT_EQ(Value("V8"), -4);
}

} // namespace

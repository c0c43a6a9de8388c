// Output, format, text, file-name and date functions.

#include "base/text/new_str.h"
#include "script/script_test_util.h"
#include "script/session/script_session.h"

#include "script/statements/statement_builtins.h"
#include "support/child_limits.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

// Runs single script statements and compares the text they print, the value they leave in a
// variable, or their error message. Two routes matter: Printed passes the session's callback, so
// output reaches the session and is collected in out, while Text, RunOk, Run and Value work
// without a session. Text stores its expression in V7 and reads that slot back, so a test must not
// keep its own data there. Variables, precision and the file selection outlive a statement, which
// is why the order of lines inside a test counts.
class FunctionTest : public ScriptTest {
protected:
  void SetUp() override {
    ScriptTest::SetUp();
    session.SetOutput([this](std::string_view s) { out.append(s); });
    RunScriptLine("PREC(6)", nullptr, ScriptSession::RequestCallback, &session, false);
  }
  // Output of one statement run in the session.
  std::string Printed(const std::string &line) {
    // Clearing first makes the result the output of this one statement, whatever ran before.
    out.clear();
    const int32_t r =
        RunScriptLine(line.c_str(), nullptr, ScriptSession::RequestCallback, &session, false);
    EXPECT_EQ(r, 0) << line << ": " << LastScriptMessage();
    return out;
  }
  // Text an expression gives (assigned to a variable, then read back).
  std::string Text(const std::string &expression) {
    // V7 is overwritten here, even when the expression is itself just a variable name such as V5.
    RunOk("V7 = " + expression);
    NewStr s;
    SvTextOf(Slot("V7"), s);
    return s.text ? s.text : "";
  }
  ScriptSession session;
  std::string out;
};

// PREC changes a setting that later statements use, so the three prints depend on their order.
// PREC(-2) leaves two digits of 1/3, and PREC(0) does not mean zero digits: the output is back at
// six.
TEST_F(FunctionTest, PrintPrecision) {
  EXPECT_EQ(Printed("PRINT(1/3)"), "0.333333");
  Printed("PREC(-2)");
  EXPECT_EQ(Printed("PRINT(1/3)"), "0.33");
  Printed("PREC(0)");
  EXPECT_EQ(Printed("PRINT(1/3)"), "0.333333");
}

// The C++ literal holds a backslash and the letter n as two characters. With the second argument 1
// PRINT leaves them as they are; without it they become CR LF, and an explicit \r\n is not doubled
// to CR CR LF.
TEST_F(FunctionTest, PrintTexts) {
  EXPECT_EQ(Printed("PRINT(\"a\\nb\", 1)"), "a\\nb");
  EXPECT_EQ(Printed("PRINT(\"a\\nb\")"), "a\r\nb");
  EXPECT_EQ(Printed("PRINT(\"a\\r\\nb\")"), "a\r\nb");
  EXPECT_EQ(Run("V4 = PRINT(1)"), -3); // no callback outside a session
}

// Three entries have two gaps, so the first separator fills the first gap and the second the next:
// a;b|c.
TEST_F(FunctionTest, PrintJoinsListsWithSeparatorsInTurn) {
  EXPECT_EQ(Printed("PRINT(\"a\" / \"b\" / \"c\", \";\" / \"|\")"), "a;b|c");
  EXPECT_EQ(Printed("PRINT(\"a\" / \"b\", \"-\")"), "a-b");
}

// %i cuts 5.9 to 5 instead of rounding it. With the caret, 12345.678 is 1.2345678 times ten to the
// 4, and .2 leaves 1.23; the g form drops trailing zeros, so 1.5 stays 1.5. The expected literal
// is split after \x97 because C++ would otherwise read the following digits 10 as part of the hex
// escape.
TEST_F(FunctionTest, FormatConversions) {
  EXPECT_EQ(Text("FORMAT(2.5)"), "2.5");
  EXPECT_EQ(Text("FORMAT(\"%i|\", 5.9)"), "5|");
  EXPECT_EQ(Text("FORMAT(\"%5.2f %s\", 3.14159, \"pi\")"), " 3.14 pi");
  // A caret writes a mantissa and its power of ten in the label markup.
  EXPECT_EQ(Text("FORMAT(\"%.2^e|%.3^g\", 12345.678, 1.5e-7)"), "1.23\xC3\x97"
                                                                "10\\^4\\v|1.5\xC3\x97"
                                                                "10\\^-7\\v");
  // FORMAT knows %i but refuses %d, although SCAN accepts %d.
  EXPECT_EQ(Run("V7 = FORMAT(\"%d\", 1)"), -1);
  EXPECT_STREQ(LastScriptMessage(), "Ungültiges Format-Zeichen!");
  // Two conversions with a single value fail instead of leaving the second one empty.
  EXPECT_EQ(Run("V7 = FORMAT(\"%g %g\", 1)"), -1);
  EXPECT_STREQ(LastScriptMessage(), "Weiterer Parameter erwartet!");
}

// A width of 20000 plus the bar gives 20001 characters, so large texts below the limit still work.
// Among the refused ones, 16777217 is 2^24 + 1, the twenty nines do not fit into 64 bits, and the
// two widths of 9000000 pass singly but add up to 18000000.
TEST_F(FunctionTest, FormatBoundsWidthsAndTheResultBeforeAllocating) {
  EXPECT_EQ(Value("LEN(FORMAT(\"%20000s|\", \"x\"))"), 20001);
  EXPECT_EQ(Text("FORMAT(\"%-3s|%.2s|%6.3i|%#x\", \"a\", \"xyz\", 7, 255)"), "a  |xy|   007|0xff");
  // Each width or precision, and the whole result, is bounded by the text limit.
  const char *tooLong[] = {
      "FORMAT(\"%16777217s\", \"x\")",         "FORMAT(\"%.16777217i\", 1)",
      "FORMAT(\"%99999999999999999999i\", 1)", "FORMAT(\"%9000000s%9000000s\", \"a\", \"b\")",
      "FORMAT(\"%.99999999999f\", 1)",
  };
  for (const char *expression : tooLong) {
    EXPECT_EQ(Run(std::string("V7 = ") + expression), -1) << expression;
    EXPECT_STREQ(LastScriptMessage(), "Maximale Stringlänge überschritten") << expression;
  }
  // Widths that once wrote past a cut size, or made a text of gigabytes, fail without
  // taking the memory (in a child, so that a regression cannot take the test program along).
  const char *huge[] = {
      "V7 = FORMAT(\"%2147483647s%2147483647s%2s\", \"a\", \"b\", \"c\")",
      "V7 = FORMAT(\"%2000000000s\", \"x\")",
  };
  // The first line's widths add up to 2147483647 + 2147483647 + 2 = 2^32, which is 0 in 32-bit
  // arithmetic, so a sum kept in 32 bits would look harmless. The child may use 512 MiB, far less
  // than either text would need.
  for (const char *line : huge)
    EXPECT_IN_LIMITED_CHILD(testlimits::Memory(512u << 20), [&] {
      // Both checks belong inside the lambda: a message set in a child process does not appear in
      // the parent's memory.
      return Run(line) == -1 &&
             std::string(LastScriptMessage()) == "Maximale Stringlänge überschritten";
    });
}

// A negative count drops characters from the other side: RIGHT with -2 leaves out the first two,
// LEFT with -2 the last two. A negative start counts from the end, so MID with -3 begins at d.
// INSTR with a negative start searches backwards: "bc" stands at 1 and 4, -1 finds the later one
// and -3 already lies before it. A start behind the text gives -1.
TEST_F(FunctionTest, Substrings) {
  EXPECT_EQ(Text("RIGHT(\"abcdef\", -2)"), "cdef");
  EXPECT_EQ(Text("LEFT(\"abcdef\", -2)"), "abcd");
  EXPECT_EQ(Text("MID(\"abcdef\", -3, 2)"), "de");
  EXPECT_EQ(Value("INSTR(\"abcabc\", -1, \"bc\")"), 4);
  EXPECT_EQ(Value("INSTR(\"abcabc\", -3, \"bc\")"), 1);
  EXPECT_EQ(Value("INSTR(\"abcabc\", 7, \"bc\")"), -1);
  EXPECT_EQ(Value("LEN(\"abc\")"), 3);
}

// SUBST has two forms: with two texts it exchanges single characters, so ".." is refused, and with
// the number 1 it turns the text into capitals. VALUE reads the number at the front and ignores
// the rest; TRIM leaves inner blanks alone.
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

// The parts number is a sum of bits: 1 extension, 2 name, 4 folder with its closing separator. So
// 3 gives name and extension joined by a dot, 6 = 4 + 2 the path without extension, and 0 nothing.
// The extension starts at the last dot, hence the name a.b.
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
  // A further argument replaces the separators of the path, here backslashes by slashes.
  EXPECT_EQ(Text("FILENAME(" + path + ", 7, \"/\")"), "C:/data/a.b.txt");
  // Linux paths: a dot in a folder name is no extension.
  EXPECT_EQ(Text("FILENAME(\"/home/ich/m.v2/m31.fits\", 4)"), "/home/ich/m.v2/");
  EXPECT_EQ(Text("FILENAME(\"/home/ich/m.v2/m31.fits\", 2)"), "m31");
  EXPECT_EQ(Text("FILENAME(\"/home/ich/m.v2/m31\", 1)"), "");
}

// Dates are whole day numbers in which 1 January 1900 is 1, and times are fractions of a day.
// Given one number, DATE keeps the whole part and TIME the fraction: 2.75 gives 0.75. The
// tolerance covers the rounding of 12.5 / 24.
TEST_F(FunctionTest, DatesAndTimes) {
  EXPECT_EQ(Value("DATE(2000, 1, 1)"), 36525);
  EXPECT_NEAR(Value("TIME(12, 30)"), 12.5 / 24, 1e-12);
  EXPECT_EQ(Value("TIME(2.75)"), 0.75);
  EXPECT_EQ(Value("DATE(36525.7)"), 36525);
}

// The first statement makes the selection that the next three read, so it has to come first.
// Entries count from 1, and a number past the end gives an empty text, not an error.
TEST_F(FunctionTest, FileSelection) {
  EXPECT_EQ(Printed("PRINT(SELECTFILES(\"a\", \"b\"))"), "2");
  EXPECT_EQ(Printed("PRINT(SELECTEDFILE(2))"), "b");
  EXPECT_EQ(Printed("PRINT(SELECTEDCOUNT())"), "2");
  EXPECT_EQ(Printed("PRINT(LEN(SELECTEDFILE(3)))"), "0");
}

// EVAL returns a status and not the value of the text it runs: V9 becomes 4 while V8 is 0. A
// syntax error inside the text gives -4 as an ordinary value, and the outer statement still
// succeeds.
TEST_F(FunctionTest, QueriesAndEval) {
  EXPECT_EQ(Value("GETVERSION()"), 5.57);
  EXPECT_EQ(Value("GETVERSION(1)"), 0);
  RunOk("V8 = EVAL(\"V9 = 4\")");
  EXPECT_EQ(Value("V9"), 4);
  EXPECT_EQ(Value("V8"), 0);
  RunOk("V8 = EVAL(\"V9 = (\")");
  EXPECT_EQ(Value("V8"), -4);
}

// The arguments are text, first section counted from 0, number of sections, separator and a mode.
// Without a mode the separators between the sections stay, with -1 they vanish (bc), and with 0
// the one after the last section is kept too (a,b,). A number as separator is a character code, 44
// being the comma.
TEST_F(FunctionTest, Sections) {
  const struct {
    const char *call;
    const char *expected;
  } cases[] = {
      {"SECTION(\"a,b,c\", 1, 2, \",\")", "b,c"},
      {"SECTION(\"a,b,c\", 1, 2, \",\", -1)", "bc"},
      {"SECTION(\"a,b,c\", 0, 2, \",\", 0)", "a,b,"},
      {"SECTION(\"a,b,c\", 3, 1, 44)", ""},        // skipping past the last separator
      {"SECTION(\"a,b,c\", 0, 1, \"\")", "a,b,c"}, // empty separator: the whole text
      {"SECTION(\"a::b::c\", 2, 1, \"::\")", "c"},
      {"SECTION(\"a,b\", 0, 0, \",\")", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(Text(c.call), c.expected) << c.call;
  // CR LF and LF CR each count as one line end.
  RunOk("V6 = CHR(97) + CHR(13) + CHR(10) + CHR(98) + CHR(10) + CHR(13) + CHR(99)");
  // Without further arguments one section is taken and line ends separate. If CR and LF counted
  // singly, section 1 would be the empty text between them and not b.
  EXPECT_EQ(Text("SECTION(V6, 1)"), "b");
  EXPECT_EQ(Text("SECTION(V6, 2)"), "c");
}

// The result is the number of values stored, so a skipped %*d does not count. Targets take the
// kind of what is read: V2 starts as a number and ends as the text ab.
TEST_F(FunctionTest, ScanStoresNumbersAndTexts) {
  RunOk("V1 = 0");
  RunOk("V2 = 0");
  RunOk("V3 = 0");
  RunOk("V9 = SCAN(\"12 ab\", \"%d %s\", V1, V2)");
  EXPECT_EQ(Value("V9"), 2);
  EXPECT_EQ(Value("V1"), 12);
  EXPECT_EQ(Text("V2"), "ab");
  RunOk("V9 = SCAN(\"101 x1F 7.5\", \"%o x%x%*d%g\", V1, V2, V3)");
  EXPECT_EQ(Value("V1"), 5); // base 2
  EXPECT_EQ(Value("V2"), 31);
  EXPECT_EQ(Value("V9"), 3); // %*d read 7 and stored nothing, %g then found ".5"
  EXPECT_EQ(Value("V3"), 0.5);
  RunOk("V9 = SCAN(\"abc123\", \"%[a-z]%2d\", V1, V2)");
  EXPECT_EQ(Text("V1"), "abc");
  EXPECT_EQ(Value("V2"), 12); // the width cuts the number
  // An array target takes numbers element by element.
  Arry &a = MakeArrayVar("ARR", {3});
  // ARR takes the first three numbers and the fourth moves on to V4, so one array can serve
  // several conversions.
  RunOk("V9 = SCAN(\"1,2,3,4\", \"%d,%d,%d,%d\", ARR, V4)");
  EXPECT_EQ(Value("V9"), 4);
  EXPECT_EQ(SvElementAsDouble(a.ElementPtr(std::array<int32_t, 1>{2}.data(), 0), a.Type()), 3);
  EXPECT_EQ(Value("V4"), 4);
  const struct {
    const char *call;
    const char *message;
  } errors[] = {
      {"V9 = SCAN(\"1\", \"%d\")", "Diese Funktion erwartet mindestens 3 Parameter!"},
      {"V9 = SCAN(\"1 2\", \"%d %d\", V1)", "Zu wenige Ziel-Parameter angegeben!"},
      {"V9 = SCAN(\"ab\", \"%[a-\", V1)", "Ungültige Zeichensatzangabe!"},
      {"V9 = SCAN(\"ab\", \"%q\", V1)", "Ungültige Formatangabe!"},
      {"V9 = SCAN(\"1\", \"%d\", 5)", "Ziel-Parameter kann keinen Zahlenwert aufnehmen!"},
  };
  for (const auto &e : errors) {
    EXPECT_EQ(Run(e.call), -1) << e.call;
    EXPECT_STREQ(LastScriptMessage(), e.message) << e.call;
  }
}

// A text plus a number drops that many leading characters, and a number past the end leaves an
// empty text. Between texts, + joins them and / builds a list.
TEST_F(FunctionTest, TextOperators) {
  EXPECT_EQ(Text("\"abc\" + 1"), "bc");
  EXPECT_EQ(Text("\"abc\" + 9"), "");
  EXPECT_EQ(Text("\"abc\" + \"de\""), "abcde");
  RunOk("V5 = \"x\"");
  RunOk("V5 += \"y\"");
  EXPECT_EQ(Text("V5"), "xy");
  RunOk("V5 /= \"z\"");
  EXPECT_EQ(Value("LEN(V5)"), 2); // the first entry of the list
  // A list on either side keeps all its entries.
  RunOk("V5 /= (\"p\" / \"q\")");
  RunOk("V5 /= \"r\"");
  NewStr list;
  // Text would show the first entry at most as one text, so the list is taken from the slot and
  // read entry by entry.
  list.AssignList(SvGet<const char *>(Slot("V5")));
  const char *entries[] = {"xy", "z", "p", "q", "r"};
  for (int i = 0; i < 5; ++i) {
    ASSERT_NE(list.GetEntry(i), nullptr) << i;
    EXPECT_STREQ(list.GetEntry(i), entries[i]);
  }
  EXPECT_EQ(list.GetEntry(5), nullptr);
  // += takes texts only, although "abc" + 1 is allowed as an expression.
  EXPECT_EQ(Run("V5 += 1"), -1);
  EXPECT_STREQ(LastScriptMessage(), "String-Parameter erwartet!");
}

// Without a count one match is replaced; 0 replaces none. A number in place of the search text is
// a position: from 1, XY overwrites as many characters as it has itself, b and c. With -2 and a
// length of 1, the single character e gives way to XY.
TEST_F(FunctionTest, ReplaceInTexts) {
  EXPECT_EQ(Text("REPLACE(\"aXbXc\", \"X\", \"--\")"), "a--bXc");
  EXPECT_EQ(Text("REPLACE(\"aXbXc\", \"X\", \"XX\", 5)"), "aXXbXXc"); // searches behind the insert
  EXPECT_EQ(Text("REPLACE(\"aXbXc\", \"X\", \"-\", 0)"), "aXbXc");
  EXPECT_EQ(Text("REPLACE(\"abcdef\", 1, \"XY\")"), "aXYdef");      // overwrites
  EXPECT_EQ(Text("REPLACE(\"abcdef\", -2, 1, \"XY\")"), "abcdXYf"); // from the end
}

// Written as V5.TRIM(), the function also stores its result in V5, whether or not the value of the
// call is used.
TEST_F(FunctionTest, ObjectNotationWritesTextsBack) {
  RunOk("V5 = \"  ab \"");
  RunOk("V6 = V5.TRIM()");
  EXPECT_EQ(Text("V5"), "ab");
  RunOk("V5.SUBST(1)");
  EXPECT_EQ(Text("V5"), "AB");
  RunOk("V5 = \"aXb\"");
  RunOk("V5.REPLACE(\"X\", \"-\")");
  EXPECT_EQ(Text("V5"), "a-b");
  RunOk("V6 = \"keep \"");
  RunOk("V7 = TRIM(V6)"); // the call form leaves its argument alone
  EXPECT_EQ(Text("V6"), "keep ");
}

TEST_F(FunctionTest, FileFactsAndDeletion) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "orv_fileinfo_test";
  fs::create_directories(dir);
  const fs::path file = dir / "five.txt";
  // The temporary stream closes at the end of this statement, so the five bytes are in the file
  // before its size is asked for.
  std::ofstream(file) << "12345";
  const std::string q = "\"" + file.string() + "\"";
  EXPECT_EQ(Printed("PRINT(GETFILEINFO(" + q + ", 3))"), "5");
  EXPECT_EQ(Printed("PRINT(GETFILEINFO(" + q + ", 2))"), "five.txt");
  EXPECT_EQ(Printed("PRINT(GETFILEINFO(" + q + ", 8))"), "1");
  EXPECT_EQ(Printed("PRINT(GETFILEINFO(" + q + ", 7))"), "32");
  const double today = Value("DATE()");
  out.clear();
  // The day is read from V8 and not printed, because six digits would cut off the time of day.
  RunScriptLine(("V8 = GETFILEINFO(" + q + ", 6)").c_str(), nullptr, ScriptSession::RequestCallback,
                &session, false);
  // The band reaches from today - 0.01 to today + 2.01, which leaves room for the fraction of the
  // day.
  EXPECT_NEAR(Value("V8"), today + 1, 1.01); // file days count one higher than DATE's
  const std::string missing = "\"" + (dir / "none.txt").string() + "\"";
  // For a missing file this query gives -2147483648, shown with six digits, while the size query
  // below gives -1.
  EXPECT_EQ(Printed("PRINT(GETFILEINFO(" + missing + ", 7))"), "-2.14748e+09");
  EXPECT_EQ(Printed("PRINT(GETFILEINFO(" + missing + ", 3))"), "-1");
  EXPECT_EQ(Printed("PRINT(DELETE(" + q + ", 1))"), "1");
  EXPECT_FALSE(fs::exists(file));
  // The second call finds nothing left to delete and reports 0 without failing.
  EXPECT_EQ(Printed("PRINT(DELETE(" + q + ", 1))"), "0");
  fs::remove_all(dir);
}

} // namespace

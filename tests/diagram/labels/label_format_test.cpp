/*
 * Tests label formats in two ways: the checker, which estimates the text length and reports what a
 * format uses or why it is refused, and the factory, which turns a format and a value into text.
 * Expansion first selects the alternative for the label's index and then expands only that part.
 * Expressions inside a format run through the script interpreter, so the tests also require that
 * they change no variables and stop when they ask for too much memory or time.
 */
#include "diagram/labels/label_format.h"

#include "base/text/text_routines.h"
#include "script/script_run.h"
#include "script/symbol_table.h"
#include "support/child_limits.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Checked {
  int32_t estimate;
  uint32_t flags;
  std::string message;
};

// The message is copied only after a failure, marked by a negative estimate; after a success its
// buffer is not looked at.
Checked Check(const char *format, const char *letters) {
  char message[200];
  Checked r;
  r.estimate = CheckLabelFormat(r.flags, message, sizeof message, format, letters);
  r.message = r.estimate < 0 ? message : "";
  return r;
}

// One X axis context holding a display value.
struct Fixture {
  Axis axis;
  LabelContext context;
  LabelStyle style;
  // Takes the address of context and uses style, so both have to be declared before it.
  LabelFactory factory{&context, 1, style};

  Fixture() { context.axis = &axis; }
  std::string Expand(const char *format, double value, int k = 0) {
    context.value = value;
    factory.index[0] = k;
    // The index is used twice: it picks the alternative here, and %i prints it through
    // factory.index.
    factory.Expand(SelectAlternative(format, k), false);
    return factory.text;
  }
};

} // namespace

// A format with alternatives is estimated by its longest one: %f%|%8.2f mm gives 18, since 13 + 3
// is less. Fixed text adds its length, so %x.1f m is 6 + 2 = 8.
TEST(LabelFormat, CheckerEstimatesAndFlags) {
  struct Case {
    const char *format, *letters;
    int32_t estimate;
    uint32_t flags;
  } cases[] = {
      {"%f", nullptr, 18, LabelFormatNumber},
      {"%8.2f", nullptr, 13, LabelFormatNumber},
      {"%8.2^f", nullptr, 21, LabelFormatNumber},
      {"%!", nullptr, 12, LabelFormatAutomatic},
      {"%x.1f m", "xX", 8, LabelFormatNumber | LabelFormatText},
      {"%%%i", nullptr, 19, LabelFormatText | LabelFormatIndex},
      {"%Ix3i", "xX", 18, LabelFormatIndex},
      {"%f%|%8.2f mm", nullptr, 18, LabelFormatNumber | LabelFormatText},
      {"%f%|", nullptr, 18, LabelFormatNumber},
      {"%[tt.MM.jjjj]", nullptr, 13, LabelFormatNumber},
      {"%[tttt, hh:mm]", nullptr, 18, LabelFormatNumber},
      {"%(x*2).3e", nullptr, 8, LabelFormatNumber},
      {"%-xf %+Y4.1e", "-xXyY", 18 + 1 + 9, LabelFormatNumber | LabelFormatText},
      {"\\b%y.1f", "yY", 2 + 6, LabelFormatNumber | LabelFormatText},
      {"%X", "yY", 18, 0}, // hexadecimal when X is no source here
  };
  for (const Case &c : cases) {
    const Checked r = Check(c.format, c.letters);
    EXPECT_EQ(r.estimate, c.estimate) << c.format << ": " << r.message;
    EXPECT_EQ(r.flags, c.flags) << c.format;
  }
}

// The letters decide which axes may be named, so the same source can be accepted in one case and
// refused in another. An expression is quoted with at most 40 characters, and a type character of
// several bytes is quoted whole.
TEST(LabelFormat, CheckerMessages) {
  struct Case {
    const char *format, *letters, *message;
  } cases[] = {
      {"%iz.1f", "-xXyYzZ", "Der Index der Z-Achse kann hier nicht verwendet werden!"},
      {"%iy.1f", "-xXyY", "Der Index der Y-Achse kann hier nicht verwendet werden!"},
      {"%iy.1f", "xX", "Der Index der Y-Achse kann hier nicht verwendet werden!"},
      {"%*f", nullptr,
       "Ungültiges Format-Zeichen ('*'): indirekte Breitenangaben sind nicht möglich!"},
      {"%8.*f", nullptr,
       "Ungültiges Format-Zeichen ('*'): indirekte Breitenangaben sind nicht möglich!"},
      {"ab %8", nullptr, "Das Format enthält kein Typ-Zeichen!"},
      {"%y.2f", "xX", "Die Y-Achse kann hier nicht als Quelle verwendet werden!"},
      {"%(1 + x", nullptr, "Ungültiger Ausdruck: 1 + x!"},
      {"%()f", nullptr, "Ungültiger Ausdruck: )f!"},
      {"%(12345678901234567890123456789012345678901234567890", nullptr,
       "Ungültiger Ausdruck: 1234567890123456789012345678901234567890!"},
      {"%[hh:mm", nullptr, "Unvollständiges Datum/Zeit-Format!"},
      {"%q", nullptr, "Ungültiges Typ-Zeichen im Format: 'q' ist nicht in [feEgGpP] enthalten!"},
      {"%ix.2d", "xX", "Ungültiges Typ-Zeichen im Format: 'd' ist nicht in [feEgGpP] enthalten!"},
      {"%.2ä", nullptr, "Ungültiges Typ-Zeichen im Format: 'ä' ist nicht in [feEgGpP] enthalten!"},
  };
  for (const Case &c : cases) {
    const Checked r = Check(c.format, c.letters);
    EXPECT_EQ(r.estimate, -1) << c.format;
    EXPECT_EQ(r.message, c.message) << c.format;
  }
  // The axis's own pair: an X axis accepts its index, a Y axis of a 2-D diagram has no Z.
  Axis x, y;
  // Id 1 makes this the Y axis; x keeps its default id.
  y.id = 1;
  char message[200];
  EXPECT_TRUE(CheckLabelFormat(x, "%ix.1f", message, sizeof message));
  EXPECT_FALSE(CheckLabelFormat(y, "%z.1f", message, sizeof message));
  EXPECT_STREQ(message, "Die Z-Achse kann hier nicht als Quelle verwendet werden!");
}

TEST(LabelFormat, ExpandsSourcesAndNumbers) {
  Fixture f;
  f.axis.factor = 2;
  f.axis.offset = 1;
  // Compile receives the letters that count as sources before Expand is used. Lower-case x is the
  // displayed value and upper-case X the one before factor and offset.
  ASSERT_GE(f.factory.Compile("%x.2f m", "xX"), 0);
  EXPECT_EQ(f.Expand("%x.2f m", 1.5), "1.50 m");
  EXPECT_EQ(f.Expand("%X.1f", 5), "2.0"); // (5 - 1) / 2
  EXPECT_EQ(f.Expand("%.1f", 5), "5.0");  // no source: the displayed value
  EXPECT_EQ(f.Expand("100%% \\b%i", 5, 3), "100% \\b3");
  EXPECT_EQ(f.Expand("%I. %Ix3i", 5, 3), "4.   4");
  // With 5 displayed, x * 2 - X is 10 - 2 = 8.
  EXPECT_EQ(f.Expand("%(x * 2 - X).1f", 5), "8.0");
  EXPECT_EQ(f.Expand("%(2*-x).0f", -3), "6");
  EXPECT_EQ(f.Expand("%(i+I).0f", 0, 4), "9");
  EXPECT_EQ(f.Expand("%.2^e", 1.5e9), "1.50\xC3\x97"
                                      "10\\^9\\v");
  // An unknown type character leaves the whole specification standing as text.
  EXPECT_EQ(f.Expand("%3.1q", 1), "%3.1q");
  f.style.decimalChar = ',';
  f.style.multiplyChar = "\xC2\xB7";
  f.factory.Compile("%x.2f", nullptr);
  EXPECT_EQ(f.Expand("%x.2f", 0.25), "0,25");
  EXPECT_EQ(f.Expand("%x.1^e", -2.5e-5), "-2,5\xC2\xB7"
                                         "10\\^-5\\v");
  EXPECT_EQ(f.Expand("%x.2f", 1e-9), "0"); // within the zero tolerance of the display span
  // Where x is no source letter it is the hexadecimal type.
  f.factory.Compile("%x", "yY");
  EXPECT_EQ(f.Expand("%x %4X", 255), "ff   FF");
}

TEST(LabelFormat, AlternativesTakeTurns) {
  Fixture f;
  const char *format = "%x.1f%|%x.1f m";
  // The estimate is that of the longer alternative, 6 + 2. Index 2 starts again with the first
  // one.
  ASSERT_EQ(f.factory.Compile(format, "xX"), 8);
  EXPECT_EQ(f.Expand(format, 1.5, 0), "1.5");
  EXPECT_EQ(f.Expand(format, 2.5, 1), "2.5 m");
  EXPECT_EQ(f.Expand(format, 3.5, 2), "3.5");
}

TEST(LabelFormat, AutomaticLabelsAndLogarithmicAxes) {
  Fixture f;
  f.context.decimals = 2;
  f.context.dropLeadingZero = 1;
  // Two decimals and the dropped zero turn 0.5 into .50, followed by the fixed text.
  EXPECT_EQ(f.Expand("%x! s", 0.5), ".50 s");
  EXPECT_EQ(f.Expand("%x^!", 0.5), "5.00\xC3\x97"
                                   "10\\^-1\\v");
  f.axis.type = AXIS_LOG_EXP;
  // The limits are exponents too, so this axis runs from 1 to 10000.
  f.axis.min = 0, f.axis.max = 4;
  EXPECT_EQ(f.Expand("%x!", 3), "10\\^3\\v");
  // A displayed value of a logarithmic axis is an exponent; expressions see the real value.
  EXPECT_EQ(f.Expand("%x.0f", 3), "1000");
  // x is 1000 here, not 3, so the quotient is 100.
  EXPECT_EQ(f.Expand("%(x / 10).0f", 3), "100");
  EXPECT_EQ(f.Expand("%(x - 2000)g", 3), "-1000"); // non-positive: taken as it is
  EXPECT_EQ(f.Expand("%xi", 2), "100");
}

TEST(LabelFormat, FailedExpressionsShowTheirText) {
  Fixture f;
  // The type that follows the expression is swallowed as well, and only the expression's text
  // remains between the a and the b.
  EXPECT_EQ(f.Expand("a%(x +).2fb", 1), "ax +b");
  EXPECT_EQ(f.Expand("a%(1/", 1), "a1/");
  EXPECT_EQ(f.Expand("%(UNKNOWNNAME)[hh:mm] end", 1), "UNKNOWNNAME end");
}

// Formats come from files: their expressions must not change anything.
TEST(LabelFormat, ExpressionsHaveNoSideEffects) {
  // The symbol table is shared by the whole process, so it is emptied before and after to keep
  // other tests independent.
  SymbolTable::ClearAll();
  ASSERT_EQ(RunScriptLine("VAR A = 1", nullptr, nullptr, nullptr, false), 0);
  Fixture f;
  EXPECT_EQ(f.Expand("%(ASSIGN(A, 5)).0f", 1), "ASSIGN(A, 5)");
  EXPECT_EQ(f.Expand("%(EXIT).0f", 1), "EXIT");
  // A is still 1, so the sum is 2; had the assignment above run, it would be 6.
  EXPECT_EQ(f.Expand("%(A + x).0f", 1), "2");
  SymbolTable::ClearAll();
}

// A format from a plot file that asks for 4 GB, or for a filter loop of hours, ends at once,
// shown as its text, every time.
TEST(LabelFormat, CostlyExpressionsEndQuickly) {
  // The child process may use 200 MB, while 500000000 elements of 8 bytes would need 4 GB. An
  // expansion that really tried to allocate them would fail in the child and not take the test
  // program down.
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(200u << 20), [] {
    Fixture f;
    const std::string filter = "ARRSUM(FILTER(MATRIX(1500000,1), MATRIX(1500000,1), 0))";
    bool shown = true;
    // Repeating the expansion shows that a stopped expression leaves nothing behind that changes
    // the next result.
    for (int repaint = 0; repaint < 3; ++repaint)
      shown = shown &&
              f.Expand("a%(ARRSUM(MATRIX(500000000,1))).3f", 1) == "aARRSUM(MATRIX(500000000,1))" &&
              f.Expand(("%(" + filter + ").3f").c_str(), 1) == filter;
    return shown;
  });
}

// Huge widths and precisions must neither overflow while they are parsed nor produce text of that
// length, and 5000 wide fields in one format must not push the estimate below zero.
TEST(LabelFormat, HostileFormatsStayBounded) {
  Fixture f;
  std::string wide = "%99999999999999999999.99999999999999i%9999999999x%1000000.3f";
  EXPECT_LT(f.Expand(wide.c_str(), 1).size(), 300u);
  std::string many;
  for (int i = 0; i < 5000; ++i)
    many += "%999.999^f";
  uint32_t flags;
  char message[200];
  EXPECT_GE(CheckLabelFormat(flags, message, sizeof message, many.c_str(), nullptr), 0);
  // Incomplete formats have fixed results as well: a lone percent sign stays, an open date format
  // gives nothing.
  EXPECT_EQ(f.Expand("%", 1), "%");
  EXPECT_EQ(f.Expand("%[", 1), "");
  EXPECT_EQ(f.Expand("%x.", 1), "%.");
}

TEST(LabelFormat, LineBreaksAndPowerForms) {
  // Breaks are counted per alternative and the largest count wins: one in the first, two in the
  // second.
  EXPECT_EQ(LabelFormatLineBreaks("%x.1f\\n%|a\\nb\\nc%|"), 2);
  EXPECT_EQ(LabelFormatLineBreaks("a\\\\n %%\\n"), 1); // an escaped backslash is no break
  EXPECT_EQ(LabelFormatLineBreaks(nullptr), 0);
  EXPECT_TRUE(LabelFormatHasPowerForm("%x.2^e"));
  EXPECT_TRUE(LabelFormatHasPowerForm("%x.1f%|%.1^!"));
  EXPECT_TRUE(LabelFormatHasPowerForm("%|%8.2^f"));
  // A ^ counts only inside a number specification, before its type. Behind the type, after %% or
  // within a date format it is plain text.
  EXPECT_FALSE(LabelFormatHasPowerForm("%x.2e ^"));
  EXPECT_FALSE(LabelFormatHasPowerForm("%%^ %[hh^mm]"));
}

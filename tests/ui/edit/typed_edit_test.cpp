// Binding, parsing and checking of the typed edits, and the input-error box.

#include "ui/edit/edit_test_dialog.h"

#include "base/text/text_encoding.h"
#include "ui/support/ui_fixture.h"

#include <cmath>
#include <limits>
#include <string>

namespace {

using namespace platform;
using namespace edittest;

const std::string kHead = "Ungültige Eingabe   »»»»»   ";

class TypedEdits : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dialog.Create());
    dialog.Show(SW_SHOW);
    uitest::Pump();
  }
  void TearDown() override { dialog.Destroy(0); }

  // Commits text in edit; the box (when one is expected) is answered and its text returned.
  template <class E> std::string CommitText(E &edit, const std::string &text, bool &ok) {
    edit.SetText(text);
    edit.MarkModified();
    const std::size_t before = prompts.Records().size();
    if (!edit.CheckInput(true)) {
      prompts.AnswerMessageBox(IDOK);
      ok = edit.Commit();
      EXPECT_FALSE(ok) << text;
      EXPECT_EQ(prompts.Records().size(), before + 1) << text;
      const PromptRecord &r = prompts.Records().back();
      EXPECT_EQ(r.caption, "Eingabefehler");
      EXPECT_EQ(r.icon, MB_ICONSTOP);
      EXPECT_TRUE(edit.IsModified()) << text; // still pending
      return r.text;
    }
    ok = edit.Commit();
    EXPECT_TRUE(ok) << text;
    EXPECT_FALSE(edit.IsModified());
    return {};
  }

  uitest::Prompts prompts;
  EditDialog dialog;
};

// Expected box: the input line, then the tail ("" for a valid input).
std::string Box(const std::string &shown, const std::string &tail) {
  return tail.empty() ? std::string() : kHead + shown + "   «««««\n\n" + tail;
}

TEST_F(TypedEdits, IntEditParsesExpressionsAndChecksTheUnclampedValue) {
  IntEdit &e = *dialog.intEdit;
  struct Case {
    const char *text;
    int32_t bound;  // bound variable before
    int32_t stored; // after the commit (unchanged when it fails)
    const char *tail;
  };
  const Case cases[] = {
      {"7/2", 5, 3, ""},  // a fraction passes and is cut toward zero
      {" 7 ", 5, 7, ""},  // blanks around
      {"", 5, 5, ""},     // nothing typed keeps the variable
      {"=4*2", 5, 8, ""}, // a leading '=' is skipped
      {"-", 5, 0, ""},    // a lone sign counts as an integer and gives 0
      {"2.5", 5, 5, "Hier sind nur ganzzahlige Werte erlaubt!"},
      {"1e3", 5, 5, "Hier sind nur ganzzahlige Werte erlaubt!"},
      {"+INF", 5, 5, "Hier sind nur ganzzahlige Werte erlaubt!"},
      {"101", 5, 5, "(Größter erlaubter Wert ist 100)"},
      {"-1", 5, 5, "(Kleinster erlaubter Wert ist 0)"},
      {"1/0", 5, 5, "(Größter erlaubter Wert ist 100)"},          // +INF before clamping
      {"-1/0", 5, 5, "(Kleinster erlaubter Wert ist 0)"},         // -INF
      {"10^300", 5, 5, "(Größter erlaubter Wert ist 100)"},       // far beyond the type
      {"0/0", 5, 5, "Die Werte +/-NAN sind hier nicht erlaubt!"}, // would be stored as 0
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    dialog.i32 = c.bound;
    e.Bind(&dialog.i32, 0, 100);
    bool ok = false;
    const std::string box = CommitText(e, c.text, ok);
    EXPECT_EQ(box, Box(c.text, c.tail));
    EXPECT_EQ(dialog.i32, c.stored);
    if (!ok && std::string(c.tail).starts_with("(")) {
      EXPECT_EQ(e.Value(), c.bound); // the value goes back to the variable
    }
  }
  // NaN from an expression: refused, and the value is not left at 0.
  dialog.i32 = 7;
  e.Bind(&dialog.i32, 0, 100);
  e.SetText("0/0");
  EXPECT_FALSE(e.CheckInput(true));
  EXPECT_EQ(e.Value(), 7);
}

TEST_F(TypedEdits, CommaIsRetriedOnlyWhenParsingIntegersAndWithoutAPoint) {
  // The integer check rejects 2,0 with the evaluator's text; parsing alone retries it.
  IntEdit &e = *dialog.intEdit;
  bool ok = true;
  const std::string box = CommitText(e, "2,0", ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(box.starts_with(kHead + "2,0   «««««\n\n")) << box;
  EXPECT_EQ(box.find("ganzzahlige"), std::string::npos);
  EXPECT_EQ(e.ParseText(), 2);
  // Doubles take the comma, unless a point is there too.
  DblEdit &d = *dialog.dbl;
  d.SetText("1,5");
  EXPECT_TRUE(d.Commit());
  EXPECT_EQ(dialog.d, 1.5);
  const std::string thousands = CommitText(d, "1.000,5", ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(thousands.starts_with(kHead + "1.000,5   «««««\n\n")) << thousands;
  EXPECT_EQ(dialog.d, 1.5);
}

TEST_F(TypedEdits, MembersKeepTheirTypeLimits) {
  struct Row {
    ValueEdit *edit;
    const char *text;
    const char *tail;
  };
  const Row rows[] = {
      {dialog.s32, "-2147483648", ""},
      {dialog.s32, "2147483648", "(Größter erlaubter Wert ist 2147483647)"},
      {dialog.u32, "4294967295", ""},
      {dialog.u32, "4294967296", "(Größter erlaubter Wert ist 4294967295)"},
      {dialog.u32, "-5", "Hier sind nur ganzzahlige Werte erlaubt!"},
      {dialog.u32, "0-5", "Negative Werte sind hier nicht erlaubt!"},
      {dialog.ast, "2-3", "Negative Werte sind hier nicht erlaubt!"},
      {dialog.ast, "1/0", "(Größter erlaubter Wert ist 4294967295)"},
      {dialog.s16, "-32768", ""},
      {dialog.s16, "32768", "(Größter erlaubter Wert ist 32767)"},
      {dialog.s16, "-32769", "(Kleinster erlaubter Wert ist -32768)"},
      {dialog.u16, "65535", ""},
      {dialog.u16, "65536", "(Größter erlaubter Wert ist 65535)"},
      {dialog.u16, "sqrt(0-1)", "Die Werte +/-NAN sind hier nicht erlaubt!"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.text);
    bool ok = false;
    EXPECT_EQ(CommitText(*r.edit, r.text, ok), Box(r.text, r.tail));
  }
  EXPECT_EQ(dialog.s32v, INT32_MIN);
  EXPECT_EQ(dialog.u32v, 4294967295u);
  EXPECT_EQ(dialog.s16v, -32768);
  EXPECT_EQ(dialog.u16v, 65535);
  // IntEdit stops one above the smallest int.
  IntEdit &e = *dialog.intEdit;
  e.SetRange(IntEdit::kMin, IntEdit::kMax);
  bool ok = true;
  EXPECT_EQ(CommitText(e, "-2147483648", ok),
            Box("-2147483648", "(Kleinster erlaubter Wert ist -2147483647)"));
}

TEST_F(TypedEdits, ExcludedIntervalWhenMaximumIsBelowMinimum) {
  IntEdit &e = *dialog.intEdit;
  e.Bind(&dialog.i32, 10, 5);
  bool ok = true;
  EXPECT_EQ(CommitText(e, "7", ok), Box("7", "(Nicht erlaubter Bereich ist 5 bis 10)"));
  for (const char *text : {"5", "10", "3", "12"}) {
    EXPECT_EQ(CommitText(e, text, ok), "") << text;
    EXPECT_EQ(dialog.i32, std::stoi(text));
  }
  DblEdit &d = *dialog.dbl;
  d.SetRange(1, -1);
  EXPECT_EQ(CommitText(d, "0", ok), Box("0", "(Nicht erlaubter Bereich ist -1 bis 1)"));
  EXPECT_EQ(CommitText(d, "-1", ok), "");
}

TEST_F(TypedEdits, DoubleSpecialValuesEmptyFieldsAndPrecision) {
  DblEdit &d = *dialog.dbl;
  bool ok = true;
  // Without EF_NAN: NaN refused (the value keeps it), an empty field keeps the variable.
  dialog.d = 2;
  d.Bind(&dialog.d, DblEdit::kMin, DblEdit::kMax);
  EXPECT_EQ(CommitText(d, "+NAN", ok), Box("+NAN", "Die Werte +/-NAN sind hier nicht erlaubt!"));
  EXPECT_TRUE(std::isnan(*d.Value()));
  EXPECT_EQ(CommitText(d, "", ok), "");
  EXPECT_EQ(dialog.d, 2);
  // Infinities meet the range check; the bounds are written as the field writes numbers (the
  // field was made with a small range: four digits).
  EXPECT_EQ(CommitText(d, "+INF", ok), Box("+INF", "(Größter erlaubter Wert ist 1.798e+308)"));
  EXPECT_EQ(CommitText(d, "-1/0", ok), Box("-1/0", "(Kleinster erlaubter Wert ist -1.798e+308)"));
  d.SetRange(-std::numeric_limits<double>::infinity(), 0);
  EXPECT_EQ(CommitText(d, "-INF", ok), "");
  EXPECT_EQ(dialog.d, -std::numeric_limits<double>::infinity());
  EXPECT_EQ(CommitText(d, "1", ok), Box("1", "(Größter erlaubter Wert ist 0)"));
  EXPECT_EQ(dialog.d, -std::numeric_limits<double>::infinity());
  // With EF_NAN: NaN is a value and an empty field means NaN.
  d.SetAllowNaN(true);
  d.SetRange(DblEdit::kMin, DblEdit::kMax);
  EXPECT_EQ(CommitText(d, "-NAN", ok), "");
  EXPECT_TRUE(std::isnan(dialog.d));
  dialog.d = 3;
  EXPECT_EQ(CommitText(d, "", ok), "");
  EXPECT_TRUE(std::isnan(dialog.d));
  d.Refresh();
  EXPECT_EQ(d.GetText(), "+NAN");
  // Precision: 3 for ranges whose bounds add up to at most 1000, else 4.
  struct Case {
    double min, max;
    const char *shown;
  } cases[] = {{-10, 10, "0.6667"}, {-500, 500, "0.6667"}, {0, 1001, "0.66667"}};
  for (const Case &c : cases) {
    double v = 2.0 / 3;
    DblEdit field(&dialog, 0, &v, c.min, c.max);
    EXPECT_EQ(field.FormatValue(v), c.shown);
  }
  // SetPrecision shows the value again, unless pending text fails its commit.
  d.SetAllowNaN(false);
  d.SetValue(2.0 / 3);
  d.SetPrecision(6);
  EXPECT_EQ(d.GetText(), "0.6666667");
  EXPECT_FALSE(d.IsModified());
  d.SetText("abc(");
  d.MarkModified();
  prompts.AnswerMessageBox(IDOK);
  d.SetPrecision(2);
  EXPECT_EQ(d.GetText(), "abc(");
  EXPECT_EQ(d.precision, 2);
}

TEST_F(TypedEdits, ErrorBoxCutsLongTextsAtCharacterBoundaries) {
  // 79 two-byte characters fill the double buffer; the evaluator's message about them makes the
  // box longer than its buffer.
  std::string text;
  for (int i = 0; i < 79; ++i)
    text += "ä";
  DblEdit &d = *dialog.dbl;
  bool ok = true;
  const std::string box = CommitText(d, text, ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(box.starts_with(kHead + text.substr(0, 38) + "   «««««\n\n")) << box; // 19 chars
  EXPECT_LE(box.size(), 199u);
  EXPECT_TRUE(IsValidUtf8(box));
  // The window keeps a text to its limit; a field without a window reads its caption, which
  // may be longer: too long for the check, and parsing reads what fits.
  IntEdit loose(&dialog, 0);
  loose.SetText(std::string(39, '1') + "2");
  prompts.AnswerMessageBox(IDOK,
                           kHead + std::string(19, '1') + "   «««««\n\nDie Eingabe ist zu lang!");
  EXPECT_FALSE(loose.Commit());
  EXPECT_EQ(loose.ParseText(), IntEdit::kMax); // 39 ones, clamped
  DblEdit looseDbl(&dialog, 0);
  looseDbl.SetText(text + "ä");
  EXPECT_FALSE(looseDbl.CheckInput(true));
  d.SetText(text + "ää");
  EXPECT_EQ(d.GetText(), text); // the window keeps to the limit
  IntEdit &e = *dialog.intEdit;
  // Arbitrary bytes (not UTF-8) set by the program come back as valid text.
  e.SetText(std::string("\xff\xfe\x80 1", 5));
  e.MarkModified();
  prompts.AnswerMessageBox(IDOK);
  EXPECT_FALSE(e.Commit());
  EXPECT_TRUE(IsValidUtf8(prompts.Records().back().text));
}

TEST_F(TypedEdits, BindingShowsAndClearsPendingInputStoringWritesTheVariable) {
  IntEdit &e = *dialog.intEdit;
  EXPECT_EQ(e.GetText(), "5"); // bound at set-up
  EXPECT_FALSE(e.IsModified());
  e.ShowValue(9);
  EXPECT_EQ(e.GetText(), "9");
  EXPECT_TRUE(e.IsModified()); // showing counts as pending input
  EXPECT_EQ(dialog.i32, 5);
  e.Store();
  EXPECT_EQ(dialog.i32, 9);
  EXPECT_FALSE(e.IsModified());
  e.SetText("12");
  e.StoreParsed();
  EXPECT_EQ(dialog.i32, 12);
  e.SetBoundValue(3);
  EXPECT_EQ(dialog.i32, 3);
  EXPECT_EQ(e.GetText(), "3");
  // Own storage: SetValue binds the edit's own field; the dialog's variable stays.
  e.SetValueRange(40, 0, 50);
  EXPECT_EQ(e.GetText(), "40");
  e.SetText("45");
  EXPECT_TRUE(e.Commit());
  EXPECT_EQ(e.Value(), 45);
  EXPECT_EQ(dialog.i32, 3);
  // Hidden 16-bit fields show nothing, but keep their value.
  S16Edit &s = *dialog.s16;
  s.SetValue(-12);
  s.SetHidden(true);
  EXPECT_EQ(s.GetText(), "");
  EXPECT_EQ(s.Value(), -12);
  s.SetHidden(false);
  EXPECT_EQ(s.GetText(), "-12");
  // Before the window exists only the fields change; the set-up shows a bound variable.
  EditDialog later;
  later.i32 = 77;
  later.intEdit->ShowValue(3);
  EXPECT_EQ(later.intEdit->Value(), 3);
  ASSERT_TRUE(later.Create());
  EXPECT_EQ(later.intEdit->GetText(), "77");
  later.Destroy(0);
}

} // namespace

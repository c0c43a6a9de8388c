// Tokens of the lexer and the value record's own operations.

#include "script_test_util.h"

#include "base/text/new_str.h"
#include "script/script_context.h"
#include "script/script_lexer.h"

#include <cmath>
#include <vector>

namespace {

// The number is filled for number and column tokens only; for other classes it is 0.
struct Token {
  int32_t cls;
  double number;
};

// Collects tokens up to and including the first whose class is TokEnd or below, so the closing
// token counts in the size. Ten rounds at most keep a lexer that never ends from hanging the test.
std::vector<Token> Lex(const char *text) {
  ScriptContext context(nullptr, text, nullptr, nullptr);
  context.Enter();
  ScriptLexer lx;
  lx.Start(text);
  std::vector<Token> tokens;
  for (int i = 0; i < 10; ++i) {
    const int32_t cls = lx.Next();
    tokens.push_back({cls, cls == TokNumber ? lx.number : cls == TokColumn ? lx.offset : 0});
    if (cls <= TokEnd)
      break;
  }
  return tokens;
}

TEST(ScriptLexer, ClassifiesTokens) {
  // Without blanks the sign joins INF, which leaves X, the number and the end: three tokens. With
  // blanks the plus is an operator of its own and INF a plain name.
  auto t = Lex("X+INF");
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].cls, TokFunction); // the built-in X
  EXPECT_EQ(t[1].cls, TokNumber);
  EXPECT_EQ(t[1].number, INFINITY);
  t = Lex("X + INF");
  EXPECT_EQ(t[1].cls, 14);
  EXPECT_EQ(t[2].cls, TokName);
  t = Lex("X12 X12A y3");
  EXPECT_EQ(t[0].cls, TokColumn);
  EXPECT_EQ(t[0].number, 12);
  EXPECT_EQ(t[1].cls, TokName);
  EXPECT_EQ(t[2].cls, TokColumn);
  // The apostrophe only separates digits: 1010'0101 is 165. A doubled quote stays inside its text,
  // and the trailing semicolons already give the end token.
  t = Lex("0b1010'0101 0xff \"a\"\"b\" ;;  ");
  EXPECT_EQ(t[0].number, 165);
  EXPECT_EQ(t[1].number, 255);
  EXPECT_EQ(t[2].cls, TokText);
  EXPECT_EQ(t[3].cls, TokEnd);
  t = Lex("PI V0 -NAN");
  EXPECT_EQ(t[0].cls, TokConstant);
  EXPECT_EQ(t[1].cls, TokConstant);
  EXPECT_TRUE(std::isnan(t[2].number) && std::signbit(t[2].number));
  t = Lex("a <= b");
  EXPECT_EQ(t[1].cls, 12);
}

TEST(ScriptValues, TextsAndLiterals) {
  NewStr s;
  // Offset 5 is just past the opening quote. The doubled quote becomes one, the literal after the
  // blanks is appended, and reading stops at the plus.
  ReadSourceLiteral("x = \"a\"\"b\"   \"c\" + 1", 5, s);
  EXPECT_STREQ(s.text, "a\"bc");
  ScriptValue a = SvMakeNumber(0), b = SvMakeNumber(0), c = SvMakeNumber(0);
  // A negative length takes that many characters from a longer text: -3 gives "hel".
  SvSetText(a, "hello", -3);
  EXPECT_STREQ(SvGet<const char *>(a), "hel");
  SvCopy(b, a);
  SvCopy(c, a);
  EXPECT_NE(SvGet<const char *>(b), SvGet<const char *>(a));
  SvRelease(b);
  EXPECT_EQ(b.kind, SvNumber);
  EXPECT_STREQ(SvGet<const char *>(c), "hel");
  SvSetText(a, "ab", 5); // room for the longer length
  EXPECT_STREQ(SvGet<const char *>(a), "ab");
  SvRelease(a);
  SvRelease(c);
  ScriptValue n = SvMakeNumber(0);
  EXPECT_THROW(SvTextOf(n, s), MathError);
  LazyText lazy;
  SvSetStaticText(n, "abcdef");
  lazy.Set(n);
  EXPECT_EQ(lazy.Length(), 6);
  EXPECT_EQ(lazy.At(2), 'c');
  // A negative start counts from the end: 6 - 2 = 4, and the length 10 is cut to the two
  // characters left.
  lazy.Substring(-2, 10, s);
  EXPECT_STREQ(s.text, "ef");
}

TEST(ScriptValues, ScalarsAndArrayChecks) {
  Arry one(ArrDouble, 1u), two(ArrDouble, 2u);
  one.FillLinear(4, 4);
  ScriptValue v{};
  v.kind = SvArrayVar;
  SvPut<Arry *>(v, &one);
  EXPECT_EQ(SvNumberOf(v), 4);
  SvPut<Arry *>(v, &two);
  try {
    SvNumberOf(v);
    FAIL();
  } catch (const MathError &e) {
    EXPECT_STREQ(e.Message(), "Diese Funktion benötigt einen skalaren Parameter!");
  }
  Arry empty;
  SvPut<Arry *>(v, &empty);
  EXPECT_THROW(SvArrayOf(v), MathError);
  EXPECT_FALSE(SvIsStaticArray(SvMakeNumber(1)));
  ScriptValue args[3] = {SvMakeNumber(2), SvMakeNumber(0), SvMakeNumber(3)};
  int32_t list[10];
  int n = 0;
  SvSetMissing(args[1]);
  EXPECT_EQ(SvIntegerList(args, 3, 0, list, n, 10), 1);
  EXPECT_EQ(list[1], INT32_MAX);
  args[1] = SvMakeNumber(0);
  EXPECT_THROW(SvIntegerList(args, 3, 1, list, n, 10), MathError);
  args[1] = SvMakeNumber(4);
  // With 1 as the third argument the result is the product, 2 * 4 * 3 = 24; the zero entry before
  // was refused.
  EXPECT_EQ(SvIntegerList(args, 3, 1, list, n, 10), 24);
}

} // namespace

// The headless session: line reading, statement splitting, blocks and loops, output lines,
// command files and the statement built-ins that drive them.

#include "base/array/arry.h"
#include "platform/messages.h"
#include "platform/scripted_prompter.h"
#include "script/script_test_util.h"
#include "script/script_values.h"
#include "script/session/script_session.h"
#include "script/statements/statement_builtins.h"
#include "support/child_limits.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class SessionTest : public ScriptTest {
protected:
  void SetUp() override {
    ScriptTest::SetUp();
    session.SetOutput([this](std::string_view s) { out.append(s); });
  }
  // Runs typed text and answers the output without the trailing prompt.
  std::string Run(const std::string &text, int32_t *result = nullptr) {
    out.clear();
    const int32_t r = session.RunText(text.c_str());
    if (result)
      *result = r;
    std::string s = out;
    if (s.size() >= 3 && s.compare(s.size() - 3, 3, "\r\n>") == 0)
      s.resize(s.size() - 3);
    return s;
  }
  static platform::ScriptedPrompter &Prompter() {
    return static_cast<platform::ScriptedPrompter &>(platform::GetPrompter());
  }
  ScriptSession session;
  std::string out;
};

TEST(ReaderSlot, LineEndsAndContinuations) {
  ReaderSlot r;
  r.OpenText("a\r\nb\n\rc\n\nd\\   // note\ne  \nf \\ x\ng");
  char buffer[ReaderSlot::kLineRoom + 1];
  std::vector<std::string> lines;
  int32_t n;
  while ((n = r.ReadLine(buffer)) >= 0)
    lines.emplace_back(buffer, static_cast<size_t>(n));
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "a");
  EXPECT_EQ(lines[1], "b");
  EXPECT_EQ(lines[2], "c");
  EXPECT_EQ(lines[3], "");
  // The continued line keeps stream offsets: "e" stands where it stands in the input.
  EXPECT_EQ(lines[4].substr(0, 1), "d");
  EXPECT_EQ(lines[4].back(), 'e');
  EXPECT_EQ(lines[4].size(), std::string("d\\   // note\ne").size());
  EXPECT_EQ(lines[5], "f \\ x"); // a backslash followed by text does not continue
  EXPECT_EQ(lines[6], "g");
}

TEST(OutputEscapes, LineEndPairs) {
  EXPECT_EQ(ConvertOutputEscapes("a\\r\\nb"), "a\r\nb");
  EXPECT_EQ(ConvertOutputEscapes("a\\n\\nb"), "a\r\n\r\nb");
  EXPECT_EQ(ConvertOutputEscapes("\\\\x\\t\\q"), "\\x\t\\q");
}

TEST_F(SessionTest, OutputLines) {
  EXPECT_EQ(Run(". word"), " word");
  EXPECT_EQ(Run(".. word"), "\r\n word");
  EXPECT_EQ(Run(".\"quoted\\n\""), "quoted\r\n");
}

TEST_F(SessionTest, IfElsifElseChains) {
  EXPECT_EQ(Run("V2=2\nif(V2==1){PRINT(\"a\")}\nelsif(V2==2){PRINT(\"b\")}\nelse{PRINT(\"c\")}"),
            "b");
  EXPECT_EQ(Run("V2=5\nif(V2==1){PRINT(\"a\")} elsif(V2==2){PRINT(\"b\")} else {PRINT(\"c\")}"),
            "c");
  EXPECT_EQ(Run("if(0/0){PRINT(\"nan\")}"), "nan"); // NaN counts as true
  // Block beginning on a later line.
  EXPECT_EQ(Run("if(1)\n{\nPRINT(\"late\")\n}"), "late");
}

TEST_F(SessionTest, LoopsBreakAndContinue) {
  EXPECT_EQ(Run("V1=0\nwhile(V1<3){PRINT(V1); V1+=1}"), "012");
  EXPECT_EQ(Run("V1=0; while(V1<3){V1+=1; PRINT(V1)}"), "123"); // on one typed line
  EXPECT_EQ(Run("V1=0\ndo{PRINT(V1); V1+=1} while(V1<2)\nPRINT(\"e\")"), "01e");
  EXPECT_EQ(Run("V1=0\nwhile(1){V1+=1; if(V1==3){BREAK} PRINT(V1)}\nPRINT(\"e\")"), "12e");
  EXPECT_EQ(Run("V1=0\nwhile(V1<4){V1+=1; if(V1==2){CONTINUE} PRINT(V1)}"), "134");
  EXPECT_EQ(Run("V1=0\ndo{V1+=1; if(V1==2){BREAK}} while(1)\nPRINT(V1)"), "2");
}

// Loops run their lines again on every pass: statements split at the same places each time,
// whatever quotes, comments and divisions the line holds.
TEST_F(SessionTest, LoopLinesSplitTheSameOnEveryPass) {
  struct Case {
    const char *text, *output;
  } cases[] = {
      {"V1=0\nwhile(V1<2){PRINT(\"a;{b}//c\"); V1+=1} // note; {", "a;{b}//ca;{b}//c"},
      {"V1=6\nwhile(V1>1){V1=V1/2; PRINT(V1 > 1)}", "110"},
      // The body changes the variables of its own condition and of the enclosing loop.
      {"V1=0; V2=0\nwhile(V1<3){V2=0; while(V2<V1){V2+=1; V1+=0.5}\nPRINT(V2); V1+=1}", "02"},
      // Nested loops with BREAK and CONTINUE only leave their own loop.
      {"V1=0\nwhile(V1<3){V1+=1; V2=0\nwhile(1){V2+=1; if(V2==2){CONTINUE} if(V2>3){BREAK}"
       " PRINT(V2)}\nPRINT(\"|\")}",
       "13|13|13|"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Run(c.text), c.output) << c.text;
}

// An error on a later pass stops the loop there, names the statement that failed and leaves
// the variables as that pass left them.
TEST_F(SessionTest, ErrorInsideLoopStopsAtItsStatement) {
  int32_t r = 0;
  const std::string out = Run("V1=0\nwhile(V1<5){V1+=1\nif(V1==3){V2=UNKNOWNFN(1)}\n"
                              "PRINT(V1)}\nPRINT(\"end\")",
                              &r);
  EXPECT_EQ(out.substr(0, 2), "12") << out;
  EXPECT_NE(out.find("UNKNOWNFN"), std::string::npos) << out;
  // The message is the one the statement gives when it runs once, outside a loop.
  const std::string alone = Run("V2=UNKNOWNFN(1)");
  EXPECT_NE(out.find(alone), std::string::npos) << out << " / " << alone;
  EXPECT_EQ(out.find("end"), std::string::npos) << out;
  EXPECT_EQ(Value("V1"), 3);
}

// From its second pass on a loop runs its lines from what the first pass kept: the output, the
// echo and the variables are those of reading and running every line afresh, statements are
// parsed once for the whole loop, and names that change meanwhile are looked up again.
TEST_F(SessionTest, KeptLoopLinesRunAsReadAfresh) {
  struct Case {
    const char *text, *output;
  } cases[] = {
      // The echo of every pass, '@' included, and a comment after the block.
      {"V1=0\nECHO(1)\nwhile(V1<2){@V1+=1; PRINT(V1) } // c\nECHO(0)",
       "while(V1<2);{PRINT(V1);1}\r\nwhile(V1<2);{PRINT(V1);2}\r\nwhile(V1<2);\r\n"
       "ECHO(0);\r\n"},
      // A body over several lines, output lines and a block that begins on a later line.
      {"V1=0\nwhile(V1<2)\n{\n.x\nV1+=1\nif(V1==2)\n{PRINT(V1)}\n}", "xx2"},
      // do-while loops back to the statement after "do" in the middle of a line.
      {"V1=0; do{V1+=1; PRINT(V1)} while(V1<3); PRINT(\"e\")", "123e"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Run(c.text), c.output) << c.text;

  RunOk("VAR W = 7");
  int32_t r = 0;
  const uint64_t before = ScriptParseCount();
  const std::string out =
      Run("V1=0\nwhile(V1<3){V1+=1; PRINT(W); if(V1==2){UNDEF W}}\nPRINT(\"|e|\")", &r);
  EXPECT_EQ(out.substr(0, 2), "77") << out; // the third pass finds W gone
  EXPECT_NE(out.find("Unbekanntes Symbol"), std::string::npos) << out;
  EXPECT_EQ(out.find("|e|"), std::string::npos) << out;
  EXPECT_EQ(r, kRunEnded);
  EXPECT_EQ(Value("V1"), 3);
  // "V1=0", the four statements of the loop and UNDEF; after UNDEF the three statements of the
  // last pass are parsed again.
  EXPECT_EQ(ScriptParseCount() - before, 9u);

  // A loop parses its statements once, however many passes it makes.
  auto parses = [this](int passes) {
    const uint64_t start = ScriptParseCount();
    const std::string text =
        "V1=0; V2=0\nwhile(V1<" + std::to_string(passes) + "){V2+=V1; V1+=1}\nPRINT(V2)";
    EXPECT_EQ(Run(text), std::to_string(passes * (passes - 1) / 2));
    return ScriptParseCount() - start;
  };
  ClearScriptCache();
  const uint64_t few = parses(5);
  ClearScriptCache();
  EXPECT_EQ(parses(500), few);
}

// A statement that stops the run frees the readers and their kept lines while it runs: the
// runner stops there and the next run starts afresh.
TEST_F(SessionTest, StopInsideALaterPassEndsTheRun) {
  Prompter().AnswerMessageBox(platform::IDCANCEL, "stop?");
  int32_t r = 0;
  EXPECT_EQ(
      Run("V1=0\nwhile(V1<5){V1+=1; if(V1==3){MSGBOX(\"stop?\", \"t\", 4, 1)}\nPRINT(V1)}", &r),
      "12");
  EXPECT_EQ(r, kRunEnded);
  EXPECT_EQ(Value("V1"), 3);
  EXPECT_EQ(Run("V1=0\nwhile(V1<5){V1+=1; if(V1==2){QUIT} PRINT(V1)}\nPRINT(\"e\")"), "1");
  EXPECT_EQ(Run("while(V1<4){V1+=1; PRINT(V1)}"), "34");
  // The stopping statement goes on to its end, reading its own text after the stop.
  Prompter().AnswerMessageBox(platform::IDCANCEL, "stop?");
  EXPECT_EQ(Run("V1=0\nwhile(V1<5){V1+=1; if(V1==3){V2=MSGBOX(\"stop?\", \"t\", 4, 1) + "
                "LEN(\"xyz\")}\nPRINT(V1)}"),
            "12");
  EXPECT_EQ(Value("V2"), platform::IDCANCEL + 3);
}

// A loop finds each of its kept lines again, however many lines its body spans, and a kept
// statement meets its variables in whatever kind the last pass left them.
TEST_F(SessionTest, KeptLinesAndVariablesThatChangeKind) {
  std::string text = "V1=0\nwhile(V1<3){\n";
  std::string want;
  for (int line = 0; line < 40; ++line)
    text += "PRINT(" + std::to_string(line) + ")\n";
  text += "V1+=1}";
  for (int pass = 0; pass < 3; ++pass)
    for (int line = 0; line < 40; ++line)
      want += std::to_string(line);
  EXPECT_EQ(Run(text), want);

  // T is a number on the first pass and an array afterwards: the same kept statement adds to
  // one and then to every element of the other.
  EXPECT_EQ(Run("VAR T = 1\nV1=0\nwhile(V1<3){T += 2; V1 += 1; if(V1==1){PRINT(T); "
                "T = MATRIX(2, 0, 0)}}"),
            "3");
  const ScriptValue &t = Slot("T");
  ASSERT_TRUE(SvIsArrayKind(t.kind));
  const Arry &a = *SvArrayPtr(t);
  ASSERT_EQ(a.Count(), 2u);
  for (int32_t i : {0, 1}) {
    const int32_t index[] = {i, 0};
    EXPECT_EQ(SvElementAsDouble(a.ElementPtr(index, a.Rank() - 1), a.Type()), 4) << i;
  }
}

// The statements of a kept line run one after another in the line's run: what one leaves
// (temporary arrays, a declaration's names) is gone for the next, and a condition or block
// statement that fails on a later pass fails as it does when read afresh.
TEST_F(SessionTest, KeptStatementsOfALineRunOneAfterAnother) {
  EXPECT_EQ(Run("VAR CNT = 0, TOT = 0, CR = MATRIX(1, 1, 2, 3)\n"
                "while (CNT < 4) { CNT += 1; VAR QQ = MATRIX(1, CNT, CNT) * 2; "
                "TOT += QQ[0, 1] + CR[0, 1]; UNDEF QQ }\nPRINT(TOT)"),
            "28");

  struct Case {
    const char *text, *alone; // the loop, and its failing statement run once by itself
    double count;             // CNT when the run stopped
  } cases[] = {
      // The while condition reads past the array on the fourth pass.
      {"CNT = 0\nwhile (CR[0, CNT] < 9) { CNT += 1 }\nPRINT(\"|end|\")", "TOT = CR[0, 3]", 3},
      // A misplaced ELSE runs on the second pass only.
      {"CNT = 0\nwhile (CNT < 3) { CNT += 1; if (CNT == 2) { ELSE } }\nPRINT(\"|end|\")",
       "ELSE", 2},
  };
  for (const Case &c : cases) {
    int32_t r = 0;
    const std::string out = Run(c.text, &r);
    const std::string alone = Run(c.alone);
    EXPECT_FALSE(alone.empty()) << c.alone;
    EXPECT_NE(out.find(alone), std::string::npos) << out << " / " << alone;
    EXPECT_EQ(out.find("|end|"), std::string::npos) << out;
    EXPECT_EQ(r, kRunEnded) << c.text;
    EXPECT_EQ(Value("CNT"), c.count) << c.text;
  }
}

TEST_F(SessionTest, EchoOnAndOff) {
  struct Case {
    const char *text, *output;
  } cases[] = {
      // The switch counts from the next line; each echoed line ends with a line break.
      {"ECHO(1)\nV1=2; PRINT(V1)\nECHO(0)\nV1=3", "V1=2;PRINT(V1);2\r\nECHO(0);\r\n"},
      {"ECHO(1)\n@V1=2; PRINT(V1)\nV1=1 // note\nECHO(0)",
       "2V1=1// note\r\nECHO(0);\r\n"}, // "@" silences its line; a comment is echoed
      {"ECHO(1)\nV1=1; @PRINT(V1); V1=2\nECHO(0)", "V1=1;1V1=2;\r\nECHO(0);\r\n"},
      {"ECHO(1)\nif(1){V1=5}\nif(0){V1=6}\nECHO(0)",
       "if(1);{V1=5;}\r\nif(0);\r\nECHO(0);\r\n"}, // skipped blocks are not echoed
  };
  for (const Case &c : cases)
    EXPECT_EQ(Run(c.text), c.output) << c.text;
  EXPECT_EQ(Value("V1"), 5);
}

TEST_F(SessionTest, BlockErrors) {
  int32_t r = 0;
  EXPECT_EQ(Run("}", &r), "\r\nUngepaartes '}'");
  EXPECT_EQ(r, kRunEnded);
  EXPECT_EQ(Run("if(1){V2=1", &r), "\r\nUngepaartes '{'");
  EXPECT_EQ(r, -3);
  EXPECT_EQ(Run("if(1)", &r), "\r\n'{' erwartet");
  EXPECT_EQ(r, -1);
  EXPECT_EQ(Run("if(1); V2=1", &r), "\r\n'{' erwartet");
  Prompter().AnswerMessageBox(platform::IDOK, "do {...} ohne while()");
  Run("V2=0\ndo{V2=1}\nV2=2", &r);
  EXPECT_EQ(r, kRunEnded);
  EXPECT_EQ(Value("V2"), 2); // the assignment ran before the error
  EXPECT_NE(Run("ELSE", &r).find("Falsch platzierte 'else' Anweisung!"), std::string::npos);
}

TEST_F(SessionTest, ErrorStopsTheRunAndExitEndsIt) {
  EXPECT_EQ(Run("PRINT(\"a\")\nPRINT(UNKNOWNFN(1))\nPRINT(\"zz\")").find("zz"), std::string::npos);
  EXPECT_EQ(Run("PRINT(\"a\")\nEXIT\nPRINT(\"b\")"), "a");
  EXPECT_EQ(Run("PRINT(\"a\"); QUIT; PRINT(\"b\")"), "a");
}

TEST_F(SessionTest, ExecChecksItsArguments) {
  int32_t r = 0;
  EXPECT_NE(Run("EXEC(\"a\", 1, 0, \"p\")", &r).find("Zu viele Parameter!"), std::string::npos);
  EXPECT_NE(Run("EXEC(5)", &r).find("Diese Funktion erwartet einen Dateinamen oder Befehlstext!"),
            std::string::npos);
}

TEST_F(SessionTest, ExecRunsCommandTexts) {
  struct Case {
    const char *text, *output;
    double v1;
  } cases[] = {
      // Modes 1 and 2 run the text inside the statement, which answers 1; the caller goes on.
      {"V1 = EXEC(\"PRINT(\"\"in\"\"); V2 = 7\", 1); PRINT(\"out\")", "inout", 1},
      {"V1 = EXEC(\"V3=0; while(V3<3){V3+=1; PRINT(V3)}\", 2)\nPRINT(\"e\")", "123e", 1},
      // An error inside the text stops the caller too.
      {"V1 = 5; EXEC(\"PRINT(UNKNOWNFN(1))\", 1)\nPRINT(\"nie\")",
       "\nSyntaxfehler:  PRINT(UNKNOWNFN(...   <<--  Unbekanntes Symbol", 5},
      // Option bit 0 keeps the echo on inside the text.
      {"V1 = 0; ECHO(1)\nEXEC(\"V1=2\", 1)\nECHO(0)", "EXEC(\"V1=2\", 1);\r\nECHO(0);\r\n", 2},
      {"V1 = 0; ECHO(1)\nEXEC(\"V1=3\", 1, 1)\nECHO(0)",
       "EXEC(\"V1=3\", 1, 1);V1=3;\r\n\r\nECHO(0);\r\n", 3},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Run(c.text), c.output) << c.text;
    EXPECT_EQ(Value("V1"), c.v1) << c.text;
    EXPECT_FALSE(session.Busy());
  }
  EXPECT_EQ(Value("V2"), 7);
  // Starting programs and documents is left to the window.
  EXPECT_NE(
      Run("EXEC(\"true\", 3)").find("Dieser Befehl ist im aktuellen Kontext nicht verfügbar!"),
      std::string::npos);
}

TEST_F(SessionTest, ForEachWalksEveryElement) {
  Arry &a = MakeArrayVar("ARR", {2, 2});
  for (int i = 0; i < 4; ++i)
    StoreArrayElement(a, i, i + 1);
  EXPECT_EQ(Run("ARR.FOREACH(V1, V2, V3){PRINT(V1); PRINT(V2); PRINT(V3); V1 = V1 * 10}"),
            "100201310411"); // value, then the indexes; last index fastest
  const int32_t last[] = {1, 1};
  EXPECT_EQ(SvElementAsDouble(a.ElementPtr(last, 1), a.Type()), 40); // written back
}

// The element variable goes back into the array as it is after the body, also when the body
// wrote the array itself or put another array of the same shape in its place.
TEST_F(SessionTest, ForEachWritesBackIntoTheArrayOfTheMoment) {
  struct Case {
    const char *text, *output;
  } cases[] = {
      {"VAR EL, AR = MATRIX(1, 1, 2, 3)\nAR.FOREACH(EL) { AR[0, 0] = 9 }\n"
       "AR.FOREACH(EL) { PRINT(EL) }",
       "923"},
      {"VAR EL, AR = MATRIX(1, 1, 2, 3)\n"
       "AR.FOREACH(EL) { IF (EL == 2) { AR = MATRIX(1, 7, 8, 9) } EL = EL * 10 }\n"
       "AR.FOREACH(EL) { PRINT(EL) }",
       "72090"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Run(c.text), c.output) << c.text;
    RunOk("UNDEF EL, AR");
  }

  // Passes that carry over into earlier dimensions, in arrays of several element types.
  for (ArryType type : {ArrDouble, ArrFloat, ArrInt, ArrChar}) {
    Arry &a = MakeArrayVar("CUBE", {2, 3, 2}, type);
    std::string want;
    for (int k = 0; k < 12; ++k)
      want += std::to_string(k);
    EXPECT_EQ(Run("VAR EL\nCUBE.FOREACH(EL) { PRINT(EL); EL = EL + 1 }"), want) << type;
    for (uint64_t k = 0; k < 12; ++k) {
      const int32_t index[] = {static_cast<int32_t>(k / 6), static_cast<int32_t>(k / 2 % 3),
                               static_cast<int32_t>(k % 2)};
      EXPECT_EQ(SvElementAsDouble(a.ElementPtr(index, 2), a.Type()), k + 1) << type << " " << k;
    }
    RunOk("UNDEF EL");
  }
}

// A body that gives the array more dimensions: the loop goes on over the new shape from the
// same place (it read past its cursor before).
TEST_F(SessionTest, ForEachOverAnArrayItsBodyGivesMoreDimensions) {
  MakeArrayVar("ARR", {3});
  EXPECT_EQ(Run("VAR EL, N\nARR.FOREACH(EL) { N += 1; IF (N == 1) { ARR = MATRIX(2, 2, 2, 8, 9) } "
                "}\nPRINT(N)"),
            "4");
  const Arry &a = *SvArrayPtr(Slot("ARR"));
  ASSERT_EQ(a.Rank(), 2);
  const double want[] = {0, 8, 2, 9}; // the first pass's element went into the new array
  for (int32_t k = 0; k < 4; ++k) {
    const int32_t index[] = {k / 2, k % 2};
    EXPECT_EQ(SvElementAsDouble(a.ElementPtr(index, 1), a.Type()), want[k]) << k;
  }
}

// A body that shrinks the array under its own loop ends the run with the array's message.
TEST_F(SessionTest, ForEachOverAnArrayItsBodyShrinks) {
  int32_t r = 0;
  const std::string out =
      Run("VAR EL, N, AR = MATRIX(1, 5, 6, 7)\nAR.FOREACH(EL) { N += 1; IF (N == 2) "
          "{ AR = MATRIX(1, 1) } }\nPRINT(\"end\")",
          &r);
  EXPECT_EQ(r, kRunEnded);
  EXPECT_EQ(out.find("end"), std::string::npos) << out;
  EXPECT_NE(out.find(ArryError::MessageOf(1)), std::string::npos) << out;
  EXPECT_EQ(Value("N"), 2);
  EXPECT_EQ(Run("PRINT(N)"), "2"); // the session runs on
}

TEST_F(SessionTest, LineThatFillsTheBufferAsksFirst) {
  // Exactly 4001 characters: a statement and a comment that reach the end of the buffer.
  std::string line = "V1 = 5 //";
  line.append(ReaderSlot::kLineRoom - line.size(), 'x');
  const std::string question = "Die Zeile:\n '" + line.substr(0, 50) +
                               "...'\nenthält mehr als 4000 Zeichen und kann deshalb nicht "
                               "korrekt ausgeführt werden!\nSoll die Ausführung trotzdem "
                               "fortgesetzt werden?";
  int32_t r = 0;
  Prompter().AnswerMessageBox(platform::IDNO, question);
  Run(line + "\nV2 = 7", &r);
  EXPECT_EQ(r, kRunEnded);
  EXPECT_EQ(Value("V1"), 0);
  EXPECT_EQ(Value("V2"), 0);
  ASSERT_FALSE(Prompter().Records().empty());
  EXPECT_EQ(Prompter().Records().back().caption, "Zeile in Befehlsdatei zu lang:");
  Prompter().AnswerMessageBox(platform::IDYES, question);
  Run(line + "\nV2 = 7", &r);
  EXPECT_EQ(Value("V1"), 5);
  EXPECT_EQ(Value("V2"), 7);
  // Trailing blanks do not count: a short statement padded past the room runs unasked.
  Run("V3 = 2" + std::string(ReaderSlot::kLineRoom, ' '), &r);
  EXPECT_EQ(Value("V3"), 2);
}

TEST_F(SessionTest, ClearingVariablesKeepsTheOtherKind) {
  Run("VAR NUM = 3, T = \"x\"\nHANDLE HW\nV1 = 4\nCLRVARS");
  EXPECT_EQ(SymbolTable::Find("NUM", symtab::kUis, symtab::kUie), 0);
  EXPECT_EQ(SymbolTable::Find("T", symtab::kUis, symtab::kUie), 0);
  EXPECT_GT(SymbolTable::Find("HW", symtab::kUis, symtab::kUie), 0);
  EXPECT_EQ(Value("V1"), 4); // the predeclared variables are no user variables
  Run("VAR NUM = 3\nCLRHNDLS");
  EXPECT_EQ(SymbolTable::Find("HW", symtab::kUis, symtab::kUie), 0);
  EXPECT_GT(SymbolTable::Find("NUM", symtab::kUis, symtab::kUie), 0);
  EXPECT_EQ(Value("V1"), 4);
}

TEST_F(SessionTest, TypeErrorAndHandleQueries) {
  Run("VAR T = \"x\", N = 2\nHANDLE HW, HD");
  MakeArrayVar("ARR", {3});
  SvMakeHandle(Slot("HW"), 20400, HandlePlot);
  Slot("HD").kind = SvDataSetHandle;
  SvSetHandleId(Slot("HD"), 4);
  int32_t r = 0;
  Run("V1 = T.GETTYPE()\nV2 = N.GETTYPE()\nV3 = ARR.GETTYPE()\nV4 = HW.GETTYPE()", &r);
  EXPECT_EQ(Value("V1"), 8);
  EXPECT_EQ(Value("V2"), 1);
  EXPECT_EQ(Value("V3"), 4);
  EXPECT_EQ(Value("V4"), 49); // a plot handle
  Run("V1 = HW.HANDLE()\nV2 = HD.HANDLE()", &r);
  EXPECT_EQ(Value("V1"), 20400);
  EXPECT_EQ(Value("V2"), 5); // data sets count from 1
  EXPECT_NE(Run("V1 = N.HANDLE()").find("Diese Funktion benötigt ein Handle"), std::string::npos);
  SetLastStarStatus(-7);
  Run("V1 = GETERROR()");
  EXPECT_EQ(Value("V1"), -7);
  SetLastStarStatus(0);
  Run("V1 = GETERROR()");
  EXPECT_EQ(Value("V1"), 0);
}

// A session whose pause is interrupted by Escape at once.
class EscapeDuringPause : public ScriptSession {
protected:
  void WaitPause(int32_t) override { Interrupt(); }
};

TEST_F(SessionTest, InterruptAsksBeforeStopping) {
  EscapeDuringPause s;
  std::string text;
  s.SetOutput([&text](std::string_view v) { text.append(v); });
  Prompter().AnswerMessageBox(platform::IDYES, "Pause beenden?");
  s.RunText("PAUSE(10)\nPRINT(\"a\")");
  EXPECT_NE(text.find('a'), std::string::npos); // only the pause ended
  text.clear();
  Prompter().AnswerMessageBox(platform::IDCANCEL, "Pause beenden?");
  s.RunText("PAUSE(10)\nPRINT(\"b\")");
  EXPECT_EQ(text.find('b'), std::string::npos); // Cancel ends the run
}

class CommandFileTest : public SessionTest {
protected:
  void SetUp() override {
    SessionTest::SetUp();
    // One folder per process: ctest runs the tests of this fixture side by side.
    dir =
        std::filesystem::temp_directory_path() / ("orv_cmdfile_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "sub");
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    SessionTest::TearDown();
  }
  std::string Write(const std::string &name, const std::string &text) {
    const auto path = dir / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  std::filesystem::path dir;
};

TEST_F(CommandFileTest, RunByPathAndByPlainName) {
  const std::string first = Write("sub/first.qcm", "PRINT(\"one\")\r\nV3 = 3\r\n");
  Write("sub/second.qcm", "PRINT(\"two\")\n");
  out.clear();
  EXPECT_EQ(session.RunCommandFile(first.c_str(), true, true, nullptr), 0);
  EXPECT_NE(out.find("one"), std::string::npos);
  EXPECT_EQ(Value("V3"), 3);
  // A plain name is looked up in the folder of the last command file.
  out.clear();
  EXPECT_EQ(session.RunCommandFile("second.qcm", true, true, nullptr), 0);
  EXPECT_NE(out.find("two"), std::string::npos);
  // Wildcards open the dialog with the pattern; cancelling runs nothing.
  Prompter().AnswerOpenFile(std::nullopt);
  EXPECT_EQ(session.RunCommandFile("*.qcm", true, true, nullptr), 0);
  // A missing file shows the dialog; the chosen name is remembered.
  platform::FileDialogResult chosen;
  chosen.folder = (dir / "sub").string();
  chosen.names = {"first.qcm"};
  Prompter().AnswerOpenFile(chosen);
  std::string remember;
  EXPECT_EQ(session.RunCommandFile("nothere.qcm", true, true, &remember), 1);
  EXPECT_EQ(remember, first);
}

// A file run inside a statement may parse more statements than the cache holds: the calling
// statement's own parse stays whole until it has finished.
TEST_F(CommandFileTest, ANestedFileParsingManyStatementsLeavesTheCallerWhole) {
  std::string many;
  for (int i = 0; i < 600; ++i)
    many += "V4 = " + std::to_string(i) + " + 0.5\n";
  Write("many.qcm", many);
  const std::string base = (dir / "").string();
  const std::string outer =
      Write("outer.qcm", "V5 = 1; V6 = 2\nV3 = (V5 * 10 + V6) + EXEC(\"" + base +
                             "many\") * 100 + (V6 * 1000 + V5)\nPRINT(V3)\n");
  out.clear();
  session.RunCommandFile(outer.c_str(), true, true, nullptr);
  EXPECT_NE(out.find("2113"), std::string::npos) << out;
  EXPECT_EQ(Value("V4"), 599.5);
}

TEST_F(CommandFileTest, ExecRunsNestedFilesAndErrorsStopTheCaller) {
  const std::string inner = Write("inner.qcm", "PRINT(\"in\")\nV4 = 4\n");
  Write("bad.qcm", "PRINT(\"b\")\nPRINT(UNKNOWNFN(1))\nPRINT(\"after\")\n");
  const std::string base = (dir / "").string();
  const std::string outer =
      Write("outer.qcm", "EXEC(\"" + base + "inner\")\nPRINT(\"back\")\nEXEC(\"" + base +
                             "bad\")\nPRINT(\"not reached\")\n");
  (void)inner;
  out.clear();
  session.RunCommandFile(outer.c_str(), true, true, nullptr);
  EXPECT_NE(out.find("inback"), std::string::npos) << out;
  EXPECT_EQ(Value("V4"), 4);
  EXPECT_EQ(out.find("after"), std::string::npos);
  EXPECT_EQ(out.find("not reached"), std::string::npos);
  EXPECT_FALSE(session.Busy());
}

TEST_F(CommandFileTest, ExecFindsFilesBesideTheCallingFileBeforeTheWorkingFolder) {
  std::filesystem::create_directories(dir / "work");
  Write("sub/lib.qcm", "PRINT(\"beside\")\n");
  Write("work/lib.qcm", "PRINT(\"planted\")\n");
  Write("work/only.qcm", "PRINT(\"working\")\n");
  // By name, from a command text the file runs, and a name only the working folder has.
  const std::string caller =
      Write("sub/main.qcm", "EXEC(\"lib\")\nEXEC(\"EXEC(\"\"lib.qcm\"\")\", 1)\nEXEC(\"only\")\n");
  const auto kept = std::filesystem::current_path();
  std::filesystem::current_path(dir / "work");
  out.clear();
  session.RunCommandFile(caller.c_str(), true, true, nullptr);
  const std::string fromFile = out;
  // Typed text has no calling file: the working folder comes first.
  const std::string typed = Run("EXEC(\"lib\")");
  std::filesystem::current_path(kept);
  EXPECT_NE(fromFile.find("besidebesideworking"), std::string::npos) << fromFile;
  EXPECT_EQ(fromFile.find("planted"), std::string::npos) << fromFile;
  EXPECT_EQ(typed, "planted");
}

TEST_F(CommandFileTest, FileThatRunsItselfEndsAtTheDepthLimit) {
  const std::string self = Write("self.qcm", "V1 += 1\nEXEC(\"self\")\nPRINT(\"nie\")\n");
  out.clear();
  session.RunCommandFile(self.c_str(), true, true, nullptr);
  EXPECT_EQ(out, "Befehlsdateien sind zu tief verschachtelt (mehr als 32 Ebenen)!");
  EXPECT_EQ(Value("V1"), kMaxRunDepth);
  EXPECT_FALSE(session.Busy());
  // A command text that runs itself meets the same limit.
  Run("VAR T = \"V2 += 1; EXEC(T, 1)\"\nV2 = 0; EXEC(T, 1)");
  EXPECT_EQ(Value("V2"), kMaxRunDepth - 1);
  // So does a text that evaluates itself; EVAL answers the inner failure as its value.
  EXPECT_EQ(Run("VAR U = \"EVAL(U)\"\nV3 = 1; V3 = EVAL(U)"),
            "EVAL ist zu tief verschachtelt (mehr als 32 Ebenen)!");
  EXPECT_EQ(Value("V3"), 0);
  // After the limit the session runs again as usual.
  EXPECT_EQ(Run("PRINT(\"ok\")"), "ok");
}

// A FIFO without a writer or a link to a device is never read as a command file: the open
// neither blocks nor reads without end. (A child: a blocking open ends it by its alarm.)
TEST_F(CommandFileTest, WhatIsNoRegularFileIsNoCommandFile) {
  const std::string fifo = (dir / "rohr.qcm").string(), zero = (dir / "null.qcm").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(256u << 20), [&] {
    alarm(10);
    bool ok = true;
    for (const std::string &name : {fifo, zero}) {
      Prompter().AnswerMessageBox(platform::IDOK, "Kann Befehlsdatei nicht öffnen!");
      ok = ok && !session.OpenCommandFile(name.c_str());
    }
    return ok && Prompter().PendingAnswers() == 0;
  });
}

TEST_F(CommandFileTest, LoadsWholeText) {
  const std::string name = Write("tool.qcm", "a\r\nb");
  std::string text;
  EXPECT_TRUE(session.LoadCommandFileText(name.c_str(), text));
  EXPECT_EQ(text, "a\r\nb");
  Write("empty.qcm", "");
  EXPECT_TRUE(session.LoadCommandFileText((dir / "empty.qcm").c_str(), text));
  EXPECT_EQ(text, "");
  Prompter().AnswerOpenFile(std::nullopt);
  EXPECT_FALSE(session.LoadCommandFileText("", text));
}

} // namespace

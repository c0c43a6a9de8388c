/*
 * Checks that a command line is split into words by quoting rules alone, and that a started
 * program receives its arguments intact and reports its exit code or a start error.
 */
#include "platform/shell.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

TEST(Shell, ParametersSplitLikeACommandLine) {
  using Args = std::vector<std::string>;
  struct Case {
    const char *text;
    Args args;
  };
  const Case cases[] = {
      {"", {}},
      {"  a  b\tc ", {"a", "b", "c"}},
      {R"("C:\Bilder mit Leer\m31.fit" -x)", {R"(C:\Bilder mit Leer\m31.fit)", "-x"}},
      {R"(a\\b "c\"d" e\\\"f)", {R"(a\\b)", R"(c"d)", R"(e\"f)"}},
      {R"(x\\"y z")", {R"(x\y z)"}},
      {R"("Zitat ""innen"" ende")", {R"(Zitat "innen" ende)"}},
      {R"("" leer)", {"", "leer"}},
      {"; rm -rf /", {";", "rm", "-rf", "/"}}, // no shell: just words
  };
  for (const Case &c : cases)
    EXPECT_EQ(SplitArguments(c.text), c.args) << c.text;
}

TEST(Shell, ProgramsGetTheirArgumentsUnchanged) {
  // The argument reaches the program as one word, quotes and semicolon included.
  ProcessSpec check{"/bin/sh",
                    {"-c", R"(test "$1" = 'a b;"c"' && exit 7; exit 1)", "sh", R"(a b;"c")"},
                    "",
                    true};
  const ProcessResult r = StartProcess(check);
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.exitCode, 7);

  const ProcessResult missing = StartProcess({"/nonexistent/program", {}, "", true});
  EXPECT_FALSE(missing.started);
  EXPECT_FALSE(missing.error.empty());
  EXPECT_FALSE(StartProcess({}).started);
}

} // namespace
} // namespace platform

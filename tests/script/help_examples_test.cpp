// The statements and fit formulas the help pages show a user are taken by the program: each one
// runs as a command file of its own (formulas through SETMODEL of a fit window), and those the
// page marks as wrong fail. A page's code is shown as written: no markup inside it.
//
// Markup of the pages: <pre class="befehle"> a whole example, <code class="befehl"> a statement
// or expression in the text (data-wert="8": it prints 8), <code|pre class="formel"> a fit formula
// (data-var="xm = 0, w = 1": the right side of y, with these parameters); the class "falsch"
// marks what the program refuses; data-antwort and data-fenster as on the reference pages.

#include "driver_run.h"
#include "help_markup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kBook =
    fs::path(ORV_TEST_DATA_DIR).parent_path().parent_path() / "share" / "orvalis" / "help";

// A <pre> or <code> element of a page: its attribute text and its raw content.
struct CodeElement {
  std::string page, tag, attributes, content;
  bool HasClass(const std::string &name) const {
    static const std::regex classes(" class=\"([^\"]*)\"");
    std::smatch m;
    if (!std::regex_search(attributes, m, classes))
      return false;
    std::istringstream words(m[1]);
    for (std::string w; words >> w;)
      if (w == name)
        return true;
    return false;
  }
  bool Classless() const { return attributes.find("class=") == std::string::npos; }
};

std::vector<CodeElement> CodeElements(const fs::path &page) {
  const std::string text = helpmarkup::ReadText(page);
  std::vector<CodeElement> out;
  for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
    for (const std::string tag : {"pre", "code"}) {
      const size_t nameEnd = at + 1 + tag.size();
      if (text.compare(at + 1, tag.size(), tag) != 0 || nameEnd >= text.size() ||
          (text[nameEnd] != '>' && text[nameEnd] != ' '))
        continue;
      const size_t open = text.find('>', at);
      const size_t close = text.find("</" + tag + ">", open);
      if (open == std::string::npos || close == std::string::npos)
        continue;
      out.push_back({fs::relative(page, kBook).string(), tag, text.substr(nameEnd, open - nameEnd),
                     text.substr(open + 1, close - open - 1)});
      at = close;
    }
  }
  return out;
}

bool IsDeclaration(const std::string &line) {
  std::string upper;
  for (char c : line.substr(0, 7))
    upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper.starts_with("VAR ") || upper.starts_with("HANDLE ");
}

struct PageRun {
  std::string page, shown, file, options;
  bool refused = false; // the page marks it as wrong
  std::string value;    // what it prints, when the page says so
  bool formula = false;
  DriverRun result;
};

// The runs of one page. Statements in the text run after the declarations the page makes
// (VAR and HANDLE lines), as a reader would have typed them first.
std::vector<PageRun> RunsOf(const std::vector<CodeElement> &elements) {
  std::vector<std::string> declarations;
  for (const CodeElement &e : elements)
    if (e.HasClass("befehl") || e.HasClass("befehle")) {
      std::istringstream lines(helpmarkup::Unescape(e.content));
      for (std::string line; std::getline(lines, line);)
        if (IsDeclaration(line))
          declarations.push_back(line);
    }
  std::vector<PageRun> runs;
  for (const CodeElement &e : elements) {
    PageRun r;
    r.page = e.page;
    r.shown = helpmarkup::Unescape(e.content);
    r.options = helpmarkup::DriverOptions(e.attributes);
    r.refused = e.HasClass("falsch");
    bool valued = false;
    r.value = helpmarkup::DataAttribute(e.attributes, "wert", &valued);
    if (e.HasClass("befehle")) {
      r.file = r.shown;
    } else if (e.HasClass("befehl")) {
      if (valued) {
        r.file = "PRINT(" + r.shown + ")\n";
      } else {
        for (const std::string &d : declarations)
          if (d != r.shown)
            r.file += d + "\n";
        r.file += r.shown + "\n";
      }
    } else if (e.HasClass("formel")) {
      r.formula = true;
      bool declared = false;
      const std::string vars = helpmarkup::DataAttribute(e.attributes, "var", &declared);
      std::string formula = declared ? "Var " + vars + ";\n y = " + r.shown + ";" : r.shown;
      EXPECT_EQ(formula.find('"'), std::string::npos) << e.page << ": " << r.shown;
      std::string escaped;
      for (char c : formula)
        escaped += c == '\n'   ? std::string("\\r\\n")
                   : c == '\r' ? std::string()
                               : std::string(1, c);
      r.file =
          "HANDLE F = FIT()\nIF(F.SETMODEL(\"" + escaped + "\") == 0) {\n  PRINT(GETERROR())\n}\n";
    } else {
      continue;
    }
    runs.push_back(r);
  }
  return runs;
}

TEST(HelpExamples, CodeOnThePagesIsShownAsWrittenAndMarkedForWhatItIs) {
  const std::regex looksLikeCode(R"(\(|=|\w\s*[-+*/^%]+\s*\w)");
  size_t marked = 0;
  for (const fs::path &page : helpmarkup::Pages(kBook, true)) {
    const bool reference = page.parent_path().filename() == "sprache";
    for (const CodeElement &e : CodeElements(page)) {
      // A "**" or "*" taken as emphasis leaves tags where the operator stood.
      EXPECT_EQ(e.content.find('<'), std::string::npos)
          << e.page << ": markup inside <" << e.tag << ">: " << e.content;
      marked += e.HasClass("befehl") || e.HasClass("befehle") || e.HasClass("formel");
      // The reference's own examples are checked with their output; elsewhere a whole example
      // and anything that reads as a statement or formula says what it is.
      if (reference || !e.Classless())
        continue;
      EXPECT_NE(e.tag, "pre") << e.page << ": an example without its class:\n" << e.content;
      EXPECT_FALSE(std::regex_search(e.content, looksLikeCode))
          << e.page << ": code without its class: " << e.content;
    }
  }
  EXPECT_GT(marked, 20u);
}

TEST(HelpExamples, StatementsAndFitFormulasOfThePagesAreAcceptedUnlessMarkedWrong) {
  std::vector<PageRun> runs;
  for (const fs::path &page : helpmarkup::Pages(kBook, true)) {
    std::vector<PageRun> more = RunsOf(CodeElements(page));
    runs.insert(runs.end(), more.begin(), more.end());
  }
  ASSERT_GT(runs.size(), 20u);
  ASSERT_TRUE(std::any_of(runs.begin(), runs.end(), [](const PageRun &r) { return r.formula; }));
  ASSERT_TRUE(std::any_of(runs.begin(), runs.end(), [](const PageRun &r) { return r.refused; }));
  std::vector<DriverJob> jobs;
  for (const PageRun &r : runs)
    jobs.push_back({r.file, r.options});
  const std::vector<DriverRun> results = RunDriverJobs(jobs);
  for (size_t i = 0; i < runs.size(); ++i)
    runs[i].result = results[i];
  for (const PageRun &r : runs) {
    const std::string where = r.page + ": " + r.shown + "\n" + r.result.output;
    if (r.formula) {
      // SETMODEL refused it when the reason was printed.
      EXPECT_EQ(r.result.status, 0) << where;
      EXPECT_EQ(r.result.output.empty(), !r.refused) << where;
    } else {
      EXPECT_EQ(r.result.status, r.refused ? 1 : 0) << where;
      if (!r.value.empty()) {
        EXPECT_EQ(r.result.output, r.value) << where;
      }
    }
  }
}

} // namespace

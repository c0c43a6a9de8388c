// The command-language reference of the help (share/orvalis/help/sprache): every name of the
// symbol table has an entry, every example prints what its page says when run as a command file,
// and the links between the pages resolve.

#include "driver_run.h"
#include "help_markup.h"
#include "script/symbol_table.h"
#include "support/office.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kDir =
    fs::path(ORV_TEST_DATA_DIR) / ".." / ".." / "share" / "orvalis" / "help" / "sprache";

std::string Upper(std::string s) {
  for (char &c : s)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// keywords.txt: "NAME=file.html" or "NAME=file.html#anchor", one a line.
std::map<std::string, std::string> Keywords() {
  std::map<std::string, std::string> map;
  std::istringstream in(helpmarkup::ReadText(kDir / "keywords.txt"));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    const size_t eq = line.find('=');
    if (eq != std::string::npos && eq > 0)
      map[Upper(line.substr(0, eq))] = line.substr(eq + 1);
  }
  return map;
}

// The part of a page that belongs to the entry with the given anchor (up to the next heading
// of its level), or the whole page without an anchor; empty when the anchor is absent.
std::string EntryText(const std::string &page, const std::string &anchor) {
  if (anchor.empty())
    return page;
  const size_t at = page.find("id=\"" + anchor + "\"");
  if (at == std::string::npos)
    return {};
  const size_t end = page.find("<h2", at);
  return page.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Every name the user can type for a built-in, a keyword or a constant.
std::vector<std::string> SymbolNames() {
  std::vector<std::string> names;
  auto add = [&names](int32_t first, int32_t end) {
    for (int32_t i = first; i < end; ++i)
      if (SymbolTable::At(i).name[0])
        names.emplace_back(SymbolTable::At(i).name);
  };
  add(symtab::kScs + 1, symtab::kThis); // constants and keywords
  add(symtab::kSfs + 1, symtab::kSfe);  // built-ins
  return names;
}

TEST(LanguageReference, EveryNameOfTheSymbolTableHasAnEntryWithAnExample) {
  const auto keywords = Keywords();
  const std::vector<std::string> names = SymbolNames();
  ASSERT_EQ(names.size(), 20u + 9u + 266u);
  size_t builtins = 0;
  for (const std::string &name : names) {
    const auto it = keywords.find(name);
    if (it == keywords.end()) {
      ADD_FAILURE() << name << " fehlt in keywords.txt";
      continue;
    }
    const size_t hash = it->second.find('#');
    const std::string file = it->second.substr(0, hash);
    const std::string anchor = hash == std::string::npos ? "" : it->second.substr(hash + 1);
    ASSERT_TRUE(fs::exists(kDir / file)) << name << ": " << file;
    const std::string entry = EntryText(helpmarkup::ReadText(kDir / file), anchor);
    EXPECT_FALSE(entry.empty()) << name << ": no anchor " << anchor << " in " << file;
    // A built-in's entry shows its call and an example.
    const int32_t index = SymbolTable::IndexOf(name.c_str());
    if (index > symtab::kSfs && index < symtab::kSfe) {
      ++builtins;
      EXPECT_NE(entry.find("class=\"beispiel\""), std::string::npos) << name << ": no example";
      EXPECT_NE(entry.find("class=\"aufruf\""), std::string::npos) << name << ": no call form";
    }
  }
  EXPECT_EQ(builtins, 266u);
}

struct Example {
  std::string page, code, output, options;
  bool fails = false; // ends with an error message (and the run's failure status)
  std::string needs;  // "office": runs only where the spreadsheet office is installed
};

std::vector<Example> Examples() {
  // <pre class="beispiel" [data-fenster="plot image"] [data-antwort="box:6"] [data-fehler="1"]
  // [data-braucht="office"]>code</pre>, then <pre class="ausgabe">: the windows to open first,
  // the answers of the prompts it shows, whether it ends with an error, what it needs installed.
  const std::regex pair("<pre class=\"beispiel\"((?: data-[a-z]+=\"[^\"]*\")*)>([^<]*)</pre>\\s*"
                        "<pre class=\"ausgabe\">([^<]*)</pre>");
  std::vector<Example> examples;
  for (const fs::path &page : helpmarkup::Pages(kDir, false)) {
    const std::string text = helpmarkup::ReadText(page);
    for (std::sregex_iterator it(text.begin(), text.end(), pair), end; it != end; ++it) {
      Example e;
      e.page = page.filename().string();
      e.code = helpmarkup::Unescape((*it)[2]);
      e.output = helpmarkup::Unescape((*it)[3]);
      const std::string attributes = (*it)[1];
      helpmarkup::DataAttribute(attributes, "fehler", &e.fails);
      e.needs = helpmarkup::DataAttribute(attributes, "braucht");
      e.options = helpmarkup::DriverOptions(attributes);
      examples.push_back(e);
    }
    // Every example is followed by what it prints.
    size_t count = 0;
    for (size_t at = text.find("class=\"beispiel\""); at != std::string::npos;
         at = text.find("class=\"beispiel\"", at + 1))
      ++count;
    size_t paired = 0;
    for (const Example &e : examples)
      paired += e.page == page.filename().string();
    EXPECT_EQ(count, paired) << page.filename() << ": an example without its output";
  }
  return examples;
}

TEST(LanguageReference, ExamplesPrintWhatThePagesSay) {
  const std::vector<Example> examples = Examples();
  ASSERT_GT(examples.size(), 266u);
  const bool office = officetest::OfficeMissing().empty();
  std::vector<DriverJob> jobs;
  for (const Example &e : examples)
    jobs.push_back({e.code, e.options, !e.needs.empty() && !office});
  const std::vector<DriverRun> runs = RunDriverJobs(jobs);
  for (size_t i = 0; i < examples.size(); ++i) {
    const Example &e = examples[i];
    if (!e.needs.empty() && !office)
      continue;
    std::string output;
    for (char c : runs[i].output)
      if (c != '\r')
        output += c;
    EXPECT_EQ(output, e.output) << e.page << ":\n" << e.code;
    EXPECT_EQ(runs[i].status, e.fails ? 1 : 0) << e.page << ":\n" << e.code;
  }
}

TEST(LanguageReference, PagesHaveTitlesAndTheirLinksResolve) {
  const std::regex href("href=\"([^\"]*)\"");
  for (const fs::path &page : helpmarkup::Pages(kDir, false)) {
    const std::string text = helpmarkup::ReadText(page);
    EXPECT_NE(text.find("<title>"), std::string::npos) << page.filename();
    EXPECT_NE(text.find("charset=\"utf-8\""), std::string::npos) << page.filename();
    EXPECT_NE(text.find("href=\"../index.html\""), std::string::npos)
        << page.filename() << ": no link to the contents";
    for (std::sregex_iterator it(text.begin(), text.end(), href), end; it != end; ++it) {
      const std::string link = (*it)[1];
      if (link.rfind("http", 0) == 0)
        continue;
      const size_t hash = link.find('#');
      const std::string file = link.substr(0, hash);
      const std::string anchor = hash == std::string::npos ? "" : link.substr(hash + 1);
      const fs::path target = file.empty() ? page : kDir / file;
      // The contents above this folder belong to the help as a whole; checked where present.
      if (file.rfind("../", 0) == 0 && !fs::exists(target))
        continue;
      ASSERT_TRUE(fs::exists(target)) << page.filename() << ": " << link;
      if (!anchor.empty()) {
        EXPECT_NE(helpmarkup::ReadText(target).find("id=\"" + anchor + "\""), std::string::npos)
            << page.filename() << ": " << link;
      }
    }
  }
}

} // namespace

// Help pages of a hand-made book far beyond any help page: pictures 5 000 000 px high, a cell
// spanning 20 000 columns in 1 300 rows, 40 000 style rules, 1 000 pictures of 20 000 x
// 20 000 px, a letter with 500 000 accents, lines 5 000 000 px high by their style, cells with
// two spans, margins of 9e6 px, 8 000 lines of 2 000 px type, 1 000 imports of a style sheet.
// Each is shown as a user meets it: in the help window, as the pop-up of a control and by the
// first full-text search over the book. Reported are the shortest run of the three and the
// growth of the peak resident size.
//
// BM_HelpLargeFolder: hand-made folders of many large files: one page of 4 MiB under 400 names
// (hard links, 4 MiB on disk), 100 sparse pages of 4 MiB, one keyword list of 4 MiB in 400
// folders; the same three steps, with a shipped page among them.

#include "bench_client.h"
#include "bench_timing.h"

#include "platform/help.h"
#include "platform/window.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Repeat(const std::string &piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += piece;
  return text;
}

std::string HostilePage(int which) {
  const std::string title = "<title>Seite</title>";
  switch (which) {
  case 0:
    return title + Repeat("<img src=\"bild.png\" width=\"10\" height=\"5000000\"><br>", 2);
  case 1:
    return title + "<table>" + Repeat("<tr><td colspan=\"20000\">x</td></tr>", 1300);
  case 2:
    return title + "<style>" + Repeat("*{color:red}", 40000) + "</style>" +
           Repeat("<p>Absatz</p>", 1000);
  case 3:
    return title + Repeat("<img src=\"bild.png\" width=\"20000\" height=\"20000\">", 1000);
  case 4:
    return title + "<p>a" + Repeat("\xCC\x81", 500000) + "</p>";
  case 5:
    return title + "<p style=\"line-height:5000000px\">a<br>b<br>c</p>";
  case 6:
    return title + "<table>" + Repeat("<tr><td colspan=\"1\" colspan=\"20000\">x</td></tr>", 1300);
  case 7:
    return title + Repeat("<p style=\"margin-top:9e6px\">a</p>", 2);
  case 8:
    return title + "<pre style=\"font-size:2000px\">" + Repeat("x\n", 8000) + "</pre>";
  default: {
    std::string imports;
    for (int i = 0; i < 1000; ++i)
      imports += "@import url(regeln.css#" + std::to_string(i) + ");";
    return title + "<style>" + imports + "</style>" + Repeat("<p>Absatz</p>", 1000);
  }
  }
}

const char *const kNames[] = {"tall pictures", "spans",       "style rules", "many pictures",
                              "accents",       "line height", "two spans",   "exponent margins",
                              "large type",    "imports"};

// A folder of the run's own below the temporary folder, with the book's folder Orvalis in it,
// removed at the end: benchmark processes running at once never write into each other's book.
class BookFolder {
public:
  BookFolder() {
    std::string pattern = (fs::temp_directory_path() / "orvalis-help-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data())) {
      path_ = pattern;
      made_ = fs::create_directory(path_ / "Orvalis");
    }
  }
  ~BookFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  // Empty when the folder could not be made.
  fs::path Path() const { return made_ ? path_ : fs::path(); }

private:
  fs::path path_;
  bool made_ = false;
};

// The book of folder/Orvalis as a user meets it, read again each run: topic 7692 in the window,
// 5004 as the pop-up of a control and the first search for "seite", which finds at least
// `found` pages. Reports the shortest run and the growth of the peak resident size.
void MeasureBook(benchmark::State &state, const fs::path &folder, std::size_t found) {
  auto request = [&](unsigned command) {
    platform::HelpRequest r;
    r.command = command;
    r.file = (folder / "Orvalis.chm").string();
    return r;
  };
  platform::Window dialog;
  platform::Window field(&dialog, 1115);
  bool ok = true;
  auto run = [&] {
    platform::ShowHelp(request(platform::HELP_QUIT)); // the book is read again
    platform::HelpRequest window = request(platform::HELP_CONTEXT);
    window.context = 7692;
    platform::HelpRequest popup = request(platform::HELP_CONTEXTMENU);
    popup.table = {{1115, 5004}, {0, 0}};
    popup.window = field.GetHandle();
    ok = platform::ShowHelp(window) && platform::ShowHelp(popup) &&
         platform::SearchHelp("seite").size() >= found && ok;
  };
  bench::MinTimes times;
  bench::ResetPeak();
  const long before = bench::PeakKb();
  for (auto _ : state)
    times.Time(run);
  state.counters["min s"] = times.wall;
  state.counters["peak MB"] = static_cast<double>(bench::PeakKb() - before) / 1024.0;
  if (!ok)
    state.SkipWithError("a page was not shown");
  platform::ShowHelp(request(platform::HELP_QUIT));
}

void BM_HelpHostilePage(benchmark::State &state) {
  EnsureApplication();
  const BookFolder own;
  const fs::path folder = own.Path();
  if (folder.empty()) {
    state.SkipWithError("no folder of its own for the book");
    return;
  }
  const std::string page = HostilePage(static_cast<int>(state.range(0)));
  for (const char *name : {"7692.html", "5004.html"})
    std::ofstream(folder / "Orvalis" / name) << page;
  std::ofstream(folder / "Orvalis" / "regeln.css") << Repeat("p{color:red}", 64);
  std::ofstream(folder / "Orvalis" / "index.html") << "<h1>Inhalt</h1>";
  state.SetLabel(kNames[state.range(0)]);
  MeasureBook(state, folder, 2);
}
BENCHMARK(BM_HelpHostilePage)->DenseRange(0, 9)->Iterations(2)->Unit(benchmark::kMillisecond);

void MakeLargeFolder(const fs::path &book, int which) {
  const std::size_t fourMiB = std::size_t{4} << 20;
  switch (which) {
  case 0:
    std::ofstream(book / "gross.html") << "<title>Gross</title>" << std::string(fourMiB - 64, 'x');
    for (int i = 0; i < 400; ++i)
      fs::create_hard_link(book / "gross.html", book / ("gross" + std::to_string(i) + ".html"));
    break;
  case 1:
    for (int i = 0; i < 100; ++i) {
      const fs::path page = book / ("leer" + std::to_string(i) + ".html");
      std::ofstream(page) << "<title>Leer</title>";
      fs::resize_file(page, fourMiB);
    }
    break;
  default: {
    std::string list;
    while (list.size() < fourMiB - 64)
      list += "Wort" + std::to_string(list.size()) + "=../7692.html\n";
    for (int i = 0; i < 400; ++i) {
      const fs::path part = book / ("teil" + std::to_string(i));
      fs::create_directories(part);
      if (i == 0)
        std::ofstream(part / "keywords.txt") << list;
      else
        fs::create_hard_link(book / "teil0" / "keywords.txt", part / "keywords.txt");
    }
  }
  }
}

const char *const kFolders[] = {"400 names of a 4 MiB page", "100 sparse 4 MiB pages",
                                "a 4 MiB keyword list in 400 folders"};

void BM_HelpLargeFolder(benchmark::State &state) {
  EnsureApplication();
  const BookFolder own;
  const fs::path folder = own.Path();
  if (folder.empty()) {
    state.SkipWithError("no folder of its own for the book");
    return;
  }
  std::ofstream(folder / "Orvalis" / "index.html") << "<h1>Inhalt</h1>";
  std::ofstream(folder / "Orvalis" / "7692.html") << "<title>Seite</title><h1>Hilfe</h1>";
  std::ofstream(folder / "Orvalis" / "5004.html") << "<title>Seite</title><h1>Kurz</h1>";
  MakeLargeFolder(folder / "Orvalis", static_cast<int>(state.range(0)));
  state.SetLabel(kFolders[state.range(0)]);
  MeasureBook(state, folder, 2);
}
BENCHMARK(BM_HelpLargeFolder)->DenseRange(0, 2)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

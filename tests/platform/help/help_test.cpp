#include "platform/help.h"
#include "support/child_limits.h"
#include "support/test_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>

namespace platform {
namespace {

using test::TestWindow;

TEST(Help, RecordingSinkKeepsTheRequests) {
  RecordingHelpSink sink;
  HelpSink *previous = SetHelpSink(&sink);
  TestWindow dialog;
  TestWindow field(&dialog, 1115);

  HelpRequest context;
  context.command = HELP_CONTEXT;
  context.window = dialog.GetHandle();
  context.file = "/opt/orvalis/Orvalis.chm";
  context.context = 7692;
  EXPECT_TRUE(ShowHelp(context));

  HelpRequest control;
  control.command = HELP_WM_HELP;
  control.window = field.GetHandle();
  control.table = {{1111, 5006}, {1115, 5004}, {0, 0}, {1115, 9999}};
  EXPECT_TRUE(ShowHelp(control));

  sink.SetAnswer(false); // no help file
  HelpRequest keyword;
  keyword.command = HELP_KEY;
  keyword.keyword = "Datensatz";
  EXPECT_FALSE(ShowHelp(keyword));

  ASSERT_EQ(sink.Requests().size(), 3u);
  EXPECT_EQ(sink.Requests()[0].context, 7692u);
  EXPECT_EQ(sink.Requests()[0].file, "/opt/orvalis/Orvalis.chm");
  const HelpRequest &seen = sink.Requests()[1];
  EXPECT_EQ(seen.controlId, 1115);
  EXPECT_EQ(seen.table.size(), 2u); // cut at the terminating entry
  EXPECT_EQ(seen.TableContext(), 5004);
  EXPECT_EQ(sink.Requests()[2].keyword, "Datensatz");
  SetHelpSink(previous);
}

class HelpBook : public ::testing::Test {
protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() /
             ("orvalis-help-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(folder / "Orvalis");
    Write("index.html", "<h1>Inhalt</h1>");
    Write("7692.html", "<h1>Hilfe verwenden</h1>");
    Write("5004.html", "<h1>Wiederherstellen</h1>");
    Write("keywords.txt", "Datensatz = 7692.html\nFremd=../../etc/passwd\n");
  }
  void TearDown() override {
    HelpRequest quit;
    quit.command = HELP_QUIT;
    ShowHelp(quit);
    std::filesystem::remove_all(folder);
  }
  // The book as SetUp writes it, read again at the next request.
  void NewBook() {
    HelpRequest quit;
    quit.command = HELP_QUIT;
    ShowHelp(quit);
    std::filesystem::remove_all(folder / "Orvalis");
    SetUp();
  }
  void Write(const std::string &name, const std::string &text) {
    std::ofstream(folder / "Orvalis" / name) << text;
  }
  // A file of the book the program ships, as it is written.
  static std::string Shipped(const std::string &name) {
    const std::filesystem::path repo =
        std::filesystem::path(ORV_TEST_DATA_DIR).parent_path().parent_path();
    std::ifstream in(repo / "share" / "orvalis" / "help" / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  HelpRequest Request(unsigned command) {
    HelpRequest r;
    r.command = command;
    r.file = (folder / "Orvalis.chm").string(); // the book beside it, named by its stem
    return r;
  }
  bool Context(std::uint32_t id) {
    HelpRequest r = Request(HELP_CONTEXT);
    r.context = id;
    return ShowHelp(r);
  }
  bool Keyword(const std::string &word) {
    HelpRequest r = Request(HELP_KEY);
    r.keyword = word;
    return ShowHelp(r);
  }
  // The pop-up topic of a dialog's field.
  bool Popup(int id) {
    TestWindow dialog;
    TestWindow field(&dialog, 1115);
    HelpRequest r = Request(HELP_CONTEXTMENU);
    r.table = {{1115, id}, {0, 0}};
    r.window = field.GetHandle();
    return ShowHelp(r);
  }
  // The topic's file, and its anchor when file names one.
  static bool Shows(const std::string &file) {
    std::string topic = CurrentHelpTopic();
    if (file.find('#') == std::string::npos)
      topic = topic.substr(0, topic.find('#'));
    return topic.size() >= file.size() &&
           topic.compare(topic.size() - file.size(), file.size(), file) == 0;
  }
  std::filesystem::path folder;
};

TEST_F(HelpBook, HelpWindowShowsTopicsOfTheBook) {
  HelpRequest r = Request(HELP_CONTEXT);
  r.context = 7692;
  EXPECT_TRUE(ShowHelp(r));
  EXPECT_TRUE(Shows("/Orvalis/7692.html"));
  r.context = 1234; // no such topic
  EXPECT_FALSE(ShowHelp(r));

  EXPECT_TRUE(ShowHelp(Request(HELP_CONTENTS)));
  EXPECT_TRUE(Shows("/index.html"));

  HelpRequest key = Request(HELP_KEY);
  key.keyword = "datensatz";
  EXPECT_TRUE(ShowHelp(key));
  EXPECT_TRUE(Shows("/7692.html"));
  key.keyword = "Unbekannt"; // the index instead
  EXPECT_TRUE(ShowHelp(key));
  EXPECT_TRUE(Shows("/index.html"));
  key.keyword = "Fremd"; // a link out of the book leads nowhere
  EXPECT_TRUE(ShowHelp(key));
  EXPECT_TRUE(Shows("/index.html"));

  TestWindow dialog;
  TestWindow restore(&dialog, 1115), other(&dialog, 1000);
  HelpRequest table = Request(HELP_CONTEXTMENU);
  table.table = {{1111, 5006}, {1115, 5004}, {0, 0}};
  table.window = restore.GetHandle();
  EXPECT_TRUE(ShowHelp(table));
  EXPECT_TRUE(Shows("/5004.html"));
  table.window = other.GetHandle();
  EXPECT_FALSE(ShowHelp(table));

  HelpRequest missing = Request(HELP_CONTENTS);
  missing.file = (folder / "Fehlt.chm").string();
  EXPECT_FALSE(ShowHelp(missing));
}

TEST_F(HelpBook, KeywordListsOfSubfoldersMenuAnchorsAndTheBookNamedFromItsFolder) {
  std::filesystem::create_directories(folder / "Orvalis" / "sprache");
  Write("sprache/sin.html", "<title>SIN</title>");
  Write("sprache/index.html", "<title>Befehlssprache</title>");
  Write("sprache/keywords.txt", "SIN=sin.html\nDatensatz=index.html\nWeg=../index.html\n");
  Write("menues.html", "<ul><li><a name=\"cmd18252\"></a>Bilder addieren</li></ul>");
  HelpRequest key = Request(HELP_KEY);
  key.keyword = "sin"; // any case, the path relative to the list's folder
  EXPECT_TRUE(ShowHelp(key));
  EXPECT_TRUE(Shows("/Orvalis/sprache/sin.html"));
  key.keyword = "DATENSATZ"; // named by both lists: the deeper one keeps it
  EXPECT_TRUE(ShowHelp(key));
  EXPECT_TRUE(Shows("/Orvalis/sprache/index.html"));
  key.keyword = "Weg"; // up to the book's contents, still inside the book
  EXPECT_TRUE(ShowHelp(key));
  EXPECT_TRUE(Shows("/Orvalis/index.html"));

  HelpRequest menu = Request(HELP_CONTEXT);
  menu.context = 18252; // a menu command without a page of its own: its place in the menu page
  EXPECT_TRUE(ShowHelp(menu));
  EXPECT_TRUE(Shows("/Orvalis/menues.html"));

  // A book named by a file in its folder; there is no old help system to show.
  HelpRequest named = Request(HELP_CONTEXT);
  named.context = 7692;
  named.file = (folder / "Orvalis" / "Orvalis.chm").string();
  EXPECT_TRUE(ShowHelp(named));
  EXPECT_TRUE(Shows("/Orvalis/7692.html"));
  named.file = (folder / "Orvalis" / "Orvalis.hlp").string();
  EXPECT_FALSE(ShowHelp(named));
  EXPECT_EQ(HelpBookFolder(named.file), "");
}

TEST_F(HelpBook, KeywordsWithAnchorsAreInTheIndexAndOpenTheirPlace) {
  std::filesystem::create_directories(folder / "Orvalis" / "sprache");
  Write("sprache/ref.html",
        "<title>Referenz</title><h2 id=\"FIT\">FIT</h2><h2 id=\"SIN\">SIN</h2>");
  Write("sprache/keywords.txt", "FIT=ref.html#FIT\nSIN=ref.html#SIN\nLEER=fehlt.html#X\n");
  Write("keywords.txt", "Fit=7692.html\nFitparameter=5004.html\n");
  EXPECT_TRUE(ShowHelp(Request(HELP_CONTENTS)));

  struct Case {
    const char *typed;
    const char *looked; // HELP_KEY with the word
    const char *index;  // the word typed into the index; nullptr: no entry begins so
  };
  const std::string contents = "/Orvalis/index.html";
  const Case cases[] = {
      {"sin", "/Orvalis/sprache/ref.html#SIN", "/Orvalis/sprache/ref.html#SIN"},
      // Both lists name it: the language first.
      {"FIT", "/Orvalis/sprache/ref.html#FIT", "/Orvalis/sprache/ref.html#FIT"},
      {"Fitp", "/Orvalis/index.html", "/Orvalis/5004.html"},
      {"LEER", "/Orvalis/index.html", nullptr}, // its page is missing
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    HelpRequest key = Request(HELP_KEY);
    key.keyword = c.typed;
    EXPECT_TRUE(ShowHelp(key));
    EXPECT_TRUE(Shows(c.looked)) << CurrentHelpTopic();
    // The index field shows the word looked up, found or not, not the one typed before.
    EXPECT_EQ(HelpIndexText(), c.typed);
    ASSERT_TRUE(ShowHelp(Request(HELP_CONTENTS)));
    EXPECT_EQ(OpenHelpIndexEntry(c.typed), c.index != nullptr);
    EXPECT_TRUE(Shows(c.index ? c.index : contents)) << CurrentHelpTopic();
  }
}

TEST_F(HelpBook, SearchRanksByWhereTheWordStandsAndMarksIt) {
  Write("a.html", "<title>Alpha</title><p>Sternwort Sternwort Sternwort Sternwort</p>");
  Write("b.html", "<title>Beta</title><p>Ein Sternwort.</p>");
  Write("c.html", "<title>Sternwort und mehr</title><h1>Kopf</h1><p>Noch ein sternwort.</p>");
  Write("d.html", "<title>Delta</title><p>Nichts davon.</p>");
  Write("keywords.txt", "Sternwort=b.html\n");
  EXPECT_TRUE(SearchHelp("Sternwort").empty()); // the window is not open
  ASSERT_TRUE(ShowHelp(Request(HELP_CONTENTS)));
  const std::vector<std::string> found = SearchHelp("sternwort");
  EXPECT_EQ(found, (std::vector<std::string>{"Sternwort und mehr", "Beta", "Alpha"}));
  EXPECT_EQ(SearchHelp("sternwort ein"), (std::vector<std::string>{"Sternwort und mehr", "Beta"}));
  EXPECT_TRUE(SearchHelp("Fehlwort").empty());

  ASSERT_TRUE(!SearchHelp("sternwort").empty());
  ASSERT_TRUE(OpenHelpSearchResult(1));
  EXPECT_TRUE(Shows("/Orvalis/b.html"));
  EXPECT_EQ(MarkedHelpText(), std::vector<std::string>{"Sternwort"});
  ASSERT_TRUE(OpenHelpSearchResult(2));
  EXPECT_EQ(MarkedHelpText().size(), 4u);
  EXPECT_FALSE(OpenHelpSearchResult(3));
  // A page reached otherwise carries no marks.
  ASSERT_TRUE(ShowHelp(Request(HELP_CONTENTS)));
  EXPECT_TRUE(MarkedHelpText().empty());
}

// A damaged or hand-made book: only regular files of bounded size inside the book are read, a
// link of a page leads nowhere outside it, and the rest of the book still works. Each case runs in
// a child with a memory, CPU-time and clock limit, so a read without end, a blocked open or a
// scan that takes quadratic time fails the case instead of the test program.
TEST_F(HelpBook, DamagedFilesAreRefusedAndTheRestOfTheBookWorks) {
  namespace fs = std::filesystem;
  const fs::path book = folder / "Orvalis";
  // Names are made afresh: a child runs the test again up to its case.
  auto link = [&](const fs::path &target, const std::string &name) {
    fs::remove(book / name);
    fs::create_symlink(target, book / name);
  };
  auto fifo = [&](const std::string &name) {
    fs::remove(book / name);
    ASSERT_EQ(::mkfifo((book / name).c_str(), 0600), 0);
  };
  std::ofstream(folder / "aussen.html") << "<title>Geheim</title><p>Geheim</p>";
  std::string unclosed;
  for (int i = 0; i < 20000; ++i)
    unclosed += "<title><h2 ><a href=\"7692.html\">x ";

  struct Case {
    const char *what;
    std::function<void()> damage;
    std::function<bool()> works;
  };
  const Case cases[] = {
      {"a page linked to /dev/zero", [&] { link("/dev/zero", "7692.html"); },
       [&] { return !Context(7692) && Context(5004) && Shows("/Orvalis/5004.html"); }},
      {"the keyword list linked to /dev/zero", [&] { link("/dev/zero", "keywords.txt"); },
       [&] { return Context(7692) && Keyword("Datensatz") && Shows("/Orvalis/index.html"); }},
      {"a picture linked to /dev/zero",
       [&] {
         Write("7692.html", "<h1>Hilfe</h1><img src=\"bild.png\">");
         link("/dev/zero", "bild.png");
       },
       [&] { return Context(7692) && Shows("/Orvalis/7692.html"); }},
      {"a picture that is a FIFO, in the window and in the pop-up",
       [&] {
         Write("7692.html", "<h1>Hilfe</h1><img src=\"rohr.png\">");
         Write("5004.html", "<p>Kurz</p><img src=\"rohr.png\">");
         fifo("rohr.png");
       },
       [&] { return Context(7692) && Popup(5004) && Shows("/Orvalis/5004.html"); }},
      // A refused picture answered with nothing makes the text engine open the named file on
      // its own: from outside the book, and a FIFO for good.
      {"pictures named by absolute paths, FIFOs outside and inside the book",
       [&] {
         const std::string outside = (folder / "aussen.png").string();
         fs::remove(outside);
         ASSERT_EQ(::mkfifo(outside.c_str(), 0600), 0);
         fifo("rohr.png");
         const std::string pictures = "<img src=\"" + outside + "\"><img src=\"file://" +
                                      (book / "rohr.png").string() + "\">";
         Write("7692.html", "<h1>Hilfe</h1>" + pictures);
         Write("5004.html", "<p>Kurz</p>" + pictures);
       },
       [&] { return Context(7692) && Popup(5004) && Shows("/Orvalis/5004.html"); }},
      {"a style sheet named by a device, in the window, the pop-up and the search",
       [&] {
         const std::string sheet = "<link rel=\"stylesheet\" type=\"text/css\" href=\"/dev/zero\">";
         Write("7692.html", "<h1>Hilfe</h1>" + sheet);
         Write("5004.html", "<p>Kurz</p>" + sheet);
       },
       [&] { return Context(7692) && Popup(5004) && SearchHelp("hilfe").size() == 1; }},
      // The shipped pages name it: it is read, and refused, before it could be used.
      {"the style sheet of shipped pages linked to /dev/zero, then a FIFO, then made by hand",
       [&] {
         Write("7692.html", Shipped("7692.html"));
         Write("5004.html", Shipped("5004.html"));
         link("/dev/zero", "hilfe.css");
       },
       [&] {
         auto shown = [&] {
           ShowHelp(Request(HELP_QUIT));
           return Context(7692) && Popup(5004) && Shows("/Orvalis/5004.html") &&
                  SearchHelp("hilfe").size() == 1;
         };
         bool ok = shown();
         fs::remove(book / "hilfe.css");
         fifo("hilfe.css");
         ok = ok && shown();
         fs::remove(book / "hilfe.css");
         std::string imports;
         for (int i = 0; i < 1000; ++i)
           imports += "@import url(hilfe.css);";
         Write("hilfe.css", imports + "p{margin-top:9e6px}");
         return ok && shown();
       }},
      {"pages and a keyword linked out of the book",
       [&] {
         link(folder / "aussen.html", "7692.html");
         link(folder / "aussen.html", "innen.html");
         Write("keywords.txt", "Geheim=innen.html\nAussen=../aussen.html\n");
       },
       [&] {
         return !Context(7692) && Keyword("Geheim") && Shows("/Orvalis/index.html") &&
                Keyword("Aussen") && Shows("/Orvalis/index.html");
       }},
      {"links of a page out of the book",
       [&] {
         Write("7692.html", "<a href=\"../aussen.html\">a</a> <a href=\"../../../../etc/passwd\">"
                            "b</a> <a href=\"file:///etc/passwd\">c</a> <a href=\"5004.html\">d</a>"
                            "<h2 id=\"unten\">Unten</h2>");
       },
       [&] {
         bool ok = Context(7692);
         for (const char *out : {"../aussen.html", "../../../../etc/passwd", "file:///etc/passwd",
                                 "/etc/passwd", "http://example.org/", "fehlt.html"})
           ok = ok && !FollowHelpLink(out) && Shows("/Orvalis/7692.html");
         ok = ok && FollowHelpLink("#unten") && Shows("/Orvalis/7692.html#unten");
         return ok && FollowHelpLink("5004.html") && Shows("/Orvalis/5004.html");
       }},
      {"20 000 unclosed tags in the contents", [&] { Write("index.html", unclosed); },
       [&] { return Context(7692) && Shows("/Orvalis/7692.html"); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    NewBook();
    c.damage();
    EXPECT_IN_LIMITED_CHILD(testlimits::MemoryAndTime(size_t{512} << 20, 10, 60), c.works);
  }
}

// A hand-made book far beyond what a help page needs: long keyword lists, a page of one word,
// unclosed links, tables in tables. The help shows it within the limits of a child, since the
// time the text layout takes grows much faster than such a page.
TEST_F(HelpBook, AHandMadeBookBeyondARealOneIsShownInBoundedTime) {
  namespace fs = std::filesystem;
  auto repeat = [](const std::string &piece, std::size_t bytes) {
    std::string text;
    while (text.size() + piece.size() <= bytes)
      text += piece;
    return text;
  };
  auto keywords = [](int from, int count, const std::string &page) {
    std::string list;
    for (int i = from; i < from + count; ++i)
      list += "Wort" + std::to_string(i) + "=" + page + "\n";
    return list;
  };
  const std::size_t fourMiB = (std::size_t{4} << 20) - 64;

  struct Case {
    const char *what;
    std::function<void()> make;
    std::function<bool()> works;
  };
  const Case cases[] = {
      {"100 000 keywords in one list",
       [&] { Write("keywords.txt", keywords(0, 100000, "7692.html")); },
       [&] { return Keyword("Wort99999") && Shows("/Orvalis/7692.html"); }},
      {"25 lists of 8 000 keywords",
       [&] {
         for (int i = 0; i < 25; ++i) {
           fs::create_directories(folder / "Orvalis" / ("teil" + std::to_string(i)));
           Write("teil" + std::to_string(i) + "/keywords.txt",
                 keywords(i * 8000, 8000, "../5004.html"));
         }
       },
       [&] { return Keyword("Wort199999") && Shows("/Orvalis/5004.html"); }},
      {"a page of one word of 4 MiB, in the window, the pop-up and the search",
       [&] {
         Write("7692.html", "<title>Wort</title>" + std::string(fourMiB, 'x'));
         Write("5004.html", "<title>" + std::string(fourMiB, 'y') + "</title>");
       },
       [&] { return Context(7692) && Popup(5004) && Context(7692) && SearchHelp("zz").empty(); }},
      {"a page of 4 MiB of unclosed links",
       [&] { Write("7692.html", repeat("<a href=\"5004.html\">x ", fourMiB)); },
       [&] { return Context(7692) && Popup(7692) && Shows("/Orvalis/7692.html"); }},
      {"a contents page of 60 000 unclosed links",
       [&] { Write("index.html", repeat("<a href=\"7692.html\">Eintrag ", 60000 * 30)); },
       [&] { return ShowHelp(Request(HELP_CONTENTS)) && Shows("/Orvalis/index.html"); }},
      {"30 tables one in the other",
       [&] { Write("7692.html", repeat("<table border=1><tr><td>x ", 30 * 26)); },
       [&] { return Context(7692) && Popup(7692) && Shows("/Orvalis/7692.html"); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    NewBook();
    c.make();
    EXPECT_IN_LIMITED_CHILD(testlimits::MemoryAndTime(size_t{512} << 20, 20, 60), c.works);
  }
}

// Pages that would cost the text layout minutes or gigabytes: sizes, spans, style rules, imports
// and accents beyond any help page, and a shipped page under a style sheet made by hand. Each is
// shown in the window, in the pop-up and by the first search, within the limits of a child.
TEST_F(HelpBook, PagesOfHugeSizesSpansRulesAndAccentsAreShownInBoundedTime) {
  namespace fs = std::filesystem;
  auto repeat = [](const std::string &piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
      text += piece;
    return text;
  };
  const std::string title = "<title>Seite</title>";
  const std::string rules = repeat("*{color:red}", 40000);
  struct Case {
    const char *what;
    std::function<std::string()> page; // the page, after what it needs is written
  };
  const Case cases[] = {
      {"two pictures 5 000 000 px high, a line break between",
       [&] {
         return title + repeat("<img src=\"bild.png\" width=\"10\" height=\"5000000\"><br>", 2);
       }},
      {"a cell spanning 20 000 columns in each of 1 300 rows",
       [&] { return title + "<table>" + repeat("<tr><td colspan=\"20000\">x</td></tr>", 1300); }},
      {"cells spanning 20 000 columns in 1 300 rows outside any table",
       [&] { return title + repeat("<tr><td colspan=\"20000\">x</td></tr>", 1300); }},
      {"40 000 style rules for every element",
       [&] { return title + "<style>" + rules + "</style>" + repeat("<p>Absatz</p>", 1000); }},
      {"a linked style sheet of 40 000 rules",
       [&] {
         Write("regeln.css", rules);
         return title + "<link rel=\"stylesheet\" type=\"text/css\" href=\"regeln.css\">" +
                repeat("<p>Absatz</p>", 3000);
       }},
      {"1 000 pictures of 20 000 x 20 000 px",
       [&] {
         return title + repeat("<img src=\"bild.png\" width=\"20000\" height=\"20000\">", 1000);
       }},
      {"a letter with 500 000 accents",
       [&] { return title + "<p>a" + repeat("\xCC\x81", 500000) + "</p>"; }},
      {"lines 5 000 000 px high by their style",
       [&] { return title + "<p style=\"line-height:5000000px\">a<br>b<br>c</p>"; }},
      // A cleaner that reads the first of two spans lets the layout take the second.
      {"cells spanning 1 and 20 000 columns in each of 1 300 rows",
       [&] {
         return title + "<table>" +
                repeat("<tr><td colspan=\"1\" colspan=\"20000\">x</td></tr>", 1300);
       }},
      {"margins 9e6 px high, twice",
       [&] { return title + repeat("<p style=\"margin-top:9e6px\">a</p>", 2); }},
      {"8 000 lines of 2 000 px type in a pre block",
       [&] { return title + "<pre style=\"font-size:2000px\">" + repeat("x\n", 8000) + "</pre>"; }},
      {"1 000 imports of one style sheet, each by another name",
       [&] {
         Write("regeln.css", repeat("p{color:red}", 64));
         std::string imports;
         for (int i = 0; i < 1000; ++i)
           imports += "@import url(regeln.css#" + std::to_string(i) + ");";
         return title + "<style>" + imports + "</style>" + repeat("<p>Absatz</p>", 1000);
       }},

      {"a picture file of 1 KB, 5 000 000 px high, twice",
       [&] {
         // A bitmap of one column whose runs end at once (the reader fills the rest).
         auto le = [](std::uint32_t v, int bytes) {
           std::string s;
           for (int i = 0; i < bytes; ++i)
             s += static_cast<char>(v >> (8 * i));
           return s;
         };
         std::string palette;
         for (std::uint32_t i = 0; i < 256; ++i)
           palette += le(i * 0x010101, 4);
         const std::uint32_t offset = 14 + 40 + 1024;
         Write("hoch.bmp", "BM" + le(offset + 2, 4) + le(0, 4) + le(offset, 4) + le(40, 4) +
                               le(1, 4) + le(5000000, 4) + le(1, 2) + le(8, 2) + le(1, 4) +
                               le(2, 4) + le(2835, 4) + le(2835, 4) + le(256, 4) + le(0, 4) +
                               palette + std::string("\0\1", 2));
         return title + "<img src=\"hoch.bmp\"><br><img src=\"hoch.bmp\">";
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    NewBook();
    const std::string page = c.page();
    Write("7692.html", page);
    Write("5004.html", page);
    EXPECT_IN_LIMITED_CHILD(testlimits::MemoryAndTime(size_t{1} << 30, 20, 120), [&] {
      return Context(7692) && Shows("/Orvalis/7692.html") && Popup(5004) &&
             Shows("/Orvalis/5004.html") && Context(7692) && SearchHelp("seite").size() == 2;
    });
  }
}

// Only the pages the program ships are laid out as written: an edited page, a page made by hand
// and a shipped page under another name are shown as their text under a note, the pop-up too,
// and a long one is cut with a note that says so.
TEST_F(HelpBook, APageNotShippedIsShownAsItsTextUnderANote) {
  const std::string note =
      "Diese Seite gehört nicht zur mitgelieferten Hilfe und wird als Text angezeigt.";
  const std::string shipped = Shipped("7692.html");
  ASSERT_NE(shipped.find("<h1>Hilfe verwenden</h1>"), std::string::npos);
  Write("7692.html", shipped);
  Write("hilfe.css", Shipped("hilfe.css"));
  ASSERT_TRUE(Context(7692));
  std::string shown = ShownHelpText();
  EXPECT_EQ(shown.rfind("Hilfe verwenden\n", 0), 0u) << shown.substr(0, 200);
  EXPECT_EQ(shown.find('<'), std::string::npos);
  EXPECT_EQ(shown.find(note), std::string::npos);

  struct Case {
    const char *what;
    std::string page; // 7692.html
  };
  std::string edited = shipped;
  edited.replace(edited.find("Hilfe verwenden</h1>"), 5, "Halfe");
  const Case cases[] = {
      {"one letter changed", edited},
      {"made by hand", "<title>Eigen</title><h1>Eigene Seite</h1><p>x &lt; y</p>"},
      {"another shipped page", Shipped("18162.html")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    NewBook();
    Write("7692.html", c.page);
    Write("5004.html", c.page);
    ASSERT_TRUE(Context(7692));
    shown = ShownHelpText();
    EXPECT_EQ(shown.rfind(note + "\n", 0), 0u) << shown.substr(0, 200);
    EXPECT_NE(shown.find(c.page.substr(0, 40)), std::string::npos) << shown.substr(0, 200);
    ASSERT_TRUE(Popup(5004));
    EXPECT_EQ(ShownHelpText().rfind(note + "\n", 0), 0u);
  }

  NewBook();
  std::string longPage = "<title>Lang</title>";
  while (longPage.size() < 200000)
    longPage += "Zeile " + std::to_string(longPage.size()) + "\n";
  Write("7692.html", longPage);
  ASSERT_TRUE(Context(7692));
  shown = ShownHelpText();
  EXPECT_EQ(shown.rfind(note + " Gezeigt wird ihr Anfang.\n", 0), 0u) << shown.substr(0, 200);
  EXPECT_GT(shown.size(), 60000u);
  EXPECT_LT(shown.size(), 70000u);
  // The search reads as much as is shown.
  EXPECT_EQ(SearchHelp("zeile").size(), 1u);
  EXPECT_TRUE(SearchHelp("199990").empty());
}

// However the book is named (a file beside its folder, the folder, the folder with a final
// '/'), a page the program ships is shown as written.
TEST_F(HelpBook, AShippedPageIsShownAsWrittenHoweverTheBookIsNamed) {
  Write("7692.html", Shipped("7692.html"));
  Write("hilfe.css", Shipped("hilfe.css"));
  const std::string book = (folder / "Orvalis").string();
  for (const std::string &name : {(folder / "Orvalis.chm").string(), book, book + "/"}) {
    SCOPED_TRACE(name);
    HelpRequest quit;
    quit.command = HELP_QUIT; // the book is read again
    ShowHelp(quit);
    HelpRequest r = Request(HELP_CONTEXT);
    r.file = name;
    r.context = 7692;
    ASSERT_TRUE(ShowHelp(r));
    const std::string shown = ShownHelpText();
    EXPECT_EQ(shown.rfind("Hilfe verwenden\n", 0), 0u) << shown.substr(0, 200);
    EXPECT_EQ(HelpBookFolder(name), book);
  }
}

// A folder made to cost the help its time and memory: one page of 4 MiB under 400 names (4 MiB
// on disk), 100 sparse pages of 4 MiB, one keyword list of 4 MiB in 400 folders. Of a page not
// shipped only the part shown is read and kept, and the book is bounded as a whole: the window,
// the pop-up and the first search come within the limits of a child, and the page the program
// ships is still shown as written.
TEST_F(HelpBook, AFolderOfManyLargeFilesIsBoundedAsABook) {
  namespace fs = std::filesystem;
  const std::size_t fourMiB = std::size_t{4} << 20;
  const fs::path book = folder / "Orvalis";
  struct Case {
    const char *what;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"one page of 4 MiB under 400 names",
       [&] {
         Write("gross.html", "<title>Gross</title>" + std::string(fourMiB - 64, 'x'));
         for (int i = 0; i < 400; ++i)
           fs::create_hard_link(book / "gross.html",
                                book / ("gross" + std::to_string(i) + ".html"));
       }},
      {"100 sparse pages of 4 MiB",
       [&] {
         for (int i = 0; i < 100; ++i) {
           const fs::path page = book / ("leer" + std::to_string(i) + ".html");
           std::ofstream(page) << "<title>Leer</title>";
           fs::resize_file(page, fourMiB);
         }
       }},
      {"one keyword list of 4 MiB in 400 folders",
       [&] {
         std::string list;
         while (list.size() < fourMiB - 64)
           list += "Wort" + std::to_string(list.size()) + "=../7692.html\n";
         fs::create_directories(book / "teil0");
         Write("teil0/keywords.txt", list);
         for (int i = 1; i < 400; ++i) {
           const fs::path part = book / ("teil" + std::to_string(i));
           fs::create_directories(part);
           fs::create_hard_link(book / "teil0" / "keywords.txt", part / "keywords.txt");
         }
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    NewBook();
    Write("7692.html", Shipped("7692.html"));
    Write("hilfe.css", Shipped("hilfe.css"));
    c.make();
    EXPECT_IN_LIMITED_CHILD(testlimits::MemoryAndTime(size_t{512} << 20, 20, 60), [&] {
      return Context(7692) && ShownHelpText().rfind("Hilfe verwenden\n", 0) == 0 && Popup(5004) &&
             Shows("/Orvalis/5004.html") && !SearchHelp("hilfe").empty();
    });
  }
}

// A click on the index's or the search's tab, shown or not, puts the caret into its field, the
// words there selected: what is typed then looks a new word up.
TEST_F(HelpBook, AClickOnTheIndexTabLetsTypingReachItsField) {
  ASSERT_TRUE(Keyword("Unbekannt")); // the index, at the word
  ASSERT_EQ(HelpIndexText(), "Unbekannt");
  ASSERT_TRUE(ClickHelpTab("Index"));
  EXPECT_TRUE(TypeIntoHelpWindow("Daten"));
  EXPECT_EQ(HelpIndexText(), "Daten");

  ASSERT_TRUE(Context(7692));
  ASSERT_TRUE(ClickHelpTab("Inhalt"));
  ASSERT_TRUE(ClickHelpTab("Index"));
  EXPECT_TRUE(TypeIntoHelpWindow("Wort"));
  EXPECT_EQ(HelpIndexText(), "Wort");
  EXPECT_FALSE(ClickHelpTab("Verlauf"));

  ASSERT_TRUE(ClickHelpTab("Suchen"));
  EXPECT_TRUE(TypeIntoHelpWindow("Daten"));
  EXPECT_EQ(HelpSearchText(), "Daten");
  ASSERT_TRUE(ClickHelpTab("Index"));
  ASSERT_TRUE(ClickHelpTab("Suchen"));
  EXPECT_TRUE(TypeIntoHelpWindow("Reihe"));
  EXPECT_EQ(HelpSearchText(), "Reihe");
  EXPECT_EQ(HelpIndexText(), "Wort");
}

// The picture check a person makes: run with --gtest_also_run_disabled_tests under xvfb-run; a
// page made by hand in the help window and in the pop-up, written to ORV_HELP_TEXT_PNG and
// ORV_HELP_TEXT_POPUP_PNG (default help_text_page.png and help_text_popup.png).
TEST_F(HelpBook, DISABLED_WritesAPageNotShippedAsText) {
  Write("7692.html", "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<title>Eigene Seite</title>\n"
                     "</head>\n<body>\n<h1>Eigene Seite</h1>\n<p>Diese Seite hat jemand von "
                     "Hand geschrieben; sie steht nicht im Buch des Programms.</p>\n"
                     "<table><tr><td colspan=\"2\">Zelle</td></tr></table>\n</body>\n</html>\n");
  Write("5004.html", "<title>Kurz</title><p>Eine Kurzhilfe, von Hand geändert.</p>");
  ASSERT_TRUE(Context(7692));
  const char *path = std::getenv("ORV_HELP_TEXT_PNG");
  EXPECT_TRUE(SaveHelpWindowPicture(path ? path : "help_text_page.png"));
  ASSERT_TRUE(Popup(5004));
  path = std::getenv("ORV_HELP_TEXT_POPUP_PNG");
  EXPECT_TRUE(SaveHelpWindowPicture(path ? path : "help_text_popup.png"));
}

TEST_F(HelpBook, TheHelpWindowLiesOnTheScreen) {
  HelpRequest r = Request(HELP_CONTEXT);
  r.context = 7692;
  ASSERT_TRUE(ShowHelp(r));
  EXPECT_TRUE(HelpWindowLiesOnScreen());
}

} // namespace
} // namespace platform

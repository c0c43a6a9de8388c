// Help requests: the book named after the product, the translation of the commands, the offer
// of the other help system when a topic cannot be shown, and keywords taken from a text.

#include "ui/help/help.h"

#include "platform/window.h"
#include "ui/support/ui_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace {

using namespace platform;
namespace fs = std::filesystem;

// Answers by help system: which of the two books can show topics.
class SystemsSink : public HelpSink {
public:
  bool Show(const HelpRequest &request) override {
    requests.push_back(request);
    if (request.command == HELP_QUIT)
      return true;
    const bool old = request.file.ends_with(".hlp");
    return old ? oldWorks : htmlWorks;
  }
  std::vector<HelpRequest> requests;
  bool htmlWorks = true;
  bool oldWorks = false;
};

class HelpTest : public ::testing::Test {
protected:
  // A system folder without a book: the sink alone decides what can be shown.
  void SetUp() override {
    previous_ = SetHelpSink(&sink);
    ResetSystem();
    const char *dir = std::getenv("ORVALIS_SYSTEM_DIR");
    savedDir_ = dir ? std::optional<std::string>(dir) : std::nullopt;
    emptyDir_ = fs::temp_directory_path() / ("orvalis-nohelp-" + std::to_string(getpid()));
    fs::create_directories(emptyDir_);
    setenv("ORVALIS_SYSTEM_DIR", emptyDir_.c_str(), 1);
  }
  void TearDown() override {
    ResetSystem();
    SetHelpSink(previous_);
    if (savedDir_)
      setenv("ORVALIS_SYSTEM_DIR", savedDir_->c_str(), 1);
    else
      unsetenv("ORVALIS_SYSTEM_DIR");
    fs::remove_all(emptyDir_);
  }
  // Back to the HTML help without asking anyone.
  static void ResetSystem() {
    if (ShowHelp(Handle{0}, kHelpSwitchSystem, uint32_t{0}))
      ShowHelp(Handle{0}, kHelpSwitchSystem, uint32_t{1});
  }
  SystemsSink sink;

private:
  HelpSink *previous_ = nullptr;
  std::optional<std::string> savedDir_;
  fs::path emptyDir_;
};

TEST_F(HelpTest, CommandsReachTheBookNamedAfterTheProduct) {
  uitest::Prompts prompts;
  Window dialog(nullptr, 0);
  Window control(&dialog, 1234);
  const HelpIdPair table[] = {{1234, 5100}, {0, 0}};
  ShowHelpContext(&dialog, 0); // nothing
  ShowHelpContext(&dialog, kHelpTextEditor);
  EXPECT_TRUE(ShowHelp(control.GetHandle(), HELP_WM_HELP, table));
  EXPECT_TRUE(ShowHelp(dialog.GetHandle(), HELP_WM_HELP, table));      // no control id: 5011
  EXPECT_FALSE(ShowHelp(dialog.GetHandle(), HELP_CONTEXTMENU, table)); // nothing, no complaint
  EXPECT_TRUE(ShowHelp(dialog.GetHandle(), HELP_KEY, "Datensatz"));
  EXPECT_TRUE(ShowHelp(dialog.GetHandle(), HELP_CONTENTS, uint32_t{0}));
  EXPECT_FALSE(ShowHelp(dialog.GetHandle(), HELP_QUIT, uint32_t{0})); // always false
  EXPECT_FALSE(ShowHelp(dialog.GetHandle(), kHelpSwitchSystem, uint32_t{0}));
  SetPendingHelpContext(4711);
  ShowPendingHelp(&dialog);
  SetPendingHelpContext(0);
  ShowPendingHelp(&dialog); // nothing

  const auto &r = sink.requests;
  ASSERT_EQ(r.size(), 7u);
  EXPECT_EQ(r[0].command, HELP_CONTEXT);
  EXPECT_EQ(r[0].context, 7687u);
  EXPECT_EQ(r[0].file, HelpFileName());
  EXPECT_EQ(fs::path(HelpFileName()).filename(), "Orvalis.chm");
  EXPECT_EQ(r[1].command, HELP_WM_HELP);
  EXPECT_EQ(r[1].TableContext(), 5100);
  EXPECT_EQ(r[2].command, HELP_CONTEXT);
  EXPECT_EQ(r[2].context, 5011u);
  EXPECT_EQ(r[3].command, HELP_KEY);
  EXPECT_EQ(r[3].keyword, "Datensatz");
  EXPECT_EQ(r[4].command, HELP_CONTENTS);
  EXPECT_EQ(r[5].command, HELP_QUIT);
  EXPECT_EQ(r[6].context, 4711u);
  EXPECT_TRUE(prompts.Records().empty());
}

TEST_F(HelpTest, WithNeitherBookTheUserIsOfferedTheOldHelpThenToldItIsMissing) {
  sink.htmlWorks = false;
  uitest::Prompts prompts;
  prompts.AnswerMessageBox(IDYES, "Soll stattdessen das alte Hilfesystem verwendet werden?");
  prompts.AnswerMessageBox(IDOK, ".chm (oder .hlp) ist nicht vorhanden!");
  EXPECT_FALSE(ShowHelp(Handle{0}, HELP_CONTEXT, uint32_t{7692}));
  ASSERT_EQ(prompts.Records().size(), 2u);
  const PromptRecord &offer = prompts.Records()[0];
  EXPECT_EQ(offer.caption, "Fehler beim Starten der Hilfe:");
  EXPECT_EQ(offer.text, "Die Hilfedatei " + HelpFilePath() +
                            ".chm ist nicht vorhanden!\nSoll stattdessen das alte Hilfesystem "
                            "verwendet werden?");
  EXPECT_EQ(offer.type & 0xF, MB_YESNO);
  EXPECT_EQ(offer.icon, MB_ICONWARNING);
  const PromptRecord &missing = prompts.Records()[1];
  EXPECT_EQ(missing.text,
            "Die Hilfedatei " + HelpFilePath() + ".chm (oder .hlp) ist nicht vorhanden!");
  EXPECT_EQ(missing.icon, MB_ICONERROR);
  EXPECT_TRUE(UseOldHelp()); // stays switched
  ASSERT_EQ(sink.requests.size(), 2u);
  EXPECT_TRUE(sink.requests[1].file.ends_with("Orvalis.hlp"));

  // The next request tries the old help quietly, then the HTML help, then only complains.
  prompts.AnswerMessageBox(IDOK, "(oder .hlp)");
  EXPECT_FALSE(ShowHelp(Handle{0}, HELP_CONTEXT, uint32_t{7692}));
  EXPECT_EQ(prompts.Records().size(), 3u);
  EXPECT_FALSE(UseOldHelp());
}

TEST_F(HelpTest, OnlyTheOldBookAfterYesIsUsedWithoutFurtherQuestions) {
  sink.htmlWorks = false;
  sink.oldWorks = true;
  uitest::Prompts prompts;
  prompts.AnswerMessageBox(IDYES, " ist nicht vorhanden!\nSoll");
  EXPECT_TRUE(ShowHelp(Handle{0}, HELP_CONTEXT, uint32_t{7687}));
  EXPECT_TRUE(UseOldHelp());
  EXPECT_TRUE(ShowHelp(Handle{0}, HELP_CONTEXT, uint32_t{7688}));
  EXPECT_EQ(prompts.Records().size(), 1u);
  ASSERT_EQ(sink.requests.size(), 3u);
  EXPECT_TRUE(sink.requests[2].file.ends_with(".hlp"));
  EXPECT_EQ(sink.requests[2].context, 7688u);
}

TEST_F(HelpTest, NoToTheOfferEndsTheRequest) {
  sink.htmlWorks = false;
  uitest::Prompts prompts;
  prompts.AnswerMessageBox(IDNO);
  EXPECT_FALSE(ShowHelp(Handle{0}, HELP_CONTEXT, uint32_t{7692}));
  EXPECT_FALSE(UseOldHelp());
  EXPECT_EQ(sink.requests.size(), 1u);
}

TEST_F(HelpTest, SwitchingSystemsOpensTheOldContentsOrFallsBack) {
  uitest::Prompts prompts;
  Window frame(nullptr, 0);
  sink.oldWorks = true;
  EXPECT_TRUE(ShowHelp(frame.GetHandle(), kHelpSwitchSystem, uint32_t{1}));
  EXPECT_TRUE(UseOldHelp());
  ASSERT_EQ(sink.requests.size(), 2u);
  EXPECT_EQ(sink.requests[0].command, HELP_QUIT);
  EXPECT_EQ(sink.requests[1].command, HELP_CONTENTS);
  EXPECT_TRUE(sink.requests[1].file.ends_with(".hlp"));
  // Back: no contents are opened.
  EXPECT_FALSE(ShowHelp(frame.GetHandle(), kHelpSwitchSystem, uint32_t{1}));
  EXPECT_EQ(sink.requests.size(), 3u);
  // An old help that cannot show its contents: HTML help stays.
  sink.oldWorks = false;
  sink.htmlWorks = false;
  prompts.AnswerMessageBox(IDOK, "(oder .hlp)");
  EXPECT_FALSE(ShowHelp(frame.GetHandle(), kHelpSwitchSystem, uint32_t{1}));
  EXPECT_FALSE(UseOldHelp());
}

TEST_F(HelpTest, KeywordAtThePositionOrTheContext) {
  struct Case {
    const char *text;
    int position;
    const char *keyword; // nullptr: the context topic
  };
  const Case cases[] = {
      {"plot fit3 ende", 9, "fit3"}, // right after a word
      {"plot fit3 ende", 6, "fit3"}, // inside a word: cut after it
      {"plot fit3 ende", 5, "fit3"}, // at its start
      {"plot  fit", 5, nullptr},     // between two blanks
      {"plot", 0, "plot"},
      {"plot", 4, "plot"},
      {"", 0, nullptr},
      {"abc", 9, nullptr}, // beyond the text
      {"Größe", 2, "Gr"},  // an umlaut splits the word
      {"a\xC3\xA4xyz", 6, "xyz"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text + std::string(" @") + std::to_string(c.position));
    sink.requests.clear();
    std::string text = c.text;
    ShowHelpKeyword(nullptr, kHelpTextEditor, text.data(), c.position);
    ASSERT_EQ(sink.requests.size(), 1u);
    if (c.keyword) {
      EXPECT_EQ(sink.requests[0].command, HELP_KEY);
      EXPECT_EQ(sink.requests[0].keyword, c.keyword);
    } else {
      EXPECT_EQ(sink.requests[0].command, HELP_CONTEXT);
      EXPECT_EQ(sink.requests[0].context, 7687u);
    }
  }
  sink.requests.clear();
  ShowHelpKeyword(nullptr, 0, nullptr, 0); // no text, no context: nothing
  EXPECT_TRUE(sink.requests.empty());
}

// The book as it is installed: a folder of topics in the system folder, shown by the help window.
TEST(HelpBookTest, InstalledBookShowsTheTopicOrSaysItLacksIt) {
  const fs::path dir = fs::temp_directory_path() / ("orvalis-help-" + std::to_string(getpid()));
  fs::create_directories(dir / "Orvalis");
  std::ofstream(dir / "Orvalis" / "index.html") << "<h1>Inhalt</h1>";
  std::ofstream(dir / "Orvalis" / "7687.html") << "<h1>Texteditor</h1>";
  const char *old = std::getenv("ORVALIS_SYSTEM_DIR");
  const std::string saved = old ? old : "";
  setenv("ORVALIS_SYSTEM_DIR", dir.c_str(), 1);

  EXPECT_EQ(fs::path(HelpFilePath()), (dir / "Orvalis").lexically_normal());
  EXPECT_TRUE(ShowHelp(Handle{0}, HELP_CONTEXT, uint32_t{7687}));
  EXPECT_TRUE(CurrentHelpTopic().ends_with("Orvalis/7687.html"));
  {
    uitest::Prompts prompts; // the book is there, the topic is not
    prompts.AnswerMessageBox(IDNO, ".chm konnte nicht geöffnet werden\n oder enthält das "
                                   "gesuchte Thema nicht!\nSoll stattdessen");
    EXPECT_FALSE(ShowHelp(Handle{0}, HELP_CONTEXT, uint32_t{9999}));
    EXPECT_EQ(prompts.Records().size(), 1u);
  }
  ShowHelp(Handle{0}, HELP_QUIT, uint32_t{0});
  if (old)
    setenv("ORVALIS_SYSTEM_DIR", saved.c_str(), 1);
  else
    unsetenv("ORVALIS_SYSTEM_DIR");
  fs::remove_all(dir);
}

} // namespace

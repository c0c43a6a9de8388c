/*
 * Checks the message box helpers by scripting the user's answers and then reading the records of
 * what was shown. Answers are used up in order, one for each box that opens, so calls that must
 * stay silent get none. The cases cover the padding of short texts, default captions and icons,
 * messages about files, and the help topic kept for the last box.
 */
#include "ui/progress/msg_box.h"

#include "ui/help/help.h"
#include "ui/support/ui_fixture.h"

#include <string>

namespace {

using namespace platform;

std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// In these cases the blanks in front are (52 - n) / 2 rounded down, so 10 characters give 21 and
// 39 give 6. The umlaut case tells characters from bytes: 12 characters give 20, while 14 bytes
// would give 19.
TEST(MsgBox, PaddingOfShortTextsCountsCharacters) {
  struct Case {
    std::string text;
    int before, after;
  } cases[] = {
      {"x", 25, 42},
      {"0123456789", 21, 42},
      {std::string(15, 'a'), 18, 42},
      {std::string(39, 'a'), 6, 30},
      {"Größe ändern", 20, 42}, // 12 characters, 14 bytes
  };
  for (const Case &c : cases)
    EXPECT_EQ(PadMessageText(c.text.c_str()), Blanks(c.before) + c.text + Blanks(c.after))
        << c.text;
  const std::string forty(40, 'a');
  // From 40 characters on, the text comes back unchanged.
  EXPECT_EQ(PadMessageText(forty.c_str()), forty);
}

TEST(MsgBox, BoxesShowPaddedTextsUnderTheirCaptions) {
  uitest::Prompts prompts;
  const std::string text = "Falscher Wert!"; // 14 characters
  const std::string padded = PadMessageText(text.c_str());
  prompts.AnswerMessageBox(IDOK).AnswerMessageBox(IDOK).AnswerMessageBox(IDYES).AnswerMessageBox(
      IDOK);
  ErrorBox(nullptr, text.c_str());
  WarningBox(nullptr, text.c_str());
  const std::string longCaption(45, 'c');
  // At 20 characters this text would be padded under a short caption; the 45 characters of the
  // caption prevent it.
  EXPECT_EQ(MsgBoxCentered(nullptr, "Zwanzig Zeichen lang", longCaption.c_str(),
                           MB_YESNO | MB_ICONQUESTION),
            IDYES);
  EXPECT_EQ(ReportError(nullptr, text.c_str(), "Fehler bei der Berechnung:"), IDOK);
  EXPECT_EQ(ReportError(nullptr, "", "Egal:"), 1); // nothing shown
  ErrorBox(nullptr, nullptr);
  WarningBox(nullptr, "");
  const auto &r = prompts.Records();
  // Seven calls leave four records, because null and empty texts open no box.
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].caption, "Fehler:");
  EXPECT_EQ(r[0].text, padded);
  EXPECT_EQ(r[0].icon, MB_ICONERROR);
  EXPECT_EQ(r[1].caption, "Achtung:");
  EXPECT_EQ(r[1].icon, MB_ICONWARNING);
  EXPECT_EQ(r[2].text, "Zwanzig Zeichen lang"); // caption of 40 or more: text unchanged
  EXPECT_EQ(r[2].caption, longCaption);         // captions are never padded
  EXPECT_EQ(r[3].text, padded);
  EXPECT_EQ(r[3].caption, "Fehler bei der Berechnung:");
}

TEST(MsgBox, FileMessages) {
  uitest::Prompts prompts;
  for (int i = 0; i < 6; ++i)
    prompts.AnswerMessageBox(IDOK);
  FileErrorBox(nullptr, "/daten/m42.xdf", "Kann Datei nicht schreiben!", nullptr, 0);
  FileErrorBox(nullptr, "", "Fehler beim Lesen der Datei!", "", 0);
  FileWarningBox(nullptr, nullptr, "Datei ist leer!", "Hinweis:", 0);
  FileWarningBox(nullptr, "a.txt", "Datei ist leer!", "", 0);
  FileMsgBox(nullptr, "b.txt", "Weg!", 0x100, 0); // only the low byte counts: an error
  FileErrorBox(nullptr, "c.txt", "", nullptr, 0); // empty text: nothing
  const auto &r = prompts.Records();
  // Five calls make six boxes. In the second call the missing name replaces the message; in the
  // third a box about the missing name comes first and the message follows without a name. The
  // last call shows nothing.
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[0].text, "/daten/m42.xdf :\n\nKann Datei nicht schreiben!");
  EXPECT_EQ(r[0].caption, "Fehler:");
  EXPECT_EQ(r[1].text, "Kein Dateiname angegeben!");
  EXPECT_EQ(r[1].caption, "Fehler:");
  EXPECT_EQ(r[2].text, "Kein Dateiname angegeben!");
  EXPECT_EQ(r[2].caption, "Achtung:");
  EXPECT_EQ(r[3].text, "Datei ist leer!");
  EXPECT_EQ(r[3].caption, "Hinweis:");
  EXPECT_EQ(r[3].icon, MB_ICONWARNING);
  EXPECT_EQ(r[4].caption, ""); // an empty caption of FileWarningBox stays empty
  EXPECT_EQ(r[5].caption, "Fehler:");
  EXPECT_EQ(r[5].icon, MB_ICONERROR);
}

TEST(MsgBox, HelpButtonOpensTheStoredTopic) {
  uitest::Prompts prompts;
  uitest::HelpCapture help;
  prompts.AnswerMessageBox(IDOK).AnswerMessageBox(IDOK);
  MsgBoxEx(nullptr, 4711, "Mit Hilfe", "Fehler:", MB_OK);
  EXPECT_EQ(GetMsgBoxHelp(), 4711);
  // Topic 0 overwrites the stored 4711, so a box without help cannot offer the topic of an earlier
  // one. MsgBoxEx adds MB_HELP itself when the topic is not 0, as both calls pass plain MB_OK.
  MsgBoxEx(nullptr, 0, "Ohne Hilfe", "Fehler:", MB_OK);
  EXPECT_EQ(GetMsgBoxHelp(), 0);
  ASSERT_EQ(prompts.Records().size(), 2u);
  EXPECT_TRUE(prompts.Records()[0].type & MB_HELP);
  EXPECT_FALSE(prompts.Records()[1].type & MB_HELP);
  ShowMsgBoxHelp(nullptr); // topic 0: nothing
  EXPECT_TRUE(help.sink.Requests().empty());
}

} // namespace

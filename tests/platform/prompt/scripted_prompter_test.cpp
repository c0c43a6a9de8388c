/*
 * Checks the prompter that answers from a script instead of opening dialogs, and the splitting of
 * filter strings into pairs. A ScriptedPrompter is what GetPrompter returns while it exists, so
 * code asks as it normally would. Answers are queued beforehand and taken in order, and the
 * prompts can be read back as records. A prompt that does not fit its answer is reported to the
 * failure handler and throws, and an answer left over is reported when the prompter is destroyed.
 */
#include "platform/scripted_prompter.h"
#include "support/test_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

using test::TestWindow;

TEST(ScriptedPrompter, RecordsEveryPromptAndAnswersInOrder) {
  ScriptedPrompter prompter;
  // The second argument is a piece the prompt's text must contain: "speichern" is found in
  // "Änderungen speichern?". Without it any text is accepted.
  prompter.AnswerMessageBox(IDNO, "speichern").AnswerMessageBox(IDRETRY);
  TestWindow owner;
  Prompter &p = GetPrompter();
  EXPECT_EQ(&p, &prompter);
  EXPECT_EQ(p.MessageBox(&owner, "Änderungen speichern?",
                         "Achtung:", MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2),
            IDNO);
  EXPECT_EQ(p.MessageBox(nullptr, "Datei gesperrt!", "Fehler:", MB_RETRYCANCEL | MB_ICONERROR),
            IDRETRY);
  ASSERT_EQ(prompter.Records().size(), 2u);
  const PromptRecord &first = prompter.Records()[0];
  EXPECT_EQ(first.kind, PromptKind::MessageBox);
  EXPECT_EQ(first.owner, owner.GetHandle());
  EXPECT_EQ(first.caption, "Achtung:");
  EXPECT_EQ(first.text, "Änderungen speichern?");
  // Only the icon part of the flags is kept here; the buttons are recorded as a list of their own,
  // in the order of the box.
  EXPECT_EQ(first.icon, MB_ICONQUESTION);
  EXPECT_EQ(first.buttons, (std::vector<int>{IDYES, IDNO, IDCANCEL}));
  EXPECT_EQ(first.answer, IDNO);
  // A prompt without an owner is recorded with handle 0.
  EXPECT_EQ(prompter.Records()[1].owner, 0u);
  EXPECT_EQ(prompter.Records()[1].buttons, (std::vector<int>{IDRETRY, IDCANCEL}));
  EXPECT_EQ(prompter.PendingAnswers(), 0u);
  EXPECT_TRUE(prompter.Failures().empty());
}

TEST(ScriptedPrompter, AnUnexpectedPromptFailsInsteadOfWaiting) {
  // Declared outside the block because the prompter's destructor still reports into it.
  std::vector<std::string> reported;
  {
    ScriptedPrompter prompter;
    prompter.SetFailureHandler([&](const std::string &what) { reported.push_back(what); });
    // Nothing scripted.
    EXPECT_THROW(GetPrompter().MessageBox(nullptr, "Wirklich löschen?", "Achtung:", MB_YESNO),
                 UnexpectedPrompt);
    // The wrong kind of prompt.
    prompter.AnswerOpenFile(std::nullopt);
    EXPECT_THROW(GetPrompter().MessageBox(nullptr, "Text", "Fehler:", MB_OK), UnexpectedPrompt);
    // An answer the box cannot give.
    prompter.AnswerMessageBox(IDYES);
    // An MB_OK box has no Yes button, so the scripted IDYES cannot be its answer.
    EXPECT_THROW(GetPrompter().MessageBox(nullptr, "Fertig", "Info:", MB_OK), UnexpectedPrompt);
    // A text check that does not hold.
    prompter.AnswerMessageBox(IDOK, "Speicher");
    EXPECT_THROW(GetPrompter().MessageBox(nullptr, "Datei fehlt", "Fehler:", MB_OK),
                 UnexpectedPrompt);
    EXPECT_EQ(prompter.Failures().size(), 4u);
    // The report quotes the text of the prompt, so that a failing test tells which one came
    // unexpectedly.
    EXPECT_NE(reported.front().find("Wirklich löschen?"), std::string::npos);
    prompter.AnswerMessageBox(IDOK); // never asked for
  }
  // Four prompts that failed and one answer left at the end of the block make 5.
  ASSERT_EQ(reported.size(), 5u);
  EXPECT_NE(reported.back().find("never asked for"), std::string::npos);
}

TEST(ScriptedPrompter, HelpButtonAsksTheOwner) {
  ScriptedPrompter prompter;
  // Help does not close the box: the owner gets WM_HELP first, and the scripted IDOK is the answer
  // after it.
  prompter.AnswerMessageBox(IDOK).PressHelpFirst();
  TestWindow owner;
  // Neither start value is one the checks expect, so they fail if WM_HELP never arrives.
  int ctrlId = -1, contextType = -1;
  owner.onMessage = [&](TestWindow &, const Message &m) -> std::optional<LResult> {
    if (m.msg == WM_HELP) {
      const auto *info = reinterpret_cast<const HelpInfo *>(m.lParam);
      // The values are copied out, as the pointer in the message is only good while it is being
      // handled.
      ctrlId = info->ctrlId;
      contextType = info->contextType;
      return 1;
    }
    return std::nullopt;
  };
  EXPECT_EQ(GetPrompter().MessageBox(&owner, "Fehler in Zeile 3!",
                                     "Fehler:", MB_OK | MB_ICONERROR | MB_HELP),
            IDOK);
  EXPECT_EQ(ctrlId, IDHELP);
  EXPECT_EQ(contextType, HELPINFO_WINDOW);
  EXPECT_EQ(prompter.Records()[0].buttons, (std::vector<int>{IDOK, IDHELP}));
}

TEST(ScriptedPrompter, FileFolderColourAndFontDialogs) {
  ScriptedPrompter prompter;
  FileDialogResult picked{"/daten", {"a.xdf", "b.xdf"}, 2};
  // One answer for each of the five dialogs, in the order they are asked for below. The nullopt
  // stands for a save dialog that was cancelled.
  prompter.AnswerOpenFile(picked)
      .AnswerSaveFile(std::nullopt)
      .AnswerFolder("/bilder")
      .AnswerColour(MakeColour(1, 2, 3), std::array<Colour, 16>{MakeColour(9, 9, 9)})
      .AnswerFont(FontDialogResult{{"Liberation Sans", -13, 700}, MakeColour(255, 0, 0)});

  FileDialogSpec open;
  open.title = "Datei öffnen";
  open.filter = "xdf-Dateien|*.xdf|Alle Dateien|*.*|";
  open.filterIndex = 1;
  open.flags = OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST;
  auto files = GetPrompter().AskOpenFile(nullptr, open);
  ASSERT_TRUE(files);
  EXPECT_EQ(files->Paths(), (std::vector<std::string>{"/daten/a.xdf", "/daten/b.xdf"}));
  // The type comes from the answer, not from the 1 the dialog was opened with.
  EXPECT_EQ(files->filterIndex, 2);
  EXPECT_FALSE(GetPrompter().AskSaveFile(nullptr, FileDialogSpec{}));
  EXPECT_EQ(GetPrompter().AskFolder(nullptr, FolderDialogSpec{"Ordner", "/"}), "/bilder");

  ColourDialogSpec colour;
  colour.custom.fill(MakeColour(200, 200, 200));
  EXPECT_EQ(GetPrompter().AskColour(nullptr, colour), MakeColour(1, 2, 3));
  // AskColour writes the custom colours into the caller's spec, which is why it needs a variable
  // here.
  EXPECT_EQ(colour.custom[0], MakeColour(9, 9, 9));
  // Index 3 is the fourth prompt, after open, save and folder. The record holds a copy from before
  // the answer, so it still has the 200s.
  EXPECT_EQ(prompter.Records()[3].colour.custom[0], MakeColour(200, 200, 200)); // as shown

  auto font = GetPrompter().AskFont(nullptr, FontDialogSpec{});
  ASSERT_TRUE(font);
  EXPECT_EQ(font->font.weight, 700);

  ASSERT_EQ(prompter.Records().size(), 5u);
  EXPECT_EQ(prompter.Records()[0].caption, "Datei öffnen");
  EXPECT_EQ(prompter.Records()[0].file.filter, open.filter);
  EXPECT_EQ(prompter.Records()[1].kind, PromptKind::SaveFile);

  // Several files for a dialog that takes one is a fault of the script.
  prompter.SetFailureHandler([](const std::string &) {});
  prompter.AnswerOpenFile(picked);
  // picked names two files, and a default spec lacks the OFN_ALLOWMULTISELECT that let the same
  // answer pass above.
  EXPECT_THROW(GetPrompter().AskOpenFile(nullptr, FileDialogSpec{}), UnexpectedPrompt);
}

// Parts are taken two at a time, and a last one without a partner is dropped: Text, *.txt and Rest
// give one pair. Patterns stay as written here, *.* included, unlike in the list made for the Qt
// dialog.
TEST(FileFilter, PairsOfDescriptionAndPattern) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(ParseFileFilter("Bilder|*.png;*.jpg|Alle Dateien|*.*|"),
            (Pairs{{"Bilder", "*.png;*.jpg"}, {"Alle Dateien", "*.*"}}));
  // The closing bar may be left out without losing the last pair.
  EXPECT_EQ(ParseFileFilter("Text|*.txt"), (Pairs{{"Text", "*.txt"}}));
  EXPECT_EQ(ParseFileFilter("Text|*.txt|Rest|"), (Pairs{{"Text", "*.txt"}})); // no pattern
  EXPECT_EQ(ParseFileFilter("nur Text"), Pairs{});
  EXPECT_EQ(ParseFileFilter(""), Pairs{});
}

} // namespace
} // namespace platform

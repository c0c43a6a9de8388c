#pragma once
// A prompter for tests: records every prompt (kind, caption, text, buttons, icon, the dialog's
// settings) and answers from a script, in order. A prompt the script does not expect, or an
// answer the prompt cannot give, is a failure: it is recorded, reported to the failure handler
// and thrown as UnexpectedPrompt, so a test fails instead of waiting for a person.
//
// Construction installs the prompter, destruction puts the previous one back and reports
// scripted answers that were never asked for.

#include "platform/messages.h"
#include "platform/prompter.h"

#include <array>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

enum class PromptKind {
  MessageBox,
  OpenFile,
  SaveFile,
  Folder,
  Colour,
  Font,
  PrintSetup,
  PageSetup,
  Text,
  Choice
};
const char *PromptKindName(PromptKind kind);

struct PromptRecord {
  PromptKind kind = PromptKind::MessageBox;
  Handle owner = 0;
  std::string caption;              // message box caption, dialog title
  std::string text;                 // message box text, prompt of a text or list choice
  std::string initialText;          // the text a text prompt shows at first
  std::vector<std::string> choices; // entries of a list choice
  unsigned type = 0;                // message box type word (MB_...)
  unsigned icon = 0;                // its MB_ICON... bits
  std::vector<int> buttons;         // results the box offers, IDHELP last with MB_HELP
  int answer = 0;                   // the button that answered
  FileDialogSpec file;
  FolderDialogSpec folder;
  ColourDialogSpec colour;
  FontDialogSpec font;
  PrintDialogSpec print;
  PageSetupSpec pageSetup;
};

class UnexpectedPrompt : public std::logic_error {
public:
  using std::logic_error::logic_error;
};

class ScriptedPrompter : public Prompter {
public:
  ScriptedPrompter();
  ~ScriptedPrompter() override;
  ScriptedPrompter(const ScriptedPrompter &) = delete;
  ScriptedPrompter &operator=(const ScriptedPrompter &) = delete;

  // The next message box is answered with button; with expectText it must contain that text.
  ScriptedPrompter &AnswerMessageBox(int button, std::string expectText = {});
  // The message box answered last in the script presses Help (WM_HELP to its owner) first.
  ScriptedPrompter &PressHelpFirst();
  // nullopt answers as cancelled.
  ScriptedPrompter &AnswerOpenFile(std::optional<FileDialogResult> answer);
  ScriptedPrompter &AnswerSaveFile(std::optional<FileDialogResult> answer);
  ScriptedPrompter &AnswerFolder(std::optional<std::string> answer);
  // custom: the custom colours the person leaves (else those shown stay).
  ScriptedPrompter &AnswerColour(std::optional<Colour> answer,
                                 std::optional<std::array<Colour, 16>> custom = std::nullopt);
  ScriptedPrompter &AnswerFont(std::optional<FontDialogResult> answer);
  ScriptedPrompter &AnswerPrintSetup(std::optional<PrintSettings> answer);
  ScriptedPrompter &AnswerPageSetup(std::optional<PageSetupSpec> answer);
  // nullopt answers as cancelled; with expectText the prompt or caption must contain it.
  ScriptedPrompter &AnswerText(std::optional<std::string> answer, std::string expectText = {});
  // The index of the entry chosen; it must lie in the list offered.
  ScriptedPrompter &AnswerChoice(std::optional<int> answer, std::string expectText = {});

  const std::vector<PromptRecord> &Records() const { return records_; }
  std::size_t PendingAnswers() const { return script_.size(); }
  const std::vector<std::string> &Failures() const { return failures_; }
  // Called with a description of every failure (tests report it as a test failure).
  void SetFailureHandler(std::function<void(const std::string &)> handler) {
    failureHandler_ = std::move(handler);
  }
  // Forgets records, answers and failures.
  void Clear();

  int MessageBox(Window *owner, std::string_view text, std::string_view caption,
                 unsigned type) override;
  std::optional<FileDialogResult> AskOpenFile(Window *owner, const FileDialogSpec &spec) override;
  std::optional<FileDialogResult> AskSaveFile(Window *owner, const FileDialogSpec &spec) override;
  std::optional<std::string> AskFolder(Window *owner, const FolderDialogSpec &spec) override;
  std::optional<Colour> AskColour(Window *owner, ColourDialogSpec &spec) override;
  std::optional<FontDialogResult> AskFont(Window *owner, const FontDialogSpec &spec) override;
  std::optional<PrintSettings> AskPrintSetup(Window *owner, const PrintDialogSpec &spec) override;
  std::optional<PageSetupSpec> AskPageSetup(Window *owner, const PageSetupSpec &spec) override;
  std::optional<std::string> AskText(Window *owner, std::string_view prompt,
                                     std::string_view caption, std::string_view text) override;
  std::optional<int> AskChoice(Window *owner, std::string_view prompt, std::string_view caption,
                               const std::vector<std::string> &choices) override;

private:
  struct Scripted {
    explicit Scripted(PromptKind k) : kind(k) {}
    PromptKind kind;
    int button = 0;
    bool pressHelp = false;
    std::string expectText;
    std::optional<FileDialogResult> file;
    std::optional<std::string> folder;
    std::optional<Colour> colour;
    std::optional<std::array<Colour, 16>> custom;
    std::optional<FontDialogResult> font;
    std::optional<PrintSettings> print;
    std::optional<PageSetupSpec> pageSetup;
    std::optional<std::string> text;
    std::optional<int> choice;
  };
  // The next scripted answer for record, or a failure.
  Scripted Take(PromptRecord &record);
  [[noreturn]] void Fail(const std::string &what);

  std::vector<Scripted> script_;
  std::vector<PromptRecord> records_;
  std::vector<std::string> failures_;
  std::function<void(const std::string &)> failureHandler_;
  Prompter *previous_ = nullptr;
};

} // namespace platform

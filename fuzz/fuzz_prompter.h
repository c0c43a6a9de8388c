/*
 * Answers each prompt at once from code, so a target can run unattended. The window and the dialog
 * descriptions are ignored; only the message box reply varies, with the button set and a flag
 * fixed at construction. The other overrides return an empty optional, which callers must take as
 * a cancelled dialog.
 */
#pragma once
// A prompter for fuzz targets: no dialog ever opens. Message boxes answer OK, or No to yes/no
// questions when the target wants questions declined; file, folder, colour, font and print
// dialogs are cancelled.

#include "platform/prompter.h"

class DialoglessPrompter : public platform::Prompter {
public:
  explicit DialoglessPrompter(bool declineQuestions) : declineQuestions_(declineQuestions) {}

  int MessageBox(platform::Window *, std::string_view, std::string_view, unsigned type) override {
    // Keeps the low four bits, the button set, so flags above them cannot spoil the comparisons: a
    // type of 0x24 is compared as 4.
    const unsigned buttons = type & 0x0F;
    const bool question = buttons == platform::MB_YESNO || buttons == platform::MB_YESNOCANCEL;
    // The && binds tighter than the ?:, so IDNO needs both the flag and a question; a yes/no box
    // with the flag off gets IDOK.
    return declineQuestions_ && question ? platform::IDNO : platform::IDOK;
  }
  std::optional<platform::FileDialogResult> AskOpenFile(platform::Window *,
                                                        const platform::FileDialogSpec &) override {
    return std::nullopt;
  }
  std::optional<platform::FileDialogResult> AskSaveFile(platform::Window *,
                                                        const platform::FileDialogSpec &) override {
    return std::nullopt;
  }
  std::optional<std::string> AskFolder(platform::Window *,
                                       const platform::FolderDialogSpec &) override {
    return std::nullopt;
  }
  std::optional<platform::Colour> AskColour(platform::Window *,
                                            platform::ColourDialogSpec &) override {
    // The spec is a non-const reference but stays unchanged here.
    return std::nullopt;
  }
  std::optional<platform::FontDialogResult> AskFont(platform::Window *,
                                                    const platform::FontDialogSpec &) override {
    return std::nullopt;
  }
  std::optional<platform::PrintSettings> AskPrintSetup(platform::Window *,
                                                       const platform::PrintDialogSpec &) override {
    return std::nullopt;
  }
  std::optional<platform::PageSetupSpec> AskPageSetup(platform::Window *,
                                                      const platform::PageSetupSpec &) override {
    // Empty rather than the given spec, which would read as accepted settings.
    return std::nullopt;
  }

private:
  bool declineQuestions_;
};

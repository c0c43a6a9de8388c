#pragma once
// The prompter of the running program: Qt dialogs, run modally for their owner. Timer ticks and
// posted messages of other windows go on while a dialog is open.

#include "platform/prompter.h"

namespace platform {

class QtPrompter : public Prompter {
public:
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

  // Presses a button (IDOK, IDNO, ..., IDHELP) of the innermost message box that is open; false
  // when none is open or it has no such button. Lets a timer answer a real box.
  static bool PressMessageBoxButton(int id);
  // Closes the innermost open dialog of this prompter as cancelled; false when none is open.
  static bool CancelOpenDialog();
  // Closes the innermost open dialog of this prompter as confirmed, with what it shows; false
  // when none is open.
  static bool AcceptOpenDialog();
  // In the innermost open file dialog: chooses the type index (1-based) in its type list as a
  // click does, or puts text into its name field; false when no file dialog is open or it has
  // no such type.
  static bool ChooseFileType(int index);
  static bool TypeFileName(const std::string &text);

  // What the innermost open dialog (or else message box) of this prompter shows, for tests of
  // the real dialogs: its title, its width in pixels, the folder a file dialog is in, and the
  // texts of its labels and buttons and the entries of its choice lists, in the order of its
  // widgets; nullopt when none is open.
  struct DialogView {
    std::string title;
    int width = 0;
    std::string folder;
    std::vector<std::string> texts;
  };
  static std::optional<DialogView> ViewOpenDialog();
  // A picture of the innermost open dialog as a PNG file; false when none is open or the file
  // could not be written.
  static bool SaveOpenDialogPng(const std::string &path);
};

} // namespace platform

#pragma once
// Everything a person answers goes through one Prompter: message boxes, file open and save,
// folder choice, colour choice and font choice. The program shows Qt dialogs (QtPrompter); tests
// install a ScriptedPrompter that answers from a queue and never waits for a person.

#include "platform/font_description.h"
#include "platform/geometry.h"
#include "platform/printer_settings.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class Window;

struct FileDialogSpec {
  std::string title;       // empty: the dialog's own ("Öffnen", "Speichern unter")
  std::string filter;      // "description|pattern[;pattern]|..." pairs, "|"-separated
  int filterIndex = 1;     // 1-based pair of the filter shown first
  std::string initialDir;  // empty: the folder of initialName, or the current one
  std::string initialName; // name (or path) shown at first
  std::string defaultExt;  // appended (with a dot) to a typed name without extension
  std::uint32_t flags = 0; // OFN_OVERWRITEPROMPT, OFN_FILEMUSTEXIST, OFN_ALLOWMULTISELECT, ...
};

struct FileDialogResult {
  std::string folder;             // without a trailing separator
  std::vector<std::string> names; // one name, or several with OFN_ALLOWMULTISELECT
  int filterIndex = 1;            // the pair chosen last
  // folder/name of every file.
  std::vector<std::string> Paths() const;
};

// The (description, pattern) pairs of a filter string; a trailing unpaired part is dropped.
std::vector<std::pair<std::string, std::string>> ParseFileFilter(std::string_view filter);

// The filters a file dialog offers for a filter string, one per pair: the description as it
// stands (the patterns when it is empty), then the pair's patterns once, blank-separated in
// brackets, where the dialog takes them from. The dialog shows each without that last bracket,
// so a description that names its patterns does not show them twice. As on Windows, patterns
// match without regard to case ("*.png" becomes "*.[pP][nN][gG]"), and "*.*" also matches names
// without a dot (it becomes "*").
std::vector<std::string> FileDialogFilters(std::string_view filter);

// The folder a file dialog opens in, as the Windows dialog chooses it: the folder of the
// initial name when the name carries one (a relative one counts from the current folder), else
// the initial folder, the first of them that exists; else the home folder.
std::string FileDialogStartFolder(const FileDialogSpec &spec);

// The extension a save dialog adds to a name typed without one while the type filterIndex
// (1-based) is chosen, as the Windows dialog does: nothing without a default extension; else the
// chosen type's: the default extension itself when the type lists it, else the type's first
// concrete "*.ext"; a type of wildcards only ("*.*") takes the default.
std::string SaveTypeExtension(const FileDialogSpec &spec, int filterIndex);

struct FolderDialogSpec {
  std::string title;
  std::string initialDir;
};

struct ColourDialogSpec {
  Colour initial = 0;
  std::array<Colour, 16> custom{}; // in: shown; out: as the person left them
  std::uint32_t flags = 0;         // CC_RGBINIT, CC_FULLOPEN, CC_SHOWHELP
  std::function<void()> help;      // what the Help button does (with CC_SHOWHELP)
};

struct FontDialogSpec {
  FontDescription font;
  Colour colour = 0;       // text colour, with CF_EFFECTS
  std::uint32_t flags = 0; // CF_EFFECTS, CF_LIMITSIZE, CF_APPLY, CF_SHOWHELP, ...
  int minSize = 0;         // points, with CF_LIMITSIZE
  int maxSize = 0;
  std::function<void()> help; // what the Help button does (with CF_SHOWHELP)
};

struct FontDialogResult {
  FontDescription font;
  Colour colour = 0;
};

class Prompter {
public:
  virtual ~Prompter() = default;

  // MB_... type, icon, default button and MB_HELP; returns IDOK, IDCANCEL, IDYES, IDNO, IDABORT,
  // IDRETRY or IDIGNORE. With MB_HELP the Help button sends the owner WM_HELP for control id
  // IDHELP (9) and the box stays open. Text and caption are UTF-8.
  virtual int MessageBox(Window *owner, std::string_view text, std::string_view caption,
                         unsigned type) = 0;
  // nullopt when cancelled.
  virtual std::optional<FileDialogResult> AskOpenFile(Window *owner,
                                                      const FileDialogSpec &spec) = 0;
  virtual std::optional<FileDialogResult> AskSaveFile(Window *owner,
                                                      const FileDialogSpec &spec) = 0;
  virtual std::optional<std::string> AskFolder(Window *owner, const FolderDialogSpec &spec) = 0;
  // The chosen colour, or nullopt when cancelled; spec.custom holds the custom colours as the
  // person left them either way.
  virtual std::optional<Colour> AskColour(Window *owner, ColourDialogSpec &spec) = 0;
  virtual std::optional<FontDialogResult> AskFont(Window *owner, const FontDialogSpec &spec) = 0;
  // The print dialog (with PD_PRINTSETUP the printer set-up): the settings chosen, or nullopt
  // when cancelled.
  virtual std::optional<PrintSettings> AskPrintSetup(Window *owner,
                                                     const PrintDialogSpec &spec) = 0;
  // The page set-up dialog: margins (in the request's units, or in hundredths of a millimetre
  // when the request had none), orientation and paper; nullopt when cancelled.
  virtual std::optional<PageSetupSpec> AskPageSetup(Window *owner, const PageSetupSpec &spec) = 0;
  // A line of text: the prompt above an edit field preset with text; the edited text, or
  // nullopt when cancelled. Prompters without such a dialog answer as cancelled.
  virtual std::optional<std::string> AskText(Window *owner, std::string_view prompt,
                                             std::string_view caption, std::string_view text);
  // One entry of a list: its index, or nullopt when cancelled (or when the list is empty).
  virtual std::optional<int> AskChoice(Window *owner, std::string_view prompt,
                                       std::string_view caption,
                                       const std::vector<std::string> &choices);
};

// The prompter in use: the one installed last, else a QtPrompter.
Prompter &GetPrompter();
// Installs prompter (nullptr: back to the QtPrompter); returns the one it replaces.
Prompter *SetPrompter(Prompter *prompter);

// Texts of message-box buttons and the like, as the prompters show and record them.
std::vector<int> MessageBoxButtons(unsigned type); // the results the box can give, in order
const char *ButtonText(int id);                    // "OK", "Abbrechen", "&Ja", ...

} // namespace platform

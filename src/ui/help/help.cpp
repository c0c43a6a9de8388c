/*
 * Turns the program's help requests into calls of the platform's help viewer. The public functions
 * pack their argument into a HelpData and pass it to Show, which handles the switch command and
 * windows without a control id, then makes up to two attempts, one per help system. Attempt builds
 * the request and takes the book's extension from useOldHelp, so changing that flag between
 * attempts is what selects the other book. The flag and the pending topic are shared by the whole
 * program and are not locked.
 */
#include "ui/help/help.h"

#include "ui/settings/ini_import.h"

#include "platform/help.h"
#include "platform/prompter.h"
#include "platform/window.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char *kProductName = "Orvalis";
constexpr const char *kCaption = "Fehler beim Starten der Hilfe:";

bool useOldHelp = false;
bool lastResult = false;
int32_t pendingContext = 0;

// What a request carries besides its command.
struct HelpData {
  uint32_t number = 0;
  const char *keyword = nullptr;
  const HelpIdPair *table = nullptr;
  uint32_t place = 0; // HELP_CONTEXT: a control's pop-up topic
};

fs::path ProgramFolder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // Without a readable link to the running program, the current directory stands in for its
  // folder.
  return ec || exe.empty() ? fs::current_path(ec) : exe.parent_path();
}

// A book is a file of its own name, or a folder of pages that the name stands for.
bool BookExists(const std::string &book) {
  std::error_code ec;
  return fs::exists(fs::path(book), ec) || !platform::HelpBookFolder(book).empty();
}

// Plain ASCII ranges, independent of the locale. The bytes of an umlaut in UTF-8 are not word
// characters, so position 1 in "Größe" yields the keyword "Gr".
bool IsWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// One attempt at the help system in use.
bool Attempt(platform::Handle window, unsigned command, const HelpData &data) {
  platform::HelpRequest request;
  request.command = command;
  request.window = window;
  request.file = HelpFilePath() + (useOldHelp ? ".hlp" : ".chm");
  switch (command) {
  case platform::HELP_KEY:
    request.keyword = data.keyword ? data.keyword : "";
    break;
  case platform::HELP_WM_HELP:
  case platform::HELP_CONTEXTMENU:
    // The table ends at the first entry with control id 0; a null table gives an empty request.
    for (const HelpIdPair *p = data.table; p && p->controlId != 0; ++p)
      request.table.push_back({p->controlId, p->helpContext});
    break;
  default:
    request.context = data.number;
    request.place = data.place;
    break;
  }
  return platform::ShowHelp(std::move(request));
}

platform::Window *Owner(platform::Handle window) { return platform::Window::FromHandle(window); }

bool Show(platform::Handle window, unsigned command, const HelpData &data);

bool SwitchSystem(platform::Handle window, uint32_t data) {
  if (data == 0)
    return useOldHelp;
  // The quit request must go out before the flag flips, because the flag decides which system's
  // book it names.
  Show(window, platform::HELP_QUIT, {});
  useOldHelp = !useOldHelp;
  // Show may itself fall back to the HTML help and succeed, which clears the flag. The final
  // return therefore reads the flag again instead of assuming that the switch held.
  if (window && useOldHelp && !Show(window, platform::HELP_CONTENTS, {})) {
    useOldHelp = false;
    return false;
  }
  return useOldHelp;
}

bool Show(platform::Handle window, unsigned command, const HelpData &data) {
  if (command == kHelpSwitchSystem)
    return SwitchSystem(window, data.number);
  if (command == platform::HELP_WM_HELP || command == platform::HELP_CONTEXTMENU) {
    const platform::Window *w = Owner(window);
    if (!w || w->GetId() == 0) {
      // Not a dialog control: a right click has no topic (and is no reason to complain about
      // the help book); F1 opens the default topic.
      if (command == platform::HELP_CONTEXTMENU)
        return lastResult = false;
      // The control table is dropped, as there is no control to look up. HELP_CONTEXT does not
      // enter this branch again, so the recursion is one level deep.
      return Show(window, platform::HELP_CONTEXT, HelpData{uint32_t(kHelpDefaultPopup)});
    }
  }
  // Starting with the HTML help, a failure asks the user, and Yes leads to a second pass with the
  // old system. Starting with the old system, the second pass uses the HTML help without asking.
  // The second pass ends in success or in the error box, so the user is asked at most once per
  // request.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const bool shown = Attempt(window, command, data);
    lastResult = shown;
    // Quitting has no result to report, so it ends after one attempt without a question or an
    // error box.
    if (command == platform::HELP_QUIT)
      return lastResult = false;
    if (shown)
      return true;
    const std::string path = HelpFilePath();
    if (attempt == 1) {
      platform::GetPrompter().MessageBox(
          Owner(window), "Die Hilfedatei " + path + ".chm (oder .hlp) ist nicht vorhanden!",
          kCaption, platform::MB_OK | platform::MB_ICONERROR);
      return false;
    }
    if (useOldHelp) {
      useOldHelp = false; // quietly back to the HTML help
      continue;
    }
    const std::string chm = path + ".chm";
    const std::string text =
        "Die Hilfedatei " + chm +
        (BookExists(chm) ? " konnte nicht geöffnet werden\n oder enthält das gesuchte Thema nicht!"
                         : " ist nicht vorhanden!") +
        "\nSoll stattdessen das alte Hilfesystem verwendet werden?";
    if (platform::GetPrompter().MessageBox(Owner(window), text, kCaption,
                                           platform::MB_YESNO | platform::MB_ICONWARNING) !=
        platform::IDYES)
      return false;
    useOldHelp = true;
  }
  return false;
}

} // namespace

std::string HelpFilePath() {
  const fs::path program = ProgramFolder();
  const std::string system = SystemDir();
  const fs::path shipped = system.empty() ? program / "help" : fs::path(system) / "help";
  // Beside the program, then the system folder, then the book shipped in its "help" folder.
  for (const fs::path &folder : {program, system.empty() ? program : fs::path(system), shipped}) {
    const std::string base = (folder / kProductName).lexically_normal().string();
    if (BookExists(base + ".chm") || BookExists(base + ".hlp"))
      return base;
  }
  // With no book found, a path is still returned, so that the error messages can name a file.
  return (shipped / kProductName).lexically_normal().string();
}

std::string HelpFileName() { return HelpFilePath() + ".chm"; }

// The overloads differ only in the last argument. A literal 0 there is ambiguous between number
// and pointer, so pass a typed value.
bool ShowHelp(platform::Handle window, unsigned command, uint32_t data) {
  return Show(window, command, HelpData{data});
}

bool ShowHelp(platform::Handle window, unsigned command, const char *keyword) {
  HelpData data;
  data.keyword = keyword;
  return Show(window, command, data);
}

bool ShowHelp(platform::Handle window, unsigned command, const HelpIdPair *table) {
  HelpData data;
  data.table = table;
  return Show(window, command, data);
}

void ShowHelpId(platform::Window *window, unsigned command, int32_t data) {
  ShowHelp(window ? window->GetHandle() : 0, command, static_cast<uint32_t>(data));
}

void ShowHelpContext(platform::Window *window, int32_t context, int32_t place) {
  if (context == 0)
    return;
  HelpData data{static_cast<uint32_t>(context)};
  data.place = static_cast<uint32_t>(place);
  Show(window ? window->GetHandle() : 0, platform::HELP_CONTEXT, data);
}

void ShowHelpKeyword(platform::Window *window, int32_t context, char *text, int position) {
  if (text && position >= 0 && static_cast<std::size_t>(position) <= std::strlen(text)) {
    const int length = static_cast<int>(std::strlen(text));
    bool word = true;
    // A cursor just behind a word still belongs to it. In "abc def", position 3 is the blank; it
    // steps back to 2, and the loops below find start 0 and end 3, giving "abc".
    if (position > 0 && IsWordChar(text[position - 1])) {
      if (!IsWordChar(text[position]))
        --position;
    } else if (position == length || !IsWordChar(text[position])) {
      word = false;
    }
    if (word) {
      int start = position;
      while (start > 0 && IsWordChar(text[start - 1]))
        --start;
      int end = position;
      while (IsWordChar(text[end]))
        ++end;
      // This writes into the caller's buffer, which must be modifiable: "abc def" is left as
      // "abc". The cut ends the keyword, which is passed as a pointer into the same text.
      text[end] = '\0';
      if (end > start) {
        ShowHelp(window ? window->GetHandle() : 0, platform::HELP_KEY, text + start);
        return;
      }
    }
  }
  ShowHelpContext(window, context);
}

bool UseOldHelp() { return useOldHelp; }

void SetPendingHelpContext(int32_t context) { pendingContext = context; }
int32_t GetPendingHelpContext() { return pendingContext; }

void ShowPendingHelp(platform::Window *window) { ShowHelpContext(window, pendingContext); }

/*
 * Holds the prompter in use and the plain logic that dialogs share: filter strings, save
 * extensions, the start folder and message-box buttons. ParseFileFilter is the base of the filter
 * functions; FileDialogFilters and SaveTypeExtension both run its pairs through PatternList, so
 * they agree on what a type contains. Apart from the installed prompter, the functions keep no
 * state between calls.
 */
#include "platform/prompter.h"

#include "platform/messages.h"
#include "platform/qt_prompter.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <strings.h>
#include <unistd.h>

namespace platform {

namespace {
Prompter *installed = nullptr;
}

Prompter &GetPrompter() {
  if (installed)
    return *installed;
  // Made on the first call that finds nothing installed, so a program that installs its own
  // prompter beforehand never constructs it.
  static QtPrompter qtPrompter;
  return qtPrompter;
}

std::optional<std::string> Prompter::AskText(Window *, std::string_view, std::string_view,
                                             std::string_view) {
  return std::nullopt;
}

std::optional<int> Prompter::AskChoice(Window *, std::string_view, std::string_view,
                                       const std::vector<std::string> &) {
  return std::nullopt;
}

// Takes no ownership: prompter must outlive its installation. Passing the returned pointer back
// later restores the earlier state, also when it is nullptr.
Prompter *SetPrompter(Prompter *prompter) {
  Prompter *previous = installed;
  installed = prompter;
  return previous;
}

std::vector<std::pair<std::string, std::string>> ParseFileFilter(std::string_view filter) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Empty parts between two bars are kept, so descriptions and patterns stay in step: "A||B|*.b"
  // gives (A, "") and (B, *.b). A bar at the very end adds no part.
  while (start < filter.size()) {
    const std::size_t bar = filter.find('|', start);
    const std::size_t end = bar == std::string_view::npos ? filter.size() : bar;
    parts.emplace_back(filter.substr(start, end - start));
    start = end + 1;
  }
  std::vector<std::pair<std::string, std::string>> pairs;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
    pairs.emplace_back(parts[i], parts[i + 1]);
  return pairs;
}

namespace {

// Letters of a pattern in both cases: names match as on Windows, IMG_0001.CR2 by *.cr2.
std::string CaseBlind(const std::string &pattern) {
  std::string out;
  for (char c : pattern) {
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    // Only ASCII letters become a bracket pair; digits, wildcards and the bytes of UTF-8
    // characters pass unchanged, so "*.cr2" becomes "*.[cC][rR]2".
    if (lower >= 'a' && lower <= 'z')
      out += std::string("[") + lower + static_cast<char>(lower - 32) + "]";
    else
      out += c;
  }
  return out;
}

// The patterns of one type as written, without repeats ("*.txt; *.asc" gives two).
std::vector<std::string> PatternList(const std::string &patterns) {
  std::vector<std::string> list;
  std::size_t start = 0;
  // Either separator ends a piece, so "; " yields an empty piece between the two characters, which
  // the check below drops. With start equal to the size, substr gives one last empty piece,
  // dropped likewise.
  while (start <= patterns.size()) {
    std::size_t end = patterns.find_first_of("; ", start);
    if (end == std::string::npos)
      end = patterns.size();
    std::string p = patterns.substr(start, end - start);
    if (!p.empty() && std::find(list.begin(), list.end(), p) == list.end())
      list.push_back(std::move(p));
    start = end + 1;
  }
  return list;
}

} // namespace

// Builds two lists per pair: written as the filter has them, for display, and matched in both
// cases, for the dialog. "Text |*.txt;*.*" gives "Text (*.[tT][xX][tT] *)".
std::vector<std::string> FileDialogFilters(std::string_view filter) {
  std::vector<std::string> filters;
  for (const auto &[description, patterns] : ParseFileFilter(filter)) {
    const std::vector<std::string> list = PatternList(patterns);
    std::string written, matched;
    for (const std::string &p : list) {
      written += (written.empty() ? "" : " ") + p;
      matched += (matched.empty() ? "" : " ") + (p == "*.*" ? std::string("*") : CaseBlind(p));
    }
    // A type without patterns matches every name instead of none; with an empty description too,
    // the entry reads "* (*)".
    if (matched.empty())
      matched = "*";
    std::string shown = description;
    while (!shown.empty() && shown.back() == ' ')
      shown.pop_back();
    if (shown.empty())
      shown = written.empty() ? matched : written;
    filters.push_back(shown + " (" + matched + ")");
  }
  return filters;
}

std::string SaveTypeExtension(const FileDialogSpec &spec, int filterIndex) {
  if (spec.defaultExt.empty())
    return {};
  const auto pairs = ParseFileFilter(spec.filter);
  // The index is 1-based; one outside the pairs, as with an empty filter, falls back to the
  // default extension.
  if (filterIndex < 1 || filterIndex > static_cast<int>(pairs.size()))
    return spec.defaultExt;
  std::string first;
  for (const std::string &p : PatternList(pairs[static_cast<std::size_t>(filterIndex - 1)].second)) {
    // Skips what names no single extension: "*." is too short, "*.*" and "*.jp?" hold a wildcard
    // after the dot. "*.tar.gz" passes and gives "tar.gz".
    if (p.size() < 3 || p.compare(0, 2, "*.") != 0 || p.find_first_of("*?", 2) != std::string::npos)
      continue;
    const std::string ext = p.substr(2);
    // Compared without case, and the caller's spelling is returned. With default "jpg", the type
    // "*.jpeg;*.jpg" gives "jpg", though "jpeg" comes first; "*.tif;*.tiff" gives "tif".
    if (strcasecmp(ext.c_str(), spec.defaultExt.c_str()) == 0)
      return spec.defaultExt;
    if (first.empty())
      first = ext;
  }
  return first.empty() ? spec.defaultExt : first;
}

namespace {

// Empty when folder is no existing directory, which makes the caller try its next candidate. The
// error_code overloads report file system errors without throwing.
std::string ExistingFolder(const std::filesystem::path &folder) {
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(folder, ec))
    return {};
  const std::filesystem::path full = std::filesystem::absolute(folder, ec);
  return ec ? folder.string() : full.lexically_normal().string();
}

std::string HomeFolder() {
  // An empty HOME counts as unset; the user database is asked next, and the root is the last
  // resort.
  if (const char *home = std::getenv("HOME"); home && *home)
    return home;
  if (const passwd *pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
    return pw->pw_dir;
  return "/";
}

} // namespace

std::string FileDialogStartFolder(const FileDialogSpec &spec) {
  std::string folder;
  // A bare file name says nothing about a folder, so only a name with a slash is considered here.
  if (spec.initialName.find('/') != std::string::npos)
    folder = ExistingFolder(std::filesystem::path(spec.initialName).parent_path());
  if (folder.empty())
    folder = ExistingFolder(spec.initialDir);
  if (folder.empty())
    folder = HomeFolder();
  // Without a trailing separator, as the dialog hands folders back; the root stays "/".
  while (folder.size() > 1 && folder.back() == '/')
    folder.pop_back();
  return folder;
}

std::vector<std::string> FileDialogResult::Paths() const {
  std::vector<std::string> paths;
  for (const std::string &n : names)
    paths.push_back(folder.empty() ? n : folder + "/" + n);
  return paths;
}

std::vector<int> MessageBoxButtons(unsigned type) {
  // The mask removes the icon and default-button bits, leaving the button set; a type not listed
  // gets OK alone.
  switch (type & MB_TYPEMASK) {
  case MB_OKCANCEL:
    return {IDOK, IDCANCEL};
  case MB_ABORTRETRYIGNORE:
    return {IDABORT, IDRETRY, IDIGNORE};
  case MB_YESNOCANCEL:
    return {IDYES, IDNO, IDCANCEL};
  case MB_YESNO:
    return {IDYES, IDNO};
  case MB_RETRYCANCEL:
    return {IDRETRY, IDCANCEL};
  default:
    return {IDOK};
  }
}

// An ampersand marks the letter after it as the keyboard shortcut. An unknown id gives an empty
// string, not nullptr.
const char *ButtonText(int id) {
  switch (id) {
  case IDOK:
    return "OK";
  case IDCANCEL:
    return "Abbrechen";
  case IDABORT:
    return "&Abbrechen";
  case IDRETRY:
    return "&Wiederholen";
  case IDIGNORE:
    return "&Ignorieren";
  case IDYES:
    return "&Ja";
  case IDNO:
    return "&Nein";
  case IDHELP:
    return "Hilfe";
  default:
    return "";
  }
}

} // namespace platform

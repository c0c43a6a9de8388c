#include "platform/prompter.h"

#include "platform/messages.h"
#include "platform/qt_prompter.h"

namespace platform {

namespace {
Prompter *installed = nullptr;
}

Prompter &GetPrompter() {
  if (installed)
    return *installed;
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

Prompter *SetPrompter(Prompter *prompter) {
  Prompter *previous = installed;
  installed = prompter;
  return previous;
}

std::vector<std::pair<std::string, std::string>> ParseFileFilter(std::string_view filter) {
  std::vector<std::string> parts;
  std::size_t start = 0;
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

std::vector<std::string> FileDialogResult::Paths() const {
  std::vector<std::string> paths;
  for (const std::string &n : names)
    paths.push_back(folder.empty() ? n : folder + "/" + n);
  return paths;
}

std::vector<int> MessageBoxButtons(unsigned type) {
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

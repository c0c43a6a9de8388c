// The session's dialog requests: number and text input, the open and save dialogs for command
// files and the choice of a named pipe.

#include "script/session/script_session.h"

#include "base/text/new_str.h"
#include "platform/messages.h"
#include "platform/prompter.h"
#include "script/script_request.h"
#include "script/script_values.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Answers the interpreter's requests for user input by showing prompts and writing the results
// back through pointers carried in the request. DialogRequest picks the dialog by kind and turns a
// cancel into either a plain 0 or a stop of the whole run, depending on the request's code. Number
// rows are collected completely before the caller's values change. File choices also read and
// update the name and filter the session keeps between requests, so one dialog can start where the
// previous one ended.
const char *Entry(const NewStr *list, int n) {
  const char *e = list && list->text ? list->GetEntry(n) : nullptr;
  return e ? e : "";
}

// A number typed into an input row: false when the text is no number.
bool ParseNumber(const std::string &text, double &value) {
  const char *begin = text.c_str();
  while (*begin == ' ')
    ++begin;
  char *end = nullptr;
  errno = 0;
  const double d = std::strtod(begin, &end);
  // strtod consumed nothing, as with empty or blank input.
  if (end == begin)
    return false;
  while (*end == ' ')
    ++end;
  // Only trailing blanks are accepted: "12 " passes, "12 mm" is refused.
  if (*end)
    return false;
  // Overflow arrives as infinity and is cut to a finite value, so "1e999" gives 1.797693e308.
  value = std::clamp(d, -1.797693e308, 1.797693e308);
  return true;
}

constexpr const char *kTextFilter = "Text-Dateien (*.txt)|*.txt|Alle Dateien (*.*)|*.*|";

} // namespace

int32_t ScriptSession::NumberInput(const NewStr *texts, double **numbers, int32_t rows) {
  rows = std::min(rows, 10);
  std::vector<double> values;
  for (int32_t i = 0; i < rows; ++i) {
    // Entry 0 is the caption, so the prompt of row i is entry i + 2; a missing entry gives an
    // empty prompt.
    std::string prompt = Entry(texts, i + 2);
    // One leading dot, but not two, marks a truth row: ".Active" is shown as "Active", and an
    // answer of 5 is stored as 1.
    const bool check =
        prompt.size() >= 1 && prompt[0] == '.' && (prompt.size() < 2 || prompt[1] != '.');
    if (check)
      prompt.erase(0, 1);
    char preset[64];
    std::snprintf(preset, sizeof preset, "%.15lg", numbers[i] ? *numbers[i] : 0.0);
    double value = 0;
    for (;;) {
      auto answer = platform::GetPrompter().AskText(nullptr, prompt, Entry(texts, 0), preset);
      if (!answer)
        return 0;
      if (ParseNumber(*answer, value))
        break;
      platform::GetPrompter().MessageBox(nullptr, "Bitte eine Zahl eingeben!", "Eingabe:",
                                         platform::MB_OK | platform::MB_ICONEXCLAMATION);
    }
    values.push_back(check ? (value != 0 ? 1.0 : 0.0) : value);
  }
  // Written only after every row was answered, so a cancel in the third row leaves the first two
  // unchanged.
  for (int32_t i = 0; i < rows; ++i)
    if (numbers[i])
      *numbers[i] = values[static_cast<size_t>(i)];
  return 1;
}

bool ScriptSession::AskFileName(std::string &name, const char *caption, bool save, int32_t flags) {
  platform::FileDialogSpec spec;
  spec.title = caption ? caption : "";
  spec.filter = kTextFilter;
  // Bit 4 keeps this request apart from the remembered name and filter: neither is used nor
  // updated.
  const bool privateName = (flags & 4) != 0;
  // Bits 8 to 10 choose the filter, so 0x200 selects filter 2; zero keeps the remembered one.
  if (!privateName && ((flags >> 8) & 7) != 0)
    textFileFilterIndex = (flags >> 8) & 7;
  spec.filterIndex = privateName ? 1 : textFileFilterIndex;
  spec.initialName = !name.empty() ? name : (privateName ? std::string() : textFileName);
  auto &prompter = platform::GetPrompter();
  std::optional<platform::FileDialogResult> chosen;
  if (save) {
    spec.flags = (flags & 3) == 1 ? 6 : 4;
    for (;;) {
      chosen = prompter.AskSaveFile(nullptr, spec);
      // Without bit 2 the first answer is final; with it, an existing file leads to the question
      // below.
      if (!chosen || !(flags & 2) || chosen->Paths().empty() ||
          !std::filesystem::exists(chosen->Paths().front()))
        break;
      const std::string question =
          std::string("Die Datei ist bereits vorhanden!\nSoll die Datei ") +
          ((flags & 1) ? "überschrieben oder " : "") + "erweitert werden?";
      const int answer = prompter.MessageBox(
          nullptr, question, "Dateiauswahl:", platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION);
      if (answer == platform::IDYES)
        break;
      // No reopens the dialog with the chosen name preset; anything else but Yes counts as a
      // cancel of the whole request.
      if (answer != platform::IDNO) {
        chosen.reset();
        break;
      }
      spec.initialName = chosen->Paths().front();
    }
  } else {
    spec.flags = 4 | ((flags & 1) ? 0 : platform::OFN_FILEMUSTEXIST) |
                 ((flags & 2) ? platform::OFN_ALLOWMULTISELECT : 0);
    chosen = prompter.AskOpenFile(nullptr, spec);
  }
  if (!chosen || chosen->Paths().empty()) {
    name.clear();
    return false;
  }
  const std::vector<std::string> paths = chosen->Paths();
  // With multiple selection the caller's name receives just the first path, and the full list is
  // left in selectedFiles.
  if (!save && (flags & 2))
    selectedFiles = paths;
  name = paths.front();
  if (!privateName) {
    textFileName = name;
    textFileFilterIndex = chosen->filterIndex;
  }
  return true;
}

int32_t ScriptSession::DialogRequest(ScriptRequest &r) {
  NotifyDataChanges();
  NewStr *texts = reinterpret_cast<NewStr *>(r.first);
  int32_t answer = 0;
  switch (r.kind) {
  case 21:
    answer =
        NumberInput(texts, reinterpret_cast<double **>(r.second), static_cast<int32_t>(r.third));
    break;
  case 24: {
    NewStr *text = reinterpret_cast<NewStr *>(r.third);
    auto edited = platform::GetPrompter().AskText(nullptr, Entry(texts, 2), Entry(texts, 0),
                                                  text && text->text ? text->text : "");
    // An emptied text still counts as an answer; only a cancel leaves the text untouched and
    // answers 0.
    if (edited) {
      if (text)
        text->Assign(edited->c_str());
      answer = 1;
    }
    break;
  }
  case 30:
  case 31:
  case 32: {
    NewStr *name = reinterpret_cast<NewStr *>(r.first);
    std::string chosen = name && name->text ? name->text : "";
    const char *caption = reinterpret_cast<const char *>(r.second);
    // Bit 0 of the code belongs to the cancel handling below, the rest are the dialog flags: code
    // 5 gives flags 2, and a cancel does not stop the run.
    const bool ok = r.kind == 32 ? ChoosePipe(chosen, caption)
                                 : AskFileName(chosen, caption, r.kind == 31, r.code >> 1);
    if (name)
      name->Assign(chosen.c_str());
    answer = ok ? 1 : 0;
    if (!ok && !(r.code & 1))
      Stop();
    return answer;
  }
  default:
    r.kind = -1;
    return -1;
  }
  // For kinds 21 and 24 a cancel stops the run only when the code is 0; otherwise the statement
  // receives the 0.
  if (answer == 0 && r.code == 0)
    Stop();
  return answer;
}

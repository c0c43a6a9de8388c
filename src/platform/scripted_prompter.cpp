/*
 * Answers dialogs from a script instead of showing them. While an object lives it is the installed
 * prompter: the Answer methods queue entries in script_, and each prompt the program then raises
 * is turned into a PromptRecord and handed to Take, which logs it and uses up the front entry.
 * Entries must therefore be queued in the order in which the prompts will come. A prompt that
 * doesn't fit its entry ends in Fail, which throws UnexpectedPrompt into the code that asked;
 * entries left over are reported on destruction.
 */
#include "platform/scripted_prompter.h"

#include "platform/window.h"

#include <algorithm>

namespace platform {

namespace {

// Names a prompt for failure texts and leaves out empty parts: caption "Frage" and text "Sichern?"
// give message box "Frage": "Sichern?", without a caption message box: "Sichern?".
std::string Describe(const PromptRecord &r) {
  std::string d = PromptKindName(r.kind);
  if (!r.caption.empty())
    d += " \"" + r.caption + "\"";
  if (!r.text.empty())
    d += ": \"" + r.text + "\"";
  return d;
}

PromptRecord NewRecord(PromptKind kind, Window *owner) {
  PromptRecord r;
  r.kind = kind;
  // The handle is kept rather than the pointer, as the record may outlive the window; 0 stands for
  // no owner.
  r.owner = owner ? owner->GetHandle() : 0;
  return r;
}

} // namespace

const char *PromptKindName(PromptKind kind) {
  switch (kind) {
  case PromptKind::MessageBox:
    return "message box";
  case PromptKind::OpenFile:
    return "open-file dialog";
  case PromptKind::SaveFile:
    return "save-file dialog";
  case PromptKind::Folder:
    return "folder dialog";
  case PromptKind::Colour:
    return "colour dialog";
  case PromptKind::Font:
    return "font dialog";
  case PromptKind::PrintSetup:
    return "print dialog";
  case PromptKind::PageSetup:
    return "page set-up dialog";
  case PromptKind::Text:
    return "text prompt";
  case PromptKind::Choice:
    return "list choice";
  }
  // Reached only by a value outside the cases above. Without a default label a compiler can warn
  // when a new kind has no name here.
  return "prompt";
}

// The address of this object is installed, so it has to stay in place until the destructor takes
// it out again.
ScriptedPrompter::ScriptedPrompter() { previous_ = SetPrompter(this); }

// Leftover answers don't go through Fail: its throw would leave a destructor and end the program.
// As failures_ dies with the object, failureHandler_ is what carries this report outside.
ScriptedPrompter::~ScriptedPrompter() {
  if (!script_.empty()) {
    const std::string what = std::to_string(script_.size()) +
                             " scripted answer(s) never asked for, "
                             "the first for a " +
                             PromptKindName(script_.front().kind);
    failures_.push_back(what);
    if (failureHandler_)
      failureHandler_(what);
  }
  // The swap itself tells who was installed, so previous_ goes in first and the returned pointer
  // decides whether that stands.
  Prompter *current = SetPrompter(previous_);
  if (current != this)
    SetPrompter(current); // someone installed a prompter on top: leave it in place
}

// Answers dropped here no longer count as never asked for. The prompter stays installed and keeps
// its failure handler.
void ScriptedPrompter::Clear() {
  script_.clear();
  records_.clear();
  failures_.clear();
}

// Whether the box has this button is checked only when it appears. An empty expectText accepts any
// wording.
ScriptedPrompter &ScriptedPrompter::AnswerMessageBox(int button, std::string expectText) {
  Scripted s(PromptKind::MessageBox);
  s.button = button;
  s.expectText = std::move(expectText);
  script_.push_back(std::move(s));
  return *this;
}

// Marks the latest message box answer still queued, so it is called after AnswerMessageBox.
// Entries of other kinds in between are skipped; with no message box in the script nothing
// happens.
ScriptedPrompter &ScriptedPrompter::PressHelpFirst() {
  for (auto it = script_.rbegin(); it != script_.rend(); ++it)
    if (it->kind == PromptKind::MessageBox) {
      it->pressHelp = true;
      break;
    }
  return *this;
}

// An answer of nullopt goes back to the asking code as it is, without the check on the number of
// names.
ScriptedPrompter &ScriptedPrompter::AnswerOpenFile(std::optional<FileDialogResult> answer) {
  Scripted s(PromptKind::OpenFile);
  s.file = std::move(answer);
  script_.push_back(std::move(s));
  return *this;
}

ScriptedPrompter &ScriptedPrompter::AnswerSaveFile(std::optional<FileDialogResult> answer) {
  Scripted s(PromptKind::SaveFile);
  s.file = std::move(answer);
  script_.push_back(std::move(s));
  return *this;
}

ScriptedPrompter &ScriptedPrompter::AnswerFolder(std::optional<std::string> answer) {
  Scripted s(PromptKind::Folder);
  s.folder = std::move(answer);
  script_.push_back(std::move(s));
  return *this;
}

ScriptedPrompter &ScriptedPrompter::AnswerText(std::optional<std::string> answer,
                                               std::string expectText) {
  Scripted s(PromptKind::Text);
  s.text = std::move(answer);
  s.expectText = std::move(expectText);
  script_.push_back(std::move(s));
  return *this;
}

ScriptedPrompter &ScriptedPrompter::AnswerChoice(std::optional<int> answer,
                                                 std::string expectText) {
  Scripted s(PromptKind::Choice);
  s.choice = answer;
  s.expectText = std::move(expectText);
  script_.push_back(std::move(s));
  return *this;
}

// The two answers are independent: custom colours reach the caller even when the chosen colour is
// nullopt.
ScriptedPrompter &ScriptedPrompter::AnswerColour(std::optional<Colour> answer,
                                                 std::optional<std::array<Colour, 16>> custom) {
  Scripted s(PromptKind::Colour);
  s.colour = answer;
  s.custom = custom;
  script_.push_back(std::move(s));
  return *this;
}

ScriptedPrompter &ScriptedPrompter::AnswerFont(std::optional<FontDialogResult> answer) {
  Scripted s(PromptKind::Font);
  s.font = std::move(answer);
  script_.push_back(std::move(s));
  return *this;
}

ScriptedPrompter &ScriptedPrompter::AnswerPrintSetup(std::optional<PrintSettings> answer) {
  Scripted s(PromptKind::PrintSetup);
  s.print = std::move(answer);
  script_.push_back(std::move(s));
  return *this;
}

ScriptedPrompter &ScriptedPrompter::AnswerPageSetup(std::optional<PageSetupSpec> answer) {
  Scripted s(PromptKind::PageSetup);
  s.pageSetup = std::move(answer);
  script_.push_back(std::move(s));
  return *this;
}

// Never returns normally, and callers rely on it: Take reads script_.front() right after its check
// for an empty script. The failure is stored before the handler runs, so it is kept even if the
// handler throws an exception of its own.
void ScriptedPrompter::Fail(const std::string &what) {
  failures_.push_back(what);
  if (failureHandler_)
    failureHandler_(what);
  throw UnexpectedPrompt(what);
}

// The record is logged before any check, so a refused prompt shows up in records_ too.
ScriptedPrompter::Scripted ScriptedPrompter::Take(PromptRecord &record) {
  records_.push_back(record);
  if (script_.empty())
    Fail("unexpected " + Describe(record));
  // The entry stays queued on a wrong kind. With a save-file answer in front, a folder prompt
  // titled "Ziel" fails with: unexpected folder dialog "Ziel", the script expects a save-file
  // dialog.
  if (script_.front().kind != record.kind)
    Fail("unexpected " + Describe(record) + ", the script expects a " +
         PromptKindName(script_.front().kind));
  Scripted s = std::move(script_.front());
  script_.erase(script_.begin());
  // A match anywhere in the text or the caption is enough. The entry is already off the script
  // here, so a mismatch uses it up.
  if (!s.expectText.empty() && record.text.find(s.expectText) == std::string::npos &&
      record.caption.find(s.expectText) == std::string::npos)
    Fail(Describe(record) + " does not contain \"" + s.expectText + "\"");
  return s;
}

int ScriptedPrompter::MessageBox(Window *owner, std::string_view text, std::string_view caption,
                                 unsigned type) {
  PromptRecord r = NewRecord(PromptKind::MessageBox, owner);
  r.text = std::string(text);
  r.caption = std::string(caption);
  r.type = type;
  r.icon = type & MB_ICONMASK;
  r.buttons = MessageBoxButtons(type);
  if (type & MB_HELP)
    r.buttons.push_back(IDHELP);
  const Scripted s = Take(r);
  const auto &offered = r.buttons;
  // IDHELP is among the recorded buttons but refused as an answer; pressing Help is scripted with
  // PressHelpFirst and comes before the real answer.
  if (s.button == IDHELP || std::find(offered.begin(), offered.end(), s.button) == offered.end())
    Fail(Describe(r) + " has no button " + std::to_string(s.button));
  if (s.pressHelp) {
    if (!(type & MB_HELP))
      Fail(Describe(r) + " has no Help button");
    // info lives only in this block, so a WM_HELP handler must not keep the pointer. Without an
    // owner no message is sent and the scripted button is still returned.
    HelpInfo info{HELPINFO_WINDOW, IDHELP, 0, 0, {}};
    if (owner)
      owner->SendMessage(WM_HELP, 0, reinterpret_cast<LParam>(&info));
  }
  records_.back().answer = s.button;
  return s.button;
}

std::optional<FileDialogResult> ScriptedPrompter::AskOpenFile(Window *owner,
                                                              const FileDialogSpec &spec) {
  PromptRecord r = NewRecord(PromptKind::OpenFile, owner);
  r.caption = spec.title;
  r.file = spec;
  Scripted s = Take(r);
  // Without OFN_ALLOWMULTISELECT a second name fails the prompt.
  if (s.file && s.file->names.size() > 1 && !(spec.flags & OFN_ALLOWMULTISELECT))
    Fail(Describe(r) + " allows one file only");
  return std::move(s.file);
}

std::optional<FileDialogResult> ScriptedPrompter::AskSaveFile(Window *owner,
                                                              const FileDialogSpec &spec) {
  PromptRecord r = NewRecord(PromptKind::SaveFile, owner);
  r.caption = spec.title;
  r.file = spec;
  Scripted s = Take(r);
  if (s.file && s.file->names.size() != 1)
    Fail(Describe(r) + " saves exactly one file");
  return std::move(s.file);
}

std::optional<std::string> ScriptedPrompter::AskFolder(Window *owner,
                                                       const FolderDialogSpec &spec) {
  PromptRecord r = NewRecord(PromptKind::Folder, owner);
  r.caption = spec.title;
  r.folder = spec;
  return Take(r).folder;
}

std::optional<std::string> ScriptedPrompter::AskText(Window *owner, std::string_view prompt,
                                                     std::string_view caption,
                                                     std::string_view text) {
  PromptRecord r = NewRecord(PromptKind::Text, owner);
  r.text = std::string(prompt);
  r.caption = std::string(caption);
  // Recorded only: expectText is compared with the prompt and the caption, not with this text.
  r.initialText = std::string(text);
  return Take(r).text;
}

std::optional<int> ScriptedPrompter::AskChoice(Window *owner, std::string_view prompt,
                                               std::string_view caption,
                                               const std::vector<std::string> &choices) {
  PromptRecord r = NewRecord(PromptKind::Choice, owner);
  r.text = std::string(prompt);
  r.caption = std::string(caption);
  r.choices = choices;
  const Scripted s = Take(r);
  // Valid answers are 0 to size - 1: of three choices, 2 passes and 3 fails. Negative values are
  // caught before the cast would turn them into huge ones.
  if (s.choice && (*s.choice < 0 || static_cast<std::size_t>(*s.choice) >= choices.size()))
    Fail(Describe(r) + " has no entry " + std::to_string(*s.choice));
  return s.choice;
}

std::optional<Colour> ScriptedPrompter::AskColour(Window *owner, ColourDialogSpec &spec) {
  PromptRecord r = NewRecord(PromptKind::Colour, owner);
  // Copied before spec.custom is overwritten below, so the record shows the colours the caller
  // passed in.
  r.colour = spec;
  const Scripted s = Take(r);
  if (s.custom)
    spec.custom = *s.custom;
  return s.colour;
}

std::optional<FontDialogResult> ScriptedPrompter::AskFont(Window *owner,
                                                          const FontDialogSpec &spec) {
  PromptRecord r = NewRecord(PromptKind::Font, owner);
  r.font = spec;
  return Take(r).font;
}

std::optional<PrintSettings> ScriptedPrompter::AskPrintSetup(Window *owner,
                                                             const PrintDialogSpec &spec) {
  PromptRecord r = NewRecord(PromptKind::PrintSetup, owner);
  r.print = spec;
  return Take(r).print;
}

std::optional<PageSetupSpec> ScriptedPrompter::AskPageSetup(Window *owner,
                                                            const PageSetupSpec &spec) {
  PromptRecord r = NewRecord(PromptKind::PageSetup, owner);
  r.pageSetup = spec;
  // The answer replaces the caller's settings whole; nothing from spec is merged into it.
  return Take(r).pageSetup;
}

} // namespace platform

/*
 * Both kinds of help request end in Show, which puts the book's name into the request, hands it to
 * the platform and reports a failure in a box. The ShowHelp overloads differ only in what they
 * fill in: a topic number, or a table of control ids and topics. The message box topic is one
 * shared value, so it has to be set before each box that offers help.
 */
#include "app/help/help.h"

#include "platform/help.h"
#include "platform/prompter.h"
#include "platform/window.h"

#include <filesystem>
#include <system_error>

namespace {

int32_t msgBoxHelp = 0;

std::string ProgramPathWithoutExtension() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Without a readable link a bare relative name stands in, so the book is then named without a
  // directory.
  if (ec || exe.empty())
    exe = "orvalis";
  exe.replace_extension();
  return exe.string();
}

int Show(platform::HelpRequest request) {
  const std::string base = ProgramPathWithoutExtension();
  request.file = base + ".chm";
  if (platform::ShowHelp(request))
    return 1;
  platform::Window *owner = platform::Window::FromHandle(request.window);
  platform::GetPrompter().MessageBox(
      owner, "Die Hilfedatei " + base + ".chm (oder .hlp) ist nicht vorhanden!",
      "Fehler beim Starten der Hilfe:", platform::MB_OK | platform::MB_ICONERROR);
  return 0;
}

} // namespace

std::string HelpFileName() { return ProgramPathWithoutExtension() + ".chm"; }

int ShowHelp(platform::Handle window, unsigned command, uint32_t data) {
  platform::HelpRequest request;
  request.command = command;
  request.window = window;
  request.context = data;
  return Show(std::move(request));
}

int ShowHelp(platform::Handle window, unsigned command, const HelpIdPair *table) {
  // Other commands have no table form and end here without a box.
  if (command != platform::HELP_WM_HELP && command != platform::HELP_CONTEXTMENU)
    return 0;
  platform::Window *w = platform::Window::FromHandle(window);
  if (!w || w->GetId() == 0) {
    // A window without control id has no pop-up topic.
    if (command == platform::HELP_WM_HELP)
      return ShowHelp(window, platform::HELP_CONTEXT, uint32_t{5011});
    return 0;
  }
  platform::HelpRequest request;
  request.command = command;
  request.window = window;
  // The pair with control id 0 ends the table; a null table gives an empty list.
  for (const HelpIdPair *p = table; p && p->controlId != 0; ++p)
    request.table.push_back({p->controlId, p->helpContext});
  return Show(std::move(request));
}

void ShowHelpId(platform::Window *window, unsigned command, uint32_t topic) {
  ShowHelp(window ? window->GetHandle() : 0, command, topic);
}

void ShowHelpContext(platform::Window *window, int32_t context) {
  if (context != 0)
    ShowHelp(window ? window->GetHandle() : 0, platform::HELP_CONTEXT,
             static_cast<uint32_t>(context));
}

void SetMsgBoxHelp(int32_t context) { msgBoxHelp = context; }
int32_t GetMsgBoxHelp() { return msgBoxHelp; }

void ShowMsgBoxHelp(platform::Window *window) { ShowHelpContext(window, msgBoxHelp); }

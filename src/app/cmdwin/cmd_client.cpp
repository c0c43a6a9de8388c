// The main client's side of the command window: finding or making the one window, opening it
// for a run, Ctrl+B, the print hook of arrays, tool buttons and event links, command files
// posted by other windows, and the window kind's entry.

#include "app/cmdwin/cmd_client.h"

#include "app/client/brelix.h"

#include "app/cmdwin/cmd_frame.h"
#include "app/mdi/window_kinds.h"
#include "ui/dialog/client_request.h"
#include "ui/shell/child_messages.h"

#include <cstdarg>
#include <cstdio>
#include <string>

using namespace platform;

namespace {

constexpr const char kTitle[] = "Befehlseingabe";

// Null for a null child as well as for another kind of window, so callers need a single test.
CmdFrame *AsCmdFrame(DMDIChild *child) { return dynamic_cast<CmdFrame *>(child); }

} // namespace

CmdFrame *Brelix::CreateCommandWindow(const char *title) {
  auto *frame = new CmdFrame(this, title ? title : kTitle, this);
  if (!frame->CreateShown(500, 200, CurrentLayerIndex())) {
    delete frame;
    return nullptr;
  }
  return frame;
}

// An existing window is only added to the current layer; minimized and prompt count just for a
// window made here.
CmdFrame *Brelix::GetCommandWindow(bool minimized, bool prompt) {
  if (CmdFrame *frame = AsCmdFrame(FindCommandWindow())) {
    layers.AddToCurrentLayer(*frame);
    return frame;
  }
  auto *frame = new CmdFrame(this, kTitle, this);
  if (minimized)
    frame->Show(SW_SHOWMINNOACTIVE);
  if (!frame->CreateShown(500, 200, CurrentLayerIndex())) {
    delete frame;
    return nullptr;
  }
  // Command files work on the client's data sets, so the list is set before any caller can run
  // one. CreateCommandWindow leaves this to BindCommandWindow, which does it through Attach.
  frame->Env().SetDataList(&dataSets);
  frame->SetToolbarSelector(100);
  if (prompt)
    frame->Prompt();
  return frame;
}

// With runFile, text names a command file and is passed on even when null. Otherwise it holds
// statements, and a null or empty one merely brings the window up.
CmdFrame *Brelix::OpenCommandWindow(bool runFile, const char *text) {
  CmdFrame *frame = GetCommandWindow();
  if (!frame)
    return nullptr;
  frame->SetCaption(kTitle);
  frame->BringToView();
  if (runFile || (text && *text))
    frame->RunCommandFile(text, runFile, false);
  return frame;
}

void Brelix::ToggleCommandWindow() {
  CmdFrame *frame = AsCmdFrame(FindCommandWindow());
  if (frame) {
    Window *focus = Window::GetFocus();
    // The focus may be in the edit control inside the frame, so comparing it with the frame alone
    // would not be enough.
    const bool focused = focus && focus->IsWithin(frame);
    // The window is taken away only when the person is working in it on a layer above 0. In every
    // other case, such as a minimized window or the focus elsewhere, the command brings it to
    // view, so a second call may be needed to remove it.
    if (focused && !frame->IsMinimized() && CurrentLayer() > 0 && frame->IsVisibleInLayer()) {
      layers.RemoveFromCurrentLayer(*frame);
      return;
    }
  }
  OpenCommandWindow(false, nullptr);
}

int Brelix::PrintToCommandWindow(const char *text) {
  CmdFrame *frame = AsCmdFrame(FindCommandWindow());
  if (!frame) {
    // Made without a prompt, so that the output does not begin behind a ">". Only a window made
    // here is brought to view; an existing one stays as it is while arrays print.
    frame = GetCommandWindow(false, false);
    if (!frame)
      return -1;
    frame->BringToView();
  }
  // The window's answer is passed on: CmdFrame::EvAppendText gives -1 when a stop is set in a busy
  // session, which makes ArrayPrintHook fail, and 0 otherwise.
  return static_cast<int>(
      frame->SendMessage(kMsgAppendText, 0, reinterpret_cast<LParam>(text ? text : "")));
}

void Brelix::RunToolButton(UserToolEntry &entry) { RunLinkedToolButton(entry); }

void Brelix::RunLinkedToolButton(UserToolEntry &entry) {
  CmdFrame *frame = GetCommandWindow(true);
  if (!frame)
    return;
  // A file chosen in the dialog for a missing one is stored back into the button.
  std::string chosen;
  // Bit 0 of the options marks the command line as a statement; without it the line is the name of
  // a command file.
  const bool statement = (entry.options & 1) != 0;
  frame->RunCommandFile(entry.commandLine.c_str(), !statement, true, &chosen);
  // The run reads the command line through a pointer into this string, so the new name is
  // collected apart and assigned only after the run has returned.
  if (!chosen.empty())
    entry.commandLine = chosen;
}

// A record with a title lends its sets to the window, making one if needed; a record without a
// title takes them back. A release by someone other than the current owner changes nothing but
// still answers the window.
CmdFrame *BindCommandWindow(Brelix &client, const CmdBindingRecord &record) {
  CmdFrame *frame = AsCmdFrame(client.FindCommandWindow());
  if (!record.title) {
    // Only the window's own lender may take the binding back.
    if (frame && record.owner && frame->Owner() == record.owner) {
      frame->SetCaption("Befehlszeile");
      frame->Unbind();
    }
    return frame;
  }
  if (frame) {
    frame->SetCaption(record.title);
    client.layers.AddToCurrentLayer(*frame);
  } else {
    frame = client.CreateCommandWindow(record.title);
    if (!frame)
      return nullptr;
    frame->Prompt();
  }
  // Needed for a window that already existed too: it points the window at this client, its data
  // list and the record's toolbar. The previous owner remains the notify target until Bind sets
  // the new one.
  frame->Attach(client, &client.dataSets, record.toolbarSelector);
  // The sets are bound before the record's command file runs, so that it can use them.
  frame->Bind(record);
  frame->BringToView();
  if (record.commandFile && *record.commandFile)
    frame->RunCommandFile(record.commandFile, true, false);
  return frame;
}

// --- installation -----------------------------------------------------------------------------

void InstallCommandWindow(Brelix &client) {
  // The hooks keep this pointer, so the client has to outlive them. The print sink is a single one
  // for the program: installing another client redirects array output to it.
  Brelix *self = &client;
  auto &commands = client.services.commands[static_cast<int>(CommandService::CommandWindow)];
  commands = [self](int id, int) {
    if (id == kCmRunFile)
      self->OpenCommandWindow(true, nullptr);
    else if (id == 7494)
      self->ToggleCommandWindow();
  };
  // The earlier handler is kept and gets every message not taken here, so the order of
  // installation does not cut it off.
  auto before = client.services.message;
  client.services.message = [self, before](uint32_t msg, WParam w, LParam l) -> LResult {
    if (msg == kMsgRunCommandFile) {
      // lParam carries the file name. The file runs quietly, and a window made for it starts
      // minimized. The answer 1 means that the run was handed over, not that it succeeded.
      CmdFrame *frame = self->GetCommandWindow(true);
      if (!frame)
        return 0;
      frame->RunCommandFile(reinterpret_cast<const char *>(l), true, true);
      return 1;
    }
    return before ? before(msg, w, l) : 0;
  };
  SetToolRunHook([self](UserToolEntry &entry) {
    if (entry.IsButton())
      self->RunToolButton(entry);
    else
      self->RunLinkedToolButton(entry);
  });
  SetArrayPrintSink([self](const char *text) { return self->PrintToCommandWindow(text); });
  client.services.bindCommandWindow = [self](void *record) {
    BindCommandWindow(*self, *static_cast<const CmdBindingRecord *>(record));
  };
}

// cmd_project.cpp
DMDIChild *RestoreCommandWindowRecord(MdiClient &client, const ProjectWindowRecord &record,
                                      xdfile &file);

void RegisterCommandWindowKind() {
  WindowKindEntry entry;
  entry.kind = WindowKind::CommandWindow;
  entry.extensions = {"qcm"};
  entry.create = [](MdiClient &client) -> DMDIChild * {
    // Only a Brelix client has a command window; with another MdiClient the cast gives null, and
    // so does the entry.
    auto *brelix = dynamic_cast<Brelix *>(&client);
    return brelix ? brelix->OpenCommandWindow(false, nullptr) : nullptr;
  };
  entry.openFile = [](MdiClient &client, const std::string &file,
                      std::optional<Point>) -> DMDIChild * {
    auto *brelix = dynamic_cast<Brelix *>(&client);
    return brelix ? brelix->OpenCommandWindow(true, file.c_str()) : nullptr;
  };
  entry.readRecord = RestoreCommandWindowRecord;
  RegisterWindowKind(std::move(entry));
}

namespace {
std::function<int(const char *)> g_printSink;
}

int ArrayPrintHook(const char *format, ...) {
  // Room for 207 characters and the terminating zero. vsnprintf answers the full length even when
  // it cuts, so a text of 300 characters is printed as 207 and the hook answers 207.
  char buffer[208];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0)
    return -1;
  // Without a sink the text is dropped, yet the print counts as done and its length is answered.
  if (g_printSink && g_printSink(buffer) < 0)
    return -1;
  return n < 207 ? n : 207;
}

void SetArrayPrintSink(std::function<int(const char *)> sink) { g_printSink = std::move(sink); }

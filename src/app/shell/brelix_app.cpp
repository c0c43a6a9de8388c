/*
 * Starts the program, assembles its main window and routes help requests. OrvalisMain prepares the
 * process and runs a BrelixApp, whose InitMainWindow creates the client, lets the modules hook
 * into it and puts it in the frame. In the loop, ProcessAppMsg gets messages ahead of normal
 * handling and turns F1, Shift+F1 and commands chosen in help mode into help calls; Respond
 * answers the help menu's commands and the queries about them. Both share the context-help state.
 * An exception leaving the loop ends in HandleEscapedException.
 */
#include "app/shell/brelix_app.h"

#include "app/client/brelix.h"
#include "app/cmdwin/cmd_client.h"
#include "app/frame/dec_mdi_frame.h"
#include "app/frame/main_menu.h"
#include "app/mdi/window_kinds.h"
#include "app/texts/text_windows.h"
#include "base/array/arry.h"
#include "base/datafile/clip_formats.h"
#include "base/datafile/file_kind.h"
#include "base/text/any_error.h"
#include "base/text/fpu.h"
#include "datasets/dialogs/dataset_dialogs.h"
#include "datasets/dialogs/manage/zuws_manager.h"
#include "datasets/grid/grid_frame.h"
#include "datasets/grid/grid_input_dialog.h"
#include "datasets/ops/dataset_ops.h"
#include "datasets/view/data_frame.h"
#include "exchange/fileinfo/file_detail_dialog.h"
#include "exchange/targets/dataset_file_requests.h"
#include "exchange/targets/general_import.h"
#include "exchange/targets/plot_file_hooks.h"
#include "image/raw/raw_reader_install.h"
#include "imagewin/files/frame_counter.h"
#include "platform/accelerator.h"
#include "platform/command_enabler.h"
#include "platform/cursor.h"
#include "platform/dialog.h"
#include "platform/keyboard.h"
#include "platform/mdi_child.h"
#include "platform/mouse.h"
#include "platform/prompter.h"
#include "platform/settings_store.h"
#include "plot/window/framed_plot_window.h"
#include "script/script_run.h"
#include "ui/help/help.h"
#include "ui/shell/program_icons.h"
#include "ui/shell/shell_ids.h"

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

using namespace platform;

namespace {

// Set by the constructor and cleared by the destructor, so Instance() gives null outside the
// application's life.
BrelixApp *g_app = nullptr;

bool IsProjectFile(const char *name) {
  return name && strcasecmp(TypeExtension(name).c_str(), "qpr") == 0;
}

// The search starts at the window itself and climbs its parents, so a control inside a dialog
// counts as well as the dialog.
bool InDialog(platform::Window &window) {
  for (platform::Window *w = &window; w; w = w->GetParent())
    if (dynamic_cast<platform::Dialog *>(w))
      return true;
  return false;
}

} // namespace

// The base class is constructed first and is handed the argc pointer, so argc_ takes the count as
// the base leaves it. A null pointer counts as 0.
BrelixApp::BrelixApp(int *argc, char **argv)
    : Application("Orvalis", argc, argv), argc_(argc ? *argc : 0), argv_(argv) {
  g_app = this;
}

BrelixApp::~BrelixApp() {
  // The hook goes before the windows do, so no array output is sent to it while they are being
  // destroyed.
  Arry::SetPrintFunction(nullptr);
  // The base class must not keep a pointer to the frame deleted below; a main window set by
  // someone else is left alone.
  if (GetMainWindow() == frame_)
    SetMainWindow(nullptr);
  delete frame_; // the client goes with it
  if (g_app == this)
    g_app = nullptr;
}

BrelixApp *BrelixApp::Instance() { return g_app; }

// The order matters: hooks that need no client come first, then the client, then the installers
// that take it, and the frame once the client exists. Some installers chain to the command hook
// set before them, so moving one can cut another off.
void BrelixApp::InitMainWindow() {
  RegisterScriptExpressions();
  // The plot windows reach the data-entry grid, the plot-curve dialog, the file information and
  // the curve imports through their hooks.
  InstallPlotGridHooks();
  InstallPlotFileHooks();
  // The command window's INPUT edits arrays and data sets in the grids' dialog.
  RegisterGridInputHooks();
  RegisterProgramWindowKinds();
  InstallImageFrameCounter();
  client_ = new Brelix;
  InstallCommandWindow(*client_);
  InstallTextWindows(*client_);
  InstallDataSetOperations(*client_);
  InstallFileDetailInspector();
  InstallDataSetImportRequests(*client_);
  InstallExportRequests(*client_);
  // Before the data-set dialogs: their hook of the data-file commands passes the rest on.
  InstallGeneralImport(*client_);
  InstallPlotWindows(*client_);
  frame_ = new DecMDIFrame("Orvalis", "OrvalisApp", client_, argc_, argv_);
  RegisterProgramIcons();
  frame_->SetIcon(kLargeIconId);
  frame_->SetAccelerators(MainAccelerators());
  // After the data-set operations: its command hook passes theirs on.
  InstallGridWindows(*client_);
  InstallDataViews(*client_);
  InstallDataSetDialogs(*client_);
  InstallManagementDialog(*client_);
  platform::MenuDescr descr = BuildMainMenu();
  // Added while the menu is still a description, before the frame receives it.
  InsertProjectPopup(descr.GetMenu());
  frame_->SetMenuDescr(descr);
  SetMainWindow(frame_);
  Arry::SetPrintFunction(&ArrayPrintHook);
  // A project named as the first argument, in any letter case such as WORK.QPR, skips this
  // start-up state.
  if (!(argc_ > 1 && IsProjectFile(argv_[1])))
    client_->SetStartupState(8);
}

void BrelixApp::InitInstance() {
  // What the start-up stores reaches the settings file in one rewrite.
  const platform::SettingsStore::Batch settings;
  // Has to run inside the batch's scope, which ends with this function.
  Application::InitInstance();
}

// The base class is asked first; if it refuses, help stays open and no settings are saved. Only an
// agreed close quits help and has the windows store their settings.
bool BrelixApp::CanClose() {
  if (!Application::CanClose())
    return false;
  if (Window *main = GetMainWindow()) {
    ShowHelp(main->GetHandle(), HELP_QUIT, uint32_t{0});
    main->SendMessage(WM_SAVE_SETTINGS, 0, 0);
  }
  return true;
}

void BrelixApp::EnterContextHelpMode() {
  contextHelpMode_ = true;
  helpCursorLoaded_ = true;
  SetCursor(LoadCursor(kHelpCursorId));
}

void BrelixApp::LeaveContextHelpMode() {
  contextHelpMode_ = false;
  // The arrow is put back only if the help cursor was set, so leaving twice does not disturb
  // another cursor.
  if (helpCursorLoaded_) {
    helpCursorLoaded_ = false;
    SetCursor(LoadCursor(IDC_ARROW));
  }
}

// Returns true for a message used up here; the rest goes to the base class. With the main window
// missing or disabled, as during a modal dialog, the help keys are not looked at.
bool BrelixApp::ProcessAppMsg(Window &target, const Message &m) {
  Window *main = GetMainWindow();
  if (!main || !main->IsEnabled())
    return Application::ProcessAppMsg(target, m);
  switch (m.msg) {
  case WM_NCMOUSEMOVE:
  case WM_MOUSEMOVE:
    // Using up mouse moves keeps the window under the pointer from setting its own cursor while
    // help mode is on.
    if (contextHelpMode_) {
      SetCursor(LoadCursor(kHelpCursorId));
      return true;
    }
    break;
  case WM_KEYDOWN:
    // Shift+F1 enters help mode. Plain F1 opens the contents, except in a dialog, which gets the
    // key itself. Ctrl+F1, or F1 while the mouse is captured, asks the active child for its help,
    // or the main window if there is no child.
    if (m.wParam == static_cast<WParam>(VK_F1)) {
      if (IsKeyDown(VK_SHIFT))
        EnterContextHelpMode();
      else if (!IsKeyDown(VK_CONTROL) && !GetCapture() && InDialog(target))
        break; // a dialog, a modeless panel too, opens its own page
      else if (!IsKeyDown(VK_CONTROL) && !GetCapture())
        ShowHelp(main->GetHandle(), HELP_CONTENTS, uint32_t{0});
      else if (Brelix *client = client_) {
        Window *active = client->GetActiveChild();
        (active ? active : main)->PostMessage(WM_COMMAND, CommandWParam(CM_HELP_ACTIVE_WINDOW), 0);
      }
      return true;
    }
    if (m.wParam == static_cast<WParam>(VK_ESCAPE) && contextHelpMode_) {
      LeaveContextHelpMode();
      return true;
    }
    // VK_F1 + 3 is F4: Ctrl+Shift+F4 is swallowed and has no effect.
    if (m.wParam == static_cast<WParam>(VK_F1 + 3) && IsKeyDown(VK_SHIFT) && IsKeyDown(VK_CONTROL))
      return true;
    break;
  case WM_COMMAND: {
    const int id = LowWord(m.wParam);
    // During a mouse capture only the switch to help mode is handled; other commands run normally,
    // even in help mode.
    if (GetCapture()) {
      if (id == CM_HELP_CONTEXT_MODE) {
        EnterContextHelpMode();
        return true;
      }
      break;
    }
    // The chosen command is explained instead of executed: its id becomes the help topic. Help
    // mode ends with this one answer. Holding F1 while choosing has the same effect.
    if (contextHelpMode_ || (IsKeyDown(VK_F1) && !IsKeyDown(VK_CONTROL))) {
      contextHelpMode_ = true;
      LeaveContextHelpMode();
      ShowHelp(main->GetHandle(), HELP_CONTEXT, static_cast<uint32_t>(id));
      return true;
    }
    if (id == CM_HELP_CONTEXT_MODE) {
      EnterContextHelpMode();
      return true;
    }
    break;
  }
  case WM_ENTERIDLE:
    // A wParam of 2 is MSGF_MENU, so F1 was pressed in an open menu. The posted Return picks the
    // highlighted entry, and its WM_COMMAND then meets help mode in the case above and shows that
    // entry's help.
    if (m.wParam == 2 && IsKeyDown(VK_F1)) {
      EnterContextHelpMode();
      main->PostMessage(WM_KEYDOWN, static_cast<WParam>(VK_RETURN), 0);
      return true;
    }
    break;
  default:
    break;
  }
  return Application::ProcessAppMsg(target, m);
}

std::optional<LResult> BrelixApp::Respond(const Message &m) {
  Window *main = GetMainWindow();
  // An lParam of 0 marks commands from menus and accelerators; notifications from controls carry a
  // handle and pass to the base class.
  if (m.msg == WM_COMMAND && m.lParam == 0) {
    switch (LowWord(m.wParam)) {
    case CM_HELP_CONTEXT_MODE:
      EnterContextHelpMode();
      return 0;
    case CM_HELP_CONTENTS:
      ShowHelp(main ? main->GetHandle() : 0, HELP_CONTENTS, uint32_t{0});
      return 0;
    case CM_HELP_USING:
      ShowHelp(main ? main->GetHandle() : 0, HELP_CONTEXT, kHelpUsingHelp);
      return 0;
    case CM_HELP_ABOUT:
      if (main)
        main->PostMessage(WM_ABOUT_BOX, 0, 0);
      return 0;
    case CM_HELP_OLD_SYSTEM:
      // Switching to the old help opens its contents; when that fails the switch is undone.
      ShowHelp(main ? main->GetHandle() : 0, kHelpSwitchSystem, uint32_t{1});
      return 0;
    default:
      break;
    }
  }
  if (m.msg == MSG_COMMAND_ENABLE && m.lParam != 0) {
    auto &enabler = *reinterpret_cast<CommandEnabler *>(m.lParam);
    if (enabler.GetId() == CM_HELP_OLD_SYSTEM) {
      // Here the call passes 0 and only reads which help system is in use for the check mark,
      // while the command above passes 1 to switch.
      const bool old = ShowHelp(main ? main->GetHandle() : 0, kHelpSwitchSystem, uint32_t{0});
      enabler.SetCheck(old ? BST_CHECKED : BST_UNCHECKED);
      return 1;
    }
  }
  if (m.msg == MSG_COMMAND_PROBE) {
    const int id = static_cast<int>(m.wParam);
    // Reports the commands the switch above handles as available; a command added there belongs in
    // this list too.
    if (id == CM_HELP_CONTEXT_MODE || id == CM_HELP_CONTENTS || id == CM_HELP_USING ||
        id == CM_HELP_ABOUT || id == CM_HELP_OLD_SYSTEM)
      return 1;
  }
  return Application::Respond(m);
}

// Finds the message first, saves next and shows the box last, so the data is stored before
// anything waits for the user. Exceptions other than AnyError are saved for too, but without a
// box.
void BrelixApp::HandleEscapedException(std::exception_ptr error) {
  const char *ownMessage = nullptr;
  std::string text;
  try {
    std::rethrow_exception(error);
  } catch (const AnyError &e) {
    // Copied, because the exception object may be gone once the handler is left.
    text = e.GetText();
    ownMessage = text.c_str();
  } catch (...) {
  }
  // Nothing may escape from here, as this is already the last handler; if the crash save itself
  // throws, the box is skipped.
  try {
    if (client_)
      client_->CrashSave();
    if (ownMessage)
      GetPrompter().MessageBox(nullptr, ownMessage,
                               "Unbehandelte Exception:", MB_OK | MB_ICONERROR);
  } catch (...) {
  }
}

int OrvalisMain(int argc, char **argv, const std::function<void(BrelixApp &)> &beforeLoop) {
  InitFpu();
  // Past a file-size limit a write then fails with EFBIG: the save reports it and the old file
  // stays, where the signal would end the program and take unsaved data with it.
  std::signal(SIGXFSZ, SIG_IGN);
  // The application wants an argc that outlives it, so the parameter is copied into static
  // storage.
  static int s_argc = argc;
  int result = 0;
  {
    // The inner block destroys the application, and with it the frame and client, before the
    // result is returned.
    BrelixApp app(&s_argc, argv);
    RegisterClipFormats();
    InstallRawFileReader();
    app.SetExceptionHook([&app](std::exception_ptr e) { app.HandleEscapedException(e); });
    if (beforeLoop)
      beforeLoop(app);
    result = app.Run();
  }
  return result;
}

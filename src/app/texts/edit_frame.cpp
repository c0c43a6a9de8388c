/*
 * Wraps one FileEdit control in an MDI child: text, file binding and modified flag stay in the
 * control, while the frame adds menu, keys, recent lists, dropped files, help and printing. Recent
 * and dropped files take one path: the name becomes the control's dialog name, then OpenFile runs
 * without a dialog and picks the mode by extension. Key strokes pass PreProcessMessage first,
 * which turns them into commands. Respond tries the frame's own table, then the control, then
 * DMDIChild. The recent lists are one shared instance, so the first window to need them sets them
 * up.
 */
#include "app/texts/edit_frame.h"

#include "app/client/brelix.h"
#include "app/print/app_printer.h"
#include "app/print/edit_printout.h"
#include "app/print/preview_frame.h"
#include "app/texts/res/editor_resources.h"
#include "platform/application.h"
#include "platform/drop.h"
#include "platform/menu.h"
#include "platform/prompter.h"
#include "platform/response_table.h"
#include "ui/files/fname.h"
#include "ui/files/recent_lists.h"
#include "ui/help/help.h"
#include "ui/progress/msg_box.h"
#include "ui/settings/open_settings_key.h"
#include "ui/settings/settings_key.h"
#include "ui/shell/child_messages.h"

#include <cstdio>

using namespace platform;

namespace {

constexpr int kEditGroup = 2;
constexpr int kNameLength = 1024;
constexpr uint32_t kOpenFlags = 0x28100C;
constexpr char kNoPrinter[] = "Kann Drucker nicht ansprechen!";

// The folder of name replaced by dir.
std::string MoveIntoFolder(const std::string &name, const std::string &dir) {
  // A name without a separator is taken whole. "C:/a/b.txt" with dir "D:/x" gives "D:/x/b.txt";
  // with "D:/x/" no second slash is added, and an empty dir leaves just "b.txt".
  const size_t slash = name.find_last_of("\\/");
  const std::string part = slash == std::string::npos ? name : name.substr(slash + 1);
  if (dir.empty() || dir.back() == '/' || dir.back() == '\\')
    return dir + part;
  return dir + "/" + part;
}

} // namespace

// The control gets this while the frame is still being built. That works because FileEdit's
// constructor only stores the pointer; it must not call the frame from there.
EditFrame::EditFrame(Brelix *client, int32_t id, bool description)
    : DMDIChild(client, "", id, nullptr), client_(client), edit_(new FileEdit(this, description)) {
  SetClientWindow(edit_);
}

EditFrame::~EditFrame() = default;

EditFrame *EditFrame::CreateEditor(Brelix &client, int32_t id) {
  if (id == 0)
    id = NewWindowIdIn(&client, client.windowIds.editor);
  auto *frame = new EditFrame(&client, id, false);
  char title[32];
  // Counted from the first id, so 5202 becomes "Editor 0" and 5205 "Editor 3".
  std::snprintf(title, sizeof title, "Editor %d", static_cast<int>(id - kEditorIdBase));
  frame->title_ = title;
  frame->SetCaption(title);
  // InstallMenu is virtual, so it runs on the finished object; called from the constructor, it
  // would not reach a derived override.
  frame->InstallMenu();
  return frame;
}

void EditFrame::InstallMenu() {
  RegisterEditorResources();
  MenuDescr descr(kEditorMenuResId, {1, 3, -1, -1, 0, 0});
  // The client sees the description before it is installed, so whatever it changes there takes
  // effect. descr is a local and must not be kept after the call.
  if (client_)
    client_->SendMessage(kMsgProjectMenu, 0, reinterpret_cast<LParam>(&descr));
  SetMenuDescr(descr);
  keys_ = AcceleratorTable::Load(kEditorKeysId);
  SetIcon(kEditorIconId);
}

void EditFrame::MarkChanged() { SetStateBits(Changed, true); }

void EditFrame::SetupWindow() {
  DMDIChild::SetupWindow();
  if (acceptDrops_)
    DragAcceptFiles(*this, true);
  AttachRecentLists();
}

void EditFrame::AttachRecentLists() {
  ::RecentLists &lists = ::RecentLists::Instance();
  // The description has no group of its own: it shares group 0, attached by the client.
  const int group = MruGroup();
  if (group == kEditGroup) {
    RecentMenu &dirs = lists.DirMenu(kEditGroup);
    // HasList keeps a second editor window from setting up the shared lists again.
    if (!dirs.HasList())
      dirs.Setup(OpenSettingsKey(this, "Edit"), "MRU%dDir", 20, kNameLength);
    RecentMenu &files = lists.FileMenu(kEditGroup);
    if (!files.HasList())
      files.Setup(OpenSettingsKey(this, "Edit"), "MRU%dFile", 10, kNameLength);
  }
  RecentMenu &files = lists.FileMenu(group);
  if (files.HasList()) {
    FName preset;
    // The stored folder becomes the dialog name, which the next open dialog gets as its initial
    // name.
    if (files.Section()->ReadWorkDir(preset) && preset.Text() && *preset.Text())
      edit_->SetDialogName(preset.Text());
  }
}

void EditFrame::OpenRecentFile(int commandId) {
  if (!IsRecentFileCmd(commandId)) {
    DMDIChild::OpenRecentFile(commandId);
    return;
  }
  std::string name;
  if (!::RecentLists::Instance().ResolveFile(this, MruGroup(), commandId, name) || name.empty())
    return;
  edit_->SetDialogName(name);
  edit_->OpenFile(false, true);
}

void EditFrame::OpenRecentDir(int commandId) {
  // Asked here because LoadFile replaces the text without a question, unlike OpenFile. LoadFile
  // also keeps the current mode instead of choosing it by extension.
  if (!edit_->DiscardCheck())
    return;
  std::string dir;
  if (!::RecentLists::Instance().ResolveDir(this, MruGroup(), commandId, dir) || dir.empty())
    return;
  FileDialogSpec spec;
  spec.filter = FileEdit::kFilter;
  spec.filterIndex = edit_->FilterIndex();
  spec.initialName = MoveIntoFolder(edit_->DialogName(), dir);
  spec.initialDir = dir;
  spec.defaultExt = edit_->DefaultExt();
  spec.flags = kOpenFlags;
  const auto chosen = GetPrompter().AskOpenFile(this, spec);
  if (!chosen || chosen->Paths().empty())
    return;
  edit_->SetDialogName(chosen->Paths().front());
  edit_->LoadFile(edit_->DialogName());
}

bool EditFrame::StateQuery(int code) {
  if (code >= 0) {
    edit_->SetModified(code != 0);
    return DMDIChild::StateQuery(code);
  }
  if (code == -4) {
    if (!edit_->BoundName().empty()) {
      // The text now belongs to the project; the file is only remembered for the caption.
      edit_->fromFile = true;
      // The name must be copied before Bind("") empties it. With fromFile set and no user title, a
      // file "b.txt" then shows as "Editor 3 - (~ b.txt)".
      edit_->SetDialogName(edit_->BoundName());
      edit_->Bind("");
      edit_->SetDocTitle(nullptr, 0);
    }
    edit_->SetModified(false);
    return DMDIChild::StateQuery(-4);
  }
  // The control holds the real modified state, so it is passed to the base as 1 or 0 before the
  // query itself.
  DMDIChild::StateQuery(edit_->IsModified() ? 1 : 0);
  return DMDIChild::StateQuery(code);
}

void EditFrame::GetSaveInfo(uint16_t *version, int32_t *, int) {
  if (version) {
    // Writes two words, so a non-null version needs room for both. The extra values are left
    // untouched.
    version[0] = 1;
    version[1] = 1;
  }
}

void EditFrame::DropFiles(const std::vector<std::string> &paths) {
  if (Window *main = MainFrame())
    main->SetFocus();
  // Off while the file opens: OpenFile may show message boxes, and another drop in the meantime
  // would start a second load inside the first.
  DragAcceptFiles(*this, false);
  // Only the first file is taken.
  if (!paths.empty() && !paths.front().empty()) {
    edit_->SetDialogName(paths.front());
    edit_->OpenFile(false, true);
  }
  if (Exists())
    DragAcceptFiles(*this, acceptDrops_);
}

LResult EditFrame::EvDropFiles(const Message &m) {
  if (const DroppedFiles *drop = DroppedFilesOf(m.wParam))
    DropFiles(drop->paths);
  return 0;
}

void EditFrame::ContextHelp() {
  auto [start, end] = edit_->GetSelection();
  if (start > end)
    std::swap(start, end);
  // Selection 100-110 fetches 70-140 with the caret at 110, so position covers the 40 characters
  // before it. Selection 100-1000 is cut to 70-370 and the caret moves to 370. The user's
  // selection is changed for this and put back below.
  const int from = std::max(0, start - 30);
  // The fetched range stays below the help's 1024 bytes: 300 characters at most.
  const int to = std::min(end + 30, from + 300);
  const int caret = std::min(end, to);
  edit_->SetSelection(from, caret);
  const size_t position = edit_->GetSelectedText().size(); // in bytes of the fetched text
  edit_->SetSelection(from, to);
  std::string text = edit_->GetSelectedText();
  edit_->SetSelection(start, end);
  if (text.empty() || text.size() > 1023) {
    ShowHelpKeyword(this, kEditorHelpContext, nullptr, 0);
    return;
  }
  ShowHelpKeyword(this, kEditorHelpContext, text.data(), static_cast<int>(position));
}

void EditFrame::Print() {
  AppPrinter *printer = GetAppPrinter(this);
  if (!printer) {
    ErrorBox(this, kNoPrinter);
    return;
  }
  EditPrintout printout(*printer, *edit_, edit_->BoundName());
  // The same margins that PageSetup is given and the project's text record stores.
  printout.margins = &edit_->margins;
  printout.preview = false;
  Application *app = Application::Current();
  Window *main = app ? app->GetMainWindow() : nullptr;
  printer->Print(main ? main : this, printout, true);
}

void EditFrame::PageSetup() {
  AppPrinter *printer = GetAppPrinter(this);
  if (!printer) {
    ErrorBox(this, kNoPrinter);
    return;
  }
  printer->PageSetup(this, edit_->margins);
}

void EditFrame::Preview() { ShowEditPreview(this, *edit_, edit_->BoundName(), &edit_->margins); }

bool EditFrame::PreProcessMessage(const Message &m) {
  // The window's keys before the main frame's; their commands take the usual route from the
  // focus. A dialog the frame owns (the search) keeps its own: its keys end at the dialog.
  if (!keys_.Empty()) {
    // Match gives 0 when no key fits. The 1 in the command word marks an accelerator, and
    // returning true ends the message so the key is not typed as well.
    if (const int command = keys_.Match(m)) {
      Window *main = MainFrame();
      if (main)
        main->SendMessage(WM_COMMAND, CommandWParam(command, 1), 0);
      else
        SendMessage(WM_COMMAND, CommandWParam(command, 1), 0);
      return true;
    }
  }
  return DMDIChild::PreProcessMessage(m);
}

std::optional<LResult> EditFrame::Respond(const Message &m) {
  // Built once and shared by all frames, so it holds no state of a single window; Find gets the
  // frame to call.
  static const ResponseTable<EditFrame> table{
      OnCommand(kCmPrint, &EditFrame::CmPrint),
      OnCommand(kCmMainPrint, &EditFrame::CmPrint),
      OnCommand(kCmPageSetup, &EditFrame::CmPageSetup),
      OnCommand(kCmPreview, &EditFrame::CmPreview),
      OnCommand(kCmActiveWindowHelp, &EditFrame::CmHelp),
      OnMessage(WM_DROPFILES, &EditFrame::EvDropFiles),
  };
  if (auto r = table.Find(*this, m))
    return r;
  // Commands sent to the frame (its context menu's, for one) reach the control, as the
  // framework's frames pass them to their client window.
  if (m.msg == WM_COMMAND || m.msg == MSG_COMMAND_PROBE || m.msg == MSG_COMMAND_ENABLE)
    if (auto r = edit_->Respond(m))
      return r;
  return DMDIChild::Respond(m);
}

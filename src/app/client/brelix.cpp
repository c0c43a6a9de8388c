#include "app/client/brelix.h"

#include "app/frame/main_menu.h"
#include "app/mdi/child_messages.h"
#include "app/mdi/dmdi_child.h"
#include "app/mdi/window_kinds.h"
#include "app/settings/open_settings_key.h"
#include "app/settings/settings_key.h"
#include "app/shell/product_name.h"
#include "app/shell/shell_ids.h"
#include "base/datafile/data_file.h"
#include "base/text/text_encoding.h"
#include "platform/application.h"
#include "platform/command_enabler.h"
#include "platform/cursor.h"
#include "platform/drop.h"
#include "platform/keyboard.h"
#include "platform/mdi_child.h"
#include "platform/menu.h"
#include "platform/mouse.h"
#include "platform/prompter.h"
#include "script/script_context.h"
#include "ui/dialog/client_request.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>

using namespace platform;

namespace {

Brelix *g_client = nullptr;
Brelix::ProjectWriter g_projectWriter;

constexpr const char kNotAvailable[] = "Diese Funktion ist noch nicht verfügbar!";

// Commands of the main menu that the frame, the application or the active child answer.
bool AnsweredElsewhere(int id) {
  return (id >= 11700 && id <= 11714) || (id >= 7481 && id <= 7486) || id == CM_EXIT ||
         (id >= kWindowListFirst && id <= kWindowListLast) || id == 7180;
}

// The menu's commands that later parts of the program will carry out; until then the client
// answers them with a notice.
const std::set<int> &PendingCommands() {
  static const std::set<int> ids = [] {
    std::set<int> s;
    platform::MenuDescr descr = BuildMainMenu();
    for (int id : MenuCommandIds(descr.GetMenu()))
      s.insert(id);
    for (int id : MenuCommandIds(*BuildProjectMenu()))
      s.insert(id);
    s.insert(7121);
    for (auto it = s.begin(); it != s.end();)
      it = AnsweredElsewhere(*it) ? s.erase(it) : std::next(it);
    return s;
  }();
  return ids;
}

Window *MainWindow() {
  Application *app = Application::Current();
  return app ? app->GetMainWindow() : nullptr;
}

} // namespace

Brelix::Brelix() : MdiClient(0) {
  importName.Set("", 0x01);
  projectName.Set("", 0x01);
  dataName.Set("", 0x01);
  palette.SetDefault();
  g_client = this;
  // The exit item of every child's menu anchors the program's recent lists.
  DMDIChild::SetRecentLists({&RecentLists::Instance(), [](int type, CommandEnabler &enabler) {
                               RecentLists::Instance().OnEnable(type, enabler);
                             }});
}

Brelix::~Brelix() {
  if (ScriptEnv::Default().dataList == &dataSets)
    ScriptEnv::Default().SetDataList(nullptr);
  if (g_client == this) {
    g_client = nullptr;
    DMDIChild::SetRecentLists({});
  }
}

Brelix *Brelix::Instance() { return g_client; }

void Brelix::SetupWindow() {
  MdiClient::SetupWindow();
  EnableScrollBars(true);
  ReadSettings();
  if (EnsureInitialDataSets()) {
    ScriptEnv::Default().SetDataList(&dataSets);
    DragAcceptFiles(*this, true);
    PostMessage(WM_COMMAND, CommandWParam(CM_STARTUP), 0);
    if (Window *main = MainWindow()) {
      if (statusbar_ == 0)
        main->PostMessage(WM_COMMAND, CommandWParam(CM_TOGGLE_STATUSBAR), 0);
      if (toolbar_ == 0)
        main->PostMessage(WM_COMMAND, CommandWParam(CM_TOGGLE_TOOLBAR), 0);
    }
  }
  contextMenu_ = std::make_unique<Menu>();
  contextMenu_->AppendItem(0, 7492, "&Datenansichtsfenster...\tStrg+Shift+D ");
  contextMenu_->AppendItem(0, 7493, "B&ildbearbeitung\tStrg+Shift+I  ");
  contextMenu_->AppendItem(0, 7187, "Datenein&gabefenster...\tStrg+Shift+G");
  contextMenu_->AppendItem(0, 7496, "&Plotfenster...\tStrg+Shift+P ");
  contextMenu_->AppendItem(0, 7495, "Kurven&fit\tStrg+Shift+F ");
  contextMenu_->AppendItem(0, 7497, "&Editorfenster\tStrg+Shift+E ");
  contextMenu_->AppendItem(0, 7494, "&Befehlszeile\tStrg+Shift+B ");
  contextMenu_->AppendItem(0, 7119, "Pro&jektbeschreibung\tStrg+Shift+J ");
  contextMenu_->AppendItem(0, 7192, "Datensatzver&waltung\tStrg+Shift+W");
}

void Brelix::ReadSettings() {
  std::unique_ptr<SettingsKey> key(OpenSettingsKey(this, "Client"));
  if (!key) {
    AttachRecentLists(nullptr);
    return;
  }
  toolbar_ = key->ReadInt("Toolbar", 1);
  statusbar_ = key->ReadInt("Statusbar", 1);
  key->ReadWorkDir(dataName);
  importName.Set(dataName.Text(), 0x01);
  key->ReadFolder("PrjFile", projectName);
  for (int i = 0; i < ColorPalette::kSize; ++i) {
    const int v = key->ReadIntF("RGB%d", i, -1);
    if (v != -1)
      palette.SetColor(i, static_cast<uint32_t>(v));
  }
  previewLimit_ = key->ReadInt("PreviewLimit", 10000);
  const int limit = key->ReadInt("CompressionLimit", -1);
  if (limit != -1)
    SetCompressionThreshold(static_cast<uint32_t>(limit));
  const int level = key->ReadInt("CompressionLevel", -1);
  if (level != -1)
    SetCompressionLevel(level);
  AttachRecentLists(std::move(key));
}

void Brelix::SaveSettings() {
  std::unique_ptr<SettingsKey> key(OpenSettingsKey(this, "Client"));
  if (key) {
    key->WriteInt("Toolbar", toolbar_);
    key->WriteInt("Statusbar", statusbar_);
    std::string dir = dataName.Text();
    if (dir.empty()) {
      std::error_code ec;
      dir = std::filesystem::current_path(ec).string();
    }
    key->WriteRecentDir(dir.c_str());
    key->WriteString("PrjFile", projectName.Text());
  }
  key.reset();
  // Every child window saves its own section.
  for (MdiChild *child : GetMdiChildren())
    child->SendMessage(WM_SAVE_SETTINGS, 0, 0);
}

bool Brelix::CanClose() { return MdiClient::CanClose(); }

void Brelix::SetWaitCursor(bool on) {
  waitCursor_ = on;
  SetClassCursor(*this, LoadCursor(on ? IDC_WAIT : IDC_ARROW));
}

void Brelix::UpdateFrameCaption() {
  Window *main = MainWindow();
  if (!main)
    return;
  std::string caption = main->GetCaption();
  // Counted in bytes as the caption buffer was; cut at a character boundary.
  CutUtf8(caption, 100);
  bool changed = false;
  std::size_t cut = caption.find(" [");
  if (cut == std::string::npos)
    cut = caption.find(" /");
  if (cut != std::string::npos) {
    caption.resize(cut);
    changed = true;
  }
  if (projectLoaded_) {
    caption += " [";
    caption += projectName.NamePart();
    caption += "]";
    changed = true;
  }
  if (currentLayer_ != 0) {
    caption += " /" + std::to_string(currentLayer_) + "/";
    changed = true;
  }
  if (changed)
    main->SetCaption(caption);
}

bool Brelix::OpenEmptyImageWindow() {
  const WindowKindEntry *kind = FindWindowKind(WindowKind::Image);
  DMDIChild *window = kind && kind->create ? kind->create(*this) : nullptr;
  if (!window)
    return false;
  ActivateChild(window);
  return true;
}

int Brelix::ShowError(const char *text) {
  ProductNameHolder holder;
  SubstituteProductName(holder, text);
  ErrorBox(this, holder.Result());
  return 0;
}

void Brelix::ShowErrorCaption(const char *text, const char *caption) {
  ProductNameHolder t, c;
  SubstituteProductName(t, text);
  SubstituteProductName(c, caption);
  ReportError(this, t.Result(), c.Result());
}

int Brelix::AskUser(const char *text, const char *caption, unsigned type) {
  ProductNameHolder t, c;
  SubstituteProductName(t, text);
  SubstituteProductName(c, caption);
  return MsgBoxCentered(this, t.Result(), c.Result(), type);
}

void Brelix::ShowDataSetError(Window *owner, const char *text) {
  ReportError(owner, text ? text : "Nicht ausreichend Speicher verfügbar!",
              "Fehler bei der Erzeugung eines Datensatzes:");
}

void Brelix::AnswerOpticsRequest(ClientRequest &r) const {
  if (r.code != 17) {
    r.code = 0;
    return;
  }
  switch (r.c.Int()) {
  case 0:
    r.code = windowIds.optics;
    break;
  case 1:
    r.code = r.b.Int() + 5302;
    break;
  case 2:
    r.b.SetInt(0);
    r.code = windowIds.optics;
    break;
  default:
    break;
  }
}

void Brelix::SetProjectWriter(ProjectWriter writer) { g_projectWriter = std::move(writer); }

bool Brelix::HasUnsavedData() const {
  if (modified_)
    return true;
  for (uint32_t i = 0; i < dataSets.count; ++i)
    if (dataSets.GetAt(i)->flags & DsModified)
      return true;
  return false;
}

std::string Brelix::CrashSaveName() const {
  namespace fs = std::filesystem;
  const std::string name = projectName.Text();
  if (projectLoaded_ && !name.empty()) {
    fs::path p(name);
    return p.replace_extension("~.qpr").string();
  }
  fs::path folder = fs::path(name).parent_path();
  return (folder / "CrashSave.qpr").string();
}

bool Brelix::CrashSave() {
  Prompter &prompter = GetPrompter();
  if (!HasUnsavedData()) {
    prompter.MessageBox(nullptr,
                        "Unbehandelte Exception!\n\nEs sind keine ungesicherten Daten vorhanden.\n"
                        "Die Programmausführung wird beendet!",
                        "Unbehandelte Exception!", MB_OK | MB_ICONWARNING);
    return false;
  }
  const std::string file = CrashSaveName();
  const std::string error = g_projectWriter ? g_projectWriter(*this, file)
                                            : "Projekte können noch nicht gespeichert werden!";
  if (!error.empty()) {
    FileErrorBox(nullptr, file.c_str(), error.c_str(), "Fehler beim Schreiben der Projekt-Datei",
                 0);
    return false;
  }
  prompter.MessageBox(nullptr, file, "Unbehandelte Exception! Das Projekt wurde gesichert in:",
                      MB_OK | MB_ICONWARNING);
  return true;
}

bool Brelix::HasScrollBar(int bar) const {
  ScrollInfo info;
  info.trackPos = -12345;
  return GetScrollInfo(bar, info) && info.trackPos != -12345;
}

void Brelix::RedrawChildFrames() {
  for (MdiChild *child : GetMdiChildren())
    child->SetWindowPos(HWND_TOP, 0, 0, 0, 0,
                        SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

std::optional<LResult> Brelix::MouseMessage(const Message &m) {
  switch (m.msg) {
  case WM_LBUTTONDOWN:
    dragPoint_ = PointOfLParam(m.lParam);
    SetCapture(*this);
    return 0;
  case WM_MOUSEMOVE: {
    if (GetCapture() != this)
      return std::nullopt;
    const Point p = PointOfLParam(m.lParam);
    const int dx = HasScrollBar(SB_HORZ) ? p.x - dragPoint_.x : 0;
    const int dy = HasScrollBar(SB_VERT) ? p.y - dragPoint_.y : 0;
    ScrollBy(dx, dy);
    dragPoint_ = p;
    return 0;
  }
  case WM_LBUTTONUP:
    if (GetCapture() == this)
      ReleaseCapture();
    RedrawChildFrames();
    return 0;
  case WM_MOUSEWHEEL: {
    if (IsKeyDown(VK_MENU)) {
      // Alt+wheel scrolls sideways; the timer later takes the menu bar's Alt state back.
      PostMessage(WM_MOUSEHWHEEL, m.wParam, m.lParam);
      if (Window *main = MainWindow())
        main->PostMessage(WM_CLIENT_TIMER, 100, 0);
      return 0;
    }
    if (!HasScrollBar(SB_VERT))
      return std::nullopt;
    const bool page = KeyFlagsOf(m.wParam) & MK_SHIFT;
    const bool down = WheelDeltaOf(m.wParam) < 0;
    const int code = down ? (page ? SB_PAGEDOWN : SB_LINEDOWN) : (page ? SB_PAGEUP : SB_LINEUP);
    SendMessage(WM_VSCROLL, MakeWParam(static_cast<unsigned>(code), 0), 0);
    RedrawChildFrames();
    return 0;
  }
  case WM_MOUSEHWHEEL: {
    if (!HasScrollBar(SB_HORZ))
      return std::nullopt;
    const bool page = KeyFlagsOf(m.wParam) & MK_SHIFT;
    const bool right = WheelDeltaOf(m.wParam) >= 0;
    const int code = right ? (page ? SB_PAGEDOWN : SB_LINERIGHT) : (page ? SB_PAGEUP : SB_LINELEFT);
    PostMessage(WM_HSCROLL, MakeWParam(static_cast<unsigned>(code), 0), 0);
    RedrawChildFrames();
    return 0;
  }
  case WM_HSCROLL:
  case WM_VSCROLL:
    // Our own bar's thumb drag moves the area as it goes.
    if (m.lParam == 0 && LowWord(m.wParam) == SB_THUMBTRACK) {
      SendMessage(m.msg, MakeWParam(SB_THUMBPOSITION, HighWord(m.wParam)), 0);
      return 0;
    }
    return std::nullopt;
  default:
    return std::nullopt;
  }
}

void Brelix::NotAvailable() {
  MsgBoxCentered(this, kNotAvailable, "Hinweis:", MB_OK | MB_ICONINFORMATION);
}

void Brelix::SelectByAltKey(int c) {
  MdiChild *active = GetActiveChild();
  auto *dmdi = dynamic_cast<DMDIChild *>(active);
  const int id = dmdi ? dmdi->GetWindowId() : 0;
  const bool dataWindow =
      (id >= 100 && id <= 5098) || (id >= 5102 && id <= 5201) || id == 5099 || id == 5100;
  if (active && !dataWindow) {
    Window *target = active;
    if (id >= 15302 && id <= 20301 && active->GetClientWindow())
      target = active->GetClientWindow();
    target->PostMessage(WM_USER + 188, static_cast<WParam>(c), 0);
    return;
  }
  const int last = static_cast<int>(dataSets.count) - 1;
  int index;
  if (c == 9)
    index = last;
  else if (c == 10)
    index = activeDataSet_ - 1;
  else if (c == 11)
    index = activeDataSet_ + 1;
  else
    index = c;
  if (index >= 0 && index <= last)
    SetActiveDataSet(index);
}

bool Brelix::RunCommand(int id) {
  switch (id) {
  case CM_STARTUP: {
    const int s = startupState_;
    startupState_ = s + 1;
    if (s == 0 || s == 8) {
      if (Window *main = MainWindow())
        main->SetFocus();
      const int result = OpenFilesByExtension(-2);
      if (startupState_ == 9) {
        startupState_ = 2;
        if (result < 0) {
          PostMessage(WM_COMMAND, CommandWParam(CM_EMPTY_IMAGE_WINDOW), 0);
          if (Window *main = MainWindow())
            main->PostMessage(WM_TOOLBAR_GROUP, 100, 1);
        }
      }
    } else if (s == 1) {
      PostMessage(WM_COMMAND, CommandWParam(CM_EMPTY_IMAGE_WINDOW), 0);
      if (Window *main = MainWindow())
        main->PostMessage(WM_TOOLBAR_GROUP, 100, 1);
    } else if (s == 3) {
      if (Window *main = MainWindow())
        main->PostMessage(WM_TOOLBAR_GROUP, 100, 1);
    } else if (s != 5) {
      startupState_ = s;
    }
    return true;
  }
  case CM_EMPTY_IMAGE_WINDOW:
    OpenEmptyImageWindow();
    return true;
  case CM_STARTUP_ADJUST:
    if (startupState_ == 1)
      startupState_ = 3;
    return true;
  case CM_CLIENT_TOOLBAR:
  case CM_CLIENT_STATUSBAR: {
    const bool bar = id == CM_CLIENT_TOOLBAR;
    if (Window *main = MainWindow())
      main->PostMessage(WM_COMMAND, CommandWParam(bar ? CM_TOGGLE_TOOLBAR : CM_TOGGLE_STATUSBAR),
                        0);
    int &flag = bar ? toolbar_ : statusbar_;
    flag = flag ? 0 : 1;
    return true;
  }
  case CM_OPTICS_WINDOW:
    ShowError("In Brelix sind keine Optik-Funktionen verfügbar!");
    return true;
  case CM_CASCADE_CHILDREN:
    Cascade();
    return true;
  case CM_TILE_CHILDREN:
    Tile(MDITILE_VERTICAL);
    return true;
  case CM_TILE_CHILDREN_HORIZ:
    Tile(MDITILE_HORIZONTAL);
    return true;
  case CM_ARRANGE_ICONS:
    ArrangeIcons();
    return true;
  case CM_CLOSE_CHILDREN:
    for (MdiChild *child : GetMdiChildren())
      if (!child->CloseWindow())
        break;
    return true;
  case 7235:
    ResetPalette();
    return true;
  default:
    break;
  }
  if (id >= 7010 && id <= 7021) {
    SelectByAltKey(id - 7010);
    return true;
  }
  if (PendingCommands().count(id)) {
    NotAvailable();
    return true;
  }
  return false;
}

void Brelix::EnableCommand(CommandEnabler &ce) {
  const int id = ce.GetId();
  switch (id) {
  case 7190:
  case 7191:
    ce.Enable(dataSets.count > 1);
    return;
  case CM_OPTICS_WINDOW:
    ce.Enable(false);
    return;
  case CM_CLIENT_TOOLBAR:
    ce.SetCheck(toolbar_ ? 1 : 0);
    return;
  case CM_CLIENT_STATUSBAR:
    ce.SetCheck(statusbar_ ? 1 : 0);
    return;
  case 7464:
  case 7465:
  case 7467:
    ce.Enable(currentLayer_ != 0);
    return;
  case CM_EXIT:
    ce.Enable(true);
    return;
  default:
    ce.Enable(true);
  }
}

static bool IsClientCommand(int id) {
  return id == CM_STARTUP || id == CM_EMPTY_IMAGE_WINDOW || id == CM_STARTUP_ADJUST ||
         id == CM_CLIENT_TOOLBAR || id == CM_CLIENT_STATUSBAR || id == CM_OPTICS_WINDOW ||
         (id >= CM_CASCADE_CHILDREN && id <= CM_CLOSE_CHILDREN) || id == 7235 ||
         (id >= 7010 && id <= 7021) || PendingCommands().count(id) != 0;
}

std::optional<LResult> Brelix::Respond(const Message &m) {
  switch (m.msg) {
  case WM_COMMAND:
    if (LowWord(m.wParam) == kCmCurrentWindow && HighWord(m.wParam) != 0) {
      currentWindow_ = HighWord(m.wParam);
      return 0;
    }
    if (m.lParam == 0 && LowWord(m.wParam) >= 15900 && LowWord(m.wParam) <= 16155 &&
        HandleRecentCommand(LowWord(m.wParam)))
      return 0;
    if (m.lParam == 0 && RunCommand(LowWord(m.wParam)))
      return 0;
    break;
  case kMsgOpenRecent:
    return HandleRecentFileCommand(m.wParam);
  case MSG_COMMAND_ENABLE: {
    const int id = static_cast<int>(m.wParam);
    if (IsRecentFileCmd(id) || IsRecentDirCmd(id) || IsRecentFileCmdB(id)) {
      reinterpret_cast<CommandEnabler *>(m.lParam)->Enable(true);
      return 1;
    }
    if (IsClientCommand(id) || id == CM_EXIT) {
      EnableCommand(*reinterpret_cast<CommandEnabler *>(m.lParam));
      return 1;
    }
    break;
  }
  case MSG_COMMAND_PROBE: {
    const int id = static_cast<int>(m.wParam);
    if (IsClientCommand(id) || IsRecentFileCmd(id) || IsRecentDirCmd(id) || IsRecentFileCmdB(id))
      return 1;
    break;
  }
  case WM_SAVE_SETTINGS:
    SaveSettings();
    return 0;
  case WM_CLIENT_TIMER:
    SetTimer(1, static_cast<unsigned>(m.wParam));
    return 1;
  case WM_TIMER:
    if (m.wParam == 1) {
      if (!IsKeyDown(VK_MENU)) {
        KillTimer(1);
        if (Window *main = MainWindow()) {
          SendKeyInput(VK_MENU, true, main);
          SendKeyInput(VK_MENU, false, main);
        }
      }
      return 0;
    }
    break;
  case WM_LBUTTONDOWN:
  case WM_MOUSEMOVE:
  case WM_LBUTTONUP:
  case WM_MOUSEWHEEL:
  case WM_MOUSEHWHEEL:
  case WM_HSCROLL:
  case WM_VSCROLL:
    if (auto r = MouseMessage(m))
      return r;
    break;
  case WM_OPEN_QUEUED:
    return OpenFilesByExtension(static_cast<int>(static_cast<intptr_t>(m.wParam)));
  case WM_DATASET_SPIN:
    return OnDataSetScroll(static_cast<Handle>(m.wParam), m.lParam);
  case WM_CLIENT_REQUEST:
    return HandleRequest(static_cast<int>(m.wParam), m.lParam);
  case WM_DATASETS_CHANGED:
    return OnDataSetsChanged(m.wParam, m.lParam);
  case kMsgImportDropped:
    return EvImportDropped(m.wParam, m.lParam);
  case WM_USER + 172:
    return 0;
  case kMsgChildActivated:
    return EvChildActivity(m.wParam, m.lParam);
  case kMsgForwardToChildren:
    return EvForwardToChildren(m.wParam, m.lParam);
  case WM_FRAME_MOVED:
    return EvFrameMoved(m.wParam, m.lParam);
  case kMsgFocusRequest:
    return EvFocusRequest(m.wParam, m.lParam);
  case WM_MDIDESTROY:
    return EvMDIDestroy(m);
  case WM_USER + 192:
    if (m.wParam == 1 && m.lParam > 0)
      modified_ = true;
    return 0;
  case WM_USER + 194:
    if (m.wParam == 0 && m.lParam) {
      *reinterpret_cast<int *>(m.lParam) = currentLayer_ - 1;
      return 1;
    }
    return 0;
  case WM_DROPFILES: {
    DragAcceptFiles(*this, false);
    if (Window *main = MainWindow())
      main->SendMessage(WM_DROPFILES, m.wParam, m.lParam);
    DragAcceptFiles(*this, true);
    return 0;
  }
  case WM_CONTEXTMENU:
    if (contextMenu_) {
      Menu copy(*contextMenu_);
      TrackPopupMenu(copy, 0,
                     Point{static_cast<int16_t>(LowWord(static_cast<uintptr_t>(m.lParam))),
                           static_cast<int16_t>(HighWord(static_cast<uintptr_t>(m.lParam)))},
                     MainWindow() ? *MainWindow() : *this);
      return 0;
    }
    break;
  default:
    break;
  }
  return MdiClient::Respond(m);
}

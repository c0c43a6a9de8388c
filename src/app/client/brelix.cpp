/*
 * Runs the MDI client window: it takes window messages, turns them into commands, panning,
 * data-set selection and menu work, and keeps the settings and the frame caption. Messages enter
 * at Respond, which tries commands, then the mouse, then timer 1, then a response table and last
 * the base class; an empty optional gives the next stage its turn. The constructor publishes the
 * instance and wires the callbacks, SetupWindow reads the settings before acting on them, and
 * SaveSettings writes them back and then tells the child windows to save theirs.
 */
#include "app/client/brelix.h"

#include "app/client/product_name.h"
#include "app/frame/main_menu.h"
#include "app/mdi/dmdi_child.h"
#include "app/mdi/window_kinds.h"
#include "app/project/project_commands.h"
#include "app/project/project_records.h"
#include "app/texts/pdoc_frame.h"
#include "base/datafile/data_file.h"
#include "base/text/text_encoding.h"
#include "platform/application.h"
#include "platform/command_enabler.h"
#include "platform/cursor.h"
#include "platform/drop.h"
#include "platform/keyboard.h"
#include "platform/mdi_child.h"
#include "platform/mdi_frame_menu.h"
#include "platform/menu.h"
#include "platform/mouse.h"
#include "platform/prompter.h"
#include "platform/response_table.h"
#include "script/script_context.h"
#include "ui/colour/choose_color_box.h"
#include "ui/dialog/client_request.h"
#include "ui/progress/msg_box.h"
#include "ui/settings/open_settings_key.h"
#include "ui/settings/settings_key.h"
#include "ui/shell/child_messages.h"
#include "ui/shell/shell_ids.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

using namespace platform;

namespace {

// Set by the constructor and cleared by the destructor of the same object, so Instance() can
// return null.
Brelix *g_client = nullptr;

// Null when there is no application object, so callers test the result before using it.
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
  // Both callbacks capture this; layers is a member, so they are held no longer than the client
  // they point to.
  layers.layerChanged = [this] { UpdateFrameCaption(); };
  layers.activatePlaceholder = [this] { ActivateChild(nullptr); };
  InstallProjectCommands(*this);
  // The exit item of every child's menu anchors the program's recent lists.
  DMDIChild::SetRecentLists({&RecentLists::Instance(), [](int type, CommandEnabler &enabler) {
                               RecentLists::Instance().OnEnable(type, enabler);
                             }});
}

Brelix::~Brelix() {
  // dataSets is a member and goes with the client, so a script environment still pointing at it is
  // detached first. A list set by someone else stays.
  if (ScriptEnv::Default().dataList == &dataSets)
    ScriptEnv::Default().SetDataList(nullptr);
  // If a newer client has taken over g_client, the recent lists are its own too and must not be
  // reset here.
  if (g_client == this) {
    g_client = nullptr;
    DMDIChild::SetRecentLists({});
  }
}

Brelix *Brelix::Instance() { return g_client; }

void Brelix::SetupWindow() {
  MdiClient::SetupWindow();
  EnableScrollBars(true);
  // The bar flags tested below come from here, so the settings have to be read first.
  ReadSettings();
  // Without the initial data sets there is no script list, no file dropping and no startup
  // command; the context menu is still built.
  if (EnsureInitialDataSets()) {
    ScriptEnv::Default().SetDataList(&dataSets);
    DragAcceptFiles(*this, true);
    // Posted, not sent: the startup command runs from the message loop after this method has
    // returned. The bar toggles below are queued behind it.
    PostMessage(WM_COMMAND, CommandWParam(CM_STARTUP), 0);
    if (Window *main = MainWindow()) {
      // A stored 0 is applied as a toggle command, which presumes that the bar is showing at this
      // point.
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
  // Without a key the members keep their initial values (both bars 1, preview limit 10000), and
  // the recent lists are attached without storage.
  if (!key) {
    AttachRecentLists(nullptr);
    return;
  }
  toolbar_ = key->ReadInt("Toolbar", 1);
  statusbar_ = key->ReadInt("Statusbar", 1);
  key->ReadWorkDir(dataName);
  importName.Set(dataName.Text(), 0x01);
  key->ReadFolder("PrjFile", projectName);
  // The palette as SetClientPalette writes it: "RGB1" to "RGB16", red, green, blue.
  ReadCustomColors(palette.colors, key.get(), "RGB%d");
  previewLimit_ = key->ReadInt("PreviewLimit", 10000);
  // -1 stands for "not stored" here and for the level below; the setter is then not called and the
  // current value stays.
  const int limit = key->ReadInt("CompressionLimit", -1);
  if (limit != -1)
    SetCompressionThreshold(static_cast<uint32_t>(limit));
  const int level = key->ReadInt("CompressionLevel", -1);
  if (level != -1)
    SetCompressionLevel(level);
  // Ownership of the key moves away here, so every read from it must come before this line.
  AttachRecentLists(std::move(key));
}

void Brelix::SaveSettings() {
  toolButtons.queue.Clear();
  std::unique_ptr<SettingsKey> key(OpenSettingsKey(this, "Client"));
  if (key) {
    key->WriteInt("Toolbar", toolbar_);
    key->WriteInt("Statusbar", statusbar_);
    std::string dir = dataName.Text();
    // With no data file name the current directory is stored instead. The error_code overload
    // yields an empty path on failure where the other one would throw.
    if (dir.empty()) {
      std::error_code ec;
      dir = std::filesystem::current_path(ec).string();
    }
    key->WriteRecentDir(dir.c_str());
    key->WriteString("PrjFile", projectName.Text());
  }
  // Closes the client's key before the children are told to save, so it is not held open while
  // they write.
  key.reset();
  // Every child window saves its own section.
  for (MdiChild *child : GetMdiChildren())
    child->SendMessage(WM_SAVE_SETTINGS, 0, 0);
}

// The project's closing question first; windows that refuse on their own still keep the program.
bool Brelix::CanClose() { return QueryCloseProject(nullptr, false) && MdiClient::CanClose(); }

void Brelix::SetWaitCursor(bool on) {
  waitCursor_ = on;
  SetClassCursor(*this, LoadCursor(on ? IDC_WAIT : IDC_ARROW));
}

void Brelix::UpdateFrameCaption() {
  // The project's name also heads the description window.
  UpdateDescriptionCaption(*this);
  Window *main = MainWindow();
  if (!main)
    return;
  // The old suffix is stripped and a new one built. With layer 3 and project b.qpr, "Main [a.qpr]
  // /2/" is cut to "Main" and becomes "Main [b.qpr] /3/"; layer 0 adds no layer part.
  std::string caption = main->GetCaption();
  // Counted in bytes as the caption buffer was; cut at a character boundary.
  CutUtf8(caption, 100);
  bool changed = false;
  // The bracket is looked for first because it precedes the layer part. The first match counts, so
  // the fixed part of the caption must contain neither " [" nor " /".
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
  if (layers.Current() != 0) {
    caption += " /" + std::to_string(layers.Current()) + "/";
    changed = true;
  }
  if (changed)
    main->SetCaption(caption);
}

bool Brelix::OpenEmptyImageWindow() {
  const WindowKindEntry *kind = FindWindowKind(WindowKind::Image);
  // Null covers an unknown window kind, a kind without a factory and a failed creation alike.
  DMDIChild *window = kind && kind->create ? kind->create(*this) : nullptr;
  if (!window)
    return false;
  ActivateChild(window);
  // The empty window is nothing a project would lose.
  StateBroadcast(4, -1);
  return true;
}

int Brelix::ShowError(const char *text) {
  ProductNameHolder holder;
  SubstituteProductName(holder, text);
  ErrorBox(this, holder.Result());
  return 0;
}

void Brelix::ShowErrorCaption(const char *text, const char *caption) {
  // Both texts are in use in the same call, so each needs its own holder.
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

// r.code carries the question in and the answer out. For code 17, r.c selects the answer: 0 the
// last optics number, 1 the number for index r.b (3 gives 5305), 2 the last number with r.b set to
// 0. Another r.c leaves the code at 17; another code is answered with 0.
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

// Stops at the first hit: the client's own marks, then the windows of the project kinds, then a
// walk through the data-set list.
bool Brelix::HasUnsavedData() {
  if (modified_ || descriptionChanged)
    return true;
  if (StateBroadcast(1, kProjectKinds))
    return true;
  for (const BrelixData *set = dataSets.first; set; set = set->next)
    if (set->flags & DsModified)
      return true;
  return false;
}

std::string Brelix::CrashSaveName() const {
  namespace fs = std::filesystem;
  const std::string name = projectName.Text();
  if (projectLoaded_ && !name.empty()) {
    // replace_extension puts a dot before a replacement that does not start with one, so
    // "test.qpr" becomes "test.~.qpr".
    fs::path p(name);
    return p.replace_extension("~.qpr").string();
  }
  // A name without a folder gives an empty parent path, and the result is then relative to the
  // current directory.
  fs::path folder = fs::path(name).parent_path();
  return (folder / "CrashSave.qpr").string();
}

bool Brelix::CrashSave() { return SaveProject(nullptr, 2); }

bool Brelix::HasScrollBar(int bar) const {
  ScrollInfo info;
  // A marker value: the bar counts as present only if the call succeeds and also overwrites
  // trackPos.
  info.trackPos = -12345;
  return GetScrollInfo(bar, info) && info.trackPos != -12345;
}

// The flags rule out moving, sizing, reordering and activation, so the position arguments are
// ignored and only the recalculation of the frame remains.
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
    // Without the capture taken on button down this is no drag, and the move goes on to the next
    // handler.
    if (GetCapture() != this)
      return std::nullopt;
    const Point p = PointOfLParam(m.lParam);
    // A direction without a scroll bar contributes 0. dragPoint_ follows every move, so the steps
    // are relative: x going 100, 110, 115 scrolls by 10 and then by 5.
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
    // Only the sign of the wheel delta counts, so a message makes one step however large the
    // delta: -120 gives a line down, or a page down with Shift.
    const bool down = WheelDeltaOf(m.wParam) < 0;
    const int code = down ? (page ? SB_PAGEDOWN : SB_LINEDOWN) : (page ? SB_PAGEUP : SB_LINEUP);
    // Sent, so the area has already scrolled when the child frames are redrawn.
    SendMessage(WM_VSCROLL, MakeWParam(static_cast<unsigned>(code), 0), 0);
    RedrawChildFrames();
    return 0;
  }
  case WM_MOUSEHWHEEL: {
    if (!HasScrollBar(SB_HORZ))
      return std::nullopt;
    const bool page = KeyFlagsOf(m.wParam) & MK_SHIFT;
    const bool right = WheelDeltaOf(m.wParam) >= 0;
    // The page codes have the same numbers for both directions, so SB_PAGEDOWN also means a page
    // to the right.
    const int code = right ? (page ? SB_PAGEDOWN : SB_LINERIGHT) : (page ? SB_PAGEUP : SB_LINELEFT);
    PostMessage(WM_HSCROLL, MakeWParam(static_cast<unsigned>(code), 0), 0);
    RedrawChildFrames();
    return 0;
  }
  case WM_HSCROLL:
  case WM_VSCROLL:
    // Our own bar's thumb drag moves the area as it goes.
    if (m.lParam == 0 && LowWord(m.wParam) == SB_THUMBTRACK) {
      // A zero lParam marks the window's own bar, not a control. The message re-enters Respond as
      // SB_THUMBPOSITION, which fails the test above and so reaches the base class instead of
      // looping.
      SendMessage(m.msg, MakeWParam(SB_THUMBPOSITION, HighWord(m.wParam)), 0);
      return 0;
    }
    return std::nullopt;
  default:
    return std::nullopt;
  }
}

// Hands the key code to the active window unless that is a data window; with a data window or no
// active window it selects a data set.
void Brelix::SelectByAltKey(int c) {
  MdiChild *active = GetActiveChild();
  auto *dmdi = dynamic_cast<DMDIChild *>(active);
  // An active child that is no DMDIChild gets id 0, which lies outside the data-window ranges, so
  // it is sent the code as well.
  const int id = dmdi ? dmdi->GetWindowId() : 0;
  const bool dataWindow =
      (id >= 100 && id <= 5098) || (id >= 5102 && id <= 5201) || id == 5099 || id == 5100;
  if (active && !dataWindow) {
    Window *target = active;
    // For this id range the child's inner window takes the code, if it has one.
    if (id >= 15302 && id <= 20301 && active->GetClientWindow())
      target = active->GetClientWindow();
    target->PostMessage(WM_USER + 188, static_cast<WParam>(c), 0);
    return;
  }
  const int last = static_cast<int>(dataSets.count) - 1;
  int index;
  // Codes 9, 10 and 11 mean last, previous and next; others are the index itself. With 12 sets and
  // set 4 active they give 11, 3 and 5, while code 2 gives 2.
  if (c == 9)
    index = last;
  else if (c == 10)
    index = activeDataSet_ - 1;
  else if (c == 11)
    index = activeDataSet_ + 1;
  else
    index = c;
  // Stepping past either end does nothing, and an empty list has last = -1, so no index passes.
  if (index >= 0 && index <= last)
    SetActiveDataSet(index);
}

std::optional<LResult> Brelix::Respond(const Message &m) {
  using B = Brelix;
  // Built once on the first message and shared by later calls; the object is passed to Find, so
  // the table holds no instance.
  static const ResponseTable<Brelix> table{
      OnMessage(WM_DROPFILES, &B::EvDropFiles),
      OnMessage(WM_MDIDESTROY, &B::EvMDIDestroy),
      OnMessage(WM_CONTEXTMENU, &B::EvContextMenu),
      OnMessage(WM_DATASET_SPIN, &B::EvDataSetScroll),
      OnMessage(kMsgForwardToChildren, &B::EvForwardToChildren),
      OnMessage(WM_CLIENT_TIMER, &B::EvTimerStart),
      OnMessage(WM_CLIENT_REQUEST, &B::EvRequest),
      OnMessage(WM_DATASETS_CHANGED, &B::OnDataSetsChanged),
      OnMessage(WM_OPEN_QUEUED, &B::EvOpenQueued),
      OnMessage(kMsgImportDropped, &B::EvImportDropped),
      OnMessage(WM_FRAME_MOVED, &B::EvFrameMoved),
      OnMessage(kMsgFocusRequest, &B::EvFocusRequest),
      OnMessage(kMsgRunCommandFile, &B::EvServiceMessage),
      OnMessage(kMsgOpenXdfObject, &B::EvOpenXdfObject),
      OnMessage(kMsgModelessClosing, &B::EvModelessClosing),
      OnMessage(kMsgNothing, &B::EvNothing),
      OnMessage(WM_SAVE_SETTINGS, &B::EvSaveSettings),
      OnMessage(kMsgOpenRecent, &B::EvOpenRecent),
      OnMessage(kMsgChildActivated, &B::EvChildActivity),
      OnMessage(kMsgProjectMenu, &B::EvProjectMenuMerge),
      OnMessage(kMsgDropTargetQuery, &B::EvServiceMessage),
      OnMessage(kMsgStateAccess, &B::EvStateAccess),
      OnMessage(kMsgLayer, &B::EvLayer),
  };
  // Commands, enablers and probes fall through to the framework when not the client's.
  if (auto r = CommandMessage(m))
    return r;
  if (auto r = MouseMessage(m))
    return r;
  // Other timer numbers pass on to the table and the base class.
  if (m.msg == WM_TIMER && m.wParam == 1)
    return EvTimer(m.wParam, m.lParam);
  if (auto r = table.Find(*this, m))
    return r;
  return MdiClient::Respond(m);
}

std::optional<LResult> Brelix::CommandMessage(const Message &m) {
  switch (m.msg) {
  case WM_COMMAND: {
    const int id = LowWord(m.wParam);
    // With a window number in the high word this is a notification, not a command; with 0 there it
    // is treated like any other id.
    if (id == kCmCurrentWindow && HighWord(m.wParam) != 0) {
      currentWindow_ = HighWord(m.wParam); // the current plot's number
      return 0;
    }
    // A non-zero lParam means the message came from a control, so it is not run as a command here.
    if (m.lParam == 0 && RunCommand(id))
      return 0;
    return std::nullopt;
  }
  case MSG_COMMAND_PROBE: {
    const CommandEntry *e = FindCommand(static_cast<int>(m.wParam));
    // A row with neither a handler nor a service only supplies an enabler rule, so it does not
    // count as a command carried out here.
    if (e && (e->run || e->service != CommandService::Count))
      return 1;
    return std::nullopt;
  }
  case MSG_COMMAND_ENABLE:
    if (m.lParam && EnableCommand(*reinterpret_cast<CommandEnabler *>(m.lParam)))
      return 1;
    return std::nullopt;
  default:
    return std::nullopt;
  }
}

LResult Brelix::EvTimer(WParam, LParam) {
  // While Alt is held the timer keeps running and this check repeats. After the release it stops
  // and a simulated Alt press and release is sent to the main window.
  if (!IsKeyDown(VK_MENU)) {
    KillTimer(1);
    if (Window *main = MainWindow()) {
      SendKeyInput(VK_MENU, true, main);
      SendKeyInput(VK_MENU, false, main);
    }
  }
  return 0;
}

LResult Brelix::EvTimerStart(WParam wParam, LParam) {
  // wParam is the interval in milliseconds. Setting timer 1 again replaces the running one, so
  // repeated requests do not pile up.
  SetTimer(1, static_cast<unsigned>(wParam));
  return 1;
}

LResult Brelix::EvDropFiles(WParam wParam, LParam lParam) {
  // Dropping is off while the main window works on the files, so a second drop cannot arrive in
  // the middle; SendMessage returns only when it is done.
  DragAcceptFiles(*this, false);
  if (Window *main = MainWindow())
    main->SendMessage(WM_DROPFILES, wParam, lParam);
  DragAcceptFiles(*this, true);
  return 0;
}

LResult Brelix::EvContextMenu(WParam, LParam lParam) {
  if (!contextMenu_)
    return 0;
  // The popup is shown from a copy, so changes made to it while it is open do not stay in
  // contextMenu_.
  Menu copy(*contextMenu_);
  // The halves of lParam are signed screen coordinates: 0xFFF6 must become -10, as on a monitor
  // left of the primary one.
  TrackPopupMenu(copy, 0,
                 Point{static_cast<int16_t>(LowWord(static_cast<uintptr_t>(lParam))),
                       static_cast<int16_t>(HighWord(static_cast<uintptr_t>(lParam)))},
                 MainWindow() ? *MainWindow() : *this);
  return 0;
}

LResult Brelix::EvDataSetScroll(WParam wParam, LParam lParam) {
  return OnDataSetScroll(static_cast<Handle>(wParam), lParam);
}

LResult Brelix::EvRequest(WParam wParam, LParam lParam) {
  return HandleRequest(static_cast<int>(wParam), lParam);
}

LResult Brelix::EvOpenQueued(WParam wParam, LParam lParam) {
  return OpenFilesByExtension(static_cast<int>(static_cast<intptr_t>(wParam)),
                              reinterpret_cast<const Point *>(lParam));
}

LResult Brelix::EvServiceMessage(const Message &m) {
  // Several messages share this handler, so the number is passed along for the hook to tell them
  // apart; without a hook the answer is 0.
  return services.message ? services.message(m.msg, m.wParam, m.lParam) : 0;
}

LResult Brelix::EvModelessClosing(WParam wParam, LParam lParam) {
  if ((wParam & 2) && services.modelessClosing)
    services.modelessClosing(reinterpret_cast<Window *>(lParam));
  return 0;
}

LResult Brelix::EvNothing(WParam, LParam) { return 0; }

LResult Brelix::EvSaveSettings(WParam, LParam) {
  SaveSettings();
  return 0;
}

LResult Brelix::EvOpenRecent(WParam wParam, LParam) { return HandleRecentFileCommand(wParam); }

LResult Brelix::EvStateAccess(WParam wParam, LParam lParam) {
  // This message can only set the mark; no value of it clears the mark.
  if (wParam == 1 && lParam > 0)
    modified_ = true;
  return 0;
}

LResult Brelix::EvLayer(WParam wParam, LParam lParam) {
  // lParam is the address of a 32-bit integer that receives the layer index: layer 3 gives 2,
  // layer 0 gives -1. The result 1 tells the sender that it was filled.
  if (wParam != 0 || !lParam)
    return 0;
  *reinterpret_cast<int32_t *>(lParam) = layers.Current() - 1;
  return 1;
}

namespace {

// The caption cut after count characters.
std::string FirstCharacters(const std::string &text, int count) {
  // Counts UTF-8 characters, not bytes: continuation bytes (10xxxxxx) are taken along with their
  // lead byte, so "Über" cut after 1 keeps both bytes of the first letter.
  std::size_t i = 0;
  for (int n = 0; i < text.size() && n < count; ++n) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
      ++i;
  }
  return text.substr(0, i);
}

} // namespace

// Mode 0 puts the project menu as one popup at the top of the first submenu; other modes insert
// its entries there directly.
LResult Brelix::EvProjectMenuMerge(WParam mode, LParam lParam) {
  auto *descr = reinterpret_cast<MenuDescr *>(lParam);
  Menu *first = descr ? descr->GetMenu().GetSubMenu(0) : nullptr;
  if (!first)
    return 0;
  std::unique_ptr<Menu> project = BuildProjectMenu();
  if (mode == 0) {
    first->InsertPopup(0, std::move(project), "Pro&jekt\tAlt-P");
    return 0;
  }
  // Goes in first at position 0, and the entries inserted before it push it down: three entries
  // take positions 0 to 2 and the separator ends up at 3, above the old items.
  first->InsertItem(0, MF_BYPOSITION | MF_SEPARATOR, 0, "");
  int at = 0;
  for (const auto &item : project->Items()) {
    const std::string caption = FirstCharacters(item.text, 39);
    // Entries without a caption are left out and do not advance the position, so no gaps arise.
    if (caption.empty())
      continue;
    // The popup is copied because project still owns the original and destroys it when this method
    // returns.
    if (item.popup)
      first->InsertPopup(at++, std::make_unique<Menu>(*item.popup), caption);
    else
      first->InsertItem(at++, MF_BYPOSITION, item.id, caption);
  }
  return 0;
}

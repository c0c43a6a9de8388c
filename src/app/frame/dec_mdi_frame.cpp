/*
 * Runs the main window: it restores and saves its place, answers service messages from other
 * windows and passes commands it does not take on to the MDI client. PreProcessMessage catches
 * window-list commands and accelerators first; Respond handles the rest, asking the toolbars, then
 * the framework, then the client. Menu ids and window handles meet in one process-wide list, which
 * AppendWindowList refills and ActivateListed and ChooseWindow read by position. File names from
 * the command line and from drops go through one queue, which NextPendingFile empties one name at
 * a time.
 */
#include "app/frame/dec_mdi_frame.h"

#include "app/about/about_dialog.h"
#include "app/client/brelix.h"
#include "app/mdi/dmdi_child.h"
#include "app/print/app_printer.h"
#include "base/datafile/file_kind.h"
#include "base/text/text_encoding.h"
#include "platform/application.h"
#include "platform/command_enabler.h"
#include "platform/dc.h"
#include "platform/drop.h"
#include "platform/keyboard.h"
#include "platform/mdi_child.h"
#include "platform/mouse.h"
#include "platform/settings_store.h"
#include "platform/shell.h"
#include "platform/status_bar.h"
#include "platform/toolbar.h"
#include "ui/dialog/list_sel_dialog.h"
#include "ui/progress/msg_box.h"
#include "ui/settings/ini_import.h"
#include "ui/settings/open_settings_key.h"
#include "ui/settings/settings_key.h"
#include "ui/shell/shell_ids.h"

#include <climits>
#include <cstring>

using namespace platform;

namespace {
constexpr int kStatusGadget = 0;
// What the pane usually shows, so it starts wide enough: an image window's pointer and pixel.
constexpr const char *kStatusGadgetSample = "99999 : 99999 (255,255,255)";
constexpr int kHintRoom = 207;

// The window list of the last menu that was built (one for the process).
std::vector<Handle> &ListedWindows() {
  // Shared by every menu that shows the list: building one menu replaces the positions that the
  // ids of an earlier menu referred to.
  static std::vector<Handle> list;
  return list;
}

} // namespace

// Skips the id of "Weitere Fenster", which lies inside the range: position 8 gives 32009, position
// 9 gives 32011.
int WindowListId(int position) {
  return position < 9 ? kWindowListFirst + position : kWindowListFirst + position + 1;
}

// Inverse of WindowListId: 32009 gives 8 and 32011 gives 9. Callers must check for -1 before using
// the result as an index.
int WindowListPosition(int id) {
  if (id >= kWindowListFirst && id < kWindowListMore)
    return id - kWindowListFirst;
  if (id > kWindowListMore && id <= kWindowListLast)
    return id - kWindowListFirst - 1;
  return -1;
}

DecMDIFrame::DecMDIFrame(const char *title, const char *className, Brelix *client, int argc,
                         char **argv)
    : MdiFrame(title, client), className_(className ? className : "") {
  // argv[0] is the program itself, so the queue starts at argv[1] and holds argc - 1 names. The
  // names are not copied; argv has to outlive the queue.
  pendingCount_ = argc > 0 ? argc - 1 : 0;
  pending_ = argc > 0 && argv ? argv + 1 : nullptr;
  SetBackgroundColour(GetSysColor(COLOR_APPWORKSPACE));
  SetMenuHints(true);

  ImportFactorySettings();
  SettingsKey key(kSettingsRoot, "Frame", true);
  Application *app = Application::Current();
  if (app) {
    // A start that asks for a hidden or a minimised, inactive window keeps its show command; any
    // other start takes the saved state, which is maximised when nothing has been saved yet.
    const int show = app->GetShowCommand();
    if (show != SW_HIDE && show != SW_SHOWMINNOACTIVE)
      app->SetShowCommand(key.ReadInt("Z", 1) != 0 ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
  }
  const int x = key.ReadInt("X", 0), y = key.ReadInt("Y", 0);
  const int h = key.ReadInt("H", 480), w = key.ReadInt("W", 640);
  // A place saved on a larger or another screen, or one left above it, comes back where the
  // title bar can be reached.
  MoveWindow(OntoScreen(Rect{x, y, x + w, y + h}), false);
}

// Defined here because the header only declares AppPrinter, and the unique_ptr needs the complete
// type to destroy it.
DecMDIFrame::~DecMDIFrame() = default;

// The cast holds because the constructor accepts only a Brelix as the client; a null client stays
// null.
Brelix *DecMDIFrame::GetBrelix() const { return static_cast<Brelix *>(GetClient()); }

const std::vector<Handle> &DecMDIFrame::WindowList() const { return ListedWindows(); }

void DecMDIFrame::SetupWindow() {
  // INT_MAX in x marks the position as unknown, so the first move that FrameMoved sees posts no
  // distance.
  lastPos_ = Point{INT_MAX, 0};
  MdiFrame::SetupWindow();
  // From here on GetPrinter may create the printer; before this point it returns null.
  printerDue_ = !printer_;
  DragAcceptFiles(*this, true);
}

void DecMDIFrame::MakeBars() {
  auto *status = new StatusBar(this);
  status->AddTextGadget(kStatusGadget, 12, StatusBar::Border::Recessed, StatusBar::Align::Center,
                        kStatusGadgetSample);
  status->Create();
  // The bars must exist before LoadLayout arranges them from the saved settings.
  toolbars.Construct();
  SettingsStore store;
  toolbars.LoadLayout(store);
}

AppPrinter *DecMDIFrame::GetPrinter() {
  // No printer on the system is no printer object (one set up later is taken then).
  if (!printer_ && printerDue_ && !SystemPrinters().empty()) {
    // Cleared before the attempt, so a printer that fails to be made is not tried again on each
    // request. With no printer installed the flag stays set, and a later call looks again.
    printerDue_ = false;
    // A printer that cannot be made is simply absent.
    try {
      printer_ = std::make_unique<AppPrinter>();
    } catch (const std::exception &) {
      printer_.reset();
    }
  }
  return printer_.get();
}

void DecMDIFrame::StatusText(WParam which, const char *text) {
  StatusBar *bar = GetStatusBar();
  if (!bar)
    return;
  switch (which) {
  case 1:
    bar->SetText(text ? text : "");
    break;
  case 2:
    if (text) {
      // Each text adds one mark to the line, and the row starts over after 39: the 39th text shows
      // 39 marks, the 40th none, the 41st one. A null text ends the progress and sets the count
      // back to zero.
      ++progressCounter_;
      std::string line = text;
      line += ' ';
      line.append(static_cast<std::size_t>(progressCounter_ % 40), '#');
      // The marks stand at the end, so a long text loses them before it loses any of its own
      // characters.
      CutUtf8(line, kHintRoom);
      bar->SetHintText(line);
    } else {
      progressCounter_ = 0;
      bar->SetHintText("");
    }
    break;
  case 4:
    bar->SetGadgetText(kStatusGadget, text ? text : "");
    break;
  default:
    break;
  }
}

void DecMDIFrame::NextPendingFile(PendingFileRecord &record) {
  // Filled in even when the queue is empty, so the caller can tell the end by a count of 0. The
  // count includes the name handed out now: with three names waiting the calls report 3, 2, 1 and
  // then 0.
  record.count = pendingCount_;
  if (pendingCount_ <= 0 || !pending_ || !*pending_)
    return;
  --pendingCount_;
  // The record borrows the name. A dropped name lives only until DropFiles clears its list, so the
  // receiver has to use or copy it while it handles the drop.
  record.name = *pending_;
  const std::string ext = TypeExtension(record.name);
  std::unique_ptr<SettingsKey> key(OpenSettingsKey(this, "Links"));
  // The number stored for the file's extension; 0 also covers a missing key or value.
  record.link = key ? key->ReadInt(ext.c_str(), 0) : 0;
  ++pending_;
}

void DecMDIFrame::SaveSettings() {
  // Sent, not posted, so the client has finished saving before the frame and the toolbars write
  // their part.
  if (Brelix *client = GetBrelix())
    client->SendMessage(WM_SAVE_SETTINGS, 0, 0);
  SaveFrameRecord();
  SettingsStore store;
  toolbars.SaveLayout(store);
}

void DecMDIFrame::SaveFrameRecord() {
  // The restored rectangle is used even while the window is maximised, so that leaving the
  // maximised state after the next start gives the normal size back. Width and height are stored,
  // not the far edges: left 100 and right 740 give W = 640, which the constructor adds to X again.
  const Rect r = GetRestoredRect();
  const std::pair<const char *, int> record[] = {{"Z", IsMaximized() ? 1 : 0},
                                                 {"X", r.left},
                                                 {"Y", r.top},
                                                 {"H", r.bottom - r.top},
                                                 {"W", r.right - r.left}};
  // The place is one record of this window. The store leaves alone a value written as this
  // program last saw it; read now, each differing value of this window replaces what another
  // program wrote since, and the batch writes the record in one go.
  const SettingsStore::Batch batch;
  // Declared after the batch and therefore destroyed before it, so the key is gone when the batch
  // ends.
  std::unique_ptr<SettingsKey> key(OpenSettingsKey(this, "Frame"));
  if (!key)
    return;
  for (const auto &[name, value] : record) {
    (void)key->Store().ReadDword(key->Name(), name);
    key->WriteInt(name, value);
  }
}

void DecMDIFrame::DropFiles(const Message &m) {
  // Drops are refused until the end of this method: a second one, arriving while the client opens
  // files, would replace the strings that the queue still points into.
  DragAcceptFiles(*this, false);
  const DroppedFiles *drop = DroppedFilesOf(m.wParam);
  dropped_.clear();
  droppedPointers_.clear();
  if (drop)
    dropped_ = drop->paths;
  // The pointers are taken only after the list is complete. Growing the vector later could move
  // its strings and leave the pointers dangling.
  for (std::string &s : dropped_)
    droppedPointers_.push_back(s.data());
  // The closing null stops NextPendingFile when it reaches the end of the names.
  droppedPointers_.push_back(nullptr);
  char **savedNames = pending_;
  const int savedCount = pendingCount_;
  pending_ = droppedPointers_.data();
  pendingCount_ = static_cast<int>(dropped_.size());
  // (-1, -1) tells the client that there is no drop point inside the client area.
  dropPoint_ = Point{-1, -1};
  if (drop && drop->inClient)
    dropPoint_ = drop->point;
  // SendMessage returns only when the client has handled the message, so the names and dropPoint_
  // stay valid while it fetches files with WM_NEXT_PENDING_FILE.
  if (Brelix *client = GetBrelix())
    client->SendMessage(WM_OPEN_QUEUED, static_cast<WParam>(-1),
                        reinterpret_cast<LParam>(&dropPoint_));
  // Names the client left are dropped with the list.
  pending_ = savedCount > 0 ? savedNames : nullptr;
  pendingCount_ = 0;
  (void)savedCount;
  dropped_.clear();
  droppedPointers_.clear();
  DragAcceptFiles(*this, true);
}

void DecMDIFrame::FrameMoved() {
  Window *client = GetClient();
  if (!client)
    return;
  const Rect cr = client->GetClientRect();
  // Without any client width, as when minimised, the position says nothing useful. Forgetting it
  // keeps the jump out of and back into view from being reported as a move.
  if (cr.right - cr.left <= 0) {
    lastPos_ = Point{INT_MAX, 0};
    return;
  }
  // Posts the distance since the last call, not the place: from (100, 100) to (130, 90) the client
  // gets (30, -10).
  const Point now = ClientToScreen(Point{0, 0});
  if (lastPos_.x != INT_MAX)
    client->PostMessage(WM_FRAME_MOVED, 0, MakeLParam(now.x - lastPos_.x, now.y - lastPos_.y));
  lastPos_ = now;
}

void DecMDIFrame::AppendWindowList(Menu &popup) {
  auto &list = ListedWindows();
  list.clear();
  Brelix *client = GetBrelix();
  if (!client)
    return;
  // Only document windows that are live, enabled and visible are listed. The order found here
  // fixes the positions that the menu ids and ChooseWindow use.
  for (MdiChild *child : client->GetMdiChildren())
    if (dynamic_cast<DMDIChild *>(child) && child->Exists() && child->IsEnabled() &&
        child->IsVisible())
      list.push_back(child->GetHandle());
  MdiChild *active = client->GetActiveChild();
  const Handle activeHandle = active ? active->GetHandle() : 0;
  int activePos = -1;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] == activeHandle)
      activePos = static_cast<int>(i);
  // At most 16 windows get a line of their own; with 20 open, 16 lines and "Weitere Fenster"
  // appear, and ChooseWindow offers the full list.
  const int shown = std::min<int>(16, static_cast<int>(list.size()));
  for (int i = 0; i < shown; ++i) {
    Handle h = list[static_cast<std::size_t>(i)];
    if (i == 15 && activePos > 15)
      h = activeHandle;
    Window *w = Window::FromHandle(h);
    std::string caption = w ? w->GetCaption() : std::string();
    // Shortened before the ampersands are doubled, so the cut cannot split a doubled pair.
    CutUtf8(caption, 119);
    std::string label;
    if (i < 9)
      label = "&" + std::to_string(i + 1) + " ";
    else if (i == 9)
      label = "&0 ";
    else
      label = "  ";
    // A single ampersand in a menu text marks the access key, so a caption "A&B" is written as
    // "A&&B" to show one.
    for (char ch : caption) {
      label += ch;
      if (ch == '&')
        label += '&';
    }
    popup.AppendItem(h == activeHandle ? MF_CHECKED : 0, WindowListId(i), label);
  }
  if (list.size() > 16)
    popup.AppendItem(0, kWindowListMore, "&Weitere Fenster");
}

// Works only on a popup that already holds an id of the list range, which is how a popup with a
// window list is told from the others.
void DecMDIFrame::RefreshWindowList(Menu &popup) {
  bool deleted = false;
  for (int pos = 0; pos < popup.GetItemCount();) {
    int id = popup.GetItemId(pos);
    if (id == -1) {
      Menu *sub = popup.GetSubMenu(pos);
      // A submenu has no id of its own, so one is derived from its first item: a first item 7302
      // stands for 7301. An empty submenu counts as -1 and is passed over.
      id = sub && sub->GetItemCount() > 0 ? sub->GetItemId(0) - 1 : -1;
    }
    if (id > 61440)
      break;
    if (id >= kWindowListFirst && id <= kWindowListLast) {
      // The following item moves up into this position, so pos must not advance after a removal.
      popup.RemoveItem(pos, MF_BYPOSITION);
      deleted = true;
      continue;
    }
    ++pos;
  }
  if (deleted)
    AppendWindowList(popup);
}

bool DecMDIFrame::ActivateListed(int position) {
  // The position refers to the list as it was when the last menu was built. The bounds check also
  // turns away the -1 that WindowListPosition gives for a foreign id.
  const auto &list = ListedWindows();
  if (position < 0 || position >= static_cast<int>(list.size()))
    return false;
  if (Brelix *client = GetBrelix())
    client->SendMessage(WM_MDIACTIVATE, list[static_cast<std::size_t>(position)], 0);
  return true;
}

void DecMDIFrame::ChooseWindow() {
  // A copy: the list belongs to the last menu, and menus may open while the dialog runs.
  const std::vector<Handle> list = ListedWindows();
  Brelix *client = GetBrelix();
  if (list.empty() || !client)
    return;
  MdiChild *active = client->GetActiveChild();
  int activePos = -1;
  // One zero-terminated line per window, the run ended by an empty one (a caption may hold any
  // separator character but the zero).
  std::string lines;
  // Two windows A and B give "1: A", a zero, "2: B", a zero and the closing zero. The numbers
  // count from 1, while the positions and the chosen index count from 0.
  for (std::size_t i = 0; i < list.size(); ++i) {
    Window *w = Window::FromHandle(list[i]);
    std::string caption = w ? w->GetCaption() : std::string();
    CutUtf8(caption, 254);
    lines += std::to_string(i + 1) + ": " + caption;
    lines.push_back('\0');
    if (active && list[i] == active->GetHandle())
      activePos = static_cast<int>(i);
  }
  lines.push_back('\0');
  // lines is declared outside the dialog's lifetime, so the text stays valid while the dialog
  // runs.
  StringListGenerator generator(0, activePos, '\0', lines.c_str());
  IndexList chosen;
  ListSelDialog dialog(this, chosen, generator, "Fenster-Liste", "Fenster auswählen:", 0,
                       kListSelSingle | kListSelLarge);
  if (dialog.RunModal() != IDOK || chosen.count == 0)
    return;
  const int32_t pos = chosen.At(0);
  // A window closed meanwhile is not activated.
  if (pos >= 0 && pos < static_cast<int32_t>(list.size()) &&
      Window::FromHandle(list[static_cast<std::size_t>(pos)]))
    client->SendMessage(WM_MDIACTIVATE, list[static_cast<std::size_t>(pos)], 0);
}

bool DecMDIFrame::PreProcessMessage(const Message &m) {
  // Window-list commands end here, before the accelerators and Respond, even when the position no
  // longer matches a window.
  if (m.msg == WM_COMMAND) {
    const int id = LowWord(m.wParam);
    if (id == kWindowListMore) {
      ChooseWindow();
      return true;
    }
    if (id >= kWindowListFirst && id <= kWindowListLast) {
      ActivateListed(WindowListPosition(id));
      return true;
    }
  }
  if (accelerators_.Translate(*this, m))
    return true;
  return MdiFrame::PreProcessMessage(m);
}

std::optional<LResult> DecMDIFrame::Respond(const Message &m) {
  switch (m.msg) {
  case WM_STATUS_TEXT:
    StatusText(m.wParam, reinterpret_cast<const char *>(m.lParam));
    return 0;
  case WM_TOOLBAR_GROUP:
    toolbars.SwitchGroup(static_cast<int32_t>(m.wParam), static_cast<int32_t>(m.lParam));
    return 0;
  case WM_TOOLBAR_BUTTONS:
    toolbars.RebuildUserButtons(reinterpret_cast<const UserToolList *>(m.lParam));
    return 0;
  case WM_RBUTTONDOWN:
    // The mouse position comes relative to the client area, while the toolbars are given screen
    // coordinates.
    toolbars.RightClick(ClientToScreen(PointOfLParam(m.lParam)));
    break;
  case MSG_COMMAND_ENABLE:
    if (toolbars.EnableCommand(*reinterpret_cast<CommandEnabler *>(m.lParam)))
      return 1;
    break;
  case WM_DATASET_SPIN:
  case WM_DATASETS_CHANGED:
    return GetClient() ? GetClient()->SendMessage(m.msg, m.wParam, m.lParam) : 0;
  case WM_IS_MAIN_FRAME:
    // The message number itself is the answer, so a sender can tell this window from one that
    // returns a plain 0.
    return WM_IS_MAIN_FRAME;
  case WM_NEXT_PENDING_FILE:
    if (m.lParam)
      NextPendingFile(*reinterpret_cast<PendingFileRecord *>(m.lParam));
    // The reply is the same with or without a file; the caller has to look into the record.
    return 1000;
  case WM_SETTINGS_KEY:
    return reinterpret_cast<LResult>(NewSettingsKeyFor(m.wParam, m.lParam));
  case WM_SAVE_SETTINGS:
    SaveSettings();
    return 0;
  case WM_STATUS_FONT: {
    StatusBar *bar = GetStatusBar();
    if (m.wParam != 1 || !bar)
      return 0;
    // The font object is remade only when the status bar's font has changed. The handle stays
    // owned by statusFont_, so receivers must not delete it, and a change of font replaces it.
    if (!statusFont_ || statusFont_->GetDescription() != bar->GetFont())
      statusFont_ = std::make_unique<Font>(bar->GetFont());
    return static_cast<LResult>(statusFont_->GetHandle());
  }
  case WM_APP_PRINTER:
    if (m.wParam == 0)
      // The platform part: windows that only measure the paper need no more.
      return reinterpret_cast<LResult>(static_cast<Printer *>(GetPrinter()));
    if (m.wParam == 1) {
      if (AppPrinter *printer = GetPrinter())
        printer->Setup(this);
      return 1;
    }
    return 0;
  case WM_ABOUT_BOX:
    return ShowAboutDialog(this);
  case WM_ACTIVE_CHILD_ID: {
    MdiChild *active = GetClient() ? GetClient()->GetActiveChild() : nullptr;
    auto *dmdi = dynamic_cast<DMDIChild *>(active);
    return dmdi ? dmdi->GetWindowId() : 0;
  }
  case WM_SYNTH_ALT_KEY:
    // Alt is pressed and released before the other key, so that key arrives on its own in the menu
    // instead of as an Alt combination.
    SendKeyInput(VK_MENU, true, this);
    SendKeyInput(VK_MENU, false, this);
    if (m.wParam) {
      SendKeyInput(static_cast<int>(m.wParam), true, this);
      SendKeyInput(static_cast<int>(m.wParam), false, this);
    }
    return 0;
  case WM_APPEND_WINDOW_LIST:
    if (m.lParam)
      AppendWindowList(*reinterpret_cast<Menu *>(m.lParam));
    return 0;
  case WM_INITMENUPOPUP:
    // The platform layer passes a Menu pointer here, not a system menu handle.
    if (m.wParam)
      RefreshWindowList(*reinterpret_cast<Menu *>(m.wParam));
    break; // the framework's handling follows
  case WM_DROPFILES:
    DropFiles(m);
    return 0;
  case WM_MOVE:
    FrameMoved();
    break;
  case WM_COMMAND:
    // A zero lParam means a menu item or an accelerator; notifications from controls carry their
    // window there and are left to the framework.
    if (m.lParam == 0) {
      const int id = LowWord(m.wParam);
      if (id == CM_TOGGLE_STATUSBAR) {
        if (StatusBar *bar = GetStatusBar())
          bar->Show(bar->IsVisible() ? SW_HIDE : SW_SHOW);
        return 0;
      }
      if (id == CM_TOGGLE_TOOLBAR) {
        // Each bar is switched on its own state, so if one is shown and one hidden, they swap.
        for (auto *bar : GetToolbars())
          bar->Show(bar->IsVisible() ? SW_HIDE : SW_SHOW);
        return 0;
      }
      if (toolbars.RunCommand(id))
        return 0;
      if (id == CM_HELP_SUPPORT) {
        OpenDocument(SupportMailLink());
        return 0;
      }
      if (id == CM_PRINTER_SETUP) {
        if (AppPrinter *printer = GetPrinter())
          printer->Setup(this);
        else
          ErrorBox(this, "Kann Drucker nicht ansprechen!");
        return 0;
      }
      if (id == CM_EXIT) {
        // Posted, so the window closes after this command has been handled and not in the middle
        // of it.
        PostMessage(WM_CLOSE, 0, 0);
        return 0;
      }
    }
    break;
  case MSG_COMMAND_PROBE: {
    // Reports the ids that this window handles itself. The list must match the WM_COMMAND branch
    // and the toolbars' commands; a command added there has to be added here too.
    const int id = static_cast<int>(m.wParam);
    // The window list is taken before the tables (PreProcessMessage), so its items are there.
    if (id == CM_TOGGLE_STATUSBAR || id == CM_TOGGLE_TOOLBAR || id == CM_HELP_SUPPORT ||
        id == CM_PRINTER_SETUP || id == CM_EXIT || (id >= CM_BAR_GENERAL && id <= CM_BAR_FIX) ||
        (id >= kWindowListFirst && id <= kWindowListLast))
      return 1;
    break;
  }
  default:
    break;
  }
  // The framework's answer wins over the client's. The client's Respond is called directly, so an
  // empty result still means that nobody took the message.
  if (auto r = MdiFrame::Respond(m))
    return r;
  // Commands no child window took go to the client.
  if ((m.msg == WM_COMMAND && m.lParam == 0) || m.msg == MSG_COMMAND_ENABLE ||
      m.msg == MSG_COMMAND_PROBE)
    if (Window *client = GetClient())
      return client->Respond(m);
  return std::nullopt;
}

LResult DecMDIFrame::DefaultProcessing(const Message &m) { return MdiFrame::DefaultProcessing(m); }

// The client's command table: every command of menus 7100 and 7102, of accelerator table 7100
// and of the toolbars that reaches the client, with its enabler rule and who carries it out.

#include "app/client/brelix.h"

#include "app/frame/main_menu.h"
#include "app/mdi/dmdi_child.h"
#include "app/mdi/window_kinds.h"
#include "base/array/dset_views.h"
#include "platform/application.h"
#include "platform/command_enabler.h"
#include "platform/mdi_child.h"
#include "platform/menu.h"
#include "platform/paint.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/progress/msg_box.h"
#include "ui/shell/child_messages.h"
#include "ui/shell/shell_ids.h"

#include <cstdio>

using namespace platform;

namespace {

constexpr int kCmProjectPopup = 7121;
// This id marks a place in a menu and runs nothing: its table entry has only an enabler, so
// RunCommand returns false for it.
constexpr int kCmRecentProjectsPlace = 7120;
constexpr int kCmToolButtonFirst = 15970;
constexpr int kCmToolButtonLast = 15989;

Window *MainWindow() {
  Application *app = Application::Current();
  return app ? app->GetMainWindow() : nullptr;
}

// Returns 0 for a missing set. A set with noZ is classified from X and Y alone, whatever its Z
// member holds.
uint32_t ShapeOf(const BrelixData *set) {
  return set ? ClassifyXYZ(&set->X, &set->Y, set->noZ ? nullptr : &set->Z) : 0;
}

using S = CommandService;
// Marks an entry that belongs to no service. It must not reach RunService as an index: RunCommand
// turns away such an entry when it has no method of its own, and no entry with this mark asks for
// a service enabler.
constexpr S kOwn = S::Count;

} // namespace

// Each entry gives an inclusive id range, the service, then optionally the method that runs it,
// the method that enables it, and whether the service's own enabler is asked. The table is built
// on the first call and stays unchanged, so pointers into it remain valid.
const std::vector<Brelix::CommandEntry> &Brelix::CommandTable() {
  static const std::vector<CommandEntry> table = [] {
    std::vector<CommandEntry> t = {
        // Project commands (menu 7102).
        {7110, 7111, S::Project},
        {7113, 7115, S::Project},
        {7116, 7116, S::Project, nullptr, nullptr, true},
        {7117, 7118, S::Project},
        {7122, 7122, S::Project, nullptr, nullptr, true},
        {7119, 7119, S::ProjectDescription, &Brelix::CmNewWindow, nullptr, true},
        {kCmRecentProjectsPlace, kCmRecentProjectsPlace, kOwn, nullptr, &Brelix::CeRecentProjects},
        {kCmProjectPopup, kCmProjectPopup, kOwn, &Brelix::CmProjectPopup},
        // "&Datei  "
        {7161, 7163, S::DataFiles},
        {7165, 7171, S::DataFiles},
        {7172, 7173, S::DataFiles},
        {7177, 7179, S::DataFiles},
        {7181, 7181, S::CommandWindow},
        {CM_EXIT, CM_EXIT, kOwn, nullptr, &Brelix::CeExit},
        // "Daten&sätze  "
        {7185, 7185, kOwn, &Brelix::CmChooseActiveDataSet},
        {7186, 7187, S::DataSetDialogs, nullptr, nullptr, true},
        {7189, 7191, S::DataSetDialogs, &Brelix::CmDataSetDialog, &Brelix::CeMoreThanOneSet},
        {7192, 7192, S::DataSetDialogs, nullptr, nullptr, true},
        // "F&ilter  "
        {7131, 7133, S::Filters, nullptr, nullptr, true},
        {7134, 7136, S::Filters, nullptr, &Brelix::CeShape},
        {7137, 7137, S::Filters},
        {7139, 7141, S::Filters, nullptr, &Brelix::CeShape},
        {7143, 7148, S::Filters, nullptr, &Brelix::CeShape},
        {7149, 7149, S::Filters, nullptr, &Brelix::CeShape},
        {7151, 7151, S::Filters},
        {7152, 7157, S::Filters, nullptr, &Brelix::CeShape},
        // "A&nalytik"
        {7414, 7417, S::Analytics, &Brelix::CmThreeDataSets},
        {7419, 7422, S::Analytics, &Brelix::CmThreeDataSets},
        {7423, 7428, S::Analytics},
        // "&Fenster"
        {CM_CASCADE_CHILDREN, CM_ARRANGE_ICONS, kOwn, &Brelix::CmArrange},
        {CM_CLOSE_CHILDREN, CM_CLOSE_CHILDREN, kOwn, &Brelix::CmCloseChildren},
        {CM_CLIENT_TOOLBAR, CM_CLIENT_STATUSBAR, kOwn, &Brelix::CmBars, &Brelix::CeBars},
        {7492, 7492, S::DataView, &Brelix::CmNewWindow},
        {7493, 7493, S::ImageWindow, &Brelix::CmNewWindow},
        {7494, 7494, S::CommandWindow, &Brelix::CmNewWindow, nullptr, true},
        {7495, 7495, S::FitWindow, &Brelix::CmNewWindow},
        {7496, 7496, S::PlotWindow, &Brelix::CmNewWindow},
        {7497, 7497, S::Editor, &Brelix::CmNewWindow},
        {CM_OPTICS_WINDOW, CM_OPTICS_WINDOW, kOwn, &Brelix::CmOptics, &Brelix::CeNever},
        // "     &Ebene"
        {7430, 7439, kOwn, &Brelix::CmLayer, &Brelix::CeLayer},
        {7441, 7450, kOwn, &Brelix::CmLayer, &Brelix::CeLayer},
        {7452, 7467, kOwn, &Brelix::CmLayer, &Brelix::CeLayer},
        // Without a menu entry.
        {7010, 7021, kOwn, &Brelix::CmAltSelect},
        {CM_STARTUP, CM_STARTUP_ADJUST, kOwn, &Brelix::CmStartup},
        {7235, 7235, kOwn, &Brelix::CmResetPalette},
        {kCmRecentFileFirst, kCmRecentFileLast + 1, kOwn, &Brelix::CmRecent, &Brelix::CeAlways},
        {kCmRecentDirFirst, kCmRecentDirLast + 3, kOwn, &Brelix::CmRecent, &Brelix::CeAlways},
        {kCmRecentProjectFirst, kCmRecentProjectLast + 1, kOwn, &Brelix::CmRecent,
         &Brelix::CeAlways},
        {kCmToolButtonFirst, kCmToolButtonLast, kOwn, &Brelix::CmToolButton, &Brelix::CeToolButton},
    };
    // "&Math  ": ids 7302 + 5 f + axis, always enabled.
    for (int f = 0; f < 20; ++f)
      t.push_back({7302 + 5 * f, 7304 + 5 * f, S::Arithmetic});
    // The loop has added 7302 to 7304 for f = 0 up to 7397 to 7399 for f = 19. The two ids between
    // neighbouring groups, such as 7305 and 7306, belong to no entry.
    return t;
  }();
  return table;
}

// Searches linearly and takes the first range that holds the id, so if ranges overlap the earlier
// entry wins. Returns null for an id outside the table.
const Brelix::CommandEntry *Brelix::FindCommand(int id) {
  for (const CommandEntry &e : CommandTable())
    if (id >= e.first && id <= e.last)
      return &e;
  return nullptr;
}

// An entry's own method goes before its service. True means the command was taken here, even if
// all that happened was the message that the service is not available.
bool Brelix::RunCommand(int id) {
  const CommandEntry *e = FindCommand(id);
  // Entries such as CM_EXIT are in the table for their enabler alone, and are reported as not
  // handled.
  if (!e || (!e->run && e->service == kOwn))
    return false;
  if (e->run)
    (this->*e->run)(id);
  else
    RunService(e->service, id);
  return true;
}

// Asks the entry's own rule first, then the service's. False means that no rule set a state.
bool Brelix::EnableCommand(CommandEnabler &ce) {
  const CommandEntry *e = FindCommand(ce.GetId());
  if (!e)
    return false;
  if (e->enable) {
    (this->*e->enable)(ce);
    return true;
  }
  // The flag alone is not enough: a service that has installed no enabler is treated like an entry
  // without a rule.
  if (e->serviceEnabler && services.enablers[static_cast<int>(e->service)]) {
    services.enablers[static_cast<int>(e->service)](ce.GetId(), ce);
    return true;
  }
  return false; // no rule: enabled because the command is there
}

void Brelix::RunService(CommandService service, int id, int argument) {
  const auto &hook = services.commands[static_cast<int>(service)];
  if (hook)
    hook(id, argument);
  else
    NotAvailable();
}

void Brelix::NotAvailable() { MsgNotAvailable(this); }

// --- own dispatchers --------------------------------------------------------------------------

void Brelix::CmProjectPopup(int) {
  std::unique_ptr<Menu> menu = BuildProjectMenu();
  // A hand-made enabler pointed at this menu lets the recent projects list do here what
  // CeRecentProjects does in a regular menu. It must run before the menu is shown.
  CommandEnabler place(kCmRecentProjectsPlace);
  place.SetMenu(menu.get());
  RecentLists::Instance().OnEnable(RecentLists::kProjects, place);
  Point p = ClientToScreen({100, 100});
  TrackPopupMenu(*menu, 0, p, MainWindow() ? *MainWindow() : *this);
}

void Brelix::CmChooseActiveDataSet(int) { ChooseActiveDataSet(activeDataSet_); }

void Brelix::CmDataSetDialog(int id) {
  const int n = static_cast<int>(dataSets.count);
  int argument = 0;
  // The argument is a zero-based index, so n is the place just behind the last set. Id 7191 keeps
  // 0.
  if (id == 7189) {
    argument = n; // append
  } else if (id == 7190) {
    // The first of the trailing run of empty data sets, never below 1.
    argument = n - 1;
    // With five sets of which 3 and 4 are empty, the argument starts at 4 and stops at 3, because
    // set 2 has a shape. If the last set is not empty, it stays at n - 1.
    if (ShapeOf(DataSet(argument)) == 0)
      while (argument > 1 && ShapeOf(DataSet(argument - 1)) == 0)
        --argument;
  }
  RunService(CommandService::DataSetDialogs, id, argument);
}

// Closes the gap in the ids to give one running number: 7414 to 7417 become 0 to 3, and 7419 to
// 7422 become 4 to 7.
void Brelix::CmThreeDataSets(int id) {
  // The operation copies D2 into D1 itself, after its own checks.
  RunService(CommandService::Analytics, id, id <= 7417 ? id - 7414 : id - 7419 + 4);
}

void Brelix::CmNewWindow(int id) {
  // Used without a null check, so the id must be one from the table, as it is when RunCommand
  // calls this.
  const CommandEntry *e = FindCommand(id);
  // The hook is tested here because RunService would answer a missing one with the message at
  // once, before an empty window could be tried.
  if (services.commands[static_cast<int>(e->service)]) {
    RunService(e->service, id);
    return;
  }
  // A kind that is there but has no command of its own opens an empty window.
  static constexpr std::pair<CommandService, WindowKind> kinds[] = {
      {CommandService::DataView, WindowKind::DataView},
      {CommandService::ImageWindow, WindowKind::Image},
      {CommandService::CommandWindow, WindowKind::CommandWindow},
      {CommandService::FitWindow, WindowKind::Fit},
      {CommandService::PlotWindow, WindowKind::Plot},
      {CommandService::Editor, WindowKind::Editor},
      {CommandService::ProjectDescription, WindowKind::ProjectDescription}};
  // If the kind is not registered, has no create function or create returns null, the loop runs
  // out and the message follows.
  for (auto [service, kind] : kinds)
    if (service == e->service)
      if (const WindowKindEntry *entry = FindWindowKind(kind); entry && entry->create)
        if (DMDIChild *window = entry->create(*this)) {
          ActivateChild(window);
          return;
        }
  NotAvailable();
}

void Brelix::CmOptics(int) { ShowError("In Brelix sind keine Optik-Funktionen verfügbar!"); }

void Brelix::CmArrange(int id) {
  switch (id) {
  case CM_CASCADE_CHILDREN:
    Cascade();
    break;
  case CM_TILE_CHILDREN:
    Tile(MDITILE_VERTICAL);
    break;
  case CM_TILE_CHILDREN_HORIZ:
    Tile(MDITILE_HORIZONTAL);
    break;
  default:
    ArrangeIcons();
    break;
  }
}

void Brelix::CmCloseChildren(int) { layers.CloseChildren(); }

void Brelix::CmLayer(int id) { layers.RunCommand(id); }

void Brelix::CmToolButton(int id) {
  if (!HasToolRunHook())
    NotAvailable(); // no command window to run the button's command in
  else
    toolButtons.Click(id);
}

void Brelix::CmBars(int id) {
  const bool bar = id == CM_CLIENT_TOOLBAR;
  // The message asks for a toggle and carries no target state, so the flag below matches the bar
  // only as long as both change together. CeBars takes the check mark from that flag.
  if (Window *main = MainWindow())
    main->PostMessage(WM_COMMAND, CommandWParam(bar ? CM_TOGGLE_TOOLBAR : CM_TOGGLE_STATUSBAR), 0);
  int &flag = bar ? toolbar_ : statusbar_;
  flag = flag ? 0 : 1;
}

// Ids 7010 to 7021 become 0 to 11.
void Brelix::CmAltSelect(int id) { SelectByAltKey(id - 7010); }

// Steps through the start-up by startupState_. OpenFilesByExtension and CM_STARTUP_ADJUST also
// change that state, and so decide which branch the next CM_STARTUP takes.
void Brelix::CmStartup(int id) {
  switch (id) {
  case CM_STARTUP: {
    const int s = startupState_;
    // Must advance before the files load: OpenFilesByExtension looks for 1 or 9 to tell that it
    // runs inside the start-up, and then sets 3 once it has opened the default project.
    startupState_ = s + 1;
    if (s == 0 || s == 8) {
      // The window is on screen before the files named on the command line load.
      if (Window *main = MainWindow()) {
        main->SetFocus();
        ShowPaintedNow(*main);
      }
      // Mode -2 is the start-up run, which loads from data set 0 on and may open the default
      // project. The result is -1 if no file was named, otherwise the number of data sets loaded.
      const int result = OpenFilesByExtension(-2);
      // Still 9 means that the start came from 8 and no project moved the state on. It is closed
      // here with 2, which later CM_STARTUP commands leave alone. A start from 0 stays at 1
      // instead and gets its empty window from the next CM_STARTUP.
      if (startupState_ == 9) {
        startupState_ = 2;
        if (result < 0) {
          // Posted, so the window opens after this command has returned, through the
          // CM_EMPTY_IMAGE_WINDOW case below.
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
      // State 3 follows an opened default project or CM_STARTUP_ADJUST, so no empty image window
      // is added.
      if (Window *main = MainWindow())
        main->PostMessage(WM_TOOLBAR_GROUP, 100, 1);
    } else if (s != 5) {
      // Takes back the increment, so a surplus CM_STARTUP changes nothing. State 5, set after a
      // project named first among the files, is let through to 6 without further action.
      startupState_ = s;
    }
    break;
  }
  case CM_EMPTY_IMAGE_WINDOW:
    OpenEmptyImageWindow();
    break;
  default: // CM_STARTUP_ADJUST
    // Turns a pending 1 into 3, which keeps the next CM_STARTUP from opening an empty image
    // window.
    if (startupState_ == 1)
      startupState_ = 3;
    break;
  }
}

void Brelix::CmResetPalette(int) { ResetPalette(); }

void Brelix::CmRecent(int id) { HandleRecentCommand(id); }

// --- enablers ---------------------------------------------------------------------------------

void Brelix::CeAlways(CommandEnabler &ce) { ce.Enable(true); }

void Brelix::CeNever(CommandEnabler &ce) { ce.Enable(false); }

void Brelix::CeExit(CommandEnabler &ce) {
  ce.Enable(true);
  RecentLists::Instance().OnEnable(0, ce);
}

void Brelix::CeToolButton(CommandEnabler &ce) {
  // A button of a project whose commands were not allowed stays on the bar, greyed.
  const UserToolEntry *entry = toolButtons.list.Find(ce.GetId());
  // A button id without a list entry counts as enabled.
  ce.Enable(!entry || !entry->inactive);
}

void Brelix::CeRecentProjects(CommandEnabler &ce) {
  ce.Enable(true);
  RecentLists::Instance().OnEnable(RecentLists::kProjects, ce);
}

// Id 7189 works with any number of sets; 7190 and 7191 need at least two.
void Brelix::CeMoreThanOneSet(CommandEnabler &ce) {
  if (ce.GetId() == 7189)
    ce.Enable(true);
  else
    ce.Enable(dataSets.count > 1);
}

// Enables by the shape bits of the active data set. Without an active set the shape is 0, which
// greys every id tested below.
void Brelix::CeShape(CommandEnabler &ce) {
  const BrelixData *set = DataSet(activeDataSet_);
  const uint32_t shape = ShapeOf(set);
  const int id = ce.GetId();
  // Ids of these ranges that no branch names, namely 7143, 7144, 7146 and 7147, stay enabled even
  // without an active set.
  bool on = true;
  if ((id >= 7134 && id <= 7136) || id == 7139 || id == 7140 || id == 7149)
    on = shape & 0x100;
  else if (id == 7141)
    on = (shape & 0x100) && (shape & 0x400);
  else if (id == 7145 || id == 7148)
    on = set && set->HasZ() && set->Z.Rank() == 1;
  else if (id == 7152 || id == 7153 || id == 7155)
    on = shape & 0x200;
  else if (id == 7154 || id == 7156)
    on = shape & 0x400;
  else if (id == 7157)
    on = shape & 0x700;
  // For shape 0x100, ids 7139 and 7157 are enabled but 7141 is not, as it needs 0x400 as well;
  // 7157 is content with any one of the three bits.
  ce.Enable(on);
}

void Brelix::CeBars(CommandEnabler &ce) {
  // Sets the check mark only and leaves the enabled state untouched.
  ce.SetCheck((ce.GetId() == CM_CLIENT_TOOLBAR ? toolbar_ : statusbar_) ? 1 : 0);
}

// The layers decide first; a command they give no answer for is enabled.
void Brelix::CeLayer(CommandEnabler &ce) {
  if (!layers.EnableCommand(ce))
    ce.Enable(true);
}

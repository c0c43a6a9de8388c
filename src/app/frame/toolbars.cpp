/*
 * Holds the tables of command buttons for each kind of window and drives the frame's two toolbars
 * from them. The tables feed two consumers: Construct turns their items into gadgets in the
 * registry, and GroupLayout turns them into lists of ids that a bar lays out, so a bar can show an
 * id once its gadget is registered. SwitchGroup maps a window number to a table and swaps the
 * second bar's contents, while currentGroup_ remembers the choice. RunCommand and EnableCommand
 * are a pair: one toggles a setting of the bars, the other reports it as a check mark. The bars
 * belong to the frame's list and are looked up there on each use.
 */
#include "app/frame/toolbars.h"

#include "app/frame/res/toolbar_bitmaps.h"
#include "app/frame/res/toolbar_strings.h"
#include "app/tools/user_tool_list.h"
#include "platform/application.h"
#include "platform/command_enabler.h"
#include "platform/controls/range_controls.h"
#include "platform/keyboard.h"
#include "platform/mdi_frame.h"
#include "platform/menu.h"
#include "platform/toolbar.h"
#include "ui/shell/shell_ids.h"

#include <array>

using namespace platform;

namespace {

// The id of 0 is also what GroupLayout writes for a separator, so no command can have that id.
constexpr ToolItem S{ToolItem::Separator, 0, 0};
// Takes the command id first, while ToolItem stores the bitmap before the id; the swap happens
// here.
constexpr ToolItem B(int id, int bitmap) { return {ToolItem::Bitmap, bitmap, id}; }
// The file-information commands of every window share one picture.
constexpr int kFileInfoBitmap = 11017;

constexpr ToolItem kApplications[] = {B(7493, 11100),  S,
                                      B(7192, 11016),  S,
                                      B(7492, 11011),  B(7496, 11032),
                                      B(7187, 11090),  S,
                                      B(7498, 11050),  B(7495, 11063),
                                      B(7494, 11040),  B(7497, 11070),
                                      B(7119, 11069),  S,
                                      B(11707, 11031), B(11701, 11030)};
// Ids that recur in several tables (7110, 7117, 7161, 7192 and so on) carry the same bitmap in
// each. Keep it that way: Construct registers by id, so two pictures for one id would compete.
constexpr ToolItem kDataView[] = {B(7110, 11027),
                                  B(7117, 11028),
                                  S,
                                  B(7161, 11012),
                                  B(7163, 11013),
                                  B(7162, kFileInfoBitmap),
                                  S,
                                  B(7185, 11014),
                                  {ToolItem::Spin, 100, kDataSetSpinId},
                                  S,
                                  B(7186, 11015),
                                  S,
                                  B(7211, 11023),
                                  B(7214, 11024)};
constexpr ToolItem kDataEntry[] = {B(7110, 11027),
                                   B(7117, 11028),
                                   S,
                                   B(7161, 11012),
                                   B(7163, 11013),
                                   B(7162, kFileInfoBitmap),
                                   S,
                                   B(7192, 11016),
                                   B(7186, 11015),
                                   S,
                                   B(7246, 11091),
                                   B(7247, 11092),
                                   S,
                                   B(7248, 11093),
                                   B(7249, 11094)};
constexpr ToolItem kImage[] = {B(7110, 11027),
                               B(7117, 11028),
                               S,
                               B(17843, 11101),
                               B(17844, 11102),
                               B(17846, kFileInfoBitmap),
                               S,
                               B(18125, 11103),
                               B(18127, 11104),
                               B(18129, 11105),
                               B(18282, 11108),
                               B(18402, 11112),
                               S,
                               B(18251, 11107),
                               B(18252, 11109),
                               B(18249, 11106),
                               B(18471, 11110),
                               B(18482, 11111)};
constexpr ToolItem kPlots[] = {B(7110, 11027),
                               B(7117, 11028),
                               S,
                               B(6812, 6805),
                               B(6813, 6804),
                               B(6845, kFileInfoBitmap),
                               S,
                               B(6846, 6806),
                               B(6912, 11021),
                               B(6902, 11022),
                               B(6900, 6809),
                               B(6711, 6808),
                               B(6941, 6810)};
// The editor's tail, shared with the project description.
#define ORV_EDITOR_TAIL                                                                            \
  B(16216, 6806), B(16215, 11020), S, B(24351, 11074), B(24353, 11075), B(24352, 11076), S,        \
      B(24321, 11077), S, B(16220, 11081), B(16221, 11082), B(16222, 11083), S, B(16236, 11085),   \
      B(16237, 11086), B(16238, 11087), S, B(16239, 11088), S, B(16233, 11080), B(16232, 11084)
constexpr ToolItem kEditor[] = {
    B(7110, 11027), B(7117, 11028), S, B(24332, 11072), B(24333, 11071), S, ORV_EDITOR_TAIL};
constexpr ToolItem kOptics[] = {B(7110, 11027),
                                B(7117, 11028),
                                S,
                                B(8305, 11056),
                                B(8319, 11057),
                                B(8318, kFileInfoBitmap),
                                S,
                                B(8334, 11054),
                                B(8335, 11055),
                                B(8361, 11052),
                                B(8382, 11051),
                                S,
                                B(8407, 11058),
                                B(8408, 11059),
                                B(8406, 11060),
                                S,
                                B(8416, 11023),
                                B(8417, 11025),
                                B(8418, 11026),
                                S,
                                B(8447, 11015),
                                B(8438, 11053)};
constexpr ToolItem kFits[] = {B(7110, 11027),
                              B(7117, 11028),
                              S,
                              B(9311, 11065),
                              B(9312, 11066),
                              B(9314, kFileInfoBitmap),
                              S,
                              B(9315, 11064),
                              B(9331, 11054),
                              B(9332, 11055),
                              B(9319, 11014),
                              B(9361, 11015),
                              B(9358, 11053),
                              S,
                              B(9366, 11023),
                              B(9369, 11024)};
constexpr ToolItem kDescription[] = {B(7110, 11027), B(7117, 11028), B(7162, kFileInfoBitmap), S,
                                     ORV_EDITOR_TAIL};
#undef ORV_EDITOR_TAIL

// The position in this table is the group number used throughout: 0 feeds the general bar and 1 is
// the window bar's starting group, so new groups belong at the end. The ranges include both ends
// and must not overlap, because GroupOfWindow takes the first match. Numbers 1 to 99, 5099 and
// 5100 fall in no range.
const std::array<CommandGroup, 9> kGroups = {{
    {kApplications, 0, 0, "Anwendungen"},
    {kDataView, 100, 5098, "Datenansicht"},
    {kDataEntry, 5102, 5201, "Dateneingabe"},
    {kImage, 20302, 25301, "Bildbearbeitung"},
    {kPlots, 15302, 20301, "Plots"},
    {kEditor, 5202, 5301, "Editor"},
    {kOptics, 5302, 10301, "Optik"},
    {kFits, 10302, 15301, "Fits"},
    {kDescription, 5101, 5101, "Projektbeschreibung"},
}};

// The two ids find a bar through the frame. RunCommand and EnableCommand go by position in the
// frame's list instead, with the general bar first and the window bar second.
constexpr int kGeneralBarId = 0;
constexpr int kWindowBarId = 1;
constexpr int kSpinHeight = 20;
constexpr int kArrowWidth = 16;

} // namespace

std::span<const CommandGroup> CommandGroups() { return kGroups; }

// Asked both when gadgets are registered and when layouts are built, so a command refused here has
// neither a gadget nor a place on a bar.
bool IsCommandOffered(int id) { return id != CM_OPTICS_WINDOW; }

// 5150, for example, lies in 5102 to 5201 and gives 2, while 5099 gives -1. The number 0 matches
// the general bar's group.
int GroupOfWindow(int32_t number) {
  for (std::size_t g = 0; g < kGroups.size(); ++g)
    if (number >= kGroups[g].firstWindow && number <= kGroups[g].lastWindow)
      return static_cast<int>(g);
  return -1;
}

// A group number outside the table, including the -1 of GroupOfWindow, gives an empty layout.
// Leaving out a command does not remove the separators around it.
std::vector<int> GroupLayout(int group) {
  std::vector<int> ids;
  if (group < 0 || group >= static_cast<int>(kGroups.size()))
    return ids;
  for (const ToolItem &item : kGroups[static_cast<std::size_t>(group)].items)
    if (item.kind == ToolItem::Separator)
      ids.push_back(0);
    else if (IsCommandOffered(item.id))
      ids.push_back(item.id);
  return ids;
}

// A null list or one without buttons gives exactly group 0, with no trailing separator.
std::vector<int> GeneralLayout(const UserToolList *tools) {
  std::vector<int> ids = GroupLayout(0);
  if (tools && tools->ToolButtonCount() > 0) {
    ids.push_back(0);
    for (const UserToolEntry &e : tools->Entries()) // sorted by slot
      if (e.IsButton())
        ids.push_back(e.id);
  }
  return ids;
}

// The caller owns the menu. The ids are those RunCommand handles, and EnableCommand supplies their
// check marks.
std::unique_ptr<Menu> BuildToolbarMenu() {
  auto m = std::make_unique<Menu>();
  m->AppendItem(0, CM_BAR_GENERAL, "&Allgemeine Symbolleiste");
  m->AppendItem(0, CM_BAR_WINDOW, "&Fenster-spezifische Symbolleiste");
  m->AppendSeparator();
  m->AppendItem(0, CM_BAR_FLAT, "&Schaltflächen in flachem Stil");
  m->AppendItem(0, CM_BAR_HINTS, "&Hinweise zu Symbolen in der Statuszeile");
  m->AppendItem(0, CM_BAR_FIX, "Symbolleisten fi&xieren");
  return m;
}

// --- data-set spin box ------------------------------------------------------------------------

TBScroll::TBScroll(Window *parent, int id, int width)
    : Edit(parent, id, "", Rect{0, 0, width, kSpinHeight},
           WS_CHILD | WS_VISIBLE | WS_BORDER | ES_READONLY | ES_AUTOHSCROLL) {
  // The arrows sit flush right inside the border, which takes one pixel on each side. A box 102
  // wide has 100 inside, so they run from 84 to 100, and their height is 18 of 20.
  arrows_ = new ScrollBar(this, id, Rect{width - kArrowWidth - 2, 0, width - 2, kSpinHeight - 2},
                          WS_CHILD | WS_VISIBLE | SBS_VERT);
  // Leaves room on both sides of 0. Respond goes by the arrow codes alone and does not read the
  // position.
  arrows_->SetRange(-1, 1);
}

void TBScroll::SetupWindow() {
  Edit::SetupWindow();
  SetReadOnly(true);
  // A step of 0 gives the main window the handle of the new box without asking for a move. It has
  // to follow the base call, when the window exists.
  PostStep(0);
}

// The step travels in the low word of lParam and the control id in the high word. A step of -10
// arrives as 0xFFF6, so the receiver must read the low word as a signed 16-bit value. Without an
// application or a main window the step is dropped.
void TBScroll::PostStep(int step) {
  if (Application *app = Application::Current())
    if (Window *main = app->GetMainWindow())
      main->PostMessage(WM_DATASET_SPIN, GetHandle(),
                        MakeLParam(static_cast<unsigned>(step) & 0xFFFF, kDataSetSpinId));
}

// The scroll bar is a child of the box, so its WM_VSCROLL arrives here. Line up counts forward and
// line down backward; other scroll codes are swallowed without a step.
std::optional<LResult> TBScroll::Respond(const Message &m) {
  if (m.msg == WM_VSCROLL) {
    const unsigned code = LowWord(m.wParam);
    const int factor = IsKeyDown(VK_SHIFT) ? 10 : 1;
    if (code == SB_LINEUP)
      PostStep(factor);
    else if (code == SB_LINEDOWN)
      PostStep(-factor);
    return 0;
  }
  if (m.msg == WM_SETFOCUS) {
    // The box shows, it takes no keys: the focus goes back where it came from.
    if (Window *previous = Window::FromHandle(static_cast<Handle>(m.wParam)))
      previous->SetFocus();
    return 0;
  }
  return Edit::Respond(m);
}

// --- the bars ---------------------------------------------------------------------------------

ToolbarSet::ToolbarSet(MdiFrame &frame) : frame_(frame) {}

// May return null when the frame has no such bar, which is why the callers test the result.
Toolbar *ToolbarSet::GeneralBar() const { return frame_.GetToolbar(kGeneralBarId); }

Toolbar *ToolbarSet::WindowBar() const { return frame_.GetToolbar(kWindowBarId); }

// Order matters: pictures and texts are registered first, then the gadgets, and last the bars
// whose layouts name those gadgets by id. Call it before the other methods, since they expect the
// bars in the frame.
void ToolbarSet::Construct() {
  RegisterToolbarBitmaps();
  RegisterToolbarStrings();
  GadgetRegistry &registry = GadgetRegistry::Get();
  for (const CommandGroup &group : kGroups)
    for (const ToolItem &item : group.items) {
      // Separators pass this test with their id of 0 and drop out at the default case below, as
      // they need no gadget.
      if (!IsCommandOffered(item.id))
        continue;
      GadgetDesc d;
      d.id = item.id;
      switch (item.kind) {
      case ToolItem::Bitmap:
        d.kind = GadgetKind::BitmapButton;
        d.bitmapId = item.value;
        break;
      case ToolItem::Combo:
        d.kind = GadgetKind::Combo;
        d.width = item.value - 1;
        break;
      case ToolItem::Spin:
        d.kind = GadgetKind::Control;
        // The table's 100 for the data-set box becomes a control 102 wide, which makes up for the
        // border.
        d.width = item.value + 2;
        d.make = [](Window &bar, int id, int width) -> Window * {
          return new TBScroll(&bar, id, width);
        };
        break;
      default:
        continue;
      }
      registry.Add(d);
    }
  // The user tool buttons are registered without a caption for the whole id range.
  // RebuildUserButtons fills in the texts later, when a tool list is there.
  for (int id = kToolButtonBase; id <= kToolButtonLast; ++id)
    registry.Add({GadgetKind::TextButton, id, 0, {}, {}, 0, {}});
  // Stays at -1 although the window bar starts with the layout of group 1. That way the first
  // SwitchGroup is carried out even with mode 1 or for group 1 itself.
  currentGroup_ = -1;
  auto *general = new Toolbar(&frame_, kGeneralBarId, kGroups[0].name);
  auto *window = new Toolbar(&frame_, kWindowBarId, kGroups[1].name);
  general->SetLayout(GroupLayout(0));
  window->SetLayout(GroupLayout(1));
  // The bars can get their windows here only if the frame already has its own.
  if (frame_.Exists()) {
    general->Create();
    window->Create();
  }
  frame_.SetFlatStyle(true);
}

// The mode decides where the number comes from: -2 asks the frame for its active child, -1 takes
// the data view, 1 uses w only while no group has been set, and other values use w as given.
void ToolbarSet::SwitchGroup(int32_t w, int32_t mode) {
  bool fromFrame = false;
  if (mode == -2) {
    w = static_cast<int32_t>(frame_.SendMessage(WM_ACTIVE_CHILD_ID, 0, 0));
    if (w < 1)
      return;
    fromFrame = true;
  } else if (mode == -1) {
    w = 100;
  } else if (mode == 1 && currentGroup_ >= 0) {
    return;
  }
  // Only numbers handed in are redirected. If the frame itself reports 5100 under mode -2, the
  // number matches no group and the bar stays as it is.
  if (!fromFrame && (w == 5099 || w == 5100))
    w = 100; // the command window works on the data sets
  const int group = GroupOfWindow(w);
  // A number without a group keeps the present buttons, and the same group again is not laid out a
  // second time.
  if (group < 0 || group == currentGroup_)
    return;
  Toolbar *bar = WindowBar();
  if (!bar)
    return;
  bar->SetLayout(GroupLayout(group));
  bar->SetCaption(kGroups[static_cast<std::size_t>(group)].name);
  // Recorded only after the bar has really changed. With no bar the method leaves earlier, so a
  // later call for the same group still takes effect.
  currentGroup_ = group;
}

void ToolbarSet::RebuildUserButtons(const UserToolList *tools) {
  Toolbar *bar = GeneralBar();
  if (!bar || !bar->Exists())
    return;
  // The texts go into the registry first, because the layout set afterwards carries nothing but
  // ids. A null list skips this step and takes the user buttons off the bar.
  if (tools)
    for (const UserToolEntry &e : tools->Entries()) {
      if (!e.IsButton())
        continue;
      std::string caption, hint;
      SplitToolButtonLabel(e.Label(), caption, hint);
      GadgetRegistry::Get().SetText(e.id, caption, hint);
    }
  bar->SetLayout(GeneralLayout(tools));
}

// True means the id belongs to this class, even if there was no bar to act on.
bool ToolbarSet::RunCommand(int id) {
  const std::vector<Toolbar *> bars = frame_.GetToolbars();
  auto toggle = [](Toolbar *bar) {
    if (bar)
      bar->Show(bar->IsVisible() ? SW_HIDE : SW_SHOW);
  };
  switch (id) {
  case CM_BAR_GENERAL:
    toggle(bars.empty() ? nullptr : bars[0]);
    return true;
  case CM_BAR_WINDOW:
    toggle(bars.size() < 2 ? nullptr : bars[1]);
    return true;
  case CM_BAR_FLAT:
    if (!bars.empty()) {
      frame_.SetFlatStyle(!frame_.GetFlatStyle());
      // Each visible bar gets its own layout again so that its buttons are rebuilt in the new
      // style; hidden bars are left out.
      for (Toolbar *bar : frame_.GetToolbars())
        if (bar->IsVisible())
          bar->SetLayout(bar->GetLayout());
    }
    return true;
  case CM_BAR_HINTS:
    frame_.SetHintMode(frame_.GetHintMode() == MdiFrame::kHintsInStatusBar
                           ? MdiFrame::kHintsNone
                           : MdiFrame::kHintsInStatusBar);
    return true;
  case CM_BAR_TOOLTIPS:
    frame_.SetTooltips(!frame_.GetTooltips());
    return true;
  case CM_BAR_FIX:
    // Fixed bars are bars without grippers, so the command flips the grippers and EnableCommand
    // checks the item when they are off.
    frame_.SetGrippers(!frame_.GetGrippers());
    return true;
  default:
    return false;
  }
}

// Sets the check mark in both directions, so a mark from an earlier state is cleared too. The
// conditions must match what RunCommand toggles.
bool ToolbarSet::EnableCommand(CommandEnabler &ce) {
  const std::vector<Toolbar *> bars = frame_.GetToolbars();
  auto check = [&](bool on) { ce.SetCheck(on ? BST_CHECKED : BST_UNCHECKED); };
  switch (ce.GetId()) {
  case CM_BAR_GENERAL:
    check(!bars.empty() && bars[0]->IsVisible());
    return true;
  case CM_BAR_WINDOW:
    check(bars.size() >= 2 && bars[1]->IsVisible());
    return true;
  case CM_BAR_FLAT:
    check(!bars.empty() && frame_.GetFlatStyle());
    return true;
  case CM_BAR_HINTS:
    check(frame_.GetHintMode() == MdiFrame::kHintsInStatusBar);
    return true;
  case CM_BAR_TOOLTIPS:
    check(frame_.GetTooltips());
    return true;
  case CM_BAR_FIX:
    check(!frame_.GetGrippers());
    return true;
  default:
    return false;
  }
}

// False leaves the click to the caller. The menu object lives until tracking has ended, and the
// frame is the window that tracking works for.
bool ToolbarSet::RightClick(Point screen) {
  if (!frame_.IsInDockArea(screen))
    return false;
  std::unique_ptr<Menu> popup = BuildToolbarMenu();
  TrackPopupMenu(*popup, TPM_RIGHTBUTTON, screen, frame_);
  return true;
}

void ToolbarSet::LoadLayout(SettingsStore &store) {
  // Must come first: it restores the saved bars, and the steps below then replace whatever buttons
  // and captions came with them.
  LoadToolbarLayout(frame_, store);
  // The settings keep where the bars are; their buttons are always the groups' (user buttons
  // come with a project).
  if (Toolbar *bar = GeneralBar()) {
    bar->SetLayout(GeneralLayout(nullptr));
    bar->SetCaption(kGroups[0].name);
  }
  if (Toolbar *bar = WindowBar()) {
    // Before any switch the bar shows group 1, as after Construct. currentGroup_ is left alone, so
    // the next SwitchGroup still lays the bar out.
    const int group = currentGroup_ >= 0 ? currentGroup_ : 1;
    bar->SetLayout(GroupLayout(group));
    bar->SetCaption(kGroups[static_cast<std::size_t>(group)].name);
  }
  // The bars with ids 0 and 1 are not affected by this.
  for (Toolbar *bar : frame_.GetToolbars())
    if (bar->GetId() > 9)
      bar->Show(SW_HIDE);
}

void ToolbarSet::SaveLayout(SettingsStore &store) { SaveToolbarLayout(frame_, store); }

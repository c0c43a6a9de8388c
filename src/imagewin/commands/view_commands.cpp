// The image view's own small commands (popups, main-menu letters, direct help), the routing of
// chosen menu items and keys, and the enabling rules.

#include "image/pixels/bayer_code.h"
#include "imagewin/commands/command_lists.h"
#include "imagewin/frame/bitmap_frame.h"
#include "imagewin/res/image_menus.h"
#include "imagewin/view/bitmap_view.h"
#include "platform/accelerator.h"
#include "platform/application.h"
#include "platform/command_enabler.h"
#include "platform/drop.h"
#include "platform/keyboard.h"
#include "platform/menu.h"
#include "platform/mouse.h"
#include "ui/dialog/client_request.h"
#include "ui/files/recent_lists.h"
#include "ui/help/help.h"
#include "ui/progress/msg_box.h"
#include "ui/shell/shell_ids.h"

using namespace platform;

namespace {

constexpr int kDirectHelpContext = 7691;
constexpr int kImageRecentGroup = 6;
constexpr int kWindowListArgument = 20;
// Client coordinates for popups opened by a command, which brings no mouse position with it.
constexpr Point kPopupPoint{100, 100};

// Null while there is no application object or no main window yet; callers have to test for it.
Window *MainWindow() {
  Application *app = Application::Current();
  return app ? app->GetMainWindow() : nullptr;
}

} // namespace

// --- routing ----------------------------------------------------------------------------------

void BitmapView::RunCommand(int id) {
  // The view gets the command first, then its frame, then the main window; the first one that
  // responds ends the search.
  const Message m{WM_COMMAND, CommandWParam(id, 0), 0};
  // Read before the command runs: a handler may close the view, and after that no member may be
  // touched.
  const Handle self = GetHandle();
  if (Respond(m))
    return;
  // Only the pointer value is compared here. If the handle no longer leads to this object, frame_
  // must not be read.
  if (FromHandle(self) != this)
    return;
  if (frame_ && frame_->Respond(m))
    return;
  if (Window *main = MainWindow())
    RouteCommand(*main, id, 0);
}

namespace {

// Loaded at the first use and then shared by all image views. The resources have to be registered
// before Load can find the table.
const AcceleratorTable &ViewKeys() {
  static const AcceleratorTable keys = [] {
    RegisterImageWindowResources();
    return AcceleratorTable::Load(kImageAccelerators);
  }();
  return keys;
}

} // namespace

// Passes the same table that PreProcessMessage matches against, so claimed keys and handled keys
// cannot drift apart; switching off passes null.
void BitmapView::ClaimKeys(bool on) { ClaimAcceleratorKeys(*this, on ? &ViewKeys() : nullptr); }

// Match returns 0 when the message is no key of the table, and such messages go on to the base
// class.
bool BitmapView::PreProcessMessage(const Message &m) {
  if (Exists())
    if (const int id = ViewKeys().Match(m)) {
      RunCommand(id);
      // Returning true marks the key as used up. Nothing of the view is read after RunCommand,
      // since the command may have closed it.
      return true;
    }
  return Window::PreProcessMessage(m);
}

// --- popups -----------------------------------------------------------------------------------

namespace {

// Shows menu for the frame at the view's client point and runs the chosen command.
void TrackForView(BitmapView &view, Menu &menu, Point at) {
  Window *owner = view.Frame() ? static_cast<Window *>(view.Frame()) : &view;
  const Handle self = view.GetHandle();
  // The commands are the view's and the frame's: the focus makes the view part of the route.
  view.SetFocus();
  // TPM_RETURNCMD makes the call return the chosen id instead of sending WM_COMMAND; 0 means the
  // menu was dismissed.
  const int id =
      TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD, view.ClientToScreen(at), *owner);
  // Messages are dispatched while the menu is open, so the view may have been destroyed in the
  // meantime; the saved handle shows whether it is still the same object.
  if (id && Window::FromHandle(self) == &view)
    view.RunCommand(id);
}

} // namespace

// A negative position shows the loaded menu itself, any other its submenu at that position. If
// either is not found, nothing is shown. The loaded bar has to live until tracking ends, because
// Windows destroys submenus together with their parent.
void BitmapView::ShowPopup(int menuId, int position) {
  RegisterImageWindowResources();
  std::unique_ptr<Menu> bar = Menu::Load(menuId);
  if (!bar)
    return;
  Menu *menu = position < 0 ? bar.get() : bar->GetSubMenu(position);
  if (menu)
    TrackForView(*this, *menu, kPopupPoint);
}

void BitmapView::CmAltPopup(int id) {
  // Indexed by id - 17830, so 17834 opens kImagePopupView. The index is not checked: the ids must
  // lie within 17830 to 17836, and 17832 has no menu of its own.
  static constexpr int kPopups[] = {kImagePopupDark, kImagePopupWindow, 0,
                                    kImagePopupCrop, kImagePopupView,   kImagePopupCopy,
                                    kImagePopupList};
  const int menuId = kPopups[id - 17830];
  if (id != 17830 && id != 17831) {
    ShowPopup(menuId, 0);
    return;
  }
  RegisterImageWindowResources();
  std::unique_ptr<Menu> bar = Menu::Load(menuId);
  Menu *menu = bar ? bar->GetSubMenu(0) : nullptr;
  if (!menu)
    return;
  // These two menus get entries that are known only at run time. The menu is loaded afresh for
  // each call, so entries of an earlier call do not pile up.
  menu->AppendSeparator();
  if (id == 17830)
    RecentLists::Instance().FileMenu(kImageRecentGroup).AppendAll(*menu);
  else
    SendToMainWindow(this, WM_APPEND_WINDOW_LIST, kWindowListArgument,
                     reinterpret_cast<LParam>(menu), 0);
  TrackForView(*this, *menu, kPopupPoint);
}

void BitmapView::CmMainMenuPopup(int id) {
  // Id 17825 gives 'F', 17826 'D' and 17827 'A'; the index is not checked, so no other id may be
  // routed here.
  static constexpr char kLetters[] = {'F', 'D', 'A'};
  SendToMainWindow(this, WM_SYNTH_ALT_KEY, static_cast<WParam>(kLetters[id - 17825]), 0, kPostOnly);
}

void BitmapView::CmDirectHelp() { ShowHelpContext(this, kDirectHelpContext); }

// --- commands of the image sources, image-edit files and information texts -------------------

void BitmapView::CmOpenEdit() { LoadEditFile(nullptr, -1, true); }

void BitmapView::CmSaveEditAs() { SaveEdit(true, 0, true); }

void BitmapView::CmSelectImages() { SelectImages(); }

void BitmapView::CmAddImages() { AddImages(); }

void BitmapView::CmShowInfo() { ImageReport(false); }

void BitmapView::CmCopyInfo() { ImageReport(true); }

LResult BitmapView::EvDropFiles(const Message &m) {
  // Shift and Ctrl are read when the message is handled and passed along with the files.
  if (const platform::DroppedFiles *drop = DroppedFilesOf(m.wParam))
    DropFiles(*drop, IsKeyDown(VK_SHIFT), IsKeyDown(VK_CONTROL));
  return 0;
}

void BitmapView::ShowContextMenu(Point client) {
  RegisterImageWindowResources();
  std::unique_ptr<Menu> bar = Menu::Load(kImageContextMenu);
  if (Menu *menu = bar ? bar->GetSubMenu(0) : nullptr)
    TrackForView(*this, *menu, client);
}

LResult BitmapView::EvRButtonUp(const Message &m) {
  // WM_RBUTTONUP carries client coordinates, so no conversion is needed. The message is not passed
  // on to the default handling, which would answer it with WM_CONTEXTMENU and so open the menu a
  // second time.
  ShowContextMenu(PointOfLParam(m.lParam));
  return 0;
}

// The menu key asks at (-1, -1): the menu opens at the view's top left corner.
LResult BitmapView::EvContextMenu(const Message &m) {
  // Unlike the mouse message, WM_CONTEXTMENU carries screen coordinates.
  const Point at = PointOfLParam(m.lParam);
  ShowContextMenu(at.x == -1 && at.y == -1 ? Point{0, 0} : ScreenToClient(at));
  return 0;
}

// --- enabling rules ---------------------------------------------------------------------------

bool BitmapView::PartialCurrentSubField() {
  // A negative index means no current sub-field and is sorted out before the lookup.
  return subFields_.current >= 0 && IsSubFieldDefined(subFields_.current);
}

void BitmapView::CeImageShown(CommandEnabler &e) { e.Enable(ImageShown()); }

void BitmapView::CeImageBayer(CommandEnabler &e) {
  // The settings are looked at only once an image is shown.
  e.Enable(ImageShown() && (settingsInUse_->decodeMode & 0x10) != 0);
}

void BitmapView::CeImagePartial(CommandEnabler &e) {
  e.Enable(ImageShown() && PartialCurrentSubField());
}

void BitmapView::CeImageWeights(CommandEnabler &e) { e.Enable(ImageShown() && hasWeights_); }

void BitmapView::CeImageWeightsPartial(CommandEnabler &e) {
  e.Enable(ImageShown() && hasWeights_ && PartialCurrentSubField());
}

void BitmapView::CeListEntries(CommandEnabler &e) { e.Enable(list_.Size() > 0); }

// Stricter than CeListEntries: a list with entries that is switched off does not count.
void BitmapView::CeListActive(CommandEnabler &e) { e.Enable(list_.active && list_.Size() > 0); }

void BitmapView::CeListUnaligned(CommandEnabler &e) {
  e.Enable(list_.active && list_.Size() > 0 && list_.CountUnaligned() > 0);
}

void BitmapView::CeListAligned(CommandEnabler &e) {
  e.Enable(list_.active && list_.Size() > 0 && list_.CountAligned() > 0);
}

void BitmapView::CeUseList(CommandEnabler &e) {
  e.Enable(list_.Size() > 0);
  // An empty list shows no check mark, even if its active flag is still set.
  e.SetCheck(list_.Size() > 0 && list_.active ? BST_CHECKED : BST_UNCHECKED);
}

void BitmapView::CeEffectiveSubField(CommandEnabler &e) { e.Enable(GetSubField(-2) != nullptr); }

void BitmapView::CeAlways(CommandEnabler &e) { e.Enable(true); }

void BitmapView::CeGradationCurve(CommandEnabler &e) { e.Enable(settingsInUse_->HasCurve()); }

void BitmapView::CeRegionWeights(CommandEnabler &e) {
  const bool regions = regions::RegionCount(regionList_) > 0;
  if (e.GetId() == kCmToggleRegionMarks) {
    e.Enable(regions);
    // The flag stores "hidden" while the menu shows "visible", so the mark is the inverse of the
    // flag.
    e.SetCheck(regions && !(viewFlags_ & kViewHideRegionMarks) ? BST_CHECKED : BST_UNCHECKED);
    return;
  }
  // Editing the list needs only the list; weights need the pixels as well.
  e.Enable(regions && (e.GetId() < 17900 || ImageShown()));
}

void BitmapView::CeDefineSubField(CommandEnabler &e) {
  const int n = e.GetId() - kCmDefineSubField1;
  // Sub-fields 1 and 2 belong to the image list and travel with it.
  e.Enable(list_.Size() > 0);
  // n counts from 0: the first define command is checked while the mouse mode is 0, the second
  // while it is 1.
  e.SetCheck(mouse_.mode == n ? BST_CHECKED : BST_UNCHECKED);
}

void BitmapView::CeMaster(CommandEnabler &e) {
  const imagecommands::MasterNeed need = imagecommands::MasterNeedOf(e.GetId());
  if (need.kind < 0) {
    // The distortion-correction template works on the list's entries.
    e.Enable(list_.Size() > 0);
    return;
  }
  // A set option keeps its command enabled even when the master image is gone, so it can still be
  // switched off. With 0x80 set and no dark image, 18281 is enabled and checked.
  const bool on = need.option && (settingsInUse_->options & need.option);
  e.Enable((Master(need.kind).HasImage() && (need.also < 0 || Master(need.also).HasImage())) || on);
  if (need.option)
    e.SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
}

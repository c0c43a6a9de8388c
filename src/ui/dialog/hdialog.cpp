/*
 * Runs, places and closes the program's dialogs and carries their apply protocol. RunModalMode
 * stores the mode word before the window is created, because SetupWindow reads it to place the
 * dialog. In the own modal loop a close goes from RequestClose through CanClose to Destroy, which
 * tells the parent, ends the loop and may queue the object for deletion. ApplyNow uses the same
 * CanClose to take values over without closing.
 */
#include "ui/dialog/hdialog.h"

#include "platform/application.h"
#include "platform/dc.h"
#include "platform/paint.h"
#include "ui/controls/menu_button.h"
#include "ui/dialog/res/dialog_resources.h"

#include <exception>

using namespace platform;

const HelpIdPair kDefaultHelpTable[] = {{1111, 5006}, {1112, 5020}, {1115, 5004}, {1136, 5009},
                                        {1113, 5005}, {1114, 5019}, {0, 0}};

// The move or resize is processed first; then the whole client area is invalidated with its
// background erased, so nothing copied from the old place stays.
std::optional<LResult> TRepaintingControl::Respond(const Message &m) {
  if (m.msg == WM_WINDOWPOSCHANGED) {
    const LResult r = DefaultProcessing(m);
    InvalidateRect(*this, nullptr, true);
    return r;
  }
  return Static::Respond(m);
}

HDialog::HDialog(Window *parent, const DialogInfo &info, const ResourceModule &module)
    : Dialog(parent, info.resId, module) {
  Init(info);
}

HDialog::HDialog(Window *parent, const DialogInfo &info, const AnchorEntry *anchorTable,
                 const ResourceModule &module)
    : Dialog(parent, info.resId, module) {
  Init(info);
  SetAnchorTable(anchorTable);
  EnableResizing();
}

// The help table and text are kept as pointers, so both must live as long as the dialog.
void HDialog::Init(const DialogInfo &info) {
  RegisterDialogResources();
  helpTable_ = info.helpTable ? info.helpTable : kDefaultHelpTable;
  helpContext_ = info.helpContext;
  helpText_ = info.helpText;
}

HDialog::~HDialog() {
  // The parent hears of the end and a modal loop is not left waiting, also when the object goes
  // first.
  deleteOnClose_ = false;
  if (Exists())
    HDialog::Destroy(0);
}

// ---- running ----

int HDialog::RunModal() { return RunModalMode(kRunCentredOwnLoop); }

int HDialog::RunModalMode(int mode) {
  runMode_ = mode;
  Application *app = Application::Current();
  Window *main = app ? app->GetMainWindow() : nullptr;
  // A disabled main window leads to the system's loop even when bit 0 is set; with no main window
  // the own loop still runs.
  if ((mode & 1) && app && (!main || main->IsEnabled())) {
    try {
      if (!Exists() && !Create())
        return -1;
    } catch (const std::exception &) {
      return -1;
    }
    if (!Exists()) // ended during its set-up
      return GetEndCode();
    if (!IsVisible())
      Show(SW_SHOW);
    // Set only after creation, so a Destroy during set-up does not try to end a loop that has not
    // started.
    inOwnModalLoop_ = true;
    return app->RunModalLoop(this);
  }
  return Execute();
}

bool HDialog::CreateWithIcon(const ResourceModule &module, const ResourceId &icon) {
  try {
    if (!Exists() && !Create())
      return false;
  } catch (const std::exception &) {
    return false;
  }
  SetIcon(module, icon);
  return true;
}

void HDialog::RequestClose(int code) {
  if (!inOwnModalLoop_) {
    Dialog::RequestClose(code);
    return;
  }
  if (CanClose())
    Destroy(code);
}

void HDialog::CloseModeless(int code) {
  RequestClose(code);
  // Deletion after a close is done by Destroy for dialogs marked so.
}

void HDialog::Destroy(int code) {
  if (Window *parent = GetParent()) {
    // Bit 0 says the window still exists, bit 1 that the code is 0: on a live window Destroy(0)
    // sends 3 and another code sends 1; a nonzero code without a window sends nothing.
    const WParam w = (Exists() ? 1 : 0) + (code == 0 ? 2 : 0);
    if (w)
      parent->SendMessage(kMsgDialogGone, w, reinterpret_cast<LParam>(this));
  }
  if (inOwnModalLoop_) {
    inOwnModalLoop_ = false;
    if (Application *app = Application::Current())
      app->EndModalLoop(code);
  }
  const bool existed = Exists();
  Dialog::Destroy(code);
  // Deletion waits for the end of the current message, since callers up the stack may still use
  // the object. The mark is cleared so that it is queued only once.
  if (existed && deleteOnClose_ && !IsExecuting() && !Exists())
    if (Application *app = Application::Current()) {
      deleteOnClose_ = false;
      app->DeleteAfterMessage(this);
    }
}

// ---- set-up and placement ----

void HDialog::SetupWindow() {
  // Repainting aliases for the template's ids 65400-65499, attached before the controls exist.
  for (const ControlSpec &c : GetTemplate().controls)
    if (c.id >= 65400 && c.id <= 65499 && !GetChild(c.id))
      new TRepaintingControl(this, c.id);
  Dialog::SetupWindow();
  ApplyAutoApplyState();
  const Rect r = GetClientRect(); // the anchoring's reference (see SetAnchorTable)
  refWidth_ = r.Width();
  refHeight_ = r.Height();
  // Without RunModalMode, runMode_ is still 0 and the position stays as created.
  PlaceWindow(runMode_);
}

// Bits 2-3 and 4-5 pick the reference point for x and y (0 own position, 1 middle, 2 left or top,
// 3 right or bottom), bits 6-7 and 8-9 the part of the dialog put there (1 middle, 3 far edge,
// else near edge), bits 10-11 the reference window; 0x1000 and 0x2000 allow flipping. With mode
// 3413 and a main window from x = 100 to 900, a dialog 300 wide starts at 500 - 150 = 350.
void HDialog::PlaceWindow(int mode) {
  if ((mode & 0x3FC) == 0)
    return;
  Application *app = Application::Current();
  Window *main = app ? app->GetMainWindow() : nullptr;
  auto usable = [](Window *w) -> Window * {
    // A minimised window lies far off the screen and counts as absent.
    return w && w->Exists() && w->GetWindowRect().left >= -1000 ? w : nullptr;
  };
  Window *parent = GetParent();
  Window *ref = nullptr;
  switch ((mode >> 10) & 3) {
  case 0:
    break;
  case 2:
    if (parent && parent->GetParent()) {
      ref = parent->GetParent();
      break;
    }
    [[fallthrough]];
  case 1:
    ref = parent ? parent : main;
    break;
  case 3:
    ref = main;
    break;
  }
  // An absent or minimised reference becomes null; the whole screen then takes its place and
  // flipping is off.
  ref = usable(ref);
  const int screenW = GetSystemMetrics(SM_CXSCREEN);
  const int screenH = GetSystemMetrics(SM_CYSCREEN);
  const Rect refRect = ref ? ref->GetWindowRect() : Rect{0, 0, screenW, screenH};
  const Rect own = GetWindowRect();

  // One axis: reference point, alignment, then the fit on the screen with the optional flip.
  auto axis = [&](int lo, int hi, int ownPos, int size, int screen, int point, int align,
                  bool flip) {
    int x = ownPos;
    switch (point) {
    case 1:
      x = (lo + hi) / 2;
      break;
    case 2:
      x = lo;
      break;
    case 3:
      x = hi;
      break;
    default:
      break;
    }
    if (align == 1)
      x -= size / 2;
    else if (align == 3)
      x -= size;
    if (x + size > screen) {
      // To the right of a window from 400 to 1000 on a screen 1200 wide, a dialog 300 wide would
      // end at 1300, so it flips to 400 - 300 = 100. With the window's left edge at 200, the flip
      // gives -100 and x becomes 1200 - 300 = 900 instead.
      if (ref && flip && point == 3 && align == 2) {
        x = lo - size;
        if (x >= 0)
          return x;
      }
      x = screen - size;
    }
    // Tested after the far edge, so a dialog larger than the screen starts at 0.
    if (x < 0) {
      if (ref && flip && point == 2 && align == 3) {
        x = hi;
        if (x + size > screen)
          x = 0;
      } else {
        x = 0;
      }
    }
    return x;
  };
  const int x = axis(refRect.left, refRect.right, own.left, own.Width(), screenW, (mode >> 2) & 3,
                     (mode >> 6) & 3, (mode & 0x1000) != 0);
  const int y = axis(refRect.top, refRect.bottom, own.top, own.Height(), screenH, (mode >> 4) & 3,
                     (mode >> 8) & 3, (mode & 0x2000) != 0);
  SetWindowPos(HWND_TOP, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

// ---- apply protocol ----

void HDialog::ApplyAutoApplyState() {
  if (Window *apply = Dialog::GetControl(kCmdApply))
    apply->Enable(!autoApply_);
  if (Window *cancel = Dialog::GetControl(IDCANCEL))
    cancel->Show(autoApply_ ? SW_HIDE : SW_SHOW);
}

void HDialog::ApplyNow() {
  if (!CanClose())
    return;
  if (Window *parent = GetParent(); parent && parent->Exists())
    InvalidateRect(*parent, nullptr, true);
  if (Exists())
    SetFocus();
}

// The buttons change before ApplyNow runs, so auto-apply stays on even when CanClose refuses.
void HDialog::ToggleAutoApply() {
  autoApply_ = !autoApply_;
  ApplyAutoApplyState();
  if (autoApply_)
    ApplyNow();
}

void HDialog::CeAutoApply(CommandEnabler &ce) {
  ce.SetCheck(autoApply_ ? BST_CHECKED : BST_UNCHECKED);
}

void HDialog::AddApplyMenuButton() {
  auto *button = new MenuButton(this, kApplyMenuButtonId);
  button->SetMenu(Menu::Load(kApplyMenuId, ApplicationModule()));
}

// ---- controls ----

Window *HDialog::GetControl(int id) {
  if (Window *w = GetChild(id))
    return w;
  // New aliases are made only before the window exists; later the lookup finds just those already
  // made.
  if (id >= 65400 && id <= 65499 && !Exists())
    for (const ControlSpec &c : GetTemplate().controls)
      if (c.id == id)
        return new TRepaintingControl(this, id);
  return nullptr;
}

void HDialog::OnFocusMessage(WParam wParam, LParam lParam) {
  Window *target =
      wParam ? GetChild(static_cast<int>(wParam)) : Window::FromHandle(static_cast<Handle>(lParam));
  if (target && target->Exists())
    target->SetFocus();
}

// ---- response table ----

std::optional<LResult> HDialog::Respond(const Message &m) {
  static const ResponseTable<HDialog> table{
      OnCommand(kCmdApply, &HDialog::ApplyNow),
      OnCommand(kCmdRestore, &HDialog::Restore),
      OnCommand(kCmdHelp, &HDialog::CmHelp),
      OnCommand(kCmdAutoApply, &HDialog::ToggleAutoApply),
      OnCommandEnable(kCmdAutoApply, &HDialog::CeAutoApply),
      OnMessage(WM_HELP, &HDialog::OnHelp),
      OnMessage(WM_CONTEXTMENU, &HDialog::OnContextMenu),
      OnMessage(WM_WINDOWPOSCHANGED, &HDialog::OnWindowPosChanged),
      OnMessage(WM_SIZE, &HDialog::OnSize),
      OnMessage(WM_GETMINMAXINFO, &HDialog::OnGetMinMaxInfo),
      OnMessage(WM_MOUSEWHEEL, &HDialog::OnMouseWheel),
      OnMessage(kMsgSetFocusTo, &HDialog::OnFocusMessage),
      OnCommandRange(kCmdKeyListFirst, kCmdKeyListLast, &HDialog::KeyListPick),
      OnCommandRange(15048, 15057, &HDialog::ForwardKey),
      OnCommandRange(15065, 15066, &HDialog::ForwardKey),
      OnCommandRange(15068, 15085, &HDialog::ForwardKey),
      OnCommand(15087, &HDialog::ForwardKey),
      OnCommandRange(15089, 15090, &HDialog::ForwardKey),
  };
  if (auto r = table.Find(*this, m))
    return r;
  return Dialog::Respond(m);
}

// The command minus 15000 is the virtual key: 15065 posts 65, the A key. The ranges in the table
// leave out 67, 86 and 88 (C, V and X), so those are not forwarded.
void HDialog::ForwardKey(int command) {
  if (Window *parent = GetParent())
    parent->PostMessage(WM_KEYDOWN, static_cast<WParam>(command - 15000), 1);
}

// ---- free functions ----

Window *HDialog::ApplyFont(const platform::FontHolder &font, Window *window) {
  if (font && window)
    window->SendMessage(WM_SETFONT, font->GetHandle(), 1);
  return window;
}

bool EnableDlgItem(Window &dialog, int controlId, bool enable) {
  Window *w = dialog.GetChild(controlId);
  // False also stands for a missing control, so it does not prove that the control was enabled.
  return w ? w->Enable(enable) : false;
}

void EnableDlgItems(Window &dialog, const uint16_t *ids, int count, bool enable) {
  for (int i = 0; ids && i < count; ++i)
    EnableDlgItem(dialog, ids[i], enable);
}

bool ShowDlgItem(Window &dialog, int controlId, bool show) {
  Window *w = dialog.GetChild(controlId);
  return w ? w->Show(show ? SW_SHOW : SW_HIDE) : false;
}

void ShowDlgItems(Window &dialog, const uint16_t *ids, int count, bool show) {
  for (int i = 0; ids && i < count; ++i)
    ShowDlgItem(dialog, ids[i], show);
}

Window *GetFocusedCtrlOf(Window &dialog, const uint16_t *ids, int count) {
  Window *focus = Window::GetFocus();
  if (!focus || !focus->IsWithin(&dialog) || focus->GetId() == 0)
    return nullptr;
  // The focused window's own id is compared, so focus in a child nested inside a listed control
  // counts only if that child's id is listed too.
  for (int i = 0; ids && i < count; ++i)
    if (ids[i] == focus->GetId())
      return focus;
  return nullptr;
}

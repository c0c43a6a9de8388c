/*
 * Hosts a DSetGrid and carries its X, Y and Z arrays to and from an owner window. The exchange
 * runs through one owner message whose code tells the request: 0 hands data over, 1 fetches them
 * again, 2 lets them go, 3 asks for a context menu, 4 reports a changed state and 5 asks for help.
 * An owner message of 0 means there is no owner, and requests then count as unhandled. The grid's
 * modified flag and syncState_ together decide the caption, the questions before closing and
 * whether a reload is needed.
 */
#include "datasets/grid/grid_dialog.h"

#include "base/array/dset_views.h"
#include "datasets/grid/dset_grid.h"
#include "datasets/grid/res/grid_resources.h"
#include "platform/controls/button.h"
#include "platform/response_table.h"
#include "ui/help/help.h"
#include "ui/progress/msg_box.h"
#include "ui/shell/child_messages.h"

#include <algorithm>

using namespace platform;

// The table is handed on without a length, so the zero pair has to stay last.
const HelpIdPair kGridHelpTable[] = {
    {kGridControlId, kGridCellsHelp},
    {kGridEditId, kGridCellsHelp},
    {kGridRestoreId, kGridRestoreHelp},
    {kGridTakeOverId, kGridTakeOverHelp},
    {0, 0},
};

namespace {

// Runs while the base class is being initialised, so the resources are registered before HDialog
// receives the template. A null caption selects the child template.
DialogInfo InfoFor(const char *caption) {
  RegisterGridResources();
  return DialogInfo{kGridDialogHelp, caption ? kGridDialogCaptioned : kGridDialogChild, nullptr,
                    kGridHelpTable};
}

// Result 0 means that no owner handled the request: a handled one with 0 is a success and does not
// get here.
const char *TakeOverFailure(int result) {
  switch (result) {
  case 0:
    return "Keine Verbindung zum Besitzer der Daten!";
  case -1:
    return "Besitzer kann die Daten nicht übernehmen!";
  case -2:
    return "Die Zieldaten existieren nicht mehr!";
  case -3:
    return "Besitzer akzeptiert das Datenformat nicht!";
  default:
    return "(Unbekannte Fehlerursache)";
  }
}

} // namespace

GridDialog::GridDialog(Window *parent, const char *caption, uint32_t ownerMessage, Arry *x, Arry *y,
                       Arry *z)
    : HDialog(parent, InfoFor(caption)), ownerMessage_(ownerMessage) {
  grid_ = new DSetGrid(this, kGridControlId, x, y, z, ownerMessage != 0);
  Init(caption);
}

GridDialog::GridDialog(Window *parent, const char *caption, uint32_t ownerMessage, d2DSet *dataSet)
    : HDialog(parent, InfoFor(caption)), ownerMessage_(ownerMessage) {
  grid_ = new DSetGrid(this, kGridControlId, dataSet, ownerMessage != 0);
  Init(caption);
}

GridDialog::~GridDialog() = default;

// A null caption leaves captioned_ false, which later selects the child form's layout and its help
// route.
void GridDialog::Init(const char *caption) {
  captioned_ = caption != nullptr;
  if (caption) {
    SetCaption(caption);
    title_ = caption;
  }
  accelerators_ = AcceleratorTable::Load(kGridAccelerators);
}

void GridDialog::SetupWindow() {
  // The grid takes the cell area of the template before the controls are made.
  const Rect area =
      captioned_ ? MapDialogRect(DluRect(4, 4, 332, 151)) : MapDialogRect(DluRect(0, 0, 340, 180));
  grid_->MoveWindow(area, false);
  HDialog::SetupWindow();
  const bool owned = ownerMessage_ != 0;
  // Without an owner there is nowhere to send data or fetch them from, so both buttons are hidden.
  ShowDlgItem(*this, kGridTakeOverId, owned);
  ShowDlgItem(*this, kGridRestoreId, owned);
  LayoutControls();
}

// --- the owner protocol
// ---------------------------------------------------------------------------

LResult GridDialog::SendOwner(int code, GridTransfer &record) {
  // The record lies on the caller's stack and the owner writes its answer into it, so the message
  // must be sent, not posted.
  Window *owner = GetParent();
  if (!ownerMessage_ || !owner)
    return 0;
  return owner->SendMessage(ownerMessage_, static_cast<WParam>(code),
                            reinterpret_cast<LParam>(&record));
}

// Carries no pointer and can therefore be posted; the owner sees it after the current handler has
// finished.
void GridDialog::PostOwnerState() {
  if (ownerMessage_ && GetParent())
    GetParent()->PostMessage(ownerMessage_, 4, 0);
}

bool GridDialog::NotifyOwner(int code) {
  GridTransfer record{this, 0, grid_->arrays[0], grid_->arrays[1], grid_->arrays[2]};
  return SendOwner(code, record) == kOwnerHandled;
}

// Succeeds only if the grid agrees, the owner handles the request and the returned param is not
// negative. On failure the grid stays modified.
bool GridDialog::TakeOver() {
  if (!grid_->CanClose())
    return false;
  GridTransfer record{this, 0, grid_->arrays[0], grid_->arrays[1], grid_->arrays[2]};
  if (ownerMessage_ && SendOwner(0, record) == kOwnerHandled && record.param >= 0) {
    grid_->SetModified(false);
    const int old = syncState_;
    syncState_ = 0;
    if (old != 0)
      PostOwnerState();
    // syncState_ has just been set to 0, so the toggle gives 2. UpdateCaption masks this bit out,
    // and the title is not marked as out of step.
    if (record.param == 2)
      syncState_ ^= 2;
    return true;
  }
  // With -4 the failure stays silent; the other failures are reported.
  if (record.param != -4) {
    const std::string text =
        std::string("Fehler bei der Datenübergabe: ") + TakeOverFailure(record.param);
    Message(text.c_str(), MB_ICONERROR);
  }
  return false;
}

void GridDialog::Reload(bool ask) {
  GridTransfer record{this, 0, grid_->arrays[0], grid_->arrays[1], grid_->arrays[2]};
  bool editable = false;
  if (!ownerMessage_ || SendOwner(1, record) != kOwnerHandled || record.param < 0) {
    Message("Fehler: Die Datenübergabe ist fehlgeschlagen!", MB_ICONERROR);
  } else {
    Arry *x, *y, *z;
    d2DSet *set = nullptr;
    // A param of 100 means that a, b and c are the arrays themselves. For other non-negative
    // values a is a d2DSet from which the arrays are taken.
    if (record.param == 100) {
      x = static_cast<Arry *>(record.a);
      y = static_cast<Arry *>(record.b);
      z = static_cast<Arry *>(record.c);
    } else {
      set = static_cast<d2DSet *>(record.a);
      DataSetArrays(set, x, y, z);
    }
    editable = CanEdit(ClassifyXYZ(x, y, z));
    // The question appears only when ask is set, an owner exists and the grid holds changes;
    // otherwise the data are replaced at once.
    if (!editable)
      Message(CannotEditText(), MB_ICONERROR);
    else if (!ask || !ownerMessage_ || !grid_->IsModified() ||
             Message("Änderungen verwerfen?", MB_YESNO) == IDYES)
      grid_->SetData(x, y, z, ownerMessage_ != 0, true);
  }
  SetSyncState(editable ? 0 : 1);
}

// Returns false with the old data still in place if the user cancels or the take-over fails.
// Answering no goes on and drops the changes.
bool GridDialog::SwitchData(d2DSet *dataSet, bool ask) {
  if (ask && grid_->IsModified()) {
    const int answer =
        Message("Geänderte Daten in den aktuellen Datensatz übertragen?", MB_YESNOCANCEL);
    if (answer == IDCANCEL)
      return false;
    if (answer == IDYES && !TakeOver())
      return false;
  }
  // The owner hears that the present arrays are let go while the grid still holds them, so this
  // comes before SetDataSet.
  NotifyOwner(2);
  grid_->SetDataSet(dataSet, ownerMessage_ != 0, true);
  return true;
}

void GridDialog::SetSyncState(int code) {
  const int old = syncState_;
  // Code 2 flips its bit and leaves the rest of the state alone, without telling the owner.
  if (code == 2) {
    syncState_ = old ^ 2;
    return;
  }
  // Code 1 reduces the state to its lowest bit: -1 and -9 are odd and become 1, while 2 becomes 0.
  if (code == 1)
    syncState_ = old & 1;
  else if (code == 3)
    syncState_ = 1;
  else
    syncState_ = code;
  if (code != old)
    PostOwnerState();
}

// True means the caller may go on. After a no the changes are still in the grid and still marked
// as modified.
bool GridDialog::AskTakeOver(const char *question) {
  if (!grid_->IsModified())
    return true;
  const int answer = Message(question, MB_YESNOCANCEL);
  if (answer == IDCANCEL)
    return false;
  if (answer == IDYES)
    return TakeOver() && !grid_->IsModified();
  return true;
}

void GridDialog::ClearModified() { grid_->SetModified(false); }

void GridDialog::DiscardAndCancel() {
  // Clearing the flag first keeps a later CanClose from asking about changes that are to be
  // dropped.
  ClearModified();
  RequestClose(IDCANCEL);
}

bool GridDialog::ConfirmDiscard() {
  return !grid_->IsModified() || Message("Geänderte Daten verwerfen ?", MB_OKCANCEL) == IDOK;
}

// Acts only in state -9. While its question is open, Message holds the state at 1, so a further
// notice returns at once instead of opening a second box.
void GridDialog::CheckOwnerChange() {
  if (syncState_ != -9)
    return;
  const int old = syncState_;
  if (Message("Der bearbeitete Datensatz wurde geändert!\nNeue Daten in das Eingabefenster "
              "übernehmen?",
              MB_YESNO) == IDYES) {
    Reload(false);
    return;
  }
  // Keeping the old data turns -9 into 1, so the question is not repeated but the caption still
  // shows the data as out of step.
  syncState_ = old & 1;
  if (old != 1)
    PostOwnerState();
}

void GridDialog::UpdateCaption(Window *window, bool force) {
  // Bit 1 stands for changes in the grid, bit 2 for a state other than 0 or 2. For a title T,
  // flags 1 gives "* [T - nicht synchronisiert]" and flags 2 the same without the star.
  const int flags = (grid_->IsModified() ? 1 : 0) | ((syncState_ & ~2) != 0 ? 2 : 0);
  if (flags == captionState_ && !force)
    return;
  std::string text;
  if (flags & 1)
    text += "* ";
  if (flags)
    text += "[";
  text += title_;
  if (flags)
    text += " - nicht synchronisiert]";
  (window ? window : this)->SetCaption(text);
  captionState_ = flags;
}

// Focus on one of the dialog's buttons does not count, only on the grid or the dialog itself.
bool GridDialog::HasFocus() const {
  Window *focus = Window::GetFocus();
  return grid_->HasFocus() || focus == this;
}

int GridDialog::Message(const char *text, unsigned style) {
  std::string caption = GetCaption();
  if (caption.empty() && GetParent())
    caption = GetParent()->GetCaption();
  if (caption.empty())
    caption = "Dateneingabe";
  // State 1 holds while the box is open: CheckOwnerChange needs -9 to act, and EvGridModified
  // leaves odd states alone. The earlier state is put back afterwards.
  const int saved = syncState_;
  syncState_ = 1;
  const int answer = MsgBoxCentered(this, text, caption.c_str(), style);
  syncState_ = saved;
  return answer;
}

void GridDialog::SetSpecialValues(bool on) { grid_->SetSpecialValues(on); }

// --- window overrides
// -----------------------------------------------------------------------------

bool GridDialog::CanClose() {
  if (!grid_->CanClose())
    return false;
  if (!grid_->IsModified())
    return true;
  const int answer = Message("Geänderte Daten übernehmen ?", MB_YESNOCANCEL);
  if (answer == IDCANCEL)
    return false;
  // A yes allows closing only if the take-over succeeded and left no changes behind.
  if (answer == IDYES)
    return TakeOver() && !grid_->IsModified();
  return true;
}

void GridDialog::Destroy(int code) {
  // Code 2 goes out before the base class tears the window down, as the record points to this
  // dialog and its arrays.
  if (Exists())
    NotifyOwner(2);
  HDialog::Destroy(code);
}

// A child form does not close itself but posts WM_CLOSE to its frame, so the running handler can
// finish first. IDCANCEL skips CanClose.
void GridDialog::RequestClose(int code) {
  // The child form is its frame's client: the frame closes with it.
  if (IsChildForm()) {
    if (code == IDCANCEL || CanClose())
      GetParent()->PostMessage(WM_CLOSE);
    return;
  }
  HDialog::RequestClose(code);
}

void GridDialog::Restore() {
  if (grid_->IsModified() || syncState_ != 0)
    Reload(true);
}

bool GridDialog::PreProcessMessage(const platform::Message &m) {
  // Accelerators come first, before the base class can use the key for dialog navigation.
  if (Exists() && accelerators_.Translate(*this, m))
    return true;
  return HDialog::PreProcessMessage(m);
}

void GridDialog::CmOk() {
  if (!grid_->CanClose())
    return;
  // The result is not needed here: after a failed take-over the grid stays modified, and for a
  // child form RequestClose then asks through CanClose.
  if (grid_->IsModified())
    TakeOver();
  RequestClose(IDOK);
}

void GridDialog::CmCancel() {
  if (grid_->IsModified() && !ConfirmDiscard())
    return;
  // The user has already agreed to discard, so the flag is cleared before closing to avoid a
  // second question.
  ClearModified();
  if (IsChildForm())
    GetParent()->PostMessage(WM_CLOSE);
  else
    EndDialog(IDCANCEL);
}

void GridDialog::CmHelpContext() {
  // A child form leaves help to its owner through code 5, while a captioned or parentless dialog
  // opens its own topic.
  if (captioned_ || !GetParent())
    ShowHelpContext(this, kGridDialogHelp);
  else
    NotifyOwner(5);
}

LResult GridDialog::EvContextMenuRequest(WParam keys, LParam point) {
  const Point at = point ? *reinterpret_cast<const Point *>(point) : Point{};
  // The owner gets a copy of the point, so whatever it writes there cannot move the grid's own
  // menu. That menu opens when the request is unhandled or param comes back as -1.
  Point shown = at;
  GridTransfer record{this, static_cast<int32_t>(keys), &shown, nullptr, nullptr};
  if (SendOwner(3, record) != kOwnerHandled || record.param == -1)
    grid_->ShowContextMenu(at, nullptr);
  return 0;
}

LResult GridDialog::EvGridModified(WParam changed, LParam flag) {
  Window *parent = GetParent();
  if (!parent)
    return 0;
  if (changed < 2 && flag) {
    parent->SendMessage(kMsgStateAccess, 0, 1);
    // States 0 and 2 become -1. Odd states stay, so a pending -9 is not lost when the user edits a
    // cell.
    if (!(syncState_ & 1))
      syncState_ = -1;
  }
  if (changed && ownerMessage_)
    PostOwnerState();
  return 0;
}

LResult GridDialog::EvOwnerNotice(WParam kind, LParam) {
  if (kind == 0)
    CheckOwnerChange();
  return 0;
}

LResult GridDialog::EvRightButtonDown(WParam keys, LParam point) {
  // The casts to int16_t keep the sign of coordinates left of or above the client area: 0xFFFE is
  // -2, not 65534.
  const Point client{static_cast<int16_t>(LowWord(static_cast<std::uintptr_t>(point))),
                     static_cast<int16_t>(HighWord(static_cast<std::uintptr_t>(point)))};
  Point screen = ClientToScreen(client);
  SendMessage(kMsgGridContextMenu, keys, reinterpret_cast<LParam>(&screen));
  return 0;
}

LResult GridDialog::EvWindowPosChanged(const platform::Message &m) {
  // The table entry stops the message from reaching the base class by itself, so it is passed on
  // here, before the controls are placed.
  const LResult r = HDialog::Respond(m).value_or(0);
  LayoutControls();
  return r;
}

LResult GridDialog::EvEnable(WParam enable, LParam) {
  grid_->Enable(enable != 0);
  return 0;
}

void GridDialog::LayoutControls() {
  if (!Exists())
    return;
  const Rect client = GetClientRect();
  const Size size{client.Width(), client.Height()};
  // Only the captioned form skips an unchanged size; the child form is laid out each time.
  if (captioned_ && size.cx == laidOut_.cx && size.cy == laidOut_.cy)
    return;
  laidOut_ = size;
  const DialogBaseUnits base = GetBaseUnits();
  const int bx = base.cx, by = base.cy;
  Window *ok = GetControl(IDOK);
  const int buttonHeight = ok ? ok->GetWindowRect().Height() : by * 14 / 8;
  if (captioned_) {
    // The grid keeps its place; the button row stays inside the client area.
    const Rect margin = MapDialogRect(DluRect(4, 4, 0, 0));
    const int left = margin.left, top = margin.top;
    const int width = std::max(size.cx - 2 * left, 80);
    // Room is kept for a quarter line, the buttons and half a line below them. The minimum of 70
    // wins in a very small window, and the row may then leave the client area.
    const int height = std::max(size.cy - top - by / 4 - buttonHeight - by / 2, 70);
    grid_->MoveWindow({left, top, left + width, top + height});
    const int y = top + height + by / 4;
    // The buttons are slightly narrower than their spacing: width 408 with bx 8 gives buttons of
    // 80 at steps of 81.
    const int w = (width - bx) / 5;
    const int ids[] = {IDOK, kGridTakeOverId, kGridRestoreId, IDCANCEL, kGridHelpButtonId};
    for (int i = 0; i < 5; ++i)
      if (Window *b = GetControl(ids[i])) {
        const int x = left + i * (width / 5);
        b->MoveWindow({x, y, x + w, y + buttonHeight});
      }
    return;
  }
  // The button row stays inside the client area whatever the font's button height.
  const int y = size.cy - std::max(by + by / 4, buttonHeight + by / 4);
  int x = bx;
  const bool owned = ownerMessage_ != 0;
  for (int id : {IDOK, kGridTakeOverId, kGridRestoreId, IDCANCEL}) {
    // Hidden buttons are passed over without advancing x, so the visible ones close up.
    if (!owned && (id == kGridTakeOverId || id == kGridRestoreId))
      continue;
    if (Window *b = GetControl(id)) {
      const int w = b->GetWindowRect().Width();
      b->MoveWindow({x, y, x + w, y + buttonHeight});
      x += w + bx;
    }
  }
  // The grid fills the space above the row. With by 16, buttons of 28 and a client height of 300,
  // the row starts at 268 and the grid is 266 high.
  grid_->MoveWindow({0, 0, size.cx, std::max(y - by / 8, 1)});
}

std::optional<LResult> GridDialog::Respond(const platform::Message &m) {
  // The table is static and holds only member pointers, so one copy serves all dialogs; messages
  // it does not list go to HDialog.
  static const ResponseTable<GridDialog> table{
      OnMessage(WM_RBUTTONDOWN, &GridDialog::EvRightButtonDown),
      OnMessage(WM_WINDOWPOSCHANGED, &GridDialog::EvWindowPosChanged),
      OnMessage(WM_ENABLE, &GridDialog::EvEnable),
      OnMessage(kMsgGridContextMenu, &GridDialog::EvContextMenuRequest),
      OnMessage(kMsgGridModified, &GridDialog::EvGridModified),
      OnMessage(kMsgGridNotice, &GridDialog::EvOwnerNotice),
      OnCommand(IDOK, &GridDialog::CmOk),
      OnCommand(IDCANCEL, &GridDialog::CmCancel),
      OnCommand(kGridTakeOverId, &GridDialog::CmTakeOver),
      OnCommand(kGridRestoreId, &GridDialog::Restore),
      OnCommand(kCmHelpContext, &GridDialog::CmHelpContext),
  };
  if (auto r = table.Find(*this, m))
    return r;
  return HDialog::Respond(m);
}

/*
 * Loads a diagram's values into a dialog's controls and writes them back as one step. Refresh
 * picks the target and calls BindControls; StoreToTarget runs CheckInputs, the snapshot and
 * StoreControls in that order, and both CanClose and a change of the picker go through it.
 * RunPlotPropertyDialog wraps the modal run, so that the snapshots taken inside become undo
 * entries after it.
 */
#include "plot/props/prop_dialog.h"

#include "diagram/diagram.h"
#include "diagram/list/diagram_list.h"
#include "platform/controls/combo_box.h"
#include "platform/paint.h"
#include "platform/response_table.h"
#include "plot/draw/diag_window.h"
#include "plot/props/element_pickers.h"
#include "ui/edit/typed_edit.h"

using namespace platform;

DiagPropDialog::DiagPropDialog(DiagWindow *owner, Diagram *target, DiagramList *plot, int pickerId,
                               int changeCode, const DialogInfo &info)
    : HDialog(owner, info), owner_(owner), target_(target), plot_(plot), pickerId_(pickerId),
      changeCode_(changeCode) {
  if (plot_)
    picker_ = new DiagBox(this, pickerId_);
}

DiagPropDialog::DiagPropDialog(Window *parent, DiagWindow *owner, Diagram *target, int changeCode,
                               const DialogInfo &info)
    : HDialog(parent ? parent : owner, info), owner_(owner), target_(target), plot_(nullptr),
      pickerId_(-1), changeCode_(changeCode) {}

DiagPropDialog::~DiagPropDialog() = default;

std::optional<LResult> DiagPropDialog::Respond(const Message &m) {
  if (picker_ && m.msg == WM_COMMAND && static_cast<int>(m.wParam & 0xFFFF) == pickerId_) {
    const int code = static_cast<int>((m.wParam >> 16) & 0xFFFF);
    if (code == CBN_SELCHANGE || code == CBN_SELENDOK) {
      EvPickerChange();
      return 0;
    }
  }
  return HDialog::Respond(m);
}

void DiagPropDialog::SetupWindow() {
  HDialog::SetupWindow();
  const bool several = plot_ && plot_->Count() > 1;
  if (picker_) {
    picker_->Refill(*plot_);
    picker_->RememberSel();
  }
  // An id may be given without a plot; the control is then greyed and its label hidden, as with a
  // plot of one diagram. An id of -1 skips this.
  if (pickerId_ >= 0) {
    EnableDlgItem(*this, pickerId_, several);
    ShowDlgItem(*this, kKeyLabelStaticId, several);
  }
  if (picker_)
    AttachKeyList(picker_, true);
  Refresh();
}

void DiagPropDialog::Refresh() {
  if (picker_ && plot_)
    if (Diagram *d = plot_->GetAt(picker_->GetValue()))
      target_ = d;
  if (target_)
    BindControls();
  // The focus message is posted, not sent, so it is handled after the current one; the request
  // holds for one Refresh.
  if (focusRequest_ >= 0) {
    if (Window *w = GetControl(focusRequest_))
      PostMessage(kMsgSetFocusTo, 0, static_cast<LParam>(w->GetHandle()));
    focusRequest_ = -1;
  }
}

bool DiagPropDialog::CheckInputs() {
  for (ValueEdit *e : edits_)
    if (!e->CheckInput(false))
      return false;
  return true;
}

void DiagPropDialog::StoreControls() {
  for (ValueEdit *e : edits_)
    e->Store();
}

bool DiagPropDialog::StoreToTarget() {
  if (!target_ || !CheckInputs())
    return false;
  // The snapshot must come before the write, or undo would bring back the new values.
  target_->TakeUndoSnapshot();
  StoreControls();
  target_->MarkWindowChanged();
  stored_ = true;
  return true;
}

bool DiagPropDialog::CanClose() {
  if (!StoreToTarget())
    return false;
  if (owner_)
    owner_->NotifyChanged(changeCode_);
  return true;
}

void DiagPropDialog::EvPickerChange() {
  // A selection reports itself twice (changed, then confirmed).
  if (picker_->GetSelIndex() == picker_->position)
    return;
  // target_ is still the diagram being left, so the input is stored there before Refresh follows
  // the picker to the new one.
  if (!StoreToTarget()) {
    // The diagram shown keeps the rejected input on the screen.
    picker_->Reselect();
    return;
  }
  picker_->RememberSel();
  Refresh();
}

void BeginDialogChange(DiagramList &plot) {
  for (int i = 0; i < plot.Count(); ++i)
    if (Diagram *d = plot.GetAt(i)) {
      d->EnableUndo(true);
      d->DiscardUndoSnapshot();
      d->EnableUndo(DiagramList::UndoEnabled());
    }
}

// Old snapshots are dropped first so that only this dialog's stores become undo entries. They are
// pushed whatever the end code is, since Apply may have stored before a cancel. The owner is
// checked again because its window may be gone by then.
int RunPlotPropertyDialog(DiagPropDialog &dialog, DiagramList &plot, DiagramList &undo) {
  if (plot.CurrentIndex() < 0)
    return 0;
  BeginDialogChange(plot);
  const int code = dialog.RunModal();
  plot.PushAllChanges(undo);
  if (dialog.Stored() && dialog.Owner() && dialog.Owner()->Exists()) {
    dialog.Owner()->Invalidate(true);
    UpdateWindow(*dialog.Owner());
  }
  return code;
}

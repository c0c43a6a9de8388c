/*
 * Runs two choosers whose lists are filled from outside: each sends the main client a request that
 * carries a pointer to the list, then selects the caller's presets. On OK, CanClose writes the
 * selected values back through the caller's pointer, which may be null.
 */
#include "ui/dialog/sel_dialogs.h"

#include "platform/messages.h"
#include "platform/response_table.h"
#include "ui/dialog/client_request.h"

using namespace platform;

namespace {
constexpr int32_t kPlotWindowKind = 2;
// The window chooser's kinds carry bit 31, which matches no kind of window.
constexpr int32_t kChooserKindBit = INT32_MIN;
} // namespace

void EmptyIdxList(IdxListBox &list) {
  list.ClearList();
  if (list.Data())
    list.FillFrom(0, -1);
}

// Only the pointers result and caption are kept, and both are used later, so what they point to
// must outlive the call.
ChildSelDialog::ChildSelDialog(Window *parent, const DialogInfo &info, int *result, int32_t kind,
                               int32_t extra, const char *caption, const ResourceModule &module)
    : HDialog(parent, info, module), list_(new IdxListBox(this, kSelListId)), result_(result),
      kind_(kind), extra_(extra), caption_(caption) {
  AttachKeyList(list_, true);
}

void ChildSelDialog::SetupWindow() {
  HDialog::SetupWindow();
  if (caption_)
    SetCaption(caption_);
  EmptyIdxList(*list_);
  ClientRequest request;
  request.a.SetPtr(static_cast<IdxSel *>(list_));
  // Kind 2 becomes 0x80000002, while -1 has the bit already and stays -1.
  request.b.SetInt(kind_ | kChooserKindBit);
  request.c.SetInt(extra_);
  SendToMainWindow(this, WM_CLIENT_REQUEST, kRequestWindowList, reinterpret_cast<LParam>(&request),
                   kToClient);
  // The preset comes second, because the reverse order would replace it with 0.
  list_->SelectValue(0);
  if (result_)
    list_->SelectValue(*result_);
  SetKeyLabels(kKeyLabelStaticId);
}

bool ChildSelDialog::CanClose() {
  if (result_)
    *result_ = list_->GetValue();
  return true;
}

PlotSelDialog::PlotSelDialog(Window *parent, const DialogInfo &info, int *pair, const char *caption,
                             const ResourceModule &module)
    : HDialog(parent, info, module), pair_(pair), plots_(new IdxListBox(this, kSelListId)),
      diagrams_(new IdxListBox(this, kDiagramListId)), caption_(caption) {}

void PlotSelDialog::SetupWindow() {
  HDialog::SetupWindow();
  if (caption_)
    SetCaption(caption_);
  RefreshLists();
}

void PlotSelDialog::RefreshLists() {
  EmptyIdxList(*plots_);
  plots_->AddItem("<Neuen Plot erzeugen>", 0);
  ClientRequest request;
  request.a.SetPtr(static_cast<IdxSel *>(plots_));
  request.b.SetInt(kPlotWindowKind);
  // The request lives on the stack, which works because SendMessage returns only after it has been
  // handled. Without a client the list keeps just its first entry.
  if (Window *client = MainClientWindow())
    client->SendMessage(WM_CLIENT_REQUEST, kRequestWindowList, reinterpret_cast<LParam>(&request));
  plots_->SelectValue(0);
  if (pair_)
    plots_->SelectValue(pair_[0]);
  // FillDiagrams reads the selected plot, so the plot preset must be set before it and the diagram
  // preset after it. With {3, 2}, plot 3 is selected, its diagrams are requested, then diagram 2
  // is selected.
  FillDiagrams();
  diagrams_->SelectValue(0);
  if (pair_)
    diagrams_->SelectValue(pair_[1]);
}

void PlotSelDialog::FillDiagrams() {
  EmptyIdxList(*diagrams_);
  diagrams_->AddItem("<Neues Diagramm>", 0);
  const int plot = plots_->GetValue();
  if (plot <= 0)
    return; // a new plot has no diagrams yet
  ClientRequest request;
  // The plot number travels in kind here, not in b as the window kind does.
  request.kind = plot;
  request.a.SetPtr(static_cast<IdxSel *>(diagrams_));
  if (Window *client = MainClientWindow())
    client->SendMessage(WM_CLIENT_REQUEST, kRequestDiagramList, reinterpret_cast<LParam>(&request));
}

void PlotSelDialog::OnPlotChanged() {
  FillDiagrams();
  // The list starts on "<Neues Diagramm>", so that OK never finds it without a choice.
  diagrams_->SelectValue(0);
}

bool PlotSelDialog::CanClose() {
  if (pair_) {
    pair_[0] = plots_->GetValue();
    pair_[1] = diagrams_->GetValue();
  }
  return true;
}

std::optional<LResult> PlotSelDialog::Respond(const Message &m) {
  static const ResponseTable<PlotSelDialog> table{
      OnNotify(kSelListId, LBN_SELCHANGE, &PlotSelDialog::OnPlotChanged),
  };
  // The static table serves all instances, so the object is passed in with each message; unmatched
  // messages go on to HDialog.
  if (auto r = table.Find(*this, m))
    return r;
  return HDialog::Respond(m);
}

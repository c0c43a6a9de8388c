/*
 * Ties a reorderable list to a model inside a resizable dialog. Set-up fills the list through
 * Reload; later the Apply command, closing and the auto-apply switch reach the model through its
 * Apply. Respond tries the dialog's own commands first, then hands the list's drag notices and
 * owner drawing to the list object, and leaves other messages to HDialog. With a null model the
 * apply steps are skipped.
 */
#include "ui/dialog/drag_list_dialog.h"

#include "platform/response_table.h"
#include "ui/dialog/res/drag_list_resources.h"

using namespace platform;

const HelpIdPair kDragListHelpTable[] = {{kDragListId, 5207}, {0, 0}};

namespace {

constexpr int32_t kDragListHelp = 7730;

// When the dialog grows by 40 x 30 pixels, the list gains both and the buttons move down 30,
// keeping their left edges.
const AnchorEntry kDragListAnchors[] = {
    {AnchorMinSize(100, 100), 0},
    {kDragListId, kAnchorWiden | kAnchorHeighten},
    {IDOK, kAnchorMoveDown},
    {kCmdApply, kAnchorMoveDown},
    {kApplyMenuButtonId, kAnchorMoveDown},
    {IDCANCEL, kAnchorMoveDown},
    {kCmdHelp, kAnchorMoveDown},
    {0, 0},
};

// Runs while the base constructor's arguments are evaluated, so the resources are registered
// before HDialog receives the template id.
DialogInfo InfoOf(const ResourceId &templateId, int32_t helpContext, const HelpIdPair *table) {
  RegisterDragListResources();
  return DialogInfo{helpContext ? helpContext : kDragListHelp, templateId, nullptr,
                    table ? table : kDragListHelpTable};
}

} // namespace

// The model is kept as a bare pointer and used until the dialog closes, so it must outlive the
// dialog.
DragListDialog::DragListDialog(Window *parent, DragListData *model, const char *caption,
                               int32_t helpContext, const HelpIdPair *helpTable)
    : HDialog(parent, InfoOf(kDragListDialogId, helpContext, helpTable), kDragListAnchors),
      model_(model), list_(new HDragList(this, kDragListId, model)),
      caption_(caption ? caption : "") {}

DragListDialog::DragListDialog(Window *parent, const ResourceId &templateId, uint32_t listFlags,
                               DragListData *model, const char *caption, int32_t helpContext,
                               const HelpIdPair *helpTable)
    : HDialog(parent, InfoOf(templateId, helpContext, helpTable), kDragListAnchors), model_(model),
      list_(new ChkDragList(this, kDragListId, listFlags, model)),
      caption_(caption ? caption : "") {}

void DragListDialog::SetupWindow() {
  HDialog::SetupWindow();
  if (!caption_.empty())
    SetCaption(caption_);
  list_->Reload();
}

void DragListDialog::SetupLayout() {
  // The corner marks, when the template has them, keep to the right and bottom edges.
  for (int id : {65534, 65533})
    SetControlLayout(id, 1, 1, 0, 0);
}

// ApplyNow calls this too when auto-apply is turned on, so it must not assume that the dialog is
// going away.
bool DragListDialog::CanClose() {
  if (model_)
    model_->Apply(list_);
  return true;
}

void DragListDialog::CmApply() {
  if (model_ && model_->Apply(list_))
    list_->Reload();
}

// IsAutoApply still gives the old state here, so the flag must change before ToggleAutoApply.
// Turning on calls Apply twice, first with null and then, through ApplyNow and CanClose, with the
// list; turning off calls it once, with null.
void DragListDialog::CmAutoApply() {
  if (model_) {
    // The state auto-apply is about to take.
    if (IsAutoApply())
      model_->flags &= ~kDragDataAutoApply;
    else
      model_->flags |= kDragDataAutoApply;
    model_->Apply(nullptr);
  }
  ToggleAutoApply();
}

LResult DragListDialog::EvDragList(const DragListInfo &info) {
  const int item = ListItemFromPoint(*list_, info.cursor);
  switch (info.notification) {
  case DL_BEGINDRAG:
    return list_->BeginDrag(item, info.cursor) ? 1 : 0;
  case DL_DRAGGING:
    return list_->Dragging(item, info.cursor);
  case DL_DROPPED:
    list_->Dropped(item, info.cursor);
    return 0;
  case DL_CANCELDRAG:
    list_->CancelDrag(item, info.cursor);
    return 0;
  default:
    return 0;
  }
}

std::optional<LResult> DragListDialog::Respond(const Message &m) {
  static const ResponseTable<DragListDialog> table{
      OnCommand(kCmdApply, &DragListDialog::CmApply),
      OnCommand(kCmdAutoApply, &DragListDialog::CmAutoApply),
  };
  if (auto r = table.Find(*this, m))
    return r;
  // The list's drag notices and owner drawing go to the list; those of other controls on the
  // template stay with the dialog.
  const bool forList = static_cast<int>(m.wParam) == kDragListId && m.lParam != 0;
  if (m.msg == DL_MESSAGE && forList) {
    const auto &info = *reinterpret_cast<const DragListInfo *>(m.lParam);
    if (info.list == list_->GetHandle())
      return EvDragList(info);
  }
  // WM_MEASUREITEM can come while the list box is still being created, so the control id decides
  // here, not the handle.
  if (m.msg == WM_MEASUREITEM && forList) {
    list_->MeasureItem(*reinterpret_cast<MeasureItemInfo *>(m.lParam));
    return 1;
  }
  if (m.msg == WM_DRAWITEM && forList) {
    list_->DrawItem(*reinterpret_cast<const DrawItemInfo *>(m.lParam));
    return 1;
  }
  return HDialog::Respond(m);
}

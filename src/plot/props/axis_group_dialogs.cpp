/*
 * Lets the user add and remove single axes of a diagram and tie curves to groups of axes. Both
 * dialogs fill their lists in BindControls and carry the selection over by entry value, not by
 * position, because entries shift when groups come and go. NewAxisDialog keeps the chosen group in
 * group_, which its buttons act on, and reports each finished change to the owner window.
 * ZuordnDialog works on the list selections themselves and sends its report only from CanClose. An
 * axis id here is group * 3 + direction.
 */
#include "plot/props/axis_group_dialogs.h"

#include "base/text/text_encoding.h"
#include "diagram/axis/axis.h"
#include "diagram/axis/axis_group.h"
#include "diagram/curve.h"
#include "diagram/diagram.h"
#include "diagram/labels/label_format.h"
#include "platform/controls/list_box.h"
#include "plot/draw/diag_window.h"
#include "plot/props/element_pickers.h"
#include "plot/props/res/axis_group_resources.h"
#include "ui/controls/menu_button.h"
#include "ui/progress/msg_box.h"

#include <cctype>
#include <cstdio>
#include <vector>

using namespace platform;

namespace {

constexpr const char *kNewGroupEntry = "Neue Achsengruppe";
constexpr const char *kCannotCreate = "Achse kann nicht erzeugt werden!";
constexpr int kMaskGroups = 15; // bit 15 of the mask is no group

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::string ColouredAxisText(const char *text, int colour, std::size_t room) {
  const char *rest = text ? text : "";
  if (rest[0] == '\\' && rest[1] == 'c' && IsDigit(rest[2])) {
    rest += 2;
    while (IsDigit(*rest))
      ++rest;
    if (rest[0] == '\\' && rest[1] == ' ')
      rest += 2;
  }
  char code[24];
  std::snprintf(code, sizeof code, "\\c%d", colour);
  std::string out = code;
  // Without the separator, colour 1 in front of "5 mm" would read as colour 15.
  if (*rest == '%' || IsDigit(*rest))
    out += "\\ ";
  out += rest;
  // One byte of room belongs to the terminating zero; a room of 0 means no limit.
  if (room > 0)
    CutUtf8(out, room - 1);
  return out;
}

// ---- NewAxisDialog ----------------------------------------------------------------------

NewAxisDialog::NewAxisDialog(Window *parent, DiagWindow *owner, Diagram *diagram,
                             const char *caption)
    : DiagPropDialog(parent, owner, diagram, ChangeAxesCreated,
                     DialogInfo{kNewAxisHelp, RegisterNewAxisResources()}),
      caption_(caption ? caption : "") {
  list_ = new AxGrpList(this, kNewAxisGroupListId);
}

NewAxisDialog::~NewAxisDialog() = default;

void NewAxisDialog::SetupWindow() {
  if (!caption_.empty())
    SetCaption(caption_);
  DiagPropDialog::SetupWindow();
  AttachKeyList(list_, true);
}

void NewAxisDialog::BindControls() {
  Diagram &d = *Target();
  // Read before the refill replaces the entries. On the first showing the list is still empty, so
  // group_ supplies the value.
  const int keep = list_->IsFilled() && list_->GetSelIndex() >= 0 ? list_->GetValue() : group_;
  list_->Refill(&d, AxGrpAll, -1);
  // With groups 0 to 2 this entry carries 3, the index the new group will have, so CreateAxis can
  // use group_ without a special case.
  list_->AddItem(kNewGroupEntry, d.GroupCount());
  if (list_->SelectValue(keep) < 0)
    list_->SetSelIndex(0);
  group_ = list_->GetValue();
  UpdateButtons();
}

// An axis can be deleted only while another group has one in the same direction, so the buttons
// never remove the last X, Y or Z axis. DeleteAxis itself does not test this. Creating is offered
// where the group lacks the axis and the diagram has that direction.
void NewAxisDialog::UpdateButtons() {
  const Diagram &d = *Target();
  for (int k = 0; k < 3; ++k) {
    const bool shown = k < d.Dims();
    bool canDelete = false, canCreate = false;
    if (d.GetAxis(k, group_)) {
      for (int g = 0; g < d.GroupCount() && !canDelete; ++g)
        canDelete = g != group_ && d.GetAxis(k, g);
    } else {
      canCreate = shown;
    }
    EnableDlgItem(*this, kNewAxisDeleteFirstId + k, canDelete);
    EnableDlgItem(*this, kNewAxisCreateFirstId + k, canCreate);
  }
}

void NewAxisDialog::CreateAxis(int kind) {
  Diagram &d = *Target();
  if (kind < 0 || kind >= d.Dims() || d.GetAxis(kind, group_))
    return;
  d.TakeUndoSnapshot();
  // A changed count after the creation means that a group was added and the list is out of date.
  // As the list is reselected by value, the former new-group entry's value then finds the real
  // group.
  const int groups = d.GroupCount();
  const int id = group_ * 3 + kind;
  Axis *axis = nullptr;
  if (d.type == Diag2D) {
    AxisSpec spec;
    spec.Init(kind, group_);
    axis = d.AddAxisFromSpec(spec);
  } else {
    AxisSpecRange spec;
    spec.Init(kind, group_);
    axis = d.AddAxisCopy(spec);
  }
  if (!axis) {
    ErrorBox(this, kCannotCreate);
    return;
  }
  if (d.GroupCount() != groups)
    Refresh();
  // Rounded limits that include the error bars and vectors of the group's curves.
  const char *error = d.FitAxisToCurves(id, 1, 1);
  d.MarkWindowChanged();
  if (Owner())
    Owner()->NotifyChanged(ChangeAxesCreated);
  if (error)
    ErrorBox(this, error);
  else
    UpdateButtons();
}

void NewAxisDialog::DeleteAxis(int kind) {
  Diagram &d = *Target();
  if (!d.GetAxis(kind, group_))
    return;
  d.TakeUndoSnapshot();
  char text[80];
  // kind indexes the letters and must be 0 to 2, which Respond ensures for the buttons. Groups
  // count from 0 inside and from 1 in the text.
  std::snprintf(text, sizeof text, "%c-Achse der %d. Gruppe löschen?", "XYZ"[kind], group_ + 1);
  if (MsgBoxEx(this, kNewAxisHelp, text, GetCaption().c_str(), MB_YESNO | MB_ICONQUESTION) !=
      IDYES) {
    UpdateButtons();
    return;
  }
  // link holds the source axis id plus one, leaving 0 for an axis with its own scaling. Deleting
  // the Y axis of group 1 gives id 4, so the axes with link 5 are released.
  const int id = group_ * 3 + kind;
  // Followers of the deleted axis return to their own scaling.
  for (int g = 0; g < d.GroupCount(); ++g)
    for (int k = 0; k < 3; ++k)
      if (Axis *a = d.GetAxis(k, g); a && a->link == id + 1)
        a->link = 0;
  d.DeleteAxis(id);
  // A group that lost its last axis goes too, and the list must then be rebuilt because its
  // entries stand for the groups.
  if (const AxisGroup *g = d.groups.GetGroup(group_); g && g->IsEmpty()) {
    d.DeleteAxisGroup(group_);
    Refresh();
  }
  d.MarkWindowChanged();
  if (Owner())
    Owner()->NotifyChanged(ChangeAxesCreated);
  UpdateButtons();
}

std::optional<LResult> NewAxisDialog::Respond(const Message &m) {
  if (m.msg == WM_COMMAND) {
    const int id = LowWord(m.wParam);
    if (id == kNewAxisGroupListId) {
      if (HighWord(m.wParam) == LBN_SELCHANGE) {
        group_ = list_->GetValue();
        UpdateButtons();
      }
      return 0;
    }
    if (id >= kNewAxisDeleteFirstId && id < kNewAxisDeleteFirstId + 3) {
      DeleteAxis(id - kNewAxisDeleteFirstId);
      return 0;
    }
    if (id >= kNewAxisCreateFirstId && id < kNewAxisCreateFirstId + 3) {
      CreateAxis(id - kNewAxisCreateFirstId);
      return 0;
    }
  }
  return DiagPropDialog::Respond(m);
}

// ---- ZuordnDialog -----------------------------------------------------------------------

ZuordnDialog::ZuordnDialog(Window *parent, DiagWindow *owner, Diagram *diagram, int group,
                           const char *caption)
    : DiagPropDialog(parent, owner, diagram, ChangeCurveGroups,
                     DialogInfo{kAssignHelp, RegisterAssignResources()}),
      caption_(caption ? caption : ""), firstGroup_(group < 0 ? 0 : group) {
  curves_ = new CrvXList(this, kAssignCurveListId);
  groups_ = new AxGrpList(this, kAssignGroupListId);
  labels_ = new Check16(this, kAssignLabelsId);
  titles_ = new Check16(this, kAssignTitlesId);
  ordinatesOnly_ = new Check16(this, kAssignOrdinatesOnlyId);
}

ZuordnDialog::~ZuordnDialog() = default;

void ZuordnDialog::SetupWindow() {
  if (!caption_.empty())
    SetCaption(caption_);
  DiagPropDialog::SetupWindow();
  AttachKeyList(curves_, true);
}

void ZuordnDialog::BindControls() {
  Diagram &d = *Target();
  // The chosen curves are kept by value across the refill; a curve that has gone is simply not
  // found again.
  std::vector<int> chosen;
  for (int i = 0; i < curves_->GetCount(); ++i)
    if (curves_->GetSel(i))
      chosen.push_back(curves_->ValueAt(i));
  curves_->Refill(&d, false, -1);
  curves_->SetSel(-1, false);
  for (int i = 0; i < curves_->GetCount(); ++i)
    for (int v : chosen)
      if (curves_->ValueAt(i) == v)
        curves_->SetSel(i, true);
  groups_->Refill(&d, AxGrpWithAxes, -1);
  groups_->SetSel(-1, false);
  if (!filled_) {
    // The first showing starts at the given group.
    filled_ = true;
    for (int i = 0; i < groups_->GetCount(); ++i)
      if (groups_->ValueAt(i) == firstGroup_)
        groups_->SetSel(i, true);
  } else {
    // Later refills take the groups from the curves' masks, so a group picked but not yet assigned
    // loses its selection.
    SelectGroupsOfCurves();
  }
}

// Shows the union of the masks: curves with masks 1 and 4 select groups 0 and 2. The unsigned cast
// keeps a set bit 15 from spreading into the upper bits.
void ZuordnDialog::SelectGroupsOfCurves() {
  uint32_t mask = 0;
  for (int i = 0; i < curves_->GetCount(); ++i)
    if (const Curve *c = curves_->SelectedCurveAt(i))
      mask |= static_cast<uint16_t>(c->groupMask);
  for (int i = 0; i < groups_->GetCount(); ++i) {
    const int g = groups_->ValueAt(i);
    groups_->SetSel(i, g >= 0 && g < kMaskGroups && (mask & (1u << g)));
  }
}

// Replaces the curves' groups instead of adding to them, but leaves bit 15 alone: with groups 0
// and 2 selected the mask is 5, and a curve holding 0x8002 gets 0x8005.
void ZuordnDialog::Assign() {
  Diagram &d = *Target();
  d.TakeUndoSnapshot();
  uint32_t mask = 0;
  for (int i = 0; i < groups_->GetCount(); ++i)
    if (groups_->GetSel(i) && groups_->ValueAt(i) >= 0 && groups_->ValueAt(i) < kMaskGroups)
      mask |= 1u << groups_->ValueAt(i);
  // The first selected curve gives the colour for the axis texts; a colour below 1 leaves them
  // unchanged.
  int colour = 0;
  bool first = true;
  for (int i = 0; i < curves_->GetCount(); ++i)
    if (Curve *c = curves_->SelectedCurveAt(i)) {
      c->groupMask = static_cast<int16_t>((static_cast<uint16_t>(c->groupMask) & 0x8000u) | mask);
      if (first)
        colour = c->color;
      first = false;
    }
  if (colour >= 1 && (titles_->IsChecked() || labels_->IsChecked()))
    for (int i = groups_->GetCount() - 1; i >= 0; --i)
      if (groups_->GetSel(i))
        ColourAxisTexts(groups_->ValueAt(i), colour);
  d.MarkWindowChanged();
}

// Runs from the highest direction down, so that with ordinatesOnly_ ticked just the last direction
// is treated: Y with two dimensions, Z with three.
void ZuordnDialog::ColourAxisTexts(int group, int colour) {
  Diagram &d = *Target();
  for (int k = d.Dims() - 1; k >= 0; --k) {
    if (Axis *axis = d.GetAxis(k, group)) {
      if (titles_->IsChecked())
        axis->SetTitle(ColouredAxisText(axis->title, colour, Axis::kTitleRoom).c_str());
      if (labels_->IsChecked()) {
        const std::string format = ColouredAxisText(
            axis->freeFormat[0] ? axis->freeFormat : "%!", colour, Axis::kFormatRoom);
        char message[256] = {};
        // The cut to kFormatRoom can split a format code; the axis then keeps its old format.
        if (CheckLabelFormat(*axis, format.c_str(), message, sizeof message))
          axis->SetLabelFormat(format.c_str());
      }
    }
    if (ordinatesOnly_->IsChecked())
      break;
  }
}

bool ZuordnDialog::CanClose() {
  if (Owner())
    Owner()->NotifyChanged(ChangeCurveGroups);
  return true;
}

std::optional<LResult> ZuordnDialog::Respond(const Message &m) {
  if (m.msg == WM_COMMAND) {
    const int id = LowWord(m.wParam);
    if (id == kAssignCurveListId) {
      // A new curve selection overwrites the group selection, so groups to assign have to be
      // picked after the curves.
      if (HighWord(m.wParam) == LBN_SELCHANGE)
        SelectGroupsOfCurves();
      return 0;
    }
    if (id == kAssignButtonId) {
      Assign();
      return 0;
    }
  }
  return DiagPropDialog::Respond(m);
}

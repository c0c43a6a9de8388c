/*
 * Connects a data-set list, the working entries behind it and the controls that show them. For
 * display, the selected entries are folded into one state per flag and one colour, which then go
 * to the check boxes and the colour edit; a change goes back into the same entries through the
 * setters. Selections name data sets by index, while the list works with line positions, so the
 * list helpers translate between the two. Access to an entry moves the cursor of the PlotSelection
 * and leaves it there.
 */
#include "datasets/dialogs/selection_lists.h"

#include "app/client/brelix.h"
#include "datasets/model/brelix_data.h"
#include "platform/controls/button.h"
#include "platform/messages.h"
#include "plot/control/diag_control.h"
#include "ui/controls/dset_list.h"
#include "ui/dialog/hdialog.h"
#include "ui/edit/color_edit.h"

#include <vector>

using namespace platform;

namespace {

constexpr int32_t kWhitePaper = 0xFFFFFF;

} // namespace

// index must name an existing data set, because the result of MoveTo is not looked at here.
PlotEntry &EntryOf(PlotSelection &entries, int index) {
  entries.MoveTo(static_cast<uint32_t>(index));
  return *entries.CurrentEntry();
}

FoldedEntries FoldEntries(PlotSelection &entries, const IndexList &selected) {
  FoldedEntries out;
  int32_t bits[6][2];
  for (auto &b : bits)
    b[0] = b[1] = 2;
  int32_t colour[2] = {2, 2};
  for (uint64_t i = 0; i < selected.count; ++i) {
    const int index = selected.At(static_cast<int64_t>(i));
    // Skipped indices are not counted, so out.count can be lower than selected.count.
    if (index < 0 || !entries.MoveTo(static_cast<uint32_t>(index)))
      continue;
    const PlotEntry &e = *entries.CurrentEntry();
    for (int b = 0; b < 6; ++b)
      MergeCheckState(bits[b], (e.flags >> b) & 1);
    // The first entry sets the colour and later ones are only compared with it: 4, 4, 7 gives
    // colour 4 with colourMixed set.
    if (out.count == 0)
      colour[0] = e.color;
    else if (colour[0] != e.color)
      out.colourMixed = true;
    ++out.count;
  }
  for (int b = 0; b < 6; ++b)
    out.bits[b] = bits[b][0];
  out.colour = colour[0];
  return out;
}

int CheckStateOf(int32_t folded, bool threeStates) {
  if (folded == 1)
    return BST_CHECKED;
  if (folded == 0)
    return BST_UNCHECKED;
  return threeStates ? BST_INDETERMINATE : BST_UNCHECKED;
}

bool ToggleBox(HDialog &dialog, int id) {
  auto *box = dialog.GetControlAs<Button>(id);
  if (!box)
    return false;
  const bool on = box->GetCheck() != BST_CHECKED;
  box->SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
  return on;
}

void SetEntryBit(PlotSelection &entries, const IndexList &sets, uint16_t bit, bool on) {
  for (uint64_t i = 0; i < sets.count; ++i) {
    const int index = sets.At(static_cast<int64_t>(i));
    if (index < 0 || !entries.MoveTo(static_cast<uint32_t>(index)))
      continue;
    PlotEntry &e = *entries.CurrentEntry();
    // Other bits stay as they are: flags 5 with bit 4 switched off gives 1.
    e.flags = static_cast<uint16_t>(on ? (e.flags | bit) : (e.flags & ~bit));
  }
}

void SetEntryColour(PlotSelection &entries, const IndexList &sets, int16_t colour) {
  for (uint64_t i = 0; i < sets.count; ++i) {
    const int index = sets.At(static_cast<int64_t>(i));
    if (index >= 0 && entries.MoveTo(static_cast<uint32_t>(index)))
      entries.CurrentEntry()->color = static_cast<uint16_t>(colour);
  }
}

void SelectDataSetsWhere(DListBox &list, const std::function<bool(int index)> &wanted) {
  // The old selection must go first, since the call at the end only adds lines.
  list.SelectSpecial(-1);
  IndexList positions;
  for (int p = 0; p < list.GetCount(); ++p)
    if (const int index = list.ValueAt(p); index >= 0 && wanted(index))
      positions.Add(p);
  list.SelectPositions(positions, true);
}

void SelectDataSets(DListBox &list, const IndexList &sets) {
  // Indexed by data set, so each line needs one lookup: sets {4, 1} give five elements with 1 and
  // 4 true.
  std::vector<bool> listed;
  for (uint64_t i = 0; i < sets.count; ++i)
    if (const int index = sets.At(static_cast<int64_t>(i)); index >= 0) {
      if (static_cast<size_t>(index) >= listed.size())
        listed.resize(static_cast<size_t>(index) + 1, false);
      listed[static_cast<size_t>(index)] = true;
    }
  SelectDataSetsWhere(list, [&](int index) {
    return static_cast<size_t>(index) < listed.size() && listed[static_cast<size_t>(index)];
  });
}

void InvertSelection(DListBox &list) {
  std::vector<bool> was(static_cast<size_t>(list.GetCount()), false);
  for (int p = 0; p < list.GetCount(); ++p)
    was[static_cast<size_t>(p)] = list.GetSel(p);
  list.SelectSpecial(-2);
  IndexList positions;
  for (int p = 0; p < list.GetCount(); ++p)
    if (was[static_cast<size_t>(p)])
      positions.Add(p);
  list.SelectPositions(positions, false);
}

void ShowColour(ColorEdit &edit, const FoldedEntries &folded) {
  edit.SetHidden(folded.colourMixed);
  edit.SetValue(static_cast<int16_t>(folded.colour));
  // Comes last, so that ColourEntryValid does not take a value set by the program for a typed one.
  edit.SetModified(false);
}

std::optional<LResult> ColourEditText(ColorEdit &edit, const Message &m) {
  if (m.msg != WM_CTLCOLOREDIT)
    return std::nullopt;
  auto *dc = reinterpret_cast<DeviceContext *>(m.wParam);
  if (dc && edit.ColorText(*dc, static_cast<Handle>(m.lParam)))
    return 1;
  return std::nullopt;
}

bool ColourEntryValid(ColorEdit &edit, bool commit) {
  if (!edit.IsModified())
    return true;
  return commit ? edit.CheckChange() != 0 : edit.CheckInput(false);
}

void PreviewSelection(DiagControl &preview, Brelix &client, const IndexList &selected) {
  preview.Clear();
  BrelixData *set = selected.count == 1 ? client.DataSet(selected.At(0)) : nullptr;
  if (set) {
    preview.SetPaperColor(kWhitePaper);
    preview.PreviewDataSet(*set, set, set->comment);
  } else {
    preview.SetPaperColor(kNoColour);
  }
  preview.Invalidate(true);
}

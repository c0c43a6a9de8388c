#pragma once
// What the data view's and the plot's selection dialogs share: their working entries seen
// through the lines selected in a data-set list, folded into check-box states and one colour,
// the list helpers, and the preview of a single data set.

#include "datasets/model/plot_selection.h"
#include "platform/messages.h"
#include "ui/controls/idx_list.h"

#include <cstdint>
#include <functional>

class Brelix;
class ColorEdit;
class DiagControl;
class DListBox;
class HDialog;

// The entries of the selected data sets folded together.
struct FoldedEntries {
  // Per flag bit 0-5: 1 every selected entry has it, 0 none has, 2 they differ (or none selected).
  int32_t bits[6] = {2, 2, 2, 2, 2, 2};
  int32_t colour = 2; // the common colour index; 2 when nothing is selected
  bool colourMixed = false;
  uint64_t count = 0;
};
FoldedEntries FoldEntries(PlotSelection &entries, const IndexList &selected);

// The check state a box shows for a folded bit: unchecked, checked, or (with three states) the
// third state; without three states a mixed bit shows unchecked.
int CheckStateOf(int32_t folded, bool threeStates);

// A click on a three-state box, which takes no third state from it: a checked box goes off, an
// unchecked or mixed one on. The new state.
bool ToggleBox(HDialog &dialog, int id);

// Sets or clears bit in the entries of the data sets listed.
void SetEntryBit(PlotSelection &entries, const IndexList &sets, uint16_t bit, bool on);
void SetEntryColour(PlotSelection &entries, const IndexList &sets, int16_t colour);
// Entry of data set index (the entries grow with the client's list).
PlotEntry &EntryOf(PlotSelection &entries, int index);

// Selects exactly the lines of the data sets listed.
void SelectDataSets(DListBox &list, const IndexList &sets);
// Selects exactly the lines of the data sets for which wanted holds.
void SelectDataSetsWhere(DListBox &list, const std::function<bool(int index)> &wanted);
// Every line that was not selected, and none of the others.
void InvertSelection(DListBox &list);

// The colour edit shows the folded colour (blank when mixed).
void ShowColour(ColorEdit &edit, const FoldedEntries &folded);
// WM_CTLCOLOREDIT of the dialog: the colour edit's text in the colour it names; 1 when it did.
std::optional<platform::LResult> ColourEditText(ColorEdit &edit, const platform::Message &m);
// A pending typed colour is valid (reported by the edit when not); nothing typed counts as valid.
// With commit a valid changed colour is taken over (the edit's change notice).
bool ColourEntryValid(ColorEdit &edit, bool commit);

// Cleared; one selected data set is previewed on white paper, otherwise the paper has no colour.
void PreviewSelection(DiagControl &preview, Brelix &client, const IndexList &selected);

#pragma once
// Controls that show the main client's data sets: DListBox, a list box of data sets with their
// number, shape and name, from which data sets are dragged onto other windows or copied and
// pasted with Ctrl+C / Ctrl+V; and SetBox, a combo box of the data sets that can be plotted.
//
// Dragging data sets: the list asks the window under the mouse, then its parents, with
// kMsgDropTargetQuery (1215) and the process-wide DragDropRecord:
//
//   wParam 0: would the window take a drop at record.point? Answer 1-6 (the kind of drop, which
//             picks the cursor), 8 (no, and do not ask the parents), anything else: ask the parent
//   wParam 1: drop now (record.keys = the key state of the release)
//   wParam 2 / 3: Ctrl+C / Ctrl+V in a DListBox, lParam the data-set index (-1 for none); sent to
//             the list's parent

#include "datasets/model/plot_selection.h"
#include "platform/geometry.h"
#include "ui/controls/idx_list.h"
#include "ui/shell/child_messages.h"

#include <cstdint>
#include <string>
#include <vector>

class DataSetHost;

inline constexpr int kDropRefused = 8;
inline constexpr const char *kDataSetListFull =
    "Wegen Speichermangel können nicht alle Datensätze aufgeführt werden!";

struct DragDropRecord {
  platform::Point point; // screen position of the mouse
  IndexList dragged;     // the data-set indexes being dragged
  int32_t keys = 0;      // MK_CONTROL / MK_SHIFT of the drag; in a query the target's answer
};
// The one record of the process (one drag runs at a time).
DragDropRecord &TheDragDropRecord();

// Drag states of a DListBox.
inline constexpr int kDragDisabled = -1;
inline constexpr int kDragIdle = 0;
inline constexpr int kDragPressed = 1;
inline constexpr int kDragPressedOnSelection = 2; // on an item of a multiple selection
inline constexpr int kDragOverTarget = 3;
inline constexpr int kDragOverNothing = 4;

// Kinds of DListBox::Fill.
inline constexpr int kListAllSets = 1;
inline constexpr int kListAnyData = 2;
inline constexpr int kListXAndY = 3;
inline constexpr int kListGrids = 4;

class DListBox : public HListBox {
public:
  // On a list box of the dialog template; client may be null (no data sets).
  DListBox(platform::Window *parent, int controlId, DataSetHost *client);
  ~DListBox() override;

  // (Re)lists the client's data sets of kind (1 all, 4 two-dimensional Z, 2 any data, 3 X and Y,
  // curves, surfaces and point lists always but with kind 1 and 4); key -1 is the current data
  // set, whose item (or the next one, else the last) is selected. Labels stay within
  // maxChars - 2 bytes (maxChars <= 0: no limit). The item count.
  int Fill(int kind, int key, bool clear, bool markMarked, int maxChars);
  // The data-set index of an item; -1 outside the list.
  int ValueAt(int position) const;
  // The data-set index of the selected item (the first of a multiple selection), -1 for none.
  int GetValue() const;
  // values := the data-set indexes of the selected items in list order; the count.
  int GetSelValues(IndexList &values) const;
  // Adds the item at each data-set index whose display entry holds all bits of mask (for kind-1
  // lists, whose positions are the data-set indexes).
  void SelectByEntries(PlotSelection &selection, uint32_t mask);
  void SelectPositions(const IndexList &positions, bool select);
  // what >= 0: adds that position; -1 none; -2 all; -3 exactly the marked data sets; -4 exactly
  // the current data set.
  void SelectSpecial(int what);

  void EnableDrag(bool enable);
  // Ends a press or drag (arrow cursor, capture released).
  void CancelDrag();
  int GetDragState() const { return dragState_; }

  std::optional<platform::LResult> Respond(const platform::Message &m) override;
  bool PreProcessMessage(const platform::Message &m) override;

  // The label of a data set: "%d:{" / "%d (", shape, " *", "} " / ") ", the name, all within
  // maxChars - 2 bytes, a cut name ending in "...".
  static std::string Label(int index, bool current, uint32_t shape, bool marked, const char *name,
                           int maxChars);

private:
  void SelectAt(int position, bool select);
  bool IsMarked(int index);
  void OnButtonDown(platform::WParam keys, platform::Point at);
  void OnMouseMove(platform::WParam keys, platform::Point at);
  // Ends a press or drag; the list box handles the release in between. Its answer.
  platform::LResult OnButtonUp(const platform::Message &m);
  void ShowDragCursor(int kind);

  DataSetHost *client_;
  std::vector<int32_t> values_; // data-set index per list position
  DDtIterator iterator_;
  int dragState_ = kDragDisabled;
  platform::Point pressedAt_;
};

// The window that takes a drop at clientPoint of list (asking it, then its parents), with its
// answer in the record's keys; null over no window of the program, or when a window refused.
platform::Window *FindDropTarget(platform::Window &list, int32_t keys, platform::Point clientPoint);

class SetBox : public IdxComboBox {
public:
  SetBox(platform::Window *parent, int controlId, DataSetHost *client, int initialKey);

  // Item "%d. Datensatz" for a data set that can be plotted; 0 for others; -1 at the end.
  int GenerateItem(int index) override;
  void Refill(int key);
  bool SelectedIsPlottable();
  // Takes other's display entries and selects the first shown data set.
  void SelectFirstShown(PlotSelection &other);
  // From data set 0 (fromStart) or after the selected one, selects the next shown data set; its
  // index, -1 when none.
  int SelectNextShown(bool fromStart);

  PlotSelection &Selection() { return selection_; }

private:
  DataSetHost *client_;
  PlotSelection selection_;
};

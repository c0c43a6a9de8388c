#pragma once
// The ordered diagrams of a plot window or diagram control, and the plot window's undo list of
// diagram snapshots. Undo exchanges whole Diagram objects: an entry holds the object that goes
// back into the plot and names (target) the object it replaces there.

#include "base/text/node_list.h"

#include <cstdint>

class Diagram;

inline constexpr int kDiagramTitleRoom = 80;

// Common base of the two node kinds, so that a list frees whichever it holds.
struct DiagramNode : ListNode {
  virtual ~DiagramNode() = default;
  char title[kDiagramTitleRoom] = {};
  // Copies text cut to 79 bytes at a character boundary.
  void SetTitle(const char *text);
};

// A node of a plot's list; owns its diagram.
struct DiagramEntry : DiagramNode {
  ~DiagramEntry() override;
  Diagram *diagram = nullptr;
  uint8_t undoable = 1; // 0: never undone or redone
};

// Kinds of undo entries.
enum : int32_t {
  UndoDeleted = 0, // a deleted diagram, restorable
  UndoChange = 1,  // a change that can be undone
  UndoUndone = -1, // an undone change that can be redone
};

// A node of the undo list; owns its snapshot.
struct UndoEntry : DiagramNode {
  ~UndoEntry() override;
  Diagram *snapshot = nullptr;
  Diagram *target = nullptr; // the object in the plot when this entry is applied; null: deleted
  int32_t kind = UndoChange;
  int32_t position = -1; // former place of a deleted diagram
};

class DiagramList {
public:
  // The undo depth of all plot windows ("MaxUndoLevels" of "PlotWin", default 10); 0 or less
  // disables undo. The plot settings read it once per run (LoadUndoDepthOnce).
  static int32_t MaxUndoLevels() { return maxUndoLevels; }
  static void SetMaxUndoLevels(int32_t levels) { maxUndoLevels = levels; }
  static bool UndoEnabled() { return maxUndoLevels > 0; }

  DiagramList() = default;
  DiagramList(const DiagramList &) = delete;
  DiagramList &operator=(const DiagramList &) = delete;
  ~DiagramList() { Clear(); }

  // ---- the plot's diagrams ----
  void Clear();
  int32_t Count() const { return static_cast<int32_t>(nodes.Count()); }
  int32_t CurrentIndex() const;
  int32_t SetCurrent(int32_t i);
  int32_t MarkedIndex() const { return marked; }
  void SetMarked(int32_t i) { marked = i; }
  // Inserts a diagram (owned from then on) at i (-1 or beyond the end appends); its index.
  int32_t Insert(Diagram *diagram, const char *title, int32_t i);
  Diagram *GetAt(int32_t i) const;
  DiagramEntry *EntryAt(int32_t i) const;
  int32_t IndexOf(const Diagram *diagram) const;
  bool Move(int32_t from, int32_t to);
  Diagram *Take(int32_t i);
  void Delete(int32_t i);

  // ---- called on the plot's list ----
  void PushChange(Diagram *diagram, DiagramList &undo);
  void PushAllChanges(DiagramList &undo);
  bool UndoRedo(int32_t index, bool redo, DiagramList &undo);
  void ResetUndo();

  // ---- called on the undo list ----
  UndoEntry *UndoAt(int32_t i) const;
  void PushUndo(UndoEntry *entry);
  void PushChangeTitled(Diagram *diagram, const char *title);
  void PushCopy(const DiagramEntry *entry);
  void PushDeleted(Diagram *diagram, const char *title, int32_t position);
  int32_t FindUndo(const Diagram *diagram, int mode) const;
  Diagram *TakeUndoEntry(int32_t i);
  void TrimUndo();

private:
  void RemoveAndDelete(int32_t i);
  // Index bookkeeping after entry i left the list.
  void Removed(int32_t i);

  static int32_t maxUndoLevels;

  NodeList nodes;
  int32_t current = 0;
  int32_t marked = -1;
};

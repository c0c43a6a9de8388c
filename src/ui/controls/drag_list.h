#pragma once
// Reorderable lists: the user rearranges, marks, distinguishes and deletes entries before the
// change is carried over to the real data. The data model (DragListData) fills the list, is told
// about selection changes and asked before deletions, and records every move and deletion as a
// dragresult until it applies them.
//
// The list is a platform drag list: its parent receives DL_MESSAGE and passes the notifications
// to BeginDrag, Dragging, Dropped and CancelDrag (DragListDialog does so, and forwards
// WM_MEASUREITEM and WM_DRAWITEM of the list to MeasureItem and DrawItem, as the template list
// is owner-drawn with strings).
//
// Item data of each entry: bit 0 marked (its check box ticked), bit 1 distinguished (the master
// frame of an image list, for example).

#include "base/text/nm_mgr.h"
#include "platform/command_enabler.h"
#include "platform/controls/list_box.h"

#include <cstdint>
#include <string_view>

// The entry at position from was moved to position to, or deleted when to is -1; positions are
// those of the list at the time of the change.
struct dragresult {
  int32_t from;
  int32_t to;
  friend bool operator==(const dragresult &, const dragresult &) = default;
};

inline constexpr uint32_t kDragMarked = 0x01;
inline constexpr uint32_t kDragDistinguished = 0x02;

// DragListData::flags.
inline constexpr uint32_t kDragDataAutoApply = 0x01;

// Codes of DragListData::Command.
inline constexpr uint32_t kDragSelChanged = 0;     // arg: int* selected position
inline constexpr uint32_t kDragFillMenu = 1;       // arg: platform::Menu*; answer the owner
inline constexpr uint32_t kDragMenuCommand = 2;    // arg: command id
inline constexpr uint32_t kDragCtrlDelete = 3;     // arg: position
inline constexpr uint32_t kDragShiftDelete = 4;    // arg: position
inline constexpr uint32_t kDragSelAfterDelete = 5; // arg: int* selected position
inline constexpr uint32_t kDragEdited = 6;         // arg: position
// Position | kDragAskDelete: arg is the text answered to code 3 or 4; true deletes the entry.
inline constexpr uint32_t kDragAskDelete = 0x80000000u;

// Answers of the model.
inline constexpr platform::LResult kDragMenuOwnerList = 1; // code 1: the list takes the commands
inline constexpr platform::LResult kDragDeletePlainly = 1; // codes 3, 4
inline constexpr platform::LResult kDragRefill = 2;        // codes 2, 6

class HDragList;

// The polymorphic base of the models. The slot order of Fill, Apply and Command is the contract
// with the models elsewhere in the program; keep it.
class DragListData {
public:
  // Puts the entries into the list (texts and item data).
  virtual void Fill(HDragList &list) = 0;
  // Carries the results over to the real data and answers whether it did. With a null list it
  // only takes note that the auto-apply flag changed.
  virtual bool Apply(HDragList *list) = 0;
  // Questions and notifications of the list (the kDrag... codes above).
  virtual platform::LResult Command(HDragList &list, uint32_t code, platform::LResult arg) = 0;
  virtual ~DragListData() = default;

  void AddResult(int32_t from, int32_t to);
  // The position an entry had before all recorded changes, walking them from the last to the
  // first.
  int32_t IndexBeforeChanges(int32_t position) const;
  bool AppliesAutomatically() const { return (flags & kDragDataAutoApply) != 0; }

  NewList<dragresult> results;
  uint32_t flags = 0;
};

// List flags.
inline constexpr uint32_t kDragOneDistinguished = 0x02;  // distinguishing one clears the others
inline constexpr uint32_t kDragKeepDistinguished = 0x04; // no un-distinguishing by toggling
inline constexpr uint32_t kDragDistinguishMarked = 0x08; // only marked entries
inline constexpr uint32_t kDragCheckBoxes = 0x10;        // ChkDragList shows check boxes
inline constexpr uint32_t kDragOneMarked = 0x20;         // marking one unmarks the others
inline constexpr uint32_t kDragKeepMarks = 0x40;         // no unmarking by toggling
inline constexpr uint32_t kDragMenuAtMouse = 0x80;       // commands act on the entry under the menu
inline constexpr uint32_t kDragReorder = 0x400;          // a model: entries can be dragged
inline constexpr uint32_t kDragMenuDelete = 0x800;       // command 1366 enabled
inline constexpr uint32_t kDragCanDelete = 0x1000;       // Del, 1366, 1370, 1371
inline constexpr uint32_t kDragNoSelectionNotes = 0x2000; // the model is not told
inline constexpr uint32_t kDragMoveCursorShown = 0x4000;  // while dragging
inline constexpr uint32_t kDragProtectDistinguished =
    kDragOneDistinguished | kDragKeepDistinguished;
inline constexpr uint32_t kDragProtectMarked = kDragOneMarked | kDragKeepMarks;

// The answer to DL_DRAGGING: none of the platform's cursor codes, so the list keeps the cursor
// the program set.
inline constexpr platform::LResult kDragKeepCursor = 1234;

// Commands of the list's context menu (menu 17815 of the image list).
inline constexpr int kCmDragDistinguish = 1361;
inline constexpr int kCmDragToggleMark = 1362;
inline constexpr int kCmDragMarkAll = 1363;
inline constexpr int kCmDragInvertMarks = 1364;
inline constexpr int kCmDragUnmarkAll = 1365;
inline constexpr int kCmDragDelete = 1366;
inline constexpr int kCmDragRemoveUnmarked = 1367;
inline constexpr int kCmDragNothing = 1368;
inline constexpr int kCmDragRemoveAll = 1369;
inline constexpr int kCmDragDeleteCtrl = 1370;
inline constexpr int kCmDragDeleteCtrlShift = 1371;
inline constexpr int kCmDragPreview = 1372;
inline constexpr int kCmDragOptionFirst = 1373;
inline constexpr int kCmDragOptionLast = 1376;
inline constexpr int kCmDragEdit = 1377;
inline constexpr int kCmDragDirectHelp = 11702;

class HDragList : public platform::ListBox {
public:
  // Flags 0x400 with a model, 0 without.
  HDragList(platform::Window *parent, int controlId, DragListData *model);

  DragListData *GetModel() const { return model_; }
  uint32_t GetFlags() const { return flags_; }
  void SetFlags(uint32_t flags) { flags_ = flags; }
  bool IsModified() const { return modified_; }
  int GetInsertMark() const { return insertMark_; }
  int GetDragSource() const { return dragSource_; }

  // The position of the new entry.
  int AddItem(std::string_view text, uint32_t data);
  int InsertItem(std::string_view text, int position, uint32_t data);
  // With a text the entry is replaced (deleted and inserted at the same position) with data;
  // without text and data != 0xFFFFFFFF only the item data changes and the row is redrawn.
  // False when position is beyond the list.
  bool UpdateItem(const char *text, int position, uint32_t data);
  uint32_t ItemData(int position) const { return static_cast<uint32_t>(GetItemData(position)); }

  // Empties the list and lets the model fill it; not modified afterwards.
  void Reload();
  // When modified and the model applies automatically: applies, not modified afterwards.
  void ApplyIfAuto();

  // Flips bit 1 of the entry without the flag rules, then applies and refills (or redraws) and
  // selects selectPosition.
  void ToggleDistinguished(int position, int selectPosition);
  // A position, -1 all entries, -2 all unmarked ones (keeping a protected distinguished one);
  // each deletion is recorded. Whether anything was deleted.
  bool DeleteEntries(int what);
  // From Del (mode 1 with Ctrl, + 2 with Shift) or the menu (1366 mode 0, 1370 mode 1, 1371
  // mode 3), asking the model for modes 1-3.
  void DeleteItems(int mode, int position);
  bool CanDelete(int position) const;
  // Tells the model about the selection (code 0, or 5 after a deletion).
  void NotifySelection(bool afterDeletion);

  // Drag hooks, called by the parent with the item under the cursor (or -1) and the cursor in
  // screen coordinates.
  virtual bool BeginDrag(int item, platform::Point screen);
  virtual platform::LResult Dragging(int item, platform::Point screen);
  virtual void Dropped(int item, platform::Point screen);
  virtual void CancelDrag(int item, platform::Point screen);

  void DrawInsertMark(int position);
  // -1 removes the bar; a pending -2 ends the list's own mouse tracking instead.
  void MoveInsertMark(int position);

  // Owner drawing, forwarded by the parent.
  virtual void MeasureItem(platform::MeasureItemInfo &info);
  virtual void DrawItem(const platform::DrawItemInfo &info);

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;
  virtual bool IsInCheckArea(platform::Point) const { return false; }
  void ContextMenu(int x, int y);
  // The entry the menu commands act on: the one under the menu with flag 0x80, else the
  // selected one.
  int CommandEntry() const;
  void ShowMoveCursor();
  // The font rows are measured with: the list's own, else its parent's.
  platform::FontDescription RowFont() const;

  int32_t dragSource_ = -1;
  uint32_t flags_ = 0;
  bool modified_ = false;
  int32_t insertMark_ = -1;
  int32_t contextItem_ = -1;
  DragListData *model_ = nullptr;

private:
  platform::LResult EvContextMenu(platform::WParam wParam, platform::LParam lParam);
  void DeleteAt(int position);
};

class ChkDragList : public HDragList {
public:
  ChkDragList(platform::Window *parent, int controlId, uint32_t flags, DragListData *model);

  // Plain adding and inserting makes entries marked.
  int AddString(std::string_view text) { return ListBox::AddString(text, kDragMarked); }
  int InsertString(std::string_view text, int index) {
    return ListBox::InsertString(text, index, kDragMarked);
  }

  int GetCheckWidth() const { return checkWidth_; }
  // -1 beyond the list, -2 refused by the flags, else position.
  int ToggleDistinguished(int position);
  void ToggleMark(int position);
  // position or -1 for all; mode 0 clears, 1 sets, any other value flips the mark.
  void SetChecks(int position, int mode);

  void Dropped(int item, platform::Point screen) override;
  void MeasureItem(platform::MeasureItemInfo &info) override;
  void DrawItem(const platform::DrawItemInfo &info) override;

  std::optional<platform::LResult> Respond(const platform::Message &m) override;
  bool PreProcessMessage(const platform::Message &m) override;

  static constexpr platform::Colour kDistinguishedBack = platform::MakeColour(192, 192, 192);
  static constexpr platform::Colour kDistinguishedText = platform::MakeColour(92, 0, 92);
  static constexpr platform::Colour kDistinguishedSelBack = platform::MakeColour(92, 0, 92);
  static constexpr platform::Colour kDistinguishedSelText = platform::MakeColour(0, 255, 0);

protected:
  bool IsInCheckArea(platform::Point screen) const override;

private:
  // Whether the command was handled.
  bool RunCommand(int id);
  void CmCommand(int id) { RunCommand(id); }
  void CeDelete(platform::CommandEnabler &ce);
  void CeDeleteFile(platform::CommandEnabler &ce);
  void CePreview(platform::CommandEnabler &ce);
  void CeOption(platform::CommandEnabler &ce);

  int32_t checkWidth_ = 0;
};

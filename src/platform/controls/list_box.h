#pragma once
// List box: single, multiple (LBS_MULTIPLESEL) or extended (LBS_EXTENDEDSEL) selection, sorted
// (LBS_SORT), items with a text and 32-bit item data, top index, item height, owner-drawn items
// (LBS_OWNERDRAWFIXED: WM_MEASUREITEM once, WM_DRAWITEM for each row to the parent). With
// LBS_NOTIFY the parent receives LBN_SELCHANGE when the user changes the selection (not when
// the program does) and LBN_DBLCLK on a double click.
//
// A drag list (MakeDragList) tells its parent about drags with DL_MESSAGE (DL_BEGINDRAG,
// DL_DRAGGING, DL_DROPPED, DL_CANCELDRAG and a DragListInfo); Escape or the right button cancel
// a drag. ToggleInvertedRect paints an inverted bar over the rows: drawing it twice erases it.

#include "platform/controls/control.h"

#include <string>
#include <vector>

namespace platform {

class ListBox : public Control {
public:
  ListBox(Window *parent, int id);
  ListBox(Window *parent, int id, const Rect &rect, std::uint32_t style);

  bool IsMultiSel() const { return (GetStyle() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

  // Positions; LB_ERR (-1) for a failure. AddString sorts with LBS_SORT.
  int AddString(std::string_view text, std::uintptr_t data = 0);
  int InsertString(std::string_view text, int index, std::uintptr_t data = 0); // -1 appends
  int DeleteString(int index); // the remaining count, or LB_ERR
  void ClearList();
  int GetCount() const;
  std::string GetString(int index) const;
  bool SetItemData(int index, std::uintptr_t data);
  std::uintptr_t GetItemData(int index) const; // 0 for a missing item
  // Case-insensitive search from after start (-1: from the beginning), wrapping round.
  int FindString(int start, std::string_view prefix, bool exact = false) const;

  // Single selection: the selected item or -1. SetSelIndex(-1) clears it.
  int GetSelIndex() const;
  int SetSelIndex(int index);
  // Multiple and extended selection.
  bool GetSel(int index) const;
  int SetSel(int index, bool select); // index -1: all items
  int SelItemRange(bool select, int first, int last);
  int GetSelCount() const;
  std::vector<int> GetSelIndexes() const;
  int GetCaretIndex() const;
  void SetCaretIndex(int index);

  int GetTopIndex() const;
  void SetTopIndex(int index);
  int GetItemHeight() const;
  void SetItemHeight(int height);
  Rect GetItemRect(int index) const;
  // The item at a point of the client area, or -1 (between or below items).
  int ItemFromPoint(Point client) const;
  // Rows this many pixels wide: a narrower box scrolls sideways (WM_HSCROLL, the scroll bar of
  // WS_HSCROLL); 0 = no sideways scrolling asked for.
  void SetHorizontalExtent(int pixels);
  int GetHorizontalExtent() const { return extent_; }
  // As WM_HSCROLL with an SB_ code (SB_TOP / SB_BOTTOM: the left / right end).
  void ScrollHorizontally(int code, int position = 0);
  // Repaints one item (or all with -1).
  void RedrawItem(int index = -1);

  // Drag lists.
  bool MakeDragList();
  bool IsDragList() const { return dragList_; }
  void ToggleInvertedRect(const Rect &rect);

  std::optional<LResult> Respond(const Message &m) override;

protected:
  std::unique_ptr<WindowPeer> MakePeer() override;
  int SetFocusCode() const override { return (GetStyle() & LBS_NOTIFY) ? LBN_SETFOCUS : -1; }
  int KillFocusCode() const override { return (GetStyle() & LBS_NOTIFY) ? LBN_KILLFOCUS : -1; }

private:
  friend class ListBoxPeer;
  struct Item {
    std::string text;
    std::uintptr_t data = 0;
  };
  std::vector<Item> pending_; // items added before the window exists
  int itemHeight_ = 0;
  int extent_ = 0;
  bool dragList_ = false;
};

// The item of a list box at a point in screen coordinates (the drag-list helper), or -1.
int ListItemFromPoint(ListBox &list, Point screen);

} // namespace platform

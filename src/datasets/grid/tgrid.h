#pragma once
// TGrid: the spreadsheet control. The grid stores no values: every cell is read and written
// through virtual operations of a subclass (CellData, StoreCell, ParseCell, ...). The grid does
// layout, painting, navigation, the editing lifecycle, keys, mouse, row marks and block paste.
// Its window is exactly the cell area; the optional parts (column header, row header, scroll
// bars, frame) are sibling windows placed around it whenever the grid is moved or sized.
//
// Rows are 0-based, columns 1-based (column 0 is "none", or the row header when painting).
// An edit is committed before every move, swap, insertion and close; a refused commit cancels.

#include "platform/dc.h"
#include "platform/dc_objects.h"
#include "platform/font.h"
#include "platform/window.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TGEdit;
class GridEditorHolder;
class GTitle;
class GVerticalBar;
class GScroll;
class GFrame;

// Construction flags of a grid.
inline constexpr uint32_t TGF_VSCROLL = 0x1;
inline constexpr uint32_t TGF_HSCROLL = 0x2;
inline constexpr uint32_t TGF_COLUMNHEADER = 0x4;
inline constexpr uint32_t TGF_ROWHEADER = 0x8;
inline constexpr uint32_t TGF_HIDEHBAR = 0x10;    // hide the horizontal bar while all columns fit
inline constexpr uint32_t TGF_HIDEVBAR = 0x20;    // hide the vertical bar while all rows fit
inline constexpr uint32_t TGF_DISABLEHBAR = 0x40; // disable it instead
inline constexpr uint32_t TGF_DISABLEVBAR = 0x80; // disable it instead
inline constexpr uint32_t TGF_CENTERTITLES = 0x100;
inline constexpr uint32_t TGF_MOVEROWS = 0x200;    // Ctrl+Up/Down move the row, not the value
inline constexpr uint32_t TGF_DRAGCOLUMNS = 0x400; // column width draggable in the header
inline constexpr uint32_t TGF_NARROW = 0x800;      // never wider than the columns need
inline constexpr uint32_t TGF_SINGLEMARK = 0x1000; // mark mode 1 (with 0x2000: mode 3)
inline constexpr uint32_t TGF_MULTIMARK = 0x2000;  // mark mode 2 (without 0x1000)
inline constexpr uint32_t TGF_BARCOLOURS = 0x4000; // header faces in the scroll-bar colour
inline constexpr uint32_t TGF_FITCOLUMNS = 0x8000; // all columns share the cell width
inline constexpr uint32_t TGF_WHOLEROWS = 0x10000; // cell height cut to whole rows
inline constexpr uint32_t TGF_COMMITONLEAVE = 0x20000;

// Cell states answered by GetCellState.
inline constexpr int kCellEditable = 0;
inline constexpr int kCellEditable1 = 1;
inline constexpr int kCellReadOnly = 2;
inline constexpr int kCellAbsent = 3;

// The grid's private message that puts the keyboard focus on the grid window.
inline constexpr uint32_t kGridFocusMessage = platform::WM_USER + 471;

// The grid's window class name.
inline constexpr const char *kGridClassName = "TGrid";

class TGrid : public platform::Window {
public:
  enum class EditorKind { Text, Number };

  // rows: the row limit (negative: open) and the starting row count (at least 0).
  TGrid(platform::Window *parent, int id, int enterMode, int tabMode, int rowHeaderStyle, int rows,
        uint32_t flags);
  ~TGrid() override;

  // ---- virtual operations (subclasses override the ones they need) ----
  // With an editor: it becomes the column editor (the grid keeps it in a holder) for count
  // columns; without: only the column count changes (the current column is clamped).
  virtual void SetColumnEditor(TGEdit *editor, int columnCount, int alignment);
  virtual void WidenColumns(int delta);
  virtual void RemoveColumn(int column);
  // 0 text, 1 face, 2 light edge, 3 dark edge, 4 frame.
  virtual platform::Colour GetPartColor(int kind);
  // Rows moved.
  virtual int GoToRow(int row, bool activate);
  virtual std::string GetColTitle(int column);
  // None: the row header numbers the row (or shows CellData(row, 0) of a text grid).
  virtual std::optional<std::string> GetRowTitle(int row);
  virtual void FitWindowWidth();
  virtual void MoveRows(int delta, bool activate);
  virtual void RedrawAllCells();
  virtual void RedrawVisibleRows();
  virtual void RedrawCell(int row, int column);
  virtual void RedrawRow(int row);
  virtual void GoHome();
  virtual bool ToggleMark(int row);
  virtual void SetRowHeight(int height, bool relayout);
  virtual void SetRowLimit(int limit);
  virtual void SetRowCount(int count);
  virtual void SetCellState(int state);
  virtual void SwapRows(int a, int b);
  virtual void CellStored(int row, int column, const void *data);
  virtual bool AcceptCell(int row, int column, const void *data);
  virtual bool DeleteCols(int column, int count);
  virtual bool InsertCols(int column, int count, bool fill, double fillValue);
  virtual bool DeleteRows(int row, int count);
  virtual bool InsertRows(int row, int count, bool fill, double fillValue);
  virtual void MarkChanged(int row, bool marked);
  virtual void CurrentRowChanged(int newRow, int oldRow);
  virtual void TopRowChanged();
  // Null on success (value set), else the German error text.
  virtual const char *ParseCell(const char *text, double &value);
  // data: the editor's transfer form (text for TGEdit, a double for TGDoubleEdit).
  virtual void StoreCell(int row, int column, const void *data) = 0;
  // Address of the cell's data in the editor's transfer form; null for none.
  virtual const void *CellData(int row, int column) = 0;
  virtual const platform::Font *GetFont();
  virtual void Relayout();
  virtual void FirstPaint(platform::DeviceContext &dc, bool erase, const platform::Rect &rect);
  virtual void PlaceParts(platform::WindowPos &pos);
  virtual void UpdateHorizontalBar();
  virtual int RowAtY(int y);
  virtual bool FirstColumn();
  virtual bool LastColumn();
  virtual bool NextColumn();
  virtual bool PreviousColumn();
  virtual bool HandleKey(int key, int repeat);
  // True: handled; false: the editor pastes the text into itself.
  virtual bool PasteBlock();
  virtual void ScrollHorizontally(int delta);
  virtual void EditorLostFocus(TGEdit *editor);
  virtual void EditorGotFocus(TGEdit *editor);
  virtual bool EnsureEditableColumn();
  virtual bool ValidateEdit();
  virtual void ShowCurrentColumn(TGEdit *editor);
  // msg: WM_LBUTTONDOWN ... ; point in grid client coordinates.
  virtual void MouseEvent(unsigned keys, platform::Point point, uint32_t msg, bool forward);
  virtual bool SetPointerShape(platform::Point screen);
  virtual void ApplyFont();
  virtual void SetFontAttributes(const char *face, int height, int weight, bool italic);
  virtual void SetLogFont(const platform::FontDescription &font);
  virtual void ScrollToX(int x);
  virtual void UpdateHorizontalRange();
  virtual void SetRowTitleWidth(int n);
  virtual int SetVisibleRows(int n);
  virtual bool CommitCell();
  // The colours of a child control that asks WM_CTLCOLOR...; true when the grid set them.
  virtual bool ChildColor(platform::DeviceContext &dc, platform::Window *child, int kind);
  virtual bool CanAddRow(int &row);
  virtual bool GetEditorColors(int row, int column, platform::Colour &text, platform::Colour &back);
  virtual void GetCellColors(int row, int column, platform::Colour &back, platform::Colour &text);
  virtual int GetCellState(int row, int column);
  virtual bool OnDelKey(bool ctrl, bool shift, int repeat);
  virtual bool OnDownKey(bool ctrl, bool shift, int repeat);
  virtual bool OnEndKey(bool ctrl, bool shift, int repeat);
  virtual bool OnEscKey(bool ctrl, bool shift, int repeat);
  virtual bool OnHomeKey(bool ctrl, bool shift, int repeat);
  virtual bool OnInsKey(bool ctrl, bool shift, int repeat);
  virtual bool OnLeftKey(bool ctrl, bool shift, int repeat);
  virtual bool OnPgDnKey(bool ctrl, bool shift, int repeat);
  virtual bool OnPgUpKey(bool ctrl, bool shift, int repeat);
  virtual bool OnEnterKey(bool ctrl, bool shift, int repeat);
  virtual bool OnRightKey(bool ctrl, bool shift, int repeat);
  virtual bool OnTabKey(bool ctrl, bool shift, int repeat);
  virtual bool OnUpKey(bool ctrl, bool shift, int repeat);

  // ---- non-virtual operations ----
  int OuterLeft() const { return outerLeft; }
  int OuterTop() const { return outerTop; }
  int RowDelta(int row);
  platform::Window *CurrentEditor() const;
  TGEdit *ColumnEditor() const; // the editor whether a column is current or not
  bool ReopenEditor();
  int ColumnWidth() const { return columnWidth; }
  void GoToCell(int row, int columnIndex);
  bool HasFocus() const;
  void HideEditor();
  void InvalidateAll();
  void Redraw();
  bool IsEditModified() const;
  bool IsMarked(int row) const;
  bool CommitEdit(bool validate);
  void ReloadEditor();
  void SetFlag(uint32_t bits, bool on);
  void SetCommitOnLeave(bool on) { SetFlag(TGF_COMMITONLEAVE, on); }
  void SetColumnWidth(int width) { WidenColumns(width - columnWidth); }
  bool SelectColumn(int column, bool force = false);
  bool CommitIfModified();
  bool StepValue(int direction, bool big, int repeat);

  // State the parts, editors and owners read.
  uint32_t Flags() const { return flags; }
  int RowCount() const { return rowCount; }
  int RowLimit() const { return rowLimit; }
  int ColumnCount() const { return columnCount; }
  int CurrentRow() const { return topRow + currentOffset; }
  int CurrentColumn() const { return currentColumn; }
  int CurrentOffset() const { return currentOffset; }
  int TopRow() const { return topRow; }
  int RowHeight() const { return rowHeight; }
  int VisibleRows() const { return visibleRows; }
  int PaintedRows() const { return paintedRows; }
  int ScrollX() const { return scrollX; }
  int TotalWidth() const { return totalWidth; }
  int CellWidth() const { return cellWidth; }
  int CellHeight() const { return cellHeight; }
  int OuterWidth() const { return outerWidth; }
  int OuterHeight() const { return outerHeight; }
  int UsedWidth() const { return usedWidth; }
  int UsedHeight() const { return usedHeight; }
  int EditorLeft() const { return editorLeft; }
  int Alignment() const { return alignment; }
  EditorKind GetEditorKind() const { return editorKind; }
  bool HasEditor() const { return !noEditor; }
  bool NotPainted() const { return notPainted; }
  int MarkMode() const { return markMode; }
  int EnterMode() const { return enterMode; }
  int TabMode() const { return tabMode; }
  int RowHeaderStyle() const { return rowHeaderStyle; }
  int DefaultCellState() const { return defaultCellState; }
  const platform::FontDescription &FontDescriptionOf() const { return fontDescription; }
  platform::Colour LineColor() const { return lineColor; }
  platform::Colour BackColor() const { return backColor; }
  platform::Colour MarkBackColor() const { return markBackColor; }
  platform::Colour MarkTextColor() const { return markTextColor; }
  GridEditorHolder *EditorHolder() const { return editorHolder.get(); }
  GTitle *ColumnHeader() const { return columnHeader; }
  GVerticalBar *RowHeader() const { return rowHeader; }
  GScroll *VerticalBar() const { return vBar; }
  GScroll *HorizontalBar() const { return hBar; }
  GFrame *Frame() const { return frame; }
  bool HBarHiddenUnneeded() const { return hBarHiddenUnneeded; }
  bool VBarHiddenUnneeded() const { return vBarHiddenUnneeded; }

  // The one-shot flag shared by all grids: swallows the mouse call that follows a button-down
  // the grid forwarded to its editor.
  static bool &MouseForwarded();

  std::optional<platform::LResult> Respond(const platform::Message &m) override;
  bool CanClose() override;

protected:
  void SetupWindow() override;
  platform::LResult DefaultProcessing(const platform::Message &m) override;

  // Message handlers, in the order of the message table.
  bool OnEraseBackground();
  void OnKillFocus();
  void OnLeftButtonDown(unsigned keys, platform::Point point);
  void OnPaint(platform::DeviceContext &dc, bool erase, const platform::Rect &rect);
  bool OnSetCursor(const platform::Message &m);
  void OnSetFocus();
  void OnShowWindow(bool show);
  void OnWindowPosChanging(platform::WindowPos &pos);
  bool OnMouseWheel(const platform::Message &m);
  bool OnMouseHWheel(const platform::Message &m);
  void OnEnable(bool enable);

  // Paints the cell area (after the first paint).
  void PaintCells(platform::DeviceContext &dc, const platform::Rect &rect);

  // Fields.
  int columnWidth = 8;
  int editorLeft = 1;
  int alignment = 0;
  EditorKind editorKind = EditorKind::Text;
  GTitle *columnHeader = nullptr;
  std::unique_ptr<GridEditorHolder> editorHolder;
  int currentColumn = 1;
  bool notPainted = true;
  uint32_t flags = 0;
  bool hBarHiddenUnneeded = false;
  bool vBarHiddenUnneeded = false;
  int pendingFocus = 1;
  bool inValidate = false;
  bool inRowChange = false;
  // A block paste runs: row and column moves only change the grid's state; the windows are
  // brought up to date once at its end.
  bool inPaste = false;
  bool pasteFieldValidated = false; // the pasted field in the editor passed ValidateEdit
  void PasteEnded();
  bool noEditor = true;
  int rowHeight = 0;
  int topRow = 0;
  int currentOffset = 0;
  int visibleRows = 1;
  int paintedRows = 1;
  int rowLimit = -1;
  int rowCount = 0;
  int columnCount = 0;
  int scrollX = 0;
  int totalWidth = 1;
  int cellWidth = 0;
  int usedWidth = 0;
  int outerWidth = -1;
  int outerHeight = 0;
  int usedHeight = 0;
  int cellHeight = 0;
  int outerLeft = 0;
  int outerTop = 0;
  std::vector<int> marks; // capacity grows by 10 in mark mode 2
  int marksCapacity = 0;
  int marksCount = 0;
  GScroll *vBar = nullptr;
  GScroll *hBar = nullptr;
  GVerticalBar *rowHeader = nullptr;
  GFrame *frame = nullptr;
  platform::Colour lineColor = 0x808080;
  platform::Colour backColor = 0xE0E0E0;
  platform::Colour markBackColor = 0;
  platform::Colour markTextColor = 0;
  int enterMode = 0;
  int tabMode = 0;
  int rowHeaderStyle = 0;
  int defaultCellState = 0;
  int markMode = 0;
  platform::FontHolder font;
  platform::FontDescription fontDescription;

private:
  void Init(int rows, int enterMode, int tabMode, int rowHeaderStyle, uint32_t flags);
  void RedrawMarkedRow(int row);
};

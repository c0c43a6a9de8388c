#pragma once
// DSetGrid: the spreadsheet over the X, Y, Z arrays of one data set (or three arrays), the
// working surface of the data-entry dialog and window. Cells take numbers or command-language
// expressions over DX, DY, DZ; rows and columns are inserted and deleted in all affected arrays
// at once; values outside a range are coloured; its commands come from its context menu and
// its owner's menu.
//
// Notifications to the parent: 1031 on a right button-down (wParam key state, lParam the
// address of the screen point; the owner answers with ShowContextMenu), 1032 from SetModified
// (wParam 1 when the flag changed, lParam the new flag).

#include "datasets/grid/dset_grid_data.h"
#include "datasets/grid/dset_grid_settings.h"
#include "datasets/grid/tgrid.h"

class TGDoubleEdit;
class d2DSet;

inline constexpr uint32_t kMsgGridContextMenu = platform::WM_USER + 7; // 1031
inline constexpr uint32_t kMsgGridModified = platform::WM_USER + 8;    // 1032
inline constexpr uint32_t kDSetGridFlags = 0x53F;

class DSetGrid : public TGrid, public DSetGridData {
public:
  // Over three arrays (any may be null); enterMode 1. copy: private copies instead of borrowed
  // arrays. id <= 0: the grid is a window of its own with its own editor; id > 0: a dialog
  // control whose editor is the template's edit |id| + 1.
  DSetGrid(platform::Window *parent, int id, Arry *x, Arry *y, Arry *z, bool copy);
  // Over a data set's arrays (null: none); enterMode 0.
  DSetGrid(platform::Window *parent, int id, d2DSet *dataSet, bool copy);
  ~DSetGrid() override;

  void SetData(Arry *x, Arry *y, Arry *z, bool copy, bool refresh);
  void SetDataSet(d2DSet *dataSet, bool copy, bool refresh);
  void UpdateLayout(bool refresh);

  // The editor holds an uncommitted change, or the modified flag is set.
  bool IsModified() const;
  void SetModified(bool on) override;
  // Display digits in the user's convention (> 0 significant digits, < 0 fixed decimals).
  void SetPrecision(int n);
  int Precision() const;
  void SetSpecialValues(bool on);
  TGDoubleEdit *Editor() const { return editor_; }

  void GetSettings(DSetGridSettings &record);
  // Values from a project are clamped to what the grid can show first.
  void ApplySettings(const DSetGridSettings &record);

  // The context menu at a screen point; its commands go to owner (null: the grid).
  void ShowContextMenu(platform::Point screen, platform::Window *owner);
  // A box captioned with the parent's text (or the grandparent's when that is empty).
  int Message(const char *text, unsigned style) override;

  void CmInsertRow();
  void CmInsertCol();
  void CmDeleteRow();
  void CmDeleteCol();
  void CmRowWise();
  void CmFont();
  void CmUpperLimit();
  void CmLowerLimit();
  void CmPrecision();
  void CmHelp();
  void CmScroller();

  // TGrid overrides.
  std::string GetColTitle(int column) override;
  std::optional<std::string> GetRowTitle(int row) override;
  bool DeleteCols(int column, int count) override;
  bool InsertCols(int column, int count, bool fill, double fillValue) override;
  bool DeleteRows(int row, int count) override;
  bool InsertRows(int row, int count, bool fill, double fillValue) override;
  const char *ParseCell(const char *text, double &value) override;
  void StoreCell(int row, int column, const void *data) override;
  const void *CellData(int row, int column) override;
  // Rows come only from the arrays: moving past the last one adds none.
  bool CanAddRow(int &) override { return false; }
  void FirstPaint(platform::DeviceContext &dc, bool erase, const platform::Rect &rect) override;
  void MouseEvent(unsigned keys, platform::Point point, uint32_t msg, bool forward) override;
  void GetCellColors(int row, int column, platform::Colour &back, platform::Colour &text) override;
  int GetCellState(int row, int column) override;

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

private:
  void Init(platform::Window *parent, int id);
  void GoToFirstDataCell();
  bool Resize(bool byColumns, int position, int count, bool fill, double fillValue);

  TGDoubleEdit *editor_ = nullptr;
  std::string parseError_; // the evaluator's text, kept while the editor shows it
  int laidOutColumns_ = -1;
  bool reopenEditor_ = true;
  int laidOutTitleWidth_ = -1;
};

#pragma once
// DblGrid: a grid over a caller's rectangular array of doubles (columns x rows, row-major),
// optionally on a private copy that CommitEdits writes back. Titles come from caption
// templates. After every stored cell the parent gets 1034 (wParam 1 for the first change,
// lParam 1).

#include "datasets/grid/tgrid.h"
#include "ui/controls/caption_template.h"

#include <memory>
#include <string>

class TGDoubleEdit;

inline constexpr uint32_t kMsgDblGridModified = platform::WM_USER + 10; // 1034

class DblGrid : public TGrid {
public:
  // The editor is the dialog's edit control id + 1. Patterns may be null (no header).
  DblGrid(platform::Window *parent, int id, double *array, unsigned columns, int rows, bool ownCopy,
          const char *columnPattern, const char *rowPattern);
  ~DblGrid() override;

  static uint32_t FlagsFor(unsigned columns, const char *columnPattern, const char *rowPattern);

  void SetArray(double *array, unsigned columns, int rows, bool ownCopy, const char *columnPattern,
                const char *rowPattern);
  void UpdateLayout(bool redraw);
  // Ready texts for the titles, kept alive by the caller.
  void SetRowTitles(const char *const *list);
  void SetColTitles(const char *const *list);
  // Digits in the user's convention.
  void SetPrecision(int u);
  int ShowRows(int n);
  // Commits a pending edit; with a private copy writes all values back. False when the edit
  // was refused.
  bool CommitEdits();

  bool IsModified() const { return modified_; }
  const double *Data() const { return data_; }
  TGDoubleEdit *Editor() const { return editor_; }

  std::string GetColTitle(int column) override;
  std::optional<std::string> GetRowTitle(int row) override;
  const char *ParseCell(const char *text, double &value) override;
  void StoreCell(int row, int column, const void *data) override;
  const void *CellData(int row, int column) override;
  // Rows come only from the arrays: moving past the last one adds none.
  bool CanAddRow(int &) override { return false; }

private:
  unsigned columns_ = 0;
  int rows_ = 0;
  CaptionTemplate columnTitles_;
  CaptionTemplate rowTitles_;
  bool modified_ = false;
  bool ownCopy_ = false;
  double *data_ = nullptr;
  double *callerArray_ = nullptr;
  std::unique_ptr<double[]> copy_;
  TGDoubleEdit *editor_ = nullptr;
  std::string parseError_;
};

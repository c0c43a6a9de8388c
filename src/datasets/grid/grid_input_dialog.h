#pragma once
// GridInputDialog: a table of numbers edited in a spreadsheet grid. An array is edited through
// a working copy (a one-element array when it has no data; a 2-D array transposed, so that its
// first index runs along the columns) that OK writes back; a data set is edited in a data-set
// grid and stored on OK. Cancel leaves the caller's data alone.

#include "ui/dialog/hdialog.h"

#include <vector>

class Arry;
class DblGrid;
class DSetGrid;
class d2DSet;

class GridInputDialog : public HDialog {
public:
  // Template 1291 (with Help) when a help text is given, else 1290.
  GridInputDialog(platform::Window *parent, const char *caption, const char *prompt, Arry &array,
                  const char *helpText = nullptr);
  // Template 1291 when helpContext is not 0.
  GridInputDialog(platform::Window *parent, const char *caption, const char *prompt, Arry &array,
                  int helpContext);
  GridInputDialog(platform::Window *parent, const char *caption, const char *prompt,
                  d2DSet &dataSet, const char *helpText = nullptr);
  ~GridInputDialog() override;

  // NaN (empty cells) and values beyond an unlimited bound accepted.
  void AllowNaN(bool on);
  DblGrid *ArrayGrid() const { return arrayGrid_; }
  DSetGrid *DataSetGrid() const { return setGrid_; }

  bool CanClose() override;
  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;

private:
  void BuildArrayGrid(Arry &array);
  void BuildDataSetGrid(d2DSet &dataSet);

  const char *prompt_ = nullptr;
  Arry *array_ = nullptr;
  d2DSet *set_ = nullptr;
  uint32_t counts_[2] = {1, 1}; // of the working copy, in the array's own order
  int rank_ = 1;
  std::vector<double> values_; // row-major: row = second index, column = first index
  DblGrid *arrayGrid_ = nullptr;
  DSetGrid *setGrid_ = nullptr;
};

// Sets the command window's hook (app/cmdwin/grid_input_hooks.h) to this dialog.
void RegisterGridInputHooks();

#pragma once
// The plot windows live below the data-set windows and the imports. What they use of those goes
// through these hooks: the data-entry grid (curve data editors, the number grids of the property
// dialogs), the plot-curve dialog, the file information and the text and spreadsheet imports of
// curves. InstallPlotGridHooks (datasets/dialogs/dataset_dialogs.h) and InstallPlotFileHooks
// (exchange/targets/plot_file_hooks.h) set them where the program or a test program starts.
// Without a hook the plot answers as for a function that is missing, and a debug build asserts.

#include <cassert>
#include <cstdint>

class Arry;
class Brelix;
class DataToCurve;
class FName;
class GridDialog;
class PlotWindow;
namespace platform {
class Window;
}

struct PlotGridHooks {
  // A curve's data editor over x, y, z (a GridDialog answering owner through kMsgGridOwner),
  // created and shown; null when it could not be made.
  platform::Window *(*openEditor)(platform::Window *owner, const char *title, Arry *x, Arry *y,
                                  Arry *z) = nullptr;
  // True when window is a data editor.
  bool (*isEditor)(platform::Window *window) = nullptr;
  // The editor of a request record (GridTransfer::dialog) as a window.
  platform::Window *(*editorWindow)(GridDialog *dialog) = nullptr;
  // Asks before unsaved edits are discarded; false for Cancel.
  bool (*confirmDiscard)(platform::Window *editor) = nullptr;
  // Reloads the editor's data from its owner without asking.
  void (*reload)(platform::Window *editor) = nullptr;
  int (*syncState)(platform::Window *editor) = nullptr;
  void (*setSyncState)(platform::Window *editor, int state) = nullptr;

  // A grid of doubles (columns x rows of array) as control id of a dialog, titled by rowPattern
  // and showing digits digits.
  platform::Window *(*makeNumberGrid)(platform::Window *parent, int id, double *array,
                                      unsigned columns, int rows, const char *rowPattern,
                                      int digits) = nullptr;
  void (*showNumbers)(platform::Window *grid, double *array, unsigned columns, int rows,
                      const char *rowPattern) = nullptr;
  void (*setRowTitles)(platform::Window *grid, const char *const *titles) = nullptr;
  // Commits a pending edit; false when it was refused.
  bool (*commitNumbers)(platform::Window *grid) = nullptr;

  // "&Plot erstellen...": the plot-curve dialog of the client's data sets.
  void (*plotFromSelection)(Brelix &client) = nullptr;
};

struct PlotFileHooks {
  // The file information dialog (ShowFileInfoDialog).
  void (*showFileInfo)(platform::Window *parent, const char *fileName, const char *section,
                       int format, const int32_t *loadable) = nullptr;
  // Curves of an open text file (handle) or of ranges the user marks in the spreadsheet file
  // name into the collector: null, an error text, or "" after a cancel.
  const char *(*curvesFromText)(PlotWindow &plot, DataToCurve &c, int handle,
                                FName &name) = nullptr;
  const char *(*curvesFromSheet)(PlotWindow &plot, DataToCurve &c, const char *name) = nullptr;
};

inline PlotGridHooks &ThePlotGridHooks() {
  static PlotGridHooks hooks;
  return hooks;
}

inline PlotFileHooks &ThePlotFileHooks() {
  static PlotFileHooks hooks;
  return hooks;
}

// The plot's answer where a hook is missing: the program's "Diese Funktion ist noch nicht
// verfügbar!" (plot_commands.cpp).
void PlotFunctionMissing(platform::Window *owner);
// The file information dialog through its hook.
void ShowPlotFileInfo(platform::Window *parent, const char *fileName, const char *section,
                      int format, const int32_t *loadable);

// A hook's presence, asserted: false (and a debug build stops) when it was never set.
template <class F> bool PlotHookSet(F *hook) {
  assert(hook && "InstallPlotGridHooks or InstallPlotFileHooks was not called");
  return hook != nullptr;
}

// The number grid of a property dialog. Without the hooks the dialog has no grid and the values
// it would show stay as they are.
inline platform::Window *MakeNumberGrid(platform::Window *parent, int id, double *array,
                                        unsigned columns, int rows, const char *rowPattern,
                                        int digits) {
  const PlotGridHooks &hooks = ThePlotGridHooks();
  return PlotHookSet(hooks.makeNumberGrid)
             ? hooks.makeNumberGrid(parent, id, array, columns, rows, rowPattern, digits)
             : nullptr;
}
inline void ShowNumbers(platform::Window *grid, double *array, unsigned columns, int rows,
                        const char *rowPattern) {
  if (grid)
    ThePlotGridHooks().showNumbers(grid, array, columns, rows, rowPattern);
}
inline void SetNumberRowTitles(platform::Window *grid, const char *const *titles) {
  if (grid)
    ThePlotGridHooks().setRowTitles(grid, titles);
}
inline bool CommitNumbers(platform::Window *grid) {
  return !grid || ThePlotGridHooks().commitNumbers(grid);
}

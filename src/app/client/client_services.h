#pragma once
// What the main client hands on to other parts of the program: data views, grids, plots, the
// command window, the data-set dialogs, import and export, the user tool buttons. Each part
// fills in its hooks when it starts; an empty hook means that part is not there, and the client
// then answers "not handled" (code 0) or, for a menu command, its notice, never a success.

#include <array>
#include <cstdint>
#include <functional>

#include "platform/messages.h"

class Arry;
class BrelixData;
class CurveLayoutX;
class DMDIChild;
class IdxSel;
struct ClientRequest;
namespace platform {
class CommandEnabler;
class MdiChild;
class Window;
} // namespace platform

// Who carries out a menu command of the client's table.
enum class CommandService : int {
  Project, // project files, the start-up template
  ProjectDescription,
  DataFiles,      // loading, saving, import, export, file information
  DataSetDialogs, // active set chooser aside: sub-range, grid, new, delete, move, management
  Filters,        // data-set transforms
  Arithmetic,     // data-set arithmetic
  Analytics,      // three-data-set operations, FFT
  DataView,
  ImageWindow,
  PlotWindow,
  FitWindow,
  Editor,
  CommandWindow, // the window and command files
  Layers,
  ToolButtons, // the user's buttons 15970-15989
  Count        // none: the client's own
};
inline constexpr int kCommandServiceCount = static_cast<int>(CommandService::Count);

// The data-set sub-dialog's input (requests 10 and 11).
struct SubDialogRequest {
  int32_t dataSet = 0;
  int32_t code = 0;
  bool negative = false; // the request named the data set as -index - 1
  const char *text = nullptr;
  double values[2] = {};
  bool update = false; // request 11
};

struct ClientServices {
  // --- windows (Parts of the data sets, plots and image windows) -----------------------------
  std::function<bool(int index)> openDataView; // request 3
  // A new data view of the data sets whose state flags share a bit with mask (script code 17).
  std::function<DMDIChild *(uint32_t mask)> openDataFrame;
  // Request 7: a new plot window showing the diagram (a Diagram, owned then; null: empty), its
  // title the text options points to (0: the default title); the plot's frame or null.
  std::function<DMDIChild *(void *plot, int64_t options)> openPlotWindow;
  // The paper colour of a diagram window (script code 1008), repainted; false when window
  // shows no diagram.
  std::function<bool(platform::Window &window, int32_t colour)> setPaperColour;
  // Fills the plot's diagrams into the list; the current diagram's index, -1 without one.
  std::function<int(DMDIChild &plot, IdxSel &list)> fillDiagramList; // request 6
  std::function<bool(int index)> openGrid;                           // request 16
  std::function<void(void *bindingRecord)> bindCommandWindow;        // request 9
  std::function<void(const SubDialogRequest &)> dataSetSubDialog;    // requests 10, 11
  // 1 when data set index is shown in the plot selection (request 12).
  std::function<int(void *selection, int index)> plotSelectionShows;

  // --- data-set dialogs and services --------------------------------------------------------
  std::function<void(uint32_t flags)> tellDataSetDialogs;
  std::function<void(int dx, int dy)> moveDataSetDialogs; // the main frame moved
  // The selection dialog of data-set service 18 with index 0; writes the request's code.
  std::function<void(ClientRequest &)> chooseDataSet;
  // The transfer target dialog: the chosen index or a negative answer; options may change.
  std::function<int(int defaultIndex, int flags, int32_t *options)> chooseTransferTarget;
  // Assigns arrays to a data set (asking about fields the new data lacks); false when refused.
  std::function<bool(BrelixData &set, Arry *x, Arry *y, Arry *z)> assignArrays;
  // File services 1017-1026, 1028, 1029 of a data set; the request's code.
  std::function<int32_t(ClientRequest &, BrelixData &set, int index)> dataSetFileService;
  // One dropped file into a new data set; false ends the import.
  std::function<bool(const char *file)> importDroppedFile;
  // A plot window's curve layout for service 1057 (sub-kind 4, code 1056 with the record); the
  // plot window's answer, 1 when the layout was filled.
  std::function<int(const int32_t *record, CurveLayoutX &layout)> plotCurveLayout;
  // Service 1036 (ADDTOPLOT): data set index as a curve of plot window plot (0: a new one), the
  // diagram and curve packed as diagram * 256 + (curve AND 255); the plot's number or 0.
  std::function<int32_t(int index, int32_t plot, int32_t packed)> addDataSetToPlot;
  // A bitmap of the clipboard as a new double array (packed mode 2); null when it failed.
  std::function<Arry *(platform::Window *owner)> clipboardBitmapToArray;

  // Messages answered by other parts: 1152 (run a command file), 1185 (an xdf object) and
  // 1215 (the drag-and-drop target query).
  std::function<platform::LResult(std::uint32_t msg, platform::WParam, platform::LParam)> message;
  // A modeless data-set dialog closes: the client's part forgets it (1186).
  std::function<void(platform::Window *dialog)> modelessClosing;
  // The client's modeless data-set dialogs, which: 0 the management dialog, 1 the subrange
  // dialog. Operation 0 answers the dialog's window when it exists, 2 opens it (placed at the
  // packed position unless 0x80008000), 3 closes it, 6 makes the management dialog forget its
  // place; the others answer null.
  std::function<platform::Window *(int which, int operation, uint32_t packed)> modelessDialog;

  // --- menus --------------------------------------------------------------------------------
  std::function<void(platform::MdiChild *active)> prepareRecentProjectMenu;

  // --- menu commands ------------------------------------------------------------------------
  // argument: the proposal of the data-set dialogs (7189 the position, 7190 the first data set
  // to delete), the operation of the three-data-set commands; else 0.
  std::array<std::function<void(int id, int argument)>, kCommandServiceCount> commands;
  // The enablers of commands whose rule lies with the service (none: enabled).
  std::array<std::function<void(int id, platform::CommandEnabler &)>, kCommandServiceCount>
      enablers;
};

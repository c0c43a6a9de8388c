#pragma once
// The main client: the window that fills the main frame's client area and parents every
// document window, and the owner of all data sets, the shared file-name objects, the window
// numbering and the state the whole program shares (active data set, layer, modified mark).

#include "app/client/client_services.h"
#include "app/frame/window_layers.h"
#include "app/mdi/child_query.h"
#include "app/mdi/window_ids.h"
#include "app/tools/user_tool_buttons.h"
#include "base/text/block_chain.h"
#include "datasets/model/data_head.h"
#include "diagram/palette/color_palette.h"
#include "platform/mdi_client.h"
#include "ui/controls/data_set_host.h"
#include "ui/files/recent_lists.h"
#include "ui/files/tracked_fname.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Menu;
class CommandEnabler;
} // namespace platform

class BrelixSubDialog;
class CmdFrame;
class PlotSelection;
class DMDIChild;
class SettingsKey;
class Arry;
class d3DSet;
class xdfile;
struct ClientRequest;
struct ImportRequest;
struct TextImportOptions;
class FName;
struct ProjectWindowRecord;
struct XdfObjectRecord;
struct StackEntry;
struct TransferRequest;
struct Dib;
struct TextExportOptions;

// Flags of Brelix::ImportImageFile besides the format in the low two bits.
inline constexpr uint32_t kImportAskFormat = 0x08;
inline constexpr uint32_t kImportNoInfo = 0x100;

class Brelix : public platform::MdiClient, public DataSetHost {
public:
  Brelix();
  ~Brelix() override;

  // The one client of the process (null before it is made and after it goes).
  static Brelix *Instance();

  // Data sets. A longer list is refused ("Zu viele Datensätze!"): the system would end the
  // process for want of memory long before an allocation failed, taking unsaved data with it.
  static constexpr int64_t kMaxDataSets = 1000000;
  DDataHead dataSets;
  uint32_t DataSetCount() const { return dataSets.count; }
  BrelixData *DataSet(int index) const;
  DDataHead &DataSetList() override { return dataSets; }
  int ActiveDataSet() const override { return activeDataSet_; }

  bool InsertDataSets(int position, int count);
  bool EnsureDataSets(int index);
  bool ClearDataSetSlot(int index);
  bool MoveDataSets(int from, int to, int count);
  bool DeleteDataSets(int first, int count);
  bool SetActiveDataSet(int index);
  int SetDataSetComment(int index, const char *text);
  int AppendDataSetComment(int index, const char *text);
  int SetDataSetModified(int index, bool on);
  int SetDataSetsModified(const std::vector<int> &indexes, bool on);
  int SetDataSetModifiedQuiet(int index, bool on);
  bool EnsureInitialDataSets();
  // Sets or clears state flag on every data set.
  void SetFlagOnAllDataSets(uint32_t flag, bool on);

  // --- Import targets (brelix_import.cpp) ------------------------------------------------------
  // The import options remembered for the next import (bit 3: overwrite instead of insert).
  uint32_t importOptions = 0;
  // 1 + the last data set filled by an import; 0: none yet.
  int lastImported = 0;
  // The data set that takes the next result: an index at or beyond the count is created, an
  // occupied 1 ... count - 1 gets a new set inserted before it unless options bit 3 is set, a
  // negative one asks with "Datensatzauswahl" (bit 3 of *options and importOptions := the check
  // box). -1 or -2 when cancelled or impossible. options may be null.
  int ChooseTargetDataSet(int index, uint32_t *options);
  int GetLoadTarget(int index, uint32_t *options) { return ChooseTargetDataSet(index, options); }
  // "Datensatzauswahl" for other commands. flags 1: new sets allowed (up to 3000 beyond the
  // last), 2: show the overwrite box, 4: the box reads "Weitere Datensätze in der bisherigen
  // Abfolge ..." and importOptions stay. The index or -1.
  int AskTargetDataSet(const char *prompt, int index, int flags, uint32_t *options);
  // Stores the arrays (each may be null) into request.target (chosen as above, written back).
  // share bit 0: copies keep the arrays' full layout; share >= 2: a missing X or Y shares the
  // field of set share / 2 - 1. ask: "Datensatz zuweisen:" about fields the new data lacks.
  // handOver: the caller drops the given arrays, so the set takes their blocks, not copies.
  bool StoreImportedArrays(ImportRequest &request, const Arry *x, const Arry *y, const Arry *z,
                           int share, bool modified, bool ask, uint32_t *options,
                           bool handOver = false);
  // Names the current target ("name (file, comment)"), marks it newly loaded and advances.
  void NameImportedSet(ImportRequest &request, const char *name, const char *comment,
                       bool withFile);
  void NameSetFromRequest(ImportRequest &request, const char *name, const char *file);
  // "Bestehendes Z-Array von Datensatz %d löschen?": false only for Cancel.
  bool ConfirmDeleteZ(int index, bool modified);
  // A loaded field (an image) into request.target, asking about fields it lacks; named
  // baseName with the file's name part.
  bool ImportFieldAsDataSets(ImportRequest &request, d3DSet &field, const char *baseName);
  // Xdf objects and the clipboard. Message 1185: wParam 0 loads the object, 1 the file's data
  // sets; objects of other files go to the service hook. Answers 0.
  platform::LResult OpenXdfObject(int mode, const XdfObjectRecord &record);
  platform::LResult EvOpenXdfObject(platform::WParam mode, platform::LParam record);
  // Error texts: null on success, "" when cancelled.
  const char *ReadXdfDataSets(xdfile &file, ImportRequest &request);
  // n counts the data-set (array) entries of the file.
  const char *ReadXdfDataSet(xdfile &file, ImportRequest &request, int n);
  const char *ReadXdfArray(xdfile &file, ImportRequest &request, int n);
  bool CopyDataSetToClipboard(int index);
  // The clipboard's bitmap as doubles R + 256 G + 65536 B {width, height}; null or the message.
  const char *ClipboardBitmapToArray(Arry &array);
  // flags 2: no error box; 4: the pasted fields get their own copies.
  bool PasteIntoDataSet(int index, int flags);
  // --- end of import targets --------------------------------------------------------------------

  // --- Export (exchange/targets/client_export.cpp) ---------------------------------------------
  // The commands of saving and export: 7163, 7172, 7173 and 7177-7179.
  static bool IsExportCommand(int id);
  void ExportCommand(int id);
  // "Datensätze speichern": the sets chosen (only those with any data), released by the windows
  // that edit them; empty when cancelled or refused.
  std::vector<int> ChooseSetsToSave();
  // The sets as data-set objects of one xdf file asked through name in the save mode, each with
  // its comment asked when askComments. True when every set was saved.
  bool SaveDataSets(const std::vector<int> &selection, FName &name, uint32_t saveMode,
                    bool askComments);
  // The sets as one text file through the import/export name (TextExportLayout, text export
  // flags). True once a file was chosen; complete tells that it was written in full.
  bool ExportText(uint32_t saveMode, const std::vector<int> &selection, int layout,
                  uint32_t flags, const TextExportOptions &options, bool *complete = nullptr);
  // One numbered bitmap file per set (name presets the save dialog); true without a message.
  bool ExportBitmaps(const char *name, uint32_t saveMode, const std::vector<int> &selection);
  // Workbooks: the name is asked, then the missing spreadsheet application is reported.
  bool ExportToSpreadsheet(uint32_t saveMode, const std::vector<int> &selection);
  // Requests 1022-1026 (sub-kind 8) of data set index: the answer; -1 for other codes.
  int32_t ExportRequest(ClientRequest &r, int index);
  // --- end of export ---------------------------------------------------------------------------

  // --- General import (exchange/targets/general_import.cpp) -------------------------------------
  // Modes of ImportFile: load mode reads an xdf file's data sets even when it holds a project;
  // detection mode opens a project file as a project.
  static constexpr int kLoadMode = 10;
  static constexpr int kDetectMode = 12;
  // One file, identified by its contents, through the reader of its kind into the request's
  // target; the request's file name (none: asked) is used without a dialog. The sets filled.
  int ImportFile(int mode, ImportRequest &request);
  // ImportFile with a fresh request; when sets were filled the views are refreshed and the
  // new sets offered in a data view. The sets filled.
  int LoadFromMenu(int mode, const char *file, int target);
  // A file into data set index (request 1017): object n > 0 the n-th data-set entry of an xdf
  // file, < 0 the last, 0 all. The sets filled.
  int32_t LoadIntoDataSet(const char *file, int index, int object);
  // A file through the general import into new or chosen data sets (target -1: asked).
  int ImportNamedFile(int mode, const char *name, int target);
  // Ranges marked in a running spreadsheet (the request's file, or a new one) into data sets;
  // the request's error text, null on success.
  const char *ImportSpreadsheetData(ImportRequest &request);
  // Request 1020: one sheet of a file by the SpreadsheetImportOptions into set index or the
  // options' array; errors are shown. True on success.
  bool ImportSpreadsheetFile(const char *file, int index, void *options);
  // The import commands 7161, 7162 and 7165-7171.
  void ImportCommand(int id);
  // The clean-up entry of the recent projects: "Be&reinigen" in the client's menu,
  // "Bereinigen" in a child window's.
  void SetupRecentProjects();
  void RenameRecentCleanup(const platform::Menu *menu);
  // --- end of the general import -----------------------------------------------------------------

  // --- Image files and data sets (imagewin/transfer) ------------------------------------------
  // One image of the request's file (a multi-image file or a video asks which) into data sets
  // named "Bitmap", converted to the format of flags' low two bits (flags 8: asked in dialog
  // 17180, which also offers a new image window, counted in windowsOpened; 0x100: the file's
  // information text is not shown). Null on success, "" when cancelled, else the message; the
  // request's error text says the same.
  const char *ImportImageFile(ImportRequest &request, uint32_t flags, int fileType,
                              int32_t &windowsOpened);
  // A 24-bit bitmap of data set index's field of packed 8-bit numbers; null without a field or
  // for want of memory (reported).
  std::unique_ptr<Dib> DataSetToDib(int index);
  // --- end of image files and data sets ---------------------------------------------------------

  // --- Data-entry windows (datasets/grid/grid_client.cpp) -------------------------------------
  // The data-entry window of data set index (-1: asks which), made or brought forward; null when
  // none is shown.
  DMDIChild *OpenGridFrame(int index);
  // A data-entry window from its project record (none when the data set already has one); null
  // or the German message. The window made, if any, is returned through made.
  const char *RestoreGridFrame(const ProjectWindowRecord &record, xdfile &file, int32_t id,
                               DMDIChild **made = nullptr);
  // --- end of data-entry windows -----------------------------------------------------------------

  // --- Subrange dialog (datasets/dialogs/subrange_client.cpp) ----------------------------------
  // Command 7186: closes the subrange dialog when its window exists, else opens it for the active
  // data set (X, mode 1, no bounds).
  void ToggleSubrangeDialog();
  // Opens or updates the subrange dialog: data set, array (0 X, 1 Y), mode (1, 0, -1, -2),
  // caption, first range {lower, upper} (null: no bounds).
  void OpenSubrangeDialog(int index, int array, int mode, const char *caption, const double *range);
  // Client requests 10 and 11.
  void SubrangeRequest(const SubDialogRequest &request);
  // A data view's Ctrl-drag (kind 1, 2, 3: mode 1, -1, -2) over the data sets its selection
  // shows, with both ranges {lower, upper}.
  void SubrangeFromView(PlotSelection &selection, int kind, const char *caption,
                        const double *first, const double *second);
  // Menu item 7186 is checked while the subrange dialog's window exists.
  void SubrangeCheck(platform::CommandEnabler &ce);
  // The subrange dialog object (kept from its first use until the client goes); null before.
  BrelixSubDialog *SubrangeDialog();
  // --- end of the subrange dialog --------------------------------------------------------------

  // The modeless data-set dialogs through their hook (which: 0 management, 1 subrange; the
  // operations of ClientServices::modelessDialog); null without the hook.
  platform::Window *ModelessDialog(int which, int operation, uint32_t packed);
  // --- Data views (src/datasets/view/) ----------------------------------------------------------
  // A new data view showing the sets whose state flags share a bit with mask (none for 0: the
  // view then opens its selection dialog), at 500 x 400 in the current layer; null on failure.
  DMDIChild *OpenDataFrame(int32_t mask);
  // After a load command: the newly loaded sets in a data view (kShowDataView always,
  // kOfferDataView asking first from 50000 points on); their flag 4 is cleared.
  static constexpr int kShowDataView = 1;
  static constexpr int kOfferDataView = 2;
  void ShowLoadedDataSets(int options);
  // --- end of data views -------------------------------------------------------------------------

  // --- Asyst and curve files (src/exchange/asyst/, src/exchange/curves/) ----------------------
  // The file on the open handle into the request's target; the handle is given back unclosed.
  // Null on success, else the request's error text (empty: cancelled).
  const char *ImportAsystFile(int handle, ImportRequest &request);
  const char *ImportCurveFile(int handle, ImportRequest &request);
  // Menu command 7178 on the chosen data sets: asks for the file and its comment, writes each
  // set with X and Y as 2 or 3 fields (appending to an existing Asyst file).
  void ExportAsystSets(const std::vector<int> &indexes);
  // --- end of Asyst and curve files -----------------------------------------------------------

  // --- Data-set operations (datasets/ops) -----------------------------------------------------
  // A "&Math" command on data set index; a filter, sorting or grid command on it; a command of
  // "A&nalytik" on the first three sets.
  void ApplyArithmetic(int id, int index);
  void RunDataSetCommand(int id, int index);
  void RunAnalyticsCommand(int id);
  // The list dialogs: the number created, deleted or moved, -1 when refused or cancelled. A
  // positive askCount asks start and count (proposing askCount sets), 0 deletes set start.
  int AskNewDataSets(int position, int count);
  int AskDeleteDataSets(int start, int askCount);
  // Asks for the active data set, proposing set start; the new active index, -1 when cancelled.
  int ChooseActiveDataSet(int start);
  int AskMoveDataSets(int from, int length);
  // d = 2: X and Y of set index 1-D of equal length; else Z matched. Shows the refusal.
  bool CheckDimension(int index, int d);
  // Set index emptied (views told before and after, the data-set lists left as they are).
  void ClearDataSet(int index);
  // mask bits 1, 2, 4 (X, Y, Z) of source assigned to the same arrays of target with the copy
  // flags (mask 7 also gives comment and file name); with targetArray >= 0 only source array
  // mask to target array targetArray.
  void AssignArrays(int target, int source, int mask, int targetArray, uint32_t copyFlags);
  void SwapDataSets(int i, int j);
  // The sets of the list (and only they) get the name and the marked bit; the number named.
  int SetFileNames(const std::vector<int> &indexes, const char *name);
  void SetFileName(int index, const char *name);

  // --- Child windows (brelix_children.cpp) -----------------------------------------------------
  // The children in creation order; the next one is taken before a visit, so a visit may destroy
  // its window. The placeholder is skipped.
  void ForEachChild(const std::function<void(DMDIChild &)> &visit);
  // Walks the children with the query (codes in child_query.h) and answers it.
  ChildQuery &QueryChildren(ChildQuery &query);
  DMDIChild *FindChildById(int32_t id);
  // id 0: the current plot, else the only plot window.
  DMDIChild *GetPlotWindow(int32_t id);
  // n = -999: the topmost of the kinds; otherwise skips n matching windows (-1000: only the one
  // that has the focus).
  DMDIChild *FindChildOfKinds(uint32_t kinds, int n);
  DMDIChild *FindChildByCaption(uint32_t kinds, const char *text, int mode);
  // (caption, id) of each window of the kinds but excluded into the list at slot A; the count.
  int ListChildWindows(ClientRequest &request, int32_t kinds, int32_t excluded);
  DMDIChild *FindCommandWindow();
  // The command window (app/cmdwin): made with title at 500 x 200 in the current layer; found
  // or made (titled "Befehlseingabe", prompt written; a new one minimised without activation
  // when minimized); found or made, brought into view and running a command file or text.
  CmdFrame *CreateCommandWindow(const char *title);
  CmdFrame *GetCommandWindow(bool minimized = false, bool prompt = true);
  CmdFrame *OpenCommandWindow(bool runFile, const char *text);
  // Ctrl+B: hides the focused command window from the current layer, else shows it.
  void ToggleCommandWindow();
  // Appends text to the command window (made when missing); -1 while a stop is requested.
  int PrintToCommandWindow(const char *text);
  // A tool button's or an event link's command line in the command window.
  void RunToolButton(UserToolEntry &entry);
  void RunLinkedToolButton(UserToolEntry &entry);
  void CollectStacking(std::vector<StackEntry> &list);
  // 0 close check, 1 any changed, 2 mark saved, 3 mark loaded, 4 clear changed, 5 destroy.
  bool StateBroadcast(int operation, int32_t kinds);
  DMDIChild *FindDataViewShowing(int32_t value, int32_t flags);
  // The number of the current window (the current plot); set by notification 11712.
  int32_t CurrentWindowNumber() const { return currentWindow_; }
  void SetCurrentWindowNumber(int32_t id) { currentWindow_ = id; }
  int PlotRequestDiagram(ClientRequest &request, int32_t id);

  // Data-set notices to the windows.
  void NotifyDataSetChange(bool going, int index);
  void DataSetUpdated(int index) { NotifyDataSetChange(false, index); }
  void SelectDataSetInViews(int index);
  // References move: first, end (-1: the number of data sets), number; as IndexMove.
  void DataSetsShifted(int first, int end, int number);
  void DataSetRemoved(BrelixData *set, int index);
  // False as soon as a grid keeps its data set.
  bool GridsRelease(const std::vector<int> &selection);
  // Flags 1, 256, 512, 4, 16/32, 2, 8 in that order over the marked data sets (mask 2).
  void RefreshViews(uint32_t flags, bool clearMarks = false);
  void DataSetChanged(int index, bool withSharing);
  void DataSetRedraw(int index, bool withSharing);
  void RefreshAfterLoad(bool keepLists);
  void SetClientPalette(const ColorPalette &colours);
  void ResetPalette();

  // Activation; without a child the placeholder becomes the active one.
  void ActivateChild(platform::MdiChild *child);
  void ActivateWindow(platform::Handle window);
  bool EnsureActiveVisible(platform::MdiChild *child);
  void DestroyPlaceholder();
  platform::MdiChild *Placeholder() const;

  // Receivers of other parts of the program (client_services.h).
  ClientServices services;

  // The data-set title window (the toolbar's data-set field), when registered.
  void SetDataSetTitleWindow(platform::Handle window) { titleWindow_ = window; }
  // The text the title window shows for the active data set.
  std::string DataSetTitle() const;

  // State.
  bool IsModified() const { return modified_; }
  void SetModified(bool on) { modified_ = on; }
  bool ProjectLoaded() const { return projectLoaded_; }
  void SetProjectLoaded(bool on) { projectLoaded_ = on; }
  int CurrentLayer() const { return layers.Current(); }
  // The current layer as a window's layer index (layer n: n - 1; -1 for layer 0, which holds all).
  int CurrentLayerIndex() const { return layers.CurrentIndex(); }
  void SetCurrentLayer(int layer) { layers.SetCurrent(layer); }
  int ToolbarFlag() const { return toolbar_; }
  int StatusbarFlag() const { return statusbar_; }
  int PreviewLimit() const { return previewLimit_; }
  int StartupState() const { return startupState_; }
  void SetStartupState(int state) { startupState_ = state; }
  bool WaitCursor() const { return waitCursor_; }
  void SetWaitCursor(bool on);
  ColorPalette palette;
  FName importName, dataName;
  // The project file; it remembers the file's last write time (loaded = attached to it).
  TrackedFName projectName;

  // The last window number given out per kind.
  WindowIdCounters windowIds;

  // The nine window layers, and the user tool buttons with the event bindings and their queue.
  WindowLayers layers{*this};
  UserToolButtons toolButtons;
  // Posts WM_USER + 102 with the tool list to the main window (the general bar follows).
  void PostToolButtonsChanged();
  // Queues the events of every matching binding (null: data sets changed) and posts request 19
  // when one is due.
  void QueueEvent(const double *values);

  void UpdateFrameCaption();
  void SaveSettings();
  bool OpenEmptyImageWindow();
  // The command-line and dropped files queued at the frame, each opened by its action code;
  // plots and image windows are placed at the drop point when there is one (x -1: none). The
  // main window comes to the front first. -1 when the queue was empty, else the number of data
  // sets loaded.
  int OpenFilesByExtension(int mode, const platform::Point *drop = nullptr);

  // Message boxes (texts pass the product-name rewrite, except ShowDataSetError).
  int ShowError(const char *text);
  void ShowErrorCaption(const char *text, const char *caption);
  int AskUser(const char *text, const char *caption, unsigned type);
  void ShowDataSetError(platform::Window *owner, const char *text);

  // --- Requests of windows, dialogs and the command language (brelix_requests.cpp) ------------
  // Message 1144: 1000 handled, 1001 handled by a grid (request 16), 0 not handled.
  platform::LResult HandleRequest(int code, platform::LParam record);
  // Requests 0-2; false when not handled (no target dialog to ask with).
  bool HandleTransferRequest(TransferRequest &request, int code);
  // Request 13, sub-kind 6: only code 17 (window number) is answered.
  void AnswerOpticsRequest(ClientRequest &r) const;
  // Request 13, sub-kind 7: opens image windows and answers the windowless star codes itself,
  // hands every other code to the addressed image window (its view in the window slot).
  void RouteImageRequest(ClientRequest &r);
  platform::LResult OnDataSetsChanged(platform::WParam code, platform::LParam value);
  // The files in list order into new data sets until one fails; the number loaded.
  int ImportDroppedFiles(const std::vector<std::string> &files);
  // --- Text import (exchange/text/client_text_import.cpp) ---
  // The text file on the open handle into data sets, one per ordinate series; the outcome is in
  // the request (target -2 when the dialog was cancelled). options null: the remembered ones.
  void ImportTextFile(int handle, ImportRequest &request, FName &name, TextImportOptions *options);
  platform::LResult OnDataSetScroll(platform::Handle box, platform::LParam word);

  // --- Projects (app/project) -------------------------------------------------------------------
  // Null asks for the file; an empty name makes a new project (as template: splits the current
  // one off). True when the project was opened or made.
  bool OpenProject(const char *name, bool asTemplate);
  // Mode 0 save (null: under the current name, asking when there is none; empty: save as), 1 save
  // as a template, 2 crash save (a non-empty name is the file).
  bool SaveProject(const char *name, int mode);
  // True when the current project may be replaced.
  bool QueryCloseProject(const char *newName, bool splitOff);
  void NewFromDefaultTemplate();
  void SaveAsDefaultTemplate();
  void ToggleStartupTemplate();
  // Crash save after an escaped exception (SaveProject mode 2). True when saved.
  bool CrashSave();
  // The crash file name: the project file with "~.qpr", else "CrashSave.qpr" in the folder of
  // the last project name.
  std::string CrashSaveName() const;
  bool HasUnsavedData();
  bool ProjectLoading() const { return projectLoading_; }
  // One data set as a group of entries that starts with a type-29 entry; error text or null.
  const char *WriteDataSetEntry(xdfile &file, int index);
  // entry: its index, -1 for the next type-29 entry; target: in the index wanted (-2: the one
  // stored), out the data set that received the data. Error text or null.
  const char *ReadDataSetEntry(xdfile &file, int32_t entry, int32_t &target, bool keepLayout);
  // The project description: an EditorTextRecord and the RTF text. The description window
  // keeps it in step and sets descriptionChanged.
  BlockChain description;
  bool descriptionChanged = false;
  // The data set the next load goes to (-1: the active one).
  int32_t nextLoadTarget = -1;
  // The command window rebuilt from its project record (an open one is reused); error text or
  // null.
  const char *RestoreCommandWindow(const ProjectWindowRecord &record, xdfile &file);

  // Recent lists of section "Client": data files and their folders (group 0 of the recent
  // lists), projects (group 7).
  RecentProfile &recentFiles = RecentLists::Instance().FileMenu(0);
  RecentProfile &recentDirs = RecentLists::Instance().DirMenu(0);
  RecentProfile &recentProjects = RecentLists::Instance().FileMenu(RecentLists::kProjects);
  // Commands 15900-16155 of the recent lists (files, folders with their extra items, projects);
  // true when one of them was carried out.
  bool HandleRecentCommand(int id);
  // A recent file or folder command given as an offset from 15900 in the low byte of wParam (the
  // child windows' open-recent message); above 0 when handled.
  int HandleRecentFileCommand(platform::WParam wParam);
  // A recent folder (15920-15942): the import dialog "Datei-Import" opens in it and the file
  // chosen is imported; false when cancelled or not imported.
  bool OpenRecentDirectory(int id);

  // A scroll bar of the client area counts as present when its full state can be read.
  bool HasScrollBar(int bar) const;
  // Every child window redraws its frame (after the area scrolled).
  void RedrawChildFrames();

  // The client's context menu.
  const platform::Menu *ContextMenu() const { return contextMenu_.get(); }

  // --- Commands (brelix_commands.cpp) -----------------------------------------------------------
  // One row per command or id range: who carries it out (the client's own handler, or the
  // service's hook, or nothing here when run is null and the service is Count: an enabler only)
  // and its enabler rule (none: enabled while the command is there).
  struct CommandEntry {
    int first;
    int last;
    CommandService service = CommandService::Count;
    void (Brelix::*run)(int id) = nullptr;
    void (Brelix::*enable)(platform::CommandEnabler &) = nullptr;
    bool serviceEnabler = false; // the service's enabler hook decides
  };
  static const std::vector<CommandEntry> &CommandTable();
  static const CommandEntry *FindCommand(int id);
  // False when the client has no handler for the id.
  bool RunCommand(int id);
  // False when the command has no enabler rule here.
  bool EnableCommand(platform::CommandEnabler &ce);

  std::optional<platform::LResult> Respond(const platform::Message &m) override;
  bool CanClose() override;

  // "Diese Funktion ist noch nicht verfügbar!" for a command whose work is not built.
  void NotAvailable();

protected:
  void SetupWindow() override;

private:
  void ReadSettings();
  void AttachRecentLists(std::unique_ptr<SettingsKey> key);
  // The window that opened the file, or null.
  DMDIChild *OpenByCode(const std::string &file, int code,
                        std::optional<platform::Point> placement);
  void DefaultLayout(BrelixData &set, int index) const;
  void ShowDataSetInView(ClientRequest &r);
  platform::LResult ScriptRequest(ClientRequest &r);
  // Sub-kind 3 (brelix_window_requests.cpp): the requests to windows by number.
  void WindowRequest(ClientRequest &r);
  int32_t OpenViewRequest(int32_t count, const int32_t *indexes);
  int32_t FindWindowRequest(ClientRequest &r);
  // False when the show code is not served.
  bool ShowRequest(DMDIChild &window, int32_t code);
  void SetWindowColour(DMDIChild &window, int32_t colour);
  void DataSetOrderRequest(ClientRequest &r);
  void CopyDataSetRequest(ClientRequest &r);
  platform::LResult DataSetServiceRequest(ClientRequest &r);
  platform::LResult FindDataSetByName(ClientRequest &r);
  void CurveLayoutService(ClientRequest &r, BrelixData &set, int index);
  void ClipboardPutRequest(ClientRequest &r);
  void ClipboardGetRequest(ClientRequest &r);
  void ToolButtonRequest(ClientRequest &r);
  platform::LResult EvImportDropped(platform::WParam list, platform::LParam);
  platform::LResult EvChildActivity(platform::WParam id, platform::LParam child);
  platform::LResult EvForwardToChildren(platform::WParam wParam, platform::LParam lParam);
  platform::LResult EvFrameMoved(platform::WParam wParam, platform::LParam lParam);
  platform::LResult EvFocusRequest(platform::WParam wParam, platform::LParam lParam);
  platform::LResult EvMDIDestroy(const platform::Message &m);
  void RunService(CommandService service, int id, int argument = 0);
  void SelectByAltKey(int c);
  void CmProjectPopup(int);
  void CmChooseActiveDataSet(int);
  void CmDataSetDialog(int id);
  void CmThreeDataSets(int id);
  void CmNewWindow(int id);
  void CmOptics(int);
  void CmArrange(int id);
  void CmCloseChildren(int);
  void CmLayer(int id);
  void CmToolButton(int id);
  void CmBars(int id);
  void CmAltSelect(int id);
  void CmStartup(int id);
  void CmResetPalette(int);
  void CmRecent(int id);
  void CeAlways(platform::CommandEnabler &ce);
  void CeNever(platform::CommandEnabler &ce);
  void CeExit(platform::CommandEnabler &ce);
  void CeRecentProjects(platform::CommandEnabler &ce);
  void CeMoreThanOneSet(platform::CommandEnabler &ce);
  void CeShape(platform::CommandEnabler &ce);
  void CeBars(platform::CommandEnabler &ce);
  void CeLayer(platform::CommandEnabler &ce);
  void CeToolButton(platform::CommandEnabler &ce);
  std::optional<platform::LResult> CommandMessage(const platform::Message &m);
  platform::LResult EvTimer(platform::WParam wParam, platform::LParam lParam);
  platform::LResult EvTimerStart(platform::WParam wParam, platform::LParam lParam);
  platform::LResult EvDropFiles(platform::WParam wParam, platform::LParam lParam);
  platform::LResult EvContextMenu(platform::WParam wParam, platform::LParam lParam);
  platform::LResult EvDataSetScroll(platform::WParam wParam, platform::LParam lParam);
  platform::LResult EvRequest(platform::WParam wParam, platform::LParam lParam);
  platform::LResult EvOpenQueued(platform::WParam wParam, platform::LParam lParam);
  platform::LResult EvServiceMessage(const platform::Message &m);
  platform::LResult EvModelessClosing(platform::WParam wParam, platform::LParam lParam);
  platform::LResult EvNothing(platform::WParam wParam, platform::LParam lParam);
  platform::LResult EvSaveSettings(platform::WParam wParam, platform::LParam lParam);
  platform::LResult EvOpenRecent(platform::WParam wParam, platform::LParam lParam);
  platform::LResult EvStateAccess(platform::WParam wParam, platform::LParam lParam);
  platform::LResult EvLayer(platform::WParam wParam, platform::LParam lParam);
  platform::LResult EvProjectMenuMerge(platform::WParam mode, platform::LParam menu);
  std::optional<platform::LResult> MouseMessage(const platform::Message &m);

  int activeDataSet_ = 0;
  int secondaryIndex_ = -1;
  platform::Handle titleWindow_ = 0;
  bool modified_ = false;
  bool projectLoaded_ = false;
  bool projectLoading_ = false;
  friend class ProjectLoader;
  int toolbar_ = 1;
  int statusbar_ = 1;
  int previewLimit_ = 10000;
  int startupState_ = 0;
  platform::Point dragPoint_{};
  bool waitCursor_ = false;
  std::unique_ptr<platform::Menu> contextMenu_;
  int32_t currentWindow_ = 0;
  int32_t transferOptions_ = 8; // shared by the transfer dialogs
  platform::Handle placeholder_ = 0;
  // The caption handed to a script by request 1002, kept until the next one.
  std::string requestCaption_;
};

// Whether file is an xdf file with a project header entry.
bool FileHoldsProject(const std::string &file);

// Requests 1022-1026 of the data sets answered by the export (exchange/targets/client_export.cpp).
void InstallExportRequests(Brelix &client);

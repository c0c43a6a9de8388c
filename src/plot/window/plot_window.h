#pragma once
// The client area of a plot window: a page of paper with any number of diagrams, one of them
// current, an undo list of diagram snapshots in time order, the caption and close query, and
// one drawing routine (DrawAll) for the screen, printers and metafiles.

#include "diagram/list/diagram_list.h"
#include "plot/draw/diag_window.h"
#include "plot/window/plot_load_options.h"
#include "ui/files/fname.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Axis;
class ColorPicker;
class Curve;
class Diagram;
class IndexList;
struct ElementRef;
class xdfile;
struct GridTransfer;
struct TransferRequest;
namespace platform {
struct DroppedFiles;
}
struct PlotSettings;
namespace platform {
class CommandEnabler;
class Menu;
class Printer;
} // namespace platform

// Commands of this Part's window.
inline constexpr int CM_PLOT_UNDO = 6830;
inline constexpr int CM_PLOT_REDO = 6831;
inline constexpr int CM_PLOT_UNDO_LEVELS = 6833;
inline constexpr int CM_PLOT_NEW = 6811;
inline constexpr int CM_PLOT_PRINT = 6846;
inline constexpr int CM_METAFILE_CLIPBOARD = 6826;
inline constexpr int CM_PLOT_LOAD = 6812;
inline constexpr int CM_PLOT_SAVE = 6813;
inline constexpr int CM_PLOT_LOAD_ELEMENTS = 6814;
// The document group of plot files in the recent lists.
inline constexpr int kPlotRecentGroup = 5;
inline constexpr int CM_METAFILE_FILE = 6824;
inline constexpr int CM_METAFILE_CLIPBOARD_FINE = 6827;
inline constexpr int CM_METAFILE_FILE_FINE = 6825;
// The property dialogs of the current diagram and of the plot.
inline constexpr int CM_SIZE_LAYOUT = 6900;
inline constexpr int CM_ARRANGE = 6901;
inline constexpr int CM_LABELS = 6902;
inline constexpr int CM_LEGEND = 6903;
inline constexpr int CM_FONT = 6912;
inline constexpr int CM_PLOT_LAYOUT = 6915;
inline constexpr int CM_FREE_TEXTS = 6742;
inline constexpr int CM_POLYNOMIALS = 6743;
inline constexpr int CM_CURVE_DISPLAY = 6711;
inline constexpr int CM_AXES = 6941;
inline constexpr int CM_COLOUR_SCALES = 6944;
inline constexpr int CM_EXTRA_DATA = 6723;
inline constexpr int CM_ERROR_BARS = 6744;
inline constexpr int CM_ASSIGN_CURVES = 6748;
inline constexpr int CM_AXIS_GROUPS = 6946;

// Commands of the curve list (menu "&Kurven").
inline constexpr int CM_RULE_COLOURS = 6775; // to CM_RULE_WIDTH: the template rule bits
inline constexpr int CM_RULE_WIDTH = 6779;
inline constexpr int CM_ALL_LINES_ON = 6785;
inline constexpr int CM_ALL_LINES_OFF = 6786;
inline constexpr int CM_ALL_SYMBOLS_ON = 6788;
inline constexpr int CM_ALL_SYMBOLS_OFF = 6789;
inline constexpr int CM_ALL_SYMBOL_SIZE = 6790;
inline constexpr int CM_ALL_SYMBOLS_FILLED = 6791;
inline constexpr int CM_ALL_SYMBOLS_OPEN = 6792;
inline constexpr int CM_ALL_EDGE_COLOUR = 6793;
// The colour popup of CM_ALL_EDGE_COLOUR.
inline constexpr int kEdgeColourPickerId = 13586;

class PlotWindow : public DiagWindow {
public:
  // The types of the plot's save dialog.
  static constexpr char kSaveFilter[] =
      "Diagrammdateien (*.qgm)|*.qgm|Datensätze (*.xdf)|*.xdf|Alle Dateien (*.*)|*.*|";
  // count < 0: |count| diagrams, each flagged as added by the program; diagrams are owned.
  PlotWindow(platform::Window *parent, const char *title, int count = 0,
             Diagram **diagrams = nullptr);
  ~PlotWindow() override;

  std::optional<platform::LResult> Respond(const platform::Message &m) override;
  bool CanClose() override;
  // Writes section "PlotWin": the view options, the undo depth and the plot file name as
  // "RcntDir". False when the section cannot be opened.
  bool SaveWinSettings();

  // ---- diagrams ----
  int32_t AddDiagram(Diagram *diagram, int flag, const char *comment, int32_t position);
  bool SetCurrentDiagram(int32_t index, int redraw);
  void Clear();
  void RemoveDiagram(int32_t index, bool keepForUndo);
  Diagram *BeginChangeCurrent();
  void PrepareDialogChange(Diagram *diagram);
  void MarkAllChanged();
  DiagramList &Diagrams() { return list_; }
  DiagramList &UndoList() { return undo_; }
  int32_t CurrentIndex() const { return list_.CurrentIndex(); }

  // ---- property dialogs (plot_prop_commands.cpp) ----
  // Each runs its dialog modally on the current diagram (nothing without one); the stores made
  // meanwhile become one undo step per changed diagram. The dialog's end code, 0 when none ran.
  int CmSizeLayout();
  // focus: 0 the title edit, 1 the caption edit, -1 none.
  int CmLabels(int focus);
  // line: the legend line of the legend dialog's line request (-1: the first curve).
  int CmLegend(int line);
  int CmTexts(int curve, int text);
  int CmPolynomials(int curve);
  // The axes from axis (-1: the first) on page 0 scaling, 1 labels.
  int CmAxes(int axis, int page);
  // The curves from curve on page code page (0, or CurvePageColourCoding for the colour scales).
  int CmCurveDisplay(int curve, int page);
  // Error bars and vectors of the curves from curve on; the curves' extra data arrays.
  int CmErrorBars(int curve);
  int CmExtraData();
  // The axis groups; the assignment of curves to them (starting at group 0).
  int CmAxisGroups();
  int CmAssignCurves();
  // The page and the base font of the whole plot; the arrangement of its diagrams.
  int CmPlotLayout();
  int CmFont();
  bool CmArrange();

  // ---- element commands and mouse actions (plot_elements.cpp) ----
  // Opens the property dialog of the element; false when it has none.
  bool EditElement(const ElementRef &element);
  // Deletes the marked element (ask: with the question; diagrams and curves wait for their
  // data editors); false when nothing was deleted.
  bool DeleteMarked(bool ask);
  using DiagWindow::DeleteMarked; // the element's delete alone
  // The whole plot onto the clipboard as "Brelix-Plot"; false on any failure, no message.
  bool CopyPlotToClipboard();
  // A plot, a diagram or an element from the clipboard; false when nothing was pasted.
  bool Paste(bool showErrors);
  // Marks a diagram (kind 1), curve (32) or axis (8) chosen from a list; false on cancel.
  bool MarkFromList(int kind);
  // The diagram at a window point: mode -1 the current one when it holds the point; else the
  // first that does (mode 0 with, other modes without the current one); -1 for none.
  int32_t DiagramAt(platform::Point point, int mode);
  // A pasted plot's automatic title ("Plot " digits rest) rebuilt from the window's former
  // title; other titles come back unchanged. At most 80 characters.
  static std::string PastedPlotTitle(const std::string &former, const std::string &pasted);

  // ---- diagram management (diagram_management.cpp) ----
  void CmSelectDiagram();
  // A single choice of the plot's diagrams; the index, -1 for an empty plot or cancel.
  int32_t AskDiagram(const char *prompt, const char *caption);
  void CmNewDiagram();
  // Auto-scales, appends and notifies; an error is shown and the diagram deleted (null).
  Diagram *AddNewDiagram(Diagram *diagram);
  // A diagram of kind 2 or 3 from the defaults of "Diag2D" or "Diag3D", added to the plot.
  Diagram *NewDiagramFromProfile(int kind, int form);
  // The diagram alone, not added (new_diagram.h's, which the member above hides).
  static Diagram *NewDiagramFromProfile(int type, int form, platform::Window *window);
  void CmDeleteDiagrams();
  void CmSortDiagrams();
  void CmComment();
  // 1 OK, 0 "&Alle ok", -1 cancel, -2 no such diagram.
  int EditComment(int32_t index, bool moreFollow);
  void CmSaveDiagrams();
  // Writes the chosen diagrams (kind 22084 as templates, else 12612) into a file asked for.
  bool SaveDiagrams(const std::vector<int32_t> &indexes, bool asTemplate);
  // Object indexes of file (negative ones skipped) appended with their comments; null or the
  // first error.
  const char *LoadSelectedDiagrams(xdfile &file, const std::vector<int32_t> &indexes,
                                   int options);
  // The chosen axis of the current diagram (axisId in: the preset, -1 the marked axis or 0;
  // out: the choice); null without axes or on cancel.
  Axis *AskTargetAxis(int32_t &axisId, const char *prompt, const char *caption);
  void CmAutoScaleAll();
  void CmSwapXY();
  void CmAxisStyle(int command);
  // The check box of the save-diagrams dialog, kept from one save to the next.
  static bool SaveAsTemplateChoice();
  static void SetSaveAsTemplateChoice(bool on);

  // ---- window commands (plot_commands.cpp) ----
  // Opens the context menu at a client point (-1/-1: at the client origin).
  void ShowContextMenu(platform::Point client);
  // The context menu as it would open now (tests and pictures).
  std::unique_ptr<platform::Menu> BuildContextMenu(platform::Point client);
  // Runs a command as the menu does: this window, then the frame and the main window.
  void RunCommand(int id);
  bool PreProcessMessage(const platform::Message &m) override;

  // ---- undo ----
  bool Undo();
  bool Redo();
  // The undo and redo items' texts; empty when the item is disabled.
  std::string UndoText() const;
  std::string RedoText() const;
  bool AskUndoLevels();
  void CommitSnapshot(Diagram *d) override;

  // ---- caption and closing ----
  bool AskSaveFirst(const char *question);
  // At most 79 characters, in one buffer shared by all callers.
  const char *CaptionText(const char *prefix, bool withNumber) const;
  virtual void UpdateCaption(const char *text);
  void NewPlot();
  bool IsModified() const { return Changed(); }
  void SetModified(bool m) { SetChanged(m); }
  // ---- the command language (plot_requests.cpp) ----
  // mode 0 switches redrawing off, others on; a redraw missed meanwhile is done unless mode is
  // 2. True when redrawing was on.
  bool SetRedraw(int32_t mode);

  // ---- the client's data sets ----
  // A notice of the main client (message 1145): 17 the sets were renumbered (record: the move),
  // 8 a set's arrays changed, 14 a set is going (record: the set), 15 asks whether a curve draws
  // the set (1 when one does). Curves that draw a set borrow its arrays: they follow its number,
  // its shape and go with it.
  int DataSetChanged(int code, platform::LParam record);

  // ---- curve data (plot_curve_data.cpp) ----
  // A curve of the current diagram from a one-choice list (preset: index when >= 0, else the
  // marked curve); caption null: "Kurvenauswahl". The index chosen goes into index.
  Curve *AskCurve(int32_t &index, const char *prompt, const char *caption);
  // Curves of diagram (< 0: the current one, written back) by list mode (0 all, 1 and the
  // template, 2 referencing a data set); false when none was chosen or there were none.
  bool AskCurves(IndexList &chosen, int32_t &diagram, int mode, const char *prompt);
  // Closes the data editors of the curve (-1: every curve) of diagram (-1: every diagram);
  // with ask each editor holding changes may refuse first, and then none is closed.
  bool CloseCurveEditors(int32_t diagram, int32_t curve, bool ask = true);
  // Stops a drag and forgets the marked element (it may name a curve that moves or goes).
  void StopMarking();
  // Deletes a curve, stopping a drag that may name it.
  void DeleteCurve(Diagram &d, int32_t index);
  void EditCurveData(int32_t diagram, int32_t index);
  // An editor's request (message 1164): its result for the record's param.
  int32_t CurveEditorRequest(int code, GridTransfer &record);
  // Message 1215 of the data-set lists: phase 0 asks whether a drop is taken (3 copies with
  // Ctrl, else 2 refers), phase 1 drops the record's data sets as curves into the diagram under
  // its point (a new one from the settings when the plot has none); other phases 8.
  platform::LResult DropDataSets(platform::WParam phase, platform::LParam record);
  // The arrays of a fetched data set into the curve: null, or the error text.
  const char *TakeTransferData(Curve &c, const TransferRequest &record, bool reference);
  // The source's X, Y, Z as copies into target (withExtras: its error and vector data too).
  static void CopyData(Curve &target, const Curve &source, bool withExtras);
  // Menu commands 6713 (and 6680 for the marked curve), 6714, 6715/6716, 6717, 6718/6719,
  // 6720/6721.
  void CmEditCurve();
  void CmEditMarkedCurve();
  void CmSwapCurveXY();
  void CmReplaceFromDataSet(bool reference);
  void CmDereferenceCurves();
  void CmStoreInDataSets(bool moveOut);
  void CmCopyFromCurve(bool withExtras);

  // ---- curve list, template and styles (plot_curve_list.cpp) ----
  // A new curve in the current diagram: kind 0 2-D, 1 3-D (both over a unit ramp from the
  // program-wide X start), 2 a duplicate of curve source. Then one template rule step.
  Curve *NewCurve(int kind, bool reference, int32_t source);
  // One step of the template rules on the diagram's template (none: nothing).
  void AdvanceTemplate(Diagram &d);
  // The template on the chosen curves of the current diagram, one rule step after each; the
  // number of curves changed.
  int32_t ApplyTemplateTo(const IndexList &chosen);
  // Commands 6785-6793 with the percent (6790) or the colour (6793).
  void SetStyleForAll(int id, int32_t value);
  uint16_t TemplateRules() const { return templateRules_; }
  void SetTemplateRules(uint16_t rules) { templateRules_ = rules; }
  // Menu commands 6746, 6747, 6749, 6782, 6770, 6771, 6772, 6773, 6775-6779, 6780, 6785-6793.
  void CmDeleteCurves();
  void CmNewCurve();
  void CmCurveOrder();
  void CmToggleIndexing();
  void CmTemplateFromCurve();
  void CmTemplateFromFile();
  void CmApplyTemplate();
  void CmDeleteTemplate();
  void CmToggleTemplateRule(int id);
  void CmRunTemplateRules();
  void CmStyleForAll(int id);
  // The popup of CM_ALL_EDGE_COLOUR, made at its first use; null before.
  ColorPicker *EdgeColourPicker() const { return edgePicker_; }

  // ---- storage (plot_storage.cpp) ----
  // Options of LoadFromXdf and LoadDiagrams.
  enum : int {
    // Curves that reference a data set keep its number and no arrays (projects).
    kLoadDataSetReferences = 1,
  };
  // The page settings as the plot-settings record holds them, and back.
  PlotSettings PageSettings() const;
  void ApplyPageSettings(const PlotSettings &settings);
  // The plot-settings record with the number of diagrams, then every diagram with its comment
  // in list order; stops at the first error.
  const char *WritePlot(xdfile &file);
  // A whole plot from the current entry of file (a plot-settings record): the settings, then the
  // diagrams they announce in place of the window's; the plot is unchanged afterwards.
  const char *LoadFromXdf(xdfile &file, int options);
  // count diagram records from object index first on, appended with their comments; a failed
  // read drops that diagram and ends, the ones before it stay.
  const char *LoadDiagrams(xdfile &file, int32_t first, int32_t count, int options);

  // ---- plot files (plot_files.cpp) ----
  // Asks AskSaveFirst, then reads the plot of name (the open dialog without one) through the
  // plot file name; index as ReadPlot. True when a plot was read.
  bool LoadPlotFile(const char *name, int32_t index);
  // Reads plot-settings object index (0 to count - 1 directly, -2 the last, others ask) and,
  // unless settingsOnly, its diagrams; a file without plot settings loads all its diagrams.
  // Errors are shown as file errors of name; the plot keeps what was read before them.
  bool ReadPlot(xdfile &file, const char *name, bool settingsOnly, int32_t index);
  // Asks the file and the comment, writes the plot; true when it was saved.
  bool SavePlot();
  // The plot of plot-settings object index replaces the plot (insert: a pasted plot that
  // leaves the window modified and without a file). Null, "" when cancelled, or the error.
  const char *PasteOrInsertPlot(xdfile &file, int32_t index, bool insert);
  // A recent-file or recent-folder command of the plot files' group.
  bool OpenRecent(int command);
  void CmLoadPlot();
  void CmSavePlot();
  void CmLoadElements();

  // ---- plot elements from files (plot_elements.cpp) ----
  PlotLoadOptions &LoadOptions() { return loadOptions_; }
  // Opens name for reading through the element file name, asks what to load (unless a series
  // remembered it) and loads it. False when nothing was loaded (also on cancel).
  bool LoadElementsFromFile(const char *name, int32_t diagramIndex);
  // Loads from the open handle as options say (fileKind: the detected FileKind).
  void LoadElements(int handle, const char *name, PlotLoadOptions &options, int fileKind);
  // Each dropped file as plot elements into the diagram under the drop point.
  void LoadDroppedFiles(const platform::DroppedFiles &drop);
  // mode 2: object index of the file as one element; other modes: the file's diagrams.
  void LoadXdfObject(int mode, int32_t index, const char *fileName);
  // ---- curves from data files (curves_from_file.cpp) ----
  // Curves from the open handle of a data file of fileKind into diagram diagramIndex (a new
  // one from the profile when there is none): targetCurve -n makes at most n new curves, an
  // index replaces that curve's data. The number of curves made; errors are shown.
  int LoadCurvesFromFile(int handle, int fileKind, const char *name, int32_t diagramIndex,
                         int32_t targetCurve);
  // "Aus Datei &laden...": asks the file, then new data for curve (-1: a new curve) of diagram
  // (kCurrentDiagram: the current one; an index that names none: a new diagram from the
  // settings, which becomes the current one). The number of curves made.
  static constexpr int32_t kCurrentDiagram = -2;
  int LoadCurveDataFromFile(int32_t curve, int32_t diagram = kCurrentDiagram);
  // Opens fileName (the open dialog under title without one) through name for reading: the
  // handle, 0 or less on failure (shown as a file error) or cancel.
  int OpenFileForImport(FName &name, const char *fileName, const char *title);

  // ---- view ----
  uint32_t GetStateWord() const;
  void SetStateWord(uint32_t word);
  int OutlineMode() const { return outlineMode_; }
  void SetOutlineMode(int m) { outlineMode_ = m; }
  bool Indexing() const { return indexing_; }
  void SetIndexing(bool on) { indexing_ = on; }
  bool ShowPrintable() const { return showPrintable_; }
  void SetShowPrintable(bool on) { showPrintable_ = on; }
  bool Zoom() const { return zoom_; }
  void SetZoom(bool on) { zoom_ = on; }
  bool PartialRepaint() const { return partialRepaint_; }
  bool Printing() const { return printing_; }
  void SetPrinting(bool on) { printing_ = on; }
  bool HasFile() const { return hasFile_; }
  void SetHasFile(bool on) { hasFile_ = on; }
  FName &PlotFileName() { return plotName_; }
  FName &ElementFileName() { return elementName_; }
  FName &MetafileName() { return metafileName_; }
  void SetFileDirectory(const char *path, int which);
  void SetPlotFilter(bool saving);
  // Request code with its record to the main client; the client's answer.
  platform::LResult SendClientRequest(int code, void *record);
  // "Diagramm %d" (with its title) per diagram; the number of diagrams.
  int32_t ListDiagrams(std::vector<std::string> &out) const;

  // ---- drawing, printing, export (plot_draw.cpp) ----
  // outputRect: the whole device area; fitRect (or null): the part the page goes into.
  void DrawAll(platform::DeviceContext &dc, bool erase, const platform::Rect &paintRect,
               const platform::Rect &outputRect, const platform::Rect *fitRect);
  bool CheckPaperFormat(platform::Rect &printRect, platform::DeviceContext &dc);
  bool Print();
  // Bit 0: to a file (else the clipboard); bit 1: high resolution.
  bool ExportMetafile(int mode);
  // The metafile's frame and its output rectangle for a mode (the checks of the units rule).
  static int MetafileUnits(double pageMm, bool fine);
  // The whole page's size in pixels as the window shows it unzoomed; empty without a window.
  platform::Size ShownPageSize();
  // Forgets that a drawing error was reported (tests).
  static void ResetErrorReport();

protected:
  void SetupWindow() override;
  bool HitElement(platform::Point logical, ElementHit &hit) override;
  void OnButtonUp(unsigned flags, platform::Point p) override;
  void OnMouseMove(unsigned flags, platform::Point p) override;
  bool OnKey(int key) override;

private:
  platform::LResult EvPaint(const platform::Message &m);
  // The frame's save-settings broadcast.
  platform::LResult EvSaveSettings(const platform::Message &m);
  platform::LResult EvDataSetNotice(const platform::Message &m);
  platform::LResult EvEditorRequest(const platform::Message &m);
  int32_t MarkedCurveIndex() const;
  bool ChooseCurves(IndexList &chosen, const Diagram &d, int mode, const char *caption,
                    const char *prompt, bool single, int32_t preset);
  Curve *FindCurveByEditor(const void *editor, Diagram **owner) const;
  bool CloseChosenEditors(const IndexList &chosen);
  void ShowCurveError(const std::string &prefix, const char *text);
  platform::LResult EvDropFiles(const platform::Message &m);
  platform::LResult EvDropDataSets(const platform::Message &m);
  platform::LResult EvLoadXdfObject(const platform::Message &m);
  platform::LResult EvRecentCommand(const platform::Message &m);
  // The parts of kinds 1 to 3 from an open xdf file.
  void LoadSettingsFrom(xdfile &file, const char *name);
  void LoadDiagramsFrom(xdfile &file, const char *name, PlotLoadOptions &options);
  void LoadPartsFrom(xdfile *file, int handle, const char *name, PlotLoadOptions &options,
                     int fileKind);
  void CmUndo();
  void CmRedo();
  void CmUndoLevels();
  void CmPrint();
  void CmMetafile(int id);
  void CmPropertyCommand(int id);
  // plot_commands.cpp
  void CmPageOrientation(int id);
  void CmFileNamePosition(int id);
  void CmDescription();
  void CmDefaultPalette();
  void CmPlotObject();
  void CmFileInfo();
  void CmOutline();
  void CmOutlineAll();
  void CmAspect(int id);
  void CmZoom();
  void CmShowPrintable();
  void CmHelpWindow();
  void CmTargetDiagram();
  void CmStoreDefaults();
  void CmCaptureRange();
  void CmHitTolerance();
  void CmCopyReadout();
  // The curve-data commands with their variant by id.
  void CmCurveDataCommand(int id);
  void CmCurveFromFile();
  void CeReferencingCurve(platform::CommandEnabler &ce);
  void CeTwoCurves(platform::CommandEnabler &ce);
  void CeTemplate(platform::CommandEnabler &ce);
  void CeCurvesAndTemplate(platform::CommandEnabler &ce);
  void CeTemplateRule(platform::CommandEnabler &ce);
  void CeIndexing(platform::CommandEnabler &ce);
  void EdgeColourPicked();
  platform::LResult EvRepaint(const platform::Message &m);
  platform::LResult EvQuickSelect(const platform::Message &m);
  platform::LResult EvRButtonDown(const platform::Message &m);
  platform::LResult EvContextMenu(const platform::Message &m);
  void CeTwoDiagrams(platform::CommandEnabler &ce);
  void CeMarked(platform::CommandEnabler &ce);
  void CePasteable(platform::CommandEnabler &ce);
  void CePortrait(platform::CommandEnabler &ce);
  void CeLandscape(platform::CommandEnabler &ce);
  void CeFileNamePosition(platform::CommandEnabler &ce);
  void CeOutline(platform::CommandEnabler &ce);
  void CeAspect(platform::CommandEnabler &ce);
  void CeZoom(platform::CommandEnabler &ce);
  void CeShowPrintable(platform::CommandEnabler &ce);
  // plot_elements.cpp
  void CmEdit();
  void CmElementText();
  void CmCopy();
  void CmCut();
  void CmDelete();
  void CmPaste();
  void CmCopyPlot();
  void CmMarkFromList(int id);
  platform::LResult EvDoubleClick(const platform::Message &m);
  // Zooms an axis group of the current (or first fitting) diagram to the rubber band.
  void ZoomToRubberBand(unsigned keyFlags);
  // Enablers: the plot holds a diagram; the current diagram holds a curve.
  void CeAnyDiagram(platform::CommandEnabler &ce);
  void CeCurves(platform::CommandEnabler &ce);
  // The current diagram holds a curve or a curve template.
  void CeCurvesOrTemplate(platform::CommandEnabler &ce);
  void CeUndo(platform::CommandEnabler &ce);
  void CeRedo(platform::CommandEnabler &ce);
  // The undo entry of the current diagram that counts, -1 for none.
  int32_t CountingUndo() const;
  void RefreshCurrent();
  // Drops the change entries of diagram d (null: of every diagram).
  void DropUndoOf(const Diagram *d);
  // Page, font and number characters of section "Plot".
  void ReadSettings();

  DiagramList list_;
  DiagramList undo_;
  int outlineMode_ = 0;
  bool indexing_ = false;
  bool showPrintable_ = true;
  bool zoom_ = false;
  bool partialRepaint_ = false;
  bool printing_ = false;
  uint16_t templateRules_ = 15;
  bool hasFile_ = false;
  FName plotName_, elementName_, metafileName_;
  bool drawing_ = false;
  PlotLoadOptions loadOptions_;
  ColorPicker *edgePicker_ = nullptr; // a child of the window
};

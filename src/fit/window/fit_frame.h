#pragma once
// FitFrame: the MDI child (ids 10302-15301) that holds one curve fit: the data being fitted, the
// model, the model and difference curves on the simulation grid, the weights, the two modeless
// dialogs of the fit and the curve styles of its three slots. Its client window is a FitWindow.
//
// The model, parameter-dialog and fit-model-file operations are defined with their dialogs
// (src/fit/dialogs, src/fit/files); the frame only calls them.

#include "app/mdi/dmdi_child.h"
#include "base/array/arry.h"
#include "exchange/text/text_import.h"
#include "ui/files/fname.h"

#include <cstdint>
#include <memory>
#include <string>

class Brelix;
class Curve;
class FitDialog;
class FitModel;
class FitSubDialog;
class FitWindow;
class PlotWindow;
class Diagram;
class SettingsKey;
struct FitPlotTarget;
class xdfile;
struct ChildQuery;
struct ClientRequest;
struct FitSubRange;
struct RequestSlot;

inline constexpr int kFitMenuWithModel = 9300;
inline constexpr int kFitMenuNoModel = 9301;
inline constexpr int kFitPopupNoModel = 9304;
inline constexpr int kFitPopupWithModel = 9305;
inline constexpr int kFitIconId = 9399;
inline constexpr int kFitWindowIdBase = 10302;
inline constexpr int kFitMruGroup = 4;
inline constexpr int kFitCaptionRoom = 170;
inline constexpr int kFitCommentRoom = 80;
// An object of a file that a fit window cannot take.
inline constexpr char kFitObjectRefused[] =
    "Objekte dieses Typs können nicht in Fits verwendet werden!";
inline constexpr uint16_t kFitSaveVersion = 1; // with the second word 1: 65537
// Whether projects hold the fit; the window kind then also rebuilds fit windows from projects.
inline constexpr bool kFitProjectEntries = true;
// Mode bits of ReadFit: take stored data without asking, ask before taking them, restore the
// window's state as a project keeps it.
inline constexpr int32_t kFitReadTakeData = 1;
inline constexpr int32_t kFitReadAskData = 2;
inline constexpr int32_t kFitReadRestoreWindow = 4;

// Commands the frame answers itself.
inline constexpr int CM_FIT_RECOMPUTE = 9309;
inline constexpr int CM_FIT_OPEN = 9311;
inline constexpr int CM_FIT_SAVE = 9312;
inline constexpr int CM_FIT_SAVE_AS = 9313;
inline constexpr int CM_FIT_FILE_INFO = 9314;
inline constexpr int CM_FIT_CHOOSE_MODEL = 9315;
inline constexpr int CM_FIT_LOAD_MODEL = 9316;
inline constexpr int CM_FIT_DATA_FILE = 9318;
inline constexpr int CM_FIT_COPY_SET = 9319;
inline constexpr int CM_FIT_REFERENCE_SET = 9320;
inline constexpr int CM_FIT_EXPORT_MODEL = 9322;
inline constexpr int CM_FIT_EXPORT_DIFFERENCE = 9323;
inline constexpr int CM_FIT_EXPORT_DATA = 9324;
inline constexpr int CM_FIT_PLOT_OBJECT = 9325;
inline constexpr int CM_FIT_PLOT_OPTIONS = 9330;
inline constexpr int CM_FIT_PLOT = 9331;
inline constexpr int CM_FIT_PLOT_AGAIN = 9332;
inline constexpr int CM_FIT_PRINT = 9350;
inline constexpr int CM_FIT_PARAMETERS = 9358;
inline constexpr int CM_FIT_EDIT_FUNCTION = 9359;
inline constexpr int CM_FIT_WEIGHTS = 9360;
inline constexpr int CM_FIT_RANGE = 9361;
inline constexpr int CM_FIT_COMMENT = 9362;
inline constexpr int CM_FIT_SIMULATION = 9364;
inline constexpr int CM_FIT_LOG_X = 9366;
inline constexpr int CM_FIT_LOG_Y = 9367;
inline constexpr int CM_FIT_RESCALE = 9370;
inline constexpr int CM_FIT_FIXED_LIMITS = 9371;
inline constexpr int CM_FIT_AUTO_LAYOUT = 9372;
inline constexpr int CM_FIT_AXES = 9373;
inline constexpr int CM_FIT_CURVES = 9374;
inline constexpr int CM_FIT_CLIP_MODEL = 9377;
inline constexpr int CM_FIT_CLIP_DIFFERENCE = 9378;
inline constexpr int CM_FIT_CLIP_DATA = 9379;
inline constexpr int CM_FIT_COPY = 9380;
inline constexpr int CM_FIT_PASTE = 9381;
inline constexpr int CM_FIT_SHOW_MODEL = 9382;
inline constexpr int CM_FIT_MODEL_CURVE = 9383;
inline constexpr int CM_FIT_DIFFERENCE_CURVE = 9384;
inline constexpr int CM_FIT_EXACT_LIMITS = 9385;
inline constexpr int CM_FIT_HELP = 11702;
inline constexpr int kFitAccelerators = 9300;
inline constexpr int CM_FIT_DLG_WEIGHTS = 9611;
inline constexpr int CM_FIT_DLG_RANGE = 9612;
inline constexpr int CM_FIT_DLG_SIMULATION = 9615;

// Posted to the frame: places its range dialog at the packed position in lParam.
inline constexpr uint32_t kMsgFitPlaceRangeDialog = platform::WM_APP + 9612;
// Places the open fit-parameter dialog at its offset from the frame.
inline constexpr uint32_t kMsgFitPlaceParameterDialog = platform::WM_USER + 126;

// Data kinds.
enum FitDataKind : int16_t {
  FitDataCopy = 0,      // copy of client data set n
  FitDataReference = 1, // reference to client data set n
  FitDataModelFile = 2, // read from a fit-model file
  FitDataFile = 3,      // read from a data file or a project's data set
  FitDataOwn = 4,       // default data, or data whose set no longer fits
};

// Display flags.
inline constexpr int16_t kFitShowModel = 1;
inline constexpr int16_t kFitShowDifference = 2;
inline constexpr int16_t kFitSaveData = 4;
inline constexpr int16_t kFitDataIsCopy = 8;

// Pending work.
inline constexpr uint32_t kFitModelStale = 1;
inline constexpr uint32_t kFitRescale = 2;

// Invalid-value flags (-1 = check due).
inline constexpr int32_t kFitCheckDue = -1;
inline constexpr int32_t kFitInvalidX = 1;
inline constexpr int32_t kFitInvalidY = 2;
inline constexpr int32_t kFitInvalidWeights = 8;

// Simulation modes (n > 0: n points between the bounds).
inline constexpr int32_t kSimAtData = 0;
inline constexpr int32_t kSimAuto = -1;
inline constexpr int32_t kSimAutoAtData = -2;
// The most points the range dialog accepts; a stored count beyond it is a damaged record.
inline constexpr int32_t kMostSimulationPoints = 0x1FFFFFFF;

// Weight modes (negative: computed and current).
enum FitWeightMode : int16_t {
  FitWeightNone = 0,
  FitWeightInverse = 1,
  FitWeightExp = 2,
  FitWeightIndividual = 3,
};

// ChooseDataSet's choices (n >= 0: data set n).
inline constexpr int32_t kFitDefaultData = -5;
inline constexpr int32_t kFitAskSetAndReference = -4;
inline constexpr int32_t kFitAskSet = -3;
inline constexpr int32_t kFitOwnSet = -2;
inline constexpr int32_t kFitCurrentSet = -1;

// The block from the data set index to the plot options, stored as one piece in .fmo files.
struct FitFrameBlock {
  static constexpr int kSize = 32;
  int32_t dataSetIndex = -1;
  int32_t simulationMode = kSimAuto;
  double simulationLower = 0;
  double simulationUpper = 0;
  int16_t weightMode = FitWeightNone;
  int16_t arrayCount = 2;
  int16_t displayFlags = kFitSaveData;
  int16_t plotOptions = 1;

  void Write(uint8_t *p) const;
  void Read(const uint8_t *p);
  // Whether the simulation mode is one the window can set.
  bool SimulationModeValid() const {
    return simulationMode >= kSimAutoAtData && simulationMode <= kMostSimulationPoints;
  }
};

class FitFrame : public DMDIChild {
public:
  // The types of the fit model's file dialogs.
  static constexpr char kModelFilter[] =
      "Fit-Modell (*.fmo)|*.fmo|Daten (*.xdf)|*.xdf|Alle Dateien  (*.*)|*.*|";
  // A new window: its id from counter (the fit range); file (may be null) is opened at set-up.
  FitFrame(platform::MdiClient *client, int32_t *counter, const char *file = nullptr);
  // A window from a project record, with the record's id.
  FitFrame(platform::MdiClient *client, int32_t windowId);
  ~FitFrame() override;

  FitWindow &Window() { return *window_; }
  const FitWindow &Window() const { return *window_; }

  // ---- state ----
  Arry &DataX() { return dataX_; }
  Arry &DataY() { return dataY_; }
  Arry &ModelX() { return modelX_; }
  Arry &ModelY() { return modelY_; }
  Arry &DifferenceY() { return differenceY_; }
  Arry &Weights() { return weights_; }
  FitModel *Model() const { return model_.get(); }
  FitFrameBlock &Block() { return block_; }
  const FitFrameBlock &Block() const { return block_; }
  int16_t DataKind() const { return dataKind_; }
  void SetDataKind(int16_t kind);
  const char *Comment() const { return comment_; }
  int32_t &InvalidFlags() { return invalidFlags_; }
  uint32_t &PendingWork() { return pending_; }
  bool CurvesAttached() const { return curvesAttached_; }
  uint32_t RecomputeGuard() const { return guard_; }
  uint32_t &PlotCounter() { return plotCounter_; }
  FName &ModelFile() { return modelFile_; }
  FName &DataFile() { return dataFile_; }
  bool BoundToFile() const { return boundToFile_; }
  void SetBoundToFile(bool on) { boundToFile_ = on; }
  TextImportOptions &ImportOptions() { return importOptions_; }
  Curve *SlotStyle(int slot) { return slot >= 0 && slot < 3 ? styles_[slot].get() : nullptr; }
  FitDialog *ParameterDialog() const { return parameterDialog_; }
  void SetParameterDialog(FitDialog *dialog) { parameterDialog_ = dialog; }
  FitSubDialog *RangeDialog() const { return rangeDialog_; }
  double RangeLower() const { return rangeBounds_[0]; }
  double RangeUpper() const { return rangeBounds_[1]; }
  int MenuId() const { return menuId_; }
  bool ModelShown() const { return block_.displayFlags & kFitShowModel; }
  bool DifferenceShown() const { return block_.displayFlags & kFitShowDifference; }

  // ---- caption, comment, menu, errors ----
  void SetComment(const char *text);
  void UpdateCaption();
  // The data description (at most 256 characters) into out instead of the caption.
  void UpdateCaption(std::string &out);
  void SetMenu(int id);
  // The error box of the window: caption the title (cut to 90 characters) and ", Fehler:".
  void ErrorBox(const char *text);
  void MarkModified();
  // The client's data set name of the data set index (empty when none).
  std::string DataSetName() const;

  // ---- model curve and view ----
  void RequestRecompute(bool markDirty);
  void Recompute();
  bool ComputeModelCurve(bool withDifference);
  bool BuildSimulationGrid(int32_t mode);
  void ToggleModelCurve(bool hideAll);
  void ShowModelCurve();
  void ToggleDifferenceCurve();
  void HideModelCurves();
  void RescaleNow(bool evenFixed = false);
  void RefreshView();
  void ShowParameterText(bool showFrame);
  void ModelChanged();
  void ParametersChanged(int code);
  // The model replaces (and frees) the old one; with updateFrame ResetForModel(true) and the
  // comment follows the model.
  void SetModel(std::unique_ptr<FitModel> model, bool updateFrame);
  void ResetForModel(bool refresh);
  void MarkModelChanged();

  // ---- data ----
  const char *SetFitData(Arry &x, Arry &y, int16_t kind);
  const char *ChooseDataSet(int32_t which, bool reference);
  // Shows its error for the data file; false on failure.
  bool LoadDataFile(const char *name, int32_t index);
  const char *ReadDataEntry(xdfile &file, int32_t arrayCount, int32_t index);
  bool ReadTextData(const char *name, const TextImportOptions *options);
  // The text import from the open file into the fit's data (one series: layouts 0, 1 and 6);
  // null on success, "" when the user cancelled, else the message.
  const char *ReadTextFile(int handle, const TextImportOptions *options);
  // X and Y marked by the user in the spreadsheet file (rows, columns or pairs); the comment
  // becomes the titles, last first, or the sheet's name. Null, "" when cancelled, or the message.
  const char *ReadSpreadsheetRange(const std::string &file);
  void OpenRangeDialog(const double *range, int axis);
  void SetRangeBounds(const double *range);
  // Range dialog OK: model changed, modified, view reset, grid rebuilt.
  void RangeApplied();
  bool ExportCurve(int which, bool toClipboard);

  // ---- simulation range and weights ----
  void SimulationRangeDialog();
  void WeightsDialog();
  const char *UpdateWeights();
  int SetIndividualWeights(const Arry &w);
  int SetWeightMode(int mode);
  // The formula of the weights dialog, shared by all fit windows of the program run.
  static std::string &WeightFormula();

  // ---- settings ----
  void ReadSettings();
  void WriteSettings();

  // ---- project ----
  // Reads the fit from the project's next entries; the first error or null.
  const char *RestoreFromProject(const ProjectWindowRecord &record, xdfile &project);

  // ---- operations of the model, parameter-dialog and file Parts (defined with them) ----
  bool ChooseModel(bool editFunction);
  // The function editor on the model's formula; without a model the model choice runs with
  // the editor after it. False when nothing changed.
  bool EditFitFunction();
  void ClearModel();
  void OpenParameterDialog(bool showModelCurve, bool restoring);
  void CloseParameterDialog();
  void RefreshParameterDialog(int mode);
  bool ParameterDialogOpen() const;
  void ShowParameterDialog(bool show);
  int32_t RunFit(int32_t iterations, bool reportErrors, double resolution);
  const char *LoadFitModel(const char *name, int32_t index, int32_t mode);
  const char *LoadFitModelAsking(const char *name, int32_t index, int32_t mode);
  // An xdf file with fit models loads a model, any other file loads data.
  const char *OpenDroppedFile(const char *name);
  bool SaveFit(bool askName, int32_t mode, bool reportErrors);
  const char *WriteFit(xdfile &file, int32_t mode);
  const char *ReadFit(xdfile &file, int32_t mode);
  // The fit on the clipboard as "Brelix-Kurvenfit"; null or the error.
  const char *CopyFit();
  // The fit group at a directory index of an xdf file on the clipboard as "Brelix-Kurvenfit",
  // its entries as ReadFit expects them; null or the error (the clipboard is then unchanged).
  const char *CopyFitFromFile(const char *fileName, int32_t index);
  // A fit, data or a diagram object from the clipboard; with report errors are shown.
  bool PasteFit(bool report);
  // Printing mode 2 of the fit window: a new fit plot window holding a copy of the diagram.
  bool PlotFit(bool copyDiagram);
  // The result flags of the last ReadFit: bit 0 model read, bit 1 data taken, bit 2 the weights
  // could not be read.
  static int32_t LastReadFlags();

  // ---- command files ----
  // Answers one request of a command file (client request 13, sub-kind 5) in its record.
  void AnswerRequest(ClientRequest &request);

  // ---- fit plots (fit_plot.cpp) ----
  // The plot target of all fit windows of the program run.
  static FitPlotTarget &PlotTarget();
  // "Fit plotten" (9331, 9616, Yes of 9325): the dialog, then the plot; false when cancelled
  // or failed.
  bool FitPlotDialog();
  // 9332: into the plot chosen last, resolved first.
  bool FitPlotAgain();
  // Request 1036: plot number (0: ask), code word (curves in its low byte with bit 0 data, bit 1
  // model, bit 2 difference; the diagram in bits 8-23; 0 asks, 255 / 0xFFFF keep the target's).
  // The plot window number, 0 on failure, or the dialog's answer when it was cancelled.
  int32_t FitPlotRequest(int32_t plotNumber, int32_t codeWord);
  // 1 success, 0 failure (the error went to the error box).
  int32_t FitPlot(FitPlotTarget &target);
  // 9330.
  void PlotOptionsDialog();
  // A new plot window "Fit-Plot (%d): %s" for the diagram (owned by the window; destroyed when
  // none could be made); number receives its window number.
  PlotWindow *NewFitPlotWindow(Diagram *diagram, int32_t &number);

  // ---- commands (fit_commands.cpp) ----
  // 9311: a fit-model file chosen with the dialog, or a data file.
  void OpenFitFile();
  // 9362: "Kommentar zu %s".
  void CommentDialog();

  // ---- DMDIChild ----
  void OpenRecentFile(int commandId) override;
  void OpenRecentDir(int commandId) override;
  bool NotifyShow(int showCommand) override;
  bool StateQuery(int code) override;
  void GetSaveInfo(uint16_t *version, int32_t *extra, int capacity) override;
  const char *SaveData(xdfile &file) override;
  void DataSetNotice(ChildQuery &query) override;
  bool CanClose() override;

  std::optional<platform::LResult> Respond(const platform::Message &m) override;
  bool PreProcessMessage(const platform::Message &m) override;

protected:
  void SetupWindow() override;

private:
  void Init();
  void SetupSlots();
  void SetDefaultData();
  void SetGuard(uint32_t g) { guard_ = g; }
  Brelix *Client() const;
  void CmRecompute();
  void CmEditFunction();
  void CmPrint();
  void CmWeights();
  void CmRange();
  void CmSimulation();
  void CmRescale();
  void CmCopyFit();
  void CmPasteFit();
  // Pieces of AnswerRequest (fit_requests.cpp).
  void ApplyParameterEdits();
  // The 0-based parameter a request's argument names, -1 when it names none.
  int32_t RequestedParameter(int32_t argument) const;
  void AnswerModelRequest(int32_t code, ClientRequest &request);
  void ViewRequest(const int32_t *values);
  bool TakeRequestData(const Arry &x, const Arry &y, int16_t kind, int32_t index);
  bool SetRequestRange(const FitSubRange *range, int32_t dim);
  bool CalcSimRequest(const Arry *x, Arry *out);
  // The model values on a grid a request just built.
  void SimulationRequestDone();
  bool SetParamRequest(int32_t argument, const double *value);
  bool SetModelRequest(int32_t id, const RequestSlot &b);
  bool SubStateRequest(bool reset, int32_t dim);
  platform::LResult EvModelessClosing(platform::WParam wParam, platform::LParam lParam);
  platform::LResult EvSaveSettings(platform::WParam wParam, platform::LParam lParam);
  platform::LResult EvDataSetNotice(platform::WParam wParam, platform::LParam lParam);
  platform::LResult EvPlaceRangeDialog(platform::WParam wParam, platform::LParam lParam);
  // The command table and the window messages of fit_commands.cpp.
  std::optional<platform::LResult> RespondCommands(const platform::Message &m);
  platform::LResult EvFitSize(const platform::Message &m);
  platform::LResult EvFitMove(const platform::Message &m);
  platform::LResult EvFitActivate(const platform::Message &m);
  platform::LResult EvFitDropFiles(const platform::Message &m);
  platform::LResult EvPlaceParameterDialog(platform::WParam wParam, platform::LParam lParam);
  platform::LResult EvFitDropQuery(platform::WParam code, platform::LParam lParam);
  platform::LResult EvFitFileObject(platform::WParam mode, platform::LParam lParam);

  FitWindow *window_ = nullptr;
  FName modelFile_;
  bool boundToFile_ = false;
  FName dataFile_;
  TextImportOptions importOptions_;
  Arry dataX_, dataY_, modelX_, modelY_, differenceY_, weights_;
  int32_t invalidFlags_ = kFitCheckDue;
  uint32_t pending_ = 0;
  bool curvesAttached_ = false;
  std::unique_ptr<Curve> styles_[3];
  FitSubDialog *rangeDialog_ = nullptr;
  FitDialog *parameterDialog_ = nullptr;
  std::unique_ptr<FitModel> model_;
  uint32_t guard_ = 0;
  int16_t dataKind_ = FitDataReference;
  char comment_[kFitCommentRoom] = {};
  double rangeBounds_[2] = {0, 0};
  uint32_t plotCounter_ = 0;
  FitFrameBlock block_;
  std::string openAtSetup_;
  // Why the last model request built no model from its formula (answered with the request).
  std::string modelError_;
  int menuId_ = 0;
};

// The fit window kind of the main client's table (new windows, .fmo files, projects).
void RegisterFitWindowKind();
// A fit frame rebuilt from its project record and the entries after it; nullptr when none
// could be made or its fit could not be read (the error went to the project reader).
FitFrame *RestoreFitFrame(platform::MdiClient &client, const ProjectWindowRecord &record,
                          xdfile &project);

#pragma once
// DataWindow: the client window of a data view. Its one diagram always shows a chosen subset of
// the main client's data sets, one curve per shown plottable set (curve i belongs to the i-th
// shown plottable entry in index order); the curves borrow the sets' arrays. The view follows
// the client's notices (data changed or replaced, comments, layouts, palette, renumbering),
// switches between 2-D and 3-D by itself unless told otherwise, and keeps its caption
// ("Datenansicht D1 - D3, D5") in step with what it shows.

#include "datasets/dialogs/diagr_dialog.h"
#include "datasets/model/plot_selection.h"
#include "plot/window/diag_prn_win.h"

#include <cstdint>
#include <string>
#include <vector>

class Brelix;
struct ChildQuery;
struct ColorPalette;
class xdfile;

// State flags of the view beside those of DiagPrnWin.
enum : uint32_t {
  ViewDefaultLayout = 0x4,   // the default layout has been applied
  ViewUserTitle = 0x20,      // the user's title template is in force
  ViewOwnSettings = 0x10000, // entries and palette belong to the view alone
};

// The diagram-type commands.
enum : int {
  ViewType2D = 7206,
  ViewType3D = 7207,
  ViewTypeContour = 7208,
  ViewTypeAuto = 7209,
};

// Room of the user title template, terminator included.
inline constexpr size_t kTitleTemplateRoom = 80;
// Room of a computed caption.
inline constexpr size_t kCaptionRoom = 200;
// Posted to itself after a paint that recorded a drawing error, and by a paint that found a
// curve whose data set went (the rebuild follows the paint).
inline constexpr std::uint32_t kMsgShowDrawError = platform::WM_USER + 230;
inline constexpr std::uint32_t kMsgRebuildView = platform::WM_USER + 231;

class DataWindow : public DiagPrnWin, public DiagrDialogHost {
public:
  // Shows the sets whose state flags share a bit with mask (none for 0 and -1); the view
  // starts stopped exactly when mask is 0.
  DataWindow(platform::Window *parent, const char *title, Brelix &client, int32_t mask);
  ~DataWindow() override;

  std::optional<platform::LResult> Respond(const platform::Message &m) override;
  void NotifyChanged(int change = 0) override;
  platform::Menu *BuildObjectMenu(std::string &name) override;

  Brelix &Client() const { return client_; }
  PlotSelection &Selection() { return selection_; }
  int TypeCommand() const { return typeCommand_; }
  void SetTypeCommand(int command) { typeCommand_ = command; }
  const char *TitleTemplate() const { return titleTemplate_; }

  // ---- keeping the diagram in step ----
  void Rebuild();
  void ApplyEntries();
  bool UpdateTitle(bool force);
  // The caption the view would show now (true) or none (false, template without "%s" and no
  // force).
  bool ComposeTitle(bool force, std::string &out);
  bool SetDiagramType(bool force);
  int TargetType(int command);
  int SyncTypeCommand();
  // Data-set index of the n-th shown plottable entry; -1 when there is none.
  int ShownIndex(int n);
  // True when a curve is marked; the selection then stands on its data set.
  bool LocateMarkedCurve();
  // Request codes 1010 add, 1011 remove, 1012 replace; the number of plottable sets listed.
  int SelectDataSets(const int32_t *indexes, int count, int code);
  void ApplySelection(PlotSelection &chosen, const ColorPalette &palette, bool own) override;
  // What the selection dialog reads of the view.
  platform::Window &ViewWindow() override { return *this; }
  PlotSelection &ViewSelection() override { return selection_; }
  const ColorPalette &ViewPalette() override { return Palette(); }
  bool ViewHasOwnSettings() override { return Flags() & ViewOwnSettings; }
  void SetUserTitle(const char *text);
  int UpdateLegendTexts();
  void OnLayoutChanged(int n);
  void ToggleEntryFlag(uint16_t bit);
  void ToggleOwnSettings();
  bool ShowsFlagged(uint32_t mask, int32_t options);
  void LegendToFreePosition();
  // A data-set notice of the client (codes 0-9).
  void DataSetNotice(ChildQuery &q);
  // Tells the frame that the content changed (message 1216).
  void TellFrame();

  // ---- the project record ----
  // The selection record: total, version 2, type-word index, pairs, type word, with own
  // settings 16 and the palette.
  std::vector<int32_t> WriteRecord();
  // Writes the selection record and the diagram (kind 22596, caption = user title template).
  const char *SaveTo(xdfile &file);
  // The record after its sizes were checked (CheckRecord): the entries, type command,
  // automatic legend and (with own settings) the palette.
  void ApplyRecord(const std::vector<int32_t> &record);
  // The user title template (from a restored diagram's caption).
  void RestoreTitleTemplate(const char *text);

  // ---- commands and interaction ----
  void ToPlot();
  void Paste();
  void DropFiles(platform::WParam drop);
  platform::LResult DropDataSets(platform::WParam wParam, platform::LParam record);
  void DeleteMarked();
  // The last rectangle drag ends: zoom (Shift: exact limits) or, with Ctrl, the subrange dialog.
  void EndMouseAction(unsigned keyFlags);
  void ShowContextMenu(platform::Point p);
  // The selection dialog of command 7203, modal.
  void OpenSelectionDialog();
  // The subrange dialog for the view's shown sets: mode 1-3, the two ranges.
  void OpenSubrangeDialog(int mode, const double first[2], const double second[2]);

  // How many drawing-error boxes the view has shown (tests).
  int ShownErrorBoxes() const { return shownErrors_; }

protected:
  void SetupWindow() override;
  void OnButtonUp(unsigned flags, platform::Point p) override;
  bool OnKey(int key) override;

private:
  platform::LResult EvPaint(const platform::Message &m);
  platform::LResult EvShowDrawError(platform::WParam, platform::LParam);
  platform::LResult EvRebuild(platform::WParam, platform::LParam);
  platform::LResult EvDropFiles(const platform::Message &m);
  platform::LResult EvDropDataSets(platform::WParam wParam, platform::LParam lParam);
  platform::LResult EvContextMenu(const platform::Message &m);
  platform::LResult EvRButtonDown(const platform::Message &m);
  platform::LResult EvSetCursor(const platform::Message &m);
  // Curves whose data set went or changed its arrays since the last rebuild.
  bool CurvesStale();
  void PlaceAutoLegend();
  bool Plottable(uint32_t i);
  // Whether the view shows set i.
  bool Shows(int32_t i);
  // Shows set i: a hidden entry is resynchronised from the layout first.
  void ShowEntry(uint32_t i);

  void CmCopy();
  void CmCut();
  void CmDelete();
  void CmPaste() { Paste(); }
  void CmManagement(int id);
  void CmPrint();
  void CmHelp();
  void CmSelect();
  void CmToPlot();
  void CmType(int id);
  void CmLog(int id);
  void CmFitLimits();
  void CmExactLimits();
  void CmFixLimits();
  void CmTitle();
  void CmPropertyDialog(int id);
  void CmLegend();
  void CmAutoLayout();
  void CmEntryFlag(int id);
  void CmOwnSettings();
  void CeDeletable(platform::CommandEnabler &ce);
  void CePaste(platform::CommandEnabler &ce);
  void CePrint(platform::CommandEnabler &ce);
  void CeType(platform::CommandEnabler &ce);
  void CeLog(platform::CommandEnabler &ce);
  void CeAutoLayout(platform::CommandEnabler &ce);
  void CeFixLimits(platform::CommandEnabler &ce);
  void CeExactLimits(platform::CommandEnabler &ce);
  void CeLegend(platform::CommandEnabler &ce);
  void CeTitle(platform::CommandEnabler &ce);
  void CeEntryFlag(platform::CommandEnabler &ce);
  void CeOwnSettings(platform::CommandEnabler &ce);
  void CeResetPalette(platform::CommandEnabler &ce);

  Brelix &client_;
  PlotSelection selection_;
  int typeCommand_ = ViewTypeAuto;
  char titleTemplate_[kTitleTemplateRoom] = {};
  bool createdStopped_ = false;
  bool droppingFiles_ = false;
  // Drawing errors of severity 1-2 are shown once per rebuild, after the paint.
  bool warnedSinceRebuild_ = false;
  bool errorPosted_ = false;
  std::string pendingError_;
  int32_t pendingSeverity_ = 0;
  int shownErrors_ = 0;
  // The arrays each curve was built over, to notice sets that went.
  std::vector<const void *> curveArrays_;
};

#pragma once
// ZuwsDialog: the modeless dialog "Datensätze verwalten". The set list on the left chooses the
// dialog's current data set; the tab pane shows it on four pages ("&Layout" re-dimensions it and
// edits its comment, " &Bearbeiten" copies arrays from the source list's set and runs the
// data-set commands on that source, " &Grafik" previews it, " &Eingabe" edits it in a grid); the
// last two tabs collapse the dialog to the set list, or to its caption and top row.
//
// The client tells the dialog about changes through Refresh (flags 0x10-0x70) and CurveChanged;
// both only mark what is pending and post one zero timer, which refreshes once. The dialog tells
// the client with message 1151: code 1 (100 ms after it was activated while a child window was
// active), code 2 when its window closes. The object outlives its window: position, size and
// page stay for the next opening.

#include "ui/dialog/hdialog.h"

#include "diagram/palette/color_palette.h"

#include <cstdint>
#include <functional>

class ASTEdit;
class Brelix;
class ColorIndexPicker;
class DListBox;
class DMDIChild;
class DSetGrid;
class DiagControl;
class HEdit;
class HTabControl;
class PlotSelection;
class RadioGroup;

// Pages of the tab pane.
inline constexpr int kZuwsPageLayout = 0;
inline constexpr int kZuwsPageEdit = 1;
inline constexpr int kZuwsPageGraphics = 2;
inline constexpr int kZuwsPageInput = 3;
inline constexpr int kZuwsPageNarrow = 4; // the set list only
inline constexpr int kZuwsPageLow = 5;    // caption and top row
// Pending refreshes.
inline constexpr uint32_t kZuwsPendingSources = 1;
inline constexpr uint32_t kZuwsPendingSets = 2;
inline constexpr uint32_t kZuwsPendingReselect = 4;
// The packed position of a dialog that has none yet.
inline constexpr uint32_t kZuwsNoPosition = 0x80008000u;

// The pop-up topics of the dialog's controls.
extern const HelpIdPair kZuwsHelpTable[];

class ZuwsDialog : public HDialog {
public:
  // Makes the plot of a selection (one set with bit 0) for the dialog; the plot window or null.
  using PlotMaker = std::function<DMDIChild *(PlotSelection &, platform::Window *owner)>;

  // code = page + 8 * data set, as the client's openings give it.
  ZuwsDialog(Brelix *client, int code);
  ~ZuwsDialog() override;

  void SetPlotMaker(PlotMaker maker) { plotMaker_ = std::move(maker); }

  // Page code & 7, data set code >> 3 (the window exists).
  void ShowPageAndSet(int code);
  // index -1: the set list's selection. False when the pending input kept the old set.
  bool SelectDataSet(int index, bool scroll);
  void SelectPage(int command);
  void Refresh(uint32_t flags);
  void CurveChanged(int index);
  bool CheckPendingInput();
  void SetPosition(uint32_t packed) { position_ = packed; }
  uint32_t Position() const { return position_; }

  int Current() const { return current_; }
  // The remembered page (~page while closed collapsed to the list).
  int RememberedPage() const { return page_; }
  int ShownPage() const;
  // 0 expanded, else the collapsed page (4 or 5).
  int Collapsed() const { return collapsed_; }
  uint32_t Pending() const { return pending_; }
  int TransferMode() const { return transferMode_; }
  int Form() const { return form_; }

  // Page operations (zuws_pages.cpp).
  void SetForm(int form, bool byUser);
  bool ApplyDimensions();
  void StoreComment();
  void ReduceGridTo2D();
  void ShowPreview();
  void ShowGrid();
  void PlotSelected();
  void UpdateTransferButtons();
  void UpdateFileState();

  DListBox *SetList() const { return setList_; }
  DListBox *SourceList() const { return sourceList_; }
  DiagControl *Preview() const { return preview_; }
  DSetGrid *Grid() const { return grid_; }

  bool CanClose() override;
  void Destroy(int code = 0) override;
  std::optional<platform::LResult> Respond(const platform::Message &m) override;
  bool PreProcessMessage(const platform::Message &m) override;

protected:
  void SetupWindow() override;

private:
  // Frame.
  void PageChanged(bool refresh);
  void Collapse(int page);
  void Expand(int page);
  void LayoutControls(int dx, int dy);
  void PlaceGrid();
  void ShowSetShape();
  void CmCollapseButton();
  void CmPageCommand(int command);
  void CmCopy();
  void CmPaste(int id);
  void CmShowInView();
  void CmOpenGrid();
  void CmSubrange();
  void CmInsertOne();
  void CmDeleteOne();
  void CmSetsMenu(int id);
  void CmEscape();
  void CmListHelp(int id);
  void CmArithmetic(int id);
  void CmFilter(int id);
  void CeFilter(platform::CommandEnabler &ce);
  void CmToggle();
  // Esc and the close box: the pending input may keep the dialog open.
  void CmClose();
  platform::LResult EvNotify(platform::WParam, platform::LParam header);
  platform::LResult EvTimer(platform::WParam id, platform::LParam);
  platform::LResult EvActivate(platform::WParam state, platform::LParam);
  platform::LResult EvSysCommand(platform::WParam code, platform::LParam);
  platform::LResult EvSize(const platform::Message &m);
  platform::LResult EvGridContext(platform::WParam keys, platform::LParam point);
  platform::LResult EvGridModified(platform::WParam changed, platform::LParam flag);
  platform::LResult EvDrop(platform::WParam kind, platform::LParam index);
  platform::LResult EvDropFiles(platform::WParam drop, platform::LParam);
  std::optional<platform::LResult> ControlNotice(int id, int code);

  // Pages (zuws_pages.cpp).
  void ShowLayoutPage();
  void ClearInputMarks();
  bool InputPending() const;
  void CmApply();
  // A form button clicked: the user's choice.
  void CmFormButton(int id) { SetForm(id - 11561, true); }
  void CmSwapXY();
  void CmSort();
  void CmSourceCommand(int id);
  void CmArrayButton(int id);
  void CmCurveChecks(int id);
  void CmColour();
  int SourceIndex() const;
  uint32_t CopyFlags() const;

  Brelix *client_;
  DListBox *sourceList_ = nullptr;
  DListBox *setList_ = nullptr;
  HTabControl *tabs_ = nullptr;
  ASTEdit *zSecond_ = nullptr;
  ASTEdit *zFirst_ = nullptr;
  ASTEdit *yLength_ = nullptr;
  ASTEdit *xLength_ = nullptr;
  RadioGroup *formGroup_ = nullptr;
  HEdit *comment_ = nullptr;
  ColorIndexPicker *colour_ = nullptr;
  RadioGroup *copyGroup_ = nullptr;
  DiagControl *preview_ = nullptr;
  DSetGrid *grid_ = nullptr;
  ColorPalette palette_;

  int current_ = 0;
  platform::Size baseSize_{};  // the template's client size
  platform::Size size_{};      // the outer size as last used (0: none)
  platform::Size laidOut_{};   // the client size the controls are laid out for
  platform::Size fullOuter_{}; // the outer size before collapsing
  uint32_t position_ = kZuwsNoPosition;
  int16_t transferMode_ = 1;
  int16_t formValue_ = 0;
  int form_ = 0;
  int page_ = kZuwsPageGraphics;
  int collapsed_ = 0;
  uint32_t pending_ = 0;
  bool dimensionsChanged_ = false;
  bool activationTimer_ = false;
  PlotMaker plotMaker_;
  platform::AcceleratorTable accelerators_;
};

// The texts the dialog shows.
inline constexpr const char *kZuwsCaption = "Datensatzverwaltung:";
inline constexpr const char *kZuwsErrorCaption = "Fehler in der Datensatzverwaltung:";
inline constexpr const char *kZuwsApplyQuestion =
    "Eingegebene Dimensionsdaten auf den ausgewählten Datensatz anwenden?";

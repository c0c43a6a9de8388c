#pragma once
// A diagram window with exactly one diagram of its own (the base of the data window and the fit
// windows): automatic scaling with its three switches, printing on the application printer,
// copying the diagram into a plot window, switching between 2-D, 3-D and contour form, the axis
// requests of the command language and the popup of the marked element.

#include "diagram/diagram.h"
#include "plot/draw/diag_window.h"
#include "plot/window/plot_requests.h"
#include "ui/controls/menu_build.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AchsenDialog;
class HDialog;
class KurvenDialog;
class LageDialog;
class LegendeDialog;
class PlotWindow;
class PolynomDialog;
namespace platform {
class CommandEnabler;
class Menu;
} // namespace platform

// Flags of DiagPrnWin.
enum : uint32_t {
  DiagFixedLayout = 1,
  DiagFixedLimits = 2,
  DiagAutoLegend = 8,
  DiagDateAxis = 0x10,
  DiagExactLimits = 0x40,
};

// The element kinds OpenElementDialog answers with a dialog, and the curve sub-element of a
// colour reference.
inline constexpr int kColourRefSub = 32;
inline constexpr const char *kNoElementDialog =
    "Das ausgewählte Element kann in diesem Ansichtstyp nicht bearbeitet werden!";

// The change record of an axis change (refresh the open axis dialog).
inline constexpr int kAxisChange = 0x100 | 9; // 265

// Commands of the marked element's popup (menu 6600).
inline constexpr int CM_ELEMENT_EDIT = 6671;
inline constexpr int CM_ELEMENT_COPY = 6672;
inline constexpr int CM_ELEMENT_CUT = 6673;
inline constexpr int CM_ELEMENT_DELETE = 6674;
inline constexpr int CM_ELEMENT_PASTE = 6675;

// A plot to draw into: its window number (0: a new plot) and diagram index (from 1).
struct PlotTarget {
  int32_t plot = 0;
  int32_t diagram = 0;
};

// The places of the property dialogs: curve styles, layout, legend, axes, polynomial.
inline constexpr int kToolDialogPlaces = 5;

class DiagPrnWin : public DiagWindow {
public:
  DiagPrnWin(platform::Window *parent, const char *title, int id = 0);
  ~DiagPrnWin() override;

  std::optional<platform::LResult> Respond(const platform::Message &m) override;
  bool CanClose() override;

  Diagram &GetDiagram() { return diagram_; }
  uint32_t Flags() const { return flags_; }
  // Sets bits (answers the new flags) or clears them (answers the old flags).
  uint32_t ModifyFlags(uint32_t bits, bool set);
  bool OutputStopped() const { return stopped_; }
  void SetOutputStopped(bool on) { stopped_ = on; }
  bool Printing() const { return printing_; }
  void SetPrinting(bool on) { printing_ = on; }

  // ---- scaling and axes ----
  bool AutoScale(bool notify);
  void ApplyDateFormat();
  void ToggleAutoLayout();
  void ToggleExactLimits();
  void ToggleFixedLimits();
  void CeAutoLayout(platform::CommandEnabler &ce) const;
  void CeExactLimits(platform::CommandEnabler &ce) const;
  void CeFixedLimits(platform::CommandEnabler &ce) const;
  bool SetAxisType(int kind, int group, int typeCode);
  bool ToggleLogAxis(int item);
  void LogAxisChecked(int item, platform::CommandEnabler &ce);
  int GetAxisTypeCode(int kind, int group) const;
  void SetDiagramType(int type);
  void DefaultLayout(Diagram &diagram, double textHeight, unsigned flags);
  bool SetAxisTitle(int32_t axisId, const char *title);
  int ExecAxisRequest(const AxisRequest &request, const AxisRequestValues &values);

  // ---- copying and printing ----
  Diagram *CopyDiagramToWindow(PlotWindow &target, bool withData);
  // 1 print directly, 2 open a plot window, 0 cancel.
  int AskPrintMode();
  bool PrintDiagram();
  // Prints the diagram on a printer DC; rect spans the printable area.
  virtual void PaintDiagram(platform::DeviceContext &dc, const platform::Rect &rect);
  // Plot window target.plot when it exists; otherwise a notice, the number becomes 0 (a new
  // plot) and null. Without a window the diagram index is 0.
  PlotWindow *FindTargetPlot(PlotTarget &target);
  // A missing plot is replaced by the current plot window and its current diagram; the
  // diagram index is at least 1.
  void ResolveTargetPlot(PlotTarget &target);
  // The caption printouts and message boxes take.
  std::string CaptionSource() const;

  // ---- the marked element ----
  // The popup of the marked element (menu 6600), name receives the element's name; null when
  // nothing with a name is marked. The window keeps the popup.
  virtual platform::Menu *BuildObjectMenu(std::string &name);
  // Inserts that popup, titled with the element's name, at position of menu, with the
  // separators of flags (kSubMenuSeparatorBefore, kSubMenuSeparatorAfter).
  bool InsertObjectMenu(platform::Menu &menu, int position, unsigned flags = 0);
  // The enabler of an anchor command (or position with kSubMenuByPosition) of a menu being
  // shown: the popup inserted there before goes, the marked element's popup comes.
  void MergeObjectMenu(platform::CommandEnabler &ce, int anchor, unsigned flags);
  // ---- the modeless property dialogs (diag_tool_dialogs.cpp) ----
  // open: an existing dialog comes forward and selects the argument when it is not negative; a
  // missing one is made and shown. Not open: an existing dialog gets the new caption and, when
  // its window exists, reloads with the argument; a missing one stays missing. The dialog, null
  // when there is none.
  LageDialog *ShowLayoutDialog(bool open);
  // entry: a legend line request of the legend dialog, -2 none.
  LegendeDialog *ShowLegendDialog(bool open, int entry);
  // labelHit opens the axis dialog on its labels page.
  AchsenDialog *ShowAxisDialog(bool open, int32_t axisId, bool labelHit);
  // sub kColourRefSub opens the curve dialog on its colour-coding page.
  KurvenDialog *ShowCurveDialog(bool open, int curve, int sub);
  PolynomDialog *ShowPolynomDialog(bool open, int index);
  // Focus to the dialog's window, or its window made again.
  void ShowToolDialog(HDialog &dialog);
  // The dialog of a hit element (kind, index, sub-element); false when no dialog belongs to it.
  virtual bool OpenElementDialog(const ElementRef &element);
  // Reloads every open dialog with a fresh caption.
  void RefreshToolDialogs();
  // The dialogs' part of a change notice: 0x200 fixes the limits, 0x100 reloads the dialog of
  // the kind in the low byte.
  void RouteChange(int change);
  void NotifyChanged(int change = 0) override;
  // The packed positions (client coordinates of the main window) of the dialogs in the order
  // curve styles, layout, legend, axes, polynomial (kToolDialogPlaces), kNoWindowPos for one
  // that is not open; at most n of them. The number written.
  int GetToolDialogPositions(uint32_t *out, int n) const;
  // Opens the dialog of each of the first n places that holds a position and moves it there.
  void ReopenToolDialogs(const uint32_t *positions, int n);
  // A window record's words: words[1] the window's flags (low 24 bits) with the number of
  // places in its top byte, the places from words[2] on (none when capacity has no room).
  void PackToolDialogs(int32_t *words, int capacity) const;
  void ReopenToolDialogs(const int32_t *words);
  virtual bool MayRemoveCurve(int kind, int slot);
  void CmCopy();

protected:
  void SetupWindow() override;
  bool HitElement(platform::Point logical, ElementHit &hit) override;
  void OnMouseMove(unsigned flags, platform::Point p) override;
  void OnButtonUp(unsigned flags, platform::Point p) override;
  bool OnKey(int key) override;

private:
  platform::LResult EvPaint(const platform::Message &m);
  void CmEdit();
  platform::LResult EvDialogGone(const platform::Message &m);
  platform::LResult EvFrameShow(const platform::Message &m);
  platform::LResult EvDoubleClick(const platform::Message &m);
  // The caption of a dialog: format with the caption source.
  std::string ToolCaption(const char *format) const;
  // Makes the dialog's window and shows it; false when it could not be made.
  bool CreateModeless(HDialog &dialog);
  // An existing dialog: brought forward when open; with its window, the new caption. True when
  // its window exists (it may then reload).
  bool ReviveDialog(HDialog &dialog, bool open, const std::string &caption);
  // Deletes the dialogs whose windows went with code 0 (never inside their own messages).
  void DropRetired();
  void CmCut();
  void CmDelete();
  void CmPaste();
  void CeMarked(platform::CommandEnabler &ce);
  void CePaste(platform::CommandEnabler &ce);
  void MakeDefaultAxes();
  int RoundOption() const { return (flags_ & DiagExactLimits) ? 0 : 1; }
  void ShowScaleError(const char *text);

  Diagram diagram_{Diag2D};
  std::unique_ptr<LageDialog> layoutDialog_;
  std::unique_ptr<LegendeDialog> legendDialog_;
  std::unique_ptr<PolynomDialog> polynomDialog_;
  std::unique_ptr<AchsenDialog> axisDialog_;
  std::unique_ptr<KurvenDialog> curveDialog_;
  std::vector<std::unique_ptr<HDialog>> retired_;
  std::unique_ptr<platform::Menu> objectMenu_;
  SubMenuSlot menuSlot_;
  bool stopped_ = false;
  bool printing_ = false;
  uint32_t flags_ = DiagAutoLegend;
};

#pragma once
// "Legende": a diagram's legend (visibility, frame, colours, size, title, placement) and the
// legend entries of its curves, with a small preview that places the box by a click.

#include "diagram/draw_error.h"
#include "platform/controls/static_control.h"
#include "plot/props/prop_dialog.h"

#include <cstdint>
#include <string>

class BitCheck;
class ColorPickControl;
class CrvList;
class Curve;
class DblEdit;
class TxtEdit;
class U16Edit;
class V16Check;

inline constexpr int kLegendHelp = 4470;
inline constexpr int kCmdLegendPreview = 321;
inline constexpr unsigned kLegendPreviewTimer = 1;

// The legend box the dialog's values give, in fractions of the data area (of the page with
// LegendInPage): from the diagram's measured legend when it is shown and measured, else from a
// guess of its curves and 15 characters. False when the diagram's layout was never computed.
bool LegendPreviewBox(const Diagram &d, double x, double y, uint16_t flags, uint16_t symbolWidth,
                      uint16_t textSize, PageRect &box);

// The preview: its client area stands for the data area (or the page); the box is drawn with a
// small cross at its anchor corner. A click moves the box's upper left corner there and tells
// the dialog (a button click of the control).
class PositionControl : public platform::Static {
public:
  PositionControl(platform::Window *parent, int id);
  void SetBox(const PageRect &box, uint16_t anchorFlags);
  const PageRect &Box() const { return box_; }
  void Paint(platform::DeviceContext &dc);
  std::optional<platform::LResult> Respond(const platform::Message &m) override;

private:
  void Click(platform::Point p);

  PageRect box_;
  uint16_t anchors_ = 0;
};

class LegendeDialog : public DiagPropDialog {
public:
  // lineRequest: <= -10 selects curve -lineRequest - 10; -9 to -1 curve 0; >= 0 a legend line
  // (its curve's entry, polynomial entry or the title gets the focus). caption: null keeps the
  // template's.
  LegendeDialog(DiagWindow *owner, Diagram *target, DiagramList *plot, int lineRequest,
                const char *caption);
  ~LegendeDialog() override;

  std::optional<platform::LResult> Respond(const platform::Message &m) override;
  bool CanClose() override;
  // A data set's comment changed (reason 0): the entry of curve shows it when it is shown.
  void RefreshEntry(int reason, const Curve *curve);
  // A single-diagram window selects a legend line: the request is taken and Refresh runs.
  void SelectLine(int lineRequest);
  // Recomputes the preview from the edits (or waits for the diagram's layout).
  void UpdatePreview();
  Curve *ShownCurve() const { return shown_; }
  bool Touched() const { return touched_; }
  const PositionControl &Preview() const { return *preview_; }

protected:
  void SetupWindow() override;
  void BindControls() override;
  void StoreControls() override;

private:
  void ShowCurveEntry();
  void StoreShownEntries();
  void CurveChanged();
  void Touch();
  void PreviewIfValid();
  void PreviewClicked();

  std::string caption_;
  int lineRequest_;
  bool touched_ = false;
  bool polyBound_ = false;
  Curve *shown_ = nullptr;
  char none_[1] = {};
  V16Check *shownCheck_, *frame_, *curveColours_, *transparent_;
  ColorPickControl *background_;
  U16Edit *textSize_, *symbolWidth_;
  DblEdit *x_, *y_;
  BitCheck *flags_;
  TxtEdit *title_, *entry_, *polyEntry_;
  CrvList *curves_;
  PositionControl *preview_;
};

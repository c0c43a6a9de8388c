#pragma once
// The property dialogs of a whole diagram: "Größe und Layout" (position, size, type, frame and
// colours, with the fit to the plot page) and "Beschriftung" (title, caption and text sizes).

#include "diagram/draw_error.h"
#include "plot/props/prop_dialog.h"

#include <cstdint>
#include <string>

class BitCheck;
class ColorPickControl;
class DblEdit;
class RadioGroup;
class TxtEdit;
class U16Edit;
class V16Check;

inline constexpr int kLageHelp = 4450;
inline constexpr int kBeschrHelp = 4460;

// What fitting a diagram to the page starts from: its outer box with labels (page-relative),
// its data area and the projection of its space axis.
struct FitPageInput {
  PageRect outer;
  double x = 0, y = 0, width = 0, height = 0, depth = 0;
  int layout = 0;          // 0 2-D, 1 3-D, 2 contour plot
  double u = 0, v = 0;     // the relative margins
  double labelOffset = 0;  // the vertical label offset
  double px = 0, py = 0;   // page shift per unit of depth (signed)
  double pzh = 0, pzv = 0; // extent of the depth axis (signed)
};

// The values the edits of the layout dialog receive; height for the 2-D and 3-D layouts, depth
// for 3-D and contour plots.
struct FitPageResult {
  double x = 0, y = 0, width = 0, height = 0, depth = 0;
};

FitPageResult FitDiagramGeometry(const FitPageInput &in);

// The diagram's box including its labels, measured in a pass that draws nothing when its
// layout changed or it was never drawn; false when no box could be had.
bool MeasureOuterBox(Diagram &diagram, DiagWindow *window, PageRect &box);

class LageDialog : public DiagPropDialog {
public:
  // plot: the plot window's diagrams (a picker chooses among them), null for a single-diagram
  // window; caption: null keeps the template's.
  LageDialog(DiagWindow *owner, Diagram *target, DiagramList *plot, const char *caption);
  ~LageDialog() override;

  std::optional<platform::LResult> Respond(const platform::Message &m) override;
  // A single-diagram window's diagram list changed: picker state as at set-up, then Refresh.
  void RefreshFromOwner();
  // The fit action of buttons 1465 (kind 0, the plot area) and 1464 (kind 1, the printable
  // area).
  void FitToPage(int kind);
  // The layout group's choice: 0 2-D, 1 3-D, 2 contour plot.
  int SelectedLayout() const;

protected:
  void SetupWindow() override;
  void BindControls() override;
  bool CheckInputs() override;
  void StoreControls() override;

private:
  void LayoutChanged();
  bool ThreeD() const { return SelectedLayout() != 0; }

  std::string caption_;
  DblEdit *x_, *y_, *width_, *height_, *angle_, *depth_;
  U16Edit *frameDistance_, *shadow_;
  V16Check *frame_;
  ColorPickControl *background_, *dataArea_;
  BitCheck *extentBits_;
  RadioGroup *layoutGroup_;
  double shownWidth_ = 0;
  int16_t layout_ = 0;
  int shownLayout_ = 0; // the layout shown for the stored type
};

class BeschrDialog : public DiagPropDialog {
public:
  // focus: 0 the title edit, 1 the caption edit, -1 none.
  BeschrDialog(DiagWindow *owner, Diagram *target, DiagramList *plot, const char *caption,
               int focus);
  ~BeschrDialog() override;

protected:
  void SetupWindow() override;
  void BindControls() override;
  void StoreControls() override;

private:
  std::string caption_;
  TxtEdit *title_, *subtitle_;
  V16Check *centred_;
  DblEdit *fontSize_, *lineSpacing_, *supSize_, *supShift_, *titleDistance_, *captionDistance_;
};
